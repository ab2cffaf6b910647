/*
 * Gives the constant name for a number in one enumeration of a COM type library. The first lookup
 * reads the enumeration into a map from value to name, and later lookups use that map without
 * opening the library again. Loading goes from the library file to the type of the given name,
 * then to its constants one by one. The map is filled completely or left empty, so a lookup cannot
 * be answered from a half-read enumeration.
 */
#include <string>

#include "platform/oleaut/typelib.h"
#include "recorder/CRecorder.h"

// Only stores the path and the name; the library is not opened here, so a wrong path shows up as a
// failed first lookup.
CRecorderMapEnumValsToStrs::CRecorderMapEnumValsToStrs(std::string typeLibPath, std::string enumName)
    : m_strTypeLibPath(std::move(typeLibPath)), m_strEnumName(std::move(enumName)) {}

CRecorderMapEnumValsToStrs::~CRecorderMapEnumValsToStrs() = default;

// A false result has two meanings that the caller cannot tell apart: the library could not be
// read, or it was read and has no constant of this value. In both cases name is empty.
bool CRecorderMapEnumValsToStrs::Lookup(LONG value, std::string& name) {
  name.clear();
  if (!m_bLoaded) {
    // Load does not set m_bLoaded itself; it is set here from the result. After a failure it stays
    // 0, which is what makes the next call try again. An enumeration without constants counts as
    // loaded and is not read again.
    m_bLoaded = Load() ? 1 : 0;
    if (!m_bLoaded) return false;
  }
  auto it = m_values.find(value);
  if (it == m_values.end()) return false;
  name = it->second;
  return true;
}

namespace {

// Releases an interface at the end of a scope.
template <typename T>
struct Held {
  // Owns one reference. Do not copy a Held: the copy would release the same reference a second
  // time.
  T* p = nullptr;
  ~Held() {
    if (p != nullptr) p->Release();
  }
};

}  // namespace

// Early returns are frequent here, so the interfaces sit in Held objects, while the attribute and
// variable descriptions must be given back by hand to the type info that supplied them.
bool CRecorderMapEnumValsToStrs::Load() {
  m_values.clear();
  const std::u16string path = platform::Utf8ToUtf16(m_strTypeLibPath);
  // Declared outside the block because the type info is needed after the library reference has
  // been released at the block's end.
  ITypeInfo* found = nullptr;
  {
    Held<ITypeLib> lib;
    if (FAILED(LoadTypeLib(path.c_str(), &lib.p)) || lib.p == nullptr) return false;
    // FindName writes the library's spelling back into the name.
    std::u16string name = platform::Utf8ToUtf16(m_strEnumName);
    // FindName sets memid to MEMBERID_NIL when the name belongs to a type itself, and to a
    // member's id when it belongs to something inside a type.
    MEMBERID memid = MEMBERID_NIL;
    // On input the most matches wanted, on output the number found; 0 means that the library does
    // not know the name, although the call itself succeeded.
    USHORT count = 1;
    if (FAILED(lib.p->FindName(name.data(), 0, &found, &memid, &count)) || count == 0) return false;
    if (memid != MEMBERID_NIL) {  // the name of a constant, not of a type
      // No Held owns found yet, so this path has to release it itself.
      found->Release();
      return false;
    }
  }
  Held<ITypeInfo> info{found};

  TYPEATTR* attr = nullptr;
  if (FAILED(info.p->GetTypeAttr(&attr)) || attr == nullptr) return false;
  // Both facts are copied out first, because attr must not be read after ReleaseTypeAttr.
  const WORD count = attr->cVars;
  const bool isEnum = attr->typekind == TKIND_ENUM;
  info.p->ReleaseTypeAttr(attr);
  if (!isEnum) return false;

  for (UINT i = 0; i < count; ++i) {
    VARDESC* desc = nullptr;
    // One unreadable constant discards the names gathered so far; otherwise Lookup would take a
    // partial map for the whole enumeration.
    if (FAILED(info.p->GetVarDesc(i, &desc)) || desc == nullptr) {
      m_values.clear();
      return false;
    }
    BSTR constantName = nullptr;
    UINT names = 0;
    VARIANT value;
    VariantInit(&value);
    // The order of the tests matters: lpvarValue shares a union in VARDESC and is meaningful only
    // once varkind is known to be VAR_CONST. The value is converted to VT_I4 whatever integer type
    // the library stores, so a 16-bit 5 is filed under the LONG key 5.
    const bool ok = SUCCEEDED(info.p->GetNames(desc->memid, &constantName, 1, &names)) && names == 1 &&
                    desc->varkind == VAR_CONST && desc->lpvarValue != nullptr &&
                    SUCCEEDED(VariantChangeType(&value, desc->lpvarValue, 0, VT_I4));
    if (ok) {
      // A later constant with the same value replaces the earlier name.
      m_values[value.lVal] = platform::BstrToUtf8(constantName);
    }
    // The clean-up runs before ok is tested, so success and failure both free everything.
    // SysFreeString accepts the null left by a failed GetNames, and VariantClear accepts the still
    // empty variant.
    SysFreeString(constantName);
    VariantClear(&value);
    info.p->ReleaseVarDesc(desc);
    if (!ok) {
      m_values.clear();
      return false;
    }
  }
  return true;
}
