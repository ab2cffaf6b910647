// UTF-8 <-> UTF-16, the one conversion between the program's text (UTF-8) and
// wide text (storage names, automation strings).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid or overlong UTF-8 becomes U+FFFD; unpaired surrogates become U+FFFD
// on the way back.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// The length of the longest start of `text` of at most `limit` bytes that
// does not end inside a UTF-8 character.
size_t Utf8CutLength(std::string_view text, size_t limit);

// The bytes a UTF-8 character that begins with `lead` takes: 1 for a byte
// that begins none (a continuation byte, or 0xF8 and up).
size_t Utf8SequenceLength(unsigned char lead);

// The characters of a UTF-8 text: the bytes that do not continue one.
inline size_t Utf8CharacterCount(std::string_view text) {
  size_t count = 0;
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

// Where the character numbered `n` (from 0, counted as Utf8CharacterCount
// counts) of a UTF-8 text begins, in bytes; the text's size when it has no
// such character.
inline size_t Utf8CharacterOffset(std::string_view text, size_t n) {
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && n-- == 0) return i;
  return text.size();
}

// The bytes the well-formed UTF-8 character at the start of `text` takes;
// 0 when it does not start with one (cut short, overlong, a surrogate or
// past U+10FFFF).
size_t Utf8CharLength(std::string_view text);

// Whether `text` is well-formed UTF-8 through and through.
bool IsUtf8(std::string_view text);

// The character a Windows-1252 byte stands for. The five bytes the code page
// leaves unused (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for themselves.
char32_t Windows1252ToUnicode(unsigned char b);

}  // namespace platform
