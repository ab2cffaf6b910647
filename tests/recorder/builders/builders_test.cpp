/*
 * Checks the macro recorder: each call to a builder must append one exact Basic statement, ended
 * by CR LF, to the recorder's text. One table of cases drives two tests, first with recording on,
 * where the statement must appear, and then in states where nothing may be written. The other
 * tests cover the flags that switch recording, the formatting of texts, numbers and colours, the
 * declaration of variables with renaming on a clash, the keyword table and the active recorder.
 * Most of them share one pattern: set the flags, call the recorder, compare m_strText as a whole.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/NumberFormat.h"
#include "platform/core/locale.h"
#include "recorder/CRecorder.h"

namespace {

// One row of the table: record makes a single builder call on the recorder it is given, and
// statement is the line expected from it. shape just labels a failure. The call is kept as a
// function so that the same row can run on recorders in different states.
struct BuilderCase {
  const char* shape;
  std::function<void(CRecorder&)> record;
  std::string statement;  // without the closing CR LF
};

// One case per statement shape. O and P stand for object paths from the
// keywords; the argument texts are what callers pass.
std::vector<BuilderCase> BuilderCases() {
  // The lambdas below run after this function has returned, so they capture these views by value;
  // a capture by reference would dangle.
  const std::string_view O = kwActiveCurrentItem;  // "ActiveDocument.CurrentItem"
  const std::string_view P = kwActiveDataItem;     // "ActiveDocument.CurrentDataItem"
  return {
      {"member", [=](CRecorder& r) { r.RecordMember(O, kwCopy); }, "ActiveDocument.CurrentItem.Copy"},
      {"set quoted", [=](CRecorder& r) { r.RecordSet(O, kwName, "Data \"1\" and \"2\"", true); },
       "ActiveDocument.CurrentItem.Name = \"Data \"\"1\"\" and \"\"2\"\"\""},
      {"set unquoted", [=](CRecorder& r) { r.RecordSet(O, kwName, "Data \"1\"", false); },
       "ActiveDocument.CurrentItem.Name = Data \"1\""},
      {"set int", [=](CRecorder& r) { r.RecordSetInt(O, kwTrigUnit, -3); }, "ActiveDocument.CurrentItem.TrigUnit = -3"},
      {"set bool", [=](CRecorder& r) { r.RecordSetBool(O, kwIsCurrentItem, true); },
       "ActiveDocument.CurrentItem.IsCurrentItem = True"},
      {"set indexed", [=](CRecorder& r) { r.RecordSetIndexed(O, kwParameter, "a", true, "1.5", false); },
       "ActiveDocument.CurrentItem.Parameter(\"a\") = 1.5"},
      {"cell text", [](CRecorder& r) { r.RecordSetIndexedPairText(kwActiveDataTable, kwCell, 0, 1, "Row\r\n\"2\""); },
       "ActiveDocument.CurrentDataItem.DataTable.Cell(0, 1) = \"Row\" & Chr(13) & Chr(10) & \"\"\"2\"\"\""},
      {"cell number", [](CRecorder& r) { r.RecordSetIndexedPairNumber(kwActiveDataTable, kwCell, 2, 3, 0.25); },
       "ActiveDocument.CurrentDataItem.DataTable.Cell(2, 3) = 0.25"},
      {"cell number, all digits",
       [](CRecorder& r) { r.RecordSetIndexedPairNumber(kwActiveDataTable, kwCell, 2, 3, 1.23456789); },
       "ActiveDocument.CurrentDataItem.DataTable.Cell(2, 3) = 1.23456789"},
      {"cell number, exponent", [](CRecorder& r) { r.RecordSetIndexedPairNumber(kwActiveDataTable, kwCell, 0, 0, 1e20); },
       "ActiveDocument.CurrentDataItem.DataTable.Cell(0, 0) = 1e+20"},
      {"method quoted", [](CRecorder& r) { r.RecordMethod(kwNotebooks, kwOpen, "c:\\data\\a.KNB", true); },
       "Notebooks.Open(\"c:\\data\\a.KNB\")"},
      {"method int", [=](CRecorder& r) { r.RecordMethodInt(O, kwPrint, 2); }, "ActiveDocument.CurrentItem.Print(2)"},
      {"method bool", [=](CRecorder& r) { r.RecordMethodBool(O, kwClose, false); },
       "ActiveDocument.CurrentItem.Close(False)"},
      {"method with arg", [](CRecorder& r) {
         // The final false means the argument is not quoted. It is an expression of the macro
         // language, so FlagOn(...) has to come out bare; in quotes it would be a plain text.
         r.RecordMethodWithArg(kwActiveGraphPage, kwSetAttribute, kwVpaOptions, kwFlagOnShowUsable, false);
       },
       "ActiveDocument.CurrentPageItem.GraphPages(0).SetAttribute(VPA_OPTIONS, FlagOn(VPA_FLAG_SHOWUSABLE))"},
      {"method with arg int",
       [](CRecorder& r) { r.RecordMethodWithArgInt(kwActiveGraphPage, kwSetAttribute, kwVpaBottomMargin, 1000); },
       "ActiveDocument.CurrentPageItem.GraphPages(0).SetAttribute(VPA_BOTTOMMARGIN, 1000)"},
      {"method with arg colour", [=](CRecorder& r) { r.RecordMethodWithArgColor(O, kwSetAttribute, "4", 255); },
       "ActiveDocument.CurrentItem.SetAttribute(4, &H000000ff&)"},
      {"method with ints", [=](CRecorder& r) { r.RecordMethodWithInts(P, "GoTo", 3, 1); },
       "ActiveDocument.CurrentDataItem.GoTo(3, 1)"},
      {"method two args", [=](CRecorder& r) { r.RecordMethodWithTwoArgs(O, kwSaveAs, "b \"x\".KNB", true, "1", false); },
       "ActiveDocument.CurrentItem.SaveAs(\"b \"\"x\"\".KNB\", 1)"},
      {"method three ints", [=](CRecorder& r) { r.RecordMethodThreeInts(O, kwSelect, 1, 2, 3); },
       "ActiveDocument.CurrentItem.Select(1, 2, 3)"},
      {"method three args", [=](CRecorder& r) { r.RecordMethodWithThreeArgs(O, kwImport, "a", true, "b", false, "c", true); },
       "ActiveDocument.CurrentItem.Import(\"a\", b, \"c\")"},
      {"method five args", [=](CRecorder& r) {
         // Each text is followed by its own quote flag. The flags alternate, so a builder that
         // mixed up neighbouring flags would put the quotes on the wrong letters.
         r.RecordMethodWithFiveArgs(O, kwExport, "a", true, "b", false, "c", true, "d", false, "e", true);
       },
       "ActiveDocument.CurrentItem.Export(\"a\", b, \"c\", d, \"e\")"},
      {"method six args", [=](CRecorder& r) {
         // Here the alternation starts with false, the other way round from the five-argument
         // case, so the first text is bare and the last one quoted.
         r.RecordMethodWithSixArgs(O, kwExport, "a", false, "b", true, "c", false, "d", true, "e", false, "f", true);
       },
       "ActiveDocument.CurrentItem.Export(a, \"b\", c, \"d\", e, \"f\")"},
      {"bool and four ints", [=](CRecorder& r) { r.RecordMethodBoolFourInts(O, kwSelect, true, 1, 2, 3, 4); },
       "ActiveDocument.CurrentItem.Select(True, 1, 2, 3, 4)"},
      {"four ints and text", [=](CRecorder& r) { r.RecordMethodFourIntsText(P, kwInsertCells, 0, 1, 2, 3, "InsertDown", false); },
       "ActiveDocument.CurrentDataItem.InsertCells(0, 1, 2, 3, InsertDown)"},
      {"five ints and bool", [=](CRecorder& r) { r.RecordMethodFiveIntsBool(P, kwSortSelection, 1, 0, 0, 2, 5, false); },
       "ActiveDocument.CurrentDataItem.SortSelection(1, 0, 0, 2, 5, False)"},
      {"text, four ints, text",
       [=](CRecorder& r) { r.RecordMethodTextFourIntsText(O, kwExport, "t", true, 1, 2, 3, 4, "u", false); },
       "ActiveDocument.CurrentItem.Export(\"t\", 1, 2, 3, 4, u)"},
      {"text, six ints, text",
       [=](CRecorder& r) { r.RecordMethodTextSixIntsText(O, kwExport, "t", false, 1, 2, 3, 4, 5, 6, "u\tv"); },
       "ActiveDocument.CurrentItem.Export(t, 1, 2, 3, 4, 5, 6, \"u\" & Chr(9) & \"v\")"},
      {"six ints and number",
       [=](CRecorder& r) { r.RecordMethodSixIntsNumber(P, kwNormalizeTernaryData, 0, 1, 2, 3, 4, 5, 100); },
       "ActiveDocument.CurrentDataItem.NormalizeTernaryData(0, 1, 2, 3, 4, 5, 100.000000)"},
      {"ints and numbers", [=](CRecorder& r) {
         // Six integers come first, then four numbers with six decimals, then 10 and 20 as plain
         // integers, then a last number. The 0 among the four numbers must be written as 0.000000,
         // while the 0 at the start stays 0.
         r.RecordMethodIntsAndNumbers(P, kwInterpolate3DMesh, 0, 1, 2, 3, 4, 5, -1.5, 1.5, 0, 2.25, 10, 20, 0.1);
       },
       "ActiveDocument.CurrentDataItem.Interpolate3DMesh(0, 1, 2, 3, 4, 5, -1.500000, 1.500000, 0.000000, 2.250000, "
       "10, 20, 0.100000)"},
      {"graph wizard", [](CRecorder& r) {
         // The two column arguments are written bare and the other texts quoted. The true after
         // "Graph 1" is its quote flag and leaves no argument of its own; the empty text still
         // yields a pair of quotes, and the last false is written as the word False.
         r.RecordGraphWizardCall(kwActivePageItem, kwCreateWizardGraph, "Scatter Plot", "Simple Scatter", "XY Pair",
                                 "ColumnsPicked", "ColumnsTitles", "Standard Deviation", "Degrees", "a\"b", 0, 360,
                                 "Graph 1", true, "", false);
       },
       "ActiveDocument.CurrentPageItem.CreateWizardGraph(\"Scatter Plot\", \"Simple Scatter\", \"XY Pair\", "
       "ColumnsPicked, ColumnsTitles, \"Standard Deviation\", \"Degrees\", \"a\"\"b\", 0.000000, 360.000000, "
       "\"Graph 1\", \"\", False)"},
      {"graph wizard short", [](CRecorder& r) {
         // The short form stops after the two numbers: no graph name, second text or Boolean
         // follows.
         r.RecordGraphWizardCallShort(kwActivePageItem, kwCreateWizardGraph, "A", "B", "C", "R1", "R2", "D", "E", "F",
                                      1, 2);
       },
       "ActiveDocument.CurrentPageItem.CreateWizardGraph(\"A\", \"B\", \"C\", R1, R2, \"D\", \"E\", \"F\", 1.000000, "
       "2.000000)"},
      {"method member", [](CRecorder& r) { r.RecordMethodMember(kwActiveNotebookItems, "Item", kwName, "2"); },
       "ActiveDocument.NotebookItems.Item(2).Name"},
      {"text and int", [](CRecorder& r) { r.RecordTextInt("Section ", 5); }, "Section 5"},
      {"indexed member", [](CRecorder& r) { r.RecordIndexedMember(kwNotebooks, kwActivate, "My \"Book\".KNB"); },
       "Notebooks(\"My \"\"Book\"\".KNB\").Activate"},
      {"indexed member int", [](CRecorder& r) { r.RecordIndexedMemberInt(kwNotebooks, kwActivate, 2); },
       "Notebooks(2).Activate"},
      {"nested indexed member",
       [](CRecorder& r) { r.RecordNestedIndexedMember(kwNotebooks, kwNotebookItems, kwOpen, "b.KNB", "Data 1"); },
       "Notebooks(\"b.KNB\").NotebookItems(\"Data 1\").Open"},
      {"indexed set bool", [](CRecorder& r) { r.RecordIndexedSetBool(kwActiveNotebookItems, kwIsCurrentBrowserEntry, "Data 1", true); },
       "ActiveDocument.NotebookItems(\"Data 1\").IsCurrentBrowserEntry = True"},
      {"assign", [](CRecorder& r) { r.RecordAssign("Name1", "x\"y", true); }, "Name1 = \"x\"\"y\""},
      {"assign int", [](CRecorder& r) { r.RecordAssignInt("Count", 7); }, "Count = 7"},
      {"set object", [](CRecorder& r) { r.RecordSetObject("CurItem", kwActiveCurrentItem); },
       "Set CurItem = ActiveDocument.CurrentItem"},
      {"array element quoted", [](CRecorder& r) { r.RecordArrayElement("Names", 0, "a\"b", true); },
       "Names(0) = \"a\"\"b\""},
      {"array element int", [](CRecorder& r) { r.RecordArrayElementInt("Points", 3, -1000); }, "Points(3) = -1000"},
      {"array element 2", [](CRecorder& r) { r.RecordArrayElement2("Grid", 1, 2, "v", false); }, "Grid(1, 2) = v"},
      {"array element 2 quoted", [](CRecorder& r) { r.RecordArrayElement2("Grid", 1, 2, "\n", true); },
       "Grid(1, 2) = Chr(10)"},
      {"array element 2 int", [](CRecorder& r) { r.RecordArrayElement2Int("Grid", 0, 1, 42); }, "Grid(0, 1) = 42"},
      {"line", [](CRecorder& r) { r.AddLine("ActiveDocument.Save"); }, "ActiveDocument.Save"},
      {"statement", [](CRecorder& r) { r.AddStatement("A"); }, "A"},
      {"record statement", [](CRecorder& r) { r.RecordStatement("B"); }, "B"},
  };
}

// Switches a recorder on by its flag and returns the same object, so that a test can do it within
// the call it makes. The value must be exactly 1; the state with 2 below writes nothing.
CRecorder& Recording(CRecorder& r) {
  r.m_bRecording = 1;
  return r;
}

TEST(RecorderBuilders, WriteEachStatementShape) {
  for (const BuilderCase& c : BuilderCases()) {
    // A new recorder for each case keeps its text and declared names from reaching the next one,
    // so the comparison can be with the whole text.
    CRecorder r;
    c.record(Recording(r));
    EXPECT_EQ(r.m_strText, c.statement + "\r\n") << c.shape;
  }
}

// Runs every builder in each state that must stay silent, then checks the return values and the
// declarations in the same state. Text is written when the recording flag is 1 and the paused flag
// is 0; each state below breaks at least one of these.
TEST(RecorderBuilders, WriteNothingUnlessRecordingAndNotPaused) {
  struct State {
    const char* name;
    BYTE recording, paused;
    bool suspend;
  };
  const State states[] = {
      {"held by a caller", 1, 1, false},
      {"paused by the user", 0, 1, false},
      {"suspended", 1, 0, true},
      {"stopping", 0, 0, false},
      {"recording flag not exactly 1", 2, 0, false},
  };
  for (const State& s : states) {
    for (const BuilderCase& c : BuilderCases()) {
      CRecorder r;
      r.m_bRecording = s.recording;
      r.m_bPaused = s.paused;
      // The flags are set first because switching off acts on a recorder that is recording: it
      // turns the 1 into 0 and remembers having done so.
      if (s.suspend) r.EnableRecording(false);
      c.record(r);
      EXPECT_EQ(r.m_strText, "") << s.name << ": " << c.shape;
    }
    CRecorder r;
    r.m_bRecording = s.recording;
    r.m_bPaused = s.paused;
    if (s.suspend) r.EnableRecording(false);
    // The two builders answer differently when nothing is written. The indexed one returns 0,
    // while the nested one returns the recording flag as it stands: 1 when held by a caller, 2 for
    // the odd flag value, and 0 once suspended.
    EXPECT_EQ(r.RecordIndexedMember(kwNotebooks, kwActivate, "a"), 0) << s.name;
    EXPECT_EQ(r.RecordNestedIndexedMember(kwNotebooks, kwNotebookItems, kwOpen, "a", "b"), r.m_bRecording) << s.name;
    std::string name = "Selection";
    r.DeclareScalar(name);
    r.DeclareArray(name, 4, 1);
    r.DeclareObject(name);
    // The declaring calls take the name by reference and may change it on a clash. While nothing
    // is recorded, three declarations of different kinds under one name must leave it alone.
    EXPECT_EQ(name, "Selection") << s.name;
    EXPECT_EQ(r.m_strText, "") << s.name;
    // Nothing was remembered: once recording, each declaration is written.
    r.m_bRecording = 1;
    // After the suspended state m_bSuspended is still 1 here, since the flags are set directly and
    // not through EnableRecording. The expected text shows that writing depends on these two flags
    // and not on that one.
    r.m_bPaused = 0;
    // Had the scalar declared above been remembered, the array would now be renamed to
    // SelectionArray1; had the array been remembered, the Dim line would be missing.
    r.DeclareArray(name, 4, 1);
    EXPECT_EQ(r.m_strText, "Dim Selection()\r\nRedim Selection(3)\r\n") << s.name;
  }
  CRecorder r;
  // With recording on and no hold, both builders report 1, the value a caller sees when the
  // statement was written.
  EXPECT_EQ(Recording(r).RecordIndexedMember(kwNotebooks, kwActivate, "a"), 1);
  EXPECT_EQ(r.RecordNestedIndexedMember(kwNotebooks, kwNotebookItems, kwOpen, "a", "b"), 1);
}

TEST(RecorderControl, EnableRecordingSwitchesOnlyWhatItSwitchedOff) {
  CRecorder r;
  Recording(r);
  r.EnableRecording(true);  // nothing was switched off: no change
  EXPECT_EQ(r.m_bRecording, 1);
  EXPECT_EQ(r.m_bSuspended, 0);

  // Switching off moves the state from one flag to the other: m_bRecording drops to 0 and
  // m_bSuspended becomes 1, which is what lets the matching call switch it on again.
  r.EnableRecording(false);
  EXPECT_EQ(r.m_bRecording, 0);
  EXPECT_EQ(r.m_bSuspended, 1);
  // A statement made while switched off is dropped, not kept for later, so the final text holds
  // C.D alone.
  r.RecordMember("A", "B");
  r.EnableRecording(true);
  EXPECT_EQ(r.m_bRecording, 1);
  EXPECT_EQ(r.m_bSuspended, 0);
  r.RecordMember("C", "D");
  EXPECT_EQ(r.m_strText, "C.D\r\n");

  // Paused by the user (recording 0): switching off changes nothing, so
  // switching on does not start a recording the user paused.
  CRecorder paused;
  paused.m_bPaused = 1;
  paused.EnableRecording(false);
  EXPECT_EQ(paused.m_bSuspended, 0);
  paused.EnableRecording(true);
  EXPECT_EQ(paused.m_bRecording, 0);

  // A caller's hold nests: each restores what it found.
  CRecorder held;
  Recording(held);
  // The hold is the paused flag, saved and put back by each caller while m_bRecording stays 1.
  // outer is 0 and inner is 1, so restoring inner leaves the hold in force and drops the first
  // Outer statement; restoring outer releases it. A caller that wrote 0 instead of its saved value
  // would end the outer hold too early.
  const BYTE outer = held.m_bPaused;
  held.m_bPaused = 1;
  const BYTE inner = held.m_bPaused;
  held.m_bPaused = 1;
  held.RecordMember("Inner", "Step");
  held.m_bPaused = inner;
  held.RecordMember("Outer", "Step");
  held.m_bPaused = outer;
  held.RecordMember("Outer", "Done");
  EXPECT_EQ(held.m_strText, "Outer.Done\r\n");
}

// Taking the text hands it over and empties the recorder, but the declared names stay known, so a
// macro taken in pieces does not declare a variable twice. Reset forgets the names as well. It
// leaves recording on, since the last declaration is written without setting the flag again.
TEST(RecorderControl, TakeTextAndReset) {
  CRecorder r;
  Recording(r).RecordMember("A", "B");
  std::string name = "X";
  r.DeclareScalar(name);
  std::string text;
  r.TakeText(text);
  EXPECT_EQ(text, "A.B\r\nDim X\r\n");
  EXPECT_EQ(r.m_strText, "");
  r.DeclareScalar(name);  // still declared: nothing written
  EXPECT_EQ(r.m_strText, "");
  r.Reset();
  r.DeclareScalar(name);
  EXPECT_EQ(r.m_strText, "Dim X\r\n");
}

TEST(RecorderText, FormatsReturnTextWithoutRecording) {
  CRecorder r;  // not recording: the format operations do not care
  EXPECT_EQ(CRecorder::FormatMember(kwActivePageItem, kwApplyPageTemplate), "ActiveDocument.CurrentPageItem.ApplyPageTemplate");
  EXPECT_EQ(CRecorder::FormatIndexText(kwNotebookItems, "Graph \"1\""), "NotebookItems(\"Graph \"\"1\"\"\")");
  std::string out;
  // This form puts the result in the caller's string, and the text is built in the same way as in
  // the form that returns it.
  CRecorder::FormatIndexText(out, kwNotebooks, "a");
  EXPECT_EQ(out, "Notebooks(\"a\")");
  EXPECT_EQ(CRecorder::FormatIndexInt(kwNotebookItems, 0), "NotebookItems(0)");
  // With the quote flag false a constant such as GPT_GRAPH is passed by name; the next check has
  // true and gets its argument in quotes.
  EXPECT_EQ(CRecorder::FormatMethodCall(kwActiveGraphPage, kwCurrentPageObject, kwGptGraph, false),
            "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)");
  EXPECT_EQ(CRecorder::FormatMethodCall(kwActiveNotebookItems, kwAdd, "x", true), "ActiveDocument.NotebookItems.Add(\"x\")");
  EXPECT_EQ(CRecorder::FormatMethodWithTwoArgs("O", "M", "a", true, "b", false), "O.M(\"a\", b)");
  // Each quote is doubled and no surrounding quotes are added: the two before the x become four
  // and the one after it becomes two.
  EXPECT_EQ(CRecorder::EscapeQuotes("\"\"x\""), "\"\"\"\"x\"\"");
  // The LL suffix makes the literal 64 bits wide before the minus is applied, so the lowest 32-bit
  // value is passed exactly.
  EXPECT_EQ(CRecorder::IntToText(-2147483648LL), "-2147483648");
  // Colours are written with eight lower-case hex digits. The closing ampersand marks the literal
  // as a Long in Basic, and the second value shows that a set top bit is kept and not turned into
  // a minus sign.
  EXPECT_EQ(CRecorder::ColorToText(255), "&H000000ff&");
  EXPECT_EQ(CRecorder::ColorToText(0xFF000000u), "&Hff000000&");
  EXPECT_EQ(r.m_strText, "");
}

// A Basic string literal cannot hold a line break, so control characters are cut out as Chr(n) and
// joined to the quoted pieces with an ampersand. A text that starts or ends with one gets no empty
// quotes on that side, but an empty text is still a pair of quotes.
TEST(RecorderText, QuotedTextsGiveBackTheValue) {
  // The text with the NUL is given with its length, 5, because a construction from the bare
  // literal would stop at the NUL. Code 127 is written as Chr(127), while the bytes of 128 and
  // above pass through unchanged.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"a\r\nb", "\"a\" & Chr(13) & Chr(10) & \"b\""},
      {"\nstart", "Chr(10) & \"start\""},
      {"end\r", "\"end\" & Chr(13)"},
      {"\r\n", "Chr(13) & Chr(10)"},
      {"tab\there", "\"tab\" & Chr(9) & \"here\""},
      {std::string("nul\0!", 5), "\"nul\" & Chr(0) & \"!\""},
      {"del\x7f", "\"del\" & Chr(127)"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},  // UTF-8 text stays as it is
  };
  for (const auto& [text, literal] : cases) EXPECT_EQ(CRecorder::QuoteText(text), literal) << text;
}

// Numbers must come out the same whatever decimal separator the user has, since a comma would
// separate arguments in the macro. They must also keep enough digits to give the same value back.
TEST(RecorderNumbers, AlwaysWriteAPointAndTheWholeValue) {
  // The fixed form writes at least six decimals and more when six would lose the value: 2.5 gives
  // 2.500000, but 1e-7 would become zero and gives 0.0000001. For a value as small as 1e-30 it
  // turns to an exponent.
  const std::pair<double, std::string> fixed[] = {
      {2.5, "2.500000"},     {-0.5, "-0.500000"},         {0, "0.000000"},
      {1234567.125, "1234567.125000"}, {1.0 / 3, "0.3333333333333333"}, {1e-7, "0.0000001"},
      {1e-30, "1e-30"},      {123456789012.0, "123456789012.000000"}, {-0.0, "-0.000000"},
  };
  // The general form leaves out trailing zeros, so 100000 has no decimal point, and it writes
  // small values with an exponent. Negative zero is the exception: it gets a point as -0.0,
  // because -0 would be read as an integer and lose its sign.
  const std::pair<double, std::string> general[] = {
      {0.25, "0.25"},   {2.5, "2.5"}, {100000, "100000"}, {1e-7, "1e-07"},
      {1.23456789, "1.23456789"}, {-1234567, "-1234567"}, {0.1, "0.1"}, {-0.0, "-0.0"},
  };
  // Each table is run under a point and then a comma as the user's separator. The scoped locale
  // ends with each pass, so the second does not build on the first.
  for (const char* separator : {".", ","}) {
    platform::LocaleInfo locale = platform::CLocaleInfo();
    locale.decimalSeparator = separator;
    platform::ScopedLocale scoped(locale);
    for (const auto& [value, text] : fixed) EXPECT_EQ(CRecorder::NumberToText(value), text) << separator << value;
    for (const auto& [value, text] : general) EXPECT_EQ(CRecorder::NumberToTextG(value), text) << separator << value;

    // The same holds for a complete statement: under the comma locale the cell value must still be
    // 0.25, not 0,25.
    CRecorder r;
    Recording(r).RecordSetIndexedPairNumber(kwActiveDataTable, kwCell, 0, 0, 0.25);
    EXPECT_EQ(r.m_strText, "ActiveDocument.CurrentDataItem.DataTable.Cell(0, 0) = 0.25\r\n") << separator;
  }
}

TEST(RecorderNumbers, FixDecimalSeparatorReplacesTheUsersSeparator) {
  platform::LocaleInfo locale = platform::CLocaleInfo();
  locale.decimalSeparator = ",";
  platform::ScopedLocale scoped(locale);
  // Makes sure that the comma is in force; without that the replacement below would not be tested.
  ASSERT_EQ(GetDecimalSeparator(nullptr, 0), ',');
  std::string text = "2,500000";
  CRecorder::FixDecimalSeparator(text);
  EXPECT_EQ(text, "2.500000");

  locale.decimalSeparator = "dec";  // longer than one character: nothing to replace
  platform::ScopedLocale longer(locale);
  text = "2,5";
  CRecorder::FixDecimalSeparator(text);
  EXPECT_EQ(text, "2,5");
}

// Follows one recorder through a chain of declarations. The names are passed by reference, and
// after a clash the caller must go on with the changed name. The steps build on one another, so
// the text at the end depends on their order.
TEST(RecorderDeclarations, DeclareOnceAndRenameClashes) {
  CRecorder r;
  Recording(r);
  std::string points = "Points";
  // The sizes are counts while Redim takes the highest index, so 4 becomes Points(3). A second
  // size of 1 means one dimension; the next call, with 10 and 3, writes two as Points(9, 2).
  r.DeclareArray(points, 4, 1);
  r.DeclareArray(points, 10, 3);  // declared: only re-dimensioned
  EXPECT_EQ(points, "Points");

  std::string name = "Selection";
  r.DeclareScalar(name);
  r.DeclareScalar(name);  // once
  // The name is already a scalar, so the array gets the name with Array and a number added.
  // Passing the changed name again finds that array and writes another Redim line, without a Dim.
  std::string asArray = "Selection";
  r.DeclareArray(asArray, 4, 1);
  EXPECT_EQ(asArray, "SelectionArray1");
  r.DeclareArray(asArray, 4, 1);  // the changed name is declared already
  EXPECT_EQ(asArray, "SelectionArray1");

  std::string asObject = "Selection";
  r.DeclareObject(asObject);  // clashes with the scalar
  EXPECT_EQ(asObject, "SelectionObject1");
  std::string again = "SelectionArray1";  // an array name used as a scalar
  // The suffix goes after the name as it was given, even when that name already carries one, hence
  // SelectionArray1Scalar1.
  r.DeclareScalar(again);
  EXPECT_EQ(again, "SelectionArray1Scalar1");

  // The same clash gives the same, already declared name; a taken number is
  // skipped.
  std::string objectAgain = "Selection";
  r.DeclareObject(objectAgain);
  EXPECT_EQ(objectAgain, "SelectionObject1");
  std::string busy = "Item";
  r.DeclareScalar(busy);
  // This takes ItemArray1 as a scalar in advance. The array asked for as Item then finds both Item
  // and ItemArray1 in use by another kind and moves on to number 2.
  std::string busyArray = "ItemArray1";
  r.DeclareScalar(busyArray);
  std::string itemArray = "Item";
  // A count of 1 gives the highest index 0, an array with a single element.
  r.DeclareArray(itemArray, 1, 1);
  EXPECT_EQ(itemArray, "ItemArray2");

  // The whole text is compared, so a repeated declaration would show as an extra line. Repeating a
  // scalar or an object adds nothing, while each array call adds its own Redim; objects are the
  // kind declared with a type.
  EXPECT_EQ(r.m_strText,
            "Dim Points()\r\nRedim Points(3)\r\n"
            "Redim Points(9, 2)\r\n"
            "Dim Selection\r\n"
            "Dim SelectionArray1()\r\nRedim SelectionArray1(3)\r\n"
            "Redim SelectionArray1(3)\r\n"
            "Dim SelectionObject1 As Object\r\n"
            "Dim SelectionArray1Scalar1\r\n"
            "Dim Item\r\n"
            "Dim ItemArray1\r\n"
            "Dim ItemArray2()\r\nRedim ItemArray2(0)\r\n");
}

// Keywords are numbered from 1, so 0 and 178 lie just outside the table and must give an empty
// text and not fail. Every number in between must give a text that is not empty.
TEST(RecorderKeywords, TableHoldsTheTextsInOrder) {
  EXPECT_EQ(kRecorderKeywordCount, 177);
  for (int p = 1; p <= kRecorderKeywordCount; ++p) EXPECT_FALSE(RecorderKeyword(p).empty()) << p;
  EXPECT_TRUE(RecorderKeyword(0).empty());
  EXPECT_TRUE(RecorderKeyword(178).empty());
  // Every text, as the table of the recorder's vocabulary lists them.
  const std::pair<int, std::string_view> texts[] = {
      {1, "."}, {2, ")"}, {3, "("}, {4, "\""}, {5, "\r\n"}, {6, ", "}, {7, " = "}, {8, " <> "}, {9, "If "},
      {10, "Else "}, {11, "ElseIf "}, {12, "End If"}, {13, "ActiveDocument"},
      {14, "ActiveDocument.CurrentPageItem"}, {15, "ActiveDocument.CurrentDataItem"},
      {16, "ActiveDocument.CurrentPageItem.GraphPages(0)"},
      {17, "ActiveDocument.CurrentPageItem.GraphPages(0).ChildObjects"}, {18, "ActiveDocument.NotebookItems"},
      {19, "ActiveDocument.CurrentItem"}, {20, "ActiveDocument.CurrentDataItem.DataTable"},
      {21, "ActiveDocument.CurrentDataItem.DataTable.NamedRanges"},
      {22, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH).AutoLegend"},
      {23, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_AXIS).TickLabelAttributes(VAA_LINE_MAJORTIC)"},
      {24, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_AXIS).TickLabelAttributes(VAA_LINE_MINORTIC)"},
      {25, "ActiveDocument.CurrentBrowserItem"}, {26, "ActiveDocument.NotebookItems(0)"},
      {27, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_AXIS).NameObject"},
      {28, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH).NameObject"},
      {29, "ActiveDocument.NotebookItems(0)"}, {30, "ActiveDocument.CurrentBrowserItem.ItemType"},
      {31, "CurrentItem."}, {32, "Notebooks"}, {33, "NotebookItems"}, {34, "ActiveDocument."},
      {35, "CurrentPageItem."}, {36, "ApplyPageTemplate"}, {37, "ApplyGalleryTemplate"}, {38, "CurrentDataItem."},
      {39, "GraphPages(0)."}, {40, "DataTable."}, {41, "Cell"}, {42, ".Plots"}, {43, "SetSelectedObjectsAttribute"},
      {44, "SetCurrentObjectAttribute"}, {45, "SetAttribute"}, {46, "Paste"}, {47, "Cut"}, {48, "Copy"},
      {49, "Clear"}, {50, "Export"}, {51, "Print"}, {52, "SelectAll"}, {53, "InsertionMode"},
      {54, "TransposePaste"}, {55, "Undo"}, {56, "Redo"}, {57, "Open"}, {58, "Add"}, {59, "Close"}, {60, "Import"},
      {61, "SaveAs"}, {62, "Save"}, {63, "ConvertToGraphicCells"}, {64, "Select"}, {65, "SetObjectCurrent"},
      {66, "SelectObject"}, {67, "Activate"}, {68, "Run"}, {69, "Finish"}, {70, "Remove"},
      {71, "Interpolate3DMesh"}, {72, "NormalizeTernaryData"}, {73, "RunEditor"}, {74, "Execute"},
      {75, "AddWizardAxis"}, {76, "AddWizardPlot"}, {77, "CreateWizardGraph"}, {78, "ModifyWizardPlot"},
      {79, "InsertCells"}, {80, "DeleteCells"}, {81, "ShowStatsWorksheet"}, {82, "PrintStatsWorksheet"},
      {83, "CreateSmoother"}, {84, "PlotEquation"}, {85, "ApplyLayoutTemplate"}, {86, "SortSelection"},
      {87, "Color"}, {88, "Height"}, {89, "Width"}, {90, "VPA_BOTTOMMARGIN"}, {91, "VPA_TOPMARGIN"},
      {92, "VPA_LEFTMARGIN"}, {93, "VPA_RIGHTMARGIN"}, {94, "VPA_OPTIONS"}, {95, "FlagOn(VPA_FLAG_SHOWUSABLE)"},
      {96, "FlagOff(VPA_FLAG_SHOWUSABLE)"}, {97, "Title"}, {98, "Comments"}, {99, "Author"}, {100, "Name"},
      {101, "Text"}, {102, "Parameter"}, {103, "Variable"}, {104, "IsCurrentItem"}, {105, "GPT_GRAPH"},
      {106, "VPA_NTHGRAPH"}, {107, "TrigUnit"}, {108, "CT_TRANSFORM"}, {109, "OutputReport"},
      {110, "PredictedColumn"}, {111, "ResidualsColumn"}, {112, "ParametersColumn"}, {113, "OutputGraph"},
      {114, "ExtendFitToAxes"}, {115, "OutputEquation"}, {116, "XColumn"}, {117, "YColumn"}, {118, "ZColumn"},
      {119, "OutputAddPlot"}, {120, "AddPlotGraphIndex"}, {121, "DatasetType"}, {122, "CurrentPageObject"},
      {123, "IsCurrentBrowserEntry"}, {124, "SelectedText"}, {125, "CurrentDateString"}, {126, "CurrentTimeString"},
      {127, "SelectionExtent"}, {128, "SetSourceColumns"}, {129, "ResidualColumn"}, {130, "PredictedColumn"},
      {131, "XGridColumn"}, {132, "YGridColumn"}, {133, "ZGridColumn"}, {134, "Type"}, {135, "Proportion"},
      {136, "OutlierRejection"}, {137, "Degree"}, {138, "Bandwidth"}, {139, "XGridMin"}, {140, "XGridMax"},
      {141, "XIntervals"}, {142, "YGridMin"}, {143, "YGridMax"}, {144, "YIntervals"}, {145, "AddToGraph"},
      {146, "CreateGraph"}, {147, "PlotRawData"}, {148, "Run"}, {149, "SaveOption"}, {150, "Dimension"},
      {151, "XIntervals"}, {152, "YIntervals"}, {153, "XColumn"}, {154, "YColumn"}, {155, "ZColumn"},
      {156, "XVarName"}, {157, "YVarName"}, {158, "EquationRHS"}, {159, "XRange"}, {160, "YRange"},
      {161, "SetParameter"}, {162, "ChangeNotebook"}, {163, "Plot"}, {164, "SetSection"}, {165, "VTA_FONT"},
      {166, "VTA_ITALIC"}, {167, "VTA_BOLD"}, {168, "VTA_UNDERLINE"}, {169, "VTA_SIZE"}, {170, "VTA_LINESPACING"},
      {171, "VTA_PARAGRAPHJUSTIFY"}, {172, "VTA_ORIENTATION"}, {173, "VTA_RELORIENTATION"}, {174, "VTA_COLOR"},
      {175, "True"}, {176, "False"}, {177, "Nothing"},
  };
  // Together with the check that the numbers run on from 1, this ensures that the list covers the
  // table without a gap, a repeat or a row out of place.
  ASSERT_EQ(std::size(texts), 177u);
  for (size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(texts[i].first, static_cast<int>(i + 1));
    EXPECT_EQ(RecorderKeyword(texts[i].first), texts[i].second) << texts[i].first;
  }
  // These pairs hold the same text at two positions. Both entries have to stay: dropping one as a
  // duplicate would shift every number after it.
  for (auto [a, b] : {std::pair{26, 29}, {68, 148}, {110, 130}, {116, 153}, {117, 154}, {118, 155}, {141, 151},
                      {144, 152}})
    EXPECT_EQ(RecorderKeyword(a), RecorderKeyword(b)) << a << " " << b;
  // Ties two of the named constants to their numbers in the table, so that the names and the
  // numbered lookup give the same text.
  EXPECT_EQ(kwActiveNotebookRoot, RecorderKeyword(26));
  EXPECT_EQ(kwPlotEqRun, RecorderKeyword(148));
}

TEST(ActiveRecorder, IsWhatTheOwnerSet) {
  // Expects that no recorder is active at the start, so a test that ran earlier in the same
  // process must not leave one set.
  EXPECT_EQ(GetActiveRecorder(), nullptr);
  {
    // The recorder is destroyed at the end of this block without SetActiveRecorder being called
    // again, so its own destruction has to clear the pointer.
    CRecorder r;
    SetActiveRecorder(&r);
    EXPECT_EQ(GetActiveRecorder(), &r);
  }
  // A recorder that goes away is never handed out afterwards.
  EXPECT_EQ(GetActiveRecorder(), nullptr);
}

}  // namespace
