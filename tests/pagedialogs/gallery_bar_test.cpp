// The gallery bar: styles listed with thumbnails, the metafile settings put
// back after loading, commands enabled by state, styles added and deleted.
#include <gtest/gtest.h>

#include "foundation/Settings.h"
#include "graph/KGalleryBar.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "tests/pagedialogs/page_dialogs_fixture.h"

namespace {

using namespace pagedialogs;

class GalleryBarTest : public NotebookFixture {
 protected:
  void SetUp() override {
    NotebookFixture::SetUp();
    gallery_ = NewNotebook();
    PAGEHANDLE source = PageCreatePage();
    AddGraph(source, RECT{-2000, 1500, 2000, -1500}, "Scatter");
    ASSERT_NE(gallery::CreateGalleryPage(gallery_.get(), source, FALSE), nullptr);
    ASSERT_NE(gallery::CreateGalleryPage(gallery_.get(), source, FALSE), nullptr);
    PageDestroyPage(source);
    frame_ = new CFrameWnd;
    ASSERT_TRUE(frame_->Create(nullptr, "Main"));
    ASSERT_TRUE(bar_.CreateBar(frame_));
  }
  void TearDown() override {
    bar_.DestroyWindow();
    frame_->DestroyWindow();
    gallery_.reset();
    NotebookFixture::TearDown();
  }
  // The first style, its picture drawn again to the page's proportions (not
  // filling a cell); null when that fails.
  KNBDirectoryEntry* StyleWithPictureOfAnotherSize() {
    GetPageDialogHooks().getGalleryDoc = [this] { return gallery_.get(); };
    KNBDirectoryEntry* entry = gallery::StylePages(gallery_.get())[0];
    KPageClientItem* style = gallery::FindPageItem(gallery_.get(), entry);
    if (!style) return nullptr;
    entry->Summary()->m_thumbnail.Clear();
    const BOOL drawn = style->RenderThumbnail(entry->Summary(), 72);
    gallery::ReleasePageItem(style);
    return drawn && !gallery::HasCellThumbnail(entry->GetSummaryInfo()) ? entry : nullptr;
  }
  std::unique_ptr<KNotebookDoc> gallery_;
  CFrameWnd* frame_ = nullptr;  // deletes itself with its window
  KGalleryBar bar_;
};

TEST_F(GalleryBarTest, LoadingListsTheStylesAndPutsTheMetafileSettingsBack) {
  WriteIniInt("PageW", "hmetares", 0, 1);
  WriteIniInt("PageW", "MetaBitmap", 1, 1);
  EXPECT_EQ(bar_.IsCommandEnabled(KGalleryBar::kCreateGraph), FALSE);
  ASSERT_EQ(bar_.LoadGallery(gallery_.get()), 1);
  ASSERT_EQ(bar_.GetStyleCount(), 2);
  EXPECT_EQ(bar_.m_list.GetItemText(1, 0), "Scatter (2)");
  EXPECT_EQ(bar_.m_images.GetImageCount(), 2);
  EXPECT_EQ(bar_.GetSelectedIndex(), 0);
  EXPECT_EQ(GetIniInt("PageW", "hmetares", -5), 80);
  EXPECT_EQ(GetIniInt("PageW", "MetaBitmap", -5), 0);
  EXPECT_EQ(GetIniInt("PageW", "oldhmetares", -5), -1);
  EXPECT_EQ(bar_.LoadGallery(gallery_.get()), 1);  // the same notebook: nothing again
  EXPECT_EQ(bar_.GetStyleCount(), 2);
}

// A style kept with a picture of another size (a wide page drawn to its
// proportions) is drawn again at load, so each style shows a picture.
TEST_F(GalleryBarTest, LoadingDrawsAgainAThumbnailThatDoesNotFillACell) {
  KNBDirectoryEntry* entry = StyleWithPictureOfAnotherSize();
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(bar_.LoadGallery(gallery_.get()), 1);
  EXPECT_TRUE(gallery::HasCellThumbnail(entry->GetSummaryInfo()));
  EXPECT_EQ(bar_.m_images.GetImageCount(), 2);
}

// A gallery that cannot be written shows the pictures drawn at load but
// does not try to save them, and asks nothing when it is let go.
TEST_F(GalleryBarTest, PicturesDrawnForAGalleryThatCannotBeWrittenAreNotSaved) {
  KNBDirectoryEntry* entry = StyleWithPictureOfAnotherSize();
  ASSERT_NE(entry, nullptr);
  gallery_->SetModifiedFlag(FALSE);
  gallery_->m_bOpenedReadOnly = TRUE;
  ASSERT_EQ(bar_.LoadGallery(gallery_.get()), 1);
  EXPECT_TRUE(gallery::HasCellThumbnail(entry->GetSummaryInfo()));
  EXPECT_FALSE(gallery_->IsModified());
  bar_.UnloadGallery();
  EXPECT_TRUE(ui_.boxes().empty());
  EXPECT_TRUE(ui_.commonDialogs().empty());
}

// While a style page is open for editing, Create Graph, Edit, Delete and
// Add Graph wait; Summary does not. The Graph Wizard's hold leaves nothing.
TEST_F(GalleryBarTest, CommandsFollowTheEditingAndUpdatingStates) {
  ASSERT_EQ(bar_.LoadGallery(gallery_.get()), 1);
  EXPECT_TRUE(bar_.IsCommandEnabled(KGalleryBar::kCreateGraph));
  EXPECT_FALSE(bar_.IsCommandEnabled(KGalleryBar::kAddGraph));  // no current page
  bar_.m_nEditedIndex = 1;
  for (UINT id : {KGalleryBar::kCreateGraph, KGalleryBar::kEdit, KGalleryBar::kDelete})
    EXPECT_FALSE(bar_.IsCommandEnabled(id)) << id;
  EXPECT_TRUE(bar_.IsCommandEnabled(KGalleryBar::kSummary));
  bar_.OnPageItemClosed(bar_.EntryAt(1)->m_pPageEntry);
  EXPECT_EQ(bar_.m_nEditedIndex, -1);
  EXPECT_EQ(bar_.BeginUpdate(), &bar_.m_list);
  EXPECT_FALSE(bar_.IsCommandEnabled(KGalleryBar::kSummary));
  bar_.EndUpdate();
  EXPECT_TRUE(bar_.IsCommandEnabled(KGalleryBar::kSummary));
}

TEST_F(GalleryBarTest, AddedStylesAreAppendedAndDeletingTheLastLeavesNothingSelected) {
  ASSERT_EQ(bar_.LoadGallery(gallery_.get()), 1);
  PAGEHANDLE page = PageCreatePage();
  AddGraph(page, RECT{-1000, 1000, 1000, -1000}, "Bars");
  EXPECT_EQ(bar_.AddPageToGallery(page, FALSE), 1);
  PageDestroyPage(page);
  ASSERT_EQ(bar_.GetStyleCount(), 3);
  EXPECT_EQ(bar_.EntryAt(2)->m_strTitle, "Bars");
  EXPECT_EQ(bar_.GetSelectedIndex(), 2);

  KPageClientItem* item = bar_.FindPageItem(2);
  ASSERT_NE(item, nullptr);
  PAGEHANDLE target = PageCreatePage();
  EXPECT_NE(bar_.CopyGraphToPage(item, target), 0u);
  bar_.ReleasePageItem(item);
  PageDestroyPage(target);

  bar_.OnDeletePage();
  EXPECT_EQ(bar_.GetStyleCount(), 2);
  EXPECT_EQ(bar_.GetSelectedIndex(), 1);
  bar_.OnDeletePage();
  bar_.OnDeletePage();
  EXPECT_EQ(bar_.GetStyleCount(), 0);
  EXPECT_EQ(bar_.GetSelectedIndex(), -1);
  EXPECT_TRUE(gallery::StylePages(gallery_.get()).empty());
}

// The page view's Add to Gallery with a bar goes through the bar: the style
// shows in its list at once; it waits while a style page is being edited.
TEST_F(GalleryBarTest, AddToGalleryWithABarAppendsToItsList) {
  ASSERT_EQ(bar_.LoadGallery(gallery_.get()), 1);
  auto& hooks = GetPageDialogHooks();
  hooks.getGalleryDoc = [this] { return gallery_.get(); };
  hooks.getGalleryBar = [this] { return &bar_; };
  PAGEHANDLE page = PageCreatePage();
  PAGEHANDLE graph = AddGraph(page, RECT{-1000, 1000, 1000, -1000}, "Bars");
  PageSetPageAttribute(page, 282, graph);
  bar_.m_nEditedIndex = 0;
  EXPECT_FALSE(gallery::CanAddGraph());
  bar_.m_nEditedIndex = -1;
  EXPECT_TRUE(gallery::CanAddGraph());
  EXPECT_TRUE(gallery::AddSelectedGraph(page));
  PageDestroyPage(page);
  ASSERT_EQ(bar_.GetStyleCount(), 3);
  EXPECT_EQ(bar_.EntryAt(2)->m_strTitle, "Bars");
  EXPECT_EQ(bar_.GetSelectedIndex(), 2);
}

}  // namespace
