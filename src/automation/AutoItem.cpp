// The item object of one directory entry and the data item, the base of
// the items that have worksheet data.
#include <algorithm>
#include <cctype>

#include "automation/AutoObjects.h"
#include "graph/KExpGraphDlg.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageClientItemView.h"
#include "notebook/KItem.h"
#include "notebook/KItemView.h"
#include "notebook/KNBBrowserLink.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNBSummaryInfo.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "recorder/CRecorder.h"
#include "report/KReportClientItemView.h"
#include "worksheet/KDWItemView.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {
// Raised by SendEditCommand and by setting IsCurrentItem, the two places where an item must be
// open for the call to make sense.
constexpr const char* kNotOpenText = "Item is not open or is an invalid type for this operation.";
}

// The item holds a counted reference on its collection and lists itself there, so the collection
// outlives every connected item and can disconnect it. The entry is only borrowed: the notebook
// owns it and may delete it at any time, which is why the methods go through CheckedEntry instead
// of using m_pEntry unchecked.
KAutoNotebookItem::KAutoNotebookItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry)
    : m_pItems(items), m_pEntry(entry) {
  m_pItems->AddRef();
  m_pItems->AddItemObject(this);
  Members(BaseMembers());
}

// An item released by its client without having been disconnected still has to leave the
// collection's list and give back its reference. The qualified name makes plain that no override
// in a derived class runs at this point.
KAutoNotebookItem::~KAutoNotebookItem() { KAutoNotebookItem::Disconnect(); }

// Both members are cleared before the collection is called, so a second call, such as the one from
// the destructor, finds nothing to do. The item leaves the list before the Release, because that
// may be the last reference on the collection.
void KAutoNotebookItem::Disconnect() {
  KAutoNotebookItems* items = m_pItems;
  m_pItems = nullptr;
  m_pEntry = nullptr;
  if (items) {
    items->RemoveItemObject(this);
    items->Release();
  }
}

// Returns a usable entry or raises, so callers need no null check. HasEntry only compares
// addresses, which lets a pointer to a deleted entry be tested without reading through it. If
// HasEntry finds the whole notebook closed, DisconnectAll has already cleared this item and the
// Disconnect here does nothing.
KNBDirectoryEntry* KAutoNotebookItem::CheckedEntry() {
  if (m_pItems && m_pEntry && !m_pItems->HasEntry(m_pEntry)) Disconnect();
  if (!m_pEntry) Raise(kDeletedItemText);
  return m_pEntry;
}

// Raises for a deleted entry, but returns null for one that is merely closed, is no item (a
// section or the notebook) or has no document. The open item is looked up by the entry's name.
KItem* KAutoNotebookItem::GetOpenItem() {
  KNBDirectoryEntry* entry = CheckedEntry();
  if (!entry->IsItem() || !entry->m_pDocument) return nullptr;
  return entry->m_pDocument->FindOpenItem(entry->m_strName);
}

CView* KAutoNotebookItem::GetItemView() {
  KItem* item = GetOpenItem();
  return item ? item->GetView() : nullptr;
}

// The notebook entry has no item of its own, so the browser view stands for it. m_pEntry can be
// read directly here because GetOpenItem has just passed through CheckedEntry. A section or a
// closed item gives null.
CWnd* KAutoNotebookItem::GetItemWindow() {
  KItem* item = GetOpenItem();
  if (item) return item->GetViewWindow();
  if (m_pEntry->m_nType == NBE_NOTEBOOK && m_pEntry->m_pDocument) return m_pEntry->m_pDocument->GetBrowserView();
  return nullptr;
}

// A view object can exist without a window behind it, hence the handle test before the parent is
// asked for. Callers must accept null.
CFrameWnd* KAutoNotebookItem::GetItemFrame() {
  CWnd* window = GetItemWindow();
  return window && window->GetSafeHwnd() ? window->GetParentFrame() : nullptr;
}

KNBSummaryInfo* KAutoNotebookItem::GetSummary() { return CheckedEntry()->GetSummaryInfo(); }

// The command goes to the frame as if chosen from its menu, and SendMessage returns only once it
// has been handled. A missing window raises, while a window without a parent frame is passed over
// silently.
void KAutoNotebookItem::SendEditCommand(UINT command) {
  CWnd* window = GetItemWindow();
  if (!window || !window->GetSafeHwnd()) Raise(kNotOpenText);
  if (CFrameWnd* frame = window->GetParentFrame()) frame->SendMessage(WM_COMMAND, command, 0);
}

// Builds the table of names, ids and handlers shared by all item objects; derived classes take
// this list, change or add members and pass it to Members themselves. In a property handler a set
// c.value means the client is assigning, and an empty one that it is reading into r.
std::vector<DispatchMember> KAutoNotebookItem::BaseMembers() {
  auto summary = [this](std::string KNBSummaryInfo::*field) {
    return [this, field](DispatchCall& c, VARIANT* r) {
      // Fetched before the direction is looked at, so a deleted entry raises for reads and writes
      // alike. An entry without a summary record reads as empty text and ignores writes.
      KNBSummaryInfo* info = GetSummary();
      if (c.value) {
        std::string text = ValueText(c);
        if (info) info->*field = text;
      } else {
        SetText(r, info ? info->*field : std::string());
      }
    };
  };
  auto geometry = [this](FrameEdge edge) {
    return [this, edge](DispatchCall& c, VARIANT* r) { FrameGeometry(GetItemFrame(), edge, false, c, r); };
  };
  auto command = [this](UINT id) { return [this, id](DispatchCall&, VARIANT*) { SendEditCommand(id); }; };
  auto print = [this](DispatchCall&, VARIANT*) {
    KNBDirectoryEntry* entry = CheckedEntry();
    KNotebookDoc* doc = entry->m_pDocument;
    if (!doc) return;
    // Noted before printing, since printing may open a closed item. Only an item that was closed
    // beforehand is closed again; one the user had open stays open.
    bool wasOpen = entry->IsOpen();
    switch (entry->m_nType) {
      case NBE_SECTION:
      case NBE_NOTEBOOK:
        entry->PrintDescendants(FALSE);
        return;
      case NBE_WORKSHEET:
      case NBE_GRAPH_PAGE:
      case NBE_EXCEL_WORKSHEET:
      case NBE_REPORT:
      case NBE_MACRO:
        entry->PrintItem(FALSE);
        // The comparison with m_pEntry comes before the entry is used again: if the entry was
        // removed during printing, this object has been disconnected, m_pEntry is null and the old
        // pointer is not touched.
        if (!wasOpen && m_pEntry == entry && entry->IsOpen()) entry->CloseItem();
        return;
      default:
        return;
    }
  };
  return {
      {"Application", 1, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
      {"Parent", 2, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         // Unlike most members, Parent does not raise for a deleted entry: it disconnects and
         // hands back a null object. The AddRef is needed because SetDispatch passes a reference
         // on to the client.
         if (m_pItems && m_pEntry && !m_pItems->HasEntry(m_pEntry)) Disconnect();
         if (m_pItems) m_pItems->AddRef();
         SetDispatch(r, m_pItems);
       }},
      {"Name", 3, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         KNBDirectoryEntry* entry = CheckedEntry();
         if (!c.value) return SetText(r, entry->m_strName);
         std::string name = ValueText(c);
         if (!entry->m_pDocument) return;
         // The directory is renamed first, so a refused name raises before the summary record
         // changes and the two stay in step.
         if (!entry->m_pDocument->RenameEntry(entry, name)) Raise("Name invalid or already in use");
         if (KNBSummaryInfo* info = entry->GetSummaryInfo()) info->m_strName = name;
       }},
      {"IsOpen", 4, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) { SetBool(r, CheckedEntry()->IsOpen()); }},
      {"Visible", 5, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!c.value) {
           CWnd* window = GetItemWindow();
           return SetBool(r, window && window->GetSafeHwnd() && window->IsWindowVisible());
         }
         bool show = ValueBool(c);
         // A closed item has no frame, so setting Visible on it changes nothing and raises
         // nothing.
         if (CFrameWnd* frame = GetItemFrame()) frame->ShowWindow(show ? SW_SHOW : SW_HIDE);
       }},
      {"Saved", 6, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetBool(r, !(CheckedEntry()->m_wFlags & NBF_MODIFIED)); }},
      {"Top", 7, MemberKind::Property, {}, 0, geometry(kTop)},
      {"Left", 8, MemberKind::Property, {}, 0, geometry(kLeft)},
      {"Height", 9, MemberKind::Property, {}, 0, geometry(kHeight)},
      {"Width", 10, MemberKind::Property, {}, 0, geometry(kWidth)},
      {"Author", 11, MemberKind::Property, {}, 0, summary(&KNBSummaryInfo::m_strAuthor)},
      {"Comments", 12, MemberKind::Property, {}, 0, summary(&KNBSummaryInfo::m_strDescription)},
      {"Keywords", 13, MemberKind::Property, {}, 0, summary(&KNBSummaryInfo::m_strKeywords)},
      {"Subject", 14, MemberKind::Property, {}, 0, summary(&KNBSummaryInfo::m_strSubject)},
      {"Expanded", 15, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         KNBDirectoryEntry* entry = CheckedEntry();
         if (!c.value) return SetBool(r, (entry->m_wFlags & NBF_EXPANDED) != 0);
         bool expand = ValueBool(c);
         KNBBrowserLink* browser = entry->m_pDocument ? entry->m_pDocument->GetBrowser() : nullptr;
         // The state is read from the entry's flag but changed through the browser, so the tree on
         // screen follows. Without a browser, or for an entry that is neither section nor
         // notebook, the assignment is ignored.
         if (browser && (entry->IsSection() || entry->IsNotebook())) browser->SetEntryOpen(entry, expand);
       }},
      {"ItemType", 16, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetShort(r, static_cast<SHORT>(CheckedEntry()->m_nType)); }},
      {"IsCurrentItem", 17, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         if (!c.value) {
           // Reading answers False for a deleted entry instead of raising. Assigning is stricter
           // and needs an open item.
           if (m_pItems && m_pEntry && !m_pItems->HasEntry(m_pEntry)) Disconnect();
           if (!m_pEntry || !m_pEntry->m_pDocument) return SetBool(r, false);
           KItem* item = GetOpenItem();
           return SetBool(r, item && item == m_pEntry->m_pDocument->GetCurrentItem());
         }
         KItem* item = GetOpenItem();
         if (!item) Raise(kNotOpenText);
         // The assigned value is not looked at: any assignment, False included, makes the item
         // current. The document pointer is known to be set, because GetOpenItem returns an item
         // only when it is.
         m_pEntry->m_pDocument->SetCurrentItem(item, TRUE);
       }},
      {"IsCurrentBrowserEntry", 18, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         KNBDirectoryEntry* entry = CheckedEntry();
         KNBBrowserLink* browser = entry->m_pDocument ? entry->m_pDocument->GetBrowser() : nullptr;
         if (!c.value) return SetBool(r, browser && browser->GetSelectedEntry() == entry);
         if (browser) browser->SelectEntry(entry);
       }},
      {"Open", 501, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         KNBDirectoryEntry* entry = CheckedEntry();
         if (!entry->m_pDocument) return;
         KItem* item = nullptr;
         entry->m_pDocument->OpenEntry(entry, &item, TRUE);
       }},
      {"Save", 502, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         if (KItem* item = GetOpenItem()) item->SaveIfModified();
       }},
      {"Print", 503, MemberKind::Method, {"Reserved"}, 0, print},
      {"Close", 504, MemberKind::Method, {"SaveChanges"}, 0, [this](DispatchCall& c, VARIANT*) { CloseItem(c.Bool(0)); }},
      {"Clear", 505, MemberKind::Method, {}, 0, command(57632)},
      {"Copy", 506, MemberKind::Method, {}, 0, command(57634)},
      {"Paste", 507, MemberKind::Method, {"Format"}, 0, command(57637)},
      {"Export", 508, MemberKind::Method, {"FileName", "Format"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         KNBDirectoryEntry* entry = CheckedEntry();
         const std::string file = c.Text(0);
         if (file.empty()) Raise("Missing filename argument.");
         const std::string format = c.Text(1);
         if (format.empty()) Raise("Missing export file format argument.");
         if (!ExportItem(entry, file, format))
           Raise("Error exporting item. Check format name, file name and item type and open state.");
       }},
      {"SelectAll", 509, MemberKind::Method, {}, 0, command(57642)},
      {"Undo", 510, MemberKind::Method, {}, 0, command(57643)},
      {"Redo", 511, MemberKind::Method, {}, 0, command(57644)},
      {"Cut", 512, MemberKind::Method, {}, 0, command(57635)},
      {"PrintOut", 513, MemberKind::Method, {"Reserved"}, 0, print},
  };
}

bool KAutoNotebookItem::ExportItem(KNBDirectoryEntry* entry, const std::string& file, const std::string& format) {
  // Format names are matched without regard to case.
  std::string name = format;
  // The cast to unsigned char matters: toupper is undefined for negative values, which plain char
  // can give for non-ASCII bytes.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  switch (entry->m_nType) {
    case NBE_WORKSHEET: {
      // Comma- or tab-separated text, as the worksheet's File/Export writes
      // it (the selection, or everything when one cell is selected).
      auto* view = dynamic_cast<KDWItemView*>(GetItemView());
      if (!view || !view->GetGridWindow()) return false;
      if (name != "CSV" && name != "TEXT") return false;
      // For example "csv" becomes "CSV" and writes commas, while "Text" becomes "TEXT" and writes
      // tabs.
      return view->ExportFile(file, name == "CSV" ? ',' : '\t', true) != FALSE;
    }
    case NBE_GRAPH_PAGE: {
      auto* view = dynamic_cast<KPageClientItemView*>(GetItemView());
      KPageClientItem* item = view ? view->GetPageItem() : nullptr;
      // A web page, as the page's Save as Web Page writes it (which records
      // it): the page's window draws the picture, and the full form saves
      // the page with its worksheet into a small notebook beside it.
      if (name == "HTML" || name == "HTMLJPEG") {
        if (!item || !view->GetPageWindow() || !entry->m_pDocument) return false;
        return entry->m_pDocument->ExportWeb(file.c_str(), item, name == "HTMLJPEG") != FALSE;
      }
      // A picture of the page in one of the Export Graph formats, at the
      // settings last used for that format, without asking.
      PAGEHANDLE page = view && view->GetPageWindow() ? view->GetPage() : item ? item->GetPage() : 0;
      // Passing this test also proves that view is set: without a view there is no item either, so
      // page would be 0. The lines below rely on that.
      if (!page || KExpGraphDlg::FormatIndexOf(name) == KExpGraphDlg::kUnknownFormat) return false;
      KExpGraphDlg writer(view, name.c_str(), file.c_str(), view->GetPageWindow(), TRUE);
      writer.m_hPage = page;
      if (writer.DoModal() != IDOK) return false;
      // Recorded only after a successful export and only when this is the current item, because
      // the recorded line addresses the active current item and would otherwise play back on
      // another one.
      if (CRecorder* r = RecorderIfCurrent(GetOpenItem()))
        r->RecordMethodWithTwoArgs(kwActiveCurrentItem, kwExport, file, true, name, true);
      return true;
    }
    case NBE_REPORT: {
      // The report writes its own file, without a message box: a client may
      // have no one to answer it. DEFAULT is the name a recorded export of
      // the editor's default format plays back with.
      auto* view = dynamic_cast<KReportClientItemView*>(GetItemWindow());
      if (!view || !view->GetSafeHwnd()) Raise("Can't export report item. Report closed or missing");
      if (name != "TEXT" && name != "RTF" && name != "HTML" && name != "DEFAULT") return false;
      return view->ExportReportAs(file.c_str(), name.c_str(), TRUE, TRUE) != FALSE;
    }
    case NBE_NOTEBOOK:
      // A copy of the whole notebook in an older format, by the format name
      // of its export line ("KNB6" ...).
      return entry->m_pDocument && entry->m_pDocument->ExportFile(nullptr, file.c_str(), format.c_str());
    default:
      // Sections, macros and curve fits are among the types that end here. Raise throws, so no
      // value has to be returned.
      Raise("Export is not currently supported for this item type.");
  }
}

// Closing may take the entry out of the notebook. The entry is marked closed only if this object
// is still connected to it and the collection still lists it; otherwise both entry and doc may be
// stale.
void KAutoNotebookItem::CloseItem(bool save) {
  KNBDirectoryEntry* entry = CheckedEntry();
  KNotebookDoc* doc = entry->m_pDocument;
  if (KItem* item = GetOpenItem()) item->Close(save);
  if (doc && m_pEntry == entry && m_pItems && m_pItems->HasEntry(entry)) doc->SetEntryOpen(entry, FALSE);
}

// --- Data item -------------------------------------------------------------------

KAutoDataItem::KAutoDataItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry) : KAutoNotebookItem(items, entry) {
  Members(DataMembers());
}

// Starts from the common members, swaps the handler of Close (504) and adds DataTable. The new
// Close checks the entry first, then disconnects the table object before the item closes, so that
// a client holding it is not left with a table whose item has gone.
std::vector<DispatchMember> KAutoDataItem::DataMembers() {
  std::vector<DispatchMember> members = BaseMembers();
  for (DispatchMember& m : members)
    if (m.id == 504)
      m.fn = [this](DispatchCall& c, VARIANT*) {
        CheckedEntry();
        ReleaseDataTable();
        CloseItem(c.Bool(0));
      };
  members.push_back({"DataTable", 1001, MemberKind::ReadOnly, {}, 0, [this](DispatchCall&, VARIANT* r) {
                       KNBDirectoryEntry* entry = CheckedEntry();
                       if (!entry->IsOpen()) return SetDispatch(r, nullptr);
                       if (!m_pDataTable) {
                         KDataTable* table = OpenDataTable();
                         if (!table) return SetDispatch(r, nullptr);
                         // m_pDataTable is not a counted reference: the one from creation goes to
                         // the client, and each later read adds one for its caller. While the
                         // pointer is set, clients get the same table object.
                         m_pDataTable = new KAutoDataTable(this, table);
                       } else {
                         m_pDataTable->AddRef();
                       }
                       SetDispatch(r, m_pDataTable);
                     }});
  return members;
}

KDataTable* KAutoDataItem::OpenDataTable() {
  CView* view = GetItemView();
  auto* itemView = dynamic_cast<KPickeeView*>(view);
  return itemView ? itemView->GetDataTable() : nullptr;
}

// For callers that want null and not an error: a disconnected object, a deleted entry, a closed
// item and a view without a table all give null. The catch covers CheckedEntry finding the entry
// gone.
KDataTable* KAutoDataItem::CurrentDataTable() {
  try {
    if (!m_pEntry || !CheckedEntry()->IsOpen()) return nullptr;
    return OpenDataTable();
  } catch (const platform::DispatchError&) {
    return nullptr;
  }
}

void KAutoDataItem::Disconnect() {
  // The data table may hold the last reference on this object.
  AddRef();
  ReleaseDataTable();
  KAutoNotebookItem::Disconnect();
  // This may delete the object, so nothing may follow it.
  Release();
}

// The member is cleared before the call, so a nested call finds nothing left to do. There is no
// Release, as the pointer was never counted; clients may keep the disconnected table object.
void KAutoDataItem::ReleaseDataTable() {
  KAutoDataTable* table = m_pDataTable;
  m_pDataTable = nullptr;
  if (table) table->Disconnect();
}
