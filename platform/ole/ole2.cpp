// The class registry and the embedding functions.
#include "platform/ole/ole2.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/core/unicode.h"

namespace {

// The ids built here differ only in their first field, so Ole(0x00000112) is
// {00000112-0000-0000-C000-000000000046}.
constexpr GUID Ole(uint32_t d1) { return {d1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}; }
constexpr GUID DocObj(uint32_t d1) { return {d1, 0x4E68, 0x101B, {0xA2, 0xBC, 0x00, 0xAA, 0x00, 0x40, 0x47, 0x70}}; }

}  // namespace

// The extern declarations in the header give these constants external linkage; a plain const at
// namespace scope would be private to this file. Their initialisers are constant expressions, so
// static constructors elsewhere can already use them.
const IID IID_IClassFactory = Ole(0x00000001);
const IID IID_IAdviseSink = Ole(0x0000010F);
const IID IID_IOleClientSite = Ole(0x00000118);
const IID IID_IOleObject = Ole(0x00000112);
const IID IID_IOleWindow = Ole(0x00000114);
const IID IID_IOleInPlaceSite = Ole(0x00000119);
const IID IID_IOleInPlaceObject = Ole(0x00000113);
const IID IID_IOleInPlaceActiveObject = Ole(0x00000117);
const IID IID_IOleLink = Ole(0x0000011D);
const IID IID_IViewObject = Ole(0x0000010D);
const IID IID_IRunnableObject = Ole(0x00000126);
const IID IID_IOleDocument = DocObj(0xB722BCC5);
const IID IID_IOleDocumentView = DocObj(0xB722BCC6);
const IID IID_IOleDocumentSite = DocObj(0xB722BCC7);
const IID IID_IOleCommandTarget = DocObj(0xB722BCCB);

namespace {

// Orders ids by their raw bytes. Loops over the class map therefore try classes in that order, not
// in the order they were registered.
struct GuidLess {
  bool operator()(const GUID& a, const GUID& b) const { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
};

struct Registration {
  CLSID clsid;
  IUnknown* object;
};

// The two maps are independent: `classes` holds names and file tests, `objects` the class objects
// that can create instances. A class may be in one and not in the other.
struct Registry {
  std::map<GUID, platform::ole::ClassEntry, GuidLess> classes;
  std::map<DWORD, Registration> objects;
  DWORD nextCookie = 1;
};

// Because the registry is never destroyed, static destructors that revoke or unregister a class at
// exit still find it intact.
Registry& Reg() {
  static Registry* r = new Registry;  // lives to the end of the process
  return *r;
}

// Returns a borrowed pointer, with no reference added. If a class was registered more than once,
// the entry with the lowest cookie answers, and revoking that one lets the next take over.
IUnknown* ClassObject(REFCLSID clsid) {
  for (auto& [cookie, r] : Reg().objects)
    if (r.clsid == clsid) return r.object;
  return nullptr;
}

// The caller owns the result and frees it with CoTaskMemFree. Null means the allocation failed,
// which the callers report as E_OUTOFMEMORY.
LPOLESTR TaskString(const std::string& utf8) {
  std::u16string w = vennora::storage::Widen(utf8);
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
  if (!out) return nullptr;
  // The extra character copies the terminator that c_str() guarantees.
  std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(OLECHAR));
  return out;
}

std::string Narrow(LPCOLESTR s) { return s ? vennora::storage::Narrow(std::u16string_view(s)) : std::string(); }

// Accepts only the braced form, 36 characters plus two braces, in either letter case. `out` is
// written only after the checks pass, so a failed parse leaves it untouched.
bool ParseGuid(std::string_view t, GUID* out) {
  if (t.size() != 38 || t.front() != '{' || t.back() != '}') return false;
  unsigned a, b, c, d[8];
  // sscanf needs a terminated string, which a string_view does not promise.
  std::string s(t);
  int n = std::sscanf(s.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &a, &b, &c, &d[0], &d[1], &d[2], &d[3],
                      &d[4], &d[5], &d[6], &d[7]);
  // A %x width is only a maximum, so a short group could still yield 11 fields. Checking the
  // dashes at their fixed positions catches groups that have shifted.
  if (n != 11 || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-') return false;
  out->Data1 = a;
  out->Data2 = static_cast<uint16_t>(b);
  out->Data3 = static_cast<uint16_t>(c);
  for (int i = 0; i < 8; ++i) out->Data4[i] = static_cast<uint8_t>(d[i]);
  return true;
}

// Creates an instance of the class answering IPersistStorage and hands it
// the client site; the caller loads or initialises it.
HRESULT NewObject(REFCLSID clsid, IOleClientSite* site, IPersistStorage** persist) {
  *persist = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IPersistStorage, reinterpret_cast<void**>(persist));
  if (FAILED(hr)) return hr;
  // The site is set before the caller runs InitNew or Load, so the object can already reach its
  // container then. An object without IOleObject is still accepted; it just gets no site.
  if (site) {
    IOleObject* ole = nullptr;
    if (SUCCEEDED((*persist)->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)))) {
      ole->SetClientSite(site);
      ole->Release();
    }
  }
  return S_OK;
}

// Last step of creating or loading; it uses up the caller's reference to `persist`. On success the
// reference from QueryInterface keeps the object alive. If `hr` was already a failure or `riid` is
// not supported, the site is detached first, so the object does not stay tied to the container.
HRESULT Finish(IPersistStorage* persist, HRESULT hr, REFIID riid, void** ppv) {
  if (SUCCEEDED(hr)) hr = persist->QueryInterface(riid, ppv);
  if (FAILED(hr)) {
    IOleObject* ole = nullptr;
    if (SUCCEEDED(persist->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)))) {
      ole->SetClientSite(nullptr);
      ole->Release();
    }
  }
  persist->Release();
  return hr;
}

}  // namespace

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD, DWORD, DWORD* cookie) {
  if (!classObject || !cookie) return E_INVALIDARG;
  // This reference belongs to the registry until CoRevokeClassObject drops it.
  classObject->AddRef();
  *cookie = Reg().nextCookie++;
  Reg().objects[*cookie] = {clsid, classObject};
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  auto it = Reg().objects.find(cookie);
  if (it == Reg().objects.end()) return E_INVALIDARG;
  IUnknown* object = it->second.object;
  // The entry goes before the Release, since releasing may destroy the class object and run code
  // that calls back into the registry.
  Reg().objects.erase(it);
  object->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The borrowed pointer is enough here: QueryInterface adds the reference that the caller
  // receives.
  IUnknown* object = ClassObject(clsid);
  return object ? object->QueryInterface(riid, ppv) : REGDB_E_CLASSNOTREG;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  // Through ClassIdFromProgId this also accepts a class id written in braces, whether or not that
  // class is registered.
  return platform::ole::ClassIdFromProgId(Narrow(progId), clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  const platform::ole::ClassEntry* e = platform::ole::FindOleClass(clsid);
  // A class registered with an empty ProgID is reported like an unknown one.
  if (!e || e->progId.empty()) return REGDB_E_CLASSNOTREG;
  *progId = TaskString(e->progId);
  return *progId ? S_OK : E_OUTOFMEMORY;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = TaskString(platform::ole::ClassIdText(clsid));
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  return ParseGuid(Narrow(text), clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT GetClassFile(LPCOLESTR fileName, CLSID* clsid) {
  if (!fileName || !clsid) return E_INVALIDARG;
  *clsid = CLSID_NULL;
  IStorage* stg = nullptr;
  // StgIsStorageFile answers S_FALSE, a success code, for a file of another kind, hence the
  // comparison with S_OK instead of FAILED.
  if (StgIsStorageFile(fileName) != S_OK ||
      FAILED(StgOpenStorage(fileName, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &stg)))
    return MK_E_CANTOPENFILE;
  CLSID stored = CLSID_NULL;
  HRESULT hr = MK_E_INVALIDEXTENSION;
  // A class stored in the file wins even if nothing has registered it; the tests run only when
  // none is stored.
  if (SUCCEEDED(ReadClassStg(stg, &stored)) && !(stored == CLSID_NULL)) {
    *clsid = stored;
    hr = S_OK;
  } else {
    for (auto& [id, entry] : Reg().classes) {
      // An entry may have no test, and calling an empty std::function would throw.
      if (entry.recognises && entry.recognises(stg)) {
        *clsid = id;
        hr = S_OK;
        break;
      }
    }
  }
  stg->Release();
  return hr;
}

namespace platform::ole {

void RegisterOleClass(const ClassEntry& entry) { Reg().classes[entry.clsid] = entry; }

void UnregisterOleClass(REFCLSID clsid) { Reg().classes.erase(clsid); }

// The pointer leads into the map. It survives changes to other classes, and registering the same
// class again alters the entry in place, but UnregisterOleClass leaves it dangling.
const ClassEntry* FindOleClass(REFCLSID clsid) {
  auto it = Reg().classes.find(clsid);
  return it == Reg().classes.end() ? nullptr : &it->second;
}

bool IsClassServed(REFCLSID clsid) { return ClassObject(clsid) != nullptr; }

// Compares without regard to case. `clsid` may be null when the caller only wants to know whether
// the name resolves.
bool ClassIdFromProgId(std::string_view progId, CLSID* clsid) {
  for (auto& [id, entry] : Reg().classes) {
    if (entry.progId.size() != progId.size()) continue;
    bool same = true;
    // The lengths are equal by now, so one index fits both strings. The casts matter because
    // tolower is undefined for negative char values.
    for (size_t i = 0; i < progId.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(progId[i])) ==
             std::tolower(static_cast<unsigned char>(entry.progId[i]));
    if (same) {
      if (clsid) *clsid = id;
      return true;
    }
  }
  // A class id written out stands for itself.
  GUID g;
  if (ParseGuid(progId, &g)) {
    if (clsid) *clsid = g;
    return true;
  }
  return false;
}

std::string ProgIdFromClassId(REFCLSID clsid) {
  const ClassEntry* e = FindOleClass(clsid);
  return e ? e->progId : std::string();
}

std::string ClassIdText(REFCLSID c) {
  // The text takes 38 characters and a terminator. ParseGuid reads the same form back.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", c.Data1, c.Data2, c.Data3,
                c.Data4[0], c.Data4[1], c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6], c.Data4[7]);
  return buf;
}

// 2540 HIMETRIC to the inch.
LONG HimetricToPixels(LONG himetric) {
  // Adding half the divisor with the sign of the value rounds to the nearest pixel, halves away
  // from zero: 100 gives (9600 + 1270) / 2540 = 4, and -100 gives -4. The product is formed in 64
  // bits so that large extents do not overflow.
  return static_cast<LONG>((static_cast<long long>(himetric) * 96 + (himetric >= 0 ? 1270 : -1270)) / 2540);
}
LONG PixelsToHimetric(LONG pixels) {
  // Rounds the same way: 1 pixel gives (2540 + 48) / 96 = 26, which HimetricToPixels turns back
  // into 1.
  return static_cast<LONG>((static_cast<long long>(pixels) * 2540 + (pixels >= 0 ? 48 : -48)) / 96);
}

}  // namespace platform::ole

HRESULT OleCreate(REFCLSID clsid, REFIID riid, DWORD, void*, IOleClientSite* site, IStorage* storage, void** ppv) {
  if (!ppv || !storage) return E_INVALIDARG;
  *ppv = nullptr;
  IPersistStorage* persist = nullptr;
  HRESULT hr = NewObject(clsid, site, &persist);
  if (FAILED(hr)) return hr;
  // OleLoad later picks the server by this stored class. If it cannot be written, InitNew is
  // skipped and Finish disposes of the object.
  hr = WriteClassStg(storage, clsid);
  if (SUCCEEDED(hr)) hr = persist->InitNew(storage);
  return Finish(persist, hr, riid, ppv);
}

HRESULT OleCreateFromFile(REFCLSID clsid, LPCOLESTR fileName, REFIID riid, DWORD, void*, IOleClientSite* site,
                          IStorage* storage, void** ppv) {
  if (!ppv || !storage || !fileName) return E_INVALIDARG;
  *ppv = nullptr;
  CLSID cls = clsid;
  // A class given by the caller skips detection, so even a file that no class claims can be loaded
  // as that class.
  if (cls == CLSID_NULL) {
    HRESULT hr = GetClassFile(fileName, &cls);
    if (FAILED(hr)) return hr;
  }
  IStorage* file = nullptr;
  HRESULT hr = StgOpenStorage(fileName, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &file);
  if (FAILED(hr)) return MK_E_CANTOPENFILE;
  hr = file->CopyTo(0, nullptr, nullptr, storage);
  // The source file is closed before the object exists; the object works only on the copy in
  // `storage`.
  file->Release();
  if (FAILED(hr)) return hr;
  // Written after the copy so that the chosen class stands, whatever class the file carried or
  // lacked.
  hr = WriteClassStg(storage, cls);
  if (FAILED(hr)) return hr;
  IPersistStorage* persist = nullptr;
  hr = NewObject(cls, site, &persist);
  if (FAILED(hr)) return hr;
  return Finish(persist, persist->Load(storage), riid, ppv);
}

HRESULT OleLoad(IStorage* storage, REFIID riid, IOleClientSite* site, void** ppv) {
  if (!ppv || !storage) return E_INVALIDARG;
  *ppv = nullptr;
  CLSID cls = CLSID_NULL;
  HRESULT hr = ReadClassStg(storage, &cls);
  if (FAILED(hr)) return hr;
  // A storage that was never given a class reads as CLSID_NULL, so there is no server to look for.
  if (cls == CLSID_NULL) return REGDB_E_CLASSNOTREG;
  IPersistStorage* persist = nullptr;
  hr = NewObject(cls, site, &persist);
  if (FAILED(hr)) return hr;
  // Load runs while the arguments are evaluated, so Finish receives its result and cleans up if it
  // failed.
  return Finish(persist, persist->Load(storage), riid, ppv);
}

HRESULT OleSave(IPersistStorage* object, IStorage* storage, BOOL sameAsLoad) {
  if (!object || !storage) return E_INVALIDARG;
  CLSID cls = CLSID_NULL;
  HRESULT hr = object->GetClassID(&cls);
  if (FAILED(hr)) return hr;
  // The class is written on each save, so a storage the object has never used before can also be
  // opened by OleLoad.
  hr = WriteClassStg(storage, cls);
  if (FAILED(hr)) return hr;
  return object->Save(storage, sameAsLoad);
}

BOOL OleIsRunning(IOleObject* object) {
  if (!object) return FALSE;
  IRunnableObject* run = nullptr;
  // An object that does not offer IRunnableObject counts as not running.
  if (FAILED(object->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&run)))) return FALSE;
  BOOL running = run->IsRunning();
  run->Release();
  return running;
}
