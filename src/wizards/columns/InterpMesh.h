// 3D mesh interpolation: scattered XYZ triplets in three worksheet columns
// become a regular X by Y grid of nodes, written as three columns (X, Y and Z
// of every node), Z being the mean of the data's Z weighted by the inverse of
// the distance to the power w. InterpMesh is the dialog that asks for the
// grid and runs the interpolation with a progress bar and Cancel.
#pragma once

#include "platform/afx/afxcmn.h"
#include "platform/afx/afxwin.h"

class KCellValue;
class KColWizThreeInAndOutGuru;
class KDataTable;
class KDataView;

// Interpolates an nx by ny grid over [xMin, xMax] x [yMin, yMax] (nodes X
// outer, Y inner: row i * ny + j) and writes its X, Y and Z from row 0 into
// the destination columns of the output table (the input table when null).
// Refuses (0, nothing written) fewer than 2 nodes either way, a grid with
// more rows than the table can hold, a destination column past its last, no
// input table, too little memory, or destination cells the table will not
// take. The cancel flag set while it runs (Cancel of the dialog), or the
// program quitting, stops it at the next node: the nodes done so far are
// written and the result is 0. The view names the undo step. The worksheet
// may be closed while messages are dispatched (a macro's run): when the
// watched window (the view's when none is given) is gone, the run stops and
// answers 0 without touching the tables again.
int InterpolateMesh(LONG nx, LONG ny, double xMin, double xMax, double yMin, double yMax, double w, LONG sourceX,
                    LONG sourceY, LONG sourceZ, LONG destX, LONG destY, LONG destZ, KDataTable* input,
                    KDataTable* output, CProgressCtrl* progress, int* cancel, KDataView* view, HWND watch = nullptr);

// The Z of the node (x, y) over the first n points: a point on the node
// gives its own Z; otherwise the weighted mean (not a number without a usable
// point). Points whose X, Y or Z cell holds no number are left out. Pending
// window messages are dispatched every ten points; false (no result) when
// the program is asked to quit meanwhile, which sets the cancel flag.
bool InterpolateMeshNode(double x, double y, LONG n, double* result, double w, const KCellValue* xs,
                         const KCellValue* ys, const KCellValue* zs, int* cancel);

// The largest (smallest) finite number in the column, 0 when it holds none
// or cannot be read.
double ColumnMaximum(KDataTable* table, LONG column);
double ColumnMinimum(KDataTable* table, LONG column);

class InterpMesh : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT IDD = 232;
  enum : int {
    kProgress = 1213,
    kYSpin = 1015,
    kYIntervals = 1014,
    kXSpin = 1012,
    kXIntervals = 1011,
    kWeightSpin = 1017,
    kWeight = 1016,
    kXMaximum = 1009,
    kXMinimum = 1008,
    kYMaximum = 1013,
    kYMinimum = 1010,
  };

  // Every text empty.
  explicit InterpMesh(CWnd* parent);
  // The guru's picked columns over the view's data table; the X and Y ranges
  // start at those of the source X and Y columns.
  InterpMesh(KColWizThreeInAndOutGuru* guru, KDataView* view);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;
  void OnCancel() override;
  // Interpolates with the dialog's values and records the statement; the
  // result of InterpolateMesh.
  int RunInterpolation();

  CProgressCtrl m_progress;
  CSpinButtonCtrl m_spinY, m_spinX, m_spinWeight;
  CString m_strXIntervals, m_strXMaximum, m_strXMinimum, m_strYIntervals, m_strYMaximum, m_strYMinimum, m_strWeight;
  UDACCEL m_accel{1, 1};
  KColWizThreeInAndOutGuru* m_pGuru = nullptr;
  KDataView* m_pView = nullptr;
  KDataTable* m_pTable = nullptr;
  int m_bCancel = 0;
  int m_bRunning = 0;

 private:
  void EnableInputs(BOOL enable);
};
