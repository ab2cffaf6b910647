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
