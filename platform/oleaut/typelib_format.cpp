/*
 * Turns a Library into the bytes of a type library file and back, with a CRC-32 over the body.
 * Write builds the body first, because the header in front of it holds its size and checksum. Read
 * checks the header and checksum before it parses, then takes the fields in the order Write puts
 * them, so the two must change together. The Reader stays failed after a first error, which lets
 * Read test ok() after a group of fields rather than after each. The caller's Library is filled
 * only when the whole body has passed.
 */
#include "platform/oleaut/typelib_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace platform::typelib {

namespace {

// Entry i is the result of shifting the byte i through eight steps, low bit first. For i = 0x80,
// seven plain shifts leave 1 and the eighth step gives 0xEDB88320.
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

// Appends integers low byte first whatever the machine's byte order: U32(0x01020304) gives 04 03
// 02 01.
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
  // A 32-bit byte count, then the bytes without a terminator. An empty string takes 4 bytes, which
  // the minimum sizes below count on.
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
    // Two statements rather than one expression, since C++ leaves the order of two calls joined by
    // an operator like | open, and the low byte has to be read first.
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
    // Tested before the string is built, so a damaged length can't cause a large allocation.
    if (!Need(len)) return {};
    std::string s(reinterpret_cast<const char*>(p_ + pos_), len);
    pos_ += len;
    return s;
  }
  void Fail() { ok_ = false; }

 private:
  bool Need(size_t k) {
    // Compared by subtraction because pos_ + k could wrap for a large k. pos_ never exceeds n_, so
    // n_ - pos_ can't.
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
// Each string counts with just its 4-byte length, which makes 18. With 100 bytes left, Read
// accepts at most 100 / 18 = 5 constants.
constexpr size_t kMinConstantSize = 4 + 2 + 4 + 4 + 4;
constexpr size_t kMinFunctionSize = 4 + 2 + 2 + 2 + 2 + 4 + 4;
constexpr size_t kMinParameterSize = 2 + 2 + 4;
constexpr size_t kMinImplementedSize = 2 + 4;

bool KnownInvokeKind(uint16_t k) {
  return k == INVOKE_FUNC || k == INVOKE_PROPERTYGET || k == INVOKE_PROPERTYPUT || k == INVOKE_PROPERTYPUTREF;
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// One function per member id and invoke kind, one name per member id (and
// one member id per name, without regard to case).
bool FunctionsConsistent(const std::vector<Function>& functions) {
  struct Seen {
    const std::string* name;
    // The invoke kinds seen for one id, gathered as bits; this works because their values are 1,
    // 2, 4 and 8.
    unsigned kinds;
  };
  std::map<MEMBERID, Seen> byId;
  std::map<std::string, MEMBERID> byName;
  for (const Function& f : functions) {
    auto [it, fresh] = byId.try_emplace(f.memid, Seen{&f.name, 0u});
    // Exact comparison, so the accessors of one property can't be spelled Value and value.
    if (!fresh && *it->second.name != f.name) return false;
    // A get (2) and a put (4) under one id make 6; a second get finds 6 & 2 set and is refused.
    if ((it->second.kinds & f.invkind) != 0) return false;
    it->second.kinds |= f.invkind;
    auto [named, newName] = byName.try_emplace(LowerAscii(f.name), f.memid);
    // Refuses Value with id 1 beside VALUE with id 2, which a lookup without regard to case
    // couldn't tell apart.
    if (!newName && named->second != f.memid) return false;
  }
  return true;
}

}  // namespace

// Starts from all ones and inverts at the end, the CRC-32 known from zlib. For size 0 nothing is
// read and the result is 0.
uint32_t Crc32(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Doesn't check the library: one that breaks the reader's rules, say with an empty type name,
// still gives bytes, which Read then refuses.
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
    body.U16(static_cast<uint16_t>(t.functions.size()));
    for (const Constant& c : t.constants) {
      body.U32(static_cast<uint32_t>(c.memid));
      body.U16(VT_I4);
      body.U32(static_cast<uint32_t>(c.value));
      body.Text(c.name);
      body.Text(c.doc);
    }
    for (const Function& f : t.functions) {
      body.U32(static_cast<uint32_t>(f.memid));
      body.U16(static_cast<uint16_t>(f.invkind));
      body.U16(f.result);
      body.U16(static_cast<uint16_t>(f.params.size()));
      body.U16(f.optional);
      body.Text(f.name);
      body.Text(f.doc);
      for (const Parameter& p : f.params) {
        body.U16(p.vt);
        body.U16(p.flags);
        body.Text(p.name);
      }
    }
    // Other kinds get no count at all, not even a zero; Read makes the same test before it looks
    // for the field.
    if (t.kind == TKIND_COCLASS) {
      body.U16(static_cast<uint16_t>(t.implemented.size()));
      for (const Implemented& i : t.implemented) {
        body.U16(i.flags);
        body.Text(i.name);
      }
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
  // Cleared first, so after a failure the caller holds an empty Library and not its old contents.
  library = Library{};
  if (data == nullptr || size < kHeaderSize) return TYPE_E_INVDATAREAD;
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return TYPE_E_INVDATAREAD;
  Reader header(bytes + sizeof kMagic, kHeaderSize - sizeof kMagic);
  const uint16_t major = header.U16();
  header.U16();  // minor version: informational
  const uint32_t bodySize = header.U32();
  const uint32_t crc = header.U32();
  // Tested ahead of size and checksum, so a file of another major version is reported as
  // unsupported and not as damaged.
  if (major != kFormatMajor) return TYPE_E_UNSUPFORMAT;
  // size is at least kHeaderSize by now, so the subtraction can't wrap. Requiring equality refuses
  // cut files and files with bytes added.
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
  // kMinTypeSize is 31, so 100 bytes left allow at most 3 types. The test has to come before the
  // reserve, which would otherwise trust a damaged count.
  if (!r.ok() || typeCount > r.Left() / kMinTypeSize) return TYPE_E_INVDATAREAD;
  lib.types.reserve(typeCount);
  for (uint32_t i = 0; i < typeCount && r.ok(); ++i) {
    Type t;
    const uint8_t kind = r.U8();
    // Only marks the failure; the fields that follow read as zeros until the ok() test ahead of
    // the constants returns.
    if (kind >= TKIND_MAX) r.Fail();
    t.kind = static_cast<TYPEKIND>(kind);
    t.guid = r.Guid();
    t.flags = r.U16();
    t.name = r.Text();
    t.doc = r.Text();
    const uint16_t constantCount = r.U16();
    const uint16_t functionCount = r.U16();
    if ((functionCount != 0 && t.kind != TKIND_DISPATCH) || t.name.empty()) r.Fail();
    if (!r.ok() || constantCount > r.Left() / kMinConstantSize) return TYPE_E_INVDATAREAD;
    t.constants.reserve(constantCount);
    for (uint16_t k = 0; k < constantCount && r.ok(); ++k) {
      Constant c;
      c.memid = static_cast<MEMBERID>(r.U32());
      if (r.U16() != VT_I4) r.Fail();
      c.value = static_cast<int32_t>(r.U32());
      c.name = r.Text();
      c.doc = r.Text();
      // The lookups use MEMBERID_NIL for the type itself, so no member may carry it.
      if (c.name.empty() || c.memid == MEMBERID_NIL) r.Fail();
      t.constants.push_back(std::move(c));
    }
    // Members are named by their ids: each id stands for one constant.
    std::vector<MEMBERID> ids;
    ids.reserve(t.constants.size());
    for (const Constant& c : t.constants) ids.push_back(c.memid);
    // Sorting a copy brings equal ids together while t.constants keeps the file's order, which the
    // indices of GetVarDesc follow.
    std::sort(ids.begin(), ids.end());
    if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) r.Fail();
    if (!r.ok() || functionCount > r.Left() / kMinFunctionSize) return TYPE_E_INVDATAREAD;
    t.functions.reserve(functionCount);
    for (uint16_t k = 0; k < functionCount && r.ok(); ++k) {
      Function f;
      f.memid = static_cast<MEMBERID>(r.U32());
      const uint16_t invkind = r.U16();
      f.result = r.U16();
      const uint16_t paramCount = r.U16();
      f.optional = r.U16();
      f.name = r.Text();
      f.doc = r.Text();
      if (!KnownInvokeKind(invkind) || f.name.empty() || f.memid == MEMBERID_NIL || f.optional > paramCount) r.Fail();
      f.invkind = static_cast<INVOKEKIND>(invkind);
      if (!r.ok() || paramCount > r.Left() / kMinParameterSize) return TYPE_E_INVDATAREAD;
      f.params.reserve(paramCount);
      for (uint16_t a = 0; a < paramCount && r.ok(); ++a) {
        Parameter p;
        p.vt = r.U16();
        p.flags = r.U16();
        p.name = r.Text();
        if (p.name.empty()) r.Fail();
        f.params.push_back(std::move(p));
      }
      t.functions.push_back(std::move(f));
    }
    if (!FunctionsConsistent(t.functions)) r.Fail();
    if (t.kind == TKIND_COCLASS && r.ok()) {
      const uint16_t count = r.U16();
      if (!r.ok() || count > r.Left() / kMinImplementedSize) return TYPE_E_INVDATAREAD;
      t.implemented.reserve(count);
      for (uint16_t k = 0; k < count && r.ok(); ++k) {
        Implemented i;
        i.flags = r.U16();
        i.name = r.Text();
        t.implemented.push_back(std::move(i));
      }
    }
    lib.types.push_back(std::move(t));
  }
  // Picks up failures that only ended the loops, and refuses bytes left over after the last type
  // even though the checksum matched.
  if (!r.ok() || !r.AtEnd() || lib.name.empty()) return TYPE_E_INVDATAREAD;
  // A coclass names dispatch interfaces of this library.
  for (const Type& t : lib.types) {
    // Done after all types are read, so a coclass may come before its interfaces.
    // GetRefTypeOfImplType later resolves these names with the same exact comparison.
    for (const Implemented& i : t.implemented) {
      const auto it = std::find_if(lib.types.begin(), lib.types.end(),
                                   [&](const Type& u) { return u.kind == TKIND_DISPATCH && u.name == i.name; });
      if (it == lib.types.end()) return TYPE_E_INVDATAREAD;
    }
  }
  library = std::move(lib);
  return S_OK;
}

}  // namespace platform::typelib
