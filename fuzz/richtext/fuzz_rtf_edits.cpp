// Runs a script of edits taken from arbitrary bytes (typing, new lines,
// deletes, paragraph spacing, undo and redo, text from outside the editor)
// on a text of a few hundred lines. After each edit the editor's layout,
// which lays out and paginates again only what the edit changed, must place
// every line as a layout made afresh does. Any difference, crash, hang or
// sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engines/richtext/editor.h"
#include "engines/richtext/layout.h"

namespace {
// Fonts kept by Pango are let go at exit, so leak checking sees the editor's own.
const int kReleaseAtExit = std::atexit(richtext::ReleaseFonts);

void MustMatch(const richtext::Editor& ed) {
  richtext::Layout fresh;
  fresh.Update(ed.doc);
  const richtext::Layout& kept = ed.layout;
  if (kept.PageCount() != fresh.PageCount() || kept.LineCount() != fresh.LineCount()) std::abort();
  for (size_t line = 0; line < fresh.LineCount(); ++line) {
    int page[2], y[2];
    size_t para[2], first[2], last[2];
    kept.LineTop(ed.doc, line, &page[0], &y[0]);
    fresh.LineTop(ed.doc, line, &page[1], &y[1]);
    kept.LineEnds(ed.doc, line, &para[0], &first[0], &last[0]);
    fresh.LineEnds(ed.doc, line, &para[1], &first[1], &last[1]);
    if (page[0] != page[1] || y[0] != y[1] || para[0] != para[1] || first[0] != first[1] || last[0] != last[1])
      std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace richtext;
  if (size > 256) return 0;
  Editor ed;
  std::string text;
  for (int i = 0; i < 240; ++i)
    text += i % 7 == 0 ? "A line long enough to wrap across the width of the page, " + std::string(70, 'w') + "\n"
                       : std::to_string(i) + "\n";
  ed.doc.SetPlainText(text, CharFormat());
  ed.Relayout();
  for (size_t k = 0; k + 1 < size; k += 2) {
    const uint8_t op = data[k] % 10, arg = data[k + 1];
    const long length = ed.doc.Length();
    const long at = length > 0 ? static_cast<long>((static_cast<uint64_t>(arg) * 9973u) % static_cast<uint64_t>(length + 1)) : 0;
    switch (op) {
      case 0: ed.Select(at, at); ed.InsertText(U"x"); break;
      case 1: ed.Select(at, at); ed.NewParagraph(); break;
      case 2: ed.Select(at, at); ed.InsertText(U"one\ntwo\nthree\n"); break;
      case 3: ed.Select(at, std::min(length, at + arg * 13)); ed.DeleteSelection(); break;
      case 4: ed.Select(at, at); ed.Backspace(); break;
      case 5: ed.Select(at, at); ed.ApplyPara([arg](ParaFormat& f) { f.before = arg * 80; f.after = arg % 3 ? 0 : 16000; }); break;
      case 6: ed.Undo(); break;
      case 7: ed.Redo(); break;
      case 8: {
        // A paragraph changed by something other than the editor.
        if (ed.doc.paras.empty()) break;
        Paragraph& p = ed.doc.paras[arg % ed.doc.paras.size()];
        p.format.before = arg * 40;
        ed.doc.Touch(p);
        break;
      }
      default: ed.Select(at, at); ed.DeleteForward(); break;
    }
    ed.Relayout();
    MustMatch(ed);
  }
  return 0;
}
