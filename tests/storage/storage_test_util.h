// Helpers shared by the storage tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/storage/objidl.h"

namespace storage_test {

// Holds one reference and releases it.
template <typename T>
struct Ptr {
  // Public, so its address can go to a call that returns an interface through an out parameter;
  // call reset() before reusing it, or the reference already held is lost.
  T* p = nullptr;
  Ptr() = default;
  Ptr(const Ptr&) = delete;
  Ptr& operator=(const Ptr&) = delete;
  ~Ptr() { reset(); }
  void reset() {
    if (p) p->Release();
    // Cleared so that a second reset(), or the destructor after one, does not release the same
    // reference twice.
    p = nullptr;
  }
};

inline std::u16string W(const std::string& s) { return vennora::storage::Widen(s); }

inline std::string TempDir() {
  const char* env = std::getenv("VENNORA_TEST_TMP");
  std::string dir = env ? env : (std::filesystem::temp_directory_path() / "vennora_storage_tests").string();
  std::filesystem::create_directories(dir);
  return dir;
}

// The same size and seed give the same bytes on every run, so a test can rebuild the expected data
// instead of keeping it. With seed 0, x starts at 1, becomes 1103527590 (0x41C67726), and the
// first byte is bits 16 to 23, 0xC6.
inline std::string Pattern(size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 16);
  }
  return s;
}

inline void WriteStream(IStorage* stg, const std::string& name, const std::string& bytes, DWORD extra = 0) {
  IStream* s = nullptr;
  // ASSERT_EQ leaves only this function, which must therefore return void; the caller runs on
  // after a failed create.
  ASSERT_EQ(stg->CreateStream(W(name).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | extra, 0, 0, &s), S_OK)
      << name;
  ULONG n = 0;
  EXPECT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n), S_OK);
  EXPECT_EQ(n, bytes.size());
  s->Release();
}

// Failures come back as marker text, so a comparison with the expected bytes fails and shows which
// step went wrong.
inline std::string ReadStream(IStorage* stg, const std::string& name) {
  IStream* s = nullptr;
  HRESULT hr = stg->OpenStream(W(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return "<open failed>";
  std::string out;
  char buf[65536];
  for (;;) {
    ULONG n = 0;
    if (FAILED(s->Read(buf, sizeof buf, &n))) {
      out = "<read failed>";
      break;
    }
    // Only a read of zero bytes ends the loop; a short read is appended and reading goes on.
    if (n == 0) break;
    out.append(buf, n);
  }
  s->Release();
  return out;
}

inline std::vector<std::string> List(IStorage* stg) {
  std::vector<std::string> names;
  IEnumSTATSTG* e = nullptr;
  if (FAILED(stg->EnumElements(0, nullptr, 0, &e))) return names;
  STATSTG st;
  ULONG got = 0;
  while (e->Next(1, &st, &got) == S_OK && got == 1) {
    names.push_back(vennora::storage::Narrow(st.pwcsName));
    // The enumerator allocates each name and the caller must free it, here once Narrow has made
    // its copy.
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
  return names;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Needs four bytes from at onward. Bytes 78 56 34 12 give 0x12345678; the uint8_t cast keeps bytes
// of 0x80 and up from sign-extending over the others.
inline uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// The reflected CRC-32 that zlib uses: "123456789" gives 0xCBF43926, an empty string 0.
inline uint32_t Crc32(const std::string& s) {
  static const auto table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

inline std::string ClsidText(const CLSID& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", c.Data1, c.Data2, c.Data3,
                c.Data4[0], c.Data4[1], c.Data4[2], c.Data4[3], c.Data4[4], c.Data4[5], c.Data4[6], c.Data4[7]);
  return buf;
}

// What an outside reader must find in a file the tests wrote; saved beside
// the file as FILE.expect for the olefile and gsf checks.
class Manifest {
 public:
  explicit Manifest(std::string path) : path_(std::move(path)) {}
  void Storage(const std::string& name, const CLSID& clsid) {
    lines_ << "storage\t" << name << "\t" << ClsidText(clsid) << "\n";
  }
  void Stream(const std::string& name, const std::string& bytes) {
    // std::hex stays in force on the stream, so std::dec must follow or the next size would be
    // written in hex.
    lines_ << "stream\t" << name << "\t" << bytes.size() << "\t" << std::hex << Crc32(bytes) << std::dec << "\n";
  }
  void Line(const std::string& text) { lines_ << text << "\n"; }
  // Nothing reaches the disk until this is called; the destructor does not save.
  void Save() { WriteFile(path_ + ".expect", lines_.str()); }

 private:
  std::string path_;
  std::stringstream lines_;
};

}  // namespace storage_test
