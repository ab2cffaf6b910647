// Editor windows and the call interface.
#include "engines/richtext/richtext.h"

#include <cairo-pdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <memory>
#include <sstream>

#include "engines/richtext/editor.h"
#include "engines/richtext/rtf.h"
#include "platform/core/unicode.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"
#include "platform/core/commdlg.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/printers.h"

const char kRtWindowClass[] = "Ter32Class";

using richtext::Editor;

namespace {

constexpr char kProp[] = "RichTextEditor";
constexpr double kScreenScale = 96.0 / 1440.0;  // pixels per twip
constexpr int kPageGap = 12;                    // pixels between pages
constexpr int kRulerHeight = 20;                // pixels
constexpr UINT kMetricFlag = 2;

constexpr int kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;

struct Window {
  Editor ed;
  HWND hwnd = nullptr;
  void* view = nullptr;
  RtCallback callback = nullptr;
  int editMode = 0;
  UINT flags = 0;
  bool ruler = true;
  bool printing = false;
  bool dragging = false;
  int saveFormat = richtext::kFormatDefault;
  int faceCharset = 1;
  std::string fileName;
  std::string printDevice, printDriver, printPort;
  DEVMODEA printMode{};  // the selected printer's settings
  std::string selectedText;
  std::string typedBytes;  // the first bytes of a character being typed
  int scrollY = 0;  // pixels
  int scrollX = 0;  // pixels across the page, in a window narrower than it
  int goalX = 0;          // twips: where Up and Down keep the caret across the lines
  long goalCaret = -1;    // the caret the last Up or Down left, -1 after anything else
  SCROLLINFO bar{};  // what the vertical scroll bar was last given
  SCROLLINFO hbar{};  // and the horizontal one
  bool standalone = false;
  // The scroll bars the window was made with: hiding a bar takes its style
  // bit away, so the style no longer says whether the bar belongs there.
  bool vertical = false, horizontal = false;
};

Window* Get(HWND w) { return IsWindow(w) ? static_cast<Window*>(GetPropA(w, kProp)) : nullptr; }

// Keeps a value of the call interface in the window's state.
template <typename T, typename V>
BOOL Store(HWND w, T Window::*field, V value) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->*field = static_cast<T>(value);
  return TRUE;
}

void Notify(Window& win) {
  HWND parent = GetParent(win.hwnd);
  if (!parent) return;
  WPARAM wp = (static_cast<WPARAM>(kRtChangeNotify) << 16) | (static_cast<WORD>(GetDlgCtrlID(win.hwnd)));
  SendMessageA(parent, WM_COMMAND, wp, reinterpret_cast<LPARAM>(win.hwnd));
}

int PageTop(Window& win, int page);

// The pages' width with the gaps beside them, and how far a window narrower
// than that can scroll across, pixels.
int PagesWidth(Window& win) { return 2 * kPageGap + static_cast<int>(win.ed.doc.page.paperW * kScreenScale); }
int ScrollLimitX(Window& win) {
  RECT client{};
  GetClientRect(win.hwnd, &client);
  return std::max(0, PagesWidth(win) - static_cast<int>(client.right));
}

// Scrolls so that the caret's line is inside the window.
void ShowCaret(Window& win) {
  Editor& ed = win.ed;
  ed.Relayout();
  size_t p, c;
  ed.doc.Locate(ed.caret, &p, &c);
  int page, tx, ty;
  if (!ed.layout.PointOf(ed.doc, p, c, &page, &tx, &ty)) return;
  RECT client{};
  GetClientRect(win.hwnd, &client);
  int top = PageTop(win, page) + static_cast<int>(ty * kScreenScale);
  int height = static_cast<int>(ed.doc.Format(ed.doc.paras[p].FormatAt(c > 0 ? c - 1 : c)).twips * 1.2 * kScreenScale);
  int visibleTop = win.scrollY + (win.ruler ? kRulerHeight : 0);
  if (top < visibleTop) win.scrollY = std::max(0, top - (win.ruler ? kRulerHeight : 0));
  else if (client.bottom > 0 && top + height > win.scrollY + client.bottom) win.scrollY = top + height - client.bottom;
  // On the first line the pages go back to their top, the first page's
  // edge and margin in sight, when the window holds that much.
  if (win.scrollY > 0 && top + height <= client.bottom && ed.layout.LineOf(ed.doc, p, c) == 0) win.scrollY = 0;
  // Across: the caret with a little room beside it, in a window narrower
  // than the page.
  const int x = kPageGap + static_cast<int>(tx * kScreenScale), room = 16;
  if (x - room < win.scrollX) win.scrollX = std::max(0, x - room);
  else if (client.right > 2 * room && x + room > win.scrollX + client.right) win.scrollX = x + room - client.right;
  win.scrollX = std::min(win.scrollX, ScrollLimitX(win));
}

void Changed(Window& win) {
  ShowCaret(win);
  InvalidateRect(win.hwnd, nullptr, TRUE);
  Notify(win);
}

// A message of the editor's own: through the callback, else a message box.
void Message(Window& win, const char* caption, const char* text) {
  if (win.callback) {
    char block[1024] = {};
    std::strncpy(block + 4, caption, 300);
    std::strncpy(block + 306, text, sizeof block - 307);
    if (win.callback(win.hwnd, kRtMessageRequest, 0, block)) return;
  }
  MessageBoxA(win.hwnd, text, caption, MB_OK | MB_ICONEXCLAMATION);
}

SYSTEMTIME Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return t;
}

long Pos(Window& win, long line, int column) {
  if (column == -1) return std::clamp(line, 0L, win.ed.doc.Length());
  if (line < 0) return 0;
  if (static_cast<size_t>(line) >= win.ed.doc.paras.size()) return win.ed.doc.Length();
  return win.ed.doc.PosOf(static_cast<size_t>(line), static_cast<size_t>(std::max(column, 0)));
}

void LineCol(Window& win, long pos, long* line, int* col) {
  size_t p, c;
  win.ed.doc.Locate(pos, &p, &c);
  if (line) *line = static_cast<long>(p);
  if (col) *col = static_cast<int>(c);
}

// Inserts text that may be an RTF document.
void InsertAny(Window& win, std::string_view text) {
  if (richtext::LooksLikeRtf(text)) {
    // Text that ends with a paragraph mark inserts one.
    richtext::Document part;
    bool mark = false;
    richtext::ReadRtf(text, part, win.ed.SelectionFormat(), &mark);
    if (mark) {
      richtext::Paragraph end;
      end.endFormat = part.paras.back().endFormat;
      end.format = part.paras.back().format;
      end.id = part.NewId();
      part.paras.push_back(std::move(end));
    }
    // Into an empty document, the text brings its page (a new report takes
    // the margins of the text written into it).
    bool empty = win.ed.doc.Length() == 0;
    win.ed.InsertDocument(part);
    if (empty) {
      win.ed.doc.defaultTab = part.defaultTab;
      win.ed.SetPage(part.page);
    }
  } else {
    win.ed.InsertText(richtext::FromOutsideText(text));
  }
}

// A character of a word, for moving by words and for a double click:
// letters, digits, '_' and the characters beyond ASCII other than the
// non-breaking space and the editor's own marks.
bool IsWordChar(char32_t ch) {
  if (ch == 0xA0 || ch == richtext::kObjectMark || ch == richtext::kLineBreak || ch == richtext::kCellMark) return false;
  return std::iswalnum(static_cast<wint_t>(ch)) || ch == U'_' || ch > 0x7F;
}

// A failed write leaves the file that was there as it was; errno tells why.
bool WriteFile(const std::string& path, const std::string& bytes) {
  const int error = platform::ReplaceFileContents(path.c_str(), bytes.data(), bytes.size());
  errno = error;
  return error == 0;
}

bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *out = s.str();
  return true;
}

bool Enabled(Window& win, int cmd) {
  Editor& ed = win.ed;
  switch (cmd) {
    case 606: case 628: case 629: return ed.HasSelection();
    case 630: case 631: return Editor::ClipboardHasText();
    case 638: return ed.CanUndo();
    case 639: return ed.CanRedo();
    case 613: case 625: case 627: case 640: case 641: case 643: case 717: case 770:
    case 648: case 649: case 650: case 656: case 657: case 658: case 663: case 680:
      return true;
    default: return false;
  }
}

// The style Bold, Underline or Italic turns on and off; null for another command.
bool richtext::CharFormat::* StyleMember(int cmd) {
  switch (cmd) {
    case 648: return &richtext::CharFormat::bold;
    case 649: return &richtext::CharFormat::underline;
    case 650: return &richtext::CharFormat::italic;
    default: return nullptr;
  }
}

bool Checked(Window& win, int cmd) {
  if (auto m = StyleMember(cmd)) return win.ed.SelectionAll([m](const richtext::CharFormat& c) { return c.*m; });
  richtext::Align a = win.ed.SelectionPara().align;
  switch (cmd) {
    case 656: return a == richtext::Align::Left;
    case 657: return a == richtext::Align::Center;
    case 658: return a == richtext::Align::Right;
    case 663: return a == richtext::Align::Justify;
    case 680: return win.ruler;
    default: return false;
  }
}

LRESULT Command(Window& win, int cmd) {
  Editor& ed = win.ed;
  if (!Enabled(win, cmd)) return 0;
  bool changed = true;
  switch (cmd) {
    case 606: ed.DeleteSelection(); break;
    case 613: ed.Select(ed.doc.Length(), ed.doc.Length()); changed = false; break;
    case 625: ed.Select(0, ed.doc.Length()); changed = false; break;
    case 627: {
      std::string bytes;
      if (win.fileName.empty() || !ReadFile(win.fileName, &bytes)) {
        Message(win, "Insert File", ("Unable to read the file " + win.fileName + ".").c_str());
        return 0;
      }
      InsertAny(win, bytes);
      break;
    }
    case 628: ed.Cut(); break;
    case 629: ed.Copy(); changed = false; break;
    case 630: ed.Paste(); break;
    case 638: ed.Undo(); break;
    case 639: ed.Redo(); break;
    case 640: case 641: {
      if (win.fileName.empty()) errno = ENOENT;
      if (win.fileName.empty() || !WriteFile(win.fileName, ed.Save(win.saveFormat))) {
        Message(win, "Save", ("Unable to write the file " + win.fileName + ": " + std::strerror(errno) + ".").c_str());
        return 0;
      }
      ed.SetModified(false);
      changed = false;
      break;
    }
    // A style goes off only where the whole selection has it, else on.
    case 648: case 649: case 650: {
      const auto m = StyleMember(cmd);
      const bool on = !Checked(win, cmd);
      ed.ApplyChar([m, on](richtext::CharFormat& f) { f.*m = on; });
      break;
    }
    case 656: ed.ApplyPara([](richtext::ParaFormat& p) { p.align = richtext::Align::Left; }); break;
    case 657: ed.ApplyPara([](richtext::ParaFormat& p) { p.align = richtext::Align::Center; }); break;
    case 658: ed.ApplyPara([](richtext::ParaFormat& p) { p.align = richtext::Align::Right; }); break;
    case 663: ed.ApplyPara([](richtext::ParaFormat& p) { p.align = richtext::Align::Justify; }); break;
    case 680: win.ruler = !win.ruler; InvalidateRect(win.hwnd, nullptr, TRUE); changed = false; break;
    default: changed = false; break;  // availability only
  }
  if (changed) Changed(win);
  else InvalidateRect(win.hwnd, nullptr, TRUE);
  return 1;
}

// Top of a page in the window, pixels, before scrolling.
int PageTop(Window& win, int page) {
  int h = static_cast<int>(win.ed.doc.page.paperH * kScreenScale);
  return (win.ruler ? kRulerHeight : 0) + kPageGap + page * (h + kPageGap);
}

// How far the window can scroll: the pages' height, the last page's
// bottom gap included, less the window's.
int ScrollLimit(Window& win) {
  win.ed.Relayout();
  RECT client{};
  GetClientRect(win.hwnd, &client);
  return std::max(0, PageTop(win, std::max(1, win.ed.layout.PageCount())) - static_cast<int>(client.bottom));
}

// A window made with WS_VSCROLL shows where it is in its pages: the bar's
// range is the pages' height, its page the window's height; WS_HSCROLL the
// same across.
void UpdateScrollBar(Window& win) {
  RECT client{};
  GetClientRect(win.hwnd, &client);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = std::max(0, PageTop(win, std::max(1, win.ed.layout.PageCount())) - 1);
  si.nPage = static_cast<UINT>(std::max(0L, static_cast<long>(client.bottom)));
  si.nPos = win.scrollY;
  // Set only when it changed: the bar is set again after each painting.
  if (win.vertical &&
      (win.bar.nMax != si.nMax || win.bar.nPage != si.nPage || win.bar.nPos != si.nPos || !win.bar.cbSize)) {
    win.bar = si;
    SetScrollInfo(win.hwnd, SB_VERT, &si, TRUE);
  }
  if (!win.horizontal) return;
  // Across, the range is the pages' width, the page the window's width; the
  // bar shows only while the window is narrower than that.
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = PagesWidth(win) - 1;
  si.nPage = static_cast<UINT>(std::max(0L, static_cast<long>(client.right)));
  si.nPos = win.scrollX;
  if (win.hbar.nMax == si.nMax && win.hbar.nPage == si.nPage && win.hbar.nPos == si.nPos && win.hbar.cbSize) return;
  win.hbar = si;
  SetScrollInfo(win.hwnd, SB_HORZ, &si, TRUE);
}

// A point of the window on the ruler shown across its top.
bool OnRuler(const Window& win, LPARAM lp) { return win.ruler && static_cast<SHORT>(HIWORD(lp)) < kRulerHeight; }

void ClientToPage(Window& win, int x, int y, int* page, int* tx, int* ty) {
  win.ed.Relayout();
  int h = static_cast<int>(win.ed.doc.page.paperH * kScreenScale);
  int py = y + win.scrollY - (win.ruler ? kRulerHeight : 0) - kPageGap;
  *page = std::clamp(py / (h + kPageGap), 0, win.ed.layout.PageCount() - 1);
  *ty = static_cast<int>((py - *page * (h + kPageGap)) / kScreenScale);
  *tx = static_cast<int>((x + win.scrollX - kPageGap) / kScreenScale);
}

void Key(Window& win, int vk) {
  Editor& ed = win.ed;
  bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  long len = ed.doc.Length();
  long to = ed.caret;
  size_t p, c;
  ed.doc.Locate(ed.caret, &p, &c);
  // Up and Down go by the lines shown, Page Up and Page Down by a window's
  // height of 16-pixel lines; all of them keep the caret's place across the
  // line where the first of them found it.
  RECT client{};
  GetClientRect(win.hwnd, &client);
  const long page = std::max(1L, static_cast<long>(client.bottom) / 16);
  ed.Relayout();
  const long line = static_cast<long>(ed.layout.LineOf(ed.doc, p, c));
  const long lines = static_cast<long>(ed.layout.LineCount());
  bool kept = false;
  auto lineAt = [&](long target) {
    if (target < 0) return 0L;
    if (target >= lines) return len;
    int pg = 0, x = 0, y = 0;
    if (win.goalCaret != ed.caret) win.goalX = ed.layout.PointOf(ed.doc, p, c, &pg, &x, &y) ? x : 0;
    ed.layout.LineTop(ed.doc, static_cast<size_t>(target), &pg, &y);
    size_t tp = 0, tc = 0;
    ed.layout.HitTest(ed.doc, pg, win.goalX, y, &tp, &tc);
    kept = true;
    return ed.doc.PosOf(tp, tc);
  };
  switch (vk) {
    case kVkHome:
    case kVkEnd:
      if (ctrl) {
        to = vk == kVkHome ? 0 : len;
      } else {
        size_t lp = 0, first = 0, last = 0;
        ed.layout.LineEnds(ed.doc, static_cast<size_t>(line), &lp, &first, &last);
        to = ed.doc.PosOf(lp, vk == kVkHome ? first : last);
      }
      break;
    case kVkPrior: to = lineAt(line - page); break;
    case kVkNext: to = lineAt(line + page); break;
    case kVkLeft:
    case kVkRight: {
      if (!ctrl && !shift && ed.HasSelection()) {
        // A selection ends at its start (Left) or its end (Right).
        to = vk == kVkLeft ? ed.SelStart() : ed.SelEnd();
        break;
      }
      if (!ctrl) {
        to = vk == kVkLeft ? std::max(0L, ed.caret - 1) : std::min(len, ed.caret + 1);
        break;
      }
      // Ctrl: to the start of the word before, or of the next word.
      auto word = [&](long pos) {
        size_t wp = 0, wc = 0;
        ed.doc.Locate(pos, &wp, &wc);
        const std::u32string& t = ed.doc.paras[wp].text;
        return wc < t.size() && IsWordChar(t[wc]);  // not a paragraph mark
      };
      to = ed.caret;
      if (vk == kVkRight) {
        while (to < len && word(to)) ++to;
        while (to < len && !word(to)) ++to;
      } else {
        while (to > 0 && !word(to - 1)) --to;
        while (to > 0 && word(to - 1)) --to;
      }
      break;
    }
    case kVkUp: to = lineAt(line - 1); break;
    case kVkDown: to = lineAt(line + 1); break;
    case VK_DELETE: ed.DeleteForward(); Changed(win); return;
    default: return;
  }
  ed.Select(shift ? ed.anchor : to, to);
  win.goalCaret = kept ? ed.caret : -1;
  ShowCaret(win);
  InvalidateRect(win.hwnd, nullptr, TRUE);
}

void Char(Window& win, WPARAM ch) {
  Editor& ed = win.ed;
  // Typed text comes one byte of UTF-8 a message: a character outside ASCII
  // goes in once its bytes are all there. A character left unfinished is
  // shown as the replacement character.
  std::string& part = win.typedBytes;
  if (ch >= 0x80 && ch <= 0xFF) {
    const auto b = static_cast<unsigned char>(ch);
    bool cut = false;
    if (b >= 0xC0 || part.empty()) {
      cut = !part.empty();
      if (cut) ed.InsertText(U"\uFFFD");
      part.assign(1, static_cast<char>(b));
    } else {
      part += static_cast<char>(b);
    }
    const auto lead = static_cast<unsigned char>(part[0]);
    const size_t need = platform::Utf8SequenceLength(lead);
    if (part.size() >= need) {
      ed.InsertText(richtext::FromUtf8(part));
      part.clear();
    } else if (!cut) {
      return;
    }
    Changed(win);
    return;
  }
  if (!part.empty()) {
    part.clear();
    ed.InsertText(U"\uFFFD");
    Changed(win);
  }
  switch (ch) {
    case 1: ed.Select(0, ed.doc.Length()); InvalidateRect(win.hwnd, nullptr, TRUE); return;
    case 3: Command(win, 629); return;
    case 22: Command(win, 630); return;
    case 24: Command(win, 628); return;
    case 25: Command(win, 639); return;
    case 26: Command(win, 638); return;
    case VK_BACK: ed.Backspace(); break;
    case VK_RETURN: ed.NewParagraph(); break;
    default:
      if (ch < 0x20 && ch != VK_TAB) return;
      if (ch > 0x10FFFF) return;
      {
        char32_t c = static_cast<char32_t>(ch);
        ed.InsertText(std::u32string_view(&c, 1));
      }
  }
  Changed(win);
}

// Whether a window may go. A stand-alone window with changes asks first,
// before anything is destroyed: Yes saves them (a file that cannot be
// written keeps the window), No throws them away, Cancel keeps the window.
bool MayClose(Window& win) {
  if (!win.standalone || !win.ed.modified) return true;
  std::string name = win.fileName.substr(win.fileName.find_last_of('/') + 1);
  if (name.empty()) name = "Untitled";
  const std::string question = "Save changes to " + name + "?";
  switch (MessageBoxA(win.hwnd, question.c_str(), "Report", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDCANCEL: return false;
    case IDYES: return Command(win, 640) != 0;
    default: win.ed.SetModified(false); return true;
  }
}

LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Window* win = static_cast<Window*>(GetPropA(hwnd, kProp));
  switch (msg) {
    case WM_NCCREATE: {
      auto* w = new Window;
      w->hwnd = hwnd;
      if (const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lp)) {
        w->vertical = (cs->style & WS_VSCROLL) != 0;
        w->horizontal = (cs->style & WS_HSCROLL) != 0;
      }
      SetPropA(hwnd, kProp, w);
      return TRUE;
    }
    case WM_NCDESTROY:
      RemovePropA(hwnd, kProp);
      delete win;
      return 0;
    case WM_COMMAND:
      if (win && lp == 0) return Command(*win, LOWORD(wp));
      break;
    case WM_CHAR:
      if (win) Char(*win, wp);
      return 0;
    case WM_KEYDOWN:
      if (win) Key(*win, static_cast<int>(wp));
      return 0;
    case WM_VSCROLL:
    case WM_MOUSEWHEEL: {
      if (!win) break;
      // Lines of 16 pixels, pages of the window's height, the thumb's position.
      RECT client{};
      GetClientRect(hwnd, &client);
      int y = win->scrollY;
      if (msg == WM_MOUSEWHEEL) {
        y -= static_cast<SHORT>(HIWORD(wp)) / 120 * 48;
      } else {
        switch (LOWORD(wp)) {
          case 0: y -= 16; break;                 // line up
          case 1: y += 16; break;                 // line down
          case 2: y -= client.bottom; break;      // page up
          case 3: y += client.bottom; break;      // page down
          case 4: {  // the thumb let go (or put back)
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_RANGE;
            // Past 16 bits the message cannot say where: the place the
            // dragged thumb took stays.
            if (!GetScrollInfo(hwnd, SB_VERT, &si) || si.nMax <= 0xFFFF) y = HIWORD(wp);
            break;
          }
          case 5: {  // the thumb dragged: its full place from the bar
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_TRACKPOS;
            y = GetScrollInfo(hwnd, SB_VERT, &si) ? si.nTrackPos : HIWORD(wp);
            break;
          }
          case 6: y = 0; break;                   // top
          case 7: y = PageTop(*win, win->ed.layout.PageCount()); break;  // bottom
          default: break;
        }
      }
      RtScrollTo(hwnd, std::min(y, win->vertical
                                       ? ScrollLimit(*win)
                                       : PageTop(*win, std::max(1, win->ed.layout.PageCount()))));
      return 0;
    }
    case WM_HSCROLL: {
      if (!win) break;
      // Across a page wider than the window: 16-pixel steps, the window's
      // width, the thumb's place.
      RECT client{};
      GetClientRect(hwnd, &client);
      int x = win->scrollX;
      switch (LOWORD(wp)) {
        case SB_LINELEFT: x -= 16; break;
        case SB_LINERIGHT: x += 16; break;
        case SB_PAGELEFT: x -= client.right; break;
        case SB_PAGERIGHT: x += client.right; break;
        case SB_THUMBPOSITION: x = HIWORD(wp); break;
        case SB_THUMBTRACK: {
          SCROLLINFO si{};
          si.cbSize = sizeof si;
          si.fMask = SIF_TRACKPOS;
          x = GetScrollInfo(hwnd, SB_HORZ, &si) ? si.nTrackPos : HIWORD(wp);
          break;
        }
        case SB_LEFT: x = 0; break;
        case SB_RIGHT: x = ScrollLimitX(*win); break;
        default: break;
      }
      win->scrollX = std::clamp(x, 0, ScrollLimitX(*win));
      UpdateScrollBar(*win);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_SIZE:
      if (win) {
        // A wider window may show the whole width again.
        win->scrollX = std::min(win->scrollX, ScrollLimitX(*win));
        UpdateScrollBar(*win);
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      if (!win) break;
      if (msg == WM_MOUSEMOVE && (!win->dragging || !(wp & MK_LBUTTON))) {
        win->dragging = false;  // the button was let go where we did not hear it
        return 0;
      }
      if (msg == WM_LBUTTONDOWN && OnRuler(*win, lp)) {
        // The ruler only shows the paragraph's indents and stops; the text
        // scrolled under it is not what the click meant.
        if (GetFocus() != hwnd) SetFocus(hwnd);
        return 0;
      }
      int page, tx, ty;
      ClientToPage(*win, static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp)), &page, &tx, &ty);
      size_t p, c;
      win->ed.layout.HitTest(win->ed.doc, page, tx, ty, &p, &c);
      long pos = win->ed.doc.PosOf(p, c);
      if (msg == WM_LBUTTONDOWN) {
        // A click puts the keys here, as in any edit field.
        if (GetFocus() != hwnd) SetFocus(hwnd);
        win->ed.Select(GetKeyState(VK_SHIFT) < 0 ? win->ed.anchor : pos, pos);
        // The drag holds the mouse until the button is let go, also outside.
        SetCapture(hwnd);
        win->dragging = true;
      } else if (win->dragging) {
        win->ed.Select(win->ed.anchor, pos);
        if (msg == WM_MOUSEMOVE) ShowCaret(*win);  // dragged past the edge: the pages follow
      }
      if (msg == WM_LBUTTONUP) {
        win->dragging = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_PAINT: {
      // The pages straight onto the window's surface, in window units: the
      // surface itself maps them to the display's pixels.
      PAINTSTRUCT ps{};
      BeginPaint(hwnd, &ps);
      cairo_surface_t* surface = platform::WindowSurface(hwnd);
      if (win && surface) {
        cairo_t* cr = cairo_create(surface);
        if (ps.rcPaint.right > ps.rcPaint.left && ps.rcPaint.bottom > ps.rcPaint.top) {
          cairo_rectangle(cr, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                          ps.rcPaint.bottom - ps.rcPaint.top);
          cairo_clip(cr);
        }
        RtPaint(hwnd, cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
      }
      EndPaint(hwnd, &ps);
      // Whatever changed the pages or the place asked for this painting.
      if (win) UpdateScrollBar(*win);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      if (!win) break;
      if (OnRuler(*win, lp)) return 0;
      // The word under the pointer, or the run of blanks or signs there.
      int page, tx, ty;
      ClientToPage(*win, static_cast<SHORT>(LOWORD(lp)), static_cast<SHORT>(HIWORD(lp)), &page, &tx, &ty);
      size_t p, c;
      win->ed.layout.HitTest(win->ed.doc, page, tx, ty, &p, &c);
      {
        // The character under the pointer, not the nearest place between two.
        int pg = 0, x = 0, y = 0;
        if (c > 0 && win->ed.layout.PointOf(win->ed.doc, p, c, &pg, &x, &y) && x > tx) --c;
      }
      const std::u32string& text = win->ed.doc.paras[p].text;
      auto kind = [&](size_t i) {
        const char32_t ch = text[i];
        if (ch == U' ' || ch == U'\t' || ch == 0xA0) return 0;
        return IsWordChar(ch) ? 1 : 2;
      };
      if (c >= text.size() && c > 0) --c;  // past the line's end: its last word
      if (c < text.size() && text[c] != richtext::kObjectMark && text[c] != richtext::kCellMark &&
          text[c] != richtext::kLineBreak) {
        const int k = kind(c);
        size_t a = c, b = c + 1;
        while (a > 0 && kind(a - 1) == k && text[a - 1] != richtext::kObjectMark && text[a - 1] != richtext::kCellMark &&
               text[a - 1] != richtext::kLineBreak)
          --a;
        while (b < text.size() && kind(b) == k && text[b] != richtext::kObjectMark && text[b] != richtext::kCellMark &&
               text[b] != richtext::kLineBreak)
          ++b;
        if (k == 1)
          while (b < text.size() && kind(b) == 0) ++b;  // and the blanks after it, as typing over a word expects
        win->ed.Select(win->ed.doc.PosOf(p, a), win->ed.doc.PosOf(p, b));
      } else {
        win->ed.Select(win->ed.doc.PosOf(p, c), win->ed.doc.PosOf(p, c + 1));
      }
      win->dragging = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (win) win->dragging = false;
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painting covers the whole window
    case WM_CLOSE:
      if (win && !MayClose(*win)) return 0;
      DestroyWindow(hwnd);
      return 0;
    case WM_QUERYENDSESSION:
      // The window stays until the session ends; the question comes now.
      return !win || MayClose(*win) ? TRUE : FALSE;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

richtext::Editor* RtEditorOf(HWND w) {
  Window* win = Get(w);
  return win ? &win->ed : nullptr;
}

BOOL RtRegisterClass() {
  WNDCLASSA wc{};
  if (GetClassInfoA(nullptr, kRtWindowClass, &wc)) return TRUE;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = WndProc;
  wc.lpszClassName = kRtWindowClass;
  return RegisterClassA(&wc) != 0;
}

HWND RtCreateEditorWindow(const RtCreateBlock* block) {
  if (!block || !RtRegisterClass()) return nullptr;
  std::string name(block->fileName, strnlen(block->fileName, sizeof block->fileName));
  HWND w = CreateWindowExA(0, kRtWindowClass, name.c_str(), block->style, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                           block->parent, nullptr, nullptr, nullptr);
  Window* win = Get(w);
  if (!win) return nullptr;
  win->standalone = true;
  win->fileName = name;
  richtext::CharFormat f;
  f.font.assign(block->fontName, strnlen(block->fontName, sizeof block->fontName));
  f.twips = std::clamp(block->fontSize, 1, 1638) * 20;
  std::string bytes;
  if (!name.empty() && !ReadFile(name, &bytes)) {
    DestroyWindow(w);
    return nullptr;
  }
  win->ed.doc.Clear(f);
  if (!bytes.empty()) win->ed.Load(bytes);
  win->saveFormat = richtext::LooksLikeRtf(bytes) || bytes.empty() ? richtext::kFormatRtf : richtext::kFormatText;
  return w;
}

BOOL RtInsertTextAt(HWND w, const char* text, long length, long line, int column, BOOL) {
  Window* win = Get(w);
  if (!win || !text) return FALSE;
  std::string_view t(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  if (line != -2) {
    long pos = Pos(*win, line, column);
    win->ed.Select(pos, pos);
  }
  InsertAny(*win, t);
  Changed(*win);
  return TRUE;
}

BOOL RtSetTextColor(HWND w, COLORREF color, BOOL) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->ed.ApplyChar([color](richtext::CharFormat& f) { f.color = color & 0xFFFFFF; });
  Changed(*win);
  return TRUE;
}

BOOL RtSetFontFace(HWND w, const char* face, int wholeText) {
  Window* win = Get(w);
  if (!win || !face || !*face) return FALSE;
  std::string name(face, strnlen(face, 64));
  int charset = win->faceCharset;
  if (wholeText == 1) {
    win->ed.ApplyDefaultFont(name);
  } else {
    win->ed.ApplyChar([&](richtext::CharFormat& f) {
      f.font = name;
      if (charset != 1) f.charset = charset;
    });
  }
  Changed(*win);
  return TRUE;
}

BOOL RtSetFontSize(HWND w, int size, BOOL) {
  Window* win = Get(w);
  if (!win || size == 0) return FALSE;
  int twips = size > 0 ? size * 20 : -size;
  if (twips < 20 || twips > 32760) return FALSE;
  win->ed.ApplyChar([twips](richtext::CharFormat& f) { f.twips = twips; });
  Changed(*win);
  return TRUE;
}

BOOL RtInsertText(HWND w, const char* text, BOOL) {
  Window* win = Get(w);
  if (!win || !text) return FALSE;
  InsertAny(*win, text);
  Changed(*win);
  return TRUE;
}

BOOL RtSelectRange(HWND w, long line1, int col1, long line2, int col2, BOOL) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->ed.Select(Pos(*win, line1, col1), Pos(*win, line2, col2));
  InvalidateRect(w, nullptr, TRUE);
  return TRUE;
}

BOOL RtSetCaret(HWND w, long line, int column, BOOL redraw) {
  Window* win = Get(w);
  if (!win) return FALSE;
  if (column != -1 && (line < 0 || static_cast<size_t>(line) >= win->ed.doc.paras.size())) return FALSE;
  long pos = Pos(*win, line, column);
  win->ed.Select(pos, pos);
  if (redraw) ShowCaret(*win);  // Go To shows the line it goes to
  InvalidateRect(w, nullptr, TRUE);
  return TRUE;
}

BOOL RtGetCaret(HWND w, long* line, int* column) {
  Window* win = Get(w);
  if (!win) return FALSE;
  LineCol(*win, win->ed.caret, line, column);
  return TRUE;
}

BOOL RtIndent(HWND w, int direction, BOOL) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->ed.ApplyPara([direction](richtext::ParaFormat& p) { p.left = direction ? p.left + 720 : std::max(0, p.left - 720); });
  Changed(*win);
  return TRUE;
}

BOOL RtSearchRestart(HWND w, int) { return Get(w) != nullptr; }

std::string RtGetBuffer(HWND w, long* length) {
  Window* win = Get(w);
  std::string out = win ? win->ed.Buffer() : std::string();
  if (length) *length = static_cast<long>(out.size());
  return out;
}

BOOL RtSetBuffer(HWND w, std::string buffer, long length, const char*, BOOL) {
  Window* win = Get(w);
  if (!win) return FALSE;
  if (length >= 0 && static_cast<size_t>(length) < buffer.size()) buffer.resize(static_cast<size_t>(length));
  win->ed.Load(buffer);
  win->ed.UpdateFields(Now());
  win->scrollY = 0;
  win->scrollX = 0;
  InvalidateRect(w, nullptr, TRUE);
  return TRUE;
}

BOOL RtGetInfo(HWND w, RtInfo* info) {
  Window* win = Get(w);
  if (!win || !info) return FALSE;
  Editor& ed = win->ed;
  ed.Relayout();
  *info = RtInfo();
  info->hasSelection = ed.HasSelection();
  long line;
  int col;
  LineCol(*win, ed.SelStart(), &line, &col);
  info->selStartLine = line;
  info->selStartColumn = col;
  info->lineCount = static_cast<LONG>(ed.doc.paras.size());
  size_t p, c;
  ed.doc.Locate(ed.caret, &p, &c);
  info->currentPage = ed.layout.PageOf(ed.doc, p, c) + 1;
  info->pageCount = static_cast<WORD>(std::min(ed.layout.PageCount(), 65535));
  return TRUE;
}

namespace {

// Every page into a PDF file: the port selected with ordinal 92 when it names
// one.
bool PrintToPdf(Window& win, const std::string& path) {
  Editor& ed = win.ed;
  const double pt = 1.0 / 20;  // PDF points per twip
  cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), ed.doc.page.paperW * pt, ed.doc.page.paperH * pt);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, pt, pt);
  for (int i = 0; i < ed.layout.PageCount(); ++i) {
    ed.layout.DrawPage(ed.doc, cr, i);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(s);
  bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  if (!ok) Message(win, "Print", ("Unable to write " + path + ".").c_str());
  return ok;
}

bool IsPdfPath(const std::string& path) {
  return path.size() >= 5 && path.compare(path.size() - 4, 4, ".pdf") == 0;
}

}  // namespace

BOOL RtPrint(HWND w, int) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->ed.UpdateFields(Now());
  win->ed.Relayout();
  if (IsPdfPath(win->printPort)) return PrintToPdf(*win, win->printPort) ? TRUE : FALSE;
  // The selected printer (the default one when none is).
  DEVMODEA mode = win->printMode;
  RtFillDeviceMode(w, &mode);
  const std::string device = win->printDevice.empty() ? std::string(kDefaultPrinterName) : win->printDevice;
  HDC dc = CreateDCA(nullptr, device.c_str(), nullptr, &mode);
  if (!dc) {
    Message(*win, "Print", "No printer is selected.");
    return FALSE;
  }
  DOCINFOA info{sizeof info, win->fileName.empty() ? "Report" : win->fileName.c_str(), nullptr, nullptr, 0};
  BOOL ok = StartDocA(dc, &info) > 0 && RtPrintToDc(w, dc, 1, 0x7FFF) && EndDoc(dc) > 0;
  if (!ok) {
    AbortDoc(dc);
    Message(*win, "Print", ("Unable to print to " + device + ".").c_str());
  }
  DeleteDC(dc);
  return ok;
}

BOOL RtPrintToDc(HWND w, HDC dc, int firstPage, int lastPage) {
  Window* win = Get(w);
  if (!win || !dc) return FALSE;
  Editor& ed = win->ed;
  ed.UpdateFields(Now());
  ed.Relayout();
  const int from = std::max(firstPage, 1) - 1, to = std::min(lastPage, ed.layout.PageCount()) - 1;
  if (from > to) return FALSE;
  // Device units per twip; the context's origin is the printable area's
  // corner, the pages' origin the paper's.
  const double sx = GetDeviceCaps(dc, LOGPIXELSX) / 1440.0, sy = GetDeviceCaps(dc, LOGPIXELSY) / 1440.0;
  const int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
  for (int i = from; i <= to; ++i) {
    if (StartPage(dc) <= 0) return FALSE;
    cairo_t* cr = platform::PrinterCairo(dc);
    if (!cr) return FALSE;
    cairo_save(cr);
    cairo_translate(cr, -offX, -offY);
    cairo_scale(cr, sx, sy);
    ed.layout.DrawPage(ed.doc, cr, i);
    cairo_restore(cr);
    if (EndPage(dc) <= 0) return FALSE;
  }
  return TRUE;
}

BOOL RtFillDeviceMode(HWND w, DEVMODEA* mode) {
  Window* win = Get(w);
  if (!win || !mode) return FALSE;
  const richtext::PageSetup& p = win->ed.doc.page;
  // Tenths of a millimetre, the paper as it stands upright.
  auto tenths = [](int twips) { return static_cast<short>(std::lround(twips * 254.0 / 1440.0)); };
  const int w1 = std::min(p.paperW, p.paperH), h1 = std::max(p.paperW, p.paperH);
  mode->dmSize = sizeof(DEVMODEA);
  mode->dmFields = (mode->dmFields & ~DM_PAPERSIZE) | DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH;
  mode->dmPaperSize = 0;
  mode->dmPaperWidth = tenths(w1);
  mode->dmPaperLength = tenths(h1);
  mode->dmOrientation = p.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  return TRUE;
}

BOOL RtSetModified(HWND w, BOOL modified) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->ed.SetModified(modified != 0);
  return TRUE;
}

BOOL RtSetSaveFormat(HWND w, int format) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->saveFormat = format == richtext::kFormatText || format == richtext::kFormatRtf ? format : richtext::kFormatDefault;
  return TRUE;
}

int RtCommandDisabled(HWND w, int command) {
  Window* win = Get(w);
  return win && Enabled(*win, command) ? 0 : 1;
}

int RtCommandChecked(HWND w, int command) {
  Window* win = Get(w);
  return win && Checked(*win, command) ? 8 : 0;
}

long RtPosOfLine(HWND w, long line, int column) {
  Window* win = Get(w);
  return win ? Pos(*win, line, column) : 0;
}

BOOL RtLineOfPos(HWND w, long position, long* line, int* column) {
  Window* win = Get(w);
  if (!win) return FALSE;
  LineCol(*win, position, line, column);
  return TRUE;
}

BOOL RtSetEditMode(HWND w, int mode) { return Store(w, &Window::editMode, mode); }

BOOL RtSearch(HWND w, const char* text, const char* replacement, UINT flags, long start, long* position, int) {
  Window* win = Get(w);
  if (!win || !text || !*text) return FALSE;
  Editor& ed = win->ed;
  std::u32string needle = richtext::FromUtf8(text);
  bool matchCase = flags & richtext::kFindMatchCase;
  long found = 0;
  if ((flags & 4) && replacement) {
    // Replace the match found at the start position.
    if (!ed.Find(needle, matchCase, false, start, &found) || found != start) return FALSE;
    ed.Select(found, found + static_cast<long>(needle.size()));
    InsertAny(*win, replacement);
    if (position) *position = found + static_cast<long>(needle.size());
    Changed(*win);
    return TRUE;
  }
  if (!ed.Find(needle, matchCase, flags & richtext::kFindBackwards, start, &found)) return FALSE;
  ed.Select(found, found + static_cast<long>(needle.size()));
  if (position) *position = found;
  ShowCaret(*win);  // the match is shown, wherever it is
  InvalidateRect(w, nullptr, TRUE);
  return TRUE;
}

BOOL RtSetMargins(HWND w, int left, int right, int top, int bottom, BOOL) {
  Window* win = Get(w);
  if (!win) return FALSE;
  richtext::PageSetup p = win->ed.doc.page;
  auto ok = [](int v) { return v >= 0 && v <= 31680; };
  if (!ok(left) || !ok(right) || !ok(top) || !ok(bottom) || left + right >= p.paperW - 720 || top + bottom >= p.paperH - 720)
    return FALSE;
  p.marginL = left;
  p.marginR = right;
  p.marginT = top;
  p.marginB = bottom;
  win->ed.SetPage(p);
  Changed(*win);
  return TRUE;
}

BOOL RtPrintPage(HWND w, cairo_t* cr, const RECT* rect, int page, int) {
  Window* win = Get(w);
  if (!win || !cr) return FALSE;
  Editor& ed = win->ed;
  ed.UpdateFields(Now());
  ed.Relayout();
  if (page < 0 || page >= ed.layout.PageCount()) return FALSE;
  cairo_save(cr);
  if (rect && rect->right > rect->left && rect->bottom > rect->top) {
    cairo_translate(cr, rect->left, rect->top);
    cairo_scale(cr, static_cast<double>(rect->right - rect->left) / ed.doc.page.paperW,
                static_cast<double>(rect->bottom - rect->top) / ed.doc.page.paperH);
  }
  ed.layout.DrawPage(ed.doc, cr, page);
  cairo_restore(cr);
  return TRUE;
}

BOOL RtSetCallback(HWND w, RtCallback callback) { return Store(w, &Window::callback, callback); }

BOOL RtSelectPrinter(HWND w, const char* device, const char* driver, const char* port, const void* deviceMode) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->printDevice = device ? device : "";
  win->printDriver = driver ? driver : "";
  win->printPort = port ? port : "";
  win->printMode = deviceMode ? *static_cast<const DEVMODEA*>(deviceMode) : DEVMODEA{};
  return TRUE;
}

BOOL RtRepaint(HWND w, int) { return Get(w) ? InvalidateRect(w, nullptr, TRUE) : FALSE; }

BOOL RtSetView(HWND w, void* view) { return Store(w, &Window::view, view); }

void* RtGetView(HWND w) {
  Window* win = Get(w);
  return win ? win->view : nullptr;
}

BOOL RtSetPrinting(HWND w, BOOL printing) { return Store(w, &Window::printing, printing != 0); }

int RtGetSelectionFont(HWND w) {
  Window* win = Get(w);
  return win ? static_cast<int>(win->ed.doc.Intern(win->ed.SelectionFormat())) : -1;
}

BOOL RtTabDialog(HWND, int, int, int, int) { return FALSE; }

BOOL RtSetOrientation(HWND w, int orientation, BOOL) {
  Window* win = Get(w);
  if (!win || (orientation != 1 && orientation != 2)) return FALSE;
  richtext::PageSetup p = win->ed.doc.page;
  bool landscape = orientation == 2;
  if (landscape != (p.paperW > p.paperH)) {
    std::swap(p.paperW, p.paperH);
  }
  p.landscape = landscape;
  win->ed.SetPage(p);
  Changed(*win);
  return TRUE;
}

int RtGetPageOrientation(HWND w, int) {
  Window* win = Get(w);
  return win && win->ed.doc.page.landscape ? 2 : 1;
}

UINT RtSetFlags(HWND w, UINT value, UINT mask) {
  Window* win = Get(w);
  if (!win) return 0;
  if (value) win->flags |= mask;
  else win->flags &= ~mask;
  if (mask & kMetricFlag) InvalidateRect(w, nullptr, TRUE);
  return win->flags;
}

const char* RtGetSelectedText(HWND w, long* size) {
  Window* win = Get(w);
  if (!win) {
    if (size) *size = 0;
    return nullptr;
  }
  std::u32string t = win->ed.doc.Text(win->ed.SelStart(), win->ed.SelEnd());
  win->selectedText.clear();
  for (char32_t c : t) richtext::AppendUtf8(win->selectedText, c == richtext::kCellMark ? U'\t' : c == richtext::kLineBreak ? U'\n' : c);
  if (size) *size = static_cast<long>(win->selectedText.size() + 1);  // with the terminator
  return win->selectedText.c_str();
}

BOOL RtPointOfLine(HWND w, int, long line, int column, int* x, int* y) {
  Window* win = Get(w);
  if (!win) return FALSE;
  Editor& ed = win->ed;
  ed.Relayout();
  size_t p, c;
  ed.doc.Locate(Pos(*win, line, column), &p, &c);
  int page, tx, ty;
  if (!ed.layout.PointOf(ed.doc, p, c, &page, &tx, &ty)) return FALSE;
  if (x) *x = kPageGap + static_cast<int>(tx * kScreenScale) - win->scrollX;
  if (y) *y = PageTop(*win, page) + static_cast<int>(ty * kScreenScale) - win->scrollY;
  return TRUE;
}

BOOL RtSetFaceCharset(HWND w, int charset) { return Store(w, &Window::faceCharset, charset); }

BOOL RtGetMargins(HWND w, int, int* left, int* right, int* top, int* bottom, int, int) {
  Window* win = Get(w);
  if (!win) return FALSE;
  const richtext::PageSetup& p = win->ed.doc.page;
  if (left) *left = p.marginL;
  if (right) *right = p.marginR;
  if (top) *top = p.marginT;
  if (bottom) *bottom = p.marginB;
  return TRUE;
}

BOOL RtFileName(HWND w, int mode, char* name) {
  Window* win = Get(w);
  if (!win || !name) return FALSE;
  if (mode == 0) {
    win->fileName.assign(name, strnlen(name, 259));
  } else {
    std::strncpy(name, win->fileName.c_str(), 259);
    name[259] = 0;
  }
  return TRUE;
}

BOOL RtIsModified(HWND w) {
  Window* win = Get(w);
  return win && win->ed.modified;
}

BOOL RtSaveCopy(HWND w, const char* path, int format) {
  Window* win = Get(w);
  if (!win || !path || !*path) return FALSE;
  return WriteFile(path, win->ed.Save(format)) ? TRUE : FALSE;
}

BOOL RtGetSelection(HWND w, long* line1, int* col1, long* line2, int* col2) {
  Window* win = Get(w);
  if (!win) return FALSE;
  LineCol(*win, win->ed.SelStart(), line1, col1);
  LineCol(*win, win->ed.SelEnd(), line2, col2);
  return win->ed.HasSelection();
}

BOOL RtBeforeDateRecorded(HWND w) { return Get(w) != nullptr; }

BOOL RtShowRuler(HWND w, BOOL show) {
  Window* win = Get(w);
  if (!win) return FALSE;
  win->ruler = show != 0;
  InvalidateRect(w, nullptr, TRUE);
  return TRUE;
}

BOOL RtIsRulerShown(HWND w) {
  Window* win = Get(w);
  return win && win->ruler;
}

UINT RtClipboardFormat(HWND) { return RegisterClipboardFormatA("Rich Text Format"); }

BOOL RtPasteFormat(HWND w, UINT format, int aspect, HANDLE) {
  Window* win = Get(w);
  if (!win || aspect != 1) return FALSE;
  if (format != CF_TEXT && format != RtClipboardFormat(w)) return FALSE;
  if (format == CF_TEXT) {
    if (!win->ed.PasteText()) return FALSE;  // one paragraph per line, whatever its line ends
  } else if (!win->ed.PasteRtf()) {
    return FALSE;
  }
  Changed(*win);
  return TRUE;
}

BOOL RtGetFontInfo(HWND w, int fontId, char* face, int* twips, int, int* charset, HDC, int, int, int) {
  Window* win = Get(w);
  if (!win || fontId < 0 || static_cast<size_t>(fontId) >= win->ed.doc.formats.size()) return FALSE;
  const richtext::CharFormat& f = win->ed.doc.formats[static_cast<size_t>(fontId)];
  if (face) {
    std::strncpy(face, f.font.c_str(), 31);
    face[31] = 0;
  }
  if (twips) *twips = f.twips;
  if (charset) *charset = f.charset;
  return TRUE;
}

int RtGetSaveFormat(HWND w) {
  Window* win = Get(w);
  return win ? win->saveFormat : richtext::kFormatDefault;
}

BOOL RtContextMenu(HWND, LPARAM, int) { return FALSE; }

BOOL RtInsertDateField(HWND w, int, const char* picture) {
  Window* win = Get(w);
  if (!win || !picture || !*picture) return FALSE;
  win->ed.InsertDateField(picture, Now());
  Changed(*win);
  return TRUE;
}

void RtScrollTo(HWND w, int y) {
  Window* win = Get(w);
  if (!win) return;
  win->scrollY = std::max(0, y);
  UpdateScrollBar(*win);
  InvalidateRect(w, nullptr, TRUE);
}

void RtPaint(HWND w, cairo_t* cr) {
  Window* win = Get(w);
  if (!win || !cr) return;
  Editor& ed = win->ed;
  ed.UpdateFields(Now());
  ed.Relayout();
  RECT client{};
  GetClientRect(w, &client);
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0.82, 0.82, 0.82);
  cairo_paint(cr);
  const richtext::PageSetup& pg = ed.doc.page;
  for (int i = 0; i < ed.layout.PageCount(); ++i) {
    int top = PageTop(*win, i) - win->scrollY;
    if (top > client.bottom && client.bottom > 0) break;
    if (top + pg.paperH * kScreenScale < 0) continue;
    cairo_save(cr);
    cairo_translate(cr, kPageGap - win->scrollX, top);
    cairo_scale(cr, kScreenScale, kScreenScale);
    ed.layout.DrawPage(ed.doc, cr, i);
    ed.layout.DrawSelection(ed.doc, cr, i, ed.SelStart(), ed.SelEnd());
    cairo_restore(cr);
  }
  // The caret.
  size_t p, c;
  ed.doc.Locate(ed.caret, &p, &c);
  int page, tx, ty;
  if (ed.layout.PointOf(ed.doc, p, c, &page, &tx, &ty)) {
    double x = kPageGap + tx * kScreenScale - win->scrollX;
    double y = PageTop(*win, page) - win->scrollY + ty * kScreenScale;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x + 0.5, y);
    const richtext::Paragraph& para = ed.doc.paras[p];
    int twips = ed.doc.Format(c > 0 ? para.FormatAt(c - 1) : para.FormatAt(c)).twips;
    cairo_line_to(cr, x + 0.5, y + twips * 1.2 * kScreenScale);
    cairo_stroke(cr);
  }
  if (win->ruler) {
    // The ruler: inches or centimetres, the paragraph's indents and tab stops.
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    const double width = std::max<double>(client.right, kPageGap * 2 + pg.paperW * kScreenScale);
    cairo_rectangle(cr, 0, 0, width, kRulerHeight);
    cairo_fill(cr);
    // An edge under the band: a line scrolled under the ruler shows as cut
    // there, not as specks among the marks.
    cairo_set_source_rgb(cr, 0.63, 0.63, 0.63);
    cairo_rectangle(cr, 0, kRulerHeight - 1, width, 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, 1);
    double unit = (win->flags & kMetricFlag) ? 1440 / 2.54 / 2 : 1440 / 8.0;  // half centimetres, eighth inches
    int major = (win->flags & kMetricFlag) ? 2 : 8;
    double origin = kPageGap + pg.marginL * kScreenScale - win->scrollX;
    for (int k = 0; k * unit <= pg.paperW - pg.marginL - pg.marginR; ++k) {
      double x = origin + k * unit * kScreenScale;
      cairo_move_to(cr, x + 0.5, kRulerHeight - 1 - (k % major == 0 ? 9 : 3));
      cairo_line_to(cr, x + 0.5, kRulerHeight - 1);  // standing on the edge line
    }
    cairo_stroke(cr);
    const richtext::ParaFormat& pf = ed.SelectionPara();
    for (const richtext::TabStop& t : pf.tabs) {
      double x = origin + t.pos * kScreenScale;
      cairo_move_to(cr, x, 4);
      cairo_line_to(cr, x, 10);
      cairo_line_to(cr, x + (t.kind == richtext::TabKind::Right ? -4 : 4), 10);
    }
    // The indent marks stand inside the band, clear of its edge line: the
    // first line's hangs from the top, the left indent's rests on the row
    // above the edge. Their outlines run along the middles of whole pixels.
    const double li = std::floor(origin + pf.left * kScreenScale) + 0.5;
    const double fi = std::floor(origin + (pf.left + pf.first) * kScreenScale) + 0.5;
    const double top = 0.5, base = kRulerHeight - 1.5;
    cairo_stroke(cr);  // the tab stops
    cairo_move_to(cr, fi - 4, top);
    cairo_line_to(cr, fi + 4, top);
    cairo_line_to(cr, fi, top + 5);
    cairo_close_path(cr);
    cairo_move_to(cr, li - 4, base);
    cairo_line_to(cr, li + 4, base);
    cairo_line_to(cr, li, base - 5);
    cairo_close_path(cr);
    // Filled with the band's grey, they hide the scale's marks under them.
    cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

BOOL RtFindText(HWND w, const char* text, BOOL matchCase, int* direction) {
  Window* win = Get(w);
  if (!win || !text || !direction) return FALSE;
  UINT flags = richtext::kFindSearch | (matchCase ? richtext::kFindMatchCase : 0);
  long start = 0;
  if (*direction == 1) {
    flags |= richtext::kFindBackwards;
    start = win->ed.SelStart() - 1;
  } else if (*direction == 2) {
    start = win->ed.SelEnd();
  }
  long pos = 0;
  BOOL found = RtSearch(w, text, nullptr, flags, start, &pos, 0);
  if (found && *direction == 0) *direction = 2;
  return found;
}

BOOL RtReplaceText(HWND w, const char* text, const char* replacement, BOOL matchCase, int scope,
                   int (*confirm)(void*), void* context) {
  Window* win = Get(w);
  if (!win || !text || !*text || !replacement) return FALSE;
  Editor& ed = win->ed;
  // Every replacement of one call is one step to undo.
  Editor::UndoGroup group(&ed);
  if (scope == 0) ed.Select(0, ed.doc.Length());
  const std::u32string needle = richtext::FromUtf8(text);
  const long length = static_cast<long>(needle.size());
  long rangeStart = ed.SelStart(), rangeEnd = ed.SelEnd();
  long last = rangeStart, s = 0;
  BOOL any = FALSE;
  bool replaced = false;
  // The text is laid out and shown once at the end, not after every match;
  // a match is shown only when the user is asked about it.
  bool found = ed.Find(needle, matchCase != FALSE, false, rangeStart, &s);
  while (found) {
    long e = s + length;
    if (s >= rangeEnd || e > rangeEnd) break;
    any = TRUE;
    ed.Select(s, e);
    int answer = IDYES;
    if (confirm) {
      ShowCaret(*win);
      InvalidateRect(w, nullptr, TRUE);
      answer = confirm(context);
    }
    if (answer == IDCANCEL) {
      if (replaced) Changed(*win);
      return TRUE;
    }
    long next;
    if (answer == IDYES) {
      // The search goes on after the match, and the range grows or shrinks,
      // by what the text did: a CR LF in the replacement is one paragraph
      // mark, a rich-text replacement as long as its text, and a line end
      // beside a table row stays.
      const long before = ed.doc.Length();
      InsertAny(*win, replacement);
      replaced = true;
      const long grown = ed.doc.Length() - before;
      next = e + grown;
      rangeEnd += grown;
    } else {
      next = e - 1;
      if (next <= s) next = s + 1;
    }
    last = next;
    found = ed.Find(needle, matchCase != FALSE, false, next, &s);
  }
  RtSetCaret(w, last, -1, TRUE);
  if (replaced) Notify(*win);
  return any;
}
