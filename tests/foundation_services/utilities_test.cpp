/*
 * Exercises small helpers in groups: run-length coding, password scrambling, text and path
 * functions, window titles, wait cursors and the dialog font. Encode() and Decode() copy the
 * allocated buffers of the run-length calls into vectors and free them, so the tests compare plain
 * byte lists. The directory cache, cursor and font tests work on state kept between calls, which
 * is why their steps have a fixed order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/Utilities.h"
#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes Encode(const Bytes& in) {
  BYTE* out = nullptr;
  DWORD n = RleEncode(&out, in.data(), static_cast<DWORD>(in.size()));
  Bytes r(out, out + n);
  FreeMemory(out);
  return r;
}

bool Decode(const Bytes& in, Bytes& result) {
  BYTE* out = nullptr;
  DWORD n = RleDecode(&out, in.data(), static_cast<DWORD>(in.size()));
  result.assign(out, out + n);
  FreeMemory(out);
  // Success is judged by the buffer pointer, which is null for refused input, and not by the byte
  // count.
  return out != nullptr;
}

TEST(Rle, RoundTrips) {
  // A zero byte is the marker: 00 n v stands for n times v, and 00 00 for a single zero. Four 41s
  // become 00 04 41, while two 07s stay as they are. A count stops at 255, so 300 bytes split into
  // FF and 2D (255 + 45), and 257 zeros into a run of 255 and two single zeros.
  struct {
    Bytes in, coded;
  } cases[] = {
      {{0x41, 0x41, 0x41, 0x41, 0x00, 0x42}, {0x00, 0x04, 0x41, 0x00, 0x00, 0x42}},
      {{0x00, 0x00, 0x00}, {0x00, 0x03, 0x00}},
      {{0x07, 0x07}, {0x07, 0x07}},
      {Bytes(300, 0x55), {0x00, 0xFF, 0x55, 0x00, 0x2D, 0x55}},
      {Bytes(257, 0x00), {0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {{0x00, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x00, 0x01}},
  };
  for (auto& c : cases) {
    EXPECT_EQ(Encode(c.in), c.coded);
    Bytes back;
    ASSERT_TRUE(Decode(c.coded, back));
    EXPECT_EQ(back, c.in);
  }
  Bytes mixed;
  // Each stretch of 35 bytes starts with seven zeros; the rest cycles through 0, 3, 2, 1, so runs,
  // single zeros and plain bytes all occur.
  for (int i = 0; i < 5000; ++i) mixed.push_back(static_cast<BYTE>((i / 7) % 5 == 0 ? 0 : (i * 31) % 4));
  Bytes back;
  ASSERT_TRUE(Decode(Encode(mixed), back));
  EXPECT_EQ(back, mixed);
}

TEST(Rle, RefusesBrokenInput) {
  const Bytes broken[] = {{0x00}, {0x41, 0x00}, {0x00, 0x05}, {0x41, 0x00, 0x05}};
  for (auto& b : broken) {
    Bytes out;
    EXPECT_FALSE(Decode(b, out)) << b.size();
  }
  BYTE* out = reinterpret_cast<BYTE*>(1);
  EXPECT_EQ(RleEncode(&out, nullptr, 0), 0u);
  EXPECT_EQ(out, nullptr);
}

TEST(Rle, ArbitraryInputIsDecodedOrRefusedWithinItsBounds) {
  uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 2000; ++round) {
    Bytes coded(next() % 24);
    // About a third of the bytes are zero, so that markers turn up often. The generator starts
    // from a fixed state and gives the same inputs on each run.
    for (auto& b : coded) b = (next() >> 24) % 3 == 0 ? 0 : static_cast<BYTE>(next() >> 24);
    Bytes decoded;
    if (!Decode(coded, decoded)) continue;
    Bytes again;
    // The decoded bytes are compared and not the codings, since different codings can give the
    // same bytes: three zeros are 00 03 00 or three times 00 00.
    ASSERT_TRUE(Decode(Encode(decoded), again));
    EXPECT_EQ(again, decoded);
  }
}

TEST(Scrambler, RoundTripsAndDetectsChanges) {
  for (std::string pw : std::vector<std::string>{"", "a", "secret", "pässwörd with spaces", std::string(40, 'x')}) {
    char buf[128];
    lstrcpynA(buf, pw.c_str(), sizeof buf);
    int n = ScramblePassword(buf, sizeof buf, 0);
    // Two hex digits per byte plus ten more: secret gives 2 * 6 + 10 = 22. Umlauts count by their
    // bytes, not as letters.
    ASSERT_EQ(n, static_cast<int>(2 * pw.size() + 10));
    std::string scrambled = buf;
    for (char c : scrambled) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'));
    EXPECT_EQ(UnscramblePassword(buf, sizeof buf), static_cast<int>(pw.size()));
    EXPECT_EQ(std::string(buf), pw);
    for (size_t i = 0; i < scrambled.size(); ++i) {
      std::string altered = scrambled;
      // The new digit always differs from the old one and is still a hex digit, so the -2 has to
      // come from detecting the change.
      altered[i] = altered[i] == '0' ? '1' : '0';
      lstrcpynA(buf, altered.c_str(), sizeof buf);
      EXPECT_EQ(UnscramblePassword(buf, sizeof buf), -2) << pw << " digit " << i;
    }
  }
  char a[32] = "same", b[32] = "same";
  ScramblePassword(a, sizeof a, 0x123456);
  ScramblePassword(b, sizeof b, 0x654321);
  EXPECT_STRNE(a, b) << "the header varies the text";
  char shortText[] = "ABCDEF012";
  EXPECT_EQ(UnscramblePassword(shortText, sizeof shortText), -1);
  char notHex[] = "ZZZZZZZZZZ";
  EXPECT_EQ(UnscramblePassword(notHex, sizeof notHex), -2);
}

TEST(TextUtilities, Table) {
  // ParseInt stops at the first character after the number that is no digit and holds 99999999999
  // at 2147483647; IsIntegerText judges the whole text.
  struct {
    const char* text;
    int parsed;
    bool integer;
  } cases[] = {{"-42abc", -42, false}, {"+5", 0, true},  {"-12", -12, true}, {"1.5", 1, false},
               {"-", 0, true},         {"", 0, false},   {"007", 7, true},   {"99999999999", 2147483647, true}};
  for (auto& c : cases) {
    EXPECT_EQ(ParseInt(c.text), c.parsed) << c.text;
    EXPECT_EQ(IsIntegerText(c.text), c.integer) << c.text;
  }
  EXPECT_FALSE(IsIntegerText(nullptr));
  char s[] = "abcdef";
  EXPECT_STREQ(DeleteLeadingChars(s, 2), "cdef");
  EXPECT_STREQ(DeleteLeadingChars(s, 10), "");
  EXPECT_EQ(CompareTextNoCase("ABCx", "abcy", 3), 0);
  EXPECT_LT(CompareTextNoCase("ABCx", "abcy", 4), 0);
  EXPECT_STREQ(FindLastChar("a/b/c", '/'), "/c");
  EXPECT_STREQ(FindText("hello world", "wor"), "world");
}

TEST(TextUtilities, NearlyEqual) {
  EXPECT_TRUE(AreNearlyEqual(1.0, 1.0 + 1e-9));
  EXPECT_FALSE(AreNearlyEqual(1.0, 1.0 + 1e-6));
  EXPECT_TRUE(AreNearlyEqual(0.0, 0.0));
  // The tolerance is relative: next to zero even 1e-300 is a full-size difference.
  EXPECT_FALSE(AreNearlyEqual(0.0, 1e-300));
  double v = 2.9999999999;
  EXPECT_EQ(RoundNearInteger(&v), 1);
  EXPECT_EQ(v, 3.0);
  v = 4.0000000001;
  EXPECT_EQ(RoundNearInteger(&v), 1);
  EXPECT_EQ(v, 4.0);
  v = 2.5;
  EXPECT_EQ(RoundNearInteger(&v), 0);
  EXPECT_EQ(v, 2.5);
}

TEST(PathUtilities, Table) {
  struct {
    const char *path, *noDrive, *noDirectory;
  } cases[] = {{"C:\\Data\\file.rtf", "\\Data\\file.rtf", "file.rtf"},
               {"/home/u/file.rtf", "/home/u/file.rtf", "file.rtf"},
               {"D:name", "name", "name"},
               {"plain", "plain", "plain"}};
  for (auto& c : cases) {
    char a[64], b[64];
    lstrcpynA(a, c.path, sizeof a);
    lstrcpynA(b, c.path, sizeof b);
    EXPECT_STREQ(StripDrive(a), c.noDrive);
    EXPECT_STREQ(StripDirectory(b), c.noDirectory);
  }
  HINSTANCE mod = platform::CreateResourceModule("C:\\x.exe");
  char dir[64];
  for (int keep : {0, 1}) {
    // A root keeps its separator whatever keep says, because C: alone would mean the current
    // directory on that drive.
    EXPECT_EQ(GetModuleDirectory(mod, dir, sizeof dir, keep), 3);
    EXPECT_STREQ(dir, "C:\\");
  }
  platform::SetModuleFileName(mod, "/opt/vennora/bin/vennora");
  EXPECT_EQ(GetModuleDirectory(mod, dir, sizeof dir, 0), 16);
  EXPECT_STREQ(dir, "/opt/vennora/bin");
  EXPECT_EQ(GetModuleDirectory(mod, dir, 5, 1), 17) << "the length before the cut";
  EXPECT_STREQ(dir, "/opt");
  platform::DestroyResourceModule(mod);

  SetCurrentDirectoryCache("/data/work");
  // This count includes the terminator, 10 + 1, unlike the one from GetModuleDirectory.
  EXPECT_EQ(GetCurrentDirectoryCache(dir, sizeof dir, 0), 11);
  EXPECT_STREQ(dir, "/data/work");
  EXPECT_EQ(GetCurrentDirectoryCache(dir, sizeof dir, 1), 12);
  EXPECT_STREQ(dir, "/data/work/");
  SetCurrentDirectoryCache("/");
  EXPECT_EQ(GetCurrentDirectoryCache(dir, sizeof dir, 0), 2) << "a root keeps its separator";
  EXPECT_STREQ(dir, "/");
  // A program folder deep in a home directory is kept whole: cut, it names another folder.
  const std::string deep = "/home/someone/.local/share/applications/scientific-tools/vennora-7.1/"
                           "installation-with-a-rather-long-folder-name/and-one-more-level/bin";
  ASSERT_GT(deep.size(), 127u);
  SetCurrentDirectoryCache(deep.c_str());
  char whole[300];
  EXPECT_EQ(GetCurrentDirectoryCache(whole, sizeof whole, 1), static_cast<int>(deep.size()) + 2);
  EXPECT_EQ(std::string(whole), deep + "/");
  EXPECT_TRUE(FileExistsWithout("/", 0));
  EXPECT_FALSE(FileExistsWithout("/", FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_FALSE(FileExistsWithout("/no/such/file", 0));
}

// Replaces the whole window text instead of a selection, so after the append step the window holds
// just the new text.
LRESULT EditProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == EM_REPLACESEL) {
    SetWindowTextA(h, reinterpret_cast<const char*>(l));
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

TEST(WindowUtilities, TitlesAndEdits) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = EditProc;
  wc.lpszClassName = "UtilEdit";
  RegisterClassA(&wc);
  HWND w = CreateWindowA("UtilEdit", "Report - Old", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND source = CreateWindowA("UtilEdit", "Graph Page 1", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  char title[600];
  // Rows act on one window in turn. Without kTitleReplace the part before " - " stays and the rest
  // changes, so Report lasts until the replace row makes it a.KNB, which the last row then
  // extends. That row passes a window handle through the text pointer.
  struct {
    const char* text;
    UINT flags;
    const char* want;
  } cases[] = {{"C:\\Data\\file.rtf", kTitleStripDirectory, "Report - file.rtf"},
               {"C:\\Data\\file.rtf", kTitleStripDrive, "Report - \\Data\\file.rtf"},
               {nullptr, 0, "Report"},
               {"/x/a.KNB", kTitleReplace | kTitleStripDirectory, "a.KNB"},
               {reinterpret_cast<const char*>(source), kTitleFromWindow, "a.KNB - Graph Page 1"}};
  for (auto& c : cases) {
    SetWindowTitle(w, c.text, c.flags);
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ(title, c.want);
  }
  std::string longText(700, 'z');
  SetWindowTitle(w, longText.c_str(), kTitleReplace);
  EXPECT_EQ(GetWindowTextLengthA(w), 511);

  AppendToEditControl(w, "a\nb %d\n", 5);
  GetWindowTextA(w, title, sizeof title);
  EXPECT_STREQ(title, "a\r\nb 5\r\n");
  DestroyWindow(w);
  DestroyWindow(source);
}

TEST(WindowUtilities, NestedWaitCursors) {
  HCURSOR before = reinterpret_cast<HCURSOR>(0x1234);
  SetCursor(before);
  BeginWaitCursor();
  BeginWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
  // Waits nest: the first end leaves the wait cursor up, and the second restores the cursor from
  // before the first begin.
  EndWaitCursor();
  EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_WAIT));
  EndWaitCursor();
  EXPECT_EQ(GetCursor(), before);
}

}  // namespace

namespace {

TEST(DialogFont, MadeOnceAndDeleted) {
  int before = platform::LiveFontCount();
  HFONT f = CreateDialogFont();
  EXPECT_EQ(CreateDialogFont(), f);
  EXPECT_EQ(GetDialogFont(), f);
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(f, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  // 8 * 96 / 72 is 10.67, rounded to 11; the minus sign means character height rather than cell
  // height.
  EXPECT_EQ(lf.lfHeight, -11) << "8 points at 96 pixels per inch";
  EXPECT_EQ(platform::LiveFontCount(), before + 1);
  // One delete is enough after two creates, so the font is shared without counting its users.
  DeleteDialogFont();
  EXPECT_EQ(platform::LiveFontCount(), before);
}

}  // namespace
