// The class library's object model: CObject, run-time class records with
// dynamic creation and serial schemas, CString, and reading and writing
// objects through a CArchive.
//
// A class opts in with a pair of macros: DECLARE_DYNAMIC / IMPLEMENT_DYNAMIC
// (a record only), DECLARE_DYNCREATE / IMPLEMENT_DYNCREATE (creatable by
// name, schema 0xFFFF: not serialised by schema) or DECLARE_SERIAL /
// IMPLEMENT_SERIAL (creatable and written through an archive with a schema).
//
// Objects in an archive: a null pointer is the WORD 0; the first object of a
// class is 0xFFFF, the schema (WORD), the class name (WORD length and bytes),
// then the object's Serialize; later objects of a class known to the archive
// are 0x8000 | class index; an object written before is its index. Indexes
// count classes and objects together from 1; from 0x7FFF on they are written
// as 0x7FFF and a DWORD (a class as 0x80000000 | index).
#pragma once

#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/core/afxexcept.h"
#include "platform/core/windef.h"
#include "platform/storage/afxarchive.h"

class CObject;

// The schema of a class that is creatable but not serialised by schema.
constexpr UINT AFX_NO_SCHEMA = 0xFFFF;
// Or'ed into a schema: the class reads older schemas itself
// (CArchive::GetObjectSchema through AfxGetObjectSchema).
constexpr UINT VERSIONABLE_SCHEMA = 0x80000000;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;

  // A new object of the class; null (no throw) when the class is not
  // creatable.
  CObject* CreateObject() const;
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // The class registered under a name (IMPLEMENT_DYNCREATE/IMPLEMENT_SERIAL
  // register theirs), or null.
  static CRuntimeClass* FromName(const char* className);
  static CObject* CreateObject(const char* className);
};

// Adds a class to the table FromName searches; run by IMPLEMENT_ macros.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* cls);
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual void Serialize(CArchive& ar);
  BOOL IsKindOf(const CRuntimeClass* cls) const;
  BOOL IsSerializable() const;

  static CRuntimeClass classCObject;
  static CRuntimeClass* GetThisClass() { return &classCObject; }

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

#define DECLARE_DYNAMIC(name)                        \
 public:                                             \
  static CRuntimeClass class##name;                  \
  static CRuntimeClass* GetThisClass() { return &class##name; } \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(name) \
  DECLARE_DYNAMIC(name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(name) DECLARE_DYNCREATE(name)

#define AFX_IMPLEMENT_RUNTIME(name, base, schema, create)                                                     \
  CRuntimeClass name::class##name = {#name, static_cast<int>(sizeof(name)), schema, create, RUNTIME_CLASS(base)}; \
  CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define IMPLEMENT_DYNAMIC(name, base) AFX_IMPLEMENT_RUNTIME(name, base, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(name, base)                        \
  CObject* name::CreateObject() { return new name; }           \
  AFX_IMPLEMENT_RUNTIME(name, base, 0xFFFF, name::CreateObject) \
  static AFX_CLASSINIT afx_init_##name(RUNTIME_CLASS(name));

#define IMPLEMENT_SERIAL(name, base, schema)                    \
  CObject* name::CreateObject() { return new name; }            \
  AFX_IMPLEMENT_RUNTIME(name, base, schema, name::CreateObject) \
  static AFX_CLASSINIT afx_init_##name(RUNTIME_CLASS(name));

// Reading and writing objects. Reading a class not registered, a class
// record that is damaged, or an object of another class than the one asked
// for throws CArchiveException (badClass); a stored schema other than the
// class's (unless VERSIONABLE_SCHEMA) throws badSchema; an index that names
// nothing read yet throws badIndex.
void AfxWriteObject(CArchive& ar, const CObject* obj);
CObject* AfxReadObject(CArchive& ar, const CRuntimeClass* required);
// Class records alone (a class written before is its index).
void AfxWriteClass(CArchive& ar, const CRuntimeClass* cls);
CRuntimeClass* AfxReadClass(CArchive& ar, const CRuntimeClass* required = nullptr, UINT* schema = nullptr);
// The stored schema of the object being read (once; then 0xFFFFFFFF).
UINT AfxGetObjectSchema(CArchive& ar);
CArchive& operator<<(CArchive& ar, const CObject* obj);
CArchive& operator>>(CArchive& ar, CObject*& obj);
template <typename T>
  requires std::is_base_of_v<CObject, T> && (!std::is_same_v<T, CObject>)
CArchive& operator>>(CArchive& ar, T*& obj) {
  obj = static_cast<T*>(AfxReadObject(ar, T::GetThisClass()));
  return ar;
}

// Text: UTF-8 bytes, as every ANSI text of the program.
class CString {
 public:
  CString() = default;
  CString(const char* s) : s_(s ? s : "") {}  // NOLINT: implicit as in the library
  CString(const std::string& s) : s_(s) {}    // NOLINT
  CString(std::string_view s) : s_(s) {}      // NOLINT
  CString(const char* s, int n) : s_(s ? std::string(s, static_cast<size_t>(n < 0 ? 0 : n)) : std::string()) {}
  CString(char c, int repeat = 1) : s_(static_cast<size_t>(repeat < 0 ? 0 : repeat), c) {}

  int GetLength() const { return static_cast<int>(s_.size()); }
  BOOL IsEmpty() const { return s_.empty(); }
  void Empty() { s_.clear(); }
  operator const char*() const { return s_.c_str(); }  // NOLINT
  const char* GetString() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  char GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
  void SetAt(int i, char c) { s_.at(static_cast<size_t>(i)) = c; }
  char operator[](int i) const { return GetAt(i); }

  CString& operator=(const char* s) { s_ = s ? s : ""; return *this; }
  CString& operator+=(const CString& s) { s_ += s.s_; return *this; }
  CString& operator+=(const char* s) { if (s) s_ += s; return *this; }
  CString& operator+=(char c) { s_ += c; return *this; }
  friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
  friend CString operator+(const CString& a, char c) { return CString(a.s_ + c); }
  friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
  friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
  friend auto operator<=>(const CString& a, const CString& b) { return a.s_.compare(b.s_) <=> 0; }

  int Compare(const char* s) const;
  // ASCII letters compared without case.
  int CompareNoCase(const char* s) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString Left(int count) const;
  CString Right(int count) const;
  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;
  int FindOneOf(const char* set) const;
  CString& MakeUpper();
  CString& MakeLower();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim() { return TrimLeft().TrimRight(); }
  int Replace(const char* from, const char* to);
  int Replace(char from, char to);
  int Insert(int index, const char* s);
  int Delete(int index, int count = 1);
  // The wsprintf-style formats of the program (printf conversions).
  void Format(const char* format, ...);
  void FormatV(const char* format, va_list args);
  // A string of the program's module; FALSE (and empty) when there is none.
  BOOL LoadString(UINT id);
  // Direct access for calls that fill a buffer: GetBuffer gives room for at
  // least minLength characters plus a terminator; ReleaseBuffer takes the
  // length (-1: up to the first NUL).
  char* GetBuffer(int minLength);
  void ReleaseBuffer(int newLength = -1);

 private:
  std::string s_;
};

CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);
