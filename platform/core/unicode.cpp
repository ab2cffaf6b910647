/*
 * Converts text between UTF-8 and UTF-16, measures and checks UTF-8, and maps Windows-1252 bytes
 * to characters. The two converters put U+FFFD for what they cannot decode and go on, while
 * Utf8CharLength answers 0 for it and IsUtf8 walks a text with that answer. Utf8SequenceLength
 * sees only a lead byte, so its length is a claim that Utf8CharLength still has to check. The
 * functions share no state.
 */
#include "platform/core/unicode.h"

namespace platform {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    const unsigned char c = byte(i);
    // These defaults stand unless a branch below accepts a whole sequence, so a bad byte costs one
    // byte and decoding resumes at the next. The bytes E2 82 41 give U+FFFD twice, then "A".
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (i + 1 < n && (byte(i + 1) & 0xC0) == 0x80) {
        cp = ((c & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu);
        len = 2;
      }
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (i + 2 < n && (byte(i + 1) & 0xC0) == 0x80 && (byte(i + 2) & 0xC0) == 0x80) {
        const char32_t v = ((c & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
        // Refuses overlong forms such as E0 80 80 and encoded surrogates.
        if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
          cp = v;
          len = 3;
        }
      }
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (i + 3 < n && (byte(i + 1) & 0xC0) == 0x80 && (byte(i + 2) & 0xC0) == 0x80 &&
          (byte(i + 3) & 0xC0) == 0x80) {
        const char32_t v = ((c & 0x07u) << 18) | ((byte(i + 1) & 0x3Fu) << 12) | ((byte(i + 2) & 0x3Fu) << 6) |
                           (byte(i + 3) & 0x3Fu);
        if (v >= 0x10000 && v <= 0x10FFFF) {
          cp = v;
          len = 4;
        }
      }
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600; its upper ten bits give 0xD83D and its lower ten 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A high surrogate counts only with a low one right after it, and both units are then
    // consumed. Any other surrogate becomes U+FFFD.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Steps back from the limit while the first byte left out continues a character. For the bytes 61
// C3 A9 and a limit of 2, the byte at 2 is a continuation, so the cut moves to 1.
size_t Utf8CutLength(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text.size();
  size_t n = limit;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

// Goes by the top bits alone, so 0xC0, 0xC1 and 0xF5 to 0xF7 get a length too, though no
// well-formed character begins with them.
size_t Utf8SequenceLength(unsigned char lead) {
  return lead >= 0xC0 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF8 ? 4 : 1;
}

size_t Utf8CharLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char c = p[0];
  if (c < 0x80) return 1;
  const size_t n = Utf8SequenceLength(c);
  // A length of 1 here means a byte of 0x80 or more that begins no character.
  if (n == 1 || text.size() < n) return 0;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  if (n == 2 && c < 0xC2) return 0;                  // overlong
  if (n == 3 && c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
  if (n == 3 && c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
  // Keeps four-byte characters between F0 90 80 80 (U+10000) and F4 8F BF BF (U+10FFFF).
  if (n == 4 && (c > 0xF4 || (c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))) return 0;
  return n;
}

// An empty text counts as well-formed.
bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t n = Utf8CharLength(text);
    if (n == 0) return false;
    text.remove_prefix(n);
  }
  return true;
}

char32_t Windows1252ToUnicode(unsigned char b) {
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Only 0x80 to 0x9F need the table: 0x85 reads entry 5, 0x2026. Other bytes equal their code
  // points.
  return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
}

}  // namespace platform
