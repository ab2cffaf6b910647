/*
 * Lets the user set up and run a data smoother for a curve or a surface. Opening the dialog turns
 * the request into a CSmoother, loads its input and fills the controls from settings kept per
 * dimension. Preview and OK first copy the controls into the smoother's settings through
 * ValidateDegree, then run it; a successful preview also goes into a history that Previous and
 * Next step through by restoring a state and running again. The options dialog edits the settings
 * of the same CSmoother, so its changes count from the next run on. Cancel undoes the output once
 * a run has been started.
 */
#include "wizards/smooth/CSmoothDlg.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/controls/commctrl.h"
#include "platform/core/winbase.h"
#include "wizards/gurus/KColWizGraphGuru.h"
#include "worksheet/KDataView.h"

// Defined elsewhere; call it through EnsureSmoothingResources, which keeps it to one call per
// process.
void RegisterSmoothingResources(HINSTANCE module);

// Both dialog constructors and SmoothString come through here, so the resources are registered
// before a template or a string is looked up.
void EnsureSmoothingResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSmoothingResources(GetModuleHandleA(nullptr));
}

CString SmoothString(UINT id) {
  EnsureSmoothingResources();
  CString text;
  text.LoadString(id);
  return text;
}

namespace {

// Upper end of the degree spin and of the check in ValidateDegree, whose message spells out the 10
// and has to change with it.
constexpr int kMaxDegree = 10;
// Spin positions 0 to 10 stand for proportions 0.0 to 1.0 in steps of 0.1.
constexpr int kMaxProportionPosition = 10;
// Help topics of the application's table.
constexpr int kHelpSmoothDialog = 45;
constexpr int kHelpSmoothOptions = 46;

// Each row holds a type, the string id of its name and the string id of its description. The row
// order is the combo box order, and the row number is what the history and the remembered settings
// store, so reordering changes what a stored number means.
const CSmoothDlg::Method kMethods[] = {
    {SMOOTH_NEGATIVE_EXPONENTIAL, 702, 708}, {SMOOTH_LOESS, 703, 709},         {SMOOTH_RUNNING_AVERAGE, 704, 710},
    {SMOOTH_RUNNING_MEDIAN, 705, 711},       {SMOOTH_BISQUARE, 707, 713},      {SMOOTH_INVERSE_SQUARE, 706, 712},
    {SMOOTH_INVERSE_DISTANCE, 714, 715},
};
// Curves use the first six rows only, which leaves out SMOOTH_INVERSE_DISTANCE; a new curve method
// therefore has to go before that row.
constexpr int kCurveMethods = 6;
constexpr int kSurfaceMethods = 7;

// What OK keeps for the next dialog of the same dimension, for the life of
// the process.
struct Remembered {
  // The proportion is kept beside its spin position because a typed value such as 0.25 falls
  // between two positions.
  int method, degreePosition, proportionPosition;
  double proportion;
  int rejectOutliers, curveIntervals, surfaceXIntervals, surfaceYIntervals, bandwidth, rawData;
};
// Curves come first, surfaces second. They differ only in the last two values: bandwidth 2
// (nearest) with raw data plotted for curves, bandwidth 1 (fixed) without raw data for surfaces.
const Remembered kInitial[2] = {{0, 1, 1, 0.1, 0, 100, 15, 15, 2, 1}, {0, 1, 1, 0.1, 0, 100, 15, 15, 1, 0}};
Remembered gRemembered[2] = {kInitial[0], kInitial[1]};

// Every dimension other than 3 counts as a curve, the same rule OnInitDialog applies to the
// request.
Remembered& RememberedFor(int dimension) { return gRemembered[dimension == 3 ? 1 : 0]; }

// Decides two things in UpdateMethodControls: whether the degree can be edited and whether outlier
// rejection is offered.
bool HasDegree(int32_t type) {
  return type == SMOOTH_NEGATIVE_EXPONENTIAL || type == SMOOTH_LOESS || type == SMOOTH_BISQUARE;
}

void ShowHelp(int topic) {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(WizardHelpContext(topic)), HELP_CONTEXT);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSmoothDlg, CDialog)
ON_CBN_SELCHANGE(CSmoothDlg::kMethod, &CSmoothDlg::OnMethodChange)
ON_BN_CLICKED(CSmoothDlg::kOptions, &CSmoothDlg::OnOptions)
ON_BN_CLICKED(CSmoothDlg::kPrevious, &CSmoothDlg::OnPrevious)
ON_BN_CLICKED(CSmoothDlg::kNext, &CSmoothDlg::OnNext)
ON_BN_CLICKED(CSmoothDlg::kPreview, &CSmoothDlg::OnPreview)
ON_BN_CLICKED(CSmoothDlg::kHelp, &CSmoothDlg::OnHelp)
ON_COMMAND(ID_HELP, &CSmoothDlg::OnHelp)
ON_NOTIFY(UDN_DELTAPOS, CSmoothDlg::kProportionSpin, &CSmoothDlg::OnProportionSpin)
ON_EN_CHANGE(CSmoothDlg::kProportion, &CSmoothDlg::OnProportionEdit)
END_MESSAGE_MAP()

CSmoothDlg::CSmoothDlg(const KSmoothRequest& r, CWnd* view)
    : CDialog(static_cast<UINT>(IDD), view), parentView(view), request(r) {
  EnsureSmoothingResources();
}

CSmoothDlg::~CSmoothDlg() = default;

// Puts back the start values for both dimensions. A dialog already open keeps its own values,
// since it copied them in OnInitDialog.
void CSmoothDlg::ResetRememberedSettings() {
  gRemembered[0] = kInitial[0];
  gRemembered[1] = kInitial[1];
}

BOOL CSmoothDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const int dimension = request.dimension == 3 ? 3 : 2;
  SetWindowText(SmoothString(dimension == 3 ? 720 : 719));
  // The table and its count must be set before SelectedType or UpdateMethodControls runs, as both
  // check the combo row against them.
  methodTable = kMethods;
  methodCount = dimension == 3 ? kSurfaceMethods : kCurveMethods;

  // A parent that is not a KDataView reaches the smoother as null.
  smoother = std::make_unique<CSmoother>(dynamic_cast<KDataView*>(parentView), this);
  CSmoother& s = *smoother;
  s.dimension = dimension;
  s.xColumn = request.x;
  s.yColumn = request.y;
  s.zColumn = request.z;
  s.predictedColumn = request.predicted;
  s.residualColumn = request.residual;
  s.xGridColumn = request.grid1;
  // The meaning of the grid columns shifts with the dimension: a surface uses grid1 and grid2 for
  // X and Y and grid3 for the result, while a curve has only an X grid and takes its result column
  // from grid2.
  if (dimension == 3) {
    s.yGridColumn = request.grid2;
    s.smoothedColumn = request.grid3;
  } else {
    s.smoothedColumn = request.grid2;
  }
  s.wantGrid = request.wantGrid;
  s.wantResiduals = request.wantResiduals;
  s.currentPageView = request.pageView;
  s.currentGraph = request.currentGraph;
  s.plotOptions = (request.createNewGraph ? kSmoothCreateGraph : 0) | (request.plotToCurrentGraph ? kSmoothAddToGraph : 0);
  // Without input the dialog closes at once, before any control is filled.
  if (!s.LoadInput()) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // Options and preview are offered only when a grid is wanted; OK stays available for a run
  // without one.
  if (!s.wantGrid) {
    GetDlgItem(kOptions)->EnableWindow(FALSE);
    GetDlgItem(kPreview)->EnableWindow(FALSE);
  }

  const Remembered& r = RememberedFor(dimension);
  for (int i = 0; i < methodCount; ++i)
    SendDlgItemMessage(kMethod, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(SmoothString(methodTable[i].name))));
  // A remembered row beyond the current list falls back to the first method.
  SendDlgItemMessage(kMethod, CB_SETCURSEL, static_cast<WPARAM>(r.method < methodCount ? r.method : 0));
  SendDlgItemMessage(kDegreeSpin, UDM_SETRANGE32, 1, kMaxDegree);
  SendDlgItemMessage(kProportionSpin, UDM_SETRANGE32, 0, kMaxProportionPosition);
  // Reads the selected row back from the combo box, so it has to follow the selection above.
  UpdateMethodControls();

  SendDlgItemMessage(kDegreeSpin, UDM_SETPOS32, 0, r.degreePosition);
  SetDlgItemText(kDegree, std::to_string(r.degreePosition).c_str());
  SendDlgItemMessage(kProportionSpin, UDM_SETPOS32, 0, r.proportionPosition);
  SetProportionText("%.3f", r.proportion);
  CheckDlgButton(kRejectOutliers, r.rejectOutliers ? BST_CHECKED : BST_UNCHECKED);
  // These values have no control in this dialog; they go straight to the smoother, where the
  // options dialog shows and changes them.
  s.settings->XIntervals = r.curveIntervals;
  s.settings->SurfaceXIntervals = r.surfaceXIntervals;
  s.settings->SurfaceYIntervals = r.surfaceYIntervals;
  s.settings->Bandwidth = r.bandwidth;
  s.plotRawData = r.rawData;

  s.settings->Type = SelectedType();
  // Loess works with nearest neighbours only, so a remembered fixed bandwidth is overridden here.
  // The options dialog disables the fixed choice for the same method.
  if (s.settings->Type == SMOOTH_LOESS) s.settings->Bandwidth = SMOOTH_BANDWIDTH_NEAREST_NEIGHBOURS;
  // Curves or surfaces added to an existing graph come without the raw data; the options dialog
  // locks the check box in that case.
  if (s.plotOptions & kSmoothAddToGraph) s.plotRawData = 0;

  SendDlgItemMessage(kProgress, PBM_SETSTEP, 1, 0);
  ResetProgress();
  // Previous and Next wait for a history of previews, Stop for a running smoother.
  GetDlgItem(kPrevious)->EnableWindow(FALSE);
  GetDlgItem(kNext)->EnableWindow(FALSE);
  GetDlgItem(kStop)->EnableWindow(FALSE);
  return TRUE;
}

// Gives -1 when no row is selected, a value for which HasDegree is false.
int32_t CSmoothDlg::SelectedType() {
  const int row = static_cast<int>(SendDlgItemMessage(kMethod, CB_GETCURSEL));
  return row >= 0 && row < methodCount ? methodTable[row].type : -1;
}

// Inverse distance borrows the degree field for its exponent, so the label changes and the field
// stays enabled, but outlier rejection does not apply to it.
void CSmoothDlg::UpdateMethodControls() {
  const int32_t type = SelectedType();
  SetDlgItemText(kDegreeLabel, type == SMOOTH_INVERSE_DISTANCE ? "Exponent" : "Polynomial Degree");
  const BOOL degree = HasDegree(type) || type == SMOOTH_INVERSE_DISTANCE;
  GetDlgItem(kDegree)->EnableWindow(degree);
  GetDlgItem(kDegreeSpin)->EnableWindow(degree);
  GetDlgItem(kRejectOutliers)->EnableWindow(HasDegree(type));
  const int row = static_cast<int>(SendDlgItemMessage(kMethod, CB_GETCURSEL));
  CString description;
  if (row >= 0 && row < methodCount) description = SmoothString(methodTable[row].description);
  std::string text(description);
  // The description shown is cut to 255 characters.
  if (text.size() > 255) text.resize(255);
  SetDlgItemText(kDescription, text.c_str());
}

// A change of method also resets the bandwidth: nearest neighbours for Loess and for all curves,
// fixed width for the other surface methods. A choice made earlier in the options dialog is
// replaced. Selecting a row by message sends no change notification, which is why RestoreState
// calls this itself.
void CSmoothDlg::OnMethodChange() {
  const int32_t type = SelectedType();
  if (smoother) {
    smoother->settings->Bandwidth = type == SMOOTH_LOESS || smoother->dimension == 2
                                        ? SMOOTH_BANDWIDTH_NEAREST_NEIGHBOURS
                                        : SMOOTH_BANDWIDTH_FIXED_WIDTH;
    smoother->settings->Type = type;
  }
  UpdateMethodControls();
}

void CSmoothDlg::SetProportionText(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  // Setting the text of an edit control raises its change notification at once; the flag makes
  // OnProportionEdit ignore text written by the program.
  settingText = true;
  SetDlgItemText(kProportion, text);
  settingText = false;
}

void CSmoothDlg::Message(const char* text, int focus) {
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  if (CWnd* control = GetDlgItem(focus)) GotoDlgCtrl(control);
}

// The whole text must be one number from 0 to 1, with white space allowed around it. The result is
// written only on success; otherwise the user has been told and the focus is back on the field.
bool CSmoothDlg::ReadProportion(double* value) {
  CString text;
  GetDlgItemText(kProportion, text);
  const char* start = text;
  while (*start && std::isspace(static_cast<unsigned char>(*start))) ++start;
  if (!*start) {
    Message("The sampling proportion is missing.", kProportion);
    return false;
  }
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  if (end == start || *end) {
    Message("Invalid character in sampling proportion.", kProportion);
    return false;
  }
  // Written as a negated range test so that a NaN, which strtod accepts as text, is refused too.
  if (!(v >= 0 && v <= 1)) {
    Message("The sampling proportion must be between 0 and 1.", kProportion);
    return false;
  }
  *value = v;
  return true;
}

// Does more than its name says: it checks degree and proportion and then copies degree,
// proportion, method and outlier choice into the smoother's settings. Nothing is copied unless
// both numbers are valid. Each run in this dialog depends on it having been called just before.
bool CSmoothDlg::ValidateDegree() {
  CString text;
  GetDlgItemText(kDegree, text);
  char* end = nullptr;
  const long degree = std::strtol(text, &end, 10);
  // Leading blanks pass because strtol skips them, but anything after the digits fails: "3.5"
  // stops at the point and is refused.
  const bool number = end != static_cast<const char*>(text) && *end == 0;
  if (!number || degree < 1 || degree > kMaxDegree) {
    Message("The polynomial degree must be an integer between 1 and 10.", kDegree);
    return false;
  }
  // Brings a typed degree into the spin, because CurrentState stores the spin position and not the
  // text.
  SendDlgItemMessage(kDegreeSpin, UDM_SETPOS32, 0, degree);
  double proportion = 0;
  if (!ReadProportion(&proportion)) return false;
  SmootherSettings& s = *smoother->settings;
  s.Degree = static_cast<int32_t>(degree);
  s.Proportion = proportion;
  s.Type = SelectedType();
  s.OutlierRejection = IsDlgButtonChecked(kRejectOutliers) == BST_CHECKED ? 1 : 0;
  return true;
}

// The notification arrives before the spin moves, and a result of 1 stops the move. From position
// 3 with a delta of 1 the text becomes 0.4; from 10 the same step would give 11 and is refused.
void CSmoothDlg::OnProportionSpin(NMHDR* header, LRESULT* result) {
  const auto* change = reinterpret_cast<NMUPDOWN*>(header);
  const int position = change->iPos + change->iDelta;
  if (position < 0 || position > kMaxProportionPosition) {
    *result = 1;
    return;
  }
  SetProportionText("%.1f", position * 0.1);
  *result = 0;
}

// Looks only at the character before the caret, the one just typed, and warns without removing it.
// Whether the text is usable is decided later by ReadProportion.
void CSmoothDlg::OnProportionEdit() {
  if (settingText) return;
  CString text;
  GetDlgItemText(kProportion, text);
  DWORD start = 0, end = 0;
  SendDlgItemMessage(kProportion, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::string value(text);
  // With the caret at the start there is no character before it, and an offset past the text must
  // not be used as an index.
  if (end == 0 || end > value.size()) return;
  const char c = value[end - 1];
  if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') AfxMessageBox("Invalid character.", MB_OK | MB_ICONEXCLAMATION);
}

// Taken after a successful run, so the proportion comes from the settings that run used. The four
// grid limits are stored as X minimum, X maximum, Y minimum, Y maximum, and RestoreState reads
// them in that order.
CSmoothDlg::CONTROL_SETTINGS CSmoothDlg::CurrentState() {
  CONTROL_SETTINGS state;
  const SmootherSettings& s = *smoother->settings;
  state.methodSelection = static_cast<int32_t>(SendDlgItemMessage(kMethod, CB_GETCURSEL));
  state.proportionPosition = static_cast<int32_t>(SendDlgItemMessage(kProportionSpin, UDM_GETPOS32));
  state.proportion = s.Proportion;
  state.degreePosition = static_cast<int32_t>(SendDlgItemMessage(kDegreeSpin, UDM_GETPOS32));
  state.rejectOutliers = IsDlgButtonChecked(kRejectOutliers) == BST_CHECKED ? 1 : 0;
  state.gridRange[0] = s.XGridMin;
  state.gridRange[1] = s.XGridMax;
  state.gridRange[2] = s.YGridMin;
  state.gridRange[3] = s.YGridMax;
  state.curveIntervals = s.XIntervals;
  state.surfaceXIntervals = s.SurfaceXIntervals;
  state.surfaceYIntervals = s.SurfaceYIntervals;
  state.bandwidth = s.Bandwidth;
  state.rawData = smoother->plotRawData;
  return state;
}

// Puts a stored state into the controls and the option settings. Degree, proportion and outlier
// choice reach the smoother only through the ValidateDegree call that OnPrevious and OnNext make
// afterwards.
void CSmoothDlg::RestoreState(const CONTROL_SETTINGS& state) {
  SmootherSettings& s = *smoother->settings;
  SendDlgItemMessage(kMethod, CB_SETCURSEL, static_cast<WPARAM>(state.methodSelection));
  SendDlgItemMessage(kProportionSpin, UDM_SETPOS32, 0, state.proportionPosition);
  SetProportionText("%.3f", state.proportion);
  SendDlgItemMessage(kDegreeSpin, UDM_SETPOS32, 0, state.degreePosition);
  SetDlgItemText(kDegree, std::to_string(state.degreePosition).c_str());
  CheckDlgButton(kRejectOutliers, state.rejectOutliers ? BST_CHECKED : BST_UNCHECKED);
  s.XGridMin = state.gridRange[0];
  s.XGridMax = state.gridRange[1];
  s.YGridMin = state.gridRange[2];
  s.YGridMax = state.gridRange[3];
  s.XIntervals = state.curveIntervals;
  s.SurfaceXIntervals = state.surfaceXIntervals;
  s.SurfaceYIntervals = state.surfaceYIntervals;
  smoother->plotRawData = state.rawData;
  // The method's controls follow the restored method; the bandwidth stays
  // the one previewed, so the run shows that preview again.
  OnMethodChange();
  s.Bandwidth = state.bandwidth;
}

// Index 0 is the newest preview and higher indexes are older. With three entries, position 0
// allows only Previous, position 1 both, and position 2 only Next.
void CSmoothDlg::ShowHistoryButtons() {
  const int count = static_cast<int>(history.size());
  GetDlgItem(kPrevious)->EnableWindow(historyPosition + 1 < count);
  GetDlgItem(kNext)->EnableWindow(historyPosition > 0);
}

void CSmoothDlg::ResetProgress() { SendDlgItemMessage(kProgress, PBM_SETPOS, 0, 0); }

int CSmoothDlg::RunSmoother() {
  GetDlgItem(kStop)->EnableWindow(TRUE);
  // Set before the run so that OnCancel undoes a run that failed or was stopped as well.
  ran = true;
  const int ok = smoother->Run();
  GetDlgItem(kStop)->EnableWindow(FALSE);
  ResetProgress();
  return ok;
}

// Only a successful run enters the history. It goes to the front and becomes the current position,
// even if the user had stepped back; the older entries stay behind it.
void CSmoothDlg::OnPreview() {
  if (!smoother || !ValidateDegree()) return;
  if (RunSmoother()) {
    history.insert(history.begin(), CurrentState());
    historyPosition = 0;
  }
  if (history.size() > 1) {
    GetDlgItem(kPrevious)->EnableWindow(TRUE);
    GetDlgItem(kNext)->EnableWindow(FALSE);
  }
}

// Steps to an older preview and computes it again, since the history holds settings and no
// results. This run adds no entry to the history.
void CSmoothDlg::OnPrevious() {
  if (!smoother || historyPosition + 1 >= static_cast<int>(history.size())) return;
  ++historyPosition;
  RestoreState(history[static_cast<size_t>(historyPosition)]);
  ShowHistoryButtons();
  if (ValidateDegree()) RunSmoother();
}

// The reverse of OnPrevious: moves toward index 0, the newest preview.
void CSmoothDlg::OnNext() {
  if (!smoother || historyPosition <= 0 || history.empty()) return;
  --historyPosition;
  RestoreState(history[static_cast<size_t>(historyPosition)]);
  ShowHistoryButtons();
  if (ValidateDegree()) RunSmoother();
}

void CSmoothDlg::OnOK() {
  if (!smoother) return;
  double proportion = 0;
  if (!ReadProportion(&proportion)) return;
  // Stores the choices in the slot of this dimension, so curves and surfaces do not affect each
  // other's defaults.
  Remembered& r = RememberedFor(smoother->dimension);
  r.method = static_cast<int>(SendDlgItemMessage(kMethod, CB_GETCURSEL));
  r.degreePosition = static_cast<int>(SendDlgItemMessage(kDegreeSpin, UDM_GETPOS32));
  r.proportionPosition = static_cast<int>(SendDlgItemMessage(kProportionSpin, UDM_GETPOS32));
  r.proportion = proportion;
  r.rejectOutliers = IsDlgButtonChecked(kRejectOutliers) == BST_CHECKED ? 1 : 0;
  r.curveIntervals = smoother->settings->XIntervals;
  r.surfaceXIntervals = smoother->settings->SurfaceXIntervals;
  r.surfaceYIntervals = smoother->settings->SurfaceYIntervals;
  r.bandwidth = smoother->settings->Bandwidth;
  r.rawData = smoother->plotRawData;
  if (!ValidateDegree()) return;
  // Raised only after validation has passed, and before the run that reads it. The dialog closes
  // only if that run succeeds.
  smoother->finalRun = 1;
  if (RunSmoother()) EndDialog(IDOK);
}

void CSmoothDlg::OnCancel() {
  // Also after a stopped or failed run: it emptied the grid columns.
  if (smoother && (!history.empty() || ran)) smoother->UndoPreview();
  EndDialog(IDCANCEL);
}

// No run starts here and the dialog result is not needed, because the options are written directly
// into the smoother.
void CSmoothDlg::OnOptions() {
  if (!smoother) return;
  CSmoothOptions options(smoother.get(), smoother->dimension, this);
  options.DoModal();
}

void CSmoothDlg::OnHelp() { ShowHelp(kHelpSmoothDialog); }

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSmoothOptions, CDialog)
ON_NOTIFY(UDN_DELTAPOS, CSmoothOptions::kXSpin, &CSmoothOptions::OnXSpin)
ON_NOTIFY(UDN_DELTAPOS, CSmoothOptions::kYSpin, &CSmoothOptions::OnYSpin)
ON_BN_CLICKED(CSmoothOptions::kHelp, &CSmoothOptions::OnHelp)
ON_COMMAND(ID_HELP, &CSmoothOptions::OnHelp)
END_MESSAGE_MAP()

CSmoothOptions::CSmoothOptions(CSmoother* s, int d, CWnd* parent)
    : CDialog(static_cast<UINT>(IDD), parent), smoother(s), dimension(d) {
  EnsureSmoothingResources();
}

BOOL CSmoothOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!smoother || !smoother->settings) {
    AfxMessageBox("Unable to initialize data", MB_OK | MB_ICONEXCLAMATION);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  const SmootherSettings& s = *smoother->settings;
  SetWindowText(dimension == 3 ? "Smoothed Surface Options" : "Smoothed Curve Options");
  auto show = [this](int id, const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    SetDlgItemText(id, text);
  };
  show(kXMin, "%f", s.XGridMin);
  show(kXMax, "%f", s.XGridMax);
  show(kYMin, "%f", s.YGridMin);
  show(kYMax, "%f", s.YGridMax);
  // Curves and surfaces keep separate X interval counts in the settings; OnOK writes back to the
  // same one.
  const int xCount = dimension == 3 ? s.SurfaceXIntervals : s.XIntervals;
  SetDlgItemText(kXIntervals, std::to_string(xCount).c_str());
  SetDlgItemText(kYIntervals, std::to_string(s.SurfaceYIntervals).c_str());
  if (dimension == 3) {
    // The limit grows with the current count so that the count lies inside the spin's range: 15
    // gives a limit of 30, while 50 gives 50. Larger counts can still be typed.
    xUpper = std::max(s.SurfaceXIntervals, 30);
    yUpper = std::max(s.SurfaceYIntervals, 30);
    SendDlgItemMessage(kYSpin, UDM_SETRANGE32, 1, yUpper);
    SendDlgItemMessage(kYSpin, UDM_SETPOS32, 0, s.SurfaceYIntervals);
  } else {
    for (int id : {kYMin, kYMax, kYIntervals, kYSpin}) GetDlgItem(id)->EnableWindow(FALSE);
    xUpper = std::max(s.XIntervals, 100);
  }
  SendDlgItemMessage(kXSpin, UDM_SETRANGE32, 1, xUpper);
  SendDlgItemMessage(kXSpin, UDM_SETPOS32, 0, xCount);
  // Spins that follow an edit show nothing of their own: put the texts back.
  SetDlgItemText(kXIntervals, std::to_string(xCount).c_str());
  SetDlgItemText(kYIntervals, std::to_string(s.SurfaceYIntervals).c_str());
  // Relies on kNearest being the id right after kFixed: bandwidth 1 selects kFixed and 2 selects
  // the next one. Values outside 1 to 2 are pulled to the nearer end.
  CheckRadioButton(kFixed, kNearest, kFixed - 1 + std::clamp(s.Bandwidth, 1, 2));
  CheckDlgButton(kRawData, smoother->plotRawData ? BST_CHECKED : BST_UNCHECKED);
  if (smoother->plotOptions & kSmoothAddToGraph) GetDlgItem(kRawData)->EnableWindow(FALSE);
  if (s.Type == SMOOTH_LOESS) GetDlgItem(kFixed)->EnableWindow(FALSE);
  return TRUE;
}

// Shared by both spins. Position 0 is refused because a grid needs at least one interval, and with
// a limit of 30 a step to 31 is refused as well.
void CSmoothOptions::Spin(NMHDR* header, LRESULT* result, int edit, int upper) {
  const auto* change = reinterpret_cast<NMUPDOWN*>(header);
  const int position = change->iPos + change->iDelta;
  if (position < 1 || position > upper) {
    *result = 1;
    return;
  }
  SetDlgItemText(edit, std::to_string(position).c_str());
  *result = 0;
}

void CSmoothOptions::OnXSpin(NMHDR* header, LRESULT* result) { Spin(header, result, kXIntervals, xUpper); }
void CSmoothOptions::OnYSpin(NMHDR* header, LRESULT* result) { Spin(header, result, kYIntervals, yUpper); }

// Blank text counts as 0 and succeeds, so a blank limit means 0 while a blank interval count is
// turned down later by the test for at least 1.
bool CSmoothOptions::Number(int id, double& value) {
  CString text;
  GetDlgItemText(id, text);
  const char* start = text;
  while (*start && std::isspace(static_cast<unsigned char>(*start))) ++start;
  char* end = const_cast<char*>(start);
  value = *start ? std::strtod(start, &end) : 0.0;
  while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  // "2,5" is not 2.
  if (*start && (end == start || *end)) {
    AfxMessageBox("Enter a number.", MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(GetDlgItem(id));
    return false;
  }
  return true;
}

void CSmoothOptions::OnOK() {
  SmootherSettings& s = *smoother->settings;
  const char* rangeMessage = "The range minimum must be less than the range maximum.";
  const char* intervalMessage = "The number of grid intervals must be greater than or equal to one.";
  double xMin = 0, xMax = 0;
  if (!Number(kXMin, xMin) || !Number(kXMax, xMax)) return;
  // Equal limits are refused too, since the range would have no width.
  if (!(xMax > xMin)) {
    AfxMessageBox(rangeMessage, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(GetDlgItem(kXMin));
    return;
  }
  s.XGridMin = xMin;
  s.XGridMax = xMax;
  double yMin = 0, yMax = 0;
  if (!Number(kYMin, yMin) || !Number(kYMax, yMax)) return;
  // For curves the Y fields are disabled and their order does not matter, though they are still
  // read as numbers above.
  if (dimension == 3 && !(yMax > yMin)) {
    AfxMessageBox(rangeMessage, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(GetDlgItem(kYMin));
    return;
  }
  s.YGridMin = yMin;
  s.YGridMax = yMax;
  // -1: not a number (already told).
  auto count = [this](int id) {
    double v = 0;
    if (!Number(id, v)) return -1;
    // Fractions are cut, so 12.7 gives 12. Anything below 1 or too large for a 32-bit integer
    // gives 0, which the callers report; testing before the cast keeps the conversion defined.
    return v >= 1 && v < 2147483647.0 ? static_cast<int32_t>(v) : 0;
  };
  const int32_t xCount = count(kXIntervals);
  // The user has already been told by Number, so no second message follows.
  if (xCount < 0) return;
  if (xCount < 1) {
    AfxMessageBox(intervalMessage, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(GetDlgItem(kXIntervals));
    return;
  }
  if (dimension == 3) {
    s.SurfaceXIntervals = xCount;
    const int32_t yCount = count(kYIntervals);
    if (yCount < 0) return;
    if (yCount < 1) {
      AfxMessageBox(intervalMessage, MB_OK | MB_ICONEXCLAMATION);
      GotoDlgCtrl(GetDlgItem(kYIntervals));
      return;
    }
    s.SurfaceYIntervals = yCount;
  } else {
    s.XIntervals = xCount;
  }
  // Uses the same coding as the radio buttons in OnInitDialog: 2 for nearest, 1 for fixed.
  s.Bandwidth = IsDlgButtonChecked(kNearest) == BST_CHECKED ? 2 : 1;
  smoother->plotRawData = IsDlgButtonChecked(kRawData) == BST_CHECKED ? 1 : 0;
  EndDialog(IDOK);
}

void CSmoothOptions::OnHelp() { ShowHelp(kHelpSmoothOptions); }
