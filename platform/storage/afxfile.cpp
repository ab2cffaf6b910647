/*
 * Gives files and storage streams the same set of operations and reports failures as
 * CFileException. CFile works on a POSIX descriptor and translates errno; COleStreamFile works on
 * an IStream and translates its status codes. Each holds at most one handle, which opening anew or
 * Abort lets go. The opening methods return FALSE and fill an optional error object, while
 * reading, writing and seeking throw.
 */
#include "platform/storage/afxfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/storage/objidl.h"

// Open reports through e, which is then thrown, so a constructed object has an open file.
CFile::CFile(LPCSTR fileName, UINT openFlags) {
  CFileException e;
  if (!Open(fileName, openFlags, &e)) throw e;
}

CFile::~CFile() {
  if (m_hFile != hFileNull) Abort();
}

// A file already open is closed first, so a failed Open leaves the object with no file at all,
// though with the new name.
BOOL CFile::Open(LPCSTR fileName, UINT openFlags, CFileException* error) {
  if (m_hFile != hFileNull) Abort();
  m_strFileName = fileName ? fileName : "";
  int flags = O_CLOEXEC;
  // Only the low two bits choose the access; a value that is neither modeRead nor modeWrite opens
  // for both.
  switch (openFlags & 3) {
    case modeRead: flags |= O_RDONLY; break;
    case modeWrite: flags |= O_WRONLY; break;
    default: flags |= O_RDWR; break;
  }
  if (openFlags & modeCreate) {
    flags |= O_CREAT;
    if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
  }
  int fd = ::open(m_strFileName.c_str(), flags, 0666);
  if (fd < 0) {
    // errno is saved at once, since the calls that follow may change it.
    int err = errno;
    if (error) {
      error->m_cause = CFileException::ErrnoToException(err);
      error->m_lOsError = err;
      error->m_strFileName = m_strFileName;
    }
    return FALSE;
  }
  m_hFile = fd;
  return TRUE;
}

void CFile::ThrowErrno(int err) const {
  AfxThrowFileException(CFileException::ErrnoToException(err), err, m_strFileName);
}

// Collects short reads until count is reached, so a smaller result means the end of the file. A
// call interrupted by a signal is simply repeated.
UINT CFile::Read(void* buf, UINT count) {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  auto* p = static_cast<char*>(buf);
  UINT done = 0;
  while (done < count) {
    ssize_t n = ::read(m_hFile, p + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowErrno(errno);
    if (n == 0) break;
    done += static_cast<UINT>(n);
  }
  return done;
}

void CFile::Write(const void* buf, UINT count) {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  auto* p = static_cast<const char*>(buf);
  while (count > 0) {
    ssize_t n = ::write(m_hFile, p, count);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes 0 bytes is reported as a full disk; otherwise the loop would never end.
    if (n <= 0) ThrowErrno(n < 0 ? errno : ENOSPC);
    p += n;
    count -= static_cast<UINT>(n);
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  // An origin other than begin or current counts from the end of the file.
  int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(m_hFile, static_cast<off_t>(offset), whence);
  if (r < 0) ThrowErrno(errno);
  return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetPosition() const {
  off_t r = ::lseek(m_hFile, 0, SEEK_CUR);
  if (r < 0) ThrowErrno(errno);
  return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const {
  struct stat st;
  if (::fstat(m_hFile, &st) != 0) ThrowErrno(errno);
  return static_cast<ULONGLONG>(st.st_size);
}

// Growing the file fills the new part with zeros, and the file position stays where it was.
void CFile::SetLength(ULONGLONG newLength) {
  if (::ftruncate(m_hFile, static_cast<off_t>(newLength)) != 0) ThrowErrno(errno);
}

void CFile::Flush() {
  // fsync answers EINVAL for descriptors that cannot be synchronized, such as pipes, and that is
  // not treated as a failure.
  if (m_hFile != hFileNull && ::fsync(m_hFile) != 0 && errno != EINVAL) ThrowErrno(errno);
}

void CFile::Close() {
  if (m_hFile == hFileNull) return;
  int r = ::close(m_hFile);
  // The handle is forgotten before the throw, so that neither the destructor nor a second Close
  // closes a descriptor number that may already belong to another file.
  m_hFile = hFileNull;
  if (r != 0) ThrowErrno(errno);
}

// Unlike Close, drops a failure of close, which lets the destructor use it.
void CFile::Abort() {
  if (m_hFile != hFileNull) ::close(m_hFile);
  m_hFile = hFileNull;
}

// "/a/b.txt" gives "b.txt"; a name without a slash is returned whole, and one ending in a slash
// gives an empty text.
std::string CFile::GetFileName() const {
  auto slash = m_strFileName.find_last_of('/');
  return slash == std::string::npos ? m_strFileName : m_strFileName.substr(slash + 1);
}

void CFile::Remove(LPCSTR fileName) {
  if (::unlink(fileName) != 0) {
    int err = errno;
    AfxThrowFileException(CFileException::ErrnoToException(err), err, fileName);
  }
}

void CFile::Rename(LPCSTR oldName, LPCSTR newName) {
  if (::rename(oldName, newName) != 0) {
    int err = errno;
    AfxThrowFileException(CFileException::ErrnoToException(err), err, oldName);
  }
}

// ---------------------------------------------------------------------------

COleStreamFile::COleStreamFile(IStream* stream) : m_lpStream(stream) {}

COleStreamFile::~COleStreamFile() { Abort(); }

// No AddRef is made: the caller's reference passes to this object, and Close releases it.
void COleStreamFile::Attach(IStream* stream) {
  Abort();
  m_lpStream = stream;
}

// Hands the reference back without releasing it, so the caller must do so.
IStream* COleStreamFile::Detach() {
  IStream* s = m_lpStream;
  m_lpStream = nullptr;
  return s;
}

// Several codes share one cause, and an unlisted code becomes genericException. ThrowStatus and
// Fail therefore keep the exact code beside the cause.
int COleStreamFile::StatusToCause(SCODE sc) {
  switch (sc) {
    case S_OK: return CFileException::none;
    case STG_E_FILENOTFOUND: return CFileException::fileNotFound;
    case STG_E_PATHNOTFOUND:
    case STG_E_INVALIDNAME: return CFileException::badPath;
    case STG_E_TOOMANYOPENFILES: return CFileException::tooManyOpenFiles;
    case STG_E_ACCESSDENIED:
    case STG_E_DISKISWRITEPROTECTED:
    case STG_E_FILEALREADYEXISTS: return CFileException::accessDenied;
    case STG_E_INVALIDHANDLE:
    case STG_E_INVALIDHEADER:
    case STG_E_DOCFILECORRUPT:
    case STG_E_REVERTED: return CFileException::invalidFile;
    case STG_E_SHAREVIOLATION:
    case STG_E_INUSE: return CFileException::sharingViolation;
    case STG_E_LOCKVIOLATION: return CFileException::lockViolation;
    case STG_E_MEDIUMFULL:
    case STG_E_DOCFILETOOLARGE: return CFileException::diskFull;
    case STG_E_SEEKERROR: return CFileException::badSeek;
    case STG_E_READFAULT:
    case STG_E_WRITEFAULT: return CFileException::hardIO;
    default: return CFileException::genericException;
  }
}

void COleStreamFile::ThrowStatus(SCODE sc) const {
  AfxThrowFileException(StatusToCause(sc), sc, m_strFileName);
}

namespace {

// Returns FALSE so that the opening methods can report and leave in one statement; error may be
// null.
BOOL Fail(CFileException* error, SCODE sc, const std::string& name) {
  if (error) {
    error->m_cause = COleStreamFile::StatusToCause(sc);
    error->m_lOsError = sc;
    error->m_strFileName = name;
  }
  return FALSE;
}

}  // namespace

BOOL COleStreamFile::OpenStream(IStorage* storage, LPCSTR streamName, DWORD openFlags, CFileException* error) {
  Abort();
  m_strFileName = streamName ? streamName : "";
  if (!storage || !streamName) return Fail(error, STG_E_INVALIDPOINTER, m_strFileName);
  std::u16string name = vennora::storage::Widen(streamName);
  IStream* s = nullptr;
  // modeCreate is masked out because this call opens an existing stream; CreateStream passes its
  // flags on whole. The stream received is owned here and released by Close.
  SCODE sc = storage->OpenStream(name.c_str(), nullptr, openFlags & ~static_cast<DWORD>(modeCreate), 0, &s);
  if (FAILED(sc)) return Fail(error, sc, m_strFileName);
  m_lpStream = s;
  return TRUE;
}

BOOL COleStreamFile::CreateStream(IStorage* storage, LPCSTR streamName, DWORD openFlags, CFileException* error) {
  Abort();
  m_strFileName = streamName ? streamName : "";
  if (!storage || !streamName) return Fail(error, STG_E_INVALIDPOINTER, m_strFileName);
  std::u16string name = vennora::storage::Widen(streamName);
  IStream* s = nullptr;
  SCODE sc = storage->CreateStream(name.c_str(), openFlags, 0, 0, &s);
  if (FAILED(sc)) return Fail(error, sc, m_strFileName);
  m_lpStream = s;
  return TRUE;
}

// The current stream, if there is one, stays attached.
BOOL COleStreamFile::Open(LPCSTR fileName, UINT, CFileException* error) {
  // A stream file is opened on a storage, never by path.
  return Fail(error, STG_E_INVALIDFUNCTION, fileName ? fileName : "");
}

// Makes a single call, without the loop of CFile::Read, so fewer bytes than asked may come back
// before the end. CArchive::Read copes by asking again until it gets 0.
UINT COleStreamFile::Read(void* buf, UINT count) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  ULONG got = 0;
  SCODE sc = m_lpStream->Read(buf, count, &got);
  if (FAILED(sc)) ThrowStatus(sc);
  return got;
}

void COleStreamFile::Write(const void* buf, UINT count) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  ULONG put = 0;
  SCODE sc = m_lpStream->Write(buf, count, &put);
  if (FAILED(sc)) ThrowStatus(sc);
  // A stream may report success and still have taken only part of the data; that counts as a full
  // medium.
  if (put != count) AfxThrowFileException(CFileException::diskFull, STG_E_MEDIUMFULL, m_strFileName);
}

ULONGLONG COleStreamFile::Seek(LONGLONG offset, UINT from) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  LARGE_INTEGER move;
  move.QuadPart = offset;
  ULARGE_INTEGER pos;
  // The origin is passed on unchanged, so the CFile origin values have to match those of
  // IStream::Seek.
  SCODE sc = m_lpStream->Seek(move, from, &pos);
  if (FAILED(sc)) ThrowStatus(sc);
  return pos.QuadPart;
}

ULONGLONG COleStreamFile::GetPosition() const {
  // IStream reports its position only through Seek. A move of 0 changes nothing, which is why the
  // cast is acceptable in a const method.
  return const_cast<COleStreamFile*>(this)->Seek(0, current);
}

ULONGLONG COleStreamFile::GetLength() const {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  STATSTG st;
  // Without STATFLAG_NONAME the stream would allocate a name that has to be freed here.
  SCODE sc = m_lpStream->Stat(&st, STATFLAG_NONAME);
  if (FAILED(sc)) ThrowStatus(sc);
  return st.cbSize.QuadPart;
}

void COleStreamFile::SetLength(ULONGLONG newLength) {
  if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
  ULARGE_INTEGER size;
  size.QuadPart = newLength;
  SCODE sc = m_lpStream->SetSize(size);
  if (FAILED(sc)) ThrowStatus(sc);
}

// Having no stream is not an error here, unlike in Read and Write.
void COleStreamFile::Flush() {
  if (!m_lpStream) return;
  SCODE sc = m_lpStream->Commit(STGC_DEFAULT);
  if (FAILED(sc)) ThrowStatus(sc);
}

// Releases without Commit; a caller that needs the commit, or wants to learn of its failure, calls
// Flush first. Clearing the pointer makes a repeated call harmless.
void COleStreamFile::Close() {
  if (m_lpStream) m_lpStream->Release();
  m_lpStream = nullptr;
}

void COleStreamFile::Abort() { Close(); }
