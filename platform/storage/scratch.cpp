// Large written streams in a scratch file, and copies between files.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/winbase.h"
#include "platform/storage/cfb_internal.h"

namespace vennora::storage::detail {

namespace {

// Stores stream contents in extents of a scratch file that several streams can share, and copies
// byte ranges between files. Reserve takes space at the end of the scratch file, and ForPieces
// then maps a stream position to file offsets, so space must be reserved before anything is
// written. WriteScratch and ResizeScratch follow that order and raise scratchSize only after the
// bytes are down. CopyTo copies file to file where the source has ranges, and otherwise goes
// through memory. The low-level loops resume after partial or interrupted calls and leave errno
// for WriteErrorOf.
bool PwriteAll(int fd, const void* buf, size_t n, uint64_t off) {
  auto* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(off));
    if (w < 0 && errno == EINTR) continue;
    if (w == 0) errno = ENOSPC;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
    off += static_cast<uint64_t>(w);
  }
  return true;
}

// Reaching end of file before n bytes counts as failure, and the buffer may then be partly filled.
bool PreadAll(int fd, void* buf, size_t n, uint64_t off) {
  auto* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += static_cast<uint64_t>(r);
  }
  return true;
}

// Copies n bytes from inFd at inOff to outFd (at *outOff, or at its current
// position when outOff is null).
bool CopyRange(int inFd, uint64_t inOff, int outFd, uint64_t* outOff, uint64_t n) {
  bool kernel = true;
  while (n > 0 && kernel) {
    loff_t in = static_cast<loff_t>(inOff);
    loff_t out = outOff ? static_cast<loff_t>(*outOff) : 0;
    // Offsets and n advance after each success, so when the kernel refuses or copies nothing, the
    // loop below carries on from the exact byte reached. One call is capped at 1 GiB.
    ssize_t c = ::copy_file_range(inFd, &in, outFd, outOff ? &out : nullptr, std::min<uint64_t>(n, 1u << 30), 0);
    if (c < 0 && errno == EINTR) continue;
    if (c <= 0) {
      kernel = false;
      break;
    }
    inOff += static_cast<uint64_t>(c);
    if (outOff) *outOff += static_cast<uint64_t>(c);
    n -= static_cast<uint64_t>(c);
  }
  if (n == 0) return true;
  // Through user space where the kernel cannot copy between these files.
  std::vector<uint8_t> buf(static_cast<size_t>(std::min<uint64_t>(n, 1u << 20)));
  while (n > 0) {
    size_t k = static_cast<size_t>(std::min<uint64_t>(n, buf.size()));
    if (!PreadAll(inFd, buf.data(), k, inOff)) return false;
    if (outOff) {
      if (!PwriteAll(outFd, buf.data(), k, *outOff)) return false;
      *outOff += k;
    } else {
      for (size_t done = 0; done < k;) {
        ssize_t w = ::write(outFd, buf.data() + done, k - done);
        if (w < 0 && errno == EINTR) continue;
        // A zero-byte write does not set errno, so it is set here for callers that turn it into a
        // status.
        if (w == 0) errno = ENOSPC;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
      }
    }
    inOff += k;
    n -= k;
  }
  return true;
}

}  // namespace

ScratchFile::~ScratchFile() {
  if (fd >= 0) ::close(fd);
}

// Tries an O_TMPFILE in dir, then OpenUnnamedFile in dir, then OpenUnnamedFile without a folder;
// null means all of them failed. Only the first way sets adoptable.
std::shared_ptr<ScratchFile> ScratchFile::Create(const std::string& dir) {
  auto f = std::make_shared<ScratchFile>();
#ifdef O_TMPFILE
  if (!dir.empty()) {
    f->fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    f->adoptable = f->fd >= 0;
  }
#endif
  if (f->fd < 0 && !dir.empty()) f->fd = platform::OpenUnnamedFile(dir);
  if (f->fd < 0) f->fd = platform::OpenUnnamedFile();
  if (f->fd < 0) return nullptr;
  return f;
}

// Appends at outFd's current position, in range order. With len 700 and two runs of 512, it copies
// 512 and then 188; runs that total less than len give false.
bool CopyFileRanges(int inFd, const std::vector<Run>& ranges, uint64_t len, int outFd) {
  for (const Run& r : ranges) {
    if (len == 0) break;
    uint64_t n = std::min(len, r.len);
    if (!CopyRange(inFd, r.off, outFd, nullptr, n)) return false;
    len -= n;
  }
  return len == 0;
}

StreamData::~StreamData() {
  if (!scratch || scratch->sealed) return;
  // Give the scratch space back.
  for (const Run& r : extents)
    ::fallocate(scratch->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(r.off),
                static_cast<off_t>(r.len));
}

// S_FALSE means there are no file ranges to use and the caller must read the bytes another way. On
// S_OK, ranges points into this object and fd is still owned by its file, so neither may outlive
// them.
HRESULT StreamData::FileRanges(int& fd, const std::vector<Run>*& ranges) {
  if (InScratch()) {
    fd = scratch->fd;
    ranges = &extents;
    return S_OK;
  }
  if (!InFile() || image->src->fd < 0) return S_FALSE;
  if (image->src->Changed()) return STG_E_SHAREVIOLATION;
  HRESULT hr = Resolve();
  if (FAILED(hr)) return hr;
  fd = image->src->fd;
  ranges = &runs;
  return S_OK;
}

namespace {

// Grows a scratch stream's extents to hold at least `size` bytes; the new
// space joins the last extent when it ends where the scratch file does.
void Reserve(StreamData& d, uint64_t size) {
  uint64_t cap = 0;
  for (const Run& r : d.extents) cap += r.len;
  if (size <= cap) return;
  // Grows by at least the present capacity, so repeated appends do not add an extent each time,
  // then rounds up to 64 KiB. With 65536 reserved and 70000 needed, grow is 65536 and the total
  // 131072.
  uint64_t grow = std::max(size - cap, cap);
  grow = (grow + 0xFFFF) & ~uint64_t{0xFFFF};
  if (!d.extents.empty() && d.extents.back().off + d.extents.back().len == d.scratch->end)
    d.extents.back().len += grow;
  else
    d.extents.push_back(Run{d.scratch->end, grow});
  d.scratch->end += grow;
}

// Applies fn(fileOffset, bufferOffset, length) to the pieces of [pos, pos+n).
template <typename Fn>
bool ForPieces(const std::vector<Run>& extents, uint64_t pos, size_t n, Fn fn) {
  // base is the stream position where the current extent begins. With extents at 0 and 131072,
  // each 65536 long, pos 65000 and n 1000 give 536 bytes at file offset 65000, then 464 at 131072
  // from buffer offset 536. Extents that end too early give false.
  uint64_t base = 0;
  size_t done = 0;
  for (const Run& r : extents) {
    if (done == n) break;
    if (pos < base + r.len) {
      uint64_t within = pos - base;
      size_t take = static_cast<size_t>(std::min<uint64_t>(n - done, r.len - within));
      if (!fn(r.off + within, done, take)) return false;
      done += take;
      pos += take;
    }
    base += r.len;
  }
  return done == n;
}

HRESULT ZeroScratch(StreamData& d, uint64_t from, uint64_t to) {
  static const uint8_t zeros[65536] = {};
  while (from < to) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(to - from, sizeof zeros));
    if (!ForPieces(d.extents, from, n,
                   [&](uint64_t off, size_t, size_t len) { return PwriteAll(d.scratch->fd, zeros, len, off); }))
      return WriteErrorOf(errno);
    from += n;
  }
  return S_OK;
}

}  // namespace

HRESULT StreamData::WriteScratch(uint64_t pos, const void* buf, size_t n) {
  Reserve(*this, pos + n);
  // Bytes past scratchSize may be left over from before a shrink, so the gap has to be zeroed.
  // With size 10 and a write at 50, bytes 10 to 49 are cleared first.
  if (pos > scratchSize) {
    HRESULT hr = ZeroScratch(*this, scratchSize, pos);
    if (FAILED(hr)) return hr;
  }
  auto* p = static_cast<const uint8_t*>(buf);
  if (!ForPieces(extents, pos, n,
                 [&](uint64_t off, size_t at, size_t len) { return PwriteAll(scratch->fd, p + at, len, off); }))
    return WriteErrorOf(errno);
  scratchSize = std::max<uint64_t>(scratchSize, pos + n);
  return S_OK;
}

HRESULT StreamData::ResizeScratch(uint64_t size) {
  if (size > scratchSize) {
    Reserve(*this, size);
    HRESULT hr = ZeroScratch(*this, scratchSize, size);
    if (FAILED(hr)) return hr;
  }
  // Shrinking changes only this number; the extents stay reserved for later growth.
  scratchSize = size;
  return S_OK;
}

HRESULT StreamData::MoveToScratch(std::shared_ptr<ScratchFile> file) {
  scratch = std::move(file);
  extents.clear();
  scratchSize = 0;
  // bytes is released only after this write succeeds, so on failure the stream still has its
  // contents in memory.
  HRESULT hr = WriteScratch(0, bytes.data(), bytes.size());
  if (FAILED(hr)) {
    scratch.reset();
    extents.clear();
    return hr;
  }
  // Swapping with an empty vector frees the memory, whereas clear() would keep the capacity.
  std::vector<uint8_t>().swap(bytes);
  return S_OK;
}

HRESULT StreamData::CopyTo(StreamData& out, const std::shared_ptr<ScratchFile>& file) {
  const uint64_t size = Size();
  int fd = -1;
  const std::vector<Run>* ranges = nullptr;
  // Small streams, and calls without a scratch file, take the memory path. An error from
  // FileRanges ends the copy; only S_FALSE falls through to reading.
  HRESULT where = (file && size >= kScratchThreshold) ? FileRanges(fd, ranges) : S_FALSE;
  if (FAILED(where)) return where;
  if (where == S_OK) {
    out.scratch = file;
    Reserve(out, size);
    uint64_t left = size;
    // Copy range by range into the new extents.
    uint64_t dst = 0;
    for (const Run& r : *ranges) {
      if (left == 0) break;
      uint64_t n = std::min(left, r.len);
      bool ok = ForPieces(out.extents, dst, static_cast<size_t>(n), [&](uint64_t off, size_t at, size_t len) {
        // CopyRange advances the offset it is given, so it gets a local copy. The pieces follow
        // the new extents, and at is the distance into the source range r.
        uint64_t o = off;
        return CopyRange(fd, r.off + at, file->fd, &o, len);
      });
      if (!ok) return WriteErrorOf(errno);
      dst += n;
      left -= n;
    }
    out.scratchSize = size;
    return S_OK;
  }
  try {
    out.bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  HRESULT hr = CheckSource();
  if (SUCCEEDED(hr)) hr = ReadAt(0, out.bytes.data(), out.bytes.size());
  if (FAILED(hr)) return hr;
  // A large source without file ranges has been read whole into memory by now and still ends up in
  // the scratch file.
  if (file && size >= kScratchThreshold) return out.MoveToScratch(file);
  return S_OK;
}

// The range is checked against the extents, not against scratchSize, so the caller must keep it
// within the stream's size.
bool ReadScratch(const StreamData& d, uint64_t pos, void* buf, size_t n) {
  auto* p = static_cast<uint8_t*>(buf);
  return ForPieces(d.extents, pos, n,
                   [&](uint64_t off, size_t at, size_t len) { return PreadAll(d.scratch->fd, p + at, len, off); });
}

}  // namespace vennora::storage::detail
