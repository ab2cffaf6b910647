// The Smooth Data dialog: chooses the smoothing method and its parameters,
// previews the smoothed result, keeps a history of the previewed settings
// and on OK runs the final smoothing through a CSmoother. Its Options button
// opens CSmoothOptions for the grid range, the grid intervals, the bandwidth
// method and the raw-data plot.
#pragma once

#include <memory>
#include <vector>

#include "platform/afx/afxwin.h"
#include "wizards/smooth/CSmoother.h"

class KColWizSmoothGuru;
class KPageClientItemView;

// What the smoothing wizard hands the dialog: the dimension, the columns
// (worksheet column codes, -1 for none) and the plot choices.
struct KSmoothRequest {
  int dimension = 2;
  int wantResiduals = 0;
  int wantGrid = 0;  // "Plot Results"
  LONG x = kSmoothNoColumn, y = kSmoothNoColumn, z = kSmoothNoColumn;
  LONG predicted = kSmoothNoColumn, residual = kSmoothNoColumn;
  // The x grid, then the smoothed y (curve) or the y grid and the smoothed z
  // (surface).
  LONG grid1 = kSmoothNoColumn, grid2 = kSmoothNoColumn, grid3 = kSmoothNoColumn;
  KPageClientItemView* pageView = nullptr;
  PAGEHANDLE currentGraph = 0;
  int plotToCurrentGraph = 0;
  int createNewGraph = 1;
};

// Registers the smoothing texts and dialogs with the program (once).
void EnsureSmoothingResources();
CString SmoothString(UINT id);

class CSmoothDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  enum { IDD = 701 };
  enum : int {
    kMethod = 1347,
    kDescription = 1354,
    kDegreeLabel = 1373,
    kDegree = 1367,
    kDegreeSpin = 1368,
    kProportion = 1348,
    kProportionSpin = 1349,
    kRejectOutliers = 1351,
    kOptions = 1345,
    kPreview = 1369,
    kPrevious = 1365,
    kNext = 1366,
    kStop = kSmoothStopButtonId,
    kProgress = kSmoothProgressBarId,
    kHelp = 1353,
  };

  struct CONTROL_SETTINGS {
    int32_t methodSelection = 0;
    int32_t proportionPosition = 0;
    double proportion = 0;
    int32_t degreePosition = 1;
    int32_t rejectOutliers = 0;
    double gridRange[4] = {};  // XGridMin, XGridMax, YGridMin, YGridMax
    int32_t curveIntervals = 100;
    int32_t surfaceXIntervals = 15;
    int32_t surfaceYIntervals = 15;
    int32_t bandwidth = 1;
    int32_t rawData = 0;
  };
  struct Method {
    int32_t type;
    UINT name;
    UINT description;
  };

  CSmoothDlg(KColWizSmoothGuru* guru, CWnd* parentView);
  CSmoothDlg(const KSmoothRequest& request, CWnd* parentView);
  ~CSmoothDlg() override;

  CSmoother* GetSmoother() { return smoother.get(); }
  const std::vector<CONTROL_SETTINGS>& GetHistory() const { return history; }
  int GetHistoryPosition() const { return historyPosition; }
  // Forgets the settings remembered by OK (for a fresh start).
  static void ResetRememberedSettings();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  void OnMethodChange();
  void OnOptions();
  void OnPrevious();
  void OnNext();
  void OnPreview();
  void OnHelp();
  void OnProportionSpin(NMHDR* header, LRESULT* result);
  void OnProportionEdit();

  // Reads the degree and the proportion into the smoother; false (after a
  // message) when one of them is not right.
  bool ValidateDegree();
  bool ReadProportion(double* value);
  void UpdateMethodControls();
  int32_t SelectedType();
  void SetProportionText(const char* format, double value);
  CONTROL_SETTINGS CurrentState();
  void RestoreState(const CONTROL_SETTINGS& state);
  void ShowHistoryButtons();
  // Runs the smoother with the stop button enabled; the progress bar is reset
  // afterwards unless `keepProgress`.
  int RunSmoother();
  void ResetProgress();
  void Message(const char* text, int focus);

  CWnd* parentView = nullptr;
  KColWizSmoothGuru* guru = nullptr;
  std::unique_ptr<CSmoother> smoother;
  const Method* methodTable = nullptr;
  int methodCount = 0;
  std::vector<CONTROL_SETTINGS> history;  // newest first
  bool ran = false;                       // a run began (its grid columns were emptied)
  int historyPosition = 0;
  KSmoothRequest request;
  bool settingText = false;
};

class CSmoothOptions : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  enum { IDD = 700 };
  enum : int {
    kXMin = 1356,
    kXMax = 1358,
    kXIntervals = 1359,
    kXSpin = 1362,
    kYMin = 1357,
    kYMax = 1360,
    kYIntervals = 1361,
    kYSpin = 1363,
    kFixed = 1317,
    kNearest = 1318,
    kRawData = 1424,
    kHelp = 1355,
  };
  CSmoothOptions(CSmoother* smoother, int dimension, CWnd* parent);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnXSpin(NMHDR* header, LRESULT* result);
  void OnYSpin(NMHDR* header, LRESULT* result);
  void OnHelp();
  void Spin(NMHDR* header, LRESULT* result, int edit, int upper);
  // The edit's number; an empty edit is 0. Text that is not a number is
  // refused with a message, the edit taking the focus.
  bool Number(int id, double& value);

  CSmoother* smoother = nullptr;
  int xUpper = 1, yUpper = 1;
  int dimension = 2;
};
