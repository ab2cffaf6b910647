// Files, message boxes and input boxes, and the statements not covered by
// the language tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/core/uidriver.h"
#include "tests/basic/harness.h"

namespace {

using basic_test::RunMacro;

std::string Scratch() {
  const char* t = std::getenv("VENNORA_TEST_TMP");
  std::string dir = std::string(t != nullptr ? t : "/tmp") + "/basic_io";
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(BasicFiles, WriteReadListAndDelete) {
  const std::string dir = Scratch();
  std::filesystem::remove(dir + "/data.txt");
  std::ofstream(dir + "/keep.txt") << "x";
  std::filesystem::create_directories(dir + "/sub");
  const std::string macro =
      "Sub Main()\n"
      "  Dim n As Integer, a, b, line1 As String\n"
      "  n = FreeFile\n"
      "  Open \"" + dir + "/data.txt\" For Output As #n\n"
      "  Write #n, \"text, with comma\", 42, True\n"
      "  Print #n, \"plain\"; 7\n"
      "  Close #n\n"
      "  Open \"" + dir + "/data.txt\" For Input As #1\n"
      "  Input #1, a, b\n"
      "  Line Input #1, line1\n"
      "  Line Input #1, line1\n"
      "  Debug.Print a; \"|\"; b; \"|\"; line1; \"|\"; EOF(1)\n"
      "  Close\n"
      "  Debug.Print Dir(\"" + dir + "/*.txt\"); \"|\"; Dir(); \"|\"; FileLen(\"" + dir + "/data.txt\")\n"
      "  Kill \"" + dir + "/data.txt\"\n"
      "  Debug.Print Dir(\"" + dir + "/*.txt\")\n"
      "  On Error Resume Next\n"
      "  Kill \"" + dir + "/*.txt\"\n"
      "  Debug.Print Err.Number; Dir(\"" + dir + "/*.txt\")\n"
      "  Kill \"" + dir + "/*.txt\"\n"
      "  Debug.Print Err.Number\n"
      "  Err.Clear\n"
      "  Kill \"" + dir + "/sub\"\n"
      "  Debug.Print Err.Number\n"
      "  Err.Clear\n"
      "  Open \"" + dir + "/sub\" For Input As #2\n"
      "  Debug.Print Err.Number\n"
      "  Err.Clear\n"
      "  Open \"" + dir + "/missing.txt\" For Input As #2\n"
      "  Debug.Print Err.Number\n"
      "  Err.Clear\n"
      "  Print #9, \"x\"\n"
      "  Debug.Print Err.Number\n"
      "End Sub\n";
  EXPECT_EQ(RunMacro(macro),
            "text, with comma| 42 |plain 7 |True\ndata.txt|keep.txt| 40 \nkeep.txt\n 0 \n 53 \n 75 \n 75 \n 53 \n 52 \n");
  // A pattern deletes the files it matches, never a folder.
  EXPECT_FALSE(std::filesystem::exists(dir + "/keep.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/sub"));
}

// Dir lists files only, unless asked for folders too (vbDirectory).
TEST(BasicFiles, DirListsFoldersOnlyWhenAsked) {
  const std::string dir = Scratch() + "/dirs";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/inner");
  std::ofstream(dir + "/a.txt") << "x";
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim f\n  f = Dir(\"" + dir + "/*\")\n"
                     "  Do While f <> \"\"\n    Debug.Print f;\n    f = Dir()\n  Loop\n  Debug.Print\n"
                     "  f = Dir(\"" + dir + "/*\", vbDirectory)\n"
                     "  Do While f <> \"\"\n    Debug.Print f;\n    f = Dir\n  Loop\n  Debug.Print\n"
                     "  Debug.Print Dir(\"" + dir + "/inner\") & \"|\" & Dir(\"" + dir + "/inner\", 16)\nEnd Sub\n"),
            "a.txt\na.txtinner\n|inner\n");
}

// MkDir, RmDir, FileCopy and Name act on the paths the macro gives, with
// the language's errors; Name stays a plain name where it is assigned.
TEST(BasicFiles, FolderAndFileStatements) {
  const std::string dir = Scratch() + "/fs";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/a.txt") << "abc";
  const std::string d = "\"" + dir;
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim Name\n  Name = \"kept\"\n"
                     "  MkDir " + d + "/new\"\n  FileCopy " + d + "/a.txt\", " + d + "/new/b.txt\"\n"
                     "  Name " + d + "/new/b.txt\" As " + d + "/new/c.txt\"\n"
                     "  Debug.Print Dir(" + d + "/new/*\"); FileLen(" + d + "/new/c.txt\"); Name; Len(CurDir) > 0\n"
                     "  On Error Resume Next\n"
                     "  MkDir " + d + "/new\": Debug.Print Err.Number;: Err.Clear\n"
                     "  MkDir " + d + "/no/such\": Debug.Print Err.Number;: Err.Clear\n"
                     "  RmDir " + d + "/new\": Debug.Print Err.Number;: Err.Clear\n"
                     "  FileCopy " + d + "/none.txt\", " + d + "/x.txt\": Debug.Print Err.Number;: Err.Clear\n"
                     "  FileCopy " + d + "/a.txt\", " + d + "/a.txt\": Debug.Print Err.Number;: Err.Clear\n"
                     "  Name " + d + "/a.txt\" As " + d + "/new/c.txt\": Debug.Print Err.Number;: Err.Clear\n"
                     "  Name " + d + "/none.txt\" As " + d + "/y.txt\": Debug.Print Err.Number;: Err.Clear\n"
                     "  Kill " + d + "/new/c.txt\"\n  RmDir " + d + "/new\"\n"
                     "  Debug.Print Err.Number; Dir(" + d + "/*\", vbDirectory)\nEnd Sub\n"),
            "c.txt 3 keptTrue\n 75  76  75  53  75  58  53  0 a.txt\n");
  std::ifstream in(dir + "/a.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "abc");
}

// A path holding a NUL character is refused as a bad file name: the system
// would act on the part before it (emptying, deleting or moving that file).
TEST(BasicFiles, PathWithNulIsABadFileName) {
  const std::string dir = Scratch() + "/nul";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir + "/sub");
  std::ofstream(dir + "/a.txt") << "abc";
  const std::string d = "\"" + dir, nul = " & Chr(0) & \"x\"";
  const std::string statements[] = {
      "Open " + d + "/a.txt\"" + nul + " For Output As #1",
      "Open " + d + "/a.txt\"" + nul + " For Input As #1",
      "Kill " + d + "/a.txt\"" + nul,
      "MkDir " + d + "/new\"" + nul,
      "RmDir " + d + "/sub\"" + nul,
      "FileCopy " + d + "/a.txt\"" + nul + ", " + d + "/b.txt\"",
      "FileCopy " + d + "/a.txt\", " + d + "/b.txt\"" + nul,
      "Name " + d + "/a.txt\"" + nul + " As " + d + "/c.txt\"",
      "Name " + d + "/a.txt\" As " + d + "/c.txt\"" + nul,
      "Debug.Print FileLen(" + d + "/a.txt\"" + nul + ");",
      "Debug.Print Dir(" + d + "/a.txt\"" + nul + ");",
  };
  for (const std::string& statement : statements) {
    EXPECT_EQ(RunMacro("Sub Main()\n  On Error Resume Next\n  " + statement + "\n  Debug.Print Err.Number\nEnd Sub\n"),
              " 52 \n")
        << statement;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/sub"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/new"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/b.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/c.txt"));
  std::ifstream in(dir + "/a.txt");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "abc");
}

// Open on a path whose folder is missing (or is a file) is "Path not found"
// in every mode; a missing file in a folder that exists is "File not found"
// for reading.
TEST(BasicFiles, OpenInAMissingFolderIsPathNotFound) {
  const std::string dir = Scratch() + "/nofolder";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/file.txt") << "x";
  std::string macro = "Sub Main()\n  On Error Resume Next\n";
  for (const char* path : {"/no/such.txt", "/file.txt/such.txt", "/such.txt"}) {
    for (const char* mode : {"Input", "Output", "Append", "Binary", "Random"}) {
      macro += "  Open \"" + dir + path + "\" For " + mode + " As #1: Debug.Print Err.Number;: Err.Clear: Close\n";
    }
    macro += "  Debug.Print\n";
  }
  EXPECT_EQ(RunMacro(macro + "End Sub\n"), " 76  76  76  76  76 \n 76  76  76  76  76 \n 53  0  0  0  0 \n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/no"));
}

// Input # reads a field as a number only when it is written as one: a
// currency sign or grouping makes a text, and a comma always ends a field.
TEST(BasicFiles, InputReadsOnlyPlainNumbersAsNumbers) {
  const std::string file = Scratch() + "/plain.txt";
  std::ofstream(file, std::ios::binary) << "$5,1,234,-3.5e2, 7 ,$1,234.50\r\n";
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim v, i As Integer\n  Open \"" + file + "\" For Input As #1\n"
                     "  For i = 1 To 7\n    Input #1, v\n    Debug.Print TypeName(v); \" \"; v; \"|\";\n  Next\n"
                     "  Close #1\n  Debug.Print\nEnd Sub\n"),
            "String $5|Double  1 |Double  234 |Double -350 |Double  7 |String $1|Double  234.5 |\n");
  std::filesystem::remove(file);
}

// A line ends at CR LF, LF or a lone CR (files written on other systems):
// the lines and fields on either side stay apart.
TEST(BasicFiles, LinesEndAtAnyLineBreak) {
  const std::string file = Scratch() + "/breaks.txt";
  std::ofstream(file, std::ios::binary) << "a\rb\r\nc\nd\r\r\"q\"\r1\r2,3\r\n4";
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim s As String, i As Integer, v\n  Open \"" + file + "\" For Input As #1\n"
                     "  For i = 1 To 5\n    Line Input #1, s\n    Debug.Print \"[\" & s & \"]\";\n  Next\n"
                     "  Do Until EOF(1)\n    Input #1, v\n    Debug.Print \"[\" & v & \"]\";\n  Loop\n"
                     "  Close #1\n  Debug.Print\nEnd Sub\n"),
            "[a][b][c][d][][q][1][2][3][4]\n");
  std::filesystem::remove(file);
}

// Input(n, #f) reads characters, line ends included; reading past the end
// fails, a file open for Output cannot be read.
TEST(BasicFiles, InputFunctionReadsCharacters) {
  const std::string dir = Scratch() + "/chars";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/chars.txt";
  std::ofstream(path, std::ios::binary) << "h\xC3\xA9llo\r\nworld";
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim s As String\n  Open \"" + path + "\" For Input As #1\n"
                     "  s = Input(3, #1)\n  Debug.Print s; Len(s); Input$(0, 1); \"|\"; Input(4, 1) = \"lo\" & vbCrLf\n"
                     "  Debug.Print Input(LOF(1) - Seek(1) + 1, #1); EOF(1)\n  Close #1\n"
                     "  Open \"" + path + "\" For Binary As #1\n  Debug.Print Input(2, #1)\n  Close #1\n"
                     "  Open \"" + path + "\" For Input As #1\n  On Error Resume Next\n  s = Input(100, #1)\n"
                     "  Debug.Print Err.Number;\n  Close #1\n  Err.Clear\n"
                     "  Open \"" + dir + "/out.txt\" For Output As #2\n  s = Input(1, #2)\n"
                     "  Debug.Print Err.Number\n  Close #2\nEnd Sub\n"),
            "h\xC3\xA9l 3 |True\nworldTrue\nh\xC3\xA9\n 62  54 \n");
}

// A file the macro has open is not opened again, except for reading by
// reading, nor deleted: the second Output would have emptied it under the
// first.
TEST(BasicFiles, AnOpenFileIsNeitherOpenedAgainNorDeleted) {
  const std::string dir = Scratch() + "/busy";
  std::filesystem::create_directories(dir);
  const std::string f = "\"" + dir + "/busy.txt\"";
  EXPECT_EQ(RunMacro("Sub Main()\n  Open " + f + " For Output As #1\n  Print #1, \"kept\"\n"
                     "  On Error Resume Next\n"
                     "  Open " + f + " For Output As #2: Debug.Print Err.Number;: Err.Clear\n"
                     "  Open " + f + " For Append As #2: Debug.Print Err.Number;: Err.Clear\n"
                     "  Open " + f + " For Input As #2: Debug.Print Err.Number;: Err.Clear\n"
                     "  Kill " + f + ": Debug.Print Err.Number;: Err.Clear\n"
                     "  Close #1\n  Open " + f + " For Input As #1\n  Open " + f + " For Input As #2\n"
                     "  Dim s As String\n  Line Input #2, s\n  Debug.Print Err.Number; s\n  Close\n"
                     "  Kill " + f + "\n  Debug.Print Err.Number; Dir(" + f + ") = \"\"\nEnd Sub\n"),
            " 55  55  55  75  0 kept\n 0 True\n");
}

// Tab(n) moves to a column (on the next line when the line is past it), Tab
// to the next zone, Spc(n) adds blanks, in files and in Debug.Print alike;
// a procedure of the macro named Tab is called as any other.
TEST(BasicFiles, PrintTabAndSpc) {
  std::filesystem::create_directories(Scratch() + "/tabs");
  const std::string path = Scratch() + "/tabs/tabs.txt";
  const std::string list = "\"ab\"; Tab(5); \"c\"; Spc(2); \"é\"; Tab(3); \"d\"; Tab; \"e\"";
  EXPECT_EQ(RunMacro("Sub Main()\n  Open \"" + path + "\" For Output As #1\n"
                     "  Print #1, " + list + "\n  Print #1, \"x\"; Tab(4);\n  Print #1, \"y\"; Tab(0) \"z\"\n"
                     "  Close #1\n  Debug.Print " + list + "\n  Debug.Print Spc(-1); \"q\"; Tab(1); Spc(2);\n"
                     "  Debug.Print \"r\"\nEnd Sub\n"),
            "ab  c  é\n  d           e\nq\n  r\n");
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "ab  c  \xC3\xA9\r\n  d           e\r\nx  y\r\nz\r\n");
  EXPECT_EQ(RunMacro("Function Tab(n)\n  Tab = n * 2\nEnd Function\nSub Main()\n  Debug.Print Tab(4); \"|\"\nEnd Sub\n"),
            " 8 |\n");
  EXPECT_EQ(RunMacro("Sub Main()\n  Debug.Print Spc(40000)\nEnd Sub\n"), "error 6: Overflow (line 2)");
}

// Write # marks Booleans, Null and dates with '#'; Input # reads them back
// as Booleans, Null and dates. "As #1: Close #1" on one line is no date literal.
TEST(BasicFiles, WriteThenInputKeepsMarkedValues) {
  const std::string file = Scratch() + "/marked.txt";
  const std::string macro =
      "Sub Main()\n"
      "  Dim a, b, c, d, f As Boolean\n"
      "  Open \"" + file + "\" For Output As #1: Write #1, \"#TRUE#\", True, #2026-12-16 13:45:00#, Null, False: Close #1\n"
      "  Open \"" + file + "\" For Input As #1: Input #1, a, b, c, d, f: Close #1\n"
      "  Debug.Print TypeName(a); a; TypeName(b); b; TypeName(c); Format(c, \"yyyy-mm-dd hh:nn\"); TypeName(d); f\n"
      "End Sub\n";
  EXPECT_EQ(RunMacro(macro), "String#TRUE#BooleanTrueDate2026-12-16 13:45NullFalse\n");
  // A date at midnight is written without its time, a time alone without a date.
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim a, b, c\n"
                     "  Open \"" + file + "\" For Output As #1: Write #1, #1/2/2003#, #13:45:10#: Close #1\n"
                     "  Open \"" + file + "\" For Input As #1: Line Input #1, a: Close #1\n  Debug.Print a\n"
                     "  Open \"" + file + "\" For Input As #1: Input #1, c, b: Close #1\n"
                     "  Debug.Print c = #1/2/2003#; b = #13:45:10#; TypeName(b)\nEnd Sub\n"),
            "#2003-01-02#,#13:45:10#\nTrueTrueDate\n");
}

// Input # reads a field as the variable's declared type; a Variant takes the
// field's own type each time, whatever it holds from an earlier field. Line
// Input # gives a typed variable its type too.
TEST(BasicFiles, InputReadsFieldsAsTheDeclaredType) {
  const std::string file = Scratch() + "/fields.txt";
  std::ofstream(file, std::ios::binary) << "\"text\",#TRUE#,#2026-12-16#,5,#NULL#,,2.5,abc,#FALSE#\r\n12\r\n";
  struct Case {
    const char* type;
    const char* read;
  };
  const Case cases[] = {
      {"Variant", "String text|Boolean True|Date 2026-12-16|Double 5|Null|Empty |Double 2.5|String abc|Boolean False|String 12|"},
      {"String", "String text|String #TRUE#|String #2026-12-16#|String 5|String #NULL#|String |String 2.5|String abc|String #FALSE#|String 12|"},
      {"String * 3", "String tex|String #TR|String #20|String 5  |String #NU|String    |String 2.5|String abc|String #FA|String 12 |"},
      {"Long", "error 13|Long -1|Long 46372|Long 5|error 94|Long 0|Long 2|error 13|Long 0|Long 12|"},
      {"Boolean", "error 13|Boolean True|Boolean True|Boolean True|error 94|Boolean False|Boolean True|error 13|Boolean False|Boolean True|"},
      {"Double", "error 13|Double -1|Double 46372|Double 5|error 94|Double 0|Double 2.5|error 13|Double 0|Double 12|"},
  };
  for (const Case& c : cases) {
    const std::string macro =
        std::string("Sub Main()\n"
                    "  Dim v As ") + c.type + ", i As Integer, s As String\n"
        "  On Error Resume Next\n"
        "  Open \"" + file + "\" For Input As #1\n"
        "  For i = 1 To 10\n"
        "    If i < 10 Then Input #1, v Else Line Input #1, v\n"
        "    If Err.Number <> 0 Then\n"
        "      s = s & \"error \" & Err.Number & \"|\"\n"
        "      Err.Clear\n"
        "    ElseIf IsNull(v) Then\n"
        "      s = s & \"Null|\"\n"
        "    ElseIf VarType(v) = 7 Then\n"
        "      s = s & \"Date \" & Format(v, \"yyyy-mm-dd\") & \"|\"\n"
        "    Else\n"
        "      s = s & TypeName(v) & \" \" & v & \"|\"\n"
        "    End If\n"
        "  Next\n"
        "  Close #1\n"
        "  Debug.Print s\n"
        "End Sub\n";
    EXPECT_EQ(RunMacro(macro), std::string(c.read) + "\n") << c.type;
  }
  std::filesystem::remove(file);
}

// Len of a value of a user-defined type is the bytes Put writes for it, so
// that a random file can be opened with Len = Len(record).
TEST(BasicFiles, LenOfARecordIsItsSizeInAFile) {
  const std::string path = Scratch() + "/len_records.dat";
  EXPECT_EQ(RunMacro("Type Rec\n  Id As Integer\n  Code As String * 4\n  V As Double\nEnd Type\n"
                     "Sub Main()\n  Dim r As Rec\n  r.Id = 3\n"
                     "  Open \"" + path + "\" For Random As #1 Len = Len(r)\n  Put #1, 1, r\n  Put #1, 2, r\n"
                     "  Debug.Print Len(r); LOF(1)\n  Close #1\n  Kill \"" + path + "\"\nEnd Sub\n"),
            " 14  28 \n");
}

// A Currency written with Write # or Print # reads back with every digit.
TEST(BasicFiles, CurrencyReadsBackExactly) {
  const std::string file = Scratch() + "/currency.txt";
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim c As Currency, d As Currency, e As Currency, v\n"
                     "  c = 922337203685477.5807@: e = -123456789012.3456@\n"
                     "  Open \"" + file + "\" For Output As #1: Write #1, c, e: Print #1, c: Close #1\n"
                     "  Open \"" + file + "\" For Input As #1: Input #1, d, e, v: Close #1\n"
                     "  Kill \"" + file + "\"\n"
                     "  Debug.Print d; e; d = c; TypeName(v)\nEnd Sub\n"),
            " 922337203685477.5807 -123456789012.3456 TrueDouble\n");
}

// Input #, Line Input # and Get read into array elements as into variables
// of the arrays' element type.
TEST(BasicFiles, ReadIntoArrayElements) {
  const std::string path = Scratch() + "/elements.txt";
  std::ofstream(path, std::ios::binary) << "1,2,007,\"x\",abcdef\r\nline two\r\n";
  const std::string macro =
      "Sub Main()\n"
      "  Dim a(1 To 2) As Integer, t(2) As String, f(0) As String * 3, v(), i As Integer\n"
      "  ReDim v(1)\n"
      "  Open \"" + path + "\" For Input As #1\n"
      "  For i = 1 To 2: Input #1, a(i): Next\n"
      "  Input #1, t(0), v(1), f(0)\n"
      "  Line Input #1, t(2)\n"
      "  Close #1\n"
      "  Debug.Print a(1); a(2); t(0); \"|\"; v(1); \"|\"; f(0); \"|\"; t(2)\n"
      "  Open \"" + path + "\" For Binary As #1\n"
      "  Get #1, 3, f(0)\n"
      "  Get #1, 1, a(2)\n"
      "  Debug.Print f(0); a(2)\n"
      "  Close #1\n"
      "End Sub\n";
  EXPECT_EQ(RunMacro(macro), " 1  2 007|x|abc|line two\n2,0 11313 \n");
  std::filesystem::remove(path);
}

TEST(BasicDialogs, MessageAndInputBoxesGoThroughTheUiDriver) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  ui.Answer(IDNO);
  ui.CommonDialog("input", {{"text", "typed"}});
  ui.CommonDialog("input", {}, false);
  EXPECT_EQ(RunMacro("Const vbYesNo = 4\n"
                     "Sub Main()\n"
                     "  Debug.Print MsgBox(\"Go on?\", vbYesNo, \"Ask\")\n"
                     "  Debug.Print InputBox(\"Name?\", \"Who\", \"default\")\n"
                     "  Debug.Print \"[\" & InputBox(\"Again?\") & \"]\"\n"
                     "  MsgBox \"done\"\n"
                     "End Sub\n"),
            " 7 \ntyped\n[]\n");
  ASSERT_EQ(ui.boxes().size(), 2u);
  EXPECT_EQ(ui.boxes()[0].text, "Go on?");
  EXPECT_EQ(ui.boxes()[0].caption, "Ask");
  EXPECT_EQ(ui.boxes()[0].style, 4u);
  EXPECT_EQ(ui.boxes()[1].text, "done");
  ASSERT_EQ(ui.commonDialogs().size(), 2u);
  EXPECT_EQ(ui.commonDialogs()[0].title, "Who");

  // A box belongs to the program's window in use, also when a window it
  // owns (a floating bar) is the active one.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "BasicTestWindow";
  RegisterClassA(&wc);
  HWND main = CreateWindowA("BasicTestWindow", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                            nullptr, nullptr, nullptr);
  HWND bar = CreateWindowA("BasicTestWindow", "Bar", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, main, nullptr, nullptr,
                           nullptr);
  ASSERT_TRUE(main && bar);
  SetActiveWindow(bar);
  ui.Clear();
  RunMacro("Sub Main()\n  MsgBox \"owned\"\nEnd Sub\n");
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].owner, main);
  DestroyWindow(main);
}

TEST(BasicStatements, ModuleVariablesObjectsAndOptions) {
  EXPECT_EQ(RunMacro("Option Base 1\n"
                     "Global total As Long\n"
                     "Public Const Greeting = \"hi\"\n"
                     "Private names(3) As String\n"
                     "Friend Sub Add(ByVal n As Long)\n  total = total + n\nEnd Sub\n"
                     "Sub Main()\n"
                     "  Dim o As Object, i As Integer\n"
                     "  Set o = Nothing\n"
                     "  Debug.Print o Is Nothing; LBound(names); UBound(names)\n"
                     "  Debug.Print LBound(Array(5, 6)); Array(5, 6)(2); UBound(Array()); LBound(Split(\"a\"))\n"
                     "  For i = 1 To 3: Add i: Next\n"
                     "  Debug.Print total; Greeting\n"
                     "  For Each w In Split(\"a b c\")\n    names(1) = names(1) & w\n  Next\n"
                     "  Debug.Print names(1)\n"
                     "  Dim small As Integer\n"
                     "  On Error Resume Next\n"
                     "  small = 40000\n"
                     "  Debug.Print Err.Number; small\n"
                     "  If True Then End\n"
                     "  Debug.Print \"not reached\"\n"
                     "End Sub\n"),
            "True 1  3 \n 1  6  0  0 \n 6 hi\nabc\n 6  0 \n");
  // Assigning to a constant is refused when compiling.
  EXPECT_EQ(RunMacro("Const K = 1\nSub Main()\n  K = 2\nEnd Sub\n"), "syntax 3:3 Assignment to constant not permitted");
  // A constant passed by reference goes as a copy; statements that store
  // into their operand refuse one.
  EXPECT_EQ(RunMacro("Const K = \"abc\"\nClass C\n  Sub Poke(x)\n    x = 2\n  End Sub\nEnd Class\n"
                     "Sub Main()\n  Const L As Integer = 5\n  Dim o As New C\n"
                     "  Touch K: Touch L: Bump K: o.Poke K: o.Poke L\n  Debug.Print K; L\nEnd Sub\n"
                     "Sub Touch(x)\n  x = 1\nEnd Sub\n"
                     "Sub Bump(s As String)\n  s = s & \"!\"\nEnd Sub\n"),
            "abc 5 \n");
  const std::pair<const char*, const char*> stores[] = {
      {"Const K = \"abc\"\nSub Main()\n  Mid(K, 1, 1) = \"X\"\nEnd Sub\n", "syntax 3:7 Assignment to constant not permitted"},
      {"Sub Main()\n  Const K = 1\n  Input #1, K\nEnd Sub\n", "syntax 3:13 Assignment to constant not permitted"},
      {"Sub Main()\n  Const K = \"\"\n  Line Input #1, K\nEnd Sub\n", "syntax 3:18 Assignment to constant not permitted"},
      {"Const K = 1\nSub Main()\n  Get #1, , K\nEnd Sub\n", "syntax 3:13 Assignment to constant not permitted"},
      {"Const K = 1\nSub Main()\n  For K = 1 To 2\n  Next\nEnd Sub\n", "syntax 3:7 Assignment to constant not permitted"},
      {"Sub Main()\n  Const K = 1\n  For Each K In Array(1)\n  Next\nEnd Sub\n", "syntax 3:12 Assignment to constant not permitted"},
  };
  for (const auto& [text, expected] : stores) EXPECT_EQ(RunMacro(text), expected) << text;
}

// A trailing ; or , keeps the next Debug.Print (or Print #) on the same
// line; the status event sees the whole line once it ends. Print # writes
// values as Debug.Print shows them (Null as Null).
TEST(BasicStatements, TrailingSeparatorContinuesTheLine) {
  const std::string dir = Scratch();
  const std::string macro =
      "Sub Main()\n"
      "  Dim i As Integer, l As String\n"
      "  For i = 1 To 3\n    Debug.Print i;\n  Next\n"
      "  Debug.Print \"|\"\n"
      "  Debug.Print \"ab\",\n"
      "  Debug.Print \"c\"\n"
      "  Open \"" + dir + "/cont.dat\" For Output As #1\n"
      "  Print #1, \"x\";\n"
      "  Print #1, \"y\", \"z\"; Null; True; 2\n"
      "  Close #1\n"
      "  Open \"" + dir + "/cont.dat\" For Input As #1\n"
      "  Line Input #1, l\n"
      "  Close #1\n"
      "  Kill \"" + dir + "/cont.dat\"\n"
      "  Debug.Print l;\n"
      "End Sub\n";
  basic::BasicEngine engine;
  basic_test::Recorder events;
  std::vector<std::string> lines;
  events.also = [&](basic::BasicEvent& e) {
    if (e.id == basic::event::kStatus && e.flag == TRUE) lines.push_back(e.text);
  };
  engine.SetEvents(&events);
  EXPECT_EQ(RunMacro(macro, &engine), " 1  2  3 |\nab            c\nxy            zNullTrue 2 ");
  EXPECT_EQ(lines, (std::vector<std::string>{" 1  2  3 |", "ab            c", "xy            zNullTrue 2 "}));
}

TEST(BasicStatements, EditingRaisesTextChanged) {
  basic_test::Recorder rec;
  basic::BasicEngine e(&rec);
  e.PutText(0, "Sub Main()\nEnd Sub\n");
  EXPECT_FALSE(e.IsTextModified(0));
  e.EditText("Sub Main()\n  Stop\n  x = 1\nEnd Sub\n");
  EXPECT_TRUE(e.IsTextModified(0));
  EXPECT_EQ(rec.ids, std::vector<int>{basic::event::kTextChanged});
  // A Stop statement pauses the run (event 9); Run goes on to the end.
  rec.ids.clear();
  e.RunCommand(basic::command::kRun);
  EXPECT_EQ(rec.ids, std::vector<int>{basic::event::kPausedByUser});
  EXPECT_EQ(e.ExecutionLine(), 2);
  e.RunCommand(basic::command::kRun);
  EXPECT_EQ(rec.ids.back(), basic::event::kRunEnded);
  EXPECT_EQ(e.PrepareRun("Macro1"), "Main");
  EXPECT_TRUE(e.OnItemClosing());
}

}  // namespace

namespace {

TEST(BasicFiles, BinaryAndRandomGetPutSeek) {
  const std::string path = Scratch() + "/binary.dat";
  std::filesystem::remove(path);
  const std::string macro =
      "Sub Main()\n"
      "  Dim i As Integer, l As Long, d As Double, s As String, b As Byte\n"
      "  Open \"" + path + "\" For Binary As #1\n"
      "  Put #1, , CInt(-2)\n"
      "  Put #1, , CLng(70000)\n"
      "  Put #1, , 2.5\n"
      "  Put #1, , \"héllo\"\n"
      "  Debug.Print LOF(1); Seek(1)\n"
      "  Seek #1, 1\n"
      "  Get #1, , i\n"
      "  Get #1, , l\n"
      "  Get #1, , d\n"
      "  s = String(6, \" \")\n"
      "  Get #1, , s\n"
      "  Get #1, 3, b\n"
      "  Debug.Print i; l; d; s; b\n"
      "  Close #1\n"
      "  Open \"" + path + "\" For Random As #2 Len = 4\n"
      "  Put #2, 3, CLng(33)\n"
      "  Put #2, 1, CLng(11)\n"
      "  Get #2, 3, l\n"
      "  Debug.Print l; Seek(2); LOF(2)\n"
      "  On Error Resume Next\n"
      "  Put #2, 1, 1.5\n"
      "  Debug.Print Err.Number\n"
      "  Err.Clear\n"
      "  Get #2, 10, l\n"
      "  Debug.Print Err.Number\n"
      "  Err.Clear\n"
      "  Seek #2, 0\n"
      "  Debug.Print Err.Number\n"
      "  Close\n"
      "  Open \"" + path + "\" For Input As #3\n"
      "  Err.Clear\n"
      "  Get #3, 1, l\n"
      "  Debug.Print Err.Number\n"
      "  Close\n"
      "End Sub\n";
  EXPECT_EQ(RunMacro(macro), " 20  21 \n-2  70000  2.5 héllo 112 \n 33  4  20 \n 59 \n 62 \n 63 \n 54 \n");
}

// A String * n is n bytes in a file, as a member of a user-defined type is:
// Put writes its text cut at a character or padded with spaces, Get reads n
// bytes, whatever the variable held before.
TEST(BasicFiles, FixedLengthStringGetPutTakesItsLength) {
  const std::string path = Scratch() + "/fixed.dat";
  std::filesystem::remove(path);
  const std::string macro =
      "Sub Main()\n"
      "  Dim f As String * 4, g As String * 4, rest As String * 3\n"
      "  f = \"\xC3\xA9\xC3\xA9\": g = \"\xC3\xA9\"\n"
      "  Open \"" + path + "\" For Binary As #1\n"
      "  Put #1, , f\n"
      "  Put #1, , \"abcdefgh\"\n"
      "  Debug.Print LOF(1)\n"
      "  Seek #1, 1\n"
      "  Get #1, , g\n"
      "  ReadInto f\n"
      "  Get #1, , rest\n"
      "  Debug.Print \"[\" & g & \"][\" & f & \"][\" & rest & \"]\"; Len(g); Seek(1)\n"
      "  Close #1\n"
      "  Kill \"" + path + "\"\n"
      "End Sub\n"
      "Sub ReadInto(v)\n  Get #1, , v\nEnd Sub\n";
  EXPECT_EQ(RunMacro(macro), " 12 \n[\xC3\xA9\xC3\xA9  ][abcd][efg] 4  12 \n");
}

// Put and Get of a user-defined type write and read its members in order:
// a String * n as n bytes, a String with its 2-byte length, a Variant with
// its 2-byte type first, a nested type member by member.
TEST(BasicFiles, UserDefinedTypeGetPut) {
  const std::string path = Scratch() + "/records.dat";
  std::filesystem::remove(path);
  const std::string macro =
      "Type Pt\n  X As Long\n  Y As Single\nEnd Type\n"
      "Type Rec\n  Id As Integer\n  Code As String * 4\n  Note As String\n  V As Variant\n  P As Pt\nEnd Type\n"
      "Sub Main()\n"
      "  Dim r As Rec, q As Rec, e As Rec\n"
      "  r.Id = 7: r.Code = \"ab\": r.Note = \"héllo\": r.V = 2.5: r.P.X = 70000: r.P.Y = 1.5\n"
      "  Open \"" + path + "\" For Binary As #1\n"
      "  Put #1, , r\n"
      "  r.V = \"txt\": r.Id = 8\n"
      "  Put #1, , r\n"
      "  Debug.Print LOF(1)\n"
      "  Seek #1, 1\n"
      "  Get #1, , q\n"
      "  Debug.Print q.Id; \"[\" & q.Code & \"]\"; q.Note; q.V; TypeName(q.V); q.P.X; q.P.Y\n"
      "  Get #1, , q\n"
      "  Debug.Print q.Id; q.V; TypeName(q.V)\n"
      "  Close #1\n"
      "  Kill \"" + path + "\"\n"
      "  Open \"" + path + "\" For Random As #2 Len = 40\n"
      "  Put #2, 2, r\n"
      "  Put #2, 1, e\n"
      "  Get #2, 2, q\n"
      "  Debug.Print LOF(2); q.Id; q.Note; q.P.X\n"
      "  Get #2, 1, q\n"
      "  Debug.Print q.Id; \"[\" & q.Code & \"]\"; IsEmpty(q.V)\n"
      "  Get #2, , q\n"
      "  Debug.Print q.Id; Seek(2)\n"
      "  Close #2\n"
      "  Open \"" + path + "\" For Random As #3 Len = 20\n"
      "  On Error Resume Next\n"
      "  Put #3, 1, r\n"
      "  Debug.Print Err.Number\n"
      "  Close\n"
      "End Sub\n";
  EXPECT_EQ(RunMacro(macro), " 61 \n 7 [ab  ]héllo 2.5 Double 70000  1.5 \n 8 txtString\n 80  8 héllo 70000 \n 0 [    ]True\n 8  3 \n 59 \n");
}

}  // namespace
