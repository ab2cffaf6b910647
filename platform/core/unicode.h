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

}  // namespace platform
