// A CFile over bytes in memory, for archive tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/storage/afxfile.h"

// Keeps a file's content in a byte vector with one position shared by reading, writing and
// seeking. Writing past the end grows the vector: 4 bytes at position 2 of a 3-byte file leave 6.
// Seek treats any origin other than begin and current as the end, so -4 from there in 10 bytes
// gives 6.
class MemFile : public CFile {
 public:
  MemFile() = default;
  explicit MemFile(std::vector<BYTE> bytes) : data(std::move(bytes)) {}
  UINT Read(void* buf, UINT count) override {
    UINT n = static_cast<UINT>(std::min<size_t>(count, data.size() - pos));
    std::memcpy(buf, data.data() + pos, n);
    pos += n;
    return n;
  }
  void Write(const void* buf, UINT count) override {
    if (pos + count > data.size()) data.resize(pos + count);
    std::memcpy(data.data() + pos, buf, count);
    pos += count;
  }
  ULONGLONG Seek(LONGLONG offset, UINT from) override {
    pos = static_cast<size_t>((from == begin ? 0 : from == current ? pos : data.size()) + offset);
    return pos;
  }
  ULONGLONG GetPosition() const override { return pos; }
  ULONGLONG GetLength() const override { return data.size(); }
  void Flush() override {}
  void Close() override {}
  void Abort() override {}

  std::vector<BYTE> data;
  size_t pos = 0;
};
