// The text dialogs: Text Properties (the text and its format), Edit Text
// (the text alone) and Text Options (the format of the selected texts, or
// of new texts).
#include <algorithm>

#include "engines/propdlg/fields.h"
#include "engines/propdlg/lists.h"
#include "platform/core/winbase.h"

void RegisterPropertyDialogResources(HINSTANCE module);

namespace propdlg {

namespace {

enum : int { kTextEdit = 4700, kTextLabel = 4709, kFace = 4701 };

// The three check boxes share attribute 1298 and are told apart by their last value, 1, 2 or 4. A
// new one needs a value of its own there.
constexpr Field kTextFields[] = {
    {kTextEdit, Kind::kText, 1280},
    {kFace, Kind::kFace, 1282},
    {4702, Kind::kFontSize, 1283},
    {4703, Kind::kCheck, 1298, {}, 0, 1},
    {4704, Kind::kCheck, 1298, {}, 0, 2},
    {4705, Kind::kCheck, 1298, {}, 0, 4},
    {4706, Kind::kColor, 1286, kFollowsOwner},
    {4708, Kind::kChoice, 1284, kAlignments},
    {4707, Kind::kTenths, 1293},
};

// The edit control has the same id as in the full table, so the page can give it the keyboard in
// either template.
constexpr Field kTextOnlyFields[] = {
    {kTextEdit, Kind::kText, 1280},
};

// A text page; without its text field for legends and for Text Options.
class TextPage : public FieldPage {
 public:
  TextPage(UINT templateId, std::span<const Field> fields, std::vector<PAGEHANDLE> texts, bool recordable, bool withText,
           HWND pageWindow, PropRecorder* recorder)
      : FieldPage(templateId, fields, pageWindow, recorder), m_bWithText(withText) {
    // A recording addresses the objects as the selection, so that name is handed over only when
    // the texts being edited are the selected ones.
    m_items.push_back({"", std::move(texts), recordable ? kSelectedObjects : "", {}, {}, {}});
    // Without its text field the page hides the edit control, so the keyboard has to start on the
    // face instead.
    m_nFocus = withText ? kTextEdit : kFace;
  }
  BOOL OnInitDialog() override {
    // The base class sets the page up first; hiding comes after it, so that its work on the
    // controls cannot undo this.
    const BOOL answer = FieldPage::OnInitDialog();
    if (!m_bWithText)
      for (int id : {kTextEdit, kTextLabel})
        if (CWnd* c = GetDlgItem(id)) {
          c->EnableWindow(FALSE);
          c->ShowWindow(SW_HIDE);
        }
    return answer;
  }

 private:
  bool m_bWithText;
};

bool IsSelected(PAGEHANDLE page, PAGEHANDLE object) {
  const std::vector<PAGEHANDLE> selected = SelectedObjects(page);
  return std::find(selected.begin(), selected.end(), object) != selected.end();
}

// The page lives in the caller's frame. That is enough because DoModal returns only once the sheet
// is closed. The view may be null, as two of the callers pass it.
void RunTextSheet(const char* caption, TextPage& page, HWND pageWindow, CView* view) {
  PropSheet sheet(caption, view, pageWindow);
  sheet.AddPage(&page);
  sheet.DoModal();
}

// Called back by the page engine. The client value is the address of a PAGEHANDLE, written only
// for a text, which answers 1; other kinds answer 0 and leave it untouched.
LONG FirstText(PAGEHANDLE object, LONG, PAGEVALUE client) {
  if (PageGetObjectKind(object) != PAGE_KIND_TEXT) return 0;
  *reinterpret_cast<PAGEHANDLE*>(client) = object;
  return 1;
}

// The text that stands for new texts: the defaults document's first one.
PAGEHANDLE DefaultText() {
  const PAGEHANDLE document = PageGetDefaultsDocument(GetModuleHandleA(nullptr));
  const PAGEHANDLE page = document ? PageGetDocumentPage(document) : 0;
  if (!page) return 0;
  PAGEHANDLE found = 0;
  // Attribute 29 carries the client value for FirstText. It must be set before 293 passes the
  // callback, and put back afterwards, or the page would keep a pointer to a local variable that
  // is gone.
  const PAGEVALUE saved = PageGetPageAttribute(page, 29, 0);
  PageSetPageAttribute(page, 29, reinterpret_cast<PAGEVALUE>(&found));
  PageSetPageAttribute(page, 293, reinterpret_cast<PAGEVALUE>(&FirstText));
  PageSetPageAttribute(page, 29, saved);
  return found;
}

}  // namespace

}  // namespace propdlg

using namespace propdlg;

void PropEnsureResources() {
  static bool done = false;
  if (done) return;
  // Set before the registration, so a call made from within it returns at once.
  done = true;
  RegisterPropertyDialogResources(GetModuleHandleA(nullptr));
}

void PropTextProperties(CView* view, HWND pageWindow, int mode, const LONG block[3], PropRecorder* recorder) {
  if (!block) return;
  // Only the second field is read; the graph in the third is not needed here.
  const auto text = static_cast<PAGEHANDLE>(block[1]);
  if (PageGetObjectKind(text) != PAGE_KIND_TEXT) return;
  PropEnsureResources();
  const PAGEHANDLE page = PageOfWindow(pageWindow);
  // A legend's entries are its plots' names: only its format is edited here.
  const bool legend = mode == 16 || PageGetObjectAttribute(text, 1312, 0) != 0;
  // The text named by the block need not be selected; IsSelected decides whether its changes may
  // be recorded.
  TextPage p(4607, kTextFields, {text}, IsSelected(page, text), !legend, pageWindow, recorder);
  RunTextSheet(legend ? "Legend Properties" : "Text Properties", p, pageWindow, view);
}

void PropEditText(HWND pageWindow, PAGEHANDLE text, int, PropRecorder* recorder) {
  if (PageGetObjectKind(text) != PAGE_KIND_TEXT) return;
  PropEnsureResources();
  TextPage p(4608, kTextOnlyFields, {text}, IsSelected(PageOfWindow(pageWindow), text), true, pageWindow, recorder);
  RunTextSheet("Edit Text", p, pageWindow, nullptr);
}

void PropTextOptions(HWND pageWindow, PropRecorder* recorder) {
  PropEnsureResources();
  std::vector<PAGEHANDLE> texts;
  // Every selected text goes into one item, so the sheet formats them together; other kinds of
  // object are passed over.
  for (PAGEHANDLE h : SelectedObjects(PageOfWindow(pageWindow)))
    if (PageGetObjectKind(h) == PAGE_KIND_TEXT) texts.push_back(h);
  // Remembered before the fallback fills the list, since afterwards the list no longer tells a
  // selected text from the default one. Recording and caption both depend on it.
  const bool selection = !texts.empty();
  if (!selection)
    if (PAGEHANDLE fallback = DefaultText()) texts.push_back(fallback);
  if (texts.empty()) return;
  TextPage p(4607, kTextFields, texts, selection, false, pageWindow, recorder);
  RunTextSheet(selection ? "Text Properties" : "Text Properties for New Text", p, pageWindow, nullptr);
}
