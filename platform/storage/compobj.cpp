// The "\001CompObj" stream: class id, user-type name and clipboard format of
// a storage, in ANSI and then in UTF-16.
#include <cstring>
#include <vector>

#include "platform/storage/objidl.h"

namespace {

// Writes and reads the stream as one flat byte buffer of little-endian fields. Write takes the
// class id from the storage, assembles the whole buffer in memory through Put32, PutAnsi and
// PutWide, and only then creates the stream. Read loads the stream, skips the fixed header and
// parses the ANSI part alone, so the text it returns is what Narrow made of the user type. The
// four public functions turn null strings into empty ones and convert between UTF-8 and UTF-16
// around these two.
const char16_t kCompObj[] = u"\001CompObj";
constexpr DWORD kUnicodeMarker = 0x71B239F4;

void Put32(std::vector<uint8_t>& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The length prefix counts the terminator: "abc" gives 4, then three letters and a zero byte. An
// empty string is a bare zero length with no terminator.
void PutAnsi(std::vector<uint8_t>& b, const std::string& s) {
  if (s.empty()) {
    Put32(b, 0);
    return;
  }
  Put32(b, static_cast<DWORD>(s.size() + 1));
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}
void PutWide(std::vector<uint8_t>& b, const std::u16string& s) {
  if (s.empty()) {
    Put32(b, 0);
    return;
  }
  // The prefix counts UTF-16 units including the terminator, not bytes: "AB" gives 3, followed by
  // six bytes.
  Put32(b, static_cast<DWORD>(s.size() + 1));
  for (char16_t c : s) {
    b.push_back(static_cast<uint8_t>(c));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  b.push_back(0);
  b.push_back(0);
}

HRESULT Write(IStorage* stg, CLIPFORMAT cf, const std::string& formatName, const std::u16string& userType) {
  if (!stg) return E_INVALIDARG;
  CLSID clsid{};
  // A failure here returns before CreateStream, so a stream already in the storage stays as it
  // was.
  HRESULT hr = ReadClassStg(stg, &clsid);
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> b;
  Put32(b, 0xFFFE0001);
  Put32(b, 0x00000A03);
  Put32(b, 0xFFFFFFFF);
  // The first three class id fields go out low byte first whatever the host's byte order; Data4 is
  // already a byte array and is copied as it stands.
  Put32(b, clsid.Data1);
  b.push_back(static_cast<uint8_t>(clsid.Data2));
  b.push_back(static_cast<uint8_t>(clsid.Data2 >> 8));
  b.push_back(static_cast<uint8_t>(clsid.Data3));
  b.push_back(static_cast<uint8_t>(clsid.Data3 >> 8));
  b.insert(b.end(), clsid.Data4, clsid.Data4 + 8);
  PutAnsi(b, vennora::storage::Narrow(userType));
  if (!formatName.empty()) {
    PutAnsi(b, formatName);
  } else if (cf != 0) {
    // This value stands where a name's length would be and tells Read that a numeric format
    // follows instead of text.
    Put32(b, 0xFFFFFFFE);
    Put32(b, cf);
  } else {
    Put32(b, 0);
  }
  Put32(b, 0);  // no program id
  Put32(b, kUnicodeMarker);
  PutWide(b, userType);
  if (!formatName.empty()) {
    PutWide(b, vennora::storage::Widen(formatName));
  } else if (cf != 0) {
    Put32(b, 0xFFFFFFFE);
    Put32(b, cf);
  } else {
    Put32(b, 0);
  }
  Put32(b, 0);
  IStream* s = nullptr;
  hr = stg->CreateStream(kCompObj, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  if (FAILED(hr)) return hr;
  ULONG n = 0;
  hr = s->Write(b.data(), static_cast<ULONG>(b.size()), &n);
  s->Release();
  return hr;
}

// Reads the stream's user type and clipboard format (ANSI part).
HRESULT Read(IStorage* stg, CLIPFORMAT& cf, std::string& formatName, std::string& userType) {
  if (!stg) return E_INVALIDARG;
  IStream* s = nullptr;
  HRESULT hr = stg->OpenStream(kCompObj, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return hr;
  std::vector<uint8_t> b;
  uint8_t buf[4096];
  for (;;) {
    ULONG n = 0;
    hr = s->Read(buf, sizeof buf, &n);
    // Once more than 1 MiB is held, the loop ends and parsing goes on with what was collected.
    if (FAILED(hr) || n == 0 || b.size() > (1u << 20)) break;
    b.insert(b.end(), buf, buf + n);
  }
  s->Release();
  if (FAILED(hr)) return hr;
  // Three 32-bit header fields (12 bytes) and the class id (16 bytes) come before the user type.
  size_t at = 28;
  auto get32 = [&](DWORD& v) {
    if (at + 4 > b.size()) return false;
    v = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
    at += 4;
    return true;
  };
  auto getAnsi = [&](DWORD len, std::string& out) {
    // A successful get32 leaves at no larger than b.size(), so this subtraction cannot wrap; call
    // getAnsi only after one.
    if (len > b.size() - at) return false;
    out.assign(reinterpret_cast<const char*>(&b[at]), len);
    if (!out.empty() && out.back() == '\0') out.pop_back();
    at += len;
    return true;
  };
  DWORD len = 0;
  if (!get32(len) || !getAnsi(len, userType) || !get32(len)) return STG_E_DOCFILECORRUPT;
  cf = 0;
  formatName.clear();
  // Either marker means a numeric format follows; any other value is the byte length of a name,
  // and cf then stays 0.
  if (len == 0xFFFFFFFF || len == 0xFFFFFFFE) {
    DWORD v = 0;
    if (!get32(v)) return STG_E_DOCFILECORRUPT;
    cf = static_cast<CLIPFORMAT>(v);
  } else if (!getAnsi(len, formatName)) {
    return STG_E_DOCFILECORRUPT;
  }
  return S_OK;
}

}  // namespace

HRESULT WriteFmtUserTypeStg(IStorage* pstg, CLIPFORMAT cf, LPOLESTR lpszUserType) {
  if (cf >= 0xC000) return E_INVALIDARG;
  return Write(pstg, cf, {}, lpszUserType ? std::u16string(lpszUserType) : std::u16string());
}

HRESULT WriteFmtUserTypeStg(IStorage* pstg, const char* clipboardFormatName, LPCOLESTR lpszUserType) {
  return Write(pstg, 0, clipboardFormatName ? clipboardFormatName : "",
               lpszUserType ? std::u16string(lpszUserType) : std::u16string());
}

HRESULT ReadFmtUserTypeStg(IStorage* pstg, CLIPFORMAT* pcf, LPOLESTR* lplpszUserType) {
  CLIPFORMAT cf = 0;
  std::string name, user;
  HRESULT hr = Read(pstg, cf, name, user);
  if (FAILED(hr)) return hr;
  // Stored before the allocation below, so the format is already set when E_OUTOFMEMORY is
  // returned.
  if (pcf) *pcf = cf;
  if (lplpszUserType) {
    std::u16string w = vennora::storage::Widen(user);
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(OLECHAR)));
    if (!p) return E_OUTOFMEMORY;
    std::memcpy(p, w.data(), w.size() * sizeof(OLECHAR));
    p[w.size()] = 0;
    *lplpszUserType = p;
  }
  return S_OK;
}

HRESULT ReadFmtUserTypeStg(IStorage* pstg, std::string& clipboardFormatName, std::u16string& userType) {
  CLIPFORMAT cf = 0;
  std::string user;
  // The caller's format name is handed straight to Read and may be changed even on failure, while
  // userType is assigned only on success.
  HRESULT hr = Read(pstg, cf, clipboardFormatName, user);
  if (SUCCEEDED(hr)) userType = vennora::storage::Widen(user);
  return hr;
}
