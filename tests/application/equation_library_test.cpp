// The Regression Wizard and Plot Equation inside the program: both work on
// the application's one equation library.
#include <sys/stat.h>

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

}  // namespace

TEST_F(AppFixture, PlotEquationAndRegressionWizardShareOneLibrary) {
  const std::string path = dir_ + "/STANDARD.KFL";
  fs::copy_file(VENNORA_STANDARD_KFL, path);
  ASSERT_TRUE(Start());
  WriteIniString("Application", "EquationLibraryTemplateFile", path.c_str());
  ApplicationNonLinearFit fit;
  ASSERT_NE(fit.GetEngine(), nullptr);
  std::unique_ptr<KFitGuru> guru(fit.CreateGuru(fit.GetEngine(), nullptr));
  ASSERT_NE(guru->GetLibrary(), nullptr);
  KNotebookDoc* shared = guru->GetLibrary()->GetDocument();
  EXPECT_EQ(shared, app_->m_pEquationLibraryDoc);

  auto plot = std::make_unique<KFunctionPlotObj>(nullptr);
  plot->Init();
  ASSERT_NE(plot->GetLibrary(), nullptr);
  EXPECT_EQ(plot->GetLibraryDocument(), shared);

  // What one adds the other sees at once.
  plot->EquationRHS = "a*x";
  plot->m_strParameters = "a=2\r\n";
  ASSERT_EQ(plot->SaveEquationAs("Plotted", ""), 1);
  EXPECT_TRUE(Lists(*guru->GetLibrary(), "User-Defined", "Plotted"));
  ASSERT_TRUE(guru->CreateEquationItem("Fitted"));
  guru->StoreEquationItem();
  EXPECT_EQ(plot->SelectEquation("Fitted", "User-Defined"), 1);

  // The file is written once, when the last of them lets go, with both.
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  plot.reset();
  EXPECT_EQ(app_->FindOpenNotebook(path), shared);
  EXPECT_FALSE(FileLists(path, "User-Defined", "Plotted"));
  guru.reset();
  EXPECT_EQ(app_->FindOpenNotebook(path), nullptr);
  EXPECT_EQ(app_->m_pEquationLibraryDoc, nullptr);
  EXPECT_TRUE(FileLists(path, "User-Defined", "Plotted"));
  EXPECT_TRUE(FileLists(path, "User-Defined", "Fitted"));
}

TEST_F(AppFixture, PlotEquationLetsGoOfALibraryTheWizardHoldsLast) {
  // The other order: the plotter opens the library first, the wizard
  // closes it.
  const std::string path = dir_ + "/STANDARD.KFL";
  fs::copy_file(VENNORA_STANDARD_KFL, path);
  ASSERT_TRUE(Start());
  WriteIniString("Application", "EquationLibraryTemplateFile", path.c_str());
  auto plot = std::make_unique<KFunctionPlotObj>(nullptr);
  plot->Init();
  ASSERT_NE(plot->GetLibrary(), nullptr);
  EXPECT_EQ(plot->GetLibraryDocument(), app_->m_pEquationLibraryDoc);
  ApplicationNonLinearFit fit;
  std::unique_ptr<KFitGuru> guru(fit.CreateGuru(fit.GetEngine(), nullptr));
  ASSERT_NE(guru->GetLibrary(), nullptr);
  EXPECT_EQ(guru->GetLibrary()->GetDocument(), plot->GetLibraryDocument());
  plot->EquationRHS = "b+x";
  plot->m_strParameters = "b=1\r\n";
  ASSERT_EQ(plot->SaveEquationAs("Plotted", ""), 1);
  plot.reset();
  ASSERT_NE(guru->GetLibrary(), nullptr);
  EXPECT_TRUE(Lists(*guru->GetLibrary(), "User-Defined", "Plotted"));
  guru.reset();
  EXPECT_EQ(app_->FindOpenNotebook(path), nullptr);
  EXPECT_TRUE(FileLists(path, "User-Defined", "Plotted"));
}

TEST_F(AppFixture, ALibraryTheApplicationClosesUnderItsHoldersIsDroppedByThem) {
  // As at exit, when the documents close before the Plot Equation sheet.
  const std::string path = dir_ + "/STANDARD.KFL";
  fs::copy_file(VENNORA_STANDARD_KFL, path);
  ASSERT_TRUE(Start());
  WriteIniString("Application", "EquationLibraryTemplateFile", path.c_str());
  auto plot = std::make_unique<KFunctionPlotObj>(nullptr);
  plot->Init();
  ASSERT_EQ(plot->SelectEquation("Linear", "Polynomial"), 1);
  ASSERT_NE(app_->m_pEquationLibraryDoc, nullptr);
  app_->CloseAllDocuments(FALSE);
  EXPECT_EQ(app_->FindOpenNotebook(path), nullptr);
  EXPECT_EQ(plot->GetLibraryDocument(), nullptr);
  plot.reset();
  // A later holder opens it anew.
  auto again = TheFitGuruHost().OpenEquationLibrary("", false);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetDocument(), app_->m_pEquationLibraryDoc);
}

TEST_F(AppFixture, TheHiddenLibraryIsSavedAtExitWithoutAQuestion) {
  // The user never opened it: a question about it would be about nothing
  // they can see, and its holders save it when they let go in any case.
  const std::string path = dir_ + "/STANDARD.KFL";
  fs::copy_file(VENNORA_STANDARD_KFL, path);
  ASSERT_TRUE(Start());
  WriteIniString("Application", "EquationLibraryTemplateFile", path.c_str());
  auto plot = std::make_unique<KFunctionPlotObj>(nullptr);
  plot->Init();
  plot->EquationRHS = "a*x";
  plot->m_strParameters = "a=2\r\n";
  ASSERT_EQ(plot->SaveEquationAs("Plotted", ""), 1);
  ASSERT_TRUE(app_->m_pEquationLibraryDoc->IsModified());
  const size_t boxes = ui_.boxes().size();
  EXPECT_TRUE(app_->SaveAllModified());
  EXPECT_EQ(ui_.boxes().size(), boxes);
  EXPECT_FALSE(app_->m_pEquationLibraryDoc->IsModified());
  EXPECT_TRUE(FileLists(path, "User-Defined", "Plotted"));
}
