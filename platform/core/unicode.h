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

}  // namespace platform
