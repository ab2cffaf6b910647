// The one modeless wizard that every column operation runs in. It shows the
// pages of a guru (worksheet/KColWizGuru.h): lays out each page's controls,
// fills and reads them through the guru, lets the user put worksheet columns
// into the guru's roles from the column combo or by selecting columns in the
// worksheet, and on Finish or Cancel posts the result (1225 or 1224) to the
// view it was started from.
//
// KModelessPickerDialog is the modeless dialog that sits over the main
// window and deletes itself with its window. KBaseWizardDialog is the wizard
// the item views know as the open column wizard (notebook's KBaseWizard);
// KColWizard (KColWizard.h) lays out the column gurus' pages, the smoothing
// wizard its own.
#pragma once

#include <vector>

#include "foundation/KHeldComboChoice.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxcmn.h"
#include "platform/afx/afxwin.h"
#include "worksheet/KColWizGuru.h"

class KDataView;

// The wizards library's resource module: the wizard's template 10042, its
// texts and pictures (registered on first use).
HINSTANCE WizardsResourceModule();
// A text of the wizards' module ("" when it has none).
CString LoadWizardString(UINT id);

// A list box that keeps two numbers per row besides the row's item data (for
// a picked column its first and last row). The numbers stay with the row
// number: whoever moves a row sets them again.
class KExtendedListBox : public CListBox {
 public:
  // 0, or -1 (nothing stored) when the row is not one of the list's.
  int SetRowValue1(int row, LONG value);
  int SetRowValue2(int row, LONG value);
  // The stored value; 0 for a row that is not valid or has none.
  LONG GetRowValue1(int row) const;
  LONG GetRowValue2(int row) const;
  // Appends a text of the wizards' module; the new row's index.
  int AddResourceString(UINT id);

 private:
  std::vector<LONG> m_values1;
  std::vector<LONG> m_values2;
};

class KModelessPickerDialog : public CDialog {
 public:
  KModelessPickerDialog(UINT templateId, CView* owningView) : CDialog(templateId), m_pOwningView(owningView) {}

  BOOL OnInitDialog() override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { delete this; }
  // Horizontally centred over the reference window (the parent, else the
  // owner) with its bottom on the reference window's bottom, kept in the
  // work area.
  void PlaceOverOwner();

  CView* m_pOwningView;
};

class KBaseWizardDialog : public KModelessPickerDialog, public KBaseWizard {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kTemplateId = 10042;
  enum ControlId : int {
    kNext = 2108,
    kBack = 3,
    kHelpButton = 57670,
    kLineStyles = 4,
    kPictureFrame = 20003,
    kPicture = 20005,
    kPageTitle = 2104,
    kInstruction = 2114,
    kPrompt1 = 2111,
    kPrompt2 = 2112,
    kPrompt3 = 2113,
    kColumnCombo = 2109,
    kSecondCombo = 2110,
    kThirdCombo = 2245,
    kColumnList = 2115,
    kCheckList = 2134,
    kFirstEdit = 2105,
    kSecondEdit = 2106,
    kThirdEdit = 2107,
    kCheck1 = 2131,
    kCheck2 = 2132,
    kCheck3 = 2133,
    kButton1 = 2135,
    kButton2 = 2136,
    kButton3 = 2137,
    kButton4 = 2138,
  };
  static constexpr UINT kLastRoleText = 551;         // "Last: "
  static constexpr UINT kTooManyColumnsText = 584;   // more than 16,000 columns selected
  static constexpr UINT kColumnNumberText = 35082;   // "Column %d"

  // Stores the view and the guru and makes itself the guru's wizard; the
  // window comes with CreateWizard.
  KBaseWizardDialog(KDataView* owningView, KColWizGuru* guru);
  ~KBaseWizardDialog() override;

  // Tells the view (1241), creates the window, starts the guru and shows its
  // page; says "There is no data in your worksheet." when the view has no
  // data (the wizard stays open). FALSE when the window cannot be made.
  virtual BOOL CreateWizard();

  // KBaseWizard: what the item views tell the open wizard.
  CWnd* GetWindow() override { return this; }
  void OnPickeeViewActivated(CView* view) override {}
  BOOL OnPickeeViewClosing(CView* view) override;
  void PickSheetSelection() override;

  // The wizard's operations in the order the guru protocol uses them.
  virtual void ListWorksheetColumns();
  virtual void FillPage();
  virtual void ReadPage();
  virtual void GetColumnTitle(CString& title, LONG code);
  virtual BOOL AddColumnToCombo(CComboBox* combo, LONG code);
  virtual void RefreshPage();
  virtual void ChangePage(int step);
  // The base hides every page control; derived wizards show their layouts.
  virtual void LayoutPage();
  virtual void OnColumnListSelChange();
  virtual LRESULT OnRemoveColumnMessage(WPARAM, LPARAM);
  virtual void RemoveSelectedColumn();
  virtual void AppendEmptyRole();

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // A column the closed combo shows and no role has taken yet goes with the
  // window.
  BOOL DestroyWindow() override;

  // The column combo's choice. On a page where the combo gives the selected
  // role a column, a choice the keys make in the closed list is only shown
  // (the user may go on through the list); Return, the focus leaving the
  // list, Next, Back or Finish takes it.
  void OnColumnComboSelEndOk();
  void OnColumnComboKillFocus();
  // IsDialogMessage's question (platform::DialogKeyMessage): Return in the
  // closed column combo showing a column takes it; any other key is the
  // dialog's.
  LRESULT OnDialogKey(WPARAM, LPARAM lParam);
  // A column the closed combo shows is taken before the page changes.
  void OnNext() {
    m_heldColumn.TakeHeld(false);
    ChangePage(+1);
  }
  void OnBack() {
    m_heldColumn.TakeHeld(false);
    ChangePage(-1);
  }
  LRESULT OnCommandHelp(WPARAM, LPARAM);
  void OnHelpButton() { OnCommandHelp(0, 0); }
  void ReplaceRolesFrom(int row);
  void SelectNextRole(int direction);
  BOOL AssignComboColumnToRole(LONG firstRow, LONG lastRow);
  BOOL ComboMatchesSelectedRole();
  void AssignColumnToRole(LONG code, LONG firstRow, LONG lastRow);
  void TakeInitialSelection();
  void ResetColumnList();
  // The picture control (an owner-drawn static in the frame) shows the
  // page's picture.
  LRESULT OnDrawItemMessage(WPARAM id, LPARAM lParam);
  void OnButton1() { if (m_pGuru) m_pGuru->OnButton1(); }
  void OnButton2() { if (m_pGuru) m_pGuru->OnButton2(); }
  void OnButton3() { if (m_pGuru) m_pGuru->OnButton3(); }
  void OnButton4() { if (m_pGuru) m_pGuru->OnButton4(); }

  KColWizGuru* GetGuru() const { return m_pGuru; }
  KDataView* GetOwningView() const { return m_pView; }
  int GetCurrentRole() const { return m_nCurrentRole; }
  int GetFilledRoles() const { return m_nFilledRoles; }
  int GetHelpContext() const { return m_nHelpContext; }
  HBITMAP GetPagePicture() const { return m_hPagePicture; }
  // The current page's layout (the guru's), -1 without a guru.
  int GetLayout() const;

  CComboBox m_columnCombo;
  CComboBox m_secondCombo;
  CComboBox m_thirdCombo;
  KExtendedListBox m_columnList;
  CEdit m_firstEdit;
  CEdit m_secondEdit;
  CEdit m_thirdEdit;
  CString m_strPageTitle;
  CString m_strInstruction;
  CString m_strPrompt1;
  CString m_strPrompt2;
  CString m_strPrompt3;
  CButton m_check1;
  CButton m_check2;
  CButton m_check3;
  CCheckListBox m_checkList;
  BOOL m_bAllowAdd = TRUE;
  BOOL m_bInitialPickPending = TRUE;
  RECT m_listRect{};
  RECT m_unionRect{};
  KColWizGuru* m_pGuru;
  KDataView* m_pView;
  CView* m_pSecondView = nullptr;
  int m_nCurrentRole = 1;
  int m_nFilledRoles = 0;
  HBITMAP m_hPagePicture = nullptr;

 protected:
  // The texts of the labels from the fields.
  void ShowTexts();
  void ShowControl(int id, BOOL show);
  void SetPicture(HBITMAP picture);
  // The combo shows the column of a role's row (none for an empty role).
  void SelectRoleColumnInCombo(int row);
  // Whether the page's column combo gives a role (a row of its list) the
  // column chosen in it.
  virtual bool ComboGivesRolesColumns() { return GetLayout() == kLayoutColumns; }
  // The column combo's choice taken: the page acts on it (the column to the
  // selected role, the edits that follow the column). A role given a column
  // moves the selection on to the next role, and with moveFocus the focus
  // to the roles list.
  virtual void TakeColumnComboChoice(bool moveFocus);
  // The combo's column to the selected role unless the role has it already
  // (with moveFocus, the focus to the roles list); FALSE, the page
  // refreshed, when the role cannot take it.
  BOOL GiveComboColumnToSelectedRole(bool moveFocus);
  // Whether Finish waits for the guru's CanFinish.
  virtual bool FinishWaitsForGuru() const { return true; }
  BOOL m_bInComboChange = FALSE;
  // A column the keys chose in the closed column combo, shown and not yet
  // taken.
  KHeldComboChoice m_heldColumn{[this] { return ComboGivesRolesColumns(); },
                                [this](bool moveFocus) { TakeColumnComboChoice(moveFocus); }};
  int m_nHelpContext = -2;
};
