// The language, as table cases: an expression and its value (as
// "TypeName:text") or the error it raises.
#include <gtest/gtest.h>

#include "tests/basic/harness.h"

namespace {

using basic_test::Eval;
using basic_test::RunMacro;

struct Case {
  const char* expression;
  const char* expected;
};

void Check(const std::vector<Case>& cases, const std::string& prelude = {}) {
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression, prelude), c.expected) << c.expression;
}

TEST(BasicLanguage, OperatorsAndPrecedence) {
  Check({
      {"1 + 2 * 3", "Integer:7"},
      {"(1 + 2) * 3", "Integer:9"},
      {"2 ^ 3 ^ 2", "Double:64"},
      {"-2 ^ 2", "Double:-4"},
      {"2 ^ -1", "Double:0.5"},
      {"7 / 2", "Double:3.5"},
      {"7 \\ 2", "Integer:3"},
      {"-7 \\ 2", "Integer:-3"},
      {"7 Mod 3", "Integer:1"},
      {"-7 Mod 3", "Integer:-1"},
      {"7.5 Mod 2", "Long:0"},
      {"10 - 2 - 3", "Integer:5"},
      {"2 * 3 Mod 4", "Integer:2"},
      {"8 \\ 3 * 2", "Integer:1"},
      {"\"a\" & 1 + 2", "String:a3"},
      {"1 + 2 & 3", "String:33"},
      {"1 < 2", "Boolean:True"},
      {"1 = 1 And 2 > 3", "Boolean:False"},
      {"Not 0", "Integer:-1"},
      {"Not True", "Boolean:False"},
      {"Not 1 = 2", "Boolean:True"},
      {"Not 1 + 1", "Integer:-3"},
      {"Not 0 And 0", "Integer:0"},
      // Not may stand as an operand.
      {"\"a\" & Not True", "String:aFalse"},
      {"1 + Not 0", "Integer:0"},
      {"\"x=\" & Not (1 = 2)", "String:x=True"},
      {"5 And 3", "Integer:1"},
      {"5 Or 3", "Integer:7"},
      {"5 Xor 3", "Integer:6"},
      {"True Eqv False", "Boolean:False"},
      {"False Imp True", "Boolean:True"},
      {"True Imp False", "Boolean:False"},
      {"True Or False And False", "Boolean:True"},
      {"1 Or 2 Xor 3", "Integer:0"},
      {"\"abc\" < \"abd\"", "Boolean:True"},
      {"\"B\" < \"a\"", "Boolean:True"},
      {"3 > 2 > 1", "Boolean:False"},
      {"&HFF", "Integer:255"},
      {"&HFFFF", "Integer:-1"},
      {"&H10000", "Long:65536"},
      {"1.5E3", "Double:1500"},
      {"0.1 + 0.2", "Double:0.3"},
      {"1 / 3", "Double:0.333333333333333"},
  });
}

// Null in a logical operator is Null unless the other side decides the
// result alone; Null as a condition is False wherever it stands.
TEST(BasicLanguage, NullInLogicAndConditions) {
  Check({
      {"Null And False", "Boolean:False"},
      {"False And Null", "Boolean:False"},
      {"Null And True", "Null:"},
      {"Null And 0", "Integer:0"},
      {"0& And Null", "Long:0"},
      {"Null Or True", "Boolean:True"},
      {"Null Or False", "Null:"},
      {"-1& Or Null", "Long:-1"},
      {"Null Or 4", "Null:"},
      {"Null Xor True", "Null:"},
      {"Null Eqv False", "Null:"},
      {"Null Imp True", "Boolean:True"},
      {"False Imp Null", "Boolean:True"},
      {"0 Imp Null", "Integer:-1"},
      {"True Imp Null", "Null:"},
      {"Null Imp False", "Null:"},
      {"Null Imp Null", "Null:"},
      {"Not Null", "Null:"},
  });
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim z, k, t\n  z = Null\n"
                     "  If z Then t = t & \"a\" Else t = t & \"b\"\n"
                     "  If Not z Then t = t & \"c\" Else t = t & \"d\"\n"
                     "  If False Then\n  ElseIf z Imp False Then\n    t = t & \"e\"\n  Else\n    t = t & \"f\"\n  End If\n"
                     "  While z: k = k + 1: Wend\n"
                     "  Do While z Or False: k = k + 1: Loop\n"
                     "  Do Until z: k = k + 1: If k = 2 Then Exit Do\n  Loop\n"
                     "  Do: k = k + 1: Loop While z And True\n"
                     "  t = t & k & IIf(z, \"g\", \"h\")\n"
                     "  Debug.Print t\nEnd Sub\n"),
            "bdf3h\n");
}

TEST(BasicLanguage, IntegerOverflowAndDivisionErrors) {
  Check({
      {"32767 + 1", "error 6"},
      {"-32767 - 2", "error 6"},
      {"2147483647 + 1", "error 6"},
      {"200 * 200", "error 6"},
      {"CInt(32767.5)", "error 6"},
      {"CLng(\"3000000000\")", "error 6"},
      {"1 / 0", "error 11"},
      {"0 / 0", "error 6"},
      {"1 \\ 0", "error 11"},
      {"5 Mod 0", "error 11"},
      {"32767 + 1&", "Long:32768"},
      {"CByte(256)", "error 6"},
      {"(-8) ^ 0.5", "error 5"},
      // A literal past a Double's range is refused where it stands.
      {"1E999", "syntax 4:7 Overflow"},
  });
  // A Variant widens instead of overflowing.
  Check({{"CVar(32767) + 1", "Long:32768"}, {"CVar(32767) * CVar(32767) * CVar(32767)", "Double:35181150961663"}});
}

TEST(BasicLanguage, VariantConversions) {
  Check({
      {"\"3\" + 4", "Double:7"},
      {"\"3\" & 4", "String:34"},
      {"\"a\" + \"b\"", "String:ab"},
      {"\"x\" + 1", "error 13"},
      {"CInt(2.5)", "Integer:2"},
      {"CInt(3.5)", "Integer:4"},
      {"CInt(-2.5)", "Integer:-2"},
      {"CLng(\"  42 \")", "Long:42"},
      {"CDbl(\"1.25\")", "Double:1.25"},
      {"CBool(\"True\")", "Boolean:True"},
      {"CBool(0)", "Boolean:False"},
      {"CStr(True)", "String:True"},
      {"CStr(1.5)", "String:1.5"},
      {"CCur(1.23456)", "Currency:1.2346"},
      {"CCur(10) / 4", "Double:2.5"},
      // Currency sums and products are exact over the whole range.
      {"CCur(922337203685477#) + CCur(0.5807)", "Currency:922337203685477.5807"},
      {"CCur(922337203685477#) + 1", "error 6"},
      {"CCur(-922337203685477#) - CCur(0.5808)", "Currency:-922337203685477.5808"},
      {"CCur(100000000000000#) + CCur(0.0001)", "Currency:100000000000000.0001"},
      {"CCur(300000000000.0003) * 3 & \" \" & CCur(0.0007) * CCur(-0.5001)", "String:900000000000.0009 -0.0004"},
      {"CCur(\"-922337203685477.5808\") & \" \" & (CCur(\"100000000000000.0003\") - CCur(\"0.0001\")) & \" \" & "
       "CCur(\" 0.00015 \") & \" \" & CCur(\"0.000051\") & \" \" & CCur(\"-.5\") & \" \" & CCur(\"1e3\") & \" \" & CCur(\"$1,234.5\")",
       "String:-922337203685477.5808 100000000000000.0002 0.0002 0.0001 -0.5 1000 1234.5"},
      {"CCur(\"922337203685477.5808\")", "error 6"},
      // Currency literals keep every digit up to the end of the range.
      {"922337203685477.5807@ & \" \" & -922337203685477@ & \" \" & 0.00015@", "String:922337203685477.5807 -922337203685477 0.0002"},
      {"CCur(\"1.2.3\")", "error 13"},
      // Format, Int, Fix and Round take a Currency's every digit and give
      // Int, Fix and Round a Currency back.
      {"Format(922337203685477.5807@, \"0.0000\") & \"|\" & Format(123456789012.3456@, \"#,##0.0000\") & \"|\" & "
       "Format(CCur(\"-922337203685477.5808\"), \"#,##0.000;(#,##0.000)\") & \"|\" & Format(92233720368547.7755@, \"0.00%\")",
       "String:922337203685477.5807|123,456,789,012.3456|(922,337,203,685,477.581)|9223372036854777.55%"},
      {"Format(922337203685477.5807@, \"Currency\") & \"|\" & Format(-922337203685477.5807@, \"Standard\") & \"|\" & "
       "Format(123456789012.3456@, \"General Number\") & \"|\" & Format(123456789012.3456@, \"#,###,\")",
       "String:$922,337,203,685,477.58|-922,337,203,685,477.58|123456789012.3456|123,456,789"},
      {"Format(922337203685477.5807@, \"0,,,,,,,,,,,,,,\") & \"|\" & Format(-922337203685477.5807@, \"0.000000000000000000000000\")",
       "String:0|-922337203685477.580700000000000000000000"},
      {"Int(92233720368547.9999@) & \" \" & Fix(-92233720368547.9999@) & \" \" & Int(-92233720368547.0001@) & \" \" & "
       "TypeName(Int(1.5@)) & TypeName(Fix(1.5@))",
       "String:92233720368547 -92233720368547 -92233720368548 CurrencyCurrency"},
      {"Int(CCur(\"-922337203685477.5808\"))", "error 6"},
      {"Round(922337203685477.5807@, 2) & \" \" & Round(0.125@, 2) & \" \" & Round(-92233720368547.5@) & \" \" & "
       "Round(1.2345@, 6) & \" \" & TypeName(Round(1.5@, 1))",
       "String:922337203685477.58 0.12 -92233720368548 1.2345 Currency"},
      // Currency with a Single or a Double gives a Currency, keeping the cents
      // a Single has no room for.
      {"TypeName(CCur(1.5) * CSng(2)) & TypeName(1! - 1@) & TypeName(1@ + 1#) & \" \" & CCur(123456.78) * CSng(3) & \" \" & "
       "CSng(3) * CCur(123456.78) & \" \" & CCur(10.01) * 0.5",
       "String:CurrencyCurrencyCurrency 370370.34 370370.34 5.005"},
      {"CCur(1) * 1E+300", "error 6"},
      {"CSng(1) / 3", "Double:0.333333333333333"},
      {"CSng(0.1)", "Single:0.1"},
      {"Empty + 1", "Integer:1"},
      {"Null + 1", "Null:"},
      {"Null + \"a\"", "Null:"},
      {"\"a\" * Null", "Null:"},
      {"IsNull(Null & Null)", "Boolean:True"},
      {"Len(Empty)", "Long:0"},
      {"Val(\"12abc\")", "Double:12"},
      {"Val(\" 1 2 . 5\")", "Double:12.5"},
      {"Val(\"&H1F\")", "Double:31"},
      {"Str(5)", "String: 5"},
      {"Str(-5)", "String:-5"},
      {"Str(CSng(3.1415926))", "String: 3.141593"},
      {"Str(#2/3/2021 4:05:06 PM#)", "String:2/3/2021 4:05:06 PM"},
      {"CInt(True)", "Integer:-1"},
      {"VarType(1&)", "Integer:3"},
      {"VarType(\"a\")", "Integer:8"},
      {"TypeName(Nothing)", "String:Nothing"},
      {"TypeName(Array(1))", "String:Variant()"},
      {"TypeName(Split(\"a\"))", "String:String()"},
      {"IsNumeric(\"1e3\")", "Boolean:True"},
      {"IsNumeric(\"abc\")", "Boolean:False"},
      {"Hex(255)", "String:FF"},
      {"Hex(-1)", "String:FFFF"},
      {"Oct(8)", "String:10"},
  });
  // Numbers as Format and users write them: digit grouping and a currency
  // sign; stray separators make no number.
  Check({
      {"CDbl(\"1,234.5\")", "Double:1234.5"},
      {"CDbl(\"$1,234.50\")", "Double:1234.5"},
      {"CDbl(\"-$12\")", "Double:-12"},
      {"CLng(Format(1234567, \"#,##0\"))", "Long:1234567"},
      {"\"1,234\" + 1", "Double:1235"},
      {"IsNumeric(\"12,345.6\")", "Boolean:True"},
      {"Val(\"1,234\")", "Double:1"},
      {"CDbl(\",5\")", "error 13"},
      {"CDbl(\"1,,2\")", "error 13"},
      {"CDbl(\"1.5,2\")", "error 13"},
      {"CDbl(\"$\")", "error 13"},
      // Words a number reader might take are no numbers; a number past the
      // range of a Double overflows.
      {"IsNumeric(\"nan\") Or IsNumeric(\"inf\") Or IsNumeric(\"-Infinity\") Or IsNumeric(\"$nan\")", "Boolean:False"},
      {"CDbl(\"NaN\")", "error 13"},
      {"\"inf\" + 1", "error 13"},
      {"Val(\"1e400\")", "error 6"},
      {"Val(\"-1e308\") & \" \" & Val(\"1e-400\")", "String:-1E+308 0"},
  });
}

TEST(BasicLanguage, StringFunctions) {
  Check({
      {"Len(\"héllo\")", "Long:5"},
      {"Left(\"abcdef\", 2)", "String:ab"},
      {"Right(\"abcdef\", 10)", "String:abcdef"},
      {"Mid(\"abcdef\", 2, 3)", "String:bcd"},
      {"Mid(\"abcdef\", 4)", "String:def"},
      {"Mid(\"abc\", 0)", "error 5"},
      {"InStr(\"abcabc\", \"c\")", "Long:3"},
      {"InStr(4, \"abcabc\", \"c\")", "Long:6"},
      {"InStr(1, \"ABC\", \"b\", 1)", "Long:2"},
      {"InStrRev(\"abcabc\", \"b\")", "Long:5"},
      {"InStrRev(\"abc\", \"\", 2) & InStrRev(\"abc\", \"\") & InStrRev(\"\", \"\") & InStrRev(\"abc\", \"\", 4)", "String:2300"},
      {"Replace(\"a.b.c\", \".\", \"--\")", "String:a--b--c"},
      {"Join(Split(\"a,b,c\", \",\"), \"+\")", "String:a+b+c"},
      {"UBound(Split(\"\", \",\"))", "Long:-1"},
      {"UCase(\"abc\") & LCase(\"DEF\")", "String:ABCdef"},
      {"UCase(\"Größe été\") & LCase(\" ÄÖÜ ΣΑΣ\")", "String:GRÖßE ÉTÉ äöü σασ"},
      {"StrComp(\"été\", \"ÉTÉ\", 1)", "Integer:0"},
      {"\"[\" & Trim(\"  a  \") & \"][\" & LTrim(\" b \") & \"][\" & RTrim(\" c \") & \"]\"", "String:[a][b ][ c]"},
      {"Chr(65) & Asc(\"a\")", "String:A97"},
      {"String(3, \"x\") & Space(2) & \"|\"", "String:xxx  |"},
      {"StrComp(\"a\", \"B\")", "Integer:1"},
      {"StrComp(\"a\", \"B\", 1)", "Integer:-1"},
      {"StrReverse(\"abc\")", "String:cba"},
      {"Format(1234.5, \"#,##0.00\")", "String:1,234.50"},
      {"Format(0.256, \"0.0%\")", "String:25.6%"},
      // Commas after the whole part's last digit count thousands.
      {"Format(1234567, \"#,##0,\") & \"|\" & Format(1234567890, \"0,,\") & \"|\" & Format(1234567, \"#,##0,.0\")",
       "String:1,235|1235|1,234.6"},
      {"Format(-3, \"0.00;(0.00)\")", "String:(3.00)"},
      {"Format(5, \"00;-00;zero;none\") & Format(0, \"0;-0;zero;none\") & Format(Null, \"0;-0;zero;none\")", "String:05zeronone"},
      {"Format(12345.678, \"0.00E+00\")", "String:1.23E+04"},
      {"Format(5, \"000\")", "String:005"},
      {"Format(3.14159, \"#.##\")", "String:3.14"},
      {"Format(DateSerial(2024, 3, 5), \"yyyy-mm-dd\")", "String:2024-03-05"},
      {"Format(DateSerial(2024, 3, 5), \"dddd, mmmm d, yyyy\")", "String:Tuesday, March 5, 2024"},
      {"Format(TimeSerial(14, 5, 9), \"hh:nn:ss\")", "String:14:05:09"},
      {"Format(TimeSerial(14, 5, 9), \"h:mm AM/PM\")", "String:2:05 PM"},
      // ddddd, dddddd and ttttt: the short and long date, the long time.
      {"Format(#3/5/2024 14:07:09#, \"ddddd|dddddd|ttttt\")", "String:3/5/2024|Tuesday, March 5, 2024|2:07:09 PM"},
      {"Format(#9:05 AM#, \"ttttt\")", "String:9:05:00 AM"},
      {"Format(#3:04:05 PM#, \"h:m:s a/p\") & Format(#3:04 AM#, \" hh:nn A/P\") & Format(#3:04 PM#, \" h:nn AMPM\") & "
       "Format(#12:04 AM#, \" h:nn Am/Pm\") & Format(#3:04 PM#, \" h:nn \"\"am\"\"\")",
       "String:3:4:5 p 03:04 A 3:04 PM 12:04 Am 15:04 am"},
      {"Format(#5/5/2024#, \"q\") & Format(#1/1/2024#, \" w ww\") & Format(#1/7/2024#, \" ww \") & Format(#3/4/2024 13:05#, \"c\")",
       "String:2 2 1 2 3/4/2024 1:05:00 PM"},
      {"Format(5, \"0 cm\") & Format(7, \" #,##0 days\")", "String:5 cm 7 days"},
      // Text between the whole part's placeholders stays between the digits.
      {"Format(5551234567#, \"(###) ###-####\") & \"|\" & Format(1234, \"(###) ###-####\") & \"|\" & "
       "Format(12345, \"00-000\") & \"|\" & Format(-7, \"00-00\") & \"|\" & Format(123456, \"0-0\") & \"|\" & "
       "Format(12.5, \"0 0.0 x\") & \"|\" & Format(3, \"0 x\")",
       "String:(555) 123-4567|() -1234|12-345|-00-07|12345-6|1 2.5 x|3 x"},
      {"Format(1234.5, \"Standard\")", "String:1,234.50"},
      {"Format(0, \"Yes/No\")", "String:No"},
      // Format rounds halves away from zero, on the value's 15 digits.
      {"Format(2.5, \"0\") & Format(0.5, \"0\") & Format(-0.5, \"0\")", "String:31-1"},
      {"Format(0.125, \"0.00\") & \" \" & Format(1.005, \"0.00\") & \" \" & Format(-2.675, \"#.##\")", "String:0.13 1.01 -2.68"},
      {"Format(0.0049, \"0.00\") & \" \" & Format(9.995, \"0.00\") & \" \" & Format(99.5, \"#,##0\")", "String:0.00 10.00 100"},
      {"Format(12345, \"0.00E+00\") & \" \" & Format(99950, \"0.00E+00\")", "String:1.23E+04 1.00E+05"},
      {"Format(-1.5E-10, \"0.###E+0\") & \" \" & Format(2, \"0.##E+00\") & \" \" & Format(123456, \"0.0#E+0\")",
       "String:-1.5E-10 2E+00 1.23E+5"},
      // Text pictures: case and character placeholders.
      {"Format(\"abc\", \">\") & Format(\"DEF\", \"<\")", "String:ABCdef"},
      {"\"[\" & Format(\"ab\", \"@@@@\") & \"][\" & Format(\"ab\", \"!@@@@\") & \"][\" & Format(\"abcde\", \"@@@\") & \"]\"",
       "String:[  ab][ab  ][abcde]"},
      {"Format(\"5551234\", \"@@@-@@@@\") & \" \" & Format(5, \"@@@\") & \" \" & Format(\"ab\", \"&&&&\")",
       "String:555-1234   5 ab"},
  });
}

// A function named with $ gives a String: Date$ and Time$ their texts, and
// Null is an invalid use.
TEST(BasicLanguage, DollarFunctionsGiveText) {
  Check({
      {"Len(Date$) & Mid$(Date$, 3, 1) & Mid$(Date$, 6, 1) & Len(Time$) & Mid$(Time$, 3, 1) & TypeName(Time$)",
       "String:10--8:String"},
      {"Date$ = Format(Date, \"mm-dd-yyyy\")", "Boolean:True"},
      {"Left$(\"abc\", 2) & Chr$(65) & Str$(5) & UCase$(\"x\") & Format$(1.5, \"0.00\")", "String:abA 5X1.50"},
      {"Left$(Null, 1)", "error 94"},
      {"TypeName(Left(Null, 1))", "String:Null"},
  });
}

// Mid as a statement overwrites characters in place and never changes the
// text's length.
TEST(BasicLanguage, MidStatement) {
  const struct {
    const char* statement;
    const char* expected;
  } cases[] = {
      {"Mid(s, 2, 3) = \"XYZ\"", "aXYZef\n"},
      {"Mid(s, 2) = \"XY\"", "aXYdef\n"},
      {"Mid(s, 5) = \"XYZW\"", "abcdXY\n"},
      {"Mid(s, 2, 1) = \"XYZ\"", "aXcdef\n"},
      {"Mid(s, 2, 9) = \"XY\"", "aXYdef\n"},
      {"Mid$(s, 6) = \"\"", "abcdef\n"},
      {"Mid(s, 0) = \"X\"", "error 5: Invalid procedure call or argument (line 4)"},
      {"Mid(s, 7) = \"X\"", "error 5: Invalid procedure call or argument (line 4)"},
      {"Mid(s, 1, -1) = \"X\"", "error 5: Invalid procedure call or argument (line 4)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunMacro(std::string("Sub Main()\n  Dim s As String\n  s = \"abcdef\"\n  ") + c.statement +
                       "\n  Debug.Print s\nEnd Sub\n"),
              c.expected)
        << c.statement;
  }
  // A Variant holding a number is changed as its text.
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim v\n  v = 12345\n  Mid(v, 3, 1) = \"x\"\n  Debug.Print TypeName(v); v\nEnd Sub\n"),
            "String12x45\n");
  // So is an array's element.
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim t(1) As String, i As Integer\n  t(1) = \"abcdef\": i = 1\n"
                     "  Mid(t(i), 2, 1) = \"X\"\n  Debug.Print t(1)\nEnd Sub\n"),
            "aXcdef\n");
}

// A fixed-length string always holds its n characters: it starts as n
// spaces, a shorter text is padded with spaces and a longer one cut.
TEST(BasicLanguage, FixedLengthStrings) {
  EXPECT_EQ(RunMacro("Dim g As String * 3\n"
                     "Type Rec\n  Code As String * 4\n  Name As String\nEnd Type\n"
                     "Sub Main()\n"
                     "  Dim s As String * 5, t As String * 2\n"
                     "  Static u As String * 3\n"
                     "  Dim r As Rec\n"
                     "  Debug.Print \"[\" & s & \"]\"; Len(s); Len(r.Code)\n"
                     "  s = \"ab\": t = \"xyz\": g = 12345: u = \"\"\n"
                     "  Debug.Print \"[\" & s & \"][\" & t & \"][\" & g & \"][\" & u & \"]\"\n"
                     "  r.Code = \"abcdef\": r.Name = \"abcdef\"\n"
                     "  Debug.Print r.Code; \"|\"; r.Name\n"
                     "  s = s & \"cdefg\"\n"
                     "  Debug.Print \"[\" & s & \"]\"\n"
                     "End Sub\n"),
            "[     ] 5  4 \n[ab   ][xy][123][   ]\nabcd|abcdef\n[ab   ]\n");
  // Arrays of them: declared, ReDim (Preserve) and Erase.
  EXPECT_EQ(RunMacro("Sub Main()\n"
                     "  Dim a(1) As String * 3, d() As String * 2\n"
                     "  a(0) = \"abcdef\": a(1) = \"x\"\n"
                     "  ReDim d(0)\n  d(0) = \"pqr\"\n  ReDim Preserve d(1)\n"
                     "  Debug.Print \"[\" & a(0) & \"][\" & a(1) & \"][\" & d(0) & \"][\" & d(1) & \"]\"\n"
                     "  Erase a\n"
                     "  Debug.Print \"[\" & a(0) & \"]\"\n"
                     "End Sub\n"),
            "[abc][x  ][pq][  ]\n[   ]\n");
  // Passed by reference, what the procedure stores is fitted on return.
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim s As String * 3, a(0) As String * 2\n  F s: F a(0)\n"
                     "  Debug.Print \"[\" & s & \"][\" & a(0) & \"]\"\nEnd Sub\n"
                     "Sub F(x As String)\n  x = \"longer\"\nEnd Sub\n"),
            "[lon][lo]\n");
  // Fields of a class, set from outside or inside its procedures.
  EXPECT_EQ(RunMacro("Class C\n  Public Code As String * 3\n"
                     "  Sub SetIt(t)\n    Code = t\n  End Sub\nEnd Class\n"
                     "Sub Main()\n  Dim o As New C\n"
                     "  Debug.Print \"[\" & o.Code & \"]\";\n"
                     "  o.Code = \"abcdef\": Debug.Print \"[\" & o.Code & \"]\";\n"
                     "  o.SetIt \"x\": Debug.Print \"[\" & o.Code & \"]\"\n"
                     "End Sub\n"),
            "[   ][abc][x  ]\n");
}

TEST(BasicLanguage, LikeAndCompareModes) {
  Check({
      {"\"abc\" Like \"a*\"", "Boolean:True"},
      {"\"abc\" Like \"a?c\"", "Boolean:True"},
      {"\"a1c\" Like \"a#c\"", "Boolean:True"},
      {"\"abc\" Like \"a#c\"", "Boolean:False"},
      {"\"b\" Like \"[a-c]\"", "Boolean:True"},
      {"\"b\" Like \"[!a-c]\"", "Boolean:False"},
      {"\"ABC\" Like \"abc\"", "Boolean:False"},
      {"\"aXbXc\" Like \"*X*X*\"", "Boolean:True"},
      {"\"\" Like \"*\"", "Boolean:True"},
      {"\"a\" Like \"[a\"", "error 93"},
      {"\"ABC\" = \"abc\"", "Boolean:False"},
  });
  Check({{"\"ABC\" = \"abc\"", "Boolean:True"},
         {"\"ABC\" Like \"a*\"", "Boolean:True"},
         {"InStr(\"ABC\", \"b\")", "Long:2"},
         {"\"a\" < \"B\"", "Boolean:True"}},
        "Option Compare Text");
}

TEST(BasicLanguage, Dates) {
  Check({
      {"DateSerial(2024, 2, 30)", "Date:3/1/2024"},
      {"DateSerial(2024, 13, 1)", "Date:1/1/2025"},
      {"CDbl(DateSerial(1900, 1, 1))", "Double:2"},
      {"#1/2/2003#", "Date:1/2/2003"},
      {"#2003-01-02 13:30#", "Date:1/2/2003 1:30:00 PM"},
      {"Year(#7/4/1999#) + Month(#7/4/1999#) + Day(#7/4/1999#)", "Integer:2010"},
      {"Weekday(#3/5/2024#)", "Integer:3"},
      {"DateAdd(\"m\", 1, #1/31/2024#)", "Date:2/29/2024"},
      {"DateAdd(\"d\", -1, #3/1/2024#)", "Date:2/29/2024"},
      // A fractional number counts its whole part.
      {"DateAdd(\"d\", 1.9, #1/1/2000#) & \" \" & DateAdd(\"m\", -1.5, #3/31/2000#) & \" \" & DateAdd(\"h\", 2.99, #1/1/2000#)",
       "String:1/2/2000 2/29/2000 1/1/2000 2:00:00 AM"},
      {"DateDiff(\"d\", #1/1/2024#, #3/1/2024#)", "Long:60"},
      {"DateDiff(\"yyyy\", #12/31/2023#, #1/1/2024#)", "Long:1"},
      {"#1/2/2024# - #1/1/2024#", "Double:1"},
      // A date compared with a text reads the text as a date.
      {"(#1/1/2024# = \"1/1/2024\") & (#3/5/2024 2:30 PM# > \"March 5, 2024\") & (\"12/31/2023\" < #1/1/2024#)", "String:TrueTrueTrue"},
      {"#1/1/2024# + 1", "Date:1/2/2024"},
      {"CDate(\"March 5, 2024\")", "Date:3/5/2024"},
      {"CDate(\"bad\")", "error 13"},
      // Without a year a date falls in the current one; a month with a year
      // is its first day.
      {"CDate(\"3/1\") = DateSerial(Year(Date), 3, 1) And CDate(\"12-25 10:30\") = DateSerial(Year(Date), 12, 25) + "
       "TimeSerial(10, 30, 0) And CDate(\"March 5\") = DateSerial(Year(Date), 3, 5) And IsDate(\"3/1\")",
       "Boolean:True"},
      {"CDate(\"3/2024\") & \" \" & CDate(\"Jun 1999\") & \" \" & CDate(\"2024-11\")", "String:3/1/2024 6/1/1999 11/1/2024"},
      // Medium Date's text reads back; a year before the day too.
      {"CDate(Format(#3/5/2024#, \"Medium Date\")) & \" \" & CDate(\"5 Mar 98\") & \" \" & CDate(\"2024 March 5\")",
       "String:3/5/2024 3/5/1998 3/5/2024"},
      {"IsDate(\"2/30\") Or IsDate(\"13/1\") Or IsDate(\"1.5\") Or IsDate(\"0/5\")", "Boolean:False"},
      {"CDate(\"1.5\")", "Date:12/31/1899 12:00:00 PM"},
      // Midnight of day 0 (a time typed alone, an unset Date) shows as its time.
      {"CStr(TimeSerial(0, 0, 0)) & \"|\" & CDate(0) & \"|\" & #00:00# & \"|\" & Format(0, \"General Date\") & \"|\" & "
       "Format(0, \"c\")",
       "String:12:00:00 AM|12:00:00 AM|12:00:00 AM|12:00:00 AM|12:00:00 AM"},
      // A text with a year out of the range is no date.
      {"IsDate(\"1/1/99999\") Or IsDate(\"10000-1-1\") Or IsDate(\"March 5, 12345\") Or IsDate(\"3/123456\")", "Boolean:False"},
      {"CDate(\"1/1/99999\")", "error 13"},
      {"Hour(TimeSerial(23, 59, 0))", "Integer:23"},
      {"MonthName(2, True)", "String:Feb"},
      {"IsDate(\"2024-02-29\")", "Boolean:True"},
      // A day the month does not have is no date, not a day of the next month.
      {"IsDate(\"2024-02-30\") Or IsDate(\"2/29/2023\") Or IsDate(\"4/31/2024 10:00\") Or IsDate(\"Feb 30, 2024\")",
       "Boolean:False"},
      {"CDate(\"2/30/2024\")", "error 13"},
      {"CDate(\"12/31/2024 23:59\")", "Date:12/31/2024 11:59:00 PM"},
      // "ww" counts the first days of a week passed (Sunday unless told),
      // "w" whole weeks of seven days.
      {"DateDiff(\"ww\", #1/4/2020#, #1/5/2020#)", "Long:1"},
      {"DateDiff(\"w\", #1/4/2020#, #1/5/2020#)", "Long:0"},
      {"DateDiff(\"ww\", #1/5/2020#, #1/11/2020#)", "Long:0"},
      {"DateDiff(\"ww\", #1/1/2020#, #1/15/2020#)", "Long:2"},
      {"DateDiff(\"ww\", #1/5/2020#, #1/6/2020#, 2)", "Long:1"},
      {"DateDiff(\"ww\", #1/6/2020#, #1/4/2020#, 2)", "Long:-1"},
      {"DateDiff(\"w\", #1/15/2020#, #1/2/2020#)", "Long:-1"},
      {"DatePart(\"yyyy\", #3/15/2024 13:45:30#) & DatePart(\"q\", #8/1/2024#) & DatePart(\"m\", #8/1/2024#)",
       "String:202438"},
      {"DatePart(\"d\", #8/9/2024#) & DatePart(\"h\", #1:45:30 PM#) & DatePart(\"n\", #1:45:30 PM#) & "
       "DatePart(\"s\", #1:45:30 PM#)", "String:9134530"},
      {"DatePart(\"y\", #12/31/2024#)", "Integer:366"},
      {"DatePart(\"w\", #3/5/2024#) & DatePart(\"w\", #3/5/2024#, vbMonday)", "String:32"},
      // 1 January 2021 was a Friday.
      {"DatePart(\"ww\", #1/1/2021#) & DatePart(\"ww\", #1/3/2021#) & DatePart(\"ww\", #12/31/2021#)",
       "String:1253"},
      {"DatePart(\"ww\", #1/1/2021#, vbMonday, vbFirstFourDays) & \"/\" & "
       "DatePart(\"ww\", #1/4/2021#, vbMonday, vbFirstFourDays)", "String:53/1"},
      {"DatePart(\"ww\", #1/3/2021#, vbSunday, vbFirstFullWeek) & DatePart(\"ww\", #1/2/2021#, vbSunday, vbFirstFullWeek)",
       "String:152"},
      {"DatePart(\"d\", Null)", "Null:"},
      {"DatePart(\"x\", #1/1/2021#)", "error 5"},
      {"Weekday(#3/5/2024#, vbFriday) & DatePart(\"w\", #3/5/2024#, vbFriday)", "String:55"},
      {"Weekday(#1/1/2023#, 8)", "error 5"},  // first days of the week out of range
      {"DatePart(\"w\", #1/1/2023#, -1)", "error 5"},
      {"DateDiff(\"ww\", #1/1/2023#, #2/1/2023#, 8)", "error 5"},
      {"DatePart(\"ww\", #1/1/2023#, vbSunday, 4)", "error 5"},
      // A Long count or a date out of range overflows.
      {"DateDiff(\"s\", #1/1/1900#, #1/1/2000#)", "error 6"},
      {"DateDiff(\"n\", #1/1/100#, #12/31/9999#)", "error 6"},
      {"DateDiff(\"s\", #1/1/2000#, #1/19/2068#) & \" \" & DateDiff(\"n\", #12/31/9999#, #1/1/6000#)", "String:2147472000 -2103795360"},
      {"CDate(1E+10)", "error 6"},
      {"CDate(\"-1e7\")", "error 6"},
      {"TimeSerial(1E+9, 0, 0)", "error 6"},
      {"CDate(2958465.5) & \"|\" & CDate(-657434.5)", "String:12/31/9999 12:00:00 PM|1/1/100 12:00:00 PM"},
      // Date arithmetic past either end of the range overflows.
      {"#12/31/9999# + 1", "error 6"},
      {"VarType(1 + #12/31/9999 11:00 PM#)", "error 6"},
      {"#12/31/9999# + CCur(0.99) & \"|\" & #12/31/9999# - #1/1/100#", "String:12/31/9999 11:45:36 PM|3615899"},
      {"#1/1/100# - 1", "error 6"},
      {"VarType(#1/1/2000# + 1E+20)", "error 6"},
      {"VarType(-#12/31/9999#)", "error 6"},
      {"#12/31/9999# * 1E+308", "error 6"},
  });
}

// A date before 30 December 1899 that has a time is negative: the whole part
// toward zero is the day and the fraction, taken as positive, the time, so
// -1.5 is noon of 29 December 1899 and -0.25 six o'clock of 30 December.
TEST(BasicLanguage, DatesBefore1900WithATime) {
  struct Row {
    const char* serial;
    const char* parts;  // Day Weekday Hour DateValue TimeValue DateDiff d, h DatePart w, y Format
  };
  const Row rows[] = {
      {"-1.5", "29 6 12 -1 0.5 -1 -12 6 363 Friday 12:00"},
      {"-0.25", "30 7 6 0 0.25 0 6 7 364 Saturday 06:00"},
      {"-1", "29 6 0 -1 0 -1 -24 6 363 Friday 00:00"},
      {"0", "30 7 0 0 0 0 0 7 364 Saturday 00:00"},
      {"0.5", "30 7 12 0 0.5 0 12 7 364 Saturday 12:00"},
      {"1.75", "31 1 18 1 0.75 1 42 1 365 Sunday 18:00"},
      {"45000.25", "15 4 6 45000 0.25 45000 1080006 4 74 Wednesday 06:00"},
  };
  for (const Row& r : rows) {
    const std::string d = std::string("CDate(") + r.serial + ")";
    const std::string expression = "Day(" + d + ") & \" \" & Weekday(" + d + ") & \" \" & Hour(" + d +
                                   ") & \" \" & CDbl(DateValue(" + d + ")) & \" \" & CDbl(TimeValue(" + d +
                                   ")) & \" \" & DateDiff(\"d\", 0, " + d + ") & \" \" & DateDiff(\"h\", 0, " + d +
                                   ") & \" \" & DatePart(\"w\", " + d + ") & \" \" & DatePart(\"y\", " + d +
                                   ") & \" \" & Format(" + d + ", \"dddd hh:nn\")";
    EXPECT_EQ(Eval(expression), std::string("String:") + r.parts) << r.serial;
  }
  // Adding to such a date goes forward in the calendar.
  Check({
      {"CDbl(DateAdd(\"d\", 2, CDate(-1.5)))", "Double:1.5"},
      {"DateAdd(\"h\", 1, CDate(-1.5))", "Date:12/29/1899 1:00:00 PM"},
      {"DateAdd(\"h\", -13, CDate(0.5))", "Date:12/29/1899 11:00:00 PM"},
      {"CDbl(DateAdd(\"m\", -1, CDate(0.5)))", "Double:-30.5"},
      {"DateDiff(\"n\", CDate(-1.5), CDate(0.25))", "Long:1080"},
      {"DateAdd(\"d\", 1, #12/31/9999#)", "error 5"},
      // A time that rounds to midnight is the next day's.
      {"Day(CDate(-1.9999999)) & Weekday(CDate(-1.9999999)) & Day(CDate(0.9999999))", "String:30731"},
  });
}

// The language's named constants; the macro's own names of the same
// spelling come first.
TEST(BasicLanguage, NamedConstants) {
  Check({
      {"vbCrLf = Chr(13) & Chr(10) And vbNewLine = vbCrLf And vbCr & vbLf = vbCrLf", "Boolean:True"},
      {"Asc(vbTab) + Asc(vbBack) + Len(vbNullString) + Asc(vbNullChar) + Asc(vbFormFeed) + Asc(vbVerticalTab)",
       "Long:40"},
      {"vbYesNo + vbQuestion + vbDefaultButton2", "Long:292"},
      {"vbOK & vbCancel & vbAbort & vbRetry & vbIgnore & vbYes & vbNo", "String:1234567"},
      {"vbObjectError + 513", "Long:-2147220991"},
      {"VarType(1.5) = vbDouble And VarType(Array()) = vbArray + vbVariant", "Boolean:True"},
      {"StrComp(\"a\", \"A\", vbTextCompare) + InStr(1, \"Hello\", \"LL\", vbTextCompare)", "Long:3"},
      {"Weekday(#1/1/2023#, vbMonday) & Weekday(#1/1/2023#, vbUseSystemDayOfWeek)", "String:71"},
      {"vbRed + vbBlue = vbMagenta", "Boolean:True"},
      {"vbDirectory", "Long:16"},
  });
  EXPECT_EQ(RunMacro("Option Explicit\nConst vbTab = \"->\"\n"
                     "Sub Main()\n  Dim vbCr As Integer\n  vbCr = 5\n  Debug.Print vbTab & vbCr & Len(vbLf)\nEnd Sub\n"),
            "->51\n");
}

TEST(BasicLanguage, ChooseAndSwitch) {
  Check({
      {"Choose(2, \"a\", \"b\", \"c\")", "String:b"},
      {"Choose(2.6, 10, 20, 30)", "Integer:30"},
      {"Choose(0, 1, 2)", "Null:"},
      {"Choose(3, 1, 2)", "Null:"},
      {"Choose(Null, 1, 2)", "Null:"},
      {"Choose(\"x\", 1, 2)", "error 13"},
      {"Switch(1 > 2, \"a\", 2 > 1, \"b\", True, \"c\")", "String:b"},
      {"Switch(Null, 1, True, 2)", "Integer:2"},
      {"IIf(Null, 1, 2) & IIf(Null = 1, \"a\", \"b\") & IIf(\"True\", 3, 4)", "String:2b3"},
      {"Switch(False, 1)", "Null:"},
      {"Switch(True, 1, False)", "error 5"},
  });
}

TEST(BasicLanguage, ArraysAndStatements) {
  EXPECT_EQ(RunMacro("Sub Main()\n"
                "  Dim a(1 To 2, 1 To 3) As Long, i As Integer, j As Integer, s As Long\n"
                "  For i = 1 To 2: For j = 1 To 3: a(i, j) = i * 10 + j: Next j, i\n"
                "  For Each v In a: s = s + v: Next\n"
                "  Debug.Print s; LBound(a, 2); UBound(a, 2)\n"
                "  Dim d() As String\n"
                "  ReDim d(2): d(2) = \"x\"\n"
                "  ReDim Preserve d(4)\n"
                "  Debug.Print d(2) & UBound(d)\n"
                "  a(3, 1) = 0\n"
                "End Sub\n"),
            " 102  1  3 \nx4\nerror 9: Subscript out of range (line 10)");
  EXPECT_EQ(RunMacro("Sub Main()\n"
                "  Dim x, t\n"
                "  For x = 10 To 1 Step -3: t = t & x & \",\": Next\n"
                "  Debug.Print t\n"
                "  x = 0\n"
                "  Do While x < 3: x = x + 1: Loop\n"
                "  Do: x = x + 1: Loop Until x >= 5\n"
                "  While x < 7: x = x + 1: Wend\n"
                "  Do\n    x = x + 1\n    If x = 9 Then Exit Do\n  Loop\n"
                "  Debug.Print x\n"
                "  Select Case x\n"
                "    Case 1, 2: Debug.Print \"small\"\n"
                "    Case 3 To 8: Debug.Print \"mid\"\n"
                "    Case Is >= 9: Debug.Print \"big\"\n"
                "    Case Else: Debug.Print \"none\"\n"
                "  End Select\n"
                "  If x > 100 Then Debug.Print \"no\" Else Debug.Print \"yes\": Debug.Print \"too\"\n"
                "  If x = 9 Then\n    Debug.Print \"nine\"\n  ElseIf x = 10 Then\n    Debug.Print \"ten\"\n  Else\n    Debug.Print \"?\"\n  End If\n"
                "  GoTo skip\n  Debug.Print \"skipped\"\nskip:\n"
                "  Debug.Print Twice(21), Sum(1, 2, 3)\n"
                "End Sub\n"
                "Function Twice(ByVal n As Long) As Long\n  Twice = n * 2\nEnd Function\n"
                "Function Sum(ParamArray xs()) As Long\n  Dim v\n  For Each v In xs\n    Sum = Sum + v\n  Next\nEnd Function\n"),
            "10,7,4,1,\n 9 \nbig\nyes\ntoo\nnine\n 42            6 \n");
}

// Erase of a dynamic array that holds no elements (never dimensioned, or
// erased already) does nothing; of a value that is no array it is a type
// mismatch. Bounds take the whole Long range.
TEST(BasicLanguage, EraseAndArrayBounds) {
  const Case cases[] = {
      {"Dim d() As Long\n  Erase d\n  Erase d\n  ReDim d(2)\n  Erase d, d\n  Debug.Print \"ok\"", "ok\n"},
      {"Dim d() As Long\n  Clear d\n  ReDim d(1)\n  Clear d\n  Debug.Print IsEmpty(d)", "True\n"},
      {"ReDim d(1)\n  Erase d\n  Erase d\n  Debug.Print \"ok\"", "ok\n"},
      {"Dim v\n  Erase v", "error 13: Type mismatch (line 3)"},
      {"ReDim a(-2147483648# To -2147483648#)\n  a(-2147483648#) = 5\n  Debug.Print LBound(a); a(-2147483648#)",
       "-2147483648  5 \n"},
      {"ReDim a(-2147483648# To 2147483647)", "error 7: Out of memory (line 2)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunMacro(std::string("Sub Main()\n  ") + c.expression + "\nEnd Sub\nSub Clear(a() As Long)\n  Erase a\nEnd Sub\n"),
              c.expected)
        << c.expression;
  }
}

// An array declared with bounds keeps them: assigning it a value or another
// array is refused and leaves its elements as they were; a dynamic array
// takes a copy.
TEST(BasicLanguage, AFixedArrayIsNotReplacedByAnAssignment) {
  const Case cases[] = {
      {"Dim a(2)\n  a(1) = 7\n  a = 5", "error 10"},
      {"Dim a(2) As Long, b(5) As Long\n  a(1) = 7\n  a = b", "error 10"},
      {"Dim a(2)\n  a(1) = 7\n  a = Array(1, 2, 3, 4)", "error 10"},
      {"Dim a(2)\n  a(1) = 7\n  Twice a", "error 10"},
      {"Dim a(2)\n  a(1) = 7\n  On Error Resume Next\n  a = 5", "7 2"},
      {"Dim a(), b(3)\n  b(1) = 7\n  a = b", "7 3"},
  };
  for (const Case& c : cases) {
    const std::string got = RunMacro(std::string("Sub Main()\n  ") + c.expression +
                                     "\n  Debug.Print a(1) & \" \" & UBound(a)\nEnd Sub\n"
                                     "Sub Twice(x)\n  x = x(1) * 2\nEnd Sub\n");
    EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected) << c.expression;
  }
}

// A GoTo into a loop's body reaches its Next without the loop begun: an
// error, not a loop without end.
TEST(BasicLanguage, NextOfALoopNotBegun) {
  EXPECT_EQ(RunMacro("Sub Main()\n  GoTo inner\n  For i = 1 To 3\ninner:\n    Debug.Print \"in\"; i\n  Next\nEnd Sub\n"),
            "in\nerror 92: For loop not initialized (line 6)");
  EXPECT_EQ(RunMacro("Sub Main()\n  GoTo inner\n  For Each v In Array(1, 2)\ninner:\n    Debug.Print \"in\"\n  Next\nEnd Sub\n"),
            "in\nerror 92: For loop not initialized (line 6)");
}

// What a call or an element gives can be indexed in turn.
TEST(BasicLanguage, IndexingACallsResult) {
  EXPECT_EQ(RunMacro("Sub Main()\n"
                     "  x = Split(\"a,b,c\", \",\")(1)\n"
                     "  Dim m(1)\n  m(1) = Array(5, 6, Array(7, 8))\n"
                     "  Debug.Print x; Parts()(2); m(1)(2)(1); UBound(Parts())\n"
                     "  Debug.Print Parts()(3)\n"
                     "End Sub\n"
                     "Function Parts()\n  Parts = Array(\"p\", \"q\", \"r\")\nEnd Function\n"),
            "br 8  2 \nerror 9: Subscript out of range (line 6)");
  // A function declared to return an array.
  EXPECT_EQ(RunMacro("Function Arr() As Integer()\n  Dim a(2) As Integer\n  a(1) = 4\n  Arr = a\nEnd Function\n"
                     "Sub Main()\n  Dim b() As Integer\n  b = Arr()\n"
                     "  Debug.Print b(1); UBound(b); Arr()(1); TypeName(Arr())\nEnd Sub\n"),
            " 4  2  4 Integer()\n");
}

// Dim sets its variable up once per call of the procedure: standing in a
// loop's body it does not empty the array, record or object on every pass.
TEST(BasicLanguage, DimInALoopSetsUpOncePerCall) {
  EXPECT_EQ(RunMacro("Type P\n  x As Integer\nEnd Type\n"
                     "Sub Main()\n  Inner\n  Inner\nEnd Sub\n"
                     "Sub Inner()\n  For i = 1 To 2\n"
                     "    Dim a(3), s(1) As String * 2, r As P, c As New Collection\n"
                     "    a(i) = i: r.x = r.x + 1: c.Add i\n    If i = 1 Then s(0) = \"ab\"\n"
                     "    Debug.Print a(1); a(i); r.x; c.Count; s(0)\n  Next\nEnd Sub\n"),
            " 1  1  1  1 ab\n 1  2  2  2 ab\n 1  1  1  1 ab\n 1  2  2  2 ab\n");
}

// In a Static procedure every local keeps its value between calls.
TEST(BasicLanguage, StaticProcedureKeepsItsLocals) {
  EXPECT_EQ(RunMacro("Static Function Counter()\n  Dim k, a(1) As Integer\n  k = k + 1: a(1) = a(1) + 2\n"
                     "  Counter = k & \"/\" & a(1)\nEnd Function\n"
                     "Private Static Sub Note()\n  Dim n As Long\n  n = n + 10\n  Debug.Print n;\nEnd Sub\n"
                     "Function Plain()\n  Dim k\n  k = k + 1\n  Plain = k\nEnd Function\n"
                     "Sub Main()\n  Debug.Print Counter(); Counter(); Plain(); Plain();\n  Note\n  Note\nEnd Sub\n"),
            "1/22/4 1  1  10  20 ");
  // So do the ones it uses without declaring them.
  EXPECT_EQ(RunMacro("Static Sub Tick()\n  n = n + 1\n  If n = 1 Then ReDim a(2)\n  a(n) = n * 10\n"
                     "  Debug.Print n; a(1); \"[\" & i & \"]\";\n  For i = 1 To 3: Next\nEnd Sub\n"
                     "Sub Main()\n  Tick\n  Tick\nEnd Sub\n"),
            " 1  10 [] 2  10 [4]");
}

// An element of an array held in an array element is assigned in place, at
// any depth; an element that holds no array is a type mismatch.
TEST(BasicLanguage, AssignmentToAnElementOfAnArrayInAnArray) {
  EXPECT_EQ(RunMacro("Sub Main()\n"
                     "  Dim m(1), t, i\n  m(1) = Array(5, 6, Array(7, 8))\n  t = Split(\"a,b\", \",\")\n"
                     "  i = 0\n  m(1)(i + 1) = \"x\"\n  m(1)(2)(0) = m(1)(2)(0) * 2\n  t(1) = \"c\"\n  m(0) = t\n  m(0)(0) = 3\n"
                     "  Debug.Print m(1)(0); m(1)(1); m(1)(2)(0); m(1)(2)(1); m(0)(0); m(0)(1); t(0); TypeName(m(0))\n"
                     "  m(1)(0)(0) = 1\n"
                     "End Sub\n"),
            " 5 x 14  8 3caString()\nerror 13: Type mismatch (line 12)");
  // Passed on by reference, such an element changes in place; a copy of the
  // inner array taken before stays as it was.
  EXPECT_EQ(RunMacro("Sub Inc(v)\n  v = v + 1\nEnd Sub\n"
                     "Sub Main()\n  Dim m(1), k\n  m(1) = Array(5, 6)\n  k = m(1)\n  Inc m(1)(0)\n"
                     "  Debug.Print m(1)(0); k(0)\nEnd Sub\n"),
            " 6  5 \n");
  // A copy of an array holds copies of the arrays in its elements, as do a
  // ParamArray and what Array gives: a change through one leaves the others.
  EXPECT_EQ(RunMacro("Sub Inc(v)\n  v = v + 1\nEnd Sub\n"
                     "Sub Nine(ParamArray p())\n  p(0)(1) = 9\nEnd Sub\n"
                     "Sub First(a())\n  a(0)(0) = 9\nEnd Sub\n"
                     "Sub Main()\n  Dim m(1), k, v\n  m(1) = Array(5, Array(6, 7))\n  k = m\n"
                     "  k(1)(0) = 1: k(1)(1)(0) = 2\n  Inc m(1)(1)(1)\n  v = Array(3, 4)\n  Nine v\n  First Array(v)\n"
                     "  Debug.Print m(1)(0); m(1)(1)(0); m(1)(1)(1); k(1)(0); k(1)(1)(0); k(1)(1)(1); v(0); v(1)\nEnd Sub\n"),
            " 5  6  8  1  2  7  3  4 \n");
}

// An array's element type belongs to the procedure that declares it: a
// local of another procedure in the same place is not made of that type.
TEST(BasicLanguage, ArrayDeclarationsBelongToTheirProcedure) {
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim d() As String * 2, n() As Integer\n  ReDim d(1)\n  Other\nEnd Sub\n"
                     "Sub Other()\n  Dim v() As String, w\n  ReDim v(1)\n  v(0) = 12345\n  Fill w\n"
                     "  Debug.Print v(0); TypeName(w); w(0)\nEnd Sub\n"
                     "Sub Fill(x)\n  ReDim x(1)\n  x(0) = \"text\"\nEnd Sub\n"),
            "12345Variant()text\n");
}

TEST(BasicLanguage, ProceduresArgumentsAndProperties) {
  EXPECT_EQ(RunMacro("Option Explicit\n"
                "Private counter As Integer\n"
                "Sub Main()\n"
                "  Dim a As Long, b As Long\n"
                "  a = 1: b = 1\n"
                "  Bump a, b\n"
                "  Debug.Print a; b\n"
                "  Debug.Print Greet(), Greet(\"Ann\"), Greet(punct:=\"?\", name:=\"Bo\")\n"
                "  Count = 5\n"
                "  Debug.Print Count\n"
                "  Debug.Print Tally(); Tally(); Tally()\n"
                "  Call Bump(a, (b))\n"
                "  Debug.Print a; b\n"
                "End Sub\n"
                "Sub Bump(ByRef x As Long, ByVal y As Long)\n  x = x + 1\n  y = y + 1\nEnd Sub\n"
                "Function Greet(Optional name As String = \"you\", Optional punct) As String\n"
                "  If IsMissing(punct) Then punct = \"!\"\n"
                "  Greet = \"Hi \" & name & punct\n"
                "End Function\n"
                "Property Get Count() As Integer\n  Count = counter * 10\nEnd Property\n"
                "Property Let Count(ByVal v As Integer)\n  counter = v\nEnd Property\n"
                "Function Tally() As Integer\n  Static n As Integer\n  n = n + 1\n  Tally = n\nEnd Function\n"),
            " 2  1 \nHi you!       Hi Ann!       Hi Bo?\n 50 \n 1  2  3 \n 3  1 \n");
}

// A call statement whose first argument stands in parentheses passes that
// argument by value and goes on with the others; so does (x) in a Call.
TEST(BasicLanguage, CallStatementWithParenthesizedFirstArgument) {
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim x, y\n  x = 1: y = 1\n"
                     "  Bump (x), y\n  Bump (x) + 1, y\n  Call Bump((x), y)\n  Debug.Print x; y\n"
                     "  Show (\"a\"), \"b\"\nEnd Sub\n"
                     "Sub Bump(a, b)\n  a = a + 1: b = b + a\nEnd Sub\n"
                     "Sub Show(p, q)\n  Debug.Print p & q\nEnd Sub\n"),
            " 1  8 \nab\n");
}

// A variable passed by reference to a parameter of another type is
// converted to it for the call and gets the parameter's value back after
// it, converted as an assignment would.
TEST(BasicLanguage, ByRefArgumentOfAnotherTypeGetsTheValueBack) {
  EXPECT_EQ(RunMacro("Sub Main()\n"
                     "  Dim v, i As Integer, s As String, big As Long\n"
                     "  v = 5&: i = 7: s = \"8\": big = 1\n"
                     "  Inc v: Inc i: IncL i: Inc s\n"
                     "  Debug.Print v; TypeName(v); i; s; TypeName(s)\n"
                     "  On Error Resume Next\n"
                     "  i = 32767: IncL i\n"
                     "  Debug.Print Err.Number; i\n"
                     "End Sub\n"
                     "Sub Inc(x As Integer)\n  x = x + 1\nEnd Sub\n"
                     "Sub IncL(x As Long)\n  x = x + 10\nEnd Sub\n"),
            " 6 Integer 18 9String\n 6  32767 \n");
}

// The variable gets the parameter back only when the procedure assigned it
// (itself, or through a reference it passed on; the same value counts), also
// when an error leaves the procedure; one that is only read keeps its value
// and type.
TEST(BasicLanguage, ByRefArgumentOfAnotherTypeComesBackOnlyWhenChanged) {
  EXPECT_EQ(RunMacro("Sub Main()\n"
                     "  Dim v, e, w, t, u, a, b\n"
                     "  v = \"007\": t = 123: u = 4\n"
                     "  R v: R e: Tag t: Same u\n"
                     "  Debug.Print TypeName(v); v; IsEmpty(e); TypeName(t); t; TypeName(u)\n"
                     "  a = \"4\": b = \"4\": Same a: Peek b\n"
                     "  Debug.Print TypeName(a); a; TypeName(b); b\n"
                     "  w = 5&\n"
                     "  On Error Resume Next\n"
                     "  Fail w\n"
                     "  Debug.Print Err.Number; TypeName(w); w\n"
                     "End Sub\n"
                     "Sub R(n As Long)\n  Show n\nEnd Sub\n"
                     "Sub Show(x)\n  Debug.Print x;\nEnd Sub\n"
                     "Sub Tag(s As String)\n  Mid(s, 1, 1) = \"X\"\nEnd Sub\n"
                     "Sub Same(n As Integer)\n  n = 4\nEnd Sub\n"
                     "Sub Peek(n As Integer)\n  Dim k As Integer\n  k = n\nEnd Sub\n"
                     "Sub Fail(x As Integer)\n  x = 9\n  Err.Raise 5\nEnd Sub\n"),
            " 7  0 String007TrueStringX23Integer\nInteger 4 String4\n 5 Integer 9 \n");
}

// A Variant parameter passed a typed variable by reference stores into it
// as an assignment to that variable would: converted to its type, or
// "Type mismatch" / "Overflow" with the variable unchanged.
TEST(BasicLanguage, VariantByRefParameterKeepsTheVariableType) {
  EXPECT_EQ(RunMacro("Dim g As Long\n"
                     "Sub Main()\n"
                     "  Dim i As Integer, s As String, d As Date, f As String * 3, v\n"
                     "  SetIt i, \"12\": SetIt s, 5: SetIt d, \"1/2/2024\": SetIt f, \"abcdef\": SetIt v, \"7\"\n"
                     "  SetIt g, 2.5: Relay i\n"
                     "  Debug.Print TypeName(i); i; TypeName(s); s; TypeName(d); \"[\" & f & \"]\"; TypeName(v); TypeName(g); g\n"
                     "  On Error Resume Next\n"
                     "  SetIt i, \"abc\": Debug.Print Err.Number; i: Err.Clear\n"
                     "  SetIt i, 100000: Debug.Print Err.Number; i: Err.Clear\n"
                     "  Dim e(1) As Integer\n  SetIt e(1), \"9\": SetIt e(0), \"abc\": Debug.Print Err.Number; TypeName(e(1)); e(1): Err.Clear\n"
                     "  For Each x In Array(1)\n    Count i\n  Next\n"
                     "  Debug.Print TypeName(i); i\n"
                     "End Sub\n"
                     "Sub SetIt(v, x)\n  v = x\nEnd Sub\n"
                     "Sub Relay(n As Integer)\n  SetIt n, \"40\"\nEnd Sub\n"
                     "Sub Count(c)\n  For c = 1 To 2.6\n  Next\nEnd Sub\n"),
            "Integer 40 String5Date[abc]StringLong 2 \n 13  40 \n 6  40 \n 13 Integer 9 \nInteger 4 \n");
}

TEST(BasicLanguage, ErrorHandlingAndResume) {
  EXPECT_EQ(RunMacro("Sub Main()\n"
                "  On Error Resume Next\n"
                "  x = 1 / 0\n"
                "  Debug.Print Err.Number; Err.Description\n"
                "  Err.Clear\n"
                "  Debug.Print Err.Number\n"
                "  On Error GoTo handler\n"
                "  y = 0\n"
                "  z = 10 / y\n"
                "  Debug.Print \"z =\"; z\n"
                "  Err.Raise 1001, \"me\", \"Custom\"\n"
                "  Debug.Print \"after raise\"\n"
                "  Inner\n"
                "  Debug.Print \"done\"\n"
                "  Exit Sub\n"
                "handler:\n"
                "  Debug.Print \"handled\"; Err.Number; Err.Description; \" \"; Err.Source\n"
                "  If Err.Number = 11 Then y = 2: Resume\n"
                "  Resume Next\n"
                "End Sub\n"
                "Sub Inner()\n  Dim a(2)\n  a(5) = 1\nEnd Sub\n"),
            " 11 Division by zero\n 0 \nhandled 11 Division by zero Vennora\nz = 5 \nhandled 1001 Custom me\nafter raise\n"
            "handled 9 Subscript out of range Vennora\ndone\n");
  // Resume outside a handler, and an unhandled error with its place.
  EXPECT_EQ(RunMacro("Sub Main()\n  Resume Next\nEnd Sub\n"), "error 20: Resume without error (line 2)");
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim s As String\n  s = \"a\"\n  Debug.Print s * 2\nEnd Sub\n"),
            "error 13: Type mismatch (line 4)");
  EXPECT_EQ(RunMacro("Sub Main()\n  Err.Raise 5\nEnd Sub\n"), "error 5: Invalid procedure call or argument (line 2)");
  // A macro's own errors are numbered from vbObjectError; 0 is no error.
  EXPECT_EQ(RunMacro("Sub Main()\n  On Error Resume Next\n  Err.Raise vbObjectError + 513, \"Mine\", \"Own\"\n"
                     "  Debug.Print Err.Number - vbObjectError; Err.Description\n  Err.Raise 0\n  Debug.Print Err.Number\n"
                     "  On Error GoTo 0\n  Err.Raise -7, , \"Negative\"\nEnd Sub\n"),
            " 513 Own\n 5 \nerror -7: Negative (line 8)");
  // Err's number, description and source take assignments; a number given
  // so brings its text when none was given.
  EXPECT_EQ(RunMacro("Sub Main()\n  Err.Number = 5\n  Debug.Print Err.Number; Err.Description\n"
                     "  Err.Description = \"Mine\": Err.Source = \"Src\"\n  Err.Number = 1000\n"
                     "  Debug.Print Err.Number; Err.Description; Err.Source\n  Err.Clear\n  Err.Number = 11\n"
                     "  Debug.Print Err.Number; Err.Description\n  Err.Number = \"x\"\nEnd Sub\n"),
            " 5 Invalid procedure call or argument\n 1000 MineSrc\n 11 Division by zero\nerror 13: Type mismatch (line 10)");
  // Erl: the line number the failing statement stands under (0 without).
  EXPECT_EQ(RunMacro("Sub Main()\n10 On Error GoTo h\n20 x = 1\n30 y = 1 / 0\n  z = Split(\"\")(2)\n  Other\n  Exit Sub\n"
                     "h:\n  Debug.Print Erl; Err.Number\n  Resume Next\nEnd Sub\n"
                     "Sub Other()\n  On Error Resume Next\n  Err.Raise 7\n  Debug.Print Erl\nEnd Sub\n"),
            " 30  11 \n 30  9 \n 0 \n");
}

TEST(BasicLanguage, AppendLoopBuildsTheText) {
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim s As String, t\n  For i = 1 To 5: s = s & i & \"-\": t = t & \"x\": Next\n"
                "  Debug.Print s; Len(t)\nEnd Sub\n"),
            "1-2-3-4-5- 5 \n");
  // The operands of s = s & ... see s unchanged; an operand that fails leaves s unchanged.
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim s As String, v\n  s = \"x\": v = \"ab\"\n  s = s & s & s\n  v = v & \"-\" & v\n"
                     "  Debug.Print s; \"|\"; v\n  On Error Resume Next\n  s = s & \"y\" & (1 / 0)\n  Debug.Print s\n"
                     "End Sub\n"),
            "xxx|ab-ab\nxxx\n");
}

}  // namespace

namespace {

TEST(BasicLanguage, GoSubEnumTypeAndDeclare) {
  EXPECT_EQ(RunMacro("Enum Shade\n  Light\n  Mid = 5\n  Dark\nEnd Enum\n"
                     "Private Type Point\n  X As Double\n  Y As Double\nEnd Type\n"
                     "Type Segment\n  A As Point\n  Name As String\nEnd Type\n"
                     "Dim origin As Point\n"
                     "Sub Main()\n"
                     "  Debug.Print Light; Mid; Dark\n"
                     "  Dim p As Point, q As Point, s As Segment\n"
                     "  p.X = 3: p.Y = \"4.5\"\n"
                     "  q = p\n"
                     "  q.X = 10\n"
                     "  Debug.Print p.X; p.Y; q.X; origin.X\n"
                     "  Shift p\n"
                     "  Debug.Print p.X\n"
                     "  s.A.X = 7: s.Name = \"ab\"\n"
                     "  Debug.Print s.A.X; s.Name\n"
                     "  n = 0\n"
                     "  GoSub twice\n"
                     "  GoSub twice\n"
                     "  Debug.Print n\n"
                     "  Exit Sub\n"
                     "twice:\n"
                     "  n = n + 2\n"
                     "  Return\n"
                     "End Sub\n"
                     "Sub Shift(pt As Point)\n  pt.X = pt.X + 1\nEnd Sub\n"),
            " 0  5  6 \n 3  4.5  10  0 \n 4 \n 7 ab\n 4 \n");
  const Case errors[] = {
      {"Declare Function Beep Lib \"kernel32\" () As Long\nSub Main()\nEnd Sub\n",
       "syntax 1:1 Declare is not supported: a macro cannot call into native libraries"},
      {"Private Declare Sub Sleep Lib \"libc\" (ByVal ms As Long)\nSub Main()\nEnd Sub\n",
       "syntax 1:9 Declare is not supported: a macro cannot call into native libraries"},
      {"Sub Main()\n  Return\nEnd Sub\n", "error 3: Return without GoSub (line 2)"},
      {"Sub Main()\n  GoSub nowhere\nEnd Sub\n", "syntax 2:9 Label not defined"},
      {"Sub Main()\nagain:\n  GoSub again\nEnd Sub\n", "error 28: Out of stack space (line 3)"},
      {"Type T\n  a(3) As Long\nEnd Type\nSub Main()\nEnd Sub\n", "syntax 2:4 Arrays in user-defined types are not supported"},
      {"Type T\nEnd Type\nSub Main()\nEnd Sub\n", "syntax 1:6 A type needs at least one member"},
      {"Enum E\n  A\n", "syntax 3:1 Expected: End Enum"},
      {"Type P\n  X As Long\nEnd Type\nSub Main()\n  Dim p As P\n  p.X = \"text\"\nEnd Sub\n", "error 13: "},
      {"Type P\n  X As Long\nEnd Type\nSub Main()\n  Dim p(2) As P\n  p(1).X = 4\n  Debug.Print p(1).X; p(2).X\nEnd Sub\n",
       " 4  0 \n"},
      // For Each does not take an array of a user-defined type; one that
      // reaches it in a Variant gives the loop variable copies.
      {"Type P\n  X As Long\nEnd Type\nSub Main()\n  Dim p(2) As P\n  For Each q In p\n  Next\nEnd Sub\n",
       "syntax 6:17 For Each may not be used on array of user-defined type"},
      {"Type P\n  X As Long\nEnd Type\nSub Main()\nEnd Sub\nSub S(a() As P)\n  For Each q In a\n  Next\nEnd Sub\n",
       "syntax 7:17 For Each may not be used on array of user-defined type"},
      {"Type P\n  X As Long\nEnd Type\nSub Main()\n  Dim p(1) As P, v\n  v = p\n"
       "  For Each q In v\n    q.X = 5\n  Next\n  Debug.Print p(0).X; v(0).X; v(1).X\nEnd Sub\n",
       " 0  0  0 \n"},
      // A function or Property Get of a user-defined type starts its result
      // as a value of it, whose fields it sets one by one; the type may be
      // declared after it.
      {"Function Make(n) As P\n  Make.X = n\nEnd Function\nProperty Get Two() As P\n  Two.X = 2\nEnd Property\n"
       "Function Blank() As P\nEnd Function\nType P\n  X As Long\nEnd Type\n"
       "Sub Main()\n  Dim p As P\n  p = Make(5)\n  p.X = p.X + 1\n  Debug.Print p.X; Make(7).X; Two.X; Blank().X\nEnd Sub\n",
       " 6  7  2  0 \n"},
      // So is a parameter's: ByVal gives the procedure its own copy.
      {"Sub Change(ByVal q As P)\n  q.X = 5\nEnd Sub\nType P\n  X As Long\nEnd Type\n"
       "Sub Main()\n  Dim p As P\n  p.X = 1\n  Change p\n  Debug.Print p.X\nEnd Sub\n",
       " 1 \n"},
      // Erase of a fixed array of a type gives each element a fresh value.
      {"Type P\n  X As Long\nEnd Type\nSub Main()\n  Dim p(2) As P\n  p(1).X = 4\n  Erase p\n  p(2).X = 1\n"
       "  Debug.Print p(1).X; p(2).X\nEnd Sub\n",
       " 0  1 \n"},
  };
  for (const Case& c : errors) {
    const std::string got = RunMacro(c.expression);
    EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected) << c.expression;
  }
}

}  // namespace

namespace {

TEST(BasicLanguage, ArrayElementsPassedByReference) {
  EXPECT_EQ(RunMacro("Sub Main()\n"
                     "  Dim a(1 To 3) As Long, m(2, 2)\n"
                     "  i = 2\n"
                     "  Bump a(i)\n"
                     "  Call Bump(a(3))\n"
                     "  m(1, 2) = \"x\"\n"
                     "  Debug.Print Twice(m(1, 2)); m(1, 2)\n"
                     "  Keep a(1)\n"
                     "  Debug.Print a(1); a(2); a(3)\n"
                     "  Dim o As Object\n"
                     "End Sub\n"
                     "Sub Bump(ByRef x As Long)\n  x = x + 10\nEnd Sub\n"
                     "Sub Keep(ByVal x As Long)\n  x = 99\nEnd Sub\n"
                     "Function Twice(s)\n  s = s & s\n  Twice = Len(s)\nEnd Function\n"),
            " 2 xx\n 0  10  10 \n");
  // The array gone during the call: nothing to write back into.
  EXPECT_EQ(RunMacro("Dim a()\nSub Main()\n  ReDim a(2)\n  Drop a(1)\n  Debug.Print \"ok\"\nEnd Sub\n"
                     "Sub Drop(x)\n  x = 5\n  Erase a\nEnd Sub\n"),
            "ok\n");
}

}  // namespace

namespace {

// Classes of a module: fields, Me, Property Get/Let/Set, methods calling
// each other, Class_Initialize, As New, objects in objects, recursion
// through Me, and the errors of reaching what is private or not there.
TEST(BasicLanguage, Classes) {
  EXPECT_EQ(RunMacro("Option Explicit\n"
                     "Dim shared As New Counter\n"
                     "Class Counter\n"
                     "  Private count As Long\n"
                     "  Public Name As String, Link\n"
                     "  Sub Class_Initialize()\n    count = 100: Name = \"c\"\n  End Sub\n"
                     "  Sub Add(Optional ByVal n As Long = 1)\n    count = count + n\n  End Sub\n"
                     "  Property Get Total() As Long\n    Total = count\n  End Property\n"
                     "  Property Let Total(ByVal v As Long)\n    count = v\n    Me.Touch\n  End Property\n"
                     "  Property Set Follower(ByVal o As Object)\n    Set Link = o\n  End Property\n"
                     "  Private Sub Touch()\n    Name = Name & \"!\"\n  End Sub\n"
                     "  Function Fact(ByVal n As Long) As Double\n"
                     "    If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)\n"
                     "  End Function\n"
                     "  Sub Twice(ByRef x As Long)\n    x = x * 2\n  End Sub\n"
                     "End Class\n"
                     "Sub Main()\n"
                     "  Dim a As Counter, b As Object, k As Long\n"
                     "  Set a = New Counter\n"
                     "  a.Add\n"
                     "  a.Add 5\n"
                     "  Call a.Add(4)\n"
                     "  Debug.Print a.Total; a.Name; TypeName(a)\n"
                     "  a.Total = 7\n"
                     "  Debug.Print a.Total; a.Name\n"
                     "  Set b = a\n"
                     "  b.Add\n"
                     "  Debug.Print a.Total; b Is a\n"
                     "  Set a.Follower = New Counter\n"
                     "  a.Link.Add 2\n"
                     "  Debug.Print a.Link.Total; TypeName(a.Link)\n"
                     "  shared.Add 3\n"
                     "  Debug.Print shared.Total; a.Fact(5)\n"
                     "  k = 21: a.Twice k\n"
                     "  With a\n    .Add 10\n    Debug.Print .Total; k\n  End With\n"
                     "  Set a.Follower = Nothing\n"
                     "  Set a = Nothing: Set b = Nothing\n"
                     "  Debug.Print TypeName(a)\n"
                     "End Sub\n"),
            " 110 cCounter\n 7 c!\n 8 True\n 102 Counter\n 103  120 \n 18  42 \nNothing\n");
  const Case errors[] = {
      {"Class C\n  Private v\nEnd Class\nSub Main()\n  Dim o As New C\n  o.v = 1\nEnd Sub\n",
       "error 438: Object doesn't support this property or method (line 6)"},
      {"Class C\n  Private Sub Hidden()\n  End Sub\nEnd Class\nSub Main()\n  Dim o As New C\n  o.Hidden\nEnd Sub\n",
       "error 438: "},
      {"Class C\nEnd Class\nSub Main()\n  Dim o As New C\n  o.Missing 1\nEnd Sub\n", "error 438: "},
      {"Class C\n  Property Get P()\n  End Property\nEnd Class\nSub Main()\n  Dim o As New C\n  o.P = 1\nEnd Sub\n",
       "error 451: "},
      {"Class C\n  Sub S()\n  End Sub\nEnd Class\nSub Main()\n  Dim o As C\n  o.S\nEnd Sub\n", "error 91: "},
      {"Class C\n  Sub Class_Initialize()\n    Dim again As New C\n  End Sub\nEnd Class\nSub Main()\n  Dim o As New C\nEnd Sub\n",
       "error 28: Out of stack space"},
      {"Class C\n  Dim a(3)\nEnd Class\nSub Main()\nEnd Sub\n", "syntax 2:8 A class's field cannot be an array"},
      {"Class C\n  Dim a As New C\nEnd Class\nSub Main()\nEnd Sub\n", "syntax 2:12 A class's field cannot be As New"},
      {"Class C\n  Sub Main()\n  End Sub\n", "syntax 4:1 Expected: End Class"},
      {"Class C\nEnd Class\nClass C\nEnd Class\nSub Main()\nEnd Sub\n", "syntax 3:7 Ambiguous name detected: C"},
      {"Sub Main()\n  Set o = New Nowhere\nEnd Sub\n", "syntax 2:15 User-defined type not defined: Nowhere"},
      {"Sub Main()\n  Me.x = 1\nEnd Sub\n", "syntax 2:3 Invalid use of Me keyword"},
      {"Class C\n  x = 1\nEnd Class\nSub Main()\nEnd Sub\n", "syntax 2:3 Only declarations may stand outside a procedure"},
      {"Class C\n  Sub Class_Initialize(a)\n  End Sub\nEnd Class\nSub Main()\nEnd Sub\n",
       "syntax 2:7 Class_Initialize must be a Sub without arguments"},
      {"Class C\n  Function Class_Terminate()\n  End Function\nEnd Class\nSub Main()\nEnd Sub\n",
       "syntax 2:12 Class_Terminate must be a Sub without arguments"},
      {"Type P\n  X\nEnd Type\nClass C\nEnd Class\nSub Main()\n  Dim p As P\n  p = New C\nEnd Sub\n", "error 438: "},
  };
  for (const Case& c : errors) {
    const std::string got = RunMacro(c.expression);
    EXPECT_EQ(got.substr(0, std::string(c.expected).size()), c.expected) << c.expression;
  }
}

// A Static local of a class's procedure belongs to each object, as the
// object's fields do; one of a Static procedure of a class too. A Static
// local of a module's procedure stays one for the whole run.
TEST(BasicLanguage, StaticLocalsOfAClassBelongToEachObject) {
  EXPECT_EQ(RunMacro("Class Tally\n"
                     "  Function Bump() As Long\n    Static n As Long, a(1 To 2)\n"
                     "    n = n + 1: a(1) = a(1) & \"x\"\n    Bump = n * 10 + Len(a(1))\n  End Function\n"
                     "  Static Function Hits()\n    Dim k\n    k = k + 1\n    Hits = k\n  End Function\n"
                     "  Function Kept()\n    Static c As New Collection\n    c.Add 1\n    Kept = c.Count\n  End Function\n"
                     "End Class\n"
                     "Function Plain()\n  Static n\n  n = n + 1\n  Plain = n\nEnd Function\n"
                     "Sub Main()\n  Dim p As New Tally, q As New Tally\n"
                     "  Debug.Print p.Bump(); p.Bump(); q.Bump(); p.Bump(); q.Bump()\n"
                     "  Debug.Print p.Hits(); q.Hits(); p.Hits(); p.Kept(); p.Kept(); q.Kept()\n"
                     "  Set p = New Tally\n  Debug.Print p.Bump(); Plain(); Plain()\n"
                     "End Sub\n"),
            " 11  22  11  33  22 \n 1  1  2  1  2  1 \n 11  1  2 \n");
}

}  // namespace

namespace {

// A value of a user-defined type passed ByVal is the procedure's own copy.
// TypeOf ... Is tells the macro's classes apart; every object is an Object.
TEST(BasicLanguage, TypeOfIs) {
  EXPECT_EQ(RunMacro("Class Dog\n  Public Name\nEnd Class\nClass Cat\nEnd Class\n"
                     "Sub Main()\n  Dim d As Object, n As Object, v\n  Set d = New Dog\n"
                     "  Debug.Print TypeOf d Is Dog; TypeOf d Is cat; TypeOf d Is Object; Not TypeOf d Is Cat\n"
                     "  Debug.Print TypeOf n Is Object; TypeOf d Is Dog = True\n"
                     "  If TypeOf d Is Dog And d.Name = \"\" Then Debug.Print \"dog\"\n"
                     "  v = 5\n  Debug.Print TypeOf v Is Object\nEnd Sub\n"),
            "TrueFalseTrueTrue\nFalseTrue\ndog\nerror 424: Object required (line 13)");
}

// Collection: items by position or key (any case), Add before or after,
// Remove, For Each, and the language's errors.
TEST(BasicLanguage, Collections) {
  EXPECT_EQ(RunMacro("Sub Main()\n  Dim c As New Collection, d As Collection, x\n"
                     "  c.Add 10\n  c.Add \"b\", \"Bee\"\n  c.Add 5, Before:=1\n  c.Add Item:=7, Key:=\"k\", After:=\"bee\"\n"
                     "  Debug.Print c.Count; c(1); c.Item(2); c(\"BEE\"); c!k; TypeName(c); TypeOf c Is Collection\n"
                     "  For Each x In c\n    Debug.Print x;\n  Next\n  Debug.Print\n"
                     "  c.Remove 1\n  c.Remove \"bee\"\n  Set d = c\n  d.Add New Collection, \"inner\"\n"
                     "  d(\"inner\").Add 42\n  Debug.Print c.Count; c(3)(1)\n"
                     "  On Error Resume Next\n"
                     "  x = c(0): Debug.Print Err.Number;: Err.Clear\n"
                     "  x = c(\"none\"): Debug.Print Err.Number;: Err.Clear\n"
                     "  c.Add 1, \"K\": Debug.Print Err.Number;: Err.Clear\n"
                     "  c.Remove 9: Debug.Print Err.Number;: Err.Clear\n"
                     "  Set d = New Collection\n  Debug.Print d.Count\nEnd Sub\n"),
            " 4  5  10 b 7 CollectionTrue\n 5  10 b 7 \n 3  42 \n 9  5  457  9  0 \n");
}

TEST(BasicLanguage, ByValRecordIsACopy) {
  EXPECT_EQ(RunMacro("Type P\n  X As Long\nEnd Type\n"
                     "Sub Main()\n  Dim p As P\n  p.X = 1\n  Change p\n  Debug.Print p.X\nEnd Sub\n"
                     "Sub Change(ByVal q As P)\n  q.X = 5\n  Debug.Print q.X\nEnd Sub\n"),
            " 5 \n 1 \n");
}

}  // namespace

namespace {

// Arrays of a user-defined type: every element a value of its own, copied on
// assignment, kept by ReDim Preserve, made by ReDim of a dynamic array.
TEST(BasicLanguage, ArraysOfUserDefinedTypes) {
  EXPECT_EQ(RunMacro("Type Pt\n  X As Long\n  Tag As String\nEnd Type\n"
                     "Dim grid(1 To 2, 1 To 2) As Pt\n"
                     "Sub Main()\n"
                     "  Dim list() As Pt, one As Pt, i As Long\n"
                     "  ReDim list(2)\n"
                     "  For i = 0 To 2: list(i).X = i * 10: Next\n"
                     "  one.X = 99\n"
                     "  list(1) = one\n"
                     "  one.X = 1\n"
                     "  ReDim Preserve list(3)\n"
                     "  list(3).Tag = \"new\"\n"
                     "  grid(2, 1).X = 7\n"
                     "  one = list(2)\n"
                     "  list(2).X = -1\n"
                     "  Debug.Print list(0).X; list(1).X; one.X; list(3).X; list(3).Tag; grid(2, 1).X; grid(1, 2).X\n"
                     "End Sub\n"),
            " 0  99  20  0 new 7  0 \n");
}

}  // namespace

namespace {

// Class_Terminate runs when the last reference goes: at the next statement,
// and for the procedure's own objects when the run's last procedure ends;
// an object the procedure keeps alive (Me stored away) stays.
TEST(BasicLanguage, ClassTerminate) {
  EXPECT_EQ(RunMacro("Dim kept\n"
                     "Class T\n"
                     "  Public Name As String\n"
                     "  Sub Class_Terminate()\n    Debug.Print \"bye \"; Name\n    If Name = \"k\" Then Set kept = Me\n  End Sub\n"
                     "End Class\n"
                     "Sub Main()\n"
                     "  Dim a As New T, b As New T, k As New T\n"
                     "  a.Name = \"a\": b.Name = \"b\": k.Name = \"k\"\n"
                     "  Set a = Nothing\n"
                     "  Debug.Print \"after\"\n"
                     "  Set k = Nothing\n"
                     "  Debug.Print kept.Name\n"
                     "End Sub\n"),
            "bye a\nafter\nbye k\nk\nbye b\n");
}

}  // namespace
