// Macros and automation: a macro run gets the Application object as its
// global object, and a macro entry's item object reads, replaces and runs
// its macro.
#include <cctype>

#include "automation/AutoObjects.h"
#include "macro/KAutoMacroItem.h"
#include "macro/MacroRun.h"
#include "notebook/KNBDirectoryEntry.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

bool IsApplicationName(const std::string& name) {
  static const std::string kApplication = "application";
  if (name.size() != kApplication.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != kApplication[i]) return false;
  return true;
}

}  // namespace

void InstallMacroGlobalObjects() {
  SetMacroGlobalObjects([](const std::string& name) -> IDispatch* {
    // "" is the object whose members a macro names unqualified.
    if (name.empty() || IsApplicationName(name)) return GetApplicationDispatch(true);
    return nullptr;
  });
}

KAutoMacroEntryItem::KAutoMacroEntryItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry)
    : KAutoNotebookItem(items, entry) {
  // The macro layer's object over the entry, made for each call once the
  // entry is known to be still in its notebook.
  auto withMacro = [this](auto action) {
    KNBDirectoryEntry* checked = CheckedEntry();
    KAutoMacroItem* macro = new KAutoMacroItem(checked->m_pDocument, checked);
    try {
      action(*macro);
    } catch (...) {
      macro->Release();
      throw;
    }
    macro->Release();
  };
  std::vector<DispatchMember> members = BaseMembers();
  for (DispatchMember& m : members)
    if (m.id == 504)
      m.fn = [withMacro](DispatchCall& c, VARIANT*) {
        bool save = c.Bool(0);
        withMacro([save](KAutoMacroItem& macro) { macro.Close(save); });
      };
  members.push_back({"Text", 1001, MemberKind::Property, {}, 0, [withMacro](DispatchCall& c, VARIANT* r) {
                       if (!c.value) return withMacro([r](KAutoMacroItem& macro) { SetText(r, macro.GetText()); });
                       std::string text = ValueText(c);
                       withMacro([&text](KAutoMacroItem& macro) { macro.PutText(text); });
                     }});
  members.push_back({"Run", 1501, MemberKind::Method, {}, 0, [withMacro](DispatchCall&, VARIANT*) {
                       withMacro([](KAutoMacroItem& macro) { macro.Run(); });
                     }});
  Members(std::move(members));
}
