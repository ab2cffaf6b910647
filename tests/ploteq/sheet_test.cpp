// The Plot Equation sheet over a worksheet: Plot writes the equation's
// points, an empty right-hand side is refused with its message alone, so is
// a range or interval count that is not a number, and
// the Solve page evaluates and solves the equation typed on the Equation
// page.
#include "equations/KFitGuru.h"
#include "equations/KRootFinder.h"
#include "equations/ploteq/CFuncPropSheet.h"
#include "equations/ploteq/KFunctionEntry.h"
#include "foundation/CDIB.h"
#include "foundation/Settings.h"
#include "platform/gdi/gdi.h"
#include "tests/ploteq/ploteq_fixture.h"

namespace {

using ploteq_test::PlotTest;

class Sheet : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    sheet_ = CFuncPropSheet::Open(dynamic_cast<KPickeeView*>(worksheet_->GetView()));
    ASSERT_NE(sheet_, nullptr);
  }
  void TearDown() override {
    if (CFuncPropSheet::Current()) sheet_->SendMessage(WM_COMMAND, IDCANCEL, 0);
    PlotTest::TearDown();
  }
  HWND Page() { return sheet_->GetActivePage()->GetSafeHwnd(); }
  void Type(int id, const char* text) { ::SetWindowTextA(::GetDlgItem(Page(), id), text); }
  std::string Read(int id) {
    char text[1024] = {};
    ::GetWindowTextA(::GetDlgItem(Page(), id), text, sizeof text);
    return text;
  }
  void Press(int id) { sheet_->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void PressOnPage(int id) {
    ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(Page(), id)));
  }

  CFuncPropSheet* sheet_ = nullptr;
};

TEST_F(Sheet, PlotWritesTheTypedEquation) {
  EXPECT_FALSE(IsNoWizardOpen());
  // No recent equation: the sheet starts on a new "Untitled" one.
  char title[128] = {};
  ::GetWindowTextA(sheet_->GetSafeHwnd(), title, sizeof title);
  EXPECT_STREQ(title, "Plot Equation - Untitled");
  Type(1383, "3*x");
  Type(1407, "2");
  Type(1215, "4");
  Press(IDOK);
  EXPECT_DOUBLE_EQ(Cell(4, 0), 2.0);
  EXPECT_DOUBLE_EQ(Cell(4, 1), 6.0);
  EXPECT_EQ(Pages(), 1);
  char text[64] = {};
  ::GetDlgItemTextA(sheet_->GetSafeHwnd(), IDCANCEL, text, sizeof text);
  EXPECT_STREQ(text, "Close");
  // Pressing Plot again makes a second graph page.
  Press(IDOK);
  EXPECT_EQ(Pages(), 2);
  Press(IDCANCEL);
  EXPECT_EQ(CFuncPropSheet::Current(), nullptr);
  EXPECT_TRUE(IsNoWizardOpen());
}

TEST_F(Sheet, WorksheetSelectionsFillTheFocusedEdit) {
  Put(0, 4, 3), Put(1, 4, -1), Put(2, 4, 8);
  ::SetFocus(::GetDlgItem(Page(), 1406));  // x minimum: a column gives its range
  EXPECT_TRUE(function_entry::InsertWorksheetReference(table_, {4, 0, 4, 0}));
  EXPECT_EQ(Read(1406), "-1.000000");
  EXPECT_EQ(Read(1407), "8.000000");
  // The equation takes palette functions but no worksheet references.
  ::SetFocus(::GetDlgItem(Page(), 1383));
  Type(1383, "2*");
  ::SendMessageA(::GetDlgItem(Page(), 1383), EM_SETSEL, 2, 2);
  EXPECT_FALSE(function_entry::InsertWorksheetReference(table_, {1, 4, 1, 4}));
  EXPECT_TRUE(function_entry::InsertPaletteFunction("sqrt"));
  EXPECT_EQ(Read(1383), "2*sqrt(?)");
}

TEST_F(Sheet, EmptyRightHandSideIsRefusedAlone) {
  Type(1383, "");
  const size_t before = driver_.boxes().size();
  Press(IDOK);
  ASSERT_EQ(driver_.boxes().size(), before + 1);
  EXPECT_EQ(driver_.boxes().back().text, "The equation has no right hand side");
  EXPECT_TRUE(std::isnan(Cell(0, 0)));
}

TEST_F(Sheet, ARangeThatIsNotANumberIsRefused) {
  // "2,5" would otherwise be read as 2, the plot quietly short of its range.
  Type(1383, "x");
  Type(1406, "0,5");
  Type(1407, "2,5");
  Type(1215, "4");
  const size_t before = driver_.boxes().size();
  Press(IDOK);
  ASSERT_EQ(driver_.boxes().size(), before + 1);
  EXPECT_EQ(driver_.boxes().back().text, "Enter a number.");
  EXPECT_EQ(Pages(), 0);
  EXPECT_TRUE(std::isnan(Cell(0, 0)));
  // Nor can the page be left with it.
  EXPECT_FALSE(sheet_->SetActivePage(3));
  EXPECT_EQ(sheet_->GetActiveIndex(), 0);
  Type(1406, " 0.5 ");
  Type(1407, "2.5");
  Press(IDOK);
  EXPECT_DOUBLE_EQ(Cell(0, 0), 0.5);
  EXPECT_DOUBLE_EQ(Cell(4, 0), 2.5);
  EXPECT_EQ(Pages(), 1);
}

TEST_F(Sheet, AnIntervalCountThatIsNotAWholeNumberIsRefused) {
  // Each would otherwise be read as 4 (the last wrapping round a LONG).
  struct Case {
    const char* text;
    const char* message;
  } const cases[] = {
      {"4,5", "Enter a number."},
      {"4x", "Enter a number."},
      {"4.5", "The number of sampling intervals must be a positive integer."},
      {"4294967300", "Could not generate output data.\nCheck settings and syntax."},
  };
  Type(1383, "x");
  Type(1407, "2");
  for (const Case& c : cases) {
    Type(1215, c.text);
    ::SetFocus(::GetDlgItem(Page(), 1383));
    const size_t before = driver_.boxes().size();
    Press(IDOK);
    ASSERT_EQ(driver_.boxes().size(), before + 1) << c.text;
    EXPECT_EQ(driver_.boxes().back().text, c.message) << c.text;
    EXPECT_TRUE(std::isnan(Cell(0, 0))) << c.text;
  }
  EXPECT_EQ(Pages(), 0);
  Type(1215, "4,5");
  EXPECT_FALSE(sheet_->SetActivePage(3));
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(Page(), 1215));
  Type(1215, " 4 ");
  Press(IDOK);
  EXPECT_DOUBLE_EQ(Cell(4, 0), 2.0);
  EXPECT_TRUE(std::isnan(Cell(5, 0)));
}

TEST_F(Sheet, LibraryPageLoadsTheChosenEquation) {
  sheet_->SetActivePage(2);
  HWND categories = ::GetDlgItem(Page(), 1412);
  ASSERT_GT(::SendMessageA(categories, CB_GETCOUNT, 0, 0), 1);
  const LRESULT at = ::SendMessageA(categories, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>("Polynomial"));
  ASSERT_GE(at, 0);
  ::SendMessageA(categories, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(1412, CBN_SELCHANGE), reinterpret_cast<LPARAM>(categories));
  HWND names = ::GetDlgItem(Page(), 1411);
  const LRESULT quadratic = ::SendMessageA(names, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                           reinterpret_cast<LPARAM>("Quadratic"));
  ASSERT_GE(quadratic, 0);
  ::SendMessageA(names, LB_SETCURSEL, static_cast<WPARAM>(quadratic), 0);
  const size_t before = driver_.boxes().size();
  PressOnPage(1414);
  // Its parameters have no plotting values: the Options page asks for them.
  ASSERT_EQ(driver_.boxes().size(), before + 1);
  EXPECT_EQ(driver_.boxes().back().text, "Assign values to parameters.");
  // A hint, not an error: the program's name over it and no icon.
  EXPECT_EQ(driver_.boxes().back().caption, AfxGetAppName());
  EXPECT_EQ(driver_.boxes().back().style & MB_ICONMASK, 0u);
  EXPECT_EQ(sheet_->GetActiveIndex(), 1);
  char title[128] = {};
  ::GetWindowTextA(sheet_->GetSafeHwnd(), title, sizeof title);
  EXPECT_STREQ(title, "Plot Equation - Quadratic");
  EXPECT_EQ(sheet_->Model().EquationRHS, "y0 + a*x + b*x^2");
  Type(1397, "y0=1\r\na=0\r\nb=2");
  Press(IDOK);
  EXPECT_DOUBLE_EQ(Cell(100, 1), 1 + 2 * 25.0);
}

TEST_F(Sheet, SolvePageEvaluatesAndSolves) {
  Type(1383, "x^2-4");
  sheet_->SetActivePage(3);
  EXPECT_EQ(Read(1215), "x^2-4");
  Type(1356, "3");
  PressOnPage(1418);
  EXPECT_EQ(Read(1218), "Evaluation:\r\nx = 3\r\nf = 5\r\n");
  PressOnPage(1318);
  EXPECT_EQ(Read(1356), "0.000000");
  EXPECT_EQ(Read(1358), "5.000000");
  Type(1358, "0");
  const size_t before = driver_.boxes().size();
  PressOnPage(1418);
  ASSERT_EQ(driver_.boxes().size(), before + 1);
  EXPECT_EQ(driver_.boxes().back().text, "The range maximum must be greater than the range minimum.");
  Type(1358, "5x");
  PressOnPage(1418);
  EXPECT_EQ(driver_.boxes().back().text, "Invalid character in right text box.");
  Type(1358, "5");
  PressOnPage(1418);
  EXPECT_NE(Read(1218).find("Solutions:\r\n2"), std::string::npos) << Read(1218);
  // The newest results, at the end of the text, are in view.
  HWND results = ::GetDlgItem(Page(), 1218);
  EXPECT_GT(::SendMessageA(results, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(::SendMessageA(results, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);  // the caret
  // The results and the mode stay while another page is shown.
  sheet_->SetActivePage(1);
  sheet_->SetActivePage(3);
  EXPECT_NE(Read(1218).find("Solutions:"), std::string::npos);
  EXPECT_EQ(::SendMessageA(::GetDlgItem(Page(), 1318), BM_GETCHECK, 0, 0), BST_CHECKED);
}

// Where the function is not defined, or infinite, the value reads as the
// worksheet shows it in a cell, not as the C library's "-nan" or "inf".
TEST_F(Sheet, EvaluatingWhereTheFunctionIsUndefinedSaysSo) {
  const struct {
    const char* equation;
    const char* x;
    const char* value;
  } cases[] = {{"sqrt(x)", "-4", "f = NaN"}, {"sqrt(x)", "4", "f = 2"}, {"1/x", "0", "f = +Inf"}, {"ln(x)", "0", "f = -Inf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equation);
    sheet_->SetActivePage(0);
    Type(1383, c.equation);
    sheet_->SetActivePage(3);
    Type(1356, c.x);
    PressOnPage(1418);
    const std::string results = Read(1218);
    EXPECT_EQ(results.substr(results.rfind("f = ")), std::string(c.value) + "\r\n");
  }
}

class RecentEquations : public PlotTest {};

TEST_F(RecentEquations, ListTakesEquationsThatStillExistAndIsWrittenBackInOrder) {
  auto put = [](int n, const char* name, const char* section, const std::string& library) {
    const std::string base = "FP_" + std::to_string(n);
    WriteIniString("PlotEquations", (base + ".1").c_str(), name);
    WriteIniString("PlotEquations", (base + ".2").c_str(), section);
    WriteIniString("PlotEquations", (base + ".3").c_str(), library.c_str());
  };
  put(1, "\"Quadratic\"", "\"Polynomial\"", standard_);
  put(2, "\"Gone\"", "\"Polynomial\"", standard_);
  put(3, "\"Cubic\"", "\"Polynomial\"", standard_);
  CFuncPropSheet* sheet = CFuncPropSheet::Open(dynamic_cast<KPickeeView*>(worksheet_->GetView()));
  ASSERT_NE(sheet, nullptr);
  HWND page = sheet->GetActivePage()->GetSafeHwnd();
  EXPECT_EQ(::SendDlgItemMessageA(page, 1396, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(sheet->Model().EquationRHS, "y0 + a*x + b*x^2");
  char text[256] = {};
  GetIniString("PlotEquations", "FP_2.1", "", text, sizeof text);
  EXPECT_STREQ(text, "\"Cubic\"");
  GetIniString("PlotEquations", "FP_3.1", "none", text, sizeof text);
  EXPECT_STREQ(text, "none");
  // Choosing the second loads it and puts it first.
  ::SendDlgItemMessageA(page, 1396, CB_SETCURSEL, 1, 0);
  ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(1396, CBN_SELCHANGE), reinterpret_cast<LPARAM>(::GetDlgItem(page, 1396)));
  EXPECT_EQ(sheet->Model().GetEquationName(), "Cubic");
  GetIniString("PlotEquations", "FP_1.1", "", text, sizeof text);
  EXPECT_STREQ(text, "\"Cubic\"");
  ::GetWindowTextA(sheet->GetSafeHwnd(), text, sizeof text);
  EXPECT_STREQ(text, "Plot Equation - Cubic");
  sheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
}

}  // namespace

namespace {

// Closing the worksheet closes the graph page the sheet made for it and then
// the sheet; neither closed item is touched afterwards.
TEST_F(Sheet, ClosingTheWorksheetWithTheMadePageClosesTheSheet) {
  Type(1383, "x^2");
  Press(IDOK);
  ASSERT_EQ(Pages(), 1);
  worksheet_->Close(FALSE);
  EXPECT_EQ(CFuncPropSheet::Current(), nullptr);
  EXPECT_TRUE(IsNoWizardOpen());
}

}  // namespace

namespace {

std::string ListRow(HWND list, int row) {
  char text[128] = {};
  ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
  return text;
}

// The Options page's column list: a worksheet click assigns the clicked
// column to the selected row, the combo offers "First Empty" and the
// columns the rows name, and Plot writes into the columns the rows say.
TEST_F(Sheet, OptionsPageSendsThePointsToTheChosenColumns) {
  Type(1383, "2*x");
  sheet_->SetActivePage(1);
  HWND list = ::GetDlgItem(Page(), KFuncOptionsPage::kColumnList);
  HWND combo = ::GetDlgItem(Page(), KFuncOptionsPage::kColumns);
  ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(ListRow(list, 0), "x column: First Empty");
  EXPECT_EQ(ListRow(list, 1), "y column: First Empty");
  EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
  ::SetFocus(list);
  // Palette functions do not go into the list.
  EXPECT_FALSE(function_entry::InsertPaletteFunction("abs"));
  EXPECT_TRUE(function_entry::InsertWorksheetReference(table_, {3, 0, 3, 0}));
  EXPECT_TRUE(function_entry::InsertWorksheetReference(table_, {5, 0, 5, 9}));
  EXPECT_EQ(ListRow(list, 0), "x column: Column 4");
  EXPECT_EQ(ListRow(list, 1), "y column: Column 6");
  EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 1);  // stays on the last row
  ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(KFuncOptionsPage::kColumns, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo));
  ASSERT_EQ(::SendMessageA(combo, CB_GETCOUNT, 0, 0), 3);
  const LRESULT firstEmpty = ::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>("First Empty"));
  ASSERT_GE(firstEmpty, 0);
  ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(firstEmpty), 0);
  ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(KFuncOptionsPage::kColumns, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(ListRow(list, 1), "y column: First Empty");
  Press(IDOK);
  // x in column 4; f in the first empty column after it.
  EXPECT_DOUBLE_EQ(Cell(4, 3), 0.2);
  EXPECT_DOUBLE_EQ(Cell(4, 4), 0.4);
  EXPECT_TRUE(std::isnan(Cell(4, 0)));
  EXPECT_EQ(sheet_->Model().XColumn, 3u);
  EXPECT_EQ(sheet_->Model().ZColumn, KFunctionPlotObj::kFirstEmpty);
  // A surface has three rows, the function's named "z column".
  sheet_->SetActivePage(0);
  PressOnPage(1318);
  sheet_->SetActivePage(1);
  ASSERT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(ListRow(list, 1), "y column: First Empty");
  EXPECT_EQ(ListRow(list, 2), "z column: First Empty");
}

// A library equation with a picture shows it on the Library page in place
// of "Preview not available".
TEST_F(Sheet, LibraryPageShowsTheEquationsPicture) {
  // A two-by-two 8-bit bitmap with two colours.
  std::vector<BYTE> bmp(14 + 40 + 8 + 8, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 14 + 40 + 8);
  put32(14, 40), put32(18, 2), put32(22, 2);
  bmp[26] = 1, bmp[28] = 8;
  put32(46, 2);
  put32(54 + 4, 0x00FF0000);
  bmp[62] = 1, bmp[67] = 1;
  KFitDocItem* cubic = sheet_->Model().GetLibrary()->FindEquationItem("Cubic", "Polynomial");
  ASSERT_NE(cubic, nullptr);
  cubic->SetPictureBytes(0, bmp);
  // The shipped equations all have pictures: this one loses its own.
  KFitDocItem* quadratic = sheet_->Model().GetLibrary()->FindEquationItem("Quadratic", "Polynomial");
  ASSERT_NE(quadratic, nullptr);
  quadratic->SetPictureBytes(0, {});
  sheet_->SetActivePage(2);
  auto* library = dynamic_cast<KFitEquationsDlg*>(sheet_->GetActivePage());
  ASSERT_NE(library, nullptr);
  HWND categories = ::GetDlgItem(Page(), 1412), names = ::GetDlgItem(Page(), 1411);
  HWND none = ::GetDlgItem(Page(), 1413);
  ::SendMessageA(categories, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Polynomial"));
  ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(1412, CBN_SELCHANGE), reinterpret_cast<LPARAM>(categories));
  const struct {
    const char* name;
    bool picture;
  } cases[] = {{"Cubic", true}, {"Quadratic", false}};
  for (const auto& c : cases) {
    ::SendMessageA(names, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(c.name));
    ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(1411, LBN_SELCHANGE), reinterpret_cast<LPARAM>(names));
    EXPECT_EQ(library->GetPreview() != nullptr, c.picture) << c.name;
    EXPECT_EQ(::IsWindowVisible(none) != FALSE, !c.picture) << c.name;
    if (!c.picture) continue;
    // Painted where the text would stand: its top row is black, then red
    // (the rows are stored bottom up).
    ::UpdateWindow(Page());
    RECT r{};
    ::GetWindowRect(none, &r);
    POINT at{r.left, r.top};
    ::ScreenToClient(Page(), &at);
    cairo_surface_t* surface = platform::WindowSurface(Page());
    ASSERT_NE(surface, nullptr);
    cairo_surface_flush(surface);
    auto pixel = [&](int x, int y) {
      const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
      return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    };
    EXPECT_EQ(pixel(at.x, at.y), 0x000000u);
    EXPECT_EQ(pixel(at.x + 1, at.y), 0xFF0000u);
  }
  // Looking is not choosing: the model keeps its equation.
  EXPECT_EQ(sheet_->Model().GetEquationName(), "Untitled");
}

// At display scale 2 a standard equation's preview is drawn again twice as
// large; a picture of the library's own stays as it is.
TEST_F(Sheet, LibraryPageDrawsTheStandardPicturesAgainAtScale2) {
  struct Scale2 {
    Scale2() { platform::SetDisplayScale(2); }
    ~Scale2() { platform::SetDisplayScale(1); }
  } scale;
  KFitDocItem* cubic = sheet_->Model().GetLibrary()->FindEquationItem("Cubic", "Polynomial");
  ASSERT_TRUE(cubic && cubic->GetPictureBytes(0));
  std::vector<BYTE> own = *cubic->GetPictureBytes(0);
  own[own.size() / 2] ^= 1;
  cubic->SetPictureBytes(0, own);
  sheet_->SetActivePage(2);
  auto* library = dynamic_cast<KFitEquationsDlg*>(sheet_->GetActivePage());
  ASSERT_NE(library, nullptr);
  HWND categories = ::GetDlgItem(Page(), 1412), names = ::GetDlgItem(Page(), 1411);
  ::SendMessageA(categories, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Polynomial"));
  ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(1412, CBN_SELCHANGE), reinterpret_cast<LPARAM>(categories));
  for (const char* name : {"Linear", "Cubic"}) {
    ::SendMessageA(names, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name));
    ::SendMessageA(Page(), WM_COMMAND, MAKEWPARAM(1411, LBN_SELCHANGE), reinterpret_cast<LPARAM>(names));
    const CDIB* preview = library->GetPreview();
    const CDIB* sharp = library->GetSharpPreview();
    ASSERT_NE(preview, nullptr) << name;
    ASSERT_EQ(sharp != nullptr, std::string(name) == "Linear") << name;
    if (sharp) {
      EXPECT_EQ(sharp->GetInfo()->bmiHeader.biWidth, 2 * preview->GetInfo()->bmiHeader.biWidth);
    }
  }
}

// With the program's Functions bar and help: the palette button shows and
// hides the bar (every function but "block") by the sheet, Help asks the
// page's topic, and closing the sheet hides the bar.
class SheetWithBar : public Sheet {
 protected:
  void SetUp() override {
    bar_ = std::make_unique<ploteq_test::BarAndHelp>();
    Sheet::SetUp();
  }
  void TearDown() override {
    Sheet::TearDown();
    bar_.reset();
  }
  std::unique_ptr<ploteq_test::BarAndHelp> bar_;
};

TEST_F(SheetWithBar, PaletteAndHelpButtons) {
  ploteq_test::BarAndHelp& bar = *bar_;
  HWND palette = ::GetDlgItem(Page(), 1415);
  EXPECT_TRUE(::IsWindowEnabled(palette));
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(sheet_->GetSafeHwnd(), CFuncPropSheet::kHelpButton)));
  PressOnPage(1415);
  EXPECT_TRUE(bar.shown);
  EXPECT_EQ(bar.mode, 2);
  RECT r{};
  ::GetWindowRect(sheet_->GetSafeHwnd(), &r);
  EXPECT_EQ(bar.where.x, r.left);
  EXPECT_EQ(bar.where.y, r.bottom);
  PressOnPage(1415);
  EXPECT_FALSE(bar.shown);
  PressOnPage(1415);
  for (int page : {0, 1, 2, 3}) {
    sheet_->SetActivePage(page);
    Press(CFuncPropSheet::kHelpButton);
  }
  EXPECT_EQ(bar.topics, (std::vector<int>{47, 48, 49, 50}));
  // F1 on a page's control asks the same topic.
  sheet_->SetActivePage(1);
  HWND control = ::GetDlgItem(Page(), 1397);
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 1397, control, 0, {0, 0}};
  ::SendMessageA(control, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(bar.topics.back(), 48);
  Press(IDCANCEL);
  EXPECT_FALSE(bar.shown);
}

TEST_F(Sheet, WithoutTheProgramsBarThePaletteButtonIsGreyed) {
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(Page(), 1415)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(sheet_->GetSafeHwnd(), CFuncPropSheet::kHelpButton)));
}

}  // namespace
