// Pictures of the main frame with its bars, status line and a worksheet
// child, and of the Options sheet, compared with the references in
// tests/mainframe/pictures (VENNORA_UPDATE_PICTURES writes the references
// instead).
#include <fstream>

#include "engines/grid/gridwnd.h"
#include "fixture.h"
#include "mainframe/CHVRulerBar.h"
#include "mainframe/CTipDlg.h"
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

// The toolbar window of that id among the frame's descendants.
HWND FindBar(HWND frame, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      frame,
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        if (GetDlgCtrlID(w) != s->id || std::string(cls) != "ToolbarWindow32") return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST_F(FrameTest, StandardBarLooksAsReviewed) {
  ::MoveWindow(frame()->m_hWnd, 0, 0, 900, 500, TRUE);
  frame()->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  HWND bar = FindBar(frame()->m_hWnd, 370);
  ASSERT_NE(bar, nullptr);
  ExpectPicture(bar, "standard_bar.png");  // reviewed at 100%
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

// The Worksheet page's Appearance group, its Thickness combo on "Medium",
// and the combo's dropped list: each entry shows whole beside its sample line.
TEST_F(FrameTest, PictureOfTheWorksheetAppearanceOptions) {
  GridStart(nullptr);
  HWND grid = GridCreateWindow(nullptr, "Book-Data 1", 0, 0, 300, 200, nullptr, 0);
  ASSERT_TRUE(grid);
  OptionsHooks().currentGrid = [&] { return grid; };
  WriteIniString("DataWorksheet", "FontName", "Arial");  // the same text on every machine
  driver_.Dialog("Options")
      .Page(0)
      .Set(2139, "Appearance")
      .Set(2221, "Medium")
      .Call([](HWND sheet) {
        ExpectPicture(sheet, "options_worksheet_appearance.png");
        HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        HWND combo = ::GetDlgItem(page, 2221);
        ASSERT_TRUE(combo);
        ::SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
        HWND list = nullptr;  // the dropped list: a window of its own, owned by the combo
        for (HWND w = ::GetWindow(sheet, GW_HWNDFIRST); w && !list; w = ::GetWindow(w, GW_HWNDNEXT))
          if (::GetWindow(w, GW_OWNER) == combo) list = w;
        ASSERT_TRUE(list);
        ExpectPicture(list, "options_thickness_list.png");
        ::SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
      })
      .Press(IDCANCEL);
  DoOptionsSheet(frame());
  OptionsHooks().currentGrid = nullptr;
  GridDestroyWindow(grid);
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

TEST_F(FrameTest, PictureOfTheTipOfTheDay) {
  // The heading on its white strip above the tip on white.
  const std::string dir = TmpPath("tip_picture");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/tips.txt") << "Press F4 to see the data of the current page.\n";
  // The share of a window's pixels that are pure white, and that are dark.
  auto share = [](HWND window, const char* name, const char* keep) {
    const std::string shot = TmpPath(name), out = TmpPath("share.txt");
    EXPECT_TRUE(platform::CaptureWindowPng(window, shot));
    std::string cmd = "convert '" + shot + "' " + keep + " -format '%[fx:mean]' info: > '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return -1.0;
    double v = -1;
    std::ifstream(out) >> v;
    return v;
  };
  driver_.Dialog("Tip of the Day")
      .Call([&](HWND dialog) {
        ExpectPicture(dialog, "tip_of_the_day.png");
        for (int id : {1000, 1004}) {
          SCOPED_TRACE(id);
          HWND panel = ::GetDlgItem(dialog, id);
          EXPECT_GT(share(panel, "tip_white.png", "-fill black +opaque white"), 0.8);
          EXPECT_LT(share(panel, "tip_dark.png", "-colorspace gray -threshold 50%"), 0.99);  // the text
        }
      })
      .Press(IDOK);
  CTipDlg tips(frame(), dir.c_str());
  tips.DoModal();
}
