// Rich-text files outside notebooks: a file opened in a stand-alone report
// editor window of its own (the program's add-on reports use it).
#pragma once

#include "platform/core/windef.h"

// Opens the file in a new stand-alone editor window, an overlapped window
// owned by the main window, in Times New Roman 10 points. A window that
// cannot be made (or a file that cannot be read) shows "Unable to create TE
// report editor." and gives null.
HWND OpenInReportEditor(const char* path);

// The add-on's "&Open Report...": a file-open dialog for its reports
// ("*.RTF"); the chosen file opens in the report editor. Null when nothing
// was chosen or opened.
HWND OpenAddOnReport();
