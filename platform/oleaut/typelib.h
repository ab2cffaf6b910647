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

enum FUNCKIND {
  FUNC_VIRTUAL = 0,
  FUNC_PUREVIRTUAL = 1,
  FUNC_NONVIRTUAL = 2,
  FUNC_STATIC = 3,
  FUNC_DISPATCH = 4,
};

enum INVOKEKIND {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};

enum CALLCONV {
  CC_CDECL = 1,
  CC_STDCALL = 4,
};

constexpr USHORT PARAMFLAG_NONE = 0;
constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;
constexpr USHORT PARAMFLAG_FOPT = 0x10;

constexpr INT IMPLTYPEFLAG_FDEFAULT = 0x1;
constexpr INT IMPLTYPEFLAG_FSOURCE = 0x2;

using HREFTYPE = DWORD;

struct TYPEDESC {
  VARTYPE vt;
};

struct PARAMDESC {
  void* pparamdescex;  // never used: no default values
  USHORT wParamFlags;
};

struct ELEMDESC {
  TYPEDESC tdesc;
  PARAMDESC paramdesc;
};

// A dispatch interface's member: a method, or one accessor of a property
// (get and put of one property are two descriptions with one member id).
struct FUNCDESC {
  MEMBERID memid;
  SCODE* lprgscode;
  ELEMDESC* lprgelemdescParam;  // cParams of them
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  SHORT oVft;
  SHORT cScodes;
  ELEMDESC elemdescFunc;  // the result; VT_EMPTY: none
  WORD wFuncFlags;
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
  // index 0 .. cFuncs - 1.
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** desc) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* desc) = 0;
  // A coclass's interfaces, index 0 .. cImplTypes - 1: a handle for
  // GetRefTypeInfo, and the IMPLTYPEFLAG bits.
  virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* ref) = 0;
  virtual HRESULT GetImplTypeFlags(UINT index, INT* flags) = 0;
  virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) = 0;
  // Member ids of a dispatch interface's member (names[0], without regard
  // to ASCII case) and of its parameters (names[1...], as positions from
  // 0); DISP_E_UNKNOWNNAME when any is not found (those get
  // MEMBERID_NIL).
  virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* memids) = 0;
  // MEMBERID_NIL names the type itself; a function's id gives its name and
  // then its parameters' names. Each name is a new BSTR the caller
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
