// Top, Left, Height and Width of an item's frame: a child frame (in the main
// window's client area) answers its place there, and is put there.
#include <gtest/gtest.h>

#include "automation/AutoObjects.h"
#include "platform/afx/afxwin.h"
#include "platform/oleaut/dispatch.h"

namespace {

using automation::FrameEdge;
using automation::FrameGeometry;
using automation::kHeight;
using automation::kLeft;
using automation::kTop;
using automation::kWidth;

// The call carries no value, so FrameGeometry answers the edge into result, as a VT_I4.
LONG Read(CWnd* frame, FrameEdge edge, bool screen) {
  platform::DispatchCall call;
  VARIANT result{};
  FrameGeometry(frame, edge, screen, call, &result);
  EXPECT_EQ(result.vt, VT_I4);
  return result.lVal;
}

// Here call.value points at a variant, which makes the same function move the frame; v has to live
// until it returns.
void Write(CWnd* frame, FrameEdge edge, LONG value) {
  platform::DispatchCall call;
  VARIANT v{};
  v.vt = VT_I4;
  v.lVal = value;
  call.value = &v;
  VARIANT result{};
  FrameGeometry(frame, edge, false, call, &result);
}

TEST(AutomationGeometry, AChildFrameAnswersAndTakesItsPlaceInItsParent) {
  // A class name registers once per process, so the static keeps the first result if the test is
  // repeated.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "GeometryTestWindow";
    return RegisterClassA(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND top = CreateWindowExA(0, "GeometryTestWindow", "", WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME, 40, 30, 400,
                             300, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(0, "GeometryTestWindow", "", WS_CHILD | WS_CAPTION | WS_THICKFRAME, 12, 9, 150, 100,
                               top, nullptr, nullptr, nullptr);
  CWnd frame;
  frame.Attach(child);
  EXPECT_EQ(Read(&frame, kLeft, false), 12);
  EXPECT_EQ(Read(&frame, kTop, false), 9);
  EXPECT_EQ(Read(&frame, kWidth, false), 150);
  EXPECT_EQ(Read(&frame, kHeight, false), 100);
  POINT origin{0, 0};
  // The client corner lies inside the caption and border, so it is asked for rather than taken as
  // 40, 30; the child's screen left is that corner's x plus 12.
  ClientToScreen(top, &origin);
  EXPECT_EQ(Read(&frame, kLeft, true), origin.x + 12);
  EXPECT_EQ(Read(&frame, kTop, true), origin.y + 9);

  Write(&frame, kLeft, 30);
  Write(&frame, kTop, 20);
  // Left still reads 30 after Top was written: setting one edge keeps the other, and the size.
  EXPECT_EQ(Read(&frame, kLeft, false), 30);
  EXPECT_EQ(Read(&frame, kTop, false), 20);
  EXPECT_EQ(Read(&frame, kWidth, false), 150);
  // Detached first, since a CWnd destroys a window it still holds; destroying top takes the child
  // with it.
  frame.Detach();
  DestroyWindow(top);
}

}  // namespace
