// Worksheet cells to and from delimited text files: comma-separated values
// and tab-separated text (semicolon-separated text is read too). Files are written in UTF-8; they are read as UTF-8,
// as UTF-16 when they start with its byte-order mark, and as Windows-1252
// when they are not UTF-8.
//
// Reading: a line is a row, a field a cell. Fields may be quoted with '"'
// (a doubled '"' inside stands for one, and a quoted field may hold
// separators and line ends). An unquoted field is taken as typing would take
// it in an unformatted cell: a number, a date or time, "--" a missing value,
// anything else text; "+Inf", "-Inf" and "NaN" are those numbers. A quoted
// field is always text, kept as it stands (blanks and line ends at its end
// too; blanks after its closing quote are dropped); an empty field leaves
// its cell empty: the values replace the whole block they take, so a short
// line or an empty field at a column's end empties its cell too. The whole
// file is checked before the worksheet changes: a file of broken UTF-16,
// one that holds a zero byte (a file that is not text), leaves a quote open,
// or does not fit the worksheet from the target cell gives an error status
// and a message naming the line, and the worksheet stays as it was; so
// does one whose values would go into protected cells.
//
// Writing: the block's rows as lines ending in CR LF; numbers in their
// shortest form that reads back to the same double (infinities and NaN as
// the worksheet shows them), missing values as "--", dates and texts as the
// worksheet shows them; a text that holds the separator, a quote, a
// semicolon or a line end, ends in a blank, or would read back as something
// other than text, is quoted, and in tab-separated text so is one holding a
// comma.
#pragma once

#include <string>
#include <string_view>

#include "engines/grid/grid.h"
#include "platform/core/windef.h"

constexpr LONG WKSTEXT_OK = 0;
constexpr LONG WKSTEXT_E_NODATA = 1;    // the data handle names no worksheet
constexpr LONG WKSTEXT_E_OPEN = 2;      // the file cannot be opened, read or written
constexpr LONG WKSTEXT_E_NOTTEXT = 3;   // a zero byte, or UTF-16 that does not hold together
constexpr LONG WKSTEXT_E_QUOTE = 4;     // a quoted field is not closed
constexpr LONG WKSTEXT_E_TOOBIG = 5;    // the values do not fit the worksheet there
constexpr LONG WKSTEXT_E_NOMEMORY = 6;
constexpr LONG WKSTEXT_E_PROTECTED = 7; // the values would go into protected cells

// The separator for a file: '\t' when the text holds a tab outside quotes
// and the name does not end in ".csv" (any case); else ';' when some line
// holds a semicolon outside quotes and every line holding a comma outside
// quotes holds one too; else ','.
char WksTextSeparatorFor(std::string_view path, std::string_view text);

// Reads delimited text into the worksheet with its first value at (column,
// row). separator 0 chooses by WksTextSeparatorFor; `used` (when given) gets
// the separator read with. On success `filled`
// (when given) gets the block the values took (right < left when the text
// held none); on failure `message` says what is wrong and where. With
// `insert` the values do not replace cells: the cells of the columns they
// take are pushed down from the target row by as many rows as they take
// (refused, the worksheet unchanged, when that would push cells off its end).
LONG WksImportTextBytes(GRIDDATA data, LONG column, LONG row, std::string_view text, char separator,
                        std::string* message, RECT* filled, BOOL insert = FALSE, char* used = nullptr);
LONG WksImportTextFile(GRIDDATA data, LONG column, LONG row, const char* path, char separator, std::string* message,
                       RECT* filled, BOOL insert = FALSE, char* used = nullptr);

// Writes the block (inclusive; null: the used range from cell 0, 0) as
// delimited text.
LONG WksExportTextBytes(GRIDDATA data, const RECT* block, char separator, std::string* out);
LONG WksExportTextFile(GRIDDATA data, const RECT* block, const char* path, char separator, std::string* message);
