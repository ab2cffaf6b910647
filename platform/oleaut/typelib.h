// Type libraries: LoadTypeLib and the ITypeLib / ITypeInfo reading interfaces.
//
// A type library file is written by the build (tools/tlbgen) from one text
// source and read here; platform/oleaut/typelib_format.h describes its bytes.
// The reader checks every count and length against the file and the whole
// file against its checksum, so a damaged or cut file is refused with a
// failure code and nothing else happens.
//
// ITypeLib and ITypeInfo are COM interfaces (QueryInterface, AddRef,
// Release); the descriptions they hand out (TYPEATTR, VARDESC) belong to the type info and
// are given back with ReleaseTypeAttr / ReleaseVarDesc.
#pragma once

#include "platform/oleaut/oleauto.h"

enum TYPEKIND {
  TKIND_ENUM = 0,
  TKIND_RECORD = 1,
  TKIND_MODULE = 2,
  TKIND_INTERFACE = 3,
  TKIND_DISPATCH = 4,
  TKIND_COCLASS = 5,
  TKIND_ALIAS = 6,
  TKIND_UNION = 7,
  TKIND_MAX = 8,
};

enum VARKIND {
  VAR_PERINSTANCE = 0,
  VAR_STATIC = 1,
  VAR_CONST = 2,
  VAR_DISPATCH = 3,
};

struct TYPEDESC {
  VARTYPE vt;
};

struct ELEMDESC {
  TYPEDESC tdesc;
};

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};

struct VARDESC {
  MEMBERID memid;
  LPOLESTR lpstrSchema;
  union {
    ULONG oInst;
    VARIANT* lpvarValue;  // VAR_CONST: the constant's value
  };
  ELEMDESC elemdescVar;
  WORD wVarFlags;
  VARKIND varkind;
};

struct TLIBATTR {
  GUID guid;
  LCID lcid;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  WORD wLibFlags;
};

extern const IID IID_ITypeInfo;
extern const IID IID_ITypeLib;

struct ITypeLib;

struct ITypeInfo : IUnknown {
  virtual HRESULT GetTypeAttr(TYPEATTR** attr) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* attr) = 0;
  // index 0 .. cVars - 1.
  virtual HRESULT GetVarDesc(UINT index, VARDESC** desc) = 0;
  virtual void ReleaseVarDesc(VARDESC* desc) = 0;
  // MEMBERID_NIL names the type itself. Each name is a new BSTR the caller
  // frees.
  virtual HRESULT GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) = 0;
  // Name and help text of a member (MEMBERID_NIL: of the type); any output
  // may be null. There are no help files: the context is 0, the file null.
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* name, BSTR* docString, DWORD* helpContext,
                                   BSTR* helpFile) = 0;
  virtual HRESULT GetContainingTypeLib(ITypeLib** lib, UINT* index) = 0;
};

struct ITypeLib : IUnknown {
  virtual UINT GetTypeInfoCount() = 0;
  virtual HRESULT GetTypeInfo(UINT index, ITypeInfo** info) = 0;
  virtual HRESULT GetTypeInfoType(UINT index, TYPEKIND* kind) = 0;
  virtual HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** info) = 0;
  virtual HRESULT GetLibAttr(TLIBATTR** attr) = 0;
  virtual void ReleaseTLibAttr(TLIBATTR* attr) = 0;
  // Finds types, and members of types, by name without regard to ASCII case.
  // On entry *found is the most matches wanted; on return the number given.
  // A type's own name gives MEMBERID_NIL. The name buffer receives the
  // library's spelling of each match's name (same length). hash is ignored.
  virtual HRESULT FindName(LPOLESTR name, ULONG hash, ITypeInfo** infos, MEMBERID* memids, USHORT* found) = 0;
  virtual HRESULT IsName(LPOLESTR name, ULONG hash, BOOL* isName) = 0;
};

// Loads a type library file. The path is UTF-16; failures: E_INVALIDARG (null
// arguments), TYPE_E_CANTLOADLIBRARY (no such file or unreadable),
// TYPE_E_INVDATAREAD (damaged or cut file), TYPE_E_UNSUPFORMAT (a format
// version this reader does not know).
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib** lib);

namespace platform {
// The same from bytes already in memory.
HRESULT LoadTypeLibFromMemory(const void* data, size_t size, ITypeLib** lib);
}  // namespace platform
