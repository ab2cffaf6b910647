// A picture of the main frame with its bars, status line and a worksheet
// child, compared with tests/mainframe/pictures/frame_with_child.png
// (VENNORA_UPDATE_PICTURES writes the reference instead).
#include <fstream>

#include "fixture.h"
#include "platform/gdi/gdi.h"

using namespace frametest;

namespace {

// Runs ImageMagick's compare through the shell and reads the count of differing pixels, which it
// prints on stderr, from the redirected file. The exit status is tested just for -1, because
// compare also exits nonzero when the pictures merely differ. A result of -1 means no number could
// be read.
long DifferentPixels(const std::string& a, const std::string& b) {
  std::string out = TmpPath("compare.txt");
  std::string cmd = "compare -metric AE -fuzz 10% '" + a + "' '" + b + "' null: 2> '" + out + "'";
  if (std::system(cmd.c_str()) == -1) return -1;
  std::ifstream in(out);
  long n = -1;
  return in >> n ? n : -1;
}

TEST_F(FrameTest, PictureOfTheFrameWithAWorksheetChild) {
  ::MoveWindow(frame()->m_hWnd, 0, 0, 640, 420, TRUE);
  CMDIChildWnd* child = NewChild();
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child->m_hWnd, 10, 10, 380, 220, TRUE);
  frame()->SetStatusMessage("Ready");
  // The test runs no idle loop, so the bars are told here to update their buttons before the
  // capture.
  frame()->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  std::string shot = TmpPath("frame_with_child.png");
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(frame()->m_hWnd, shot, &error)) << error;
  std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/mainframe/pictures/frame_with_child.png";
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
  long differing = DifferentPixels(shot, reference);
  // A count of -1 would pass the upper limit below, which is 640 * 420 / 100 = 2688 pixels.
  EXPECT_GE(differing, 0);
  EXPECT_LE(differing, 640 * 420 / 100) << shot << " differs from " << reference;
}

}  // namespace
