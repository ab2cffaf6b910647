/*
 * Carries page object attributes through property dialogs: out of an object, into controls, back
 * from the controls, and into the object and a macro recording. A table of fields drives it,
 * naming a control, an attribute and a kind for each value, and the switches on the kind decide
 * how the value is read, shown, parsed and written. A page holds items, each a set of objects with
 * the values first read and the values as edited; reading fills both, showing and taking work on
 * the edited ones, and writing sends just the differences. The showing flag keeps the page's own
 * updates of its controls from counting as edits. An item has to be read before it is shown or
 * taken, and lists filled before a value is selected in them.
 */
#include "engines/propdlg/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engines/page/page_draw.h"
#include "platform/gdi/fontlist.h"

namespace propdlg {

namespace {

// An attribute that is not a plain number passes by address through the same parameter, so the
// buffer has to live until the call returns.
PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// WriteField sets this to the field's side before a change and puts the former side back
// afterwards.
constexpr LONG kSide = 1034;
// An axis keeps one word of bits for each of its two edges; a check box shows a bit set in either
// word.
constexpr LONG kOwnEdge = 1040, kOppositeEdge = 1041;
// 2 and above counts as a line shown; WriteField stores 2 to show one and 1 to hide it.
constexpr LONG kLineType = 1538;
constexpr LONG kSymbolOptions = 1799;
constexpr LONG kRectangle = 11;

// The red part is the lowest byte, so 0x0000FF is red and 0xFF0000 blue.
constexpr Choice kColors[] = {
    {0x000000, "Black"},  {0xFFFFFF, "White"},     {0x0000FF, "Red"},        {0x00FF00, "Green"},
    {0xFF0000, "Blue"},   {0x00FFFF, "Yellow"},    {0xFFFF00, "Cyan"},       {0xFF00FF, "Magenta"},
    {0x808080, "Gray"},   {0xC0C0C0, "Light Gray"}, {0x000080, "Dark Red"},  {0x008000, "Dark Green"},
    {0x800000, "Dark Blue"}, {0x008080, "Olive"},  {0x808000, "Teal"},       {0x800080, "Purple"},
    {0x00A5FF, "Orange"},
};

// The values are the bits of the symbol word themselves, with 0 for neither bit set.
constexpr Choice kSymbolFills[] = {{0, "Filled"}, {0x10, "Hollow"}, {0x20, "White inside"}};

bool IsOptionWord(LONG id) { return PageGetAttributeType(id) == PAGE_TYPE_OPTIONS; }

LONG SideOf(PAGEHANDLE object) { return static_cast<LONG>(PageGetObjectAttribute(object, kSide, 0)); }

// Fifteen digits give 0.1 as "0.1", without the tail that seventeen would show. TakeItem compares
// against this same text to tell whether a number was edited, so both sides must go on using this
// function.
std::string NumberText(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

// Strips spaces and tabs at both ends, but no line breaks; a text of blanks alone comes back
// empty.
std::string Trimmed(const char* text) {
  std::string s(text);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t start = s.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : s.substr(start);
}

// A multi-line edit breaks its lines at "\r\n"; a page's text may break
// them at a bare "\n", as the text tool types them.
std::string EditLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "\n" that already follows "\r" gets no second one: "a\nb\r\nc" becomes "a\r\nb\r\nc".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// What the edit holds, with the page's line breaks: those of the text as
// the object had it ("\n" unless it broke every line at "\r\n"); a text
// left as shown comes back as it was.
std::string PageLines(const std::string& edited, const std::string& had) {
  if (edited == EditLines(had)) return had;
  if (had.find("\r\n") != std::string::npos && EditLines(had) == had) return edited;
  // Drops the "\r" of each "\r\n" pair and keeps the rest: with "a\nb" before, an edit holding
  // "a\r\nb\r\nc" is stored as "a\nb\nc".
  std::string out;
  for (size_t i = 0; i < edited.size(); ++i)
    if (edited.compare(i, 2, "\r\n") != 0) out += edited[i];
  return out;
}

// The record of one change: "<head>(id, value)".
void Note(std::vector<std::string>* out, LONG id, const std::string& value) {
  // A null list means the change is made without a record, as WriteItem asks for the objects after
  // the first.
  if (out) out->push_back("(" + std::to_string(id) + ", " + value + ")");
}

void SetInt(PAGEHANDLE object, LONG id, LONG value, std::vector<std::string>* out) {
  PageSetObjectAttribute(object, id, value);
  Note(out, id, std::to_string(value));
}

// Sets or clears bits of an attribute: an option word takes the mask with 1
// or 2, any other word is written whole.
void SetBits(PAGEHANDLE object, LONG id, LONG bits, bool on, std::vector<std::string>* out) {
  if (IsOptionWord(id)) {
    // Bits 0x10 go out as 0x11 to set and 0x12 to clear, and the other bits need not be read
    // first.
    SetInt(object, id, bits | (on ? 1 : 2), out);
    return;
  }
  // Without the set and clear forms the other bits must be carried along, so the word is read
  // fresh from this object and not from the dialog's copy.
  const auto word = static_cast<LONG>(PageGetObjectAttribute(object, id, 0));
  SetInt(object, id, on ? (word | bits) : (word & ~bits), out);
}

// A plot's function kind, as older pages set it: what it draws shows in the
// regression word (PageGetRegressionWord), where a change puts it.
constexpr LONG kFunctionKind = 2561;

// The paper of the page an object stands on: positions are shown from its
// top-left corner, down the page, as the rulers measure them.
RECT PaperOf(PAGEHANDLE object) {
  // Climbs from parent to parent until it meets a page. If there is none, or the paper cannot be
  // had, the empty rectangle makes positions count from the origin.
  PAGEHANDLE o = object;
  while (o && PageGetObjectKind(o) != PAGE_KIND_PAGE) o = static_cast<PAGEHANDLE>(PageGetObjectAttribute(o, 41, 0));
  RECT paper{};
  if (!o || PageGetPaperRect(o, &paper) != PAGE_OK) paper = RECT{};
  return paper;
}

bool IsSteppingScheme(LONG repeat) { return repeat >= 0xF000 && repeat <= 0xFFFF; }

// The stepping scheme "Incrementing" gives a fill colour: the one the graph
// builder gives the bars of several curves. It colours the curves even when
// the plot has no fill colour to step from.
constexpr LONG kFillStepping = 0xF101;

// The repeat scheme that overrides a plot's style or colour: a style repeat
// of 1 draws none, 0xF000 to 0xFFFF steps; any nonzero colour repeat steps,
// but a fill colour of none steps only under a stepping or colour scheme
// (else nothing is filled, and the colour shows as None).
LONG ShownOfRepeat(LONG repeatId, LONG repeat, LONG color) {
  // A result of 0 tells ReadField that nothing overrides the attribute, so its own value is shown.
  const bool style = repeatId == 1554 || repeatId == 1796;
  if (style) {
    if (repeat == 1) return kShowNone;
    if (IsSteppingScheme(repeat)) return kShowStepping;
    return 0;
  }
  // A nonzero top byte marks a colour that is not a plain one. With such a fill, a repeat of 1
  // returns 0 here, while 0xF101 goes on and shows as stepping.
  if (repeatId == 2056 && (static_cast<DWORD>(color) & 0xFF000000) != 0 && !IsSteppingScheme(repeat) &&
      !(repeat >= 0x80000 && PageGetStockScheme(static_cast<DWORD>(repeat)) != 0))
    return 0;
  // A colour repeat of 4 counts like 0, as no stepping.
  return repeat != 0 && repeat != 4 ? kShowStepping : 0;
}

}  // namespace

// Doubles the inner quotes, as a Basic string literal needs: say "hi" becomes "say ""hi""".
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Gives 0 for a null window, which callers test before they use the page.
PAGEHANDLE PageOfWindow(HWND pageWindow) {
  return pageWindow ? static_cast<PAGEHANDLE>(SendMessageA(pageWindow, PM_GETPAGE, 0, 0)) : 0;
}

// The page's answer is checked against the kind asked for, so a caller gets an object of that kind
// or 0.
PAGEHANDLE CurrentOfKind(PAGEHANDLE page, int kind) {
  auto h = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 274, kind));
  return PageGetObjectKind(h) == kind ? h : 0;
}

PAGEHANDLE ParentOf(PAGEHANDLE object) { return static_cast<PAGEHANDLE>(PageGetObjectAttribute(object, 41, 0)); }

namespace {
// The client value is the address of the vector that SelectedObjects placed in page attribute 29.
LONG CollectSelected(PAGEHANDLE object, LONG, PAGEVALUE client) {
  reinterpret_cast<std::vector<PAGEHANDLE>*>(client)->push_back(object);
  return 0;
}
}  // namespace

std::vector<PAGEHANDLE> SelectedObjects(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> out;
  if (!page || PageGetPageAttribute(page, 303, 0) <= 0) return out;
  // The walk finds its vector through attribute 29, so the former value is saved and put back once
  // the walk is done. Without that the page would keep the address of a local vector that is gone
  // after the return.
  const PAGEVALUE saved = PageGetPageAttribute(page, 29, 0);
  PageSetPageAttribute(page, 29, P(&out));
  PageSetPageAttribute(page, 279, reinterpret_cast<PAGEVALUE>(&CollectSelected));
  PageSetPageAttribute(page, 29, saved);
  return out;
}

// The variable's name stands here in its plain form; WriteItem replaces it when the recorder hands
// out another.
std::vector<std::string> GraphPrelude() {
  return {std::string("Set ") + kGraphVariable +
          " = ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH)"};
}

// Fills the member of Value that the kind uses: the integer, the double or the string. ShowItem,
// TakeItem and WriteField pick the member by the same kind, so a new kind needs a case in all
// four.
Value ReadField(PAGEHANDLE object, const Field& f) {
  Value v;
  // A side's values are read without choosing the side, which would give a
  // side without a line one, even when the dialog is cancelled.
  auto get = [&](LONG id, PAGEVALUE in) {
    return f.side ? PageGetAxisSideAttribute(object, f.side, id, in) : PageGetObjectAttribute(object, id, in);
  };
  switch (f.kind) {
    case Kind::kChoice:
    case Kind::kColor:
    case Kind::kLength:
      v.i = static_cast<LONG>(get(f.attribute, 0));
      // An overriding repeat takes the place of the value itself: a fill colour with repeat 0xF101
      // reads as kShowStepping, whatever colour is stored.
      if (f.repeat) {
        const LONG shown = ShownOfRepeat(f.repeat, static_cast<LONG>(get(f.repeat, 0)), v.i);
        if (shown) v.i = shown;
      }
      break;
    case Kind::kTenths: v.i = static_cast<LONG>(get(f.attribute, 0)); break;
    case Kind::kNumber: get(f.attribute, P(&v.d)); break;
    case Kind::kRangeEnd: {
      // v.i: the end follows the data. Either end shows where the axis is
      // drawn to: a fixed end the scale cannot take (below zero on a log
      // scale) is not the one in use.
      v.i = (static_cast<LONG>(get(1027, 0)) & f.bits) != 0;
      double lo = 0, hi = 0;
      // Attribute 1030 is the low end; a field with another attribute takes the high one. When the
      // drawn range cannot be had, the stored end is read instead.
      if (PageGetAxisDrawnRange(object, &lo, &hi) == PAGE_OK) v.d = f.attribute == 1030 ? lo : hi;
      else get(f.attribute, P(&v.d));
      break;
    }
    case Kind::kText: {
      std::string text(PAGE_TEXT_CHARS, '\0');
      get(f.attribute, P(text.data()));
      // Going through c_str cuts the string at its first null, so the unused rest of the buffer
      // does not become part of the value.
      v.s = text.c_str();
      break;
    }
    case Kind::kCheck: {
      // A field without bits is checked for any nonzero word; one with bits looks at those alone.
      const auto word = static_cast<LONG>(get(f.attribute, 0));
      v.i = f.bits ? (word & f.bits) != 0 : word != 0;
      break;
    }
    case Kind::kEdgeBits: {
      const auto words = static_cast<LONG>(get(kOwnEdge, 0) | get(kOppositeEdge, 0));
      v.i = (words & f.bits) != 0;
      break;
    }
    case Kind::kSideLine: v.i = get(kLineType, 0) >= 2; break;
    case Kind::kFunctionBits: {
      // The first choice is the fallback when no other matches. The last match wins, so a choice
      // whose bits include another's must come after it: with 1 listed before 3, a word of 3
      // matches both and gives 3.
      const LONG bits = PageGetRegressionWord(object) & f.bits;
      v.i = f.choices.empty() ? bits != 0 : f.choices.front().value;
      for (const Choice& c : f.choices)
        if (c.value && (bits & c.value) == c.value) v.i = c.value;
      break;
    }
    case Kind::kSymbolFill: {
      const auto word = static_cast<LONG>(get(kSymbolOptions, 0));
      // Bit 0x10 wins when both bits are set.
      v.i = word & 0x10 ? 0x10 : word & 0x20 ? 0x20 : 0;
      break;
    }
    case Kind::kFace:
    case Kind::kFontSize: {
      char face[PAGE_TEXT_CHARS] = "";
      LONG size = 0;
      // Asks for the font the text is drawn with, not for the stored attribute. The face field
      // keeps the name alone and the size field the number alone.
      PageGetTextDrawnFont(object, face, &size);
      v.s = face[0] ? face : "Arial";
      v.i = size;
      if (f.kind == Kind::kFontSize) v.s.clear();
      else v.i = 0;
      break;
    }
    case Kind::kRectEdge: {
      RECT r{};
      get(kRectangle, P(&r));
      const RECT paper = PaperOf(object);
      // Page coordinates grow upwards, positions in the dialog downwards. With the paper's left at
      // -5500 and top at 4250, a rectangle of left -4500, top 3250, right -500, bottom 1250 gives
      // 1000, 1000, 4000 and 2000. The order is the one WriteField's switch on the same two bits
      // follows.
      const LONG edges[4] = {r.left - paper.left, paper.top - r.top, r.right - r.left, r.top - r.bottom};
      v.i = edges[f.bits & 3];
      break;
    }
  }
  return v;
}

void WriteField(PAGEHANDLE object, const Field& f, const Value& from, const Value& to,
                std::vector<std::string>* out) {
  // Both values belong to the item's first object, so a field left alone is not forced on the
  // others, which keep their own setting.
  if (from == to) return;
  // The side is read before it is changed and restored after the switch, both steps recorded so
  // that a replayed macro goes through them too. A case must therefore break, not return.
  const LONG previousSide = f.side ? SideOf(object) : 0;
  if (f.side) SetInt(object, kSide, f.side, out);
  switch (f.kind) {
    case Kind::kChoice:
    case Kind::kColor:
    case Kind::kLength:
      // "None" is stored as a repeat of 1, with the style itself untouched. "Incrementing" stores
      // a fixed scheme picked by the repeat attribute: 0xF100 for 1554, 0xF200 for 1796,
      // kFillStepping for 2056, and 1 for the rest, each of which ShownOfRepeat reads as stepping.
      if (f.repeat && to.i == kShowNone) {
        SetInt(object, f.repeat, 1, out);
      } else if (f.repeat && to.i == kShowStepping) {
        // Back to the scheme the object had when the dialog opened.
        SetInt(object, f.repeat,
               f.repeat == 1554 ? 0xF100 : f.repeat == 1796 ? 0xF200 : f.repeat == 2056 ? kFillStepping : 1, out);
      } else {
        // A colour chosen stands for every curve: the repeat goes, and so
        // does one a fill colour of none had without showing it.
        const bool hidden = f.repeat == 2056 && from.i == static_cast<LONG>(PAGE_COLOR_NONE) &&
                            PageGetObjectAttribute(object, f.repeat, 0) != 0;
        // The repeat has to go, or it would still override the new value the next time the field
        // is read.
        if (f.repeat && (from.i == kShowNone || from.i == kShowStepping || hidden)) SetInt(object, f.repeat, 0, out);
        SetInt(object, f.attribute, to.i, out);
      }
      break;
    case Kind::kTenths: SetInt(object, f.attribute, to.i, out); break;
    case Kind::kRangeEnd:
    case Kind::kNumber: {
      double d = to.d;
      PageSetObjectAttribute(object, f.attribute, P(&d));
      Note(out, f.attribute, NumberText(d));
      break;
    }
    case Kind::kText:
    case Kind::kFace:
      PageSetObjectAttribute(object, f.attribute, P(to.s.c_str()));
      Note(out, f.attribute, Quoted(to.s));
      break;
    case Kind::kFontSize: SetInt(object, f.attribute, to.i, out); break;
    case Kind::kCheck:
      if (f.bits) SetBits(object, f.attribute, f.bits, to.i != 0, out);
      else SetInt(object, f.attribute, to.i, out);
      break;
    case Kind::kEdgeBits: {
      if (to.i) {
        // Shown where the axis shows now; at its own edge when it shows nowhere.
        const auto own = static_cast<LONG>(PageGetObjectAttribute(object, kOwnEdge, 0));
        const auto opposite = static_cast<LONG>(PageGetObjectAttribute(object, kOppositeEdge, 0));
        // Any of these bits means that the edge shows something. With the own word 0 and the
        // opposite one 0x10, a new bit goes to the opposite edge; with both 0 it goes to the own
        // edge.
        const LONG shows = 0x4 | 0x10 | 0x20 | 0x40 | 0x80 | 0x400;
        SetBits(object, (own & shows) || !(opposite & shows) ? kOwnEdge : kOppositeEdge, f.bits, true, out);
      } else {
        // Cleared at both edges, since ReadField combines the two words and one bit left over
        // would keep the box checked.
        SetBits(object, kOwnEdge, f.bits, false, out);
        SetBits(object, kOppositeEdge, f.bits, false, out);
      }
      break;
    }
    case Kind::kSideLine: SetInt(object, kLineType, to.i ? 2 : 1, out); break;
    case Kind::kFunctionBits: {
      // The word is read before the function kind is cleared, because what an older page draws
      // through the kind shows in it. Reading it from the object for each field also lets several
      // changed fields build on one another.
      const LONG word = PageGetRegressionWord(object);
      if (PageGetObjectAttribute(object, kFunctionKind, 0) != 0) SetInt(object, kFunctionKind, 0, out);
      const LONG value = f.choices.empty() ? (to.i ? f.bits : 0) : (to.i & f.bits);
      // Replaces the field's own bits and keeps the rest: a word of 0x12 with field bits 0x0F and
      // value 1 becomes 0x11.
      SetInt(object, f.attribute, (word & ~f.bits) | value, out);
      break;
    }
    case Kind::kSymbolFill:
      // Setting bits in this word does not clear others, so both fill bits go first (0x32) and the
      // chosen one follows, 0x211 for "Hollow". Without the first step a change from "Hollow" to
      // "White inside" would leave both bits, which reads back as "Hollow".
      SetInt(object, kSymbolOptions, 0x30 | 2, out);
      SetInt(object, kSymbolOptions, to.i | 0x200 | 1, out);
      break;
    case Kind::kRectEdge: {
      RECT r{};
      // Read again for each edge, so that a new left and a new width applied together both take
      // hold. A position moves the rectangle at its old size; a width moves the right side and a
      // height the bottom. With the paper's top at 4250 and a height of 2000, a position of 1000
      // gives top 3250 and bottom 1250.
      PageGetObjectAttribute(object, kRectangle, P(&r));
      const LONG width = r.right - r.left, height = r.top - r.bottom;
      const RECT paper = PaperOf(object);
      switch (f.bits & 3) {
        case 0: r.left = paper.left + to.i, r.right = r.left + width; break;
        case 1: r.top = paper.top - to.i, r.bottom = r.top - height; break;
        case 2: r.right = r.left + to.i; break;
        default: r.bottom = r.top - to.i; break;
      }
      PageSetObjectAttribute(object, kRectangle, P(&r));
      // The "#RECT " mark is an agreement with WriteItem, which looks for it and takes the numbers
      // apart again; the two must change together.
      if (out) {
        // A rectangle goes to a macro as its four numbers.
        out->push_back("#RECT " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
                       " " + std::to_string(r.bottom));
      }
      break;
    }
  }
  if (f.side) SetInt(object, kSide, previousSide, out);
}

// --- FieldPage ------------------------------------------------------------------------

FieldPage::FieldPage(UINT templateId, std::span<const Field> fields, HWND pageWindow, PropRecorder* recorder)
    : CPropertyPage(templateId), m_fields(fields), m_hPageWindow(pageWindow), m_pRecorder(recorder) {}

// Inches stand in when there is no window or its reply is not a known unit.
int FieldPage::Unit() const {
  const LRESULT unit = m_hPageWindow ? SendMessageA(m_hPageWindow, PM_SETUNIT, 0, 0) : 0;
  return PageIsUnit(static_cast<LONG>(unit)) ? static_cast<int>(unit) : PAGE_UNIT_INCH;
}

bool FieldPage::IsChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

namespace {

// The index comes from the reply because a sorted box may put the name somewhere other than the
// end.
void AddItem(HWND combo, const char* name, LONG value) {
  const auto index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(value));
}

void FillList(HWND combo, const Field& f) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  if (f.repeat) {
    // Only the two style repeats can draw nothing, so only they offer "None". These special
    // entries carry the same values ReadField puts in place of an overridden one, which lets
    // SelectValue find them.
    if (f.repeat == 1554 || f.repeat == 1796) AddItem(combo, "None", kShowNone);
    AddItem(combo, "Incrementing", kShowStepping);
  }
  switch (f.kind) {
    case Kind::kChoice:
    case Kind::kFunctionBits:
      for (const Choice& c : f.choices) AddItem(combo, c.name, c.value);
      break;
    case Kind::kColor:
      for (const Choice& c : f.choices) AddItem(combo, c.name, c.value);
      for (const Choice& c : kColors) {
        // A colour that an extra entry stands for is not offered twice.
        bool taken = std::any_of(f.choices.begin(), f.choices.end(), [&](const Choice& e) { return e.value == c.value; });
        if (!taken) AddItem(combo, c.name, c.value);
      }
      break;
    case Kind::kSymbolFill:
      for (const Choice& c : kSymbolFills) AddItem(combo, c.name, c.value);
      break;
    case Kind::kFace:
      // Faces get no item data: TakeItem reads the name from the box's text, which may also be one
      // that is not listed.
      for (const std::string& face : platform::FontFamilies()) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face.c_str()));
      break;
    default: break;
  }
}

// Selects the item holding the value; a value the list lacks gets an item.
void SelectValue(HWND combo, const Field& f, LONG value) {
  const auto count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (static_cast<LONG>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  // Colours are named red first, though red is the lowest byte: 0x123456 is listed as #563412. The
  // new item holds the value as its data, so TakeItem gets it back unchanged.
  char name[48];
  if (f.kind == Kind::kColor)
    std::snprintf(name, sizeof name, "Custom (#%02X%02X%02X)", static_cast<unsigned>(value & 0xFF),
                  static_cast<unsigned>((value >> 8) & 0xFF), static_cast<unsigned>((value >> 16) & 0xFF));
  else
    std::snprintf(name, sizeof name, "Other (%ld)", static_cast<long>(value));
  const auto index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(value));
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Text longer than the buffer is cut by the call, and the string ends at the first null.
std::string ControlText(HWND dialog, int id) {
  std::string text(PAGE_TEXT_CHARS, '\0');
  ::GetDlgItemTextA(dialog, id, text.data(), PAGE_TEXT_CHARS);
  return text.c_str();
}

// One decimal, dropped when it is zero: 167 is 12.024 points and shows as "12", 146 is 10.512 and
// shows as "10.5".
std::string PointsText(LONG thousandths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", thousandths * 72.0 / 1000.0);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// 455 shows as "45.5" and 900 as "90".
std::string DegreesText(LONG tenths) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", tenths / 10.0);
  return text;
}

}  // namespace

BOOL FieldPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Filling controls can send change notices; with the flag up OnCommand does not take them for
  // edits.
  m_bShowing = true;
  for (const Field& f : m_fields)
    if (HWND combo = GetDlgItem(f.control) ? GetDlgItem(f.control)->m_hWnd : nullptr;
        combo && (f.kind == Kind::kChoice || f.kind == Kind::kColor || f.kind == Kind::kSymbolFill || f.kind == Kind::kFace ||
                  (f.kind == Kind::kFunctionBits && !f.choices.empty())))
      FillList(combo, f);
  // The chooser's entries are added in the order of the items, since OnCommand uses the index of
  // the selection as the index of the item. A nonzero chooser id must exist in the template.
  if (m_nChooser) {
    HWND chooser = GetDlgItem(m_nChooser)->m_hWnd;
    for (const Item& item : m_items) SendMessageA(chooser, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.name.c_str()));
    SendMessageA(chooser, CB_SETCURSEL, static_cast<WPARAM>(m_nCurrent), 0);
  }
  if (!m_items.empty()) {
    // The lists are full by now; otherwise SelectValue would find no match and add an "Other"
    // entry for an ordinary value.
    ReadItem(m_items[static_cast<size_t>(m_nCurrent)]);
    ShowItem(m_items[static_cast<size_t>(m_nCurrent)]);
  }
  m_bShowing = false;
  EnableControls();
  if (m_nFocus && GetDlgItem(m_nFocus)) {
    ::SetFocus(GetDlgItem(m_nFocus)->m_hWnd);
    // FALSE tells the dialog manager that the focus is already set; TRUE would let it move the
    // focus to its default control.
    return FALSE;
  }
  return TRUE;
}

BOOL FieldPage::OnSetActive() {
  if (m_nFocus && m_hWnd && GetDlgItem(m_nFocus)) ::SetFocus(GetDlgItem(m_nFocus)->m_hWnd);
  return CPropertyPage::OnSetActive();
}

void FieldPage::ReadItem(Item& item) {
  // An item is read once, so coming back to it through the chooser does not wipe the edits made
  // before. Its first object speaks for all of them. The two value lists run parallel to the
  // fields, and an item without objects leaves them as they are.
  if (item.read || item.objects.empty()) return;
  item.initial.clear();
  for (const Field& f : m_fields) item.initial.push_back(ReadField(item.objects.front(), f));
  item.edited = item.initial;
  item.read = true;
}

void FieldPage::ShowItem(const Item& item) {
  // The former state is kept because OnInitDialog calls this with the flag already up and clears
  // it later itself.
  const bool wasShowing = m_bShowing;
  m_bShowing = true;
  const int unit = Unit();
  for (size_t i = 0; i < m_fields.size() && i < item.edited.size(); ++i) {
    const Field& f = m_fields[i];
    const Value& v = item.edited[i];
    CWnd* control = GetDlgItem(f.control);
    if (!control) continue;
    switch (f.kind) {
      case Kind::kChoice:
      case Kind::kColor:
      case Kind::kSymbolFill: SelectValue(control->m_hWnd, f, v.i); break;
      case Kind::kFunctionBits:
        if (f.choices.empty()) ::CheckDlgButton(m_hWnd, f.control, v.i ? BST_CHECKED : BST_UNCHECKED);
        else SelectValue(control->m_hWnd, f, v.i);
        break;
      case Kind::kLength:
      case Kind::kRectEdge: {
        char text[64] = "";
        PageFormatLength(text, sizeof text, v.i, unit);
        ::SetDlgItemTextA(m_hWnd, f.control, text);
        break;
      }
      case Kind::kNumber:
      case Kind::kRangeEnd: ::SetDlgItemTextA(m_hWnd, f.control, NumberText(v.d).c_str()); break;
      case Kind::kText: ::SetDlgItemTextA(m_hWnd, f.control, EditLines(v.s).c_str()); break;
      case Kind::kFace: ::SetDlgItemTextA(m_hWnd, f.control, v.s.c_str()); break;
      case Kind::kFontSize: ::SetDlgItemTextA(m_hWnd, f.control, PointsText(v.i).c_str()); break;
      case Kind::kTenths: ::SetDlgItemTextA(m_hWnd, f.control, DegreesText(v.i).c_str()); break;
      case Kind::kCheck:
      case Kind::kEdgeBits:
      case Kind::kSideLine: ::CheckDlgButton(m_hWnd, f.control, v.i ? BST_CHECKED : BST_UNCHECKED); break;
    }
  }
  m_bShowing = wasShowing;
}

// Moves the controls into the edited values and stops at the first entry it refuses. Fields before
// that one are already stored, but nothing reaches the objects until WriteItem runs.
bool FieldPage::TakeItem(Item& item) {
  const int unit = Unit();
  for (size_t i = 0; i < m_fields.size() && i < item.edited.size(); ++i) {
    const Field& f = m_fields[i];
    CWnd* control = GetDlgItem(f.control);
    // A disabled control does not count as input, so its field keeps the edited value it has.
    if (!control || !control->IsWindowEnabled()) continue;
    Value& v = item.edited[i];
    const Value& was = item.initial[i];
    // Object text keeps its blanks at the ends; other entries are trimmed before they are compared
    // and parsed.
    const std::string text = f.kind == Kind::kText ? ControlText(m_hWnd, f.control) : Trimmed(ControlText(m_hWnd, f.control).c_str());
    auto refuse = [&](const char* message) {
      AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
      ::SetFocus(control->m_hWnd);
      SendMessageA(control->m_hWnd, EM_SETSEL, 0, -1);
      return false;
    };
    switch (f.kind) {
      case Kind::kFunctionBits:
        if (f.choices.empty()) {
          v.i = IsChecked(f.control) ? 1 : 0;
          break;
        }
        [[fallthrough]];
      case Kind::kChoice:
      case Kind::kColor:
      case Kind::kSymbolFill: {
        const auto index = SendMessageA(control->m_hWnd, CB_GETCURSEL, 0, 0);
        // With nothing selected the index is negative and the value stays.
        if (index >= 0) v.i = static_cast<LONG>(SendMessageA(control->m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
        break;
      }
      case Kind::kLength:
      case Kind::kRectEdge: {
        char shown[64] = "";
        // Text equal to what the first value shows as brings that exact value back, so rounding
        // for display does not turn into a change.
        PageFormatLength(shown, sizeof shown, was.i, unit);
        if (text == shown) {
          v.i = was.i;
          break;
        }
        LONG length = 0;
        // Left and top are positions and may be negative; a width, a height or a plain length may
        // not. Either is refused beyond 100000.
        const bool position = f.kind == Kind::kRectEdge && (f.bits & 3) < 2;
        if (!PageParseLength(text.c_str(), &length, unit) || (!position && length < 0) || std::labs(length) > 100000)
          return refuse(position ? "Enter a position, such as 1.5 in." : "Enter a length of 0 or more, such as 0.5 mm.");
        v.i = length;
        break;
      }
      case Kind::kNumber:
      case Kind::kRangeEnd: {
        // An end enabled here is fixed: it is written even as shown.
        if (f.kind == Kind::kRangeEnd) v.i = 0;
        if (text == NumberText(was.d)) {
          v.d = was.d;
          break;
        }
        char* end = nullptr;
        const double d = std::strtod(text.c_str(), &end);
        // strtod accepts an empty string without complaint, leaving the end at the null, hence the
        // separate test. It also reads "inf" and "nan", which isfinite turns away.
        if (text.empty() || *end || !std::isfinite(d)) return refuse("Enter a number.");
        v.d = d;
        break;
      }
      case Kind::kText: v.s = PageLines(text, was.s); break;
      case Kind::kFace:
        if (text.empty()) return refuse("Enter the name of a font.");
        v.s = text;
        break;
      case Kind::kFontSize: {
        // Without this comparison a size of 166, shown as "12", would be parsed as 167 and written
        // although nobody touched it.
        if (text == PointsText(was.i)) {
          v.i = was.i;
          break;
        }
        char* end = nullptr;
        const double points = std::strtod(text.c_str(), &end);
        // Written as a negated range so that "nan", for which both comparisons fail, is refused as
        // well.
        if (text.empty() || *end || !(points >= 1 && points <= 1000)) return refuse("Enter a size from 1 to 1000 points.");
        v.i = static_cast<LONG>(std::lround(points * 1000.0 / 72.0));
        break;
      }
      case Kind::kTenths: {
        if (text == DegreesText(was.i)) {
          v.i = was.i;
          break;
        }
        char* end = nullptr;
        const double degrees = std::strtod(text.c_str(), &end);
        if (text.empty() || *end || !(degrees >= -360 && degrees <= 360)) return refuse("Enter an angle from -360 to 360 degrees.");
        // Tenths of a degree: 45.5 is stored as 455.
        v.i = static_cast<LONG>(std::lround(degrees * 10));
        break;
      }
      case Kind::kCheck:
      case Kind::kEdgeBits:
      case Kind::kSideLine: v.i = IsChecked(f.control) ? 1 : 0; break;
    }
  }
  return true;
}

void FieldPage::WriteItem(Item& item) {
  std::vector<std::string> changes;
  for (PAGEHANDLE object : item.objects) {
    // Only the first object's changes are noted, so a macro gets one set of statements however
    // many objects the item holds.
    std::vector<std::string>* out = object == item.objects.front() ? &changes : nullptr;
    for (size_t i = 0; i < m_fields.size() && i < item.edited.size(); ++i)
      WriteField(object, m_fields[i], item.initial[i], item.edited[i], out);
  }
  // The written values become the new starting point, so a second Apply without further edits
  // writes and records nothing.
  item.initial = item.edited;
  if (changes.empty()) return;
  PropSheet::Repaint(m_hPageWindow, item.objects);
  // An item without a target is changed on the page but leaves nothing in the macro.
  if (!m_pRecorder || !m_pRecorder->IsRecording() || item.target.empty()) return;
  // The graph variable may have to take another name in this recording.
  std::string target = item.target;
  std::vector<std::string> prelude = item.prelude;
  if (target.rfind(kGraphVariable, 0) == 0) {
    const std::string name = m_pRecorder->DeclareObject(kGraphVariable);
    auto rename = [&](std::string& s) {
      // The search goes on behind the inserted name; a new name that contains the old one would
      // otherwise be found again without end.
      for (size_t at = s.find(kGraphVariable); at != std::string::npos; at = s.find(kGraphVariable, at + name.size()))
        s.replace(at, std::strlen(kGraphVariable), name);
    };
    rename(target);
    for (std::string& s : prelude) rename(s);
  }
  // The prelude sets the variable that the target uses, so it has to come before the changes.
  for (const std::string& s : prelude) m_pRecorder->Statement(s);
  for (const std::string& c : changes) {
    if (c.rfind("#RECT ", 0) == 0) {
      // The rectangle's four numbers, then the attribute set from them.
      long r[4] = {};
      // The offset of 6 skips the "#RECT " mark.
      std::sscanf(c.c_str() + 6, "%ld %ld %ld %ld", &r[0], &r[1], &r[2], &r[3]);
      // The 3 is the highest index, for four numbers, and the name used afterwards is the one the
      // recorder returns.
      const std::string array = m_pRecorder->DeclareArray("Rectangle", 3);
      for (int k = 0; k < 4; ++k) m_pRecorder->Statement(array + "(" + std::to_string(k) + ") = " + std::to_string(r[k]));
      m_pRecorder->Statement(target + "(11, " + array + ")");
      continue;
    }
    m_pRecorder->Statement(target + c);
  }
}

BOOL FieldPage::OnApply() {
  if (m_hWnd && !m_items.empty()) {
    // Only the shown item can differ from its controls, because the chooser takes the old item
    // before it moves on. A refusal returns FALSE before anything is written, and items not yet
    // read hold no edits.
    Item& shown = m_items[static_cast<size_t>(m_nCurrent)];
    if (!TakeItem(shown)) return FALSE;
    for (Item& item : m_items)
      if (item.read) WriteItem(item);
  }
  return CPropertyPage::OnApply();
}

BOOL FieldPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (!m_bShowing && m_nChooser && id == m_nChooser && code == CBN_SELCHANGE) {
    const auto index = static_cast<int>(SendMessageA(GetDlgItem(m_nChooser)->m_hWnd, CB_GETCURSEL, 0, 0));
    if (index >= 0 && index < static_cast<int>(m_items.size()) && index != m_nCurrent) {
      // A refused entry puts the chooser back, so that it goes on naming the item whose values are
      // on the page. Setting the selection by message sends no CBN_SELCHANGE, so this does not
      // come round again.
      if (!TakeItem(m_items[static_cast<size_t>(m_nCurrent)])) {
        SendMessageA(GetDlgItem(m_nChooser)->m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(m_nCurrent), 0);
        return TRUE;
      }
      m_nCurrent = index;
      ReadItem(m_items[static_cast<size_t>(index)]);
      ShowItem(m_items[static_cast<size_t>(index)]);
      EnableControls();
    }
    return TRUE;
  }
  const BOOL handled = CPropertyPage::OnCommand(wParam, lParam);
  // BN_CLICKED is 0, the code menu commands carry too; a nonzero lParam tells that a control sent
  // the message.
  if (!m_bShowing && lParam && (code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE || code == BN_CLICKED)) {
    SetModified(TRUE);
    EnableControls();
  }
  return handled;
}

// --- PropSheet ------------------------------------------------------------------------

PropSheet::PropSheet(const char* caption, CView* view, HWND pageWindow)
    : CPropertySheet(caption, view) {
  (void)pageWindow;
}

// Works through the changed objects first and then marks the whole window for painting, which
// happens later when the window handles its paint message. A null window skips just the second
// step.
void PropSheet::Repaint(HWND pageWindow, const std::vector<PAGEHANDLE>& changed) {
  for (PAGEHANDLE h : changed) PageSetObjectAttribute(h, 158, 0);
  if (pageWindow) ::InvalidateRect(pageWindow, nullptr, TRUE);
}

}  // namespace propdlg
