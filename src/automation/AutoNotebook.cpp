// The Notebook object of each open notebook, the NotebookItems collection
// with its item factory and enumerator.
#include <algorithm>

#include "application/AppPaths.h"
#include "application/KNotebookApp.h"
#include "application/KRQVNotebookApp.h"
#include "automation/AutoFit.h"
#include "automation/AutoGraph.h"
#include "automation/AutoObjects.h"
#include "macro/KMacroDialogs.h"
#include "notebook/KItem.h"
#include "notebook/KNBBrowserLink.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

constexpr const char* kDereferenceText = "Error dereferencing variants";
constexpr const char* kIndexTypeText = "Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed";

// The Notebook object of each notebook that has one; the program holds one
// reference on each until the notebook goes.
std::map<const void*, KAutoNotebook*>& Notebooks() {
  // Keyed by the document's address, which is used only for lookup. A function-local static is
  // built on first use, so the map is ready whichever caller comes first.
  static std::map<const void*, KAutoNotebook*> notebooks;
  return notebooks;
}

// Notebook objects of notebooks that are no longer open are disconnected,
// also where another notebook has taken a closed one's address.
void ForgetClosedNotebooks() {
  // The closed ones are gathered first, because AutomationDocumentGone erases from the map and
  // would upset the loop walking it.
  std::vector<const void*> gone;
  for (auto& [doc, object] : Notebooks())
    if (!object->StandsFor(static_cast<const KNotebookDoc*>(doc))) gone.push_back(doc);
  for (const void* doc : gone) AutomationDocumentGone(doc);
}

// The folder and the file name of a path (either separator).
std::string PathFolder(const std::string& path) {
  // Both separators count, so "C:\data/run" splits at the slash into "C:\data" and "run". A path
  // without any separator has an empty folder.
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}
std::string PathFileName(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

// A text field of a summary record, read or written.
void SummaryField(DispatchCall& c, VARIANT* r, KNBSummaryInfo* summary, std::string KNBSummaryInfo::*field) {
  if (c.value) {
    // The value is converted before the record is tested, so an assignment is handled the same way
    // whether or not a record exists; without one the text is dropped.
    std::string text = ValueText(c);
    if (summary) summary->*field = text;
  } else {
    SetText(r, summary ? summary->*field : std::string());
  }
}

}  // namespace

// --- Registry of Notebook objects ---------------------------------------------

IDispatch* GetNotebookDispatch(KNotebookDoc* doc) {
  // Must come before the lookup: a new notebook may lie at the address of a closed one, and the
  // map would then return the old notebook's object for it.
  ForgetClosedNotebooks();
  if (!IsOpenNotebook(doc)) return nullptr;
  KAutoNotebook*& object = Notebooks()[doc];
  // The reference from creation stays with the map and the AddRef is for the caller. Repeated
  // calls for an open notebook therefore return the same object.
  if (!object) object = new KAutoNotebook(doc);
  object->AddRef();
  return object;
}

// Drops the program's hold on a notebook's object; a document that has none is ignored. The map
// entry goes first, so a nested call for the same document finds nothing. Detaching comes before
// the Release because clients may keep the object, and it must then answer as one without a
// notebook.
void AutomationDocumentGone(const void* document) {
  auto it = Notebooks().find(document);
  if (it == Notebooks().end()) return;
  KAutoNotebook* object = it->second;
  Notebooks().erase(it);
  object->DetachDocument();
  object->Release();
}

// Each call erases the entry it is given, so taking the first one again and again ends with an
// empty map.
void AutomationShutdown() {
  while (!Notebooks().empty()) AutomationDocumentGone(Notebooks().begin()->first);
}

// --- Notebook --------------------------------------------------------------------

KAutoNotebook::KAutoNotebook(KNotebookDoc* doc) : m_pDoc(doc), m_nSerialNumber(doc ? doc->GetSerialNumber() : 0) {
  auto summary = [this](std::string KNBSummaryInfo::*field) {
    return [this, field](DispatchCall& c, VARIANT* r) {
      KNotebookDoc* doc = Document();
      KNBDirectoryEntry* root = doc ? doc->GetRootEntry() : nullptr;
      SummaryField(c, r, root ? root->GetSummaryInfo() : nullptr, field);
    };
  };
  auto geometry = [this](FrameEdge edge) {
    return [this, edge](DispatchCall& c, VARIANT* r) {
      KNotebookDoc* doc = Document();
      CView* browser = doc ? doc->GetBrowserView() : nullptr;
      FrameGeometry(browser && browser->GetSafeHwnd() ? browser->GetParentFrame() : nullptr, edge, false, c, r);
    };
  };
  // One handler serves four properties by kind: 0 is the current page, 1 the current item, 2 the
  // current worksheet and 3 the browser selection. Kind 3 falls back to the current entry when
  // nothing is selected, but only while there is a browser view.
  auto currentItem = [this](int kind) {
    return [this, kind](DispatchCall&, VARIANT* r) {
      KNotebookDoc* doc = Document();
      if (!doc) return SetDispatch(r, nullptr);
      KNBDirectoryEntry* entry = nullptr;
      if (kind == 3) {
        if (doc->GetBrowserView()) entry = doc->GetBrowser() ? doc->GetBrowser()->GetSelectedEntry() : nullptr;
        if (!entry && doc->GetBrowserView()) entry = doc->GetCurrentEntry();
      } else {
        KItem* item = kind == 0 ? doc->GetCurrentPageItem() : kind == 1 ? doc->GetCurrentItem() : doc->GetCurrentWorksheetItem();
        // The document reports an open item, while item objects are built on directory entries, so
        // the entry is found through the item's name.
        if (item) entry = doc->FindEntry(item->GetName());
      }
      // FindItemObject makes a new object with its own reference, which passes straight to the
      // client. Items() is only borrowed here and needs no AddRef.
      SetDispatch(r, entry ? Items()->FindItemObject(entry) : nullptr);
    };
  };
  Members({
      {"Path", 1, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         KNotebookDoc* doc = Document();
         SetText(r, doc ? PathFolder(std::string(doc->GetPathName())) : std::string());
       }},
      {"Application", 2, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
      {"FullName", 3, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         KNotebookDoc* doc = Document();
         SetText(r, doc ? std::string(doc->GetPathName()) : std::string());
       }},
      {"Parent", 4, MemberKind::ReadOnly, {}, 0,
       [](DispatchCall&, VARIANT* r) {
         KAutoApplication* app = KAutoApplication::GetInstance(false);
         SetDispatch(r, app ? app->NotebooksRef() : nullptr);
       }},
      {"Name", 5, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         KNotebookDoc* doc = Document();
         SetText(r, doc ? PathFileName(std::string(doc->GetPathName())) : std::string());
       }},
      {"Saved", 6, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         KNotebookDoc* doc = Document();
         // An object whose notebook has gone reads as saved, so a script has nothing left to save.
         SetBool(r, !doc || !doc->IsModified());
       }},
      {"Visible", 7, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         KNotebookDoc* doc = Document();
         if (!c.value) return SetBool(r, !doc || doc->HasVisibleView());
         bool show = ValueBool(c);
         if (doc) doc->ShowNotebookWindow(show);
       }},
      {"Top", 8, MemberKind::Property, {}, 0, geometry(kTop)},
      {"Left", 9, MemberKind::Property, {}, 0, geometry(kLeft)},
      {"Height", 10, MemberKind::Property, {}, 0, geometry(kHeight)},
      {"Width", 11, MemberKind::Property, {}, 0, geometry(kWidth)},
      {"Author", 12, MemberKind::Property, {}, 0, summary(&KNBSummaryInfo::m_strAuthor)},
      {"Comments", 13, MemberKind::Property, {}, 0, summary(&KNBSummaryInfo::m_strDescription)},
      {"Keywords", 14, MemberKind::Property, {}, 0, summary(&KNBSummaryInfo::m_strKeywords)},
      {"Subject", 15, MemberKind::Property, {}, 0, summary(&KNBSummaryInfo::m_strSubject)},
      {"Title", 16, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         KNotebookDoc* doc = Document();
         KNBDirectoryEntry* root = doc ? doc->GetRootEntry() : nullptr;
         KNBSummaryInfo* info = root ? root->GetSummaryInfo() : nullptr;
         if (!c.value) return SetText(r, info ? info->m_strName : std::string());
         std::string title = ValueText(c);
         if (doc) {
           // The title is the name of the directory's notebook entry and is also kept in the
           // root's summary record, which is where it is read from. The rename comes first: if the
           // name is refused, the raise leaves the record as it was.
           KNBDirectoryEntry* notebookEntry = nullptr;
           for (auto& entry : doc->m_directory)
             if (entry->m_nType == NBE_NOTEBOOK) notebookEntry = entry.get();
           if (!notebookEntry) Raise("Internal error. No notebook entry.");
           if (!doc->RenameEntry(notebookEntry, title)) Raise("Name invalid or already in use");
         }
         if (info) info->m_strName = title;
       }},
      {"NotebookItems", 17, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         if (!Document()) return SetDispatch(r, nullptr);
         // The notebook object keeps its own reference on the collection, so the client needs one
         // more to release.
         Items()->AddRef();
         SetDispatch(r, Items());
       }},
      {"CurrentPageItem", 18, MemberKind::ReadOnly, {}, 0, currentItem(0)},
      {"CurrentItem", 19, MemberKind::ReadOnly, {}, 0, currentItem(1)},
      {"CurrentDataItem", 20, MemberKind::ReadOnly, {}, 0, currentItem(2)},
      {"CurrentBrowserItem", 21, MemberKind::ReadOnly, {}, 0, currentItem(3)},
      {"IsEmbeddedDoc", 22, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         KNotebookDoc* doc = Document();
         SetBool(r, doc && doc->IsEmbedded());
       }},
      {"Activate", 501, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         KNotebookDoc* doc = Document();
         if (!doc) return;
         // The notebook window is shown before its item windows, and the frame of the first view
         // is then brought to the top. In SetWindowPos the null window means top of the order, and
         // the two flags make it ignore the zero position and size.
         if (!doc->HasVisibleView()) doc->ShowNotebookWindow(TRUE);
         doc->ShowItemWindows();
         POSITION pos = doc->GetFirstViewPosition();
         if (CView* view = pos ? doc->GetNextView(pos) : nullptr)
           if (CFrameWnd* frame = view->GetSafeHwnd() ? view->GetParentFrame() : nullptr) frame->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
         if (KNotebookApp* app = GetNotebookApp()) app->SetActiveDocument(doc);
       }},
      {"Close", 502, MemberKind::Method, {"SaveChanges", "FileName"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         KNotebookDoc* doc = Document();
         if (!doc) return;
         // Both refusals come before saving, so a notebook that cannot be closed is not written to
         // disk either.
         if (doc->IsMacroRunning()) Raise("Unable to close notebook containing a running macro.");
         RaiseIfCloseRefused(doc);
         bool save = c.Bool(0);
         std::string file = c.Text(1);
         if (save) {
           // An empty FileName means the notebook's own path: Close(True) on "C:\data\run.jnb"
           // saves there, and Close(True, "D:\copy.jnb") saves to the second path. With
           // SaveChanges False the name is not used.
           if (file.empty()) file = std::string(doc->GetPathName());
           if (file.empty()) Raise("No file name assigned. Use 'SaveAs.'");
           SaveAs(file);
         }
         // Reached after a requested save only if it succeeded, since SaveAs raises on failure and
         // leaves the notebook open.
         CloseNotebookDiscarding(doc, save);
       }},
      {"Print", 503, MemberKind::Method, {"Reserved"}, 0,
       [this](DispatchCall&, VARIANT*) {
         if (KNotebookDoc* doc = Document())
           if (KNBDirectoryEntry* root = doc->GetRootEntry()) root->PrintDescendants(FALSE);
       }},
      {"SaveAs", 504, MemberKind::Method, {"FileName"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         if (!Document()) return;
         std::string file = c.Text(0);
         if (file.empty()) Raise("Missing or invalid file name parameter");
         SaveAs(file);
       }},
      {"Save", 505, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         KNotebookDoc* doc = Document();
         if (!doc) return;
         std::string path(doc->GetPathName());
         if (path.empty()) Raise("No file name assigned. Use 'SaveAs.'");
         SaveAs(path);
       }},
      {"PrintOut", 506, MemberKind::Method, {"Reserved"}, 0,
       [this](DispatchCall&, VARIANT*) {
         if (KNotebookDoc* doc = Document())
           if (KNBDirectoryEntry* root = doc->GetRootEntry()) root->PrintDescendants(FALSE);
       }},
  });
}

// A client may still hold the collection after this object has gone. DisconnectAll clears its
// pointer back to this notebook object before the reference is given up.
KAutoNotebook::~KAutoNotebook() {
  if (m_pItems) {
    m_pItems->DisconnectAll();
    m_pItems->Release();
  }
}

// Every handler gets its notebook through here. When the notebook with this address and serial
// number is no longer open, AutomationDocumentGone leads to DetachDocument, which clears m_pDoc,
// so the result is null and not a stale pointer.
KNotebookDoc* KAutoNotebook::Document() {
  if (m_pDoc && !IsOpenNotebook(m_pDoc, m_nSerialNumber)) AutomationDocumentGone(m_pDoc);
  return m_pDoc;
}

// Made on first use and then kept until this object is destroyed, so item objects of one notebook
// share one collection. Callers check Document() first, so the collection is built on an open
// notebook. The pointer returned is borrowed.
KAutoNotebookItems* KAutoNotebook::Items() {
  if (!m_pItems) m_pItems = new KAutoNotebookItems(this, m_pDoc);
  return m_pItems;
}

void KAutoNotebook::OnEntryDeleted(KNBDirectoryEntry* entry) {
  if (m_pItems) m_pItems->OnEntryDeleted(entry);
}

// Item objects are disconnected too, since their entries go with the notebook. The collection
// itself stays, now answering as empty, for clients that hold it.
void KAutoNotebook::DetachDocument() {
  if (m_pItems) m_pItems->DisconnectAll();
  m_pDoc = nullptr;
}

// Uses m_pDoc directly, so the caller must have had a document from Document() first. Failure
// raises, which is what stops Close from going on to discard the notebook.
void KAutoNotebook::SaveAs(const std::string& file) {
  // The file is the one named: a notebook never saved asks no name of the
  // user here (a script cannot answer, and a folder named would be saved
  // under a name of the dialog's making).
  if (!m_pDoc->SaveUnderPath(app_paths::Absolute(file).c_str())) Raise("Error saving file.");
}

// --- NotebookItems -----------------------------------------------------------------

namespace {

// The only place where an entry's type picks the class of its object. A transform entry has no
// object, so looking one up gives null; transform objects come from Add. Sections, the notebook
// entry and other types get the plain item object. The constructor enters each new object in the
// collection's list.
KAutoNotebookItem* MakeItemObject(KAutoNotebookItems* items, KNBDirectoryEntry* entry) {
  switch (entry->m_nType) {
    case NBE_TRANSFORM:
      return nullptr;
    case NBE_WORKSHEET:
      return new KAutoNativeWorksheetItem(items, entry);
    case NBE_EXCEL_WORKSHEET:
      return new KAutoWorksheetEditItem(items, entry);
    case NBE_GRAPH_PAGE:
      return new KAutoGraphItem(items, entry);
    case NBE_CURVE_FIT:
      return new KAutoFitItem(items, entry);
    case NBE_REPORT:
      return new KAutoReportItem(items, entry);
    case NBE_MACRO:
      return new KAutoMacroEntryItem(items, entry);
    default:
      return new KAutoNotebookItem(items, entry);
  }
}

// A notebook made to serve a graph page embedded in another program's
// document holds that page only.
bool ServesEmbeddedPage(KNotebookDoc* doc) {
  KRQVNotebookApp* app = GetRQVApp();
  CDocTemplate* tmpl = doc->GetDocTemplate();
  // The template the document was made from tells the two kinds of serving notebook apart from
  // ordinary ones. Without an application or template the answer is no, and adding items is
  // allowed.
  return app && tmpl && (tmpl == app->m_pEmbeddedPageTemplate || tmpl == app->m_pServedPageTemplate);
}

}  // namespace

// The serial number is taken here as well, since a client can hold the collection by itself and
// use it after the notebook has closed.
KAutoNotebookItems::KAutoNotebookItems(KAutoNotebook* notebook, KNotebookDoc* doc)
    : m_pNotebook(notebook), m_pDoc(doc), m_nSerialNumber(doc ? doc->GetSerialNumber() : 0) {
  Members({
      {"Count", 2, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetLong(r, EntryCount()); }},
      {"Application", 3, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
      {"Parent", 4, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetDispatch(r, NotebookRef()); }},
      {"Item", 5, MemberKind::Method, {"Index"}, 1,
       [this](DispatchCall& c, VARIANT* r) {
         if (!Document()) return SetDispatch(r, nullptr);
         VARIANT index{};
         // An empty index is dealt with by the helper, which leaves nothing more to do here.
         // Otherwise index holds the argument to resolve.
         if (ItemIndexIsEmpty(this, c.args[0], index, r)) return;
         KNBDirectoryEntry* entry = ResolveEntry(index);
         // An index that matches nothing gives a null object here, whereas Delete raises for it.
         SetDispatch(r, entry ? FindItemObject(entry) : nullptr);
       }},
      {"Add", 6, MemberKind::Method, {"ItemType"}, 1,
       [this](DispatchCall& c, VARIANT* r) {
         LONG type = c.Long(0);
         KNotebookDoc* doc = Document();
         if (!doc) return SetDispatch(r, nullptr);
         if (ServesEmbeddedPage(doc)) Raise("Adding new items to embedded page object is not allowed,");
         // Taken before CreateItemEntry because a transform object is built on the collection
         // alone, without a directory entry. If its setup fails, the reference from creation is
         // released and the client gets null.
         if (type == NBE_TRANSFORM) {
           auto* transform = new KAutoTransformItem(this);
           if (!transform->InitNewItem()) {
             transform->Release();
             return SetDispatch(r, nullptr);
           }
           return SetDispatch(r, transform);
         }
         KNBDirectoryEntry* entry = doc->CreateItemEntry(static_cast<int>(type), nullptr);
         // The item added becomes the current one, as when the user makes it:
         // a macro goes on with ActiveDocument.CurrentPageItem (and the
         // like) meaning the item it just added. Its window taking the focus
         // does not do this while a macro runs.
         if (KItem* item = entry && entry->IsItem() ? doc->FindItem(entry->m_strName) : nullptr)
           doc->SetCurrentItem(item, TRUE);
         // Passing true runs the object's own setup for a new item; if that fails, GetItemDispatch
         // releases the object and null is returned.
         SetDispatch(r, entry ? GetItemDispatch(entry, true) : nullptr);
       }},
      {"Delete", 7, MemberKind::Method, {"Index"}, 1,
       [this](DispatchCall& c, VARIANT*) {
         KNotebookDoc* doc = Document();
         if (!doc) return;
         // ResolveEntry clears the VARIANT it is given, so it works on a copy and the caller's
         // argument stays intact.
         VARIANT index = CopyArgument(c.args[0], kDereferenceText);
         KNBDirectoryEntry* entry = ResolveEntry(index);
         if (!entry) Raise("Invalid index argument.");
         if (!doc->GetBrowserView()) Raise("Can't delete items in documents with no browser.");
         // Naming the notebook entry itself is quietly ignored, so the root of the directory
         // cannot be removed this way.
         if (entry->m_nType == NBE_NOTEBOOK) return;
         // The entry and, for a section, the entries below it.
         std::vector<KNBDirectoryEntry*> doomed{entry};
         // The chosen entry comes first and its descendants follow, so a parent stands before what
         // it contains. The removal further down depends on this order.
         for (KNBDirectoryEntry* below = entry->GetNextDescendant(nullptr); below; below = entry->GetNextDescendant(below))
           doomed.push_back(below);
         // The running macro cannot go, and neither can the section holding
         // it: the delete is refused before anything is closed or removed.
         for (KNBDirectoryEntry* e : doomed)
           if (doc->IsRunningMacro(e)) Raise("Unable to delete the running macro.");
         // The open items close, saved, in directory order. One that will not
         // (a page still printing) has said why in its own message: the
         // delete then fails as a whole and every entry stays. (An item that
         // fails to save may take its entry out while it closes.)
         auto listed = [doc](KNBDirectoryEntry* e) {
           // Compares addresses only and reads nothing through e, as the entry may already have
           // been destroyed while another one closed.
           return std::any_of(doc->m_directory.begin(), doc->m_directory.end(),
                              [e](const auto& held) { return held.get() == e; });
         };
         for (KNBDirectoryEntry* e : doomed) {
           if (!listed(e)) continue;
           // A failed close counts as a refusal only if the entry is still listed; one that
           // removed itself while closing is not an error.
           if (!e->CloseItem() && listed(e)) {
             // Only the result code is set, with no text, because the item has already shown its
             // own message.
             platform::DispatchError failure;
             failure.hr = E_FAIL;
             throw failure;
           }
         }
         // Entries that left during closing are dropped from the list, since their pointers must
         // not reach the removal below.
         std::erase_if(doomed, [&](KNBDirectoryEntry* e) { return !listed(e); });
         // The entries below go before the sections above them.
         for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
           // Item objects must let go of the entry before RemoveEntry takes it away. For a section
           // holding a worksheet and a graph the list is section, worksheet, graph, and the
           // removal runs graph, worksheet, section.
           if ((*it)->m_nType == NBE_MACRO) ForgetDeletedMacro(*it);
           OnEntryDeleted(*it);
           doc->RemoveEntry(*it, TRUE);
         }
         doc->SetModifiedFlag(TRUE);
         // The tree is rebuilt once, after the last removal, and not for each entry.
         if (KNBBrowserLink* browser = doc->GetBrowser()) browser->RebuildTree();
       }},
      {"_NewEnum", DISPID_NEWENUM, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         r->vt = VT_UNKNOWN;
         // The enumerator works by position and asks for entry and count through these two
         // functions, so it reads the live directory and holds no copy of it. Each step makes a
         // new item object, whose reference goes to the client.
         r->punkVal = NewIndexEnumerator(
             this, nullptr,
             [this](LONG i, VARIANT* out) {
               KNBDirectoryEntry* entry = EntryAt(i);
               IDispatch* d = entry ? GetItemDispatch(entry, false) : nullptr;
               if (!d) return false;
               out->vt = VT_DISPATCH;
               out->pdispVal = d;
               return true;
             },
             [this] { return EntryCount(); }, true);
       }},
  });
}

// Every item object holds this collection, so none is left here.
KAutoNotebookItems::~KAutoNotebookItems() = default;

// If the notebook has closed, AutomationDocumentGone reaches DisconnectAll through the notebook
// object, and that clears m_pDoc before it is returned.
KNotebookDoc* KAutoNotebookItems::Document() {
  if (m_pDoc && !IsOpenNotebook(m_pDoc, m_nSerialNumber)) AutomationDocumentGone(m_pDoc);
  return m_pDoc;
}

LONG KAutoNotebookItems::EntryCount() {
  KNotebookDoc* doc = Document();
  return doc ? static_cast<LONG>(doc->m_directory.size()) : 0;
}

// Positions count from zero: with three entries 0 to 2 are valid, and -1 or 3 gives null. Callers
// get null for a closed notebook as well.
KNBDirectoryEntry* KAutoNotebookItems::EntryAt(LONG index) {
  KNotebookDoc* doc = Document();
  if (!doc || index < 0 || index >= static_cast<LONG>(doc->m_directory.size())) return nullptr;
  return doc->m_directory[static_cast<size_t>(index)].get();
}

// Searches by address without reading through the pointer, so an item object can ask about an
// entry that may have been deleted. A closed notebook has no entries and answers false.
bool KAutoNotebookItems::HasEntry(const KNBDirectoryEntry* entry) {
  KNotebookDoc* doc = Document();
  if (!doc || !entry) return false;
  for (auto& e : doc->m_directory)
    if (e.get() == entry) return true;
  return false;
}

// Goes through the registry and not m_pNotebook, so the client receives a counted reference and a
// closed notebook gives null.
IDispatch* KAutoNotebookItems::NotebookRef() {
  KNotebookDoc* doc = Document();
  return doc ? GetNotebookDispatch(doc) : nullptr;
}

// A number is a position from zero and a string is an entry name, so a VT_I2 of 2 is the third
// entry. No match returns null and leaves the decision to the caller, but another type, such as a
// double, raises. The VARIANT is always cleared, so callers must not use it afterwards.
KNBDirectoryEntry* KAutoNotebookItems::ResolveEntry(VARIANT& index) {
  KNBDirectoryEntry* entry = nullptr;
  bool known = true;
  switch (index.vt) {
    case VT_I2:
    case VT_I4:
      entry = EntryAt(index.vt == VT_I2 ? index.iVal : index.lVal);
      break;
    case VT_BSTR: {
      KNotebookDoc* doc = Document();
      entry = doc ? doc->FindEntry(BstrToUtf8(index.bstrVal)) : nullptr;
      break;
    }
    default:
      known = false;
  }
  // An object or array passed as the index is let go before the refusal.
  VariantClear(&index);
  // Raised only after the clearing above, since the exception would otherwise leave the argument's
  // contents allocated.
  if (!known) Raise(kIndexTypeText);
  return entry;
}

// Makes a new object on each call, so a client asking twice for the same entry gets two objects,
// both listed in m_items. With init set, an object that cannot set up its item is released and
// null returned.
IDispatch* KAutoNotebookItems::GetItemDispatch(KNBDirectoryEntry* entry, bool init) {
  KAutoNotebookItem* object = MakeItemObject(this, entry);
  if (!object) return nullptr;
  if (init && !object->InitNewItem()) {
    object->Release();
    return nullptr;
  }
  return object;
}

IDispatch* KAutoNotebookItems::FindItemObject(KNBDirectoryEntry* entry) {
  // The entry is checked before an object is built on it, so a pointer that no longer belongs to
  // this notebook gives null.
  return HasEntry(entry) ? GetItemDispatch(entry, false) : nullptr;
}

// Called from the item's Disconnect. An item that is not listed does no harm, as the erase then
// covers an empty range.
void KAutoNotebookItems::RemoveItemObject(KAutoNotebookItem* item) {
  m_items.erase(std::remove(m_items.begin(), m_items.end(), item), m_items.end());
}

void KAutoNotebookItems::OnEntryDeleted(KNBDirectoryEntry* entry) {
  // Several objects can stand for one entry, and each Disconnect removes its item from m_items, so
  // the matches are collected before the first is disconnected.
  std::vector<KAutoNotebookItem*> hit;
  for (KAutoNotebookItem* item : m_items)
    if (item->Entry() == entry) hit.push_back(item);
  for (KAutoNotebookItem* item : hit) item->Disconnect();
}

// The pointers are cleared first, so an item that asks about its entry while disconnecting finds
// no document and does not start the clean-up again. Each Disconnect takes its item off the list,
// which is what ends the loop.
void KAutoNotebookItems::DisconnectAll() {
  m_pDoc = nullptr;
  m_pNotebook = nullptr;
  // Each disconnection releases this collection; the caller holds it.
  AddRef();
  while (!m_items.empty()) m_items.back()->Disconnect();
  // Gives back the reference taken above, which kept the collection alive while its items released
  // theirs.
  platform::DispatchObject::Release();
}
