// wsprintf: integer, character and text conversions only.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/core/winuser.h"

namespace {

// Turns a printf-like format and its arguments into text in the caller's buffer. The format is
// walked once: plain characters are copied, and each % is parsed into flags, width, precision and
// size before its letter decides how the next argument is read. Characters pass through a small
// writer that drops those past the limit, so the terminator written last lands at index 1023 at
// most. The buffer needs room for 1,024 bytes unless the result is known to be shorter.
constexpr int kLimit = 1023;  // characters; with the terminator the buffer holds 1,024 bytes

struct Out {
  char* buf;
  int n = 0;
  void Put(char c) {
    if (n < kLimit) buf[n++] = c;
  }
};

// Spaces go before the prefix but zeros between prefix and digits: -42 in width 6 gives "   -42"
// or "-00042". A body wider than the width is written whole.
void PutPadded(Out& out, const char* body, int len, int width, bool left, char pad, const char* prefix = "") {
  int plen = static_cast<int>(std::strlen(prefix));
  int fill = width > len + plen ? width - len - plen : 0;
  if (!left && pad == ' ')
    for (int i = 0; i < fill; ++i) out.Put(' ');
  for (int i = 0; i < plen; ++i) out.Put(prefix[i]);
  if (!left && pad == '0')
    for (int i = 0; i < fill; ++i) out.Put('0');
  for (int i = 0; i < len; ++i) out.Put(body[i]);
  if (left)
    for (int i = 0; i < fill; ++i) out.Put(' ');
}

}  // namespace

int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args) {
  if (!buffer) return 0;
  Out out{buffer};
  if (!format) format = "";
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      out.Put(*p);
      continue;
    }
    const char* start = p++;
    bool left = false, alt = false;
    char pad = ' ';
    for (;; ++p) {
      if (*p == '-')
        left = true;
      else if (*p == '0')
        pad = '0';
      else if (*p == '#')
        alt = true;
      else
        break;
    }
    // Widths and precisions beyond the output limit could not show anyway:
    // kept at the limit, so that no digit string overflows them.
    int width = 0;
    while (*p >= '0' && *p <= '9') width = std::min(width * 10 + (*p++ - '0'), kLimit);
    // -1 means no precision was given, which differs from 0: %s writes the whole string, %.0s
    // nothing.
    int precision = -1;
    if (*p == '.') {
      ++p;
      precision = 0;
      while (*p >= '0' && *p <= '9') precision = std::min(precision * 10 + (*p++ - '0'), kLimit);
    }
    int size = 0;  // 0 int, 1 short, 2 64-bit
    if (*p == 'h') {
      size = 1;
      ++p;
    } else if (*p == 'l') {
      ++p;  // LONG and DWORD are 32 bits
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      size = 2;
      p += 3;
    }
    if (left) pad = ' ';
    char num[72];
    switch (*p) {
      case 'c':
      case 'C': {
        char c = static_cast<char>(va_arg(args, int));
        PutPadded(out, &c, 1, width, left, ' ');
        break;
      }
      case 's':
      case 'S': {
        const char* s = va_arg(args, const char*);
        if (!s) s = "(null)";
        // With a precision the scan stops there, so %.3s can take three characters that have no
        // terminator.
        int len = static_cast<int>(precision >= 0 ? strnlen(s, static_cast<size_t>(precision)) : std::strlen(s));
        PutPadded(out, s, len, width, left, ' ');
        break;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'p': {
        bool isSigned = *p == 'd' || *p == 'i';
        unsigned base = (*p == 'u' || isSigned) ? 10 : 16;
        const char* digits = *p == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        uint64_t mag;
        bool neg = false;
        if (*p == 'p') {
          mag = reinterpret_cast<uintptr_t>(va_arg(args, void*));
          if (precision < 0) precision = static_cast<int>(2 * sizeof(void*));
          digits = "0123456789ABCDEF";
        } else if (size == 2) {
          int64_t v = va_arg(args, int64_t);
          neg = isSigned && v < 0;
          // Negating as unsigned avoids overflow for the lowest 64-bit value, whose positive form
          // does not fit int64_t.
          mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        } else {
          int v = va_arg(args, int);
          if (size == 1) v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
          neg = isSigned && v < 0;
          mag = neg ? 0 - static_cast<uint64_t>(static_cast<int64_t>(v))
                    : static_cast<uint64_t>(isSigned ? static_cast<int64_t>(v) : static_cast<uint32_t>(v));
        }
        int len = 0;
        char rev[64];
        // Digits come out lowest first and are turned round below; a value of 0 still gives one
        // digit.
        do {
          rev[len++] = digits[mag % base];
          mag /= base;
        } while (mag);
        while (len < precision && len < 64) rev[len++] = '0';
        for (int i = 0; i < len; ++i) num[i] = rev[len - 1 - i];
        const char* prefix = neg ? "-" : "";
        if (alt && base == 16 && *p != 'p') prefix = *p == 'X' ? "0X" : "0x";
        // A precision turns zero padding off: %08.3d of 5 gives five spaces, then 005.
        PutPadded(out, num, len, width, left, precision >= 0 ? ' ' : pad, prefix);
        break;
      }
      case '%':
        out.Put('%');
        break;
      case 0:
        // Stepping back lets the loop's own ++p land on the terminator again; without it the scan
        // would run past the end of the format.
        --p;  // a lone "%" at the end is dropped
        break;
      default:
        // Not a conversion: the text stays as it was written.
        for (const char* q = start; q <= p; ++q) out.Put(*q);
        break;
    }
  }
  buffer[out.n] = 0;
  return out.n;
}

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(buffer, format, args);
  va_end(args);
  return n;
}
