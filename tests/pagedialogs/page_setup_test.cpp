// Page Setup: lengths in the page's unit, margins clamped to the room left,
// spin steps, paper lists, the shown and hidden graphs with their groups,
// and the statements a recording gets.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/Settings.h"
#include "graph/KPageSetup.h"
#include "platform/controls/commctrl.h"
#include "platform/gdi/gdi.h"
#include "recorder/CRecorder.h"
#include "tests/pagedialogs/page_dialogs_fixture.h"

namespace {

using namespace pagedialogs;
using U = UnitsSpinEditManager;

TEST(PageSetupUnits, FormatsStepsAndConvertsByUnit) {
  struct Row {
    int unit;
    double value;
    const char* text;
    double up, down;
  };
  // One step is 0.1 inch, 1 millimetre or 1 point, and inches show three decimals where the others
  // show one. Unit 4 is none of the three: its text is empty and both steps give -1.
  const Row rows[] = {{U::kInches, 1.25, "1.250in", 1.35, 1.15},
                      {U::kMillimetres, 25.4, "25.4mm", 26.4, 24.4},
                      {U::kPoints, 72, "72.0pt", 73, 71},
                      {4, 1, "", -1, -1}};
  for (const Row& r : rows) {
    U m;
    m.m_nUnits = r.unit;
    EXPECT_EQ(m.FormatWithUnits(r.value), r.text) << r.unit;
    EXPECT_DOUBLE_EQ(m.StepUp(r.value), r.up) << r.unit;
    EXPECT_DOUBLE_EQ(m.StepDown(r.value), r.down) << r.unit;
  }
  // Two inches are 2 * 25.4 = 50.8 mm or 2 * 72 = 144 pt. The way back to inches is compared with
  // a tolerance, since the floating-point result need not be exact. An unknown target unit gives
  // 0.
  EXPECT_DOUBLE_EQ(U::ConvertUnits(2, U::kInches, U::kMillimetres), 50.8);
  EXPECT_DOUBLE_EQ(U::ConvertUnits(2, U::kInches, U::kPoints), 144);
  EXPECT_NEAR(U::ConvertUnits(72, U::kPoints, U::kInches), 1, 1e-12);
  EXPECT_NEAR(U::ConvertUnits(25.4, U::kMillimetres, U::kInches), 1, 1e-12);
  EXPECT_DOUBLE_EQ(U::ConvertUnits(3, U::kPoints, U::kPoints), 3);
  EXPECT_EQ(U::ConvertUnits(3, U::kPoints, 4), 0);

  U m;
  // One manager parses the texts in turn. A suffix it does not know, cm, ends at points, which is
  // also the unit the text before it set.
  for (auto [text, unit] : {std::pair<const char*, int>{"2.5mm", U::kMillimetres}, {"1in", U::kInches},
                            {"10.0pt", U::kPoints}, {"3.0cm", U::kPoints}}) {
    m.ParseUnits(text);
    EXPECT_EQ(m.m_nUnits, unit) << text;
  }
}

TEST(PageSetupPapers, ReadsTheSectionAndPicksTheNearestPaper) {
  // Entries end in a zero byte and the section in an empty entry, so the size has to be passed:
  // sizeof counts past the inner zeros. Width and height are the second and third numbers, in
  // tenths of a millimetre, Letter being 215.9 by 279.4 mm.
  const char section[] = "Letter=1, 2159,2794\0A4 Paper=9,2100, 2970\0Odd-name (x)=1,100,200\0broken\0";
  auto papers = CPageSize::ParsePaperSection(section, sizeof section);
  // "broken" has no values and is dropped without stopping the reading. Spaces around the numbers
  // do no harm, and a name is cut at the hyphen, so "Odd-name (x)" becomes "Odd".
  ASSERT_EQ(papers.size(), 3u);
  EXPECT_EQ(papers[0].name, "Letter");
  EXPECT_EQ(papers[0].width, 2159);
  EXPECT_EQ(papers[0].height, 2794);
  EXPECT_EQ(papers[1].name, "A4 Paper");
  EXPECT_EQ(papers[1].height, 2970);
  EXPECT_EQ(papers[2].name, "Odd");
  EXPECT_EQ(CPageSize::BestPaper(papers, 2100, 2970), 1);
  EXPECT_EQ(CPageSize::BestPaper(papers, 2159, 2794), 0);
  // BestPaper gives an index, and 0 for an empty list too. A caller has to check that there are
  // papers before using the result as an index.
  EXPECT_EQ(CPageSize::BestPaper({}, 2100, 2970), 0);

  std::string many;
  // The zero byte is added as a string of length one, because a "\0" literal would append nothing.
  // 1100 entries go in and the reader stops at 1024.
  for (int i = 0; i < 1100; ++i) many += "P=1,1,1" + std::string(1, '\0');
  EXPECT_EQ(CPageSize::ParsePaperSection(many.data(), many.size()).size(), 1024u);
}

TEST(PageSetupLayout, CleanNameMakesOneShortLine) {
  struct Row {
    const char* in;
    int length;
    const char* out;
  };
  // A line break turns into a space, but one that follows a space stays as it is. The length
  // counts the closing zero: at 12, eight characters and three dots remain, 11 in all. "Exactly"
  // has seven characters and is still cut at 8, so a text must be shorter than length - 1 to stay
  // whole.
  const Row rows[] = {{"Graph\n1", 40, "Graph 1"},
                      {"Graph \n1", 40, "Graph \n1"},
                      {"A\r\n\nB", 40, "A \n\nB"},
                      {"A very long graph name indeed", 12, "A very l..."},
                      {"Exactly", 8, "Exac..."}};
  for (const Row& r : rows) {
    char text[64];
    // CleanName works in place, so the literal is copied to a writable buffer first.
    std::strcpy(text, r.in);
    CGraphLayout::CleanName(text, r.length);
    EXPECT_STREQ(text, r.out) << r.in;
  }
}

class PageSetupTest : public ::testing::Test {
 protected:
  // The unit is set before the recorder becomes active, which keeps this step out of the
  // recordings the tests compare.
  void SetUp() override {
    ASSERT_NE(v_.window(), nullptr);
    SendMessageA(v_.window(), PM_SETUNIT, 1, PAGE_UNIT_INCH);
    rec_.m_bRecording = 1;
    SetActiveRecorder(&rec_);
  }
  // The recorder is a member of the fixture and has to be detached before the fixture is
  // destroyed.
  void TearDown() override { SetActiveRecorder(nullptr); }
  // Lengths come back in thousandths of an inch whatever unit the page shows, so 9.9 inches reads
  // 9900 and 320.6 mm reads 12622.
  LONG Attr(LONG id) { return static_cast<LONG>(PageGetPageAttribute(v_.page(), id, 0)); }
  std::string Recorded() {
    std::string text;
    rec_.TakeText(text);
    return text;
  }
  // The control is looked up on the tab page and not on the sheet, so a caller has to pass the
  // page that owns the edit.
  static std::string Text(HWND dialog, CWnd& page, int id) {
    CString s;
    page.GetDlgItem(id)->GetWindowText(s);
    return s.GetString();
  }

  // Members are built in this order and destroyed in reverse: the driver exists before the scope
  // that refers to it, and the scope is in place for the whole life of the page window.
  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  PageWindowView v_;
  CRecorder rec_;
};

// An 11-inch page with a bottom margin of 1 inch leaves a top margin of
// 9.9 inches at most; OK writes the margins and records them.
TEST_F(PageSetupTest, MarginsAreClampedToTheRoomLeftAndRecorded) {
  // The bottom margin is set before the sheet opens, as the clamping of the top margin depends on
  // it: 11 - 1 - 10 would leave no room at all, so 10 becomes 9.9.
  PageSetPageAttribute(v_.page(), 262, 1000);
  CPageSetup sheet(&v_.view, "Page Setup");
  std::string top;
  // These steps are queued here and run inside DoModal. The lambdas hold references to the sheet
  // and the locals, which must therefore outlive that call.
  ui_.Dialog()
      .Set(1237, "10")
      .Call([&](HWND) {
        sheet.m_margins.OnEditKillFocus(1237);
        top = Text(nullptr, sheet.m_margins, 1237);
      })
      .Set(1239, "0.25")
      .Call([&](HWND) { sheet.m_margins.OnEditKillFocus(1239); })
      .Check(1245, true)
      .Press(IDOK);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(top, "9.900in");
  EXPECT_EQ(Attr(260), 9900);
  EXPECT_EQ(Attr(259), 300);  // rounded to one decimal
  EXPECT_EQ(Attr(262), 1000);
  EXPECT_EQ(Attr(265) & 0x10, 0x10);
  const std::string g = "ActiveDocument.CurrentPageItem.GraphPages(0).SetAttribute(";
  // The whole text is compared, so the order counts: bottom, top, left, right, then the options.
  // Bottom and right are recorded although the user did not touch them.
  EXPECT_EQ(Recorded(), g + "VPA_BOTTOMMARGIN, 1000)\r\n" + g + "VPA_TOPMARGIN, 9900)\r\n" + g + "VPA_LEFTMARGIN, 300)\r\n" +
                            g + "VPA_RIGHTMARGIN, 1000)\r\n" + g + "VPA_OPTIONS, FlagOn(VPA_FLAG_SHOWUSABLE))\r\n");
}

// The spin's position is put back after every click, so it never reaches
// its ends; a negative whole number typed beeps.
TEST_F(PageSetupTest, SpinClicksKeepSteppingAndNegativeNumbersBeep) {
  CPageSetup sheet(&v_.view, "Page Setup");
  std::string top;
  ui_.Dialog()
      .Call([&](HWND) {
        CWnd* spin = sheet.m_margins.GetDlgItem(1241);
        for (int i = 0; i < 12; ++i) {
          // The spin rests at 5, and 6 stands for one click up. The message after it makes the
          // page take the step and put the position back to 5, as checked below.
          spin->SendMessage(UDM_SETPOS, 0, MAKELONG(6, 0));
          sheet.m_margins.SendMessage(0x4DD, 5, 0);
        }
        top = Text(nullptr, sheet.m_margins, 1237);
        EXPECT_EQ(LOWORD(spin->SendMessage(UDM_GETPOS)), 5);
      })
      .Set(1238, "-2")
      .Press(IDCANCEL);
  sheet.DoModal();
  // Twelve clicks of 0.1 inch from the 1.000in the page starts with.
  EXPECT_EQ(top, "2.200in");
  EXPECT_EQ(ui_.beeps().size(), 1u);
  EXPECT_EQ(Attr(260), 1000);  // cancelled
  EXPECT_EQ(Recorded(), "");
}

// Millimetre pages keep one decimal; a width beyond the paper warns once
// until it fits again; OK writes the size and records Height, then Width.
TEST_F(PageSetupTest, PageSizeWarnsOncePerExcessAndIsRecorded) {
  // This replaces the inches chosen in SetUp and comes before the sheet is built, so that its
  // edits show millimetres.
  SendMessageA(v_.window(), PM_SETUNIT, 1, PAGE_UNIT_MM);
  WriteIniString("Paper Names and Sizes", nullptr, nullptr);
  CPageSetup sheet(&v_.view, "Page Setup");
  std::string paper, width;
  ui_.Dialog()
      .Page(1)
      .Call([&](HWND) {
        CString s;
        sheet.m_size.GetDlgItem(1251)->GetWindowText(s);
        paper = s.GetString();
        width = Text(nullptr, sheet.m_size, 1247);
      })
      .Set(1247, "300")
      .Call([&](HWND) { sheet.m_size.OnEditKillFocus(1247); })
      .Set(1247, "310")
      .Call([&](HWND) { sheet.m_size.OnEditKillFocus(1247); })
      .Set(1247, "200")
      .Call([&](HWND) { sheet.m_size.OnEditKillFocus(1247); })
      .Set(1247, "320.55")
      .Call([&](HWND) { sheet.m_size.OnEditKillFocus(1247); })
      .Press(IDOK);
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(paper, "Letter");
  EXPECT_EQ(width, "215.9mm");
  // Letter is 215.9 mm wide. 300 warns, 310 is still too wide and stays silent, 200 fits and arms
  // the warning again, and 320.55 warns a second time.
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(ui_.boxes()[0].caption, "Paper Width");
  EXPECT_EQ(ui_.boxes()[0].text, "Warning : The width you specified exceeds the width of the paper.");
  // 320.6 mm wide and 279.4 high: landscape now.
  EXPECT_EQ(Attr(257), 12622);
  EXPECT_EQ(Attr(258), 11000);
  std::string text = Recorded();
  EXPECT_NE(text.find("ActiveDocument.CurrentPageItem.GraphPages(0).Height = 11000\r\n"
                      "ActiveDocument.CurrentPageItem.GraphPages(0).Width = 12622\r\n"),
            std::string::npos)
      << text;
}

// Apply writes the pages at once; there is nothing left to cancel then: OK
// reads Close.
TEST_F(PageSetupTest, ApplyWritesAtOnceAndOkBecomesClose) {
  CPageSetup sheet(&v_.view, "Page Setup");
  LONG topAfterApply = 0;
  std::string cancel;
  ui_.Dialog()
      .Set(1237, "2")
      .Press(ID_APPLY_NOW)
      .Call([&](HWND d) {
        // Read while the sheet is still open and before OK is pressed, so a 2000 here can come
        // only from Apply.
        topAfterApply = Attr(260);
        char text[32] = "";
        // The button belongs to the sheet's own window, hence the handle given to the step and not
        // one of the tab pages.
        GetDlgItemTextA(d, IDOK, text, sizeof text);
        cancel = text;
      })
      .Press(IDOK);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(topAfterApply, 2000);
  EXPECT_EQ(cancel, "Close");
  EXPECT_EQ(Attr(260), 2000);
}

TEST_F(PageSetupTest, AMarginOrSizeThatIsNotANumberIsRefused) {
  // "2,5" would otherwise be read as 2 inches, shown so only as the sheet
  // closes. Leaving the edit keeps the text; OK and Apply refuse it.
  CPageSetup sheet(&v_.view, "Page Setup");
  const LONG top = Attr(260), width = Attr(257);
  std::string kept;
  LONG topAfterApply = 0;
  // Both handles are taken while the sheet is open and compared after it has closed. They show
  // that a refused OK puts the focus in the edit with the wrong text.
  HWND focus = nullptr, edit = nullptr;
  ui_.Dialog()
      .Set(1237, "2,5")
      .Call([&](HWND d) {
        sheet.m_margins.OnEditKillFocus(1237);
        kept = Text(d, sheet.m_margins, 1237);
      })
      .Press(ID_APPLY_NOW)
      .Call([&](HWND) { topAfterApply = Attr(260); })
      .Press(IDOK)
      .Call([&](HWND) {
        focus = ::GetFocus();
        edit = sheet.m_margins.GetDlgItem(1237)->m_hWnd;
      })
      .Set(1237, " 2.5in ")
      .Call([&](HWND) { sheet.SetActivePage(1); })
      .Set(1247, "9,5")
      .Call([&](HWND) { sheet.SetActivePage(0); })
      .Press(IDOK)
      .Call([&](HWND) { EXPECT_EQ(sheet.GetActiveIndex(), 1); })
      .Set(1247, "9.5")
      .Press(IDOK);
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(kept, "2,5");
  // Apply and OK each refuse "2,5", and the later OK refuses "9,5": three boxes. Leaving the edit
  // and changing tabs add none. That last refusal also brings the size page to the front, though
  // the margins page was showing.
  ASSERT_EQ(ui_.boxes().size(), 3u);
  for (const auto& box : ui_.boxes()) EXPECT_EQ(box.text, "Enter a number.");
  EXPECT_EQ(topAfterApply, top);
  EXPECT_EQ(focus, edit);
  // Blanks around the number and the unit after it are accepted, so " 2.5in " gives 2500.
  EXPECT_EQ(Attr(260), 2500);
  EXPECT_NE(width, 9500);
  EXPECT_EQ(Attr(257), 9500);
}

TEST_F(PageSetupTest, OrientationSwapsWidthAndHeight) {
  CPageSetup sheet(&v_.view, "Page Setup");
  std::string w, h;
  ui_.Dialog()
      .Page(1)
      .Set(1252, "1")
      .Call([&](HWND) {
        w = Text(nullptr, sheet.m_size, 1247);
        h = Text(nullptr, sheet.m_size, 1249);
      })
      .Press(IDOK);
  ASSERT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(w, "11.000in");
  EXPECT_EQ(h, "8.500in");
  EXPECT_EQ(Attr(257), 11000);
  EXPECT_EQ(Attr(258), 8500);
  // The paper the page window draws turns with it.
  RECT paper{};
  PageGetPageAttribute(v_.page(), 11, reinterpret_cast<PAGEVALUE>(&paper));
  // The rectangle's y axis points up, so the height is top minus bottom.
  EXPECT_EQ(paper.right - paper.left, 11000);
  EXPECT_EQ(paper.top - paper.bottom, 8500);
}

// The colour in the middle of the page as the page window draws it.
COLORREF PaperColour(HWND window) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  // The bitmap is made to match the screen and not the memory DC, which starts with a one-bit
  // bitmap and would give a picture without colours.
  HBITMAP bm = CreateCompatibleBitmap(screen, 200, 200);
  HGDIOBJ old = SelectObject(mem, bm);
  SendMessageA(window, PM_DRAWFULL, 0, reinterpret_cast<LPARAM>(mem));
  COLORREF c = GetPixel(mem, 100, 100);
  // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return c;
}

// A page without a colour of its own is white paper: Page Layout shows it
// white and OK leaves it so; a colour the user picks is written and
// recorded.
TEST_F(PageSetupTest, APageWithoutItsOwnColourStaysWhite) {
  ASSERT_EQ(PaperColour(v_.window()), RGB(255, 255, 255));
  COLORREF shown = 0;
  {
    // The inner block destroys this sheet before the second one is built over the same view.
    CPageSetup sheet(&v_.view, "Page Setup");
    ui_.Dialog().Page(2).Call([&](HWND) { shown = sheet.m_layout.m_color.GetSelectedColor(); }).Press(IDOK);
    ASSERT_EQ(sheet.DoModal(), IDOK);
  }
  EXPECT_EQ(shown, RGB(255, 255, 255));
  EXPECT_EQ(PaperColour(v_.window()), RGB(255, 255, 255));
  // OK without a pick records no colour, so showing white in the list is not the same as giving
  // the page a white colour.
  EXPECT_EQ(Recorded().find(".Color = "), std::string::npos);

  {
    CPageSetup sheet(&v_.view, "Page Setup");
    ui_.Dialog()
        .Page(2)
        .Call([&](HWND) {
          sheet.m_layout.m_color.SelectColor(RGB(255, 255, 0));
          // The test sends the selection message itself after setting the colour, so that the page
          // handles it as a pick by the user.
          sheet.m_layout.SendMessage(WM_COMMAND, MAKEWPARAM(1257, CBN_SELCHANGE),
                                     reinterpret_cast<LPARAM>(sheet.m_layout.m_color.m_hWnd));
        })
        .Press(IDOK);
    ASSERT_EQ(sheet.DoModal(), IDOK);
  }
  EXPECT_EQ(Attr(4), static_cast<LONG>(RGB(255, 255, 0)));
  // COLORREF keeps red in the lowest byte: 255 + 255 * 256 = 65535 for yellow.
  EXPECT_NE(Recorded().find("ActiveDocument.CurrentPageItem.GraphPages(0).Color = 65535\r\n"), std::string::npos);
}

// Hiding the last shown graph of a group asks whether the group goes too;
// showing one of its graphs again shows the group without asking.
TEST_F(PageSetupTest, HidingTheLastShownGraphOfAGroupAsksToHideTheGroup) {
  PAGEHANDLE a = AddGraph(v_.page(), RECT{-2000, 1000, -500, -1000}, "First\ngraph");
  PAGEHANDLE b = AddGraph(v_.page(), RECT{500, 1000, 2000, -1000}, "Second");
  AddGraph(v_.page(), RECT{-500, 3000, 500, 2000}, "Alone");
  // Left, top, right, bottom. It encloses the first two graphs, while "Alone" starts at y = 2000,
  // above the 1100 limit, so two objects are selected and grouped.
  const LONG around[4] = {-2100, 1100, 2100, -1100};
  ASSERT_EQ(SendMessageA(v_.window(), PM_SELECTAT, 0, reinterpret_cast<LPARAM>(around)), 2);
  ASSERT_EQ(SendMessageA(v_.window(), PM_GROUP, 0, 0), 0);
  // The walk takes a plain function pointer, so the lambda cannot capture; a static can be reached
  // without that. It is set to 0 on the next line because it keeps its value if the test runs
  // again.
  static PAGEHANDLE group;
  group = 0;
  PageWalkProc findGroup = [](PAGEHANDLE o, LONG, PAGEVALUE) -> LONG {
    if (PageGetObjectKind(o) != PAGE_KIND_GROUP) return 0;
    group = o;
    return 1;
  };
  PageSetPageAttribute(v_.page(), 293, reinterpret_cast<PAGEVALUE>(findGroup));
  ASSERT_NE(group, 0u);

  std::vector<std::string> shown;
  {
    CPageSetup sheet(&v_.view, "Page Setup");
    // Answers are used in order: No for the first question, Yes for the second. The group's hidden
    // bit, 4, is checked after both.
    ui_.Answer(IDNO).Answer(IDYES);
    ui_.Dialog()
        .Page(2)
        .Call([&](HWND) {
          CWnd* list = sheet.m_layout.GetDlgItem(1253);
          for (int i = 0; i < list->SendMessage(LB_GETCOUNT); ++i) {
            char line[64] = "";
            list->SendMessage(LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
            shown.push_back(line);
            // Everything but "Alone" is selected, so one click on the button hides both graphs of
            // the group.
            if (std::strcmp(line, "Alone") != 0) list->SendMessage(LB_SETSEL, TRUE, i);
          }
        })
        .Call([&](HWND) { sheet.m_layout.GetDlgItem(1256)->SendMessage(BM_CLICK); })
        .Press(IDOK);
    ASSERT_EQ(sheet.DoModal(), IDOK);
  }
  // The list keeps the page's order, and the line break in "First\ngraph" shows as a space.
  EXPECT_EQ(shown, (std::vector<std::string>{"First graph", "Second", "Alone"}));
  EXPECT_EQ(PageGetObjectAttribute(a, 589, 0), 0);
  EXPECT_EQ(PageGetObjectAttribute(b, 589, 0), 0);
  ASSERT_EQ(ui_.boxes().size(), 2u);
  EXPECT_EQ(ui_.boxes()[0].caption, "Hide group containing graph.");
  EXPECT_NE(ui_.boxes()[0].text.find("the group containing "), std::string::npos);
  EXPECT_EQ(PageGetObjectAttribute(group, 3073, 0) & 4, 4);

  // This drops the two boxes from the first sheet; otherwise the check that showing a graph asks
  // nothing would count them.
  ui_.Clear();
  {
    CPageSetup sheet(&v_.view, "Page Setup");
    ui_.Dialog()
        .Page(2)
        .Call([&](HWND) { sheet.m_layout.GetDlgItem(1254)->SendMessage(LB_SETSEL, TRUE, 0); })
        .Call([&](HWND) { sheet.m_layout.GetDlgItem(1255)->SendMessage(BM_CLICK); })
        .Press(IDOK);
    ASSERT_EQ(sheet.DoModal(), IDOK);
  }
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_EQ(PageGetObjectAttribute(group, 3073, 0) & 4, 0);
  // The colour was left alone: nothing of it is recorded.
  EXPECT_EQ(Recorded().find(".Color = "), std::string::npos);
}


// The page's picture in its window as a PNG, and the dark pixels of one
// column of it between two rows.
struct WindowPicture {
  explicit WindowPicture(HWND window, const char* name) {
    const char* dir = std::getenv("VENNORA_TEST_TMP");
    path = std::string(dir ? dir : "/tmp") + "/" + name;
    ok = platform::CaptureWindowPng(window, path);
    if (ok) surface = cairo_image_surface_create_from_png(path.c_str());
    // Cairo hands back a surface in an error state when the PNG cannot be read, not a null
    // pointer, so the status decides. A test has to check ok before it asks for pixels.
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  }
  ~WindowPicture() {
    if (surface) cairo_surface_destroy(surface);
  }
  // There is no range check: x and y have to lie inside the picture. A pixel takes four bytes and
  // a row as many as the stride says. Dark means all three colour bytes below 128; the top byte is
  // ignored.
  bool Dark(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    uint32_t p = *reinterpret_cast<const uint32_t*>(row + 4 * x);
    return (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80;
  }
  // Both end rows count, so 100 to 290 looks at 191 pixels.
  int DarkInColumn(int x, int y0, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y) n += Dark(x, y);
    return n;
  }
  int DarkInRow(int y, int x0, int x1) const {
    int n = 0;
    for (int x = x0; x <= x1; ++x) n += Dark(x, y);
    return n;
  }
  std::string path;
  bool ok = false;
  cairo_surface_t* surface = nullptr;
};

// "Show margins" outlines the paper's usable area in the page's window at
// every zoom (dotted lines at the margins); unticked, the paper is plain.
TEST_F(PageSetupTest, ShowMarginsOutlinesTheUsableAreaAtEveryZoom) {
  ShowWindow(v_.window(), SW_SHOW);
  // A failed ASSERT in here leaves just the lambda and the test runs on, which is why the flag and
  // both margins are asserted again after the call.
  auto setup = [&](bool show) {
    CPageSetup sheet(&v_.view, "Page Setup");
    ui_.Dialog()
        .Set(1237, "1")
        .Call([&](HWND) { sheet.m_margins.OnEditKillFocus(1237); })
        .Set(1239, "1")
        .Call([&](HWND) { sheet.m_margins.OnEditKillFocus(1239); })
        .Check(1245, show)
        .Press(IDOK);
    ASSERT_EQ(sheet.DoModal(), IDOK);
  };
  setup(true);
  ASSERT_EQ(Attr(265) & 0x10, 0x10);
  ASSERT_EQ(Attr(259), 1000);
  ASSERT_EQ(Attr(260), 1000);
  // Zoom 10 draws an inch in 96 pixels, 20 in 192; the paper's corner at
  // the window's.
  for (int zoom : {10, 20}) {
    SCOPED_TRACE(zoom);
    POINT corner{0, 0};
    SendMessageA(v_.window(), PM_SETZOOM, static_cast<WPARAM>(zoom), reinterpret_cast<LPARAM>(&corner));
    // The window is marked for redrawing so that the capture shows the new zoom.
    InvalidateRect(v_.window(), nullptr, TRUE);
    const int at = 96 * zoom / 10;
    WindowPicture shown(v_.window(), zoom == 10 ? "page_setup_margins.png" : "page_setup_margins_200.png");
    ASSERT_TRUE(shown.ok) << shown.path;
    // The line is dotted, so more than a quarter of the pixels is enough: at zoom 10 that is over
    // (290 - 96) / 4 = 48. Starting 4 pixels in keeps the crossing top line out of the count.
    EXPECT_GT(shown.DarkInColumn(at, at + 4, 290), (290 - at) / 4) << "left margin";
    EXPECT_GT(shown.DarkInRow(at, at + 4, 390), (390 - at) / 4) << "top margin";
    // 20 pixels left of the line, at 76 or 172, lies inside the margin, where nothing may be
    // drawn.
    EXPECT_EQ(shown.DarkInColumn(at - 20, at + 4, 290), 0) << "the margin itself stays plain";
  }
  // Fitted to the window: the whole outline, right and bottom sides too.
  {
    POINT corner{0, 0};
    // The fit is asked for by -10, cut to its low 16 bits before it is widened to a WPARAM.
    SendMessageA(v_.window(), PM_SETZOOM, static_cast<WPARAM>(-10 & 0xFFFF), reinterpret_cast<LPARAM>(&corner));
    InvalidateRect(v_.window(), nullptr, TRUE);
    const LONG w = Attr(257), h = Attr(258);
    RECT client{};
    GetClientRect(v_.window(), &client);
    // Pixels to an inch, the smaller of the two ratios so that the whole paper fits. For 8500 by
    // 11000 in a client area of 400 by 300 they are 47.06 and 27.27, so the height decides.
    const double ppi = std::min(client.right * 1000.0 / w, client.bottom * 1000.0 / h);
    // Both margins are one inch, so the line lies one inch's worth of pixels in, 27 in that
    // example. The right line is then at 27.27 * 7.5, about 205, and the bottom one at 27.27 * 10,
    // about 273.
    const int left = static_cast<int>(std::lround(ppi)), top = left;
    const int right = static_cast<int>(std::lround(ppi * (w - Attr(261)) / 1000.0));
    const int bottom = static_cast<int>(std::lround(ppi * (h - Attr(262)) / 1000.0));
    WindowPicture fitted(v_.window(), "page_setup_margins_fit.png");
    ASSERT_TRUE(fitted.ok) << fitted.path;
    EXPECT_GT(fitted.DarkInColumn(right, top + 4, bottom - 4), (bottom - top) / 4) << "right margin";
    EXPECT_GT(fitted.DarkInRow(bottom, left + 4, right - 4), (right - left) / 4) << "bottom margin";
  }
  // The margins stay at one inch and just the tick changes, so the flag alone decides whether the
  // outline is drawn.
  setup(false);
  EXPECT_EQ(Attr(265) & 0x10, 0);
  InvalidateRect(v_.window(), nullptr, TRUE);
  WindowPicture plain(v_.window(), "page_setup_no_margins.png");
  ASSERT_TRUE(plain.ok) << plain.path;
  EXPECT_EQ(plain.DarkInColumn(192, 196, 290), 0);
  EXPECT_EQ(plain.DarkInRow(192, 196, 390), 0);
}

}  // namespace
