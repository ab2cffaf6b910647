// The Report item object: the report's text, selected text and selection,
// pasting and the font commands, all through the open report's editor.
#include "automation/AutoObjects.h"
#include "automation/ReportEditing.h"
#include "notebook/KNBDirectoryEntry.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winuser.h"
#include "report/KReportClientItemView.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

constexpr const char* kNoEditorText = "Unable to access edit control for item.";
constexpr const char* kNotOpenText = "Item is not open or is an invalid type for this operation.";

// The editor of the program's own report view.
class ViewEditor final : public ReportEditor {
 public:
  // Must be non-null before the editor is handed out, because the methods below use it unchecked.
  KReportClientItemView* view = nullptr;
  void GetSelection(LONG& start, LONG& end) override {
    long s = 0, e = 0;
    view->GetSelection(&s, &e);
    start = static_cast<LONG>(s);
    end = static_cast<LONG>(e);
  }
  void SetSelection(LONG start, LONG end) override { view->SetSelection(start, end); }
  std::string GetSelectedText() override { return view->GetSelectedText(); }
  void InsertText(const std::string& text) override { view->InsertText(text.c_str()); }
  void SetEditMode(int mode) override { view->SetEditMode(mode); }
  void PasteFormat(UINT format) override { view->PasteClipboardFormat(format, 1, nullptr); }
  void SetDefaultFont(bool fixedPitch) override { view->SetDefaultFont(fixedPitch ? TRUE : FALSE); }
  void EditorCommand(int command) override { view->SendEditorCommand(static_cast<UINT>(command)); }
};

// The lookup sits in a function-local static, so it is made on first use and can be replaced
// later. The default one keeps a single ViewEditor and aims it at the view asked for, so the
// pointer it returns is good only until the next lookup and must not be stored. A view of another
// type gives null.
std::function<ReportEditor*(CView*)>& EditorLookup() {
  static std::function<ReportEditor*(CView*)> lookup = [](CView* view) -> ReportEditor* {
    static ViewEditor editor;
    editor.view = dynamic_cast<KReportClientItemView*>(view);
    return editor.view ? &editor : nullptr;
  };
  return lookup;
}

// The text of a put (an empty BSTR is the empty text).
std::string NonNullText(const DispatchCall& c) {
  // A missing value raises its own text here, before ValueText would report it as a type mismatch.
  if (!c.value) Raise("NULL string pointer.");
  return ValueText(c);
}

}  // namespace

// Replaces the lookup for all report items at once, since they share the one static. With an empty
// function the items find no editor.
void SetReportEditorLookup(std::function<ReportEditor*(CView*)> lookup) { EditorLookup() = std::move(lookup); }

// Takes the base item's members, gives 507 a new handler and appends the report's own. The
// handlers look the editor up on each call instead of keeping it, so they follow a report that is
// opened or closed in between.
KAutoReportItem::KAutoReportItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry) : KAutoNotebookItem(items, entry) {
  auto editor = [this]() -> ReportEditor* {
    CView* view = GetItemView();
    return view && EditorLookup() ? EditorLookup()(view) : nullptr;
  };
  // Makes the handler for one font command. A missing window raises, while a window whose view has
  // no editor is passed over silently.
  auto fontCommand = [this, editor](int command) {
    return [this, editor, command](DispatchCall&, VARIANT*) {
      CWnd* window = GetItemWindow();
      if (!window || !window->GetSafeHwnd()) Raise(kNotOpenText);
      if (ReportEditor* e = editor()) e->EditorCommand(command);
    };
  };
  std::vector<DispatchMember> members = BaseMembers();
  for (DispatchMember& m : members)
    if (m.id == 507)
      m.fn = [this, editor](DispatchCall& c, VARIANT*) {
        ReportEditor* e = editor();
        if (!e) Raise(kNotOpenText);
        // The edit mode is set before anything is pasted. A format of 0 stands for a missing
        // argument or an empty name, and then the general edit command is sent in place of a
        // chosen format.
        e->SetEditMode(0);
        UINT format = ClipboardFormatArgument(c);
        if (format)
          e->PasteFormat(format);
        else
          SendEditCommand(57637);
      };
  std::vector<DispatchMember> own = {
      {"Text", 1001, MemberKind::Property, {}, 0,
       [editor](DispatchCall& c, VARIANT* r) {
         // The value is converted first, so a bad one raises before the selection is touched.
         std::string text = c.value ? NonNullText(c) : std::string();
         ReportEditor* e = editor();
         if (!e) Raise(kNoEditorText);
         LONG start = 0, end = 0;
         // The editor exchanges text only through its selection, so the whole text is selected (0
         // to -1), read or replaced, and the former offsets are set again. Without that last step,
         // merely reading Text would change the user's selection.
         e->GetSelection(start, end);
         e->SetSelection(0, -1);
         if (c.value)
           e->InsertText(text);
         else
           SetText(r, e->GetSelectedText());
         e->SetSelection(start, end);
       }},
      {"SelectedText", 1002, MemberKind::Property, {}, 0,
       [editor](DispatchCall& c, VARIANT* r) {
         std::string text = c.value ? NonNullText(c) : std::string();
         ReportEditor* e = editor();
         if (!e) Raise(kNoEditorText);
         if (c.value)
           e->InsertText(text);
         else
           SetText(r, e->GetSelectedText());
       }},
      {"SelectionExtent", 1003, MemberKind::Property, {}, 0,
       [editor](DispatchCall& c, VARIANT* r) {
         ReportEditor* e = editor();
         LONG start = 0, end = 0;
         // A read without an editor leaves the result as it came. Otherwise a selection from 3 to
         // 8 comes back as a two-element array holding 3 and 8.
         if (!c.value) {
           if (!e) return;
           e->GetSelection(start, end);
           *r = KPairArray::MakeVariant({{start, end}});
           return;
         }
         if (!e) return;
         VARIANT value = CopyArgument(c.value, "Out of memory.");
         // An empty value or an omitted optional argument selects the whole text.
         if (value.vt == VT_EMPTY || (value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND)) {
           e->SetSelection(0, -1);
           return;
         }
         std::vector<std::pair<LONG, LONG>> pairs;
         // KPairArray works on its own copy, so this one has to be cleared whether or not the
         // conversion raises.
         try {
           pairs = KPairArray(value).GetPairs();
         } catch (...) {
           VariantClear(&value);
           throw;
         }
         VariantClear(&value);
         // Only the first pair counts: an array of 3, 8, 20, 25 selects 3 to 8. An empty array
         // leaves the selection alone.
         if (!pairs.empty()) e->SetSelection(pairs[0].first, pairs[0].second);
       }},
      {"ChangeDefaultFont", 1501, MemberKind::Method, {}, 0,
       [this, editor](DispatchCall&, VARIANT*) {
         CWnd* window = GetItemWindow();
         if (!window || !window->GetSafeHwnd()) Raise(kNotOpenText);
         if (ReportEditor* e = editor()) e->SetDefaultFont(true);
       }},
      {"BoldFont", 1502, MemberKind::Method, {}, 0, fontCommand(648)},
      {"UnderlineFont", 1503, MemberKind::Method, {}, 0, fontCommand(649)},
      {"ItalicFont", 1504, MemberKind::Method, {}, 0, fontCommand(650)},
  };
  for (DispatchMember& m : own) members.push_back(std::move(m));
  Members(std::move(members));
}
