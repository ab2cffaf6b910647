// Graph pages linked to a worksheet: attaching a page to the worksheet's
// data, the page list as pages and worksheets close, the section's pages
// opened and closed again for the worksheet.
#include <functional>

#include "graph/KPageClientItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBUndoInfo.h"
#include "recorder/CRecorder.h"
#include "tests/grid/picture_check.h"
#include "tests/worksheet/item_fixture.h"
#include "worksheet/WorksheetNotify.h"

namespace {

using PageLink = worksheet_test::WorksheetItemTest;

TEST_F(PageLink, AttachedPagePlotsTheWorksheetAndBecomesItsCurrentPage) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  // A new page in the worksheet's section plots it from the start.
  EXPECT_EQ(WorksheetOf(page), worksheet_);
  const auto handle = static_cast<LONG>(worksheet_->GetDataHandle());
  for (LONG id : {3584, 3590}) EXPECT_EQ(DataAttribute(page, id), handle) << id;
  ASSERT_EQ(worksheet_->AttachPageToData(page), 0);
  for (LONG id : {3584, 3590, 3591}) EXPECT_EQ(DataAttribute(page, id), handle) << id;
  EXPECT_EQ(WorksheetOf(page), worksheet_);
  EXPECT_EQ(worksheet_->GetFirstAttachedPage(), page);
  // Attaching twice keeps one entry.
  ASSERT_EQ(worksheet_->AttachPageToData(page), 0);
  EXPECT_EQ(worksheet_->GetAttachedPages().size(), 1u);
  // The worksheet made current brings its page with it.
  doc_->SetCurrentItem(worksheet_, TRUE);
  EXPECT_EQ(doc_->GetCurrentPageItem(), page);
  // Renaming the worksheet is fine without a page window.
  EXPECT_TRUE(worksheet_->Rename("Results"));
}

// A page made current brings the worksheet it plots along, so View/Data
// shows that worksheet and not the one current before.
TEST_F(PageLink, APageMadeCurrentBringsTheWorksheetItPlots) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(worksheet_->AttachPageToData(page), 0);
  KItem* other = nullptr;
  ASSERT_TRUE(doc_->CreateItem(NBE_WORKSHEET, nullptr, TRUE, &other, TRUE));
  doc_->SetCurrentItem(other, TRUE);
  ASSERT_EQ(doc_->GetCurrentWorksheetItem(), other);
  doc_->SetCurrentItem(page, TRUE);
  EXPECT_EQ(doc_->GetCurrentPageItem(), page);
  EXPECT_EQ(doc_->GetCurrentWorksheetItem(), worksheet_);
}

TEST_F(PageLink, AnOpenedPageViewIsLinkedToTheWorksheetAgain) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  KPageClientItemView view;
  page->AttachView(&view);
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  // The window's page took the item's contents and still plots the worksheet.
  EXPECT_EQ(DataAttribute(page, 3584), static_cast<LONG>(worksheet_->GetDataHandle()));
  worksheet_->DetachPage(page);
  view.m_hDataWindow = nullptr;
  worksheet_->LinkPageData(page);
  const auto handle = static_cast<LONG>(worksheet_->GetDataHandle());
  auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(view.GetPage(), 313, 0));
  EXPECT_EQ(static_cast<LONG>(PageGetDataAttribute(data, 3590, 0)), handle);
  EXPECT_EQ(static_cast<LONG>(PageGetDataAttribute(data, 3584, 0)), handle);
  EXPECT_EQ(view.m_hDataWindow, worksheet_->GetGridWindow());
  // Linking binds the data; it does not attach the page.
  EXPECT_TRUE(worksheet_->GetAttachedPages().empty());
  ASSERT_EQ(worksheet_->AttachPageToData(page), 0);
  EXPECT_EQ(worksheet_->GetFirstAttachedPage(), page);
  view.m_pItem = nullptr;
  page->m_pView = nullptr;
}

// A change of the worksheet's data reaches the pages that plot it: when
// the worksheet marks its entry (at idle time, or when its window is left),
// each page is marked changed with its entry; a worksheet left unchanged
// marks nothing, and a page marked once stays marked.
TEST_F(PageLink, AChangeOfTheWorksheetsDataMarksThePagesPlottingIt) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(worksheet_->AttachPageToData(page), 0);
  KNBDirectoryEntry* pageEntry = doc_->FindEntry(page->GetName());
  KNBDirectoryEntry* sheetEntry = doc_->FindEntry(worksheet_->GetName());
  ASSERT_TRUE(pageEntry && sheetEntry);
  auto settle = [&] {
    page->SetModified(FALSE);
    worksheet_->SetModified(FALSE);
    doc_->SetEntryModified(pageEntry, FALSE, FALSE);
    doc_->SetEntryModified(sheetEntry, FALSE, FALSE);
  };
  settle();
  worksheet_->UpdateDirectoryModified();
  EXPECT_FALSE(page->IsModified());
  EXPECT_FALSE(pageEntry->m_wFlags & NBF_MODIFIED);

  const double values[] = {1, 4, 9};
  GridWriteNumbers(worksheet_->GetDataHandle(), 0, 0, 3, values);
  worksheet_->UpdateDirectoryModified();
  EXPECT_TRUE(page->IsModified());
  EXPECT_TRUE(pageEntry->m_wFlags & NBF_MODIFIED);
  // The change is taken once: a saved page is not marked again by it.
  settle();
  worksheet_->UpdateDirectoryModified();
  EXPECT_FALSE(page->IsModified());
  // A page attached after the change shows the data as it is.
  worksheet_->DetachPage(page);
  GridWriteNumbers(worksheet_->GetDataHandle(), 1, 0, 3, values);
  ASSERT_EQ(worksheet_->AttachPageToData(page), 0);
  settle();
  worksheet_->UpdateDirectoryModified();
  EXPECT_FALSE(page->IsModified());
}

// The page window of a page plotting the worksheet is drawn again when the
// change is taken (at idle time), so a page shown behind the worksheet does
// not keep the picture of the data before.
TEST_F(PageLink, AChangeOfTheWorksheetsDataRepaintsItsPagesWindow) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  KPageClientItemView view;
  page->AttachView(&view);
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  ASSERT_EQ(worksheet_->AttachPageToData(page), 0);
  HWND window = view.GetPageWindow();
  ASSERT_TRUE(window);
  MoveWindow(window, 0, 0, 200, 150, FALSE);
  ValidateRect(window, nullptr);
  worksheet_->UpdateDirectoryModified();
  EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
  const double values[] = {3, 1};
  GridWriteNumbers(worksheet_->GetDataHandle(), 0, 0, 2, values);
  worksheet_->UpdateDirectoryModified();
  EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
  view.m_pItem = nullptr;
  page->m_pView = nullptr;
}

TEST_F(PageLink, BadPagesAreReportedAndNothingIsAttached) {
  size_t boxes = driver_.boxes().size();
  EXPECT_EQ(worksheet_->AttachPageToData(nullptr), 1);
  // A worksheet item is no graph page: it has no page data.
  EXPECT_EQ(worksheet_->AttachPageToData(worksheet_), 1);
  ASSERT_EQ(driver_.boxes().size(), boxes + 2);
  EXPECT_NE(driver_.boxes().back().text.find("Internal error"), std::string::npos) << driver_.boxes().back().text;
  EXPECT_TRUE(worksheet_->GetAttachedPages().empty());
  // Linking no page, or an item that is no graph page, does nothing.
  worksheet_->LinkPageData(nullptr);
  worksheet_->LinkPageData(worksheet_);
  EXPECT_TRUE(worksheet_->GetAttachedPages().empty());
}

TEST_F(PageLink, ClosingPagesAndWorksheetsKeepsTheListTrue) {
  KPageClientItem* pages[3];
  for (auto*& p : pages) {
    p = NewPage();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(worksheet_->AttachPageToData(p), 0);
  }
  const std::string secondName = pages[1]->GetName();
  // A page closed on its own leaves the list.
  EXPECT_EQ(pages[0]->Close(FALSE), 6);
  EXPECT_EQ(worksheet_->GetAttachedPages().size(), 2u);
  EXPECT_EQ(worksheet_->GetFirstAttachedPage(), pages[1]);
  // Closing the worksheet closes its pages first; a page that refuses keeps
  // itself, the pages after it and the worksheet open.
  pages[2]->m_bPrinting = TRUE;
  EXPECT_EQ(worksheet_->Close(FALSE), 2);
  EXPECT_EQ(doc_->FindItem(secondName), nullptr);
  ASSERT_EQ(worksheet_->GetAttachedPages().size(), 1u);
  EXPECT_EQ(worksheet_->GetFirstAttachedPage(), pages[2]);
  EXPECT_NE(doc_->FindItem(worksheet_->GetName()), nullptr);
  // The page that stays forgets the worksheet when it goes.
  const std::string name = worksheet_->GetName();
  pages[2]->m_bPrinting = FALSE;
  EXPECT_EQ(worksheet_->Close(FALSE), 6);
  EXPECT_EQ(doc_->FindItem(name), nullptr);
  EXPECT_TRUE(doc_->GetItems().empty());
}

TEST_F(PageLink, SectionPagesOpenForTheWorksheetAndCloseAgain) {
  KPageClientItem* open = NewPage();
  KPageClientItem* closed = NewPage();
  ASSERT_TRUE(open && closed);
  const std::string closedName = closed->GetName();
  const std::string path = grid_test::TmpPath("section-pages.KNB");
  std::filesystem::remove(path);
  ASSERT_TRUE(doc_->SaveAs(path.c_str()));
  closed->Close(TRUE);
  ASSERT_EQ(doc_->FindItem(closedName), nullptr);
  KItem* currentWorksheet = doc_->GetCurrentWorksheetItem();
  KItem* currentPage = doc_->GetCurrentPageItem();

  // The grid's notification opens them through the worksheet's view.
  OnWorksheetNotification(worksheet_->GetGridWindow(), nullptr, GRIDN_OPENPAGES, 0, nullptr);
  EXPECT_NE(doc_->FindItem(closedName), nullptr);
  EXPECT_TRUE(doc_->FindEntry(closedName)->IsOpen());
  EXPECT_EQ(doc_->GetCurrentWorksheetItem(), currentWorksheet);
  EXPECT_EQ(doc_->GetCurrentPageItem(), currentPage);

  ASSERT_TRUE(worksheet_->OpenSectionPages(FALSE));
  EXPECT_EQ(doc_->FindItem(closedName), nullptr);
  EXPECT_FALSE(doc_->FindEntry(closedName)->IsOpen());
  // The page that was open before stays open.
  EXPECT_NE(doc_->FindItem(open->GetName()), nullptr);
  EXPECT_EQ(doc_->GetCurrentPageItem(), currentPage);

  // Inserting cells opens the closed page while the cells move and closes it
  // again; the open page stays attached.
  static int opened;
  opened = 0;
  KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, [](KNotebookDoc* doc, const char* name, BOOL createNew,
                                                       BOOL) -> KItem* {
    ++opened;
    auto* item = new KPageClientItem(doc);
    if (item->CreateItemStorage(name, createNew)) return item;
    delete item;
    return nullptr;
  });
  KDWItemView* view = worksheet_->GetWorksheetView();
  ASSERT_NE(view, nullptr);
  driver_.Dialog("Insert Cells").Check(GRIDDLG_SHIFT_VERTICAL, true).Press(IDOK);
  view->OnInsertCellsCommand();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(doc_->FindItem(closedName), nullptr);
  EXPECT_FALSE(doc_->FindEntry(closedName)->IsOpen());
  EXPECT_EQ(worksheet_->GetAttachedPages(), std::vector<KItem*>{open});
  // The dialog's end gave the keyboard back to the window that had it before,
  // which made the open page current again.
  EXPECT_EQ(doc_->GetCurrentPageItem(), open);
}

// A page's first plot, given a graph plotting columns 1 and 2.
PAGEHANDLE PlotOnNewGraph(PAGEHANDLE page) {
  PageSetPageAttribute(page, 277, (1 << 16) | 1);
  const auto graph = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  const auto plot = static_cast<PAGEHANDLE>(PageGetGraphAttribute(graph, 587, 0));
  for (LONG d : {1, 2}) {
    PageSetPlotAttribute(plot, 2307, d);
    PageSetPlotAttribute(plot, 2312, d);
  }
  return plot;
}

PAGEHANDLE FirstPlot(PAGEHANDLE page) {
  const auto g = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, PAGE_KIND_GRAPH));
  return static_cast<PAGEHANDLE>(PageGetGraphAttribute(g, 587, 0));
}

// The x and y columns of a page's first plot.
std::vector<LONG> PlottedColumns(PAGEHANDLE page) {
  const PAGEHANDLE p = FirstPlot(page);
  std::vector<LONG> columns;
  for (LONG d : {1, 2}) {
    PageSetPlotAttribute(p, 2307, d);
    columns.push_back(static_cast<LONG>(PageGetPlotAttribute(p, 2312, 0)));
  }
  return columns;
}

// The first and last row a page's first plot shows.
std::vector<LONG> PlottedRows(PAGEHANDLE page) {
  const PAGEHANDLE p = FirstPlot(page);
  return {static_cast<LONG>(PageGetPlotAttribute(p, 789, 0)), static_cast<LONG>(PageGetPlotAttribute(p, 790, 0))};
}

// Saves the notebook as `file` and closes the page; the answer reads the
// page as stored, with `read`.
std::function<std::vector<LONG>()> SaveAndClose(KNotebookDoc* doc, KPageClientItem* page, const char* file,
                                                std::vector<LONG> (*read)(PAGEHANDLE page)) {
  const std::string name = page->GetName();
  const std::string path = grid_test::TmpPath(file);
  std::filesystem::remove(path);
  EXPECT_TRUE(doc->SaveAs(path.c_str()));
  EXPECT_EQ(page->Close(TRUE), 6);
  return [doc, name, read]() -> std::vector<LONG> {
    auto* item = dynamic_cast<KPageClientItem*>(doc->OpenEntryItem(doc->FindEntry(name)));
    if (!item) return {};
    std::vector<LONG> values = read(item->GetPage());
    item->Close(TRUE);
    return values;
  };
}

// A closed page of the worksheet's section follows whole columns inserted
// into or deleted from the worksheet: it is opened while they move and saved
// with its plot's columns moved; undoing the change moves them back the same
// way.
TEST_F(PageLink, AClosedPagesPlotFollowsInsertedColumns) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(static_cast<GRIDDATA>(DataAttribute(page, 3584)), worksheet_->GetDataHandle());
  PlotOnNewGraph(page->GetPage());
  // The plot's x and y columns as the stored page holds them.
  const auto stored = SaveAndClose(doc_.get(), page, "follow-columns.KNB", PlottedColumns);
  KDWItemView* view = worksheet_->GetWorksheetView();
  ASSERT_NE(view, nullptr);
  RECT first{0, 0, 0, GRID_MAX_ROWS - 1};
  view->SetSelection(&first);
  driver_.Dialog("Insert Cells").Press(IDOK);
  view->OnInsertCellsCommand();
  EXPECT_EQ(stored(), (std::vector<LONG>{2, 3}));
  SendMessageA(worksheet_->GetGridWindow(), GRID_MESSAGE, GRIDC_UNDO, 1);
  EXPECT_EQ(stored(), (std::vector<LONG>{1, 2}));
  // Deleting the plotted x column leaves the stored plot without it; the
  // undo gives it back though the page was closed, and read (stored()) and
  // closed again, in between.
  RECT x{1, 0, 1, GRID_MAX_ROWS - 1};
  view->SetSelection(&x);
  driver_.Dialog("Delete Cells").Press(IDOK);
  view->OnDeleteCellsCommand();
  EXPECT_EQ(stored(), (std::vector<LONG>{PAGE_COLUMN_DELETED, 1}));
  SendMessageA(worksheet_->GetGridWindow(), GRID_MESSAGE, GRIDC_UNDO, 1);
  EXPECT_EQ(stored(), (std::vector<LONG>{1, 2}));
  // A macro's InsertCells and DeleteCells of whole columns (the bottom -1:
  // to the last row) move it too.
  RECT macro{0, 0, 0, -1};
  view->InsertCells(&macro, kInsertShiftRight);
  EXPECT_EQ(stored(), (std::vector<LONG>{2, 3}));
  view->DeleteCells(&macro, kDeleteShiftLeft);
  EXPECT_EQ(stored(), (std::vector<LONG>{1, 2}));
}

// A closed page's plot of a range of rows follows whole rows inserted into
// or deleted from the worksheet, and their undo and redo.
TEST_F(PageLink, AClosedPagesRowRangeFollowsInsertedRows) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  const PAGEHANDLE plot = PlotOnNewGraph(page->GetPage());
  PageSetPlotAttribute(plot, 788, 1);
  PageSetPlotAttribute(plot, 789, 2);
  PageSetPlotAttribute(plot, 790, 5);
  const auto stored = SaveAndClose(doc_.get(), page, "follow-rows.KNB", PlottedRows);
  KDWItemView* view = worksheet_->GetWorksheetView();
  ASSERT_NE(view, nullptr);
  RECT rows{0, 0, GRID_MAX_COLUMNS - 1, 1};
  view->SetSelection(&rows);
  driver_.Dialog("Insert Cells").Press(IDOK);
  view->OnInsertCellsCommand();
  EXPECT_EQ(stored(), (std::vector<LONG>{4, 7}));
  SendMessageA(worksheet_->GetGridWindow(), GRID_MESSAGE, GRIDC_UNDO, 1);
  EXPECT_EQ(stored(), (std::vector<LONG>{2, 5}));
  SendMessageA(worksheet_->GetGridWindow(), GRID_MESSAGE, GRIDC_UNDO, 2);
  EXPECT_EQ(stored(), (std::vector<LONG>{4, 7}));
  // Every row of the range deleted, it shows none; the undo gives the range
  // back though the page was closed and read again in between.
  RECT range{0, 4, GRID_MAX_COLUMNS - 1, 7};
  view->SetSelection(&range);
  driver_.Dialog("Delete Cells").Press(IDOK);
  view->OnDeleteCellsCommand();
  EXPECT_EQ(stored(), (std::vector<LONG>{PAGE_COLUMN_DELETED, PAGE_COLUMN_DELETED - 1}));
  SendMessageA(worksheet_->GetGridWindow(), GRID_MESSAGE, GRIDC_UNDO, 1);
  EXPECT_EQ(stored(), (std::vector<LONG>{4, 7}));
}

// The undo of a deleted plotted column reaches the plot when the page's
// window closed in between: its contents went back from the window's page to
// the item's own.
TEST_F(PageLink, APlotGetsItsDeletedColumnBackAfterItsWindowClosed) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  PlotOnNewGraph(page->GetPage());
  KDWItemView* sheet = worksheet_->GetWorksheetView();
  ASSERT_NE(sheet, nullptr);
  {
    KPageClientItemView view;
    page->AttachView(&view);
    ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
    RECT x{1, 0, 1, GRID_MAX_ROWS - 1};
    sheet->SetSelection(&x);
    driver_.Dialog("Delete Cells").Press(IDOK);
    sheet->OnDeleteCellsCommand();
    EXPECT_EQ(PlottedColumns(view.GetPage()), (std::vector<LONG>{PAGE_COLUMN_DELETED, 1}));
  }
  page->m_pView = nullptr;
  EXPECT_EQ(PlottedColumns(page->GetPage()), (std::vector<LONG>{PAGE_COLUMN_DELETED, 1}));
  SendMessageA(worksheet_->GetGridWindow(), GRID_MESSAGE, GRIDC_UNDO, 1);
  EXPECT_EQ(PlottedColumns(page->GetPage()), (std::vector<LONG>{1, 2}));
}

}  // namespace

namespace {

// The worksheet notification callback, through typing and commands.
using WorksheetNotifications = worksheet_test::WorksheetItemTest;

TEST_F(WorksheetNotifications, TypedCellsTitlesAndBlockCommandsAreRecorded) {
  KDWItemView* view = worksheet_->GetWorksheetView();
  ASSERT_NE(view, nullptr);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  auto type = [&](LONG column, LONG row, const std::string& text) {
    view->SetActiveCell(row, column);
    for (char c : text) view->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 0);
    view->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  };
  type(2, 5, "2.5");
  type(0, 0, "say \"hi\"");
  GridSetColumnTitle(worksheet_->GetDataHandle(), 1, "Dose");
  RecordCellEntry(view->GetGridWindow(), 1, -1);
  RecordCellEntry(view->GetGridWindow(), -1, 4);  // no row title: nothing
  RECT block{1, 3, 2, 6};
  view->SetSelection(&block);
  view->OnEditCopy();
  view->OnEditPaste();
  view->OnEditClear();
  driver_.Dialog("Sort Selection").Set(GRIDDLG_SORT_KEY, "2").Check(GRIDDLG_SORT_DESCENDING, true).Press(IDOK);
  view->OnSort();
  driver_.Dialog("Insert Cells").Check(GRIDDLG_SHIFT_VERTICAL, true).Press(IDOK);
  view->OnInsertCellsCommand();
  // Dates and times as texts that read back as the same values.
  type(3, 0, "7/4/1776");
  type(3, 1, "14:05:30.25");
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText,
            "ActiveDocument.CurrentDataItem.DataTable.Cell(2, 5) = 2.5\r\n"
            "ActiveDocument.CurrentDataItem.DataTable.Cell(0, 0) = \"say \"\"hi\"\"\"\r\n"
            "ActiveDocument.CurrentDataItem.DataTable.NamedRanges.Add(\"Dose\", 1, 0, 1, -1, True)\r\n"
            "Dim Selection()\r\n"
            "Redim Selection(3)\r\n"
            "Selection(0) = 1\r\n"
            "Selection(1) = 3\r\n"
            "Selection(2) = 2\r\n"
            "Selection(3) = 6\r\n"
            "ActiveDocument.CurrentDataItem.SelectionExtent = Selection\r\n"
            "ActiveDocument.CurrentItem.Copy\r\n"
            "ActiveDocument.CurrentDataItem.GoTo(1, 3)\r\n"
            // The copy held the used rows 3 to 5 only.
            "Redim Selection(3)\r\n"
            "Selection(0) = 1\r\n"
            "Selection(1) = 3\r\n"
            "Selection(2) = 2\r\n"
            "Selection(3) = 5\r\n"
            "ActiveDocument.CurrentDataItem.SelectionExtent = Selection\r\n"
            "ActiveDocument.CurrentDataItem.Paste\r\n"
            "ActiveDocument.CurrentDataItem.GoTo(1, 3)\r\n"
            "Redim Selection(3)\r\n"
            "Selection(0) = 1\r\n"
            "Selection(1) = 3\r\n"
            "Selection(2) = 2\r\n"
            "Selection(3) = 5\r\n"
            "ActiveDocument.CurrentDataItem.SelectionExtent = Selection\r\n"
            "ActiveDocument.CurrentDataItem.Clear\r\n"
            "ActiveDocument.CurrentDataItem.GoTo(1, 3)\r\n"
            "ActiveDocument.CurrentDataItem.SortSelection(1, 1, 3, 1, 3, True)\r\n"
            "ActiveDocument.CurrentDataItem.InsertCells(1, 3, 2, 5, InsertDown)\r\n"
            "ActiveDocument.CurrentDataItem.DataTable.Cell(3, 0) = \"7/4/1776\"\r\n"
            "ActiveDocument.CurrentDataItem.DataTable.Cell(3, 1) = \"14:05:30.250\"\r\n");
}

// A paste that insertion mode refuses (a cell would be pushed off the end of
// the worksheet) changes nothing, so the macro gets nothing of it either.
TEST_F(WorksheetNotifications, APasteRefusedInInsertionModeIsNotRecorded) {
  KDWItemView* view = worksheet_->GetWorksheetView();
  ASSERT_NE(view, nullptr);
  const GRIDDATA data = worksheet_->GetDataHandle();
  const double one = 1.0, last = 99.0;
  GridWriteNumbers(data, 1, 0, 1, &one);
  GridWriteNumbers(data, 0, GRID_MAX_ROWS - 1, 1, &last);
  RECT source{1, 0, 1, 0};
  view->SetSelection(&source);
  view->OnEditCopy();
  view->OnInsertMode();
  view->SetActiveCell(0, 0);
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  const size_t boxes = driver_.boxes().size();
  view->OnEditPaste();
  SetActiveRecorder(nullptr);
  EXPECT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_EQ(recorder.m_strText, "");
  EXPECT_EQ(GridGetColumnLength(data, 0), GRID_MAX_ROWS);
}

}  // namespace

namespace {

using PageReopen = worksheet_test::WorksheetItemTest;

// A graph page saved with its worksheet and opened again plots that
// worksheet: the page is on the worksheet's list, its data object reads the
// worksheet's cells and follows later edits. A page of another section plots
// the worksheet of its own section, whichever worksheet is current.
TEST_F(PageReopen, AReopenedPagePlotsItsOwnSectionsWorksheetAndFollowsItsEdits) {
  const std::vector<double> x{1, 2, 3}, y{2, 4, 8};
  GridWriteNumbers(worksheet_->GetDataHandle(), 0, 0, 3, x.data());
  GridWriteNumbers(worksheet_->GetDataHandle(), 1, 0, 3, y.data());
  KPageClientItem* first = NewPage();
  ASSERT_NE(first, nullptr);
  const std::string firstName = first->GetName(), firstSheet = worksheet_->GetName();
  // A second section with a worksheet of two rows and a page.
  KNBDirectoryEntry* section = doc_->NewSection(nullptr);
  doc_->SetCurrentEntry(section);
  KItem* made = nullptr;
  ASSERT_TRUE(doc_->CreateItem(NBE_WORKSHEET, nullptr, TRUE, &made, TRUE));
  GridWriteNumbers(dynamic_cast<KDWDocItem*>(made)->GetDataHandle(), 0, 0, 2, x.data());
  const std::string otherSheet = made->GetName();
  KPageClientItem* second = NewPage();
  ASSERT_NE(second, nullptr);
  const std::string secondName = second->GetName();
  ASSERT_EQ(doc_->FindEntry(secondName)->m_pParent, section);
  ASSERT_EQ(WorksheetOf(second), made);

  const std::string path = grid_test::TmpPath("reopened-pages.KNB");
  std::filesystem::remove(path);
  ASSERT_TRUE(doc_->SaveAs(path.c_str()));
  doc_->OnCloseDocument();
  doc_ = std::make_unique<KNotebookDoc>();
  doc_->m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc_->OnOpenDocument(path.c_str()));

  auto open = [&](const std::string& name) {
    KItem* item = nullptr;
    EXPECT_TRUE(doc_->OpenEntry(doc_->FindEntry(name), &item, FALSE));
    return dynamic_cast<KPageClientItem*>(item);
  };
  auto rows = [](KPageClientItem* page, LONG column) {
    auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 313, 0));
    return static_cast<LONG>(PageGetDataAttribute(data, 3602, column));
  };
  KPageClientItem* page = open(firstName);
  ASSERT_NE(page, nullptr);
  auto* sheet = dynamic_cast<KDWDocItem*>(doc_->FindItem(firstSheet));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(WorksheetOf(page), sheet);
  EXPECT_EQ(sheet->GetFirstAttachedPage(), page);
  EXPECT_EQ(DataAttribute(page, 3584), static_cast<LONG>(sheet->GetDataHandle()));
  EXPECT_EQ(rows(page, 1), 3);
  EXPECT_FALSE(page->IsModified());
  // An edit of the worksheet reaches the page.
  const double more = 16;
  GridWriteNumbers(sheet->GetDataHandle(), 1, 3, 1, &more);
  EXPECT_EQ(rows(page, 1), 4);

  // The first worksheet stays current; the other section's page still gets
  // its own section's worksheet.
  KPageClientItem* other = open(secondName);
  ASSERT_NE(other, nullptr);
  auto* otherItem = dynamic_cast<KDWDocItem*>(doc_->FindItem(otherSheet));
  ASSERT_NE(otherItem, nullptr);
  EXPECT_EQ(WorksheetOf(other), otherItem);
  EXPECT_EQ(rows(other, 0), 2);
  EXPECT_EQ(sheet->GetAttachedPages().size(), 1u);

  // Closing the worksheet closes its page; the page opened again is linked
  // again.
  EXPECT_EQ(sheet->Close(TRUE), 6);
  EXPECT_EQ(doc_->FindItem(firstName), nullptr);
  page = open(firstName);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(rows(page, 1), 4);
}

// A page opened while its section's worksheet was deleted plots nothing;
// undoing the deletion gives it the worksheet back (opened for it) with its
// data, as when the page opens after its worksheet.
TEST_F(PageLink, APageOpenedWhileItsWorksheetWasDeletedPlotsItAgainAfterTheUndo) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  PlotOnNewGraph(page->GetPage());
  const std::string pageName = page->GetName(), sheetName = worksheet_->GetName();
  const std::string path = grid_test::TmpPath("undo-worksheet.KNB");
  std::filesystem::remove(path);
  ASSERT_TRUE(doc_->SaveAs(path.c_str()));
  ASSERT_EQ(page->Close(TRUE), 6);
  // Deleted as the notebook window deletes an entry: closed, then held by
  // the undo record.
  ASSERT_TRUE(doc_->FindEntry(sheetName)->CloseItem());
  doc_->GetUndoInfo()->RecordClear(doc_->FindEntry(sheetName));
  page = dynamic_cast<KPageClientItem*>(doc_->OpenEntryItem(doc_->FindEntry(pageName)));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(WorksheetOf(page), nullptr);
  doc_->GetUndoInfo()->Undo();
  auto* sheet = dynamic_cast<KDWDocItem*>(doc_->FindItem(sheetName));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(WorksheetOf(page), sheet);
  EXPECT_EQ(sheet->GetAttachedPages(), std::vector<KItem*>{page});
  const auto handle = static_cast<LONG>(sheet->GetDataHandle());
  for (LONG id : {3584, 3590}) EXPECT_EQ(DataAttribute(page, id), handle) << id;
  EXPECT_EQ(PlottedColumns(page->GetPage()), (std::vector<LONG>{1, 2}));
}

// A page closed before it was ever written opens again, empty, with its
// worksheet open too and plotting it as a new page does.
TEST_F(PageLink, APageNeverWrittenOpensAgainAfterClosing) {
  KPageClientItem* page = NewPage();
  ASSERT_NE(page, nullptr);
  const std::string pageName = page->GetName();
  const std::string sheetName = worksheet_->GetName();
  EXPECT_EQ(worksheet_->Close(FALSE), 6);
  EXPECT_TRUE(doc_->GetItems().empty());
  auto* again = dynamic_cast<KPageClientItem*>(doc_->OpenEntryItem(doc_->FindEntry(pageName)));
  ASSERT_NE(again, nullptr) << (driver_.boxes().empty() ? "" : driver_.boxes().back().text);
  auto* sheet = dynamic_cast<KDWDocItem*>(doc_->FindItem(sheetName));
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(WorksheetOf(again), sheet);
  const auto handle = static_cast<LONG>(sheet->GetDataHandle());
  for (LONG id : {3584, 3590}) EXPECT_EQ(DataAttribute(again, id), handle) << id;
}

}  // namespace
