/*
 * Runs the page setup dialog: a sheet with tabs for the margins, the page size, and the graphs
 * shown or hidden. Lengths come from the page window in thousandths of an inch, are shown in the
 * page's unit with its suffix, and go back in thousandths on OK or Apply. Until then the edits and
 * lists themselves hold the pending state, and each step parses an edit, calculates and writes it
 * again. The sheet first checks that the lengths can be read, then applies margins, size and
 * layout in that order, passing over tabs that were not opened. The tabs also depend on each
 * other: margins are limited by the page size, taken from the size tab's edits once it is open.
 */
#include "graph/KPageSetup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engines/page/page.h"
#include "foundation/MessageBox.h"
#include "foundation/NumberFormat.h"
#include "foundation/Settings.h"
#include "graph/KPageClientItemView.h"
#include "platform/controls/commctrl.h"
#include "recorder/CRecorder.h"

// The sheet and its three tabs each call this in their constructors, so the dialog resources are
// asked for whichever of them is made first.
void EnsurePageDialogResources();

namespace {

// The attribute numbers sent with the first two are the page's own: 257 and 258 for width and
// height, 259 to 262 for the margins.
constexpr UINT kMsgSetAttr = 0x501, kMsgGetAttr = 0x503, kMsgUnit = 0x1400;
// Margins: edits, spins and the messages a spin click posts.
constexpr UINT kTop = 1237, kBottom = 1238, kLeft = 1239, kRight = 1240;
constexpr UINT kTopSpin = 1241, kBottomSpin = 1242, kLeftSpin = 1243, kRightSpin = 1244, kShowMargins = 1245;
// These four have to stay consecutive: CMargins::WindowProc takes everything from kStepBottom to
// kStepTop as a spin step.
constexpr UINT kStepBottom = 0x4DA, kStepLeft = 0x4DB, kStepRight = 0x4DC, kStepTop = 0x4DD;
// Page size.
constexpr UINT kWidthSpin = 1246, kWidth = 1247, kHeightSpin = 1248, kHeight = 1249;
constexpr UINT kPortrait = 1250, kPaperList = 1251, kLandscape = 1252;
constexpr UINT kStepHeight = 0x4DE, kStepWidth = 0x4DF;
// The limit is the same number in whichever unit the edits show. Even in inches it makes
// 99,999,000 thousandths, which still fits a LONG.
constexpr double kMaxLength = 99999;
// Page layout.
constexpr UINT kShownList = 1253, kHiddenList = 1254, kShowButton = 1255, kHideButton = 1256, kColor = 1257;

// Ties a spin to the edit it steps and to the message that is posted when it is clicked. The
// tables below drive the set-up, the notification and the step alike, so a new spin needs a row
// there.
struct SpinBinding {
  UINT spin, edit, message;
};
constexpr SpinBinding kMarginSpins[] = {
    {kBottomSpin, kBottom, kStepBottom}, {kLeftSpin, kLeft, kStepLeft},
    {kRightSpin, kRight, kStepRight},    {kTopSpin, kTop, kStepTop}};
constexpr SpinBinding kSizeSpins[] = {{kWidthSpin, kWidth, kStepWidth}, {kHeightSpin, kHeight, kStepHeight}};

// A separator of more than one character, or none, falls back to a point, because the callers
// compare and replace single characters.
char DecimalSeparator() {
  char buffer[8] = "";
  GetDecimalSeparator(buffer, sizeof buffer);
  return std::strlen(buffer) == 1 ? buffer[0] : '.';
}

// A number as the user writes it (the user's decimal separator).
double ParseNumber(const char* text) { return std::strtod(WithDecimalPoint(text).c_str(), nullptr); }

// The unit the page shows lengths in, as the dialogs know them: a page in
// centimetres is edited in millimetres.
int DialogUnitOf(HWND pageWindow) {
  // Without a page window the dialogs work in inches, as they do for a unit number they do not
  // know.
  const LRESULT unit = pageWindow ? ::SendMessageA(pageWindow, kMsgUnit, 0, 0) : LRESULT{PAGE_UNIT_INCH};
  if (unit == PAGE_UNIT_CM) return UnitsSpinEditManager::kMillimetres;
  return unit >= 1 && unit <= 3 ? static_cast<int>(unit) : UnitsSpinEditManager::kInches;
}

// Whether the edit reads whole as a length: a number and a unit as the
// dialog writes it ("in", "mm", "pt"), or nothing.
bool ReadsAsLength(const CWnd* dialog, UINT id) {
  CString text;
  if (CWnd* edit = dialog->GetDlgItem(id)) edit->GetWindowText(text);
  return ReadsAsNumber(text.GetString(), {"in", "mm", "pt"});
}

// Only the leading number counts, so "8.500in" gives 8.5. Text that starts with no number, an
// empty edit and a missing one give 0, which is why callers that must tell these apart ask
// ReadsAsLength first.
double ReadValue(const CWnd* dialog, UINT id) {
  CString text;
  if (CWnd* edit = dialog->GetDlgItem(id)) edit->GetWindowText(text);
  return ParseNumber(text.GetString());
}

// A negative whole number typed: a beep. Otherwise the page is modified.
bool IsNegativeWholeNumber(const CWnd* dialog, UINT id) {
  CString text;
  if (CWnd* edit = dialog->GetDlgItem(id)) edit->GetWindowText(text);
  const char* s = text.GetString();
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // The whole text has to be the number: "-3" counts, but "-3.0" and "-3in" do not, as strtol
  // stops before their end.
  return end != s && *end == '\0' && v < 0;
}

// The spin's position is no length: it runs from 0 to 10 and rests at 5, so that there is room to
// move either way and the direction of a click can be told.
void InitSpin(CWnd* dialog, UINT id) {
  if (CWnd* spin = dialog->GetDlgItem(id)) {
    spin->SendMessage(UDM_SETRANGE, 0, MAKELONG(10, 0));
    spin->SendMessage(UDM_SETPOS, 0, MAKELONG(5, 0));
  }
}

// Halves go up, so 1.25 becomes 1.3. Used on inches, it also clears the small errors that repeated
// steps of 0.1 would pile up.
double Round1(double v) { return std::floor(v * 10 + 0.5) / 10; }

// Inches to the page's thousandths, to the nearest: a length shown in
// millimetres or points comes back as the length it was (279.4 mm is 11
// inches, not 10.999).
LONG ToThousandths(double inches) { return static_cast<LONG>(std::lround(inches * 1000)); }

// A spin click: the page is modified and told, by the spin's message, where
// the spin stood before the click. TRUE when the notification was a spin's.
template <size_t N>
bool PostSpinStep(CPropertyPage* page, const SpinBinding (&spins)[N], LPARAM lParam) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // This notification arrives before the spin moves, so its iPos is still the old position.
  if (!hdr || hdr->code != UDN_DELTAPOS) return false;
  for (const SpinBinding& b : spins) {
    if (hdr->idFrom != b.spin) continue;
    page->SetModified(TRUE);
    // Posted rather than sent, so that the step is handled after the spin has moved and the two
    // positions can be compared.
    page->PostMessage(b.message, static_cast<WPARAM>(reinterpret_cast<NMUPDOWN*>(lParam)->iPos), 0);
    return true;
  }
  return false;
}

// The value one step up or down, as the spin moved from where it stood;
// the spin goes back there, so that it never reaches its ends.
double StepBySpin(const UnitsSpinEditManager& units, CWnd* spin, double value, WPARAM previous) {
  const int before = static_cast<int>(previous);
  // From 5 to 6 is a step up. A position that is not higher, which includes a missing spin, counts
  // as a step down.
  const int now = spin ? LOWORD(spin->SendMessage(UDM_GETPOS)) : before;
  if (spin) spin->SendMessage(UDM_SETPOS, 0, MAKELONG(before, 0));
  return now > before ? units.StepUp(value) : units.StepDown(value);
}

}  // namespace

// --- UnitsSpinEditManager -------------------------------------------------------

void UnitsSpinEditManager::ParseUnits(const char* text) {
  // Null leaves the unit as it was, and so does a text whose first character after the number is
  // not one of the three known letters.
  if (!text) return;
  // Digits and the user's separator are passed over, so "279.4mm" stops at the "m" and sets
  // millimetres. With a comma as separator the same length has to read "279,4mm".
  char sep = DecimalSeparator();
  while (*text && ((*text >= '0' && *text <= '9') || *text == sep)) ++text;
  if (*text == 'i') m_nUnits = kInches;
  else if (*text == 'm') m_nUnits = kMillimetres;
  else if (*text == 'p') m_nUnits = kPoints;
}

// Inches get three decimals, which matches the page's thousandths; millimetres and points get one.
// An unknown unit gives an empty text.
std::string UnitsSpinEditManager::FormatWithUnits(double value) const {
  char buffer[64] = "";
  switch (m_nUnits) {
    case kInches: std::snprintf(buffer, sizeof buffer, "%.3fin", value); break;
    case kMillimetres: std::snprintf(buffer, sizeof buffer, "%.1fmm", value); break;
    case kPoints: std::snprintf(buffer, sizeof buffer, "%.1fpt", value); break;
    default: return {};
  }
  std::string text = buffer;
  // The point written by snprintf is replaced by the user's separator, the one ParseUnits expects
  // when such a text is read again.
  char sep = DecimalSeparator();
  if (sep != '.')
    for (char& c : text)
      if (c == '.') c = sep;
  return text;
}

// A step is a tenth of an inch, or one whole millimetre or point. An unknown unit gives -1 here
// and in StepDown.
double UnitsSpinEditManager::StepUp(double value) const {
  if (m_nUnits == kInches) return value + 0.1;
  if (m_nUnits == kMillimetres || m_nUnits == kPoints) return value + 1;
  return -1;
}

double UnitsSpinEditManager::StepDown(double value) const {
  if (m_nUnits == kInches) return value - 0.1;
  if (m_nUnits == kMillimetres || m_nUnits == kPoints) return value - 1;
  return -1;
}

// The factors follow from 25.4 mm and 72 points to the inch, so 11 inches become 279.4 mm or 792
// points. Equal units return the value untouched, and a pair with an unknown unit gives 0.
double UnitsSpinEditManager::ConvertUnits(double value, int from, int to) {
  if (from == to) return value;
  if (from == kInches && to == kMillimetres) return value * 25.4;
  if (from == kInches && to == kPoints) return value * 72;
  if (from == kMillimetres && to == kInches) return value * 0.03937007874015748;
  if (from == kMillimetres && to == kPoints) return value * 2.8346456692913384;
  if (from == kPoints && to == kInches) return value * 0.013888888888888888;
  if (from == kPoints && to == kMillimetres) return value * 0.35277777777777775;
  return 0;
}

// --- CMargins ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMargins, CPropertyPage)
ON_CONTROL_RANGE(EN_CHANGE, kTop, kRight, &CMargins::OnEditChange)
ON_CONTROL_RANGE(EN_KILLFOCUS, kTop, kRight, &CMargins::OnEditKillFocus)
ON_BN_CLICKED(kShowMargins, &CMargins::OnShowMargins)
END_MESSAGE_MAP()

CMargins::CMargins(KPageClientItemView* view) : CPropertyPage(IDD), m_pView(view) { EnsurePageDialogResources(); }

HWND CMargins::PageWindow() const { return m_pView ? m_pView->GetPageWindow() : nullptr; }
// Null when the tab does not sit in a CPageSetup sheet, so callers have to test it.
CPageSetup* CMargins::Sheet() const { return dynamic_cast<CPageSetup*>(GetSheet()); }

BOOL CMargins::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  SetModified(FALSE);
  for (const SpinBinding& b : kMarginSpins) InitSpin(this, b.spin);
  HWND page = PageWindow();
  m_nUnits = DialogUnitOf(page);
  // Each edit is paired with the page attribute it shows; ApplyMargins writes the same pairs back.
  const std::pair<UINT, LONG> bound[] = {{kBottom, 262}, {kLeft, 259}, {kRight, 261}, {kTop, 260}};
  for (auto [edit, attribute] : bound) {
    // An attribute of 1000 is one inch and shows as "1.000in" or "25.4mm". Without a page window
    // the edits show zero.
    LONG thousandths = page ? static_cast<LONG>(::SendMessageA(page, kMsgGetAttr, attribute, 0)) : 0;
    SetDlgItemText(edit, FormatWithUnits(ConvertUnits(thousandths / 1000.0, kInches, m_nUnits)).c_str());
  }
  CString bottom;
  GetDlgItem(kBottom)->GetWindowText(bottom);
  // The unit is taken from the suffix of a text just written, so the text and m_nUnits agree from
  // here on.
  ParseUnits(bottom.GetString());
  LONG options = page ? static_cast<LONG>(::SendMessageA(page, kMsgGetAttr, 265, 0)) : 0;
  // Bit 0x10 of the options tells whether the margins are shown.
  CheckDlgButton(kShowMargins, (options & 0x10) ? BST_CHECKED : BST_UNCHECKED);
  for (UINT id : {kTop, kBottom, kLeft, kRight}) SetDlgItemText(id, FormatWithUnits(ReadValue(this, id)).c_str());
  // Filling the edits sends EN_CHANGE, which OnEditChange takes for typing, so the modified mark
  // has to be cleared once more at the end.
  SetModified(FALSE);
  return TRUE;
}

// Keeps a margin from going below zero or meeting the one opposite. On a page 8.5 inches wide with
// a right margin of 1, the limit for the left one is 7.5, and 8 typed there comes back as 7.4. The
// value, the page extent and the opposite edit all have to be in the dialog's unit.
double CMargins::ClampMargin(double value, int oppositeEdit, BOOL vertical) {
  if (value < 0) value = 0;
  // Rounding comes before the comparison, so that the value compared is the one that will be
  // shown.
  if (m_nUnits == kInches) value = Round1(value);
  CPageSetup* sheet = Sheet();
  double extent = sheet ? (vertical ? sheet->GetPageHeight() : sheet->GetPageWidth()) : 0;
  double limit = extent - ReadValue(this, static_cast<UINT>(oppositeEdit));
  // The limit itself is refused too: one step, 0.1 inch or 1 mm or point, stays free between the
  // two margins.
  if (value >= limit) value = limit - (m_nUnits == kInches ? 0.1 : 1.0);
  return value;
}

namespace {
// The default case answers for the right margin.
UINT OppositeOf(UINT edit) {
  switch (edit) {
    case kTop: return kBottom;
    case kBottom: return kTop;
    case kLeft: return kRight;
    default: return kLeft;
  }
}
bool IsVertical(UINT edit) { return edit == kTop || edit == kBottom; }
}  // namespace

void CMargins::OnEditChange(UINT id) {
  if (IsNegativeWholeNumber(this, id)) ::MessageBeep(MB_OK);
  else SetModified(TRUE);
}

void CMargins::OnEditKillFocus(UINT id) {
  SetModified(TRUE);
  // Text that is not a length stays as typed, for OK to refuse.
  if (!ReadsAsLength(this, id)) return;
  // The opposite edit is read as it stands now, so the order in which two margins are changed
  // decides which of them gives way.
  double v = ClampMargin(ReadValue(this, id), static_cast<int>(OppositeOf(id)), IsVertical(id));
  SetDlgItemText(id, FormatWithUnits(v).c_str());
}

BOOL CMargins::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // FALSE lets the spin carry out its move, which StepBySpin needs to find the direction.
  if (PostSpinStep(this, kMarginSpins, lParam)) return FALSE;
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// Handles the message posted by a spin click; previous is the position the spin had before it. The
// stepped value goes through the same clamp as a typed one, so a top margin of 1.0 inch goes to
// 1.1 unless the bottom margin is in the way.
LRESULT CMargins::OnSpinStep(UINT message, WPARAM previous) {
  for (const SpinBinding& b : kMarginSpins) {
    if (b.message != message) continue;
    double v = StepBySpin(*this, GetDlgItem(b.spin), ReadValue(this, b.edit), previous);
    v = ClampMargin(v, static_cast<int>(OppositeOf(b.edit)), IsVertical(b.edit));
    SetDlgItemText(b.edit, FormatWithUnits(v).c_str());
  }
  return 0;
}

LRESULT CMargins::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= kStepBottom && message <= kStepTop) return OnSpinStep(message, wParam);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

void CMargins::ApplyMargins() {
  HWND page = PageWindow();
  // Without its window the tab has no edits to read, so the page keeps its margins.
  if (!m_hWnd || !page) return;
  auto thousandths = [this](UINT id) { return ToThousandths(ConvertUnits(ReadValue(this, id), m_nUnits, kInches)); };
  // All four are converted before the first is sent, and the recording below uses the same numbers
  // as the page.
  LONG bottom = thousandths(kBottom), top = thousandths(kTop), left = thousandths(kLeft), right = thousandths(kRight);
  // Both option values sent below contain 0x10, the bit OnInitDialog tests: 0x11 goes out to show
  // the margins and 0x12 to hide them.
  bool show = IsDlgButtonChecked(kShowMargins) == BST_CHECKED;
  ::SendMessageA(page, kMsgSetAttr, 262, bottom);
  ::SendMessageA(page, kMsgSetAttr, 260, top);
  ::SendMessageA(page, kMsgSetAttr, 259, left);
  ::SendMessageA(page, kMsgSetAttr, 261, right);
  ::SendMessageA(page, kMsgSetAttr, 265, show ? 0x11 : 0x12);
  SetModified(FALSE);
  // Recorded after the page has its values, and in thousandths of an inch, so the statements do
  // not depend on the unit shown.
  if (CRecorder* r = GetActiveRecorder()) {
    r->RecordMethodWithArgInt(kwActiveGraphPage, kwSetAttribute, kwVpaBottomMargin, bottom);
    r->RecordMethodWithArgInt(kwActiveGraphPage, kwSetAttribute, kwVpaTopMargin, top);
    r->RecordMethodWithArgInt(kwActiveGraphPage, kwSetAttribute, kwVpaLeftMargin, left);
    r->RecordMethodWithArgInt(kwActiveGraphPage, kwSetAttribute, kwVpaRightMargin, right);
    r->RecordMethodWithArg(kwActiveGraphPage, kwSetAttribute, kwVpaOptions,
                           show ? kwFlagOnShowUsable : kwFlagOffShowUsable, false);
  }
}

// --- CPageSize --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageSize, CPropertyPage)
ON_CONTROL_RANGE(EN_CHANGE, kWidth, kHeight, &CPageSize::OnEditChange)
ON_CONTROL_RANGE(EN_KILLFOCUS, kWidth, kHeight, &CPageSize::OnEditKillFocus)
ON_CBN_SELCHANGE(kPaperList, &CPageSize::OnPaperChange)
ON_BN_CLICKED(kPortrait, &CPageSize::OnPortrait)
ON_BN_CLICKED(kLandscape, &CPageSize::OnLandscape)
END_MESSAGE_MAP()

CPageSize::CPageSize(KPageClientItemView* view) : CPropertyPage(IDD), m_pView(view) { EnsurePageDialogResources(); }

HWND CPageSize::PageWindow() const { return m_pView ? m_pView->GetPageWindow() : nullptr; }
double CPageSize::ReadEdit(int id) const { return ReadValue(this, static_cast<UINT>(id)); }
void CPageSize::WriteEdit(int id, double value) {
  SetDlgItemText(static_cast<UINT>(id), FormatWithUnits(value).c_str());
}

BOOL CPageSize::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Both sides may warn again each time the tab is set up; CheckPaperFit disarms them one by one.
  m_bWarnWidth = m_bWarnHeight = TRUE;
  // Together with the window handle this tells the sheet to take the page size from the edits
  // instead of from the page.
  m_bInitialised = TRUE;
  HWND page = PageWindow();
  m_nUnits = DialogUnitOf(page);
  for (const SpinBinding& b : kSizeSpins) InitSpin(this, b.spin);
  for (auto [edit, attribute] : {std::pair<UINT, LONG>{kWidth, 257}, {kHeight, 258}}) {
    LONG thousandths = page ? static_cast<LONG>(::SendMessageA(page, kMsgGetAttr, attribute, 0)) : 0;
    WriteEdit(static_cast<int>(edit), ConvertUnits(thousandths / 1000.0, kInches, m_nUnits));
  }
  // A square page starts as portrait, since its height is not below its width.
  bool landscape = ReadEdit(kHeight) < ReadEdit(kWidth);
  CheckRadioButton(kPortrait, kLandscape, landscape ? kLandscape : kPortrait);
  // Has to follow the filling of the edits, whose values choose the paper that is selected.
  FillPaperList();
  SetModified(FALSE);
  return TRUE;
}

// Reads lines of the form name=field,width,height, each ended by a null. "A4=9,2100,2970" gives
// the name "A4", width 2100 and height 2970; the first field is passed over. Sizes are used as
// tenths of a millimetre later on.
std::vector<CPageSize::Paper> CPageSize::ParsePaperSection(const char* section, size_t size) {
  std::vector<Paper> papers;
  size_t at = 0;
  // Skips spaces and reads digits up to the first other character; a field with no digits gives 0.
  auto digits = [](const std::string& s, size_t from) {
    while (from < s.size() && s[from] == ' ') ++from;
    LONG v = 0;
    while (from < s.size() && s[from] >= '0' && s[from] <= '9') v = v * 10 + (s[from++] - '0');
    return v;
  };
  // An empty line ends the section, as does its size or the limit of kMaxPapers.
  while (at < size && section[at] && static_cast<int>(papers.size()) < kMaxPapers) {
    std::string line(section + at);
    at += line.size() + 1;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    Paper p;
    // The name stops at the first character that is neither a letter, a digit nor a space, which
    // is the equals sign at the latest, and keeps at most 63 characters.
    for (size_t i = 0; i < line.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(line[i]);
      if (!std::isalnum(c) && c != ' ') break;
      if (p.name.size() < 63) p.name += line[i];
    }
    size_t c1 = line.find(',', eq);
    size_t c2 = c1 == std::string::npos ? std::string::npos : line.find(',', c1 + 1);
    // A line with too few commas still adds its paper; the missing sizes keep the defaults of
    // Paper.
    if (c1 != std::string::npos) p.width = digits(line, c1 + 1);
    if (c2 != std::string::npos) p.height = digits(line, c2 + 1);
    papers.push_back(p);
  }
  return papers;
}

// Returns an index into papers, and 0 for an empty list too, so the caller has to make sure there
// is an entry.
int CPageSize::BestPaper(const std::vector<Paper>& papers, LONG width, LONG height) {
  int best = 0;
  LONG bestW = 0, bestH = 0;
  for (size_t i = 0; i < papers.size(); ++i) {
    LONG dw = std::labs(width - papers[i].width), dh = std::labs(height - papers[i].height);
    // A paper replaces the best so far when it is nearer in one direction and no further off in
    // the other. For a page of 2100 x 2970, Letter misses by 59 and 176 and gives way to A4 with 0
    // and 0. Equal papers leave the earlier one chosen, and the list's order also decides between
    // papers that are each nearer in one direction.
    if (i == 0 || (dw <= bestW && dh < bestH) || (dw < bestW && dh <= bestH)) {
      best = static_cast<int>(i);
      bestW = dw;
      bestH = dh;
    }
  }
  return best;
}

namespace {

// The papers the print layer offers, in tenths of a millimetre.
const CPageSize::Paper kPrinterPapers[] = {
    {"Letter", 2159, 2794}, {"Legal", 2159, 3556}, {"A3", 2970, 4200}, {"A4", 2100, 2970}, {"A5", 1480, 2100}};

// The section "Paper Names and Sizes" as lines of key=value, each ended by
// a null, at most 1024 characters.
std::string PaperSectionText() {
  std::string text;
  char keys[4096] = "";
  // With a null key the call lists the section's keys, one after another with a null behind each,
  // which the loop then walks.
  int n = GetIniString("Paper Names and Sizes", nullptr, "", keys, sizeof keys);
  for (int at = 0; at < n && keys[at];) {
    std::string key = keys + at;
    at += static_cast<int>(key.size()) + 1;
    char value[256] = "";
    GetIniString("Paper Names and Sizes", key.c_str(), "", value, sizeof value);
    std::string line = key + "=" + value;
    // A line that would pass the limit with its null ends the text, so the papers are cut between
    // lines and not inside one.
    if (text.size() + line.size() + 1 > 1024) break;
    text += line;
    text += '\0';
  }
  return text;
}

}  // namespace

void CPageSize::FillPaperList() {
  std::string section = PaperSectionText();
  m_papers = ParsePaperSection(section.data(), section.size());
  // The built-in papers step in when the settings name none, so the list is not left empty.
  if (m_papers.empty()) m_papers.assign(std::begin(kPrinterPapers), std::end(kPrinterPapers));
  // Tenths of a millimetre are what the papers are measured in; the cast drops what is left over.
  LONG w = static_cast<LONG>(ConvertUnits(ReadEdit(kWidth), m_nUnits, kMillimetres) * 10);
  LONG h = static_cast<LONG>(ConvertUnits(ReadEdit(kHeight), m_nUnits, kMillimetres) * 10);
  // The papers are compared with the shorter side as width, so a landscape page is turned before
  // the search.
  if (w > h) std::swap(w, h);
  CWnd* combo = GetDlgItem(kPaperList);
  if (!combo) return;
  combo->SendMessage(CB_RESETCONTENT);
  // The combo's lines have to keep the order of m_papers, because OnPaperChange and CheckPaperFit
  // use the selected line's number as an index into it.
  for (const Paper& p : m_papers) combo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.name.c_str()));
  combo->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(BestPaper(m_papers, w, h)));
}

void CPageSize::OnPaperChange() {
  SetModified(TRUE);
  CWnd* combo = GetDlgItem(kPaperList);
  int at = combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
  // With nothing selected the combo answers -1, and the edits stay as they are.
  if (at < 0 || at >= static_cast<int>(m_papers.size())) return;
  double pw = ConvertUnits(m_papers[at].width * 0.1, kMillimetres, m_nUnits);
  double ph = ConvertUnits(m_papers[at].height * 0.1, kMillimetres, m_nUnits);
  bool portrait = IsDlgButtonChecked(kPortrait) == BST_CHECKED;
  // The paper's sides change places in landscape: A4 there writes 297 mm as the width and 210 mm
  // as the height.
  WriteEdit(kWidth, portrait ? pw : ph);
  WriteEdit(kHeight, portrait ? ph : pw);
}

void CPageSize::OnEditChange(UINT id) {
  if (IsNegativeWholeNumber(this, id)) ::MessageBeep(MB_OK);
  else SetModified(TRUE);
}

void CPageSize::OnEditKillFocus(UINT id) {
  SetModified(TRUE);
  if (!ReadsAsLength(this, id)) return;
  double v = ReadEdit(static_cast<int>(id));
  if (v > kMaxLength) v = kMaxLength;
  WriteEdit(static_cast<int>(id), v);
  // The fit is checked before the orientation is updated, since the radio button still set decides
  // which side of the paper is the limit.
  CheckPaperFit(id == kHeight);
  UpdateOrientation();
}

// Warns when one side of the page is longer than the chosen paper, once per overrun. With A4 in
// portrait a height of 300 mm is over the 297 and brings the message, while 297 itself passes.
void CPageSize::CheckPaperFit(BOOL height) {
  CWnd* combo = GetDlgItem(kPaperList);
  int at = combo ? static_cast<int>(combo->SendMessage(CB_GETCURSEL)) : -1;
  if (at < 0 || at >= static_cast<int>(m_papers.size())) return;
  double pw = ConvertUnits(m_papers[at].width * 0.1, kMillimetres, m_nUnits);
  double ph = ConvertUnits(m_papers[at].height * 0.1, kMillimetres, m_nUnits);
  bool portrait = IsDlgButtonChecked(kPortrait) == BST_CHECKED;
  double value = ReadEdit(height ? kHeight : kWidth);
  double limit = height ? (portrait ? ph : pw) : (portrait ? pw : ph);
  UINT text = height ? (portrait ? 20007 : 20008) : (portrait ? 20005 : 20006);
  UINT caption = height ? 20004 : 20003;
  // A reference, so that the changes below reach the flag of the side being checked and leave the
  // other side's alone.
  BOOL& armed = height ? m_bWarnHeight : m_bWarnWidth;
  if (value > limit) {
    if (armed) {
      CString c, t;
      c.LoadString(caption);
      t.LoadString(text);
      ::MessageBoxA(m_hWnd, t.GetString(), c.GetString(), MB_OK);
      armed = FALSE;
    }
  } else {
    // A value that fits again arms the warning for the next time the side grows too long.
    armed = TRUE;
  }
}

// Here the numbers lead and the radio buttons follow. Setting them by code sends no click, so the
// sides are not swapped again. Equal sides turn portrait into landscape.
void CPageSize::UpdateOrientation() {
  double w = ReadEdit(kWidth), h = ReadEdit(kHeight);
  bool portrait = IsDlgButtonChecked(kPortrait) == BST_CHECKED;
  if (h > w && !portrait) CheckRadioButton(kPortrait, kLandscape, kPortrait);
  else if (w >= h && portrait) CheckRadioButton(kPortrait, kLandscape, kLandscape);
}

// Portrait keeps the height at least the width, landscape the width at
// least the height (equal sides swap nothing that shows).
void CPageSize::SetOrientation(BOOL landscape) {
  SetModified(TRUE);
  CheckRadioButton(kPortrait, kLandscape, landscape ? kLandscape : kPortrait);
  const bool heightBelowWidth = ReadEdit(kHeight) < ReadEdit(kWidth);
  // The sides already lie as asked. For 8.5 x 11 and a click on Landscape they do not, and the
  // page becomes 11 x 8.5.
  if (landscape == heightBelowWidth) return;
  // The texts are swapped instead of the numbers, so nothing is rounded and the unit suffixes move
  // along.
  CString w, h;
  GetDlgItem(kWidth)->GetWindowText(w);
  GetDlgItem(kHeight)->GetWindowText(h);
  SetDlgItemText(kWidth, h.GetString());
  SetDlgItemText(kHeight, w.GetString());
}

BOOL CPageSize::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (PostSpinStep(this, kSizeSpins, lParam)) return FALSE;
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

LRESULT CPageSize::OnSpinStep(UINT message, WPARAM previous) {
  for (const SpinBinding& b : kSizeSpins) {
    if (b.message != message) continue;
    double v = StepBySpin(*this, GetDlgItem(b.spin), ReadEdit(static_cast<int>(b.edit)), previous);
    // A step stops at zero, but has no upper limit here; ApplyPageSize applies that one.
    if (v < 0) v = 0;
    if (m_nUnits == kInches) v = Round1(v);
    WriteEdit(static_cast<int>(b.edit), v);
    CheckPaperFit(b.edit == kHeight);
    UpdateOrientation();
  }
  return 0;
}

LRESULT CPageSize::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kStepHeight || message == kStepWidth) return OnSpinStep(message, wParam);
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

void CPageSize::ApplyPageSize() {
  HWND page = PageWindow();
  if (!m_hWnd || !page) return;
  double h = ReadEdit(kHeight), w = ReadEdit(kWidth);
  // Spin steps and paper choices write the edits without the upper limit, so it is applied here,
  // and the edit is rewritten to show the value that is sent.
  if (h > kMaxLength) WriteEdit(kHeight, h = kMaxLength);
  if (w > kMaxLength) WriteEdit(kWidth, w = kMaxLength);
  LONG height = ToThousandths(ConvertUnits(h, m_nUnits, kInches));
  LONG width = ToThousandths(ConvertUnits(w, m_nUnits, kInches));
  ::SendMessageA(page, kMsgSetAttr, 258, height);
  ::SendMessageA(page, kMsgSetAttr, 257, width);
  if (CRecorder* r = GetActiveRecorder()) {
    // The recording sets the page's height and width as properties, in thousandths of an inch like
    // the page itself.
    r->RecordSetInt(kwActiveGraphPage, kwHeight, height);
    r->RecordSetInt(kwActiveGraphPage, kwWidth, width);
  }
  SetModified(FALSE);
}

// --- CGraphLayout ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CGraphLayout, CPropertyPage)
ON_BN_CLICKED(kShowButton, &CGraphLayout::OnShow)
ON_BN_CLICKED(kHideButton, &CGraphLayout::OnHide)
ON_LBN_DBLCLK(kHiddenList, &CGraphLayout::OnShow)
ON_LBN_DBLCLK(kShownList, &CGraphLayout::OnHide)
ON_CBN_SELCHANGE(kColor, &CGraphLayout::OnColorChange)
END_MESSAGE_MAP()

CGraphLayout::CGraphLayout(KPageClientItemView* view) : CPropertyPage(IDD), m_pView(view) {
  EnsurePageDialogResources();
}

// Prepares a graph's name for a single line: a line break becomes a space unless a space or
// another break stands before it, and a long name is cut. length counts the closing null.
void CGraphLayout::CleanName(char* text, int length) {
  if (!text || length <= 0) return;
  int n = static_cast<int>(std::strlen(text));
  int limit = length - 1;
  for (int i = 0; i < n && i < limit; ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    char before = i > 0 ? text[i - 1] : 'x';
    if (before == ' ' || before == '\n' || before == '\r') continue;
    text[i] = ' ';
  }
  // With a length of 40 a name of 39 or more characters keeps its first 36, followed by three
  // dots. The null then falls inside the text or on its own end, so nothing is written past it.
  if (n >= limit) {
    for (int i = limit - 3; i < limit; ++i)
      if (i >= 0) text[i] = '.';
    text[limit] = '\0';
  }
}

namespace {

// The dialog being filled, for the engine's callback below, which gets no pointer to it.
// OnInitDialog sets it just around the walk over the page's graphs, and without it the callback
// stops the walk.
CGraphLayout* g_layoutPage = nullptr;

LONG AddGraphLine(PAGEHANDLE graph, LONG, PAGEVALUE) {
  if (!g_layoutPage) return 1;
  // Returning 0 goes on to the next object, so anything other than a graph is passed over.
  if (PageGetObjectKind(graph) != PAGE_KIND_GRAPH) return 0;
  char name[PAGE_TEXT_CHARS] = "";
  PageGetTextAttribute(graph, 512, name, sizeof name);
  CGraphLayout::CleanName(name, 40);
  bool shown = PageGetObjectAttribute(graph, 589, 0) != 0;
  CWnd* list = g_layoutPage->GetDlgItem(shown ? kShownList : kHiddenList);
  if (!list) return 1;
  LRESULT at = list->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // The line carries the graph's handle, because its text may be shortened and two graphs may
  // share a name. The index is the one the list returned, which also holds for a sorted list.
  list->SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(graph));
  return 0;
}

}  // namespace

BOOL CGraphLayout::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_bInitialised = TRUE;
  HWND page = m_pView ? m_pView->GetPageWindow() : nullptr;
  m_color.SubclassDlgItem(kColor, this);
  m_color.AddStandardColors();
  // A page without a colour of its own reads black but is white paper: it
  // shows white, and keeps having no colour unless the user picks one.
  COLORREF color = page ? static_cast<COLORREF>(::SendMessageA(page, kMsgGetAttr, 4, 0)) : PAGE_COLOR_NONE;
  m_color.SelectColor(color == 0 ? RGB(255, 255, 255) : color);
  // Showing the present colour is no choice by the user. ApplyLayout sends the colour just when
  // this flag is set.
  m_color.SetChanged(FALSE);
  g_layoutPage = this;
  // Every graph of the page, those in groups too.
  if (page) ::SendMessageA(page, kMsgSetAttr, 293, reinterpret_cast<LPARAM>(&AddGraphLine));
  g_layoutPage = nullptr;
  EnableButtons();
  SetModified(FALSE);
  return TRUE;
}

// Each button depends on the list it takes lines from: Show on the hidden graphs, Hide on the
// shown ones. It has to run again whenever lines were added or moved.
void CGraphLayout::EnableButtons() {
  auto count = [this](UINT id) { return GetDlgItem(id) ? GetDlgItem(id)->SendMessage(LB_GETCOUNT) : 0; };
  if (CWnd* b = GetDlgItem(kShowButton)) b->EnableWindow(count(kHiddenList) > 0);
  if (CWnd* b = GetDlgItem(kHideButton)) b->EnableWindow(count(kShownList) > 0);
}

void CGraphLayout::MoveLines(int from, int to) {
  CWnd* source = GetDlgItem(static_cast<UINT>(from));
  CWnd* target = GetDlgItem(static_cast<UINT>(to));
  if (!source || !target) return;
  int n = static_cast<int>(source->SendMessage(LB_GETCOUNT));
  // Goes from the last line to the first, so that deleting a line does not shift those still to be
  // looked at.
  for (int i = n - 1; i >= 0; --i) {
    if (source->SendMessage(LB_GETSEL, static_cast<WPARAM>(i)) <= 0) continue;
    char text[PAGE_TEXT_CHARS] = "";
    source->SendMessage(LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    // The graph's handle has to move with the text, or ApplyLayout could not tell which graph the
    // line stands for.
    LRESULT data = source->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i));
    LRESULT at = target->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    target->SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(at), data);
    source->SendMessage(LB_DELETESTRING, static_cast<WPARAM>(i));
    SetModified(TRUE);
  }
  EnableButtons();
}

// Moving lines in the dialog leaves the page alone; this is where each graph gets the state of the
// list it stands in.
void CGraphLayout::ApplyLayout() {
  HWND page = m_pView ? m_pView->GetPageWindow() : nullptr;
  if (!m_hWnd || !page) return;
  // An untouched colour is not sent, so a page without one of its own does not become white by
  // applying the dialog.
  const bool recolour = m_color.IsChanged() != FALSE;
  COLORREF color = m_color.GetSelectedColor();
  if (recolour) ::SendMessageA(page, kMsgSetAttr, 4, static_cast<LPARAM>(color));
  std::vector<PAGEHANDLE> graphs;
  for (auto [list, shown] : {std::pair<UINT, LONG>{kShownList, 1}, {kHiddenList, 0}}) {
    CWnd* box = GetDlgItem(list);
    int n = box ? static_cast<int>(box->SendMessage(LB_GETCOUNT)) : 0;
    for (int i = 0; i < n; ++i) {
      auto graph = static_cast<PAGEHANDLE>(box->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(i)));
      PageSetGraphAttribute(graph, 589, shown);
      graphs.push_back(graph);
    }
  }
  // Groups are looked at after all graphs have their new state. Checked earlier, a group could
  // seem wholly hidden while a graph due to be shown was still waiting.
  for (PAGEHANDLE graph : graphs) UpdateGroupVisibility(page, graph);
  ::InvalidateRect(page, nullptr, TRUE);
  if (CRecorder* r = GetActiveRecorder(); r && recolour)
    r->RecordSetInt(kwActiveGraphPage, kwColor, static_cast<LONG>(color));
  SetModified(FALSE);
}

namespace {

// What the search for a graph's group has learnt so far: the outermost group being walked, whether
// the target was met in it, and whether the graphs met in it were all hidden.
struct GroupSearch {
  PAGEHANDLE target = 0;
  PAGEHANDLE group = 0;
  bool found = false;
  bool allHidden = false;
};

LONG WalkGroupMembers(PAGEHANDLE group, GroupSearch* s);

// Called for each object of the page or of a group, with the search as its data; 1 ends the walk.
// Graphs and groups matter, other kinds are passed over.
LONG VisitForGroup(PAGEHANDLE object, LONG, PAGEVALUE data) {
  auto* s = reinterpret_cast<GroupSearch*>(data);
  int kind = PageGetObjectKind(object);
  if (kind == PAGE_KIND_GRAPH) {
    // Outside a group, meeting the target means that it belongs to none: the walk ends with group
    // still 0.
    if (!s->group) return object == s->target ? 1 : 0;
    if (object == s->target) s->found = true;
    if (PageGetObjectAttribute(object, 589, 0) != 0) {
      s->allHidden = false;
      // The target is in this group and a graph of it is shown, so the rest cannot change the
      // answer.
      if (s->found) return 1;
    }
    return 0;
  }
  if (kind != PAGE_KIND_GROUP) return 0;
  // A group inside a group continues the same search, so its graphs count for the outermost group.
  if (s->group) return WalkGroupMembers(object, s);
  s->group = object;
  s->allHidden = true;
  WalkGroupMembers(object, s);
  if (s->found) return 1;
  // The target was not in this group, so its findings are dropped before the next object.
  s->group = 0;
  s->allHidden = false;
  return 0;
}

// Walks a group's members with the search as their client data; 1 when
// the search is over.
LONG WalkGroupMembers(PAGEHANDLE group, GroupSearch* s) {
  // The client data is put back after the walk, so that whatever the group held there before is
  // not lost.
  PAGEVALUE before = PageGetObjectAttribute(group, 29, 0);
  PageSetObjectAttribute(group, 29, reinterpret_cast<PAGEVALUE>(s));
  PageSetObjectAttribute(group, 3081, reinterpret_cast<PAGEVALUE>(&VisitForGroup));
  PageSetObjectAttribute(group, 29, before);
  // While the graphs met are all hidden the walk has to go on even when the target was found,
  // since a shown one may still follow.
  return s->found && !s->allHidden ? 1 : 0;
}

}  // namespace

// Brings the outermost group of a graph into line with its members: hidden, after a question, when
// all its graphs are hidden, and shown again without one when a graph in it is shown. A graph
// outside a group changes nothing.
void CGraphLayout::UpdateGroupVisibility(HWND pageWindow, PAGEHANDLE graph) {
  PAGEHANDLE page = pageWindow ? static_cast<PAGEHANDLE>(::SendMessageA(pageWindow, PM_GETPAGE, 0, 0)) : 0;
  if (!page || !graph) return;
  GroupSearch s;
  s.target = graph;
  // The search travels as the page's client data during the walk, and the earlier value is
  // restored right after it, before the pointer to this local goes stale.
  PAGEVALUE before = PageGetPageAttribute(page, 29, 0);
  PageSetPageAttribute(page, 29, reinterpret_cast<PAGEVALUE>(&s));
  PageSetPageAttribute(page, 293, reinterpret_cast<PAGEVALUE>(&VisitForGroup));
  PageSetPageAttribute(page, 29, before);
  if (!s.group || !s.found) return;
  // Bit 4 means hidden; the change is made by sending 5 to hide the group and 6 to show it.
  bool groupHidden = (PageGetObjectAttribute(s.group, 3073, 0) & 4) != 0;
  if (s.allHidden && !groupHidden) {
    char name[PAGE_TEXT_CHARS] = "";
    PageGetTextAttribute(graph, 512, name, sizeof name);
    CleanName(name, 32);
    CString caption, text;
    caption.LoadString(20001);
    text.LoadString(20002);
    int answer = ShowMessageBox(pageWindow, caption.GetString(), 200, MB_YESNO | MB_DEFBUTTON1, 0,
                                text.GetString(), name);
    if (answer == IDYES) PageSetObjectAttribute(s.group, 3073, 5);
  } else if (!s.allHidden && groupHidden) {
    PageSetObjectAttribute(s.group, 3073, 6);
  }
}

// --- CPageSetup ------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageSetup, CPropertySheet)
END_MESSAGE_MAP()

CPageSetup::CPageSetup(KPageClientItemView* view, LPCSTR caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage), m_pView(view), m_margins(view), m_size(view), m_layout(view) {
  EnsurePageDialogResources();
  // The order of these calls gives the tab numbers that firstPage refers to: 0 margins, 1 size, 2
  // layout.
  AddPage(&m_margins);
  AddPage(&m_size);
  AddPage(&m_layout);
}

CPageSetup::~CPageSetup() = default;

BOOL CPageSetup::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  // The click has to come from a button of the sheet itself or carry no window, so a control with
  // the same id inside a tab is left to the base class.
  if (HIWORD(wParam) == BN_CLICKED && (lParam == 0 || ::GetParent(reinterpret_cast<HWND>(lParam)) == m_hWnd)) {
    if (id == IDOK) {
      OnOK();
      return TRUE;
    }
    if (id == ID_APPLY_NOW) {
      OnApplyNow();
      return TRUE;
    }
  }
  return CPropertySheet::OnCommand(wParam, lParam);
}

// A margin or page size that is not a length is refused rather than read up
// to its first stray character ("2,5" is not 2): its page comes up with the
// edit focused.
bool CPageSetup::CheckLengths() {
  struct Edits {
    CPropertyPage* page;
    bool shown;
    // The size tab fills two of the four places; the rest are zero and are skipped below.
    UINT ids[4];
  } const pages[] = {{&m_margins, m_margins.m_hWnd != nullptr, {kTop, kBottom, kLeft, kRight}},
                     {&m_size, m_size.m_bInitialised && m_size.m_hWnd, {kWidth, kHeight}}};
  for (const Edits& e : pages) {
    if (!e.shown) continue;
    for (UINT id : e.ids) {
      if (id == 0 || ReadsAsLength(e.page, id)) continue;
      // The tab has to be in front before one of its edits can take the focus.
      SetActivePage(e.page);
      AfxMessageBox("Enter a number.", MB_OK | MB_ICONEXCLAMATION);
      ::SetFocus(::GetDlgItem(e.page->m_hWnd, static_cast<int>(id)));
      return false;
    }
  }
  return true;
}

void CPageSetup::OnOK() {
  // The check covers all open tabs before anything is applied, so a bad length in one of them
  // leaves the whole page unchanged.
  if (!CheckLengths()) return;
  m_margins.ApplyMargins();
  if (m_size.m_bInitialised) m_size.ApplyPageSize();
  if (m_layout.m_bInitialised) m_layout.ApplyLayout();
  CPropertyPage* active = GetActivePage();
  // The active tab can still refuse to close. The dialog then stays open, with the values already
  // applied to the page.
  if (!active || !active->m_hWnd || active->OnKillActive()) {
    if (active && active->m_hWnd) active->OnOK();
    EndDialog(IDOK);
  }
  PageIdleWork();
}

void CPageSetup::OnApplyNow() {
  if (!CheckLengths()) return;
  m_margins.ApplyMargins();
  if (m_size.m_bInitialised) m_size.ApplyPageSize();
  if (m_layout.m_bInitialised) m_layout.ApplyLayout();
  if (CPropertyPage* active = GetActivePage(); active && active->m_hWnd) active->OnApply();
  m_margins.SetModified(FALSE);
  // Cancel turns into Close, because changes that were applied are no longer taken back by it.
  m_margins.CancelToClose();
  PageIdleWork();
}

// In the dialog's unit, as ClampMargin needs it. Once the size tab is open its edit counts, so
// margins already respect a width that was typed but not applied. Otherwise the page's 8500 gives
// 8.5 inches or 215.9 mm, and a missing page gives 0.
double CPageSetup::GetPageWidth() {
  if (m_size.m_bInitialised && m_size.m_hWnd) return m_size.ReadEdit(kWidth);
  HWND page = m_pView ? m_pView->GetPageWindow() : nullptr;
  LONG v = page ? static_cast<LONG>(::SendMessageA(page, kMsgGetAttr, 257, 0)) : 0;
  return UnitsSpinEditManager::ConvertUnits(v * 0.001, UnitsSpinEditManager::kInches, DialogUnitOf(page));
}

// Works like GetPageWidth, and limits the top and bottom margins.
double CPageSetup::GetPageHeight() {
  if (m_size.m_bInitialised && m_size.m_hWnd) return m_size.ReadEdit(kHeight);
  HWND page = m_pView ? m_pView->GetPageWindow() : nullptr;
  LONG v = page ? static_cast<LONG>(::SendMessageA(page, kMsgGetAttr, 258, 0)) : 0;
  return UnitsSpinEditManager::ConvertUnits(v * 0.001, UnitsSpinEditManager::kInches, DialogUnitOf(page));
}
