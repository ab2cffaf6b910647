// CObject, run-time classes, object serialisation and CString.
#include "platform/afx/afx.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

// Run-time classes.

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

namespace {

// The table is a local static because AFX_CLASSINIT objects in other source files register during
// static initialisation, whose order between files is not fixed; the first caller builds it.
std::map<std::string, CRuntimeClass*>& ClassTable() {
  static std::map<std::string, CRuntimeClass*> table;
  return table;
}

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
// As a WORD this value announces a DWORD index. Keeping it out of the short form also keeps
// kNewClassTag unambiguous, since class index 0x7FFF would otherwise be written as 0x8000 | 0x7FFF
// = 0xFFFF.
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000;
constexpr size_t kMaxClassName = 64;

// Numbering state of one archive. Classes and objects draw from one sequence, and reader and
// writer must take numbers at the same points or later indexes name the wrong entry. Number 0
// means null, so loaded starts with a filler entry and next starts at 1.
struct ObjectTables {
  std::unordered_map<const void*, DWORD> stored;  // storing: object or class -> index
  struct Entry {
    bool isClass;
    void* ptr;
  };
  std::vector<Entry> loaded{Entry{false, nullptr}};  // loading: index -> object or class
  DWORD next = 1;
  UINT schema = 0xFFFFFFFF;
};

// The archive holds the tables through an untyped shared pointer, so the numbering lasts as long
// as the archive does and is created on first use.
ObjectTables& Tables(CArchive& ar) {
  if (!ar.m_pObjectTables) ar.m_pObjectTables = std::make_shared<ObjectTables>();
  return *static_cast<ObjectTables*>(ar.m_pObjectTables.get());
}

// Class 5 is written as 0x8005 and object 5 as 0x0005; class 0x7FFF becomes the WORD 0x7FFF
// followed by the DWORD 0x80007FFF.
void WriteIndex(CArchive& ar, DWORD index, bool isClass) {
  if (index < kBigObjectTag) {
    ar << static_cast<WORD>(isClass ? (kClassTag | index) : index);
  } else {
    ar << kBigObjectTag;
    ar << static_cast<DWORD>(isClass ? (kBigClassTag | index) : index);
  }
}

}  // namespace

// A second class registered under the same name replaces the first.
AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* cls) { ClassTable()[cls->m_lpszClassName] = cls; }

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// Records are compared by address up the base chain; a class counts as derived from itself.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return TRUE;
  return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(const char* className) {
  if (!className) return nullptr;
  auto& t = ClassTable();
  auto it = t.find(className);
  return it == t.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(const char* className) {
  CRuntimeClass* c = FromName(className);
  return c ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
void CObject::Serialize(CArchive&) {}
// GetRuntimeClass is virtual, so the test uses the object's actual class, provided that class
// declared its own record.
BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

// Objects through an archive.

void AfxWriteClass(CArchive& ar, const CRuntimeClass* cls) {
  if (!cls || cls->m_wSchema == 0xFFFF) AfxThrowArchiveException(CArchiveException::badClass);
  auto& t = Tables(ar);
  if (auto it = t.stored.find(cls); it != t.stored.end()) {
    WriteIndex(ar, it->second, true);
    return;
  }
  ar << kNewClassTag;
  // The mask drops the VERSIONABLE_SCHEMA bit, which is not stored.
  ar << static_cast<WORD>(cls->m_wSchema & 0xFFFF);
  size_t len = std::strlen(cls->m_lpszClassName);
  ar << static_cast<WORD>(len);
  ar.Write(cls->m_lpszClassName, static_cast<UINT>(len));
  t.stored[cls] = t.next++;
}

void AfxWriteObject(CArchive& ar, const CObject* obj) {
  if (!obj) {
    ar << kNullTag;
    return;
  }
  auto& t = Tables(ar);
  if (auto it = t.stored.find(obj); it != t.stored.end()) {
    WriteIndex(ar, it->second, false);
    return;
  }
  AfxWriteClass(ar, obj->GetRuntimeClass());
  // The object takes its number after its class and before Serialize. For the first object in an
  // archive the class is 1 and the object 2. A reference back to it from its own contents is then
  // written as an index instead of recursing forever.
  t.stored[obj] = t.next++;
  const_cast<CObject*>(obj)->Serialize(ar);
}

namespace {

// Reads a tag; returns the class it names (new or known) or null with the
// object index in *objectIndex (0 for a null object).
CRuntimeClass* ReadClassOrIndex(CArchive& ar, UINT* schema, DWORD* objectIndex) {
  auto& t = Tables(ar);
  WORD tag = 0;
  ar >> tag;
  DWORD full = 0;
  if (tag == kBigObjectTag) {
    ar >> full;
  } else {
    // Moves the class bit from bit 15 to bit 31 so short and long forms are tested alike: 0x8005
    // becomes 0x80000005.
    full = ((static_cast<DWORD>(tag) & kClassTag) << 16) | (tag & 0x7FFF);
  }
  *objectIndex = 0;
  if (tag == kNewClassTag) {
    WORD stored = 0, len = 0;
    ar >> stored >> len;
    // A length below kMaxClassName leaves at least one zero byte after the name in the buffer.
    if (len == 0 || len >= kMaxClassName) AfxThrowArchiveException(CArchiveException::badClass);
    char name[kMaxClassName] = {};
    if (ar.Read(name, len) != len) AfxThrowArchiveException(CArchiveException::endOfFile);
    CRuntimeClass* cls = CRuntimeClass::FromName(std::string(name, len).c_str());
    if (!cls) AfxThrowArchiveException(CArchiveException::badClass);
    // A versionable class accepts any stored schema and learns which through the schema argument;
    // other classes need an exact match.
    if ((cls->m_wSchema & ~VERSIONABLE_SCHEMA) != stored && !(cls->m_wSchema & VERSIONABLE_SCHEMA))
      AfxThrowArchiveException(CArchiveException::badSchema);
    t.loaded.push_back({true, cls});
    t.next++;
    if (schema) *schema = stored;
    return cls;
  }
  if (full & kBigClassTag) {
    DWORD index = full & ~kBigClassTag;
    if (index == 0 || index >= t.loaded.size() || !t.loaded[index].isClass)
      AfxThrowArchiveException(CArchiveException::badIndex);
    auto* cls = static_cast<CRuntimeClass*>(t.loaded[index].ptr);
    if (schema) *schema = cls->m_wSchema & 0xFFFF;
    return cls;
  }
  *objectIndex = full;
  return nullptr;
}

}  // namespace

// A null tag or an object index makes ReadClassOrIndex return null, which is refused here because
// a class is expected.
CRuntimeClass* AfxReadClass(CArchive& ar, const CRuntimeClass* required, UINT* schema) {
  DWORD index = 0;
  CRuntimeClass* cls = ReadClassOrIndex(ar, schema, &index);
  if (!cls) AfxThrowArchiveException(CArchiveException::badClass);
  if (required && !cls->IsDerivedFrom(required)) AfxThrowArchiveException(CArchiveException::badClass);
  return cls;
}

CObject* AfxReadObject(CArchive& ar, const CRuntimeClass* required) {
  auto& t = Tables(ar);
  UINT schema = 0;
  DWORD index = 0;
  CRuntimeClass* cls = ReadClassOrIndex(ar, &schema, &index);
  if (!cls) {
    if (index == 0) return nullptr;
    if (index >= t.loaded.size() || t.loaded[index].isClass) AfxThrowArchiveException(CArchiveException::badIndex);
    auto* obj = static_cast<CObject*>(t.loaded[index].ptr);
    // A slot is null after its object's Serialize threw, so a later reference to it is refused.
    if (!obj) AfxThrowArchiveException(CArchiveException::badIndex);
    if (required && !obj->IsKindOf(required)) AfxThrowArchiveException(CArchiveException::badClass);
    return obj;
  }
  // Checked before creation, so no object of an unwanted class is constructed or serialised.
  if (required && !cls->IsDerivedFrom(required)) AfxThrowArchiveException(CArchiveException::badClass);
  CObject* obj = cls->CreateObject();
  if (!obj) AfxThrowArchiveException(CArchiveException::badClass);
  // The position is kept rather than a reference, because nested reads append to the vector and
  // may move its entries.
  size_t slot = t.loaded.size();
  // Entered before Serialize, matching the writer's numbering and letting the object's contents
  // refer back to it.
  t.loaded.push_back({false, obj});
  t.next++;
  // Serialize may read nested objects, each setting its own schema; restoring the old value lets
  // the enclosing object still ask for its own afterwards.
  UINT saved = t.schema;
  t.schema = schema;
  try {
    obj->Serialize(ar);
  } catch (...) {
    t.loaded[slot].ptr = nullptr;  // nothing may refer to the half-read object
    delete obj;
    t.schema = saved;
    throw;
  }
  t.schema = saved;
  return obj;
}

// Reading the schema clears it, so a second call within the same Serialize gets 0xFFFFFFFF.
UINT AfxGetObjectSchema(CArchive& ar) {
  auto& t = Tables(ar);
  UINT s = t.schema;
  t.schema = 0xFFFFFFFF;
  return s;
}

CArchive& operator<<(CArchive& ar, const CObject* obj) {
  AfxWriteObject(ar, obj);
  return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& obj) {
  obj = AfxReadObject(ar, nullptr);
  return ar;
}

// CString.

namespace {
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }
// Only A to Z are folded, so the bytes of multi-byte UTF-8 characters compare unchanged.
int FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }
}  // namespace

int CString::Compare(const char* s) const {
  int r = std::strcmp(s_.c_str(), s ? s : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Bytes compare as unsigned. The terminating zero takes part, so a string that is a prefix of the
// other sorts first. Null counts as empty.
int CString::CompareNoCase(const char* s) const {
  const auto* a = reinterpret_cast<const unsigned char*>(s_.c_str());
  const auto* b = reinterpret_cast<const unsigned char*>(s ? s : "");
  for (;; ++a, ++b) {
    int ca = FoldAscii(*a), cb = FoldAscii(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// Out-of-range arguments are clamped, never an error: on "abcde", Mid(3, 10) gives "de" and
// Mid(-2, 3) gives "abc", as a negative start does not shorten the count.
CString CString::Mid(int first, int count) const {
  first = Clamp(first, 0, GetLength());
  count = Clamp(count, 0, GetLength() - first);
  return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

CString CString::Right(int count) const {
  count = Clamp(count, 0, GetLength());
  return Mid(GetLength() - count, count);
}

int CString::Find(char c, int start) const {
  if (start < 0 || start >= GetLength()) return -1;
  size_t p = s_.find(c, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

// Unlike the character search, start may equal the length, where an empty sub is still found.
int CString::Find(const char* sub, int start) const {
  if (!sub || start < 0 || start > GetLength()) return -1;
  size_t p = s_.find(sub, static_cast<size_t>(start));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
  size_t p = s_.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
  size_t p = s_.find_first_of(set ? set : "");
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString& CString::MakeUpper() {
  for (auto& c : s_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return *this;
}

CString& CString::MakeLower() {
  for (auto& c : s_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return *this;
}

// The cast to unsigned char is needed because isspace is undefined for negative values, which
// UTF-8 bytes can be where char is signed.
CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < s_.size() && std::isspace(static_cast<unsigned char>(s_[i]))) ++i;
  s_.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  while (!s_.empty() && std::isspace(static_cast<unsigned char>(s_.back()))) s_.pop_back();
  return *this;
}

int CString::Replace(const char* from, const char* to) {
  if (!from || !*from) return 0;
  // Copies are taken because either argument may point into this string's own buffer, which the
  // replacing changes.
  std::string f = from, r = to ? to : "";
  int n = 0;
  // The search resumes after the inserted text, so replacing "a" by "aa" ends: "aba" becomes
  // "aabaa" with a count of 2.
  for (size_t p = s_.find(f); p != std::string::npos; p = s_.find(f, p + r.size())) {
    s_.replace(p, f.size(), r);
    ++n;
  }
  return n;
}

int CString::Replace(char from, char to) {
  int n = 0;
  for (auto& c : s_)
    if (c == from) c = to, ++n;
  return n;
}

int CString::Insert(int index, const char* s) {
  index = Clamp(index, 0, GetLength());
  s_.insert(static_cast<size_t>(index), s ? s : "");
  return GetLength();
}

// An index outside the text or a count below 1 changes nothing; a count past the end is cut to
// what remains.
int CString::Delete(int index, int count) {
  if (index >= 0 && index < GetLength() && count > 0)
    s_.erase(static_cast<size_t>(index), static_cast<size_t>(std::min(count, GetLength() - index)));
  return GetLength();
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) {
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // real pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format ? format : "", copy);
  va_end(copy);
  if (n < 0) {
    s_.clear();
    return;
  }
  // One extra byte holds the terminator and is trimmed afterwards. Formatting into a separate
  // string lets the arguments point at this string's own text.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format ? format : "", args);
  out.resize(static_cast<size_t>(n));
  s_ = std::move(out);
}

BOOL CString::LoadString(UINT id) {
  char buf[4096];
  int n = LoadStringA(GetModuleHandleA(nullptr), id, buf, sizeof buf);
  // A negative result is taken as zero, leaving the string empty.
  s_.assign(buf, static_cast<size_t>(std::max(n, 0)));
  return n > 0;
}

char* CString::GetBuffer(int minLength) {
  // Growing fills the new bytes with zeros, and GetLength reports the enlarged size until
  // ReleaseBuffer sets the real one. A smaller minLength never shortens the text.
  if (minLength > GetLength()) s_.resize(static_cast<size_t>(minLength));
  return s_.data();
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) newLength = static_cast<int>(std::strlen(s_.c_str()));
  // The length is capped at the current size, so releasing can shorten the string but not extend
  // it.
  s_.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}

CArchive& operator<<(CArchive& ar, const CString& s) { return ar << s.str(); }

CArchive& operator>>(CArchive& ar, CString& s) {
  // Assigned only once the read has returned, so an exception leaves s as it was.
  s = CString(ar.ReadArchiveString());
  return ar;
}
