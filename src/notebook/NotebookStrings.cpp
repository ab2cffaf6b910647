/*
 * Holds the built-in English texts of the notebook subsystem and serves them by id. The same table
 * is used twice: registration hands it to the platform's string table for a module, and lookup
 * falls back on it when the program's own module has no text for an id. A lookup therefore works
 * before registration too, as long as the id is in the table. Placeholders in the texts are
 * returned as they stand, and filling them in is left to the caller.
 */
#include "notebook/NotebookStrings.h"

#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

// Each row pairs an id with its text, and the order of rows carries no meaning because lookup
// compares ids. Ids must be unique: the fallback search stops at the first match, so a second row
// with the same id would never be reached there. Two placeholder styles occur, %1 and the
// printf-style %s, so a changed text must keep the style its user fills in. Leading and trailing
// spaces and line breaks belong to the text, as in "Data for " or the overwrite question, which
// leave room for a name or a list of files to be joined on.
const VStringEntry kStrings[] = {
    {IDS_INI_APPLICATION, "Application"},
    {IDS_EXPORT_BUTTON, "&Export"},
    {IDS_IMPORT_BUTTON, "I&mport"},
    {IDS_IMPORT_FILE, "Import File"},
    {IDS_EXPORT_FILE, "Export File"},
    {IDS_NO_RQV_EXPORT,
     "You cannot export Excel worksheet files or pages with no worksheet to RQV format.  You may copy your page to a "
     "blank page attached to an empty Pelm worksheet and export it that way."},
    {IDS_WEB_COMPANIONS_EXIST,
     "The HTML file exporter must create 2 additional files using the file extensions \"JPG\" and \"KNB\".  The "
     "following file(s) already exist:\n\n"},
    {IDS_WEB_OVERWRITE, "\nDo you wish to overwrite these files?"},
    {IDS_INI_AUTHOR, "Author"},
    {IDS_KIND_REPORT, "Report"},
    {IDS_KIND_UNKNOWN, "Unknown Type"},
    {IDS_KIND_EQUATION, "Equation"},
    {IDS_KIND_MACRO, "Macro"},
    {IDS_KIND_NOTEBOOK, "Notebook"},
    {IDS_KIND_SECTION, "Section"},
    {IDS_KIND_WORKSHEET, "Worksheet"},
    {IDS_KIND_GRAPH_PAGE, "Graph Page"},
    {IDS_TYPE_NOTEBOOK_3, "Vennora 3.0 Notebook Page"},
    {IDS_TYPE_NOTEBOOK_4, "Vennora 4.0 Notebook Page"},
    {IDS_TYPE_NOTEBOOK_5, "Vennora 5.0 Notebook Page"},
    {IDS_TYPE_NOTEBOOK_6, "Vennora 6.0 Notebook Page"},
    {IDS_TYPE_NOTEBOOK_7, "Vennora 7.0 Notebook Page"},
    {IDS_WRONG_PASSWORD,
     "The password you entered is not correct.  Please check that you have correctly typed in the password and "
     "check to make sure that your Caps Lock key is turned off."},
    {IDS_NO_ITEM_SUBSTORAGE, "Unable to open item substorage."},
    {IDS_OPEN_FILE_OPERATION,
     "'%1' is currently open.  You cannot perform this operation on an open file.  Please choose a new file name."},
    {IDS_NO_NOTEBOOK_INSERT, "You are not allowed to insert KNB or RQV files into KNB files."},
    {IDS_NEWER_NOTEBOOK,
     "The file you are trying to open was created with a more recent version of this program and cannot be opened. In "
     "order to read this file you will have to update to a newer version of this program."},
    {IDS_NEWER_ITEM,
     "The item you are trying to open was created with a more recent version of this program and cannot be opened. In "
     "order to open this item you will have to update to a newer version of this program. "},
    {IDS_ITEM_VERSION_UNREADABLE, "Unable to read item version information from this item."},
    {IDS_INVALID_TEMPLATE, "This type of file is not a valid template file."},
    {IDS_RECOVERED_SUFFIX, " - (recovered)"},
    {IDS_ENTRY_NOT_SAVED, "Unable to open a directory entry when trying to save the file.  \nThe file was not saved."},
    {IDS_GRAPH_PAGE_CAPTION, "Graph Page"},
    {IDS_CREATE_GRAPH_QUESTION, "Do you want to create a graph?"},
    {IDS_ITEM_WRITE_FAILED, "An error occured writing the notebook item to storage."},
    {IDS_OLD_FORMAT_WARNING,
     "This file contains features not supported in the previous version.  Unsupported features will be translated if "
     "possible or removed if not."},
    {IDS_SAVING_NOTEBOOK, "Saving notebook "},
    {IDS_SECTION_NAME_CONFLICT, "Can't add entry due to section name conflict."},
    {IDS_NO_EQUATION_SECTION, "Couldn't create a notebook section for the new equation entry."},
    {IDS_NEW_NOTEBOOK_DESC, "Create a new %s notebook with one worksheet."},
    {IDS_NEW_SECTION_DESC, "Add an empty section to your notebook."},
    {IDS_NEW_WORKSHEET_DESC, "Add a %s worksheet to your notebook."},
    {IDS_NEW_EXCEL_DESC, "Add a Microsoft Excel worksheet to your notebook."},
    {IDS_APP_NAME_FORMAT, "%s"},
    {IDS_TYPE_EXCEL, "Excel"},
    {IDS_TYPE_NOTEBOOK_SECTION, "Notebook Section"},
    {IDS_NAME_TOO_LONG, "The name you entered is too long. The maximum length is 100."},
    {IDS_NAME_IN_USE, "The name you entered is in use. Please pick a unique name."},
    {IDS_TYPE_STANDARD_REPORT, "Standard Report"},
    {IDS_TYPE_EQUATION, "Equation"},
    {IDS_NEW_EQUATION_DESC, "Create a new equation and add it to your current section."},
    {IDS_NEW_REPORT_DESC, "Add a fully editable text page to your current section."},
    {IDS_NEW_PAGE_DESC, "Add a page to your current section."},
    {IDS_USER_DEFINED_SECTION, "User-Defined"},
    {IDS_NEW_MACRO_DESC, "Add a new macro to your current section."},
    {IDS_TYPE_STANDARD_MACRO, "Standard Macro"},
    {IDS_VIEW_DATA, "Data"},
    {IDS_VIEW_PAGE, "Page"},
    {IDS_VIEW_STATISTICS_OF, "Statistics - "},
    {IDS_CANNOT_UNDO, "Cannot Undo"},
    {IDS_VIEW_STATISTICS, "Statistics"},
    {IDS_VIEW_DATA_FOR, "Data for "},
    {IDS_NORMAL_TEMPLATE, "Normal"},
    {IDS_PAGES_JOIN_WORKSHEET,
     "Pages in this section will become associated with this new worksheet and lose any data stored in them."},
    {IDS_OPEN_PAGES_NOT_ATTACHED,
     "The open pages in the section for which you have just created a worksheet will not be attached to that "
     "worksheet until you close and reopen them."},
    {IDS_EMPTY_EQUATION, "Equation text has zero length"},
    {IDS_STORAGE_CREATE_ERROR, "Error creating storage."},
    {IDS_PRINTING_BUSY, "Cannot perform operation until printing is completed."},
    {IDS_PASSWORD_MISMATCH,
     "Please reenter your new password.  The new password and the reconfirm field do not match."},
    {IDS_OLD_PASSWORD_WRONG,
     "The old password does not match.  Please make sure you correctly type in the old password and that your Caps "
     "Lock key is turned off."},
};

}  // namespace

// The module passed here matters for later lookups: NotebookString asks only the module of the
// running program, so strings added to another module are not seen by its first step.
void RegisterNotebookStrings(HINSTANCE module) {
  // The division gives the number of rows, so a new row is counted without further change. It
  // works only because kStrings is a true array here; on a pointer it would give a wrong count.
  platform::AddStrings(module, kStrings, sizeof kStrings / sizeof kStrings[0]);
}

// Tries the program's module first, so a text found there takes precedence over the built-in one.
// The result is a string of its own, independent of either table.
std::string NotebookString(UINT id) {
  // GetModuleHandleA with null names the executable of the process, not a library this code may be
  // linked into. Only a null result leads on to the fallback; an empty text that was found is
  // returned as empty.
  if (const char* text = platform::FindString(GetModuleHandleA(nullptr), id)) return text;
  // A linear search is enough for a table of this size.
  for (const VStringEntry& e : kStrings)
    if (e.id == id) return e.text;
  // An id in neither place gives an empty string, which a caller cannot tell from an empty text.
  return {};
}
