/*
 * Sets up the library once per process, supplies the recording parent window and compares window
 * pictures with stored references. Parent::Make calls Init itself, so a test that starts from it
 * needs no separate call. CheckPicture needs the external compare program, whose pixel count it
 * reads back from a scratch file.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "foundation/SharedControlStrings.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"

namespace fc_test {

std::string TmpPath(const std::string& name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  std::string folder = dir ? dir : "/tmp";
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterSharedControlStrings(GetModuleHandleA(nullptr));
  AfxWinInit();
}

// The casts keep the low 16 bits, so -300 travels as 0xFED4 and the receiver has to read it as
// signed.
LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

void CheckPicture(HWND hwnd, const char* name) {
  std::string shot = TmpPath(std::string(name) + ".png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(hwnd, shot, &error)) << error;
  std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/foundation_controls/pictures/" + name + ".png";
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
  std::string out = TmpPath("compare.txt");
  std::string cmd = "compare -metric AE -fuzz 10% '" + shot + "' '" + reference + "' null: 2> '" + out + "'";
  // Pictures that differ also give a nonzero exit status, so only a failed launch, -1, stops here.
  ASSERT_NE(std::system(cmd.c_str()), -1);
  std::ifstream in(out);
  long differing = -1;
  if (!(in >> differing)) differing = -1;
  RECT r;
  GetWindowRect(hwnd, &r);
  EXPECT_GE(differing, 0) << "cannot compare " << shot << " with " << reference;
  // One percent of the window's pixels may differ: 800 for a 400 by 200 window.
  EXPECT_LE(differing, (r.right - r.left) * (r.bottom - r.top) / 100) << shot << " differs from " << reference;
}

BOOL Parent::Make(int width, int height) {
  Init();
  return CreateEx(0, AfxRegisterWndClass(0), "parent", WS_OVERLAPPED | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
}

BOOL Parent::OnCommand(WPARAM wParam, LPARAM lParam) {
  commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
  return CWnd::OnCommand(wParam, lParam);
}

}  // namespace fc_test
