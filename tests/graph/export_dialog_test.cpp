// The Export Graph dialog: a page written at the resolution and depth asked,
// the settings it keeps, unknown formats, refused resolutions, automatic
// exports and a file that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engines/export/picture_export.h"
#include "foundation/Settings.h"
#include "graph/KExpGraphDlg.h"
#include "platform/core/uidriver.h"
#include "platform/core/winuser.h"
#include "tests/page/draw_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Scratch(const std::string& name) {
  const char* d = std::getenv("VENNORA_TEST_TMP");
  fs::path dir = fs::path(d ? d : "/tmp") / "export_dialog";
  fs::create_directories(dir);
  return (dir / name).string();
}

std::string Saved(const char* format) {
  char buf[64] = {};
  GetIniString("ExportPage Settings", format, "", buf, sizeof buf);
  return buf;
}

class ExportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = PageCreateWindow(nullptr, "Graph Page 1", 0, 0, 200, 150, nullptr, 0);
    ASSERT_NE(window_, nullptr);
    PAGEHANDLE page = static_cast<PAGEHANDLE>(SendMessageA(window_, PM_GETPAGE, 0, 0));
    RECT paper{-1000, 750, 1000, -750};
    PageSetPageAttribute(page, 11, drawfixture::P(&paper));
    PageSetPageAttribute(page, 277, (1 << 16) | 1);
  }
  void TearDown() override { PageDestroyWindow(window_); }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  HWND window_ = nullptr;
};

TEST_F(ExportDialogTest, WritesThePageAtTheResolutionAskedAndKeepsTheSettings) {
  std::string path = Scratch("page.png");
  fs::remove(path);
  WriteIniString("ExportPage Settings", "PNG", "");
  ui_.Dialog().Set(2031, "150").Press(IDOK);
  KExpGraphDlg dlg(nullptr, "PNG", path.c_str(), window_, FALSE);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(dlg.m_nResolution, 150);
  EXPECT_EQ(dlg.m_nColor, 24);
  EXPECT_EQ(Saved("PNG"), "150,4,0");
  // 2 x 1.5 inches at 150 dpi.
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(s), 300);
  EXPECT_EQ(cairo_image_surface_get_height(s), 225);
  cairo_surface_destroy(s);
  EXPECT_EQ(GetIniInt("PageW", "oldhmetares", 0), -1);
}

// A colour chosen without the list's selection ending (keys on the closed
// list) is the one written and saved.
TEST_F(ExportDialogTest, TheColourShownIsTheOneWritten) {
  std::string path = Scratch("mono.png");
  WriteIniString("ExportPage Settings", "PNG", "");
  ui_.Dialog()
      .Call([](HWND dialog) { SendDlgItemMessageA(dialog, 2032, CB_SETCURSEL, 0, 0); })
      .Press(IDOK);
  KExpGraphDlg dlg(nullptr, "PNG", path.c_str(), window_, FALSE);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nColor, 1);
  EXPECT_EQ(Saved("PNG"), "300,0,0");
}

TEST_F(ExportDialogTest, UnknownFormatsAndIllegalResolutionsAreRefused) {
  KExpGraphDlg unknown(nullptr, "XYZ", Scratch("x.xyz").c_str(), window_, FALSE);
  EXPECT_EQ(unknown.DoModal(), IDCANCEL);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes().back().text, "Unknown graphic format: \"XYZ\"");
  for (const char* typed : {"0", "1201"}) {
    SCOPED_TRACE(typed);
    ui_.Clear();
    KExpGraphDlg* dlg = nullptr;
    ui_.Dialog()
        .Set(2031, typed)
        .Call([&dlg](HWND) { dlg->OnDpiKillFocus(); })
        .Press(IDCANCEL);
    KExpGraphDlg box(nullptr, "BMP", Scratch("refused.bmp").c_str(), window_, FALSE, 100);
    dlg = &box;
    EXPECT_EQ(box.DoModal(), IDCANCEL);
    ASSERT_FALSE(ui_.boxes().empty());
    EXPECT_EQ(ui_.boxes().front().text, "Illegal DPI Resolution");
    EXPECT_EQ(box.m_nResolution, 100);
  }
}

// OK with an illegal resolution still typed says so, puts the resolution
// back and writes nothing until OK is pressed again.
TEST_F(ExportDialogTest, OkWithAnIllegalTypedResolutionWritesNothing) {
  std::string path = Scratch("typed.png");
  fs::remove(path);
  WriteIniString("ExportPage Settings", "PNG", "");
  bool written = true;
  ui_.Dialog()
      .Set(2031, "5000")
      .Press(IDOK)
      .Call([&](HWND dialog) {
        written = fs::exists(path);
        char text[16] = {};
        GetDlgItemTextA(dialog, 2031, text, sizeof text);
        EXPECT_STREQ(text, "100");
      })
      .Press(IDOK);
  KExpGraphDlg dlg(nullptr, "PNG", path.c_str(), window_, FALSE, 100);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(written);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Illegal DPI Resolution");
  EXPECT_EQ(Saved("PNG"), "100,4,0");
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(s), 200);
  cairo_surface_destroy(s);
}

// The box about an illegal resolution takes the keyboard from the box of
// the resolution, which then loses it: the message is still told once.
TEST_F(ExportDialogTest, AnIllegalResolutionIsToldOnceWhenTheMessageTakesTheKeyboard) {
  struct TakingDriver : platform::ScriptedUiDriver {
    int ShowMessageBox(const platform::MessageBoxRecord& box) override {
      ::SetFocus(nullptr);
      return ScriptedUiDriver::ShowMessageBox(box);
    }
  } driver;
  platform::ScopedUiDriver scope(driver);
  driver.Dialog()
      .Set(2031, "0")
      .Call([](HWND dialog) { ::SetFocus(::GetDlgItem(dialog, 2031)); })
      .Press(IDOK)
      .Press(IDCANCEL);
  KExpGraphDlg dlg(nullptr, "PNG", Scratch("once.png").c_str(), window_, FALSE, 100);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(driver.boxes().size(), 1u);
  EXPECT_EQ(dlg.m_nResolution, 100);
}

// Help opens the dialog's help topic.
TEST_F(ExportDialogTest, HelpOpensItsTopic) {
  static std::vector<platform::HelpRequest> asked;
  asked.clear();
  platform::HelpHook old = platform::SetHelpHook([](const platform::HelpRequest& r) {
    asked.push_back(r);
    return TRUE;
  });
  CWinApp app("Vennora");
  ui_.Dialog().Press(9).Press(IDCANCEL);
  KExpGraphDlg dlg(nullptr, "PNG", Scratch("help.png").c_str(), window_, FALSE);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  platform::SetHelpHook(old);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].command, HELP_CONTEXT);
  EXPECT_EQ(asked[0].data, 0x20074u);
}

TEST_F(ExportDialogTest, AutomaticExportsLeaveTheSettingsAndFailedWritesSaySo) {
  WriteIniString("ExportPage Settings", "JPG", "72,0,0");
  std::string path = Scratch("auto.jpg");
  KExpGraphDlg automatic(nullptr, "JPG", path.c_str(), window_, TRUE, 100, 24, 0);
  EXPECT_EQ(automatic.DoModal(), IDOK);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(Saved("JPG"), "72,0,0");
  std::string nowhere = Scratch("no/such/folder/page.gif");
  ui_.Clear();
  KExpGraphDlg failing(nullptr, "GIF", nowhere.c_str(), window_, TRUE, 100, 8, 0);
  EXPECT_EQ(failing.DoModal(), IDEXPORTFAILED);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes().back().text.rfind("Error exporting " + nowhere, 0), 0u);
  EXPECT_FALSE(fs::exists(nowhere));
}

// A page too large for memory at the resolution asked says so and keeps the
// earlier file; the dialog ends as a failed export, not the program.
TEST_F(ExportDialogTest, APictureTooLargeForMemoryIsAFailedExport) {
  std::string path = Scratch("huge.bmp");
  { std::ofstream(path) << "earlier"; }
  picture_export::SetPictureCopyLimitForTesting(1000);
  ui_.Dialog().Set(2031, "1200").Press(IDOK);
  KExpGraphDlg dlg(nullptr, "BMP", path.c_str(), window_, FALSE);
  int result = dlg.DoModal();
  picture_export::SetPictureCopyLimitForTesting(0);
  EXPECT_EQ(result, IDEXPORTFAILED);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text, "Error exporting " + path + "\nNot enough memory for the picture");
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "earlier");
  EXPECT_EQ(GetIniInt("PageW", "oldhmetares", 0), -1);
}

// A saved resolution the dialog cannot use (a settings file edited by hand)
// gives way to the default, so a macro's Export still writes its picture.
TEST_F(ExportDialogTest, ASavedResolutionOutOfRangeGivesWayToTheDefault) {
  WriteIniString("ExportPage Settings", "PNG", "5000,4,0");
  std::string path = Scratch("saved_out_of_range.png");
  fs::remove(path);
  KExpGraphDlg automatic(nullptr, "PNG", path.c_str(), window_, TRUE);
  EXPECT_EQ(automatic.DoModal(), IDOK);
  EXPECT_TRUE(ui_.boxes().empty());
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  EXPECT_EQ(cairo_image_surface_get_width(s), 600);
  cairo_surface_destroy(s);
}

}  // namespace
