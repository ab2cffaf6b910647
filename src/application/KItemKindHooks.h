// The application's side of the macro windows and the Regression Wizard:
// what the Macros dialog, the macro editor and the wizard ask of the
// application (running and recording macros, the open notebooks, the
// regression report writer, the worksheet selection).
#pragma once

class KNotebookApp;

// Fills the hooks (start-up, after the item kinds are registered).
void InstallItemKindHooks(KNotebookApp* app);
