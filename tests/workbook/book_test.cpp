// The workbook model: typed input, formulas, addresses, Ctrl+arrow moves,
// inserting and deleting cells, and the binary streams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engines/workbook/Biff.h"
#include "engines/workbook/Book.h"

namespace workbook {
namespace {

TEST(WorkbookInput, TypedTextBecomesTheCellsValue) {
  struct Case {
    const char* input;
    CellKind kind;
    double number;
    const char* text;
  } cases[] = {
      {"12", CellKind::Number, 12, ""},       {" -1.5e3 ", CellKind::Number, -1500, ""},
      {"50%", CellKind::Number, 0.5, ""},     {"abc", CellKind::Text, 0, "abc"},
      {"'12", CellKind::Text, 0, "12"},       {"true", CellKind::Boolean, 1, ""},
      {"=1+2*3", CellKind::Number, 7, ""},    {"=2^10", CellKind::Number, 1024, ""},
      {"=1/0", CellKind::Error, kErrDiv0, ""}, {"=\"a\"&\"b\"", CellKind::Text, 0, "ab"},
      {"=FOO(1)", CellKind::Error, kErrName, ""}, {"=(1+", CellKind::Error, kErrName, ""},
      {"1.2.3", CellKind::Text, 0, "1.2.3"},
  };
  for (const Case& c : cases) {
    Book book;
    book.MakeDefaultSheets();
    Sheet& s = *book.GetSheet(0);
    s.PutInput(0, 0, c.input);
    const Cell& cell = s.At(0, 0);
    EXPECT_EQ(cell.kind, c.kind) << c.input;
    if (c.kind != CellKind::Text) {
      EXPECT_DOUBLE_EQ(cell.number, c.number) << c.input;
    }
    EXPECT_EQ(cell.text, c.text) << c.input;
    EXPECT_EQ(cell.formula.empty(), c.input[0] != '=') << c.input;
  }
}

// A number too wide for its cell shows fewer digits, then the exponent
// form, and "#" signs only when not even that fits.
TEST(WorkbookInput, WideNumbersShortenToFit) {
  struct Case {
    double value;
    size_t room;
    const char* shown;
  } cases[] = {
      {123456789012345, 11, "1.23457E+14"}, {123456789012345, 15, "123456789012345"},
      {2.0 / 3, 8, "0.666667"},             {-0.0000123456, 10, "-1.235E-05"},
      {123456789012345, 3, "###"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GeneralNumberFitting(c.value, [&](const std::string& t) { return t.size() <= c.room; }), c.shown)
        << c.value << " " << c.room;
}

TEST(WorkbookFormulas, ReferencesFollowTheCellsTheyRead) {
  Book book;
  book.MakeDefaultSheets();
  Sheet& s = *book.GetSheet(0);
  s.PutInput(0, 0, "1");
  s.PutInput(1, 0, "2");
  s.PutInput(2, 0, "x");
  s.PutInput(0, 1, "=SUM(A1:A3)");
  s.PutInput(1, 1, "=B1*10");         // reads another formula
  s.PutInput(2, 1, "=AVERAGE(A:A)");  // a whole column
  s.PutInput(3, 1, "=IF(A1>0,\"yes\",\"no\")");
  s.PutInput(4, 1, "=A3+1");          // a text in arithmetic
  book.Changed(&s);
  EXPECT_DOUBLE_EQ(s.At(0, 1).number, 3);
  EXPECT_DOUBLE_EQ(s.At(1, 1).number, 30);
  EXPECT_DOUBLE_EQ(s.At(2, 1).number, 1.5);
  EXPECT_EQ(s.At(3, 1).text, "yes");
  EXPECT_EQ(s.At(4, 1).kind, CellKind::Error);
  s.PutInput(0, 0, "5");
  book.Changed(&s);
  EXPECT_DOUBLE_EQ(s.At(1, 1).number, 70);
  EXPECT_TRUE(book.IsDirty());
  // Nesting beyond reason is an error value, not a deep descent.
  s.PutInput(7, 1, "=" + std::string(100000, '(') + "1" + std::string(100000, ')'));
  EXPECT_EQ(s.At(7, 1).kind, CellKind::Error);
}

// Each formula is worked out after those it reads, however the chain runs;
// a circular reference gives 0 and stays 0 however often the sheet is
// recalculated, and the formulas that read it get values from that 0.
TEST(WorkbookFormulas, ChainsSettleAndCirclesGiveZero) {
  Book book;
  book.MakeDefaultSheets();
  Sheet& s = *book.GetSheet(0);
  // A chain upwards: A200 is 1, every cell above it one more.
  s.PutInput(199, 0, "1");
  for (LONG r = 198; r >= 0; --r) s.PutInput(r, 0, "=A" + std::to_string(r + 2) + "+1");
  book.Changed(&s);
  EXPECT_DOUBLE_EQ(s.At(0, 0).number, 200);
  s.PutInput(199, 0, "11");
  book.Changed(&s);
  EXPECT_DOUBLE_EQ(s.At(0, 0).number, 210);

  s.PutInput(0, 1, "=B1+1");  // itself
  s.PutInput(1, 1, "=B3+1");  // B2 and B3 read each other
  s.PutInput(2, 1, "=B2+1");
  s.PutInput(3, 1, "=B2*5+2");  // reads the circle
  for (int i = 0; i < 3; ++i) {
    book.Changed(&s);
    EXPECT_DOUBLE_EQ(s.At(0, 1).number, 0);
    EXPECT_DOUBLE_EQ(s.At(1, 1).number, 0);
    EXPECT_DOUBLE_EQ(s.At(2, 1).number, 0);
    EXPECT_DOUBLE_EQ(s.At(3, 1).number, 2);
  }
  // An area far larger than what is stored is read by its stored cells.
  Sheet& t = *book.GetSheet(1);
  t.PutInput(65535, 255, "4");
  t.PutInput(0, 1, "2");
  t.PutInput(0, 0, "=SUM(B1:IV65536)");
  EXPECT_DOUBLE_EQ(t.At(0, 0).number, 6);
}

// Comparisons order numbers before texts before logical values and
// compare texts without regard to case, as the worksheet does.
TEST(WorkbookFormulas, ComparisonsFollowTheWorksheetsOrder) {
  struct Case {
    const char* formula;
    bool result;
  } cases[] = {
      {"=A1=\"1\"", false},  {"=A1<\"1\"", true},     {"=\"abc\"=\"ABC\"", true},
      {"=\"a\"<\"B\"", true},  {"=\"z\"<TRUE", true},    {"=TRUE>5", true},
      {"=C9=0", true},         {"=C9=\"\"", true},       {"=C9=FALSE", true},
      {"=A1<2", true},         {"=\"10\">\"9\"", false},
  };
  Book book;
  book.MakeDefaultSheets();
  Sheet& s = *book.GetSheet(0);
  s.PutInput(0, 0, "1");
  for (const Case& c : cases) {
    s.PutInput(1, 1, c.formula);
    const Cell& cell = s.At(1, 1);
    EXPECT_EQ(cell.kind, CellKind::Boolean) << c.formula;
    EXPECT_EQ(cell.number != 0, c.result) << c.formula;
  }
}

TEST(WorkbookAddresses, TextsNameCellsColumnsAndRows) {
  struct Case {
    const char* text;
    bool ok;
    Area area;
  } cases[] = {
      {"A1", true, {0, 0, 0, 0}},        {"$B$2", true, {1, 1, 1, 1}},
      {"AA10", true, {9, 26, 9, 26}},    {"IV1", true, {0, 255, 0, 255}},
      {"C3:A1", true, {0, 0, 2, 2}},     {"B:C", true, {0, 1, 65535, 2}},
      {"2:5", true, {1, 0, 4, 255}},     {"IW1", false, {}},
      {"A0", false, {}},                 {"A1:", false, {}},
      {"A65537", false, {}},             {"A1:B", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    Area a{};
    ASSERT_EQ(ParseAddress(c.text, kMaxRowsNew, &a), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(a.top, c.area.top) << c.text;
    EXPECT_EQ(a.left, c.area.left) << c.text;
    EXPECT_EQ(a.bottom, c.area.bottom) << c.text;
    EXPECT_EQ(a.right, c.area.right) << c.text;
  }
  EXPECT_EQ(ColumnLetters(0), "A");
  EXPECT_EQ(ColumnLetters(26), "AA");
  EXPECT_EQ(ColumnLetters(255), "IV");
  EXPECT_EQ(AddressText(Area{1, 1, 4, 3}), "B2:D5");
  Area r;
  EXPECT_TRUE(ParseR1C1("R3C2", kMaxRowsNew, &r));
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.left, 1);
  EXPECT_FALSE(ParseR1C1("R0C1", kMaxRowsNew, &r));
}

TEST(WorkbookSheet, EndStopsAtTheEdgesOfBlocks) {
  Book book(kMaxRowsOld);
  book.MakeDefaultSheets();
  Sheet& s = *book.GetSheet(0);
  for (LONG r : {0, 1, 2, 5, 6}) s.PutInput(r, 0, "1");
  struct Case {
    LONG row;
    int dr;
    LONG expect;
  } cases[] = {
      {kMaxRowsOld - 1, -1, 6},  // from the bottom up: the last value
      {6, -1, 5},                // within a block: its top
      {5, -1, 2},                // from a block's top: the next value above
      {0, 1, 2},                 // down a block
      {2, 1, 5},                 // to the next block
      {6, 1, kMaxRowsOld - 1},   // nothing below: the sheet's edge
      {0, -1, 0},                // at the top already
  };
  for (const Case& c : cases) {
    LONG row = c.row, col = 0;
    s.End(&row, &col, c.dr, 0);
    EXPECT_EQ(row, c.expect) << c.row << " " << c.dr;
  }
  EXPECT_EQ(s.LastRow(0), 6);
  EXPECT_EQ(s.LastRow(1), -1);
}

TEST(WorkbookSheet, InsertingAndDeletingMoveTheCellsBeside) {
  Book book;
  book.MakeDefaultSheets();
  Sheet& s = *book.GetSheet(0);
  for (LONG r = 0; r < 4; ++r)
    for (LONG c = 0; c < 3; ++c) s.PutInput(r, c, std::to_string(r * 10 + c));
  s.DeleteShiftUp(Area{1, 1, 2, 1});  // B2:B3
  EXPECT_DOUBLE_EQ(s.At(1, 1).number, 31);
  EXPECT_TRUE(s.At(2, 1).IsEmpty());
  EXPECT_DOUBLE_EQ(s.At(1, 0).number, 10);  // other columns stay
  s.InsertShiftRight(Area{0, 0, 0, 0});
  EXPECT_TRUE(s.At(0, 0).IsEmpty());
  EXPECT_DOUBLE_EQ(s.At(0, 1).number, 0);
  EXPECT_DOUBLE_EQ(s.At(0, 3).number, 2);
  s.DeleteShiftLeft(Area{0, 0, 0, 0});
  EXPECT_DOUBLE_EQ(s.At(0, 2).number, 2);
  s.InsertShiftDown(Area{0, 2, 1, 2});
  EXPECT_DOUBLE_EQ(s.At(2, 2).number, 2);
  Area used;
  ASSERT_TRUE(s.UsedArea(&used));
  EXPECT_EQ(used.bottom, 5);
  // Cells are never pushed off the sheet: such an insert changes nothing.
  s.PutInput(book.MaxRows() - 1, 2, "last");
  s.PutInput(0, kMaxColumns - 1, "edge");
  EXPECT_FALSE(s.InsertShiftDown(Area{0, 2, 0, 2}));
  EXPECT_FALSE(s.InsertShiftRight(Area{0, 0, 0, 0}));
  EXPECT_EQ(s.At(book.MaxRows() - 1, 2).text, "last");
  EXPECT_EQ(s.At(0, kMaxColumns - 1).text, "edge");
  EXPECT_DOUBLE_EQ(s.At(2, 2).number, 2);
  EXPECT_TRUE(s.InsertShiftDown(Area{0, 1, 0, 1}));
}

// Formulas follow the cells they name when cells are inserted or deleted.
TEST(WorkbookSheet, FormulasFollowInsertedAndDeletedCells) {
  enum Op { kDeleteUp, kDeleteLeft, kInsertDown, kInsertRight };
  const LONG lastRow = kMaxRowsNew - 1, lastColumn = kMaxColumns - 1;
  const Area rows3to5{2, 0, 4, lastColumn}, columnsBC{0, 1, lastRow, 2}, columnB{0, 1, lastRow, 1};
  const Area b2b3{1, 1, 2, 1};
  struct Case {
    const char* formula;
    Op op;
    Area area;
    const char* expected;
  } cases[] = {
      // Whole rows deleted: below moves up, inside is gone, ranges shrink.
      {"=A10", kDeleteUp, rows3to5, "=A7"},
      {"=A2", kDeleteUp, rows3to5, "=A2"},
      {"=A4*2", kDeleteUp, rows3to5, "=#REF!*2"},
      {"=SUM(A1:A10)", kDeleteUp, rows3to5, "=SUM(A1:A7)"},
      {"=SUM(A4:A10)", kDeleteUp, rows3to5, "=SUM(A3:A7)"},
      {"=SUM(A1:A4)", kDeleteUp, rows3to5, "=SUM(A1:A2)"},
      {"=SUM(A3:A5)", kDeleteUp, rows3to5, "=SUM(#REF!)"},
      {"=SUM(A10:A1)", kDeleteUp, rows3to5, "=SUM(A7:A1)"},
      {"=$A$10+B$10*$C10", kDeleteUp, rows3to5, "=$A$7+B$7*$C7"},
      {"=SUM(A:B)+SUM($6:$8)", kDeleteUp, rows3to5, "=SUM(A:B)+SUM($3:$5)"},
      {"=\"A10\"&A10&TRUE", kDeleteUp, rows3to5, "=\"A10\"&A7&TRUE"},
      {"=IF(A10>1.5E3,#N/A,0.5)", kDeleteUp, rows3to5, "=IF(A7>1.5E3,#N/A,0.5)"},
      // Whole rows inserted: from the place on moves down, ranges across it
      // grow, and what would move off the sheet is gone or cut at its edge.
      {"=A3+A2", kInsertDown, rows3to5, "=A6+A2"},
      {"=SUM(A2:A3)", kInsertDown, rows3to5, "=SUM(A2:A6)"},
      {"=SUM(A3:A4)", kInsertDown, rows3to5, "=SUM(A6:A7)"},
      {"=A65535", kInsertDown, rows3to5, "=#REF!"},
      {"=SUM(A1:A65536)", kInsertDown, rows3to5, "=SUM(A1:A65536)"},
      // Whole columns deleted and inserted.
      {"=D1+A1", kDeleteLeft, columnsBC, "=B1+A1"},
      {"=SUM(A1:E1)", kDeleteLeft, columnsBC, "=SUM(A1:C1)"},
      {"=B$1", kDeleteLeft, columnsBC, "=#REF!"},
      {"=SUM(B:C)+SUM(A:D)", kDeleteLeft, columnsBC, "=SUM(#REF!)+SUM(A:B)"},
      {"=SUM($1:$2)+N1", kDeleteLeft, columnsBC, "=SUM($1:$2)+L1"},
      {"=IF(N1,#N/A,#DIV/0!)", kDeleteLeft, columnsBC, "=IF(L1,#N/A,#DIV/0!)"},
      {"=B1", kInsertRight, columnB, "=C1"},
      {"=SUM(A1:B1)", kInsertRight, columnB, "=SUM(A1:C1)"},
      // Cells of part of a column: only what lies wholly in it moves.
      {"=B5+A5", kDeleteUp, b2b3, "=B3+A5"},
      {"=SUM(B1:B5)", kDeleteUp, b2b3, "=SUM(B1:B3)"},
      {"=SUM(A2:C5)+SUM(B:B)", kDeleteUp, b2b3, "=SUM(A2:C5)+SUM(B:B)"},
      {"=B2", kInsertDown, b2b3, "=B4"},
  };
  for (const Case& c : cases) {
    Book book;
    book.MakeDefaultSheets();
    Sheet& s = *book.GetSheet(0);
    // The formula stands where no operation moves it.
    s.PutInput(0, 200, c.formula);
    switch (c.op) {
      case kDeleteUp: s.DeleteShiftUp(c.area); break;
      case kDeleteLeft: s.DeleteShiftLeft(c.area); break;
      case kInsertDown: ASSERT_TRUE(s.InsertShiftDown(c.area)) << c.formula; break;
      case kInsertRight: ASSERT_TRUE(s.InsertShiftRight(c.area)) << c.formula; break;
    }
    const LONG column = c.op == kDeleteLeft ? 200 - c.area.Columns() : c.op == kInsertRight ? 200 + c.area.Columns() : 200;
    EXPECT_EQ(s.At(0, column).formula, c.expected) << c.formula;
  }

  // A formula that moves with its cells keeps naming the same cells, and a
  // reference to deleted cells evaluates to #REF!.
  Book book;
  book.MakeDefaultSheets();
  Sheet& s = *book.GetSheet(0);
  s.PutInput(9, 0, "7");
  s.PutInput(10, 0, "=A10*2");
  s.PutInput(11, 0, "=A4+1");
  s.DeleteShiftUp(rows3to5);
  book.Changed(&s);
  EXPECT_EQ(s.At(7, 0).formula, "=A7*2");
  EXPECT_DOUBLE_EQ(s.At(7, 0).number, 14);
  EXPECT_EQ(s.At(8, 0).kind, CellKind::Error);
  EXPECT_EQ(s.At(8, 0).number, kErrRef);
  EXPECT_EQ(s.At(8, 0).DisplayText(), "#REF!");
}

// A book with every kind of cell, as both streams keep it.
TEST(WorkbookStreams, BothFormatsKeepEveryKindOfCell) {
  Book book;
  book.MakeDefaultSheets();
  book.date1904 = true;
  book.GetSheet(1)->SetName("Données");
  book.GetSheet(2)->SetColumnFormat(4, "0.00%");
  Sheet& s = *book.GetSheet(0);
  s.PutInput(0, 0, "1.25");
  s.PutInput(1, 0, "text");
  s.PutInput(2, 0, "TRUE");
  s.PutInput(3, 0, "=1/0");
  s.PutInput(4, 0, "=A1*2");
  s.PutInput(5, 0, "Grüße ✓");
  s.PutInput(0, 255, "text");  // shared once in the newer stream
  s.PutInput(65535, 1, "-7");
  s.SetFormat(0, 0, "0.00");
  std::string longText(5000, 'x');
  longText += "é";
  s.PutInput(6, 0, "'" + longText);  // crosses a record's end
  book.GetSheet(2)->PutInput(0, 0, "3");
  book.Changed(&s);

  for (BiffVersion v : {BiffVersion::Biff8, BiffVersion::Biff5}) {
    SCOPED_TRACE(v == BiffVersion::Biff8 ? "newer" : "older");
    std::vector<uint8_t> data = WriteBiff(book, v);
    Book back;
    std::string error;
    ASSERT_TRUE(ReadBiff(data, &back, &error)) << error;
    ASSERT_EQ(back.SheetCount(), 3u);
    EXPECT_EQ(back.GetSheet(1)->Name(), "Données");
    EXPECT_TRUE(back.date1904);
    const Sheet& t = *back.GetSheet(0);
    EXPECT_DOUBLE_EQ(t.At(0, 0).number, 1.25);
    EXPECT_EQ(t.At(0, 0).format, "0.00");
    EXPECT_EQ(t.At(1, 0).text, "text");
    EXPECT_EQ(t.At(2, 0).kind, CellKind::Boolean);
    EXPECT_EQ(t.At(3, 0).kind, CellKind::Error);
    EXPECT_DOUBLE_EQ(t.At(3, 0).number, kErrDiv0);
    EXPECT_EQ(t.At(4, 0).formula, "=A1*2");
    EXPECT_DOUBLE_EQ(t.At(4, 0).number, 2.5);
    EXPECT_EQ(t.At(5, 0).text, "Grüße ✓");
    EXPECT_EQ(t.At(6, 0).text, longText);
    EXPECT_EQ(t.At(0, 255).text, "text");
    EXPECT_DOUBLE_EQ(t.At(65535, 1).number, -7);
    EXPECT_DOUBLE_EQ(back.GetSheet(2)->At(0, 0).number, 3);
    EXPECT_EQ(back.GetSheet(2)->FormatAt(9, 4), "0.00%");
  }
}

// Streams put together record by record, as other writers lay them out.
struct Records {
  std::vector<uint8_t> d;
  void Add(uint16_t id, const std::vector<uint8_t>& b) {
    d.push_back(id & 0xFF), d.push_back(id >> 8);
    d.push_back(b.size() & 0xFF), d.push_back(b.size() >> 8);
    d.insert(d.end(), b.begin(), b.end());
  }
  void Bof(uint16_t version, uint16_t part) {
    Add(0x0809, {uint8_t(version), uint8_t(version >> 8), uint8_t(part), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  }
  // A worksheet's entry named by `name` (8-bit characters); gives where its
  // offset goes.
  size_t Sheet(const std::string& name, bool version8) {
    std::vector<uint8_t> b{0, 0, 0, 0, 0, 0, uint8_t(name.size())};
    if (version8) b.push_back(0);
    b.insert(b.end(), name.begin(), name.end());
    Add(0x0085, b);
    return d.size() - b.size();
  }
  // The next record is where the entry at `entry` points.
  void Here(size_t entry) {
    const uint32_t at = static_cast<uint32_t>(d.size());
    for (int i = 0; i < 4; ++i) d[entry + i] = static_cast<uint8_t>(at >> (8 * i));
  }
};

std::vector<uint8_t> U32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Records other writers use: RK, MULRK, LABEL and a formula's cached text.
TEST(WorkbookStreams, ReadsTheCompactNumberAndTextRecords) {
  Records w;
  w.Bof(0x0600, 0x0005);
  size_t entry = w.Sheet("S1", true);
  w.Add(0x000A, {});
  w.Here(entry);
  w.Bof(0x0600, 0x0010);
  w.Add(0x027E, Cat({0, 0, 0, 0, 0, 0}, U32((123 << 2) | 2)));    // RK integer 123
  w.Add(0x027E, Cat({1, 0, 0, 0, 0, 0}, U32((12345 << 2) | 3)));  // RK 123.45 (integer / 100)
  w.Add(0x00BD, Cat(Cat(Cat({2, 0, 0, 0, 0, 0}, U32((1 << 2) | 2)), {0, 0}), Cat(U32((2 << 2) | 2), {1, 0})));
  w.Add(0x0204, {3, 0, 0, 0, 0, 0, 2, 0, 0, 'h', 'i'});  // LABEL
  w.Add(0x0006, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
  w.Add(0x0207, {2, 0, 0, 'o', 'k'});  // the formula's text
  w.Add(0x0006, {5, 0, 0, 0, 0, 0, 2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
  w.Add(0x000A, {});
  Book book;
  std::string error;
  ASSERT_TRUE(ReadBiff(w.d, &book, &error)) << error;
  const Sheet& s = *book.GetSheet(0);
  EXPECT_EQ(s.Name(), "S1");
  EXPECT_DOUBLE_EQ(s.At(0, 0).number, 123);
  EXPECT_DOUBLE_EQ(s.At(1, 0).number, 123.45);
  EXPECT_DOUBLE_EQ(s.At(2, 0).number, 1);
  EXPECT_DOUBLE_EQ(s.At(2, 1).number, 2);
  EXPECT_EQ(s.At(3, 0).text, "hi");
  EXPECT_EQ(s.At(4, 0).text, "ok");
  EXPECT_EQ(s.At(5, 0).kind, CellKind::Error);
}

// What the spreadsheet program's own files hold besides cells: a chart's
// part inside a sheet, a shared formula between a formula and its text,
// and texts of the older format in the Western code page.
TEST(WorkbookStreams, ReadsPastChartsAndSharedFormulas) {
  Records w;
  w.Bof(0x0500, 0x0005);
  w.Add(0x0042, {0xE4, 0x04});  // code page 1252
  size_t entry = w.Sheet("\x93Q\x94", false);
  w.Add(0x000A, {});
  w.Here(entry);
  w.Bof(0x0500, 0x0010);
  w.Bof(0x0500, 0x0020);  // a chart on the sheet
  w.Add(0x1001, {0, 0});
  w.Add(0x000A, {});
  w.Add(0x0203, Cat({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0x14, 0x40}));  // A1 5
  w.Add(0x0006, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
  w.Add(0x04BC, {1, 0, 2, 0, 0, 0, 0, 0, 0, 0});  // the shared formula of A2:A3
  w.Add(0x0207, {3, 0, 'e', 0x80, 'x'});
  w.Add(0x0204, {2, 0, 0, 0, 0, 0, 3, 0, 0x91, 'a', 0x92});
  w.Add(0x000A, {});
  Book book(kMaxRowsOld);
  std::string error;
  ASSERT_TRUE(ReadBiff(w.d, &book, &error)) << error;
  const Sheet& s = *book.GetSheet(0);
  EXPECT_EQ(s.Name(), "\u201cQ\u201d");
  EXPECT_DOUBLE_EQ(s.At(0, 0).number, 5);
  EXPECT_EQ(s.At(1, 0).text, "e\u20acx");
  EXPECT_EQ(s.At(2, 0).text, "\u2018a\u2019");
}

// A stream we write opens in an independent reader (when one is installed)
// with the sheets, values and texts we wrote.
TEST(WorkbookStreams, AnotherReaderOpensWhatIsWritten) {
  if (std::system("/usr/bin/python3 -c 'import xlrd' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no reader to compare with";
  Book book;
  book.MakeDefaultSheets();
  Sheet& s = *book.GetSheet(0);
  s.PutInput(0, 0, "2.5");
  s.PutInput(0, 1, "Grüße");
  s.PutInput(1, 0, "=A1*2");
  s.PutInput(1, 1, "true");
  s.PutInput(2, 2, "=1/0");
  book.GetSheet(2)->PutInput(3, 1, "x");
  const char* tmp = std::getenv("VENNORA_TEST_TMP");
  const std::filesystem::path dir = tmp ? tmp : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "written.biff").string(), out = (dir / "written.txt").string();
  std::vector<uint8_t> data = WriteBiff(book, BiffVersion::Biff8);
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                              static_cast<std::streamsize>(data.size()));
  const std::string script =
      "import sys, xlrd\n"
      "b = xlrd.open_workbook(sys.argv[1])\n"
      "for s in b.sheets():\n"
      "  print(s.name, s.nrows, s.ncols)\n"
      "  for r in range(s.nrows):\n"
      "    print([(c.ctype, c.value) for c in s.row(r)])\n";
  std::ofstream(dir / "read.py") << script;
  const std::string command = "/usr/bin/python3 '" + (dir / "read.py").string() + "' '" + file + "' > '" + out + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::stringstream got;
  got << std::ifstream(out).rdbuf();
  EXPECT_EQ(got.str(),
            "Sheet1 3 3\n"
            "[(2, 2.5), (1, 'Grüße'), (0, '')]\n"
            "[(2, 5.0), (4, 1), (0, '')]\n"
            "[(0, ''), (0, ''), (5, 7)]\n"
            "Sheet2 0 0\n"
            "Sheet3 4 2\n"
            "[(0, ''), (0, '')]\n"
            "[(0, ''), (0, '')]\n"
            "[(0, ''), (0, '')]\n"
            "[(0, ''), (1, 'x')]\n");
}

// Every cut of a stream is refused with a reason, never read past its end.
TEST(WorkbookStreams, DamagedStreamsAreRefused) {
  Book book;
  book.MakeDefaultSheets();
  book.GetSheet(0)->PutInput(0, 0, "text");
  book.GetSheet(0)->PutInput(1, 0, "2");
  std::vector<uint8_t> data = WriteBiff(book, BiffVersion::Biff8);
  for (size_t n = 0; n < data.size(); n += 3) {
    std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(n));
    Book back;
    std::string error;
    EXPECT_FALSE(ReadBiff(cut, &back, &error)) << n;
    EXPECT_FALSE(error.empty()) << n;
  }
  // A text cell that names a string the table does not hold.
  std::vector<uint8_t> bad = data;
  for (size_t i = 0; i + 14 <= bad.size(); ++i)
    if (bad[i] == 0xFD && bad[i + 1] == 0x00 && bad[i + 2] == 10) bad[i + 10] = 0x7F;
  Book back;
  std::string error;
  EXPECT_FALSE(ReadBiff(bad, &back, &error));
  EXPECT_EQ(error, "A text cell names a string the workbook does not hold.");

  // Sheets whose parts are one and the same, or lie among the globals, are
  // refused: read so, a small stream would make a very large book.
  for (bool inGlobals : {false, true}) {
    Records w;
    w.Bof(0x0600, 0x0005);
    std::vector<size_t> entries;
    for (int i = 0; i < 3; ++i) entries.push_back(w.Sheet("S" + std::to_string(i), true));
    if (inGlobals) w.Here(entries[1]);
    w.Add(0x000A, {});
    w.Here(entries[0]);
    if (!inGlobals) w.Here(entries[1]);
    w.Bof(0x0600, 0x0010);
    w.Add(0x0203, Cat({0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    w.Add(0x000A, {});
    w.Here(entries[2]);
    w.Bof(0x0600, 0x0010);
    w.Add(0x000A, {});
    Book shared;
    EXPECT_FALSE(ReadBiff(w.d, &shared, &error)) << inGlobals;
    EXPECT_EQ(error, "A sheet of the workbook is damaged.");
  }
}

}  // namespace
}  // namespace workbook
