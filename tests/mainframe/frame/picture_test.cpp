// Pictures of the main frame with its bars, status line and a worksheet
// child, and of the Options sheet, compared with the references in
// tests/mainframe/pictures (VENNORA_UPDATE_PICTURES writes the references
// instead).
#include <fstream>

#include "fixture.h"
#include "mainframe/CHVRulerBar.h"
#include "mainframe/KMDIFrames.h"
#include "mainframe/KPreferencePages.h"
#include "platform/gdi/gdi.h"

using namespace frametest;

namespace {

long DifferentPixels(const std::string& a, const std::string& b) {
  std::string out = TmpPath("compare.txt");
  std::string cmd = "compare -metric AE -fuzz 10% '" + a + "' '" + b + "' null: 2> '" + out + "'";
  if (std::system(cmd.c_str()) == -1) return -1;
  std::ifstream in(out);
  long n = -1;
  return in >> n ? n : -1;
}

// Takes the window's picture and compares it with the reference of that
// name; at most one pixel in a hundred may differ.
void ExpectPicture(HWND window, const std::string& name) {
  std::string shot = TmpPath(name);
  std::string error;
  ASSERT_TRUE(platform::CaptureWindowPng(window, shot, &error)) << error;
  std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/mainframe/pictures/" + name;
  if (std::getenv("VENNORA_UPDATE_PICTURES")) {
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(reference)) << reference;
  RECT r{};
  ::GetWindowRect(window, &r);
  long differing = DifferentPixels(shot, reference);
  EXPECT_GE(differing, 0);
  EXPECT_LE(differing, (r.right - r.left) * (r.bottom - r.top) / 100) << shot << " differs from " << reference;
}

TEST_F(FrameTest, PictureOfTheFrameWithAWorksheetChild) {
  ::MoveWindow(frame()->m_hWnd, 0, 0, 640, 420, TRUE);
  CMDIChildWnd* child = NewChild();
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child->m_hWnd, 10, 10, 380, 220, TRUE);
  frame()->SetStatusMessage("Ready");
  frame()->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  ExpectPicture(frame()->m_hWnd, "frame_with_child.png");
}

TEST_F(FrameTest, PictureOfTheOptionsSheet) {
  // Fixed texts where the defaults name places of this machine.
  WriteIniString("Application", "PageTemplateFile", "/opt/vennora/TEMPLATE.KNT");
  WriteIniString("pagew", "ArrangeGraph File", "/opt/vennora/Layout.KNT");
  WriteIniString("Application", "Graph Gallery File", "/opt/vennora/Gallery.KGG");
  driver_.Dialog("Options")
      .Page(0)
      .Call([](HWND sheet) { ExpectPicture(sheet, "options_page.png"); })
      .Page(1)
      .Call([](HWND sheet) { ExpectPicture(sheet, "options_system.png"); });
  DoOptionsSheet(frame());
}

}  // namespace

TEST_F(FrameTest, PictureOfAnItemFrameWithRulers) {
  ::MoveWindow(frame()->m_hWnd, 0, 0, 640, 420, TRUE);
  auto* t = new CMultiDocTemplate(131, RUNTIME_CLASS(SheetDoc), RUNTIME_CLASS(KMDIFrameBrat), RUNTIME_CLASS(SheetView));
  app_->AddDocTemplate(t);
  ASSERT_NE(t->OpenDocumentFile(nullptr), nullptr);
  auto* child = dynamic_cast<KMDIFrameBrat*>(frame()->MDIGetActive());
  ASSERT_NE(child, nullptr);
  ::MoveWindow(child->m_hWnd, 10, 10, 460, 300, TRUE);
  ASSERT_EQ(child->CreateRulers(), 0);
  // A letter page at 50%, its corner 12 pixels into the view.
  child->SetRulerScale(48, 48);
  child->SetRulerOrigin(12, 12);
  child->SetRulerPageSize(12240, 15840, RECT{});
  child->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  ExpectPicture(child->m_hWnd, "item_frame_rulers.png");
}
