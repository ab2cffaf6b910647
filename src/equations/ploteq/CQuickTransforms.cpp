/*
 * Joins two combo box texts with "=" and executes the result on the active document's current
 * worksheet, from a modeless dialog that stays open between runs. Opening it claims the shared
 * picker slot, fills both combos from the settings file and creates the transform. A successful
 * run moves both sides to the front of their history, saves them and is added to m_runs. Closing
 * hands m_runs to the active recorder and destroys the window, upon which the dialog deletes
 * itself. The angle units and the window position are file-level variables, so they carry over to
 * the next dialog.
 */
#include "equations/ploteq/CQuickTransforms.h"

#include <strings.h>

#include "equations/KUserDefinedTransform.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "foundation/KDataTable.h"
#include "foundation/Settings.h"
#include "notebook/KItemView.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"

namespace {

constexpr const char* kLeftSection = "QuickTransforms LHS";
constexpr const char* kRightSection = "QuickTransforms RHS";
constexpr int kHistory = 10;
constexpr LONG kUnitCodes[3] = {90, 314, 100};  // degrees, radians, grads
// Indexed by gUnits like kUnitCodes, but the recorded numbering swaps the first two: gUnits 0
// (degrees) is recorded as 1, gUnits 1 (radians) as 0.
constexpr int kRecordedUnits[3] = {1, 0, 2};

int gUnits = 0;
// A negative left means no position is remembered, so OnInitDialog centres the dialog; OnCancel
// stores the window's rectangle here.
RECT gPlace{-1, 0, 0, 0};
CQuickTransforms* gOpen = nullptr;

std::string ItemText(HWND combo, int index) { return function_entry::RowText(combo, index, true); }

std::string WindowText(HWND window) {
  const int n = ::GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(window, text.data(), n + 1);
  text.resize(static_cast<size_t>(n));
  return text;
}

HINSTANCE Instance() { return AfxGetInstanceHandle() ? AfxGetInstanceHandle() : GetModuleHandleA(nullptr); }

}  // namespace

void EnsurePlotEquationResources() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterPlotEquationResources(Instance());
}

// The dialog as the program's open picker: no other starts meanwhile, and
// the dialog goes with its worksheet.
class CQuickTransforms::Picker : public KModelessPicker {
 public:
  explicit Picker(CQuickTransforms* dialog) : m_pDialog(dialog) {}
  BOOL PicksFrom(CView* view) override {
    if (view != static_cast<CView*>(m_pDialog->m_pView)) return FALSE;
    m_pDialog->m_pView = nullptr;
    // OnCancel destroys the window, PostNcDestroy then deletes the dialog, and this picker goes
    // with it. Nothing after the call may touch a member, so m_pView is cleared first.
    m_pDialog->OnCancel();
    return TRUE;
  }

 private:
  CQuickTransforms* m_pDialog;
};

// --- Trig Units --------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTrigUnitsDlg, CDialog)
  ON_BN_CLICKED(57670, &CTrigUnitsDlg::OnHelp)
  ON_MESSAGE(WM_HELP, &CTrigUnitsDlg::OnHelpKey)
END_MESSAGE_MAP()

void CTrigUnitsDlg::OnHelp() { function_entry::ShowHelp(kHelpTopic); }
LRESULT CTrigUnitsDlg::OnHelpKey(WPARAM, LPARAM) {
  OnHelp();
  return TRUE;
}

BOOL CTrigUnitsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::EnableWindow(::GetDlgItem(m_hWnd, 57670), function_entry::HasHelp());
  // Button ids run in unit order from 1317, so unit 2 checks 1319.
  CheckRadioButton(1317, 1319, 1317 + (m_nUnits >= 0 && m_nUnits <= 2 ? m_nUnits : 0));
  return TRUE;
}

void CTrigUnitsDlg::OnOK() {
  for (int i = 0; i < 3; ++i)
    if (IsDlgButtonChecked(1317 + i)) m_nUnits = i;
  CDialog::OnOK();
}


// --- Quick Transform ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CQuickTransforms, CDialog)
  ON_BN_CLICKED(CQuickTransforms::kTrigUnits, &CQuickTransforms::OnTrigUnits)
  ON_BN_CLICKED(CQuickTransforms::kPalette, &CQuickTransforms::OnPalette)
  ON_BN_CLICKED(CQuickTransforms::kHelp, &CQuickTransforms::OnHelp)
  ON_MESSAGE(WM_HELP, &CQuickTransforms::OnHelpKey)
  ON_CBN_SELCHANGE(CQuickTransforms::kRight, &CQuickTransforms::OnRightChosen)
  ON_CONTROL_RANGE(CBN_SETFOCUS, CQuickTransforms::kRight, CQuickTransforms::kLeft, &CQuickTransforms::OnSideFocus)
END_MESSAGE_MAP()

int CQuickTransforms::GetUnits() { return gUnits; }
void CQuickTransforms::SetUnits(int units) { gUnits = units >= 0 && units <= 2 ? units : 0; }
CQuickTransforms* CQuickTransforms::Current() { return gOpen; }

CQuickTransforms* CQuickTransforms::Open(KPickeeView* view) {
  // The constructor overwrites gModelessPicker, so the test for another open picker has to come
  // before the dialog is made.
  if (!view || !IsNoWizardOpen()) return nullptr;
  EnsurePlotEquationResources();
  auto* dialog = new CQuickTransforms(view);
  if (!dialog->Create(IDD, AfxGetMainWnd())) {
    delete dialog;
    return nullptr;
  }
  dialog->ShowWindow(SW_SHOW);
  return dialog;
}

CQuickTransforms::CQuickTransforms(KPickeeView* view) : CDialog(IDD, nullptr), m_pView(view) {
  m_pPicker = std::make_unique<Picker>(this);
  gModelessPicker = m_pPicker.get();
  gOpen = this;
}

CQuickTransforms::~CQuickTransforms() {
  // Each slot is cleared only if it still refers to this dialog; one that something else has taken
  // since is left as it is.
  if (gModelessPicker == m_pPicker.get()) gModelessPicker = nullptr;
  if (gOpen == this) gOpen = nullptr;
}

BOOL CQuickTransforms::OnInitDialog() {
  CDialog::OnInitDialog();
  ::EnableWindow(::GetDlgItem(m_hWnd, kHelp), function_entry::HasHelp());
  ::EnableWindow(::GetDlgItem(m_hWnd, kPalette), function_entry::HasFunctionBar());
  HWND right = ::GetDlgItem(m_hWnd, kRight), left = ::GetDlgItem(m_hWnd, kLeft);
  char key[16], value[1024];
  for (int i = 1; i <= kHistory; ++i) {
    std::snprintf(key, sizeof key, "TF_%d", i);
    value[0] = '\0';
    GetIniString(kRightSection, key, "", value, sizeof value);
    // An empty key ends the list, so the entries must be numbered from TF_1 without gaps, as
    // WriteHistory numbers them.
    if (!*value) break;
    // The two characters of unit prefix are cut off: "R.sin(col(1))" gives "sin(col(1))" with
    // units 1, and a bare "D." gives an empty entry.
    const std::string text = std::strlen(value) > 2 ? value + 2 : "";
    const int units = value[0] == 'D' ? 0 : value[0] == 'R' ? 1 : 2;
    const LRESULT at = ::SendMessageA(right, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::SendMessageA(right, CB_SETITEMDATA, static_cast<WPARAM>(at), units);
  }
  for (int i = 1; i <= kHistory; ++i) {
    std::snprintf(key, sizeof key, "TF_%d", i);
    value[0] = '\0';
    GetIniString(kLeftSection, key, "", value, sizeof value);
    if (!*value) break;
    ::SendMessageA(left, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value));
  }
  ::SendMessageA(right, CB_SETCURSEL, 0, 0);
  ::SendMessageA(left, CB_SETCURSEL, 0, 0);
  if (gPlace.left >= 0)
    ::SetWindowPos(m_hWnd, nullptr, gPlace.left, gPlace.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  else
    CenterWindow();
  function_entry::ShowFunctionBar(m_hWnd, 0);
  m_pTransform = std::make_unique<KUserDefinedTransform>(Instance(), nullptr);
  // Without a context m_pTransform stays null, and OnOK then returns without running anything.
  if (!m_pTransform->GetContext()) {
    m_pTransform.reset();
    return TRUE;
  }
  ::SetFocus(left);
  return FALSE;
}

void CQuickTransforms::OnRightChosen() {
  HWND right = ::GetDlgItem(m_hWnd, kRight);
  const LRESULT at = ::SendMessageA(right, CB_GETCURSEL, 0, 0);
  // The item data holds the units the entry was run with, so picking a past entry brings them back
  // with its text. The program's own CB_SETCURSEL raises no selection notification, so filling the
  // combos leaves the current units alone.
  if (at >= 0) SetUnits(static_cast<int>(::SendMessageA(right, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
}

// The side with the focus takes the palette's functions and worksheet
// references; a reference replaces the whole left side.
void CQuickTransforms::OnSideFocus(UINT id) {
  HWND combo = ::GetDlgItem(m_hWnd, static_cast<int>(id));
  // Insertions use edit messages such as EM_GETSEL and EM_REPLACESEL, so the combo's child edit is
  // registered and not the combo itself.
  HWND edit = combo ? ::GetWindow(combo, GW_CHILD) : nullptr;
  if (edit) function_entry::SetActiveEdit(edit, 0, id == kLeft);
  // The left side names a place: only "col", "cell" and "block" apply.
  function_entry::SetFunctionBarMode(id == kLeft ? 1 : 0);
}

void CQuickTransforms::OnPalette() {
  // Mode -1 keeps the mode that OnSideFocus set for the side last entered.
  function_entry::ToggleFunctionBar(m_hWnd, -1);
  ::SetFocus(m_hWnd);
}

void CQuickTransforms::OnHelp() { function_entry::ShowHelp(kHelpTopic); }
LRESULT CQuickTransforms::OnHelpKey(WPARAM, LPARAM) {
  OnHelp();
  return TRUE;
}

void CQuickTransforms::OnTrigUnits() {
  EnsurePlotEquationResources();
  CTrigUnitsDlg dialog(gUnits, this);
  if (dialog.DoModal() == IDOK) SetUnits(dialog.GetUnits());
}


void CQuickTransforms::Remember(int id, const std::string& text, int units) {
  HWND combo = ::GetDlgItem(m_hWnd, id);
  const int count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
  // A repeated text, compared without regard to case, moves to the front; otherwise a full list
  // gives up its last entry. With ten entries and a new text, index 9 is dropped and the insertion
  // makes ten again.
  int drop = -1;
  for (int i = 0; i < count && drop < 0; ++i)
    if (strcasecmp(ItemText(combo, i).c_str(), text.c_str()) == 0) drop = i;
  if (drop < 0 && count >= kHistory) drop = kHistory - 1;
  if (drop >= 0) ::SendMessageA(combo, CB_DELETESTRING, static_cast<WPARAM>(drop), 0);
  ::SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ::SendMessageA(combo, CB_SETITEMDATA, 0, units);
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

void CQuickTransforms::WriteHistory(int id, const char* section) {
  HWND combo = ::GetDlgItem(m_hWnd, id);
  const int count = std::min(kHistory, static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0)));
  char key[16];
  for (int i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "TF_%d", i + 1);
    std::string value = ItemText(combo, i);
    if (id == kRight) {
      // Degrees "D.", radians "R."; grads, which read back from any other
      // letter, "G.".
      static constexpr const char* kPrefixes[3] = {"D.", "R.", "G."};
      const LRESULT units = ::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0);
      value = kPrefixes[units >= 0 && units <= 2 ? units : 0] + value;
    }
    WriteIniString(section, key, value.c_str());
  }
}

// The base class's OnOK is not called: it would go through EndDialog, which is for modal dialogs,
// and this one stays open for the next run.
void CQuickTransforms::OnOK() {
  HWND right = ::GetDlgItem(m_hWnd, kRight), left = ::GetDlgItem(m_hWnd, kLeft);
  // Both texts are copied before Remember deletes and reselects entries, which rewrites what the
  // combos show.
  const std::string rightText = WindowText(right), leftText = WindowText(left);
  KNotebookDoc* doc = GetNotebookHost()->GetActiveDocument();
  auto* view = doc ? dynamic_cast<KPickeeView*>(doc->GetCurrentWorksheetView()) : nullptr;
  KDataTable* table = view ? view->GetDataTable() : nullptr;
  if (!table || !m_pTransform) return;
  const std::string text = leftText + "=" + rightText;
  m_pTransform->SetText(text.c_str());
  m_pTransform->SetTrigUnits(kUnitCodes[gUnits]);
  // A nonzero result counts as failure: neither the history nor m_runs changes, so the failed run
  // is not saved or recorded.
  if (m_pTransform->Execute(table) != 0) {
    ::SetFocus(right);
    return;
  }
  Remember(kRight, rightText, gUnits);
  WriteHistory(kRight, kRightSection);
  Remember(kLeft, leftText, 0);
  WriteHistory(kLeft, kLeftSection);
  SetDlgItemText(IDCANCEL, "Close");
  m_runs.push_back({text, kRecordedUnits[gUnits]});
}

// Writes m_runs as one recorded object: opened once, then Text, TrigUnit and Execute for each run
// in order, then closed. The recorder is looked up at this moment, so what counts is whether one
// is active when the dialog closes.
void CQuickTransforms::Record() {
  CRecorder* recorder = GetActiveRecorder();
  if (!recorder || m_runs.empty()) return;
  std::string object = "QuickTransform";
  recorder->DeclareObject(object);
  recorder->RecordSetObject(object, "ActiveDocument.NotebookItems.Add(CT_TRANSFORM)");
  recorder->RecordMember(object, "Open");
  for (const Run& run : m_runs) {
    recorder->RecordSet(object, "Text", run.text, true);
    recorder->RecordSetInt(object, "TrigUnit", run.units);
    recorder->RecordMember(object, "Execute");
  }
  recorder->RecordMethodBool(object, "Close", false);
}

void CQuickTransforms::OnCancel() {
  Record();
  m_runs.clear();
  // This has to happen while the window still exists: the rectangle is read from it, and
  // ForgetActiveEdits tests whether the active edit is its child.
  if (m_hWnd) {
    ::GetWindowRect(m_hWnd, &gPlace);
    function_entry::HideFunctionBar();
    function_entry::ForgetActiveEdits(m_hWnd);
  }
  // Leads to PostNcDestroy, which deletes the object, so this must stay the last statement.
  DestroyWindow();
}

void CQuickTransforms::PostNcDestroy() { delete this; }
