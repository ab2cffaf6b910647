// The column operations' strings, pictures and dialog, registered with the
// program's module the first time one of them is needed.
#pragma once

#include "platform/afx/afx.h"
#include "platform/core/windef.h"

// String ids of the column operations.
enum : UINT {
  IDS_COL_SOURCE_X = 12157,  // the six roles of a three-in, three-out guru, to 12162
  IDS_MESH_TITLE = 12163,
  IDS_TERNARY_COLUMNS = 12164,
  IDS_TERNARY_TITLE = 12165,
  IDS_TERNARY_PERCENT = 12166,
  IDS_TERNARY_UNITARY = 12167,
  IDS_TERNARY_SCALE_TEXT = 12168,
  IDS_TERNARY_SCALE_PROMPT = 12169,
  IDS_TERNARY_NO_MEMORY = 12170,
  IDS_TERNARY_PROGRESS = 12171,
  IDS_TERNARY_NOT_WRITTEN = 12172,
  IDS_COL_PROMPT1 = 20187,
  IDS_COL_PROMPT2 = 20188,
  IDS_MESH_COLUMNS = 20198,
  IDS_TTEST_COLUMNS = 20199,
  IDS_TTEST_PAIRED_PAGE = 20201,
  IDS_TTEST_PAGE = 20202,
  IDS_TTEST_TITLE = 20203,
  IDS_MESH_CANCELED = 20228,
  IDS_MESH_NOT_MADE = 20229,
  IDS_AXIS_PLOT_TEXT = 40228,
  IDS_AXIS_KIND_TEXT = 40230,
  IDS_AXIS_PLOT_PAGE = 40239,
  IDS_AXIS_KIND_PAGE = 40241,
  IDS_AXIS_SIDE_PAGE = 40242,
  IDS_AXIS_TITLE = 40243,
  IDS_AXIS_X = 40250,
  IDS_AXIS_Y = 40251,
  IDS_BITMAP_NO_MEMORY = 40252,
  IDS_AXIS_REFUSED = 40253,
  IDS_AXIS_X_AXIS = 40256,
  IDS_AXIS_Y_AXIS = 40257,
  IDS_AXIS_NAME = 40266,
  IDS_AXIS_HIDE_QUESTION = 40269,
  IDS_MESH_UNDO = 51480,
  IDS_TERNARY_UNDO = 51481,
};

// The dialog template of Interpolate 3D Mesh.
constexpr UINT IDD_INTERPOLATE_MESH = 232;

// Registers the resources once.
void EnsureColumnOperationResources();
// A string of the column operations ("" when there is none).
CString ColumnString(UINT id);
// Shows a string of the column operations in a message box (always shown);
// the button chosen.
int ShowColumnMessage(HWND owner, UINT style, UINT id);
// A bitmap of the column operations, or null; recoloured to the button
// colours when asked (magenta face, white highlight, dark green shadow).
HBITMAP LoadColumnBitmap(UINT id, bool recolor);

class KDataView;

// The undo step of a column operation that writes through a view's data
// table: on a worksheet window every cell written until the step ends is
// undone at once under the operation's name; other views are told the name.
class KColumnUndoStep {
 public:
  KColumnUndoStep(KDataView* view, UINT textId);
  // With the text itself; a view with no worksheet window is told nothing.
  KColumnUndoStep(KDataView* view, const char* text);
  ~KColumnUndoStep();
  KColumnUndoStep(const KColumnUndoStep&) = delete;
  KColumnUndoStep& operator=(const KColumnUndoStep&) = delete;

 private:
  HWND m_hGrid = nullptr;
};
