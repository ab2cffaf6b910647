// Notifications a control sends its parent, handled by the control's own
// object through reflection.
#include <gtest/gtest.h>

#include "platform/afx/afxwin.h"

namespace {

// Sends WM_NOTIFY and WM_COMMAND straight to a parent window and checks which message map answers:
// the child's reflected entries or the parent's ordinary ones. Both classes count their calls, and
// the result coming back shows whose handler wrote it. One NMHDR serves the notifications with its
// code changed in between, and the counters add up, so later expectations depend on the earlier
// sends.
constexpr UINT kPing = 0x7001;  // a notification code of the test's own
constexpr UINT kPong = 0x7002;

class Reflecting : public CWnd {
 public:
  int pings = 0, pongs = 0, commands = 0;
  BOOL letPongThrough = TRUE;
  void OnPing(NMHDR*, LRESULT* result) {
    ++pings;
    *result = 7;
  }
  // TRUE ends the routing at the control and FALSE passes it on to the parent, hence the negated
  // flag.
  BOOL OnPong(NMHDR*, LRESULT*) {
    ++pongs;
    return !letPongThrough;
  }
  void OnClicked() { ++commands; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Reflecting, CWnd)
ON_NOTIFY_REFLECT(kPing, &Reflecting::OnPing)
ON_NOTIFY_REFLECT_EX(kPong, &Reflecting::OnPong)
ON_CONTROL_REFLECT(BN_CLICKED, &Reflecting::OnClicked)
END_MESSAGE_MAP()

class Parent : public CWnd {
 public:
  int pings = 0, pongs = 0, commands = 0;
  void OnPing(NMHDR*, LRESULT*) { ++pings; }
  void OnPong(NMHDR*, LRESULT* result) {
    ++pongs;
    *result = 9;
  }
  void OnClicked() { ++commands; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Parent, CWnd)
ON_NOTIFY(kPing, 5, &Parent::OnPing)
ON_NOTIFY(kPong, 5, &Parent::OnPong)
ON_BN_CLICKED(5, &Parent::OnClicked)
END_MESSAGE_MAP()

TEST(Reflection, ControlsHandleTheirOwnNotifications) {
  AfxWinInit();
  Parent parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr));
  Reflecting control;
  ASSERT_TRUE(control.Create(nullptr, "control", WS_CHILD, RECT{0, 0, 50, 20}, &parent, 5));
  // Reflection finds the control's object through this window handle; the id 5 is the one the
  // parent's map entries name.
  NMHDR hdr{control.m_hWnd, 5, kPing};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&hdr)), 7) << "the control's answer";
  EXPECT_EQ(control.pings, 1);
  EXPECT_EQ(parent.pings, 0) << "kept from the parent";
  hdr.code = kPong;
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&hdr)), 9);
  EXPECT_EQ(control.pongs, 1);
  EXPECT_EQ(parent.pongs, 1) << "the _EX handler let it through";
  control.letPongThrough = FALSE;
  parent.SendMessage(WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(parent.pongs, 1);
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(5, BN_CLICKED), reinterpret_cast<LPARAM>(control.m_hWnd));
  EXPECT_EQ(control.commands, 1);
  EXPECT_EQ(parent.commands, 0);
  // A code nobody reflects reaches the parent as before.
  hdr.code = 0x7003;
  parent.SendMessage(WM_NOTIFY, 5, reinterpret_cast<LPARAM>(&hdr));
  // The child window goes with its parent, while both C++ objects still exist.
  parent.DestroyWindow();
}

}  // namespace
