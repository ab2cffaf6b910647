/*
 * Embeds an Excel workbook in a notebook through OLE and drives it through Excel's automation
 * objects. Creating or loading an item follows one order: get the OLE object, show it, attach the
 * automation drivers, then pick the worksheet; the cell, range and selection methods depend on
 * those drivers. The server calls back through XOleDocumentSite, which updates the item's state,
 * menu and view fields directly. Most automation failures end as zero or empty results, while
 * failures to save are thrown. Close shuts the attached graph pages first, then saves and takes
 * the object down.
 */
#include "worksheet/excel/KExcelClientItem.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "foundation/MessageBox.h"
#include "graph/KPageClientItem.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/ole/ole2.h"
#include "worksheet/excel/ExcelProgress.h"
#include "worksheet/excel/ExcelStrings.h"
#include "worksheet/excel/KExcelColumnInfo.h"
#include "worksheet/excel/KExcelDataTable.h"

namespace {

// The two classes of embedded workbooks.
constexpr CLSID kClsidSheet5 = {0x00020810, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// An object of this class is driven as a workbook (calling form 2). One of the other class hands
// out a worksheet, and its form is found by trial in DetectCallingForm.
constexpr CLSID kClsidSheet8 = {0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

CDocTemplate* gExcelTemplate = nullptr;

std::u16string Wide(const std::string& text) { return platform::Utf8ToUtf16(text); }

// A null object gives CLSID_NULL, which equals neither workbook class, so comparisons need no null
// test of their own.
CLSID ClassOf(IOleObject* object) {
  CLSID clsid = CLSID_NULL;
  if (object) object->GetUserClassID(&clsid);
  return clsid;
}

int ProfileInt(const char* section, const char* key, int fallback) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileInt(section, key, fallback) : fallback;
}

// A VARIANT's object as a driver of the given kind; FALSE when it is none.
template <class Driver>
BOOL TakeObject(Driver& driver, VARIANT& value) {
  // The VARIANT is cleared whether or not the driver took its object, so callers need not clear it
  // on either outcome.
  const BOOL taken = driver.AttachVariant(value);
  VariantClear(&value);
  return taken;
}

constexpr UINT kMaxAddress = 16;

}  // namespace

// One set of hooks shared by all items, created on first use. A hook may be unset, so each is
// tested before it is called.
KExcelViewHooks& ExcelViewHooks() {
  static KExcelViewHooks hooks;
  return hooks;
}

// ---------------------------------------------------------------------------
// The container's site: the client site, the in-place site, the advise sink
// and the document site, one object answering for the item.

class KExcelClientItem::XOleDocumentSite : public IOleDocumentSite,
                                           public IOleClientSite,
                                           public IOleInPlaceSite,
                                           public IAdviseSink {
 public:
  // The pointer back is not counted. The item holds the site in a unique_ptr, so the site does not
  // outlive it.
  explicit XOleDocumentSite(KExcelClientItem* item) : item_(item) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // The class inherits IUnknown four times, so each interface needs a cast to its own base.
    // IUnknown must give the same pointer each time, since COM compares it for identity; here that
    // is the IOleClientSite base.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleDocumentSite) *ppv = static_cast<IOleDocumentSite*>(this);
    else if (riid == IID_IOleInPlaceSite || riid == IID_IOleWindow) *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (riid == IID_IAdviseSink) *ppv = static_cast<IAdviseSink*>(this);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  // The item owns the site; the references only count.
  ULONG AddRef() override { return ++refs_; }
  // Stops at zero instead of wrapping round, and never deletes the object.
  ULONG Release() override { return refs_ ? --refs_ : 0; }

  // IOleDocumentSite.
  HRESULT ActivateMe(IOleDocumentView* view) override;

  // IOleClientSite.
  HRESULT SaveObject() override {
    // A save asked for by the server goes into the storage the item already has.
    item_->SaveToStorage(nullptr, TRUE, TRUE);
    return S_OK;
  }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }

  // IOleInPlaceSite.
  HRESULT GetWindow(HWND* hwnd) override {
    CWnd* view = item_->GetViewWindow();
    *hwnd = view ? view->GetSafeHwnd() : nullptr;
    return *hwnd ? S_OK : E_FAIL;
  }
  HRESULT CanInPlaceActivate() override { return item_->GetViewWindow() ? S_OK : S_FALSE; }
  // The callbacks move the item's state up from loaded to active to UI-active, and OnUIDeactivate
  // and OnInPlaceDeactivate bring it back down one step each.
  HRESULT OnInPlaceActivate() override {
    item_->m_nItemState = kExcelActiveState;
    return S_OK;
  }
  HRESULT OnUIActivate() override {
    item_->m_nItemState = kExcelActiveUIState;
    // The menu is built once per UI activation; a repeated call finds it and leaves it. The widths
    // must be zeroed before OnInsertMenus, which counts up from them.
    if (!item_->m_hSharedMenu) {
      item_->m_hSharedMenu = CreateMenu();
      std::fill(std::begin(item_->m_menuWidths), std::end(item_->m_menuWidths), 0);
      item_->OnInsertMenus(item_->m_hSharedMenu, item_->m_menuWidths);
    }
    return S_OK;
  }
  HRESULT GetWindowContext(RECT* posRect, RECT* clipRect) override {
    if (posRect) *posRect = item_->m_rectPosition;
    if (clipRect) {
      *clipRect = item_->m_rectPosition;
      // The clip is the view's client area, or the item's own rectangle when there is no view.
      if (CWnd* view = item_->GetViewWindow()) view->GetClientRect(clipRect);
    }
    return S_OK;
  }
  HRESULT OnUIDeactivate(BOOL) override {
    item_->m_nItemState = kExcelActiveState;
    // The member is emptied before the menu is taken apart. The popups have to come out before
    // DestroyMenu, which would destroy them along with the menu.
    if (HMENU shared = std::exchange(item_->m_hSharedMenu, nullptr)) {
      item_->OnRemoveMenus(shared);
      DestroyMenu(shared);
    }
    return S_OK;
  }
  HRESULT OnInPlaceDeactivate() override {
    item_->m_nItemState = kExcelLoadedState;
    return S_OK;
  }
  HRESULT OnPosRectChange(LPCRECT posRect) override {
    if (posRect) item_->OnChangeItemPosition(*posRect);
    return S_OK;
  }

  // IAdviseSink.
  void OnViewChange(DWORD, LONG) override {
    // Any view change the server reports counts as a change to the object.
    item_->m_bObjectModified = TRUE;
    item_->OnChange(0, 0);
  }
  void OnSave() override {}
  void OnClose() override {}

 private:
  KExcelClientItem* item_;
  ULONG refs_ = 0;
};

// Takes the view the server offers, or asks the object to create one when given null. Either way
// the item ends up holding a counted reference in m_pDocumentView, and the object is treated as a
// document object from then on, which changes its menus and how it is closed.
HRESULT KExcelClientItem::XOleDocumentSite::ActivateMe(IOleDocumentView* view) {
  IOleDocumentView* active = view;
  if (active) {
    if (FAILED(active->SetInPlaceSite(this))) return E_FAIL;
    // An offered view belongs to the caller, so the item adds a reference of its own; one made by
    // CreateView already comes with it.
    active->AddRef();
  } else {
    IOleDocument* document = nullptr;
    if (!item_->m_lpObject ||
        FAILED(item_->m_lpObject->QueryInterface(IID_IOleDocument, reinterpret_cast<void**>(&document))) ||
        !document)
      return E_FAIL;
    const HRESULT hr = document->CreateView(this, nullptr, 0, &active);
    document->Release();
    if (FAILED(hr) || !active) return E_FAIL;
  }
  item_->m_bDocumentObject = TRUE;
  if (item_->m_pDocumentView && item_->m_pDocumentView != active) item_->m_pDocumentView->Release();
  item_->m_pDocumentView = active;
  active->UIActivate(TRUE);
  // Without a view window the rectangle stays empty.
  RECT client{0, 0, 0, 0};
  if (CWnd* window = item_->GetViewWindow()) window->GetClientRect(&client);
  active->SetRect(&client);
  active->Show(TRUE);
  return S_OK;
}

// ---------------------------------------------------------------------------
// The item

KExcelClientItem::KExcelClientItem(KNotebookDoc* document)
    : KOleClientItem(document, 9, 9),
      m_pColumnInfo(std::make_unique<KExcelColumnInfo>()),
      m_xOleDocumentSite(std::make_unique<XOleDocumentSite>(this)) {
  VariantInit(&m_savedCursor);
  // VT_ERROR marks that no cursor is saved; the destructor clears the VARIANT only when it holds
  // something else.
  m_savedCursor.vt = VT_ERROR;
}

KExcelClientItem::~KExcelClientItem() {
  // The data table was built with a pointer to this item, so it goes before anything it could
  // reach.
  m_pDataTable.reset();
  // The pages can outlive this item, so their links back to it are cut here.
  for (KItem* page : m_pages)
    if (auto* item = dynamic_cast<KPageClientItem*>(page)) item->SetWorksheetLink(nullptr);
  if (KNotebookDoc* doc = GetDocument()) doc->OnItemDestroyed(this);
  m_pColumnInfo.reset();
  if (m_pDocumentView) {
    m_pDocumentView->Release();
    m_pDocumentView = nullptr;
  }
  if (m_lpObject) {
    // The server is told to drop the site before the release, because the site goes away with this
    // item whatever its reference count says.
    m_lpObject->SetClientSite(nullptr);
    m_lpObject->Release();
    m_lpObject = nullptr;
  }
  if (m_hSharedMenu) {
    // The popups belong to the container's menu and must be taken out first, or DestroyMenu would
    // destroy them too.
    OnRemoveMenus(m_hSharedMenu);
    DestroyMenu(m_hSharedMenu);
  }
  m_pages.clear();
  m_application.ReleaseDispatch();
  m_worksheet.ReleaseDispatch();
  if (m_savedCursor.vt != VT_ERROR) VariantClear(&m_savedCursor);
}

CDocTemplate* KExcelClientItem::GetExcelTemplate() { return gExcelTemplate; }
void KExcelClientItem::SetExcelTemplate(CDocTemplate* docTemplate) { gExcelTemplate = docTemplate; }

// Either workbook class is enough for embedding; opening a workbook of the newer class also needs
// IsExcel8Registered.
BOOL KExcelClientItem::IsExcelRegistered() {
  return platform::ole::IsClassServed(kClsidSheet5) || platform::ole::IsClassServed(kClsidSheet8);
}

BOOL KExcelClientItem::IsExcel8Registered() { return platform::ole::IsClassServed(kClsidSheet8); }

void KExcelClientItem::Register() {
  KNotebookDoc::RegisterItemFactory(NBE_EXCEL_WORKSHEET,
                                    [](KNotebookDoc* doc, const char* name, BOOL createNew, BOOL show) -> KItem* {
                                      auto* item = new KExcelClientItem(doc);
                                      std::string file;
                                      // An import file applies only to a new item. An existing one
                                      // gets its content from its storage.
                                      if (createNew) file = KNotebookDoc::ExcelImportFile();
                                      if (!item->CreateNew(name, createNew, show, file.empty() ? nullptr : file.c_str())) {
                                        // Close ends with DeleteItem, so a failed item is not
                                        // deleted here as well.
                                        item->Close(FALSE);
                                        return nullptr;
                                      }
                                      return item;
                                    });
}

// --- creation ------------------------------------------------------------------

IStorage* KExcelClientItem::CreateNew(const char* baseName, BOOL createNew, BOOL makeVisible, const char* file) {
  // Opens the frame and names the item, then either opens the existing storage or creates a new
  // entry with its OLE object. The returned storage still belongs to the item; to the factory it
  // merely tells success from failure.
  KNotebookDoc* doc = GetDocument();
  if (!doc) return nullptr;
  CFrameWnd* frame = OpenFrame(makeVisible);
  if (!frame) return nullptr;
  std::string name;
  MakeDefaultName(baseName, name);
  // The storage name is the item's name with a suffix: an item "Book 1" is stored as "Book 1KNB".
  const std::string storageName = name + "KNB";
  Rename(name);
  if (!createNew) {
    // This branch only opens the storage; the OLE object is read from it in LoadFromStorage.
    IStorage* storage = doc->OpenItemStorage(name);
    if (!storage) AfxThrowOleException(E_FAIL);
    ReleaseStorage();
    m_lpStorage = storage;
    m_bNeverSaved = FALSE;
  } else {
    SetModified(TRUE);
    // The directory entry is made before the object, so each failure below has to take it out
    // again through DeleteNewEntry.
    doc->NewExcelEntry(name, storageName);
    bool made = false;
    try {
      GetNewItemStorage();
      made = CreateOleObject(file) != 0;
      if (made) ActivateNewObject();
    } catch (const CException&) {
      // ActivateNewObject has already told the user before it throws, so here the exception just
      // becomes a failed creation.
      made = false;
    }
    if (!made) {
      DeleteNewEntry(name);
      return nullptr;
    }
    ProtectWorkbookStructure(TRUE);
    SetObjectHostNames();
    doc->SetModifiedFlag(TRUE);
  }
  doc->SetCurrentItem(this, TRUE);
  if (KNBDirectoryEntry* entry = doc->FindEntry(name)) {
    doc->SetEntryOpen(entry, TRUE);
    RefreshCaptionMark(entry);
  }
  return m_lpStorage;
}

void KExcelClientItem::DeleteNewEntry(const std::string& name) {
  KNotebookDoc* doc = GetDocument();
  if (m_lpObject) {
    // The object is closed without saving and released before its storage goes, and the directory
    // entry is removed last.
    m_lpObject->Close(OLECLOSE_NOSAVE);
    m_lpObject->SetClientSite(nullptr);
    m_lpObject->Release();
    m_lpObject = nullptr;
  }
  ReleaseStorage();
  if (KNBDirectoryEntry* entry = doc ? doc->FindEntry(name) : nullptr) doc->RemoveEntry(entry, TRUE);
}

int KExcelClientItem::CreateOleObject(const char* file) {
  if (CWnd* view = GetViewWindow()) view->UpdateWindow();
  // Creation is refused only when both the host and the class registration say that Excel is not
  // there.
  if (!GetNotebookHost()->IsExcelAvailable() && !IsExcelRegistered()) {
    AfxMessageBox(ExcelString(IDS_EXCEL_NO_CLASS), MB_OK);
    return 0;
  }
  IOleObject* object = nullptr;
  HRESULT hr = E_FAIL;
  if (file) {
    const std::u16string path = Wide(file);
    CLSID clsid = CLSID_NULL;
    const HRESULT found = GetClassFile(reinterpret_cast<LPCOLESTR>(path.c_str()), &clsid);
    // The file's own class decides, not its extension. A file of another class is refused with its
    // program id in the message, or "Unknown" when none can be found.
    if (FAILED(found) || (clsid != kClsidSheet5 && clsid != kClsidSheet8)) {
      std::string progId = SUCCEEDED(found) ? platform::ole::ProgIdFromClassId(clsid) : std::string();
      if (progId.empty()) progId = "Unknown";
      CString text;
      text.Format(ExcelString(IDS_EXCEL_OTHER_CLASS), progId.c_str());
      AfxMessageBox(text.GetString(), MB_OK);
      return 0;
    }
    hr = OleCreateFromFile(CLSID_NULL, reinterpret_cast<LPCOLESTR>(path.c_str()), IID_IOleObject, OLERENDER_DRAW,
                           nullptr, m_xOleDocumentSite.get(), m_lpStorage, reinterpret_cast<void**>(&object));
  } else {
    hr = OleCreate(kClsidSheet5, IID_IOleObject, OLERENDER_DRAW, nullptr, m_xOleDocumentSite.get(), m_lpStorage,
                   reinterpret_cast<void**>(&object));
  }
  if (FAILED(hr) || !object) return 0;
  // The item takes over the reference only after success, so m_lpObject stays as it was when
  // creation fails.
  m_lpObject = object;
  m_nItemState = kExcelLoadedState;
  DWORD cookie = 0;
  m_lpObject->Advise(m_xOleDocumentSite.get(), &cookie);
  return 1;
}

// Sizes m_rectPosition after the object's extent, given in hundredths of a millimetre, keeping the
// top left corner. An object that is active in place keeps the rectangle it is working with.
void KExcelClientItem::SyncPositionWithExtent() {
  SIZE extent{0, 0};
  if (!GetExtent(&extent)) return;
  const LONG width = platform::ole::HimetricToPixels(extent.cx);
  const LONG height = platform::ole::HimetricToPixels(extent.cy);
  if (IsInPlaceActive()) return;
  if (m_rectPosition.right - m_rectPosition.left != width || m_rectPosition.bottom - m_rectPosition.top != height) {
    m_rectPosition.right = m_rectPosition.left + width;
    m_rectPosition.bottom = m_rectPosition.top + height;
  }
}

// The positions continue a bar with the range 0 to 100 that both callers have already moved to 40.
// Hooks that are not set are passed over, but the bar still advances.
void KExcelClientItem::FitViewAndFocus(KExcelProgress& bar) {
  bar.Pos(50);
  if (ExcelViewHooks().fitFrameToInPlaceWindow) ExcelViewHooks().fitFrameToInPlaceWindow(m_pView, this);
  bar.Pos(60);
  if (ExcelViewHooks().selectItem) ExcelViewHooks().selectItem(m_pView, this);
  bar.Pos(80);
  if (CWnd* view = GetViewWindow()) view->SetFocus();
}

void KExcelClientItem::ActivateNewObject() {
  KExcelProgress bar(IDS_EXCEL_ACTIVATING);
  bar.Range(100);
  try {
    bar.Pos(40);
    SyncPositionWithExtent();
    // The object has to be shown before AttachObjectModel, which gets no dispatch from an object
    // that is not running.
    if (!DoVerb(OLEIVERB_SHOW, m_pView)) AfxThrowOleException(E_FAIL);
    if (ExcelViewHooks().fitExtentToView) ExcelViewHooks().fitExtentToView(m_pView, this);
    if (!AttachObjectModel()) AfxThrowOleException(E_FAIL);
    FitViewAndFocus(bar);
    AttachWorksheet();
  } catch (const CException&) {
    ReportOpenFailure(TRUE);
    // Rethrown so that CreateNew removes the entry it has just added.
    throw;
  }
}

BOOL KExcelClientItem::DoVerb(LONG verb, CView* view) {
  if (!m_lpObject) return FALSE;
  HWND parent = view ? view->GetSafeHwnd() : nullptr;
  return SUCCEEDED(m_lpObject->DoVerb(verb, nullptr, m_xOleDocumentSite.get(), 0, parent, &m_rectPosition));
}

void KExcelClientItem::ReportOpenFailure(BOOL flag) {
  // The message that names the workbook is used only for the newer class with a FALSE flag. TRUE
  // forces the general one, as for a new object.
  if (ClassOf(m_lpObject) != kClsidSheet8 || flag) {
    AfxMessageBox(ExcelString(IDS_EXCEL_CREATE_FAILED), MB_OK);
    return;
  }
  CString text;
  text.Format(ExcelString(IDS_EXCEL_NEEDS_EXCEL8), GetName().c_str());
  AfxMessageBox(text.GetString(), MB_OK);
}

void KExcelClientItem::SetObjectHostNames() {
  if (!m_lpObject) return;
  KNotebookDoc* doc = GetDocument();
  std::string title = doc ? doc->GetTitle().GetString() : "";
  // The title is cut at its first dot: "Data.jnb" becomes "Data", and "a.b.jnb" becomes "a".
  if (size_t dot = title.find('.'); dot != std::string::npos) title.resize(dot);
  const std::u16string app = Wide(GetNotebookHost()->GetAppName());
  const std::u16string object = Wide(title);
  m_lpObject->SetHostNames(reinterpret_cast<LPCOLESTR>(app.c_str()), reinterpret_cast<LPCOLESTR>(object.c_str()));
}

// --- loading -----------------------------------------------------------------------

BOOL KExcelClientItem::LoadFromStorage() {
  // Loads the object, shows it, attaches the drivers and then the worksheet. A FALSE at any step
  // ends the load, so the later steps can rely on the earlier ones.
  if (!KItem::LoadFromStorage()) return FALSE;
  IOleObject* object = nullptr;
  if (FAILED(OleLoad(m_lpStorage, IID_IOleObject, m_xOleDocumentSite.get(), reinterpret_cast<void**>(&object))) ||
      !object)
    return FALSE;
  m_lpObject = object;
  m_nItemState = kExcelLoadedState;
  DWORD cookie = 0;
  m_lpObject->Advise(m_xOleDocumentSite.get(), &cookie);
  KExcelProgress bar(IDS_EXCEL_ACTIVATING);
  bar.Range(100);
  bar.Pos(20);
  // Tested before the object is shown, so a workbook that needs the newer Excel gets its own
  // message instead of a failed activation.
  if (ClassOf(m_lpObject) == kClsidSheet8 && !IsExcel8Registered()) {
    ReportOpenFailure(FALSE);
    return FALSE;
  }
  if (!DoVerb(OLEIVERB_SHOW, m_pView)) {
    ReportOpenFailure(FALSE);
    return FALSE;
  }
  bar.Pos(40);
  if (ExcelViewHooks().fitExtentToView) ExcelViewHooks().fitExtentToView(m_pView, this);
  if (!AttachObjectModel()) {
    ReportOpenFailure(FALSE);
    return FALSE;
  }
  // Must follow AttachObjectModel, which sets the calling form this check reads.
  if (!ConfirmOlderExcel(m_lpStorage)) return FALSE;
  FitViewAndFocus(bar);
  if (!AttachWorksheet()) return FALSE;
  // Showing the object can reach OnViewChange, which marks it modified. Clearing the flags here
  // makes a workbook that was merely opened count as unchanged.
  m_nModified = FALSE;
  m_bObjectModified = FALSE;
  SetObjectHostNames();
  ProtectWorkbookStructure(TRUE);
  NudgeFrame();
  return TRUE;
}

void KExcelClientItem::NudgeFrame() {
  CWnd* view = GetViewWindow();
  CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
  HWND window = frame ? frame->GetSafeHwnd() : nullptr;
  if (!window) return;
  RECT rect;
  GetWindowRect(window, &rect);
  // GetWindowRect gives screen coordinates, but MoveWindow places a child window in its parent's
  // client coordinates.
  if (HWND parent = GetParent(window)) {
    ScreenToClient(parent, reinterpret_cast<POINT*>(&rect.left));
    ScreenToClient(parent, reinterpret_cast<POINT*>(&rect.right));
  }
  // One pixel is added to the height, 300 becoming 301, so the frame really changes size and its
  // contents are laid out again.
  MoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top + 1, TRUE);
}

BOOL KExcelClientItem::ConfirmOlderExcel(IStorage* storage) {
  // With calling form 2 the newer Excel is running and nothing can be lost, so no question is
  // asked.
  if (m_nCallingForm == 2 || !storage) return TRUE;
  IStream* stream = nullptr;
  const std::u16string name = Wide("Workbook");
  if (FAILED(storage->OpenStream(reinterpret_cast<LPCOLESTR>(name.c_str()), nullptr,
                                 STGM_SHARE_EXCLUSIVE | STGM_READ, 0, &stream)) ||
      !stream)
    return TRUE;
  // The stream was opened only to see whether it exists; a storage without it loads without the
  // warning.
  stream->Release();
  KExcel97Warning warning(GetName());
  return warning.Run();
}

// --- the object model ----------------------------------------------------------------

int KExcelClientItem::AttachObjectModel() {
  try {
    IDispatch* dispatch = nullptr;
    // Automation is asked only of a running object. Otherwise `dispatch` stays null and the method
    // returns 0.
    if (m_lpObject && OleIsRunning(m_lpObject)) {
      // A linked object is reached through the source it is bound to; an embedded one answers for
      // itself.
      IOleLink* link = nullptr;
      if (SUCCEEDED(m_lpObject->QueryInterface(IID_IOleLink, reinterpret_cast<void**>(&link))) && link) {
        IUnknown* source = nullptr;
        if (SUCCEEDED(link->GetBoundSource(&source)) && source) {
          source->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
          source->Release();
        }
        link->Release();
      } else {
        m_lpObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
      }
    }
    if (!dispatch) return 0;
    VARIANT application;
    VariantInit(&application);
    // The dispatch of the newer class is the workbook, whose parent is the application. The other
    // class gives a worksheet, so the way up is worksheet, workbook, application.
    if (ClassOf(m_lpObject) == kClsidSheet8) {
      m_nCallingForm = 2;
      KExcelWorkbook workbook(2);
      workbook.AttachDispatch(dispatch);
      application = workbook.GetParent();
    } else {
      m_nCallingForm = 0;
      KExcelWorksheet worksheet(0);
      worksheet.AttachDispatch(dispatch);
      // Has to come before the workbook driver is built, since it may change m_nCallingForm from 0
      // to 1.
      DetectCallingForm(worksheet);
      KExcelWorkbook workbook(m_nCallingForm);
      VARIANT parent = worksheet.GetParent();
      if (TakeObject(workbook, parent)) application = workbook.GetParent();
    }
    // The long-lived drivers get the form found above; the short-lived ones elsewhere take it when
    // they are constructed.
    m_application.SetCallingForm(m_nCallingForm);
    m_worksheet.SetCallingForm(m_nCallingForm);
    TakeObject(m_application, application);
    m_pDataTable = std::make_unique<KExcelDataTable>(this);
    return 1;
  } catch (const COleException&) {
    return 0;
  }
}

void KExcelClientItem::DetectCallingForm(const KExcelWorksheet& worksheet) {
  VARIANT used = worksheet.GetUsedRange();
  KExcelRange range(m_nCallingForm);
  if (!TakeObject(range, used)) return;
  // Asks for the entire row just to see whether calling form 0 works. A dispatch exception
  // switches to form 1 and tries again; a second failure leaves the method.
  try {
    VARIANT row = range.GetEntireRow();
    VariantClear(&row);
  } catch (const KExcelDispatchException&) {
    m_nCallingForm = 1;
    range.SetCallingForm(1);
    VARIANT row = range.GetEntireRow();
    VariantClear(&row);
  }
}

int KExcelClientItem::AttachWorksheet() {
  try {
    VARIANT sheet;
    VariantInit(&sheet);
    VARIANT name = ExcelText(ExcelString(IDS_EXCEL_FIRST_SHEET));
    try {
      sheet = m_application.Worksheets(&name);
    } catch (const KExcelDispatchException&) {
      VariantInit(&sheet);
    }
    VariantClear(&name);
    // No sheet of the default name was found, perhaps because it was renamed, so the first sheet
    // is taken. Excel counts its sheets from 1.
    if (sheet.vt != VT_DISPATCH) {
      VariantClear(&sheet);
      VARIANT first = ExcelShort(1);
      sheet = m_application.Worksheets(&first);
    }
    TakeObject(m_worksheet, sheet);
    return 1;
  } catch (const COleException&) {
    return 0;
  }
}

// Protecting the structure keeps sheets from being added, removed or renamed while the item works
// with a single one. Failures are swallowed, so a workbook that refuses protection still opens.
void KExcelClientItem::ProtectWorkbookStructure(BOOL protect) {
  try {
    VARIANT book = m_application.GetActiveWorkbook();
    KExcelWorkbook workbook(m_nCallingForm);
    if (!TakeObject(workbook, book)) return;
    VARIANT flag = ExcelShort(protect ? 1 : 0);
    workbook.ProtectStructure(&flag);
  } catch (const COleException&) {
  }
}

// Returns 1 only when the active sheet has the same name as the item's own. A different sheet
// brings up a message and 0; if the names cannot be read, the own sheet is activated but the
// result stays 0.
int KExcelClientItem::ActivateOwnWorksheet() {
  if (!m_application.IsAttached() || !m_worksheet.IsAttached()) return 0;
  try {
    VARIANT active = m_application.GetActiveSheet();
    KExcelWorksheet sheet(m_nCallingForm);
    int result = 0;
    if (TakeObject(sheet, active)) {
      VARIANT activeName = sheet.GetName();
      VARIANT ownName = m_worksheet.GetName();
      if (activeName.vt == VT_BSTR && ownName.vt == VT_BSTR) {
        const bool same = platform::BstrToUtf8(activeName.bstrVal) == platform::BstrToUtf8(ownName.bstrVal);
        VariantClear(&activeName);
        VariantClear(&ownName);
        if (!same) {
          CWnd* main = AfxGetMainWnd();
          ShowMessageBox(main ? main->GetSafeHwnd() : nullptr, ExcelString(IDS_EXCEL_GRAPH_PAGE), 0x764, MB_OK, -2,
                         ExcelString(IDS_EXCEL_FIRST_SHEET_ONLY));
          return 0;
        }
        result = 1;
      }
      // Meant for names that were not both strings. After a comparison they are already empty, and
      // clearing them again does nothing.
      VariantClear(&activeName);
      VariantClear(&ownName);
    }
    VARIANT done = m_worksheet.Activate();
    VariantClear(&done);
    return result;
  } catch (const COleException&) {
    return 0;
  }
}

// Gives the last used row and column counted from A1, not the size of the used range: B2:D10 gives
// 10 rows and 4 columns. Both stay 0 when Excel fails.
void KExcelClientItem::GetUsedExtent(LONG* rows, LONG* columns) {
  *rows = 0;
  *columns = 0;
  try {
    VARIANT r = ExcelShort(1), c = ExcelShort(1);
    VARIANT first = m_worksheet.Cells(&r, &c);
    KExcelRange cell(m_nCallingForm);
    TakeObject(cell, first);
    VARIANT used = m_worksheet.GetUsedRange();
    KExcelRange range(m_nCallingForm);
    if (!TakeObject(range, used)) return;
    RECT rect;
    GetRangeRect(range.GetDispatch(), &rect);
    // Excel reports a used range of A1 even for an empty sheet, so a single used cell in column A
    // is ambiguous. Looking into A1 settles it, and an empty A1 gives 1 row and 0 columns.
    if (rect.left == 1 && rect.right == 1 && rect.top == rect.bottom && cell.IsAttached()) {
      VARIANT value = cell.GetValue();
      const bool empty = value.vt == VT_EMPTY;
      VariantClear(&value);
      if (empty) {
        *rows = 1;
        *columns = 0;
        return;
      }
    }
    *rows = rect.bottom;
    *columns = rect.right;
  } catch (const COleException&) {
  }
}

// Goes to the bottom cell of the zero-based column and jumps up from there, as Ctrl+Up does, to
// the last filled row. An empty column ends at row 1 and so returns 1, the same as a column with
// one value at the top.
LONG KExcelClientItem::GetColumnLength(LONG column) {
  try {
    // The active cell is kept and activated again at the end, so measuring a column does not move
    // the user's cursor.
    VARIANT active = m_application.GetActiveCell();
    KExcelRange activeCell(m_nCallingForm);
    TakeObject(activeCell, active);
    // The newer Excel has 65536 rows, which do not fit a SHORT, so calling form 2 passes a LONG.
    VARIANT row = m_nCallingForm == 2 ? platform::MakeLong(GetMaxRows()) : ExcelShort(static_cast<SHORT>(GetMaxRows()));
    VARIANT col = ExcelShort(static_cast<SHORT>(column + 1));
    VARIANT bottom = m_worksheet.Cells(&row, &col);
    KExcelRange cell(m_nCallingForm);
    if (!TakeObject(cell, bottom)) return 0;
    VARIANT up = ExcelShort(static_cast<SHORT>(xlUp));
    VARIANT end = cell.End(&up);
    KExcelRange last(m_nCallingForm);
    if (!TakeObject(last, end)) return 0;
    const LONG length = last.GetRow();
    if (activeCell.IsAttached()) {
      VARIANT done = activeCell.Activate();
      VariantClear(&done);
    }
    return length;
  } catch (const COleException&) {
    return 0;
  }
}

// --- selection, cells and formats ----------------------------------------------------

IDispatch* KExcelClientItem::GetRangeDispatch(const RECT& rect) {
  try {
    VARIANT first = ExcelText(ExcelCellAddress(rect.top, rect.left));
    VARIANT second = ExcelText(ExcelCellAddress(rect.bottom, rect.right));
    VARIANT range;
    try {
      // The inner handler frees both texts and passes the exception on to the outer one, which
      // returns null for an OLE failure.
      range = m_worksheet.Range(&first, &second);
    } catch (...) {
      VariantClear(&first);
      VariantClear(&second);
      throw;
    }
    VariantClear(&first);
    VariantClear(&second);
    if (range.vt != VT_DISPATCH) {
      VariantClear(&range);
      return nullptr;
    }
    return range.pdispVal;  // the VARIANT's reference goes to the caller
  } catch (const COleException&) {
    return nullptr;
  }
}

void KExcelClientItem::GetRangeRect(IDispatch* dispatch, RECT* rect) {
  *rect = RECT{1, 1, 1, 1};
  // The result is one-based and inclusive. It starts as the single cell 1, 1 and keeps that for a
  // null dispatch; a failure midway leaves the edges read so far.
  if (!dispatch) return;
  KExcelRange range(m_nCallingForm);
  // The driver releases what is attached to it, so a reference is added to keep the caller's own
  // intact.
  dispatch->AddRef();
  range.AttachDispatch(dispatch);
  try {
    rect->left = range.GetColumn();
    rect->top = range.GetRow();
    VARIANT columns = range.GetEntireColumn();
    KExcelRange entireColumn(m_nCallingForm);
    // The edge comes from a column count: left 2 with 3 columns gives right 4.
    if (TakeObject(entireColumn, columns)) rect->right = rect->left + entireColumn.GetCount() - 1;
    VARIANT rows = range.GetEntireRow();
    KExcelRange entireRow(m_nCallingForm);
    if (TakeObject(entireRow, rows)) rect->bottom = rect->top + entireRow.GetCount() - 1;
  } catch (const COleException&) {
  }
}

int KExcelClientItem::GetSelection(RECT* rect) {
  *rect = RECT{0, 0, 0, 0};
  HWND before = nullptr;
  bool switched = false;
  try {
    if (CWnd* main = AfxGetMainWnd()) {
      // The main window and the item's frame are activated before Excel is asked for its
      // selection. The window that was active is remembered so it can be put back.
      before = SetActiveWindow(main->GetSafeHwnd());
      switched = true;
    }
    if (CWnd* view = GetViewWindow())
      if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
    VARIANT parent = m_worksheet.GetParent();
    KExcelWorkbook workbook(m_nCallingForm);
    if (TakeObject(workbook, parent)) workbook.Activate();
    VARIANT missing = platform::MakeMissing();
    m_worksheet.Select(&missing);
    VARIANT done = m_worksheet.Activate();
    VariantClear(&done);
    VARIANT selection = m_application.GetSelection();
    if (switched && before) SetActiveWindow(before);
    // Tells the handler below that the earlier window is already back, so a later failure does not
    // activate it twice.
    switched = false;
    if (selection.vt != VT_DISPATCH) {
      VariantClear(&selection);
      return 0;
    }
    GetRangeRect(selection.pdispVal, rect);
    VariantClear(&selection);
    // From Excel's one-based cells to the zero-based ones used here: B2:D10 changes from 2, 2, 4,
    // 10 to 1, 1, 3, 9.
    rect->left -= 1;
    rect->top -= 1;
    rect->right -= 1;
    rect->bottom -= 1;
    return 1;
  } catch (const COleException&) {
    if (switched && before) SetActiveWindow(before);
    *rect = RECT{0, 0, 0, 0};
    return 0;
  }
}

// Runs `work` on the range's driver and returns false when there is no range or Excel fails. Other
// exceptions pass through, so callers free their VARIANTs after the call rather than inside
// `work`.
bool KExcelClientItem::WithRange(const RECT& rect, const std::function<void(KExcelRange&)>& work) {
  IDispatch* dispatch = GetRangeDispatch(rect);
  if (!dispatch) return false;
  KExcelRange range(m_nCallingForm);
  // GetRangeDispatch hands over its reference, so unlike in GetRangeRect none is added here.
  range.AttachDispatch(dispatch);
  try {
    work(range);
  } catch (const COleException&) {
    return false;
  }
  return true;
}

void KExcelClientItem::SetSelection(const RECT& rect) {
  WithRange(rect, [](KExcelRange& range) { range.Select(); });
}

void KExcelClientItem::SetActiveCell(LONG row, LONG column) {
  char reference[32];
  // Zero-based indexes become a one-based R1C1 reference: row 4, column 2 gives "R5C3".
  std::snprintf(reference, sizeof reference, "R%ldC%ld", static_cast<long>(row + 1), static_cast<long>(column + 1));
  VARIANT text = ExcelText(reference);
  VARIANT scroll = platform::MakeLong(1);
  try {
    m_application.Goto(&text, &scroll);
  } catch (const COleException&) {
  }
  VariantClear(&text);
}

// Returns the full length with the terminator even when the buffer is too small, so the caller can
// see that text was cut. For "0.00" and a size of 3, the buffer gets "0." and the result is 5. A
// null buffer just asks for the length.
int KExcelClientItem::GetRangeFormat(const RECT& rect, LPSTR buffer, int size) {
  if (buffer && size > 0) *buffer = 0;
  int length = 0;
  WithRange(rect, [&](KExcelRange& range) {
    VARIANT format = range.GetNumberFormat();
    // Excel gives no string when the cells have different formats; the result is then 0 and the
    // buffer empty.
    if (format.vt != VT_BSTR) {
      VariantClear(&format);
      return;
    }
    const std::string text = platform::BstrToUtf8(format.bstrVal);
    VariantClear(&format);
    if (buffer && size > 0) {
      const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
      std::memcpy(buffer, text.data(), n);
      buffer[n] = 0;
    }
    length = static_cast<int>(text.size() + 1);
  });
  return length;
}

void KExcelClientItem::SetRangeFormat(const RECT& rect, LPCSTR text) {
  VARIANT format = ExcelText(text ? text : "");
  WithRange(rect, [&](KExcelRange& range) { range.SetNumberFormat(&format); });
  VariantClear(&format);
}

void KExcelClientItem::DeleteCells(const RECT& rect, int mode) {
  // Mode 1 closes the gap from below and mode 3 from the right; InsertCells uses 2 for down and 4
  // for right. Other modes do nothing.
  if (mode != 1 && mode != 3) return;
  VARIANT shift = platform::MakeLong(mode == 1 ? xlShiftUp : xlShiftToLeft);
  WithRange(rect, [&](KExcelRange& range) { range.Delete(&shift); });
}

void KExcelClientItem::InsertCells(const RECT& rect, int mode) {
  if (mode != 2 && mode != 4) return;
  VARIANT shift = platform::MakeLong(mode == 2 ? xlShiftDown : xlShiftToRight);
  WithRange(rect, [&](KExcelRange& range) { range.Insert(&shift); });
}

// --- the object ----------------------------------------------------------------------

BOOL KExcelClientItem::IsRunning() const { return m_lpObject && OleIsRunning(m_lpObject); }

HWND KExcelClientItem::GetInPlaceWindow() const {
  IOleInPlaceObject* inPlace = nullptr;
  if (!m_lpObject ||
      FAILED(m_lpObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) || !inPlace)
    return nullptr;
  HWND window = nullptr;
  if (FAILED(inPlace->GetWindow(&window))) window = nullptr;
  // Only the interface is released; the window still belongs to the server and must not be
  // destroyed.
  inPlace->Release();
  return window;
}

// An extent of 0 by 0 counts as none, so callers do not shrink the item to nothing.
BOOL KExcelClientItem::GetExtent(SIZE* size) const {
  return m_lpObject && SUCCEEDED(m_lpObject->GetExtent(DVASPECT_CONTENT, size)) && (size->cx || size->cy);
}

BOOL KExcelClientItem::SetExtent(const SIZE& size) {
  SIZE extent = size;
  return m_lpObject && SUCCEEDED(m_lpObject->SetExtent(DVASPECT_CONTENT, &extent));
}

BOOL KExcelClientItem::Draw(CDC* dc, const RECT& bounds) {
  IViewObject* view = nullptr;
  if (!m_lpObject || !dc ||
      FAILED(m_lpObject->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))) || !view)
    return FALSE;
  const HRESULT hr = view->Draw(DVASPECT_CONTENT, dc->GetSafeHdc(), &bounds);
  view->Release();
  return SUCCEEDED(hr);
}

void KExcelClientItem::CloseObject(DWORD option) {
  if (m_lpObject) m_lpObject->Close(option);
}

BOOL KExcelClientItem::OnChangeItemPosition(const RECT& position) {
  IOleInPlaceObject* inPlace = nullptr;
  if (m_lpObject && SUCCEEDED(m_lpObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))) &&
      inPlace) {
    RECT clip = position;
    if (CWnd* view = GetViewWindow()) view->GetClientRect(&clip);
    // The server is asked first. If it refuses, m_rectPosition keeps the old place; without an
    // in-place object the new position is simply stored.
    const HRESULT hr = inPlace->SetObjectRects(&position, &clip);
    inPlace->Release();
    if (FAILED(hr)) return FALSE;
  }
  m_rectPosition = position;
  return TRUE;
}

void KExcelClientItem::Serialize(CArchive& ar) {
  KOleClientItem::Serialize(ar);
  if (ar.IsStoring()) {
    // Both branches must keep the order left, top, right, bottom after the base class's data, or
    // stored items would be misread.
    ar << m_rectPosition.left << m_rectPosition.top << m_rectPosition.right << m_rectPosition.bottom;
  } else {
    ar >> m_rectPosition.left >> m_rectPosition.top >> m_rectPosition.right >> m_rectPosition.bottom;
  }
}

// --- in-place frame and menus ------------------------------------------------------------

BOOL KExcelClientItem::OnGetWindowContext(CFrameWnd** frame, CFrameWnd** docFrame, FrameInfo* info) {
  CWnd* view = GetViewWindow();
  CFrameWnd* top = view ? view->GetTopLevelFrame() : nullptr;
  CFrameWnd* parent = view ? view->GetParentFrame() : nullptr;
  if (frame) *frame = top;
  // Written only when the view's frame is not itself the top-level one; otherwise the caller's
  // value is left as it was.
  if (docFrame && parent != top) *docFrame = parent;
  if (info) {
    info->fMDIApp = parent && parent != top;
    info->hwndFrame = top ? top->GetSafeHwnd() : nullptr;
    int count = 0;
    info->haccel = nullptr;
    GetNotebookHost()->GetExcelContainerMenu(&info->haccel, &count);
    info->cAccelEntries = info->haccel ? count : 0;
  }
  return TRUE;
}

void KExcelClientItem::OnInsertMenus(HMENU shared, LONG* widths) {
  // Even entries count the container's popups and odd ones the server's. The container's start at
  // zero here and are counted up as popups go in; server counts outside 0 to 99 are taken as 0.
  widths[0] = widths[2] = widths[4] = 0;
  for (int server : {1, 3, 5})
    if (widths[server] < 0 || widths[server] > 99) widths[server] = 0;
  KNotebookHost* host = GetNotebookHost();
  HMENU container = host->GetExcelContainerMenu(nullptr, nullptr);
  if (!shared || !container) return;
  // The container's popups come in three groups parted by top-level
  // separators; each group goes in front of the server's group after it.
  int group = 0;
  int at = 0;
  for (int i = 0, n = GetMenuItemCount(container); i < n; ++i) {
    HMENU popup = GetSubMenu(container, i);
    if (!popup) {
      if (GetMenuState(container, i, MF_BYPOSITION) & MF_SEPARATOR) {
        // Steps over the server's group. With server widths of 1 and 2 and container groups of
        // one, two and one popups, the first goes in at 0, the next two at 2 and 3, and the last
        // at 6.
        at += widths[2 * group + 1];
        if (++group > 2) break;
      }
      continue;
    }
    char text[128] = {};
    GetMenuStringA(container, i, text, sizeof text, MF_BYPOSITION);
    InsertMenuA(shared, at++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text);
    ++widths[2 * group];
  }
  HMENU file = GetSubMenu(shared, 0);
  // The popup is the container's own and keeps these items after the shared menu is gone. Looking
  // for 770 at position 6 stops a later activation from adding them again.
  if (m_bDocumentObject && file && GetMenuItemID(file, 6) != 770) {
    InsertMenuA(file, 6, MF_BYPOSITION | MF_STRING, 770, ExcelString(IDS_EXCEL_EXPORT));
    InsertMenuA(file, 7, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    // Position 9 already counts the two items inserted just above.
    InsertMenuA(file, 9, MF_BYPOSITION | MF_STRING, 771, ExcelString(IDS_EXCEL_PAGE_SETUP));
  }
  host->SetInPlaceMenu(shared);
}

void KExcelClientItem::OnRemoveMenus(HMENU shared) {
  KNotebookHost* host = GetNotebookHost();
  // Without a container menu OnInsertMenus put nothing in, so there is nothing to take out.
  if (!shared || !host->GetExcelContainerMenu(nullptr, nullptr)) return;
  // The popups are the template's: they are taken out, not destroyed.
  for (int i = GetMenuItemCount(shared) - 1; i >= 0; --i) RemoveMenu(shared, i, MF_BYPOSITION);
  host->SetInPlaceMenu(nullptr);
}

// --- saving and closing ----------------------------------------------------------------

void KExcelClientItem::SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) {
  // Writes the version, the summary and the workbook, then commits. With `sameStorage` the item's
  // own storage is used and the other two arguments have no effect. Otherwise a new storage is
  // made under `target`, or under the document's root, and `remember` decides whether the item
  // moves over to it.
  KNotebookDoc* doc = GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(GetName()) : nullptr;
  // Also catches an item without a document, so `doc` can be used freely below.
  if (!entry) AfxThrowOleException(STG_E_FILENOTFOUND);
  IStorage* storage = m_lpStorage;
  IStorage* created = nullptr;
  if (!sameStorage) {
    IStorage* root = target ? target : doc->m_lpRootStg;
    const std::u16string name = Wide(entry->m_strStorageName);
    const HRESULT hr = root ? root->CreateStorage(reinterpret_cast<LPCOLESTR>(name.c_str()), 0x11012, 0, 0, &created)
                            : STG_E_FILENOTFOUND;
    if (FAILED(hr)) AfxThrowOleException(hr);
    storage = created;
  }
  if (!storage) AfxThrowOleException(STG_E_FILENOTFOUND);
  try {
    doc->WriteStream(storage, KNotebookDoc::kVersionStream, nullptr, &m_itemVersion);
    doc->WriteStream(storage, KNotebookDoc::kSummaryStream, nullptr, entry->GetSummaryInfo());
    SaveWorkbook(storage);
    m_nModified = FALSE;
    const HRESULT hr = storage->Commit(0);
    if (FAILED(hr)) AfxThrowOleException(hr);
  } catch (...) {
    // The new storage is dropped and the item keeps the one it had.
    if (created) created->Release();
    throw;
  }
  // The object goes on with the storage the item keeps.
  IStorage* kept = created && remember ? created : nullptr;
  IPersistStorage* persist = nullptr;
  if (m_lpObject && SUCCEEDED(m_lpObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) &&
      persist) {
    // Null tells the object to go on with its present storage; a storage tells it to move to that
    // one. This has to come before ReleaseStorage lets the old one go.
    persist->SaveCompleted(kept);
    persist->Release();
  }
  if (kept) {
    ReleaseStorage();
    // The reference from CreateStorage passes to the item, so it is not released here.
    m_lpStorage = created;
  } else if (created) {
    created->Release();
  }
  m_bNeverSaved = FALSE;
}

void KExcelClientItem::SaveWorkbook(IStorage* target) {
  LONG previous = 0;
  bool changed = false;
  if (m_nCallingForm == 2) {
    // The profile picks the file format: 0 leaves Excel's default, 2 means the combined 95 and 97
    // format, 3 the normal one, and other values the Excel 5 format.
    int setting = ProfileInt(ExcelString(IDS_EXCEL_SECTION), ExcelString(IDS_EXCEL_FORMAT_KEY), 0);
    try {
      previous = m_application.GetDefaultSaveFormat();
      KNotebookDoc* doc = GetDocument();
      // While saving with an item version of 2 and 8, a yes from the document overrides the
      // profile and selects the Excel 5 format.
      if (m_bSavingWithVersion && previous == xlWorkbookNormal && m_itemVersion.minor1 == 2 &&
          m_itemVersion.minor2 == 8 && doc && doc->QuerySaveFormat(this))
        setting = 1;
      if (setting != 0) {
        m_application.SetDefaultSaveFormat(setting == 2 ? xlExcel9795 : setting == 3 ? xlWorkbookNormal : xlExcel5);
        changed = true;
      }
    } catch (const KExcelDispatchException&) {
    }
  }
  IPersistStorage* persist = nullptr;
  if (!m_lpObject || FAILED(m_lpObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) ||
      !persist)
    AfxThrowOleException(E_NOINTERFACE);
  // The last argument says whether this is the storage the object was loaded from.
  const HRESULT hr = OleSave(persist, target, target == m_lpStorage);
  persist->Release();
  if (FAILED(hr)) AfxThrowOleException(hr);
  // The default save format belongs to the Excel application, not to this workbook, so the earlier
  // value goes back. A failure here is ignored because the workbook is already written.
  if (changed) {
    try {
      m_application.SetDefaultSaveFormat(previous);
    } catch (const COleException&) {
    }
  }
}

KNBVersionInfo* KExcelClientItem::GetSaveVersion(KNBVersionInfo* out) {
  KNotebookDoc* doc = GetDocument();
  if (!out) return nullptr;
  // The notebook's version as its items of this kind are written in it (an
  // item version above the kind's own could not be read back).
  *out = doc ? KNotebookDoc::ItemSaveVersion(NBE_EXCEL_WORKSHEET, doc->m_version) : m_itemVersion;
  return out;
}

// Returns 2 when a page refuses to close, which leaves this item open, and 6 once it is closed.
// Pages go first because they draw on this workbook's data.
int KExcelClientItem::Close(BOOL save) {
  while (!m_pages.empty()) {
    KItem* page = m_pages.front();
    if (page->Close(save) == 2) return 2;
    // A page may already have taken itself off the list through DetachPage. Erasing it only if it
    // is still in front avoids dropping the next page and keeps the loop moving.
    if (!m_pages.empty() && m_pages.front() == page) m_pages.erase(m_pages.begin());
  }
  KNotebookDoc* doc = GetDocument();
  UpdateDirectoryModified();
  if (save && m_lpObject && doc) {
    // Only a workbook that changed since it was last saved leaves the
    // notebook with something to save; an unchanged one (looked at,
    // exported) is written back all the same but marks nothing.
    const bool changed = m_nModified || m_lpObject->IsUpToDate() != S_OK;
    SaveToStorage(nullptr, TRUE, TRUE);
    SaveCompleted(FALSE);
    m_nModified = FALSE;
    if (changed) doc->SetModifiedFlag(TRUE);
  }
  // The view is hidden and closed while the object is still alive; its reference is released
  // further down.
  if (m_pDocumentView) {
    m_pDocumentView->Show(FALSE);
    m_pDocumentView->UIActivate(FALSE);
    m_pDocumentView->CloseView(0);
    m_pDocumentView->SetInPlaceSite(nullptr);
  }
  if (doc) doc->SetEntryOpen(doc->FindEntry(GetName()), FALSE);
  CloseView();
  if (m_bDocumentObject && m_lpObject) {
    IPersistStorage* persist = nullptr;
    if (FAILED(m_lpObject->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist))) || !persist)
      AfxThrowOleException(E_NOINTERFACE);
    // A document object has to let go of its storage before the item releases it.
    persist->HandsOffStorage();
    persist->Release();
    ReleaseStorage();
  }
  if (m_pDocumentView) {
    m_pDocumentView->Release();
    m_pDocumentView = nullptr;
  }
  // Anything worth keeping was written above, so the object is closed without another save.
  if (m_lpObject) m_lpObject->Close(OLECLOSE_NOSAVE);
  // Comes last: no member is used after this call.
  DeleteItem();
  return 6;
}

// Only an object active in place can report a change here, while Close asks an inactive one too.
BOOL KExcelClientItem::IsModified() {
  if (!m_lpObject || !IsInPlaceActive()) return FALSE;
  return m_lpObject->IsUpToDate() != S_OK;
}

void KExcelClientItem::OnExport() {
  if (CWnd* view = GetViewWindow()) {
    // The command is the id OnInsertMenus gives the Export item. Focus goes to the view first so
    // the workbook is the target.
    view->SetFocus();
    view->SendMessage(WM_COMMAND, 770, 0);
  }
}

// --- notebook-item operations ----------------------------------------------------------

BOOL KExcelClientItem::Rename(const std::string& name) {
  if (!KOleClientItem::Rename(name)) return FALSE;
  // Page titles carry the workbook's name, so they are refreshed once the new name has been
  // accepted.
  UpdatePageTitles();
  return TRUE;
}

void KExcelClientItem::UpdatePageTitles() {
  for (KItem* page : m_pages)
    if (auto* item = dynamic_cast<KPageClientItem*>(page)) item->SetFrameTitle();
}

void KExcelClientItem::RegisterAsCurrent(KItem*& worksheet, KItem*& excel, KItem*& page) {
  worksheet = nullptr;
  excel = this;
  KItem* dataWorksheet = nullptr;
  KItem* dataExcel = nullptr;
  if (page) page->GetDataItem(dataWorksheet, dataExcel);
  // The current page stays only if its data comes from this item; otherwise the first attached
  // page is taken, or none.
  if (!page || (dataExcel != this && dataWorksheet != this)) page = m_pages.empty() ? nullptr : m_pages.front();
}

void KExcelClientItem::UnregisterAsCurrent(KItem*&, KItem*& worksheet, KItem*& excel) {
  worksheet = nullptr;
  excel = nullptr;
}

void KExcelClientItem::GetDataItem(KItem*& worksheet, KItem*& excel) {
  worksheet = nullptr;
  excel = this;
}

void KExcelClientItem::AttachPage(KItem* page) {
  if (!page) return;
  // A page is listed once however often it is attached, so DetachPage has a single entry to
  // remove.
  if (std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end()) m_pages.push_back(page);
  // The page tells this item when it goes, so the list never names a closed
  // page.
  if (auto* item = dynamic_cast<KPageClientItem*>(page)) {
    item->SetWorksheetLink(this);
    item->SetFrameTitle();  // "Page - Workbook" once its window shows
  }
}

void KExcelClientItem::DetachPage(KItem* page) {
  // A page that is not listed is ignored, so detaching twice does no harm.
  auto at = std::find(m_pages.begin(), m_pages.end(), page);
  if (at != m_pages.end()) m_pages.erase(at);
}

int KExcelClientItem::TakeNameNumber() {
  KNotebookDoc* doc = GetDocument();
  // Returns the counter and then raises it: at 3 it returns 3 and leaves 4. GetNameNumber reads it
  // without using it up, and both give 1 without a document.
  return doc ? doc->m_nameCounters[NBE_EXCEL_WORKSHEET]++ : 1;
}

int KExcelClientItem::GetNameNumber() {
  KNotebookDoc* doc = GetDocument();
  return doc ? doc->m_nameCounters[NBE_EXCEL_WORKSHEET] : 1;
}
