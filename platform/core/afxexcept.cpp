/*
 * Turns the library's exception objects into readable text and maps other error forms onto them.
 * Each class keeps its raw code in public fields, and the wording is looked up only when
 * GetErrorMessage runs. what() goes through that same virtual call and caches the result in the
 * object, so std::exception handlers and message boxes show the same words. The throw helpers
 * build the object and throw it by value.
 */
#include "platform/core/afxexcept.h"

#include <cerrno>
#include <cstdio>
#include <new>

namespace {

// A cause without a case of its own, genericException included, gets the default text, so an
// unexpected number still yields a message.
const char* ArchiveCauseText(int cause) {
  switch (cause) {
    case CArchiveException::none: return "No error occurred.";
    case CArchiveException::readOnly: return "Tried to write to an archive opened for loading.";
    case CArchiveException::endOfFile: return "Reached the end of the data while reading.";
    case CArchiveException::writeOnly: return "Tried to read from an archive opened for storing.";
    case CArchiveException::badIndex: return "Invalid file format.";
    case CArchiveException::badClass: return "Tried to read an object of the wrong type.";
    case CArchiveException::badSchema: return "Tried to read an object with a different version of the class.";
    default: return "An unknown error occurred while accessing the data.";
  }
}

const char* FileCauseText(int cause) {
  switch (cause) {
    case CFileException::none: return "No error occurred.";
    case CFileException::fileNotFound: return "The file could not be located.";
    case CFileException::badPath: return "All or part of the path is invalid.";
    case CFileException::tooManyOpenFiles: return "The permitted number of open files was exceeded.";
    case CFileException::accessDenied: return "The file could not be accessed.";
    case CFileException::invalidFile: return "There was an attempt to use an invalid file handle.";
    case CFileException::removeCurrentDir: return "The current working directory cannot be removed.";
    case CFileException::directoryFull: return "There are no more directory entries.";
    case CFileException::badSeek: return "There was an error trying to set the file pointer.";
    case CFileException::hardIO: return "There was a hardware error.";
    case CFileException::sharingViolation: return "The file is in use by another process.";
    case CFileException::lockViolation: return "There was an attempt to lock a region that was already locked.";
    case CFileException::diskFull: return "The disk is full.";
    case CFileException::endOfFile: return "The end of the file was reached.";
    default: return "An unspecified error occurred.";
  }
}

}  // namespace

// The FALSE result is what makes what() use its fallback text; a derived class with a message must
// return TRUE.
BOOL CException::GetErrorMessage(std::string& text) const {
  text.clear();
  return FALSE;
}

// The text is built on the first call and kept in what_, so later changes to the cause or file
// name do not show up here. The returned pointer belongs to the exception object and must not
// outlive it. Building strings can throw, and this function is noexcept, so the catch returns a
// literal that needs no allocation.
const char* CException::what() const noexcept {
  try {
    if (what_.empty() && !GetErrorMessage(what_)) what_ = "An unknown error occurred.";
  } catch (...) {
    return "An unknown error occurred.";
  }
  return what_.c_str();
}

CArchiveException::CArchiveException(int cause, std::string fileName)
    : m_cause(cause), m_strFileName(std::move(fileName)) {}

BOOL CArchiveException::GetErrorMessage(std::string& text) const {
  text = ArchiveCauseText(m_cause);
  // With cause endOfFile and file name "a.dat" the text is "Reached the end of the data while
  // reading. (a.dat)".
  if (!m_strFileName.empty()) text += " (" + m_strFileName + ")";
  return TRUE;
}

CFileException::CFileException(int cause, LONG osError, std::string fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

BOOL CFileException::GetErrorMessage(std::string& text) const {
  text = FileCauseText(m_cause);
  if (!m_strFileName.empty()) text += " (" + m_strFileName + ")";
  return TRUE;
}

// Several errno values share one cause, for example ENOTDIR and ELOOP both give badPath, so the
// mapping cannot be reversed. A caller that needs the exact value has to pass it on as osError.
int CFileException::ErrnoToException(int err) {
  switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
  }
}

COleException::COleException(SCODE sc) : m_sc(sc) {}

BOOL COleException::GetErrorMessage(std::string& text) const {
  char buf[64];
  // The cast lets %08X print a negative status as its bit pattern, always with eight digits. The
  // text takes 21 characters plus the terminator, well inside the buffer.
  std::snprintf(buf, sizeof buf, "OLE error 0x%08X.", static_cast<unsigned>(m_sc));
  text = buf;
  return TRUE;
}

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so the types can
// be tried in turn.
SCODE COleException::Process(const std::exception& e) {
  if (auto* ole = dynamic_cast<const COleException*>(&e)) return ole->m_sc;
  if (dynamic_cast<const std::bad_alloc*>(&e)) return E_OUTOFMEMORY;
  return E_UNEXPECTED;
}

// With no text here, what() on this class gives the generic unknown-error sentence.
BOOL CUserException::GetErrorMessage(std::string& text) const {
  text.clear();
  return FALSE;
}

void AfxThrowArchiveException(int cause, const std::string& fileName) {
  throw CArchiveException(cause, fileName);
}

void AfxThrowFileException(int cause, LONG osError, const std::string& fileName) {
  throw CFileException(cause, osError, fileName);
}

void AfxThrowOleException(SCODE sc) { throw COleException(sc); }

void AfxThrowUserException() { throw CUserException(); }
