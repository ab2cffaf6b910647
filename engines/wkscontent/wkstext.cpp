#include "engines/wkscontent/wkstext.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <ios>
#include <iterator>
#include <new>
#include <vector>

#include "engines/grid/gridwnd.h"
#include "platform/core/unicode.h"
#include "platform/core/winbase.h"

namespace {

// Cells parsed from the text, column by column, each column starting at the
// target row; heap texts are ours until written.
struct ParsedCells {
  std::vector<std::vector<GridCell>> columns;
  ~ParsedCells() {
    for (auto& column : columns)
      for (GridCell& cell : column) GridCellFreeText(cell);
  }
};

bool WorksheetExists(GRIDDATA data) {
  LONG rows = 0;
  return GridQueryLastRow(data, &rows, 0) != GRID_E_NODATA;
}

GridCell EmptyCell() {
  GridCell cell{};
  cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_EMPTY;
  return cell;
}

// The line (1-based) of an offset.
size_t LineOf(std::string_view text, size_t offset) {
  return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(offset), '\n'));
}

std::string LineText(size_t line) { return "Line " + std::to_string(line) + ": "; }

// Checks that the text is UTF-8 without zero bytes.
bool CheckText(std::string_view text, std::string* message, LONG* status) {
  for (size_t at = 0; at < text.size();) {
    if (text[at] == 0) {
      *status = WKSTEXT_E_NOTTEXT;
      if (message) *message = LineText(LineOf(text, at)) + "the file holds a zero byte; it is not a text file.";
      return false;
    }
    size_t n = platform::Utf8CharLength(text.substr(at));
    if (!n) {
      *status = WKSTEXT_E_NOTTEXT;
      if (message) *message = LineText(LineOf(text, at)) + "the file is not UTF-8 text.";
      return false;
    }
    at += n;
  }
  return true;
}

// Whether the text is UTF-8 through and through, and whether it holds a
// character of more than one byte.
bool IsUtf8(std::string_view text, bool* multiByte) {
  bool valid = true;
  *multiByte = false;
  for (size_t at = 0; at < text.size();) {
    size_t n = platform::Utf8CharLength(text.substr(at));
    if (n > 1) *multiByte = true;
    if (!n) valid = false;
    at += n ? n : 1;
  }
  return valid;
}

// The text of a file as UTF-8: UTF-16 with its byte-order mark converted,
// UTF-8 as it is, and text with no UTF-8 character of several bytes read as
// Windows-1252 (the text most programs write when they do not write UTF-8).
// False, with the status and a message naming the line, for UTF-16 that
// does not hold together.
bool TextAsUtf8(std::string_view bytes, std::string& out, std::string* message, LONG* status) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const bool le = bytes.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE;
  const bool be = bytes.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF;
  out.clear();
  if (le || be) {
    size_t line = 1;
    auto bad = [&] {
      *status = WKSTEXT_E_NOTTEXT;
      if (message) *message = LineText(line) + "the file is not UTF-16 text.";
      return false;
    };
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      units += static_cast<char16_t>(le ? b[i] | b[i + 1] << 8 : b[i] << 8 | b[i + 1]);
    if (bytes.size() % 2) {  // a byte left over at the end
      line += static_cast<size_t>(std::count(units.begin(), units.end(), u'\n'));
      return bad();
    }
    for (size_t i = 0; i < units.size(); ++i) {
      const char16_t c = units[i];
      if (c == '\n') ++line;
      const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
      if (low || (high && (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF))) return bad();
      if (high) ++i;
    }
    out = platform::Utf16ToUtf8(units);
    return true;
  }
  // Text with a UTF-8 byte-order mark or a character of several bytes is
  // UTF-8 with a fault, which CheckText names, rather than Windows-1252.
  bool multiByte = false;
  if (IsUtf8(bytes, &multiByte) || multiByte || (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")) {
    out.assign(bytes);
    return true;
  }
  // The five bytes Windows-1252 leaves unused stand for themselves.
  std::u16string wide;
  wide.reserve(bytes.size());
  for (unsigned char c : bytes) wide += static_cast<char16_t>(platform::Windows1252ToUnicode(c));
  out = platform::Utf16ToUtf8(wide);
  return true;
}

// A text cell holding exactly the text (blanks and line ends at its end
// too, which typing drops). Throws std::bad_alloc when memory runs out.
GridCell TextCell(const std::string& text) {
  GridCell cell{};
  if (!GridCellOfText(text, &cell)) throw std::bad_alloc();
  return cell;
}

// A field as a cell. Quotes only delimit: a quoted field that reads as a
// number is that number (many programs quote every field); any other quoted
// field is a text as it stands, blanks and line ends kept. Unquoted fields
// are read as typing.
GridCell FieldCell(const std::string& field, bool quoted) {
  GridCell cell = EmptyCell();
  if (field.empty()) return cell;
  if (quoted) {
    std::string unused;
    if (GridParseEntry(field, -1, &cell, &unused) &&
        (GridCellType(cell) == GRIDCELL_LONG || GridCellType(cell) == GRIDCELL_DOUBLE))
      return cell;
    GridCellFreeText(cell);
    return TextCell(field);
  }
  if (double word; GridNumberWord(field, &word)) return GridCellOfNumber(word);
  std::string unused;
  if (!GridParseEntry(field, -1, &cell, &unused)) {
    cell = EmptyCell();
    GridParseEntry(field, GRIDKIND_TEXT, &cell, &unused);
  }
  return cell;
}

// Whether a file's name says it holds comma-separated values (".csv", in
// any case).
bool IsCsvName(std::string_view path) {
  if (path.size() < 4) return false;
  std::string ext(path.substr(path.size() - 4));
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".csv";
}

// The separator of a text (WksTextSeparatorFor); `csvName`: it comes from
// a file named as comma-separated values.
char SeparatorOf(std::string_view text, bool csvName) {
  // A tab outside quotes anywhere makes the text tab-separated (unless the
  // name says comma-separated values): tab-separated text may start with a
  // title holding commas, and its commas may be decimal commas.
  // Comma-separated text may hold tabs inside its quoted values only.
  // Text whose values are separated by semicolons (as where the comma is the
  // decimal separator) is read at its semicolons: every line holding a comma
  // outside quotes holds a semicolon too, and some line holds one. Its
  // commas then stay inside their values, rather than cutting "1,5;2,5"
  // into 1, "5;2" and 5.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  const size_t n = text.size();
  bool fieldStart = true;
  bool lineComma = false, lineSemicolon = false, anySemicolon = false, commaAlone = false;
  auto endLine = [&] {
    if (lineComma && !lineSemicolon) commaAlone = true;
    anySemicolon = anySemicolon || lineSemicolon;
    lineComma = lineSemicolon = false;
  };
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '"' && fieldStart) {
      // A quoted value, which may run over several lines.
      for (++i; i < n; ++i)
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') ++i;
          else break;
        }
      fieldStart = false;
      continue;
    }
    if (c == '\t' && !csvName) return '\t';
    if (c == ',') lineComma = true;
    if (c == ';') lineSemicolon = true;
    if (c == '\n' || c == '\r') endLine();
    fieldStart = c == ',' || c == ';' || c == '\t' || c == '\n' || c == '\r';
  }
  endLine();
  return anySemicolon && !commaAlone ? ';' : ',';
}

// The reading of WksImportTextBytes; `csvName`: the text comes from a file
// named as comma-separated values, so that a tab does not choose the
// separator.
LONG ImportText(GRIDDATA data, LONG column, LONG row, std::string_view text, char separator, std::string* message,
                RECT* filled, BOOL insert, char* used, bool csvName) {
  if (message) message->clear();
  if (!WorksheetExists(data)) {
    if (message) *message = "There is no worksheet to read into.";
    return WKSTEXT_E_NODATA;
  }
  if (column < 0 || row < 0 || column >= GRID_MAX_COLUMNS || row >= GRID_MAX_ROWS) {
    if (message) *message = "The values cannot start outside the worksheet.";
    return WKSTEXT_E_TOOBIG;
  }
  auto noMemory = [message] {
    if (message) *message = "There is not enough memory to read the file.";
    return WKSTEXT_E_NOMEMORY;
  };
  LONG status = WKSTEXT_OK;
  std::string decoded;
  try {
    if (!TextAsUtf8(text, decoded, message, &status)) return status;
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  text = decoded;
  if (!CheckText(text, message, &status)) return status;
  if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.remove_prefix(3);
  if (!separator) separator = SeparatorOf(text, csvName);
  if (used) *used = separator;

  const LONG roomColumns = GRID_MAX_COLUMNS - column, roomRows = GRID_MAX_ROWS - row;
  ParsedCells parsed;
  LONG rows = 0;  // rows read so far
  size_t height = 0;  // the longest column
  std::string field;
  size_t i = 0;
  const size_t n = text.size();
  try {
    while (i < n) {
      // One line.
      LONG col = 0;
      if (rows >= roomRows) {
        if (message)
          *message = LineText(LineOf(text, i)) + "the values do not fit: the worksheet ends " + std::to_string(roomRows) +
                     " rows below the target cell.";
        return WKSTEXT_E_TOOBIG;
      }
      for (;;) {
        field.clear();
        bool quoted = false;
        if (i < n && text[i] == '"') {
          quoted = true;
          size_t open = i++;
          for (;;) {
            if (i >= n) {
              if (message) *message = LineText(LineOf(text, open)) + "a quoted value is not closed.";
              return WKSTEXT_E_QUOTE;
            }
            if (text[i] == '"') {
              if (i + 1 < n && text[i + 1] == '"') {
                field += '"';
                i += 2;
                continue;
              }
              ++i;
              break;
            }
            field += text[i++];
          }
          // Anything between the closing quote and the separator belongs to
          // the field, except the blanks it ends with.
          const size_t closed = field.size();
          while (i < n && text[i] != separator && text[i] != '\n' && text[i] != '\r') field += text[i++];
          while (field.size() > closed && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
        } else {
          while (i < n && text[i] != separator && text[i] != '\n' && text[i] != '\r') field += text[i++];
        }
        if (col >= roomColumns && !field.empty()) {
          if (message)
            *message = LineText(LineOf(text, i)) + "the values do not fit: the worksheet ends " +
                       std::to_string(roomColumns) + " columns right of the target cell.";
          return WKSTEXT_E_TOOBIG;
        }
        GridCell cell = FieldCell(field, quoted);
        if (GridCellType(cell) != GRIDCELL_EMPTY) {
          if (parsed.columns.size() <= static_cast<size_t>(col)) parsed.columns.resize(static_cast<size_t>(col) + 1);
          auto& cells = parsed.columns[static_cast<size_t>(col)];
          cells.resize(static_cast<size_t>(rows), EmptyCell());
          cells.push_back(cell);
        }
        ++col;
        if (i < n && text[i] == separator) {
          ++i;
          continue;
        }
        break;
      }
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
      ++rows;
    }
    // The values take a whole block: an empty field at a column's end, or a
    // line shorter than others, empties its cell as one inside the column
    // does, so no earlier value stays among those read. Every column then
    // holds height cells, at least one.
    for (const auto& cells : parsed.columns) height = std::max(height, cells.size());
    for (auto& cells : parsed.columns) cells.resize(height, EmptyCell());
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  const LONG right = column + static_cast<LONG>(parsed.columns.size()) - 1;
  // Protected cells take no values, as they take no typing or pasting.
  bool isProtected = false;
  try {
    isProtected = height > 0 && GridIsRegionWriteProtected(data, column, row, right, row + static_cast<LONG>(height) - 1);
  } catch (const std::bad_alloc&) {
    return noMemory();
  }
  if (isProtected) {
    if (message) *message = "Some of the cells the values would take are protected.";
    return WKSTEXT_E_PROTECTED;
  }
  if (insert) {
    if (height > 0) {
      const LONG status =
          GridInsertRange(data, column, row, right, row + static_cast<LONG>(height) - 1, TRUE);
      if (status == GRID_E_RANGE) {
        if (message) *message = "The values do not fit: inserting them would push cells off the end of the worksheet.";
        return WKSTEXT_E_TOOBIG;
      }
      if (status != GRID_OK) {
        if (message) *message = "There is not enough memory to insert the values.";
        return WKSTEXT_E_NOMEMORY;
      }
    }
  }
  // Replaced cells are kept until all columns are written, to be put back
  // when the worksheet refuses a later column.
  ParsedCells replaced;
  if (!insert) {
    try {
      replaced.columns.resize(parsed.columns.size());
      for (size_t c = 0; c < parsed.columns.size(); ++c) {
        const LONG count = static_cast<LONG>(parsed.columns[c].size());
        replaced.columns[c].assign(parsed.columns[c].size(), EmptyCell());
        if (GridReadCells(data, replaced.columns[c].data(), column + static_cast<LONG>(c), row, count, 0) != GRID_OK)
          return noMemory();
      }
    } catch (const std::bad_alloc&) {
      return noMemory();
    }
  }
  RECT block{column, row, column - 1, row - 1};
  for (size_t c = 0; c < parsed.columns.size(); ++c) {
    auto& cells = parsed.columns[c];
    const LONG target = column + static_cast<LONG>(c);
    LONG st = GridWriteCells(data, cells.data(), target, row, static_cast<LONG>(cells.size()), GRID_WRITE_COPY);
    if (st != GRID_OK) {
      // A refused file changes nothing: the rows inserted for it go again,
      // with the values already written into them; replaced cells come back.
      bool restored = true;
      if (insert) {
        restored = GridDeleteRange(data, column, row, right, row + static_cast<LONG>(height) - 1, TRUE) == GRID_OK;
      } else {
        for (size_t k = 0; k <= c; ++k) {
          auto& old = replaced.columns[k];
          if (GridWriteCells(data, old.data(), column + static_cast<LONG>(k), row, static_cast<LONG>(old.size()),
                             GRID_WRITE_COPY) != GRID_OK)
            restored = false;
        }
      }
      if (message) {
        *message = "The worksheet refused the values of column " + std::to_string(target + 1) + ".";
        if (!restored) *message += " The values read before it could not all be taken back.";
      }
      return WKSTEXT_E_NOMEMORY;
    }
    block.right = std::max(block.right, target);
    block.bottom = std::max(block.bottom, row + static_cast<LONG>(cells.size()) - 1);
  }
  if (block.right >= block.left) block.left = column;
  if (filled) *filled = block;
  return WKSTEXT_OK;
}

}  // namespace

char WksTextSeparatorFor(std::string_view path, std::string_view text) { return SeparatorOf(text, IsCsvName(path)); }

LONG WksImportTextBytes(GRIDDATA data, LONG column, LONG row, std::string_view text, char separator,
                        std::string* message, RECT* filled, BOOL insert, char* used) {
  return ImportText(data, column, row, text, separator, message, filled, insert, used, false);
}

LONG WksImportTextFile(GRIDDATA data, LONG column, LONG row, const char* path, char separator, std::string* message,
                       RECT* filled, BOOL insert, char* used) {
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!path || !in) {
    if (message) *message = std::string("Cannot open ") + (path ? path : "the file") + ".";
    return WKSTEXT_E_OPEN;
  }
  std::string text;
  // A read error (a folder opens but cannot be read) throws from the
  // stream's buffer.
  bool readError = false;
  try {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    readError = true;
  } catch (const std::bad_alloc&) {
    if (message) *message = "There is not enough memory to read the file.";
    return WKSTEXT_E_NOMEMORY;
  }
  if (readError || in.bad()) {
    if (message) *message = std::string("Cannot read ") + path + ".";
    return WKSTEXT_E_OPEN;
  }
  // The text gives the separator, once read as characters; a ".csv" name
  // leaves out the tab.
  return ImportText(data, column, row, text, separator, message, filled, insert, used, IsCsvName(path));
}

namespace {

// A value as text, and whether it must be quoted to read back the same.
std::string CellText(GRIDDATA data, const GridCell& cell, LONG column, LONG row, bool* isText) {
  *isText = false;
  switch (GridCellType(cell)) {
    case GRIDCELL_EMPTY:
    case GRIDCELL_EMPTYTEXT: return {};
    case GRIDCELL_MISSING: return "--";
    case GRIDCELL_LONG:
    case GRIDCELL_DOUBLE: {
      // A spreadsheet's date serial (marked as a date) shows as a number too.
      double v = GridCellToNumber(cell);
      // Numbers without digits as the worksheet shows them: "+Inf", "NaN".
      if (!std::isfinite(v)) return GridDisplayText(cell, nullptr, GridDisplayDefaults{});
      char buffer[32];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
      return ec == std::errc() ? std::string(buffer, end) : std::string();
    }
    case GRIDCELL_DATETIME:
      return GridDateText(cell);
    default: break;
  }
  if (GridCellType(cell) <= GRIDCELL_MAXINLINE || GridCellType(cell) == GRIDCELL_HEAPTEXT) *isText = true;
  GridStyle style;
  GridCellStyle(data, column, row, &style);
  return GridDisplayText(cell, &style, GridDisplayDefaults{});
}

// Whether a text, unquoted, reads back as a text.
bool ReadsBackAsText(const std::string& value) {
  if (GridNumberWord(value, nullptr)) return false;
  GridCell cell = EmptyCell();
  std::string unused;
  bool parsed = GridParseEntry(value, -1, &cell, &unused);
  BYTE type = GridCellType(cell);
  GridCellFreeText(cell);
  return !parsed || type == GRIDCELL_HEAPTEXT || (type >= 1 && type <= GRIDCELL_MAXINLINE);
}

void AppendField(std::string& out, const std::string& value, bool isText, char separator) {
  // A blank at a text's end would be dropped by reading it unquoted. Tab-
  // separated text holding no tab at all (one column) reads back as comma-
  // separated, so its texts with commas are quoted too.
  // A tab is quoted in comma-separated text too, which would otherwise read
  // back as tab-separated.
  // So is a semicolon, which would otherwise make the file read back as
  // semicolon-separated.
  bool quote = value.find_first_of(std::string("\"\r\n\t;") + separator) != std::string::npos ||
               (isText && (!ReadsBackAsText(value) || (!value.empty() && value.back() == ' ') ||
                           (separator == '\t' && value.find(',') != std::string::npos)));
  if (!quote) {
    out += value;
    return;
  }
  out += '"';
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

LONG WksExportTextBytes(GRIDDATA data, const RECT* block, char separator, std::string* out) {
  if (!out) return WKSTEXT_E_OPEN;
  out->clear();
  if (!WorksheetExists(data)) return WKSTEXT_E_NODATA;
  if (!separator) separator = ',';
  RECT r = block ? *block : RECT{0, 0, GridGetLastColumn(data), GridGetLastRow(data)};
  r.right = std::min(r.right, GridGetLastColumn(data));
  r.bottom = std::min(r.bottom, GridGetLastRow(data));
  if (r.left < 0 || r.top < 0 || r.right < r.left || r.bottom < r.top) return WKSTEXT_OK;
  const LONG width = r.right - r.left + 1;
  constexpr LONG kRowsAtOnce = 4096;
  std::vector<std::vector<GridCell>> columns(static_cast<size_t>(width));
  try {
    for (LONG top = r.top; top <= r.bottom; top += kRowsAtOnce) {
      const LONG count = std::min(kRowsAtOnce, r.bottom - top + 1);
      for (LONG c = 0; c < width; ++c) {
        auto& cells = columns[static_cast<size_t>(c)];
        cells.assign(static_cast<size_t>(count), EmptyCell());
        GridReadCells(data, cells.data(), r.left + c, top, count, 0);
      }
      for (LONG k = 0; k < count; ++k) {
        // Trailing empty cells of a row are left out.
        LONG last = width - 1;
        while (last >= 0 && GridCellType(columns[static_cast<size_t>(last)][static_cast<size_t>(k)]) == GRIDCELL_EMPTY)
          --last;
        for (LONG c = 0; c <= last; ++c) {
          if (c) *out += separator;
          bool isText = false;
          std::string value = CellText(data, columns[static_cast<size_t>(c)][static_cast<size_t>(k)], r.left + c, top + k,
                                       &isText);
          AppendField(*out, value, isText, separator);
        }
        *out += "\r\n";
      }
      for (auto& cells : columns)
        for (GridCell& cell : cells) GridCellFreeText(cell);
    }
  } catch (const std::bad_alloc&) {
    for (auto& cells : columns)
      for (GridCell& cell : cells) GridCellFreeText(cell);
    out->clear();
    return WKSTEXT_E_NOMEMORY;
  }
  return WKSTEXT_OK;
}

LONG WksExportTextFile(GRIDDATA data, const RECT* block, const char* path, char separator, std::string* message) {
  if (message) message->clear();
  if (!separator) separator = WksTextSeparatorFor(path ? path : "", "\t");
  std::string text;
  LONG status = WksExportTextBytes(data, block, separator, &text);
  if (status != WKSTEXT_OK) {
    if (message) *message = status == WKSTEXT_E_NODATA ? "There is no worksheet to write." : "Not enough memory.";
    return status;
  }
  // A failed write leaves the file that was there as it was.
  if (const int error = path ? platform::ReplaceFileContents(path, text.data(), text.size()) : ENOENT) {
    if (message) *message = std::string("Cannot write ") + (path ? path : "the file") + ": " + std::strerror(error) + ".";
    return WKSTEXT_E_OPEN;
  }
  return WKSTEXT_OK;
}
