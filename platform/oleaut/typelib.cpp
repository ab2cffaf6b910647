/*
 * Loads a type library into memory and serves it through the COM reading interfaces ITypeLib and
 * ITypeInfo. LoadTypeLib reads the file's bytes, LoadTypeLibFromMemory has typelib::Read check and
 * parse them into a Library, and a TypeLibImpl takes that Library over and builds one TypeInfoImpl
 * per type. The type infos point into the library's data and forward their reference counting to
 * it, so a reference to one keeps the whole set alive. Lookups are linear searches over data that
 * stays unchanged after construction. Descriptions such as FUNCDESC are allocated anew for each
 * call and last until handed to the matching release method.
 */
#include "platform/oleaut/typelib.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <vector>

#include "platform/oleaut/typelib_format.h"

const IID IID_ITypeInfo = {0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_ITypeLib = {0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// Largest file LoadTypeLib will read: 64 << 20 = 67108864 bytes, and a file of exactly this size
// still passes. It bounds the buffer allocated from the file's reported size;
// LoadTypeLibFromMemory doesn't apply it.
constexpr uintmax_t kMaxTypeLibBytes = 64u << 20;

using platform::typelib::Constant;
using platform::typelib::Function;
using platform::typelib::Library;
using platform::typelib::Type;

// Folds only A to Z, so accented letters that differ in case stay different and no locale has a
// say. Strings that match have the same number of code units, which FindName relies on when it
// writes into the caller's buffer.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

// Counts UTF-16 units up to the terminating zero. s must not be null, so the callers test it
// first.
size_t WideLength(LPCOLESTR s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The variable description handed out by GetVarDesc, with room for its value.
struct VarDescBlock {
  // Has to stay first, since the release method gets only this address and deletes the whole block
  // through it.
  VARDESC desc;
  // desc.lpvarValue points here, so the value dies with the description; a caller that wants to
  // keep it must copy it before the release.
  VARIANT value;
};

// The function description handed out by GetFuncDesc, with its parameters.
struct FuncDescBlock {
  FUNCDESC desc;
  // Owns the storage that desc.lprgelemdescParam points to, so it must not be resized once that
  // pointer is set.
  std::vector<ELEMDESC> params;
};

// Declared ahead because a type info calls back into its library; the methods that do so are
// defined below, once TypeLibImpl is complete.
class TypeLibImpl;

// A type info shares the reference count of its library: the library and all
// its type infos live as long as any of them is referenced.
class TypeInfoImpl final : public ITypeInfo {
 public:
  TypeInfoImpl(TypeLibImpl* lib, const Type* type, UINT index, std::u16string name,
               std::vector<std::u16string> constantNames)
      : lib_(lib), type_(type), index_(index), name_(std::move(name)), constantNames_(std::move(constantNames)) {
    // Converted once and kept in step with type->functions: position k in both is the same
    // function, which the name searches rely on.
    functionNames_.reserve(type->functions.size());
    for (const Function& f : type->functions) functionNames_.push_back(platform::Utf8ToUtf16(f.name));
  }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Asking a type info for ITypeLib fails here; GetContainingTypeLib is the way to reach the
    // library.
    if (!(riid == IID_IUnknown || riid == IID_ITypeInfo)) return E_NOINTERFACE;
    *object = static_cast<ITypeInfo*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetTypeAttr(TYPEATTR** attr) override {
    if (attr == nullptr) return E_INVALIDARG;
    // Zeroed by the braces, so fields not set below, such as lpstrSchema and the version numbers,
    // read as null or 0.
    auto* a = new (std::nothrow) TYPEATTR{};
    if (a == nullptr) return E_OUTOFMEMORY;
    a->guid = type_->guid;
    // Set explicitly because the zero left by the initialiser could be a real member id; the
    // reader refuses only MEMBERID_NIL.
    a->memidConstructor = MEMBERID_NIL;
    a->memidDestructor = MEMBERID_NIL;
    a->cbSizeInstance = type_->kind == TKIND_ENUM ? sizeof(LONG) : 0;
    a->typekind = type_->kind;
    // The reader took these counts from 16-bit fields, so the casts to WORD lose nothing.
    a->cVars = static_cast<WORD>(type_->constants.size());
    a->cFuncs = static_cast<WORD>(type_->functions.size());
    a->cImplTypes = static_cast<WORD>(type_->implemented.size());
    // A dispatch interface reports seven pointers' worth, 56 bytes where a pointer takes 8,
    // however many functions it lists. Other kinds report 0.
    a->cbSizeVft = type_->kind == TKIND_DISPATCH ? static_cast<WORD>(7 * sizeof(void*)) : 0;
    a->cbAlignment = type_->kind == TKIND_ENUM ? sizeof(LONG) : 1;
    a->wTypeFlags = type_->flags;
    *attr = a;
    return S_OK;
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  HRESULT GetVarDesc(UINT index, VARDESC** desc) override {
    if (desc == nullptr) return E_INVALIDARG;
    *desc = nullptr;
    if (index >= type_->constants.size()) return TYPE_E_ELEMENTNOTFOUND;
    const Constant& c = type_->constants[index];
    auto* block = new (std::nothrow) VarDescBlock{};
    if (block == nullptr) return E_OUTOFMEMORY;
    VariantInit(&block->value);
    // The reader accepts only VT_I4 constants, so the value owns nothing and the block can be
    // deleted without a VariantClear.
    block->value.vt = VT_I4;
    block->value.lVal = c.value;
    block->desc.memid = c.memid;
    block->desc.lpvarValue = &block->value;
    block->desc.elemdescVar.tdesc.vt = VT_I4;
    block->desc.varkind = VAR_CONST;
    *desc = &block->desc;
    return S_OK;
  }
  void ReleaseVarDesc(VARDESC* desc) override {
    // desc is the first member of its block.
    delete reinterpret_cast<VarDescBlock*>(desc);
  }

  HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) override {
    if (desc == nullptr) return E_INVALIDARG;
    *desc = nullptr;
    if (index >= type_->functions.size()) return TYPE_E_ELEMENTNOTFOUND;
    const Function& f = type_->functions[index];
    auto* block = new (std::nothrow) FuncDescBlock{};
    if (block == nullptr) return E_OUTOFMEMORY;
    block->params.resize(f.params.size());
    for (size_t i = 0; i < f.params.size(); ++i) {
      block->params[i].tdesc.vt = f.params[i].vt;
      block->params[i].paramdesc.wParamFlags = f.params[i].flags;
    }
    FUNCDESC& d = block->desc;
    d.memid = f.memid;
    // Taken after the vector has its final size, as a later resize could move the elements. A
    // function without parameters gives null.
    d.lprgelemdescParam = block->params.empty() ? nullptr : block->params.data();
    d.funckind = FUNC_DISPATCH;
    d.invkind = f.invkind;
    d.callconv = CC_STDCALL;
    d.cParams = static_cast<SHORT>(f.params.size());
    // The reader has checked that the optional count is no larger than the parameter count.
    d.cParamsOpt = static_cast<SHORT>(f.optional);
    d.elemdescFunc.tdesc.vt = f.result;
    *desc = &block->desc;
    return S_OK;
  }
  void ReleaseFuncDesc(FUNCDESC* desc) override {
    // desc is the first member of its block.
    delete reinterpret_cast<FuncDescBlock*>(desc);
  }

  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) override;
  HRESULT GetImplTypeFlags(UINT index, INT* flags) override {
    if (flags == nullptr) return E_INVALIDARG;
    // The reader fills implemented only for a coclass, so for other kinds every index ends here.
    if (index >= type_->implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
    *flags = type_->implemented[index].flags;
    return S_OK;
  }
  HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) override;

  // Resolves names[0] to a member, then the other names to positions in that member's parameter
  // list. For a function Cell with id 7 and parameters row and col, the names cell and COL give 7
  // and 1.
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memids) override {
    if (names == nullptr || memids == nullptr || count == 0) return E_INVALIDARG;
    // Filled before the search, so the entries are defined on the early failure return too, and a
    // NIL left over later marks a name that wasn't found.
    for (UINT i = 0; i < count; ++i) memids[i] = MEMBERID_NIL;
    const Function* found = nullptr;
    if (names[0] != nullptr) {
      const std::u16string_view wanted(names[0], WideLength(names[0]));
      for (size_t k = 0; k < functionNames_.size() && found == nullptr; ++k)
        if (EqualNoCase(functionNames_[k], wanted)) found = &type_->functions[k];
    }
    // Without the member there is no parameter list to search, so the remaining names aren't
    // tried.
    if (found == nullptr) return DISP_E_UNKNOWNNAME;
    memids[0] = found->memid;
    HRESULT hr = S_OK;
    for (UINT i = 1; i < count; ++i) {
      // Parameter names are asked of the function that has the most.
      const Function* widest = found;
      // A property's get may take (index) and its put (index, value) under the same id; searching
      // only the accessor found first would then miss value.
      for (const Function& f : type_->functions)
        if (f.memid == found->memid && f.params.size() > widest->params.size()) widest = &f;
      if (names[i] != nullptr) {
        const std::u16string wanted(names[i], WideLength(names[i]));
        for (size_t p = 0; p < widest->params.size(); ++p)
          if (EqualNoCase(platform::Utf8ToUtf16(widest->params[p].name), wanted)) memids[i] = static_cast<MEMBERID>(p);
      }
      // One unknown parameter makes the whole result a failure, but the loop goes on and the ids
      // already found stay in memids.
      if (memids[i] == MEMBERID_NIL) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  // Functions are tried before the type and its constants, so an id used by both a function and a
  // constant gives the function. A short array cuts the list without an error: for Cell(row, col)
  // and maxNames 2 the caller gets Cell and row, and *count is 2.
  HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override {
    if (names == nullptr || count == nullptr) return E_INVALIDARG;
    *count = 0;
    if (const Function* f = FunctionOf(memid)) {
      std::vector<std::string> all{f->name};
      for (const auto& p : f->params) all.push_back(p.name);
      for (UINT i = 0; i < all.size() && i < maxNames; ++i) {
        names[i] = platform::Utf8ToBstr(all[i]);
        if (names[i] == nullptr) {
          for (UINT k = 0; k < i; ++k) SysFreeString(names[k]);
          return E_OUTOFMEMORY;
        }
        *count = i + 1;
      }
      return S_OK;
    }
    const std::u16string* name = NameOf(memid);
    if (name == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    if (maxNames == 0) return S_OK;
    names[0] = SysAllocStringLen(name->data(), static_cast<UINT>(name->size()));
    if (names[0] == nullptr) return E_OUTOFMEMORY;
    *count = 1;
    return S_OK;
  }

  // Looks the id up in the same order as GetNames. An empty help text comes back as a null
  // docString with S_OK, so a null there doesn't mean that the member is unknown.
  HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                           BSTR* helpFile) override {
    if (const Function* f = FunctionOf(memid)) {
      if (name != nullptr) *name = platform::Utf8ToBstr(f->name);
      if (docString != nullptr) *docString = f->doc.empty() ? nullptr : platform::Utf8ToBstr(f->doc);
      if (helpContext != nullptr) *helpContext = 0;
      if (helpFile != nullptr) *helpFile = nullptr;
      return S_OK;
    }
    const std::u16string* n = NameOf(memid);
    if (n == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    const std::string* doc = &type_->doc;
    // NameOf has already found the id, so IndexOf gives a valid position. MEMBERID_NIL is kept out
    // because no constant carries it and IndexOf would return the constant count, one past the
    // end.
    if (memid != MEMBERID_NIL) doc = &type_->constants[IndexOf(memid)].doc;
    if (name != nullptr) *name = SysAllocStringLen(n->data(), static_cast<UINT>(n->size()));
    if (docString != nullptr) *docString = doc->empty() ? nullptr : platform::Utf8ToBstr(*doc);
    if (helpContext != nullptr) *helpContext = 0;
    if (helpFile != nullptr) *helpFile = nullptr;
    return S_OK;
  }

  HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) override;

  // Index of a constant's member id, or the constant count when there is none.
  size_t IndexOf(MEMBERID memid) const {
    for (size_t i = 0; i < type_->constants.size(); ++i)
      if (type_->constants[i].memid == memid) return i;
    return type_->constants.size();
  }
  const std::u16string* NameOf(MEMBERID memid) const {
    if (memid == MEMBERID_NIL) return &name_;
    const size_t i = IndexOf(memid);
    // For an unknown id IndexOf returns the constant count, which is also the size of
    // constantNames_, so this test turns it into null.
    return i < constantNames_.size() ? &constantNames_[i] : nullptr;
  }
  // The first function with the member id (a property's accessors share
  // one name), or null.
  const Function* FunctionOf(MEMBERID memid) const {
    // MEMBERID_NIL stands for the type itself, so callers get null here and go on to NameOf, which
    // returns the type's name.
    if (memid == MEMBERID_NIL) return nullptr;
    for (const Function& f : type_->functions)
      if (f.memid == memid) return &f;
    return nullptr;
  }
  const std::u16string& Name() const { return name_; }
  const std::vector<std::u16string>& FunctionNames() const { return functionNames_; }
  const std::vector<std::u16string>& ConstantNames() const { return constantNames_; }
  const Type& Desc() const { return *type_; }

 private:
  // Not counted: the library owns this object, and a counted pointer back would keep both alive
  // for ever.
  TypeLibImpl* lib_;
  // Points into the library's own types, so it is valid as long as the library is.
  const Type* type_;
  UINT index_;
  std::u16string name_;
  std::vector<std::u16string> constantNames_;
  std::vector<std::u16string> functionNames_;
};

// Owns the parsed Library and the type infos made from it, and carries the one reference count
// they share. The private destructor keeps it off the stack and from being deleted directly.
class TypeLibImpl final : public platform::ComObject<ITypeLib, IID_ITypeLib> {
 public:
  explicit TypeLibImpl(Library library) : library_(std::move(library)) {
    infos_.reserve(library_.types.size());
    for (size_t i = 0; i < library_.types.size(); ++i) {
      // The type info keeps the address of this element, so library_.types must not grow, shrink
      // or be reordered after construction.
      const Type& t = library_.types[i];
      std::vector<std::u16string> names;
      names.reserve(t.constants.size());
      for (const Constant& c : t.constants) names.push_back(platform::Utf8ToUtf16(c.name));
      infos_.push_back(std::make_unique<TypeInfoImpl>(this, &t, static_cast<UINT>(i), platform::Utf8ToUtf16(t.name),
                                                      std::move(names)));
    }
  }

  UINT GetTypeInfoCount() override { return static_cast<UINT>(infos_.size()); }

  // The dispatch interface of that name (the reader made sure it exists).
  TypeInfoImpl* DispatchNamed(const std::string& name, UINT* index) {
    // Compares names exactly, case included, as the reader did when it checked the coclasses, and
    // returns the first match. No reference is taken.
    for (size_t i = 0; i < infos_.size(); ++i) {
      if (library_.types[i].kind == TKIND_DISPATCH && library_.types[i].name == name) {
        if (index != nullptr) *index = static_cast<UINT>(i);
        return infos_[i].get();
      }
    }
    return nullptr;
  }
  TypeInfoImpl* InfoAt(size_t index) { return index < infos_.size() ? infos_[index].get() : nullptr; }

  HRESULT GetTypeInfo(UINT index, ITypeInfo** info) override {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *info = infos_[index].get();
    (*info)->AddRef();
    return S_OK;
  }

  HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) override {
    if (kind == nullptr) return E_INVALIDARG;
    if (index >= infos_.size()) return TYPE_E_ELEMENTNOTFOUND;
    *kind = library_.types[index].kind;
    return S_OK;
  }

  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) override {
    if (info == nullptr) return E_INVALIDARG;
    *info = nullptr;
    // When several types share a GUID, the first in library order is given.
    for (size_t i = 0; i < infos_.size(); ++i) {
      if (library_.types[i].guid == guid) {
        *info = infos_[i].get();
        (*info)->AddRef();
        return S_OK;
      }
    }
    return TYPE_E_ELEMENTNOTFOUND;
  }

  HRESULT GetLibAttr(TLIBATTR** attr) override {
    if (attr == nullptr) return E_INVALIDARG;
    auto* a = new (std::nothrow) TLIBATTR{};
    if (a == nullptr) return E_OUTOFMEMORY;
    a->guid = library_.guid;
    a->lcid = library_.lcid;
    a->wMajorVerNum = library_.majorVersion;
    a->wMinorVerNum = library_.minorVersion;
    a->wLibFlags = library_.flags;
    *attr = a;
    return S_OK;
  }
  void ReleaseTLibAttr(TLIBATTR* attr) override { delete attr; }

  // Searches type names first and then, type by type, constants before functions, until *found
  // matches have been given. infos and memids need room for that many, and each info given carries
  // a reference the caller must release.
  HRESULT FindName(LPOLESTR name, ULONG, ITypeInfo** infos, MEMBERID* memids, USHORT* found) override {
    if (name == nullptr || infos == nullptr || memids == nullptr || found == nullptr) return E_INVALIDARG;
    const USHORT wanted = *found;
    USHORT given = 0;
    // A view of the caller's own buffer, which give overwrites. The search can go on because the
    // new spelling has the same length and differs at most in ASCII case, so it still compares
    // equal.
    const std::u16string_view wantedName(name, WideLength(name));
    auto give = [&](TypeInfoImpl* info, MEMBERID memid, const std::u16string& spelling) {
      infos[given] = info;
      info->AddRef();
      memids[given] = memid;
      // No terminator is written: the lengths are equal, so the caller's zero stays in place. If
      // matches are spelled differently, the last one given remains in the buffer.
      std::copy(spelling.begin(), spelling.end(), name);
      ++given;
    };
    for (auto& info : infos_) {
      if (given >= wanted) break;
      if (EqualNoCase(info->Name(), wantedName)) give(info.get(), MEMBERID_NIL, info->Name());
    }
    for (auto& info : infos_) {
      const auto& names = info->ConstantNames();
      for (size_t k = 0; k < names.size() && given < wanted; ++k)
        if (EqualNoCase(names[k], wantedName)) give(info.get(), info->Desc().constants[k].memid, names[k]);
      // A property's accessors count once.
      const auto& functions = info->FunctionNames();
      for (size_t k = 0; k < functions.size() && given < wanted; ++k) {
        const MEMBERID memid = info->Desc().functions[k].memid;
        // FunctionOf returns the first function with the id, so with a get at position 0 and its
        // put at position 1, the put fails the address comparison and is passed over.
        if (EqualNoCase(functions[k], wantedName) && info->FunctionOf(memid) == &info->Desc().functions[k])
          give(info.get(), memid, functions[k]);
      }
    }
    *found = given;
    return S_OK;
  }

  // Asks FindName for a single match and drops its reference at once. On a match the name buffer
  // is rewritten with the library's spelling here too.
  HRESULT IsName(LPOLESTR name, ULONG hash, BOOL* isName) override {
    if (isName == nullptr) return E_INVALIDARG;
    ITypeInfo* info = nullptr;
    MEMBERID memid = 0;
    USHORT found = 1;
    const HRESULT hr = FindName(name, hash, &info, &memid, &found);
    if (FAILED(hr)) return hr;
    if (info != nullptr) info->Release();
    *isName = found != 0 ? TRUE : FALSE;
    return S_OK;
  }

 private:
  ~TypeLibImpl() override = default;

  Library library_;
  // Declared after library_ and so destroyed before it, as the type infos hold pointers into its
  // types.
  std::vector<std::unique_ptr<TypeInfoImpl>> infos_;
};

// The count returned is that of the library and all its type infos together, not of this type info
// alone.
ULONG TypeInfoImpl::AddRef() { return lib_->AddRef(); }
// This call may destroy the library and with it this very object, so no member may be used after
// it.
ULONG TypeInfoImpl::Release() { return lib_->Release(); }

// A reference handle is the referenced type's index in the library.
HRESULT TypeInfoImpl::GetRefTypeOfImplType(UINT index, HREFTYPE* ref) {
  if (ref == nullptr) return E_INVALIDARG;
  if (index >= type_->implemented.size()) return TYPE_E_ELEMENTNOTFOUND;
  UINT at = 0;
  // The name is resolved anew at each call. If the interface is at index 3 of the library, the
  // handle is 3.
  if (lib_->DispatchNamed(type_->implemented[index].name, &at) == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  *ref = at;
  return S_OK;
}

// Takes any type index of the library, not only a handle that came from GetRefTypeOfImplType. The
// type info given carries a reference.
HRESULT TypeInfoImpl::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = lib_->InfoAt(ref);
  if (*info == nullptr) return TYPE_E_ELEMENTNOTFOUND;
  (*info)->AddRef();
  return S_OK;
}

HRESULT TypeInfoImpl::GetContainingTypeLib(ITypeLib** lib, UINT* index) {
  if (lib == nullptr) return E_INVALIDARG;
  *lib = lib_;
  lib_->AddRef();
  if (index != nullptr) *index = index_;
  return S_OK;
}

}  // namespace

namespace platform {

// Read copies what it keeps, strings included, so the caller may free the bytes once this returns.
// Its failure code is passed on unchanged.
HRESULT LoadTypeLibFromMemory(const void* data, size_t size, ITypeLib** lib) {
  if (lib == nullptr) return E_INVALIDARG;
  *lib = nullptr;
  Library library;
  const HRESULT hr = typelib::Read(data, size, library);
  if (FAILED(hr)) return hr;
  auto* impl = new (std::nothrow) TypeLibImpl(std::move(library));
  if (impl == nullptr) return E_OUTOFMEMORY;
  *lib = impl;
  return S_OK;
}

}  // namespace platform

HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib) {
  if (lib == nullptr) return E_INVALIDARG;
  *lib = nullptr;
  if (file == nullptr) return E_INVALIDARG;
  const std::string path = platform::BstrToUtf8(file);
  if (path.empty()) return TYPE_E_CANTLOADLIBRARY;
  // Only regular files, and none larger than a type library can sensibly be.
  std::error_code ec;
  // With ec given, a failed query yields false instead of throwing, so a missing file and a
  // directory both end here.
  if (!std::filesystem::is_regular_file(path, ec)) return TYPE_E_CANTLOADLIBRARY;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return TYPE_E_CANTLOADLIBRARY;
  if (size > kMaxTypeLibBytes) return TYPE_E_INVDATAREAD;
  std::ifstream in(path, std::ios::binary);
  if (!in) return TYPE_E_CANTLOADLIBRARY;
  // An empty file gets this far with size 0 and is refused by Read, which wants a full header.
  std::vector<char> bytes(static_cast<size_t>(size));
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Catches a read error, or a file that became shorter after its size was taken; the rest of the
  // buffer would otherwise be parsed as zeros.
  if (static_cast<size_t>(in.gcount()) != bytes.size()) return TYPE_E_IOERROR;
  return platform::LoadTypeLibFromMemory(bytes.data(), bytes.size(), lib);
}
