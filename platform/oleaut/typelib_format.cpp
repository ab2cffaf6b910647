#include "platform/oleaut/typelib_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace platform::typelib {

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

class Writer {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Guid(const GUID& g) {
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    for (uint8_t b : g.Data4) U8(b);
  }
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    out_ += s;
  }
  std::string& Bytes() { return out_; }

 private:
  std::string out_;
};

// Every read checks the bytes left first; after a failed read the reader
// stays failed and gives zeros.
class Reader {
 public:
  Reader(const unsigned char* p, size_t n) : p_(p), n_(n) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == n_; }
  size_t Left() const { return n_ - pos_; }

  uint8_t U8() {
    if (!Need(1)) return 0;
    return p_[pos_++];
  }
  uint16_t U16() {
    const uint16_t lo = U8();
    const uint16_t hi = U8();
    return static_cast<uint16_t>(lo | (hi << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    const uint32_t hi = U16();
    return lo | (hi << 16);
  }
  GUID Guid() {
    GUID g{};
    g.Data1 = U32();
    g.Data2 = U16();
    g.Data3 = U16();
    for (uint8_t& b : g.Data4) b = U8();
    return g;
  }
  std::string Text() {
    const uint32_t len = U32();
    if (!Need(len)) return {};
    std::string s(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return s;
  }
  void Fail() { ok_ = false; }

 private:
  bool Need(size_t k) {
    if (!ok_ || k > n_ - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const unsigned char* p_;
  size_t n_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Smallest encoded sizes, used to refuse counts the remaining bytes cannot hold
// before anything is reserved for them.
constexpr size_t kMinTypeSize = 1 + 16 + 2 + 4 + 4 + 2 + 2;
constexpr size_t kMinConstantSize = 4 + 2 + 4 + 4 + 4;

}  // namespace

uint32_t Crc32(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string Write(const Library& library) {
  Writer body;
  body.Guid(library.guid);
  body.U16(library.majorVersion);
  body.U16(library.minorVersion);
  body.U32(library.lcid);
  body.U16(library.flags);
  body.Text(library.name);
  body.Text(library.doc);
  body.U32(static_cast<uint32_t>(library.types.size()));
  for (const Type& t : library.types) {
    body.U8(static_cast<uint8_t>(t.kind));
    body.Guid(t.guid);
    body.U16(t.flags);
    body.Text(t.name);
    body.Text(t.doc);
    body.U16(static_cast<uint16_t>(t.constants.size()));
    body.U16(0);
    for (const Constant& c : t.constants) {
      body.U32(static_cast<uint32_t>(c.memid));
      body.U16(VT_I4);
      body.U32(static_cast<uint32_t>(c.value));
      body.Text(c.name);
      body.Text(c.doc);
    }
  }
  Writer file;
  for (char ch : kMagic) file.U8(static_cast<uint8_t>(ch));
  file.U16(kFormatMajor);
  file.U16(kFormatMinor);
  file.U32(static_cast<uint32_t>(body.Bytes().size()));
  file.U32(Crc32(body.Bytes().data(), body.Bytes().size()));
  return file.Bytes() + body.Bytes();
}

HRESULT Read(const void* data, size_t size, Library& library) {
  library = Library{};
  if (data == nullptr || size < kHeaderSize) return TYPE_E_INVDATAREAD;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return TYPE_E_INVDATAREAD;
  Reader header(bytes + sizeof kMagic, kHeaderSize - sizeof kMagic);
  const uint16_t major = header.U16();
  header.U16();  // minor version: informational
  const uint32_t bodySize = header.U32();
  const uint32_t crc = header.U32();
  if (major != kFormatMajor) return TYPE_E_UNSUPFORMAT;
  if (bodySize != size - kHeaderSize) return TYPE_E_INVDATAREAD;
  const unsigned char* body = bytes + kHeaderSize;
  if (Crc32(body, bodySize) != crc) return TYPE_E_INVDATAREAD;

  Reader r(body, bodySize);
  Library lib;
  lib.guid = r.Guid();
  lib.majorVersion = r.U16();
  lib.minorVersion = r.U16();
  lib.lcid = r.U32();
  lib.flags = r.U16();
  lib.name = r.Text();
  lib.doc = r.Text();
  const uint32_t typeCount = r.U32();
  if (!r.ok() || typeCount > r.Left() / kMinTypeSize) return TYPE_E_INVDATAREAD;
  lib.types.reserve(typeCount);
  for (uint32_t i = 0; i < typeCount && r.ok(); ++i) {
    Type t;
    const uint8_t kind = r.U8();
    if (kind >= TKIND_MAX) r.Fail();
    t.kind = static_cast<TYPEKIND>(kind);
    t.guid = r.Guid();
    t.flags = r.U16();
    t.name = r.Text();
    t.doc = r.Text();
    const uint16_t constantCount = r.U16();
    const uint16_t functionCount = r.U16();
    if (functionCount != 0 || t.name.empty()) r.Fail();
    if (!r.ok() || constantCount > r.Left() / kMinConstantSize) return TYPE_E_INVDATAREAD;
    t.constants.reserve(constantCount);
    for (uint16_t k = 0; k < constantCount && r.ok(); ++k) {
      Constant c;
      c.memid = static_cast<MEMBERID>(r.U32());
      if (r.U16() != VT_I4) r.Fail();
      c.value = static_cast<int32_t>(r.U32());
      c.name = r.Text();
      c.doc = r.Text();
      if (c.name.empty() || c.memid == MEMBERID_NIL) r.Fail();
      t.constants.push_back(std::move(c));
    }
    // Members are named by their ids: each id stands for one constant.
    std::vector<MEMBERID> ids;
    ids.reserve(t.constants.size());
    for (const Constant& c : t.constants) ids.push_back(c.memid);
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) r.Fail();
    lib.types.push_back(std::move(t));
  }
  if (!r.ok() || !r.AtEnd() || lib.name.empty()) return TYPE_E_INVDATAREAD;
  library = std::move(lib);
  return S_OK;
}

}  // namespace platform::typelib
