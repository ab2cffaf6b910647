// Printing to PDF: the paper size asked for, the printer's resolution and
// printable area, text that poppler finds, and no printing without lp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/gdi/gdi_test_util.h"

namespace {

// Fills in a DEVMODEA whose dmFields marks just paper size and orientation as set; the remaining
// members stay zero. The caller owns the returned context and ends it with DeleteDC.
HDC Printer(short paper, short orientation) {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  mode.dmPaperSize = paper;
  mode.dmOrientation = orientation;
  return CreateDCA(nullptr, "Vennora Test Printer", nullptr, &mode);
}

TEST(Print, PagesHaveThePaperAskedForAndTheirText) {
  struct Case {
    short paper, orientation;
    const char* size;  // as pdfinfo prints it
  } cases[] = {{DMPAPER_A4, DMORIENT_PORTRAIT, "595.276 x 841.89 pts (A4)"},
               {DMPAPER_LETTER, DMORIENT_LANDSCAPE, "792 x 612 pts (letter)"}};
  for (const Case& c : cases) {
    HDC dc = Printer(c.paper, c.orientation);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    // The printable width is the sheet less one equal margin on each side, all in printer dots. A
    // landscape Letter sheet is 11 inches wide, so at 600 dots an inch PHYSICALWIDTH is about
    // 6600.
    int width = GetDeviceCaps(dc, PHYSICALWIDTH), offset = GetDeviceCaps(dc, PHYSICALOFFSETX);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), width - 2 * offset);
    // The paper number in the name keeps the two cases from writing over each other's PDF.
    std::string file = gdi_test::TempPath("printed-" + std::to_string(c.paper) + ".pdf");
    DOCINFOA di{sizeof di, "Test document", file.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    for (int page = 1; page <= 2; ++page) {
      ASSERT_GT(StartPage(dc), 0);
      // A negative height asks for character height without internal leading: 120 dots at 600 an
      // inch is 0.2 inch, or 14.4 points.
      HFONT f = CreateFontA(-120, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
      HGDIOBJ old = SelectObject(dc, f);
      std::string text = "Printed page " + std::to_string(page);
      TextOutA(dc, 100, 100, text.c_str(), static_cast<int>(text.size()));
      Rectangle(dc, 100, 400, 2000, 1200);
      // The font has to leave the context before it is deleted, as a selected object must not be
      // destroyed.
      SelectObject(dc, old);
      DeleteObject(f);
      ASSERT_GT(EndPage(dc), 0);
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::string info;
    ASSERT_EQ(gdi_test::Run({"pdfinfo", file}, &info), 0) << info;
    EXPECT_NE(info.find(c.size), std::string::npos) << info;
    // The newline ends the match right after the 2, so a count such as 20 would not pass.
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    std::string text;
    // The dash sends the extracted text to standard output, where Run collects it.
    ASSERT_EQ(gdi_test::Run({"pdftotext", file, "-"}, &text), 0);
    EXPECT_NE(text.find("Printed page 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Printed page 2"), std::string::npos) << text;
  }
}

TEST(Print, NewSettingsBetweenPagesTurnTheNextPage) {
  HDC dc = Printer(DMPAPER_LETTER, DMORIENT_PORTRAIT);
  ASSERT_NE(dc, nullptr);
  std::string file = gdi_test::TempPath("turned.pdf");
  DOCINFOA di{sizeof di, "Turned", file.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  DEVMODEA landscape{};
  landscape.dmSize = sizeof landscape;
  landscape.dmFields = DM_PAPERSIZE | DM_ORIENTATION;
  landscape.dmPaperSize = DMPAPER_LETTER;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  // Read before any reset succeeds, because the same handle reports the landscape width
  // afterwards.
  int portraitWidth = GetDeviceCaps(dc, HORZRES);
  for (int page = 1; page <= 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    // Between StartPage and EndPage the reset must be refused and must leave the open page alone;
    // page 1 therefore still comes out as 612 x 792.
    EXPECT_EQ(ResetDCA(dc, &landscape), nullptr) << "not within a page";
    Rectangle(dc, 100, 100, 200, 200);
    ASSERT_GT(EndPage(dc), 0);
    if (page == 1) {
      // Between pages the reset succeeds and hands back the same handle, so the document goes on
      // and page 2 is the first turned one.
      ASSERT_EQ(ResetDCA(dc, &landscape), dc);
    }
  }
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), portraitWidth);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  std::string info;
  // With a page range pdfinfo lists each page's size, which the two different sizes need. Letter
  // is 8.5 x 11 inches, at 72 points an inch 612 x 792.
  ASSERT_EQ(gdi_test::Run({"pdfinfo", "-f", "1", "-l", "2", file}, &info), 0) << info;
  EXPECT_NE(info.find("Page    1 size:  612 x 792 pts"), std::string::npos) << info;
  EXPECT_NE(info.find("Page    2 size:  792 x 612 pts"), std::string::npos) << info;
}

// Mapping modes, saved states and clips scale from the printer's dots: a
// page drawn in thousandths of an inch lands where it was drawn.
TEST(Print, MappedDrawingKeepsThePrintersScale) {
  HDC dc = Printer(DMPAPER_LETTER, DMORIENT_PORTRAIT);
  ASSERT_NE(dc, nullptr);
  const int offset = GetDeviceCaps(dc, PHYSICALOFFSETX);
  std::string file = gdi_test::TempPath("mapped.pdf");
  DOCINFOA di{sizeof di, "Mapped", file.c_str(), nullptr, 0};
  ASSERT_GT(StartDocA(dc, &di), 0);
  ASSERT_GT(StartPage(dc), 0);
  int outer = SaveDC(dc);
  // The mode comes before the extents, since the default mapping mode ignores calls that set them.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1000, 1000, nullptr);
  // 1000 logical units now span one inch of dots, so x = 1500 falls 900 dots from the origin at
  // 600 dots an inch.
  SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  // This inner state already holds the mapping, brush and pen, so restoring it lifts only the
  // clip, and the second square is still measured in thousandths.
  int inner = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 1500, 3000);  // the left half of the square below
  Rectangle(dc, 1000, 1000, 2000, 2000);
  RestoreDC(dc, inner);
  Rectangle(dc, 1000, 2500, 2000, 3500);
  RestoreDC(dc, outer);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  // At 100 dpi each square's inch is 100 pixels, past the printable corner.
  std::string out;
  // With -singlefile the picture is named mapped.png, without a page number.
  ASSERT_EQ(gdi_test::Run({"pdftoppm", "-r", "100", "-png", "-singlefile", file, gdi_test::TempPath("mapped")}, &out), 0)
      << out;
  gdi_test::Png page = gdi_test::ReadPng(gdi_test::TempPath("mapped.png"));
  // 8.5 inches at 100 dpi make 850 pixels.
  ASSERT_EQ(page.width, 850);
  // Turns the margin from 600 dpi dots into 100 dpi pixels, rounding down: 150 dots would give 25.
  const int corner = offset * 100 / 600;
  // Drawing starts at the printable corner but the picture starts at the sheet's edge, so probes
  // are shifted by the corner, with the horizontal margin used on both axes.
  auto dark = [&](int x, int y) { return GetRValue(page.At(corner + x, corner + y)) < 128; };
  EXPECT_TRUE(dark(105, 105) && dark(145, 195)) << "clipped square";
  // The clip at 1500 ends the square at pixel 150, so 155 is blank although the unclipped square
  // would reach 200.
  EXPECT_FALSE(dark(155, 150) || dark(95, 150) || dark(120, 95)) << "clipped square";
  EXPECT_TRUE(dark(105, 255) && dark(195, 345)) << "square after the states";
  EXPECT_FALSE(dark(205, 300) || dark(150, 355)) << "square after the states";
}

TEST(Print, WithoutAFileOrLpNothingIsPrinted) {
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", "/nonexistent", 1);
  HDC dc = Printer(DMPAPER_A4, DMORIENT_PORTRAIT);
  DOCINFOA di{sizeof di, "No printer", nullptr, nullptr, 0};
  EXPECT_EQ(StartDocA(dc, &di), SP_ERROR);
  // No document was started, so a page cannot start either.
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  DeleteDC(dc);
  setenv("PATH", path.c_str(), 1);
  // The display's information context answers the screen.
  HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
  DeleteDC(ic);
}

}  // namespace

namespace {

// Pages for the printer go to lp as its input; the temporary folder holds
// nothing with a name meanwhile, so a program killed while printing leaves
// nothing behind.
TEST(Print, PagesReachLpThroughItsInputAndLeaveNoFile) {
  namespace fs = std::filesystem;
  const std::string bin = gdi_test::TempPath("lp-bin"), temp = gdi_test::TempPath("lp-tmp");
  const std::string got = gdi_test::TempPath("lp-got.pdf");
  fs::remove_all(bin);
  fs::remove_all(temp);
  // An output left by an earlier run would otherwise satisfy the checks at the end.
  fs::remove(got);
  fs::create_directories(bin);
  fs::create_directories(temp);
  // This script takes the place of lp: it accepts at most three arguments and copies its input to
  // the file. The temporary stream closes at the end of the statement, so the script is complete
  // before it runs.
  std::ofstream(bin + "/lp") << "#!/bin/sh\n[ \"$#\" -le 3 ] && cat > '" << got << "'\n";
  fs::permissions(bin + "/lp", fs::perms(0755));
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string savedTmpdir = tmpdir ? tmpdir : "";
  // The folder goes in front of the old PATH, not in its stead, because the script still has to
  // find cat.
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  setenv("TMPDIR", temp.c_str(), 1);
  HDC dc = Printer(DMPAPER_A4, DMORIENT_PORTRAIT);
  ASSERT_NE(dc, nullptr);
  DOCINFOA di{sizeof di, "To lp", nullptr, nullptr, 0};
  EXPECT_GT(StartDocA(dc, &di), 0);
  EXPECT_GT(StartPage(dc), 0);
  TextOutA(dc, 100, 100, "Printed", 7);
  EXPECT_GT(EndPage(dc), 0);
  // Checked while the document is open and a page is finished, when a named spool file would show.
  EXPECT_TRUE(fs::is_empty(temp));
  EXPECT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  setenv("PATH", path.c_str(), 1);
  tmpdir ? setenv("TMPDIR", savedTmpdir.c_str(), 1) : unsetenv("TMPDIR");
  EXPECT_TRUE(fs::is_empty(temp));
  std::ifstream in(got, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(pdf.rfind("%PDF", 0), 0u) << "lp had its input";
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
}

}  // namespace
