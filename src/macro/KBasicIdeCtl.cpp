#include "macro/KBasicIdeCtl.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>
#include <vector>

#include "engines/basic/highlight.h"
#include "macro/KMacroDialogs.h"
#include "macro/MacroRun.h"
#include "platform/controls/paint.h"
#include "platform/core/winbase.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

constexpr int kFindWhat = 1152, kMatchCase = 1041;
constexpr char kCtlProp[] = "KBasicIdeCtl";

// The colour properties.
constexpr DISPID kReservedColor = 2, kExtensionColor = 3, kBuiltinColor = 4, kCommentColor = 5, kErrorColor = 6,
                 kBreakColor = 79, kExecColor = 80;
constexpr UINT IDD_MACRO_FIND = 330, IDD_MACRO_WATCH = 331;
constexpr int kWatchExpression = 1153, kWatchValue = 1154;
constexpr WPARAM kCtrlY = 0x19, kCtrlZ = 0x1A;

// The messages after which the edit shows its changes before the next one.
bool DrawnAtOnce(UINT msg) {
  switch (msg) {
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_SETTEXT:  // undo and redo
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case EM_REPLACESEL:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
      return true;
    default:
      return false;
  }
}

// The line (from 0) of a text offset: the line breaks (CR LF) before it.
size_t LineOf(const std::string& text, size_t at) {
  size_t line = 0;
  for (size_t i = 1; i < at && i < text.size(); ++i)
    if (text[i] == '\n' && text[i - 1] == '\r') ++line;
  return line;
}

size_t LineCount(const std::string& text) { return LineOf(text, text.size()) + 1; }

// The lines a change of the text touched, from 0: first to last of the new
// text; toEnd when lines came or went, so every line below moved.
struct ChangedLines {
  size_t first = 0, last = 0, lastBefore = 0;
  bool toEnd = false;
};

ChangedLines LinesChanged(const std::string& was, const std::string& now) {
  const size_t shorter = std::min(was.size(), now.size());
  size_t prefix = 0;
  while (prefix < shorter && was[prefix] == now[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < shorter - prefix && was[was.size() - 1 - suffix] == now[now.size() - 1 - suffix]) ++suffix;
  ChangedLines c;
  c.first = LineOf(now, prefix);
  c.last = LineOf(now, now.size() - suffix);
  c.lastBefore = LineOf(was, was.size() - suffix);
  c.toEnd = LineCount(was) != LineCount(now);
  return c;
}

// The breakpoints (lines from 1) after the text changed from `was` to `now`:
// lines below the change move with it, a line whose beginning is kept stays,
// and a line that was taken out (its start and its line break inside the
// change) loses its breakpoint.
std::set<int> MovedBreakpoints(const std::set<int>& lines, const std::string& was, const std::string& now) {
  const std::vector<int> moved = basic::MovedLines(was, now);
  std::set<int> out;
  for (int line : lines)
    if (line > 0 && static_cast<size_t>(line) <= moved.size() && moved[line - 1] > 0) out.insert(moved[line - 1]);
  return out;
}

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool SameFailure(const basic::BasicFailure& a, const basic::BasicFailure& b) {
  return a.number == b.number && a.syntax == b.syntax && a.text == b.text && a.line == b.line && a.column == b.column;
}

}  // namespace

// A character typed: Backspace takes out, a printable character or a tab
// puts in; a line break and control characters are changes of their own.
KBasicIdeCtl::Typing KBasicIdeCtl::TypingOf(WPARAM c) {
  if (c == 0x08) return Typing::kErase;
  if (c == '\t' || (c >= 0x20 && c != 0x7F)) return Typing::kInsert;
  return Typing::kNone;
}

KBasicIdeCtl::KBasicIdeCtl() { engine_.SetEvents(this); }

KBasicIdeCtl::~KBasicIdeCtl() {
  if (find_) {
    KMacroFindDlg* find = std::exchange(find_, nullptr);
    find->onFindNext = nullptr;
    find->onGone = nullptr;
    find->DestroyWindow();
  }
  Attach(nullptr);
  if (font_) ::DeleteObject(font_);
}

void KBasicIdeCtl::Attach(HWND edit) {
  if (edit_ && editProc_ && ::IsWindow(edit_)) {
    ::SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editProc_));
    ::RemovePropA(edit_, kCtlProp);
  }
  editProc_ = nullptr;
  edit_ = edit;
  if (!edit_) return;
  ::SetPropA(edit_, kCtlProp, this);
  editProc_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KBasicIdeCtl::EditProc)));
  SetEditText(text_);
}

LRESULT KBasicIdeCtl::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<KBasicIdeCtl*>(::GetPropA(hwnd, kCtlProp));
  if (!self || !self->editProc_) return ::DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd, &ps);
    RECT client;
    ::GetClientRect(hwnd, &client);
    self->Paint(dc, client, ps.rcPaint);
    ::EndPaint(hwnd, &ps);
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    WNDPROC own = self->editProc_;
    self->Attach(nullptr);
    return ::CallWindowProcA(own, hwnd, msg, wParam, lParam);
  }
  // Ctrl+Z and Ctrl+Y, and the edit's own undo, step through this
  // control's undo, which keeps many steps (the edit keeps one).
  if ((msg == WM_CHAR && (wParam == kCtrlZ || wParam == kCtrlY)) || msg == WM_UNDO || msg == EM_UNDO) {
    const BOOL done = self->RunCommand(msg == WM_CHAR && wParam == kCtrlY ? kRedo : kUndo);
    if (::IsWindow(hwnd) && ::IsWindowVisible(hwnd)) ::UpdateWindow(hwnd);
    return msg == WM_CHAR ? 0 : done;
  }
  // The selection and caret are drawn here: a move of either repaints.
  DWORD a0 = 0, b0 = 0, a1 = 0, b1 = 0;
  ::CallWindowProcA(self->editProc_, hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a0), reinterpret_cast<LPARAM>(&b0));
  // What a key or the mouse changes is repainted alone (the edit itself
  // repaints all of it): the view before the message, to compare.
  const bool narrow = DrawnAtOnce(msg) && msg != WM_SETTEXT && ::IsWindowVisible(hwnd);
  View before;
  if (narrow) before = self->ViewNow(a0, b0);
  // What the message is, for the undo steps of the change it may make.
  const Typing outerTyping = self->typing_;
  const DWORD outerSel[2] = {self->selBefore_[0], self->selBefore_[1]};
  self->typing_ = msg == WM_CHAR ? TypingOf(wParam) : Typing::kNone;
  self->selBefore_[0] = a0, self->selBefore_[1] = b0;
  const LRESULT result = ::CallWindowProcA(self->editProc_, hwnd, msg, wParam, lParam);
  if (!::IsWindow(hwnd) || ::GetPropA(hwnd, kCtlProp) != self || !self->editProc_) return result;
  self->typing_ = outerTyping;
  self->selBefore_[0] = outerSel[0], self->selBefore_[1] = outerSel[1];
  ::CallWindowProcA(self->editProc_, hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&a1), reinterpret_cast<LPARAM>(&b1));
  if (narrow && !before.pending) {
    self->InvalidateChanged(before, self->ViewNow(a1, b1));
  } else if (a0 != a1 || b0 != b1 || msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
    ::InvalidateRect(hwnd, nullptr, FALSE);
  }
  // WM_PAINT waits until no input is queued: while keys come faster than
  // they are taken (or a key is held down), the caret, which the display
  // draws, would run ahead of a text not drawn yet. What a key, the mouse, an
  // edit or a scroll changed is drawn at once.
  if (DrawnAtOnce(msg) && ::IsWindowVisible(hwnd)) ::UpdateWindow(hwnd);
  return result;
}

void KBasicIdeCtl::PutColor(DISPID which, DWORD rgb) {
  engine_.PutColor(which, rgb);
  if (edit_) ::InvalidateRect(edit_, nullptr, TRUE);
}

KBasicIdeCtl::View KBasicIdeCtl::ViewNow(DWORD selA, DWORD selB) const {
  View v;
  v.text = GetText();
  v.selA = std::min(selA, selB), v.selB = std::max(selA, selB);
  v.firstLine = ::SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0);
  v.scrollX = (::GetWindowLongA(edit_, GWL_STYLE) & WS_HSCROLL) ? ::GetScrollPos(edit_, SB_HORZ) : 0;
  RECT update{};
  v.pending = ::GetUpdateRect(edit_, &update, FALSE) != FALSE;
  return v;
}

void KBasicIdeCtl::InvalidateChanged(const View& was, const View& now) {
  if (was.firstLine != now.firstLine || was.scrollX != now.scrollX) {
    ::InvalidateRect(edit_, nullptr, FALSE);  // scrolled: every line moved
    return;
  }
  // The edit asked for all of itself when its text changed; only the lines
  // the change or the selection touched are drawn again.
  ::ValidateRect(edit_, nullptr);
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t first = kNone, last = 0;
  bool toEnd = false;
  auto add = [&](size_t a, size_t b) {
    first = std::min(first, a);
    last = std::max(last, b);
  };
  if (was.text != now.text) {
    const ChangedLines c = LinesChanged(was.text, now.text);
    add(c.first, std::max(c.last, c.lastBefore));
    toEnd = c.toEnd;
  }
  if (was.selA != was.selB) add(LineOf(was.text, was.selA), LineOf(was.text, was.selB));
  if (now.selA != now.selB) add(LineOf(now.text, now.selA), LineOf(now.text, now.selB));
  if (first == kNone) return;
  RECT client{};
  ::GetClientRect(edit_, &client);
  const platform::controls::EditLayout layout = platform::controls::LayoutEdit(edit_, std::string());
  const long long shown = static_cast<long long>(now.firstLine);
  const long long top = layout.inner.top + (static_cast<long long>(first) - shown) * layout.lineHeight;
  const long long bottom =
      toEnd ? client.bottom : layout.inner.top + (static_cast<long long>(last) + 1 - shown) * layout.lineHeight;
  RECT band{client.left, static_cast<LONG>(std::clamp<long long>(top, client.top, client.bottom)), client.right,
            static_cast<LONG>(std::clamp<long long>(bottom, client.top, client.bottom))};
  if (band.bottom > band.top) ::InvalidateRect(edit_, &band, FALSE);
}

void KBasicIdeCtl::Paint(HDC dc, const RECT& client, const RECT& update) {
  // The text lies where the edit window lays it out (its rows, its scrolling,
  // its font), so that its caret, its clicks and what is drawn here agree;
  // only the colours are this control's. The caret is the edit's own.
  const bool readOnly = (::GetWindowLongA(edit_, GWL_STYLE) & ES_READONLY) != 0;
  ::FillRect(dc, &update, ::GetSysColorBrush(readOnly ? COLOR_BTNFACE : COLOR_WINDOW));
  const std::string all = GetText();
  const size_t firstRow = static_cast<size_t>(std::max<LRESULT>(0, ::SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0)));
  const int scrollX = (::GetWindowLongA(edit_, GWL_STYLE) & WS_HSCROLL) ? ::GetScrollPos(edit_, SB_HORZ) : 0;
  const platform::controls::EditLayout layout = platform::controls::LayoutEdit(edit_, all, firstRow, scrollX);
  HGDIOBJ oldFont = ::SelectObject(dc, platform::controls::EditFont(edit_));
  HRGN clip = ::CreateRectRgn(layout.inner.left, layout.inner.top, layout.inner.right, layout.inner.bottom);
  ::SelectClipRgn(dc, clip);
  ::SetBkMode(dc, TRANSPARENT);
  const COLORREF text = ::GetSysColor(COLOR_WINDOWTEXT);
  const basic::BasicFailure& failure = engine_.LastError();
  // The line of the last syntax or run-time error.
  const bool marked = (failure.syntax || failure.number != 0) && !(errorEdited_ && SameFailure(failure, editedError_));
  const int errorLine = marked ? failure.line : 0;
  const int execLine = engine_.ExecutionLine();
  const std::set<int>& breaks = engine_.Breakpoints();
  DWORD selA = 0, selB = 0;
  ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&selA), reinterpret_cast<LPARAM>(&selB));
  if (selA > selB) std::swap(selA, selB);
  for (size_t row = firstRow; row < layout.rows.size(); ++row) {
    const int y = layout.top + static_cast<int>(row) * layout.lineHeight;
    if (y >= client.bottom || y >= update.bottom) break;
    if (y + layout.lineHeight <= update.top) continue;  // not to be drawn again
    const int line = static_cast<int>(row) + 1;  // one row a line: the text scrolls sideways
    const size_t lineStart = layout.rows[row].start, lineEnd = layout.rows[row].end;
    // Where an offset of the line lies, measured with the font selected (as
    // the edit measures its caret, tabs reaching the next stop).
    auto xOf = [&](size_t offset) {
      return layout.left + platform::controls::EditRowWidth(edit_, dc, all, lineStart, offset);
    };
    // The line's marks: the execution point over a breakpoint over an error.
    COLORREF back = CLR_INVALID, fore = CLR_INVALID;
    if (line == execLine) back = engine_.GetColor(kExecColor);
    else if (breaks.count(line)) back = engine_.GetColor(kBreakColor), fore = RGB(255, 255, 255);
    else if (line == errorLine) fore = engine_.GetColor(kErrorColor);
    if (back != CLR_INVALID) {
      RECT band{client.left, y, client.right, y + layout.lineHeight};
      HBRUSH brush = ::CreateSolidBrush(back);
      ::FillRect(dc, &band, brush);
      ::DeleteObject(brush);
    }
    // The selection under the text (the line end too when it goes on).
    if (selA < selB && selA <= lineEnd && selB > lineStart) {
      const bool toNext = selB > lineEnd;
      RECT sel{xOf(std::max<size_t>(selA, lineStart)), y, xOf(std::min<size_t>(selB, lineEnd)) + (toNext ? 4 : 0),
               y + layout.lineHeight};
      ::FillRect(dc, &sel, ::GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    auto colorOf = [&](basic::WordKind kind) {
      switch (kind) {
        case basic::WordKind::Reserved: return engine_.GetColor(kReservedColor);
        case basic::WordKind::Builtin: return engine_.GetColor(kBuiltinColor);
        case basic::WordKind::Comment: return engine_.GetColor(kCommentColor);
        case basic::WordKind::Extension: return engine_.GetColor(kExtensionColor);
      }
      return text;
    };
    const std::string shown = all.substr(lineStart, lineEnd - lineStart);
    std::string words = shown;  // a tab parts words as a space does
    std::replace(words.begin(), words.end(), '\t', ' ');
    const auto spans = basic::HighlightLine(words, [this](const std::string& name) { return engine_.IsHostName(name); });
    auto draw = [&](size_t from, size_t to, COLORREF color) {
      if (to <= from) return;
      ::SetTextColor(dc, fore != CLR_INVALID ? fore : color);
      // Each piece between tabs where the edit puts it.
      for (size_t piece = from; piece < to;) {
        const size_t end = std::min(shown.find('\t', piece), to);
        if (end > piece) ::TextOutA(dc, xOf(lineStart + piece), y, shown.data() + piece, static_cast<int>(end - piece));
        piece = end + 1;
      }
    };
    size_t at = 0;
    for (const basic::WordSpan& span : spans) {
      draw(at, span.start, text);
      draw(span.start, span.start + span.length, colorOf(span.kind));
      at = span.start + span.length;
    }
    draw(at, shown.size(), text);
  }
  ::SelectClipRgn(dc, nullptr);
  ::DeleteObject(clip);
  ::SelectObject(dc, oldFont);
}

std::string KBasicIdeCtl::GetText() const {
  if (!edit_) return text_;
  const int n = ::GetWindowTextLengthA(edit_);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(edit_, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

void KBasicIdeCtl::SetEditText(const std::string& given) {
  // The edit breaks lines at CR LF only: a text from another program that
  // ends its lines with LF (or CR) alone gets CR LF, else its lines run into
  // one row.
  std::string text;
  text.reserve(given.size());
  for (size_t i = 0; i < given.size(); ++i) {
    const char c = given[i];
    if (c == '\r' && i + 1 < given.size() && given[i + 1] == '\n') {
      text += "\r\n";
      ++i;
    } else if (c == '\r' || c == '\n') {
      text += "\r\n";
    } else {
      text += c;
    }
  }
  MoveBreakpoints(text_, text);
  text_ = text;
  if (!edit_) return;
  settingText_ = true;
  ::SetWindowTextA(edit_, text.c_str());
  settingText_ = false;
}

void KBasicIdeCtl::PutText(const std::string& text) {
  SetEditText(text);
  undo_.clear();
  redo_.clear();
  run_ = Typing::kNone;
  modified_ = false;
}

KBasicIdeCtl::Snapshot KBasicIdeCtl::Current() const {
  Snapshot s{GetText()};
  if (edit_) ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&s.selStart), reinterpret_cast<LPARAM>(&s.selEnd));
  return s;
}

void KBasicIdeCtl::Restore(const Snapshot& s) {
  SetEditText(s.text);
  if (!edit_) return;
  ::SendMessageA(edit_, EM_SETSEL, s.selStart, s.selEnd);
  ::SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
  // Drawn at once, as a change typed is.
  if (::IsWindowVisible(edit_)) ::UpdateWindow(edit_);
}

void KBasicIdeCtl::PutReadOnly(BOOL flag) {
  engine_.PutReadOnly(flag);
  if (edit_) ::SendMessageA(edit_, EM_SETREADONLY, flag, 0);
}

void KBasicIdeCtl::PutFont(const basic::BasicFont& font) {
  engine_.PutFont(font);
  if (!edit_) return;
  LOGFONTA lf{};
  const double points = static_cast<double>(font.size.int64) / 10000.0;
  lf.lfHeight = -static_cast<LONG>(points * 96.0 / 72.0 + 0.5);
  lstrcpynA(lf.lfFaceName, font.name.empty() ? "Courier New" : font.name.c_str(), LF_FACESIZE);
  HFONT made = ::CreateFontIndirectA(&lf);
  ::SendMessageA(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (font_) ::DeleteObject(font_);
  font_ = made;
}

void KBasicIdeCtl::OnEdited() {
  if (settingText_) return;
  const Snapshot now = Current();
  if (now.text == text_) return;
  // Typing on where the last change of the same kind left the caret adds to
  // that step; anything else is a step of its own.
  const bool continues = typing_ != Typing::kNone && typing_ == run_ && !undo_.empty() &&
                         selBefore_[0] == runCaret_ && selBefore_[1] == runCaret_;
  if (!continues) {
    undo_.push_back(Snapshot{text_, selBefore_[0], selBefore_[1]});
    if (undo_.size() > kMaxUndo) undo_.erase(undo_.begin());
  }
  const basic::BasicFailure& failure = engine_.LastError();
  if ((failure.syntax || failure.number != 0) && failure.line > 0) {
    const ChangedLines c = LinesChanged(text_, now.text);
    const size_t line = static_cast<size_t>(failure.line - 1);
    if (line >= c.first && line <= c.lastBefore) editedError_ = failure, errorEdited_ = true;
  }
  run_ = typing_;
  runCaret_ = now.selEnd;
  redo_.clear();
  MoveBreakpoints(text_, now.text);
  text_ = now.text;
  modified_ = true;
  basic::BasicEvent e;
  e.id = basic::event::kTextChanged;
  if (onEvent) onEvent(e);
}

void KBasicIdeCtl::MoveBreakpoints(const std::string& was, const std::string& now) {
  if (was == now) return;
  // A paused (or running) macro goes on over the text it started with: the
  // engine follows the edit, so that the execution point, the breakpoints
  // the run stops at and the line it runs to stay on their statements.
  if (engine_.IsPaused() || engine_.IsRunning()) engine_.PutText(0, now);
  if (engine_.Breakpoints().empty()) return;
  engine_.SetBreakpoints(MovedBreakpoints(engine_.Breakpoints(), was, now));
}

int KBasicIdeCtl::CaretLine() const {
  if (!edit_) return 0;
  DWORD start = 0, end = 0;
  ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(::SendMessageA(edit_, EM_LINEFROMCHAR, end, 0)) + 1;
}

BOOL KBasicIdeCtl::CanRunCommand(int c) const {
  const bool readOnly = edit_ && (::GetWindowLongA(edit_, GWL_STYLE) & ES_READONLY);
  const bool busy = engine_.IsRunning() || engine_.IsPaused();
  switch (c) {
    case kUndo: return !undo_.empty() && !readOnly && !busy;
    case kRedo: return !redo_.empty() && !readOnly && !busy;
    case kCut:
    case kCopy: {
      if (!edit_) return FALSE;
      DWORD a = 0, b = 0;
      ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
      return a != b && (c == kCopy || (!readOnly && !busy));
    }
    case kPaste: return edit_ && !readOnly && !busy && ::IsClipboardFormatAvailable(CF_TEXT);
    case kSelectAll:
    case kFind:
    case basic::command::kPrint: return edit_ != nullptr;
    case kObjectBrowser:
    case kUserDialog:
    case kReferences:
    case basic::command::kPageSetup: return FALSE;
    default: return engine_.CanRunCommand(c);
  }
}

BOOL KBasicIdeCtl::RunCommand(int c) {
  switch (c) {
    case kUndo:
    case kRedo: {
      if (!CanRunCommand(c)) return FALSE;
      auto& from = c == kUndo ? undo_ : redo_;
      auto& to = c == kUndo ? redo_ : undo_;
      to.push_back(Current());
      const Snapshot back = from.back();
      from.pop_back();
      Restore(back);
      run_ = Typing::kNone;
      modified_ = true;
      basic::BasicEvent e;
      e.id = basic::event::kTextChanged;
      if (onEvent) onEvent(e);
      return TRUE;
    }
    case kCut:
    case kCopy:
    case kPaste:
      if (!CanRunCommand(c)) return FALSE;
      ::SendMessageA(edit_, c == kCut ? WM_CUT : c == kCopy ? WM_COPY : WM_PASTE, 0, 0);
      return TRUE;
    case kSelectAll:
      if (!edit_) return FALSE;
      ::SendMessageA(edit_, EM_SETSEL, 0, -1);
      return TRUE;
    case kFind:
      if (!edit_) return FALSE;
      Find();
      return TRUE;
    case basic::command::kPrint:
      if (onPrint) onPrint();
      return onPrint ? TRUE : FALSE;
    case kObjectBrowser:
    case kUserDialog:
    case kReferences:
    case basic::command::kPageSetup:
      return FALSE;
    case basic::command::kQuickWatch:
      return QuickWatch();
    default:
      break;
  }
  // The engine's commands run the text as it stands in the window.
  if (!engine_.IsPaused() && !engine_.IsRunning()) {
    const bool keep = modified_;
    engine_.PutText(0, GetText());
    modified_ = keep;
  }
  engine_.SetCursorLine(CaretLine());
  // A Stop reaches a call the run waits in too; a run that starts, or has
  // ended, has none pending.
  const bool running = engine_.IsRunning() && !engine_.IsPaused();
  if (c == basic::command::kStop && running) SetMacroStopRequested(true);
  if (c != basic::command::kStop && !running) SetMacroStopRequested(false);
  const BOOL done = engine_.RunCommand(c);
  if (!engine_.IsRunning()) SetMacroStopRequested(false);
  // Breakpoints, the execution point and errors show in the text.
  if (edit_ && ::IsWindow(edit_)) ::InvalidateRect(edit_, nullptr, FALSE);
  return done;
}

void KBasicIdeCtl::OnEvent(basic::BasicEvent& e) {
  // An error a run found shows its line again, edited before or not.
  if (e.id == basic::event::kRuntimeError ||
      (e.id == basic::event::kQuery && e.code == basic::event::kSyntaxErrorCode))
    errorEdited_ = false;
  if (e.id == basic::event::kQuickWatch) watchText_ = e.text;
  if (e.id == basic::event::kStepped || e.id == basic::event::kBreakpoint || e.id == basic::event::kPausedByUser)
    ShowExecutionLine();
  if (edit_ && e.id != basic::event::kYield && e.id != basic::event::kStatus && ::IsWindow(edit_))
    ::InvalidateRect(edit_, nullptr, FALSE);
  if (onEvent) onEvent(e);
}

void KBasicIdeCtl::ShowExecutionLine() {
  const int line = engine_.ExecutionLine();
  if (!edit_ || !::IsWindow(edit_) || line <= 0) return;
  RECT client{};
  ::GetClientRect(edit_, &client);
  const platform::controls::EditLayout layout = platform::controls::LayoutEdit(edit_, std::string());
  const long long rows = std::max<long long>(1, (client.bottom - layout.inner.top) / std::max(1, layout.lineHeight));
  const long long first = ::SendMessageA(edit_, EM_GETFIRSTVISIBLELINE, 0, 0);
  const long long row = line - 1;  // one row a line: the text scrolls sideways
  if (row >= first && row < first + rows) return;
  // Out of sight: the line comes a third of the way down the window.
  const long long top = std::max<long long>(0, row - rows / 3);
  ::SendMessageA(edit_, EM_LINESCROLL, 0, static_cast<LPARAM>(top - first));
}

BOOL KBasicIdeCtl::FindNext(const std::string& what, bool matchCase) {
  findText_ = what;
  findCase_ = matchCase;
  if (what.empty() || !edit_) return FALSE;
  const std::string text = matchCase ? GetText() : Lower(GetText());
  const std::string needle = matchCase ? what : Lower(what);
  DWORD a = 0, b = 0;
  ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  size_t at = text.find(needle, b);
  if (at == std::string::npos) at = text.find(needle);
  if (at == std::string::npos) return FALSE;
  ::SendMessageA(edit_, EM_SETSEL, at, at + needle.size());
  ::SendMessageA(edit_, EM_SCROLLCARET, 0, 0);
  return TRUE;
}

void KBasicIdeCtl::ShowNotFound(const std::string& what) {
  const std::string text = "Cannot find \"" + what + "\".";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONINFORMATION);
}

void KBasicIdeCtl::Find() {
  if (find_) {
    ::ShowWindow(find_->m_hWnd, SW_SHOW);
    ::SetActiveWindow(find_->m_hWnd);
    ::SetFocus(::GetDlgItem(find_->m_hWnd, kFindWhat));
    return;
  }
  auto* dlg = new KMacroFindDlg(nullptr);
  dlg->m_strFind = findText_;
  dlg->m_bMatchCase = findCase_;
  dlg->onFindNext = [this](KMacroFindDlg& d) {
    if (!FindNext(d.m_strFind, d.m_bMatchCase)) ShowNotFound(d.m_strFind);
  };
  dlg->onGone = [this] { find_ = nullptr; };
  if (!dlg->Create(IDD_MACRO_FIND, nullptr)) {
    delete dlg;
    return;
  }
  find_ = dlg;
  dlg->ShowWindow(SW_SHOW);
}

void KBasicIdeCtl::FindAgain() {
  if (!edit_) return;
  if (findText_.empty()) {
    Find();
    return;
  }
  if (!FindNext(findText_, findCase_)) ShowNotFound(findText_);
}

HWND KBasicIdeCtl::FindDialog() const { return find_ ? find_->m_hWnd : nullptr; }

std::string KBasicIdeCtl::WatchExpression() const {
  if (!edit_) return {};
  const std::string text = GetText();
  DWORD a = 0, b = 0;
  ::SendMessageA(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  if (a > b) std::swap(a, b);
  b = std::min<DWORD>(b, static_cast<DWORD>(text.size()));
  a = std::min(a, b);
  if (a < b) {
    const std::string selected = text.substr(a, b - a);
    if (selected.find_first_of("\r\n") == std::string::npos) return Trimmed(selected);
  }
  auto inName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; };
  size_t from = b, to = b;
  while (from > 0 && inName(text[from - 1])) --from;
  while (to < text.size() && inName(text[to])) ++to;
  while (from < to && text[from] == '.') ++from;
  while (to > from && text[to - 1] == '.') --to;
  return text.substr(from, to - from);
}

std::string KBasicIdeCtl::WatchValue(const std::string& expression) {
  if (expression.empty()) return {};
  watchText_.clear();
  engine_.SetWatchName(expression);
  if (!engine_.RunCommand(basic::command::kQuickWatch)) return {};
  const std::string head = expression + " = ";
  return watchText_.compare(0, head.size(), head) == 0 ? watchText_.substr(head.size()) : watchText_;
}

// Quick Watch looks into a paused run; with none there is nothing to show.
BOOL KBasicIdeCtl::QuickWatch() {
  if (!engine_.IsPaused()) {
    ::MessageBeep(MB_OK);
    return FALSE;
  }
  KMacroWatchDlg dlg([this](const std::string& expression) { return WatchValue(expression); },
                     edit_ ? CWnd::FromHandle(::GetParent(edit_)) : nullptr);
  dlg.m_strExpression = WatchExpression();
  dlg.DoModal();
  return TRUE;
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KMacroFindDlg, CDialog)
END_MESSAGE_MAP()

KMacroFindDlg::KMacroFindDlg(CWnd* parent) : CDialog(IDD_MACRO_FIND, parent) { EnsureMacroResources(); }

BOOL KMacroFindDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, kFindWhat, m_strFind.c_str());
  ::CheckDlgButton(m_hWnd, kMatchCase, m_bMatchCase ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// Find Next: the dialog stays open for the next one.
void KMacroFindDlg::OnOK() {
  char text[512] = {};
  ::GetDlgItemTextA(m_hWnd, kFindWhat, text, sizeof text);
  m_strFind = text;
  m_bMatchCase = ::IsDlgButtonChecked(m_hWnd, kMatchCase) == BST_CHECKED;
  if (onFindNext) onFindNext(*this);
}

void KMacroFindDlg::OnCancel() { DestroyWindow(); }

void KMacroFindDlg::PostNcDestroy() {
  if (onGone) onGone();
  delete this;
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(KMacroWatchDlg, CDialog)
END_MESSAGE_MAP()

KMacroWatchDlg::KMacroWatchDlg(std::function<std::string(const std::string&)> evaluate, CWnd* parent)
    : CDialog(IDD_MACRO_WATCH, parent), evaluate_(std::move(evaluate)) {
  EnsureMacroResources();
}

BOOL KMacroWatchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, kWatchExpression, m_strExpression.c_str());
  Evaluate();
  return TRUE;
}

void KMacroWatchDlg::Evaluate() {
  m_strValue = evaluate_ ? evaluate_(m_strExpression) : std::string();
  ::SetDlgItemTextA(m_hWnd, kWatchValue, m_strValue.c_str());
}

void KMacroWatchDlg::OnOK() {
  char text[512] = {};
  ::GetDlgItemTextA(m_hWnd, kWatchExpression, text, sizeof text);
  m_strExpression = Trimmed(text);
  Evaluate();
}
