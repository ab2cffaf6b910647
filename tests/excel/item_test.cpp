// The Excel workbook item and its data table, driving the workbook server:
// a new item in a notebook, cells written and read through the table, the
// notebook saved and the item read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engines/grid/grid.h"
#include "engines/workbook/workbook.h"
#include "foundation/FoundationStrings.h"
#include "foundation/KCellValue.h"
#include "foundation/Settings.h"
#include "foundation/KWorksheetDataTable.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "engines/grid/gridwnd.h"
#include "notebook/KNBKBrowser.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/uidriver.h"
#include "platform/core/winbase.h"
#include "platform/ole/ole2.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/excel/KExcelClientItem.h"
#include "worksheet/excel/KExcelColumnInfo.h"
#include "worksheet/excel/KExcelDataTable.h"

namespace {

class ItemView : public CView {
  DECLARE_DYNCREATE(ItemView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ItemView, CView)

class ExcelHost : public KNotebookHost {
 public:
  BOOL IsExcelAvailable() override { return KExcelClientItem::IsExcelRegistered(); }
  HMENU GetExcelContainerMenu(HACCEL* accelerators, int* count) override {
    if (accelerators) *accelerators = nullptr;
    if (count) *count = 0;
    return containerMenu;
  }
  void SetInPlaceMenu(HMENU menu) override { inPlaceMenu = menu; }
  HMENU GetInPlaceMenu() override { return inPlaceMenu; }
  HMENU containerMenu = nullptr;
  HMENU inPlaceMenu = nullptr;
};

KCellValue Number(double v) {
  KCellValue c;
  c.SetNumber(v);
  return c;
}

KCellValue Text(const char* t) {
  KCellValue c;
  c.SetText(t);
  return c;
}

std::string TextOf(const KCellValue& c) {
  char buffer[300] = {};
  c.GetText(buffer, sizeof buffer);
  return buffer;
}

class ExcelItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char settings[1024] = {};
    GetIniFilePath(settings, sizeof settings);
    if (*settings) std::filesystem::remove(settings);
    AfxWinInit();
    RegisterFoundationStrings(GetModuleHandleA(nullptr));
    GridStart(nullptr);
    workbook::RegisterWorkbookServer();
    SetNotebookHost(&host_);
    template_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(ItemView));
    KExcelClientItem::SetExcelTemplate(template_);
    KExcelClientItem::Register();
    doc_ = std::make_unique<KNotebookDoc>();
    doc_->m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc_->OnNewDocument());
  }
  void TearDown() override {
    if (doc_) doc_->OnCloseDocument();
    doc_.reset();
    KNotebookDoc::RegisterItemFactory(NBE_EXCEL_WORKSHEET, nullptr);
    KNotebookDoc::RegisterItemFactory(NBE_GRAPH_PAGE, nullptr);
    KExcelClientItem::SetExcelTemplate(nullptr);
    SetNotebookHost(nullptr);
    delete template_;
  }

  KExcelClientItem* NewItem() {
    KItem* item = nullptr;
    EXPECT_TRUE(doc_->CreateItem(NBE_EXCEL_WORKSHEET, "Book", TRUE, &item, TRUE));
    return dynamic_cast<KExcelClientItem*>(item);
  }

  static std::string TempPath(const char* name) {
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    const std::filesystem::path folder = tmp ? tmp : "/tmp";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
  }

  ExcelHost host_;
  platform::ScriptedUiDriver driver_;
  platform::ScopedUiDriver scoped_{driver_};
  std::unique_ptr<KNotebookDoc> doc_;
  CMultiDocTemplate* template_ = nullptr;
};

TEST_F(ExcelItemTest, NewItemServesItsWorksheetThroughTheTable) {
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(driver_.boxes().empty());
  // A new item is always of the older class: calling form 0 with our server.
  EXPECT_EQ(item->GetCallingForm(), 0);
  EXPECT_EQ(item->GetMaxRows(), 16384);
  ASSERT_NE(item->GetDataTable(), nullptr);
  EXPECT_TRUE(item->IsInPlaceActive());
  EXPECT_NE(item->GetInPlaceWindow(), nullptr);
  KNBDirectoryEntry* entry = doc_->FindEntry("Book");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->m_nType, NBE_EXCEL_WORKSHEET);

  KDataTable* table = item->GetDataTable();
  // An empty sheet is one row and no columns.
  EXPECT_EQ(table->GetRowCount(), 1);
  EXPECT_EQ(table->GetColumnCount(), 0);

  // 250 numbers in column B cross in runs of 100; a long text and a short one
  // in column C.
  std::vector<KCellValue> numbers(250);
  for (int i = 0; i < 250; ++i) numbers[i].SetNumber(i * 0.5);
  EXPECT_EQ(table->PutCells(0, 1, numbers.data(), 250), 0);
  std::string longText(300, 'x');
  KCellValue texts[2] = {Text("abc"), Text(longText.c_str())};
  EXPECT_EQ(table->PutCells(3, 2, texts, 2), 0);

  EXPECT_EQ(table->GetRowCount(), 250);
  EXPECT_EQ(table->GetColumnCount(), 3);
  EXPECT_EQ(table->GetColumnLength(1), 250);
  EXPECT_EQ(table->GetColumnLength(0), 1);
  EXPECT_EQ(table->GetColumnLength(2), 5);

  std::vector<KCellValue> back(250);
  back[0] = Text("stale");
  ASSERT_EQ(table->GetCells(0, 1, back.data(), 250), 0);
  for (int i = 0; i < 250; ++i) {
    ASSERT_TRUE(back[i].IsNumber()) << i;
    EXPECT_EQ(back[i].GetDouble(), i * 0.5) << i;
  }
  KCellValue one;
  ASSERT_EQ(table->GetCells(4, 2, &one, 1), 0);
  // Texts are cut to 254 characters on their way into the workbook.
  EXPECT_EQ(TextOf(one), longText.substr(0, 254));
  KCellValue empty = Number(7);
  ASSERT_EQ(table->GetCells(0, 0, &empty, 1), 0);
  EXPECT_TRUE(empty.IsEmpty());

  char title[32];
  EXPECT_EQ(table->GetColumnTitle(27, title, sizeof title), 10);
  EXPECT_STREQ(title, "Column AB");
  // An address the workbook cannot take fails the call.
  EXPECT_EQ(table->GetCells(0, 300, &one, 1), static_cast<HRESULT>(0x80000005));
}

TEST_F(ExcelItemTest, DatesFollowTheWorkbookDateSystem) {
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  KExcelDataTable* table = item->GetDataTable();
  KCellValue date = Number(2415021);  // 1 January 1900
  date.Raw().bytes[14] = 2;           // an Excel date
  VARIANT v;
  table->CellToVariant(&v, date);
  EXPECT_EQ(v.vt, VT_DATE);
  EXPECT_EQ(v.date, 0);
  EXPECT_EQ(table->PutCells(0, 0, &date, 1), 0);

  // Switch the workbook to the 1904 system: the same value reads four years
  // on.
  VARIANT parent = item->GetWorksheetDriver().GetParent();
  ASSERT_EQ(parent.vt, VT_DISPATCH);
  VARIANT on = platform::MakeBool(true);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&on, &put, 1, 1};
  ASSERT_EQ(parent.pdispVal->Invoke(0x193, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            S_OK);
  VariantClear(&parent);
  KCellValue back;
  table->VariantToCell(v, &back);
  ASSERT_TRUE(back.IsNumber());
  EXPECT_EQ(back.GetDouble(), 2416481);
  EXPECT_EQ(back.GetMark(), 2);

  // Errors and logical values arrive as empty cells.
  KCellValue cell = Number(3);
  VARIANT logical = platform::MakeBool(true);
  table->VariantToCell(logical, &cell);
  EXPECT_TRUE(cell.IsEmpty());
}

TEST_F(ExcelItemTest, SavedItemIsReadBack) {
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  KCellValue cells[3] = {Number(1.5), Text("two"), Number(-3)};
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 0, cells, 3), 0);
  EXPECT_TRUE(item->IsModified());
  // The sheet renamed: the item read back works on its first sheet.
  item->ProtectWorkbookStructure(FALSE);
  VARIANT name = ExcelText("Data");
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&name, &put, 1, 1};
  ASSERT_EQ(item->GetWorksheetDriver().GetDispatch()->Invoke(0x6E, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr,
                                                             nullptr, nullptr),
            S_OK);
  VariantClear(&name);
  item->ProtectWorkbookStructure(TRUE);
  const std::string path = TempPath("excel_item.KNB");
  ASSERT_TRUE(doc_->OnSaveDocument(path.c_str()));
  EXPECT_FALSE(item->IsModified());
  EXPECT_FALSE(doc_->IsModified());
  // Graph pages refresh the item's copy of the workbook: the notebook then
  // holds the change to be saved (a refresh without changes leaves it so).
  LONG columns = 0, rows = 0;
  ASSERT_EQ(item->RefreshColumnCache(&columns, &rows, FALSE), 1);
  EXPECT_FALSE(doc_->IsModified());
  KCellValue later = Number(8);
  ASSERT_EQ(item->GetDataTable()->PutCells(5, 0, &later, 1), 0);
  ASSERT_EQ(item->RefreshColumnCache(&columns, &rows, FALSE), 1);
  EXPECT_FALSE(item->IsModified());
  EXPECT_TRUE(doc_->IsModified());
  ASSERT_TRUE(doc_->OnSaveDocument(path.c_str()));
  doc_->OnCloseDocument();
  doc_.reset();

  doc_ = std::make_unique<KNotebookDoc>();
  doc_->m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc_->OnOpenDocument(path.c_str()));
  KItem* opened = doc_->OpenEntryItem(doc_->FindEntry("Book"));
  auto* loaded = dynamic_cast<KExcelClientItem*>(opened);
  ASSERT_NE(loaded, nullptr) << (driver_.boxes().empty() ? "" : driver_.boxes().back().text);
  KCellValue back[3];
  ASSERT_EQ(loaded->GetDataTable()->GetCells(0, 0, back, 3), 0);
  EXPECT_EQ(back[0].GetDouble(), 1.5);
  EXPECT_EQ(TextOf(back[1]), "two");
  EXPECT_EQ(back[2].GetDouble(), -3);
  KCellValue sixth;
  ASSERT_EQ(loaded->GetDataTable()->GetCells(5, 0, &sixth, 1), 0);
  EXPECT_EQ(sixth.GetDouble(), 8);
  EXPECT_FALSE(loaded->IsModified());
  EXPECT_EQ(loaded->Close(FALSE), 6);
}

// An older-format copy writes a workbook that is not open as it writes an
// open one: opened for the copy and closed again, with nothing told.
TEST_F(ExcelItemTest, AClosedWorkbookGoesIntoAnOlderFormatCopy) {
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  KCellValue cells[2] = {Number(2.5), Text("kept")};
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 0, cells, 2), 0);
  ASSERT_TRUE(doc_->OnSaveDocument(TempPath("excel_closed.KNB").c_str()));
  EXPECT_EQ(item->Close(FALSE), 6);
  const std::string copy = TempPath("excel_closed_7.KNB");
  std::filesystem::remove(copy);
  EXPECT_TRUE(doc_->SaveCopyInFormat(copy.c_str(), "Vennora 7.0 Notebook"));
  for (const auto& box : driver_.boxes()) ADD_FAILURE() << box.text;
  EXPECT_EQ(doc_->FindItem("Book"), nullptr);
  doc_->OnCloseDocument();
  doc_ = std::make_unique<KNotebookDoc>();
  doc_->m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc_->OnOpenDocument(copy.c_str()));
  auto* loaded = dynamic_cast<KExcelClientItem*>(doc_->OpenEntryItem(doc_->FindEntry("Book")));
  ASSERT_NE(loaded, nullptr);
  KCellValue back[2];
  ASSERT_EQ(loaded->GetDataTable()->GetCells(0, 0, back, 2), 0);
  EXPECT_EQ(back[0].GetDouble(), 2.5);
  EXPECT_EQ(TextOf(back[1]), "kept");
  EXPECT_EQ(loaded->Close(FALSE), 6);
}

TEST_F(ExcelItemTest, SelectionFormatsAndHiddenGrids) {
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  std::vector<KCellValue> cells(120);
  for (int i = 0; i < 120; ++i) cells[i].SetNumber(i + 1);
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 0, cells.data(), 120), 0);
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 3, cells.data(), 10), 0);

  // B2:D5 reads back as the zero-based rectangle 1, 1, 3, 4.
  item->SetSelection(RECT{1, 1, 3, 4});
  RECT selection{};
  ASSERT_EQ(item->GetSelection(&selection), 1);
  EXPECT_EQ(selection.left, 1);
  EXPECT_EQ(selection.top, 1);
  EXPECT_EQ(selection.right, 3);
  EXPECT_EQ(selection.bottom, 4);

  item->SetRangeFormat(RECT{0, 0, 0, 3}, "0.00");
  char format[16];
  EXPECT_EQ(item->GetRangeFormat(RECT{0, 0, 0, 3}, format, sizeof format), 5);
  EXPECT_STREQ(format, "0.00");

  // Deleting with an inserting mode does nothing; mode 1 shifts up.
  item->DeleteCells(RECT{0, 0, 0, 0}, 2);
  KCellValue first;
  item->GetDataTable()->GetCells(0, 0, &first, 1);
  EXPECT_EQ(first.GetDouble(), 1);
  item->DeleteCells(RECT{0, 0, 0, 0}, 1);
  item->GetDataTable()->GetCells(0, 0, &first, 1);
  EXPECT_EQ(first.GetDouble(), 2);

  // Unchanged columns keep their checksums; a text column has none.
  LONG columns = 0, rows = 0;
  ASSERT_EQ(item->RefreshColumnCache(&columns, &rows, FALSE), 1);
  EXPECT_EQ(columns, 4);
  EXPECT_EQ(rows, 119);
  const double checksum = item->GetColumnInfo()->GetChecksum(0);
  EXPECT_NE(checksum, 0);
  KCellValue* cached = nullptr;
  LONG count = 0;
  item->GetColumnInfo()->GetColumn(0, &cached, &count);
  EXPECT_EQ(count, 119);
  KCellValue text = Text("t");
  item->GetDataTable()->PutCells(0, 3, &text, 1);
  ASSERT_EQ(item->RefreshColumnCache(&columns, &rows, FALSE), 1);
  EXPECT_EQ(item->GetColumnInfo()->GetChecksum(0), checksum);
  EXPECT_EQ(item->GetColumnInfo()->GetChecksum(3), 0);

  // A hidden grid gets the workbook's cells; what is changed there goes
  // back.
  EXPECT_EQ(item->DestroyHiddenGrid(nullptr), 0);
  HWND grid = item->CreateHiddenGrid();
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(IsWindowVisible(grid));
  ASSERT_EQ(item->CopyExcelToGrid(grid), 1);
  KWorksheetDataTable gridTable(static_cast<GRIDDATA>(GridCommand(grid, GRIDC_GETDATA, 0)), grid, FALSE);
  KCellValue fromGrid;
  gridTable.GetCells(118, 0, &fromGrid, 1);
  EXPECT_EQ(fromGrid.GetDouble(), 120);
  KCellValue changed = Number(99);
  gridTable.PutCells(0, 1, &changed, 1);
  ASSERT_EQ(item->CopyGridToExcel(grid), 1);
  KCellValue back;
  item->GetDataTable()->GetCells(0, 1, &back, 1);
  EXPECT_EQ(back.GetDouble(), 99);
  EXPECT_EQ(item->DestroyHiddenGrid(grid), 1);
}

// Work on a grid copy (a transform) writes back what it changed; formulas,
// errors and logical values it did not touch stay in the workbook.
TEST_F(ExcelItemTest, AGridCopyWritesBackOnlyWhatChanged) {
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  KDataTable* table = item->GetDataTable();
  KCellValue a[3] = {Number(1), Number(2), Number(3)};
  KCellValue b[3] = {Text("=A2>1"), Text("=1/0"), Text("=A1*2")};
  ASSERT_EQ(table->PutCells(0, 0, a, 3), 0);
  ASSERT_EQ(table->PutCells(0, 1, b, 3), 0);
  HWND grid = item->CreateHiddenGrid();
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(item->CopyExcelToGrid(grid), 1);
  KWorksheetDataTable gridTable(static_cast<GRIDDATA>(GridCommand(grid, GRIDC_GETDATA, 0)), grid, FALSE);
  KCellValue made[2] = {Number(5), Number(6)};
  gridTable.PutCells(1, 1, made, 1);  // over the error
  gridTable.PutCells(0, 2, made, 2);  // a new column
  ASSERT_EQ(item->CopyGridToExcel(grid), 1);
  EXPECT_EQ(item->DestroyHiddenGrid(grid), 1);

  KCellValue cell;
  ASSERT_EQ(table->GetCells(1, 1, &cell, 1), 0);
  EXPECT_EQ(cell.GetDouble(), 5);
  ASSERT_EQ(table->GetCells(1, 2, &cell, 1), 0);
  EXPECT_EQ(cell.GetDouble(), 6);
  // B3 still follows A1, and B1 is still a logical value.
  KCellValue ten = Number(10);
  ASSERT_EQ(table->PutCells(0, 0, &ten, 1), 0);
  ASSERT_EQ(table->GetCells(2, 1, &cell, 1), 0);
  EXPECT_EQ(cell.GetDouble(), 20);
  VARIANT object = item->GetWorksheetDriver().Range("B1");
  KExcelRange b1(item->GetCallingForm());
  ASSERT_TRUE(b1.AttachVariant(object));
  VariantClear(&object);
  VARIANT value = b1.GetValue();
  EXPECT_EQ(value.vt, VT_BOOL);
  VariantClear(&value);
}

TEST(ExcelColumnInfo, EntriesAndLimits) {
  KExcelColumnInfo info;
  EXPECT_FALSE(info.SetChecksum(260, 1));
  EXPECT_FALSE(info.SetColumn(-1, nullptr, 0));
  EXPECT_EQ(info.GetChecksum(300), 0);
  info.SetColumn(259, new KCellValue[2], 2);
  info.SetChecksum(259, 5);
  info.SetColumn(3, new KCellValue[1], 1);
  info.SetColumn(3, new KCellValue[4], 4);  // the first array is freed
  info.Clear(4);
  EXPECT_EQ(info.GetChecksum(259), 0);
  KCellValue* cells = nullptr;
  LONG count = 0;
  info.GetColumn(3, &cells, &count);
  EXPECT_EQ(count, 4);
  EXPECT_TRUE(info.Clear(400));
}

TEST(ExcelCellAddress, ColumnLetters) {
  EXPECT_EQ(ExcelCellAddress(0, 0), "A1");
  EXPECT_EQ(ExcelCellAddress(99, 25), "Z100");
  EXPECT_EQ(ExcelCellAddress(0, 26), "AA1");
  EXPECT_EQ(ExcelCellAddress(4, 51), "AZ5");
  EXPECT_EQ(ExcelCellAddress(-1, 255), "IV");
  EXPECT_EQ(ExcelCellAddress(0, 256), "Error");
  EXPECT_EQ(ExcelCellAddress(0, -1), "Error");
}

}  // namespace

namespace {

// Writes the item's workbook into a compound file of its own, as a workbook
// file is.
void WriteWorkbookFile(KExcelClientItem* item, const std::string& path) {
  const std::u16string wide = platform::Utf8ToUtf16(path);
  IStorage* file = nullptr;
  ASSERT_EQ(StgCreateDocfile(reinterpret_cast<LPCOLESTR>(wide.c_str()),
                             STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &file),
            S_OK);
  IPersistStorage* persist = nullptr;
  ASSERT_EQ(item->GetOleObject()->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
  EXPECT_EQ(OleSave(persist, file, FALSE), S_OK);
  persist->SaveCompleted(nullptr);
  persist->Release();
  file->Commit(0);
  file->Release();
}

TEST_F(ExcelItemTest, WorkbookFilesOpenAsNewItems) {
  KExcelClientItem* source = NewItem();
  ASSERT_NE(source, nullptr);
  KCellValue cells[2] = {Number(4), Text("four")};
  ASSERT_EQ(source->GetDataTable()->PutCells(0, 0, cells, 2), 0);
  const std::string book = TempPath("import.xls");
  WriteWorkbookFile(source, book);

  ASSERT_TRUE(doc_->ImportExcelFile(book.c_str()));
  auto* imported = dynamic_cast<KExcelClientItem*>(doc_->GetCurrentWorksheetItem());
  ASSERT_NE(imported, nullptr);
  ASSERT_NE(imported, source);
  KCellValue back[2];
  ASSERT_EQ(imported->GetDataTable()->GetCells(0, 0, back, 2), 0);
  EXPECT_EQ(back[0].GetDouble(), 4);
  EXPECT_EQ(TextOf(back[1]), "four");
  EXPECT_TRUE(KNotebookDoc::ExcelImportFile().empty());

  // A file that is no workbook is refused with the class it has ("Unknown"
  // for a file no class claims), and no entry is left behind.
  const std::string text = TempPath("notes.xls");
  FILE* f = std::fopen(text.c_str(), "w");
  std::fputs("not a workbook\n", f);
  std::fclose(f);
  const size_t entries = doc_->GetItems().size();
  driver_.Answer(IDOK);
  EXPECT_FALSE(doc_->ImportExcelFile(text.c_str()));
  ASSERT_FALSE(driver_.boxes().empty());
  EXPECT_NE(driver_.boxes().front().text.find("Registry (Unknown)"), std::string::npos);
  EXPECT_EQ(doc_->GetItems().size(), entries);
}

}  // namespace

namespace {

LONG PageDataAttribute(KPageClientItem* page, LONG id, PAGEVALUE in = 0) {
  auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 313, 0));
  return static_cast<LONG>(PageGetDataAttribute(data, id, in));
}

double PageCell(KPageClientItem* page, LONG column, LONG row) {
  auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 313, 0));
  LONG at[2] = {column, row};
  PageSetDataAttribute(data, 3594, reinterpret_cast<PAGEVALUE>(at));
  PageSetDataAttribute(data, 3595, reinterpret_cast<PAGEVALUE>(at));
  KCellValue cell;
  PageGetDataAttribute(data, 3600, reinterpret_cast<PAGEVALUE>(&cell));
  return cell.IsNumber() ? cell.GetDouble() : -1;
}

TEST_F(ExcelItemTest, PagesThatPlotTheWorkbookFollowIt) {
  RegisterGraphPageItems();
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  std::vector<KCellValue> cells(5);
  for (int i = 0; i < 5; ++i) cells[i].SetNumber(10 + i);
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 0, cells.data(), 5), 0);
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 1, cells.data(), 2), 0);

  KItem* made = nullptr;
  ASSERT_TRUE(doc_->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &made, FALSE));
  auto* page = dynamic_cast<KPageClientItem*>(made);
  ASSERT_NE(page, nullptr);
  item->AttachPage(page);
  EXPECT_EQ(item->GetLastAttachedPage(), page);

  // Opening the page fills its data from the workbook; a column shorter
  // than the page's rows gets empty cells below it.
  item->LinkPageData(page);
  EXPECT_EQ(PageDataAttribute(page, 3589), 2);
  EXPECT_EQ(PageDataAttribute(page, 3588), 5);
  EXPECT_EQ(PageCell(page, 0, 4), 14);
  EXPECT_EQ(PageCell(page, 1, 1), 11);
  EXPECT_EQ(PageCell(page, 1, 3), -1);

  // Cells written through the table reach the page at once, growing it.
  KCellValue far = Number(7);
  ASSERT_EQ(item->GetDataTable()->PutCells(9, 3, &far, 1), 0);
  EXPECT_EQ(PageDataAttribute(page, 3588), 10);
  EXPECT_EQ(PageDataAttribute(page, 3589), 4);
  EXPECT_EQ(PageCell(page, 3, 9), 7);

  // Two result columns the page engine adds go into the workbook from the
  // column remembered before (the columns before it stay).
  auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 313, 0));
  PageSetDataAttribute(data, 3589, 6);
  KCellValue added[2] = {Number(51), Number(52)};
  for (LONG column : {4, 5}) {
    LONG start[2] = {column, 0}, end[2] = {column, 1};
    PageSetDataAttribute(data, 3594, reinterpret_cast<PAGEVALUE>(start));
    PageSetDataAttribute(data, 3595, reinterpret_cast<PAGEVALUE>(end));
    PageSetDataAttribute(data, 3600, reinterpret_cast<PAGEVALUE>(added));
  }
  KCellValue overwritten = Number(-1);
  item->GetDataTable()->PutCells(0, 3, &overwritten, 1);
  EXPECT_TRUE(item->CopyPageColumnsToExcel(page->GetPage(), 4));
  KCellValue row[6];
  for (LONG column = 0; column < 6; ++column) item->GetDataTable()->GetCells(1, column, &row[column], 1);
  EXPECT_EQ(row[0].GetDouble(), 11);
  EXPECT_EQ(row[5].GetDouble(), 52);
  EXPECT_EQ(row[4].GetDouble(), 52);
  KCellValue kept;
  item->GetDataTable()->GetCells(0, 3, &kept, 1);
  EXPECT_EQ(kept.GetDouble(), -1);

  // Renaming the workbook retitles the page; closing it closes the page.
  EXPECT_TRUE(item->Rename("Results"));
  const std::string pageName = page->GetName();
  EXPECT_EQ(item->Close(FALSE), 6);
  EXPECT_EQ(doc_->FindItem(pageName), nullptr);
  EXPECT_EQ(doc_->FindItem("Results"), nullptr);
}

// Leaving the workbook's window refreshes its pages: a page its changes
// reach is marked changed with its entry at once; a refresh without
// changes marks nothing.
TEST_F(ExcelItemTest, ARefreshMarksThePagesItsChangesReach) {
  RegisterGraphPageItems();
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  KCellValue cells[3] = {Number(1), Text("two"), Number(3)};
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 0, cells, 3), 0);
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 1, cells, 2), 0);
  KItem* made = nullptr;
  ASSERT_TRUE(doc_->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &made, FALSE));
  auto* page = dynamic_cast<KPageClientItem*>(made);
  ASSERT_NE(page, nullptr);
  item->AttachPage(page);
  item->LinkPageData(page);
  auto marked = [&] {
    KNBDirectoryEntry* entry = doc_->FindEntry(page->GetName());
    return entry && (entry->m_wFlags & NBF_MODIFIED);
  };
  ASSERT_TRUE(doc_->OnSaveDocument(TempPath("excel_refresh.KNB").c_str()));
  ASSERT_FALSE(doc_->IsModified());
  // Nothing changed: nothing is marked (twice, as each switch away does).
  item->RefreshLinkedPages();
  item->RefreshLinkedPages();
  EXPECT_FALSE(page->IsModified());
  EXPECT_FALSE(marked());
  EXPECT_FALSE(doc_->IsModified());

  // A cell changed in the workbook's window (which the page does not hear,
  // unlike the table's writes) reaches the page, marked with its entry.
  KCellValue changed = Number(30);
  item->DetachPage(page);
  ASSERT_EQ(item->GetDataTable()->PutCells(2, 0, &changed, 1), 0);
  item->AttachPage(page);
  ASSERT_FALSE(page->IsModified());
  item->RefreshLinkedPages();
  EXPECT_TRUE(page->IsModified());
  EXPECT_TRUE(marked());
  EXPECT_TRUE(doc_->IsModified());
  // (Reading a page's cells sets its range, which marks it changed.)
  EXPECT_EQ(PageCell(page, 0, 2), 30);
}

TEST_F(ExcelItemTest, ColumnsThePageEngineAddsReachTheWorkbook) {
  // The page's view hears the page engine and hands the two notifications
  // to the page's data item.
  RegisterGraphPageItems();
  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  std::vector<KCellValue> cells(3);
  for (int i = 0; i < 3; ++i) cells[i].SetNumber(1 + i);
  ASSERT_EQ(item->GetDataTable()->PutCells(0, 0, cells.data(), 3), 0);
  KItem* made = nullptr;
  ASSERT_TRUE(doc_->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &made, FALSE));
  auto* page = dynamic_cast<KPageClientItem*>(made);
  ASSERT_NE(page, nullptr);
  KPageClientItemView view;
  page->AttachView(&view);
  ASSERT_EQ(view.CreatePageWindow("Notebook!Graph Page 1", FALSE, nullptr), 0);
  item->AttachPage(page);
  item->LinkPageData(page);
  ASSERT_EQ(PageDataAttribute(page, 3589), 1);

  // Results written past the page's last column grow its data: they go
  // into the workbook from that column on; column A stays.
  auto data = static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 313, 0));
  KCellValue results[2][2] = {{Number(61), Number(62)}, {Number(71), Number(72)}};
  for (LONG column : {1, 2}) {
    LONG start[2] = {column, 0}, end[2] = {column, 1};
    PageSetDataAttribute(data, 3594, reinterpret_cast<PAGEVALUE>(start));
    PageSetDataAttribute(data, 3595, reinterpret_cast<PAGEVALUE>(end));
    ASSERT_EQ(PageSetDataAttribute(data, 3600, reinterpret_cast<PAGEVALUE>(results[column - 1])), 0);
  }
  KCellValue row[3];
  for (LONG column = 0; column < 3; ++column) item->GetDataTable()->GetCells(1, column, &row[column], 1);
  EXPECT_EQ(row[0].GetDouble(), 2);
  EXPECT_EQ(row[1].GetDouble(), 62);
  EXPECT_EQ(row[2].GetDouble(), 72);

  // Rewriting cells the page already has adds no column: nothing is copied.
  KCellValue changed = Number(-5);
  LONG at[2] = {1, 0};
  PageSetDataAttribute(data, 3594, reinterpret_cast<PAGEVALUE>(at));
  PageSetDataAttribute(data, 3595, reinterpret_cast<PAGEVALUE>(at));
  PageSetDataAttribute(data, 3600, reinterpret_cast<PAGEVALUE>(&changed));
  KCellValue kept;
  item->GetDataTable()->GetCells(0, 1, &kept, 1);
  EXPECT_EQ(kept.GetDouble(), 61);
  view.m_pItem = nullptr;
  page->m_pView = nullptr;
}

}  // namespace

namespace {

// A workbook file of the newer class, empty.
void WriteNewerWorkbookFile(const std::string& path) {
  const std::u16string wide = platform::Utf8ToUtf16(path);
  IStorage* file = nullptr;
  ASSERT_EQ(StgCreateDocfile(reinterpret_cast<LPCOLESTR>(wide.c_str()),
                             STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &file),
            S_OK);
  IOleObject* object = nullptr;
  ASSERT_EQ(OleCreate(CLSID_ExcelSheet8, IID_IOleObject, OLERENDER_DRAW, nullptr, nullptr, file,
                      reinterpret_cast<void**>(&object)),
            S_OK);
  IPersistStorage* persist = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
  EXPECT_EQ(OleSave(persist, file, TRUE), S_OK);
  persist->SaveCompleted(nullptr);
  persist->Release();
  object->Close(OLECLOSE_NOSAVE);
  object->Release();
  file->Commit(0);
  file->Release();
}

TEST_F(ExcelItemTest, NewerWorkbooksUseTheNewerCallingForm) {
  const std::string book = TempPath("newer.xls");
  WriteNewerWorkbookFile(book);
  ASSERT_TRUE(doc_->ImportExcelFile(book.c_str()));
  auto* item = dynamic_cast<KExcelClientItem*>(doc_->GetCurrentWorksheetItem());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetCallingForm(), 2);
  EXPECT_EQ(item->GetMaxRows(), 65535);
  KDataTable* table = item->GetDataTable();
  std::vector<KCellValue> cells(150);
  for (int i = 0; i < 150; ++i) cells[i].SetNumber(i);
  ASSERT_EQ(table->PutCells(0, 26, cells.data(), 150), 0);
  EXPECT_EQ(table->GetColumnLength(26), 150);
  EXPECT_EQ(table->GetColumnCount(), 27);
  KCellValue back[2];
  ASSERT_EQ(table->GetCells(148, 26, back, 2), 0);
  EXPECT_EQ(back[1].GetDouble(), 149);
  EXPECT_EQ(item->ActivateOwnWorksheet(), 1);
  EXPECT_TRUE(driver_.boxes().empty());
}

class SettingsApp : public CWinApp {
 public:
  SettingsApp() : CWinApp("Vennora") {}
};

TEST_F(ExcelItemTest, SaveFormatSettingIsPutBackAfterASave) {
  SettingsApp app;
  const std::string book = TempPath("newer_format.xls");
  WriteNewerWorkbookFile(book);
  ASSERT_TRUE(doc_->ImportExcelFile(book.c_str()));
  auto* item = dynamic_cast<KExcelClientItem*>(doc_->GetCurrentWorksheetItem());
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->GetCallingForm(), 2);
  const std::string path = TempPath("format.KNB");
  for (int setting : {3, 0}) {
    app.WriteProfileInt("Application", "ExcelFormat", setting);
    item->GetApplicationDriver().SetDefaultSaveFormat(xlExcel9795);
    ASSERT_TRUE(doc_->OnSaveDocument(path.c_str())) << setting;
    EXPECT_EQ(item->GetApplicationDriver().GetDefaultSaveFormat(), xlExcel9795) << setting;
  }
}

TEST_F(ExcelItemTest, ContainerMenusInPlace) {
  // File (seven items) | Graph | Window, as the Excel template's container
  // menu has them.
  HMENU menu = CreateMenu();
  HMENU file = CreatePopupMenu();
  for (UINT id = 1; id <= 7; ++id) AppendMenuA(file, MF_STRING, id, ("Item " + std::to_string(id)).c_str());
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Graph");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), "&Window");
  host_.containerMenu = menu;

  KExcelClientItem* item = NewItem();
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->IsDocumentObjectActive());
  HMENU shared = host_.inPlaceMenu;
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(GetMenuItemCount(shared), 3);
  EXPECT_EQ(GetSubMenu(shared, 0), file);
  char text[32] = {};
  GetMenuStringA(shared, 2, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Window");
  // Export and Page Setup join File once.
  EXPECT_EQ(GetMenuItemID(file, 6), 770u);
  EXPECT_EQ(GetMenuItemID(file, 8), 7u);
  EXPECT_EQ(GetMenuItemID(file, 9), 771u);
  EXPECT_EQ(GetMenuItemCount(file), 10);

  EXPECT_EQ(item->Close(FALSE), 6);
  EXPECT_EQ(host_.inPlaceMenu, nullptr);
  // The container's popups stay the template's.
  EXPECT_EQ(GetSubMenu(menu, 0), file);
  DestroyMenu(menu);
  host_.containerMenu = nullptr;
}

TEST_F(ExcelItemTest, OlderServerWarning) {
  // The setting already given: no dialog, open.
  KExcel97Warning given("Data 1");
  given.m_bSuppress = TRUE;
  EXPECT_TRUE(given.Run());
  EXPECT_TRUE(driver_.dialogs().empty());
  // Otherwise the dialog names the item; Don't Open refuses.
  std::string shown;
  driver_.Dialog()
      .Call([&](HWND dialog) {
        char text[400] = {};
        GetDlgItemTextA(dialog, 2189, text, sizeof text);
        shown = text;
      })
      .Press(IDCANCEL);
  KExcel97Warning asked("Data 1");
  EXPECT_FALSE(asked.Run());
  ASSERT_EQ(driver_.dialogs().size(), 1u);
  EXPECT_EQ(driver_.dialogs()[0].templateId, 10044u);
  EXPECT_NE(shown.find("The Excel worksheet, 'Data 1', contains both"), std::string::npos);
}

}  // namespace

namespace {

// Graph pages of several worksheets and workbooks in one notebook: each
// page plots its own section's data, and a change made through one page or
// its worksheet never reaches another page or worksheet, with the pages
// shown, kept off screen, or read back from the saved notebook.
class PageDataTest : public ExcelItemTest {
 protected:
  void SetUp() override {
    ExcelItemTest::SetUp();
    worksheets_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(KDWItemView));
    KDWDocItem::SetWorksheetTemplate(worksheets_);
    KDWDocItem::Register();
    RegisterGraphPageItems();
  }
  void TearDown() override {
    ForgetWindowlessViews();
    ExcelItemTest::TearDown();
    KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, nullptr);
    KDWDocItem::SetWorksheetTemplate(nullptr);
    delete worksheets_;
  }

  void ForgetWindowlessViews() {
    for (auto& view : windowless_) {
      if (KPageClientItem* page = view->GetPageItem()) page->m_pView = nullptr;
      view->m_pItem = nullptr;
    }
    windowless_.clear();
  }
  // Closes the notebook and opens the one saved at the path, or a new one.
  void Reopen(const std::string& path = {}) {
    ForgetWindowlessViews();
    doc_->OnCloseDocument();
    doc_ = std::make_unique<KNotebookDoc>();
    doc_->m_bAutoDelete = FALSE;
    ASSERT_TRUE(path.empty() ? doc_->OnNewDocument() : doc_->OnOpenDocument(path.c_str())) << path;
  }

  // A new section holding a data item of the type and a page that plots it;
  // the page made as the Graph Wizard makes one for the data it is shown.
  std::pair<KItem*, KPageClientItem*> NewSection(int type, bool asWizard = false) {
    doc_->SetCurrentEntry(doc_->NewSection(nullptr));
    KItem* data = nullptr;
    KItem* page = nullptr;
    EXPECT_TRUE(doc_->CreateItem(type, nullptr, TRUE, &data, TRUE));
    if (asWizard && data) {
      doc_->SetCurrentItem(data, TRUE);
      page = doc_->NewGraphPage(nullptr, nullptr);
    } else {
      EXPECT_TRUE(doc_->CreateItem(NBE_GRAPH_PAGE, nullptr, TRUE, &page, FALSE));
    }
    auto* pageItem = dynamic_cast<KPageClientItem*>(page);
    if (auto* excel = dynamic_cast<KExcelClientItem*>(data); excel && pageItem) {
      excel->AttachPage(pageItem);
      excel->LinkPageData(pageItem);
    }
    return {data, pageItem};
  }

  // The page in the page engine's window: inside a view of a frame of its
  // own, or in a view that has no window itself.
  void Show(KPageClientItem* page, bool framed) {
    KPageClientItemView* view = nullptr;
    if (framed) {
      auto* frame = new CFrameWnd;
      view = new KPageClientItemView;
      ASSERT_TRUE(frame->Create(nullptr, page->GetName().c_str()));
      ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, frame, AFX_IDW_PANE_FIRST,
                               nullptr));
    } else {
      windowless_.push_back(std::make_unique<KPageClientItemView>());
      view = windowless_.back().get();
    }
    page->AttachView(view);
    ASSERT_EQ(view->CreatePageWindow(page->GetName().c_str(), FALSE, nullptr), 0);
  }

  static PAGEHANDLE DataOf(KPageClientItem* page) {
    return static_cast<PAGEHANDLE>(PageGetPageAttribute(page->GetPage(), 313, 0));
  }
  // Cells written into a page's data, as the page engine writes results.
  static void WriteThroughPage(KPageClientItem* page, LONG column, const std::vector<double>& values) {
    std::vector<KCellValue> cells(values.size());
    for (size_t i = 0; i < values.size(); ++i) cells[i].SetNumber(values[i]);
    const PAGEHANDLE data = DataOf(page);
    LONG start[2] = {column, 0}, end[2] = {column, static_cast<LONG>(values.size()) - 1};
    PageSetDataAttribute(data, 3594, reinterpret_cast<PAGEVALUE>(start));
    PageSetDataAttribute(data, 3595, reinterpret_cast<PAGEVALUE>(end));
    ASSERT_EQ(PageSetDataAttribute(data, 3600, reinterpret_cast<PAGEVALUE>(cells.data())), 0);
  }
  // A column as the page plots it, and as its data item holds it.
  static std::vector<double> PageColumn(KPageClientItem* page, LONG column, LONG rows) {
    std::vector<double> out;
    for (LONG row = 0; row < rows; ++row) out.push_back(PageCell(page, column, row));
    return out;
  }
  static std::vector<double> ItemColumn(KItem* item, LONG column, LONG rows) {
    std::vector<KCellValue> cells(static_cast<size_t>(rows));
    if (auto* excel = dynamic_cast<KExcelClientItem*>(item)) {
      excel->GetDataTable()->GetCells(0, column, cells.data(), rows);
    } else if (auto* sheet = dynamic_cast<KDWDocItem*>(item)) {
      sheet->GetDataTable()->GetCells(0, column, cells.data(), rows);
    }
    std::vector<double> out;
    for (const KCellValue& c : cells) out.push_back(c.IsNumber() ? c.GetDouble() : -1);
    return out;
  }
  static void PutColumn(KItem* item, LONG column, const std::vector<double>& values) {
    std::vector<KCellValue> cells(values.size());
    for (size_t i = 0; i < values.size(); ++i) cells[i].SetNumber(values[i]);
    KDataTable* table = nullptr;
    if (auto* excel = dynamic_cast<KExcelClientItem*>(item)) table = excel->GetDataTable();
    if (auto* sheet = dynamic_cast<KDWDocItem*>(item)) table = sheet->GetDataTable();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->PutCells(0, column, cells.data(), static_cast<LONG>(cells.size())), 0);
  }

  CMultiDocTemplate* worksheets_ = nullptr;
  std::vector<std::unique_ptr<KPageClientItemView>> windowless_;
};

using Column = std::vector<double>;

// Two sections, each a data item of its type with its page: data written
// into one worksheet, and results written through one page, stay with that
// page and its worksheet.
TEST_F(PageDataTest, PagesOfTwoDataItemsKeepTheirOwnData) {
  struct Case {
    int first, second;
    bool shown, framed;
  };
  const Case cases[] = {
      {NBE_WORKSHEET, NBE_WORKSHEET, false, false},       {NBE_WORKSHEET, NBE_WORKSHEET, true, true},
      {NBE_WORKSHEET, NBE_WORKSHEET, true, false},        {NBE_EXCEL_WORKSHEET, NBE_EXCEL_WORKSHEET, false, false},
      {NBE_EXCEL_WORKSHEET, NBE_EXCEL_WORKSHEET, true, true},
      {NBE_EXCEL_WORKSHEET, NBE_EXCEL_WORKSHEET, true, false},
      {NBE_WORKSHEET, NBE_EXCEL_WORKSHEET, true, false},  {NBE_EXCEL_WORKSHEET, NBE_WORKSHEET, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.first << "/" << c.second << (c.shown ? " shown" : "")
                                      << (c.framed ? " framed" : ""));
    auto [firstItem, firstPage] = NewSection(c.first);
    ASSERT_TRUE(firstItem && firstPage);
    PutColumn(firstItem, 0, {1, 2, 3});
    auto [secondItem, secondPage] = NewSection(c.second);
    ASSERT_TRUE(secondItem && secondPage);
    PutColumn(secondItem, 0, {10, 20, 30});
    if (auto* excel = dynamic_cast<KExcelClientItem*>(firstItem)) excel->LinkPageData(firstPage);
    if (auto* excel = dynamic_cast<KExcelClientItem*>(secondItem)) excel->LinkPageData(secondPage);
    if (c.shown) {
      Show(firstPage, c.framed);
      Show(secondPage, c.framed);
    }
    EXPECT_EQ(PageColumn(firstPage, 0, 3), (Column{1, 2, 3}));
    EXPECT_EQ(PageColumn(secondPage, 0, 3), (Column{10, 20, 30}));

    // A change of the second worksheet reaches its page only.
    PutColumn(secondItem, 0, {11, 21});
    EXPECT_EQ(PageColumn(secondPage, 0, 3), (Column{11, 21, 30}));
    EXPECT_EQ(PageColumn(firstPage, 0, 3), (Column{1, 2, 3}));
    EXPECT_EQ(ItemColumn(firstItem, 0, 3), (Column{1, 2, 3}));

    // A result column the second page writes goes into its own worksheet
    // (a workbook hears of it through the page's window), and one the first
    // page writes into the first.
    const bool heard = c.shown || c.second == NBE_WORKSHEET;
    WriteThroughPage(secondPage, 1, {7, 8});
    EXPECT_EQ(ItemColumn(secondItem, 1, 2), heard ? (Column{7, 8}) : (Column{-1, -1}));
    EXPECT_EQ(ItemColumn(firstItem, 1, 2), (Column{-1, -1}));
    EXPECT_EQ(PageColumn(firstPage, 1, 2), (Column{-1, -1}));
    WriteThroughPage(firstPage, 2, {5});
    EXPECT_EQ(ItemColumn(firstItem, 2, 1), c.shown || c.first == NBE_WORKSHEET ? (Column{5}) : (Column{-1}));
    EXPECT_EQ(ItemColumn(secondItem, 2, 1), (Column{-1}));
    EXPECT_EQ(PageColumn(secondPage, 2, 1), (Column{-1}));

    Reopen();
  }
}

// A page pasted into another section plots that section's worksheet: the
// worksheet it was copied from and its page are not reached from the copy.
TEST_F(PageDataTest, APastedPagePlotsTheDataOfItsNewSection) {
  for (int type : {NBE_WORKSHEET, NBE_EXCEL_WORKSHEET}) {
    SCOPED_TRACE(type);
    auto [firstItem, firstPage] = NewSection(NBE_WORKSHEET);
    ASSERT_TRUE(firstItem && firstPage);
    PutColumn(firstItem, 0, {1, 2});
    auto [secondItem, secondPage] = NewSection(type);
    ASSERT_TRUE(secondItem && secondPage);
    PutColumn(secondItem, 0, {10, 20});
    if (auto* excel = dynamic_cast<KExcelClientItem*>(secondItem)) excel->LinkPageData(secondPage);
    KNBKBrowser browser;
    doc_->AddView(&browser);
    KNBDirectoryEntry* section = doc_->FindEntry(firstPage->GetName())->m_pParent;
    KNBDirectoryEntry* pasted = browser.PasteEntry(section, doc_->FindEntry(secondPage->GetName()));
    doc_->RemoveView(&browser);
    ASSERT_NE(pasted, nullptr);
    auto* copy = dynamic_cast<KPageClientItem*>(doc_->OpenEntryItem(pasted));
    ASSERT_NE(copy, nullptr);
    Show(copy, true);
    EXPECT_EQ(PageColumn(copy, 0, 2), (Column{1, 2}));
    PutColumn(secondItem, 0, {11});
    EXPECT_EQ(PageColumn(copy, 0, 2), (Column{1, 2}));
    WriteThroughPage(copy, 1, {3});
    EXPECT_EQ(ItemColumn(firstItem, 1, 1), (Column{3}));
    EXPECT_EQ(ItemColumn(secondItem, 1, 1), (Column{-1}));
    EXPECT_EQ(PageColumn(secondPage, 0, 2), (Column{11, 20}));
    EXPECT_EQ(PageColumn(secondPage, 1, 1), (Column{-1}));

    Reopen();
  }
}

// A notebook of such sections (half of their pages made as the Graph Wizard
// makes them) saved and read back: each page read back plots its own
// section's data and a change of one worksheet reaches its page only.
// A saved notebook with a workbook and the page plotting it, opened again:
// neither the page nor the notebook is changed by the opening, nor by the
// refresh the workbook's window gives its pages when it is left, even where
// the page's copy of the data is out of step with the unchanged workbook
// (as a page read before the workbook showed is).
TEST_F(PageDataTest, OpeningAWorkbooksPageChangesNothing) {
  auto [item, page] = NewSection(NBE_EXCEL_WORKSHEET);
  ASSERT_TRUE(item && page);
  PutColumn(item, 0, {1, 2, 3});
  PutColumn(item, 1, {2, 4, 8});
  dynamic_cast<KExcelClientItem*>(item)->LinkPageData(page);
  const std::string itemName = item->GetName(), pageName = page->GetName();
  const std::string path = TempPath("excel_reopened.KNB");
  std::filesystem::remove(path);
  ASSERT_TRUE(doc_->SaveAs(path.c_str()));
  Reopen(path);
  auto marked = [&](const std::string& name) {
    KNBDirectoryEntry* entry = doc_->FindEntry(name);
    return entry && (entry->m_wFlags & NBF_MODIFIED);
  };
  auto* opened = dynamic_cast<KPageClientItem*>(doc_->OpenEntryItem(doc_->FindEntry(pageName)));
  ASSERT_NE(opened, nullptr) << (driver_.boxes().empty() ? "" : driver_.boxes().back().text);
  Show(opened, true);
  auto* excel = dynamic_cast<KExcelClientItem*>(doc_->FindItem(itemName));
  ASSERT_NE(excel, nullptr);
  for (int refresh = 0; refresh < 2; ++refresh) {
    SCOPED_TRACE(refresh);
    excel->UpdateDirectoryModified();
    opened->UpdateDirectoryModified();
    EXPECT_FALSE(opened->IsModified());
    EXPECT_FALSE(marked(pageName));
    EXPECT_FALSE(marked(itemName));
    EXPECT_FALSE(doc_->IsModified());
    excel->RefreshLinkedPages();
  }
  WriteThroughPage(opened, 1, {9, 9});
  opened->SetModified(FALSE);
  excel->RefreshLinkedPages();
  opened->UpdateDirectoryModified();
  EXPECT_FALSE(opened->IsModified());
  EXPECT_FALSE(marked(pageName));
  EXPECT_FALSE(doc_->IsModified());
  EXPECT_EQ(PageColumn(opened, 1, 3), (Column{2, 4, 8}));
}

TEST_F(PageDataTest, PagesReadBackKeepTheirOwnData) {
  const int types[] = {NBE_WORKSHEET, NBE_WORKSHEET, NBE_EXCEL_WORKSHEET, NBE_EXCEL_WORKSHEET};
  std::vector<std::string> items, pages;
  for (size_t i = 0; i < std::size(types); ++i) {
    auto [item, page] = NewSection(types[i], i % 2 == 1);
    ASSERT_TRUE(item && page);
    PutColumn(item, 0, {100.0 * i, 100.0 * i + 1});
    if (auto* excel = dynamic_cast<KExcelClientItem*>(item)) excel->LinkPageData(page);
    items.push_back(item->GetName());
    pages.push_back(page->GetName());
  }
  const std::string path = TempPath("page_data.KNB");
  std::filesystem::remove(path);
  ASSERT_TRUE(doc_->SaveAs(path.c_str()));
  Reopen(path);

  std::vector<KPageClientItem*> opened;
  for (const std::string& name : pages) {
    auto* page = dynamic_cast<KPageClientItem*>(doc_->OpenEntryItem(doc_->FindEntry(name)));
    ASSERT_NE(page, nullptr) << name << (driver_.boxes().empty() ? "" : driver_.boxes().back().text);
    opened.push_back(page);
  }
  for (size_t i = 0; i < opened.size(); ++i) {
    SCOPED_TRACE(pages[i]);
    KItem* item = doc_->FindItem(items[i]);
    ASSERT_NE(item, nullptr);
    if (auto* excel = dynamic_cast<KExcelClientItem*>(item)) excel->LinkPageData(opened[i]);
    EXPECT_EQ(PageColumn(opened[i], 0, 2), (Column{100.0 * i, 100.0 * i + 1}));
  }
  // A change in each worksheet in turn reaches its own page only.
  for (size_t i = 0; i < opened.size(); ++i) {
    SCOPED_TRACE(items[i]);
    PutColumn(doc_->FindItem(items[i]), 0, {-5.0 - i});
    for (size_t k = 0; k < opened.size(); ++k) {
      const double first = k <= i ? -5.0 - k : 100.0 * k;
      EXPECT_EQ(PageColumn(opened[k], 0, 1), (Column{first})) << pages[k];
      EXPECT_EQ(ItemColumn(doc_->FindItem(items[k]), 0, 1), (Column{first})) << items[k];
    }
  }
}

}  // namespace
