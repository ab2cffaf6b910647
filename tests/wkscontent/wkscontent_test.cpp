/*
 * Checks that worksheet contents survive being written to a stream and read back, in the current
 * and older layouts, and that damaged streams are refused whole. The fixture holds a source grid,
 * a target grid and a scratch compound file. Save writes the source to a stream and returns its
 * bytes, and Load reads that same stream into the target, so Load needs a Save before it. Other
 * tests skip the storage and hand byte vectors (patched, built by hand or taken from sample files)
 * to WksReadContentsBytes. The selected layout persists between calls, so Save restores the
 * previous one and TearDown resets it.
 */
#include "engines/wkscontent/wkscontent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engines/grid/gridwnd.h"

namespace {

// A worksheet and a scratch compound file whose stream holds the contents.
class WksContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GridStart(nullptr));
    // A null name asks for a temporary file, and STGM_DELETEONRELEASE removes it at the last
    // Release, so the Release in TearDown is also the cleanup.
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE,
                               0, &root),
              S_OK);
    source = GridCreateData();
    target = GridCreateData();
  }
  void TearDown() override {
    GridReleaseData(source, nullptr);
    GridReleaseData(target, nullptr);
    root->Release();
    // The selection outlives the fixture. Without this reset, a layout left behind by one test
    // would change what the next one writes.
    WksSelectLayout(WKS_LAYOUT_CURRENT);
  }

  // Writes `source` in the given layout; the stream's bytes.
  std::vector<unsigned char> Save(DWORD layout) {
    IStream* s = nullptr;
    // STGM_CREATE replaces a stream of the same name, so one test can call Save several times and
    // Load sees only the latest contents.
    EXPECT_EQ(root->CreateStream(u"KNBContents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
    DWORD previous = WksSelectLayout(layout);
    EXPECT_EQ(WksWriteContents(nullptr, nullptr, source, 0, 0, 0, 0, "Data 1", root, s, 0, "", 5, 1415), WKS_OK);
    // WksSelectLayout returns the code it replaces, so this call both restores the earlier layout
    // and shows that the write left the selection alone.
    EXPECT_EQ(WksSelectLayout(previous), layout);
    LARGE_INTEGER zero{};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::vector<unsigned char> bytes(1 << 16);
    std::vector<unsigned char> all;
    ULONG got = 0;
    // Reads 64 KiB blocks until one comes back short. A stream whose size is an exact multiple of
    // 65536 takes one more read, which gets 0 bytes and ends the loop.
    do {
      s->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
      all.insert(all.end(), bytes.begin(), bytes.begin() + got);
    } while (got == bytes.size());
    s->Release();
    return all;
  }
  // Reads the stream as the item does.
  LONG Load() {
    // The stream is opened for exclusive use, so Save must have released its own pointer first.
    // The read status is returned, not asserted, so that the caller decides which result it
    // expects.
    IStream* s = nullptr;
    EXPECT_EQ(root->OpenStream(u"KNBContents", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &s), S_OK);
    LONG status = WksReadContents(nullptr, nullptr, target, 0, 0, "Data 1", root, s, "", 5, 1417);
    s->Release();
    return status;
  }

  // GRID_WRITE_COPY leaves the caller owning the heap text in `c`: Fill frees its text cells right
  // after putting them.
  void Put(GRIDDATA data, LONG column, LONG row, const GridCell& c) {
    ASSERT_EQ(GridWriteCells(data, &c, column, row, 1, GRID_WRITE_COPY), GRID_OK);
  }
  // A short text lies inside the cell and its type byte is its length, so "short" has type 5 and
  // an empty text type 0. A longer one goes to the grid heap, with a size that counts the
  // terminator. The caller frees the result with GridCellFreeText.
  static GridCell Text(const char* text) {
    GridCell c{};
    size_t n = std::strlen(text);
    if (n <= GRIDCELL_MAXINLINE) {
      std::memcpy(c.bytes, text, n);
      c.bytes[GRIDCELL_OFS_TYPE] = static_cast<BYTE>(n);
      return c;
    }
    void* p = GridHeapAlloc(n + 1);
    std::memcpy(p, text, n + 1);
    GridCellSetPointer(c, p);
    GridCellSetTextSize(c, static_cast<DWORD>(n + 1));
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_HEAPTEXT;
    return c;
  }
  // Wide text goes to the heap whatever its length. The size is in bytes and includes the two-byte
  // terminator: seven UTF-16 units make (7 + 1) * 2 = 16.
  static GridCell Wide(const std::u16string& text) {
    GridCell c{};
    size_t size = (text.size() + 1) * 2;
    void* p = GridHeapAlloc(size);
    std::memcpy(p, text.c_str(), size);
    GridCellSetPointer(c, p);
    GridCellSetTextSize(c, static_cast<DWORD>(size));
    GridCellSetFlags(c, GRIDTEXT_WIDE);
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_HEAPTEXT;
    return c;
  }
  // A cell's bytes with a heap text's bytes in place of its pointer.
  static std::string Image(GRIDDATA data, LONG column, LONG row) {
    GridCell c{};
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    EXPECT_EQ(GridReadCells(data, &c, column, row, 1, 0), GRID_OK);
    std::string image;
    // Two grids hold equal texts at different addresses, so comparing raw cells would fail for
    // heap text. The image holds the wide flag and the text bytes instead, and those bytes include
    // the terminator.
    if (GridCellType(c) == GRIDCELL_HEAPTEXT) {
      image = "text:" + std::to_string(GridCellFlags(c) & GRIDTEXT_WIDE) + ":" +
              std::string(static_cast<const char*>(GridCellTextData(c)), GridCellTextSize(c));
    } else {
      image.assign(reinterpret_cast<const char*>(c.bytes), sizeof c.bytes);
    }
    // The read hands out a text of its own, which has to be freed here; the grid keeps its copy.
    GridCellFreeText(c);
    return image;
  }
  void Fill() {
    ASSERT_EQ(GridSetDataTitle(source, "Sheet title"), GRID_OK);
    ASSERT_EQ(GridSetColumnTitle(source, 0, "Time"), GRID_OK);
    ASSERT_EQ(GridSetColumnTitle(source, 20000, "Far"), GRID_OK);
    ASSERT_EQ(GridSetRowTitle(source, 3, "Row four"), GRID_OK);
    // Values whose bits are easily lost: the sign of zero, the smallest denormal, both infinities
    // and two NaNs with particular payloads. Image compares bytes because == would take -0.0 for
    // 0.0 and find a NaN unequal to itself.
    const double numbers[] = {1.5, -0.0, std::numeric_limits<double>::denorm_min(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::bit_cast<double>(~uint64_t{0}), std::bit_cast<double>(0x7FF8000000000123ull),
                              1e308};
    ASSERT_EQ(GridWriteNumbers(source, 0, 0, 8, numbers), GRID_OK);
    GridCell date{}, serialDate{}, integer{};
    double serial = 2459580.75;
    ASSERT_EQ(GridSerialToDate(&date, &serial), GRID_OK);
    Put(source, 1, 0, date);
    // A plain number carrying a date mark, unlike the cell above made by GridSerialToDate: here
    // the mark byte has to survive along with the value.
    serialDate = GridCellOfNumber(44562.5);
    serialDate.bytes[GRIDCELL_OFS_MARK] = GRIDMARK_DATE;
    Put(source, 1, 1, serialDate);
    integer.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_LONG;
    int32_t i = -123456;
    std::memcpy(integer.bytes, &i, 4);
    Put(source, 1, 2, integer);
    GridCell texts[] = {Text(""), Text("short"), Text("a text longer than fifteen bytes"),
                        Wide(u"Wide \u00e9\u4e2d")};
    // The texts take rows 4 to 7. Row 3 stays unwritten, which leaves a small gap inside the
    // column as well as the large one below.
    for (int k = 0; k < 4; ++k) {
      Put(source, 1, 4 + k, texts[k]);
      GridCellFreeText(texts[k]);
    }
    // After a large empty gap, and far out.
    double far = 42;
    ASSERT_EQ(GridWriteNumbers(source, 1, 1000000, 1, &far), GRID_OK);
    ASSERT_EQ(GridWriteNumbers(source, 20000, 70000, 1, &far), GRID_OK);
  }

  IStorage* root = nullptr;
  GRIDDATA source = 0, target = 0;
};

TEST_F(WksContentTest, EveryCellAndTitleComesBackBitForBit) {
  Fill();
  std::vector<unsigned char> bytes = Save(WKS_LAYOUT_CURRENT);
  EXPECT_LT(bytes.size(), 1000u);  // the gaps cost nothing
  ASSERT_EQ(Load(), WKS_OK);
  // The rows include unwritten ones beside the values (3 in column 1, 8 and 999999) and rows past
  // a column's end, so a value shifted by one row or an invented cell shows up too.
  for (LONG column : {0, 1, 20000})
    for (LONG row : {0, 1, 2, 3, 4, 5, 6, 7, 8, 999999, 1000000, 70000})
      EXPECT_EQ(Image(target, column, row), Image(source, column, row)) << column << "," << row;
  EXPECT_STREQ(GridGetDataTitle(target), "Sheet title");
  char title[GRID_TITLE_CHARS];
  ASSERT_TRUE(GridGetColumnTitle(target, 20000, title));
  EXPECT_STREQ(title, "Far");
  ASSERT_TRUE(GridGetRowTitle(target, 3, title));
  EXPECT_STREQ(title, "Row four");
  LONG c = 0, r = 0, sc = 0, sr = 0;
  // Equal extents show that the reader adds no rows or columns beyond those of the source.
  GridGetDataExtent(target, &c, &r);
  GridGetDataExtent(source, &sc, &sr);
  EXPECT_EQ(c, sc);
  EXPECT_EQ(r, sr);
}

TEST_F(WksContentTest, OlderLayoutsKeepWhatTheyCanHold) {
  Fill();
  struct {
    DWORD layout;
    bool keepsFar, keepsWide;
  } cases[] = {{WKS_LAYOUT_50000, true, true}, {WKS_LAYOUT_40000, false, false}, {WKS_LAYOUT_30000, false, false}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.layout);
    // Each layout gets a fresh target; otherwise far cells read in the 50000 round could still be
    // there when the older layouts are checked.
    GridReleaseData(target, nullptr);
    target = GridCreateData();
    Save(c.layout);
    ASSERT_EQ(Load(), WKS_OK);
    // Row 6 is the NaN with payload 0x123, which every layout has to keep bit for bit.
    EXPECT_EQ(Image(target, 0, 6), Image(source, 0, 6));
    // A length is the last filled row plus one: 1000000 + 1 with the far value, or 7 + 1 when only
    // the last text remains.
    EXPECT_EQ(GridGetColumnLength(target, 1), c.keepsFar ? 1000001 : 8);
    EXPECT_EQ(GridGetColumnLength(target, 20000), c.keepsFar ? 70001 : 0);
    char title[GRID_TITLE_CHARS];
    EXPECT_EQ(GridGetColumnTitle(target, 20000, title) != 0, c.keepsFar);
    // Layouts without wide text store it as UTF-8 with the wide flag cleared: U+00E9 becomes c3 a9
    // and U+4E2D becomes e4 b8 ad. The appended zero is the terminator that Image includes.
    if (c.keepsWide)
      EXPECT_EQ(Image(target, 1, 7), Image(source, 1, 7));
    else
      EXPECT_EQ(Image(target, 1, 7), std::string("text:0:Wide \xc3\xa9\xe4\xb8\xad") + '\0');
  }
}

// A worksheet is titled with its notebook's path and its name, which can be
// longer than a stored title: the title is cut (never inside a character)
// and the worksheet reads back.
TEST_F(WksContentTest, ALongSheetTitleIsCutAndReadsBack) {
  // "/home/", 247 letters and "/" make 6 + 247 + 1 = 254 bytes, so the first é fills bytes 254 and
  // 255. Cutting after 255 bytes would split it, so 254 bytes are expected back.
  std::string title = "/home/" + std::string(247, 'd') + "/\xC3\xA9t\xC3\xA9.KNB-Data 1";  // the cut falls in "é"
  ASSERT_EQ(GridSetDataTitle(source, title.c_str()), GRID_OK);
  double v = 1;
  ASSERT_EQ(GridWriteNumbers(source, 0, 0, 1, &v), GRID_OK);
  Save(WKS_LAYOUT_CURRENT);
  ASSERT_EQ(Load(), WKS_OK);
  EXPECT_EQ(std::string(GridGetDataTitle(target)), title.substr(0, 254));
  EXPECT_EQ(Image(target, 0, 0), Image(source, 0, 0));
}

// Earlier builds stored a long sheet title uncut: the worksheet reads, with
// its title cut between characters.
TEST_F(WksContentTest, AnUncutLongSheetTitleReadsCut) {
  double v = 1;
  ASSERT_EQ(GridWriteNumbers(source, 0, 0, 1, &v), GRID_OK);
  std::vector<unsigned char> bytes = Save(WKS_LAYOUT_CURRENT);  // no title record
  const std::string title = "/home/" + std::string(247, 'd') + "/\xC3\xA9t\xC3\xA9.KNB-Data 1";
  // A record is a 32-bit tag, a 32-bit length that leaves out these eight bytes, and then the
  // payload. This one has tag 1, the sheet title, and goes right behind the 16-byte header, where
  // Save would have put it.
  std::vector<unsigned char> record(8);
  const uint32_t head[] = {1, static_cast<uint32_t>(title.size())};
  std::memcpy(record.data(), head, 8);
  record.insert(record.end(), title.begin(), title.end());
  bytes.insert(bytes.begin() + 16, record.begin(), record.end());
  ASSERT_EQ(WksReadContentsBytes(target, bytes.data(), bytes.size()), WKS_OK);
  EXPECT_EQ(std::string(GridGetDataTitle(target)), title.substr(0, 254));
  EXPECT_EQ(Image(target, 0, 0), Image(source, 0, 0));
}

TEST_F(WksContentTest, MillionNumbersGoAsOneBlock) {
  constexpr LONG kCount = 1000000;
  std::vector<double> values(kCount);
  for (LONG i = 0; i < kCount; ++i) values[i] = 1e9 + i * 0.001;
  ASSERT_EQ(GridWriteNumbers(source, 3, 0, kCount, values.data()), GRID_OK);
  std::vector<unsigned char> bytes = Save(WKS_LAYOUT_CURRENT);
  // The raw numbers take 8,000,000 bytes and the limit is 8,800,000, which leaves under one byte
  // of overhead per number. A record head of eight bytes for each cell would double the size and
  // fail here.
  EXPECT_LE(bytes.size(), static_cast<size_t>(1.1 * 8 * kCount));
  ASSERT_EQ(Load(), WKS_OK);
  std::vector<double> back(kCount);
  ASSERT_EQ(GridReadNumbers(target, 3, 0, kCount, back.data()), GRID_OK);
  EXPECT_EQ(std::memcmp(back.data(), values.data(), kCount * 8), 0);
}

// Damaged streams: each gives its error and leaves the worksheet as it was.
TEST_F(WksContentTest, DamagedStreamsChangeNothing) {
  Fill();
  std::vector<unsigned char> good = Save(WKS_LAYOUT_CURRENT);
  double kept = 7;
  // One known cell and the memory figure form the baseline: the cell shows whether a failed read
  // altered the contents, the figure whether it left anything allocated.
  ASSERT_EQ(GridWriteNumbers(target, 5, 5, 1, &kept), GRID_OK);
  const std::string before = Image(target, 5, 5);
  const size_t memory = GridGetMemoryUsage(target);

  // Copies the good stream and overwrites four bytes. Offset 4 holds the layout code, 16 the first
  // record's tag, 20 its length and 24 the start of its payload.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<unsigned char> b = good;
    std::memcpy(b.data() + at, &value, 4);
    return b;
  };
  // The first record after the 16-byte header is the sheet title (tag 1).
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    LONG status;
  } cases[] = {
      {"empty", {}, WKS_E_NOTCONTENTS},
      {"other stream", std::vector<unsigned char>(good.size(), 'x'), WKS_E_NOTCONTENTS},
      {"unknown layout", patched(4, 0x90000), WKS_E_NOTCONTENTS},
      {"header only", std::vector<unsigned char>(good.begin(), good.begin() + 16), WKS_E_TRUNCATED},
      {"cut in the middle", std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2), WKS_E_TRUNCATED},
      {"cut before the end record", std::vector<unsigned char>(good.begin(), good.end() - 8), WKS_E_TRUNCATED},
      {"length past the end", patched(20, 0x7FFFFFF0), WKS_E_TRUNCATED},
      {"unknown early tag", patched(16, 9), WKS_E_DAMAGED},
      {"title with a zero", patched(24, 0), WKS_E_DAMAGED},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WksReadContentsBytes(target, c.bytes.data(), c.bytes.size()), c.status) << c.what;
    EXPECT_EQ(Image(target, 5, 5), before) << c.what;
    EXPECT_EQ(GridGetMemoryUsage(target), memory) << c.what;
    // The title is the first record, so a reader that applied records as it met them would have
    // set it before reaching a later fault. A null title counts as empty.
    LPCSTR title = GridGetDataTitle(target);
    EXPECT_STREQ(title ? title : "", "") << c.what;
  }

  // A numbers record whose rows run past 32 M.
  std::vector<unsigned char> big(good.begin(), good.begin() + 16);
  auto add32 = [&](uint32_t v) { big.insert(big.end(), reinterpret_cast<unsigned char*>(&v), reinterpret_cast<unsigned char*>(&v) + 4); };
  // The payload gives column 0 and the last allowed row, then 16 bytes, room for two 8-byte
  // numbers. The second would fall one row past the limit.
  add32(4), add32(24), add32(0), add32(GRID_MAX_ROWS - 1), add32(0), add32(0), add32(0), add32(0), add32(0), add32(0);
  add32(0), add32(0);
  EXPECT_EQ(WksReadContentsBytes(target, big.data(), big.size()), WKS_E_TOOBIG);
  // A cells record claiming more cells than its length holds.
  big.resize(16);
  // Of the 28 payload bytes, column, row and count take 12, leaving 16 for the 1000 cells claimed.
  // The count has to be checked against the length before cells are read.
  add32(5), add32(28), add32(0), add32(0), add32(1000), add32(0), add32(0), add32(0), add32(0);
  add32(0), add32(0);
  EXPECT_EQ(WksReadContentsBytes(target, big.data(), big.size()), WKS_E_DAMAGED);
  EXPECT_EQ(Image(target, 5, 5), before);
  EXPECT_EQ(WksReadContentsBytes(0, good.data(), good.size()), WKS_E_NODATA);
  EXPECT_NE(std::string(WksContentErrorText(WKS_E_TRUNCATED)), "");
}

TEST(WksContentLayout, SelectionIsKeptAndUnknownCodesRefused) {
  EXPECT_EQ(WksSelectLayout(WKS_LAYOUT_40000), WKS_LAYOUT_CURRENT);
  // An unknown code is accepted by the selection itself and refused only by the write, with
  // WKS_E_BADARG. The calls depend on their order, as each return value is the code set by the
  // call before.
  EXPECT_EQ(WksSelectLayout(0x12345), WKS_LAYOUT_40000);
  GRIDDATA data = GridCreateData();
  IStorage* root = nullptr;
  ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE,
                             0, &root),
            S_OK);
  IStream* s = nullptr;
  ASSERT_EQ(root->CreateStream(u"KNBContents", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), S_OK);
  EXPECT_EQ(WksWriteContents(nullptr, nullptr, data, 0, 0, 0, 0, "x", root, s, 0, "", 5, 0), WKS_E_BADARG);
  EXPECT_EQ(WksSelectLayout(WKS_LAYOUT_CURRENT), 0x12345u);
  // The same stream takes a normal write after the refused one.
  EXPECT_EQ(WksWriteContents(nullptr, nullptr, data, 0, 0, 0, 0, "x", root, s, 0, "", 5, 0), WKS_OK);
  s->Release();
  root->Release();
  GridReleaseData(data, nullptr);
  EXPECT_STREQ(WksOrdinalName(WKSORD_SELECTLAYOUT), "WksSelectLayout");
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty vector, so callers have to check for that before
// reading it as a stream.
std::vector<unsigned char> Sample(const char* name) {
  std::string path = std::string(VENNORA_SOURCE_DIR) + "/fuzz/wkscontent/corpus/" + name;
  std::vector<unsigned char> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

// Streams made by hand from the written description of the layout.
TEST(WksContentSamples, HandMadeStreamsReadAsDescribed) {
  // This test has no fixture, so it starts the grid engine itself.
  ASSERT_TRUE(GridStart(nullptr));
  struct {
    const char* name;
    LONG status;
  } cases[] = {{"empty_sheet", WKS_OK}, {"titles_numbers", WKS_OK}, {"cells", WKS_OK},
               {"truncated", WKS_E_TRUNCATED}, {"too_many_rows", WKS_E_TOOBIG}};
  for (auto& c : cases) {
    std::vector<unsigned char> bytes = Sample(c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    GRIDDATA data = GridCreateData();
    EXPECT_EQ(WksReadContentsBytes(data, bytes.data(), bytes.size()), c.status) << c.name;
    if (std::string(c.name) == "titles_numbers") {
      double v[3];
      ASSERT_EQ(GridReadNumbers(data, 0, 0, 3, v), GRID_OK);
      EXPECT_EQ(v[0], 1.5);
      EXPECT_EQ(v[2], 1e300);
      char title[GRID_TITLE_CHARS];
      ASSERT_TRUE(GridGetRowTitle(data, 2, title));
      EXPECT_STREQ(title, "R");
    }
    if (std::string(c.name) == "cells") {
      GridCell cells[5] = {};
      for (GridCell& cell : cells) cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
      ASSERT_EQ(GridReadCells(data, cells, 1, 3, 5, 0), GRID_OK);
      // For inline text the type is the length, so 3 means a text of three bytes.
      EXPECT_EQ(GridCellType(cells[0]), 3);
      EXPECT_EQ(GridCellType(cells[1]), GRIDCELL_DATETIME);
      EXPECT_EQ(GridCellType(cells[2]), GRIDCELL_LONG);
      EXPECT_EQ(GridCellType(cells[3]), GRIDCELL_MISSING);
      ASSERT_EQ(GridCellType(cells[4]), GRIDCELL_HEAPTEXT);
      EXPECT_STREQ(static_cast<const char*>(GridCellTextData(cells[4])), "hello");
      for (GridCell& cell : cells) GridCellFreeText(cell);
    }
    GridReleaseData(data, nullptr);
  }
}

}  // namespace

namespace {

TEST_F(WksContentTest, FormattingComesBackInTheCurrentLayoutOnly) {
  Fill();
  // This is the grid's own layout, not a copy: the widths, heights, regions and borders set
  // through `l` below are what Save writes.
  GridLayout* l = GridLayoutOf(source);
  ASSERT_TRUE(l);
  GridStyle style;
  GridCreateStyle(&style, -1, -1);
  LONG notation = GRIDNOTE_EXPONENT | GRIDNOTE_ENGINEERING, decimals = 3, kind = GRIDKIND_DATETIME;
  GridSetStyleField(&style, GRIDSTYLE_NOTATION, 0, &notation);
  GridSetStyleField(&style, GRIDSTYLE_DECIMALS, 0, &decimals);
  GridSetStyleField(&style, GRIDSTYLE_KIND, 0, &kind);
  GridSetStyleField(&style, GRIDSTYLE_DATEPICTURE, 0, "MMMM d, yyyy");
  // Left, top, right, bottom, zero-based and inclusive: columns 1 to 3, rows 2 to 40. The style is
  // read back at column 2, row 20, inside that range.
  RECT range{1, 2, 3, 40};
  ASSERT_EQ(GridApplyStyle(source, &style, &range), GRID_OK);
  l->columnWidths[4] = 22;
  l->rowHeights[100] = 36;
  l->protectedRegions.push_back(RECT{0, 0, 0, 9});
  l->borders.emplace_back(RECT{2, 2, 2, 2}, 3);
  l->printArea = RECT{0, 0, 5, 50};

  std::vector<unsigned char> bytes = Save(WKS_LAYOUT_CURRENT);
  ASSERT_EQ(WksReadContentsBytes(target, bytes.data(), bytes.size()), WKS_OK);
  GridStyle back;
  GridCellStyle(target, 2, 20, &back);
  EXPECT_EQ(GridStyleMask(back), GridStyleMask(style));
  EXPECT_EQ(back.notation, notation);
  EXPECT_EQ(back.decimals, 3);
  EXPECT_EQ(back.kind, GRIDKIND_DATETIME);
  EXPECT_STREQ(back.datePicture, "MMMM d, yyyy");
  GridLayout* t = GridLayoutOf(target);
  EXPECT_EQ(t->columnWidths, l->columnWidths);
  EXPECT_EQ(t->rowHeights, l->rowHeights);
  // Column 0, row 5 lies within the protected region of rows 0 to 9.
  EXPECT_TRUE(GridIsRegionWriteProtected(target, 0, 5, 0, 5));
  EXPECT_EQ(GridGetColumnBorderThickness(target, 2), 3);
  EXPECT_EQ(t->printArea.right, 5);
  EXPECT_EQ(t->printArea.bottom, 50);

  // The older layouts leave it out.
  GRIDDATA older = GridCreateData();
  std::vector<unsigned char> old = Save(WKS_LAYOUT_50000);
  ASSERT_EQ(WksReadContentsBytes(older, old.data(), old.size()), WKS_OK);
  EXPECT_TRUE(GridLayoutOf(older)->styles.empty());
  EXPECT_TRUE(GridLayoutOf(older)->columnWidths.empty());

  // A damaged formatting record refuses the whole stream.
  std::vector<unsigned char> bad = bytes;
  size_t at = 16;  // walk the records to the first style record
  for (;;) {
    // Stops the walk with a failure if no style record turns up, before a record head is read past
    // the end of the bytes.
    ASSERT_LT(at + 8, bad.size());
    uint32_t tag, length;
    std::memcpy(&tag, bad.data() + at, 4);
    std::memcpy(&length, bad.data() + at + 4, 4);
    if (tag == 32) break;
    // The length covers the payload alone, so the eight bytes of tag and length are added to reach
    // the next record.
    at += 8 + length;
  }
  // The style record's payload begins with its range as left, top, right, bottom, so this sets
  // left 5 and right 1.
  uint32_t backwards[4] = {5, 0, 1, 0};  // right before left
  std::memcpy(bad.data() + at + 8, backwards, sizeof backwards);
  GRIDDATA fresh = GridCreateData();
  EXPECT_EQ(WksReadContentsBytes(fresh, bad.data(), bad.size()), WKS_E_DAMAGED);
  EXPECT_TRUE(GridLayoutOf(fresh)->styles.empty());
  // The refusal covers cells as well as formatting: column 0 stays empty although the stream also
  // carries its eight numbers.
  EXPECT_EQ(GridGetColumnLength(fresh, 0), 0);
  GridReleaseData(older, nullptr);
  GridReleaseData(fresh, nullptr);
}

}  // namespace
