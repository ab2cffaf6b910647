/*
 * Turns the text sections of a fit engine into dialog controls and back. OnInitDialog splits the
 * sections into statements and fills the parameter list, the constants and constraints fields and
 * the combo boxes; the handlers change only these controls, and OnOK builds the sections anew and
 * sets them in the engine. Former values live in the text as marked comment lines behind a
 * statement, and in the dialog as combo box entries or as a history attached to a list item. The
 * second dialog only lists constraints and shows which are active.
 */
#include "equations/KFitOptionsDialog.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "equations/KFitEditDialog.h"
#include "equations/KFitVariables.h"

namespace cf = vennora::curvefit;

namespace {

constexpr const char* kCrLf = "\r\n";
// Limits the history lines written for one parameter; the current value is not counted.
constexpr size_t kMaxHistoryLines = 10;
constexpr const char* kWithWeight = " with weight ";
constexpr const char* kWeightWord = " weight ";

std::string WithoutLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// The character goes through unsigned char because isspace is undefined for negative values. A
// text of blanks only becomes empty.
std::string TrimLeft(std::string s) {
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), [](unsigned char c) { return !std::isspace(c); }));
  return s;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

// The statements of a section without their line ends.
std::vector<std::string> Statements(const std::string& text) {
  std::vector<std::string> out;
  for (const std::string& line : SplitLogicalLines(text)) out.push_back(WithoutLineEnd(line));
  return out;
}

// Only the first character is looked at, so a statement with a comment mark further on still
// counts as a statement.
bool IsComment(const std::string& s) { return !s.empty() && (s[0] == ';' || s[0] == '\''); }
// A history line is a comment whose second character is an apostrophe, such as ''a=5 or ;'a=5, so
// it passes IsComment too. Callers that want to skip plain comments must test both.
bool IsHistory(const std::string& s) { return s.rfind("''", 0) == 0 || s.rfind(";'", 0) == 0; }
// The mark may stand anywhere, since it normally follows a value on the same line, as in a=1
// ''Auto.
bool IsAutomatic(const std::string& s) {
  return s.find("''Auto") != std::string::npos || s.find(";'Auto") != std::string::npos;
}
bool ContainsNoCase(const std::string& s, const char* word) {
  std::string a = s, b = word;
  for (char& c : a) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return a.find(b) != std::string::npos;
}
// The blank belongs to the test: a line such as fitted=1 is no fit statement. The comparison is
// case-sensitive.
bool IsFitStatement(const std::string& s) { return s.rfind("fit ", 0) == 0; }
bool IsFitHistory(const std::string& s) { return s.rfind("''fit ", 0) == 0 || s.rfind(";'fit ", 0) == 0; }

// A constant: a name, '=' and a number that is the whole value.
bool IsConstant(const std::string& statement) {
  if (IsComment(statement)) return false;
  const size_t eq = statement.find('=');
  if (eq == std::string::npos) return false;
  const std::string name = Trim(statement.substr(0, eq));
  const std::string value = Trim(statement.substr(eq + 1));
  // An empty value must be refused here, because strtod on an empty string stops at its end and
  // would pass the test below.
  if (name.empty() || value.empty()) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  char* end = nullptr;
  // The number has to reach the end of the value: k=2.5 is a constant, while k=2*x stops at the
  // asterisk and is not.
  std::strtod(value.c_str(), &end);
  return end && *end == '\0';
}

// Where a fit statement's weight clause starts and its length; npos when
// it has none.
size_t WeightClause(const std::string& fit, size_t* length) {
  // The longer wording is tried first, because " weight " also occurs inside " with weight " and
  // would leave a stray "with" before the clause. For "fit f to y with weight w" the clause starts
  // at 10 and is 13 long, so the weight begins at 23.
  size_t at = fit.find(kWithWeight);
  *length = std::char_traits<char>::length(kWithWeight);
  if (at == std::string::npos) {
    at = fit.find(kWeightWord);
    *length = std::char_traits<char>::length(kWeightWord);
  }
  return at;
}

// The combo boxes that take Return, in the order of their codes.
constexpr int kEnterCombos[] = {CRegressionOptions::kValues, CRegressionOptions::kIterations,
                                CRegressionOptions::kStepSize, CRegressionOptions::kTolerance,
                                CRegressionOptions::kWeight};
constexpr LRESULT kWantsMessage = 0x0004;  // DLGC_WANTMESSAGE

// A modal dialog's loop hands keys to no PreTranslateMessage: the combo
// boxes' fields ask for Return themselves and post it to the dialog, so
// Return takes the typed value instead of closing the dialog. While a list
// is dropped, Return is the combo box's.
WNDPROC gComboFieldProc = nullptr;

LRESULT ReturnTakingField(HWND field, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = ::GetParent(field);
  // For both messages handled below, wParam holds the virtual key, so one test covers them.
  const bool ours = gComboFieldProc && combo && wParam == VK_RETURN && !::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0);
  // The field's own answer is kept and the flag added to it, so its other keys work as before.
  if (ours && msg == WM_GETDLGCODE) return ::CallWindowProcA(gComboFieldProc, field, msg, wParam, lParam) | kWantsMessage;
  // The message is posted, not sent, so the dialog handles it after this key press is done. Its
  // code is the combo box's index in kEnterCombos, which OnComboEnter turns back into a control.
  if (ours && msg == WM_KEYDOWN) {
    const int id = ::GetDlgCtrlID(combo);
    for (int code = 0; code < 5; ++code)
      if (kEnterCombos[code] == id) ::PostMessageA(::GetParent(combo), CRegressionOptions::kComboEnter, code, 0);
    return 0;
  }
  // The key press also produces a character message; it is swallowed as well, so the carriage
  // return does not reach the edit field.
  if (msg == WM_CHAR && wParam == '\r' && combo && !::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) return 0;
  return gComboFieldProc ? ::CallWindowProcA(gComboFieldProc, field, msg, wParam, lParam) : 0;
}

// The field is the combo box's first child; a combo box without one is left alone. All fields
// share the one saved procedure, so a field whose procedure differs from it is not hooked, and a
// second call for a hooked field changes nothing.
void TakeReturnIn(HWND combo) {
  HWND field = combo ? ::GetWindow(combo, GW_CHILD) : nullptr;
  if (!field) return;
  const auto former = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(field, GWLP_WNDPROC));
  if (former == &ReturnTakingField) return;
  if (!gComboFieldProc) gComboFieldProc = former;
  if (former == gComboFieldProc) ::SetWindowLongPtrA(field, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReturnTakingField));
}

}  // namespace

// ---------------------------------------------------------------------------
// CStringListBox

std::string CStringListBox::ValueOf(const std::string& text) {
  // The first equals sign divides name and value, and "a = 2" gives "2". Blanks at the end are
  // kept.
  const size_t eq = text.find('=');
  return eq == std::string::npos ? std::string() : TrimLeft(text.substr(eq + 1));
}

// Without an equals sign find returns npos and the whole text is the name.
std::string CStringListBox::NameOf(const std::string& text) { return TrimRight(text.substr(0, text.find('='))); }

// The vector owns the histories and the list items carry bare pointers to them. Each history is
// allocated on its own, so these pointers stay valid while the vector grows.
CStringListBox::History* CStringListBox::NewHistory() {
  m_histories.push_back(std::make_unique<History>());
  return m_histories.back().get();
}

std::string CStringListBox::ItemText(int index) const {
  CString text;
  if (GetText(index, text) < 0) return {};
  return text.GetString();
}

int CStringListBox::AddItem(const std::string& text) {
  const int index = AddString(text.c_str());
  if (index < 0) return -1;
  History* history = NewHistory();
  history->push_back(ValueOf(text));
  SetItemData(index, reinterpret_cast<DWORD_PTR>(history));
  return index;
}

// Takes over the history left by DeleteItem, if there is one, and otherwise starts a new one. The
// value moves to the front without a duplicate: a history of 1, 2 with "a=2" inserted becomes 2,
// 1. The front is therefore the current value.
int CStringListBox::InsertItem(int index, const std::string& text) {
  const int at = InsertString(index, text.c_str());
  if (at < 0) return -1;
  History* history = m_pSpare ? m_pSpare : NewHistory();
  m_pSpare = nullptr;
  const std::string value = ValueOf(text);
  history->erase(std::remove(history->begin(), history->end(), value), history->end());
  history->insert(history->begin(), value);
  SetItemData(at, reinterpret_cast<DWORD_PTR>(history));
  return at;
}

void CStringListBox::DeleteItem(int index) {
  // The history has to be fetched before the string goes, as the item data goes with it. It waits
  // in m_pSpare for the next InsertItem.
  m_pSpare = GetHistory(index);
  DeleteString(static_cast<UINT>(index));
}

int CStringListBox::ReplaceItem(int index, const std::string& text) {
  DeleteItem(index);
  return InsertItem(index, text);
}

// Records a former value by making it current for a moment and then putting the item's text back.
// With "a=3" shown, pushing "a=5" turns 3 into 5, 3 and then 3, 5; pushing "a=7" next gives 3, 7,
// 5.
void CStringListBox::PushHistory(int index, const std::string& text) {
  const std::string former = ItemText(index);
  ReplaceItem(index, text);
  ReplaceItem(index, former);
}

CStringListBox::History* CStringListBox::GetHistory(int index) const {
  const DWORD_PTR data = GetItemData(index);
  return data == static_cast<DWORD_PTR>(LB_ERR) ? nullptr : reinterpret_cast<History*>(data);
}

// The item data is cleared before the histories are destroyed, so no item points at freed memory.
// OnOK, OnCancel and the destructor all come here, so it must work repeatedly and without a
// window, when there are no items to clear.
int CStringListBox::FreeHistories() {
  const int count = m_hWnd ? GetCount() : 0;
  for (int i = 0; i < count; ++i) SetItemData(i, 0);
  m_histories.clear();
  m_pSpare = nullptr;
  return count;
}

// ---------------------------------------------------------------------------
// Regression Options

BEGIN_MESSAGE_MAP(CRegressionOptions, CDialog)
  ON_LBN_SELCHANGE(kParameters, &CRegressionOptions::OnParameterSelected)
  ON_LBN_DBLCLK(kParameters, &CRegressionOptions::OnParameterDoubleClick)
  ON_CBN_SELENDOK(kValues, &CRegressionOptions::OnValueChosen)
  ON_CBN_KILLFOCUS(kValues, &CRegressionOptions::OnValueEdited)
  ON_CONTROL_RANGE(CBN_SELENDOK, kIterations, kWeight, &CRegressionOptions::OnOptionChosen)
  ON_MESSAGE(kComboEnter, &CRegressionOptions::OnComboEnter)
END_MESSAGE_MAP()

CRegressionOptions::CRegressionOptions(cf::CfEngine* engine, CWnd* parent)
    : CDialog(IDD_FIT_OPTIONS, parent), m_pEngine(engine) {
  // Zero means that no comment character is available: OnInitDialog then shows a message, and no
  // history lines are written on OK.
  m_cComment = engine ? cf::CfGetCommentChars(engine) : 0;
}

CRegressionOptions::~CRegressionOptions() { m_parameters.FreeHistories(); }

std::string CRegressionOptions::WindowText(int id) const { return ControlText(m_hWnd, id); }

std::vector<std::string> CRegressionOptions::ComboEntries(int id) const {
  std::vector<std::string> out;
  const LRESULT n = SendDlgItemMessageA(m_hWnd, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    const LRESULT length = SendDlgItemMessageA(m_hWnd, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    // One character more is reserved for the terminating zero that the combo box writes, and cut
    // off again below. An error length of -1 gives an empty entry, so positions still match the
    // combo box.
    std::string text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
    SendDlgItemMessageA(m_hWnd, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
    out.push_back(text);
  }
  return out;
}

// Selects an equal entry if there is one and adds the text only otherwise, so repeated calls make
// no duplicates. The search covers the whole list and ignores case.
void CRegressionOptions::AddComboChoice(int id, const std::string& text) {
  LRESULT at = SendDlgItemMessageA(m_hWnd, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(text.c_str()));
  if (at < 0) at = SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

BOOL CRegressionOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  // The list box must be attached before FillParameterList, which works through m_parameters.
  m_parameters.SubclassDlgItem(kParameters, this);
  for (int id : kEnterCombos) TakeReturnIn(::GetDlgItem(m_hWnd, id));
  if (!m_cComment) AfxMessageBox(kNoComments, MB_OK);
  FillParameterList();
  if (m_parameters.GetCount() > 0) {
    m_parameters.SetCurSel(0);
    m_nSelected = 0;
    FillValues();
  }
  std::string text;
  cf::CfGetConstraints(m_pEngine, text, 1);
  SetDlgItemText(kConstraints, text.c_str());
  text.clear();
  cf::CfGetEquation(m_pEngine, text, 1);
  std::string constants;
  // Constants are statements of the Equation section; they get a field of their own here, and OnOK
  // puts them back in front of the rest.
  for (const std::string& s : Statements(text))
    if (IsConstant(s)) constants += s + kCrLf;
  SetDlgItemText(kConstants, constants.c_str());
  FillOptionCombo(kIterations, "iterations");
  FillOptionCombo(kStepSize, "stepsize");
  FillOptionCombo(kTolerance, "tolerance");
  FillWeightCombo();
  return TRUE;
}

void CRegressionOptions::FillParameterList() {
  std::string text;
  cf::CfGetInitialParameters(m_pEngine, text, 1);
  const std::vector<std::string> lines = Statements(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    if (Trim(s).empty() || IsComment(s) || s.find('=') == std::string::npos) continue;
    const std::string name = CStringListBox::NameOf(s);
    if (name.empty()) continue;
    bool known = false;
    for (int k = 0; k < m_parameters.GetCount() && !known; ++k)
      known = CStringListBox::NameOf(m_parameters.ItemText(k)) == name;
    if (known) continue;  // the first definition wins
    const bool automatic = IsAutomatic(s);
    // An automatic parameter shows only kAutomatic in the list; its full statement is kept in
    // m_autoStatements under the item's index.
    const int index = m_parameters.AddItem(automatic ? name + "=" + kAutomatic : s);
    if (index < 0) continue;
    if (m_autoStatements.size() <= static_cast<size_t>(index)) m_autoStatements.resize(static_cast<size_t>(index) + 1);
    if (automatic) m_autoStatements[static_cast<size_t>(index)] = s;
    // The history comments that follow.
    for (size_t j = i + 1; j < lines.size(); ++j) {
      const std::string& h = lines[j];
      // The history belongs to the statement directly above it, so the first line that is not a
      // comment ends the search. Plain comments in between are skipped.
      if (!IsComment(h)) break;
      if (!IsHistory(h)) continue;
      // Drops the two marking characters, so ''a=5 reads as a=5 and can be compared by name.
      const std::string body = TrimLeft(h.substr(2));
      if (CStringListBox::NameOf(body) != name) continue;
      if (IsAutomatic(body)) {
        m_parameters.PushHistory(index, name + "=" + kAutomatic);
        std::string& stored = m_autoStatements[static_cast<size_t>(index)];
        if (stored.empty()) stored = CStringListBox::ValueOf(body);
      } else {
        m_parameters.PushHistory(index, body);
      }
    }
  }
}

// The history fills the combo box first; its front is the current value, so the final call
// normally finds that entry and just selects it. Without a selected parameter the box stays empty.
void CRegressionOptions::FillValues() {
  SendDlgItemMessageA(m_hWnd, kValues, CB_RESETCONTENT, 0, 0);
  if (m_nSelected < 0) return;
  if (CStringListBox::History* history = m_parameters.GetHistory(m_nSelected))
    for (const std::string& value : *history)
      SendDlgItemMessageA(m_hWnd, kValues, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value.c_str()));
  AddComboChoice(kValues, CStringListBox::ValueOf(m_parameters.ItemText(m_nSelected)));
}

void CRegressionOptions::OnParameterSelected() {
  OnValueEdited();
  m_nSelected = m_parameters.GetCurSel();
  FillValues();
}

void CRegressionOptions::OnParameterDoubleClick() {
  // Start 0 and end 0xFFFF, which reads as -1, select the whole text, so typing replaces the
  // value.
  SendDlgItemMessageA(m_hWnd, kValues, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
  if (HWND values = ::GetDlgItem(m_hWnd, kValues)) ::SetFocus(values);
}

// An empty value is ignored, so a parameter cannot lose its value by clearing the field. Replacing
// the item moves the value to the front of its history.
void CRegressionOptions::TakeValue(const std::string& value) {
  if (value.empty() || m_nSelected < 0) return;
  AddComboChoice(kValues, value);
  const std::string name = CStringListBox::NameOf(m_parameters.ItemText(m_nSelected));
  m_parameters.ReplaceItem(m_nSelected, name + "=" + value);
  // Deleting and inserting the item loses the list's selection, so it is set again.
  m_parameters.SetCurSel(m_nSelected);
}

void CRegressionOptions::OnValueChosen() {
  const LRESULT at = SendDlgItemMessageA(m_hWnd, kValues, CB_GETCURSEL, 0, 0);
  const std::vector<std::string> entries = ComboEntries(kValues);
  // While a choice is being reported, the field may still show the former text, so the entry is
  // read from the list by its index. The field's text serves only when no entry is selected.
  TakeValue(at >= 0 && static_cast<size_t>(at) < entries.size() ? entries[static_cast<size_t>(at)] : WindowText(kValues));
}

// Runs when the field loses focus, when another parameter is picked and on OK. An unchanged text
// is left alone, so the item is not rebuilt for nothing.
void CRegressionOptions::OnValueEdited() {
  if (m_nSelected < 0 || m_nSelected >= m_parameters.GetCount()) return;
  const std::string text = WindowText(kValues);
  if (text != CStringListBox::ValueOf(m_parameters.ItemText(m_nSelected))) TakeValue(text);
}

void CRegressionOptions::OnOptionChosen(UINT id) {
  const LRESULT at = SendDlgItemMessageA(m_hWnd, static_cast<int>(id), CB_GETCURSEL, 0, 0);
  const std::vector<std::string> entries = ComboEntries(static_cast<int>(id));
  const std::string text =
      at >= 0 && static_cast<size_t>(at) < entries.size() ? entries[static_cast<size_t>(at)] : WindowText(static_cast<int>(id));
  if (!text.empty()) AddComboChoice(static_cast<int>(id), text);
}

LRESULT CRegressionOptions::OnComboEnter(WPARAM code, LPARAM) {
  if (code == 0) {
    TakeValue(WindowText(kValues));
  } else if (code <= 4) {
    // The ids from kIterations to kWeight must be consecutive and in the order of kEnterCombos:
    // code 4 gives kIterations + 3, which has to be kWeight. The message map's range relies on the
    // same run of ids.
    const int id = kIterations + static_cast<int>(code) - 1;
    if (const std::string text = WindowText(id); !text.empty()) AddComboChoice(id, text);
  }
  return 0;
}

void CRegressionOptions::FillOptionCombo(int id, const char* keyword) {
  std::string text;
  cf::CfGetOptions(m_pEngine, text, 1);
  const std::vector<std::string> lines = Statements(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    // Plain comments that happen to mention the keyword are passed over; statements and history
    // lines count.
    if ((IsComment(s) && !IsHistory(s)) || !ContainsNoCase(s, keyword)) continue;
    AddComboChoice(id, CStringListBox::ValueOf(s));
    // The history lines right behind the matching line become further choices: iterations=200
    // followed by ''iterations=100 offers 200 and 100.
    for (size_t j = i + 1; j < lines.size() && IsComment(lines[j]); ++j)
      if (IsHistory(lines[j]) && ContainsNoCase(lines[j], keyword)) {
        const std::string value = CStringListBox::ValueOf(lines[j]);
        if (SendDlgItemMessageA(m_hWnd, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(value.c_str())) < 0)
          SendDlgItemMessageA(m_hWnd, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(value.c_str()));
      }
    SendDlgItemMessageA(m_hWnd, id, CB_SETCURSEL, 0, 0);
    break;
  }
  // With an entry present the section has spoken, and the engine's default is neither shown nor
  // recorded.
  if (SendDlgItemMessageA(m_hWnd, id, CB_GETCOUNT, 0, 0) > 0) return;
  // The default in its shortest form ("%f" would show 1e-10 as 0.000000).
  char buffer[64];
  if (id == kTolerance)
    std::snprintf(buffer, sizeof buffer, "%g", cf::CfDefaultTolerance());
  else
    std::snprintf(buffer, sizeof buffer, "%ld", id == kStepSize ? cf::CfDefaultStepSize() : cf::CfDefaultIterations());
  AddComboChoice(id, buffer);
  // The default is remembered as shown, so OptionsText can tell an untouched default from a value
  // the user entered.
  m_optionDefaults[id] = buffer;
}

void CRegressionOptions::FillWeightCombo() {
  SendDlgItemMessageA(m_hWnd, kWeight, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNoWeight));
  std::string text;
  cf::CfGetEquation(m_pEngine, text, 1);
  std::string current;
  bool seenFit = false;
  for (const std::string& s : Statements(text)) {
    const bool fit = IsFitStatement(s);
    // History lines count only after a fit statement has been seen.
    if (!fit && !(seenFit && IsFitHistory(s))) continue;
    // Without its two marks a history line reads like a fit statement, and the same search finds
    // its weight.
    const std::string statement = fit ? s : s.substr(2);
    size_t length = 0;
    const size_t at = WeightClause(statement, &length);
    const std::string weight = at == std::string::npos ? std::string() : Trim(statement.substr(at + length));
    // The first fit statement alone decides the current weight; other lines only add choices. With
    // weight w in the statement and v in a history line, the box offers kNoWeight, w and v, and w
    // is selected.
    if (fit && !seenFit) current = weight.empty() ? kNoWeight : weight;
    seenFit = true;
    if (!weight.empty() && SendDlgItemMessageA(m_hWnd, kWeight, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(weight.c_str())) < 0)
      SendDlgItemMessageA(m_hWnd, kWeight, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(weight.c_str()));
  }
  AddComboChoice(kWeight, current.empty() ? kNoWeight : current);
}

std::string CRegressionOptions::ParametersText() {
  std::string out;
  const int count = m_parameters.GetCount();
  auto shown = [&](int index, const std::string& value) {
    const std::string& stored =
        static_cast<size_t>(index) < m_autoStatements.size() ? m_autoStatements[static_cast<size_t>(index)] : value;
    return value == kAutomatic && !stored.empty() ? stored : value;
  };
  for (int i = 0; i < count; ++i) {
    const std::string item = m_parameters.ItemText(i);
    const std::string name = CStringListBox::NameOf(item);
    const std::string value = CStringListBox::ValueOf(item);
    out += (value == kAutomatic ? shown(i, value) : item) + kCrLf;
    // Without a comment character a former value could not be told from a definition, so none is
    // written.
    if (!m_cComment) continue;
    // Counting starts at 1 because entry 0 is the current value, written above. An item a=3 with
    // history 3, 5 and the comment character ; gives the lines a=3 and ;'a=5.
    if (CStringListBox::History* history = m_parameters.GetHistory(i))
      for (size_t h = 1; h < history->size() && h <= kMaxHistoryLines; ++h)
        out += std::string(1, m_cComment) + "'" + name + "=" + shown(i, (*history)[h]) + kCrLf;
  }
  return out + kCrLf;
}

// Rewrites the lines of one option and passes the others through in their order. The first
// statement naming the keyword gets the chosen value and is followed by the other combo box
// entries as history. With 200 chosen, iterations=100 becomes iterations=200 and ;'iterations=100.
std::string CRegressionOptions::OptionsText(std::string section, const char* keyword, int id) {
  std::string out;
  bool replaced = false;
  const std::string chosen = WindowText(id);
  for (const std::string& s : Statements(section)) {
    const bool counts = !(IsComment(s) && !IsHistory(s)) && ContainsNoCase(s, keyword);
    if (!counts) {
      out += s + kCrLf;
      continue;
    }
    // Old history lines are dropped because the combo box already holds their values and they are
    // written anew.
    if (replaced || IsHistory(s)) continue;
    replaced = true;
    out += std::string(keyword) + "=" + chosen + kCrLf;
    if (m_cComment)
      for (const std::string& entry : ComboEntries(id))
        if (entry != chosen) out += std::string(1, m_cComment) + "'" + keyword + "=" + entry + kCrLf;
  }
  // An option without a line reads as the engine's default: a value other
  // than the default shown gets a line of its own.
  const auto shown = m_optionDefaults.find(id);
  if (!replaced && shown != m_optionDefaults.end() && !chosen.empty() && chosen != shown->second)
    out += std::string(keyword) + "=" + chosen + kCrLf;
  return out;
}

std::string CRegressionOptions::WeightText(const std::string& equation) {
  const std::string chosen = WindowText(kWeight);
  std::vector<std::string> kept;
  std::string fitPrefix;  // the fit statement up to its weight
  bool seenFit = false;
  for (const std::string& s : Statements(equation)) {
    // These lines are left out here and built again at the end from the combo box's entries.
    if (IsFitHistory(s)) continue;
    if (!IsFitStatement(s)) {
      kept.push_back(s);
      continue;
    }
    if (seenFit) continue;
    seenFit = true;
    size_t length = 0;
    const size_t at = WeightClause(s, &length);
    if (at == std::string::npos) {
      // A statement without a weight gets the long wording as its prefix, which the history lines
      // below use too.
      fitPrefix = s + kWithWeight;
      kept.push_back(chosen == kNoWeight || chosen.empty() ? s : fitPrefix + chosen);
    } else {
      // The prefix keeps the wording found in the statement, whether " weight " or " with weight
      // "; choosing kNoWeight cuts the statement before the clause.
      fitPrefix = s.substr(0, at + length);
      kept.push_back(chosen == kNoWeight || chosen.empty() ? s.substr(0, at) : fitPrefix + chosen);
    }
  }
  while (!kept.empty() && Trim(kept.back()).empty()) kept.pop_back();
  std::string out;
  for (const std::string& s : kept) out += s + kCrLf;
  // The other weights follow after all statements, each as a complete fit statement behind the two
  // marks, so that IsFitHistory recognises it the next time. kNoWeight is no weight and is left
  // out.
  if (m_cComment && seenFit)
    for (const std::string& entry : ComboEntries(kWeight))
      if (entry != chosen && entry != kNoWeight) out += std::string(1, m_cComment) + "'" + fitPrefix + entry + kCrLf;
  return out + kCrLf;
}

void CRegressionOptions::OnOK() {
  // Return on the OK button or a shortcut may leave a typed value in the field, so it is taken
  // before the list is read.
  OnValueEdited();
  // Constants first, then the rest of the Equation section.
  std::string equation, section;
  cf::CfGetEquation(m_pEngine, section, 1);
  for (const std::string& s : Statements(WindowText(kConstants)))
    if (IsConstant(s)) equation += s + kCrLf;
  // Constants are skipped here because the field's lines replace them: one deleted in the field
  // disappears from the equation, and one edited there is not doubled.
  for (const std::string& s : Statements(section))
    if (!IsConstant(s)) equation += s + kCrLf;
  cf::CfSetEquation(m_pEngine, equation.c_str());

  // The constraints end with an empty line.
  std::string constraints = WindowText(kConstraints);
  // An empty field stays empty. Otherwise the line ends are first stripped and then added, so the
  // text closes with exactly one empty line however many were typed.
  if (!constraints.empty()) {
    while (!constraints.empty() && (constraints.back() == '\n' || constraints.back() == '\r')) constraints.pop_back();
    constraints += "\r\n\r\n";
  }
  cf::CfSetConstraints(m_pEngine, constraints.c_str());

  cf::CfSetInitialParameters(m_pEngine, ParametersText().c_str());

  std::string options;
  cf::CfGetOptions(m_pEngine, options, 1);
  // Each call works on the previous one's result, so all three options end up in the same section
  // text.
  options = OptionsText(options, "iterations", kIterations);
  options = OptionsText(options, "stepsize", kStepSize);
  options = OptionsText(options, "tolerance", kTolerance);
  cf::CfSetOptions(m_pEngine, options.c_str());

  section.clear();
  // The section is read again because the constants were just replaced; setting the weight in the
  // earlier text would undo that.
  cf::CfGetEquation(m_pEngine, section, 1);
  cf::CfSetEquation(m_pEngine, WeightText(section).c_str());

  // This must follow ParametersText, which reads the histories, and comes before the dialog ends,
  // while the list can still be cleared.
  m_parameters.FreeHistories();
  CDialog::OnOK();
}

// The handlers changed only controls, so nothing has to be restored in the engine.
void CRegressionOptions::OnCancel() {
  m_parameters.FreeHistories();
  CDialog::OnCancel();
}

// ---------------------------------------------------------------------------
// Constraints

KCurveFitConstraintsDialog::KCurveFitConstraintsDialog(const std::string& name, cf::CfEngine* engine,
                                                       std::vector<double> states, CWnd* parent)
    : CDialog(IDD_FIT_CONSTRAINTS, parent), m_strName(name), m_pEngine(engine), m_states(std::move(states)) {}

// Makes the text column equally wide in all rows. A text of 48 characters stays whole; from 49 on,
// the first 47 and three points make 50. Both are padded to 51 before the tab. A text that fills
// the caller's buffer of 50 has 49 characters and so is shown as shortened.
std::string KCurveFitConstraintsDialog::RowText(const std::string& text, bool active) {
  constexpr size_t kBuffer = 50, kShown = 51;
  std::string row = text.substr(0, kBuffer - 1);
  if (row.size() >= kBuffer - 1) row = row.substr(0, 47) + "...";
  row.resize(kShown, ' ');
  return row + (active ? "\t(active)" : "\t(inactive)");
}

BOOL KCurveFitConstraintsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  char title[256] = {};
  ::GetWindowTextA(m_hWnd, title, sizeof title);
  SetWindowText((std::string(title) + " - " + (m_strName.empty() ? "(untitled)" : m_strName)).c_str());
  const int count = m_pEngine ? cf::CfGetConstraintCount(m_pEngine) : 0;
  for (int i = 0; i < count; ++i) {
    char text[50] = {};
    cf::CfGetConstraintText(m_pEngine, i, text, sizeof text);
    // The states are read from the end backwards: with three states, row 0 takes element 2 and row
    // 2 takes element 0. Rows beyond the states get a negative index and count as inactive, as do
    // all rows when there are no states.
    const long state = static_cast<long>(m_states.size()) - 1 - i;
    const bool active = state >= 0 && m_states[static_cast<size_t>(state)] != 0;
    SendDlgItemMessageA(m_hWnd, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(text, active).c_str()));
  }
  return TRUE;
}
