// The notebook's six small dialogs, each on its own dialog resource
// (notebook.vrc): the Summary Information of an entry (KSummary), the New
// item dialog (KNewItem), the password prompt at open (CPasswordCheck), Set
// Password (KPasswordDialog), the older-format question at save
// (KPreviousVersionQuery) and View Page Worksheet (KViewPageDataDlg).
// Every check keeps its dialog open after its message; nothing changes
// until OK succeeds.
#pragma once

#include <string>
#include <vector>

#include "platform/afx/afxwin.h"

class KNBDirectoryEntry;
class KNBSummaryInfo;
class KNotebookDoc;

// Dialog resources and control ids.
enum : UINT {
  IDD_KR_NEW_ITEM = 106,
  IDD_KR_VIEW_PAGE_DATA = 107,
  IDD_KR_PREVIOUS_VERSION = 119,
  IDD_KR_PASSWORD_CHECK = 208,
  IDD_KR_SUMMARY = 262,
  IDD_KR_SET_PASSWORD = 32001,
  IDC_KR_PASSWORD = 203,
  IDC_KR_SUMMARY_NOTEBOOK = 1204,
  IDC_KR_SUMMARY_KIND = 1205,
  IDC_KR_SUMMARY_CREATED = 1206,
  IDC_KR_SUMMARY_MODIFIED = 1207,
  IDC_KR_SUMMARY_TITLE = 1208,
  IDC_KR_SUMMARY_AUTHOR = 1209,
  IDC_KR_SUMMARY_DESCRIPTION = 1210,
  IDC_KR_NEW_CATEGORY = 2009,
  IDC_KR_NEW_TYPE = 2010,
  IDC_KR_NEW_DESCRIPTION = 2011,
  IDC_KR_NEW_HELP = 2014,
  IDC_KR_VIEW_CURRENT_SECTION = 2028,
  IDC_KR_VIEW_NEW_SECTION = 2029,
  IDC_KR_OLD_FORMAT = 2177,
  IDC_KR_NEW_FORMAT = 2178,
  IDC_KR_FORMAT_TEXT = 2179,
  IDC_KR_OLD_PASSWORD_LABEL = 2262,
  IDC_KR_NEW_PASSWORD_LABEL = 2263,
  IDC_KR_OLD_PASSWORD = 2264,
  IDC_KR_NEW_PASSWORD = 2265,
  IDC_KR_RECONFIRM = 2266,
  IDC_KR_HELP = 57670,
};

// Adds the dialogs to the program's module (once).
void RegisterNotebookResources(HINSTANCE module);
void EnsureNotebookResources();

class KSummary : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KSummary(CWnd* parent = nullptr);
  ~KSummary() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // A text longer than 30 characters as its first 15, "..." and its last 15.
  static std::string ShortenText(const std::string& text);

  KNBDirectoryEntry* m_pEntry = nullptr;  // set by the caller; not owned
  CString m_strTitle, m_strAuthor, m_strDescription;

 private:
  void ForgetTemporarySummary();
  KNBSummaryInfo* m_pSummary = nullptr;
  bool m_bTemporary = false;
};

class KNewItem : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KNewItem(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCategoryChanged();
  void OnTypeChanged();
  void OnHelpButton();

  std::vector<std::string> m_categories;           // set by the caller
  std::vector<std::vector<std::string>> m_types;   // one list per category; may be empty
  KNotebookDoc* m_pPageTemplateDoc = nullptr;      // page descriptions come from its summaries
  std::string m_strAppName = "Vennora";
  std::string m_strDescription;
  int m_nCategory = 0;
  int m_nType = -1;
};

class CPasswordCheck : public CDialog {
 public:
  CPasswordCheck(const std::string& stored, CWnd* parent = nullptr);
  ~CPasswordCheck() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // The password typed when the dialog ended with OK.
  std::string m_strTyped;

 private:
  std::string m_strStored;
};

class KPasswordDialog : public CDialog {
 public:
  KPasswordDialog(const std::string& stored, CWnd* parent = nullptr);
  ~KPasswordDialog() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // On OK: the new password in its stored form.
  std::string m_strResult;

 private:
  std::string m_strStored;
};

class KPreviousVersionQuery : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KPreviousVersionQuery(CWnd* parent = nullptr) : CDialog(IDD_KR_PREVIOUS_VERSION, parent) {
    EnsureNotebookResources();
  }
  void OnNewFormat() { EndDialog(IDC_KR_NEW_FORMAT); }
  void OnOldFormat() { EndDialog(IDC_KR_OLD_FORMAT); }
};

class KViewPageDataDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KViewPageDataDlg(CWnd* parent = nullptr) : CDialog(IDD_KR_VIEW_PAGE_DATA, parent) {
    EnsureNotebookResources();
  }
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnChoice();
  int m_nResult = 0;
};
