// The editor: a document with a selection, editing, formatting, undo and
// redo, search and replace, the clipboard and date fields. The window layer
// (richtext.h) drives one editor per window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engines/richtext/document.h"
#include "engines/richtext/layout.h"
#include "platform/core/windef.h"

namespace richtext {

// Search flags of the call interface.
constexpr unsigned kFindSearch = 1 | 2;
constexpr unsigned kFindReplace = 1 | 4;
constexpr unsigned kFindMatchCase = 16;
constexpr unsigned kFindBackwards = 128;

// File formats of the save commands.
constexpr int kFormatText = 1;
constexpr int kFormatRtf = 3;
constexpr int kFormatDefault = 4;

// A date or time picture ("M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm:ss tt")
// applied to a time, with English names.
std::string FormatDatePicture(std::string_view picture, const SYSTEMTIME& t);

class Editor {
 public:
  Editor();

  Document doc;
  Layout layout;

  // The selection: anchor and caret as text positions (equal: no selection).
  long anchor = 0;
  long caret = 0;
  long SelStart() const { return anchor < caret ? anchor : caret; }
  long SelEnd() const { return anchor < caret ? caret : anchor; }
  bool HasSelection() const { return anchor != caret; }
  void Select(long a, long c);

  // Changed since loaded or last saved. Undoing or redoing back to that text
  // leaves it unchanged again; SetModified(false) marks the text as saved,
  // SetModified(true) marks it changed whatever is undone.
  bool modified = false;
  void SetModified(bool on);

  // The document buffer. Loading keeps the bytes; until the document changes,
  // the buffer handed out is exactly those bytes.
  void Load(std::string_view bytes);
  std::string Buffer() const;
  std::string Save(int format) const;  // kFormatText: plain UTF-8, else RTF

  // Editing; each is one undo step. Text may hold "\n" (new paragraphs) and "\t".
  void InsertText(std::u32string_view text);
  void InsertDocument(const Document& part);
  void InsertObject(std::shared_ptr<const Object> object);
  void DeleteSelection();
  void Backspace();
  void DeleteForward();
  void NewParagraph() { InsertText(U"\n"); }

  // Formatting of the selection; without one, character formats apply to the
  // text typed next.
  void ApplyChar(const std::function<void(CharFormat&)>& change);
  void ApplyPara(const std::function<void(ParaFormat&)>& change);
  void ApplyDefaultFont(const std::string& face);
  CharFormat SelectionFormat() const;  // at the selection's start
  // True when every selected character passes the test; without a selection
  // the format typed next does.
  bool SelectionAll(const std::function<bool(const CharFormat&)>& test) const;
  const ParaFormat& SelectionPara() const;

  // Edits made between BeginGroup and EndGroup (a Replace All) undo and redo
  // as one step.
  void BeginGroup();
  void EndGroup();
  // A group for as long as it lives; with no editor, nothing.
  class UndoGroup {
   public:
    explicit UndoGroup(Editor* editor) : editor_(editor) {
      if (editor_) editor_->BeginGroup();
    }
    ~UndoGroup() {
      if (editor_) editor_->EndGroup();
    }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

   private:
    Editor* editor_;
  };

  bool CanUndo() const { return !undo_.empty(); }
  // Forgets the steps to undo and redo: what set the document up is no edit
  // of the user's.
  void ClearUndo();
  bool CanRedo() const { return !redo_.empty(); }
  bool Undo();
  bool Redo();

  // Searching: forward from start for the first match at or after it, or
  // backwards for the last match starting at or before it. Paragraph marks
  // match "\r" or "\n".
  bool Find(std::u32string_view text, bool matchCase, bool backwards, long start, long* found) const;

  // Clipboard: RTF and plain text.
  void Copy() const;
  void Cut();
  // Paste takes the rich text when the clipboard has one that reads, else the
  // plain text; PasteRtf and PasteText take only that form.
  bool Paste();
  bool PasteRtf();
  bool PasteText();
  static bool ClipboardHasText();

  // Date fields: inserting one, and bringing every field to the time (at
  // once when the text is known to have none).
  void InsertDateField(const std::string& picture, const SYSTEMTIME& now);
  void UpdateFields(const SYSTEMTIME& now);

  // Lays out what changed, telling the layout where this editor's own edits
  // since the last call left the text as it was.
  void Relayout();

  // The page setup changed (margins, paper, orientation).
  void SetPage(const PageSetup& page);

 private:
  struct Step {
    size_t first = 0;
    std::vector<Paragraph> paras;  // the paragraphs that were there
    size_t count = 0;              // how many replaced them
    long anchorBefore = 0, caretBefore = 0, anchorAfter = 0, caretAfter = 0;
    bool typing = false;
    PageSetup page;
    std::vector<Step> inner;  // a group: its edits in the order they were made
  };
  // Starts an undo step over paragraphs first to last; without keep, the
  // caller moves the paragraphs it replaces into the step itself.
  void Begin(size_t first, size_t last, bool typing = false, bool keep = true);
  void End(size_t last);
  // Whether End folds the pending step (one paragraph for one) into the step
  // before it: the next edit of the line a group's last edit changed, or
  // typing that goes on.
  bool MergesWithPrevious() const;
  // Whether joining a paragraph with the next would break up a table row, or
  // leave no line below the last table.
  bool JoinBreaksRow(size_t p) const;
  // A selection that starts at a row's end or ends at a row's start leaves
  // the line end beside the row out.
  void TrimAtRows(long* from, long* to, bool deleting) const;
  // The selection, trimmed at rows, that text or a part put in replaces.
  std::pair<long, long> InsertionRange() const;
  // Whether replacing a range that is not empty, from c0 in paragraph p0 to
  // c1 in paragraph p1, would take a table row apart: a cell end, or the mark
  // of a row not selected whole, lies in it.
  bool CutsRows(size_t p0, size_t c0, size_t p1, size_t c1, bool deleting) const;
  // Clears [from, to) cell by cell: rows selected whole go, the rest keep
  // their cells and line end; lines beside them lose the text selected.
  void ClearKeepingRows(long from, long to);
  void Changed();
  void ReplaceRange(long from, long to, const Document* part, std::u32string_view text);
  void Swap(Step& s);
  // Takes the last step of one list back (undo) or again (redo) onto the other.
  bool Replay(std::vector<Step>& from, std::vector<Step>& to, bool forward);
  // Keeps the undo list within its limit.
  void DropOldestStep();

  // After an edit of paragraphs first to end (not included): a text known
  // to have no date field before it still has none unless they show one.
  void NoteFields(size_t first, size_t end, bool fieldlessBefore);
  // After an edit that left count paragraphs from first where the document
  // was at version before: what Relayout may tell the layout.
  void NoteEdit(size_t first, size_t count, uint64_t before);

  std::vector<Step> undo_, redo_;
  Step pending_;
  Step group_;
  int grouping_ = 0;
  long typingFormat_ = -1;  // format for the next typed text, -1: that of the text before the caret
  long typingAt_ = -1;      // caret where typingFormat_ was set
  std::string original_;
  bool originalValid_ = false;
  // How many undo steps lead to the saved text, -1 when none does; whether
  // the buffer there is the loaded bytes.
  long savedDepth_ = 0;
  bool savedOriginal_ = false;
  // The document's version when it was last known to have no date field
  // (0: not known), and whether it was so when the pending step began.
  uint64_t noFieldsAt_ = 0;
  bool fieldlessBefore_ = false;
  // Since the last Relayout: whether every change was an edit of this
  // editor's (each starting at the version the one before left), the
  // version the last one left, and how many paragraphs at the start and at
  // the end none of them touched.
  bool ownEdits_ = false;
  uint64_t editedVersion_ = 0;
  size_t editedSize_ = 0;
  uint64_t beginVersion_ = 0;
  size_t sameHead_ = static_cast<size_t>(-1);
  size_t sameTail_ = static_cast<size_t>(-1);
};

}  // namespace richtext
