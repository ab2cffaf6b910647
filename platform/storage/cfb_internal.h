// Inside the compound-file implementation: the in-memory tree of storages and
// streams, the reader of the MS-CFB format and its writer. Only the files of
// platform/storage include this header.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/storage/objidl.h"

namespace vennora::storage::detail {

// Sector numbers with a special meaning.
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMiniStreamCutoff = 4096;
constexpr size_t kMaxNameChars = 31;
// Storages nest at most this deep; deeper nesting in a file is taken as damage.
constexpr int kMaxNesting = 256;

// Orders element names as the format does: shorter names first, then by the
// upper-case form of each UTF-16 unit. Names equal under this order are the
// same element.
struct NameLess {
  bool operator()(const std::u16string& a, const std::u16string& b) const;
};
char16_t UpperUnit(char16_t c);

// The bytes of a compound file as read: a file descriptor or a memory copy.
struct Source {
  int fd = -1;
  std::vector<uint8_t> mem;
  uint64_t size = 0;
  ~Source();
  // Reads exactly n bytes at off; false when they are not all there.
  bool ReadAt(uint64_t off, void* buf, size_t n) const;
};

struct Run {
  uint64_t off;
  uint64_t len;
};

// A compound file as read: its geometry and allocation tables. Stream bytes
// stay in the file until a stream is read.
struct Image {
  std::shared_ptr<Source> src;
  uint32_t sectorShift = 9;
  uint32_t sectorSize = 512;
  uint32_t miniCutoff = kMiniStreamCutoff;
  std::vector<uint32_t> fat;
  std::vector<uint32_t> minifat;
  uint32_t miniStart = kEndOfChain;
  uint64_t miniSize = 0;
  bool miniResolved = false;
  HRESULT miniStatus = S_OK;
  std::vector<uint32_t> miniSectors;  // the mini stream's sectors in the file
  // Marks of the chain walk in progress, to find chains that loop.
  std::vector<uint32_t> fatMark, miniMark;
  uint32_t walk = 0;

  uint64_t SectorOffset(uint32_t s) const { return (static_cast<uint64_t>(s) + 1) << sectorShift; }
  // Follows a chain of the FAT until `need` sectors are found.
  HRESULT Chain(uint32_t start, uint64_t need, std::vector<uint32_t>& out);
  // The file ranges that hold a stream's bytes.
  HRESULT StreamRuns(uint32_t start, uint64_t size, bool mini, std::vector<Run>& runs);
};

// The bytes of one stream, in memory or still in the file it was read from.
// Shared between the copies of a tree (transactions) and copied before the
// first change.
struct StreamData {
  std::vector<uint8_t> bytes;
  std::shared_ptr<Image> image;
  uint32_t start = kEndOfChain;
  bool mini = false;
  uint64_t fileSize = 0;
  bool resolved = false;
  std::vector<Run> runs;

  bool InFile() const { return image != nullptr; }
  uint64_t Size() const { return InFile() ? fileSize : bytes.size(); }
  HRESULT Resolve();
  HRESULT ReadAt(uint64_t pos, void* buf, size_t n);
};

struct Node {
  std::u16string name;
  bool isStorage = false;
  CLSID clsid{};
  DWORD stateBits = 0;
  FILETIME ctime{};
  FILETIME mtime{};
  std::map<std::u16string, std::shared_ptr<Node>, NameLess> kids;
  std::shared_ptr<StreamData> data;
  int opens = 0;  // live storage or stream objects opened on this element
};

std::shared_ptr<Node> CloneTree(const Node& n);
// Makes dst hold a copy of src's content (class, bits, times, elements, bytes);
// dst keeps its name and its open count.
void AssignTree(Node& dst, const Node& src);

// Reads the directory of a compound file.
HRESULT ReadCompoundFile(std::shared_ptr<Source> src, std::shared_ptr<Node>& root);
// Writes the whole tree as a version-3 compound file to fd.
HRESULT WriteCompoundFile(const Node& root, int fd);

FILETIME FileTimeNow();

}  // namespace vennora::storage::detail
