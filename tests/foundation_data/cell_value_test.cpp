// KCellValue: setting, reading, copying and comparing cells.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engines/grid/gridwnd.h"
#include "foundation/KCellValue.h"

namespace {

// The type and flags checked here are what a setter starts from. Flags of zero matter because a
// heap-data writer may add to the flags it finds rather than replace them.
TEST(CellValue, ANewCellIsEmptyWithFlagsZero) {
  KCellValue c;
  EXPECT_EQ(c.GetType(), KCellValue::Empty);
  EXPECT_EQ(c.GetFlags(), 0);
}

// The result of SetText has two meanings. For an inline text it is the length, for a heap text it
// is 1 for success, so "-" and a thousand characters both give 1 and only the type tells them
// apart. An inline text also uses its length as its type: "---" gives result 3 and type 3. Fifteen
// characters are the longest inline text; the sixteenth moves the text to the heap. Exactly two
// dashes mean a missing value and store no text.
TEST(CellValue, SetTextStoresShortTextsInlineAndLongOnesOnTheHeap) {
  struct Case {
    std::string text;
    INT result;
    BYTE type;
  } cases[] = {
      {"", 0, KCellValue::EmptyText},
      {"-", 1, 1},
      {"--", 0, KCellValue::Missing},
      {"---", 3, 3},
      {"123456789012345", 15, 15},
      {"1234567890123456", 1, KCellValue::HeapText},
      {std::string(1000, 'x'), 1, KCellValue::HeapText},
  };
  for (auto& c : cases) {
    KCellValue cell;
    EXPECT_EQ(cell.SetText(c.text.c_str()), c.result) << c.text;
    EXPECT_EQ(cell.GetType(), c.type) << c.text;
    if (c.type == KCellValue::HeapText) {
      // The heap size counts the terminator, so 16 characters take 17 bytes.
      EXPECT_EQ(cell.GetHeapSize(), c.text.size() + 1);
      EXPECT_EQ(cell.GetFlags(), 0);
    }
    if (c.type != KCellValue::Missing) {
      // The question marks make sure that the terminator found below was written by GetText and
      // was not there before.
      std::string back(c.text.size() + 1, '?');
      EXPECT_EQ(cell.GetText(back.data(), static_cast<INT>(back.size())), static_cast<INT>(c.text.size()));
      EXPECT_STREQ(back.c_str(), c.text.c_str());
    }
  }
}

// The number that carries the missing pattern changes the cell's type, while the infinities stay
// numbers and are told apart by their mark. The indefinite value is a NaN too, but it stays an
// unmarked number.
TEST(CellValue, SetNumberMarksInfinitiesAndTurnsTheMissingPatternMissing) {
  struct Case {
    uint64_t bits;
    BYTE type, mark;
  } cases[] = {
      {DoubleBits(1.5), KCellValue::Double, KCellValue::MarkNone},
      {MISSING_VALUE_BITS, KCellValue::Missing, 0},
      {PLUS_INFINITY_BITS, KCellValue::Double, KCellValue::MarkPlusInfinity},
      {MINUS_INFINITY_BITS, KCellValue::Double, KCellValue::MarkMinusInfinity},
      {INDEFINITE_BITS, KCellValue::Double, KCellValue::MarkNone},
  };
  for (auto& c : cases) {
    KCellValue cell;
    cell.SetNumber(BitsToDouble(c.bits));
    EXPECT_EQ(cell.GetType(), c.type) << std::hex << c.bits;
    if (c.type == KCellValue::Double) {
      EXPECT_EQ(cell.GetMark(), c.mark) << std::hex << c.bits;
      // Bits are compared because a NaN never equals itself, so comparing the doubles would fail
      // for the indefinite value.
      EXPECT_EQ(DoubleBits(cell.GetDouble()), c.bits);
    }
  }
}

// The missing value and the indefinite value are both NaNs with a bit pattern of their own. The
// pattern ending in 1 is a NaN that is neither of them, so IsNaN alone must not be used to
// recognise a missing cell. The infinities are not NaNs.
TEST(CellValue, PredicatesOnSpecialDoubles) {
  struct Case {
    uint64_t bits;
    bool nan, missing, plusInf, minusInf, indefinite;
  } cases[] = {
      {MISSING_VALUE_BITS, true, true, false, false, false},
      {PLUS_INFINITY_BITS, false, false, true, false, false},
      {MINUS_INFINITY_BITS, false, false, false, true, false},
      {INDEFINITE_BITS, true, false, false, false, true},
      {0x7FF0000000000001ull, true, false, false, false, false},
      {DoubleBits(0.0), false, false, false, false, false},
  };
  for (auto& c : cases) {
    double d = BitsToDouble(c.bits);
    EXPECT_EQ(IsNaN(d), c.nan) << std::hex << c.bits;
    EXPECT_EQ(IsMissingValue(d), c.missing) << std::hex << c.bits;
    EXPECT_EQ(IsPlusInfinity(d), c.plusInf) << std::hex << c.bits;
    EXPECT_EQ(IsMinusInfinity(d), c.minusInf) << std::hex << c.bits;
    EXPECT_EQ(IsIndefinite(d), c.indefinite) << std::hex << c.bits;
  }
}

// The buffer size includes the terminator: with 4 bytes, "ABCDEFG" is cut to "ABC" while the
// result is still 7. A caller can therefore ask for the length with a null buffer and size 0, then
// allocate one byte more. Numbers and wide texts have no ANSI text to give: the result is 0, and
// for the number the buffer is seen to be emptied.
TEST(CellValue, GetTextCutsToTheBufferAndGivesTheFullLength) {
  KCellValue inlineText, heapText, number, wide;
  inlineText.SetText("ABCDEFG");
  heapText.SetText("a heap text of thirty-one bytes");
  number.SetNumber(2.0);
  wide.SetWideText(u"wide");
  char buffer[4] = "zzz";
  EXPECT_EQ(inlineText.GetText(buffer, 4), 7);
  EXPECT_STREQ(buffer, "ABC");
  EXPECT_EQ(heapText.GetText(buffer, 4), 31);
  EXPECT_STREQ(buffer, "a h");
  EXPECT_EQ(number.GetText(buffer, 4), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(wide.GetText(buffer, 4), 0);
  EXPECT_EQ(inlineText.GetText(nullptr, 0), 7);
  EXPECT_EQ(heapText.GetText(buffer, 0), 31);
}

TEST(CellValue, SetWideTextKeepsUtf16OnTheHeap) {
  KCellValue c;
  EXPECT_EQ(c.SetWideText(u"\u00e9t\u00e9"), 1);
  EXPECT_EQ(c.GetType(), KCellValue::HeapText);
  EXPECT_EQ(c.GetFlags(), KCellValue::Wide);
  // Three UTF-16 units and the terminator, 4 times 2 bytes. The size is in bytes, not characters.
  EXPECT_EQ(c.GetHeapSize(), 8u);
  EXPECT_EQ(static_cast<const char16_t*>(c.GetHeapData())[1], u't');
}

// Builds a cell from a short name so that the table of pairs below stays readable. A name that is
// not listed gives an empty cell without any complaint, so a misspelt one would quietly test the
// wrong thing.
KCellValue Make(const char* kind) {
  KCellValue c;
  std::string k = kind;
  if (k == "empty") return c;
  if (k == "missing") c.SetText("--");
  if (k == "emptytext") c.SetText("");
  if (k == "abc") c.SetText("abc");
  if (k == "abd") c.SetText("abd");
  if (k == "long") c.SetText("a text longer than fifteen");
  if (k == "LONG") c.SetText("A TEXT LONGER THAN FIFTEEN");
  if (k == "wide") c.SetWideText(u"a text longer than fifteen");
  if (k == "one") c.SetNumber(1.0);
  if (k == "nan") c.SetNumber(BitsToDouble(INDEFINITE_BITS));
  if (k == "int") c.SetLong(1);
  return c;
}

TEST(CellValue, EqualsAcrossTypes) {
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"empty", "empty", true},         {"missing", "missing", true},   {"emptytext", "emptytext", false},
      {"abc", "abc", true},             {"abc", "abd", false},          {"long", "long", true},
      {"long", "LONG", false},          {"long", "wide", false},        {"wide", "wide", true},
      {"one", "one", true},             {"nan", "nan", false},          {"int", "int", false},
      {"one", "int", false},            {"empty", "missing", false},    {"abc", "long", false},
  };
  for (auto& c : cases) EXPECT_EQ(Make(c.a).Equals(Make(c.b)), c.equal) << c.a << " vs " << c.b;

  KCellValue marked;
  marked.SetNumber(2.0);
  KCellValue date = marked;
  // Byte 14 holds the mark of a number and byte 15 the type of the cell. Writing them directly
  // gives states that the setters used here do not produce.
  const_cast<BYTE*>(date.GetBytes())[14] = KCellValue::MarkDate;
  EXPECT_TRUE(marked.Equals(date)) << "the mark is not compared";
  KCellValue noMemory;
  const_cast<BYTE*>(noMemory.GetBytes())[15] = KCellValue::NoMemory;
  EXPECT_FALSE(noMemory.Equals(noMemory));

  // Date-time cells are equal when they show the same: midnight typed as a
  // time alone is not the date 1/1/1900, its day.
  KCellValue midnight, newYear, midnightAgain;
  std::string message;
  ASSERT_TRUE(GridParseEntry("0:00", -1, &midnight.Raw(), &message)) << message;
  ASSERT_TRUE(GridParseEntry("1/1/1900", -1, &newYear.Raw(), &message)) << message;
  ASSERT_TRUE(GridParseEntry("00:00:00", -1, &midnightAgain.Raw(), &message)) << message;
  ASSERT_EQ(midnight.GetType(), KCellValue::DateTime);
  ASSERT_EQ(newYear.GetType(), KCellValue::DateTime);
  EXPECT_FALSE(midnight.Equals(newYear));
  EXPECT_FALSE(newYear.Equals(midnight));
  EXPECT_TRUE(midnight.Equals(midnightAgain));
}

// The three ways of copying differ in who owns the text. Flags 0 gives the copy a text of its own,
// AssignShare points at the source's text, and AssignPacked puts the characters right behind the
// 16-byte record.
TEST(CellValue, AssignCopiesSharesOrPacksTheText) {
  auto* source = new KCellValue;
  source->SetText("a long text to be copied around");

  KCellValue deep;
  deep.SetText("an old heap text that Assign frees");
  deep.Assign(*source, 0);
  EXPECT_NE(deep.GetHeapPointer(), source->GetHeapPointer());
  EXPECT_EQ(deep.GetFlags() & KCellValue::NotOwned, 0);

  KCellValue shared;
  shared.Assign(*source, KCellValue::AssignShare);
  EXPECT_EQ(shared.GetHeapPointer(), source->GetHeapPointer());
  EXPECT_EQ(shared.GetFlags() & (KCellValue::NotOwned | KCellValue::Packed), KCellValue::NotOwned);
  EXPECT_TRUE(shared.Equals(*source));

  // Room behind the record for the packed copy.
  alignas(8) unsigned char room[16 + 64];
  auto* packed = new (room) KCellValue;
  packed->Assign(*source, KCellValue::AssignPacked);
  // A packed cell has no heap pointer, yet GetText still finds its text. Code that reads the
  // pointer directly must look at the Packed flag first.
  EXPECT_EQ(packed->GetHeapPointer(), nullptr);
  EXPECT_EQ(packed->GetFlags() & (KCellValue::NotOwned | KCellValue::Packed), KCellValue::NotOwned | KCellValue::Packed);
  char text[64];
  EXPECT_EQ(packed->GetText(text, sizeof text), 31);
  EXPECT_STREQ(text, "a long text to be copied around");

  // A deep copy of a packed cell lands on the heap.
  KCellValue fromPacked;
  fromPacked.Assign(*packed, 0);
  EXPECT_NE(fromPacked.GetHeapPointer(), nullptr);
  EXPECT_TRUE(fromPacked.Equals(*packed));
  // The cell was built in a local array by placement new, so its destructor is called by hand and
  // nothing is deleted.
  packed->~KCellValue();

  shared.Clear();  // before the source goes; it never frees the text
  delete source;
  EXPECT_EQ(deep.GetText(text, sizeof text), 31) << "the deep copy outlives its source";

  // A cell that claims a heap text but has no pointer is copied as NoMemory, not as an empty cell
  // or an empty text.
  KCellValue heapWithoutText;
  const_cast<BYTE*>(heapWithoutText.GetBytes())[15] = KCellValue::HeapText;
  KCellValue copy;
  copy.Assign(heapWithoutText, 0);
  EXPECT_EQ(copy.GetType(), KCellValue::NoMemory);
}

TEST(CellValue, NotOwnedTextsAreNeverFreedByTheCell) {
  static char text[] = "a text that belongs to somebody else";
  {
    // The cell is put together by hand around a static array: pointer, size with terminator,
    // NotOwned flag and then the type. Without the flag its destructor would try to free memory
    // that never came from the heap.
    KCellValue c;
    GridCellSetPointer(c.Raw(), text);
    GridCellSetTextSize(c.Raw(), sizeof text);
    GridCellSetFlags(c.Raw(), KCellValue::NotOwned);
    const_cast<BYTE*>(c.GetBytes())[15] = KCellValue::HeapText;
  }  // ASan would report a bad free here
  EXPECT_STREQ(text, "a text that belongs to somebody else");
}

TEST(CellValue, CopiesAndMovesOfCellsKeepTheirTexts) {
  std::vector<KCellValue> cells(3);
  cells[0].SetText("first long text in a vector");
  cells[1].SetNumber(4);
  std::vector<KCellValue> copy = cells;
  // Destroying the originals first shows that the vector's copy holds texts of its own. The move
  // below instead leaves its source Empty, so that only one cell is left to free the text.
  cells.clear();
  char text[64];
  EXPECT_EQ(copy[0].GetText(text, sizeof text), 27);
  KCellValue moved = std::move(copy[0]);
  EXPECT_EQ(copy[0].GetType(), KCellValue::Empty);
  EXPECT_EQ(moved.GetText(text, sizeof text), 27);
}

TEST(CellValue, SettersOnAReusedCellTakeNothingOfWhatItHeld) {
  // The cell first holds an inline text whose characters fill bytes 8 and 9
  // (a stale "flags word"), a number, or an integer; then each setter runs on
  // it. A long ANSI text once inherited 0x4B49 ("IK") as flags and read back
  // as the empty text.
  const std::string longText = "a text too long to be stored inline";
  const std::u16string wide = u"wide text";
  auto before = [](int kind, KCellValue& c) {
    // The four earlier contents leave different stale bytes. Kind 1 is exactly 15 characters, so
    // it also fills byte 14 with 'P', where SetNumber must put its own mark.
    if (kind == 0) c.SetText("ABCDEFGHIK");
    if (kind == 1) c.SetText("ABCDEFGHIKLMNOP");
    if (kind == 2) c.SetNumber(-1.5e300);
    if (kind == 3) c.SetLong(-1);
  };
  for (int kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    char text[64];
    {
      KCellValue c;
      before(kind, c);
      EXPECT_EQ(c.SetText(longText.c_str()), 1);
      EXPECT_EQ(c.GetFlags(), 0);
      EXPECT_EQ(c.GetText(text, sizeof text), static_cast<INT>(longText.size()));
      EXPECT_EQ(text, longText);
    }
    {
      KCellValue c;
      before(kind, c);
      EXPECT_EQ(c.SetWideText(wide.c_str()), 1);
      EXPECT_EQ(c.GetFlags(), KCellValue::Wide);
      EXPECT_EQ(std::u16string(static_cast<const char16_t*>(c.GetHeapData())), wide);
    }
    {
      KCellValue c;
      before(kind, c);
      EXPECT_EQ(c.SetHeapData("bytes", 6, 0), 1);
      // The type is set here by hand so that GetText reads the stored bytes as a text. The 6 bytes
      // include the terminator, hence the length of 5 below.
      const_cast<BYTE*>(c.GetBytes())[15] = KCellValue::HeapText;
      EXPECT_EQ(c.GetFlags(), 0);
      EXPECT_EQ(c.GetText(text, sizeof text), 5);
    }
    {
      KCellValue c;
      before(kind, c);
      c.SetNumber(2.5);
      EXPECT_TRUE(c.IsNumber());
      EXPECT_EQ(c.GetDouble(), 2.5);
      EXPECT_EQ(c.GetMark(), KCellValue::MarkNone);
      EXPECT_EQ(c.GetText(text, sizeof text), 0);
    }
    {
      KCellValue c;
      before(kind, c);
      EXPECT_EQ(c.SetText("short"), 5);
      EXPECT_EQ(c.GetText(text, sizeof text), 5);
      EXPECT_STREQ(text, "short");
    }
  }
  // A cell that held a heap text keeps that text's kind, as a heap-data
  // writer that adds to the flags expects.
  KCellValue held;
  ASSERT_EQ(held.SetWideText(u"old"), 1);
  // The pointer is kept before SetHeapData replaces it; afterwards the cell no longer knows the
  // old block and it could not be freed.
  void* old = held.GetHeapPointer();
  EXPECT_EQ(held.SetHeapData(u"next", 10, 0), 1);
  EXPECT_EQ(held.GetFlags(), KCellValue::Wide);
  GridHeapFree(old);  // the setter does not free what the cell held
}

}  // namespace
