// The macro dialogs: Macros (choose, run, edit, create, record over, rename
// and describe, bind to a menu, delete), Macro Options and Add Procedure.
// They only collect the user's choice; the application carries it out
// (KMacrosDlg ends with one of the result codes below).
//
// What the dialogs need of the application comes through MacroUiHooks(): the
// open notebooks, the add-on notebook, the last used macro, opening a
// notebook, rebuilding the menus and taking a deleted macro out of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/afx/afxwin.h"

class KNotebookDoc;
class KNBDirectoryEntry;
class KMacroDocItem;

struct MacroUi {
  // The open notebooks, in the order of the notebook template (default: the
  // documents of the application's templates that are notebooks).
  std::function<std::vector<KNotebookDoc*>()> notebooks;
  // The add-on module's notebook path ("" for none): never listed.
  std::function<std::string()> addOnNotebookPath;
  // Opens a notebook file (default: the application's open-document).
  std::function<KNotebookDoc*(const std::string& path)> openNotebook;
  // Rebuilds the macro commands of the menus.
  std::function<void()> updateDynamicMenus;
  // Takes a deleted macro's command out of the menu bar (the entry still
  // holds its binding).
  std::function<void(KNBDirectoryEntry* entry)> removeFromMenus;
  // The application's running-macro field follows the running macro.
  std::function<void(KMacroDocItem* item)> runningMacroChanged;
  // Shows (and enables) or hides the main frame's floating Macro bar.
  std::function<void(bool show)> showMacroBar;
  // The macro the user worked with last (the Macros dialog starts there).
  KNBDirectoryEntry* lastUsedMacro = nullptr;
};
MacroUi& MacroUiHooks();

// Takes a macro entry that is being deleted off the macro menus, and stops it
// being the last used macro.
void ForgetDeletedMacro(KNBDirectoryEntry* entry);

// The path of a notebook, or its title when it has none.
std::string NotebookPathOrTitle(KNotebookDoc* notebook);

// The text of a combo box's list item ("" when there is none).
std::string ComboItemText(HWND dialog, int id, int index);

// Resource ids.
constexpr UINT IDD_MACROS = 321, IDD_MACRO_OPTIONS = 324, IDD_ADD_PROCEDURE = 122;

// A small dialog base: a name, a combo box and a create-mode flag, and an
// empty browse hook that derived dialogs call first.
class KDialog : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  KDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}
  virtual void OnBrowseHook() {}
  std::string m_strName;
  int m_bCreateMode = 0;
};

class KMacrosDlg : public KDialog {
  DECLARE_MESSAGE_MAP()
 public:
  // Result codes.
  static constexpr int kRecordOver = 11, kRecordNew = 12, kCreate = 13, kEdit = 14, kRun = 15;
  static constexpr const char* kAllNotebooks = " All Active Notebooks";
  static constexpr const char* kNone = "<none>";
  static constexpr const char* kDefaultDescription = "Vennora macro script";
  static constexpr size_t kMaxName = 100;

  explicit KMacrosDlg(KNBDirectoryEntry* preselected, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;  // Record...

  virtual void UpdateButtons(const std::string& name);
  void SetDefaultButton();
  BOOL ListNotebookMacros(KNotebookDoc* notebook);
  static bool HasMacroStorage(KNBDirectoryEntry* entry, KNotebookDoc* notebook);

  void OnRun();
  void OnEdit();
  void OnOptions();
  void OnDelete();
  void OnBrowse();
  void OnHelpButton();
  void OnNameEdited();
  void OnNameKillFocus();
  void OnNameSelChange();
  void OnSourceSelChange();
  void OnDescriptionChanged();

  // Handed back.
  std::string m_strDescription;
  std::string m_strSource;
  std::string m_strBinding;
  KNotebookDoc* m_pNotebook = nullptr;
  KNBDirectoryEntry* m_pSelectedEntry = nullptr;
  KNBDirectoryEntry* m_pPreselected = nullptr;
  std::string m_strDefaultLibrary;

 private:
  void FillSourceList();
  void FillNamesFrom(KNotebookDoc* only);
  void FinishNameList();
  int SelectedIndex() const;
  KNBDirectoryEntry* EntryAt(int index) const;
  std::string ItemText(int index) const;
  void SetButtonText(int id, const char* text);
  void Enable(int id, BOOL on);
  void SetDescription(const std::string& text);
  // An empty name box, nothing chosen, the buttons to match, the focus there.
  void ClearNameChoice();
  std::string ControlText(int id) const;
};

class KMacroOptions : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  // Modes.
  static constexpr int kNewName = 10, kRecordOver = 11, kRecordNew = 12, kCreate = 13, kExisting = 14;

  KMacroOptions(int mode, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  void ParseMenuBinding();
  void FillNotebookList();
  // FALSE (after its message) for a system or internal menu name.
  BOOL CheckMenuName();
  void OnNameChanged();
  void OnCommandChanged();
  void OnShownClicked();
  void OnMenuNameKillFocus();
  void OnHelpButton();

  std::string m_strSavedIn;
  std::string m_strName;
  std::string m_strDescription;
  std::string m_strCommand;  // after OK: the complete binding
  std::string m_strBinding;
  std::string m_strMenuName;
  std::string m_strStartMenuName;
  int m_nMode;
  int m_bShown = 0;
  KNBDirectoryEntry* m_pExistingEntry = nullptr;

 private:
  void TakeData();
  KNotebookDoc* SavedInNotebook() const;
  void Refuse(const char* text, int focus);
  bool m_bCheckingMenu = false;  // a refusal of the menu name is being shown
};

class KMacroNewProc : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KMacroNewProc(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::string m_strType;
  std::string m_strScope;
  std::string m_strName;
};

// The text New Procedure appends for the Add Procedure dialog's answers.
std::string NewProcedureText(const std::string& type, const std::string& scope, const std::string& name);

void RegisterMacroResources(HINSTANCE module);
void EnsureMacroResources();
