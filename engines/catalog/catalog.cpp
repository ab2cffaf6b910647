// The catalogue's tables, read from its data files on first use.
#include "engines/catalog/catalog.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/winuser.h"

namespace {

// Answers questions about graph types, styles, data formats and wizard pages from four text tables
// that are compiled in, so each data file must itself be a C++ string literal. Build parses them
// once, on the first call of T(), and the tables are only read afterwards. Types, formats and
// choices are known outside by string and picture ids, made by adding a base to the table's id;
// CatalogLoadString and CatalogGetPictureName turn those ids back into text. The list and combo
// box functions fill controls with names and store the table id as item data. The plot functions
// read a plot's stored attributes and match them against the same tables.
const char kTypesText[] =
#include "engines/catalog/types.txt"
    ;
const char kFormatsText[] =
#include "engines/catalog/formats.txt"
    ;
const char kChoicesText[] =
#include "engines/catalog/choices.txt"
    ;
const char kStylesText[] =
#include "engines/catalog/styles.txt"
    ;

// A graph type and a style share this form: a row whose parent is 2000 is a type, and a style's
// parent is the type it belongs to.
struct TypeEntry {
  LONG id = 0;
  LONG parent = 0;
  LONG plotType = 0;
  // One letter for each property, in no fixed order; an unknown letter does no harm, since Has
  // looks for one letter at a time.
  std::string flags;
  std::string name;
  bool Has(char f) const { return flags.find(f) != std::string::npos; }
};

// A way to arrange columns. Roles before groupStart name one column each, and those from
// groupStart on repeat until maxColumns is reached.
struct FormatEntry {
  LONG id = 0;
  LONG minColumns = 0;
  LONG maxColumns = 0;
  std::string flags;
  std::vector<std::string> roles;
  // Roles from this one on repeat as a group (by default the last alone).
  size_t groupStart = 0;
  std::string name;
  bool Has(char f) const { return flags.find(f) != std::string::npos; }
};

struct Choice {
  std::string name;
  // Filled for angle lines; symbol and error bar choices leave both at 0.
  double start = 0, end = 0;
};

struct Tables {
  std::vector<TypeEntry> types;  // in file order
  // Positions in types rather than pointers, because the vector moves its entries as it grows
  // during Build. If an id came twice, the later row would win here while both stayed in types.
  std::map<LONG, size_t> typeIndex;
  std::map<LONG, FormatEntry> formats;
  std::map<LONG, Choice> symbols, errorBars, angles;
  // Element 0 is the style, 1 the format and 4 the calculation the row applies to; all five are
  // handed out by CatalogGetStyleRow.
  std::vector<std::array<LONG, 5>> rows;
  // Keyed by base plus id, so the ids must stay small enough to keep the ranges apart: a format id
  // of 1000 would land on 31000, where the symbol calculation names start.
  std::map<UINT, std::string> strings;
  std::map<UINT, std::string> pictures;
};

std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  // Only the first character is tested for #, so an indented # or a line of spaces counts as data.
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.push_back(line);
  return out;
}

// Lower case for a name inside a sentence; a word with a digit or more than
// one capital ("3D", "XY") keeps its case.
std::string Lower(std::string s) {
  // Goes word by word: "3D Bar" becomes "3D bar", because the digit protects the first word and
  // the single capital of the second does not. After the last word start passes the end of the
  // text and the loop stops.
  for (size_t start = 0; start < s.size();) {
    size_t end = s.find(' ', start);
    if (end == std::string::npos) end = s.size();
    int capitals = 0;
    bool digit = false;
    for (size_t i = start; i < end; ++i) {
      // The character functions are undefined for negative values, which a plain char above 127
      // may have.
      const auto c = static_cast<unsigned char>(s[i]);
      capitals += std::isupper(c) ? 1 : 0;
      digit = digit || std::isdigit(c);
    }
    if (capitals < 2 && !digit)
      for (size_t i = start; i < end; ++i) s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    start = end + 1;
  }
  return s;
}

// Page texts of the wizard: title, instruction and three prompts.
struct PageText {
  const char* title;
  const char* instruction;
  const char* prompt1;
  const char* prompt2;
  const char* prompt3;
};
// Page p stands at index p - 1, and kPageCount must equal the number of rows. An empty prompt
// means the page has none, and Build then makes no string for it.
const PageText kPages[] = {
    {"Graph Type", "Select the type of graph you want to create.", "Graph types:", "", ""},
    {"Graph Style", "Select the style of graph you want to create.", "Styles:", "", ""},
    {"Data Format", "Select how your data is arranged in the worksheet.", "Data formats:", "", ""},
    {"Select Data", "Select the column to plot by clicking it in the worksheet.", "Data for ", "Selected columns:", ""},
    {"Angular Units", "Select the angular units and the range of the angular axis.", "Units:", "Start:", "End:"},
    {"Symbol Values", "Select how the symbol values and error bars are computed.", "Symbol values:", "Error bars:", ""},
};
constexpr LONG kPageCount = 6;

Tables Build() {
  Tables t;
  for (const std::string& line : Lines(kTypesText)) {
    std::istringstream in(line);
    TypeEntry e;
    in >> e.id >> e.parent >> e.plotType >> e.flags;
    // Takes the rest of the line after the blanks, so a name may contain spaces; that is why the
    // name has to come last.
    std::getline(in >> std::ws, e.name);
    // A lone "-" holds the place of an empty field, which >> could not read.
    if (e.flags == "-") e.flags.clear();
    // Taken before the push_back below, so the size is the position this entry is about to get.
    t.typeIndex[e.id] = t.types.size();
    // Type 201 gets its name at 20201, its description at 120201 and its picture at 40201. The
    // getters further down add the same bases, so a base must change in both places.
    t.strings[20000u + static_cast<UINT>(e.id)] = e.name;
    t.strings[120000u + static_cast<UINT>(e.id)] =
        e.parent == 2000 || e.id == 2000 ? "Graphs of the kind " + Lower(e.name) + "." : "A " + Lower(e.name) + " graph.";
    t.pictures[40000u + static_cast<UINT>(e.id)] = "type-" + std::to_string(e.id);
    // Moved last, since the strings above still read the entry's name.
    t.types.push_back(std::move(e));
  }
  for (const std::string& line : Lines(kFormatsText)) {
    std::istringstream in(line);
    FormatEntry f;
    std::string roles;
    in >> f.id >> f.minColumns >> f.maxColumns >> f.flags >> roles;
    std::getline(in >> std::ws, f.name);
    if (f.flags == "-") f.flags.clear();
    if (roles != "-") {
      std::istringstream r(roles);
      std::string role;
      bool marked = false;
      while (std::getline(r, role, '|')) {
        // Roles are read as one word, so the file writes a space inside a role as an underscore.
        std::replace(role.begin(), role.end(), '_', ' ');
        if (!role.empty() && role[0] == '*') {
          role.erase(0, 1);
          // The size before the push_back is the index of the marked role. X|*Y|Error gives
          // groupStart 1, so Y and Error repeat as a pair; with several marks the last one counts.
          f.groupStart = f.roles.size();
          marked = true;
        }
        f.roles.push_back(role);
      }
      // With X|Y and no mark this is 1: position 2 is "Y", position 3 "Y 2" and position 4 "Y 3",
      // as far as maxColumns allows.
      if (!marked) f.groupStart = f.roles.size() - 1;
    }
    t.strings[30000u + static_cast<UINT>(f.id)] = f.name;
    std::string columns;
    for (const std::string& role : f.roles) columns += (columns.empty() ? "" : ", ") + role;
    t.strings[130000u + static_cast<UINT>(f.id)] = columns.empty() ? f.name + "." : "Columns: " + columns + ".";
    t.pictures[50000u + static_cast<UINT>(f.id)] = "format-" + std::to_string(f.id);
    t.formats[f.id] = std::move(f);
  }
  for (const std::string& line : Lines(kChoicesText)) {
    std::istringstream in(line);
    std::string kind;
    LONG id;
    Choice c;
    in >> kind >> id;
    // Angle lines carry two numbers between id and name; they must be read here or they would end
    // up in the name.
    if (kind == "angle") in >> c.start >> c.end;
    std::getline(in >> std::ws, c.name);
    // Error bars and angles get a name but no description or picture, and a line of another kind
    // is passed over.
    if (kind == "symbol") {
      t.strings[31000u + static_cast<UINT>(id)] = c.name;
      t.strings[131000u + static_cast<UINT>(id)] = "Symbol values: " + Lower(c.name) + ".";
      t.pictures[51000u + static_cast<UINT>(id)] = "calculation-" + std::to_string(id);
      t.symbols[id] = c;
    } else if (kind == "errorbar") {
      t.strings[31100u + static_cast<UINT>(id)] = c.name;
      t.errorBars[id] = c;
    } else if (kind == "angle") {
      t.strings[31200u + static_cast<UINT>(id)] = c.name;
      t.angles[id] = c;
    }
  }
  for (const std::string& line : Lines(kStylesText)) {
    std::istringstream in(line);
    // Starts as zeros, so a line with fewer than five numbers ends in zeros.
    std::array<LONG, 5> row{};
    for (LONG& v : row) in >> v;
    t.rows.push_back(row);
  }
  for (LONG p = 1; p <= kPageCount; ++p) {
    const PageText& pt = kPages[p - 1];
    UINT k = static_cast<UINT>(p);
    t.strings[33000u + k] = pt.title;
    t.strings[33100u + k] = pt.instruction;
    t.strings[33200u + k] = pt.prompt1;
    // The entry's existence is what CatalogGetPageSecondPromptId tests, so an empty prompt must
    // not be stored; the same goes for the third prompt.
    if (*pt.prompt2) t.strings[33300u + k] = pt.prompt2;
    if (*pt.prompt3) t.strings[33400u + k] = pt.prompt3;
    t.pictures[52000u + k] = "page-" + std::to_string(p);
  }
  return t;
}

// The static is built on the first call, once even if several threads arrive together. The tables
// never change after that, so pointers and references into them stay valid while the program runs.
const Tables& T() {
  static const Tables tables = Build();
  return tables;
}

// Null for an id the table lacks; callers test for it before using the entry.
const TypeEntry* Type(LONG id) {
  auto it = T().typeIndex.find(id);
  return it == T().typeIndex.end() ? nullptr : &T().types[it->second];
}

const FormatEntry* Format(LONG id) {
  auto it = T().formats.find(id);
  return it == T().formats.end() ? nullptr : &it->second;
}

bool HasFlag(LONG style, char f) {
  const TypeEntry* e = Type(style);
  return e && e->Has(f);
}

// The type itself does not count as one of its styles, even if its row names itself as parent:
// OfType(1200, 1200) is false.
bool OfType(LONG style, LONG type) {
  const TypeEntry* e = Type(style);
  return e && e->id != type && e->parent == type;
}

bool HasChildren(LONG type) {
  for (const TypeEntry& e : T().types)
    if (e.parent == type && e.id != type) return true;
  return false;
}

bool HasCalcOtherThan1(LONG style) {
  for (const auto& row : T().rows)
    if (row[0] == style && row[4] != 1) return true;
  return false;
}

// 0 tells the caller that there is no such string or picture.
UINT IdIf(bool exists, UINT id) { return exists ? id : 0; }

// The item data goes to the index the list box returned, not to the end of the list, because a
// sorted list box may insert the text anywhere. A negative result means the text was not added,
// and gives -1.
int ListAdd(HWND list, const std::string& text, LONG data, bool select) {
  LRESULT i = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (i < 0) return -1;
  SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), data);
  if (select) SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
  return static_cast<int>(i);
}

LONG Stored(PAGEHANDLE h, LONG id) { return static_cast<LONG>(PageGetObjectAttribute(h, id, 0)); }

}  // namespace

UINT CatalogGetTypeNameId(LONG id) { return IdIf(Type(id) != nullptr, 20000u + static_cast<UINT>(id)); }
UINT CatalogGetTypeDescriptionId(LONG id) { return IdIf(Type(id) != nullptr, 120000u + static_cast<UINT>(id)); }
UINT CatalogGetFormatNameId(LONG f) { return IdIf(Format(f) != nullptr, 30000u + static_cast<UINT>(f)); }
UINT CatalogGetFormatDescriptionId(LONG f) { return IdIf(Format(f) != nullptr, 130000u + static_cast<UINT>(f)); }
UINT CatalogGetSymbolCalcNameId(LONG c) { return IdIf(T().symbols.count(c) > 0, 31000u + static_cast<UINT>(c)); }
UINT CatalogGetSymbolCalcDescriptionId(LONG c) {
  return IdIf(T().symbols.count(c) > 0, 131000u + static_cast<UINT>(c));
}
UINT CatalogGetErrorBarCalcNameId(LONG c) { return IdIf(T().errorBars.count(c) > 0, 31100u + static_cast<UINT>(c)); }
UINT CatalogGetAngularUnitsNameId(LONG u) { return IdIf(T().angles.count(u) > 0, 31200u + static_cast<UINT>(u)); }

UINT CatalogGetPageTitleId(LONG page) { return IdIf(page >= 1 && page <= kPageCount, 33000u + static_cast<UINT>(page)); }
UINT CatalogGetPageInstructionId(LONG page) {
  return IdIf(page >= 1 && page <= kPageCount, 33100u + static_cast<UINT>(page));
}
UINT CatalogGetPagePromptId(LONG page) { return IdIf(page >= 1 && page <= kPageCount, 33200u + static_cast<UINT>(page)); }
// Asks the string table instead of the page range, since not every page has a second prompt: page
// 4 gives 33304, page 1 gives 0.
UINT CatalogGetPageSecondPromptId(LONG page) {
  return IdIf(T().strings.count(33300u + static_cast<UINT>(page)) > 0, 33300u + static_cast<UINT>(page));
}
UINT CatalogGetPageThirdPromptId(LONG page) {
  return IdIf(T().strings.count(33400u + static_cast<UINT>(page)) > 0, 33400u + static_cast<UINT>(page));
}
LONG CatalogGetPageLayout(LONG page) {
  // 1 a list of choices, 2 column roles, 3 two combo boxes.
  switch (page) {
    case 1:
    case 2:
    case 3: return 1;
    case 4: return 2;
    case 5:
    case 6: return 3;
    default: return 0;
  }
}

UINT CatalogGetTypePictureId(LONG id) { return IdIf(Type(id) != nullptr, 40000u + static_cast<UINT>(id)); }
UINT CatalogGetFormatPictureId(LONG f) { return IdIf(Format(f) != nullptr, 50000u + static_cast<UINT>(f)); }
UINT CatalogGetSymbolCalcPictureId(LONG c, LONG) { return IdIf(T().symbols.count(c) > 0, 51000u + static_cast<UINT>(c)); }
UINT CatalogGetPagePictureId(LONG page) { return IdIf(page >= 1 && page <= kPageCount, 52000u + static_cast<UINT>(page)); }

// The text belongs to the tables: the caller must not free it. Null for an unknown id.
const char* CatalogGetPictureName(UINT id) {
  auto it = T().pictures.find(id);
  return it == T().pictures.end() ? nullptr : it->second.c_str();
}

// The buffer must hold CATALOG_TEXT_CHARS characters; longer text is cut and still terminated. It
// is emptied before the lookup, so an unknown id leaves an empty string along with FALSE.
BOOL CatalogLoadString(LPSTR buffer, UINT id, LONG) {
  if (!buffer) return FALSE;
  buffer[0] = 0;
  auto it = T().strings.find(id);
  if (it == T().strings.end()) return FALSE;
  std::snprintf(buffer, CATALOG_TEXT_CHARS, "%s", it->second.c_str());
  return TRUE;
}

// Positions count from 1. Returns the number of characters written without the terminator, or 0
// with an empty buffer for an unknown format, one without roles, or a position outside 1 to
// maxColumns.
int CatalogGetColumnRoleName(LONG position, LONG, LONG format, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const FormatEntry* f = Format(format);
  if (!f || f->roles.empty() || position < 1 || position > f->maxColumns) return 0;
  // Roles before the repeating group name one column each; the group's
  // roles repeat, numbered from the second round.
  const auto at = static_cast<size_t>(position - 1);
  std::string role;
  if (at < f->groupStart) {
    role = f->roles[at];
  } else {
    const size_t group = f->roles.size() - f->groupStart;
    // With roles X, Y, Error and groupStart 1, position 4 has at = 3 and group = 2, so the round
    // is (3 - 1) / 2 = 1 and the role index 1 + 0: "Y 2". Position 5 gives "Error 2".
    const size_t round = (at - f->groupStart) / group;
    role = f->roles[f->groupStart + (at - f->groupStart) % group];
    if (round > 0) role += " " + std::to_string(round + 1);
  }
  int n = std::snprintf(buffer, static_cast<size_t>(size), "%s", role.c_str());
  // snprintf returns the length the whole text would need, so a cut text is reported as the size -
  // 1 characters that fitted.
  return n < size ? n : size - 1;
}

LONG CatalogGetFormatMinColumns(LONG f) { return Format(f) ? Format(f)->minColumns : 0; }
LONG CatalogGetFormatMaxColumns(LONG f) { return Format(f) ? Format(f)->maxColumns : 0; }

int CatalogAddTypeToList(HWND list, LONG type) {
  const TypeEntry* e = Type(type);
  return e ? ListAdd(list, e->name, type, false) : -1;
}

int CatalogFillTypeList(HWND list, LONG selected) {
  int n = 0;
  for (const TypeEntry& e : T().types) {
    // Keeps the rows directly under 2000; 2000 has its own test because its row may name itself as
    // parent.
    if (e.parent != 2000 || e.id == 2000 || e.id == 2400 || e.id == 1002 || e.id == 2200) continue;
    // Both conditions must hold: a type from 2201 to 2205 without the O flag is still listed.
    if (e.Has('O') && e.id >= 2201 && e.id <= 2205) continue;
    if (ListAdd(list, e.name, e.id, e.id == selected) >= 0) ++n;
  }
  return n;
}

int CatalogFillStyleList(HWND list, LONG type, LONG selected) {
  int n = 0;
  for (const TypeEntry& e : T().types)
    if (e.parent == type && e.id != type && ListAdd(list, e.name, e.id, e.id == selected) >= 0) ++n;
  return n;
}

// Lists the formats that the style rows offer for this style and calculation, in row order, and
// returns how many the list box took. The calculation goes through CatalogRowCalculation first, to
// be compared with the rows' own value.
int CatalogFillFormatList(HWND list, LONG style, LONG calc) {
  int n = 0;
  std::vector<LONG> seen;
  calc = CatalogRowCalculation(calc);
  for (const auto& row : T().rows) {
    if (row[0] != style || row[4] != calc) continue;
    // Several matching rows can name the same format, which must appear once.
    if (std::find(seen.begin(), seen.end(), row[1]) != seen.end()) continue;
    seen.push_back(row[1]);
    // n stays 0 until an item has really been added, so an unknown format or a failed add passes
    // the selection on to the next one.
    if (const FormatEntry* f = Format(row[1]); f && ListAdd(list, f->name, f->id, n == 0) >= 0) ++n;
  }
  return n;
}

int CatalogAddComboItem(HWND combo, UINT stringId, LONG data) {
  char text[CATALOG_TEXT_CHARS];
  if (!CatalogLoadString(text, stringId, 0)) return -1;
  LRESULT i = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (i < 0) return -1;
  SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), data);
  return static_cast<int>(i);
}

namespace {
// Selects the first item carrying the data in a list box or combo box.
int SelectByData(HWND control, LONG data, UINT count, UINT getData, UINT setSelection) {
  // List and combo boxes use different message numbers for the same steps, hence the parameters.
  // If the control reports an error, n is negative, the loop does not run and the result is -1.
  LRESULT n = SendMessageA(control, count, 0, 0);
  for (LRESULT i = 0; i < n; ++i)
    if (SendMessageA(control, getData, static_cast<WPARAM>(i), 0) == data) {
      SendMessageA(control, setSelection, static_cast<WPARAM>(i), 0);
      return static_cast<int>(i);
    }
  return -1;
}
}  // namespace

int CatalogSelectComboItem(HWND combo, LONG data) {
  return SelectByData(combo, data, CB_GETCOUNT, CB_GETITEMDATA, CB_SETCURSEL);
}

int CatalogSelectListItem(HWND list, LONG data) {
  return SelectByData(list, data, LB_GETCOUNT, LB_GETITEMDATA, LB_SETCURSEL);
}

BOOL CatalogTypeHasStyles(LONG type) { return Type(type) && HasChildren(type) ? TRUE : FALSE; }
BOOL CatalogTypeIsOwnStyle(LONG id) { return HasFlag(id, 'O'); }
BOOL CatalogIsGraphType(LONG id) {
  const TypeEntry* e = Type(id);
  return e && e->parent == 2000 ? TRUE : FALSE;
}
LONG CatalogGetTypeParent(LONG id) { return Type(id) ? Type(id)->parent : -1; }

// Unknown units get a start of 0 here and an end of 360 below, together a full circle.
double CatalogGetDefaultStartAngle(LONG units) {
  auto it = T().angles.find(units);
  return it == T().angles.end() ? 0.0 : it->second.start;
}
double CatalogGetDefaultEndAngle(LONG units) {
  auto it = T().angles.find(units);
  return it == T().angles.end() ? 360.0 : it->second.end;
}

int CatalogGetStyleRowCount() { return static_cast<int>(T().rows.size()); }
// The index counts from 0 and row must have room for five values; on FALSE it is left untouched.
BOOL CatalogGetStyleRow(int index, LONG row[5]) {
  if (!row || index < 0 || static_cast<size_t>(index) >= T().rows.size()) return FALSE;
  for (int k = 0; k < 5; ++k) row[k] = T().rows[static_cast<size_t>(index)][static_cast<size_t>(k)];
  return TRUE;
}

BOOL CatalogIsSingleSymbolStyle(LONG s) { return HasFlag(s, 'Y'); }
BOOL CatalogIsBarStyle(LONG s) { return HasFlag(s, 'B'); }
BOOL CatalogIs3DStyle(LONG s) { return HasFlag(s, '3'); }
BOOL CatalogIsPolarStyle(LONG s) { return HasFlag(s, 'P'); }
BOOL CatalogIsTernaryStyle(LONG s) { return HasFlag(s, 'T'); }
BOOL CatalogIsSingleCurveStyle(LONG s) { return HasFlag(s, 'S'); }
BOOL CatalogIsXYStyle(LONG s) { return HasFlag(s, 'X'); }
BOOL CatalogStyleShowsGrid(LONG s) { return HasFlag(s, 'G'); }
BOOL CatalogIsStyleOfType1200(LONG s) { return OfType(s, 1200); }
// Unlike the neighbouring tests, this one also accepts the type 1400 itself.
BOOL CatalogIsStyleOfType1400(LONG s) { return s == 1400 || OfType(s, 1400); }
BOOL CatalogIsStyleOfType1600(LONG s) { return OfType(s, 1600); }
BOOL CatalogIsStyleOfType1003(LONG s) { return OfType(s, 1003); }
// A style counts once any of its rows has a calculation other than 1.
BOOL CatalogIsErrorBarStyle(LONG s) { return Type(s) && HasCalcOtherThan1(s); }
BOOL CatalogIsErrorColumnFormat(LONG f) { return Format(f) && Format(f)->Has('E'); }
BOOL CatalogFormatFlag88(LONG f) { return Format(f) && Format(f)->Has('H'); }
BOOL CatalogFormatFlag92(LONG f) { return Format(f) && Format(f)->Has('G'); }

BOOL CatalogStylesCompatible(LONG style, LONG plotStyle) {
  const TypeEntry* a = Type(style);
  const TypeEntry* b = Type(plotStyle);
  if (!a || !b) return FALSE;
  // Comes after the null test, so an unknown id is refused even against 2000.
  if (style == 2000 || plotStyle == 2000) return TRUE;
  // A type is its own family and a style belongs to its parent's: type 1400 and a style with
  // parent 1400 both give 1400. Different families still match if both rows carry the X flag.
  auto family = [](const TypeEntry* e) { return e->parent == 2000 ? e->id : e->parent; };
  if (family(a) == family(b)) return TRUE;
  return a->Has('X') && b->Has('X');
}

BOOL CatalogAllowsMorePlots(LONG style, LONG format) {
  if (!Type(style) || !Format(format)) return FALSE;
  // A 3-D type that is its own style still takes more plots on its graph.
  if (CatalogIsStyleOfType1400(style) || style == 2400) return FALSE;
  // Reached after 1400, its styles and 2400 have been refused, so a 3 flag cannot let those
  // through.
  return CatalogTypeIsOwnStyle(style) && !CatalogIs3DStyle(style) ? FALSE : TRUE;
}

namespace {

// Scatter, line and line & scatter plots share one engine type and style;
// what they show tells them apart: a line (line type 1538 of 2 or more,
// its repeat 1554 other than 1, "none"), symbols (symbol type repeat 1796 other than
// 1), the line's shape (792) and, for x-y plots, one curve or several.
LONG StyleByLook(PAGEHANDLE plot, LONG style) {
  const bool line = Stored(plot, 1538) >= 2 && Stored(plot, 1554) != 1;
  const bool symbols = Stored(plot, 1796) != 1;
  // A line with symbols gives 1803 and a line alone 1802; without a line the result is 1801,
  // whatever the symbols say.
  if (style >= 1801 && style <= 1803) return !line ? 1801 : symbols ? 1803 : 1802;
  if (style >= 2601 && style <= 2603) return !line ? 2601 : symbols ? 2603 : 2602;
  // Only the engine styles 1 and 2 are split further; any other style is already exact and goes
  // back as it came.
  if (style != 1 && style != 2) return style;
  // 865 marks an area plot, which keeps its line.
  if (Stored(plot, 865) != 0) return style;
  const bool several = Stored(plot, 844) > 1;
  if (!line) return several ? 2 : 1;
  // Line shape -> the simple line style and the simple line & scatter style;
  // the multiple ones follow each.
  struct Shape {
    LONG shape, lines, linesAndSymbols;
  };
  static constexpr Shape kShapes[] = {{1, 201, 401}, {6, 203, 403}, {4, 205, 407},
                                      {5, 207, 409}, {3, 209, 411}, {2, 211, 413}};
  const LONG shape = Stored(plot, 792);
  // Shape 4 with symbols and several curves gives 407 + 1 = 408; without symbols and with one
  // curve it gives 205. A shape not in the table leaves the style at 1 or 2.
  for (const Shape& s : kShapes)
    if (s.shape == shape) return (symbols ? s.linesAndSymbols : s.lines) + (several ? 1 : 0);
  return style;
}

}  // namespace

// Returns 2000 when the handle is neither a plot nor a graph, or when no style fits. The stored
// style is used only if its row belongs to the stored type, and StyleByLook refines the result for
// plots but not for graphs.
LONG CatalogGetPlotStyle(PAGEHANDLE plot) {
  int kind = PageGetObjectKind(plot);
  if (kind != PAGE_KIND_PLOT && kind != PAGE_KIND_GRAPH) return 2000;
  LONG style = Stored(plot, 832);
  LONG type = Stored(plot, 769);
  // The builder gives the vertical box engine style 5 and the horizontal one
  // 4: those are told apart by it.
  if (type == 4 && (style == 4 || style == 5)) return style == 5 ? 1601 : 1602;
  // A style of the plot's type that the wizard offers; else the first style
  // of that type.
  if (const TypeEntry* e = Type(style); e && e->plotType == type && (e->parent != 2000 || e->Has('O')))
    return kind == PAGE_KIND_PLOT ? StyleByLook(plot, style) : style;
  // The first fitting row wins, so the order of the types file decides which style stands for a
  // plot type.
  for (const TypeEntry& e : T().types)
    if (e.plotType == type && (e.parent != 2000 || e.Has('O')))
      return kind == PAGE_KIND_PLOT ? StyleByLook(plot, e.id) : e.id;
  return 2000;
}

LONG CatalogGetPlotFormat(PAGEHANDLE plot) {
  int kind = PageGetObjectKind(plot);
  if (kind != PAGE_KIND_PLOT && kind != PAGE_KIND_GRAPH) return -1;
  return Stored(plot, 2309);
}

// Reads the columns of up to three dimensions by switching attribute 2307 to each in turn, then
// reading the first column (2312) and the count (2315). Returns how many columns were written, at
// most size.
int CatalogGetPlotColumns(PAGEHANDLE plot, LONG, LONG, LONG* columns, int size) {
  int kind = PageGetObjectKind(plot);
  if ((kind != PAGE_KIND_PLOT && kind != PAGE_KIND_GRAPH) || !columns || size <= 0) return 0;
  int n = 0;
  // The result is taken as the setting before the call, and a positive one is put back at the end;
  // without that the plot would be left on dimension 3.
  LONG previous = PageSetObjectAttribute(plot, 2307, 1);
  for (LONG d = 1; d <= 3; ++d) {
    PageSetObjectAttribute(plot, 2307, d);
    LONG c = Stored(plot, 2312);
    // A negative column means this dimension has none; the later ones are still read.
    if (c < 0) continue;
    LONG count = std::max<LONG>(1, Stored(plot, 2315));
    // A first column of 3 and a count of 2 give 3 and 4. A count below 1 was raised to 1 above, so
    // the first column is kept.
    for (LONG k = 0; k < count && n < size; ++k) columns[n++] = c + k;
  }
  if (previous > 0) PageSetObjectAttribute(plot, 2307, previous);
  return n;
}

// Returns the count limited to the format's maximum and leaves the array as it is. An unknown
// format has a maximum of 0, which is treated as no limit.
int CatalogAdjustPlotColumns(PAGEHANDLE, LONG* columns, int count, LONG, LONG format) {
  if (!columns || count < 0) return 0;
  LONG most = CatalogGetFormatMaxColumns(format);
  return most > 0 && count > most ? static_cast<int>(most) : count;
}

// The caller gets the number of columns, at most 192; the column list itself is dropped.
LONG CatalogDescribePlotForGallery(LONG format, LONG style, PAGEHANDLE plot) {
  LONG columns[192];
  return CatalogGetPlotColumns(plot, format, style, columns, 192);
}

const char* CatalogOrdinalName(int ordinal) {
  switch (ordinal) {
// The name is turned into text and not looked up, so the compiler does not notice a renamed
// function; an ordinal used twice does fail to compile, as a duplicate case. Ordinals without an
// entry, such as 46, give null.
#define CATALOG_NAME(ord, name) \
  case ord: return #name;
    CATALOG_NAME(1, CatalogGetTypeDescriptionId) CATALOG_NAME(2, CatalogGetFormatDescriptionId)
    CATALOG_NAME(3, CatalogGetSymbolCalcDescriptionId) CATALOG_NAME(4, CatalogGetPageInstructionId)
    CATALOG_NAME(5, CatalogGetPageTitleId) CATALOG_NAME(6, CatalogGetAngularUnitsNameId)
    CATALOG_NAME(7, CatalogGetPageLayout) CATALOG_NAME(8, CatalogGetPagePromptId)
    CATALOG_NAME(9, CatalogGetFormatNameId) CATALOG_NAME(10, CatalogGetErrorBarCalcNameId)
    CATALOG_NAME(11, CatalogGetSymbolCalcNameId) CATALOG_NAME(12, CatalogGetPageSecondPromptId)
    CATALOG_NAME(13, CatalogGetPageThirdPromptId) CATALOG_NAME(14, CatalogGetTypePictureId)
    CATALOG_NAME(15, CatalogGetFormatPictureId) CATALOG_NAME(16, CatalogGetSymbolCalcPictureId)
    CATALOG_NAME(17, CatalogGetPagePictureId) CATALOG_NAME(18, CatalogGetColumnRoleName)
    CATALOG_NAME(19, CatalogGetFormatMinColumns) CATALOG_NAME(20, CatalogGetTypeNameId)
    CATALOG_NAME(21, CatalogGetFormatMaxColumns) CATALOG_NAME(22, CatalogFillTypeList)
    CATALOG_NAME(23, CatalogAddTypeToList) CATALOG_NAME(24, CatalogFillStyleList)
    CATALOG_NAME(25, CatalogFillFormatList) CATALOG_NAME(26, CatalogAddComboItem)
    CATALOG_NAME(27, CatalogTypeHasStyles) CATALOG_NAME(28, CatalogTypeIsOwnStyle)
    CATALOG_NAME(29, CatalogIsGraphType) CATALOG_NAME(30, CatalogGetDefaultStartAngle)
    CATALOG_NAME(31, CatalogGetDefaultEndAngle) CATALOG_NAME(32, CatalogAdjustPlotColumns)
    CATALOG_NAME(33, CatalogLoadString) CATALOG_NAME(34, CatalogSelectComboItem)
    CATALOG_NAME(35, CatalogSelectListItem) CATALOG_NAME(36, CatalogGetPictureName)
    CATALOG_NAME(37, CatalogGetTypeParent) CATALOG_NAME(38, CatalogGetStyleRowCount)
    CATALOG_NAME(39, CatalogGetStyleRow) CATALOG_NAME(40, CatalogLoadPicture)
    CATALOG_NAME(41, CatalogGetPlotStyle) CATALOG_NAME(42, CatalogGetPlotFormat)
    CATALOG_NAME(43, CatalogDrawPicture) CATALOG_NAME(44, CatalogGetPlotColumns)
    CATALOG_NAME(45, CatalogIsPictureBitmap)
    CATALOG_NAME(56, CatalogIsSingleSymbolStyle) CATALOG_NAME(59, CatalogIsBarStyle)
    CATALOG_NAME(63, CatalogIs3DStyle) CATALOG_NAME(64, CatalogIsPolarStyle)
    CATALOG_NAME(65, CatalogIsStyleOfType1200) CATALOG_NAME(66, CatalogIsStyleOfType1400)
    CATALOG_NAME(67, CatalogIsStyleOfType1600) CATALOG_NAME(69, CatalogIsTernaryStyle)
    CATALOG_NAME(70, CatalogIsErrorBarStyle) CATALOG_NAME(73, CatalogIsSingleCurveStyle)
    CATALOG_NAME(80, CatalogIsErrorColumnFormat) CATALOG_NAME(81, CatalogIsXYStyle)
    CATALOG_NAME(82, CatalogStylesCompatible) CATALOG_NAME(83, CatalogAllowsMorePlots)
    CATALOG_NAME(88, CatalogFormatFlag88) CATALOG_NAME(89, CatalogStyleShowsGrid)
    CATALOG_NAME(90, CatalogIsStyleOfType1003) CATALOG_NAME(91, CatalogDescribePlotForGallery)
    CATALOG_NAME(92, CatalogFormatFlag92)
#undef CATALOG_NAME
    default: return nullptr;
  }
}
