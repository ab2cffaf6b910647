// The native worksheet item and its view: typed into through window
// messages, formatted, undone and redone, saved in a notebook in every
// layout and reopened; format texts; recorded statements; damaged contents;
// the column-statistics window; a picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engines/colstats/colstats.h"
#include "engines/wkscontent/wkscontent.h"
#include "foundation/KWorksheetDataTable.h"
#include "foundation/Settings.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/core/uidriver.h"
#include "platform/gdi/gdi.h"
#include "recorder/CRecorder.h"
#include "tests/grid/picture_check.h"
#include "tests/storage/file_size_limit.h"
#include "tests/storage/forwarding_storage.h"
#include "tests/worksheet/null_guru.h"
#include "worksheet/KColStatView.h"
#include "worksheet/KDWDocItem.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/KFormatCells.h"
#include "worksheet/WorksheetFormats.h"

namespace {

using grid_test::TmpPath;

// A control of a dialog or of one of its pages.
HWND FindControl(HWND dialog, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(h) != s->id || !IsWindowVisible(GetParent(h))) return TRUE;
        s->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class Worksheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test starts from the grid's own settings.
    char settings[1024] = {};
    GetIniFilePath(settings, sizeof settings);
    if (*settings) std::filesystem::remove(settings);
    AfxWinInit();
    GridStart(nullptr);
    worksheets_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd),
                                       RUNTIME_CLASS(KDWItemView));
    stats_ = new CMultiDocTemplate(0, nullptr, RUNTIME_CLASS(CFrameWnd),
                                   RUNTIME_CLASS(KRQVColStatView));
    KDWDocItem::SetWorksheetTemplate(worksheets_);
    KColStatView::SetDocTemplate(stats_);
    KDWDocItem::Register();
  }
  void TearDown() override {
    if (doc_) doc_->OnCloseDocument();
    doc_.reset();
    KNotebookDoc::RegisterItemFactory(NBE_WORKSHEET, nullptr);
    KDWDocItem::SetWorksheetTemplate(nullptr);
    KColStatView::SetDocTemplate(nullptr);
    delete worksheets_;
    delete stats_;
    SetActiveRecorder(nullptr);
  }

  // A new notebook (closed at the end of the test) holding a new worksheet.
  KDWDocItem* OpenWorksheet() {
    doc_ = std::make_unique<KNotebookDoc>();
    doc_->m_bAutoDelete = FALSE;
    return doc_->OnNewDocument() ? NewWorksheet(*doc_) : nullptr;
  }

  KDWDocItem* NewWorksheet(KNotebookDoc& doc) {
    KItem* item = nullptr;
    EXPECT_TRUE(doc.CreateItem(NBE_WORKSHEET, nullptr, TRUE, &item, TRUE));
    return dynamic_cast<KDWDocItem*>(item);
  }

  static void Type(CWnd* view, const std::string& text, int endKey = VK_RETURN) {
    for (char c : text) view->SendMessage(WM_CHAR, static_cast<unsigned char>(c), 0);
    if (endKey) view->SendMessage(WM_KEYDOWN, endKey, 0);
  }
  static void GoTo(KDWItemView* view, LONG column, LONG row) { view->SetActiveCell(row, column); }

  // A column's title on the statistics sheet once it has repainted; "" for
  // none.
  static std::string SheetTitle(HWND sheet, LONG column) {
    InvalidateRect(sheet, nullptr, FALSE);
    UpdateWindow(sheet);
    GRIDDATA own = static_cast<GRIDDATA>(SendMessageA(sheet, GRID_MESSAGE, GRIDC_GETDATA, 0));
    char title[GRID_TITLE_CHARS] = {};
    return GridGetColumnTitle(own, column, title) ? title : "";
  }

  // Every cell of the used range, column by column, as raw records (texts
  // by their bytes).
  static std::vector<std::string> Dump(GRIDDATA data) {
    std::vector<std::string> out;
    LONG lastColumn = GridGetLastColumn(data);
    for (LONG c = 0; c <= lastColumn; ++c) {
      LONG n = GridGetColumnLength(data, c);
      std::vector<GridCell> cells(static_cast<size_t>(n));
      for (GridCell& cell : cells) cell.bytes[15] = GRIDCELL_EMPTY;
      if (n) GridReadCells(data, cells.data(), c, 0, n, 0);
      for (GridCell& cell : cells) {
        std::string s(reinterpret_cast<const char*>(cell.bytes), 16);
        if (GridCellType(cell) == GRIDCELL_HEAPTEXT) {
          s = std::string(static_cast<const char*>(GridCellTextData(cell)), GridCellTextSize(cell));
          GridCellFreeText(cell);
        } else if (GridCellType(cell) == GRIDCELL_DOUBLE || GridCellType(cell) == GRIDCELL_MISSING) {
          s = s.substr(0, 8) + s.substr(14);  // the number and its mark
        }
        out.push_back(std::to_string(c) + ":" + s);
      }
    }
    return out;
  }

  platform::ScriptedUiDriver driver_;
  platform::ScopedUiDriver scoped_{driver_};
  std::unique_ptr<KNotebookDoc> doc_;
  CMultiDocTemplate* worksheets_ = nullptr;
  CMultiDocTemplate* stats_ = nullptr;
};

TEST_F(Worksheet, TypedFormattedUndoneSavedAndReopenedBitForBit) {
  const std::string path = TmpPath("typed.KNB");
  std::filesystem::remove(path);
  std::vector<std::string> before;
  std::string name;
  {
    KNotebookDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    KDWDocItem* item = NewWorksheet(doc);
    ASSERT_TRUE(item);
    name = item->GetName();
    KDWItemView* view = item->GetWorksheetView();
    ASSERT_TRUE(view && view->GetGridWindow());
    // Through the data table: numbers that must come back bit for bit.
    KWorksheetDataTable* table = item->GetDataTable();
    ASSERT_TRUE(table);
    uint64_t payload = 0x7FF8000000012345ull;
    double nanWithPayload;
    std::memcpy(&nanWithPayload, &payload, 8);
    const double numbers[] = {0.1, -0.0, 1e308, 5e-324, nanWithPayload, INFINITY};
    std::vector<KCellValue> cells(6);
    for (int i = 0; i < 6; ++i) cells[i].SetNumber(numbers[i]);
    ASSERT_EQ(table->PutCells(0, 0, cells.data(), 6), 0);
    RECT column0{0, 0, 0, 5};
    EXPECT_EQ(view->SetRangeFormat(&column0, "0.000"), 1);
    // Typed in through the view's window.
    GoTo(view, 1, 0);
    Type(view, "42");
    Type(view, "a text longer than fifteen bytes");
    Type(view, "12/25/1999");
    Type(view, "oops");
    view->OnEditUndo();  // "oops" goes
    view->OnEditRedo();  // and comes back
    view->OnEditUndo();  // and goes again (undo right after redo)
    EXPECT_TRUE(item->IsModified());
    before = Dump(item->GetDataHandle());
    ASSERT_EQ(before.size(), 9u);
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
    EXPECT_FALSE(item->IsModified());
    doc.OnCloseDocument();
  }
  KNotebookDoc back;
  back.m_bAutoDelete = FALSE;
  ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
  RECT column0Back{0, 0, 0, 5};
  auto* item = dynamic_cast<KDWDocItem*>(back.OpenEntryItem(back.FindEntry(name)));
  ASSERT_TRUE(item);
  EXPECT_EQ(Dump(item->GetDataHandle()), before);
  EXPECT_FALSE(item->IsModified());
  char format[32];
  item->GetWorksheetView()->GetRangeFormat(&column0Back, format, sizeof format);
  EXPECT_STREQ(format, "0.000");  // the cell style came back too
  back.OnCloseDocument();
}

// A storage whose streams refuse every write, as a full disk does.
class FullDiskStorage : public storage_test::ForwardingStorage {
 public:
  using ForwardingStorage::ForwardingStorage;
  HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStream** out) override {
    IStream* real = nullptr;
    HRESULT hr = ForwardingStorage::CreateStream(name, mode, r1, r2, &real);
    if (FAILED(hr)) return hr;
    *out = new RefusingStream(real);
    return S_OK;
  }

 private:
  struct RefusingStream : IStream {
    explicit RefusingStream(IStream* inner) : inner(inner) {}
    HRESULT QueryInterface(REFIID, void** out) override {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
      const ULONG left = --refs;
      if (!left) {
        inner->Release();
        delete this;
      }
      return left;
    }
    HRESULT Read(void* p, ULONG n, ULONG* got) override { return inner->Read(p, n, got); }
    HRESULT Write(const void*, ULONG, ULONG* written) override {
      if (written) *written = 0;
      return STG_E_MEDIUMFULL;
    }
    HRESULT Seek(LARGE_INTEGER by, DWORD from, ULARGE_INTEGER* at) override { return inner->Seek(by, from, at); }
    HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_MEDIUMFULL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return STG_E_MEDIUMFULL; }
    HRESULT Commit(DWORD flags) override { return inner->Commit(flags); }
    HRESULT Revert() override { return inner->Revert(); }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG* st, DWORD flags) override { return inner->Stat(st, flags); }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }
    IStream* inner;
    ULONG refs = 1;
  };
};

// Contents that could not be written leave the worksheet modified, so that
// closing it still offers to save what the file does not hold.
TEST_F(Worksheet, AFailedWriteLeavesTheWorksheetModified) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  const std::vector<double> v{1.5, 2.5};
  GridWriteNumbers(item->GetDataHandle(), 0, 0, 2, v.data());
  ASSERT_TRUE(item->IsModified());
  IStorage* real = nullptr;
  const DWORD mode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE;
  ASSERT_EQ(StgCreateDocfile(nullptr, mode, 0, &real), S_OK);
  auto* full = new FullDiskStorage(real);
  real->Release();
  EXPECT_NE(item->WriteContents(full, "KNBContents"), WKS_OK);
  EXPECT_TRUE(item->IsModified());
  full->Release();
}

// A save the disk cannot hold (here: a file size limit) says the disk is
// full, also when it is the worksheet's contents, written to a scratch file
// beside the notebook, that meet it; nothing is left under the name.
TEST_F(Worksheet, ASaveOntoAFullDiskSaysTheDiskIsFull) {
  const std::string path = TmpPath("full.KNB");
  std::filesystem::remove(path);
  KNotebookDoc doc;
  doc.m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc.OnNewDocument());
  KDWDocItem* item = NewWorksheet(doc);
  ASSERT_TRUE(item);
  const std::vector<double> v(200000, 0.25);
  GridWriteNumbers(item->GetDataHandle(), 0, 0, static_cast<LONG>(v.size()), v.data());
  const size_t boxes = driver_.boxes().size();
  {
    storage_test::ScopedFileSizeLimit full(256 * 1024);
    ASSERT_TRUE(full.set());
    EXPECT_FALSE(doc.SaveAs(path.c_str()));
  }
  ASSERT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_EQ(driver_.boxes().back().text, path + "\nThe disk is full. (" + item->GetName() + ")");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_FALSE(std::filesystem::exists(path));
  doc.OnCloseDocument();
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Saved again onto a full disk, a notebook whose worksheets lie in its file
// (copied from there into the new file) says so too.
TEST_F(Worksheet, ASaveOfAReadNotebookOntoAFullDiskSaysTheDiskIsFull) {
  const std::string path = TmpPath("full-again.KNB");
  std::filesystem::remove(path);
  std::vector<std::string> names;
  {
    KNotebookDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    for (int k = 0; k < 2; ++k) {
      KDWDocItem* item = NewWorksheet(doc);
      ASSERT_TRUE(item);
      const std::vector<double> v(100000, 0.5 + k);
      GridWriteNumbers(item->GetDataHandle(), 0, 0, static_cast<LONG>(v.size()), v.data());
      names.push_back(item->GetName());
    }
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
    doc.OnCloseDocument();
  }
  const std::string before = ReadWholeFile(path);
  KNotebookDoc doc;
  doc.m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
  auto* item = dynamic_cast<KDWDocItem*>(doc.OpenEntryItem(doc.FindEntry(names[0])));
  ASSERT_TRUE(item);
  const double changed = 7;
  GridWriteNumbers(item->GetDataHandle(), 0, 0, 1, &changed);
  const size_t boxes = driver_.boxes().size();
  {
    storage_test::ScopedFileSizeLimit full(before.size() / 2);
    ASSERT_TRUE(full.set());
    EXPECT_FALSE(doc.OnSaveDocument(path.c_str()));
  }
  ASSERT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_NE(driver_.boxes().back().text.find("The disk is full."), std::string::npos) << driver_.boxes().back().text;
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(ReadWholeFile(path), before);
  doc.OnCloseDocument();
}

// A save that fails only when the file is put in place (its folder gone)
// leaves the notebook and its worksheet modified, as a save that fails
// earlier does: closing still offers to save them.
TEST_F(Worksheet, ASaveThatFailsAtTheEndLeavesWhatItWroteModified) {
  const std::filesystem::path folder = TmpPath("gone");
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "n.KNB").string();
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  ASSERT_TRUE(doc_->SaveAs(path.c_str()));
  const std::vector<double> v{1.5, 2.5};
  GridWriteNumbers(item->GetDataHandle(), 0, 0, 2, v.data());
  ASSERT_TRUE(item->IsModified());
  std::filesystem::remove_all(folder);
  const size_t boxes = driver_.boxes().size();
  EXPECT_FALSE(doc_->DoFileSave());
  EXPECT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_TRUE(item->IsModified());
  EXPECT_TRUE(doc_->IsModified());
}

TEST_F(Worksheet, OlderLayoutsKeepWhatTheyCanHold) {
  const std::string path = TmpPath("layouts.KNB");
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KNotebookDoc& doc = *doc_;
  GRIDDATA data = item->GetDataHandle();
  std::vector<double> v{1.5, 2.5};
  GridWriteNumbers(data, 0, 0, 2, v.data());
  GridWriteNumbers(data, 0, 70000, 1, v.data());  // past what the 0x40000 and 0x30000 layouts keep
  GridSetColumnTitle(data, 0, "x");
  EXPECT_TRUE(item->CheckOldFormatLimits(WKS_LAYOUT_50000));
  EXPECT_FALSE(item->CheckOldFormatLimits(WKS_LAYOUT_40000));
  EXPECT_EQ(KDWDocItem::FormatCodeOf({9, 9, 9, 10}), WKS_LAYOUT_50000);
  EXPECT_EQ(KDWDocItem::FormatCodeOf({9, 9, 9, 9}), WKS_LAYOUT_40000);
  EXPECT_EQ(KDWDocItem::FormatCodeOf({9, 9, 10, 10}), 0u);
  for (int row = 0; row < KNotebookDoc::kCurrentFormatRow; ++row) {
    std::string copy = TmpPath("layout-" + std::to_string(row) + ".KNB");
    std::filesystem::remove(copy);
    driver_.Answer(IDYES);  // keep the older format when it is asked
    if (!doc.SaveAsFormat(copy.c_str(), row)) continue;  // a format that cannot hold a worksheet
    KNotebookDoc back;
    back.m_bAutoDelete = FALSE;
    ASSERT_TRUE(back.OnOpenDocument(copy.c_str())) << row;
    auto* opened = dynamic_cast<KDWDocItem*>(back.OpenEntryItem(back.FindEntry(item->GetName())));
    ASSERT_TRUE(opened) << row;
    GRIDDATA d = opened->GetDataHandle();
    double got[2];
    GridReadNumbers(d, 0, 0, 2, got);
    EXPECT_EQ(got[1], 2.5) << row;
    char title[GRID_TITLE_CHARS];
    EXPECT_TRUE(GridGetColumnTitle(d, 0, title)) << row;
    KNBVersionInfo version = *back.FindEntry(item->GetName())->GetVersionInfo(TRUE);
    DWORD code = KDWDocItem::FormatCodeOf(version);
    LONG length = GridGetColumnLength(d, 0);
    if (code == WKS_LAYOUT_40000 || code == WKS_LAYOUT_30000) EXPECT_EQ(length, 2) << row;
    else EXPECT_EQ(length, 70001) << row;
    back.OnCloseDocument();
  }
}

TEST(WorksheetFormats, NumberFormatTexts) {
  struct Case {
    const char* text;
    int accepted;
    LONG notation;
    int decimals;
  } cases[] = {
      {"General", 1, GRIDNOTE_GENERAL, -1},
      {"0.00", 1, GRIDNOTE_FIXED, 2},
      {"#,##0.00", 1, GRIDNOTE_FIXED, 2},
      {"0.00E+00", 1, GRIDNOTE_EXPONENT, 2},
      {"##0.00E+00", 1, GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING, 2},
      {"0.00[E+00]", 1, GRIDNOTE_EXPWHENNEEDED, 2},
      {"00.0", 0, 0, 0},
      {"0#.0", 0, 0, 0},
      {"0.0.0", 0, 0, 0},
      {"#.#", 0, 0, 0},
      {"E+00", 0, 0, 0},
      {"0x", 0, 0, 0},
  };
  for (const Case& c : cases) {
    unsigned flags = 0;
    int decimals = 0;
    ASSERT_EQ(ParseNumberFormatText(c.text, &flags, &decimals), c.accepted) << c.text;
    if (!c.accepted) continue;
    EXPECT_EQ(NotationOfFormatFlags(flags), c.notation) << c.text;
    EXPECT_EQ(decimals, c.decimals) << c.text;
  }
  int date, time;
  FormatTextKind("m/d/yy h:mm", &date, &time);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(time, 7);
  FormatTextKind("mm", &date, &time);
  EXPECT_EQ(date, 0);
  EXPECT_EQ(time, -1);
  FormatTextKind("h:mm", &date, &time);
  EXPECT_EQ(date, -1);
  EXPECT_EQ(time, 0);
}

TEST_F(Worksheet, RangeFormatsThroughTheView) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  RECT r{0, 0, 2, 3};
  char text[64];
  view->GetRangeFormat(&r, text, sizeof text);
  EXPECT_STREQ(text, "0.000000");  // the grid's default: general notation, 6 decimals
  view->SetRangeFormat(&r, "General");
  view->GetRangeFormat(&r, text, sizeof text);
  EXPECT_STREQ(text, "0.00000000000000000000");
  view->SetRangeFormat(&r, "##0.000E+00");
  view->GetRangeFormat(&r, text, sizeof text);
  EXPECT_STREQ(text, "##0.000E+00");
  view->SetRangeFormat(&r, "m/d/yy h:mm");
  view->GetRangeFormat(&r, text, sizeof text);
  EXPECT_STREQ(text, "m/d/yy h:mm");
  GridStyle style;
  GridCellStyle(item->GetDataHandle(), 1, 1, &style);
  EXPECT_EQ(GridGetStyleField(&style, GRIDSTYLE_KIND, 0, nullptr), GRIDKIND_DATETIME);
  // A refused text changes nothing, and the selection is put back.
  RECT other{4, 4, 4, 4};
  view->SetSelection(&other);
  EXPECT_EQ(view->SetRangeFormat(&r, "00.0"), 1);
  view->GetRangeFormat(&r, text, sizeof text);
  EXPECT_STREQ(text, "m/d/yy h:mm");
  RECT sel;
  view->GetSelection(&sel);
  EXPECT_EQ(sel.left, 4);
  EXPECT_EQ(sel.bottom, 4);
}

// Cells inserted or deleted by a macro (through the view, not the grid's
// own command) move every cell below or right of them: the edits before
// cannot be undone at their old places any more. Nor can the layout be put
// back from before a region the macro protected or bordered.
TEST_F(Worksheet, CellsOrRegionsChangedByAMacroEndWhatUndoReaches) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  GRIDDATA data = item->GetDataHandle();
  const std::vector<double> v{1, 2, 3, 4};
  for (bool insert : {false, true}) {
    SCOPED_TRACE(insert ? "insert" : "delete");
    GridClearCells(data, 0, 0, 10);
    GridWriteNumbers(data, 0, 0, 4, v.data());
    GoTo(view, 0, 4);
    Type(view, "5");
    RECT row{0, 0, 0, 0};
    if (insert) view->InsertCells(&row, kInsertShiftDown);
    else view->DeleteCells(&row, kDeleteShiftUp);
    const std::vector<std::string> after = Dump(data);
    EXPECT_FALSE(GridCanUndo(view->GetGridWindow(), 0));
    view->OnEditUndo();
    EXPECT_EQ(Dump(data), after);
  }
  // A region a macro protects, or borders it draws, stay when an earlier
  // change of widths (which puts back the whole layout) would be undone.
  HWND grid = view->GetGridWindow();
  ASSERT_EQ(GridSetColumnWidth(grid, 20, 0, 0), GRID_OK);
  ASSERT_EQ(view->WriteProtectRegion(0, 0, 0, 3, TRUE), GRID_OK);
  ASSERT_EQ(view->SetRegionBorderThickness(1, 0, 1, 3, 3), GRID_OK);
  EXPECT_FALSE(GridCanUndo(grid, 0));
  view->OnEditUndo();
  EXPECT_TRUE(view->IsRegionWriteProtected(0, 0, 0, 3));
  EXPECT_EQ(view->GetColumnBorderThickness(1), 3);
  EXPECT_EQ(GridGetColumnWidth(grid, 0, 0), 20);
}

TEST_F(Worksheet, RecordedStatementsOfWorksheetCommands) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  CRecorder recorder;
  recorder.m_bRecording = 1;
  SetActiveRecorder(&recorder);
  view->OnInsertMode();
  view->OnInsertMode();
  view->OnEditUndo();
  view->OnEditRedo();
  view->ShowColumnStatistics();
  const std::string pdf = TmpPath("recorded.pdf");
  std::filesystem::remove(pdf);
  driver_.CommonDialog("print", {{"file", pdf}});
  driver_.Dialog("Print Worksheet").Check(GRIDDLG_PRINT_ALL, true).Press(IDOK);
  view->PrintItem(TRUE);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  SetActiveRecorder(nullptr);
  EXPECT_EQ(recorder.m_strText,
            "ActiveDocument.CurrentItem.InsertionMode = True\r\n"
            "ActiveDocument.CurrentItem.InsertionMode = False\r\n"
            "ActiveDocument.CurrentItem.Undo\r\n"
            "ActiveDocument.CurrentItem.Redo\r\n"
            "ActiveDocument.CurrentDataItem.ShowStatsWorksheet = True\r\n"
            "ActiveDocument.CurrentItem.Print\r\n");
}

TEST_F(Worksheet, APrintThatCannotStartSaysSo) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  const size_t boxes = driver_.boxes().size();
  driver_.CommonDialog("print", {{"file", TmpPath("no such folder") + "/sheet.pdf"}});
  driver_.Dialog("Print Worksheet").Check(GRIDDLG_PRINT_ALL, true).Press(IDOK);
  view->PrintItem(TRUE);
  ASSERT_EQ(driver_.boxes().size(), boxes + 1);
  EXPECT_NE(driver_.boxes().back().text.find("could not be printed"), std::string::npos);
}

TEST_F(Worksheet, DamagedContentsAreRefusedWithAMessage) {
  const std::string path = TmpPath("damaged.KNB");
  std::filesystem::remove(path);
  std::string name;
  {
    KNotebookDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    KDWDocItem* item = NewWorksheet(doc);
    ASSERT_TRUE(item);
    name = item->GetName();
    std::vector<double> v(1000, 3.0);
    GridWriteNumbers(item->GetDataHandle(), 0, 0, 1000, v.data());
    ASSERT_TRUE(doc.SaveAs(path.c_str()));
    // Cut the contents stream short inside the file.
    IStorage* sub = item->GetStorage();
    IStream* stream = nullptr;
    ASSERT_EQ(sub->OpenStream(reinterpret_cast<const OLECHAR*>(u"KNBContents"), nullptr,
                              STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &stream),
              S_OK);
    ULARGE_INTEGER size;
    size.QuadPart = 100;
    stream->SetSize(size);
    stream->Release();
    sub->Commit(STGC_DEFAULT);
    doc.GetRootStorage()->Commit(STGC_DEFAULT);
    doc.OnCloseDocument();
  }
  KNotebookDoc back;
  back.m_bAutoDelete = FALSE;
  ASSERT_TRUE(back.OnOpenDocument(path.c_str()));
  size_t boxes = driver_.boxes().size();
  EXPECT_EQ(back.OpenEntryItem(back.FindEntry(name)), nullptr);
  ASSERT_GT(driver_.boxes().size(), boxes);
  EXPECT_NE(driver_.boxes()[boxes].text.find(WksContentErrorText(WKS_E_TRUNCATED)), std::string::npos)
      << driver_.boxes()[boxes].text;
  EXPECT_TRUE(back.GetItems().empty());
  back.OnCloseDocument();
}

TEST_F(Worksheet, ColumnStatisticsWindowOpensOnceAndFollowsTheWorksheet) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  std::vector<double> v{1, 2, 3, 4};
  GridWriteNumbers(item->GetDataHandle(), 0, 0, 4, v.data());
  view->ShowColumnStatistics();
  ASSERT_TRUE(view->m_pColStatView);
  KColStatView* stats = view->m_pColStatView;
  view->ShowColumnStatistics();  // brought to the top, no second window
  EXPECT_EQ(view->m_pColStatView, stats);
  HWND sheet = stats->GetGridWindow();
  ASSERT_TRUE(StatsIsStatisticsSheet(sheet));
  GRIDDATA own = static_cast<GRIDDATA>(SendMessageA(sheet, GRID_MESSAGE, GRIDC_GETDATA, 0));
  double mean;
  GridReadNumbers(own, 0, STAT_MEAN, 1, &mean);
  EXPECT_EQ(mean, 2.5);
  // Typing into the worksheet shows in the statistics when they paint.
  UpdateWindow(sheet);
  GoTo(view, 0, 4);
  Type(view, "10");
  // Copied before they repaint, the statistics are those of the cells now.
  stats->OnEditCopy();
  EXPECT_STREQ(platform::GetClipboardText(), "5\r\n");  // the count, in the cell selected
  UpdateWindow(sheet);  // the change has made the statistics repaint
  GridReadNumbers(own, 0, STAT_MEAN, 1, &mean);
  EXPECT_EQ(mean, 4);
  InvalidateRect(sheet, nullptr, FALSE);
  std::string shot = TmpPath("stats.png");
  ASSERT_TRUE(platform::CaptureWindowPng(sheet, shot));
  GridReadNumbers(own, 0, STAT_MEAN, 1, &mean);
  EXPECT_EQ(mean, 4);
  // A column titled (or renamed) shows its title there too, also when only
  // the title changes and no cell does.
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 0, "Dose"), GRID_OK);
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 2, "Later"), GRID_OK);
  EXPECT_EQ(SheetTitle(sheet, 0), "Dose");
  EXPECT_EQ(SheetTitle(sheet, 2), "Later");
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 2, ""), GRID_OK);
  EXPECT_EQ(SheetTitle(sheet, 2), "");
  // Two titles swapped between paints.
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 1, "Rate"), GRID_OK);
  EXPECT_EQ(SheetTitle(sheet, 1), "Rate");
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 0, "Was"), GRID_OK);
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 1, "Dose"), GRID_OK);
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 0, "Rate"), GRID_OK);
  EXPECT_EQ(SheetTitle(sheet, 0), "Rate");
  EXPECT_EQ(SheetTitle(sheet, 1), "Dose");
  // Its cells take no typing.
  stats->SendMessage(WM_CHAR, '5', 0);
  stats->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(driver_.boxes().back().text, "This cell is protected.");
  stats->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  // Closing through File Close leaves the worksheet open.
  stats->OnFileClose();
  EXPECT_EQ(view->m_pColStatView, nullptr);
  EXPECT_TRUE(view->GetGridWindow());
  // Closing the worksheet closes its statistics window.
  view->ShowColumnStatistics();
  ASSERT_TRUE(view->m_pColStatView);
  sheet = view->m_pColStatView->GetGridWindow();
  HWND statsFrame = view->m_pColStatView->GetParentFrame()->m_hWnd;
  item->Close(FALSE);
  EXPECT_FALSE(IsWindow(sheet));
  EXPECT_FALSE(IsWindow(statsFrame));
}

// The first column's title shows also while the worksheet holds no cell.
TEST_F(Worksheet, ColumnStatisticsShowTheFirstTitleOfAnEmptyWorksheet) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 0, "Dose"), GRID_OK);
  view->ShowColumnStatistics();
  ASSERT_TRUE(view->m_pColStatView);
  HWND sheet = view->m_pColStatView->GetGridWindow();
  EXPECT_EQ(SheetTitle(sheet, 0), "Dose");
  ASSERT_EQ(GridSetColumnTitle(item->GetDataHandle(), 0, ""), GRID_OK);
  EXPECT_EQ(SheetTitle(sheet, 0), "");
}

// With every statistic hidden the sheet still shows the worksheet's titles,
// and it computes nothing again while nothing changes.
TEST_F(Worksheet, ColumnStatisticsWithEveryStatisticHiddenFollowTheTitles) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  GRIDDATA data = item->GetDataHandle();
  const std::vector<double> v{1, 2, 3};
  GridWriteNumbers(data, 0, 0, 3, v.data());
  ASSERT_EQ(GridSetColumnTitle(data, 0, "Dose"), GRID_OK);
  view->ShowColumnStatistics();
  ASSERT_TRUE(view->m_pColStatView);
  HWND sheet = view->m_pColStatView->GetGridWindow();
  EXPECT_EQ(SheetTitle(sheet, 0), "Dose");
  for (int s = 0; s < STATS_COUNT; ++s) ASSERT_EQ(StatsSetRow(sheet, s, STATS_HIDDEN, nullptr), 0);
  ASSERT_EQ(GridSetColumnTitle(data, 0, "Amount"), GRID_OK);
  ASSERT_EQ(GridSetColumnTitle(data, 1, "Response"), GRID_OK);
  EXPECT_EQ(SheetTitle(sheet, 0), "Amount");
  EXPECT_EQ(SheetTitle(sheet, 1), "Response");
  GRIDDATA own = static_cast<GRIDDATA>(SendMessageA(sheet, GRID_MESSAGE, GRIDC_GETDATA, 0));
  const DWORD filled = GridDataChangeCount(own);
  EXPECT_EQ(SheetTitle(sheet, 0), "Amount");
  EXPECT_EQ(GridDataChangeCount(own), filled);
}

// A wheel turn that reaches the view (it holds the focus once its frame is
// activated) scrolls its grid.
TEST_F(Worksheet, TheWheelOverTheViewScrollsTheGrid) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  HWND grid = view->GetGridWindow();
  ASSERT_TRUE(grid);
  view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), 0);
  UpdateWindow(grid);
  EXPECT_EQ(GetScrollPos(grid, SB_VERT), 6);
}

TEST_F(Worksheet, FormatCellsSetsStylesWidthsAndHeights) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  GRIDDATA data = item->GetDataHandle();
  std::vector<double> v(10, 2.0 / 3);
  for (LONG c = 0; c < 3; ++c) GridWriteNumbers(data, c, 0, 10, v.data());
  RECT sel{0, 0, 1, 4};
  view->SetSelection(&sel);
  // Data page: fixed with 3 decimals; the decimal list gets "9" from the
  // range's style after "6" when it opens again.
  driver_.Dialog().Set(1343, "Fixed Decimal").Set(1345, "3").Press(IDOK);
  view->OnFormatCells();
  GridStyle style;
  GridCellStyle(data, 1, 4, &style);
  EXPECT_EQ(style.notation, GRIDNOTE_FIXED);
  EXPECT_EQ(style.decimals, 3);
  GridCellStyle(data, 2, 0, &style);
  EXPECT_EQ(GridStyleMask(style) & GRIDSTYLE_NOTATION, 0u);
  char text[64];
  view->GetRangeFormat(&sel, text, sizeof text);
  EXPECT_STREQ(text, "0.000");
  char undo[128];
  GridGetUndoText(view->GetGridWindow(), undo, sizeof undo);
  EXPECT_STREQ(undo, "Formatting Cells");
  RECT nine{0, 0, 0, 0};
  view->SetRangeFormat(&nine, "0.000000000");
  view->SetSelection(&nine);
  std::vector<std::string> decimals;
  driver_.Dialog()
      .Call([&](HWND d) {
        HWND combo = FindControl(d, 1345);
        for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
          char item[16] = {};
          SendMessageA(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
          decimals.push_back(item);
        }
      })
      .Press(IDCANCEL);
  view->OnFormatCells();
  EXPECT_EQ(decimals, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "9"}));
  // Rows and Columns page: widths of the selected columns, heights of the rows.
  view->SetSelection(&sel);
  driver_.Dialog().Page(1).Set(1373, "24").Set(1374, "18").Press(IDOK);
  view->OnFormatCells();
  EXPECT_EQ(GridGetColumnWidth(view->GetGridWindow(), 0, 1), 24);
  EXPECT_EQ(GridGetRowHeight(view->GetGridWindow(), 0, 4), 18);
  EXPECT_EQ(GridGetColumnWidth(view->GetGridWindow(), 2, 2), 10);
  // Whole columns (a click on their header) take the height on the rows in
  // use, more rows than the grid sizes at once too, as one undo step.
  RECT column{2, 0, 2, GRID_MAX_ROWS - 1};
  view->SetSelection(&column);
  driver_.Dialog().Page(1).Set(1374, "24").Press(IDOK);
  view->OnFormatCells();
  EXPECT_EQ(GridGetRowHeight(view->GetGridWindow(), 0, 9), 24);
  const double far = 1;
  GridWriteNumbers(data, 0, 150000, 1, &far);
  view->SetSelection(&column);
  driver_.Dialog().Page(1).Set(1374, "30").Press(IDOK);
  view->OnFormatCells();
  for (LONG row : {0, 99999, 100000, 100001, 150000})
    EXPECT_EQ(GridGetRowHeight(view->GetGridWindow(), row, row), 30) << row;
  EXPECT_EQ(GridGetRowHeight(view->GetGridWindow(), 150001, 150001), 14);
  undo[0] = 0;
  GridGetUndoText(view->GetGridWindow(), undo, sizeof undo);
  EXPECT_STREQ(undo, "Formatting Cells");
  SendMessageA(view->GetGridWindow(), GRID_MESSAGE, GRIDC_UNDO, 1);
  EXPECT_EQ(GridGetRowHeight(view->GetGridWindow(), 0, 9), 24);
  for (LONG row : {10, 100001, 150000}) EXPECT_EQ(GridGetRowHeight(view->GetGridWindow(), row, row), 14) << row;
  // Columns of different widths show an empty width.
  RECT wide{1, 0, 2, 0};
  view->SetSelection(&wide);
  std::string shown = "?";
  driver_.Dialog()
      .Page(1)
      .Call([&](HWND d) {
        char t[16] = {};
        GetWindowTextA(FindControl(d, 1373), t, sizeof t);
        shown = t;
      })
      .Press(IDCANCEL);
  view->OnFormatCells();
  EXPECT_EQ(shown, "");
}

TEST_F(Worksheet, FormatCellsShowsTheDecimalsItApplies) {
  // A notation chosen alone leaves cells with the worksheet's default
  // decimals: the page shows that number, whatever the default is.
  for (int defaultDecimals : {6, 2}) {
    KDWDocItem* item = OpenWorksheet();
    ASSERT_TRUE(item);
    KDWItemView* view = item->GetWorksheetView();
    HWND grid = view->GetGridWindow();
    SendMessageA(grid, GRID_MESSAGE, GRIDC_SETDEFFORMAT, (GRIDNOTE_GENERAL << 16) | defaultDecimals);
    GRIDDATA data = item->GetDataHandle();
    double v = 2.0 / 3;
    GridWriteNumbers(data, 0, 0, 1, &v);
    RECT sel{0, 0, 0, 0};
    view->SetSelection(&sel);
    std::string shown;
    driver_.Dialog()
        .Call([&](HWND d) {
          char t[16] = {};
          GetWindowTextA(FindControl(d, 1345), t, sizeof t);
          shown = t;
        })
        .Set(1343, "Fixed Decimal")
        .Press(IDOK);
    view->OnFormatCells();
    GridStyle style;
    GridCellStyle(data, 0, 0, &style);
    EXPECT_EQ(style.notation, GRIDNOTE_FIXED);
    LONG applied = (GridStyleMask(style) & GRIDSTYLE_DECIMALS)
                       ? style.decimals
                       : static_cast<short>(LOWORD(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDEFFORMAT, 0)));
    EXPECT_EQ(shown, std::to_string(defaultDecimals));
    EXPECT_EQ(applied, defaultDecimals);
    doc_->OnCloseDocument();
    doc_.reset();
  }
}

// Cells given the "General" format (a macro's SetRangeFormat) have no
// decimal places of their own: the page shows the worksheet's and OK works
// without touching them.
TEST_F(Worksheet, FormatCellsOverGeneralCellsClosesWithOk) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  double v = 2.0 / 3;
  GridWriteNumbers(item->GetDataHandle(), 0, 0, 1, &v);
  RECT cell{0, 0, 0, 0};
  ASSERT_EQ(view->SetRangeFormat(&cell, "General"), 1);
  view->SetSelection(&cell);
  std::string decimals;
  driver_.Dialog()
      .Call([&](HWND d) {
        char t[16] = {};
        GetWindowTextA(FindControl(d, 1345), t, sizeof t);
        decimals = t;
      })
      .Page(1)
      .Set(1373, "18")
      .Press(IDOK);
  view->OnFormatCells();
  EXPECT_EQ(decimals, "6");
  EXPECT_EQ(GridGetColumnWidth(view->GetGridWindow(), 0, 0), 18);
}

// "Display as" shows the notation the cells show: the worksheet's default
// for cells without one of their own, none for cells that differ.
TEST_F(Worksheet, FormatCellsShowsTheNotationInUse) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  HWND grid = view->GetGridWindow();
  std::vector<double> v(3, 1.5);
  for (LONG c = 0; c < 2; ++c) GridWriteNumbers(item->GetDataHandle(), c, 0, 3, v.data());
  auto shown = [&](RECT sel) {
    view->SetSelection(&sel);
    std::string text = "?";
    driver_.Dialog()
        .Call([&](HWND d) {
          HWND combo = FindControl(d, 1343);
          const auto at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
          char entry[64] = {};
          if (at >= 0) SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry));
          text = entry;
        })
        .Press(IDCANCEL);
    view->OnFormatCells();
    return text;
  };
  const RECT first{0, 0, 0, 2}, both{0, 0, 1, 2};
  EXPECT_EQ(shown(first), "General");
  SendMessageA(grid, GRID_MESSAGE, GRIDC_SETDEFFORMAT, MAKELPARAM(4, GRIDNOTE_EXPWHENNEEDED));
  EXPECT_EQ(shown(first), "E Notation When Needed");
  view->SetRangeFormat(&first, "0.000");
  EXPECT_EQ(shown(first), "Fixed Decimal");
  EXPECT_EQ(shown(both), "");
}

// One Format Cells is one undo step, whichever pages it changed: Undo takes
// back the notation and the width together, Redo puts both back.
TEST_F(Worksheet, FormatCellsIsUndoneAsOneStep) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  HWND grid = view->GetGridWindow();
  GRIDDATA data = item->GetDataHandle();
  std::vector<double> v(5, 2.0 / 3);
  GridWriteNumbers(data, 0, 0, 5, v.data());
  RECT sel{0, 0, 0, 4};
  view->SetSelection(&sel);
  driver_.Dialog().Set(1343, "Fixed Decimal").Set(1345, "3").Page(1).Set(1373, "24").Press(IDOK);
  view->OnFormatCells();
  auto notation = [&] {
    GridStyle style;
    GridCellStyle(data, 0, 2, &style);
    return (GridStyleMask(style) & GRIDSTYLE_NOTATION) ? style.notation : 0;
  };
  ASSERT_EQ(notation(), GRIDNOTE_FIXED);
  ASSERT_EQ(GridGetColumnWidth(grid, 0, 0), 24);
  char undo[64] = {};
  GridGetUndoText(grid, undo, sizeof undo);
  EXPECT_STREQ(undo, "Formatting Cells");
  // The Edit menu says what Undo and Redo do, naming the step.
  struct MenuText : CCmdUI {
    void Enable(BOOL) override {}
    void SetText(LPCSTR t) override { text = t; }
    std::string text;
  } menu;
  view->OnUpdateEditUndo(&menu);
  EXPECT_EQ(menu.text, "Undo Formatting Cells\tCtrl+Z");
  view->OnEditUndo();
  EXPECT_EQ(notation(), 0);
  EXPECT_EQ(GridGetColumnWidth(grid, 0, 0), 10);
  view->OnUpdateEditRedo(&menu);
  EXPECT_EQ(menu.text, "Redo Formatting Cells\tCtrl+Y");
  view->OnEditRedo();
  EXPECT_EQ(notation(), GRIDNOTE_FIXED);
  EXPECT_EQ(GridGetColumnWidth(grid, 0, 0), 24);
  // Nothing left to redo: the item says plain "Redo", not the step of before.
  view->OnUpdateEditRedo(&menu);
  EXPECT_EQ(menu.text, "Redo\tCtrl+Y");
  // The step's text went with it: typing next is undone under its own.
  GoTo(view, 1, 0);
  Type(view, "7");
  GridGetUndoText(grid, undo, sizeof undo);
  EXPECT_STRNE(undo, "Formatting Cells");
}

// Pictures differ by case and by their end (MM months, mm minutes; M/d/yy
// beside M/d/yyyy): the page shows the cells' own pictures, not a listed
// one that starts alike or differs in case.
TEST_F(Worksheet, FormatCellsShowsTheCellsOwnDateAndTimePictures) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  GoTo(view, 0, 0);
  Type(view, "12/25/1999 13:45");
  const struct {
    const char *date, *time;
  } cases[] = {{"M/d/yy", "HH:mm:ss"}, {"MM/dd/yy", "H:mm:ss"}, {"yy/mm/dd", "HH:mm"}};
  for (const auto& c : cases) {
    GridStyle style;
    GridCreateStyle(&style, -1, -1);
    GridSetStyleField(&style, GRIDSTYLE_DATEPICTURE, 0, c.date);
    GridSetStyleField(&style, GRIDSTYLE_TIMEPICTURE, 0, c.time);
    RECT cell{0, 0, 0, 0};
    ASSERT_EQ(GridApplyStyle(item->GetDataHandle(), &style, &cell), GRID_OK);
    view->SetSelection(&cell);
    std::string date, time, sample;
    driver_.Dialog()
        .Call([&](HWND d) {
          char t[128] = {};
          GetWindowTextA(FindControl(d, 1354), t, sizeof t);
          date = t;
          GetWindowTextA(FindControl(d, 1356), t, sizeof t);
          time = t;
        })
        .Press(IDCANCEL);
    view->OnFormatCells();
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
  }
}

TEST_F(Worksheet, PreferencesGoIntoNewGridsAndBack) {
  WriteIniInt("DataWorksheet", "ColumnWidth", 16, 0);
  WriteIniInt("DataWorksheet", "DecimalPlaces", 3, 0);
  WriteIniInt("DataWorksheet", "Notation", 3, 0);
  WriteIniString("DataWorksheet", "DataGridColor", "0x00ff0000");
  WriteIniString("DataWorksheet", "DateFormat", "yyyy-MM-dd");
  // Statistics rows: Stat0 and Stat1 are read; reading stops at the missing Stat2.
  WriteIniInt("ColumnStats", "Stat0", 5, 1);
  WriteIniInt("ColumnStats", "Stat1", -2, 1);
  WriteIniInt("ColumnStats", "Stat3", 0, 1);
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  HWND grid = item->GetGridWindow();
  EXPECT_EQ(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDEFWIDTH, 0), 16);
  EXPECT_EQ(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDEFFORMAT, 0), (3 << 16) | 3);
  EXPECT_EQ(SendMessageA(grid, GRID_MESSAGE, GRIDC_GETLINECOLOR, 0), 0xff0000);
  char picture[80];
  SendMessageA(grid, GRID_MESSAGE, GRIDC_GETDATEPICTURE, reinterpret_cast<LPARAM>(picture));
  EXPECT_STREQ(picture, "yyyy-MM-dd");
  item->GetWorksheetView()->ShowColumnStatistics();
  HWND sheet = item->GetWorksheetView()->m_pColStatView->GetGridWindow();
  LONG position = 0;
  StatsGetRow(sheet, 0, &position, nullptr, 0);
  EXPECT_EQ(position, 5);
  StatsGetRow(sheet, 1, &position, nullptr, 0);
  EXPECT_EQ(position, STATS_HIDDEN);
  StatsGetRow(sheet, 3, &position, nullptr, 0);
  EXPECT_EQ(position, 3);  // past the missing key: untouched
  // Storing writes the grid's settings back.
  SendMessageA(grid, GRID_MESSAGE, GRIDC_SETDEFHEIGHT, 20);
  KDWItemView::WriteWorksheetPreferences(grid);
  EXPECT_EQ(GetIniInt("DataWorksheet", "RowHeight", 0), 20);
  char color[32];
  GetIniString("DataWorksheet", "DataGridColor", "", color, sizeof color);
  EXPECT_STREQ(color, "0x00ff0000");
}

// A graph guru whose graph building throws.
class ThrowingGuru : public NullGuru {};
class ThrowingView : public KDWItemView {
 public:
  int CreateGuruGraph() override { throw std::runtime_error("no graph"); }
};

TEST_F(Worksheet, DataViewReadsColumnsAndEndsGurus) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  std::vector<double> v{1, 2, 3};
  GridWriteNumbers(item->GetDataHandle(), 0, 0, 3, v.data());
  LONG count = -1;
  KCellValue* cells = view->ReadColumnCells(0, 1, 100, &count);  // cut at the column's end
  ASSERT_TRUE(cells);
  EXPECT_EQ(count, 2);
  delete[] cells;
  KCellValue seven;
  seven.SetNumber(7);
  EXPECT_EQ(view->WriteColumnCells(&seven, 1, 1, 0), 1);
  EXPECT_EQ(GridGetColumnLength(item->GetDataHandle(), 1), 1);
  EXPECT_EQ(view->SendMessage(WM_KR_GURU_REMOVE_COLUMN, 0, 0), 1);  // no wizard: nothing, 1
  // A graph guru whose graph throws is still ended.
  ThrowingView thrower;
  gColumnGuru = new ThrowingGuru;
  EXPECT_THROW(thrower.OnGuruFinished(0, 0), std::runtime_error);
  EXPECT_EQ(gColumnGuru, nullptr);
  EXPECT_EQ(gColumnWizard, nullptr);
}

TEST_F(Worksheet, PicturesOfAWorksheetAndItsStatistics) {
  KDWDocItem* item = OpenWorksheet();
  ASSERT_TRUE(item);
  KDWItemView* view = item->GetWorksheetView();
  CFrameWnd* frame = view->GetParentFrame();
  frame->MoveWindow(0, 0, 420, 220);
  view->MoveWindow(0, 0, 400, 200);
  GRIDDATA data = item->GetDataHandle();
  GridSetColumnTitle(data, 0, "Dose");
  GridSetColumnTitle(data, 1, "Response");
  const char* entries[][3] = {{"0.5", "12.25", "1/15/2001"}, {"1", "14.5", "2/1/2001"}, {"2", "--", "3/1/2001"},
                              {"4", "20.125", "text here"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) {
      GoTo(view, c, r);
      Type(view, entries[r][c], VK_TAB);
    }
  RECT dates{2, 0, 2, 3};
  view->SetRangeFormat(&dates, "MMM d, yyyy");
  // Wide enough for the dates; one with its time shows "#" marks, not a
  // date cut short.
  GridSetColumnWidth(view->GetGridWindow(), 11, 2, 2);
  RECT withTime{2, 1, 2, 1};
  view->SetRangeFormat(&withTime, "MMM d, yyyy h:mm");
  RECT sel{0, 1, 1, 2};
  view->SetSelection(&sel);
  grid_test::CheckPicture(view->GetGridWindow(), "tests/worksheet/pictures/worksheet_view.png");
  view->ShowColumnStatistics();
  ASSERT_TRUE(view->m_pColStatView);
  HWND sheet = view->m_pColStatView->GetGridWindow();
  MoveWindow(sheet, 0, 0, 300, 260, FALSE);
  grid_test::CheckPicture(sheet, "tests/worksheet/pictures/column_statistics.png");
}

// Closed without saving, a worksheet opens again as it was last saved, or
// empty when it never was, in a new notebook as in one read from a file.
TEST_F(Worksheet, ClosedWithoutSavingOpensAgainAsLastSaved) {
  const std::string path = TmpPath("unsaved.KNB");
  std::filesystem::remove(path);
  KNotebookDoc doc;
  doc.m_bAutoDelete = FALSE;
  ASSERT_TRUE(doc.OnNewDocument());
  KDWDocItem* fresh = NewWorksheet(doc);
  ASSERT_TRUE(fresh);
  const std::string freshName = fresh->GetName();
  const double one = 1, two = 2;
  GridWriteNumbers(fresh->GetDataHandle(), 0, 0, 1, &one);
  fresh->Close(FALSE);
  auto* again = dynamic_cast<KDWDocItem*>(doc.OpenEntryItem(doc.FindEntry(freshName)));
  ASSERT_TRUE(again) << (driver_.boxes().empty() ? "" : driver_.boxes().back().text);
  EXPECT_TRUE(Dump(again->GetDataHandle()).empty());
  GridWriteNumbers(again->GetDataHandle(), 0, 0, 1, &one);
  ASSERT_TRUE(doc.SaveAs(path.c_str()));
  GridWriteNumbers(again->GetDataHandle(), 0, 0, 1, &two);
  again->Close(FALSE);
  auto* third = dynamic_cast<KDWDocItem*>(doc.OpenEntryItem(doc.FindEntry(freshName)));
  ASSERT_TRUE(third) << (driver_.boxes().empty() ? "" : driver_.boxes().back().text);
  double back = 0;
  GridReadNumbers(third->GetDataHandle(), 0, 0, 1, &back);
  EXPECT_EQ(back, 1);
  // One never written is kept so in the file and opens empty from it.
  KDWDocItem* unsaved = NewWorksheet(doc);
  ASSERT_TRUE(unsaved);
  const std::string unsavedName = unsaved->GetName();
  GridWriteNumbers(unsaved->GetDataHandle(), 0, 0, 1, &two);
  unsaved->Close(FALSE);
  ASSERT_TRUE(doc.SaveAs(path.c_str()));
  doc.OnCloseDocument();
  KNotebookDoc read;
  read.m_bAutoDelete = FALSE;
  ASSERT_TRUE(read.OnOpenDocument(path.c_str()));
  auto* empty = dynamic_cast<KDWDocItem*>(read.OpenEntryItem(read.FindEntry(unsavedName)));
  ASSERT_TRUE(empty) << (driver_.boxes().empty() ? "" : driver_.boxes().back().text);
  EXPECT_TRUE(Dump(empty->GetDataHandle()).empty());
  read.OnCloseDocument();
}

}  // namespace
