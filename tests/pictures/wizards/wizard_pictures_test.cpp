// The pictures the Graph Wizard sheet and the column wizard's graph pages
// show: the catalogue's picture of the choice selected, or of the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/catalog/catalog.h"
#include "engines/graphwzd/GraphWzdWizard.h"
#include "platform/gdi/gdi.h"
#include "tests/graphwizard/builder_fixture.h"
#include "tests/pictures/picture_files.h"
#include "tests/wizards/wizard_fixture.h"
#include "wizards/framework/KColWizard.h"
#include "wizards/graphwizard/RQWzdGraphFinish.h"
#include "wizards/gurus/KColWizGraphGuru.h"
#include "wizards/InstallWizards.h"

namespace {

using pictures_test::TmpPath;

// Two pictures show the same thing when their pixels are the same.
bool SamePixels(HBITMAP a, HBITMAP b) {
  BITMAP ia{}, ib{};
  // A missing bitmap on either side counts as different, so an empty page cannot match a picture
  // that failed to load.
  if (!a || !b || !GetObjectA(a, sizeof ia, &ia) || !GetObjectA(b, sizeof ib, &ib)) return false;
  // The sizes must agree first, because both reads below use the size and header taken from a.
  if (ia.bmWidth != ib.bmWidth || ia.bmHeight != ib.bmHeight) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = ia.bmWidth;
  info.bmiHeader.biHeight = -ia.bmHeight;
  info.bmiHeader.biPlanes = 1;
  // At 32 bits a pixel fills one uint32_t and rows have no padding, so width times height elements
  // hold the whole picture.
  info.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> pa(static_cast<size_t>(ia.bmWidth) * ia.bmHeight), pb(pa.size());
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, a, 0, static_cast<UINT>(ia.bmHeight), pa.data(), &info, DIB_RGB_COLORS);
  GetDIBits(dc, b, 0, static_cast<UINT>(ia.bmHeight), pb.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return pa == pb;
}

bool Shows(HBITMAP shown, UINT pictureId) {
  // The loaded copy is compared by pixels, not by handle, and is deleted here. The shown bitmap is
  // left alone, since the page still displays it.
  HBITMAP expected = CatalogLoadPicture(pictureId);
  const bool same = SamePixels(shown, expected);
  DeleteObject(expected);
  return same;
}

using graphwizard_test::BuilderTest;

class SheetPictures : public BuilderTest {
 protected:
  void TearDown() override {
    // The sheet is held by a global and stays open after the test body, so it is destroyed here
    // ahead of the base fixture's teardown. A sheet not made, or already without a window, is
    // skipped.
    if (gGraphWizardSheet && gGraphWizardSheet->GetSafeHwnd()) gGraphWizardSheet->DestroyWindow();
    BuilderTest::TearDown();
  }
};

// The type page shows the style's picture, the format page the format's.
TEST_F(SheetPictures, TypeAndFormatPagesShowTheirChoice) {
  LaunchGraphWizard(view_, 0, 2000, 0, nullptr, 0);
  auto* sheet = dynamic_cast<GraphWzdWizard*>(gGraphWizardSheet);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->SelectGraphType(600));
  ASSERT_TRUE(sheet->SelectGraphStyle(605));
  EXPECT_TRUE(Shows(sheet->GetShownPicture(), CatalogGetTypePictureId(605)));
  // A second style of the same type shows that the picture follows the selection and is not just
  // the first one loaded.
  ASSERT_TRUE(sheet->SelectGraphStyle(602));
  EXPECT_TRUE(Shows(sheet->GetShownPicture(), CatalogGetTypePictureId(602)));
  std::string error;
  // The capture is kept for viewing; the test checks that it could be written, not what it looks
  // like.
  EXPECT_TRUE(platform::CaptureWindowPng(sheet->m_hWnd, TmpPath("sheet-type.png"), &error)) << error;
  ASSERT_TRUE(sheet->SetActivePage(1));
  ASSERT_TRUE(sheet->SelectDataFormat(5));
  EXPECT_TRUE(Shows(sheet->GetShownPicture(), CatalogGetFormatPictureId(5)));
  EXPECT_TRUE(platform::CaptureWindowPng(sheet->m_hWnd, TmpPath("sheet-format.png"), &error)) << error;
  ASSERT_TRUE(sheet->SetActivePage(2));
  EXPECT_EQ(sheet->GetShownPicture(), nullptr) << "the columns page has none";
}

class GuruPictures : public wizards_test::WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    // The hooks are shared by the whole process, so a copy is kept and put back, or later tests
    // would run with the wizards installed here.
    saved_ = ColumnWizardHooks();
    InstallColumnWizards();
  }
  void TearDown() override {
    // The base teardown runs while the installed hooks are still in place; the old ones return
    // after it.
    WizardTest::TearDown();
    ColumnWizardHooks() = saved_;
  }
  KColWizard* Start() {
    KGuruStart start;
    // Null covers both failures: the command was refused, or the global wizard is not a
    // KColWizard.
    return view_->RunGuruCommand(kGuruCommandGraph, &start) ? dynamic_cast<KColWizard*>(gColumnWizard) : nullptr;
  }
  KColumnWizardHooks saved_;
  // SendMessage returns after the button's handler has run, so the tests can check the new page
  // right away.
  void Next(KColWizard* wizard) { wizard->SendMessage(WM_COMMAND, KBaseWizardDialog::kNext, 0); }
};

// Each graph page shows the picture of the choice selected (types, styles,
// formats) or of the page itself (columns).
TEST_F(GuruPictures, PagesShowThePictureOfTheSelectedChoice) {
  FillColumns(2);
  KColWizard* wizard = Start();
  ASSERT_NE(wizard, nullptr);
  auto* guru = dynamic_cast<KColWizGraphGuru*>(gColumnGuru);
  ASSERT_NE(guru, nullptr);
  ASSERT_EQ(guru->GetPage(), kGuruPageGraphType);
  // The order matters: the loop ends on type 200, and the style page below is then searched for
  // style 203.
  for (LONG type : {600L, 200L}) {
    ASSERT_GE(CatalogSelectListItem(wizard->m_columnList.GetSafeHwnd(), type), 0);
    // The test calls the selection handler itself after moving the selection, so the check does
    // not depend on the list sending a notification.
    wizard->OnColumnListSelChange();
    EXPECT_TRUE(Shows(wizard->GetPagePicture(), CatalogGetTypePictureId(type))) << type;
  }
  Next(wizard);
  ASSERT_EQ(guru->GetPage(), kGuruPageGraphStyle);
  ASSERT_GE(CatalogSelectListItem(wizard->m_columnList.GetSafeHwnd(), 203), 0);
  wizard->OnColumnListSelChange();
  EXPECT_TRUE(Shows(wizard->GetPagePicture(), CatalogGetTypePictureId(203)));
  Next(wizard);
  ASSERT_EQ(guru->GetPage(), kGuruPageDataFormat);
  // At display scale 1 this passes for whatever bitmap is shown, so there the null check below
  // does the work. No format was selected by the test, so no particular picture is compared.
  EXPECT_TRUE(CatalogIsPictureBitmap(wizard->GetPagePicture()) || platform::DisplayScale() == 1);
  EXPECT_NE(wizard->GetPagePicture(), nullptr);
  Next(wizard);
  ASSERT_EQ(guru->GetPage(), kGuruPageColumns);
  EXPECT_TRUE(Shows(wizard->GetPagePicture(), CatalogGetPagePictureId(kGuruPageColumns)));
  std::string error;
  EXPECT_TRUE(platform::CaptureWindowPng(wizard->m_hWnd, TmpPath("guru-columns.png"), &error)) << error;
}

}  // namespace
