#include "macro/KMacroDialogs.h"

#include <string>

#include "macro/KMacroDocItem.h"
#include "notebook/KNBDirectoryEntry.h"

void ForgetDeletedMacro(KNBDirectoryEntry* entry) {
  MacroUi& ui = MacroUiHooks();
  // Only a macro bound to a menu has a command there.
  const std::string& binding = entry->m_strMacroMenuText;
  const size_t on = binding.find(KMacroDocItem::kBindingOn);
  if (on != std::string::npos && on + 8 < binding.size() && ui.removeFromMenus) ui.removeFromMenus(entry);
  if (ui.lastUsedMacro == entry) ui.lastUsedMacro = nullptr;
}
