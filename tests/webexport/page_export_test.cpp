// Save as Web Page of a real graph page over a worksheet, from start to end:
// the page, its picture and the notebook written beside them; a 3-D graph
// page asks first and writes the picture only.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "graph/KPageClientItemView.h"
#include "notebook/KExportToWeb.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDialogs.h"
#include "platform/gdi/gdi.h"
#include "tests/worksheet/item_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixel size a JPEG's frame header gives; {0, 0} when it is no JPEG.
std::pair<int, int> JpegSize(const std::string& data) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(data[i]); };
  if (data.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return {0, 0};
  for (size_t i = 2; i + 9 < data.size();) {
    if (byte(i) != 0xFF) return {0, 0};
    const unsigned marker = byte(i + 1);
    const size_t length = (byte(i + 2) << 8) | byte(i + 3);
    if (marker >= 0xC0 && marker <= 0xC3) return {(byte(i + 7) << 8) | byte(i + 8), (byte(i + 5) << 8) | byte(i + 6)};
    i += 2 + length;
  }
  return {0, 0};
}

class WebPageExport : public worksheet_test::WorksheetItemTest {
 protected:
  void SetUp() override {
    WorksheetItemTest::SetUp();
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    dir_ = (fs::path(tmp ? tmp : "/tmp") / "web_page_export").string();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const double x[] = {1, 2, 3, 4, 5}, y[] = {2, 4, 3, 5, 1};
    GridWriteNumbers(worksheet_->GetDataHandle(), 0, 0, 5, x);
    GridWriteNumbers(worksheet_->GetDataHandle(), 1, 0, 5, y);
  }

  // A page of the worksheet's section, shown in a view of a frame of its
  // own (which deletes itself with its window), with one graph of a type.
  KPageClientItem* ShownPageWithGraph(LONG graphType, LONG plotType) {
    KPageClientItem* item = NewPage();
    if (!item) return nullptr;
    auto* frame = new CFrameWnd;
    auto* view = new KPageClientItemView;
    if (!frame->Create(nullptr, item->GetName().c_str()) ||
        !view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, frame, AFX_IDW_PANE_FIRST, nullptr))
      return nullptr;
    item->AttachView(view);
    if (view->CreatePageWindow(("Notebook!" + item->GetName()).c_str(), TRUE, nullptr) != 0) return nullptr;
    PAGEHANDLE page = view->GetPage();
    PageSetPageAttribute(page, 277, (plotType << 16) | graphType);
    PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
    RECT rect{-2000, 1800, 2600, -1700};
    PageSetGraphAttribute(graph, 11, reinterpret_cast<PAGEVALUE>(&rect));
    return item;
  }

  std::string dir_;
};

TEST_F(WebPageExport, A2DPageWritesThePagePictureAndNotebookWithAPasswordOfItsOwn) {
  KPageClientItem* page = ShownPageWithGraph(1, 1);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(WorksheetOf(page), worksheet_);
  const std::string pageName = page->GetName(), sheetName = worksheet_->GetName();
  // Something the web notebook must leave out: a worksheet of another section.
  KItem* other = nullptr;
  ASSERT_TRUE(doc_->CreateItem(NBE_WORKSHEET, nullptr, TRUE, &other, TRUE));
  const std::string otherName = other->GetName();
  const std::string section = doc_->FindEntry(pageName)->m_pParent->m_strName;
  doc_->SetPassword("own1");
  const std::string own = doc_->GetNotebookPassword();

  // The preview box shows the page: its white paper and the graph's dark
  // lines inside the box.
  int white = 0, dark = 0;
  auto lookAtPreview = [&](HWND dialog) {
    HWND preview = ::GetDlgItem(dialog, IDC_KR_WEB_PREVIEW);
    ASSERT_NE(preview, nullptr);
    ::InvalidateRect(preview, nullptr, TRUE);
    ::UpdateWindow(preview);
    cairo_surface_t* surface = platform::WindowSurface(preview);
    ASSERT_NE(surface, nullptr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) {
        uint32_t px;
        std::memcpy(&px, data + y * stride + x * 4, 4);
        const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
        if (r == 255 && g == 255 && b == 255) ++white;
        if (r + g + b < 200) ++dark;
      }
  };
  HWND exportDialog = nullptr;
  bool exportTakesInput = true;
  driver_.Dialog("Export Web Graph")
      .Call(lookAtPreview)
      .Call([&](HWND d) { exportDialog = d; })
      .Press(IDC_KR_WEB_SET_PASSWORD)
      .Press(IDOK);
  // While the password is asked, the export cannot be ended beneath it
  // (which would write the notebook without the password).
  driver_.Dialog("Set Password")
      .Call([&](HWND) { exportTakesInput = ::IsWindowEnabled(exportDialog); })
      .Set(IDC_KR_OLD_PASSWORD, "own1")
      .Set(IDC_KR_NEW_PASSWORD, "web1")
      .Set(IDC_KR_RECONFIRM, "web1")
      .Press(IDOK);
  const std::string html = dir_ + "/graph.htm";
  ASSERT_TRUE(doc_->ExportWeb(html.c_str(), page, FALSE));
  EXPECT_TRUE(driver_.boxes().empty()) << driver_.boxes()[0].text;
  EXPECT_EQ(doc_->GetNotebookPassword(), own);
  EXPECT_FALSE(exportTakesInput);
  EXPECT_GT(white, 1000) << "the paper in the preview";
  EXPECT_GT(dark, 20) << "the graph's lines in the preview";

  const std::string text = Bytes(html);
  EXPECT_NE(text.find("<title>" + pageName + "</title>"), std::string::npos) << text;
  EXPECT_NE(text.find("graph.KNB"), std::string::npos) << text;
  std::smatch size;
  ASSERT_TRUE(std::regex_search(text, size, std::regex("src=\"graph\\.JPG\" width=\"(\\d+)\" height=\"(\\d+)\"")))
      << text;
  const std::string jpeg = Bytes(dir_ + "/graph.JPG");
  const auto [w, h] = JpegSize(jpeg);
  // The page shows the picture at the size it was drawn.
  EXPECT_EQ(w, std::stoi(size[1]));
  EXPECT_EQ(h, std::stoi(size[2]));
  EXPECT_GT(w, 100);
  EXPECT_GT(jpeg.size(), 1000u);
  EXPECT_EQ(jpeg.substr(jpeg.size() - 2), "\xFF\xD9");

  driver_.Dialog("Enter Password for File").Set(IDC_KR_PASSWORD, "web1").Press(IDOK);
  KNotebookDoc web;
  web.m_bAutoDelete = FALSE;
  ASSERT_TRUE(web.OnOpenDocument((dir_ + "/graph.KNB").c_str()));
  KNBDirectoryEntry* webPage = web.FindEntry(pageName);
  ASSERT_NE(webPage, nullptr);
  ASSERT_NE(webPage->m_pParent, nullptr);
  EXPECT_EQ(webPage->m_pParent->m_strName, section);
  EXPECT_NE(web.FindEntry(sheetName), nullptr);
  EXPECT_EQ(web.FindEntry(otherName), nullptr);
  EXPECT_NE(web.OpenEntryItem(webPage), nullptr);
  web.OnCloseDocument();
  page->Close(FALSE);
}

TEST_F(WebPageExport, A3DPageAsksAndWritesThePictureOnly) {
  KPageClientItem* page = ShownPageWithGraph(2, 8);
  ASSERT_NE(page, nullptr);
  driver_.Answer(IDOK);
  driver_.Dialog("Export Web Graph").Press(IDOK);
  const std::string html = dir_ + "/mesh.htm";
  ASSERT_TRUE(doc_->ExportWeb(html.c_str(), page, FALSE));
  ASSERT_EQ(driver_.boxes().size(), 1u);
  EXPECT_EQ(driver_.boxes()[0].text, kWeb3DQuestion);
  EXPECT_TRUE(fs::exists(html));
  EXPECT_GT(JpegSize(Bytes(dir_ + "/mesh.JPG")).first, 100);
  EXPECT_FALSE(fs::exists(dir_ + "/mesh.KNB"));
  EXPECT_EQ(Bytes(html).find("mesh.KNB"), std::string::npos);
  page->Close(FALSE);
}

// Exporting the selected objects only changes nothing on the page: a saved
// page stays saved.
TEST_F(WebPageExport, SelectedOnlyLeavesThePageUnchanged) {
  KPageClientItem* page = ShownPageWithGraph(1, 1);
  ASSERT_NE(page, nullptr);
  PAGEHANDLE pageHandle = page->GetPage();
  PageSetPageAttribute(pageHandle, 282, PageGetPageAttribute(pageHandle, 274, PAGE_KIND_GRAPH));
  page->SetModified(FALSE);
  bool checked = false;
  driver_.Dialog("Export Web Graph")
      .Call([&](HWND dialog) { checked = ::IsDlgButtonChecked(dialog, IDC_KR_WEB_SELECTED_ONLY) == BST_CHECKED; })
      .Press(IDOK);
  ASSERT_TRUE(doc_->ExportWeb((dir_ + "/selected.htm").c_str(), page, FALSE));
  EXPECT_TRUE(checked);
  EXPECT_TRUE(fs::exists(dir_ + "/selected.KNB"));
  EXPECT_FALSE(page->IsModified());
  page->Close(FALSE);
}

// The web page gives the size of the picture beside it, whatever size was
// asked for (the picture's resolution is whole dots per inch) and with the
// selected objects' margin.
TEST_F(WebPageExport, ThePageShowsThePictureAtTheSizeItWasDrawn) {
  KPageClientItem* page = ShownPageWithGraph(1, 1);
  ASSERT_NE(page, nullptr);
  PAGEHANDLE pageHandle = page->GetPage();
  const struct {
    const char* height;
    bool selected;
  } cases[] = {{"", false}, {"3.33in", false}, {"7.3in", false}, {"", true}, {"2.9in", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.height) + (c.selected ? " selected" : ""));
    PageSetPageAttribute(pageHandle, 282, c.selected ? PageGetPageAttribute(pageHandle, 274, PAGE_KIND_GRAPH) : 0);
    auto& dialog = driver_.Dialog("Export Web Graph");
    if (*c.height) dialog.Set(IDC_KR_WEB_HEIGHT, c.height);
    dialog.Press(IDOK);
    const std::string html = dir_ + "/sized.htm";
    ASSERT_TRUE(doc_->ExportWeb(html.c_str(), page, TRUE));
    std::smatch size;
    const std::string text = Bytes(html);
    ASSERT_TRUE(std::regex_search(text, size, std::regex("width=\"(\\d+)\" height=\"(\\d+)\""))) << text;
    const auto [w, h] = JpegSize(Bytes(dir_ + "/sized.JPG"));
    EXPECT_GT(w, 100);
    EXPECT_EQ(std::to_string(w) + "x" + std::to_string(h), std::string(size[1]) + "x" + std::string(size[2]));
  }
  page->Close(FALSE);
}

}  // namespace
