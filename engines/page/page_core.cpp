// Pages: making and destroying them, start and stop, clearing, copying
// graphs, undo, the clipboard, notifications and idle work.
#include <algorithm>
#include <cstring>
#include <utility>

#include "engines/page/page_internal.h"
#include "platform/core/winuser.h"

namespace pageengine {

LONG SavePage(PAGEHANDLE page, std::string* bytes, DWORD format);
LONG LoadPage(PAGEHANDLE page, const void* bytes, size_t size, bool keepIds);

namespace {

bool g_started = false;
LONG g_undoOption = 1;
PAGEHANDLE g_defaults = 0;  // the defaults page; its document is handed out
// The notice being told, -1 when none.
int g_notifying = -1;

bool IsRedrawNotice(int code) {
  return code == PAGE_NOTIFY_REDRAW_BEGIN || code == PAGE_NOTIFY_REDRAW_PROGRESS || code == PAGE_NOTIFY_REDRAW_END;
}

}  // namespace

std::string& ClipboardBytes() {
  static std::string bytes;
  return bytes;
}

UINT ClipboardFormat() {
  static UINT format = RegisterClipboardFormatA("Vennora Page Objects");
  return format;
}

void Notify(PAGEHANDLE page, int code, PAGEHANDLE object, PAGEVALUE data, LRESULT* answer) {
  if (answer) *answer = 0;
  PageState* st = StateOf(page);
  if (!st || !st->notify.callback) return;
  // A callback does not hear of the changes it makes itself. Only a redraw's
  // notice lets the message loop run while it is told: the user's work done
  // meanwhile (a text typed and ended, a shape drawn, a selection) is told
  // as at any other time, so that it is recorded and kept for undo; a page
  // drawn meanwhile draws without telling, so that its own progress does not
  // run the loop again inside it.
  if (g_notifying >= 0 && (!IsRedrawNotice(g_notifying) || IsRedrawNotice(code))) return;
  const int outer = std::exchange(g_notifying, code);
  LRESULT r = st->notify.callback(st->window, st->notify.target, code, object, data);
  g_notifying = outer;
  if (answer) *answer = r;
}

}  // namespace pageengine

using namespace pageengine;

BOOL PageStart(HINSTANCE) {
  if (g_started) return TRUE;
  g_started = true;
  g_defaults = PageCreatePage();
  if (!g_defaults) {
    g_started = false;
    return FALSE;
  }
  // The defaults document holds one object of each drawing kind whose
  // attributes are the defaults new objects take.
  for (int kind : {PAGE_KIND_TEXT, PAGE_KIND_LINE, PAGE_KIND_SOLID}) PageCreateChildObject(g_defaults, kind);
  return TRUE;
}

void PageStop() {
  if (!g_started) return;
  if (g_defaults) PageDestroyPage(g_defaults);
  g_defaults = 0;
  ClipboardBytes().clear();
  g_started = false;
}

PAGEHANDLE PageGetDefaultsDocument(HINSTANCE) {
  PageState* st = StateOf(g_defaults);
  return st ? st->document : 0;
}

PAGEHANDLE PageGetDocumentPage(PAGEHANDLE document) {
  Object* d = Get(document);
  return d && d->kind() == PAGE_KIND_DOCUMENT ? d->page() : 0;
}

PAGEHANDLE PageCreatePage() {
  Object* p = NewObject(0, PAGE_KIND_PAGE);
  if (!p) return 0;
  AddParts(p);
  PageState* st = p->state();
  if (!st->document || !st->data) {
    PageDestroyPage(p->handle());
    return 0;
  }
  RECT r{-4250, 5500, 4250, -5500};  // the paper, centred on the origin
  ValueRef(*p, 11).rect = r;
  return p->handle();
}

LONG PageDestroyPage(PAGEHANDLE page) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE) return PAGE_E_BADARG;
  PageState* st = p->state();
  if (st->window && IsWindow(st->window)) {
    SetPropA(st->window, "PageHandle", nullptr);
    DestroyWindow(st->window);
  }
  PAGEHANDLE doc = st->document, data = st->data;
  ForgetDrawNotes(page);
  DeleteTree(page);
  DeleteTree(doc);
  if (Object* d = Get(data); d && d->page() == page) DeleteTree(data);
  return PAGE_OK;
}

LONG PageClear(PAGEHANDLE page) {
  Object* p = Get(page);
  if (!p || p->kind() != PAGE_KIND_PAGE) return PAGE_E_BADARG;
  DeleteChildren(p);
  ValueRef(*p, 296).i = 0;
  p->state()->modified = 1;
  return PAGE_OK;
}

PAGEHANDLE PageCopyGraph(PAGEHANDLE targetPage, int kind, PAGEHANDLE graph, LONG) {
  Object* t = Get(targetPage);
  Object* g = Get(graph);
  if (!t || t->kind() != PAGE_KIND_PAGE || !g || g->kind() != kind || kind != PAGE_KIND_GRAPH) {
    SetStatus(PAGE_E_BADARG);
    return 0;
  }
  std::string bytes = WriteObjects({graph}, PAGE_FORMAT_CURRENT);
  std::vector<PAGEHANDLE> roots;
  // Read under the target page, then detach: the caller inserts it (267).
  if (ReadObjectsInto(targetPage, bytes, &roots) != PAGE_OK || roots.size() != 1) {
    for (PAGEHANDLE r : roots) DeleteTree(r);
    SetStatus(PAGE_E_NOMEMORY);
    return 0;
  }
  Object* copy = Get(roots[0]);
  Link(nullptr, copy);
  copy->set_page(targetPage);  // belongs to the page's table, not yet shown
  SetStatus(PAGE_OK);
  return copy->handle();
}

LONG PageGetOption(LONG option) { return option == 0 ? g_undoOption : 0; }

LONG PageSetOption(LONG option, LONG value) {
  if (option != 0) return 0;
  LONG prev = g_undoOption;
  g_undoOption = value;
  return prev;
}

namespace {
// Makes `bytes` the page's one undo step, named `text`.
LONG KeepUndoStep(PageState* st, std::string bytes, LPCSTR text) {
  st->undoBytes.swap(bytes);
  st->undoText = text ? text : "";
  st->hasUndo = true;
  st->undoIsRedo = false;
  st->undoShifts.clear();
  return PAGE_OK;
}
}  // namespace

LONG PageSaveUndoStep(PAGEHANDLE page, LPCSTR text) {
  PageState* st = StateOf(page);
  if (!st) return PAGE_E_BADARG;
  if (!g_undoOption) {
    st->hasUndo = false;
    st->undoBytes.clear();
    st->undoText.clear();
    st->undoShifts.clear();
    return PAGE_OK;
  }
  std::string bytes;
  LONG status = SavePage(page, &bytes, PAGE_FORMAT_CURRENT);
  if (status != PAGE_OK) return status;
  return KeepUndoStep(st, std::move(bytes), text);
}

LONG PageSetUndoStep(PAGEHANDLE page, const std::string& bytes, LPCSTR text) {
  PageState* st = StateOf(page);
  if (!st) return PAGE_E_BADARG;
  if (!g_undoOption) return PageSaveUndoStep(page, text);
  return KeepUndoStep(st, bytes, text);
}

BOOL PageGetUndoText(PAGEHANDLE page, LPSTR buffer, int size) {
  PageState* st = StateOf(page);
  if (buffer && size > 0) buffer[0] = 0;
  if (!st || !st->hasUndo) return FALSE;
  if (buffer && size > 0) CopyWholeChars(st->undoText, buffer, static_cast<size_t>(size));
  return TRUE;
}

LONG PageUndo(PAGEHANDLE page) {
  PageState* st = StateOf(page);
  if (!st || !st->hasUndo) return PAGE_E_BADARG;
  std::string now;
  LONG status = SavePage(page, &now, PAGE_FORMAT_CURRENT);
  if (status != PAGE_OK) return status;
  status = LoadPage(page, st->undoBytes.data(), st->undoBytes.size(), true);
  if (status != PAGE_OK) return status;
  // The plots put back read the columns they would follow now; the bytes
  // kept for the redo are those of now.
  ShiftUndoneLines(page, std::exchange(st->undoShifts, {}));
  st->undoBytes.swap(now);
  st->undoIsRedo = !st->undoIsRedo;
  if (PageState* ps = StateOf(page)) ps->modified = 1;
  return PAGE_OK;
}

LONG PageGetUndoState(PAGEHANDLE document) {
  PageState* st = StateOf(PageGetDocumentPage(document));
  return st && st->undoIsRedo ? 1 : 0;
}

BOOL PageIdleWork() {
  // Plots read their columns when drawn; idle work only clears the marks
  // left by changed data so that the next drawing reads again.
  return FALSE;
}

HWND PageGetPageWindow(PAGEHANDLE page) {
  PageState* st = StateOf(page);
  return st ? st->window : nullptr;
}
