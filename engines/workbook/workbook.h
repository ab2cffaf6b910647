// The workbook server: workbooks of worksheets of cells, served as embedded
// objects of the classes Excel.Sheet.5 and Excel.Sheet.8 and driven through
// their automation objects (Application, Workbook, Worksheets, Worksheet,
// Range).
//
// Ordinals: none. The server is reached only through the embedding layer
// (platform/ole/ole2.h) once RegisterWorkbookServer has registered its
// classes; the automation members are called by dispatch id.
//
// What a container gets:
// - OleCreate / OleLoad / OleCreateFromFile with either class id make an
//   object that answers IOleObject, IPersistStorage, IOleDocument,
//   IOleInPlaceObject, IOleInPlaceActiveObject, IOleCommandTarget,
//   IViewObject, IRunnableObject and IDispatch.
// - IDispatch of an Excel.Sheet.8 object is its Workbook; of an
//   Excel.Sheet.5 object its first Worksheet. Every member answers both a
//   property get and a method call, so the older calling forms work too.
// - The object saves a "Workbook" stream (the binary workbook format of the
//   newer class) for Excel.Sheet.8 and a "Book" stream (the older format)
//   for Excel.Sheet.5, and reads either (also from a workbook file).
// - Shown in place, the object's window is a grid of cells: the user selects
//   cells and types numbers and texts (Enter, Tab and the arrows move, F2
//   edits, Delete clears, the wheel and the scroll bars scroll). Every change
//   is reported to the advise sinks (OnViewChange) and the object is then not
//   up to date until saved.
#pragma once

#include <functional>

#include "platform/core/windef.h"

extern const CLSID CLSID_ExcelSheet5;  // {00020810-0000-0000-C000-000000000046}
extern const CLSID CLSID_ExcelSheet8;  // {00020820-0000-0000-C000-000000000046}

namespace workbook {

// Registers both classes (names, file recognition and class objects) once;
// later calls do nothing. Called at program start-up.
void RegisterWorkbookServer();
// Takes the class objects away again (tests).
void RevokeWorkbookServer();

// The window class of the in-place grid.
constexpr const char* kGridWindowClass = "VennoraWorkbookGrid";

// Called with every mouse message an in-place grid window receives, before
// the grid handles it (the view's column picking listens here); answering
// true eats the message. One observer for the process; null removes it.
using MouseObserver = std::function<bool(HWND grid, UINT message, WPARAM wParam, LPARAM lParam)>;
void SetMouseObserver(MouseObserver observer);

}  // namespace workbook
