// Worksheet cells to and from delimited text: what reads as what, a round
// trip that keeps every number bit for bit and every text as it was, and
// bad files refused with the line named and the worksheet unchanged.
#include "engines/wkscontent/wkstext.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "tests/storage/file_size_limit.h"

namespace {

// Allocation failures on demand: with gFailAt > 0 the gFailAt-th allocation
// from then on fails.
long gFailAt = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (gFailAt > 0 && --gFailAt == 0) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The replacement pair allocates with malloc, so free is the right release;
// the compiler cannot see that these are the replacements themselves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class WksText : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GridStart(nullptr));
    data = GridCreateData();
  }
  void TearDown() override { GridReleaseData(data, nullptr); }

  // A cell's type and, for numbers, its value; for texts the text.
  struct Seen {
    BYTE type;
    double number;
    std::string text;
  };
  Seen At(LONG column, LONG row) const {
    GridCell cell{};
    cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
    GridReadCells(data, &cell, column, row, 1, 0);
    Seen s{GridCellType(cell), 0, {}};
    if (s.type == GRIDCELL_DOUBLE || s.type == GRIDCELL_LONG) s.number = GridCellToNumber(cell);
    if (s.type == GRIDCELL_HEAPTEXT) {
      s.text.assign(static_cast<const char*>(GridCellTextData(cell)), GridCellTextSize(cell) - 1);
      GridCellFreeText(cell);
    } else if (s.type <= GRIDCELL_MAXINLINE) {
      s.text.assign(reinterpret_cast<const char*>(cell.bytes), s.type);
    }
    return s;
  }
  static bool IsText(BYTE type) { return type <= GRIDCELL_MAXINLINE || type == GRIDCELL_HEAPTEXT; }
  // A file of the test's scratch folder.
  static std::string Scratch(const char* name) {
    const char* tmp = std::getenv("VENNORA_TEST_TMP");
    const std::filesystem::path dir = tmp ? tmp : "/tmp";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
  }

  GRIDDATA data = 0;
};

TEST_F(WksText, FieldsReadAsTypingWouldAndQuotedFieldsAreNumbersOrTexts) {
  const std::string text =
      "\xEF\xBB\xBF"
      "x,\"y, with comma\",3.5\r\n"
      "1e3,--,\"12\",\"say \"\"hi\"\"\"\n"
      ",,\"two\nlines\"\n"
      "1/2/2020,caf\xC3\xA9\n";
  RECT filled{};
  std::string message;
  ASSERT_EQ(WksImportTextBytes(data, 1, 2, text, ',', &message, &filled), WKSTEXT_OK) << message;
  EXPECT_EQ(filled.left, 1);
  EXPECT_EQ(filled.top, 2);
  EXPECT_EQ(filled.right, 4);
  EXPECT_EQ(filled.bottom, 5);
  EXPECT_EQ(At(1, 2).text, "x");
  EXPECT_EQ(At(2, 2).text, "y, with comma");
  EXPECT_EQ(At(3, 2).number, 3.5);
  EXPECT_EQ(At(1, 3).number, 1000.0);
  EXPECT_EQ(At(2, 3).type, GRIDCELL_MISSING);
  EXPECT_EQ(At(3, 3).type, GRIDCELL_DOUBLE);  // quotes only delimit
  EXPECT_EQ(At(3, 3).number, 12.0);
  EXPECT_EQ(At(4, 3).text, "say \"hi\"");
  EXPECT_EQ(At(1, 4).type, GRIDCELL_EMPTY);
  EXPECT_EQ(At(3, 4).text, "two\nlines");
  EXPECT_EQ(At(1, 5).type, GRIDCELL_DATETIME);
  EXPECT_EQ(At(2, 5).text, "caf\xC3\xA9");
  // Blanks after a closing quote are not part of the text; those inside the
  // quotes are.
  for (char separator : {',', '\t'}) {
    const std::string sep(1, separator);
    const std::string line = "\"abc\" " + sep + "\"12\"  " + sep + "\"a \" " + sep + "\"q\" x \r\n";
    ASSERT_EQ(WksImportTextBytes(data, 10, 0, line, separator, &message, nullptr), WKSTEXT_OK) << message;
    const char* read[] = {"abc", nullptr, "a ", "q x"};
    for (LONG c = 0; c < 4; ++c) {
      if (!read[c]) continue;
      EXPECT_TRUE(IsText(At(10 + c, 0).type)) << line;
      EXPECT_EQ(At(10 + c, 0).text, read[c]) << line;
    }
    EXPECT_EQ(At(11, 0).number, 12.0) << line;
  }
  // A file that quotes every field: what reads as a number is a number;
  // other quoted fields, words for numbers, dates and "--" among them, stay
  // texts.
  const std::string quotedAll =
      "\"1\",\"2.5\",\"-4e-2\",\"1.5e-3x\",\"NaN\",\"3/4/2021\",\"--\",\"1e999\"\r\n"
      "\"2\",3.5,1.5e-3\r\n";
  ASSERT_EQ(WksImportTextBytes(data, 20, 0, quotedAll, ',', &message, nullptr), WKSTEXT_OK) << message;
  const double numbers[][3] = {{1, 2.5, -4e-2}, {2, 3.5, 1.5e-3}};
  for (LONG r = 0; r < 2; ++r)
    for (LONG c = 0; c < 3; ++c) {
      EXPECT_EQ(At(20 + c, r).number, numbers[r][c]) << c << "," << r;
    }
  const char* texts[] = {"1.5e-3x", "NaN", "3/4/2021", "--", "1e999"};
  for (LONG c = 0; c < 5; ++c) {
    EXPECT_TRUE(IsText(At(23 + c, 0).type)) << texts[c];
    EXPECT_EQ(At(23 + c, 0).text, texts[c]);
  }
  // A tab outside quotes anywhere makes the text tab-separated (a title
  // line may hold commas); only text without one is comma-separated.
  const struct {
    const char* path;
    const char* text;
    char separator;
  } cases[] = {
      {"data.txt", "a\tb\n1,5\t2\n", '\t'},
      {"data.txt", "\r\na,b\t2\n", '\t'},
      {"data.txt", "one\n\n2\t3\n", '\t'},
      {"DATA.CSV", "a\tb\n", ','},
      {"data.txt", "a,b\n", ','},
      {"data.txt", "a,b\nc\td\n", '\t'},
      {"data.txt", "Results, run 3\nx\ty\n1\t2\n", '\t'},
      {"data.txt", "\"x\ty\",2\n", ','},
      {"data.txt", "1,\"x\ty\"\n", ','},
      {"data.txt", "\"two\nlines\ttab\"\n3,4\n", ','},
      {"data.txt", "\xEF\xBB\xBF\"a\"\"\tb\",c\n", ','},
      {"data.txt", "", ','},
      // Semicolons separate when every line with a comma has one too.
      {"data.txt", "1,5;2,25\n2,5;3,75\n", ';'},
      {"DATA.CSV", "x;y\r\n1,5;2\r\n", ';'},
      {"data.txt", "1.5;2\n3\n", ';'},
      {"data.txt", "1,a;b\n2,c\n", ','},
      {"data.txt", "\"a;b\",1\n", ','},
      {"data.txt", "a;b\t1\n", '\t'},
  };
  for (const auto& c : cases) EXPECT_EQ(WksTextSeparatorFor(c.path, c.text), c.separator) << c.text;
}

TEST_F(WksText, WrittenTextReadsBackTheSameCells) {
  const std::vector<double> numbers = {0.1,      -0.0,     1e-300,    123456789.123456789,
                                       -2.5e17,  4.9e-324, 1.0 / 3.0, HUGE_VAL,
                                       -HUGE_VAL, std::numeric_limits<double>::quiet_NaN()};
  GridWriteNumbers(data, 0, 0, static_cast<LONG>(numbers.size()), numbers.data());
  // A text that reads as a number ("12") comes back as the number, quoted
  // or not, as from any other program's file.
  const char* texts[] = {"plain", "with, comma", "quote \" inside", "two\r\nlines", "--", "  padded", "3/4/2021", "+Inf"};
  for (LONG r = 0; r < static_cast<LONG>(std::size(texts)); ++r) {
    GridCell cell{};
    std::string unused;
    ASSERT_TRUE(GridParseEntry(texts[r], GRIDKIND_TEXT, &cell, &unused));
    GridWriteCells(data, &cell, 2, r, 1, GRID_WRITE_COPY);
    GridCellFreeText(cell);
  }
  // Texts ending in blanks or a line end (from a macro or a quoted field;
  // typing drops them) keep those on the way back.
  const std::string exact[] = {"blank at the end ", "line end\r\n", "x  "};
  for (LONG r = 0; r < static_cast<LONG>(std::size(exact)); ++r) {
    GridCell cell{};
    const std::string& t = exact[r];
    void* p = GridHeapAlloc(t.size() + 1);
    std::memcpy(p, t.c_str(), t.size() + 1);
    GridCellSetPointer(cell, p);
    GridCellSetTextSize(cell, static_cast<DWORD>(t.size() + 1));
    cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_HEAPTEXT;
    GridWriteCells(data, &cell, 3, r, 1, GRID_WRITE_COPY);
    GridCellFreeText(cell);
  }
  GridCell missing{};
  std::memset(missing.bytes, 0xFF, 8);
  missing.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_MISSING;
  GridWriteCells(data, &missing, 1, 3, 1, 0);
  GridCell date{};
  std::string unused;
  ASSERT_TRUE(GridParseEntry("12/31/1999 23:59:58", -1, &date, &unused));
  GridWriteCells(data, &date, 1, 5, 1, 0);
  GridCell fraction{};
  ASSERT_TRUE(GridParseEntry("3/4/2021 14:30:15.5", -1, &fraction, &unused));
  GridWriteCells(data, &fraction, 1, 6, 1, 0);
  GridCell midnight{};  // a time typed alone, which shows as a time
  ASSERT_TRUE(GridParseEntry("0:00", -1, &midnight, &unused));
  GridWriteCells(data, &midnight, 1, 7, 1, 0);
  GridCell timeOfDay{};  // a date typed with a time on the day times alone are kept on
  ASSERT_TRUE(GridParseEntry("1/1/1900 14:30", -1, &timeOfDay, &unused));
  GridWriteCells(data, &timeOfDay, 1, 8, 1, 0);

  for (char separator : {',', '\t'}) {
    std::string out;
    ASSERT_EQ(WksExportTextBytes(data, nullptr, separator, &out), WKSTEXT_OK);
    GRIDDATA back = GridCreateData();
    std::string message;
    ASSERT_EQ(WksImportTextBytes(back, 0, 0, out, separator, &message, nullptr), WKSTEXT_OK) << message << "\n" << out;
    std::swap(back, data);
    for (size_t r = 0; r < numbers.size(); ++r) {
      Seen s = At(0, static_cast<LONG>(r));
      ASSERT_EQ(s.type, GRIDCELL_DOUBLE) << r;
      EXPECT_EQ(std::memcmp(&s.number, &numbers[r], sizeof(double)), 0) << r << " " << out;
    }
    for (LONG r = 0; r < static_cast<LONG>(std::size(texts)); ++r) {
      Seen s = At(2, r);
      EXPECT_TRUE(IsText(s.type)) << texts[r];
      EXPECT_EQ(s.text, texts[r]);
    }
    for (LONG r = 0; r < static_cast<LONG>(std::size(exact)); ++r) EXPECT_EQ(At(3, r).text, exact[r]) << out;
    EXPECT_EQ(At(1, 3).type, GRIDCELL_MISSING);
    EXPECT_EQ(At(1, 5).type, GRIDCELL_DATETIME);
    for (const auto& [row, written] : {std::pair{5, date}, std::pair{6, fraction}, std::pair{7, midnight}, std::pair{8, timeOfDay}}) {
      GridCell read{};
      GridReadCells(data, &read, 1, row, 1, 0);
      EXPECT_EQ(std::memcmp(read.bytes, written.bytes, sizeof read.bytes), 0) << "row " << row << "\n" << out;
    }
    std::string again;
    ASSERT_EQ(WksExportTextBytes(data, nullptr, separator, &again), WKSTEXT_OK);
    EXPECT_EQ(again, out);
    std::swap(back, data);
    GridReleaseData(back, nullptr);
  }
}

TEST_F(WksText, BadFilesAreRefusedWithTheLineAndNothingChanges) {
  GridWriteNumbers(data, 0, 0, 1, std::vector<double>{42.0}.data());
  struct Case {
    std::string text;
    LONG column, row;
    LONG status;
    const char* says;
  } cases[] = {
      {"1,2\n3,\"open\n4\n", 0, 0, WKSTEXT_E_QUOTE, "Line 2: a quoted value is not closed"},
      {std::string("1,2\n3\0,4\n", 9), 0, 0, WKSTEXT_E_NOTTEXT, "Line 2: the file holds a zero byte"},
      {std::string("\xFF\xFE" "1\0\n\0" "2", 7), 0, 0, WKSTEXT_E_NOTTEXT, "Line 2: the file is not UTF-16"},
      {std::string("\xFE\xFF" "\0" "1\0\n\xDC\0", 8), 0, 0, WKSTEXT_E_NOTTEXT, "Line 2: the file is not UTF-16"},
      {std::string("\xFF\xFE" "1\0\0\0", 6), 0, 0, WKSTEXT_E_NOTTEXT, "Line 1: the file holds a zero byte"},
      // UTF-8 text with one bad byte is not read as Windows-1252.
      {"caf\xC3\xA9\n\xFF\n", 0, 0, WKSTEXT_E_NOTTEXT, "Line 2: the file is not UTF-8"},
      {"\xEF\xBB\xBF" "1,\xFF\n", 0, 0, WKSTEXT_E_NOTTEXT, "Line 1: the file is not UTF-8"},
      {"1,2,3\n", GRID_MAX_COLUMNS - 2, 0, WKSTEXT_E_TOOBIG, "Line 1: the values do not fit"},
      {"1\n2\n3\n", 0, GRID_MAX_ROWS - 2, WKSTEXT_E_TOOBIG, "Line 3: the values do not fit"},
      {"1\n", -1, 0, WKSTEXT_E_TOOBIG, "cannot start outside"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(WksImportTextBytes(data, c.column, c.row, c.text, ',', &message, nullptr), c.status) << c.says;
    EXPECT_NE(message.find(c.says), std::string::npos) << message;
    EXPECT_EQ(GridGetLastRow(data), 0);
    EXPECT_EQ(GridGetLastColumn(data), 0);
    EXPECT_EQ(At(0, 0).number, 42.0);
  }
  std::string message;
  GridWriteProtectRegion(data, 3, 2, 3, 2, TRUE);
  EXPECT_EQ(WksImportTextBytes(data, 2, 0, "1,2\n3\n,4,5\n", ',', &message, nullptr), WKSTEXT_E_PROTECTED);
  EXPECT_NE(message.find("protected"), std::string::npos) << message;
  EXPECT_EQ(GridGetLastColumn(data), 0);
  EXPECT_EQ(WksImportTextBytes(0, 0, 0, "1\n", ',', &message, nullptr), WKSTEXT_E_NODATA);
  EXPECT_EQ(WksImportTextFile(data, 0, 0, "/nonexistent/dir/x.csv", 0, &message, nullptr), WKSTEXT_E_OPEN);
  EXPECT_NE(message.find("Cannot open"), std::string::npos);
  // A folder opens but cannot be read: a status, not the program's end.
  const std::string folder = std::filesystem::path(Scratch("folder.csv")).string();
  std::filesystem::create_directories(folder);
  EXPECT_EQ(WksImportTextFile(data, 0, 0, folder.c_str(), 0, &message, nullptr), WKSTEXT_E_OPEN);
  EXPECT_NE(message.find("Cannot read"), std::string::npos) << message;
  // Running out of memory while the text is read is a status, not the
  // program's end.
  std::string many;
  for (int k = 0; k < 50; ++k) many += "1,2\n";
  gFailAt = 1;
  EXPECT_EQ(WksImportTextBytes(data, 0, 0, many, ',', &message, nullptr), WKSTEXT_E_NOMEMORY);
  gFailAt = 0;
  EXPECT_EQ(At(0, 0).number, 42.0);
  EXPECT_EQ(WksExportTextFile(data, nullptr, "/nonexistent/dir/x.csv", 0, &message), WKSTEXT_E_OPEN);
  EXPECT_NE(message.find("Cannot write"), std::string::npos);
}

// An export that cannot be written whole (the disk full: here a file size
// limit) says why and leaves the file it was to replace as it was, with
// nothing else beside it.
TEST_F(WksText, AnExportThatFailsLeavesTheOldFile) {
  const std::filesystem::path folder = Scratch("export-full");
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "old.csv").string();
  std::ofstream(path) << "old contents\n";
  const std::vector<double> numbers(2000, 0.125);
  GridWriteNumbers(data, 0, 0, static_cast<LONG>(numbers.size()), numbers.data());
  std::string message;
  {
    storage_test::ScopedFileSizeLimit full(4096);
    ASSERT_TRUE(full.set());
    EXPECT_EQ(WksExportTextFile(data, nullptr, path.c_str(), 0, &message), WKSTEXT_E_OPEN);
  }
  EXPECT_EQ(message, "Cannot write " + path + ": " + std::strerror(EFBIG) + ".");
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "old contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// Files from other programs: UTF-16 with its byte-order mark, and text that
// is not UTF-8 (Windows-1252), read as the characters they hold.
TEST_F(WksText, Utf16AndWindows1252FilesRead) {
  const std::u16string text = u"caf\u00E9\t\U0001D70B\r\n1.5\t\u20AC\r\n";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (char16_t c : text) {
    le += static_cast<char>(c & 0xFF), le += static_cast<char>(c >> 8);
    be += static_cast<char>(c >> 8), be += static_cast<char>(c & 0xFF);
  }
  const struct {
    const char* what;
    std::string bytes;
    const char* second;  // the text of the second cell of the second line
  } cases[] = {
      {"utf-16 le", le, "\u20AC"},
      {"utf-16 be", be, "\u20AC"},
      {"windows-1252", "caf\xE9\t\x93quoted\x94\r\n1.5\t\x80\r\n", "\u20AC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Scratch("other.txt");
    std::ofstream(path, std::ios::binary) << c.bytes;
    GridClearCells(data, 0, 0, 2);
    GridClearCells(data, 1, 0, 2);
    std::string message;
    RECT filled{};
    ASSERT_EQ(WksImportTextFile(data, 0, 0, path.c_str(), 0, &message, &filled), WKSTEXT_OK) << message;
    EXPECT_EQ(filled.right, 1);
    EXPECT_EQ(filled.bottom, 1);
    EXPECT_EQ(At(0, 0).text, "caf\u00E9");
    EXPECT_EQ(At(0, 1).number, 1.5);
    EXPECT_EQ(At(1, 1).text, c.second);
  }
  EXPECT_EQ(At(1, 0).text, "\u201Cquoted\u201D");
}

// Semicolon-separated text, as written where the comma is the decimal
// separator, is not cut at its decimal commas into wrong numbers: those
// values read as typing them would (texts), the others as numbers. A text
// holding a semicolon goes out quoted, so it reads back whole.
TEST_F(WksText, SemicolonSeparatedTextKeepsItsCommasInItsValues) {
  const std::string csv = Scratch("semicolons.csv");
  {
    std::ofstream out(csv, std::ios::binary);
    out << "x;y\r\n1,5;2.25\r\n-0,25;1e3\r\n";
  }
  std::string message;
  char used = 0;
  RECT filled{};
  ASSERT_EQ(WksImportTextFile(data, 0, 0, csv.c_str(), 0, &message, &filled, FALSE, &used), WKSTEXT_OK) << message;
  EXPECT_EQ(used, ';');
  EXPECT_EQ(filled.right, 1);
  EXPECT_EQ(filled.bottom, 2);
  EXPECT_EQ(At(0, 1).text, "1,5");
  EXPECT_EQ(At(1, 1).number, 2.25);
  EXPECT_EQ(At(0, 2).text, "-0,25");
  EXPECT_EQ(At(1, 2).number, 1000.0);

  GRIDDATA back = GridCreateData();
  GridCell text{};
  ASSERT_TRUE(GridParseEntry("a;b", GRIDKIND_TEXT, &text, &message));
  GridWriteCells(back, &text, 0, 0, 1, GRID_WRITE_COPY);
  GridCellFreeText(text);
  for (char separator : {',', '\t'}) {
    std::string out;
    ASSERT_EQ(WksExportTextBytes(back, nullptr, separator, &out), WKSTEXT_OK);
    EXPECT_EQ(out, "\"a;b\"\r\n");
    EXPECT_EQ(WksTextSeparatorFor("", out), ',');
  }
  GridReleaseData(back, nullptr);
}

TEST_F(WksText, FilesChooseTheirSeparatorAndBlocksExportOnlyThemselves) {
  const std::string csv = Scratch("block.csv"), txt = Scratch("block.txt");
  std::vector<double> v = {1, 2, 3, 4, 5, 6};
  for (LONG c = 0; c < 3; ++c) GridWriteNumbers(data, c, 0, 2, v.data() + 2 * c);
  RECT block{1, 0, 2, 1};
  std::string message;
  ASSERT_EQ(WksExportTextFile(data, &block, csv.c_str(), 0, &message), WKSTEXT_OK) << message;
  ASSERT_EQ(WksExportTextFile(data, &block, txt.c_str(), 0, &message), WKSTEXT_OK) << message;
  std::ifstream a(csv, std::ios::binary), b(txt, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), "3,5\r\n4,6\r\n");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "3\t5\r\n4\t6\r\n");
  RECT filled{};
  ASSERT_EQ(WksImportTextFile(data, 5, 10, txt.c_str(), 0, &message, &filled), WKSTEXT_OK) << message;
  EXPECT_EQ(filled.right, 6);
  EXPECT_EQ(filled.bottom, 11);
  EXPECT_EQ(At(6, 11).number, 6.0);
}

// A serial date of a spreadsheet is a number cell marked as a date; the
// worksheet shows it as a number, and it goes out with every digit.
TEST_F(WksText, SpreadsheetDateSerialsKeepEveryDigit) {
  GridCell serial = GridCellOfNumber(44562.123456789);
  serial.bytes[GRIDCELL_OFS_MARK] = GRIDMARK_DATE;
  ASSERT_EQ(GridWriteCells(data, &serial, 0, 0, 1, 0), GRID_OK);
  std::string out;
  ASSERT_EQ(WksExportTextBytes(data, nullptr, ',', &out), WKSTEXT_OK);
  EXPECT_EQ(out, "44562.123456789\r\n");
}

// A tab-separated file read back by its name and text gives the same cells
// whatever its first line holds: nothing (an empty first row), or one value
// (one column, a text with a comma in it).
TEST_F(WksText, TabFilesReadBackWhateverTheirFirstLine) {
  const std::string txt = Scratch("first-line.txt");
  GridCell comma{};
  std::string message;
  ASSERT_TRUE(GridParseEntry("x, y", GRIDKIND_TEXT, &comma, &message));
  for (bool oneColumn : {false, true}) {
    SCOPED_TRACE(oneColumn ? "one column" : "empty first row");
    GRIDDATA source = GridCreateData(), back = GridCreateData();
    const double v[] = {1.5, 2};
    GridWriteCells(source, &comma, 0, 1, 1, GRID_WRITE_COPY);
    if (!oneColumn) GridWriteNumbers(source, 1, 1, 2, v);
    ASSERT_EQ(WksExportTextFile(source, nullptr, txt.c_str(), 0, &message), WKSTEXT_OK) << message;
    ASSERT_EQ(WksImportTextFile(back, 0, 0, txt.c_str(), 0, &message, nullptr), WKSTEXT_OK) << message;
    std::string a, b;
    WksExportTextBytes(source, nullptr, '\t', &a);
    WksExportTextBytes(back, nullptr, '\t', &b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GridGetLastColumn(back), oneColumn ? 0 : 1);
    GridReleaseData(source, nullptr);
    GridReleaseData(back, nullptr);
  }
  GridCellFreeText(comma);
}

// A comma-separated file not named .csv, holding a text with a tab, reads
// back as the same cells.
TEST_F(WksText, CommaFilesWithTabsInTextsReadBack) {
  const std::string txt = Scratch("tab-in-text.txt");
  GridCell tab{};
  std::string message;
  ASSERT_TRUE(GridParseEntry("a\tb", GRIDKIND_TEXT, &tab, &message));
  GridWriteCells(data, &tab, 0, 0, 1, GRID_WRITE_COPY);
  GridCellFreeText(tab);
  const double v[] = {1.5, 2};
  GridWriteNumbers(data, 1, 0, 2, v);
  ASSERT_EQ(WksExportTextFile(data, nullptr, txt.c_str(), ',', &message), WKSTEXT_OK) << message;
  GRIDDATA back = GridCreateData();
  ASSERT_EQ(WksImportTextFile(back, 0, 0, txt.c_str(), 0, &message, nullptr), WKSTEXT_OK) << message;
  std::string a, b;
  WksExportTextBytes(data, nullptr, ',', &a);
  WksExportTextBytes(back, nullptr, ',', &b);
  EXPECT_EQ(a, "\"a\tb\",1.5\r\n,2\r\n");
  EXPECT_EQ(b, a);
  GridReleaseData(back, nullptr);
}

// Values read over used cells take their whole block: a field left empty
// empties its cell wherever it is, at a column's end and in a short line too.
TEST_F(WksText, ValuesReadOverCellsReplaceTheirWholeBlock) {
  const std::vector<double> nines(3, 9.0);
  for (LONG c = 0; c < 3; ++c) GridWriteNumbers(data, c, 0, 3, nines.data());
  RECT filled{};
  std::string message;
  ASSERT_EQ(WksImportTextBytes(data, 0, 0, "1,2\n,\n3\n", ',', &message, &filled), WKSTEXT_OK) << message;
  EXPECT_EQ(filled.right, 1);
  EXPECT_EQ(filled.bottom, 2);
  // The third column lies outside the block and keeps its values.
  std::string out;
  ASSERT_EQ(WksExportTextBytes(data, nullptr, ',', &out), WKSTEXT_OK);
  EXPECT_EQ(out, "1,2,9\r\n,,9\r\n3,,9\r\n");
}

// Inserting pushes the cells of the columns the values take down by the
// rows they take; columns beside them stay; a file whose values would push
// cells off the end changes nothing.
TEST_F(WksText, InsertedValuesPushTheirColumnsDown) {
  const std::vector<double> v = {1, 2, 3};
  for (LONG c = 0; c < 3; ++c) GridWriteNumbers(data, c, 0, 3, v.data());
  RECT filled{};
  std::string message;
  ASSERT_EQ(WksImportTextBytes(data, 0, 1, "10,20\n,21\n", ',', &message, &filled, TRUE), WKSTEXT_OK) << message;
  EXPECT_EQ(filled.right, 1);
  EXPECT_EQ(filled.bottom, 2);
  const double column0[] = {1, 10, 0, 2, 3}, column1[] = {1, 20, 21, 2, 3};
  for (LONG r = 0; r < 5; ++r) {
    EXPECT_EQ(At(0, r).number, column0[r]) << r;
    EXPECT_EQ(At(1, r).number, column1[r]) << r;
  }
  EXPECT_EQ(At(0, 2).type, GRIDCELL_EMPTY);
  EXPECT_EQ(GridGetColumnLength(data, 2), 3);
  EXPECT_EQ(At(2, 1).number, 2.0);

  // The worksheet running out of memory for a later column leaves it as it
  // was: no rows stay inserted, no value of an earlier column stays written.
  for (BOOL insert : {TRUE, FALSE}) {
    SCOPED_TRACE(insert ? "insert" : "overwrite");
    GRIDDATA sheet = GridCreateData();
    for (LONG c = 0; c < 2; ++c) GridWriteNumbers(sheet, c, 0, 3, v.data());
    std::string before;
    ASSERT_EQ(WksExportTextBytes(sheet, nullptr, ',', &before), WKSTEXT_OK);
    // The third column is new to the worksheet: storing it fails.
    bool armed = true;
    GridSetChangeHook(
        sheet,
        [](GRIDDATA, const RECT& changed, void* armed) {
          if (changed.left == 2 && changed.right == 2 && *static_cast<bool*>(armed)) {
            *static_cast<bool*>(armed) = false;
            gFailAt = 1;
          }
        },
        &armed);
    EXPECT_EQ(WksImportTextBytes(sheet, 0, 1, "10,20,30\n,21,31\n", ',', &message, nullptr, insert), WKSTEXT_E_NOMEMORY);
    EXPECT_EQ(gFailAt, 0);
    gFailAt = 0;
    GridSetChangeHook(sheet, nullptr, nullptr);
    std::string after;
    ASSERT_EQ(WksExportTextBytes(sheet, nullptr, ',', &after), WKSTEXT_OK);
    EXPECT_EQ(after, before);
    GridReleaseData(sheet, nullptr);
  }

  GridWriteNumbers(data, 0, GRID_MAX_ROWS - 1, 1, v.data());
  EXPECT_EQ(WksImportTextBytes(data, 0, 0, "7\n", ',', &message, nullptr, TRUE), WKSTEXT_E_TOOBIG);
  EXPECT_NE(message.find("push cells off the end"), std::string::npos) << message;
  EXPECT_EQ(At(0, 0).number, 1.0);
  EXPECT_EQ(At(0, 1).number, 10.0);
}

}  // namespace
