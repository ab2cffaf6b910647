// The style gallery's notebook side: a graph added as a style, its name
// made unique, its graph copied back into a page, and a style removed with
// its section.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "graph/KGallery.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "tests/pagedialogs/page_dialogs_fixture.h"

namespace {

using namespace pagedialogs;

// Checks how graphs become styles in a gallery notebook and come back out of it. Each test starts
// with an empty notebook and a source page holding one graph with two plots, whose name contains a
// line break. CreateGalleryPage turns that page into a directory entry with a summary and
// thumbnail, and StylePages lists such entries. To reach the page behind an entry a test takes an
// item from FindPageItem and gives it back with ReleasePageItem, or closes it, before the notebook
// goes away. The getGalleryDoc hook is set only by the tests that need it.
class GalleryTest : public NotebookFixture {
 protected:
  void SetUp() override {
    NotebookFixture::SetUp();
    gallery_ = NewNotebook();
    source_ = PageCreatePage();
    graph_ = AddGraph(source_, RECT{-2000, 1500, 2000, -1500}, "Growth\r\nrate");
    PageCreateChildObject(graph_, PAGE_KIND_PLOT);
  }
  void TearDown() override {
    PageDestroyPage(source_);
    gallery_.reset();
    NotebookFixture::TearDown();
  }
  std::unique_ptr<KNotebookDoc> gallery_;
  PAGEHANDLE source_ = 0, graph_ = 0;
};

TEST_F(GalleryTest, AGraphBecomesAStylePageInASectionOfItsOwnWithAUniqueName) {
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    KNBDirectoryEntry* entry = gallery::CreateGalleryPage(gallery_.get(), source_, FALSE);
    ASSERT_NE(entry, nullptr);
    names.push_back(entry->m_strName);
    ASSERT_NE(entry->m_pParent, nullptr);
    EXPECT_TRUE(entry->m_pParent->IsSection());
    KNBSummaryInfo* summary = entry->GetSummaryInfo();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->m_strName, entry->m_strName);
    EXPECT_TRUE(summary->m_thumbnail.HasBitmap());
  }
  // The carriage return and the line feed each become a space, hence two spaces in "Growth  rate".
  // The second and third copies of the same graph then get (2) and (3).
  EXPECT_EQ(names, (std::vector<std::string>{"Growth  rate", "Growth  rate (2)", "Growth  rate (3)"}));
  ASSERT_EQ(gallery::StylePages(gallery_.get()).size(), 3u);

  KGalleryEntry entry;
  KPageClientItem* style = gallery::FindPageItem(gallery_.get(), gallery::StylePages(gallery_.get())[1]);
  ASSERT_NE(style, nullptr);
  // Fill reads the graph from the style's page, so it has to run before the item is released. The
  // title and plots are checked afterwards, from what the entry itself keeps.
  entry.Fill(1, gallery::SourceGraph(style->GetPage(), FALSE), gallery::StylePages(gallery_.get())[1]);
  gallery::ReleasePageItem(style);
  EXPECT_EQ(entry.m_strTitle, "Growth  rate (2)");
  EXPECT_EQ(entry.m_plots.size(), 2u);
}

// A style's thumbnail fills exactly one cell of the bar's image list, also
// for a wide page and after the style page is saved again.
TEST_F(GalleryTest, AStylesThumbnailIsExactlyTheListsCell) {
  GetPageDialogHooks().getGalleryDoc = [this] { return gallery_.get(); };
  KNBDirectoryEntry* entry = gallery::CreateGalleryPage(gallery_.get(), source_, FALSE);
  ASSERT_NE(entry, nullptr);
  // Reads the header from the entry's summary at each call, so the second check sees the thumbnail
  // as it is after the save. A header that is too short leaves both sides 0, which cannot match
  // the cell.
  auto side = [&] {
    BITMAPINFOHEADER h{};
    const std::vector<BYTE>& bytes = entry->GetSummaryInfo()->m_thumbnail.Header();
    if (bytes.size() >= sizeof h) std::memcpy(&h, bytes.data(), sizeof h);
    return std::pair<LONG, LONG>(h.biWidth, h.biHeight);
  };
  const std::pair<LONG, LONG> cell(gallery::kThumbnailSide, gallery::kThumbnailSide);
  EXPECT_EQ(side(), cell);
  KPageClientItem* style = gallery::FindPageItem(gallery_.get(), entry);
  ASSERT_NE(style, nullptr);
  // Marks the page as changed so that Close(TRUE) has something to save; Close also takes the
  // place of ReleasePageItem here.
  style->SetModified(TRUE);
  style->Close(TRUE);
  EXPECT_EQ(side(), cell);
}

// A graph without a name still makes a style: it keeps the name its new
// page was given.
TEST_F(GalleryTest, AGraphWithoutANameKeepsThePagesName) {
  PAGEHANDLE page = PageCreatePage();
  AddGraph(page, RECT{-1000, 1000, 1000, -1000});
  KNBDirectoryEntry* entry = gallery::CreateGalleryPage(gallery_.get(), page, FALSE);
  // The source page goes before the checks, so the style has to stand on its own copy.
  PageDestroyPage(page);
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->m_strName.empty());
  KNBSummaryInfo* summary = entry->GetSummaryInfo();
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->m_strName, entry->m_strName);
  EXPECT_TRUE(summary->m_thumbnail.HasBitmap());
  EXPECT_EQ(gallery::StylePages(gallery_.get()).size(), 1u);
}

TEST_F(GalleryTest, WithOnlyTheSelectionAPageWithoutASelectedGraphAddsNothing) {
  PageSetPageAttribute(source_, 407, 0);
  EXPECT_EQ(gallery::CreateGalleryPage(gallery_.get(), source_, TRUE), nullptr);
  // The refused call must leave no half-made style behind. Once the graph is selected below, the
  // same call succeeds.
  EXPECT_TRUE(gallery::StylePages(gallery_.get()).empty());
  PageSetPageAttribute(source_, 282, graph_);
  EXPECT_NE(gallery::CreateGalleryPage(gallery_.get(), source_, TRUE), nullptr);
}

TEST_F(GalleryTest, AStylesGraphIsCopiedIntoAPageWithoutItsData) {
  KNBDirectoryEntry* entry = gallery::CreateGalleryPage(gallery_.get(), source_, FALSE);
  ASSERT_NE(entry, nullptr);
  KPageClientItem* style = gallery::FindPageItem(gallery_.get(), entry);
  ASSERT_NE(style, nullptr);
  // Read before the copy and compared at the end: taking a graph out of a style must leave the
  // style's own page as it was, so that it can be used again.
  PAGEVALUE data = PageGetPageAttribute(style->GetPage(), 313, 0);
  PAGEHANDLE target = PageCreatePage();
  PAGEHANDLE copy = gallery::CopyGraphToPage(style, target);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(PageGetPageAttribute(target, 283, 0), static_cast<PAGEVALUE>(copy));
  RECT r{0, 0, 0, 0};
  PageGetObjectAttribute(copy, 11, P(&r));
  EXPECT_TRUE(SameRect(r, RECT{-2000, 1500, 2000, -1500}));
  // The copy also becomes the target's selected graph, and it keeps the rectangle it had in the
  // source page.
  EXPECT_EQ(PageGetPageAttribute(target, 282, 0), static_cast<PAGEVALUE>(copy));
  EXPECT_EQ(PageGetPageAttribute(target, 265, 0) & 0x400000, 0);
  EXPECT_EQ(PageGetPageAttribute(style->GetPage(), 313, 0), data);
  gallery::ReleasePageItem(style);
  PageDestroyPage(target);
}

TEST_F(GalleryTest, DeletingTheLastStyleOfASectionRemovesTheSection) {
  KNBDirectoryEntry* entry = gallery::CreateGalleryPage(gallery_.get(), source_, FALSE);
  ASSERT_NE(entry, nullptr);
  // Copied as a string first, because the entry and its section are not to be used once
  // DeleteStyle has run.
  const std::string section = entry->m_pParent->m_strName;
  gallery::DeleteStyle(gallery_.get(), entry);
  EXPECT_TRUE(gallery::StylePages(gallery_.get()).empty());
  EXPECT_EQ(gallery_->FindEntry(section), nullptr);
}

// The page view's Add to Gallery without a gallery bar: the selected graph
// goes into the gallery notebook, which is saved.
TEST_F(GalleryTest, AddToGalleryWithoutABarSavesTheGalleryNotebook) {
  // No gallery notebook has been offered through the hook yet, so adding is refused; the same
  // question is answered with true once the hook is set.
  EXPECT_FALSE(gallery::CanAddGraph());
  const char* d = std::getenv("VENNORA_TEST_TMP");
  std::string path = std::string(d ? d : "/tmp") + "/AddToGallery.KGG";
  // Drops a file left by an earlier run, so the style found at the end can only come from this
  // one.
  std::remove(path.c_str());
  ASSERT_TRUE(gallery_->OnSaveDocument(path.c_str()));
  // Gives the notebook a path that AddSelectedGraph can save to without asking. FALSE keeps the
  // path out of the recent files list.
  gallery_->SetPathName(path.c_str(), FALSE);
  GetPageDialogHooks().getGalleryDoc = [this] { return gallery_.get(); };
  EXPECT_TRUE(gallery::CanAddGraph());
  PageSetPageAttribute(source_, 282, graph_);
  EXPECT_TRUE(gallery::AddSelectedGraph(source_));
  EXPECT_FALSE(gallery_->IsModified());
  // A second notebook opened from the file shows that the style reached the disk and is not just
  // in gallery_'s memory.
  auto reread = NewNotebook();
  ASSERT_TRUE(reread->OnOpenDocument(path.c_str()));
  EXPECT_NE(reread->FindEntry("Growth  rate"), nullptr);
}

}  // namespace
