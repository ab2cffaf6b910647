// RTF in and out.
//
// The reader takes what word processors write: font and colour tables,
// paragraph and character formatting, tab stops, tables, \u escapes with their
// \uc fallbacks, \'hh bytes in the code page of the font or the document,
// pictures (PNG, JPEG, metafiles) and date fields. Unknown control words are
// ignored and unknown destinations marked with \* are skipped, as RTF says.
// Damaged input gives what could be read: braces need not balance, numbers
// are clamped, nesting deeper than kMaxDepth is flattened, and a truncated
// picture is dropped.
//
// The writer produces one RTF document from the model; reading what it wrote
// and writing again gives the same bytes.
#pragma once

#include <string>
#include <string_view>

#include "engines/richtext/document.h"

namespace richtext {

constexpr int kMaxDepth = 512;

// True when the bytes start as an RTF document ("{\rtf").
bool LooksLikeRtf(std::string_view bytes);

// Replaces the document by the RTF text; `base` is the format of text that
// names none. Returns false when the input is not RTF at all (the document is
// then left empty with one paragraph). The paragraph mark that ends the text
// is the document's own last mark; `finalMark`, when given, tells whether the
// text ended with one.
bool ReadRtf(std::string_view rtf, Document& doc, const CharFormat& base = CharFormat(), bool* finalMark = nullptr);

// The RTF of the whole document, or of the part between two positions.
std::string WriteRtf(const Document& doc);
std::string WriteRtf(const Document& doc, long from, long to);

// Appends a character as RTF's \uN? units (N signed, two units for a
// character beyond U+FFFF), with no escaping of RTF's own characters.
void AppendRtfUnicode(std::string& out, char32_t c);

}  // namespace richtext
