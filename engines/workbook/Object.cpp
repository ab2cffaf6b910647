// The embedded workbook object and its class objects.
#include <map>
#include <memory>
#include <string>

#include "engines/workbook/Automation.h"
#include "engines/workbook/Biff.h"
#include "engines/workbook/GridWindow.h"
#include "engines/workbook/workbook.h"
#include "platform/afx/afxdlgs.h"
#include "platform/ole/ole2.h"

namespace workbook {

// LoadBook, Save, SaveCopy and the class registration tell the two formats apart by these stream
// names alone. A storage may hold either stream or both.
const char16_t kNewStream[] = u"Workbook";
const char16_t kOldStream[] = u"Book";

// The book kept in a stream of a storage: nullptr with `hr` set when none
// can be read.
std::shared_ptr<Book> LoadBook(IStorage* stg, bool preferNew, LONG maxRows, HRESULT* hr) {
  // The class's own format is tried first: with preferNew false the order is "Book", then
  // "Workbook".
  const char16_t* order[2] = {preferNew ? kNewStream : kOldStream, preferNew ? kOldStream : kNewStream};
  *hr = STG_E_FILENOTFOUND;
  for (const char16_t* name : order) {
    IStream* stream = nullptr;
    // A stream that can't be opened just moves the search on to the other name. Once one has been
    // opened, the loop ends with it: a failed read or parse is returned as the error, and the
    // other stream isn't tried.
    if (FAILED(stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream))) continue;
    STATSTG stat{};
    std::vector<uint8_t> data;
    HRESULT r = stream->Stat(&stat, STATFLAG_NONAME);
    if (SUCCEEDED(r)) {
      data.resize(static_cast<size_t>(stat.cbSize.QuadPart));
      ULONG got = 0;
      r = data.empty() ? S_OK : stream->Read(data.data(), static_cast<ULONG>(data.size()), &got);
      // A read may succeed and still deliver fewer bytes than asked for, so a short count is made
      // an error here, before the parser sees a buffer whose tail is only zeros.
      if (SUCCEEDED(r) && got != data.size()) r = STG_E_READFAULT;
    }
    stream->Release();
    if (FAILED(r)) {
      *hr = r;
      return nullptr;
    }
    auto book = std::make_shared<Book>(maxRows);
    std::string why;
    if (!ReadBiff(data, book.get(), &why)) {
      *hr = STG_E_DOCFILECORRUPT;
      return nullptr;
    }
    *hr = S_OK;
    return book;
  }
  // Reached only when neither stream could be opened, with hr still STG_E_FILENOTFOUND from the
  // start.
  return nullptr;
}

// STGM_CREATE replaces a stream of the same name, so no bytes of a longer earlier version stay
// behind the new data. Committing the storage is left to the caller.
HRESULT WriteStream(IStorage* stg, const char16_t* name, const std::vector<uint8_t>& data) {
  IStream* stream = nullptr;
  HRESULT hr = stg->CreateStream(name, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream);
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  hr = data.empty() ? S_OK : stream->Write(data.data(), static_cast<ULONG>(data.size()), &written);
  stream->Release();
  return hr;
}

namespace {

// One object plays the document, its only view and the in-place object, all with a single
// reference count. It is empty until InitNew or Load gives it a book; most calls that need the
// book return OLE_E_NOTRUNNING before that. Activation goes through SetInPlaceSite and UIActivate,
// which creates the grid window, and then Show, since the window starts hidden. Deactivate undoes
// it, committing a pending edit first. Changes in the book come back through the listener set in
// Attach and go out to the advise sinks.
class WorkbookObject : public IOleObject,
                       public IPersistStorage,
                       public IOleDocument,
                       public IOleDocumentView,
                       public IOleInPlaceObject,
                       public IOleInPlaceActiveObject,
                       public IOleCommandTarget,
                       public IViewObject,
                       public IRunnableObject {
 public:
  explicit WorkbookObject(REFCLSID clsid) : clsid_(clsid) {}

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleObject) *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IPersist || riid == IID_IPersistStorage) *ppv = static_cast<IPersistStorage*>(this);
    else if (riid == IID_IOleDocument) *ppv = static_cast<IOleDocument*>(this);
    else if (riid == IID_IOleDocumentView) *ppv = static_cast<IOleDocumentView*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject) *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (riid == IID_IOleInPlaceActiveObject) *ppv = static_cast<IOleInPlaceActiveObject*>(this);
    else if (riid == IID_IOleCommandTarget) *ppv = static_cast<IOleCommandTarget*>(this);
    else if (riid == IID_IViewObject) *ppv = static_cast<IViewObject*>(this);
    else if (riid == IID_IRunnableObject) *ppv = static_cast<IRunnableObject*>(this);
    else if (riid == IID_IDispatch && book_) {
      // The newer class answers with its workbook, the older with its
      // first worksheet.
      *ppv = IsNewClass() ? NewWorkbook(book_) : NewWorksheet(book_, book_->GetSheet(0));
      return S_OK;
    }
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) {
      // Sites told of the deactivation while the object goes may take and
      // drop references; they must not free it a second time.
      refs_ = 1;
      delete this;
    }
    return r;
  }

  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    // The new site is referenced before the old one is released, so setting the same site again
    // can't drop its last reference in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  HRESULT SetHostNames(LPCOLESTR app, LPCOLESTR object) override {
    hostApp_ = app ? app : u"";
    hostObject_ = object ? object : u"";
    return S_OK;
  }
  HRESULT Close(DWORD option) override {
    if (!book_) return S_OK;
    // An entry still being typed belongs to what is saved.
    if (hwnd_) CommitGridEdit(hwnd_);
    // Must follow the commit above, which can be what makes the book dirty, and come before
    // Deactivate, so the container saves while the object is still in place.
    if (option == OLECLOSE_SAVEIFDIRTY && book_->IsDirty() && site_) site_->SaveObject();
    Deactivate();
    Notify([](IAdviseSink* s) { s->OnClose(); });
    return S_OK;
  }
  HRESULT DoVerb(LONG verb, const MSG*, IOleClientSite* site, LONG, HWND, LPCRECT) override {
    if (!book_) return OLE_E_NOTRUNNING;
    // A site passed with the verb wins over the stored one; it is used for this call and not kept
    // as the client site.
    if (!site) site = site_;
    switch (verb) {
      case OLEIVERB_HIDE:
        if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
        return S_OK;
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_OPEN:
      case OLEIVERB_UIACTIVATE:
      case OLEIVERB_INPLACEACTIVATE: break;
      default: return OLEOBJ_E_INVALIDVERB;
    }
    if (hwnd_) {
      // Already in place: shown again, and given back its user interface
      // when the container took it away.
      ShowWindow(hwnd_, SW_SHOW);
      if (verb != OLEIVERB_INPLACEACTIVATE) return UIActivate(TRUE);
      return S_OK;
    }
    if (!site) return E_INVALIDARG;
    IOleDocumentSite* docSite = nullptr;
    // A container that takes whole documents offers IOleDocumentSite. It is asked to activate the
    // object and then drives the view itself through CreateView, UIActivate and Show. Other
    // containers get plain in-place activation below.
    if (SUCCEEDED(site->QueryInterface(IID_IOleDocumentSite, reinterpret_cast<void**>(&docSite)))) {
      HRESULT hr = docSite->ActivateMe(nullptr);
      docSite->Release();
      return hr;
    }
    IOleInPlaceSite* ip = nullptr;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&ip)))) return E_NOINTERFACE;
    SetInPlaceSite(ip);
    // SetInPlaceSite took its own reference, so the one from QueryInterface is given up here.
    ip->Release();
    HRESULT hr = UIActivate(TRUE);
    if (SUCCEEDED(hr)) hr = Show(TRUE);
    return hr;
  }
  HRESULT IsUpToDate() override { return IsDirty() == S_OK ? S_FALSE : S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = clsid_;
    return S_OK;
  }
  HRESULT SetExtent(DWORD aspect, SIZE* size) override {
    if (aspect != DVASPECT_CONTENT || !size || size->cx < 0 || size->cy < 0) return E_INVALIDARG;
    extent_ = *size;
    return S_OK;
  }
  HRESULT GetExtent(DWORD aspect, SIZE* size) override {
    if (aspect != DVASPECT_CONTENT || !size) return E_INVALIDARG;
    *size = extent_;
    return S_OK;
  }
  HRESULT Advise(IAdviseSink* sink, DWORD* connection) override {
    if (!sink || !connection) return E_INVALIDARG;
    sink->AddRef();
    *connection = nextSink_++;
    sinks_[*connection] = sink;
    return S_OK;
  }
  HRESULT Unadvise(DWORD connection) override {
    auto it = sinks_.find(connection);
    if (it == sinks_.end()) return OLE_E_NOCONNECTION;
    it->second->Release();
    sinks_.erase(it);
    return S_OK;
  }

  // IPersistStorage
  HRESULT GetClassID(CLSID* clsid) override { return GetUserClassID(clsid); }
  HRESULT IsDirty() override {
    // An edit still in the cell counts as a change although the book doesn't know of it yet;
    // otherwise a container asking before it saves would skip the save and the entry with it. An
    // object without a book is clean.
    return book_ && (book_->IsDirty() || (hwnd_ && IsGridEditing(hwnd_))) ? S_OK : S_FALSE;
  }
  HRESULT InitNew(IStorage* stg) override {
    // A book is given once in the object's life. A second InitNew or Load is refused, so Attach
    // doesn't have to undo an earlier listener or book.
    if (book_) return E_UNEXPECTED;
    auto book = std::make_shared<Book>(IsNewClass() ? kMaxRowsNew : kMaxRowsOld);
    book->MakeDefaultSheets();
    Attach(std::move(book), stg);
    return S_OK;
  }
  HRESULT Load(IStorage* stg) override {
    if (book_) return E_UNEXPECTED;
    if (!stg) return E_POINTER;
    HRESULT hr;
    auto book = LoadBook(stg, IsNewClass(), IsNewClass() ? kMaxRowsNew : kMaxRowsOld, &hr);
    if (!book) return hr;
    Attach(std::move(book), stg);
    return S_OK;
  }
  HRESULT Save(IStorage* stg, BOOL) override {
    if (!book_) return OLE_E_NOTRUNNING;
    if (!stg) return E_POINTER;
    // What is being typed is saved with the rest.
    if (hwnd_) CommitGridEdit(hwnd_);
    // The newer class writes the newer stream, and the older one too when
    // the Application's default save format asks for the older or the
    // combined format; the older class writes the older stream only.
    const LONG format = book_->defaultSaveFormat;
    // For the newer class, format 39 writes only the older stream, 43 writes both, and any other
    // value only the newer one. The older class gives wantNew false and wantOld true whatever the
    // format is.
    const bool wantNew = IsNewClass() && format != 39;
    const bool wantOld = !IsNewClass() || format == 39 || format == 43;
    HRESULT hr = S_OK;
    if (wantNew) hr = WriteStream(stg, kNewStream, WriteBiff(*book_, BiffVersion::Biff8));
    if (SUCCEEDED(hr) && wantOld) hr = WriteStream(stg, kOldStream, WriteBiff(*book_, BiffVersion::Biff5));
    if (FAILED(hr)) return hr;
    // The stream not written this time is removed, and only after the writes succeeded. LoadBook
    // goes by which streams exist: if the newer class saved as 39 and left an earlier "Workbook"
    // in place, the next load would prefer it and bring back old content. The result is ignored
    // because the stream often doesn't exist.
    if (!wantNew) stg->DestroyElement(kNewStream);
    if (!wantOld) stg->DestroyElement(kOldStream);
    book_->SetDirty(false);
    Notify([](IAdviseSink* s) { s->OnSave(); });
    return S_OK;
  }
  HRESULT SaveCompleted(IStorage* stg) override {
    // Null means the storage held so far stays in use. A new one is referenced before the old is
    // released, as they may be the same.
    if (stg) {
      stg->AddRef();
      if (storage_) storage_->Release();
      storage_ = stg;
    }
    return S_OK;
  }
  HRESULT HandsOffStorage() override {
    if (storage_) storage_->Release();
    storage_ = nullptr;
    return S_OK;
  }

  // IOleDocument
  HRESULT CreateView(IOleInPlaceSite* site, IStream*, DWORD, IOleDocumentView** view) override {
    if (!view) return E_POINTER;
    *view = nullptr;
    if (!book_) return OLE_E_NOTRUNNING;
    // The object is its own view and has one window and one in-place site, so a second view is
    // refused until CloseView clears the flag.
    if (viewOpen_) return E_FAIL;  // one view
    viewOpen_ = true;
    if (site) SetInPlaceSite(site);
    AddRef();
    *view = this;
    return S_OK;
  }

  // IOleDocumentView
  HRESULT SetInPlaceSite(IOleInPlaceSite* site) override {
    // Taking the site away ends activation first, while the old site is still held, so that it
    // still gets its deactivation calls.
    if (!site) Deactivate();
    if (site) site->AddRef();
    if (inPlaceSite_) inPlaceSite_->Release();
    inPlaceSite_ = site;
    return S_OK;
  }
  HRESULT GetInPlaceSite(IOleInPlaceSite** site) override {
    if (!site) return E_POINTER;
    *site = inPlaceSite_;
    if (inPlaceSite_) inPlaceSite_->AddRef();
    return S_OK;
  }
  HRESULT GetDocument(IUnknown** document) override {
    if (!document) return E_POINTER;
    *document = static_cast<IOleObject*>(this);
    AddRef();
    return S_OK;
  }
  HRESULT SetRect(LPRECT rect) override {
    if (!rect) return E_POINTER;
    // The rectangle is the whole window's, headers and scroll bars included, and is used as given.
    // SetObjectRects gets the cells' rectangle instead and widens it before coming here.
    rect_ = *rect;
    if (hwnd_) MoveWindow(hwnd_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
    return S_OK;
  }
  HRESULT GetRect(LPRECT rect) override {
    if (!rect) return E_POINTER;
    *rect = rect_;
    return S_OK;
  }
  HRESULT Show(BOOL show) override {
    // Showing needs the window that UIActivate creates; hiding without one is already done and
    // succeeds.
    if (!hwnd_) return show ? E_UNEXPECTED : S_OK;
    ShowWindow(hwnd_, show ? SW_SHOW : SW_HIDE);
    if (show && uiActive_) SetFocus(hwnd_);
    return S_OK;
  }
  // Activating creates the window on first use and then takes the user interface; activating again
  // only sets the focus. Deactivating gives up the user interface but keeps the window, which goes
  // in Deactivate.
  HRESULT UIActivate(BOOL activate) override {
    if (!activate) {
      if (uiActive_) {
        uiActive_ = false;
        if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
      }
      return S_OK;
    }
    if (!inPlaceSite_ || !book_) return E_UNEXPECTED;
    if (!hwnd_) {
      // Compared with S_OK because a site refuses with S_FALSE, which FAILED would let through.
      if (inPlaceSite_->CanInPlaceActivate() != S_OK) return E_FAIL;
      HWND parent = nullptr;
      RECT pos{0, 0, 0, 0}, clip{0, 0, 0, 0};
      if (FAILED(inPlaceSite_->GetWindow(&parent)) || !parent) return E_FAIL;
      inPlaceSite_->GetWindowContext(&pos, &clip);
      pos = AroundObject(pos);
      rect_ = pos;
      hwnd_ = CreateGridWindow(parent, pos, book_);
      if (!hwnd_) return E_OUTOFMEMORY;
      inPlaceSite_->OnInPlaceActivate();
    }
    if (!uiActive_) {
      // Set before the site is told, so a call back into UIActivate from there doesn't announce
      // the activation twice.
      uiActive_ = true;
      inPlaceSite_->OnUIActivate();
    }
    SetFocus(hwnd_);
    return S_OK;
  }
  HRESULT CloseView(DWORD) override {
    Deactivate();
    viewOpen_ = false;
    return S_OK;
  }

  // IOleInPlaceObject and IOleInPlaceActiveObject
  HRESULT GetWindow(HWND* hwnd) override {
    if (!hwnd) return E_POINTER;
    *hwnd = hwnd_;
    return hwnd_ ? S_OK : E_FAIL;
  }
  HRESULT InPlaceDeactivate() override {
    Deactivate();
    return S_OK;
  }
  HRESULT UIDeactivate() override { return UIActivate(FALSE); }
  // The object's rectangle holds the cells; the window puts its headers
  // (25 pixels left, 16 above) and its scroll bars around it.
  HRESULT SetObjectRects(LPCRECT pos, LPCRECT) override {
    if (!pos) return E_POINTER;
    RECT r = AroundObject(*pos);
    return SetRect(&r);
  }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }

  // IOleCommandTarget
  HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT*) override {
    if (group) return OLECMDERR_E_NOTSUPPORTED;
    if (command != OLECMDID_SAVECOPYAS) return OLECMDERR_E_NOTSUPPORTED;
    if (!book_) return OLE_E_NOTRUNNING;
    std::string path;
    if (in && in->vt == VT_BSTR) path = platform::BstrToUtf8(in->bstrVal);
    // The dialog appears when asked for, even if a path was passed, or when there is no path. A
    // caller that forbids the prompt must therefore give a path. With the default option and a
    // path, the copy is written without asking.
    if (options == OLECMDEXECOPT_PROMPTUSER || path.empty()) {
      if (options == OLECMDEXECOPT_DONTPROMPTUSER) return E_INVALIDARG;
      char file[1024] = "Book1.xls";
      OPENFILENAMEA ofn{};
      ofn.lStructSize = sizeof ofn;
      ofn.hwndOwner = hwnd_;
      ofn.lpstrFilter = "Workbook Files (*.xls)\0*.xls\0All Files (*.*)\0*.*\0";
      // The buffer goes in with the suggested name and comes back with the chosen path.
      ofn.lpstrFile = file;
      ofn.nMaxFile = sizeof file;
      ofn.lpstrDefExt = "xls";
      ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST;
      if (!GetSaveFileNameA(&ofn)) return OLECMDERR_E_CANCELED;
      path = file;
    }
    return SaveCopy(path);
  }

  // IViewObject
  HRESULT Draw(DWORD aspect, HDC dc, LPCRECT bounds) override {
    if (aspect != DVASPECT_CONTENT || !dc || !bounds) return E_INVALIDARG;
    if (!book_) return OLE_E_NOTRUNNING;
    DrawSheet(dc, *bounds, *book_->ActiveSheet());
    return S_OK;
  }

  // IRunnableObject
  BOOL IsRunning() override { return book_ != nullptr; }

 private:
  ~WorkbookObject() override {
    // The listener holds a bare pointer to this object and the book is shared, so it may live on.
    // Unlistening comes before Deactivate, whose commit may change the book, so that sinks aren't
    // told of a change in the middle of destruction.
    if (book_) book_->Unlisten(listener_);
    // The sites are released only after this, because Deactivate still calls the in-place site.
    Deactivate();
    for (auto& [id, sink] : sinks_) sink->Release();
    if (inPlaceSite_) inPlaceSite_->Release();
    if (site_) site_->Release();
    if (storage_) storage_->Release();
  }

  bool IsNewClass() const { return clsid_ == CLSID_ExcelSheet8; }

  // Grows the cells' rectangle to the window's: left 100, top 100 becomes left 75, top 84, and the
  // right and bottom edges move out by the system's scroll bar sizes.
  static RECT AroundObject(const RECT& pos) {
    return RECT{pos.left - 25, pos.top - 16, pos.right + GetSystemMetrics(SM_CXVSCROLL),
                pos.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  }

  // Tells every sink; each is held (and the object too) while it is told,
  // so a sink may unadvise or let go of the object.
  template <class F>
  void Notify(F tell) {
    AddRef();
    // The sinks are told from a copy, as an Unadvise during the call would erase from the map
    // being walked.
    std::vector<IAdviseSink*> copy;
    for (auto& [id, sink] : sinks_) sink->AddRef(), copy.push_back(sink);
    for (IAdviseSink* sink : copy) tell(sink);
    for (IAdviseSink* sink : copy) sink->Release();
    // This may be the last reference, so nothing here touches a member afterwards, and callers
    // should only return after Notify.
    Release();
  }

  void Attach(std::shared_ptr<Book> book, IStorage* stg) {
    book_ = std::move(book);
    if (stg) stg->AddRef();
    storage_ = stg;
    // Only reports flagged as data reach the sinks, as a view change of the content aspect; -1
    // stands for the whole view.
    listener_ = book_->Listen([this](bool data) {
      if (!data) return;
      Notify([](IAdviseSink* s) { s->OnViewChange(DVASPECT_CONTENT, -1); });
    });
  }

  void Deactivate() {
    if (!hwnd_) return;
    // The commit needs the window alive, so it comes before everything else.
    CommitGridEdit(hwnd_);
    if (uiActive_) {
      uiActive_ = false;
      if (inPlaceSite_) inPlaceSite_->OnUIDeactivate(FALSE);
    }
    HWND h = hwnd_;
    // Cleared before the window is destroyed, so a Deactivate or Close called from the site or the
    // window's messages finds nothing left to do.
    hwnd_ = nullptr;
    DestroyWindow(h);
    if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
  }

  // Writes a new file in the newer format and with the newer class, whichever class this object
  // has. The book's dirty flag and the object's own storage are left alone, so the document still
  // counts as unsaved if it did before.
  HRESULT SaveCopy(const std::string& path) {
    std::u16string wide = vennora::storage::Widen(path);
    IStorage* file = nullptr;
    HRESULT hr = StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &file);
    if (FAILED(hr)) return hr;
    hr = WriteClassStg(file, CLSID_ExcelSheet8);
    if (SUCCEEDED(hr)) hr = WriteStream(file, kNewStream, WriteBiff(*book_, BiffVersion::Biff8));
    if (SUCCEEDED(hr)) hr = file->Commit(STGC_DEFAULT);
    file->Release();
    return hr;
  }

  // Starts at 1 for the creator; the factory gives that reference up after QueryInterface.
  ULONG refs_ = 1;
  CLSID clsid_;
  // Null until InitNew or Load, which is also what IsRunning reports. It is shared with the grid
  // window and the automation objects.
  std::shared_ptr<Book> book_;
  int listener_ = 0;
  IOleClientSite* site_ = nullptr;
  IOleInPlaceSite* inPlaceSite_ = nullptr;
  IStorage* storage_ = nullptr;
  std::map<DWORD, IAdviseSink*> sinks_;
  DWORD nextSink_ = 1;
  // In hundredths of a millimetre, 2540 to the inch: 5 x 2540 = 12700 and 3 x 2540 = 7620.
  SIZE extent_{12700, 7620};  // five inches by three
  std::u16string hostApp_, hostObject_;
  // Set exactly while the object is in place; the methods use it as the test for that.
  HWND hwnd_ = nullptr;
  RECT rect_{0, 0, 0, 0};
  bool uiActive_ = false;
  bool viewOpen_ = false;
};

class Factory : public platform::ComObject<IClassFactory, IID_IClassFactory> {
 public:
  explicit Factory(REFCLSID clsid) : clsid_(clsid) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new WorkbookObject(clsid_);
    HRESULT hr = object->QueryInterface(riid, ppv);
    // Drops the creator's reference. After a successful QueryInterface the caller's remains; after
    // a failed one this destroys the object.
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  CLSID clsid_;
};

// Opens the stream just to see whether it is there, so a stream that can't be opened for exclusive
// reading counts as absent.
bool HasStream(IStorage* stg, const char16_t* name) {
  IStream* s = nullptr;
  if (FAILED(stg->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) return false;
  s->Release();
  return true;
}

DWORD g_cookies[2] = {0, 0};

}  // namespace

IClassFactory* NewWorkbookFactory(REFCLSID clsid) { return new Factory(clsid); }

void RegisterWorkbookClasses() {
  // The first cookie stands for both classes: once it is set, a repeated call does nothing until
  // RevokeWorkbookClasses clears it.
  if (g_cookies[0]) return;
  platform::ole::RegisterOleClass({CLSID_ExcelSheet8, "Excel.Sheet.8", "Worksheet",
                                   [](IStorage* s) { return HasStream(s, kNewStream); }});
  platform::ole::RegisterOleClass({CLSID_ExcelSheet5, "Excel.Sheet.5", "Worksheet",
                                   [](IStorage* s) { return HasStream(s, kOldStream) && !HasStream(s, kNewStream); }});
  const CLSID* classes[2] = {&CLSID_ExcelSheet5, &CLSID_ExcelSheet8};
  for (int i = 0; i < 2; ++i) {
    IClassFactory* f = NewWorkbookFactory(*classes[i]);
    CoRegisterClassObject(*classes[i], f, CLSCTX_SERVER, REGCLS_MULTIPLEUSE, &g_cookies[i]);
    // COM keeps its own reference to a registered factory until it is revoked, so the local one
    // can go.
    f->Release();
  }
}

void RevokeWorkbookClasses() {
  for (DWORD& c : g_cookies) {
    if (c) CoRevokeClassObject(c);
    // Zeroing the cookie makes a second revoke harmless and lets the classes be registered again.
    c = 0;
  }
}

}  // namespace workbook
