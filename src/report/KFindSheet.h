// The report window's Find, Replace and Go To sheet: the recent search and
// replacement texts (the last ten, kept in the settings file), the actions
// on a bare editor window (KFindActions), and the sheet's window itself
// (KFindSheet), which works through the report view's text services.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/afxdlgs.h"
#include "platform/core/windef.h"

// Directions of the Find page's Search box and scopes of the Replace page's.
enum KFindDirection { kFindAll = 0, kFindUp = 1, kFindDown = 2 };
enum KFindScope { kScopeAll = 0, kScopeSelected = 1 };

// A combo box's recent texts, the most recent first.
class KFindRecentList {
 public:
  static constexpr size_t kMaxItems = 10;

  // section "Report Find MRU" with "Find_%d", or "Report Replace MRU" with
  // "ReplaceWith_%d".
  KFindRecentList(std::string section, std::string keyFormat);
  static KFindRecentList FindList();
  static KFindRecentList ReplaceList();

  // Puts the text at the top: an equal item moves up, else the tenth drops
  // out. FALSE (nothing added) for an empty text.
  BOOL Add(const std::string& text);
  // The list from the settings: keys 1 to 10 up to the first empty one.
  void Load();
  // Keys 1 to the item count; keys above keep their values.
  void Save() const;
  const std::vector<std::string>& Items() const { return m_items; }

 private:
  std::string Key(size_t number) const;

  std::string m_section;
  std::string m_keyFormat;
  std::vector<std::string> m_items;
};

class KFindActions {
 public:
  // Actions on the report's editor window (null: every action does nothing).
  explicit KFindActions(HWND editor) : m_editor(editor) {}

  // Find Next: the text goes to the top of the Find list (saved); TRUE after
  // a hit, which selects the match. Direction All becomes Down after a hit.
  BOOL FindNext(const std::string& text, BOOL matchCase, int& direction);
  // Replace All, or (confirm given) each match asked: both texts go to their
  // lists (saved); TRUE when something was found. Nothing happens while
  // either text is empty.
  BOOL Replace(const std::string& text, const std::string& replacement, BOOL matchCase, int scope,
               int (*confirm)(void* context) = nullptr, void* context = nullptr);
  // Go To: a line number from 1 to the line count moves the caret to the
  // line's start and returns TRUE; anything else returns FALSE with the
  // message to show in *message.
  BOOL GoToLine(const std::string& lineText, std::string* message);

  KFindRecentList& FindTexts() { return m_find; }
  KFindRecentList& ReplaceTexts() { return m_replace; }

 private:
  HWND m_editor;
  KFindRecentList m_find = KFindRecentList::FindList();
  KFindRecentList m_replace = KFindRecentList::ReplaceList();
};

// --- The sheet's window ------------------------------------------------------------

class KReportClientItemView;
class KFindSheet;

class KFindFindPage : public CPropertyPage {
 public:
  static constexpr int kTextId = 2248, kDirectionId = 2249, kMatchCaseId = 2250;
  KFindFindPage() : CPropertyPage(167) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  KFindRecentList m_find = KFindRecentList::FindList();
  CComboBox m_text, m_direction;
};

class KFindReplacePage : public CPropertyPage {
 public:
  static constexpr int kTextId = 2251, kReplacementId = 2254, kScopeId = 2252, kMatchCaseId = 2253;
  KFindReplacePage() : CPropertyPage(168) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  KFindRecentList m_find = KFindRecentList::FindList();
  KFindRecentList m_replace = KFindRecentList::ReplaceList();
  CComboBox m_text, m_replacement, m_scope;
};

class KFindGotoPage : public CPropertyPage {
 public:
  static constexpr int kLineId = 2254;
  KFindGotoPage() : CPropertyPage(169) {}
  BOOL OnSetActive() override;
};

// The modeless "Find or Replace" sheet of the report windows: one in the
// process at a time (KReportClientItemView::activeFindSheet). Its buttons
// sit below the pages: 1 Replace, 2 the page's action (Find Next, Replace
// All, Go To), 3 Close, 4 Help. It deletes itself when its window goes.
class KFindSheet : public CPropertySheet {
 public:
  enum Page { kFindPage = 0, kReplacePage = 1, kGotoPage = 2 };

  KFindSheet(LPCSTR caption, CWnd* parent, UINT startPage);
  ~KFindSheet() override;

  BOOL Create(CWnd* parent);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void PostNcDestroy() override;

  void SetButtonsForPage(int page);
  void OnDefaultAction();
  void OnReplace();
  void OnEnterKey();
  void OnClose();
  // Replace on the Replace page's texts, scope and case.
  BOOL ReplaceOnPage(BOOL confirm);
  // Moves the sheet off the selection's start when it covers it.
  void MoveOffSelection();
  // Puts a combo box's text at the top of its list; FALSE for empty text.
  static BOOL AddToRecentList(CComboBox& combo, KFindRecentList& list);
  static void LoadRecentList(CComboBox& combo, KFindRecentList& list);

  KFindFindPage m_findPage;
  KFindReplacePage m_replacePage;
  KFindGotoPage m_gotoPage;
  CButton m_buttons[4];
  CFont m_font;
  KReportClientItemView* m_pView = nullptr;

  // Where the sheet was when last closed in this run (left < 0: nowhere yet).
  static RECT s_rememberedRect;
};
