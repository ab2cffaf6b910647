// Embedded objects: the interfaces a container and an object server speak
// to each other, the class registry that finds a server by class id, ProgID
// or a file's contents, and the functions that create, load and save
// embedded objects in a container's storage.
//
// Servers live in this process: a server registers a class object
// (IClassFactory) for each class it serves with CoRegisterClassObject and
// names the class with RegisterOleClass (ProgID, user type name, and a test
// that recognises its files). OleCreate, OleCreateFromFile and OleLoad find
// the class object by class id.
//
// An object is shown in place inside a container window. The container's
// client site may answer IOleDocumentSite: DoVerb then hands the activation
// to it (ActivateMe), and the container creates the object's document view
// (IOleDocument::CreateView), UI-activates it, sets its rectangle and shows
// it. Otherwise DoVerb activates the object in place through the site's
// IOleInPlaceSite: the object's window becomes a child of the site's window
// at the rectangle the site gives. IOleInPlaceObject::SetObjectRects moves it
// later. The object reports its changes to the sinks given to
// IOleObject::Advise (OnViewChange for every edit, OnSave after a save,
// OnClose when it closes) and answers IOleObject::IsUpToDate with S_FALSE
// while it has changes not saved.
//
// The interfaces hold only the members this program calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/winuser.h"
#include "platform/oleaut/dispatch.h"
#include "platform/storage/objidl.h"
#include "platform/storage/persiststg.h"

// --- verbs, options and status codes -----------------------------------------
constexpr LONG OLEIVERB_PRIMARY = 0;
constexpr LONG OLEIVERB_SHOW = -1;
constexpr LONG OLEIVERB_OPEN = -2;
constexpr LONG OLEIVERB_HIDE = -3;
constexpr LONG OLEIVERB_UIACTIVATE = -4;
constexpr LONG OLEIVERB_INPLACEACTIVATE = -5;

constexpr DWORD OLERENDER_NONE = 0;
constexpr DWORD OLERENDER_DRAW = 1;

constexpr DWORD DVASPECT_CONTENT = 1;

constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;
constexpr DWORD OLECLOSE_PROMPTSAVE = 2;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_SERVER = 0x15;
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;

// IOleCommandTarget::Exec
constexpr DWORD OLECMDID_SAVECOPYAS = 5;
constexpr DWORD OLECMDID_PRINT = 6;
constexpr DWORD OLECMDID_PAGESETUP = 8;
constexpr DWORD OLECMDEXECOPT_DODEFAULT = 0;
constexpr DWORD OLECMDEXECOPT_PROMPTUSER = 1;
constexpr DWORD OLECMDEXECOPT_DONTPROMPTUSER = 2;

constexpr HRESULT OLE_E_NOTRUNNING = static_cast<HRESULT>(0x80040005);
constexpr HRESULT OLE_E_NOCONNECTION = static_cast<HRESULT>(0x80040004);
constexpr HRESULT OLEOBJ_E_INVALIDVERB = static_cast<HRESULT>(0x80040181);
constexpr HRESULT OLEOBJ_S_INVALIDVERB = 0x00040180;
constexpr HRESULT OLECMDERR_E_NOTSUPPORTED = static_cast<HRESULT>(0x80040100);
constexpr HRESULT OLECMDERR_E_CANCELED = static_cast<HRESULT>(0x80040103);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
constexpr HRESULT MK_E_CANTOPENFILE = static_cast<HRESULT>(0x800401EA);
constexpr HRESULT MK_E_INVALIDEXTENSION = static_cast<HRESULT>(0x800401E6);
constexpr HRESULT CO_E_CLASS_CREATE_FAILED = static_cast<HRESULT>(0x80080001);

// --- interface ids -------------------------------------------------------------
extern const IID IID_IClassFactory;
extern const IID IID_IAdviseSink;
extern const IID IID_IOleClientSite;
extern const IID IID_IOleObject;
extern const IID IID_IOleWindow;
extern const IID IID_IOleInPlaceSite;
extern const IID IID_IOleInPlaceObject;
extern const IID IID_IOleInPlaceActiveObject;
extern const IID IID_IOleDocument;
extern const IID IID_IOleDocumentSite;  // {B722BCC7-4E68-101B-A2BC-00AA00404770}
extern const IID IID_IOleDocumentView;
extern const IID IID_IOleCommandTarget;  // {B722BCCB-4E68-101B-A2BC-00AA00404770}
extern const IID IID_IOleLink;
extern const IID IID_IViewObject;
extern const IID IID_IRunnableObject;

// --- interfaces ------------------------------------------------------------------
struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// What an object tells the container that advised it.
struct IAdviseSink : IUnknown {
  // The object's picture (its data) changed: an edit.
  virtual void OnViewChange(DWORD aspect, LONG index) = 0;
  // The object was saved.
  virtual void OnSave() = 0;
  // The object closed.
  virtual void OnClose() = 0;
};

struct IOleClientSite : IUnknown {
  // The object asks the container to save it.
  virtual HRESULT SaveObject() = 0;
  // The object asks to be made visible (the container scrolls it into view).
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
};

struct IOleObject : IUnknown {
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObject) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  // `parent` and `posRect` are the container window and the object's place
  // in it; the site is the one given to SetClientSite when null.
  virtual HRESULT DoVerb(LONG verb, const MSG* msg, IOleClientSite* site, LONG index, HWND parent,
                         LPCRECT posRect) = 0;
  // S_OK when nothing changed since the last save, S_FALSE otherwise.
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  // Extents in HIMETRIC (hundredths of a millimetre).
  virtual HRESULT SetExtent(DWORD aspect, SIZE* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZE* size) = 0;
  virtual HRESULT Advise(IAdviseSink* sink, DWORD* connection) = 0;
  virtual HRESULT Unadvise(DWORD connection) = 0;
};

struct IOleWindow : IUnknown {
  virtual HRESULT GetWindow(HWND* hwnd) = 0;
};

// The container's side of in-place activation.
struct IOleInPlaceSite : IOleWindow {
  // S_OK when the object may be activated in place.
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // Where the object sits in the site's window and the part that shows.
  virtual HRESULT GetWindowContext(RECT* posRect, RECT* clipRect) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  // The object asks for another rectangle (the container answers with
  // SetObjectRects).
  virtual HRESULT OnPosRectChange(LPCRECT posRect) = 0;
};

struct IOleInPlaceObject : IOleWindow {
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  virtual HRESULT SetObjectRects(LPCRECT posRect, LPCRECT clipRect) = 0;
};

struct IOleInPlaceActiveObject : IOleWindow {
  // S_OK when the object took the key message (the container then drops it).
  virtual HRESULT TranslateAccelerator(MSG* msg) = 0;
  virtual HRESULT OnFrameWindowActivate(BOOL activate) = 0;
  virtual HRESULT OnDocWindowActivate(BOOL activate) = 0;
};

struct IOleDocumentView;

struct IOleDocument : IUnknown {
  // A new view shown through `site` (stream and reserved unused: null, 0).
  virtual HRESULT CreateView(IOleInPlaceSite* site, IStream* stream, DWORD reserved, IOleDocumentView** view) = 0;
};

struct IOleDocumentSite : IUnknown {
  // The object asks the container to activate it as a document (null: the
  // container creates the view).
  virtual HRESULT ActivateMe(IOleDocumentView* view) = 0;
};

struct IOleDocumentView : IUnknown {
  virtual HRESULT SetInPlaceSite(IOleInPlaceSite* site) = 0;
  virtual HRESULT GetInPlaceSite(IOleInPlaceSite** site) = 0;
  virtual HRESULT GetDocument(IUnknown** document) = 0;
  // The view's window rectangle in the site's window.
  virtual HRESULT SetRect(LPRECT viewRect) = 0;
  virtual HRESULT GetRect(LPRECT viewRect) = 0;
  virtual HRESULT Show(BOOL show) = 0;
  virtual HRESULT UIActivate(BOOL activate) = 0;
  virtual HRESULT CloseView(DWORD reserved) = 0;
};

struct IOleCommandTarget : IUnknown {
  // group: null for the standard OLECMDID_ commands.
  virtual HRESULT Exec(const GUID* group, DWORD command, DWORD options, VARIANT* in, VARIANT* out) = 0;
};

struct IViewObject : IUnknown {
  // Draws the object's picture into `bounds` of the device context.
  virtual HRESULT Draw(DWORD aspect, HDC dc, LPCRECT bounds) = 0;
};

struct IRunnableObject : IUnknown {
  virtual BOOL IsRunning() = 0;
};

// IOleLink: declared for QueryInterface only (linked objects are not made
// here); a container that finds it would ask for the bound source.
struct IOleLink : IUnknown {
  virtual HRESULT GetBoundSource(IUnknown** source) = 0;
};

// --- class objects and names -----------------------------------------------------
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
// REGDB_E_CLASSNOTREG when no class object of the class is registered.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);
// CO_E_CLASSSTRING for a ProgID no class registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// The ProgID, allocated with CoTaskMemAlloc; REGDB_E_CLASSNOTREG when unknown.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and back (CO_E_CLASSSTRING).
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// The class of a file: the class stored in a compound file's root, else the
// first registered class whose test recognises the file's storage.
// MK_E_CANTOPENFILE when the file cannot be read as a compound file,
// MK_E_INVALIDEXTENSION when no class claims it.
HRESULT GetClassFile(LPCOLESTR fileName, CLSID* clsid);

namespace platform::ole {

// The name of a class and how its files are recognised (the registry's
// class entries).
struct ClassEntry {
  CLSID clsid;
  std::string progId;
  std::string userTypeName;
  // Whether a compound file without a stored class is one of this class's.
  std::function<bool(IStorage*)> recognises;
};
// Adds or replaces the entry of entry.clsid.
void RegisterOleClass(const ClassEntry& entry);
void UnregisterOleClass(REFCLSID clsid);
// The entry of a class, or null.
const ClassEntry* FindOleClass(REFCLSID clsid);
// Whether a class object of the class is registered (a server that runs).
bool IsClassServed(REFCLSID clsid);

// Narrow forms of the name functions: false when unknown.
bool ClassIdFromProgId(std::string_view progId, CLSID* clsid);
std::string ProgIdFromClassId(REFCLSID clsid);  // empty when unknown
std::string ClassIdText(REFCLSID clsid);

// HIMETRIC and screen pixels (96 per inch).
LONG HimetricToPixels(LONG himetric);
LONG PixelsToHimetric(LONG pixels);

}  // namespace platform::ole

// --- creating, loading and saving embedded objects ---------------------------------
// A new object of the class in `storage` (IPersistStorage::InitNew), with
// `site` as its client site; *ppv answers riid.
HRESULT OleCreate(REFCLSID clsid, REFIID riid, DWORD renderOption, void* format, IOleClientSite* site,
                  IStorage* storage, void** ppv);
// A new object made from a file: the file's class (GetClassFile) unless
// `clsid` is given (CLSID_NULL: find it); the file's storage is copied into
// `storage`, which the object then loads.
HRESULT OleCreateFromFile(REFCLSID clsid, LPCOLESTR fileName, REFIID riid, DWORD renderOption, void* format,
                          IOleClientSite* site, IStorage* storage, void** ppv);
// The object kept in `storage` (its stored class, IPersistStorage::Load).
HRESULT OleLoad(IStorage* storage, REFIID riid, IOleClientSite* site, void** ppv);
// Writes the object's class and the object into `storage`; the caller then
// calls SaveCompleted.
HRESULT OleSave(IPersistStorage* object, IStorage* storage, BOOL sameAsLoad);
// Whether the object is running (has its data in memory).
BOOL OleIsRunning(IOleObject* object);
