/*
 * Loads texts and bitmaps for the column operations and brackets grid changes into one undo step.
 * Strings and bitmaps both pass through a one-time registration, which has to come before the
 * first load. The undo step opens in the constructor and closes in the destructor, so its scope
 * decides what it covers.
 */
#include "wizards/columns/ColumnStrings.h"

#include "engines/grid/gridwnd.h"
#include "foundation/Bitmaps.h"
#include "foundation/MessageBox.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"
#include "worksheet/KDataView.h"

void RegisterColumnOperationResources(HINSTANCE module);

void EnsureColumnOperationResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterColumnOperationResources(GetModuleHandleA(nullptr));
}

CString ColumnString(UINT id) {
  EnsureColumnOperationResources();
  CString text;
  text.LoadString(id);
  return text;
}

int ShowColumnMessage(HWND owner, UINT style, UINT id) {
  // The text goes in through "%s", so a percent sign in it is not read as a format.
  return ShowMessageBox(owner, nullptr, kPromptAlways, style, kHelpTopicKeep, "%s", ColumnString(id).GetString());
}

HBITMAP LoadColumnBitmap(UINT id, bool recolor) {
  EnsureColumnOperationResources();
  HBITMAP bitmap = ::LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id));
  // A bitmap that cannot be recoloured is deleted and null returned; otherwise the caller receives
  // the handle.
  if (bitmap && recolor && !RecolorToolbarBitmap(bitmap)) {
    ::DeleteObject(bitmap);
    bitmap = nullptr;
  }
  return bitmap;
}

KColumnUndoStep::KColumnUndoStep(KDataView* view, UINT textId) : KColumnUndoStep(view, ColumnString(textId)) {
  // Without an open grid step, the view gets the undo text by id instead.
  if (view && !m_hGrid) view->SetUndoText(textId);
}

KColumnUndoStep::KColumnUndoStep(KDataView* view, const char* text) {
  if (!view) return;
  HWND grid = view->GetGridWindow();
  if (grid && ::IsWindow(grid) && GridBeginUndoStep(grid, text) == GRID_OK) m_hGrid = grid;
}

KColumnUndoStep::~KColumnUndoStep() {
  // The window is tested again because it may have been destroyed since the step began.
  if (m_hGrid && ::IsWindow(m_hGrid)) GridEndUndoStep(m_hGrid);
}
