// The graph page item: a page saved with its notebook and loaded again, the
// older page formats, the thumbnail drawn from the page, the factory of
// entry type 2; the page view's zoom steps, paper matching, undo menus and
// printing to PDF; the view's keys; Copy and Cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <tuple>

#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"
#include "engines/page/page_draw.h"

#include "foundation/MessageBox.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/uidriver.h"
#include "recorder/CRecorder.h"
#include "tests/page/draw_fixture.h"
#include "tests/page/run_tool.h"

namespace {

namespace fs = std::filesystem;

std::string TempDir() {
  const char* d = std::getenv("VENNORA_TEST_TMP");
  std::string dir = d ? d : "/tmp";
  fs::create_directories(dir);
  return dir;
}

class PageItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGraphPageItems();
    doc_.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_.OnNewDocument());
    path_ = TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".KNB";
    fs::remove(path_);
  }
  void TearDown() override { KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr); }

  KPageClientItem* NewPage() { return NewPageIn(doc_); }
  static KPageClientItem* NewPageIn(KNotebookDoc& doc) {
    KItem* item = nullptr;
    EXPECT_TRUE(doc.CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &item, FALSE));
    return dynamic_cast<KPageClientItem*>(item);
  }
  // A notebook read from a file, or a new one when there is no path.
  static std::unique_ptr<KNotebookDoc> Notebook(const std::string& path = {}) {
    auto doc = std::make_unique<KNotebookDoc>();
    doc->m_bAutoDelete = FALSE;
    EXPECT_TRUE(path.empty() ? doc->OnNewDocument() : doc->OnOpenDocument(path.c_str())) << path;
    return doc;
  }

  // The page in a view of a frame window of its own (which deletes itself
  // with its window), with the page engine's window; null when it fails.
  static KPageClientItemView* ShowPage(KPageClientItem* item, CFrameWnd** frameOut) {
    auto* frame = new CFrameWnd;
    *frameOut = frame;
    auto* view = new KPageClientItemView;
    if (!frame->Create(nullptr, "Graph Page 1") ||
        !view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, frame, AFX_IDW_PANE_FIRST, nullptr))
      return nullptr;
    item->AttachView(view);
    return view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr) == 0 ? view : nullptr;
  }

  platform::ScriptedUiDriver ui_;
  platform::ScopedUiDriver scope_{ui_};
  KNotebookDoc doc_;
  std::string path_;
};

TEST_F(PageItemTest, APageComesBackFromItsNotebookWithAThumbnail) {
  KPageClientItem* item = NewPage();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetName(), "Graph Page 1");
  PAGEHANDLE page = item->GetPage();
  PageSetPageAttribute(page, 277, (1 << 16) | 1);
  PAGEHANDLE text = PageCreateChildObject(page, PAGE_KIND_TEXT);
  PageSetObjectAttribute(text, 1280, drawfixture::P("Results"));
  RECT r{-1000, 1000, 1000, 800};
  PageSetObjectAttribute(text, 11, drawfixture::P(&r));
  std::string dump = PageDumpText(page);
  EXPECT_TRUE(item->IsModified());
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  EXPECT_FALSE(item->IsModified());
  KNBSummaryInfo* summary = doc_.FindEntry("Graph Page 1")->GetSummaryInfo();
  ASSERT_NE(summary, nullptr);
  ASSERT_TRUE(summary->m_thumbnail.HasBitmap());
  BITMAPINFOHEADER bih;
  std::memcpy(&bih, summary->m_thumbnail.Header().data(), sizeof bih);
  EXPECT_EQ(bih.biBitCount, 8);
  EXPECT_EQ(std::max(bih.biWidth, bih.biHeight), 96);

  KNotebookDoc reopened;
  reopened.m_bAutoDelete = FALSE;
  ASSERT_TRUE(reopened.OnOpenDocument(path_.c_str()));
  auto* loaded = dynamic_cast<KPageClientItem*>(reopened.OpenEntryItem(reopened.FindEntry("Graph Page 1")));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(PageDumpText(loaded->GetPage()), dump);
  EXPECT_FALSE(loaded->IsModified());
}

// Closing a shown page (its close box, File/Close) closes its window too,
// and the page stays in the notebook to be opened again.
TEST_F(PageItemTest, ClosingAShownPageClosesItsWindow) {
  KPageClientItem* item = NewPage();
  ASSERT_NE(item, nullptr);
  CFrameWnd* frame = nullptr;
  KPageClientItemView* view = ShowPage(item, &frame);
  ASSERT_NE(view, nullptr);
  const HWND frameWindow = frame->m_hWnd;
  EXPECT_EQ(item->Close(TRUE), 6);
  EXPECT_FALSE(::IsWindow(frameWindow));
  EXPECT_NE(doc_.OpenEntryItem(doc_.FindEntry("Graph Page 1")), nullptr);
}

// A page on show plots its worksheet's cells as they are: typing into the
// worksheet paints the page again.
TEST_F(PageItemTest, AShownPageIsPaintedAgainWhenItsWorksheetChanges) {
  KPageClientItem* item = NewPage();
  ASSERT_NE(item, nullptr);
  CFrameWnd* frame = nullptr;
  KPageClientItemView* view = ShowPage(item, &frame);
  ASSERT_NE(view, nullptr);
  // The worksheet, shown in its grid window, and the page bound to it.
  GRIDDATA sheet = GridCreateData();
  GridSetDataTitle(sheet, "Data 1");
  HWND grid = GridCreateWindow(nullptr, "Data 1", 0, 0, 200, 100, nullptr, sheet << 16);
  ASSERT_NE(grid, nullptr);
  auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(view->GetPage(), 313, 0));
  ASSERT_EQ(PageSetDataAttribute(data, 3584, static_cast<PAGEVALUE>(sheet)), PAGE_OK);
  const HWND page = view->GetPageWindow();
  frame->ShowWindow(SW_SHOW);
  ::InvalidateRect(page, nullptr, FALSE);
  ::UpdateWindow(page);
  ASSERT_FALSE(::GetUpdateRect(page, nullptr, FALSE));
  const double value = 20;
  ASSERT_EQ(GridWriteNumbers(sheet, 1, 4, 1, &value), GRID_OK);
  EXPECT_TRUE(::GetUpdateRect(page, nullptr, FALSE));
  item->Close(FALSE);
  GridDestroyWindow(grid);
  GridReleaseData(sheet, nullptr);
}

// A new page's window shows from the start that the page is not saved, and
// loses the mark once it is.
TEST_F(PageItemTest, ANewPagesCaptionIsMarkedUntilSaved) {
  KPageClientItem* item = NewPage();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(doc_.FindEntry("Graph Page 1")->m_wFlags & NBF_MODIFIED);
  auto* frame = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, "Graph Page 1"));
  auto* view = new KPageClientItemView;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, frame, AFX_IDW_PANE_FIRST, nullptr));
  item->AttachView(view);
  item->SetFrameTitle();
  CString caption;
  frame->GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "Graph Page 1*");
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  frame->GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "Graph Page 1");
  item->Close(FALSE);
}

// A renamed page keeps the data it plots in its window's caption (and the
// mark of a page not saved yet).
TEST_F(PageItemTest, ARenamedPageKeepsItsDataInTheCaption) {
  KPageClientItem* item = NewPage();
  KPageClientItem* data = NewPage();  // stands in for the worksheet the page plots
  ASSERT_TRUE(item && data);
  auto* frame = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, "Graph Page 1"));
  auto* view = new KPageClientItemView;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, frame, AFX_IDW_PANE_FIRST, nullptr));
  item->AttachView(view);
  item->SetWorksheetLink(data);
  ASSERT_TRUE(doc_.RenameEntry(doc_.FindEntry("Graph Page 1"), "Results"));
  CString caption;
  frame->GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "Results - Graph Page 2*");
  // The data renamed (a worksheet's rename retitles its pages so): the new
  // name, and the page still shows it is not saved.
  ASSERT_TRUE(doc_.RenameEntry(doc_.FindEntry("Graph Page 2"), "Data"));
  item->SetFrameTitle();
  frame->GetWindowText(caption);
  EXPECT_STREQ(caption.GetString(), "Results - Data*");
  item->SetWorksheetLink(nullptr);
  frame->DestroyWindow();
}

TEST_F(PageItemTest, OlderNotebookFormatsMapToPageFormats) {
  struct Case {
    DWORD notebook;
    DWORD minor1, minor2, code;
  } cases[] = {{9, 9, 9, 0x40000}, {10, 10, 10, 0x50000}, {11, 11, 11, 0x60000},
               {12, 12, 12, 0x70000}, {13, 12, 12, 0x70000}, {14, 14, 14, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notebook);
    KNBVersionInfo v = KPageClientItem::MakePageFormatVersion(KNBVersionInfo(9, 9, c.notebook, c.notebook));
    EXPECT_EQ(v.minor1, c.minor1);
    EXPECT_EQ(v.minor2, c.minor2);
    EXPECT_EQ(KPageClientItem::PageFormatOf(v), c.code);
  }
  EXPECT_EQ(KPageClientItem::PageFormatOf(KNBVersionInfo(2, 8, 2, 8)), 0x30000u);
  KPageClientItem* item = NewPage();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->TestSaveFormat(0));  // the current format holds everything
}

// A page kept in an older format comes in whole, forgets that format and
// makes the item modified; a missing or damaged file throws and leaves the
// page as it was.
TEST_F(PageItemTest, AnOldPageFileImportsIntoThePage) {
  PAGEHANDLE source = PageCreatePage();
  PageSetPageAttribute(source, 277, (1 << 16) | 1);
  PAGEHANDLE text = PageCreateChildObject(source, PAGE_KIND_TEXT);
  PageSetObjectAttribute(text, 1280, drawfixture::P("Old results"));
  std::string bytes;
  ASSERT_EQ(PageSaveToBytes(source, &bytes, 0x60000), PAGE_OK);
  std::string file = TempDir() + "/old_page.bin";
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::string damaged = TempDir() + "/old_page_damaged.bin";
  std::ofstream(damaged, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));

  KPageClientItem* item = NewPage();
  ASSERT_NE(item, nullptr);
  item->SetModified(FALSE);
  std::string before = PageDumpText(item->GetPage());
  for (const std::string& bad : {damaged, TempDir() + "/no_such_page.bin"}) {
    EXPECT_THROW(item->ImportOldPage(bad.c_str()), CFileException) << bad;
    EXPECT_EQ(PageDumpText(item->GetPage()), before);
    EXPECT_FALSE(item->IsModified());
  }
  item->ImportOldPage(file.c_str());
  EXPECT_TRUE(item->IsModified());
  EXPECT_NE(PageDumpText(item->GetPage()).find("Old results"), std::string::npos);
  EXPECT_EQ(PageGetObjectAttribute(item->GetPageDocument(), 3352, 0), 0) << "the older format is forgotten";
  PageDestroyPage(source);
}

TEST_F(PageItemTest, ATemplatePageReplacesThePage) {
  KPageClientItem* item = NewPage();
  ASSERT_NE(item, nullptr);
  PageSetPageAttribute(item->GetPage(), 277, (2 << 16) | 1);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  auto templ = Notebook(path_), other = Notebook();
  KPageClientItem* target = NewPageIn(*other);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(PageGetPageAttribute(target->GetPage(), 318, 0), 0);
  EXPECT_TRUE(target->ApplyPageTemplate(templ.get(), "Graph Page 1", FALSE));
  EXPECT_EQ(PageGetPageAttribute(target->GetPage(), 318, 0), 1);
  EXPECT_FALSE(target->ApplyPageTemplate(templ.get(), "No Such Page", FALSE));
  // A page on show shows the template's page at once.
  auto* frame = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, "Graph Page 1"));
  frame->ShowWindow(SW_SHOW);
  auto* view = new KPageClientItemView;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, frame, AFX_IDW_PANE_FIRST, nullptr));
  target->AttachView(view);
  ASSERT_EQ(view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr), 0);
  PageClear(target->GetPage());
  ::UpdateWindow(view->GetPageWindow());
  EXPECT_TRUE(target->ApplyPageTemplate(templ.get(), "Graph Page 1", FALSE));
  EXPECT_EQ(PageGetPageAttribute(view->GetPage(), 318, 0), 1);
  RECT dirty{};
  EXPECT_TRUE(::GetUpdateRect(view->GetPageWindow(), &dirty, FALSE));
  frame->DestroyWindow();
}

// A template name that is not a graph page of the template notebook, or a
// template page that cannot be read, is reported in a message box and
// leaves the page as it was.
TEST_F(PageItemTest, ATemplateThatIsNoReadablePageIsReported) {
  for (int i = 0; i < 2; ++i) {
    KPageClientItem* item = NewPage();
    ASSERT_NE(item, nullptr);
    PageSetPageAttribute(item->GetPage(), 277, (2 << 16) | 1);
  }
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  auto templ = Notebook(path_), other = Notebook();
  {
    IStorage* page = nullptr;
    ASSERT_EQ(templ->GetRootStorage()->OpenStorage(u"Graph Page 2KNB", nullptr,
                                                    STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0,
                                                    &page),
              S_OK);
    IStream* contents = nullptr;
    ASSERT_EQ(page->CreateStream(u"KNBContents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &contents),
              S_OK);
    contents->Write("not a page", 10, nullptr);
    contents->Release();
    ASSERT_EQ(page->Commit(STGC_DEFAULT), S_OK);
    page->Release();
  }
  templ->FindEntry("Graph Page 1")->m_nType = NBE_WORKSHEET;
  KPageClientItem* target = NewPageIn(*other);
  ASSERT_NE(target, nullptr);
  for (const char* name : {"Graph Page 1", "Graph Page 2"}) {
    SCOPED_TRACE(name);
    ui_.Clear();
    EXPECT_FALSE(target->ApplyPageTemplate(templ.get(), name, FALSE));
    EXPECT_EQ(ui_.boxes().size(), 1u);
    EXPECT_EQ(PageGetPageAttribute(target->GetPage(), 318, 0), 0);
  }
}

// A page read from an older notebook (here as a template) saves in the
// current format again: the older format it was written in does not stay
// behind and silently drop what the user adds afterwards (a legend bound to
// its graph, which 5.0 notebooks cannot hold).
TEST_F(PageItemTest, APageFromAnOlderNotebookSavesWhatIsAddedToItLater) {
  auto addLegend = [](PAGEHANDLE page) {
    PAGEHANDLE graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
    PAGEHANDLE legend = PageCreateChildObject(page, PAGE_KIND_TEXT);
    PageSetObjectAttribute(legend, 1312, static_cast<PAGEVALUE>(graph));
    PageSetObjectAttribute(legend, 1315, 1);
  };
  KPageClientItem* item = NewPage();
  ASSERT_NE(item, nullptr);
  PageSetPageAttribute(item->GetPage(), 277, (1 << 16) | 1);
  ASSERT_TRUE(doc_.SaveAs(path_.c_str()));
  const std::string old = TempDir() + "/older_template.KNB", again = TempDir() + "/older_template_used.KNB";
  fs::remove(old);
  fs::remove(again);
  ASSERT_TRUE(doc_.SaveCopyInFormat(old.c_str(), "Vennora 5.0 Notebook"));
  auto templ = Notebook(old), other = Notebook();
  KPageClientItem* target = NewPageIn(*other);
  ASSERT_TRUE(target && target->ApplyPageTemplate(templ.get(), "Graph Page 1", FALSE));
  addLegend(target->GetPage());
  ASSERT_TRUE(other->SaveAs(again.c_str()));
  auto reopened = Notebook(again);
  auto* loaded = dynamic_cast<KPageClientItem*>(reopened->OpenEntryItem(reopened->FindEntry("Graph Page 1")));
  ASSERT_NE(loaded, nullptr);
  const std::string dump = PageDumpText(loaded->GetPage());
  EXPECT_NE(dump.find("1312 LegendGraph = #"), std::string::npos) << dump;
  EXPECT_NE(dump.find("1315 LegendBox = 1"), std::string::npos) << dump;
}

TEST(PageView, ZoomStepsWrapAndStoredValuesMapToTheTable) {
  KPageClientItemView view;
  EXPECT_EQ(view.GetZoomIndex(), 0);
  view.ZoomStep(-1);
  EXPECT_EQ(view.GetZoomIndex(), KPageClientItemView::kZoomFit);
  view.ZoomStep(1);
  EXPECT_EQ(view.GetZoomIndex(), 0);
  const std::pair<LONG, int> stored[] = {{-1, 0}, {0, 1}, {1, 2}, {3, 3}, {-2, 4}, {7, -1}};
  for (auto [v, index] : stored) EXPECT_EQ(KPageClientItemView::ZoomIndexOfStored(v), index) << v;
}

TEST(PageView, PagesMatchTheNearestPaper) {
  short orientation = 0;
  // 8.5 x 11 inches: Letter, portrait; a square page prints landscape.
  EXPECT_EQ(KPageClientItemView::MatchPaperSize(2159, 2794, &orientation), 1);
  EXPECT_EQ(orientation, DMORIENT_PORTRAIT);
  EXPECT_EQ(KPageClientItemView::MatchPaperSize(2970, 2100, &orientation), 9);
  EXPECT_EQ(orientation, DMORIENT_LANDSCAPE);
  KPageClientItemView::MatchPaperSize(2000, 2000, &orientation);
  EXPECT_EQ(orientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(KPageClientItemView::MatchPaperSize(4200, 5940, nullptr), 66);
}

TEST(PageView, ATypedPictureExtensionChoosesTheExportFormat) {
  // Filter 1 is PNG, 2 JPEG, 3 TIFF. A name without a picture extension is
  // written with that of the type chosen: never one format under another's
  // extension.
  const std::tuple<const char*, DWORD, const char*, const char*> cases[] = {
      {"/tmp/a.jpg", 1, "JPG", "/tmp/a.jpg"},          {"/tmp/a.JPEG", 1, "JPG", "/tmp/a.JPEG"},
      {"/tmp/a.tiff", 1, "TIFRGB", "/tmp/a.tiff"},     {"/tmp/a.wmf", 2, "WMF", "/tmp/a.wmf"},
      {"/tmp/a.png", 3, "PNG", "/tmp/a.png"},          {"/tmp/a", 3, "TIFRGB", "/tmp/a.tif"},
      {"/tmp/a.dat", 2, "JPG", "/tmp/a.dat.jpg"},      {"/tmp/a.png.x", 0, "PNG", "/tmp/a.png.x.png"},
      {"/tmp/g4.pdf", 1, "PNG", "/tmp/g4.pdf.png"},    {"/tmp/v1.2/g", 6, "GIF", "/tmp/v1.2/g.gif"}};
  for (auto [path, filter, format, written] : cases) {
    EXPECT_STREQ(KPageClientItemView::ExportFormatFor(path, filter), format) << path << " " << filter;
    EXPECT_EQ(KPageClientItemView::ExportPathFor(path, filter), written) << path << " " << filter;
  }
}

// A view's page window sits inside it and takes the mouse.
TEST(PageView, ThePageWindowIsAnEnabledChildOfTheView) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  auto* view = new KPageClientItemView;  // the view deletes itself with its window
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &host, 1, nullptr));
  ASSERT_EQ(view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr), 0);
  HWND page = view->GetPageWindow();
  EXPECT_EQ(::GetParent(page), view->m_hWnd);
  EXPECT_TRUE(::GetWindowLongA(page, GWL_STYLE) & WS_CHILD);
  EXPECT_TRUE(::IsWindowEnabled(page));
  EXPECT_TRUE(::IsWindowVisible(page));
  host.DestroyWindow();
}

// The page window has the keys; those it does not use reach the view:
// Ctrl+Space zooms a step, the arrows and Page Up and Down move the page
// as far as the paper reaches.
TEST(PageView, ViewKeysWorkWhileThePageWindowHasTheFocus) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  auto* view = new KPageClientItemView;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &host, 1, nullptr));
  ASSERT_EQ(view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr), 0);
  HWND page = view->GetPageWindow();
  ::SetFocus(page);
  ASSERT_EQ(::GetFocus(), page);
  auto key = [&](UINT vk, bool down = true) {
    platform::SetKeyState(static_cast<int>(vk), down);  // as the display does when the key arrives
    MSG m{page, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), vk, 1, 0, {}};
    ::DispatchMessageA(&m);
  };
  auto scroll = [&] {
    POINT p{};
    ::SendMessageA(page, PM_GETZOOM, 0, reinterpret_cast<LPARAM>(&p));
    return p;
  };
  ASSERT_EQ(view->GetZoomIndex(), 0);
  key(VK_SPACE);
  EXPECT_EQ(view->GetZoomIndex(), 0) << "Space alone";
  key(VK_CONTROL);
  key(VK_SPACE);
  key(VK_SPACE, false);
  key(VK_CONTROL, false);
  EXPECT_EQ(view->GetZoomIndex(), 1);
  EXPECT_EQ(::SendMessageA(page, PM_GETZOOM, 0, 0), 10) << "100%";
  key(VK_SPACE);
  EXPECT_EQ(view->GetZoomIndex(), 1) << "Control was released";

  // At 100% the paper is larger than the window: it moves, and stops at
  // its edges. The window's scroll bars take their room from what is in view.
  RECT client{};
  ::GetClientRect(page, &client);
  ASSERT_EQ(client.right, 400 - ::GetSystemMetrics(SM_CXVSCROLL));
  ASSERT_EQ(client.bottom, 300 - ::GetSystemMetrics(SM_CYHSCROLL));
  key(VK_DOWN);
  EXPECT_EQ(scroll().y, 16);
  key(VK_UP);
  key(VK_UP);
  EXPECT_EQ(scroll().y, 0);
  key(VK_NEXT);
  EXPECT_EQ(scroll().y, client.bottom - 16);
  for (int i = 0; i < 20; ++i) key(VK_NEXT);
  LONG w = 0, h = 0;
  ASSERT_EQ(PageGetPaperSize(view->GetPage(), &w, &h), PAGE_OK);
  EXPECT_EQ(scroll().y, h * 96 / 1000 - client.bottom);
  key(VK_RIGHT);
  EXPECT_EQ(scroll().x, 16);
  key(VK_CONTROL);
  key(VK_RIGHT);
  key(VK_CONTROL, false);
  EXPECT_EQ(scroll().x, std::min<LONG>(16 + client.right - 16, w * 96 / 1000 - client.right));

  // The wheel moves it too, three lines a notch; with Shift, across.
  auto wheel = [&](int delta, WORD keys = 0) {
    MSG m{page, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)), 0, 0, {}};
    ::DispatchMessageA(&m);
  };
  const POINT at = scroll();
  wheel(WHEEL_DELTA);  // away from the user: up the paper
  EXPECT_EQ(scroll().y, at.y - 48);
  wheel(-2 * static_cast<int>(WHEEL_DELTA));
  EXPECT_EQ(scroll().y, std::min<LONG>(at.y + 48, h * 96 / 1000 - client.bottom));
  wheel(WHEEL_DELTA, MK_SHIFT);
  EXPECT_EQ(scroll().x, at.x - 48);
  // A fine wheel: a line for each third of a notch, what falls short kept.
  const POINT fine = scroll();
  for (int i = 0; i < 12; ++i) wheel(10);
  EXPECT_EQ(scroll().y, fine.y - 48);
  wheel(30);
  EXPECT_EQ(scroll().y, fine.y - 48) << "a quarter of a notch is short of a line";
  wheel(10);
  EXPECT_EQ(scroll().y, fine.y - 64);
  host.DestroyWindow();
}

TEST(PageView, UndoAndRedoMenusFollowTheEngineAndPrintingMakesAPdf) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KPageClientItemView view;
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  std::string text;
  EXPECT_FALSE(view.UndoMenuState(FALSE, &text));
  EXPECT_EQ(text, "Cannot Undo");
  EXPECT_EQ(view.SaveUndoState("Add Text"), PAGE_OK);
  EXPECT_TRUE(view.UndoMenuState(FALSE, &text));
  EXPECT_EQ(text, "Add Text\tCtrl+Z");
  EXPECT_FALSE(view.UndoMenuState(TRUE, &text));
  view.OnUndo();
  EXPECT_TRUE(view.UndoMenuState(TRUE, &text));
  EXPECT_EQ(text, "Add Text\tCtrl+Y");
  EXPECT_FALSE(view.UndoMenuState(FALSE, &text));

  PageSetPageAttribute(view.GetPage(), 277, (1 << 16) | 1);
  std::string pdf = TempDir() + "/page_view.pdf";
  fs::remove(pdf);
  ASSERT_TRUE(view.PrintToFile(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  EXPECT_EQ(PageGetPageAttribute(view.GetPage(), 408, 0), 0);
  // The graph's axes are on the paper, not a blank page.
  std::string out;
  ASSERT_EQ(RunTool({"pdftoppm", "-r", "20", "-gray", "-singlefile", pdf, TempDir() + "/page_view"}, &out), 0) << out;
  std::ifstream pgm(TempDir() + "/page_view.pgm", std::ios::binary);
  std::string gray((std::istreambuf_iterator<char>(pgm)), std::istreambuf_iterator<char>());
  size_t pixels = 0;
  for (int lines = 0; lines < 3 && pixels != std::string::npos;) pixels = gray.find('\n', pixels) + 1, ++lines;
  ASSERT_LT(pixels, gray.size());
  EXPECT_TRUE(std::any_of(gray.begin() + static_cast<long>(pixels), gray.end(), [](char c) { return static_cast<unsigned char>(c) < 128; }));
}

// Printing to the default printer goes through lp: a missing lp, or one that
// fails, is told to the user (at the prompt level the program starts with); a
// job lp takes is not.
TEST(PageView, PrintingToThePrinterTellsWhenTheJobFails) {
  std::string bin = TempDir() + "/page_print_bin";
  fs::create_directories(bin);
  const char* oldPath = std::getenv("PATH");
  struct RestorePath {  // also when an assertion ends the test
    std::string saved;
    ~RestorePath() { setenv("PATH", saved.c_str(), 1); }
  } restore{oldPath ? oldPath : ""};
  setenv("PATH", bin.c_str(), 1);
  // The program starts with the prompt level at 100: failures show even so.
  struct RestoreLevel {
    UINT saved = SetPromptLevel(100);
    ~RestoreLevel() { SetPromptLevel(saved); }
  } level;
  struct Case {
    const char* lp;  // the lp script's body, null for no lp
    const char* box;  // the message told, null for none
  } cases[] = {
      {nullptr, "Failed to start print job."},
      {"#!/bin/sh\nexit 1\n", "The page could not be printed."},
      {"#!/bin/sh\nexit 0\n", nullptr},
  };
  for (const Case& c : cases) {
    fs::remove(bin + "/lp");
    if (c.lp) {
      std::ofstream(bin + "/lp") << c.lp;
      fs::permissions(bin + "/lp", fs::perms::owner_all);
    }
    platform::ScriptedUiDriver ui;
    platform::ScopedUiDriver scope(ui);
    KPageClientItemView view;
    ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
    view.PrintItem(FALSE);
    if (c.box) {
      ASSERT_EQ(ui.boxes().size(), 1u) << c.box;
      EXPECT_EQ(ui.boxes()[0].text.rfind(c.box, 0), 0u) << ui.boxes()[0].text;  // the cause may follow
    } else {
      EXPECT_TRUE(ui.boxes().empty()) << ui.boxes()[0].text;
    }
    EXPECT_EQ(PageGetPageAttribute(view.GetPage(), 408, 0), 0);
  }
}

// The printer gets the page's own paper and orientation: a landscape page is
// not cut off on portrait paper.
TEST(PageView, PrintingTakesThePagesPaper) {
  std::string bin = TempDir() + "/page_paper_bin", printed = TempDir() + "/page_paper.pdf";
  fs::create_directories(bin);
  fs::remove(printed);
  std::ofstream(bin + "/lp") << "#!/bin/sh\ncat > " << printed << "\n";  // the pages come as its input
  fs::permissions(bin + "/lp", fs::perms::owner_all);
  const char* oldPath = std::getenv("PATH");
  struct RestorePath {
    std::string saved;
    ~RestorePath() { setenv("PATH", saved.c_str(), 1); }
  } restore{oldPath ? oldPath : ""};
  setenv("PATH", (bin + ":" + restore.saved).c_str(), 1);
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KPageClientItemView view;
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  RECT paper{-5500, 4250, 5500, -4250};  // 11 x 8.5 inches
  ASSERT_EQ(PageSetPageAttribute(view.GetPage(), 11, drawfixture::P(&paper)), PAGE_OK);
  view.PrintItem(FALSE);
  EXPECT_TRUE(ui.boxes().empty()) << ui.boxes()[0].text;
  std::string out;
  ASSERT_EQ(RunTool({"pdfinfo", printed}, &out), 0) << out;
  EXPECT_NE(out.find("792 x 612 pts"), std::string::npos) << out;
  // The print dialog prints to a file asked for, on the same paper.
  std::string file = TempDir() + "/page_paper_file.pdf";
  fs::remove(file);
  ui.CommonDialog("print", {{"file", file}});
  view.PrintItem(TRUE);
  EXPECT_TRUE(ui.boxes().empty()) << ui.boxes()[0].text;
  ASSERT_EQ(RunTool({"pdfinfo", file}, &out), 0) << out;
  EXPECT_NE(out.find("792 x 612 pts"), std::string::npos) << out;
}

// A recording macro hears the page's Print, Undo and Redo.
TEST(PageView, PrintUndoAndRedoAreRecorded) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  KPageClientItemView view;
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  std::string pdf = TempDir() + "/page_recorded.pdf";
  ASSERT_TRUE(view.PrintToFile(pdf));  // a file the program chose: no statement
  {
    // No printer is reached: without lp the job does not start.
    const char* oldPath = std::getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    setenv("PATH", "/nonexistent", 1);
    view.PrintItem(FALSE);
    setenv("PATH", saved.c_str(), 1);
  }
  view.SaveUndoState("Add Text");
  view.OnUndo();
  view.OnRedo();
  SetActiveRecorder(nullptr);
  std::string recorded;
  recorder.TakeText(recorded);
  EXPECT_EQ(recorded, "ActiveDocument.CurrentItem.Print\r\nActiveDocument.CurrentItem.Undo\r\n"
                      "ActiveDocument.CurrentItem.Redo\r\n");
}

// File Export records the picture written; an export cancelled in the
// Export Graph dialog, or one that fails, records nothing, so that playing
// the macro back writes only the files the user wrote.
TEST(PageView, FileExportRecordsOnlyAPictureWritten) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  KPageClientItemView view;
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  const std::string written = TempDir() + "/exported page.png", cancelled = TempDir() + "/cancelled.png",
                    failed = TempDir() + "/no such folder/page.png";
  fs::remove(written);
  fs::remove(cancelled);
  ui.CommonDialog("save", {{"file", cancelled}, {"type", "1"}}).Dialog().Press(IDCANCEL);
  view.OnFileExport();
  ui.CommonDialog("save", {{"file", failed}, {"type", "1"}}).Dialog().Press(IDOK);
  view.OnFileExport();
  ui.CommonDialog("save", {{"file", written}, {"type", "1"}}).Dialog().Press(IDOK);
  view.OnFileExport();
  SetActiveRecorder(nullptr);
  EXPECT_FALSE(fs::exists(cancelled));
  EXPECT_TRUE(fs::exists(written));
  std::string recorded;
  recorder.TakeText(recorded);
  EXPECT_EQ(recorded, "ActiveDocument.CurrentItem.Export(\"" + written + "\", \"PNG\")\r\n");
}

// A name typed with another extension than the picture type's gets the
// type's appended: the file beside it is left alone, and the replace
// question is about the file written.
TEST(PageView, FileExportNeverWritesAPictureUnderAnotherExtension) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KPageClientItemView view;
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  const std::string typed = TempDir() + "/g4.pdf", written = typed + ".png";
  fs::remove(written);
  std::ofstream(typed, std::ios::binary) << "keep";
  auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  ui.CommonDialog("save", {{"file", typed}, {"type", "1"}}).Dialog().Press(IDOK);
  view.OnFileExport();
  EXPECT_EQ(bytes(typed), "keep");
  EXPECT_EQ(bytes(written).substr(0, 4), "\x89PNG");
  EXPECT_TRUE(ui.boxes().empty());
  // Again: declining to replace g4.pdf.png brings the file dialog back.
  ui.Answer(IDNO);
  ui.CommonDialog("save", {{"file", typed}, {"type", "1"}}).CommonDialog("save", {{"file", typed}}, false);
  view.OnFileExport();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, written + " already exists.\nDo you want to replace it?");
  EXPECT_EQ(ui.commonDialogs().size(), 3u);
  EXPECT_EQ(bytes(typed), "keep");
}

// Copy and Cut hand the selection to the engine and put a PNG picture of it
// on the clipboard for other programs; with nothing selected the clipboard
// stays as it was.
TEST(PageView, CopyAndCutPutAPictureOnTheClipboard) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KPageClientItemView view;
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  PAGEHANDLE page = view.GetPage();
  UINT png = RegisterClipboardFormatA("PNG");
  auto picture = [&] {
    std::string bytes;
    if (!IsClipboardFormatAvailable(png) || !OpenClipboard(nullptr)) return bytes;
    auto h = static_cast<HGLOBAL>(GetClipboardData(png));
    bytes.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    CloseClipboard();
    return bytes;
  };
  // Edit's Copy and Cut are offered only while something is selected.
  auto offered = [&](UINT id) {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, id, "&Copy");
    CCmdUI ui;
    ui.m_nID = id;
    ui.m_pMenu = &menu;
    ui.m_nIndexMax = 1;
    ui.DoUpdate(&view, TRUE);
    bool on = !(menu.GetMenuState(0, MF_BYPOSITION) & MF_GRAYED);
    menu.DestroyMenu();
    return on;
  };
  EXPECT_FALSE(offered(57634));
  EXPECT_FALSE(offered(57635));
  platform::SetClipboardText("before");
  EXPECT_FALSE(view.CopySelection(FALSE));
  EXPECT_STREQ(platform::GetClipboardText(), "before");

  PAGEHANDLE line = PageCreateChildObject(page, PAGE_KIND_LINE);
  ASSERT_EQ(PageSetPageAttribute(page, 282, line), PAGE_OK);
  EXPECT_TRUE(offered(57634));
  EXPECT_TRUE(offered(57635));
  ASSERT_TRUE(view.CopySelection(FALSE));
  EXPECT_EQ(picture().substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_NE(::SendMessageA(view.GetPageWindow(), PM_CANPASTE, 0, 0), 0);
  EXPECT_EQ(PageGetObjectKind(line), PAGE_KIND_LINE);

  platform::SetClipboardText("before");
  ASSERT_TRUE(view.CopySelection(TRUE));
  EXPECT_EQ(picture().substr(0, 4), "\x89PNG");
  std::string text;
  EXPECT_TRUE(view.UndoMenuState(FALSE, &text));
  EXPECT_EQ(text, "Cutting Page Object\tCtrl+Z");
  EXPECT_FALSE(view.CopySelection(FALSE)) << "the cut took the line";
  EXPECT_FALSE(offered(57634));
}

// What Cut takes off the page goes from the screen at the next paint; it
// stayed on show until something else repainted the page.
TEST(PageView, ACutObjectLeavesTheScreen) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  auto* frame = new CFrameWnd;  // deletes itself with its window
  ASSERT_TRUE(frame->Create(nullptr, "Graph Page 1"));
  frame->ShowWindow(SW_SHOW);
  auto* view = new KPageClientItemView;
  ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, frame, AFX_IDW_PANE_FIRST, nullptr));
  ASSERT_EQ(view->CreatePageWindow("Notebook!Graph Page 1", TRUE, nullptr), 0);
  const HWND pageWindow = view->GetPageWindow();
  PAGEHANDLE text = PageCreateChildObject(view->GetPage(), PAGE_KIND_TEXT);
  PageSetObjectAttribute(text, 1280, drawfixture::P("Results"));
  ASSERT_EQ(PageSetPageAttribute(view->GetPage(), 282, text), PAGE_OK);
  ::UpdateWindow(pageWindow);
  RECT dirty{};
  ASSERT_FALSE(::GetUpdateRect(pageWindow, &dirty, FALSE));
  ASSERT_TRUE(view->CopySelection(TRUE));
  EXPECT_EQ(PageGetObjectKind(text), 0);
  EXPECT_TRUE(::GetUpdateRect(pageWindow, &dirty, FALSE));
  frame->DestroyWindow();
}

// The verb item of a selected embedded object stays under its text,
// disabled and grayed; other selections leave it; without a page it is
// disabled, without a menu nothing changes.
TEST(PageView, TheVerbItemOfAnEmbeddedObjectIsDisabled) {
  KPageClientItemView view;
  CMenu menu;
  ASSERT_TRUE(menu.CreateMenu());
  menu.AppendMenu(MF_STRING, KPageClientItemView::kFirstVerbCommand, "&Object");
  auto update = [&](CMenu* m) {
    CCmdUI ui;
    ui.m_nID = KPageClientItemView::kFirstVerbCommand;
    ui.m_pMenu = m;
    ui.m_nIndexMax = m ? 1 : 0;
    view.ShowObjectVerbMenu(&ui);
    return ui.m_bEnableChanged;
  };
  auto state = [&] { return menu.GetMenuState(0, MF_BYPOSITION); };
  EXPECT_TRUE(update(nullptr));
  update(&menu);
  EXPECT_TRUE(state() & MF_GRAYED) << "no page";
  menu.ModifyMenu(0, MF_BYPOSITION | MF_STRING, KPageClientItemView::kFirstVerbCommand, "&Object");
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  PAGEHANDLE page = view.GetPage();
  PAGEHANDLE line = PageCreateChildObject(page, PAGE_KIND_LINE);
  PageSetPageAttribute(page, 282, line);
  update(&menu);
  EXPECT_FALSE(state() & (MF_GRAYED | MF_DISABLED));
  PAGEHANDLE ole = PageCreateChildObject(page, PAGE_KIND_OLE);
  PageSetPageAttribute(page, 282, ole);
  ASSERT_EQ(static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 282, 0)), ole);
  EXPECT_TRUE(update(&menu));
  EXPECT_TRUE(state() & MF_GRAYED);
  EXPECT_TRUE(state() & MF_DISABLED);
  EXPECT_EQ(menu.GetMenuItemID(0), KPageClientItemView::kFirstVerbCommand);
  CString text;
  menu.GetMenuString(0, text, MF_BYPOSITION);
  EXPECT_STREQ(text.GetString(), "&Object");
  menu.DestroyMenu();
}

}  // namespace
