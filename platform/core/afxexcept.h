// The class library's exception family.
//
// Exceptions are thrown by value and caught by reference:
//   try { ... } catch (const CFileException& e) { ... e.m_cause ... }
// Every class derives from CException, which derives from std::exception, so a
// handler for `const CException&` sees all of them. The AfxThrow... helpers
// build and throw one in a single call.
#pragma once

#include <exception>
#include <string>

#include "platform/core/windef.h"

using SCODE = HRESULT;

class CException : public std::exception {
 public:
  CException() = default;
  ~CException() override = default;

  // Text that describes the failure for a message box. Returns FALSE when the
  // exception has no text of its own.
  virtual BOOL GetErrorMessage(std::string& text) const;
  const char* what() const noexcept override;

 protected:
  mutable std::string what_;
};

// Raised by the archive (CArchive) when a read runs past the data or the data
// is not what the reader expects.
class CArchiveException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };

  explicit CArchiveException(int cause = none, std::string fileName = {});
  BOOL GetErrorMessage(std::string& text) const override;

  int m_cause;
  std::string m_strFileName;
};

// Raised by file and stream operations; m_lOsError keeps the system's own code
// (an errno value for plain files, an HRESULT for storage streams).
class CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, LONG osError = -1, std::string fileName = {});
  BOOL GetErrorMessage(std::string& text) const override;

  // The cause that matches an errno value.
  static int ErrnoToException(int err);

  int m_cause;
  LONG m_lOsError;
  std::string m_strFileName;
};

// Raised with the status code of a failed OLE call.
class COleException : public CException {
 public:
  explicit COleException(SCODE sc = E_UNEXPECTED);
  BOOL GetErrorMessage(std::string& text) const override;

  // The status code held by any exception: the code of an OLE exception,
  // E_OUTOFMEMORY for std::bad_alloc, E_UNEXPECTED for anything else.
  static SCODE Process(const std::exception& e);

  SCODE m_sc;
};

// Raised to abort an operation after the user has already been told why.
class CUserException : public CException {
 public:
  BOOL GetErrorMessage(std::string& text) const override;
};

[[noreturn]] void AfxThrowArchiveException(int cause, const std::string& fileName = {});
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const std::string& fileName = {});
[[noreturn]] void AfxThrowOleException(SCODE sc);
[[noreturn]] void AfxThrowUserException();
