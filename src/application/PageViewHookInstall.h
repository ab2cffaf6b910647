// The application's side of the graph page view: the main frame's status
// line, Stop refresh button, graph bars and the active worksheet view, the
// dialog-open flag, the macros run by name, the smoothing wizard and the
// property dialogs (KPageViewHooks).
#pragma once

class KRQVNotebookApp;

void InstallPageViewHooks(KRQVNotebookApp* app);
