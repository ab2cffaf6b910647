#include "notebook/NotebookStrings.h"

#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

namespace {

const VStringEntry kStrings[] = {
    {IDS_INI_APPLICATION, "Application"},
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
};

}  // namespace

void RegisterNotebookStrings(HINSTANCE module) {
  platform::AddStrings(module, kStrings, sizeof kStrings / sizeof kStrings[0]);
}

std::string NotebookString(UINT id) {
  if (const char* text = platform::FindString(GetModuleHandleA(nullptr), id)) return text;
  for (const VStringEntry& e : kStrings)
    if (e.id == id) return e.text;
  return {};
}
