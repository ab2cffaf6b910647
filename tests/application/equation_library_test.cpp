// The Regression Wizard and Plot Equation inside the program: both work on
// the application's one equation library.
#include <algorithm>

#include "app_fixture.h"
#include "application/FitGuruHost.h"
#include "equations/KFitLibrary.h"
#include "equations/ploteq/KFunctionPlotObj.h"
#include "foundation/Settings.h"
#include "notebook/KNotebookDoc.h"

namespace {

bool Lists(const KFitEquationLibrary& library, const std::string& category, const std::string& name) {
  const std::vector<std::string> names = library.GetEquations(category);
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool FileLists(const std::string& path, const std::string& category, const std::string& name) {
  auto library = KNotebookEquationLibrary::Open(path);
  return library && Lists(*library, category, name);
}

// The program started with a copy of the standard library as its library.
class LibraryApp : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    path_ = dir_ + "/STANDARD.KFL";
    fs::copy_file(VENNORA_STANDARD_KFL, path_);
    ASSERT_TRUE(Start());
    WriteIniString("Application", "EquationLibraryTemplateFile", path_.c_str());
  }
  // Plot Equation's model, started as the sheet starts it.
  static std::unique_ptr<KFunctionPlotObj> NewPlot() {
    auto plot = std::make_unique<KFunctionPlotObj>(nullptr);
    plot->Init();
    return plot;
  }
  // The model saves "Plotted" into the library, in User-Defined.
  static bool SavePlotted(KFunctionPlotObj& plot) {
    plot.EquationRHS = "a*x";
    plot.m_strParameters = "a=2\r\n";
    return plot.SaveEquationAs("Plotted", "") == 1;
  }
  std::string path_;
};

}  // namespace

TEST_F(LibraryApp, PlotEquationAndRegressionWizardShareOneLibrary) {
  ApplicationNonLinearFit fit;
  ASSERT_NE(fit.GetEngine(), nullptr);
  std::unique_ptr<KFitGuru> guru(fit.CreateGuru(fit.GetEngine(), nullptr));
  ASSERT_NE(guru->GetLibrary(), nullptr);
  KNotebookDoc* shared = guru->GetLibrary()->GetDocument();
  EXPECT_EQ(shared, app_->m_pEquationLibraryDoc);

  auto plot = NewPlot();
  ASSERT_NE(plot->GetLibrary(), nullptr);
  EXPECT_EQ(plot->GetLibraryDocument(), shared);

  // What one adds the other sees at once.
  ASSERT_TRUE(SavePlotted(*plot));
  EXPECT_TRUE(Lists(*guru->GetLibrary(), "User-Defined", "Plotted"));
  ASSERT_TRUE(guru->CreateEquationItem("Fitted"));
  guru->StoreEquationItem();
  EXPECT_EQ(plot->SelectEquation("Fitted", "User-Defined"), 1);

  // The file is written once, when the last of them lets go, with both.
  plot.reset();
  EXPECT_EQ(app_->FindOpenNotebook(path_), shared);
  EXPECT_FALSE(FileLists(path_, "User-Defined", "Plotted"));
  guru.reset();
  EXPECT_EQ(app_->FindOpenNotebook(path_), nullptr);
  EXPECT_EQ(app_->m_pEquationLibraryDoc, nullptr);
  EXPECT_TRUE(FileLists(path_, "User-Defined", "Plotted"));
  EXPECT_TRUE(FileLists(path_, "User-Defined", "Fitted"));
}

TEST_F(LibraryApp, PlotEquationLetsGoOfALibraryTheWizardHoldsLast) {
  // The other order: the plotter opens the library first, the wizard
  // closes it.
  auto plot = NewPlot();
  ASSERT_NE(plot->GetLibrary(), nullptr);
  EXPECT_EQ(plot->GetLibraryDocument(), app_->m_pEquationLibraryDoc);
  ApplicationNonLinearFit fit;
  std::unique_ptr<KFitGuru> guru(fit.CreateGuru(fit.GetEngine(), nullptr));
  ASSERT_NE(guru->GetLibrary(), nullptr);
  EXPECT_EQ(guru->GetLibrary()->GetDocument(), plot->GetLibraryDocument());
  ASSERT_TRUE(SavePlotted(*plot));
  plot.reset();
  ASSERT_NE(guru->GetLibrary(), nullptr);
  EXPECT_TRUE(Lists(*guru->GetLibrary(), "User-Defined", "Plotted"));
  guru.reset();
  EXPECT_EQ(app_->FindOpenNotebook(path_), nullptr);
  EXPECT_TRUE(FileLists(path_, "User-Defined", "Plotted"));
}

TEST_F(LibraryApp, ALibraryTheApplicationClosesUnderItsHoldersIsDroppedByThem) {
  // As at exit, when the documents close before the Plot Equation sheet.
  auto plot = NewPlot();
  ASSERT_EQ(plot->SelectEquation("Linear", "Polynomial"), 1);
  ASSERT_NE(app_->m_pEquationLibraryDoc, nullptr);
  app_->CloseAllDocuments(FALSE);
  EXPECT_EQ(app_->FindOpenNotebook(path_), nullptr);
  EXPECT_EQ(plot->GetLibraryDocument(), nullptr);
  plot.reset();
  // A later holder opens it anew.
  auto again = TheFitGuruHost().OpenEquationLibrary("", false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetDocument(), app_->m_pEquationLibraryDoc);
}

TEST_F(LibraryApp, TheHiddenLibraryIsSavedAtExitWithoutAQuestion) {
  // The user never opened it: a question about it would be about nothing
  // they can see, and its holders save it when they let go in any case.
  auto plot = NewPlot();
  ASSERT_TRUE(SavePlotted(*plot));
  ASSERT_TRUE(app_->m_pEquationLibraryDoc->IsModified());
  const size_t boxes = ui_.boxes().size();
  EXPECT_TRUE(app_->SaveAllModified());
  EXPECT_EQ(ui_.boxes().size(), boxes);
  EXPECT_FALSE(app_->m_pEquationLibraryDoc->IsModified());
  EXPECT_TRUE(FileLists(path_, "User-Defined", "Plotted"));
}
