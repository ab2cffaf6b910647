// The GraphItem object of a graph page entry: the page objects, page
// templates, selection, attributes of the selected and current objects, and
// the Smoothers and PlotEquation objects over the page.
#include <filesystem>
#include <system_error>

#include "application/KNotebookApp.h"
#include "automation/AutoGraph.h"
#include "automation/AutoGraphAttributes.h"
#include "automation/AutoPlotEquation.h"
#include "automation/AutoSmoother.h"
#include "graph/KGraphLayout.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winuser.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

constexpr const char* kNotOpenText = "Item is not open or is an invalid type for this operation.";
constexpr const char* kPageNotOpenText = "The specified graphic page is not open.";

// A notebook of templates: the application's own when no file is named,
// an open notebook of that path, else the file opened hidden (closed again
// by the holder).
class TemplateNotebook {
 public:
  // Tries the sources in a fixed order and may finish with no document: the application's own
  // notebook can be null, and so can the application itself. Callers therefore test Doc() before
  // they use it.
  TemplateNotebook(const DispatchCall& c, size_t i, KNotebookDoc* own) {
    const std::string path = c.Text(i);
    if (path.empty()) {
      m_pDoc = own;
      return;
    }
    m_pDoc = FindOpen(path);
    if (m_pDoc) return;
    KNotebookApp* app = GetNotebookApp();
    if (!app) return;
    // The flag is cleared just for the open, so that a template opened behind the scenes is not
    // listed among the recent files, and then gets its earlier value back rather than a fixed one.
    const int recent = app->m_bAddToRecentFiles;
    app->m_bAddToRecentFiles = 0;
    CDocument* opened = app->OpenDocumentFile(path.c_str());
    app->m_bAddToRecentFiles = recent;
    // The cast gives null both when nothing was opened and when the file opened as another kind of
    // document, so one test covers both.
    m_pDoc = dynamic_cast<KNotebookDoc*>(opened);
    if (!m_pDoc) Raise("Unable to open template document.");
    // Set on this path alone. The destructor relies on it to leave alone the application's own
    // notebook and one that was already open.
    m_bOpenedHere = true;
    m_pDoc->ShowNotebookWindow(FALSE);
  }
  ~TemplateNotebook() {
    // The notebook may have been closed while the holder was alive, so the pointer is checked
    // against the open notebooks before it is used.
    if (m_bOpenedHere && m_pDoc && IsOpenNotebook(m_pDoc)) {
      // A destructor is noexcept by default, so an error leaving it would end the program. It is
      // caught here.
      try {
        CloseNotebookDiscarding(m_pDoc, FALSE);
      } catch (const platform::DispatchError&) {
        // It stays open: nothing was changed in it.
      }
    }
  }
  // A copy would carry the same pointer and flag, and both holders would then try to close one
  // notebook.
  TemplateNotebook(const TemplateNotebook&) = delete;
  TemplateNotebook& operator=(const TemplateNotebook&) = delete;
  KNotebookDoc* Doc() const { return m_pDoc; }

 private:
  static KNotebookDoc* FindOpen(const std::string& path) {
    std::error_code ec;
    // Both paths are brought to canonical form before they are compared, so that a relative path
    // or one with ".." still matches the open file. The error_code overload reports a failure
    // without throwing.
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ec);
    for (KNotebookDoc* doc : OpenNotebooks()) {
      std::string name(doc->GetPathName());
      // A notebook without a path name has no file to compare with.
      if (name.empty()) continue;
      std::error_code e2;
      if (std::filesystem::weakly_canonical(name, e2) == wanted) return doc;
    }
    return nullptr;
  }
  KNotebookDoc* m_pDoc = nullptr;
  bool m_bOpenedHere = false;
};

// The first solid member of a group, or 0.
PAGEHANDLE FirstSolidMember(PAGEHANDLE group) {
  // Members are asked for by index until a zero handle marks the end. The limit of 10000 keeps the
  // loop finite if that end does not come.
  for (LONG i = 0; i < 10000; ++i) {
    PAGEHANDLE member = static_cast<PAGEHANDLE>(PageGetObjectAttribute(group, 3083, i));
    if (!member) return 0;
    if (PageGetObjectKind(member) == PAGE_KIND_SOLID) return member;
  }
  return 0;
}

// The commands of SetCurrentObjectAttribute: the page message, the kind of
// current object it addresses and whether its value is text.
struct ObjectCommand {
  UINT message;
  LONG kind;
  bool text;
};
// The message is the macro's command number plus 1024: command 1 gives 0x401 and addresses kind 0,
// command 257 gives 0x501 and addresses kind 1. The messages must stay unique, because the lookup
// does not stop at its first match.
constexpr ObjectCommand kObjectCommands[] = {
    {0x401, 0, false}, {0x405, 0, true},  {0x501, 1, false}, {0x507, 1, true},  {0x601, 2, false},
    {0x608, 2, true},  {0x701, 3, false}, {0x709, 3, true},  {0x801, 4, false}, {0x808, 4, true},
};

// The selected objects of a page, through the engine's walk of them.
LONG CollectSelected(PAGEHANDLE object, LONG, PAGEVALUE clientData) {
  reinterpret_cast<std::vector<PAGEHANDLE>*>(clientData)->push_back(object);
  return 0;
}
// Attribute 29 lends the page a pointer to the local vector, and setting attribute 279 runs the
// walk with CollectSelected as its callback. The old value of 29 must be put back before
// returning, or the page would keep the address of a vector that is gone. No page gives an empty
// list.
std::vector<PAGEHANDLE> SelectedObjects(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> out;
  if (!page) return out;
  const PAGEVALUE held = PageGetPageAttribute(page, 29, 0);
  PageSetPageAttribute(page, 29, reinterpret_cast<PAGEVALUE>(&out));
  PageSetPageAttribute(page, 279, reinterpret_cast<PAGEVALUE>(&CollectSelected));
  PageSetPageAttribute(page, 29, held);
  return out;
}

}  // namespace

// Builds the member table in layers: the base class's members with two handlers replaced, then the
// page members below, then those of WizardMembers. The handlers capture this, so they are valid
// just as long as the item lives.
KAutoGraphItem::KAutoGraphItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry) : KAutoDataItem(items, entry) {
  std::vector<DispatchMember> members = DataMembers();
  for (DispatchMember& m : members) {
    if (m.id == 507) {
      m.fn = [this](DispatchCall& c, VARIANT*) {
        CheckedEntry();
        const UINT format = ClipboardFormatArgument(c);
        // Tested here because SendPageMessage returns 0 without complaint when there is no page,
        // and the paste would be lost silently.
        if (!PageView()) Raise(kNotOpenText);
        SendPageMessage(PM_PASTE, 0, format, 0, 0);
      };
    } else if (m.id == 504) {
      // The page objects go with the page.
      auto close = m.fn;
      // The base handler is captured by copy, since m.fn is being overwritten. The collection is
      // disconnected first, while the page is still there, and then the original close runs.
      m.fn = [this, close](DispatchCall& c, VARIANT* r) {
        CheckedEntry();
        DisconnectGraphPages();
        close(c, r);
      };
    }
  }
  // Gives null instead of raising when the page is not open, so each member can choose between an
  // error and an empty result.
  auto currentView = [this]() {
    CheckedEntry();
    return PageView();
  };
  std::vector<DispatchMember> own = {
      {"GraphPages", 2001, MemberKind::ReadOnly, {}, 0,
       [this, currentView](DispatchCall&, VARIANT* r) {
         // This call also drops a collection that belongs to another document, so a collection
         // still held further down fits the page now shown.
         KPageClientItemView* view = currentView();
         if (!view || !view->GetPageWindow()) return SetDispatch(r, nullptr);
         const PAGEHANDLE document = static_cast<PAGEHANDLE>(SendPageMessage(PM_GETDOCUMENT, 0, 0, 0, 0));
         if (m_pGraphPages) {
           // Repeated calls share one collection. The extra reference is the new caller's.
           m_pGraphPages->AddRef();
           return SetDispatch(r, m_pGraphPages);
         }
         m_hPagesDocument = document;
         // The item keeps a plain pointer without a reference of its own, and passes a callback to
         // ForgetGraphPages along with it. The document handle stored beside it lets PageView
         // notice that the page has changed.
         m_pGraphPages = new KAutoGraphEnumFuncObjects(
             this,
             [this](KAutoGraphObjects* c) { ForgetGraphPages(c); },
             document, 3337, 0);
         SetDispatch(r, m_pGraphPages);
       }},
      {"CreateGraphFromTemplate", 2501, MemberKind::Method, {"Template", "Name"}, 0,
       [](DispatchCall&, VARIANT* r) { SetBool(r, true); }},
      {"ApplyPageTemplate", 2502, MemberKind::Method, {"PageName", "Notebook"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CheckedEntry();
         const std::string name = c.Text(0);
         if (name.empty()) Raise("No template name supplied.");
         KNotebookApp* app = GetNotebookApp();
         // Must come before the holder is made, because the holder is given m_pPageTemplateDoc as
         // it stands at that moment. A named notebook makes this step needless.
         if (app && c.Text(1).empty() && !app->m_pPageTemplateDoc) app->OpenPageTemplateNotebook();
         // Lives to the end of the handler, so a notebook opened for this call stays open while
         // the template is applied.
         TemplateNotebook notebook(c, 1, app ? app->m_pPageTemplateDoc : nullptr);
         if (!notebook.Doc()) Raise("Unable to open template document.");
         auto* item = dynamic_cast<KPageClientItem*>(GetOpenItem());
         SetBool(r, item && item->ApplyPageTemplate(notebook.Doc(), name, FALSE));
       }},
      {"Select", 2507, MemberKind::Method, {"Mode", "X1", "Y1", "X2", "Y2"}, 0,
       [this, currentView](DispatchCall& c, VARIANT*) {
         if (!currentView()) Raise(kPageNotOpenText);
         bool given[5];
         for (size_t i = 0; i < 5; ++i) given[i] = !c.Missing(i);
         if (!given[0] && !given[1] && !given[2] && !given[3] && !given[4]) {
           // Nothing selected any more.
           SendPageMessage(PM_SETPAGEATTR, 407, 0, 0, 0);
           return;
         }
         // The first three arguments go together, and so do the last two. Mode, X1, Y1 and X2
         // without Y2 is refused.
         if (!(given[0] && given[1] && given[2]) || given[3] != given[4])
           Raise("Incorrect number of parameters.  Should be either 0, 3, or 5.");
         const LONG mode = c.Long(0), x1 = c.Long(1), y1 = c.Long(2);
         // A missing second corner falls back to the first, so a point at 10, 20 becomes the box
         // 10, 20, 10, 20. SendMessage returns after the message is handled, so passing the
         // address of a local array works.
         LONG box[4] = {x1, y1, c.Long(3, x1), c.Long(4, y1)};
         SendPageMessage(PM_SELECTAT, static_cast<WPARAM>(mode), reinterpret_cast<LPARAM>(box), 0, 0);
       }},
      {"SetSelectedObjectsAttribute", 2508, MemberKind::Method, {"Attribute", "Value"}, 0,
       [this, currentView](DispatchCall& c, VARIANT* r) {
         const LONG id = graph_attributes::AttributeArgument(c, 0);
         const graph_attributes::Form form = graph_attributes::FormOf(id);
         // The attribute is checked before the page is looked at, and its form decides how the
         // Value argument is read.
         graph_attributes::RequirePassable(form);
         if (!currentView()) Raise(kPageNotOpenText);
         graph_attributes::Value value = graph_attributes::ReadValue(form, c, 1);
         const PAGEHANDLE page = static_cast<PAGEHANDLE>(SendPageMessage(PM_GETPAGE, 0, 0, 0, 0));
         // Every selected object that has the attribute takes the value.
         LONG taken = 0;
         // The handles are gathered before the first change, so setting an attribute does not
         // happen in the middle of the engine's walk.
         for (PAGEHANDLE h : SelectedObjects(page))
           if (PageSetObjectAttribute(h, id, value.Pass()) == PAGE_OK) ++taken;
         if (taken) PageSetObjectAttribute(page, 158, 0);
         // Attributes from 0x500 to 0x5FF report 0 whether or not an object took the value. For
         // the others the result is the number of objects changed, and none at all is an error.
         const bool textAttribute = id >= 0x500 && id <= 0x5FF;
         if (textAttribute) return SetLong(r, 0);
         if (!taken) Raise("Error setting selected attributes.  Attribute not supported for this operation.");
         SetLong(r, taken);
       }},
      {"SetCurrentObjectAttribute", 2509, MemberKind::Method, {"Command", "Attribute", "Value"}, 0,
       [this, currentView](DispatchCall& c, VARIANT* r) {
         const LONG command = graph_attributes::AttributeArgument(c, 0);
         const ObjectCommand* cmd = nullptr;
         for (const ObjectCommand& k : kObjectCommands)
           if (static_cast<LONG>(k.message) == command + 1024) cmd = &k;
         if (!cmd) Raise("Object command (argument #1) is not supported.");
         const LONG id = graph_attributes::AttributeArgument(c, 1);
         graph_attributes::Form form = graph_attributes::Form::kText;
         // A text command fixes the form as text and skips the check of the attribute. The others
         // look the form up by attribute number.
         if (!cmd->text) {
           form = graph_attributes::FormOf(id);
           graph_attributes::RequirePassable(form);
         }
         if (!currentView()) Raise(kPageNotOpenText);
         const PAGEHANDLE page = static_cast<PAGEHANDLE>(SendPageMessage(PM_GETPAGE, 0, 0, 0, 0));
         // Any kind: the selected object.
         PAGEHANDLE current = cmd->kind == 0 ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 282, 0))
                                             : static_cast<PAGEHANDLE>(SendPageMessage(PM_GETPAGEATTR, 274, cmd->kind, 0, 0));
         if (!current || PageGetObjectKind(current) == PAGE_KIND_NONE)
           Raise("There is no current object of the proper type for this command");
         PAGEHANDLE target = current;
         // A box drawn as a group takes colours and fills on its solid.
         if (PageGetObjectKind(current) == PAGE_KIND_GROUP && PageGetObjectAttribute(current, 3086, 0) == 2 &&
             (id == 4 || (id >= 0x600 && id <= 0x6FF) || (id >= 0x800 && id <= 0x8FF))) {
           // Attribute 0x601 on such a group goes to its solid, while 0x701 stays with the group.
           // A group without a solid member is itself the target.
           if (PAGEHANDLE solid = FirstSolidMember(current)) target = solid;
         }
         graph_attributes::Value value = graph_attributes::ReadValue(form, c, 2);
         // The engine's status is handed to the macro as the result; a refusal is not raised as an
         // error.
         const LONG status = PageSetObjectAttribute(target, id, value.Pass());
         PageSetObjectAttribute(page, 158, 0);
         SetLong(r, status);
       }},
      {"ApplyLayoutTemplate", 2512, MemberKind::Method, {"LayoutName", "Notebook"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         CheckedEntry();
         const std::string name = c.Text(0);
         if (name.empty()) Raise("Empty template name.");
         KNotebookApp* app = GetNotebookApp();
         if (app && c.Text(1).empty() && !app->m_pLayoutDoc) app->OpenArrangeLayoutNotebook();
         // The start value counts as failure, so a missing view and a layout that arranged nothing
         // both end at the one test after the block.
         int arranged = -1;
         KPageClientItemView* view = nullptr;
         {
           // The inner block ends the holder's life before an error is raised, so a notebook
           // opened here is closed by then. The view is declared outside because the choice of
           // message needs it.
           TemplateNotebook notebook(c, 1, app ? app->m_pLayoutDoc : nullptr);
           if (!notebook.Doc()) Raise("Unable to open template document.");
           view = PageView();
           // A layout that is missing arranges nothing: a failure too.
           if (view) arranged = ArrangeGraphsByLayout(view, notebook.Doc(), name, FALSE);
         }
         if (arranged <= 0) Raise(view ? "Error arranging graphs." : kNotOpenText);
       }},
      {"CreateSmoother", 2510, MemberKind::Method, {}, 0,
       [currentView](DispatchCall&, VARIANT* r) {
         // With no page open the macro receives an empty object, not an error.
         KPageClientItemView* view = currentView();
         SetDispatch(r, view ? NewPageAutoSmoothers(view) : nullptr);
       }},
      {"PlotEquation", 2511, MemberKind::Method, {}, 0,
       [currentView](DispatchCall&, VARIANT* r) {
         KPageClientItemView* view = currentView();
         SetDispatch(r, view ? NewAutoPlotEquation(view) : nullptr);
       }},
  };
  for (DispatchMember& m : own) members.push_back(std::move(m));
  for (DispatchMember& m : WizardMembers()) members.push_back(std::move(m));
  Members(std::move(members));
}

// The GraphPages collection holds a reference on the item: none is left here.
KAutoGraphItem::~KAutoGraphItem() = default;

// Disconnecting the collection can release the reference it holds on this item. The temporary
// reference keeps the item alive until the base class has finished too.
void KAutoGraphItem::Disconnect() {
  AddRef();
  DisconnectGraphPages();
  KAutoDataItem::Disconnect();
  Release();
}

// The members are cleared before the collection is told, so a call back into the item during
// Disconnect finds no collection. Calling this with none held does no harm.
void KAutoGraphItem::DisconnectGraphPages() {
  KAutoGraphObjects* pages = m_pGraphPages;
  m_pGraphPages = nullptr;
  m_hPagesDocument = 0;
  if (pages) pages->Disconnect();
}

// Returns the view only when it has a window and a page window. As a side effect it disconnects a
// GraphPages collection made for another document; a closed page counts as document 0.
KPageClientItemView* KAutoGraphItem::PageView() {
  auto* view = dynamic_cast<KPageClientItemView*>(GetItemView());
  if (!view || !view->GetSafeHwnd() || !view->GetPageWindow()) view = nullptr;
  if (m_pGraphPages) {
    // Sent directly, because SendPageMessage calls PageView and the two would recurse without end.
    const auto document =
        view ? static_cast<PAGEHANDLE>(SendMessageA(view->GetPageWindow(), PM_GETDOCUMENT, 0, 0)) : PAGEHANDLE{0};
    if (document != m_hPagesDocument) DisconnectGraphPages();
  }
  return view;
}

// Returns 0 when no page is open, which looks the same as a message that answered 0; callers that
// care test PageView first. A nonzero override is put into page attribute 274 for the one message
// and restore is written afterwards. Zero leaves the attribute untouched.
LRESULT KAutoGraphItem::SendPageMessage(UINT message, WPARAM wParam, LPARAM lParam, PAGEHANDLE restore,
                                        PAGEHANDLE override) {
  KPageClientItemView* view = PageView();
  if (!view) return 0;
  HWND window = view->GetPageWindow();
  if (override) SendMessageA(window, PM_SETPAGEATTR, 274, static_cast<LPARAM>(override));
  LRESULT result = SendMessageA(window, message, wParam, lParam);
  if (override) SendMessageA(window, PM_SETPAGEATTR, 274, static_cast<LPARAM>(restore));
  return result;
}
