// Printing from a view: the print loop through the print dialog to a PDF,
// page ranges and documents of unknown length, and the print preview.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/afx/afxbar.h"
#include "platform/afx/afxprint.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"

namespace {

// Runs a view's printing through scripted dialogs and checks the outcome from outside, by reading
// the PDF with command-line tools and comparing a preview screenshot with a stored picture.
// PagesView counts the begin and end calls and notes each page it draws, so a test can tell which
// pages were asked for and in what order. The fixture puts the view in a parent window under the
// first pane's id, the place the preview takes over and gives back. A dialog's answer must be
// scripted before the command that opens it.
std::string Scratch(const char* name) {
  const char* dir = std::getenv("VENNORA_TEST_TMP");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

// Returns what the command writes to standard output, or an empty string if it cannot be started.
// Callers add 2>&1 where they want error text too, and put quotes around paths themselves.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

int PdfPages(const std::string& pdf) {
  std::string info = Output("pdfinfo '" + pdf + "' 2>&1");
  size_t at = info.find("Pages:");
  // The 6 skips "Pages:", and atoi passes over the spaces that follow. -1 means no such line was
  // found, for example because there is no readable PDF.
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

class PagesView : public CView {
  DECLARE_MESSAGE_MAP()

 public:
  UINT pages = 3;  // 0: unknown
  int begun = 0, ended = 0;
  std::string printed;  // the pages' numbers, in order
  bool allPrinting = true;
  BOOL OnPreparePrinting(CPrintInfo* info) override {
    // With pages at 0 no last page is set, which is how a document of unknown length looks to the
    // print loop.
    if (pages) info->SetMaxPage(pages);
    return DoPreparePrinting(info);
  }
  void OnBeginPrinting(CDC* dc, CPrintInfo*) override {
    ++begun;
    // Once false it stays false, so one check at the end covers all the calls.
    allPrinting = allPrinting && dc->IsPrinting();
  }
  void OnEndPrinting(CDC*, CPrintInfo*) override { ++ended; }
  void OnPrint(CDC* dc, CPrintInfo* info) override {
    allPrinting = allPrinting && dc->IsPrinting();
    // Numbers are joined without a separator, which stays readable only for pages 1 to 9.
    printed += std::to_string(info->m_nCurPage);
    // Text a tenth of the page high, a quarter of the way down.
    LOGFONTA lf{};
    // A negative height asks for the character height rather than that of the whole cell.
    lf.lfHeight = -info->m_rectDraw.Height() / 10;
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&font);
    CString text;
    text.Format("Page %u", info->m_nCurPage);
    dc->TextOut(info->m_rectDraw.left + info->m_rectDraw.Width() / 8, info->m_rectDraw.Height() / 4, text);
    // The old font goes back before `font` leaves scope, as a font must not be deleted while a
    // device context has it selected.
    dc->SelectObject(old);
  }
};

BEGIN_MESSAGE_MAP(PagesView, CView)
ON_COMMAND(ID_FILE_PRINT, &CView::OnFilePrint)
ON_COMMAND(ID_FILE_PRINT_DIRECT, &CView::OnFilePrint)
END_MESSAGE_MAP()

class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxWinInit();
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 300, 360, nullptr,
                                 nullptr));
    // Not deleted by the fixture: as in MFC, a view deletes itself once its window is destroyed,
    // and destroying the parent brings that about.
    view_ = new PagesView;
    ASSERT_TRUE(view_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 360}, &parent_, AFX_IDW_PANE_FIRST));
  }
  void TearDown() override { parent_.DestroyWindow(); }
  platform::ScriptedUiDriver driver_;
  // Members are built in the order declared, so driver_ has to stand before the scope that refers
  // to it. On the way out the scope ends first.
  platform::ScopedUiDriver scope_{driver_};
  CWnd parent_;
  PagesView* view_ = nullptr;
};

TEST_F(Printing, ThePrintLoopWritesTheRangeChosenToPdf) {
  std::string pdf = Scratch("pages.pdf");
  // A PDF left by an earlier run could otherwise pass the checks.
  std::remove(pdf.c_str());
  driver_.CommonDialog("print", {{"file", pdf}, {"from", "2"}, {"to", "3"}});
  view_->OnFilePrint();
  EXPECT_EQ(view_->printed, "23");
  EXPECT_EQ(view_->begun, 1);
  EXPECT_EQ(view_->ended, 1);
  EXPECT_TRUE(view_->allPrinting);
  std::string info = Output("pdfinfo '" + pdf + "' 2>&1");
  EXPECT_EQ(PdfPages(pdf), 2) << info;
  // 612 x 792 points is Letter paper, 8.5 x 11 inches at 72 points an inch.
  EXPECT_NE(info.find("612 x 792 pts"), std::string::npos) << info;
  std::string text = Output("pdftotext '" + pdf + "' - 2>&1");
  EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
  EXPECT_NE(text.find("Page 3"), std::string::npos) << text;
  EXPECT_EQ(text.find("Page 1"), std::string::npos) << text;

  // Cancel prints nothing; a document of unknown length prints one page.
  view_->printed.clear();
  // The false makes the dialog end as cancelled. begun stays at 1, so a cancelled job never
  // reaches OnBeginPrinting.
  driver_.CommonDialog("print", {}, false);
  view_->OnFilePrint();
  EXPECT_EQ(view_->printed, "");
  EXPECT_EQ(view_->begun, 1);
  view_->pages = 0;
  driver_.CommonDialog("print", {{"file", pdf}});
  view_->OnFilePrint();
  EXPECT_EQ(view_->printed, "1");
  EXPECT_EQ(PdfPages(pdf), 1);
  // A file that cannot be written: the job does not start and says so.
  driver_.CommonDialog("print", {{"file", Scratch("no/such/folder/x.pdf")}});
  size_t boxes = driver_.boxes().size();
  view_->OnFilePrint();
  ASSERT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_EQ(driver_.boxes().back().text, "Failed to start print job.");
}

TEST_F(Printing, CopiesToAFileAndPrintDirectWithoutTheDialog) {
  std::string pdf = Scratch("copies.pdf");
  std::remove(pdf.c_str());
  driver_.CommonDialog("print", {{"file", pdf}, {"from", "2"}, {"to", "3"}, {"copies", "2"}});
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  // Two copies of pages 2 to 3 draw the range twice, which makes four pages in one PDF.
  EXPECT_EQ(view_->printed, "2323") << "whole copies, one after the other";
  EXPECT_EQ(PdfPages(pdf), 4);
  ASSERT_EQ(driver_.commonDialogs().size(), 1u);
  EXPECT_FALSE(driver_.commonDialogs()[0].fields.at("printers").empty()) << "the printers to choose from";

  // Print Direct asks nothing; with no lp to hand the pages to, the job
  // cannot start and says so.
  view_->printed.clear();
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // PATH points at a folder without programs just for this command. It is put back at once, before
  // other tools are needed.
  setenv("PATH", Scratch("no-programs").c_str(), 1);
  size_t boxes = driver_.boxes().size();
  view_->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT, 0);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(driver_.commonDialogs().size(), 1u) << "no print dialog";
  ASSERT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_EQ(driver_.boxes().back().text, "Failed to start print job.");
  // One for the job printed above and one for the failed one: OnBeginPrinting has already run when
  // the job turns out not to start.
  EXPECT_EQ(view_->begun, 2);
}

TEST_F(Printing, PreviewWalksZoomsAndCloses) {
  view_->OnFilePrintPreview();
  EXPECT_EQ(view_->begun, 1);
  EXPECT_TRUE(driver_.commonDialogs().empty()) << "no dialog for a preview";
  // The preview now answers to the first pane's id, so looking up that id finds it in place of the
  // hidden view.
  auto* preview = dynamic_cast<CPreviewView*>(CWnd::FromHandlePermanent(::GetDlgItem(parent_.m_hWnd, AFX_IDW_PANE_FIRST)));
  ASSERT_TRUE(preview);
  EXPECT_FALSE(view_->IsWindowVisible());
  EXPECT_EQ(preview->GetCurrentPage(), 1u);
  // (8.5 - 0.5) x 96 = 768 and (11 - 0.5) x 96 = 1008.
  EXPECT_EQ(preview->GetPageSize().cx, 768);  // Letter less quarter-inch margins, 96 dots an inch
  EXPECT_EQ(preview->GetPageSize().cy, 1008);
  std::string shot = Scratch("print_preview.png");
  ASSERT_TRUE(platform::CaptureWindowPng(parent_.m_hWnd, shot));
  std::string reference = std::string(VENNORA_SOURCE_DIR) + "/tests/afx/pictures/print_preview.png";
  // With this variable set, the new screenshot becomes the reference before the comparison below.
  if (std::getenv("VENNORA_UPDATE_PICTURES")) std::system(("cp '" + shot + "' '" + reference + "'").c_str());
  ASSERT_EQ(Output("test -f '" + reference + "' && echo yes"), "yes\n") << "no reference picture " << reference;
  std::string diff = Output("compare -metric AE -fuzz 10% '" + shot + "' '" + reference + "' null: 2>&1");
  // compare reports the number of differing pixels on standard error. Up to 1080 may differ, one
  // in a hundred of the 300 x 360 window.
  EXPECT_LE(std::atol(diff.c_str()), 300 * 360 / 100) << diff;

  // The repeated steps try the limits: Next on page 3 stays there, and a third Zoom In stays at
  // state 2.
  struct Step {
    UINT command;
    UINT page;
    int zoom;
  } steps[] = {
      {AFX_ID_PREVIEW_NEXT, 2, 0},   {AFX_ID_PREVIEW_NEXT, 3, 0},    {AFX_ID_PREVIEW_NEXT, 3, 0},
      {AFX_ID_PREVIEW_PREV, 2, 0},   {AFX_ID_PREVIEW_ZOOMIN, 2, 1},  {AFX_ID_PREVIEW_ZOOMIN, 2, 2},
      {AFX_ID_PREVIEW_ZOOMIN, 2, 2}, {AFX_ID_PREVIEW_ZOOMOUT, 2, 1},
  };
  for (const Step& s : steps) {
    preview->SendMessage(WM_COMMAND, s.command, 0);
    EXPECT_EQ(preview->GetCurrentPage(), s.page) << s.command;
    EXPECT_EQ(preview->GetZoomState(), s.zoom) << s.command;
  }
  // Page 1 on opening, then 2, 3 and back to 2. Neither the Next at the last page nor the zoom
  // steps add a page.
  EXPECT_EQ(view_->printed, "1232") << "each page drawn as it was shown";
  EXPECT_TRUE(preview->GetStyle() & WS_VSCROLL) << "the page at 100% is taller than the window";
  preview->SendMessage(WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(preview->GetCurrentPage(), 1u);

  // The toolbar above: Prev is off on the first page; its buttons work.
  CToolBar* bar = preview->GetToolBar();
  ASSERT_TRUE(bar);
  EXPECT_FALSE(bar->SendMessage(TB_ISBUTTONENABLED, AFX_ID_PREVIEW_PREV));
  EXPECT_TRUE(bar->SendMessage(TB_ISBUTTONENABLED, AFX_ID_PREVIEW_NEXT));
  EXPECT_STREQ(bar->GetButtonText(1), "Next Page");
  RECT next{};
  bar->GetItemRect(1, &next);
  bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((next.left + next.right) / 2, (next.top + next.bottom) / 2));
  bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM((next.left + next.right) / 2, (next.top + next.bottom) / 2));
  EXPECT_EQ(preview->GetCurrentPage(), 2u);
  EXPECT_TRUE(bar->SendMessage(TB_ISBUTTONENABLED, AFX_ID_PREVIEW_PREV));
  // The handle is kept because the toolbar object may not be used once the preview has closed.
  HWND barWindow = bar->m_hWnd;

  preview->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(::IsWindow(barWindow)) << "the toolbar goes with the preview";
  EXPECT_EQ(view_->ended, 1);
  EXPECT_TRUE(view_->IsWindowVisible());
  // Closing gives the pane's id back to the view, so a lookup by id finds the view again.
  EXPECT_EQ(::GetDlgItem(parent_.m_hWnd, AFX_IDW_PANE_FIRST), view_->m_hWnd);
}

}  // namespace
