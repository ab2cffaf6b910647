// The dynamic menu manager: keeps a copy of a menu's top-level entries, adds
// the macro commands of the open notebooks to the popups their menu texts
// name (new popups go where the "Marker" popup was), rebuilds the real menu
// from the copy, fills an opening popup with its macro commands (sorted) and
// runs the macro behind a chosen one.
//
// A macro's menu text: "<command>{{{on}}}<popup>" shows the command in that
// popup, "<command>{{{off}}}<popup>" shows it nowhere, a text with neither
// shows it in "&Tools". Macro commands use ids 33001-33200.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/afx/afxwin.h"

constexpr UINT kFirstMacroCommand = 33001;
constexpr UINT kLastMacroCommand = 33200;
constexpr int kMaxPopupMacroCommands = 50;

class KDynamicMenuItem {
 public:
  enum Kind { kPopup = 1, kMacroPopup = 2, kSeparator = 3, kCommand = 4, kMacroCommand = 6 };
  KDynamicMenuItem() = default;
  // An entry from a menu's item at position (children for a popup).
  KDynamicMenuItem(HMENU menu, int position);
  KDynamicMenuItem(const KDynamicMenuItem& other);
  void AddChild(std::unique_ptr<KDynamicMenuItem> child) { m_children.push_back(std::move(child)); }
  void SetKindFromId();

  std::vector<std::unique_ptr<KDynamicMenuItem>> m_children;
  std::vector<std::string> m_commandTexts;  // filled when the popup opens
  std::vector<UINT> m_commandIds;
  std::string m_name;
  std::string m_macroName;
  int m_id = 0;  // 0 separator, -1 popup
  int m_position = 0;
  int m_kind = kCommand;
  void* m_document = nullptr;  // the notebook holding the macro (not owned)
};

// One macro of an open notebook, in template and directory order.
struct MacroMenuEntry {
  std::string menuText;
  void* document = nullptr;
};

struct DynamicMenuHooks {
  // The macros with a menu text in the open notebooks.
  std::function<std::vector<MacroMenuEntry>()> macros;
  // Runs the macro of the document whose menu text (cut before "{{{on}}}")
  // is the name; false when there is none.
  std::function<bool(void* document, const std::string& name)> runMacro;
  // Whether the active MDI child is maximised (its system menu then leads
  // the menu bar).
  std::function<bool()> childMaximized;
  // The combined edition keeps the other Statistics and Help pair.
  bool combinedEdition = false;
};
DynamicMenuHooks& MenuManagerHooks();

class KDynamicMenuManager {
 public:
  KDynamicMenuManager(UINT menuId, HMENU menu);
  KDynamicMenuManager(const KDynamicMenuManager& other);

  // Adds the macro commands of the open notebooks to this (working) copy.
  void AddMacroCommands();
  // Rebuilds the real menu (the given one, else the manager's) from the copy.
  void RebuildMenus(HMENU target = nullptr);
  // Fills an opening popup with its macro commands.
  void AppendMacroItems(HMENU popup, int id, const std::string& caption);
  // Runs the macro behind the command chosen in popup; false when nothing ran.
  bool RunMacroCommand(HMENU menuBar, HMENU popup, const std::string& text);
  // (number of children, index), or (0, -1) when not found.
  std::pair<int, int> FindEntryByName(const std::string& name) const;
  void RemoveEntry(int index);
  void RemoveMacroItem(int index, const std::string& commandText);

  static void ParseMenuText(const std::string& text, std::string& command, std::string& popup, bool& skip);

  UINT m_menuId = 0;
  HMENU m_menu = nullptr;
  int m_markerIndex = -1;
  std::vector<std::unique_ptr<KDynamicMenuItem>> m_entries;

 private:
  void LoadFromMenu();
  void RenumberEntries();
  KDynamicMenuItem* FindOrAddPopup(const std::string& name);
  bool AddMacroCommand(KDynamicMenuItem* popup, const std::string& text, UINT id, void* document);
  bool IsPlaceholderMatch(const std::string& itemText) const;
};

// The placeholder popup names and what they are shown as.
bool IsStatisticsPlaceholder(const std::string& text);
bool IsHelpPlaceholder(const std::string& text);
