/*
 * Runs two dialogs, one that edits the equation held by a curve-fit engine and one that asks for
 * its name. On opening, the edit dialog copies the engine's text into its controls, and ApplyEdits
 * copies them back when OK or Run closes it with a name present. The angle-unit buttons do not
 * wait for that: they change the engine at once. Both dialogs hold the name as a reference to the
 * caller's string, so a typed name needs no copying back. EditNewEquation puts a temporary engine
 * around the whole exchange.
 */
#include "equations/KFitEditDialog.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "equations/KFitSettings.h"
#include "notebook/KNotebookDoc.h"

namespace cf = vennora::curvefit;

namespace {

// The section edits the read-only setters work on: Variables, Initial
// Parameters, Equation.
constexpr int kLockable[3] = {KCurveFitEditDialog::kVariables, KCurveFitEditDialog::kParameters,
                              KCurveFitEditDialog::kEquation};

// An id that the dialog does not hold is passed over, so callers need not check which controls
// exist.
void ShowControl(HWND dialog, int id, bool show) {
  if (HWND control = ::GetDlgItem(dialog, id)) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Add As

KAddEquationDlg::KAddEquationDlg(KNotebookDoc* notebook, std::string& name, CWnd* parent)
    : CDialog(IDD_ADD_EQUATION, parent), m_strName(name), m_pNotebook(notebook) {}

void KAddEquationDlg::DoDataExchange(CDataExchange* dx) {
  // The exchange works on a CString, so the name goes through a temporary one. DDV_MaxChars has to
  // follow the DDX_Text of the same control, and the caller's string is written last, once the
  // length has passed.
  CString name(m_strName.c_str());
  DDX_Text(dx, kName, name);
  DDV_MaxChars(dx, name, kMaxName);
  if (dx->m_bSaveAndValidate) m_strName = name.GetString();
}

BOOL KAddEquationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (HWND edit = ::GetDlgItem(m_hWnd, kName)) ::SetFocus(edit);
  // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the focus
  // to its own choice of control.
  return FALSE;
}

void KAddEquationDlg::OnOK() {
  // When the exchange fails the dialog stays open and the checks below are not reached.
  if (!UpdateData(TRUE)) return;
  // A name of blanks alone names nothing either.
  const bool blank = std::all_of(m_strName.begin(), m_strName.end(),
                                 [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
  // The test also catches an empty name, because all_of answers true for an empty range.
  if (blank) {
    AfxMessageBox(kEmptyName, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (m_pNotebook && m_pNotebook->IsNameInUse(m_strName)) {
    AfxMessageBox(kNameInUse, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The dialog ends directly, since UpdateData has already taken the name over above.
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// Function

BEGIN_MESSAGE_MAP(KCurveFitEditDialog, CDialog)
  ON_COMMAND_RANGE(kDegrees, kGrads, &KCurveFitEditDialog::OnUnits)
  ON_BN_CLICKED(kAddAs, &KCurveFitEditDialog::OnAddAs)
  ON_BN_CLICKED(kRun, &KCurveFitEditDialog::OnRun)
END_MESSAGE_MAP()

KCurveFitEditDialog::KCurveFitEditDialog(KNotebookDoc* notebook, std::string& name, cf::CfEngine* engine,
                                         bool runAllowed, CWnd* parent)
    : CDialog(IDD_FIT_EDIT, parent), m_strName(name), m_pNotebook(notebook), m_pEngine(engine),
      m_bRunAllowed(runAllowed) {}

int KCurveFitEditDialog::ReadOneEditWindowSetting() { return ReadSettingInt(kFitSettingsSection, "OneEditWindow", 0); }

// Builds the caption from the title kept at the start and not from the present caption, so
// repeated calls do not pile names up. With the title "Function" and no name it reads "Function -
// (untitled)".
void KCurveFitEditDialog::RefreshCaption() {
  const std::string caption = m_strTitle + " - " + (m_strName.empty() ? std::string(kUntitled) : m_strName);
  SetWindowText(caption.c_str());
}

BOOL KCurveFitEditDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  char title[256] = {};
  ::GetWindowTextA(m_hWnd, title, sizeof title);
  // The window's own title must be read before RefreshCaption replaces it.
  m_strTitle = title;
  RefreshCaption();
  m_nRunRequested = 0;
  m_nOneEditWindow = ReadOneEditWindowSetting();
  // The mode is 1 for the whole text and 0 for sections. With another value neither branch fills
  // an edit, and ApplyEdits likewise writes nothing back.
  if (m_nOneEditWindow == 1) {
    // The whole text, however long: OK loads what the edit holds back as the
    // engine's text, so a text cut short here would be saved cut short.
    std::string text;
    if (m_pEngine) cf::CfGetText(m_pEngine, text, 1);
    SetDlgItemText(kWholeText, text.c_str());
    ShowControl(m_hWnd, kWholeText, true);
    ShowControl(m_hWnd, kTextGroup, true);
  } else if (m_nOneEditWindow == 0) {
    struct Section {
      int edit, group;
      int (*get)(cf::CfEngine*, std::string&, int);
    };
    static constexpr Section kSections[] = {{kVariables, kVariablesGroup, cf::CfGetVariables},
                                            {kParameters, kParametersGroup, cf::CfGetInitialParameters},
                                            {kEquation, kEquationGroup, cf::CfGetEquation},
                                            {kConstraints, kConstraintsGroup, cf::CfGetConstraints}};
    for (const Section& s : kSections) {
      std::string text;
      if (m_pEngine) s.get(m_pEngine, text, 1);
      SetDlgItemText(s.edit, text.c_str());
      ShowControl(m_hWnd, s.edit, true);
      ShowControl(m_hWnd, s.group, true);
    }
    struct Option {
      int edit, label;
      int (*get)(cf::CfEngine*, std::string&);
    };
    static constexpr Option kOptions[] = {{kTolerance, 2179, cf::CfGetTolerance},
                                          {kStepSize, 2178, cf::CfGetStepSize},
                                          {kIterations, 2177, cf::CfGetIterations}};
    // An equation counts as new when its four sections and its options are all blank. A getter
    // that does not answer 0 adds nothing, so without an engine the equation is new too.
    std::string all, section;
    for (auto get : {cf::CfGetVariables, cf::CfGetInitialParameters, cf::CfGetEquation, cf::CfGetConstraints,
                     cf::CfGetOptions})
      if (m_pEngine && get(m_pEngine, section, 1) == 0) all += section;
    m_bNewEquation = all.find_first_not_of(" \t\r\n") == std::string::npos;
    for (size_t i = 0; i < std::size(kOptions); ++i) {
      const Option& o = kOptions[i];
      // The text is kept as shown so that ApplyEdits can tell an edited option from an untouched
      // one. Both option tables must keep the same order, since they share this index.
      std::string& text = m_shownOptions[i];
      if (m_pEngine) o.get(m_pEngine, text);
      SetDlgItemText(o.edit, text.c_str());
      ShowControl(m_hWnd, o.edit, true);
      ShowControl(m_hWnd, o.label, true);
    }
    ShowControl(m_hWnd, kOptionsGroup, true);
  }
  // Locks asked for before the window existed were only remembered; they are applied here, after
  // the display mode is known.
  for (int i = 0; i < 3; ++i)
    if (m_readOnly[i]) SetSectionReadOnly(i, true);
  const int units = m_pEngine ? cf::CfGetTrigUnits(m_pEngine) : 0;
  const int checked = units == 90 ? kDegrees : units == 314 ? kRadians : units == 100 ? kGrads : 0;
  // The loop relies on the three button ids being consecutive, 2162 to 2164. Unknown units give 0,
  // which leaves all three unchecked.
  for (int id = kDegrees; id <= kGrads; ++id) ::CheckDlgButton(m_hWnd, id, id == checked ? BST_CHECKED : BST_UNCHECKED);
  OnSectionsShown();
  if (HWND run = ::GetDlgItem(m_hWnd, kRun)) ::EnableWindow(run, m_bRunAllowed);
  if (HWND focus = ::GetDlgItem(m_hWnd, m_nOneEditWindow == 1 ? kWholeText : kEquation)) ::SetFocus(focus);
  return FALSE;
}

int KCurveFitEditDialog::SetSectionReadOnly(int section, bool readOnly) {
  m_readOnly[section] = readOnly;
  if (!m_hWnd) return 1;
  SendDlgItemMessageA(m_hWnd, kLockable[section], EM_SETREADONLY, readOnly, 0);
  if (m_nOneEditWindow == 1) {
    // The single edit holds all sections, so one lock is enough to lock it and the last unlock
    // frees it. With sections 0 and 2 locked, unlocking 0 answers 0 and changes nothing visible;
    // unlocking 2 then releases the edit and answers 1.
    if (!readOnly)
      for (int other = 0; other < 3; ++other)
        if (other != section && m_readOnly[other]) return 0;
    SendDlgItemMessageA(m_hWnd, kWholeText, EM_SETREADONLY, readOnly, 0);
    if (HWND edit = ::GetDlgItem(m_hWnd, kWholeText)) ::InvalidateRect(edit, nullptr, TRUE);
  }
  if (HWND edit = ::GetDlgItem(m_hWnd, kLockable[section])) ::InvalidateRect(edit, nullptr, TRUE);
  return 1;
}

void KCurveFitEditDialog::OnUnits(UINT id) {
  if (!m_pEngine) return;
  cf::CfSetTrigUnits(m_pEngine, id == kRadians ? 314 : id == kGrads ? 100 : 90);
}

// Once OK gives the equation a name of its own, its three sections become editable. In the single
// edit the first calls may answer 0; the last one finds no other lock and frees it.
void KCurveFitEditDialog::OnAddAs() {
  KAddEquationDlg dialog(m_pNotebook, m_strName, this);
  const INT_PTR answer = dialog.DoModal();
  RefreshCaption();
  if (answer == IDOK)
    for (int i = 0; i < 3; ++i) SetSectionReadOnly(i, false);
}

bool KCurveFitEditDialog::EnsureName() {
  if (!m_strName.empty()) return true;
  KAddEquationDlg dialog(m_pNotebook, m_strName, this);
  const INT_PTR answer = dialog.DoModal();
  RefreshCaption();
  return answer == IDOK;
}

void KCurveFitEditDialog::OnOK() { Close(0); }
void KCurveFitEditDialog::OnRun() { Close(1); }

// The edits are applied before EndDialog because they are read from the live controls. Without a
// name nothing is applied and the dialog stays open.
void KCurveFitEditDialog::Close(int run) {
  if (!EnsureName()) return;
  m_nRunRequested = run;
  ApplyEdits();
  EndDialog(IDOK);
}

std::string ControlText(HWND dialog, int id) {
  HWND control = ::GetDlgItem(dialog, id);
  if (!control) return {};
  const int length = ::GetWindowTextLengthA(control);
  // One character more than the text is reserved for the terminator that GetWindowTextA writes;
  // the resize below drops it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::GetWindowTextA(control, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::string KCurveFitEditDialog::EditText(int id) const { return ControlText(m_hWnd, id); }

std::string KCurveFitEditDialog::FirstVisibleLine(int id) const {
  const LRESULT line = SendDlgItemMessageA(m_hWnd, id, EM_GETFIRSTVISIBLELINE, 0, 0);
  // EM_LINELENGTH wants a character index and not a line number, so the line's start is looked up
  // first. A negative start means there is no such line.
  const LRESULT start = SendDlgItemMessageA(m_hWnd, id, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  if (start < 0) return {};
  const LRESULT length = SendDlgItemMessageA(m_hWnd, id, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
  if (length <= 0) return {};
  // EM_GETLINE takes the buffer's size in its first two bytes.
  std::string text(std::max<size_t>(static_cast<size_t>(length) + 1, sizeof(WORD)), '\0');
  // The size must fit a WORD, so it is capped at 65535. A line of 5 characters gives 6.
  const WORD size = static_cast<WORD>(std::min<LRESULT>(length + 1, 0xFFFF));
  std::memcpy(text.data(), &size, sizeof size);
  const LRESULT got = SendDlgItemMessageA(m_hWnd, id, EM_GETLINE, static_cast<WPARAM>(line),
                                          reinterpret_cast<LPARAM>(text.data()));
  // EM_GETLINE adds no terminator and answers the number of characters copied, so the buffer is
  // cut to that count, kept between 0 and the line's length.
  text.resize(static_cast<size_t>(std::max<LRESULT>(0, std::min(got, length))));
  return text;
}

void KCurveFitEditDialog::ApplyEdits() {
  if (!m_pEngine) return;
  if (m_nOneEditWindow == 1) {
    cf::CfSetText(m_pEngine, EditText(kWholeText).c_str());
    // The buttons are read after the whole text is loaded, so the checked unit has the last word.
    // With none checked the unit is 90.
    const int units = ::IsDlgButtonChecked(m_hWnd, kRadians) == BST_CHECKED ? 314
                      : ::IsDlgButtonChecked(m_hWnd, kGrads) == BST_CHECKED ? 100
                                                                             : 90;
    cf::CfSetTrigUnits(m_pEngine, units);
    return;
  }
  if (m_nOneEditWindow != 0) return;
  cf::CfSetVariables(m_pEngine, EditText(kVariables).c_str());
  cf::CfSetInitialParameters(m_pEngine, EditText(kParameters).c_str());
  cf::CfSetEquation(m_pEngine, EditText(kEquation).c_str());
  cf::CfSetConstraints(m_pEngine, EditText(kConstraints).c_str());
  // An empty option leaves the engine's as it is, and so does one left as
  // shown, but a new equation keeps the options it was written with.
  struct Option {
    int edit;
    int (*set)(cf::CfEngine*, const char*);
  };
  static constexpr Option kOptions[] = {
      {kTolerance, cf::CfSetTolerance}, {kStepSize, cf::CfSetStepSize}, {kIterations, cf::CfSetIterations}};
  // Shown as "100" and left so, an option is not set; changed to "200" it is. For a new equation
  // "100" is set as well, because it counts as chosen.
  for (size_t i = 0; i < std::size(kOptions); ++i)
    if (const std::string value = FirstVisibleLine(kOptions[i].edit);
        !value.empty() && (m_bNewEquation || value != m_shownOptions[i]))
      kOptions[i].set(m_pEngine, value.c_str());
}

BOOL EditNewEquation(KNotebookDoc* notebook, std::string& name, std::string& text) {
  cf::CfEngine* engine = nullptr;
  // From here on the engine belongs to this function and is destroyed at its end, for OK and
  // Cancel alike.
  if (cf::CfCreateEngine(&engine, nullptr, 1) != 0 || !engine) return FALSE;
  if (!text.empty()) cf::CfSetText(engine, text.c_str());
  KCurveFitEditDialog dialog(notebook, name, engine, false);
  const BOOL ok = dialog.DoModal() == IDOK;
  if (ok) {
    // Sections left empty make no equation, whatever its options and angle
    // units.
    std::string whole, section, all;
    cf::CfGetText(engine, whole, 1);
    for (auto get : {cf::CfGetVariables, cf::CfGetInitialParameters, cf::CfGetEquation, cf::CfGetConstraints}) {
      get(engine, section, 1);
      all += section;
    }
    // The answer is emptied first, so an OK with blank sections returns TRUE with an empty text.
    // After Cancel the caller's text is untouched.
    text.clear();
    if (all.find_first_not_of(" \t\r\n") != std::string::npos) text = whole;
  }
  cf::CfDestroyEngine(engine, 0);
  return ok;
}
