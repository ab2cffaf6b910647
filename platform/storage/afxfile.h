// The class library's files: CFile over a plain file and COleStreamFile over
// a storage stream. Failures throw CFileException (platform/core/afxexcept.h).
#pragma once

#include <string>

#include "platform/core/afxexcept.h"
#include "platform/core/windef.h"
#include "platform/storage/objidl.h"

class CFile {
 public:
  // The open flags share their values with the STGM_ access and share modes.
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
  static constexpr int hFileNull = -1;

  CFile() = default;
  // Opens the file or throws CFileException.
  CFile(LPCSTR fileName, UINT openFlags);
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  virtual BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr);
  virtual UINT Read(void* buf, UINT count);
  virtual void Write(const void* buf, UINT count);
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG newLength);
  virtual void Flush();
  virtual void Close();
  // Closes without throwing.
  virtual void Abort();

  const std::string& GetFilePath() const { return m_strFileName; }
  std::string GetFileName() const;

  static void Remove(LPCSTR fileName);
  static void Rename(LPCSTR oldName, LPCSTR newName);

  int m_hFile = hFileNull;

 protected:
  [[noreturn]] void ThrowErrno(int err) const;
  std::string m_strFileName;
};

class COleStreamFile : public CFile {
 public:
  explicit COleStreamFile(IStream* stream = nullptr);
  ~COleStreamFile() override;

  // Takes over a reference the caller already holds.
  void Attach(IStream* stream);
  // Gives the stream back without releasing it.
  IStream* Detach();
  IStream* GetStream() const { return m_lpStream; }

  // Open or create a stream of a storage; on failure fill `error` (cause from
  // the storage status, m_lOsError the status itself) and return FALSE.
  BOOL OpenStream(IStorage* storage, LPCSTR streamName, DWORD openFlags = modeReadWrite | shareExclusive,
                  CFileException* error = nullptr);
  BOOL CreateStream(IStorage* storage, LPCSTR streamName,
                    DWORD openFlags = modeReadWrite | shareExclusive | modeCreate, CFileException* error = nullptr);

  BOOL Open(LPCSTR fileName, UINT openFlags, CFileException* error = nullptr) override;
  UINT Read(void* buf, UINT count) override;
  void Write(const void* buf, UINT count) override;
  ULONGLONG Seek(LONGLONG offset, UINT from) override;
  ULONGLONG GetPosition() const override;
  ULONGLONG GetLength() const override;
  void SetLength(ULONGLONG newLength) override;
  void Flush() override;
  void Close() override;
  void Abort() override;

  // The CFileException cause that matches a storage status.
  static int StatusToCause(SCODE sc);

  IStream* m_lpStream = nullptr;

 private:
  [[noreturn]] void ThrowStatus(SCODE sc) const;
};
