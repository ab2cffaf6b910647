/*
 * Gives control tests a parent window that logs what its children report, plus helpers that fake
 * user input. A control made by Make sends its notifications to Proc, which appends them to events
 * and runs the test's hooks; Count and Codes then read that log. Input goes through SendMessageA,
 * so the control has handled it when the helper returns, while timers and posted messages need
 * Pump. CheckPicture compares a window's capture with a stored reference image.
 */
#include "tests/controls/harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"

namespace controls_test {

namespace {
const char kHostClass[] = "ControlsTestHost";
}

Host::Host(int width, int height) {
  platform::RegisterControlClasses();
  WNDCLASSA wc{};
  wc.lpfnWndProc = &Host::Proc;
  wc.lpszClassName = kHostClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  if (!GetClassInfoA(nullptr, kHostClass, nullptr)) RegisterClassA(&wc);
  hwnd_ = CreateWindowExA(0, kHostClass, "host", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                          nullptr, this);
  // Set only after creation, so messages sent while the window is being made find no Host and fall
  // through to DefWindowProcA.
  SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Host::~Host() {
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

HWND Host::Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id) {
  return CreateWindowExA(0, cls, text, style | WS_CHILD | WS_VISIBLE, x, y, w, h, hwnd_,
                         reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
}

// Matches the code alone, whatever the message or control: BN_CLICKED and SB_LINEUP are both 0 and
// would be counted together.
int Host::Count(UINT code) const {
  int n = 0;
  for (const auto& e : events) n += e.code == code;
  return n;
}

std::vector<UINT> Host::Codes() const {
  std::vector<UINT> out;
  for (const auto& e : events) out.push_back(e.code);
  return out;
}

LRESULT Host::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Host*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self) {
    switch (msg) {
      case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        LRESULT r = self->onNotify ? self->onNotify(hdr) : 0;
        // Recorded after the hook, so notifications the hook itself provokes come earlier in
        // events.
        self->events.push_back({msg, hdr->code, static_cast<int>(hdr->idFrom), wParam});
        return r;
      }
      case WM_COMMAND:
        // Recorded before the hook: if onCommand moves the focus, the resulting CBN_KILLFOCUS
        // lands after the code that caused it.
        self->events.push_back({msg, HIWORD(static_cast<DWORD>(wParam)), LOWORD(static_cast<DWORD>(wParam)), wParam});
        if (self->onCommand) self->onCommand(HIWORD(static_cast<DWORD>(wParam)), reinterpret_cast<HWND>(lParam));
        return 0;
      case WM_HSCROLL:
      case WM_VSCROLL:
        self->events.push_back({msg, LOWORD(static_cast<DWORD>(wParam)), GetDlgCtrlID(reinterpret_cast<HWND>(lParam)), wParam});
        return 0;
      case WM_DRAWITEM:
        if (self->onDrawItem) self->onDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
      case WM_MEASUREITEM:
        // Zero leaves the height the control proposed.
        if (self->measureHeight) reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(self->measureHeight);
        return TRUE;
      default:
        break;
    }
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The WORD casts keep negative coordinates intact in 16 bits: -40 becomes 0xFFD8, which
// sign-extends back to -40.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

void Click(HWND hwnd, int x, int y, WPARAM keys) {
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, At(x, y));
  // The press may have destroyed the window, as when it closes a dropped list.
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_LBUTTONUP, keys, At(x, y));
}

void DoubleClick(HWND hwnd, int x, int y) {
  Click(hwnd, x, y);
  SendMessageA(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, At(x, y));
}

void Key(HWND hwnd, int vk) {
  SendMessageA(hwnd, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
  if (IsWindow(hwnd)) SendMessageA(hwnd, WM_KEYUP, static_cast<WPARAM>(vk), 1);
}

void Type(HWND hwnd, const std::string& text) {
  // Through unsigned char, a byte such as 0xE9 arrives as 233 instead of a sign-extended negative.
  for (char c : text) SendMessageA(hwnd, WM_CHAR, static_cast<unsigned char>(c), 1);
}

// Runs for the whole time given even when the queue is empty, so a timer due within it can fire.
void Pump(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  MSG m;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string SourcePath(const std::string& relative) { return std::string(VENNORA_SOURCE_DIR) + "/" + relative; }

std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string folder = std::string(dir ? dir : "/tmp") + "/controls";
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

void CheckPicture(HWND hwnd, const std::string& name) {
  std::string shot = TempPath(name + ".png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(hwnd, shot, &error)) << error;
  std::string reference = SourcePath("tests/controls/pictures/" + name + ".png");
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    std::system(("cp '" + shot + "' '" + reference + "'").c_str());
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << "no reference picture " << reference
                                                  << " (make it with VENNORA_UPDATE_PICTURES=1 and look at it)";
  std::string out = TempPath(name + ".compare.txt");
  std::string cmd = "compare -metric AE -fuzz 10% '" + shot + "' '" + reference + "' null: 2> '" + out + "'";
  // compare exits non-zero when pictures differ, so only -1, no process started, is a failure
  // here.
  ASSERT_NE(std::system(cmd.c_str()), -1);
  std::ifstream in(out);
  long differing = -1;
  // A failed extraction stores 0, which would pass as a perfect match; -1 makes the EXPECT_GE
  // below fail.
  if (!(in >> differing)) differing = -1;  // compare said something other than a count
  RECT r;
  GetWindowRect(hwnd, &r);
  // One pixel in a hundred: a 400 by 300 window allows 1200.
  long allowed = (r.right - r.left) * (r.bottom - r.top) / 100;  // text may shift a little between font builds
  EXPECT_GE(differing, 0) << "cannot compare " << shot << " with " << reference;
  EXPECT_LE(differing, allowed) << shot << " differs from " << reference;
}

}  // namespace controls_test
