// The Regression Wizard's editing commands on the standard library: the
// edit dialog on the current equation (read-only outside User-Defined, Add
// As making a copy there, Cancel taking the item's text back, insisting on
// a usable equation), Edit Code's Run, new equations, and the same commands
// from the wizard's buttons.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <vector>

#include "dialogs_fixture.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitEditDialog.h"
#include "equations/KFitGuru.h"
#include "equations/KFitLibrary.h"
#include "equations/KFitSettings.h"
#include "foundation/CDIB.h"
#include "platform/gdi/gdi.h"
#include "storage_test_util.h"

namespace {

namespace fs = std::filesystem;
namespace cf = vennora::curvefit;
using dialogs_test::DialogTest;

bool ReadOnly(HWND dialog, int id) { return (GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & ES_READONLY) != 0; }

class GuruEditTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dir_ = storage_test::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const std::string standard = dir_ + "/STANDARD.KFL";
    fs::copy_file(VENNORA_STANDARD_KFL, standard);
    WriteIniString("Application", "EquationLibraryTemplateFile", standard.c_str());
    sheet_ = guru_test::MakeSheet({guru_test::kX, guru_test::kY});
    guru_ = std::make_unique<KFitGuru>(engine_);
    guru_->Init();
    guru_->SwitchDataView(sheet_.get());
  }
  void TearDown() override {
    guru_.reset();
    DialogTest::TearDown();
  }
  std::string EngineText() {
    std::string text;
    cf::CfGetText(engine_, text, 1);
    return text;
  }

  std::string dir_;
  std::unique_ptr<KMemoryDataTable> sheet_;
  std::unique_ptr<KFitGuru> guru_;
};

TEST_F(GuruEditTest, StandardEquationsAreReadOnlyAndTheirEditsNotKept) {
  KFitGuru& g = *guru_;
  ASSERT_EQ(g.GetCategory(), "Polynomial");
  bool locked[4] = {};
  ui_.Dialog()
      .Call([&](HWND d) {
        locked[0] = ReadOnly(d, KCurveFitEditDialog::kVariables);
        locked[1] = ReadOnly(d, KCurveFitEditDialog::kParameters);
        locked[2] = ReadOnly(d, KCurveFitEditDialog::kEquation);
        locked[3] = ReadOnly(d, KCurveFitEditDialog::kConstraints);
      })
      .Set(KCurveFitEditDialog::kIterations, "300")
      .Press(IDOK);
  EXPECT_EQ(g.EditEquation(1, true), 0);
  EXPECT_TRUE(locked[0] && locked[1] && locked[2]);
  EXPECT_FALSE(locked[3]);
  EXPECT_FALSE(cf::CfGetModified(engine_)) << "not marked for saving";
  EXPECT_NE(EngineText().find("iterations=300"), std::string::npos) << "the fit still uses the edit";

  // Cancel takes the item's text back.
  ui_.Dialog().Set(KCurveFitEditDialog::kIterations, "400").Press(IDCANCEL);
  EXPECT_EQ(g.EditEquation(1, true), 2);
  EXPECT_EQ(EngineText().find("iterations=400"), std::string::npos);
}

TEST_F(GuruEditTest, AddAsMakesAWritableCopyInUserDefined) {
  KFitGuru& g = *guru_;
  bool lockedAfter = true;
  ui_.Dialog()
      .Press(KCurveFitEditDialog::kAddAs)
      .Call([&](HWND d) { lockedAfter = ReadOnly(d, KCurveFitEditDialog::kEquation); })
      .Set(KCurveFitEditDialog::kEquation, "f = y0+a*x\r\nfit f to y\r\n")
      .Press(IDOK);
  ui_.Dialog("Add As").Set(KAddEquationDlg::kName, "Linear").Press(IDOK).Set(KAddEquationDlg::kName, "My Line").Press(IDOK);
  EXPECT_EQ(g.EditEquation(1, true), 0);
  EXPECT_FALSE(lockedAfter);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes()[0].text, KAddEquationDlg::kNameInUse);
  EXPECT_EQ(g.GetEquationName(), "My Line");
  EXPECT_EQ(g.GetCategory(), "User-Defined");
  EXPECT_TRUE(cf::CfGetModified(engine_));
  ASSERT_TRUE(g.SaveLibrary());
  std::string text;
  ASSERT_TRUE(g.GetLibrary()->GetEquationText("User-Defined", "My Line", &text));
  EXPECT_NE(text.find("f = y0+a*x"), std::string::npos);
}

TEST_F(GuruEditTest, EditCodeRunFitsWithTheVariablesOfTheCode) {
  KFitGuru& g = *guru_;
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  ui_.Dialog().Press(KCurveFitEditDialog::kRun);
  g.OnEditCode();
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageFit);
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetFromCode);
  EXPECT_TRUE(g.FitEndedWell());
  EXPECT_NEAR(g.GetRSquare(), guru_test::kRSquare, 1e-9);
}

TEST_F(GuruEditTest, VariablesPageInsistsOnAUsableEquation) {
  KFitGuru& g = *guru_;
  cf::CfSetText(engine_, "[Variables]\r\nx = col(1)\r\n[Initial Parameters]\r\na = 1\r\n[Equation]\r\nf = a*x\r\n");
  // A text that does not parse brings the dialog back; a usable one passes.
  ui_.Dialog().Set(KCurveFitEditDialog::kEquation, "f = a*x\r\nfit f to\r\n").Press(IDOK);
  ui_.Dialog()
      .Set(KCurveFitEditDialog::kVariables, "x = col(1)\r\ny = col(2)\r\n")
      .Set(KCurveFitEditDialog::kEquation, "f = a*x\r\nfit f to y\r\n")
      .Press(IDOK);
  EXPECT_TRUE(g.GoToPage(KFitGuru::kPageVariables));
  EXPECT_EQ(ui_.dialogs().size(), 2u);
  ASSERT_FALSE(ui_.boxes().empty());
  EXPECT_EQ(ui_.boxes()[0].text, "Too few variables found.");

  // OK without a change on an unusable text ends the editing: the page is
  // refused and the text stays.
  ASSERT_TRUE(g.GoToPage(KFitGuru::kPageEquation));
  const std::string unusable = "[Variables]\r\nx = col(1)\r\n[Initial Parameters]\r\na = 1\r\n[Equation]\r\nf = a*x\r\n";
  cf::CfSetText(engine_, unusable.c_str());
  ui_.Clear();
  EXPECT_FALSE(g.GoToPage(KFitGuru::kPageVariables));
  EXPECT_EQ(ui_.dialogs().size(), 1u);
  std::string equation;
  cf::CfGetEquation(engine_, equation, 1);
  EXPECT_EQ(equation, "f = a*x\r\n");
}

TEST_F(GuruEditTest, NewEquationBecomesAUserDefinedItem) {
  KFitGuru& g = *guru_;
  ASSERT_EQ(g.GetPage(), KFitGuru::kPageEquation);
  std::string sections[2];
  ui_.Dialog()
      .Call([&](HWND d) {
        sections[0] = dialogs_test::Text(d, KCurveFitEditDialog::kVariables);
        sections[1] = dialogs_test::Caption(d);
      })
      .Set(KCurveFitEditDialog::kVariables, "x = col(1)\r\ny = col(2)\r\n")
      .Set(KCurveFitEditDialog::kParameters, "a = 1\r\n")
      .Set(KCurveFitEditDialog::kEquation, "f = a*x\r\nfit f to y\r\n")
      .Press(IDOK);
  ui_.Dialog("Add As").Set(KAddEquationDlg::kName, "Proportional").Press(IDOK);
  g.ShowOptions();  // "Ne&w..." on page 19
  EXPECT_EQ(sections[0], "") << "a new equation starts empty";
  EXPECT_EQ(sections[1], "Function - (untitled)");
  EXPECT_EQ(g.GetEquationName(), "Proportional");
  EXPECT_EQ(g.GetCategory(), "User-Defined");
  EXPECT_EQ(cf::CfParse(engine_), 0);
  EXPECT_TRUE(g.HasDependentVariables());

  // Cancel takes the current item's text back.
  const std::string kept = EngineText();
  ui_.Dialog().Press(IDCANCEL);
  g.NewEquation();
  EXPECT_EQ(EngineText(), kept);
}

TEST_F(GuruEditTest, AnEquationThatDoesNotParseSaysWhere) {
  KFitGuru& g = *guru_;
  const std::string variables = "x = col(1)\r\ny = col(2)\r\n";
  ui_.Dialog()
      .Set(KCurveFitEditDialog::kVariables, variables)
      .Set(KCurveFitEditDialog::kParameters, "a = 1\r\nb = 0.1\r\n")
      .Set(KCurveFitEditDialog::kEquation, "f = a*exp(b*x\r\nfit f to y\r\n")
      .Press(IDOK);
  ui_.Dialog("Add As").Set(KAddEquationDlg::kName, "My Growth").Press(IDOK);
  std::string shown;
  ui_.Dialog()
      .Call([&](HWND d) { shown = dialogs_test::Text(d, KCurveFitEditDialog::kEquation); })
      .Set(KCurveFitEditDialog::kEquation, "f = a*exp(b*x)\r\nfit f to y\r\n")
      .Press(IDOK);
  g.NewEquation();
  ASSERT_EQ(ui_.boxes().size(), 1u) << "the engine's reason, before the dialog comes back";
  EXPECT_NE(ui_.boxes()[0].text.find("line "), std::string::npos) << ui_.boxes()[0].text;
  EXPECT_EQ(shown, "f = a*exp(b*x\r\nfit f to y\r\n") << "the text typed is kept";
  EXPECT_EQ(cf::CfParse(engine_), 0);

  // Edit Code insists on an equation that parses: the same reason.
  ui_.Clear();
  ui_.Dialog().Set(KCurveFitEditDialog::kEquation, "f = a*exp(b*x))\r\nfit f to y\r\n").Press(IDOK);
  ui_.Dialog().Press(IDCANCEL);
  EXPECT_EQ(g.EditEquation(1, true), 2);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_NE(ui_.boxes()[0].text.find("line "), std::string::npos) << ui_.boxes()[0].text;

  // So does a fault in an initial value, at its own column, when OK is
  // pressed rather than when the fit runs.
  ui_.Clear();
  ui_.Dialog().Set(KCurveFitEditDialog::kParameters, "a = 1\r\nb = (0.1\r\n").Press(IDOK);
  ui_.Dialog().Press(IDCANCEL);
  EXPECT_EQ(g.EditEquation(1, true), 2);
  ASSERT_EQ(ui_.boxes().size(), 1u);
  EXPECT_EQ(ui_.boxes()[0].text.rfind("Initial Parameters section, line 2, column 9: ", 0), 0u)
      << ui_.boxes()[0].text;
}

// Run in the dialog of a new equation fits it with the columns its own
// Variables name, as Edit Code's Run does (the binding of the picked
// columns, none yet, failed).
TEST_F(GuruEditTest, RunOnANewEquationFitsWithTheVariablesOfItsCode) {
  KFitGuru& g = *guru_;
  ui_.Dialog()
      .Set(KCurveFitEditDialog::kVariables, "x = col(1)\r\ny = col(2)\r\n")
      .Set(KCurveFitEditDialog::kParameters, "a = 2\r\nb = 0.4\r\n")
      .Set(KCurveFitEditDialog::kEquation, "f = a*exp(b*x)\r\nfit f to y\r\n")
      .Press(KCurveFitEditDialog::kRun);
  ui_.Dialog("Add As").Set(KAddEquationDlg::kName, "My Growth").Press(IDOK);
  g.NewEquation();
  EXPECT_TRUE(ui_.boxes().empty()) << ui_.boxes()[0].text;
  EXPECT_EQ(g.GetEquationName(), "My Growth");
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageFit);
  EXPECT_EQ(g.GetDatasetTypeIndex(), kDatasetFromCode);
  EXPECT_TRUE(g.FitEndedWell());
  EXPECT_NEAR(g.GetRSquare(), guru_test::kRSquare, 1e-9);
}

// A named new equation cancelled before its text was usable leaves no item
// behind: the wizard stays on the equation it had.
TEST_F(GuruEditTest, ACancelledNewEquationLeavesNoItem) {
  KFitGuru& g = *guru_;
  const std::string former = g.GetEquationName(), kept = EngineText();
  ui_.Dialog().Set(KCurveFitEditDialog::kEquation, "f = a*(x\r\nfit f to y\r\n").Press(IDOK);
  ui_.Dialog("Add As").Set(KAddEquationDlg::kName, "Never Kept").Press(IDOK);
  ui_.Dialog().Press(IDCANCEL);
  g.NewEquation();
  ASSERT_EQ(ui_.boxes().size(), 1u) << "the reason the text is not usable";
  KNotebookDoc* library = g.GetLibrary()->GetDocument();
  ASSERT_TRUE(library);
  EXPECT_EQ(library->FindEntry("Never Kept"), nullptr);
  EXPECT_EQ(g.GetEquationName(), former);
  EXPECT_EQ(EngineText(), kept);

  // OK again on the same text keeps it as typed, under its name.
  ui_.Clear();
  ui_.Dialog().Set(KCurveFitEditDialog::kEquation, "f = a*(x\r\nfit f to y\r\n").Press(IDOK);
  ui_.Dialog("Add As").Set(KAddEquationDlg::kName, "Kept As Typed").Press(IDOK);
  ui_.Dialog().Press(IDOK);
  g.NewEquation();
  EXPECT_NE(library->FindEntry("Kept As Typed"), nullptr);
  EXPECT_EQ(g.GetEquationName(), "Kept As Typed");
  EXPECT_NE(EngineText().find("f = a*(x"), std::string::npos);
}

TEST_F(GuruEditTest, WizardButtonsRunTheCommandsAndFollowThePage) {
  KFitGuru& g = *guru_;
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  KFitWizard wizard(&g);
  ASSERT_TRUE(wizard.CreateWizard());
  ASSERT_EQ(wizard.GetLayout(), 13);
  auto press = [&](int id) {
    SendMessageA(wizard.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(wizard.m_hWnd, id)));
  };
  bool busy = false;
  ui_.Dialog().Call([&](HWND) { busy = wizard.IsBusy(); }).Press(IDCANCEL);
  press(KFitWizard::kButton4);  // "&Edit Code...", cancelled
  EXPECT_TRUE(busy) << "busy while the dialog runs";
  EXPECT_FALSE(wizard.IsBusy());
  EXPECT_EQ(wizard.GetLayout(), 13);

  ui_.Dialog().Press(KCurveFitEditDialog::kRun);
  press(KFitWizard::kButton4);  // Run: the fit page with the code's variables
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageFit);
  EXPECT_EQ(wizard.GetLayout(), 9);
  EXPECT_EQ(dialogs_test::Text(wizard.m_hWnd, KFitWizard::kTitle), "Converged, tolerance satisfied.");

  // "&View Constraints..." shows the equation's (none here).
  ui_.Dialog().Call([](HWND d) { EXPECT_EQ(dialogs_test::Items(d, 2186, false).size(), 0u); });
  press(KFitWizard::kButton2);
  EXPECT_EQ(ui_.dialogs().back().caption, "Constraints - Growth, Single, 2 Parameter");
  wizard.DestroyWindow();
  EXPECT_EQ(g.GetFitWizard(), nullptr);
}

TEST_F(GuruEditTest, OpenReopensALibraryWithoutAWindowOnItsEquation) {
  KFitGuru& g = *guru_;
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  const std::string path = g.GetLibraryPath();
  g.ShowLibrary();
  ASSERT_TRUE(g.GetLibrary());
  EXPECT_EQ(g.GetLibraryPath(), path);
  EXPECT_EQ(g.GetEquationName(), "Growth, Single, 2 Parameter");
  EXPECT_EQ(g.GetCategory(), "Exponential Growth");
  EXPECT_TRUE(ui_.boxes().empty());
}

TEST_F(GuruEditTest, WizardShowsTheEquationsPicture) {
  KFitGuru& g = *guru_;
  // A 2 x 2 bitmap of 8 bits per pixel.
  std::vector<BYTE> bmp(14 + 40 + 256 * 4 + 8, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<uint32_t>(bmp.size()));
  put32(10, 14 + 40 + 256 * 4);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  bmp[26] = 1;
  bmp[28] = 8;
  put32(34, 8);
  ASSERT_TRUE(g.GetEquationItem());
  g.GetEquationItem()->SetPictureBytes(0, bmp);
  KFitWizard wizard(&g);
  ASSERT_TRUE(wizard.CreateWizard());
  ASSERT_EQ(wizard.GetLayout(), 13);
  EXPECT_TRUE(wizard.GetPicture()) << "the equation page shows the item's picture";
  UpdateWindow(wizard.m_hWnd);
  SendMessageA(wizard.m_hWnd, WM_COMMAND, MAKEWPARAM(KFitWizard::kNext, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(wizard.m_hWnd, KFitWizard::kNext)));
  ASSERT_EQ(wizard.GetLayout(), 7);
  EXPECT_FALSE(wizard.GetPicture()) << "no variable diagram";
  wizard.DestroyWindow();
}

// The equation page's frame hugs the equation's picture: a sunken edge of
// two pixels right around it, and none of the frame past that (it was a
// larger frame whose lines stood clear of the picture's left and bottom).
TEST_F(GuruEditTest, TheEquationsFrameFitsItsPicture) {
  KFitWizard wizard(guru_.get());
  ASSERT_TRUE(wizard.CreateWizard());
  ASSERT_EQ(wizard.GetLayout(), 13);
  const CDIB* picture = wizard.GetPicture();
  ASSERT_TRUE(picture);
  const int width = picture->GetInfo()->bmiHeader.biWidth, height = picture->GetInfo()->bmiHeader.biHeight;
  ShowWindow(wizard.m_hWnd, SW_SHOW);
  UpdateWindow(wizard.m_hWnd);
  HDC dc = GetDC(wizard.m_hWnd);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The picture stands at (21, 33).
  const int left = 21, top = 33, right = left + width, bottom = top + height;
  EXPECT_EQ(GetPixel(dc, left - 1, top + height / 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, left - 2, top + height / 2), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, left + width / 2, top - 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, right + 1, top + height / 2), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, left + width / 2, bottom + 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  int frame = 0;
  // Clear of the title above and the list on the right.
  for (int x = left - 8; x < right + 3; ++x)
    for (int y = top - 3; y < bottom + 10; ++y) {
      const bool ring = x >= left - 2 && x < right + 2 && y >= top - 2 && y < bottom + 2;
      if (!ring && GetPixel(dc, x, y) != face) ++frame;
    }
  EXPECT_EQ(frame, 0) << "frame lines stand clear of the picture";
  ReleaseDC(wizard.m_hWnd, dc);
  wizard.DestroyWindow();
}

// At display scale 2 a standard equation's picture is drawn again with
// twice the pixels (it was enlarged, and so soft); a picture the program did
// not draw for the equation (156 x 90 pixels, one per window unit) is
// enlarged smoothly, not in blocks of four repeated pixels.
TEST_F(GuruEditTest, TheEquationsPictureIsSharpOrEnlargedSmoothlyAtScale2) {
  struct Scale2 {
    Scale2() { platform::SetDisplayScale(2); }
    ~Scale2() { platform::SetDisplayScale(1); }
  } scale;
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "a picture of its own" : "the standard picture");
    if (changed) {
      // One pixel of the kept picture otherwise.
      KFitDocItem* item = guru_->GetEquationItem();
      ASSERT_TRUE(item && item->GetPictureBytes(0));
      std::vector<BYTE> bytes = *item->GetPictureBytes(0);
      bytes[bytes.size() / 2] ^= 1;
      item->SetPictureBytes(0, bytes);
    }
    KFitWizard wizard(guru_.get());
    ASSERT_TRUE(wizard.CreateWizard());
    ASSERT_EQ(wizard.GetLayout(), 13);
    const CDIB* picture = wizard.GetPicture();
    ASSERT_TRUE(picture) << "the standard equation has its picture";
    const BITMAPINFOHEADER& header = picture->GetInfo()->bmiHeader;
    ASSERT_EQ(header.biBitCount, 8);
    const int width = header.biWidth, height = header.biHeight;
    const CDIB* sharp = wizard.GetSharpPicture();
    ASSERT_EQ(sharp == nullptr, changed);
    if (sharp) {
      EXPECT_EQ(sharp->GetInfo()->bmiHeader.biWidth, 2 * width);
      EXPECT_EQ(sharp->GetInfo()->bmiHeader.biHeight, 2 * height);
    }
    ShowWindow(wizard.m_hWnd, SW_SHOW);
    const std::string path = dir_ + "/wizard.png";
    std::string error;
    ASSERT_TRUE(platform::CaptureWindowPng(wizard.m_hWnd, path, &error)) << error;
    cairo_surface_t* shot = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    // The picture's top-left pixel in the capture, which has the frame.
    RECT frame{};
    GetWindowRect(wizard.m_hWnd, &frame);
    POINT client{21, 33};
    ClientToScreen(wizard.m_hWnd, &client);
    const int left = 2 * (client.x - frame.left), top = 2 * (client.y - frame.top);
    ASSERT_LE(left + 2 * width, cairo_image_surface_get_width(shot));
    ASSERT_LE(top + 2 * height, cairo_image_surface_get_height(shot));
    auto at = [&](int x, int y) {
      const BYTE* row =
          cairo_image_surface_get_data(shot) + static_cast<size_t>(top + y) * cairo_image_surface_get_stride(shot);
      return reinterpret_cast<const uint32_t*>(row)[left + x] & 0xFFFFFF;
    };
    auto index = [](const CDIB& dib, int x, int y) {
      const BITMAPINFOHEADER& h = dib.GetInfo()->bmiHeader;
      const size_t stride = (static_cast<size_t>(h.biWidth) + 3) & ~size_t{3};
      return dib.GetBits()[static_cast<size_t>(h.biHeight - 1 - y) * stride + x];
    };
    if (sharp) {
      // Each pixel of the window is the sharp picture's own.
      int other = 0;
      for (int y = 0; y < 2 * height; ++y)
        for (int x = 0; x < 2 * width; ++x) {
          const RGBQUAD c = sharp->GetInfo()->bmiColors[index(*sharp, x, y)];
          other += at(x, y) != ((uint32_t{c.rgbRed} << 16) | (uint32_t{c.rgbGreen} << 8) | c.rgbBlue);
        }
      EXPECT_EQ(other, 0) << path;
    } else {
      // Where two neighbours of a row of the picture differ, the
      // enlargement's pixel pair for the left one differs too (a block
      // repeats it).
      int edges = 0, smooth = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x + 1 < width; ++x)
          if (index(*picture, x, y) != index(*picture, x + 1, y)) {
            ++edges;
            smooth += at(2 * x, 2 * y) != at(2 * x + 1, 2 * y);
          }
      ASSERT_GT(edges, 100);
      EXPECT_GT(smooth, edges / 2) << "blocks of repeated pixels: " << path;
    }
    cairo_surface_destroy(shot);
    wizard.DestroyWindow();
  }
}

// Run in the dialog fits with the edit; an edit of a standard equation
// outside User-Defined is still not kept in the library.
TEST_F(GuruEditTest, StandardEquationEditsRunButNotKept) {
  KFitGuru& g = *guru_;
  ASSERT_EQ(g.GetEquationName(), "Linear");
  ui_.Dialog().Set(KCurveFitEditDialog::kIterations, "300").Press(KCurveFitEditDialog::kRun);
  g.OnEditCode();
  EXPECT_EQ(g.GetPage(), KFitGuru::kPageFit);
  EXPECT_NE(EngineText().find("iterations=300"), std::string::npos) << "the fit uses the edit";
  EXPECT_FALSE(cf::CfGetModified(engine_)) << "not marked for saving";
  ASSERT_TRUE(g.SelectEquation("Exponential Growth", "Growth, Single, 2 Parameter"));
  guru_.reset();  // the library is stored and closed
  auto library = KNotebookEquationLibrary::Open(dir_ + "/STANDARD.KFL");
  ASSERT_TRUE(library);
  std::string text;
  ASSERT_TRUE(library->GetEquationText("Polynomial", "Linear", &text));
  EXPECT_EQ(text.find("iterations=300"), std::string::npos) << text;
}

}  // namespace
