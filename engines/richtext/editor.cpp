#include "engines/richtext/editor.h"

#include <algorithm>
#include <cstring>

#include "engines/richtext/rtf.h"
#include "platform/core/locale.h"
#include "platform/core/unicode.h"
#include "platform/core/winuser.h"

namespace richtext {
namespace {

constexpr size_t kUndoLimit = 200;

// Appends the part [a, b) of a paragraph, with its formats, to another.
void AppendPart(Paragraph& dst, const Paragraph& src, size_t a, size_t b) {
  size_t at = 0;
  for (const Run& r : src.runs) {
    size_t ra = std::max(a, at), rb = std::min(b, at + r.length);
    if (ra < rb) Document::Append(dst, std::u32string_view(src.text).substr(ra, rb - ra), r.format, r.object);
    at += r.length;
  }
}

// The part [a, b) of a paragraph, with its format; the mark's format is that
// of the source paragraph.
Paragraph Slice(const Paragraph& p, size_t a, size_t b) {
  Paragraph out;
  out.format = p.format;
  out.endFormat = p.endFormat;
  out.row = p.row;
  AppendPart(out, p, a, b);
  return out;
}

// Which ends of a deletion across lines, from c0 in one paragraph to c1 in a
// later one, leave their row whole: the head when the deletion runs from its
// end to the end of the last paragraph (only its mark and the paragraphs
// after it go), the tail when it runs from the start of a paragraph to the
// last one's start (only whole paragraphs before it go).
struct RowEnds {
  bool head = false, tail = false;
};
RowEnds WholeAtEnds(const Paragraph& first, size_t c0, const Paragraph& last, size_t c1) {
  return {c0 == first.text.size() && c1 == last.text.size(), c0 == 0 && c1 == 0};
}

void Join(Paragraph& dst, const Paragraph& src) {
  AppendPart(dst, src, 0, src.text.size());
  dst.endFormat = src.endFormat;
}

// Whether a paragraph shows a date or time field.
bool HasDateField(const Paragraph& p) {
  for (const Run& r : p.runs)
    if (r.object && r.object->field && !r.object->field->picture.empty()) return true;
  return false;
}

UINT RtfClipboardFormat() { return RegisterClipboardFormatA("Rich Text Format"); }

// Puts a block of bytes on the open clipboard in a format.
void PutOnClipboard(UINT format, const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (!h) return;
  if (void* p = GlobalLock(h)) std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(h);
  if (!SetClipboardData(format, h)) GlobalFree(h);
}

// The clipboard's rich text, up to its terminator; empty when it has none.
std::string ClipboardRtf() {
  platform::GetClipboardText();  // brings in what another program holds
  std::string out;
  if (!IsClipboardFormatAvailable(RtfClipboardFormat()) || !OpenClipboard(nullptr)) return out;
  auto h = static_cast<HGLOBAL>(GetClipboardData(RtfClipboardFormat()));
  if (const auto* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr) {
    out.assign(p, strnlen(p, GlobalSize(h)));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return out;
}

}  // namespace

std::string FormatDatePicture(std::string_view pic, const SYSTEMTIME& t) {
  // The names and designators of the user's locale; its days start on Monday.
  const platform::LocaleInfo& locale = platform::CurrentLocale();
  std::string out;
  size_t i = 0;
  auto two = [&](int v) {
    if (v < 10) out += '0';
    out += std::to_string(v);
  };
  while (i < pic.size()) {
    char c = pic[i];
    size_t n = 1;
    while (i + n < pic.size() && pic[i + n] == c) ++n;
    int month = std::clamp<int>(t.wMonth, 1, 12);
    int day = (t.wDayOfWeek + 6) % 7;
    int hour12 = t.wHour % 12 == 0 ? 12 : t.wHour % 12;
    switch (c) {
      case 'd':
        if (n == 1) out += std::to_string(t.wDay);
        else if (n == 2) two(t.wDay);
        else if (n == 3) out += locale.abbrevDayNames[static_cast<size_t>(day)];
        else out += locale.dayNames[static_cast<size_t>(day)];
        break;
      case 'M':
        if (n == 1) out += std::to_string(month);
        else if (n == 2) two(month);
        else if (n == 3) out += locale.abbrevMonthNames[static_cast<size_t>(month - 1)];
        else out += locale.monthNames[static_cast<size_t>(month - 1)];
        break;
      case 'y':
        if (n <= 2) two(t.wYear % 100);
        else out += std::to_string(t.wYear);
        break;
      case 'g': break;  // era: none in this calendar
      case 'h': if (n == 1) out += std::to_string(hour12); else two(hour12); break;
      case 'H': if (n == 1) out += std::to_string(t.wHour); else two(t.wHour); break;
      case 'm': if (n == 1) out += std::to_string(t.wMinute); else two(t.wMinute); break;
      case 's': if (n == 1) out += std::to_string(t.wSecond); else two(t.wSecond); break;
      case 't': {
        const std::string& designator = t.wHour < 12 ? locale.amDesignator : locale.pmDesignator;
        // One letter: its first (none of an empty one).
        out += n > 1 ? designator
                     : designator.substr(0, platform::Utf8SequenceLength(static_cast<unsigned char>(designator[0])));
        break;
      }
      case '\'': {
        // Quoted text; two quotes in a row stand for one.
        size_t j = i + 1;
        while (j < pic.size()) {
          if (pic[j] == '\'') {
            if (j + 1 < pic.size() && pic[j + 1] == '\'') {
              out += '\'';
              j += 2;
              continue;
            }
            break;
          }
          out += pic[j++];
        }
        i = j + 1;
        continue;
      }
      default: out.append(n, c); break;
    }
    i += n;
  }
  return out;
}

Editor::Editor() {}

void Editor::Select(long a, long c) {
  long len = doc.Length();
  anchor = std::clamp(a, 0L, len);
  caret = std::clamp(c, 0L, len);
  if (caret != typingAt_) typingFormat_ = -1;
}

void Editor::Load(std::string_view bytes) {
  CharFormat base;
  if (LooksLikeRtf(bytes)) {
    ReadRtf(bytes, doc, base);
  } else {
    // A buffer that ends in a zero byte is text up to it.
    std::string_view text = bytes.substr(0, std::min(bytes.size(), bytes.find('\0')));
    doc.SetPlainText(text, base);
  }
  if (doc.paras.back().row) {
    // A text ends with a line after its last table, to type below it.
    Paragraph after;
    after.endFormat = doc.paras.back().endFormat;
    after.id = doc.NewId();
    doc.paras.push_back(std::move(after));
    doc.InvalidatePositions();
  }
  original_.assign(bytes.data(), bytes.size());
  originalValid_ = true;
  undo_.clear();
  redo_.clear();
  anchor = caret = 0;
  typingFormat_ = -1;
  SetModified(false);
  layout.Reset();
}

void Editor::SetModified(bool on) {
  modified = on;
  savedDepth_ = on ? -1 : static_cast<long>(undo_.size());
  savedOriginal_ = originalValid_;
}

std::string Editor::Buffer() const { return originalValid_ ? original_ : WriteRtf(doc); }

std::string Editor::Save(int format) const { return format == kFormatText ? doc.PlainText() : WriteRtf(doc); }

void Editor::Begin(size_t first, size_t last, bool typing, bool keep) {
  pending_ = Step();
  pending_.first = first;
  if (keep)
    pending_.paras.assign(doc.paras.begin() + static_cast<long>(first), doc.paras.begin() + static_cast<long>(last) + 1);
  pending_.anchorBefore = anchor;
  pending_.caretBefore = caret;
  pending_.typing = typing;
  pending_.page = doc.page;
  fieldlessBefore_ = noFieldsAt_ == doc.Version();
  beginVersion_ = doc.Version();
}

void Editor::NoteEdit(size_t first, size_t count, uint64_t before) {
  if (before != editedVersion_) ownEdits_ = false;
  sameHead_ = std::min(sameHead_, first);
  sameTail_ = std::min(sameTail_, doc.paras.size() - std::min(doc.paras.size(), first + count));
  editedVersion_ = doc.Version();
  editedSize_ = doc.paras.size();
}

void Editor::Relayout() {
  const bool known = ownEdits_ && doc.Version() == editedVersion_ && doc.paras.size() == editedSize_;
  layout.Update(doc, known ? sameHead_ : 0, known ? sameTail_ : 0);
  ownEdits_ = true;
  editedVersion_ = doc.Version();
  editedSize_ = doc.paras.size();
  sameHead_ = sameTail_ = static_cast<size_t>(-1);
}

void Editor::NoteFields(size_t first, size_t end, bool fieldlessBefore) {
  if (!fieldlessBefore) return;
  for (size_t i = first; i < end && i < doc.paras.size(); ++i)
    if (HasDateField(doc.paras[i])) return;
  noFieldsAt_ = doc.Version();
}

void Editor::End(size_t last) {
  pending_.count = last + 1 - pending_.first;
  for (size_t i = pending_.first; i <= last; ++i) doc.Touch(doc.paras[i]);
  doc.InvalidatePositions(pending_.first);
  NoteFields(pending_.first, last + 1, fieldlessBefore_);
  NoteEdit(pending_.first, pending_.count, beginVersion_);
  pending_.anchorAfter = anchor;
  pending_.caretAfter = caret;
  // The saved text among the steps redone no more is out of reach.
  if (savedDepth_ > static_cast<long>(undo_.size())) savedDepth_ = -1;
  if (pending_.count == 1 && pending_.paras.size() == 1 && MergesWithPrevious()) {
    if (grouping_ > 0) {
      // Another edit of the one paragraph the group's last edit left (the
      // next match of a Replace All in the same line): the step already holds
      // that paragraph as it was before both, so undo needs nothing more.
      group_.inner.back().anchorAfter = anchor;
      group_.inner.back().caretAfter = caret;
    } else {
      undo_.back().anchorAfter = anchor;
      undo_.back().caretAfter = caret;
      // So is the saved text at the end of the step this typing goes on in.
      if (savedDepth_ == static_cast<long>(undo_.size())) savedDepth_ = -1;
    }
  } else if (grouping_ > 0) {
    group_.inner.push_back(std::move(pending_));
  } else {
    undo_.push_back(std::move(pending_));
    DropOldestStep();
  }
  redo_.clear();
  Changed();
}

bool Editor::MergesWithPrevious() const {
  if (grouping_ > 0)
    return !group_.inner.empty() && group_.inner.back().first == pending_.first && group_.inner.back().count == 1;
  // Typing that goes on where the last typing stopped.
  return pending_.typing && !undo_.empty() && undo_.back().typing && undo_.back().first == pending_.first &&
         undo_.back().count == 1 && undo_.back().caretAfter == pending_.caretBefore;
}

void Editor::Changed() {
  modified = true;
  originalValid_ = false;
}

void Editor::Swap(Step& s) {
  const bool fieldless = noFieldsAt_ == doc.Version();
  const uint64_t before = doc.Version();
  if (s.count == s.paras.size()) {
    // As many paragraphs as there are now (an edit within a line): swapped in
    // place, so undoing a Replace All of many matches does not move the rest
    // of the text once for each.
    std::swap_ranges(s.paras.begin(), s.paras.end(), doc.paras.begin() + static_cast<long>(s.first));
    std::swap(s.page, doc.page);
    doc.InvalidatePositions(s.first);
    NoteFields(s.first, s.first + s.count, fieldless);
    NoteEdit(s.first, s.count, before);
    return;
  }
  std::vector<Paragraph> now(std::make_move_iterator(doc.paras.begin() + static_cast<long>(s.first)),
                             std::make_move_iterator(doc.paras.begin() + static_cast<long>(s.first + s.count)));
  doc.paras.erase(doc.paras.begin() + static_cast<long>(s.first), doc.paras.begin() + static_cast<long>(s.first + s.count));
  doc.paras.insert(doc.paras.begin() + static_cast<long>(s.first), std::make_move_iterator(s.paras.begin()),
                   std::make_move_iterator(s.paras.end()));
  s.count = s.paras.size();
  s.paras = std::move(now);
  std::swap(s.page, doc.page);
  doc.InvalidatePositions(s.first);
  NoteFields(s.first, s.first + s.count, fieldless);
  NoteEdit(s.first, s.count, before);
}

void Editor::BeginGroup() {
  if (grouping_++ > 0) return;
  group_ = Step();
  group_.anchorBefore = anchor;
  group_.caretBefore = caret;
}

void Editor::EndGroup() {
  if (grouping_ == 0 || --grouping_ > 0 || group_.inner.empty()) return;
  if (group_.inner.size() == 1) {
    // One step (every match in one line): undone, it brings back the
    // selection from before the group, not that of its first edit.
    Step& only = group_.inner.front();
    only.typing = false;
    only.anchorBefore = group_.anchorBefore;
    only.caretBefore = group_.caretBefore;
    undo_.push_back(std::move(only));
  } else {
    group_.anchorAfter = anchor;
    group_.caretAfter = caret;
    undo_.push_back(std::move(group_));
  }
  group_ = Step();
  DropOldestStep();
}

void Editor::DropOldestStep() {
  if (undo_.size() <= kUndoLimit) return;
  undo_.erase(undo_.begin());
  if (savedDepth_ >= 0) --savedDepth_;
}

void Editor::ClearUndo() {
  undo_.clear();
  redo_.clear();
  savedDepth_ = modified ? -1 : 0;
}

bool Editor::Undo() { return Replay(undo_, redo_, false); }

bool Editor::Redo() { return Replay(redo_, undo_, true); }

bool Editor::Replay(std::vector<Step>& from, std::vector<Step>& to, bool forward) {
  if (from.empty()) return false;
  Step s = std::move(from.back());
  from.pop_back();
  if (s.inner.empty()) {
    Swap(s);
  } else if (forward) {
    for (Step& e : s.inner) Swap(e);
  } else {
    for (auto e = s.inner.rbegin(); e != s.inner.rend(); ++e) Swap(*e);
  }
  if (forward) Select(s.anchorAfter, s.caretAfter);
  else Select(s.anchorBefore, s.caretBefore);
  to.push_back(std::move(s));
  Changed();
  if (savedDepth_ == static_cast<long>(undo_.size())) {
    modified = false;
    originalValid_ = savedOriginal_;
  }
  return true;
}

void Editor::ReplaceRange(long from, long to, const Document* part, std::u32string_view text) {
  const bool deleting = !part && text.empty();
  size_t p0, c0, p1, c1;
  doc.Locate(from, &p0, &c0);
  doc.Locate(to, &p1, &c1);
  if (from < to && CutsRows(p0, c0, p1, c1, deleting)) {
    // A table in the way: the cells are cleared, then the text goes where
    // the selection started, in the format of its first character; one step.
    const long first = typingFormat_ >= 0 ? typingFormat_ : static_cast<long>(doc.paras[p0].FormatAt(c0));
    BeginGroup();
    ClearKeepingRows(from, to);
    if (!deleting) {
      typingFormat_ = first;
      typingAt_ = from;
      ReplaceRange(from, from, part, text);
    }
    EndGroup();
    return;
  }
  bool typing = !part && text.size() == 1 && text[0] != U'\n' && from == to;
  // Text put in place of a selection takes the format of its first character.
  const bool replacing = from < to && c0 < doc.paras[p0].text.size();
  // A format chosen for what is typed next (bold switched off, say) holds on
  // into the paragraph a Return starts.
  bool keepsTypingFormat = typing || (!part && text == U"\n" && from == to);
  Begin(p0, p1, typing, false);
  // What follows every edit: the caret after the text put in, the step, and
  // the format for typing.
  auto finish = [&](size_t count, long inserted) {
    doc.InvalidatePositions(p0);
    anchor = caret = from + inserted;
    long keep = typingFormat_;
    End(p0 + count - 1);
    if (keepsTypingFormat && keep >= 0) {
      typingFormat_ = keep;
      typingAt_ = caret;
    } else {
      typingFormat_ = -1;
    }
  };
  // In a table row a line end makes a line of the cell: the row keeps its cells.
  std::u32string inCell;
  if (!part && p0 == p1 && doc.paras[p0].row && text.find_first_of(U"\r\n") != std::u32string_view::npos) {
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      inCell += c == U'\r' || c == U'\n' ? kLineBreak : c;
    }
    text = inCell;
  }
  // Paragraphs pasted into a cell become lines of the cell, and the cells of
  // rows among them are parted by tabs.
  Document cellPart;
  if (part && p0 == p1 && doc.paras[p0].row && !part->paras.empty() &&
      (part->paras.size() > 1 || part->paras[0].row)) {
    Paragraph& one = cellPart.paras[0];
    for (size_t i = 0; i < part->paras.size(); ++i) {
      if (i > 0) Document::Append(one, std::u32string(1, kLineBreak), part->paras[i - 1].endFormat);
      Join(one, part->paras[i]);
    }
    std::replace(one.text.begin(), one.text.end(), kCellMark, U'\t');
    part = &cellPart;
  }
  // A row pasted among lines stays a row of its own: line ends part it from
  // the text before and after it, which keep their paragraphs' formats.
  Document apart;
  if (part && !part->paras.empty() && ((part->paras.front().row && c0 > 0) || part->paras.back().row)) {
    apart.paras = part->paras;
    if (apart.paras.front().row && c0 > 0) {
      Paragraph before;
      before.format = doc.paras[p0].format;
      before.endFormat = doc.paras[p0].endFormat;
      apart.paras.insert(apart.paras.begin(), std::move(before));
    }
    if (apart.paras.back().row) {
      Paragraph after;
      after.format = doc.paras[p1].format;
      after.endFormat = doc.paras[p1].endFormat;
      apart.paras.push_back(std::move(after));
    }
    part = &apart;
  }
  // Inserted text takes the typing format, else the character before it
  // (unless it replaces a selection), else on an empty line the line end's.
  const Paragraph& at0 = doc.paras[p0];
  uint32_t fmt = typingFormat_ >= 0 ? static_cast<uint32_t>(typingFormat_)
                                    : (c0 > 0 && !replacing ? at0.FormatAt(c0 - 1) : at0.FormatAt(c0));
  if (c0 == 0 && at0.text.empty() && typingFormat_ < 0) fmt = at0.endFormat;
  if (!part && p0 == p1 && text.find_first_of(U"\r\n") == std::u32string_view::npos) {
    // Within one line (typing, each match of a Replace All): the line is
    // changed where it is, so a long line is not copied for every edit.
    Paragraph& line = doc.paras[p0];
    std::u32string put;
    for (char32_t c : text)
      if (c >= 0x20 || c == U'\t' || c == kLineBreak) put += c;
    // Undo needs the line as it was, unless the step End merges this edit
    // into (the group's last edit of this line, the typing this key goes on)
    // holds it already.
    pending_.paras.assign(1, MergesWithPrevious() ? Paragraph() : line);
    std::vector<Run> runs;
    runs.reserve(line.runs.size() + 2);
    size_t at = 0;
    for (const Run& r : line.runs) {
      if (at < c0) runs.push_back(Run{static_cast<uint32_t>(std::min<size_t>(at + r.length, c0) - at), r.format, r.object});
      at += r.length;
    }
    if (!put.empty()) runs.push_back(Run{static_cast<uint32_t>(put.size()), fmt, nullptr});
    at = 0;
    for (const Run& r : line.runs) {
      if (at + r.length > c1)
        runs.push_back(Run{static_cast<uint32_t>(at + r.length - std::max<size_t>(at, c1)), r.format, r.object});
      at += r.length;
    }
    line.runs = std::move(runs);
    line.text.replace(c0, c1 - c0, put);
    Document::Normalize(line);
    finish(1, static_cast<long>(put.size()));
    return;
  }
  Paragraph head = Slice(doc.paras[p0], 0, c0);
  Paragraph tail = Slice(doc.paras[p1], c1, doc.paras[p1].text.size());
  bool rowKeepsMark = false;  // a row with the paragraphs after it gone keeps its own mark
  if (p0 != p1) {
    // Lines joined lose their table rows, but for a row left whole: only
    // whole paragraphs after it (the row's mark included) or before it went.
    const RowEnds whole = deleting ? WholeAtEnds(doc.paras[p0], c0, doc.paras[p1], c1) : RowEnds{};
    if (whole.tail && tail.row) head.format = tail.format;
    rowKeepsMark = whole.head && head.row;
    head.row = whole.head ? head.row : whole.tail ? tail.row : nullptr;
    tail.row = nullptr;
  }
  std::vector<Paragraph> made;
  long inserted = 0;
  if (part) {
    // The part's first paragraph joins the head, its last takes the tail.
    made.reserve(part->paras.size() + 1);
    for (size_t i = 0; i < part->paras.size(); ++i) {
      const Paragraph& src = part->paras[i];
      inserted += static_cast<long>(src.text.size()) + (i + 1 < part->paras.size() ? 1 : 0);
      if (i == 0) {
        uint32_t mark = head.endFormat;
        Join(head, src);
        if (part->paras.size() == 1) head.endFormat = mark;
        else head.format = src.format, head.row = src.row;
        made.push_back(std::move(head));
      } else {
        Paragraph p = src;
        made.push_back(std::move(p));
      }
    }
    if (made.empty()) made.push_back(std::move(head));
    // The text after the caret stays in its paragraph's format.
    if (made.size() > 1 && !tail.text.empty()) {
      made.back().format = tail.format;
      made.back().row = tail.row;
    }
  } else {
    made.reserve(1 + static_cast<size_t>(std::count_if(text.begin(), text.end(),
                                                       [](char32_t c) { return c == U'\n' || c == U'\r'; })));
    made.push_back(std::move(head));
    // Each line's text goes in at once.
    std::u32string line;
    for (size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      ++inserted;
      // CR LF is one line end, as a lone CR or LF is.
      if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') c = text[++i];
      if (c == U'\n' || c == U'\r') {
        Document::Append(made.back(), line, fmt);
        line.clear();
        Paragraph next;
        next.format = made.back().format;
        next.row = made.back().row;
        next.endFormat = made.back().endFormat;
        made.back().endFormat = fmt;
        made.push_back(std::move(next));
      } else if (c >= 0x20 || c == U'\t' || c == kLineBreak) {
        line += c;
      } else {
        --inserted;
      }
    }
    Document::Append(made.back(), line, fmt);
  }
  uint32_t tailMark = rowKeepsMark ? made.back().endFormat : tail.endFormat;
  // A line end typed at the end of a line: the empty line it makes shows,
  // and is typed in, the format of the text before it, not the old mark's.
  if (!part && made.size() > 1 && tail.text.empty()) tailMark = fmt;
  Join(made.back(), tail);
  made.back().endFormat = tailMark;
  for (Paragraph& p : made) Document::Normalize(p);
  size_t count = made.size();
  if (count == p1 + 1 - p0) {
    // As many paragraphs as before (an edit within a line): in place, without
    // moving the rest of the text twice.
    // The paragraphs replaced go into the undo step.
    std::swap_ranges(made.begin(), made.end(), doc.paras.begin() + static_cast<long>(p0));
    pending_.paras = std::move(made);
  } else {
    pending_.paras.assign(std::make_move_iterator(doc.paras.begin() + static_cast<long>(p0)),
                          std::make_move_iterator(doc.paras.begin() + static_cast<long>(p1) + 1));
    doc.paras.erase(doc.paras.begin() + static_cast<long>(p0), doc.paras.begin() + static_cast<long>(p1) + 1);
    doc.paras.insert(doc.paras.begin() + static_cast<long>(p0), std::make_move_iterator(made.begin()),
                     std::make_move_iterator(made.end()));
  }
  finish(count, inserted);
}

void Editor::InsertText(std::u32string_view text) {
  const auto [from, to] = InsertionRange();
  ReplaceRange(from, to, nullptr, text);
}

void Editor::InsertDocument(const Document& part) {
  // The part's formats are added to this document's table.
  Document copy = part;
  for (Paragraph& p : copy.paras) {
    for (Run& r : p.runs) r.format = doc.Intern(part.Format(r.format));
    p.endFormat = doc.Intern(part.Format(p.endFormat));
  }
  const auto [from, to] = InsertionRange();
  ReplaceRange(from, to, &copy, {});
}

void Editor::InsertObject(std::shared_ptr<const Object> object) {
  Document part;
  const auto [from, to] = InsertionRange();
  size_t p, c;
  doc.Locate(from, &p, &c);
  part.formats = doc.formats;
  Paragraph& para = part.paras[0];
  uint32_t fmt = c > 0 ? doc.paras[p].FormatAt(c - 1) : doc.paras[p].FormatAt(c);
  para.endFormat = fmt;
  Document::Append(para, std::u32string(1, kObjectMark), fmt, std::move(object));
  ReplaceRange(from, to, &part, {});
}

void Editor::DeleteSelection() {
  if (!HasSelection()) return;
  long from = SelStart(), to = SelEnd();
  TrimAtRows(&from, &to, true);
  if (from == to) return Select(SelStart(), SelStart());
  ReplaceRange(from, to, nullptr, {});
}

std::pair<long, long> Editor::InsertionRange() const {
  long from = SelStart(), to = SelEnd();
  TrimAtRows(&from, &to, false);
  return {from, to};
}

void Editor::TrimAtRows(long* from, long* to, bool deleting) const {
  // A table row is not joined with the line beside it: the line end between
  // them stays when the selection ends at a row's start or starts at a row's
  // end, and what is put in goes after it. Deleting from a row's end to the
  // end of a line that is not the last takes the lines after the row whole
  // instead (ReplaceRange).
  size_t p0, c0, p1, c1;
  doc.Locate(*from, &p0, &c0);
  doc.Locate(*to, &p1, &c1);
  if (p0 != p1 && c1 == 0 && c0 > 0 && doc.paras[p1].row) doc.Locate(--*to, &p1, &c1);
  if (p0 != p1 && c0 == doc.paras[p0].text.size() && doc.paras[p0].row &&
      (!deleting || c1 < doc.paras[p1].text.size() || p1 + 1 == doc.paras.size()))
    ++*from;
}

bool Editor::CutsRows(size_t p0, size_t c0, size_t p1, size_t c1, bool deleting) const {
  const Paragraph& a = doc.paras[p0];
  const Paragraph& b = doc.paras[p1];
  if (p0 == p1) return a.row && a.text.find(kCellMark, c0) < c1;
  // Deleting keeps a row whole when only the paragraphs after it (its mark
  // and to their end) or only whole paragraphs before it go (ReplaceRange).
  if (deleting) {
    const RowEnds whole = WholeAtEnds(a, c0, b, c1);
    if (whole.head || whole.tail) return false;
  }
  // Rows between the two ends go whole, as does a first row from its start.
  return (a.row && c0 > 0) || b.row;
}

void Editor::ClearKeepingRows(long from, long to) {
  size_t p0, c0, p1, c1;
  doc.Locate(from, &p0, &c0);
  doc.Locate(to, &p1, &c1);
  Begin(p0, p1);
  std::vector<Paragraph> made;
  bool joins = false;  // the last line kept lost its line end: the next line's text joins it
  for (size_t p = p0; p <= p1; ++p) {
    const Paragraph& para = doc.paras[p];
    const size_t a = p == p0 ? c0 : 0, b = p == p1 ? c1 : para.text.size();
    const bool markGoes = p < p1;
    if (para.row) {
      if (a == 0 && markGoes) continue;  // the whole row with its line end
      Paragraph kept = Slice(para, 0, a);
      for (size_t i = para.text.find(kCellMark, a); i < b; i = para.text.find(kCellMark, i + 1))
        AppendPart(kept, para, i, i + 1);
      AppendPart(kept, para, b, para.text.size());
      made.push_back(std::move(kept));
      joins = false;
      continue;
    }
    Paragraph kept = Slice(para, 0, a);
    AppendPart(kept, para, b, para.text.size());
    if (joins) Join(made.back(), kept);
    else made.push_back(std::move(kept));
    joins = markGoes;
  }
  for (Paragraph& p : made) Document::Normalize(p);
  const size_t count = made.size();
  doc.paras.erase(doc.paras.begin() + static_cast<long>(p0), doc.paras.begin() + static_cast<long>(p1) + 1);
  doc.paras.insert(doc.paras.begin() + static_cast<long>(p0), std::make_move_iterator(made.begin()),
                   std::make_move_iterator(made.end()));
  doc.InvalidatePositions(p0);
  anchor = caret = from;
  End(p0 + count - 1);
}

bool Editor::JoinBreaksRow(size_t p) const {
  const Paragraph& a = doc.paras[p];
  const Paragraph& b = doc.paras[p + 1];
  if (!a.row && !b.row) return false;
  if (a.row && b.row) return true;
  // An empty line beside a row can go, but for the last line after a row:
  // below the table there would be no place left to type.
  return a.row ? !b.text.empty() || p + 2 == doc.paras.size() : !a.text.empty();
}

void Editor::Backspace() {
  if (HasSelection()) return DeleteSelection();
  if (caret == 0) return;
  size_t p, c;
  doc.Locate(caret, &p, &c);
  if ((c == 0 && p > 0 && JoinBreaksRow(p - 1)) || (c > 0 && doc.paras[p].text[c - 1] == kCellMark)) {
    // Next to a table, the caret only moves over the line end; at a cell's
    // start, over the cell's end.
    Select(caret - 1, caret - 1);
    return;
  }
  ReplaceRange(caret - 1, caret, nullptr, {});
}

void Editor::DeleteForward() {
  if (HasSelection()) return DeleteSelection();
  if (caret >= doc.Length()) return;
  size_t p, c;
  doc.Locate(caret, &p, &c);
  if (c == doc.paras[p].text.size() && p + 1 < doc.paras.size() && JoinBreaksRow(p)) return;
  if (c < doc.paras[p].text.size() && doc.paras[p].text[c] == kCellMark) return;  // the cell's end stays
  ReplaceRange(caret, caret + 1, nullptr, {});
}

void Editor::ApplyChar(const std::function<void(CharFormat&)>& change) {
  if (!HasSelection()) {
    size_t p, c;
    doc.Locate(caret, &p, &c);
    CharFormat f = doc.Format(typingFormat_ >= 0 ? static_cast<uint32_t>(typingFormat_)
                                                 : (c > 0 ? doc.paras[p].FormatAt(c - 1) : doc.paras[p].FormatAt(c)));
    change(f);
    typingFormat_ = doc.Intern(f);
    typingAt_ = caret;
    if (doc.paras[p].text.empty()) {
      // An empty paragraph shows its mark's format: change it as well.
      Begin(p, p);
      doc.paras[p].endFormat = static_cast<uint32_t>(typingFormat_);
      long keep = typingFormat_;
      End(p);
      typingFormat_ = keep;
      typingAt_ = caret;
    }
    return;
  }
  size_t p0, c0, p1, c1;
  doc.Locate(SelStart(), &p0, &c0);
  doc.Locate(SelEnd(), &p1, &c1);
  Begin(p0, p1);
  for (size_t p = p0; p <= p1; ++p) {
    Paragraph& para = doc.paras[p];
    size_t a = p == p0 ? c0 : 0, b = p == p1 ? c1 : para.text.size();
    std::vector<Run> runs;
    size_t at = 0;
    for (const Run& r : para.runs) {
      size_t ra = std::max(a, at), rb = std::min(b, at + r.length);
      if (ra >= rb) {
        runs.push_back(r);
      } else {
        CharFormat f = doc.Format(r.format);
        change(f);
        uint32_t nf = doc.Intern(f);
        if (ra > at) runs.push_back(Run{static_cast<uint32_t>(ra - at), r.format, r.object});
        runs.push_back(Run{static_cast<uint32_t>(rb - ra), nf, r.object});
        if (at + r.length > rb) runs.push_back(Run{static_cast<uint32_t>(at + r.length - rb), r.format, r.object});
      }
      at += r.length;
    }
    para.runs = std::move(runs);
    if (p < p1 || b == para.text.size()) {
      CharFormat f = doc.Format(para.endFormat);
      change(f);
      para.endFormat = doc.Intern(f);
    }
    Document::Normalize(para);
  }
  End(p1);
}

void Editor::ApplyPara(const std::function<void(ParaFormat&)>& change) {
  size_t p0, c0, p1, c1;
  doc.Locate(SelStart(), &p0, &c0);
  doc.Locate(SelEnd(), &p1, &c1);
  // A selection that ends at the start of a paragraph (whole lines chosen
  // down to the next) leaves that paragraph as it is.
  if (p1 > p0 && c1 == 0) --p1;
  Begin(p0, p1);
  for (size_t p = p0; p <= p1; ++p) change(doc.paras[p].format);
  End(p1);
}

void Editor::ApplyDefaultFont(const std::string& face) {
  Begin(0, doc.paras.size() - 1);
  auto swap = [&](uint32_t i) {
    CharFormat f = doc.Format(i);
    f.font = face;
    return doc.Intern(f);
  };
  for (Paragraph& p : doc.paras) {
    for (Run& r : p.runs) r.format = swap(r.format);
    p.endFormat = swap(p.endFormat);
    Document::Normalize(p);
  }
  End(doc.paras.size() - 1);
}

CharFormat Editor::SelectionFormat() const {
  if (typingFormat_ >= 0 && !HasSelection()) return doc.Format(static_cast<uint32_t>(typingFormat_));
  size_t p, c;
  doc.Locate(SelStart(), &p, &c);
  const Paragraph& para = doc.paras[p];
  if (!HasSelection() && c > 0) return doc.Format(para.FormatAt(c - 1));
  return doc.Format(para.FormatAt(c));
}

bool Editor::SelectionAll(const std::function<bool(const CharFormat&)>& test) const {
  size_t p0, c0, p1, c1;
  doc.Locate(SelStart(), &p0, &c0);
  doc.Locate(SelEnd(), &p1, &c1);
  bool any = false;
  for (size_t p = p0; p <= p1; ++p) {
    const Paragraph& para = doc.paras[p];
    const size_t a = p == p0 ? c0 : 0, b = p == p1 ? c1 : para.text.size();
    size_t at = 0;
    for (const Run& r : para.runs) {
      if (std::max(a, at) < std::min(b, at + r.length)) {
        if (!test(doc.Format(r.format))) return false;
        any = true;
      }
      at += r.length;
    }
  }
  // No character selected: without a selection the format typed next, with
  // only paragraph marks selected the first one's.
  return any || test(SelectionFormat());
}

const ParaFormat& Editor::SelectionPara() const {
  size_t p, c;
  doc.Locate(SelStart(), &p, &c);
  return doc.paras[p].format;
}

bool Editor::Find(std::u32string_view text, bool matchCase, bool backwards, long start, long* found) const {
  if (text.empty()) return false;
  std::u32string needle(text);
  for (char32_t& c : needle)
    if (c == U'\n') c = U'\r';
  if (!matchCase)
    for (char32_t& c : needle) c = FoldCase(c);
  const long length = doc.Length();
  if (backwards) {
    if (start < 0) return false;
    start = std::min(start, length);
  } else {
    if (start < 0) start = 0;
    if (start > length) return false;
  }
  // A match that starts in paragraph i lies within it and the paragraphs its
  // line ends reach into: only those are looked at, with "\r" for each
  // paragraph mark, so one search never copies the whole text.
  const size_t marks = static_cast<size_t>(std::count(needle.begin(), needle.end(), U'\r'));
  std::u32string window;
  auto fill = [&](size_t i) {
    window.clear();
    for (size_t j = i; j < doc.paras.size() && j <= i + marks; ++j) {
      if (j > i) window += U'\r';
      window += doc.paras[j].text;
    }
    if (!matchCase)
      for (char32_t& c : window) c = FoldCase(c);
  };
  size_t p0, c0;
  doc.Locate(start, &p0, &c0);
  if (marks == 0 && !backwards) {
    // Within one paragraph: looked for in place from the start on, so that
    // finding the next match costs only the text up to it (a Replace All
    // over a long line finds each match in turn).
    for (size_t i = p0; i < doc.paras.size(); ++i) {
      const std::u32string& t = doc.paras[i].text;
      size_t at = std::u32string::npos;
      const size_t from = i == p0 ? c0 : 0;
      if (matchCase) {
        at = t.find(needle, from);
      } else {
        for (size_t j = from; j + needle.size() <= t.size() && at == std::u32string::npos; ++j) {
          size_t k = 0;
          while (k < needle.size() && FoldCase(t[j + k]) == needle[k]) ++k;
          if (k == needle.size()) at = j;
        }
      }
      if (at != std::u32string::npos) {
        *found = doc.PosOf(i, 0) + static_cast<long>(at);
        return true;
      }
    }
    return false;
  }
  for (size_t i = p0;; backwards ? --i : ++i) {
    if (i >= doc.paras.size()) break;
    fill(i);
    const size_t own = doc.paras[i].text.size();
    size_t at = backwards ? window.rfind(needle, i == p0 ? c0 : own) : window.find(needle, i == p0 ? c0 : 0);
    if (at != std::u32string::npos && at <= own) {
      *found = doc.PosOf(i, 0) + static_cast<long>(at);
      return true;
    }
    if (backwards && i == 0) break;
  }
  return false;
}

void Editor::Copy() const {
  if (!HasSelection()) return;
  std::u32string t = doc.Text(SelStart(), SelEnd());
  std::string plain;
  for (char32_t c : t) AppendUtf8(plain, c == kCellMark ? U'\t' : c == kLineBreak ? U'\n' : c);
  // The plain text and the same text as rich text, side by side.
  if (!OpenClipboard(nullptr)) {
    platform::SetClipboardText(plain.c_str());
    return;
  }
  EmptyClipboard();
  PutOnClipboard(CF_TEXT, plain + '\0');
  PutOnClipboard(RtfClipboardFormat(), WriteRtf(doc, SelStart(), SelEnd()) + '\0');
  CloseClipboard();
}

void Editor::Cut() {
  if (!HasSelection()) return;
  Copy();
  DeleteSelection();
}

bool Editor::ClipboardHasText() {
  const char* t = platform::GetClipboardText();
  return (t && *t) || IsClipboardFormatAvailable(RtfClipboardFormat());
}

bool Editor::PasteRtf() {
  std::string rtf = ClipboardRtf();
  Document part;
  if (rtf.empty() || !ReadRtf(rtf, part) || part.Length() == 0) return false;
  InsertDocument(part);
  return true;
}

bool Editor::Paste() {
  // Rich text when the clipboard has it, ours or another program's.
  if (PasteRtf()) return true;
  return PasteText();
}

bool Editor::PasteText() {
  const char* t = platform::GetClipboardText();
  if (!t || !*t) return false;
  InsertText(FromUtf8(std::string_view(t)));
  return true;
}

void Editor::InsertDateField(const std::string& picture, const SYSTEMTIME& now) {
  auto field = std::make_shared<Field>();
  bool time = picture.find_first_of("hHmst") != std::string::npos && picture.find_first_of("dMy") == std::string::npos;
  field->instruction = std::string(time ? "TIME" : "DATE") + " \\@ \"" + picture + "\"";
  field->picture = picture;
  field->result = FromUtf8(FormatDatePicture(picture, now));
  auto obj = std::make_shared<Object>();
  obj->field = std::move(field);
  InsertObject(std::move(obj));
}

void Editor::UpdateFields(const SYSTEMTIME& now) {
  if (noFieldsAt_ == doc.Version()) return;
  bool any = false;
  for (Paragraph& p : doc.paras) {
    bool touched = false;
    for (Run& r : p.runs) {
      if (!r.object || !r.object->field || r.object->field->picture.empty()) continue;
      any = true;
      std::u32string result = FromUtf8(FormatDatePicture(r.object->field->picture, now));
      if (result == r.object->field->result) continue;
      auto f = std::make_shared<Field>(*r.object->field);
      f->result = std::move(result);
      auto obj = std::make_shared<Object>();
      obj->field = std::move(f);
      r.object = std::move(obj);
      touched = true;
    }
    if (touched) {
      doc.Touch(p);
      ownEdits_ = false;  // the layout looks for what changed itself
    }
  }
  if (!any) noFieldsAt_ = doc.Version();
}

void Editor::SetPage(const PageSetup& page) {
  if (page == doc.page) return;
  Begin(0, 0);
  doc.page = page;
  End(0);
}

}  // namespace richtext
