// Small shared functions.
#include "foundation/Utilities.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>

#include "platform/core/resources.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Null when the text holds no separator; both callers test for that before they compute an offset
// from the result.
const char* LastSep(const char* s) {
  const char* last = nullptr;
  for (; *s; ++s)
    if (IsSep(*s)) last = s;
  return last;
}

}  // namespace

// Text and numbers.

int ParseInt(const char* text) {
  if (!text) return 0;
  bool neg = *text == '-';
  if (neg) ++text;
  // Held in 64 bits so that one more digit cannot overflow before the clamp in the loop.
  int64_t v = 0;
  while (*text >= '0' && *text <= '9') {
    v = v * 10 + (*text++ - '0');
    // The clamp is 2^31 and not 2^31 - 1, so "-2147483648" keeps its value, while "2147483648" is
    // lowered to 2147483647 in the return.
    if (v > 0x80000000LL) v = 0x80000000LL;  // stays within 32 bits
  }
  return static_cast<int>(neg ? -v : (v > 0x7FFFFFFF ? 0x7FFFFFFF : v));
}

bool IsIntegerText(const char* text) {
  if (!text || !*text) return false;
  if (*text == '+' || *text == '-') ++text;
  for (; *text; ++text)
    if (!std::isdigit(static_cast<unsigned char>(*text))) return false;
  return true;
}

char* DeleteLeadingChars(char* text, int count) {
  if (!text || count <= 0) return text;
  size_t len = std::strlen(text);
  if (static_cast<size_t>(count) >= len) {
    text[0] = 0;
    return text;
  }
  // Source and destination overlap, hence memmove; the + 1 carries the terminator along.
  std::memmove(text, text + count, len - static_cast<size_t>(count) + 1);
  return text;
}

int CompareTextNoCase(const char* a, const char* b, int count) {
  // A null text compares as an empty one, and a count of zero or less makes any two texts equal.
  return count <= 0 ? 0 : _strnicmp(a ? a : "", b ? b : "", static_cast<size_t>(count));
}

const char* FindText(const char* text, const char* pattern) {
  return text && pattern ? std::strstr(text, pattern) : nullptr;
}

const char* FindLastChar(const char* text, int c) { return text ? std::strrchr(text, c) : nullptr; }

char* LoadStringAlloc(HINSTANCE module, UINT id, UINT size) {
  // Only the low 16 bits count, so 65536 becomes 0 and gives null.
  size &= 0xFFFF;
  if (size == 0) return nullptr;
  // Comes from calloc because FreeMemory releases it with free; the zeroes also make it an empty
  // text before anything is loaded.
  char* buf = static_cast<char*>(std::calloc(size, 1));
  if (!buf) return nullptr;
  LoadStringA(module, id, buf, static_cast<int>(size));
  return buf;
}

int FreeMemory(void* buffer) {
  if (!buffer) return 0;
  std::free(buffer);
  return 1;
}

// Compares binary exponents instead of using a fixed tolerance, so the allowed difference grows
// with a. Zero takes exponent 0 here and is nearly equal only to zero.
bool AreNearlyEqual(double a, double b) {
  int ea = 0, eb = 0;
  if (a != 0) std::frexp(a, &ea);
  if (b != 0) std::frexp(b, &eb);
  // Neighbouring exponents must pass, because values on both sides of a power of two differ by
  // one: 0.9999999999 has exponent 0 and 1.0 has exponent 1.
  if (std::abs(ea - eb) > 1) return false;
  double d = a - b;
  if (d == 0) return true;
  int ed = 0;
  std::frexp(d, &ed);
  // For a = 1.0, ea is 1 and the bound is -25: a difference of 2^-27 has exponent -26 and passes,
  // 2^-26 has exponent -25 and fails.
  return ed < ea - 26;
}

int RoundNearInteger(double* value) {
  if (!value) return 0;
  double f = std::floor(*value);
  if (AreNearlyEqual(*value, f)) {
    *value = f;
    return 1;
  }
  // Needed for values just below an integer: 2.9999999999 has the floor 2, which is too far away,
  // and only this test reaches 3.
  if (AreNearlyEqual(*value, f + 1)) {
    *value = f + 1;
    return 1;
  }
  return 0;
}

// Paths and files.

char* StripDrive(char* path) {
  if (path && path[0] && path[1] == ':') DeleteLeadingChars(path, 2);
  return path;
}

char* StripDirectory(char* path) {
  if (!path) return path;
  // The drive goes first so that "C:name", which has no separator, is still reduced to "name".
  StripDrive(path);
  if (const char* sep = LastSep(path)) DeleteLeadingChars(path, static_cast<int>(sep - path + 1));
  return path;
}

int GetModuleDirectory(HINSTANCE module, char* buffer, int size, int keepSeparator) {
  char name[1024];
  DWORD n = GetModuleFileNameA(module, name, sizeof name);
  if (n == 0) return 0;
  const char* sep = LastSep(name);
  std::string dir;
  if (sep) {
    size_t at = static_cast<size_t>(sep - name);
    // A separator at index 0 to 3 stays even when the caller does not want it, so that a root
    // remains a root: "/prog" gives "/" and "C:\prog" gives "C:\".
    dir.assign(name, (keepSeparator || at < 4) ? at + 1 : at);
  }
  if (buffer && size > 0) {
    size_t c = dir.size() < static_cast<size_t>(size) ? dir.size() : static_cast<size_t>(size - 1);
    std::memcpy(buffer, dir.data(), c);
    buffer[c] = 0;
  }
  return static_cast<int>(dir.size());
}

bool FileExistsWithout(const char* path, DWORD attributeMask) {
  DWORD a = GetFileAttributesA(path);
  // The failure value has all bits set, so a mask of 0 would let a missing path through if only
  // the bits were tested.
  return a != INVALID_FILE_ATTRIBUTES && (a & attributeMask) == 0;
}

namespace {
// The whole directory with its separator: a directory cut to fewer
// characters would be another one (the program's files are looked for there).
char g_directoryCache[4096] = "";
}

// Takes a snapshot, of the process's current directory when the argument is null; later directory
// changes are not seen until the next call. The stored text ends in a separator, which
// GetCurrentDirectoryCache relies on when it drops the last character.
void SetCurrentDirectoryCache(const char* directory) {
  char cwd[sizeof g_directoryCache];
  if (!directory) {
    if (!GetCurrentDirectoryA(sizeof cwd, cwd)) cwd[0] = 0;
    directory = cwd;
  }
  size_t len = std::strlen(directory);
  if (len > sizeof g_directoryCache - 2) len = sizeof g_directoryCache - 2;  // room for the separator
  std::memcpy(g_directoryCache, directory, len);
  g_directoryCache[len] = 0;
  if (len == 0 || !IsSep(g_directoryCache[len - 1])) {
    g_directoryCache[len] = '/';
    g_directoryCache[len + 1] = 0;
  }
}

// The result is the buffer size needed, terminator included, whatever size was passed. For
// "/home/u/" it is 9 with the separator and 8 without; before the cache is first set it is 1.
int GetCurrentDirectoryCache(char* buffer, int size, int withSeparator) {
  int full = static_cast<int>(std::strlen(g_directoryCache));
  bool keep = withSeparator || full < 4;
  int len = keep ? full : (full > 0 ? full - 1 : 0);
  if (buffer && size > 0) {
    int c = len < size ? len : size - 1;
    std::memcpy(buffer, g_directoryCache, static_cast<size_t>(c));
    buffer[c] = 0;
  }
  return keep ? full + 1 : full;
}

// Windows.

void SetWindowTitle(HWND window, const char* text, UINT flags) {
  constexpr size_t kMax = 512;
  std::string title;
  if (!(flags & kTitleReplace)) {
    char current[kMax + 1];
    GetWindowTextA(window, current, sizeof current);
    title = current;
    // Only the part before the first " - " survives: "App - a.txt" with the text "b.txt" becomes
    // "App - b.txt", and with a null text just "App".
    size_t dash = title.find(" - ");
    if (dash != std::string::npos) title.resize(dash);
    if (text) title += " - ";
  }
  if (text) {
    char part[kMax];
    part[0] = 0;
    // With either source flag, text is a window handle or a string id in a pointer's clothing and
    // must not be read as characters. The window flag wins when both are set.
    if (flags & kTitleFromWindow) {
      GetWindowTextA(reinterpret_cast<HWND>(const_cast<char*>(text)), part, sizeof part);
    } else if (flags & kTitleFromString) {
      auto module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
      LoadStringA(module, static_cast<UINT>(reinterpret_cast<uintptr_t>(text)), part, sizeof part);
    } else {
      lstrcpynA(part, text, sizeof part);
    }
    // Tested before the drive flag because stripping the directory removes the drive as well.
    if (flags & kTitleStripDirectory)
      StripDirectory(part);
    else if (flags & kTitleStripDrive)
      StripDrive(part);
    title += part;
    if (title.size() > kMax) title.resize(kMax);
  }
  SetWindowTextA(window, title.c_str());
}

BOOL SetWindowProperty(HWND window, const char* name, HANDLE value) { return SetPropA(window, name, value); }
HANDLE GetWindowProperty(HWND window, const char* name) { return GetPropA(window, name); }
HANDLE RemoveWindowProperty(HWND window, const char* name) { return RemovePropA(window, name); }

namespace {
HCURSOR g_savedCursors[4];
// Counts all open waits, also those beyond the four slots, so that each EndWaitCursor still meets
// its own BeginWaitCursor.
int g_waitDepth = 0;
}  // namespace

int BeginWaitCursor() {
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (g_waitDepth < 4) g_savedCursors[g_waitDepth] = previous;
  ++g_waitDepth;
  // Without a mouse the cursor may be hidden; raising the display count shows the hourglass, and
  // EndWaitCursor must lower it again by the same amount.
  if (!GetSystemMetrics(SM_MOUSEPRESENT)) ShowCursor(TRUE);
  return 1;
}

int EndWaitCursor() {
  // A surplus call stops here, before it could lower the display count without a matching raise.
  if (g_waitDepth == 0) return 1;
  --g_waitDepth;
  // Waits nested deeper than four saved no cursor, so ending one of them leaves the current cursor
  // in place.
  if (g_waitDepth < 4) SetCursor(g_savedCursors[g_waitDepth]);
  if (!GetSystemMetrics(SM_MOUSEPRESENT)) ShowCursor(FALSE);
  return 1;
}

int SetEditTabStops(HWND edit, const int* tabStops, int count) {
  SendMessageA(edit, EM_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(tabStops));
  return 0;
}

LRESULT CopyEditText(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // WM_COPY takes only the selection, so with none the whole text is selected first, and it stays
  // selected afterwards.
  if (start == end) SendMessageA(edit, EM_SETSEL, 0, -1);
  LRESULT r = SendMessageA(edit, WM_COPY, 0, 0);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  return r;
}

int AppendToEditControl(HWND edit, const char* format, ...) {
  std::string text;
  try {
    char buf[1025];
    va_list args;
    va_start(args, format);
    wvsprintfA(buf, format, args);
    va_end(args);
    // Edit controls break lines at CR LF, so a lone LF from the format gets its CR here.
    for (const char* p = buf; *p; ++p) {
      if (*p == '\n') text += '\r';
      text += *p;
    }
  } catch (const std::bad_alloc&) {
    text = "<NO MEMORY>";
  }
  // Appends only when the caret stands at the end with nothing selected; the caller has to place
  // it. The 0 means that the user cannot undo the insertion.
  SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text.c_str()));
  return 0;
}

namespace {
HFONT g_dialogFont = nullptr;
bool g_dialogFontIsStock = false;
}  // namespace

HFONT CreateDialogFont() {
  if (g_dialogFont) return g_dialogFont;
  HDC screen = GetDC(nullptr);
  int pixelsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  LOGFONTA lf{};
  // 80 tenths of a point over 720 to the inch, with 360 added to round: at 96 pixels per inch 8040
  // / 720 gives 11. The minus sign asks for character height, not cell height.
  lf.lfHeight = -(pixelsPerInch * 80 + 360) / 720;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, "Tahoma", LF_FACESIZE);
  g_dialogFont = CreateFontIndirectA(&lf);
  // Remembered so that DeleteDialogFont leaves the stock font alone, as this code does not own it.
  g_dialogFontIsStock = g_dialogFont == nullptr;
  if (!g_dialogFont) g_dialogFont = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
  return g_dialogFont;
}

// Windows do not own a font set by WM_SETFONT, so those that got it from ApplyDialogFont should be
// gone before this runs. Clearing the handle lets a later GetDialogFont make a new font.
void DeleteDialogFont() {
  if (g_dialogFont && !g_dialogFontIsStock) DeleteObject(g_dialogFont);
  g_dialogFont = nullptr;
  g_dialogFontIsStock = false;
}

HFONT GetDialogFont() { return g_dialogFont ? g_dialogFont : CreateDialogFont(); }

void ApplyDialogFont(HWND window) {
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(GetDialogFont()), TRUE);
}

int TraceMessage(int, const char*) { return 0; }

// Run-length coding.

DWORD RleEncode(BYTE** out, const BYTE* data, DWORD length) {
  if (!out) return 0;
  *out = nullptr;
  if (!data || length == 0) return 0;
  size_t cap = length / 4 + 3, n = 0;
  BYTE* buf = static_cast<BYTE*>(std::malloc(cap));
  if (!buf) return 0;
  for (DWORD i = 0; i < length;) {
    // The longest token takes three bytes, and each growth adds at least three, so one check per
    // round is enough.
    if (cap - n < 3) {
      cap += length / 4 + 3;
      BYTE* grown = static_cast<BYTE*>(std::realloc(buf, cap));
      if (!grown) {
        std::free(buf);
        return 0;
      }
      buf = grown;
    }
    DWORD run = 1;
    while (i + run < length && run < 255 && data[i + run] == data[i]) ++run;
    // Runs of one or two go out as single bytes. As a count is therefore 3 to 255, it cannot be
    // mistaken for the 00 00 of a zero byte. Three hundred bytes of 41 become 00 FF 41 00 2D 41.
    if (run >= 3) {
      buf[n++] = 0;
      buf[n++] = static_cast<BYTE>(run);
      buf[n++] = data[i];
      i += run;
    } else {
      // A zero byte is doubled because a single 00 opens a run; two zero bytes in a row thus take
      // four bytes.
      if (data[i] == 0) buf[n++] = 0;
      buf[n++] = data[i];
      ++i;
    }
  }
  *out = buf;
  return static_cast<DWORD>(n);
}

DWORD RleDecode(BYTE** out, const BYTE* data, DWORD length) {
  if (!out) return 0;
  *out = nullptr;
  if (!data || length == 0) return 0;
  // First pass: the decoded length, and a check that no token runs past the end.
  uint64_t total = 0;
  for (DWORD i = 0; i < length;) {
    if (data[i] != 0) {
      ++total;
      ++i;
    } else if (i + 1 >= length) {
      return 0;  // a lone 00 at the end
    } else if (data[i + 1] == 0) {
      ++total;
      i += 2;
    } else if (i + 2 >= length) {
      return 0;  // 00 n without its byte
    } else {
      total += data[i + 1];
      i += 3;
    }
  }
  // Three coded bytes can stand for 255, so the sum is kept in 64 bits and refused when the DWORD
  // result could not hold it.
  if (total > 0xFFFFFFFFu) return 0;
  BYTE* buf = static_cast<BYTE*>(std::malloc(static_cast<size_t>(total)));
  if (!buf) return 0;
  size_t n = 0;
  // Reads ahead and writes without bounds checks, because the first pass walked the same tokens
  // and measured them. Both loops must split the stream in the same way.
  for (DWORD i = 0; i < length;) {
    if (data[i] != 0) {
      buf[n++] = data[i++];
    } else if (data[i + 1] == 0) {
      buf[n++] = 0;
      i += 2;
    } else {
      std::memset(buf + n, data[i + 2], data[i + 1]);
      n += data[i + 1];
      i += 3;
    }
  }
  *out = buf;
  return static_cast<DWORD>(total);
}

// The password scrambler.
//
// Header: a byte b and a 16-bit value w. Each password byte p[i] becomes
// S[(p[i] + k[i]) mod 256], where S is a fixed permutation and k[i] the
// bytes of a small generator started from b and w. The check value is a
// CRC-16 (polynomial 0x1021) over the header bytes and the scrambled bytes,
// so any changed digit is found.

namespace {

// The factor 167 is odd, so multiplying and adding modulo 256 reaches each byte value once, and
// the exclusive-or keeps that. Hence the inverse has no gaps: 0 maps to 61 hex, and inverse[0x61]
// is 0. Other constants would make stored texts unreadable.
struct ScrambleTables {
  BYTE forward[256];
  BYTE inverse[256];
  ScrambleTables() {
    for (int x = 0; x < 256; ++x) {
      forward[x] = static_cast<BYTE>((x * 167 + 0x3B) ^ 0x5A);
      inverse[forward[x]] = static_cast<BYTE>(x);
    }
  }
};

const ScrambleTables& Tables() {
  static const ScrambleTables t;
  return t;
}

// Both directions must start it from the same header and call Next once per password byte, in
// order; one extra call would shift all later bytes.
struct KeyStream {
  uint32_t state;
  KeyStream(BYTE b, WORD w) : state((static_cast<uint32_t>(w) << 8) ^ b ^ 0x9E3779B9u) {}
  BYTE Next() {
    state = state * 1103515245u + 12345u;
    // Taken from bits 16 to 23, since the lowest bits of such a generator repeat after short
    // periods.
    return static_cast<BYTE>(state >> 16);
  }
};

// Works from the highest bit down and starts from FFFF hex, which is also the result for empty
// data.
uint16_t Crc16(const BYTE* data, size_t n, uint16_t crc = 0xFFFF) {
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ReadHexByte(const char* p, BYTE& out) {
  int hi = HexValue(p[0]), lo = HexValue(p[1]);
  if (hi < 0 || lo < 0) return false;
  out = static_cast<BYTE>(hi * 16 + lo);
  return true;
}

}  // namespace

int ScramblePassword(char* buffer, int size, int header) {
  if (!buffer || size <= 0) return 0;
  if (header == 0) {
    std::random_device rd;
    header = static_cast<int>(rd() & 0xFFFFFF);
    // 0 is the caller's request for a new header, so it is not used as a drawn one.
    if (header == 0) header = 1;
  }
  // The low byte is b and the next 16 bits are w: the header 0x123456 gives 56 and 1234, and the
  // text starts with "561234".
  BYTE b = static_cast<BYTE>(header & 0xFF);
  WORD w = static_cast<WORD>((header >> 8) & 0xFFFF);
  size_t n = strnlen(buffer, static_cast<size_t>(size));
  std::string bytes;
  bytes += static_cast<char>(b);
  bytes += static_cast<char>(w >> 8);
  bytes += static_cast<char>(w & 0xFF);
  KeyStream ks(b, w);
  for (size_t i = 0; i < n; ++i)
    bytes += static_cast<char>(Tables().forward[static_cast<BYTE>(static_cast<BYTE>(buffer[i]) + ks.Next())]);
  // Computed after scrambling, so UnscramblePassword can check the text as it stands, header
  // included.
  uint16_t check = Crc16(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
  bytes += static_cast<char>(check >> 8);
  bytes += static_cast<char>(check & 0xFF);
  std::string text;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : bytes) {
    text += kHex[c >> 4];
    text += kHex[c & 15];
  }
  // A password of 4 characters gives 18 digits and needs a buffer of 19. A result of size or more
  // tells the caller that the text was cut and will not unscramble.
  lstrcpynA(buffer, text.c_str(), size);
  return static_cast<int>(text.size());
}

int UnscramblePassword(char* buffer, int size) {
  if (!buffer || size <= 0) return -1;
  size_t len = strnlen(buffer, static_cast<size_t>(size));
  // Ten digits are the header and check value of an empty password, which gives the result 0.
  if (len < 10) return -1;
  if (len % 2) return -2;
  std::string bytes;
  for (size_t i = 0; i < len; i += 2) {
    BYTE v;
    if (!ReadHexByte(buffer + i, v)) return -2;
    bytes += static_cast<char>(v);
  }
  // Three header bytes and two check bytes surround the password; the length test above keeps this
  // from going below zero.
  size_t n = bytes.size() - 5;
  BYTE b = static_cast<BYTE>(bytes[0]);
  WORD w = static_cast<WORD>((static_cast<BYTE>(bytes[1]) << 8) | static_cast<BYTE>(bytes[2]));
  uint16_t check = Crc16(reinterpret_cast<const BYTE*>(bytes.data()), 3 + n);
  uint16_t stored =
      static_cast<uint16_t>((static_cast<BYTE>(bytes[3 + n]) << 8) | static_cast<BYTE>(bytes[4 + n]));
  KeyStream ks(b, w);
  std::string password;
  for (size_t i = 0; i < n; ++i)
    password += static_cast<char>(
        static_cast<BYTE>(Tables().inverse[static_cast<BYTE>(bytes[3 + i])] - ks.Next()));
  // The password is shorter than its text, so it fits. The buffer is overwritten even when the
  // check value differs, so callers must go by the result; the earlier returns leave the buffer
  // unchanged.
  lstrcpynA(buffer, password.c_str(), size);
  return check == stored ? static_cast<int>(n) : -2;
}
