// The Options sheet driven as a user drives it: each page changed and
// confirmed, then the settings file read back with Python's configparser
// (strict: a repeated section or key fails) so the keys and their text
// formats are checked as another program sees them; bad input on the pages.
#include <cstdio>
#include <fstream>
#include <map>

#include "engines/grid/gridwnd.h"
#include "fixture.h"
#include "foundation/MessageBox.h"
#include "mainframe/KPreferencePages.h"
#include "platform/controls/commctrl.h"

using namespace frametest;

namespace {

using Sections = std::map<std::string, std::map<std::string, std::string>>;

// The settings file as configparser reads it.
Sections ReadWithConfigParser() {
  char ini[600] = "";
  GetIniFilePath(ini, sizeof ini);
  const std::string script = TmpPath("read_ini.py");
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.ConfigParser(interpolation=None, strict=True)\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1], encoding='utf-8')\n"
                           "for s in c.sections():\n"
                           "    for k in c.options(s):\n"
                           "        print(s + '\\t' + k + '\\t' + c.get(s, k))\n";
  Sections sections;
  const std::string command = "/usr/bin/python3 '" + script + "' '" + ini + "'";
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return sections;
  char line[1024];
  while (std::fgets(line, sizeof line, out)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    size_t a = text.find('\t'), b = text.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    sections[text.substr(0, a)][text.substr(a + 1, b - a - 1)] = text.substr(b + 1);
  }
  EXPECT_EQ(::pclose(out), 0) << "configparser refused " << ini;
  return sections;
}

std::string Touch(const std::string& name) {
  const std::string path = TmpPath(name);
  std::ofstream(path) << "x";
  return path;
}

// A control of the sheet's pages.
HWND Control(HWND sheet, int id) {
  for (HWND w = ::GetWindow(sheet, GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT))
    if (HWND c = ::GetDlgItem(w, id)) return c;
  return nullptr;
}

std::string ControlText(HWND sheet, int id) {
  char text[64] = "";
  ::GetWindowTextA(Control(sheet, id), text, sizeof text);
  return text;
}

COLORREF SelectedColor(HWND sheet, int id) {
  auto* box = dynamic_cast<CColorBox*>(CWnd::FromHandlePermanent(Control(sheet, id)));
  return box ? box->GetSelectedColor() : 0xFFFFFFFF;
}

class OptionsTest : public FrameTest {
 protected:
  void TearDown() override {
    OptionsHooks() = KOptionsHooks();
    SetPromptLevel(100);
    FrameTest::TearDown();
  }
};

}  // namespace

TEST_F(OptionsTest, SystemPageWritesItsKeysInTheirFormats) {
  WriteIniInt("Application", "AutoSaveInterval", 0, 1);
  WriteIniInt("Application", "AutoSaveEnabled", 1, 1);
  const std::string tmpl = Touch("t.knt"), layout = Touch("l.knt"), gallery = Touch("g.kgg");
  int seconds = -1, method = -1;
  OptionsHooks().setAutoSaveSeconds = [&](int s) { seconds = s; };
  OptionsHooks().setPercentileMethod = [&](int m) { method = m; };
  std::string minutesShown;
  bool autoSaveShownChecked = true;
  driver_.Dialog("Options")
      .Page(1)
      .Call([&](HWND sheet) {
        minutesShown = ControlText(sheet, 1027);
        autoSaveShownChecked = ::SendMessageA(Control(sheet, 2271), BM_GETCHECK, 0, 0) == BST_CHECKED;
      })
      .Set(1026, tmpl)
      .Set(1030, layout)
      .Set(1031, gallery)
      .Check(1021, false)
      .Check(1024, true)
      .Set(1025, "TMP")
      .Check(2271, true)
      .Set(1027, "15")
      .Set(2267, "Standard")
      .Set(1211, "Ada Byron")
      .Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_EQ(minutesShown, "10");  // an interval of 0 shows 10
  EXPECT_FALSE(autoSaveShownChecked);
  EXPECT_EQ(seconds, 900);
  EXPECT_EQ(method, 1);
  EXPECT_EQ(SetPromptLevel(0xFFFF), 200u);  // the confirmations are off at once

  Sections ini = ReadWithConfigParser();
  const std::map<std::string, std::string> application = {
      {"AutoSaveInterval", "15"}, {"AutoSaveEnabled", "1"}, {"PageTemplateFile", tmpl},
      {"Graph Gallery File", gallery}, {"PromptLevel", "200"}, {"Ctl3d", "1"}, {"AutoLegends", "1"},
      {"Author", "Ada Byron"}, {"UseExcelWorksheet", "0"}, {"RetainNotebookAppearance", "1"}};
  EXPECT_EQ(ini["Application"], application);  // no ExcelFormat without Excel 8
  EXPECT_EQ(ini["Backup Files"], (std::map<std::string, std::string>{{"Save", "1"}, {"Extension", ".TMP"}}));
  // The Page page was confirmed too: no unit stored, so inches with their
  // densities (none stored: the second); the lines' colour.
  const std::map<std::string, std::string> pagew = {
      {"ArrangeGraph File", layout}, {"PercentileMethod", "1"}, {"FastPageSave", "1"},
      {"DefaultMeasurementUnit", "1"}, {"ResizeGraphicElements", "1"}, {"ResizeAspectRatio", "1"},
      {"RulersShown", "1"}, {"GridShown", "0"}, {"GridDots", "0"}, {"GridColor", "0x00ffff00"},
      {"GridSpacing", "250"}, {"GridSnap", "0"}};
  EXPECT_EQ(ini["PageW"], pagew);
}

TEST_F(OptionsTest, SystemPageHugeAutoSaveIntervalIsTheLongestPeriod) {
  const std::string tmpl = Touch("t.knt"), layout = Touch("l.knt"), gallery = Touch("g.kgg");
  int seconds = -1;
  OptionsHooks().setAutoSaveSeconds = [&](int s) { seconds = s; };
  driver_.Dialog("Options")
      .Page(1)
      .Set(1026, tmpl)
      .Set(1030, layout)
      .Set(1031, gallery)
      .Check(2271, true)
      .Set(1027, "99999999")
      .Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_EQ(seconds, 0x7FFFFFFF);  // minutes x 60 does not fit an int
  EXPECT_EQ(ReadWithConfigParser()["Application"]["AutoSaveInterval"], "99999999");
}

TEST_F(OptionsTest, SystemPageKeepsBadFilesAndExtensions) {
  struct Case {
    const char* extension;
    const char* stored;
  } const cases[] = {{".BAK", ".BAK"}, {"TMPXX", ".TMP"}, {"", "."}};
  const std::string tmpl = Touch("t.knt"), layout = Touch("l.knt"), gallery = Touch("g.kgg");
  for (const Case& c : cases) {
    driver_.Dialog("Options").Page(1).Set(1026, tmpl).Set(1030, layout).Set(1031, gallery).Set(1025, c.extension).Press(IDOK);
    EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
    EXPECT_EQ(ReadWithConfigParser()["Backup Files"]["Extension"], c.stored) << c.extension;
  }
  // An empty template keeps the page open with its message; nothing is written.
  WriteIniString("Application", "PromptLevel", "100");
  driver_.Clear();
  driver_.Dialog("Options").Page(1).Set(1026, "").Set(1030, layout).Set(1031, gallery).Check(1021, false).Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDCANCEL);
  ASSERT_FALSE(driver_.boxes().empty());
  EXPECT_EQ(driver_.boxes()[0].text, "The template file does not exist.");
  EXPECT_EQ(driver_.boxes()[0].caption, "Application");
  EXPECT_EQ(GetIniInt("Application", "PromptLevel", 0), 100);
  // A missing gallery is named after the layout and template are found.
  driver_.Clear();
  driver_.Dialog("Options").Page(1).Set(1026, tmpl).Set(1030, layout).Set(1031, TmpPath("none.kgg")).Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDCANCEL);
  ASSERT_FALSE(driver_.boxes().empty());
  EXPECT_EQ(driver_.boxes()[0].text, "The gallery file does not exist.");
}

namespace {
// A page window that records what it is sent.
class FakePage : public CWnd {
 public:
  std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> got;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= 0x500 && message < 0x1600) {
      got.push_back({message, {wParam, lParam}});
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};
}  // namespace

TEST_F(OptionsTest, PagePageDensitiesColoursAndTheOpenPage) {
  WriteIniString("PageW", "GridColor", "0x00800000");
  WriteIniInt("PageW", "GridDots", 1, 1);
  // The stored colour is the dots' default: the lines show theirs.
  COLORREF dots = 0, lines = 0, dotsAgain = 0;
  driver_.Dialog("Options")
      .Page(0)
      .Set(1019, "Millimeters (mm)")
      .Set(2233, "5 mm")
      .Call([&](HWND sheet) { dots = SelectedColor(sheet, 2235); })
      .Check(2231, true)
      .Call([&](HWND sheet) { lines = SelectedColor(sheet, 2235); })
      .Check(2230, true)
      .Call([&](HWND sheet) { dotsAgain = SelectedColor(sheet, 2235); })
      .Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_EQ(dots, RGB(0, 0, 0x80));
  Sections ini = ReadWithConfigParser();
  EXPECT_EQ(ini["PageW"]["DefaultMeasurementUnit"], "2");
  EXPECT_EQ(ini["PageW"]["GridSpacing"], "196");
  EXPECT_EQ(ini["PageW"]["GridDots"], "1");
  EXPECT_EQ(ini["PageW"]["GridColor"], "0x00800000");
  EXPECT_EQ(lines, RGB(0, 0xff, 0xff));  // 0x00ffff00 as a colour
  EXPECT_EQ(dotsAgain, RGB(0, 0, 0x80));

  // With a page open, unit, resizing and snap go to it and not to the file.
  FakePage page;
  ASSERT_TRUE(page.Create("Static", "", WS_CHILD, RECT{0, 0, 10, 10}, frame(), 77));
  OptionsHooks().currentPageWindow = [&] { return page.m_hWnd; };
  WriteIniInt("PageW", "DefaultMeasurementUnit", 3, 1);
  driver_.Dialog("Options").Page(0).Set(1019, "Inches ('')").Check(2232, true).Check(1018, false).Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_EQ(GetIniInt("PageW", "DefaultMeasurementUnit", -1), 3);
  EXPECT_EQ(GetIniInt("PageW", "GridSnap", -1), 0);
  EXPECT_EQ(GetIniInt("PageW", "ResizeGraphicElements", -1), 1);
  std::vector<UINT> messages;
  for (const auto& m : page.got) messages.push_back(m.first);
  EXPECT_EQ(messages, (std::vector<UINT>{0x1400, 0x151F, 0x142B, 0x143A, 0x1531, 0x501}));
  ASSERT_EQ(page.got.size(), 6u);
  EXPECT_EQ(page.got[0].second, (std::pair<WPARAM, LPARAM>{1u, 1}));  // set the unit: inches
  EXPECT_EQ(page.got[2].second.second, 0);   // objects do not resize
  EXPECT_EQ(page.got[4].second.first, 1u);   // snap
  EXPECT_EQ(page.got[5].second.first, 309u);
  page.DestroyWindow();
}

TEST_F(OptionsTest, WorksheetPageSendsToTheGridAndStoresDefaults) {
  GridStart(nullptr);
  HWND grid = GridCreateWindow(nullptr, "Book-Data 1", 0, 0, 300, 200, nullptr, 0);
  ASSERT_TRUE(grid);
  OptionsHooks().currentGrid = [&] { return grid; };
  const std::string tmpl = Touch("t.knt"), layout = Touch("l.knt"), gallery = Touch("g.kgg");
  WriteIniString("Application", "PageTemplateFile", tmpl.c_str());
  WriteIniString("pagew", "ArrangeGraph File", layout.c_str());
  WriteIniString("Application", "Graph Gallery File", gallery.c_str());
  WriteIniInt("DataWorksheet", "ColumnWidth", 16, 1);
  std::vector<std::string> widths;
  driver_.Dialog("Options")
      .Page(0)
      .Call([&](HWND sheet) {
        HWND combo = Control(sheet, 1008);
        for (int i = 0, n = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
          char t[16] = "";
          ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
          widths.emplace_back(t);
        }
      })
      .Set(1007, "Fixed Decimal")
      .Set(1009, "2")
      .Set(1008, "24")
      .Set(2215, "12")
      .Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_EQ(widths, (std::vector<std::string>{"10", "12", "14", "16", "18", "24", "30"}));
  EXPECT_EQ(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDEFWIDTH, 0) & 0xFFFF, 24);
  EXPECT_EQ(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDEFFORMAT, 0), (GRIDNOTE_FIXED << 16) | 2);
  Sections ini = ReadWithConfigParser();
  EXPECT_EQ(ini["DataWorksheet"]["ColumnWidth"], "24");
  EXPECT_EQ(ini["DataWorksheet"]["RowHeight"], "12");
  EXPECT_EQ(ini["DataWorksheet"]["DecimalPlaces"], "2");
  EXPECT_EQ(ini["DataWorksheet"]["Notation"], "3");
  EXPECT_EQ(ini["DWWPREFINIT"]["SHOWNUMERICS"], "1");

  // Numbers out of range keep the page open with the range message.
  driver_.Clear();
  driver_.Dialog("Options").Page(0).Set(1008, "99").Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDCANCEL);
  ASSERT_FALSE(driver_.boxes().empty());
  EXPECT_EQ(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDEFWIDTH, 0) & 0xFFFF, 24);
  GridDestroyWindow(grid);
}

TEST_F(OptionsTest, BadStoredSettingsOpenAndAreWrittenBackSane) {
  const std::string tmpl = Touch("t.knt"), layout = Touch("l.knt"), gallery = Touch("g.kgg");
  WriteIniString("PageW", "DefaultMeasurementUnit", "99");
  WriteIniString("PageW", "GridColor", "zzz");
  WriteIniString("PageW", "GridSpacing", "-7");
  WriteIniString("PageW", "PercentileMethod", "9");
  WriteIniString("Application", "AutoSaveInterval", "-5");
  WriteIniString("Application", "AutoSaveEnabled", "1");
  WriteIniString("Application", "Author", std::string(300, 'a').c_str());
  WriteIniString("Backup Files", "Extension", "ABCDEFGHIJ");
  std::string density;
  driver_.Dialog("Options")
      .Page(0)
      .Call([&](HWND sheet) { density = ControlText(sheet, 2233); })
      .Page(1)
      .Set(1026, tmpl)
      .Set(1030, layout)
      .Set(1031, gallery)
      .Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_EQ(density, ".25");  // no stored spacing matches: the second item
  Sections ini = ReadWithConfigParser();
  EXPECT_EQ(ini["PageW"]["DefaultMeasurementUnit"], "1");  // an unknown unit shows as inches
  EXPECT_EQ(ini["PageW"]["GridColor"], "0x00000000");
  EXPECT_EQ(ini["PageW"]["PercentileMethod"], "0");
  EXPECT_EQ(ini["Application"]["AutoSaveInterval"], "10");
  EXPECT_EQ(ini["Application"]["AutoSaveEnabled"], "0");
  EXPECT_EQ(ini["Application"]["Author"].size(), 199u);
  EXPECT_EQ(ini["Backup Files"]["Extension"], ".ABC");
}

// The special notebooks' paths as the settings leave them by default name
// files that may not be installed: the System page can still be left and
// confirmed, and only a path the user typed is checked.
TEST_F(OptionsTest, SystemPageLeftWithItsDefaultPathsOfMissingFiles) {
  driver_.Dialog("Options").Page(1).Page(0).Page(1).Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_TRUE(driver_.boxes().empty()) << driver_.boxes()[0].text;
  driver_.Clear();
  driver_.Dialog("Options").Page(1).Set(1026, TmpPath("typed.knt")).Page(0).Press(IDCANCEL);
  DoOptionsSheet(frame());
  ASSERT_FALSE(driver_.boxes().empty());
  EXPECT_EQ(driver_.boxes()[0].text, "The template file does not exist.");
}

// Opening the System page changes nothing: Apply stays off until the user
// changes something, and the gallery it shows by default is the one the start
// creates.
TEST_F(OptionsTest, SystemPageOpensUnchanged) {
  bool applyOnOpen = true, applyAfterEdit = false;
  std::string gallery;
  driver_.Dialog("Options")
      .Page(1)
      .Call([&](HWND sheet) {
        applyOnOpen = ::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)) != FALSE;
        char text[600] = "";
        ::GetWindowTextA(Control(sheet, 1031), text, sizeof text);
        gallery = text;
      })
      .Set(1211, "Someone")
      .Call([&](HWND sheet) { applyAfterEdit = ::IsWindowEnabled(::GetDlgItem(sheet, ID_APPLY_NOW)) != FALSE; })
      .Press(IDCANCEL);
  DoOptionsSheet(frame());
  EXPECT_FALSE(applyOnOpen);
  EXPECT_TRUE(applyAfterEdit);
  EXPECT_TRUE(gallery.ends_with("GALLERY.KGG")) << gallery;
}

// With no unit stored, the Page page shows the one the rulers use (inches)
// with its densities, and OK keeps it.
TEST_F(OptionsTest, PagePageShowsTheDefaultUnit) {
  std::string unit, density;
  driver_.Dialog("Options")
      .Page(0)
      .Call([&](HWND sheet) {
        unit = ControlText(sheet, 1019);
        density = ControlText(sheet, 2233);
      })
      .Page(1)
      .Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_EQ(unit, "Inches ('')");
  EXPECT_EQ(density, ".25");
  EXPECT_EQ(GetIniInt("PageW", "DefaultMeasurementUnit", -1), 1);
}

// With nothing stored, the Worksheet page shows what the worksheet uses: OK
// without changes leaves the grid's format, sizes and font as they were.
TEST_F(OptionsTest, WorksheetPageOkWithoutChangesChangesNothing) {
  GridStart(nullptr);
  HWND grid = GridCreateWindow(nullptr, "Book-Data 1", 0, 0, 300, 200, nullptr, 0);
  ASSERT_TRUE(grid);
  OptionsHooks().currentGrid = [&] { return grid; };
  auto ask = [&](UINT code) { return SendMessageA(grid, GRID_MESSAGE, code, 0); };
  auto font = [&] {
    char name[64] = "";
    SendMessageA(grid, GRID_MESSAGE, GRIDC_GETFONTNAME, reinterpret_cast<LPARAM>(name));
    return std::string(name);
  };
  const std::vector<LRESULT> before = {ask(GRIDC_GETDEFFORMAT), ask(GRIDC_GETDEFWIDTH), ask(GRIDC_GETDEFHEIGHT),
                                       ask(GRIDC_GETFONTSIZE)};
  const std::string face = font();
  driver_.Dialog("Options").Page(0).Press(IDOK);
  EXPECT_EQ(DoOptionsSheet(frame()), IDOK);
  EXPECT_EQ((std::vector<LRESULT>{ask(GRIDC_GETDEFFORMAT), ask(GRIDC_GETDEFWIDTH), ask(GRIDC_GETDEFHEIGHT),
                                  ask(GRIDC_GETFONTSIZE)}),
            before);
  EXPECT_EQ(font(), face);
  GridDestroyWindow(grid);
}

// A plain worksheet's page offers only the categories it has settings for,
// and each shows its controls: no category opens an empty page.
TEST_F(OptionsTest, WorksheetPageCategoriesEachShowTheirControls) {
  GridStart(nullptr);
  HWND grid = GridCreateWindow(nullptr, "Book-Data 1", 0, 0, 300, 200, nullptr, 0);
  ASSERT_TRUE(grid);
  OptionsHooks().currentGrid = [&] { return grid; };
  std::vector<std::string> categories, shown;
  driver_.Dialog("Options")
      .Page(0)
      .Call([&](HWND sheet) {
        HWND list = Control(sheet, 2139);
        ASSERT_TRUE(list);
        HWND page = ::GetParent(list);
        for (int i = 0, n = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
          char name[64] = "";
          ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
          categories.emplace_back(name);
          ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
          ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(2139, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
          // The first control of each group: display as, date, shown statistics, column width.
          for (int id : {1007, 2141, 1011, 1008})
            if (::IsWindowVisible(::GetDlgItem(page, id))) shown.push_back(name);
        }
      })
      .Press(IDCANCEL);
  EXPECT_EQ(DoOptionsSheet(frame()), IDCANCEL);
  EXPECT_EQ(categories, (std::vector<std::string>{"Numeric", "Date and Time", "Appearance"}));
  EXPECT_EQ(shown, categories);
  GridDestroyWindow(grid);
}

// Every page, and every control of every page (those of the Worksheet page's
// hidden categories too), lies inside the tab's page area: nothing draws
// over the frame of the tab control.
TEST_F(OptionsTest, PagesFitInsideTheTabFrame) {
  GridStart(nullptr);
  HWND grid = GridCreateWindow(nullptr, "Book-Data 1", 0, 0, 300, 200, nullptr, 0);
  ASSERT_TRUE(grid);
  OptionsHooks().currentGrid = [&] { return grid; };
  auto& script = driver_.Dialog("Options");
  for (int index = 0; index < 3; ++index) {
    script.Page(index).Call([index](HWND sheet) {
      SCOPED_TRACE(index);
      HWND tab = ::GetDlgItem(sheet, 0x3020);  // the sheet's tab control
      ASSERT_TRUE(tab);
      RECT area{};  // on the screen, as every window's rectangle
      ::GetWindowRect(tab, &area);
      ::SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
      HWND page = reinterpret_cast<HWND>(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      ASSERT_TRUE(page);
      auto inside = [&](HWND w, const char* what) {
        RECT r{};
        ::GetWindowRect(w, &r);
        char text[64] = "";
        ::GetWindowTextA(w, text, sizeof text);
        EXPECT_TRUE(r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom)
            << what << " " << ::GetDlgCtrlID(w) << " \"" << text << "\" " << r.left << "," << r.top << "-" << r.right
            << "," << r.bottom << " outside " << area.left << "," << area.top << "-" << area.right << ","
            << area.bottom;
      };
      inside(page, "page");
      for (HWND child = ::GetWindow(page, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        inside(child, "control");
    });
  }
  script.Press(IDCANCEL);
  EXPECT_EQ(DoOptionsSheet(frame()), IDCANCEL);
}
