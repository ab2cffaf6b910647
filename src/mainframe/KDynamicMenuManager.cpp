/*
 * Copies the top level of a Win32 menu into entries when a manager is built, lets macro commands
 * be added to that copy, and carries new popups to the real menu bar when it is rebuilt. Macro
 * commands are not put in the bar at that point: AppendMacroItems writes them into a popup as it
 * opens, and RunMacroCommand finds the way back from the popup's position to its entry.
 * m_markerIndex links these steps. It is the insertion point for new popups and also the
 * correction between the copy, which keeps the marker, and the bar, which loses it.
 */
#include "mainframe/KDynamicMenuManager.h"

#include <strings.h>

#include <algorithm>

namespace {

// The buffer starts empty, so an item without text gives an empty string. Text beyond 255
// characters is cut.
std::string MenuText(HMENU menu, int position) {
  char buf[256] = "";
  ::GetMenuStringA(menu, static_cast<UINT>(position), buf, sizeof buf, MF_BYPOSITION);
  return buf;
}

bool SameNoCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// Renames the item at position in place (the popup stays).
void Rename(HMENU menu, int position, const char* text) {
  HMENU sub = ::GetSubMenu(menu, position);
  ::ModifyMenuA(menu, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text);
}

// The ampersands belong to the names: menu texts are read back with them, and IsPlaceholderMatch
// compares the whole string.
constexpr const char* kStatistics = "&Statistics";
constexpr const char* kHelp = "&Help";

}  // namespace

bool IsStatisticsPlaceholder(const std::string& t) {
  return SameNoCase(t, "PlotStatStatistics") || SameNoCase(t, "PlotStatistics");
}
bool IsHelpPlaceholder(const std::string& t) { return SameNoCase(t, "PlotStatHelp") || SameNoCase(t, "PlotHelp"); }

// The hooks are built on the first call and handed out by reference, so what the application fills
// in is seen by all managers.
DynamicMenuHooks& MenuManagerHooks() {
  static DynamicMenuHooks hooks;
  return hooks;
}

// --- Entries ------------------------------------------------------------------------------------

KDynamicMenuItem::KDynamicMenuItem(HMENU menu, int position) : m_position(position) {
  HMENU sub = ::GetSubMenu(menu, position);
  // A popup has no command id and is stored as -1. A separator reports 0, which SetKindFromId
  // turns into kSeparator.
  m_id = sub ? -1 : static_cast<int>(::GetMenuItemID(menu, position));
  SetKindFromId();
  if (m_kind != kSeparator) m_name = MenuText(menu, position);
  if (sub)
    for (int i = 0, n = ::GetMenuItemCount(sub); i < n; ++i) AddChild(std::make_unique<KDynamicMenuItem>(sub, i));
}

// Children are cloned one by one, recursively, because each entry owns its own. m_document is only
// a pointer, so both copies refer to the same notebook.
KDynamicMenuItem::KDynamicMenuItem(const KDynamicMenuItem& o)
    : m_commandTexts(o.m_commandTexts), m_commandIds(o.m_commandIds), m_name(o.m_name), m_macroName(o.m_macroName),
      m_id(o.m_id), m_position(o.m_position), m_kind(o.m_kind), m_document(o.m_document) {
  for (const auto& c : o.m_children) m_children.push_back(std::make_unique<KDynamicMenuItem>(*c));
}

void KDynamicMenuItem::SetKindFromId() { m_kind = m_id == 0 ? kSeparator : m_id == -1 ? kPopup : kCommand; }

// --- Manager ------------------------------------------------------------------------------------

KDynamicMenuManager::KDynamicMenuManager(UINT menuId, HMENU menu) : m_menuId(menuId), m_menu(menu) {
  LoadFromMenu();
}

// The copy has its own entries but shares the menu handle: adding macros to it leaves the source's
// entries alone, while RebuildMenus without a target changes the same real menu.
KDynamicMenuManager::KDynamicMenuManager(const KDynamicMenuManager& o)
    : m_menuId(o.m_menuId), m_menu(o.m_menu), m_markerIndex(o.m_markerIndex) {
  for (const auto& e : o.m_entries) m_entries.push_back(std::make_unique<KDynamicMenuItem>(*e));
}

// This changes the real menu before copying it: one Statistics and Help pair is removed, the other
// gets its display names. In the combined edition "PlotStatistics" goes and "PlotStatStatistics"
// becomes "&Statistics"; otherwise it is the reverse.
void KDynamicMenuManager::LoadFromMenu() {
  if (!m_menu) return;
  const bool combined = MenuManagerHooks().combinedEdition;
  const char* dropStatistics = combined ? "PlotStatistics" : "PlotStatStatistics";
  const char* dropHelp = combined ? "PlotHelp" : "PlotStatHelp";
  int statisticsAt = -1, helpAt = -1;
  for (int i = 0, n = ::GetMenuItemCount(m_menu); i < n; ++i) {
    std::string text = MenuText(m_menu, i);
    if (IsStatisticsPlaceholder(text)) {
      if (SameNoCase(text, dropStatistics))
        statisticsAt = i;
      else
        Rename(m_menu, i, kStatistics);
    } else if (IsHelpPlaceholder(text)) {
      if (SameNoCase(text, dropHelp))
        helpAt = i;
      else
        Rename(m_menu, i, kHelp);
    }
  }
  // The later one first, so the other's position stays right.
  if (helpAt > statisticsAt) {
    if (helpAt >= 0) ::RemoveMenu(m_menu, static_cast<UINT>(helpAt), MF_BYPOSITION);
    if (statisticsAt >= 0) ::RemoveMenu(m_menu, static_cast<UINT>(statisticsAt), MF_BYPOSITION);
  } else {
    if (statisticsAt >= 0) ::RemoveMenu(m_menu, static_cast<UINT>(statisticsAt), MF_BYPOSITION);
    if (helpAt >= 0) ::RemoveMenu(m_menu, static_cast<UINT>(helpAt), MF_BYPOSITION);
  }
  m_entries.clear();
  // The items are counted again because the removals above moved them. From here on an entry's
  // index equals its item's position.
  for (int i = 0, n = ::GetMenuItemCount(m_menu); i < n; ++i) {
    auto entry = std::make_unique<KDynamicMenuItem>(m_menu, i);
    if (entry->m_name == "Marker") m_markerIndex = i;
    m_entries.push_back(std::move(entry));
  }
}

// RebuildMenus inserts popups by m_position, so this must follow each insertion into or removal
// from m_entries.
void KDynamicMenuManager::RenumberEntries() {
  for (size_t i = 0; i < m_entries.size(); ++i) m_entries[i]->m_position = static_cast<int>(i);
}

// "Fit{{{on}}}Models" gives the command "Fit" and the popup "Models". The popup name starts after
// the last closing brace of the whole text, so it cannot contain one itself. When skip is set,
// command keeps its old value.
void KDynamicMenuManager::ParseMenuText(const std::string& text, std::string& command, std::string& popup,
                                        bool& skip) {
  skip = false;
  popup.clear();
  if (size_t on = text.find("{{{on}}}"); on != std::string::npos) {
    command = text.substr(0, on);
    size_t brace = text.rfind('}');
    popup = text.substr(brace + 1);
  } else if (text.find("{{{off}}}") != std::string::npos) {
    skip = true;
  } else {
    command = text;
  }
}

// An empty name means "&Tools", which is only looked up and never created, and menu 177 does not
// take such macros at all. Other missing names get a new popup, provided the menu had a marker.
// Null tells the caller to leave the macro out.
KDynamicMenuItem* KDynamicMenuManager::FindOrAddPopup(const std::string& name) {
  const std::string wanted = name.empty() ? std::string("&Tools") : name;
  if (name.empty() && m_menuId == 177) return nullptr;
  for (auto& e : m_entries)
    if (e->m_name == wanted) return e.get();
  if (name.empty() || m_markerIndex < 0 || m_entries.empty()) return nullptr;
  auto popup = std::make_unique<KDynamicMenuItem>();
  popup->m_kind = KDynamicMenuItem::kMacroPopup;
  popup->m_id = -1;
  popup->m_position = m_markerIndex;
  popup->m_name = name;
  KDynamicMenuItem* made = popup.get();
  // The popup goes in just before the marker. With the marker at 4, the new popup takes 4 and the
  // marker moves to 5, so later popups follow in the order they were made. The pointer taken above
  // stays valid because the vector moves only the owning pointers.
  m_entries.insert(m_entries.begin() + m_markerIndex, std::move(popup));
  ++m_markerIndex;
  RenumberEntries();
  return made;
}

// The popup must not be null. The range allows 200 commands; an id outside it is reported to the
// user and nothing is added.
bool KDynamicMenuManager::AddMacroCommand(KDynamicMenuItem* popup, const std::string& text, UINT id, void* document) {
  if (id < kFirstMacroCommand || id > kLastMacroCommand) {
    ::MessageBoxA(nullptr, "Invalid command ID. You have exceeded the number of macros allowed", nullptr,
                  MB_OK | MB_ICONERROR);
    return false;
  }
  auto item = std::make_unique<KDynamicMenuItem>();
  item->m_kind = KDynamicMenuItem::kMacroCommand;
  item->m_id = static_cast<int>(id);
  item->m_name = item->m_macroName = text;
  item->m_document = document;
  item->m_position = static_cast<int>(popup->m_children.size());
  popup->AddChild(std::move(item));
  return true;
}

// Ids start again at the first one and earlier macro children are not cleared, so a second call on
// the same copy would add the commands twice. Macros that are switched off or have no popup use up
// no id.
void KDynamicMenuManager::AddMacroCommands() {
  if (!MenuManagerHooks().macros) return;
  UINT id = kFirstMacroCommand;
  for (const MacroMenuEntry& m : MenuManagerHooks().macros()) {
    if (m.menuText.empty()) continue;
    std::string command, popupName;
    bool skip = false;
    ParseMenuText(m.menuText, command, popupName, skip);
    if (skip) continue;
    KDynamicMenuItem* popup = FindOrAddPopup(popupName);
    if (!popup) continue;
    AddMacroCommand(popup, command, id, m.document);
    ++id;  // also when the command was refused
  }
}

// An entry may still hold a placeholder name while the bar already shows "&Help" or "&Statistics",
// so those pairs count as equal too.
bool KDynamicMenuManager::IsPlaceholderMatch(const std::string& itemText) const {
  for (const auto& e : m_entries) {
    if (e->m_name == itemText) return true;
    if (itemText == kHelp && IsHelpPlaceholder(e->m_name)) return true;
    if (itemText == kStatistics && IsStatisticsPlaceholder(e->m_name)) return true;
  }
  return false;
}

void KDynamicMenuManager::RebuildMenus(HMENU target) {
  HMENU menu = target ? target : m_menu;
  if (!menu) return;
  const bool maximised = MenuManagerHooks().childMaximized && MenuManagerHooks().childMaximized();
  // A maximised child puts its system menu at position 0 and its minimise, restore and close items
  // in the bar. They have no entries in the copy and must survive the clean-up below.
  auto isChildItem = [&](int position) {
    if (!maximised) return false;
    if (position == 0) return true;
    UINT id = ::GetMenuItemID(menu, position);
    return id == SC_MINIMIZE || id == SC_RESTORE || id == SC_CLOSE;
  };
  // 1. Popups no entry names any more go.
  if (m_menuId != 177 && !m_entries.empty()) {
    // The index moves on only past items that stay, since a removal brings the next item to the
    // same position.
    for (int i = 0; i < ::GetMenuItemCount(menu);) {
      if (isChildItem(i) || IsPlaceholderMatch(MenuText(menu, i))) {
        ++i;
        continue;
      }
      ::RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
  }
  // 2. Popups made for macros that the menu lacks come in.
  for (const auto& e : m_entries) {
    // Entries are walked in order, so earlier popups are in place when a later one is inserted. A
    // popup at position 4 in the copy goes to 5 when a child's system menu leads the bar.
    bool present = false;
    for (int i = 0, n = ::GetMenuItemCount(menu); i < n && !present; ++i) present = MenuText(menu, i) == e->m_name;
    if (!present && e->m_kind == KDynamicMenuItem::kMacroPopup)
      ::InsertMenuA(menu, static_cast<UINT>(e->m_position + (maximised ? 1 : 0)), MF_BYPOSITION | MF_POPUP,
                    reinterpret_cast<UINT_PTR>(::CreatePopupMenu()), e->m_name.c_str());
  }
  // 3. The marker goes.
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i)
    if (MenuText(menu, i) == "Marker") {
      ::RemoveMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
      // The count in n no longer holds after the removal, so the loop ends here.
      break;
    }
  // 4. Placeholders show their names.
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n; ++i) {
    std::string text = MenuText(menu, i);
    if (IsStatisticsPlaceholder(text)) Rename(menu, i, kStatistics);
    else if (IsHelpPlaceholder(text)) Rename(menu, i, kHelp);
  }
  // 5. The frame shows the new bar.
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd) {
    // Only an MDI frame has a client window to tell. The bar is redrawn in either case, because
    // Windows does not repaint a changed menu bar by itself.
    if (auto* frame = dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd); frame && frame->m_hWndMDIClient)
      ::SendMessageA(frame->m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    ::DrawMenuBar(app->m_pMainWnd->m_hWnd);
  }
}

// The entry must match in both caption and id; popups have the id -1. Each opening first takes out
// what the last one added, so commands do not pile up.
void KDynamicMenuManager::AppendMacroItems(HMENU popup, int id, const std::string& caption) {
  if (!popup) return;
  for (auto& e : m_entries) {
    if (e->m_name != caption || e->m_id != id) continue;
    // 1. The macro commands of the last opening go.
    for (int i = 0; i < ::GetMenuItemCount(popup);) {
      // A nested popup reports an id far above the macro range, so it stays.
      UINT item = ::GetMenuItemID(popup, i);
      if (item >= kFirstMacroCommand && item <= kLastMacroCommand)
        ::DeleteMenu(popup, static_cast<UINT>(i), MF_BYPOSITION);
      else
        ++i;
    }
    // A separator left at the end goes as well, since step 3 adds a new one. The submenu test
    // keeps a popup from being taken for a separator.
    int n = ::GetMenuItemCount(popup);
    if (n > 0 && ::GetMenuItemID(popup, n - 1) == 0 && !::GetSubMenu(popup, n - 1))
      ::DeleteMenu(popup, static_cast<UINT>(n - 1), MF_BYPOSITION);
    // 2. This entry's commands, at most 50, names sorted.
    e->m_commandTexts.clear();
    e->m_commandIds.clear();
    for (const auto& c : e->m_children) {
      if (c->m_kind != KDynamicMenuItem::kMacroCommand) continue;
      // The limit applies before sorting: the first 50 commands in child order are kept, not the
      // first 50 by name.
      if (static_cast<int>(e->m_commandTexts.size()) == kMaxPopupMacroCommands) break;
      e->m_commandTexts.push_back(c->m_name);
      e->m_commandIds.push_back(static_cast<UINT>(c->m_id));
    }
    if (e->m_commandTexts.empty()) return;
    // Only the texts are sorted; the ids keep their child order. "Zeta" with 33001 and "alpha"
    // with 33002 appear as "alpha" with 33001 and "Zeta" with 33002. An id therefore does not
    // identify a macro, and RunMacroCommand goes by the text.
    std::sort(e->m_commandTexts.begin(), e->m_commandTexts.end(),
              [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
    // 3. A separator, then the commands.
    if (::GetMenuItemCount(popup) > 0) ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < e->m_commandTexts.size(); ++i)
      ::AppendMenuA(popup, MF_STRING, e->m_commandIds[i], e->m_commandTexts[i].c_str());
  }
}

bool KDynamicMenuManager::RunMacroCommand(HMENU menuBar, HMENU popup, const std::string& text) {
  if (m_entries.empty() || !popup) return false;
  HMENU menu = menuBar ? menuBar : m_menu;
  int position = -1;
  for (int i = 0, n = ::GetMenuItemCount(menu); i < n && position < 0; ++i)
    if (::GetSubMenu(menu, i) == popup) position = i;
  if (position < 0) return false;
  int index = position;
  // The position in the bar becomes an index in the copy: one less for a maximised child's system
  // menu, one more from the marker on. With the marker at 5 and a maximised child, position 6
  // gives 5 and then 6, while position 5 gives 4 and stays there.
  if (MenuManagerHooks().childMaximized && MenuManagerHooks().childMaximized()) --index;
  if (m_markerIndex >= 0 && index >= m_markerIndex) ++index;
  if (index < 0 || index >= static_cast<int>(m_entries.size())) return false;
  KDynamicMenuItem* entry = m_entries[static_cast<size_t>(index)].get();
  // The names are compared as a check on that arithmetic: if bar and copy have drifted apart,
  // nothing runs.
  if (entry->m_name != MenuText(menu, position) || entry->m_children.empty()) return false;
  for (const auto& c : entry->m_children) {
    // When two macros in a popup share a text, the first one added runs.
    if (c->m_macroName != text) continue;
    return MenuManagerHooks().runMacro && MenuManagerHooks().runMacro(c->m_document, c->m_macroName);
  }
  return false;
}

// The match is exact, including case and ampersand. An index of -1 can be passed on to RemoveEntry
// or RemoveMacroItem, which ignore it.
std::pair<int, int> KDynamicMenuManager::FindEntryByName(const std::string& name) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i]->m_name == name) return {static_cast<int>(m_entries[i]->m_children.size()), static_cast<int>(i)};
  return {0, -1};
}

void KDynamicMenuManager::RemoveEntry(int index) {
  if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
  m_entries.erase(m_entries.begin() + index);
  // The marker moves down with the entries behind the removed one: removing entry 2 takes a marker
  // at 5 to 4. Indexes the caller found earlier shift in the same way.
  if (m_markerIndex > index) --m_markerIndex;
  RenumberEntries();
}

void KDynamicMenuManager::RemoveMacroItem(int index, const std::string& commandText) {
  if (index < 0 || index >= static_cast<int>(m_entries.size())) return;
  auto& children = m_entries[static_cast<size_t>(index)]->m_children;
  for (auto it = children.begin(); it != children.end(); ++it)
    if ((*it)->m_kind == KDynamicMenuItem::kMacroCommand && (*it)->m_name == commandText) {
      // Erasing invalidates the iterator, so the method returns at once; a second command with the
      // same text stays.
      children.erase(it);
      return;
    }
}
