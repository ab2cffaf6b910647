/*
 * Keeps a document's summary properties in memory and converts them to and from a
 * summary-information property set stream. Write always produces one fixed layout: header, 18 id
 * and offset pairs, the fixed-size values, then the texts; its offsets are worked out first, so
 * the values must be appended in exactly that order. Read follows the offsets it finds instead,
 * and so also takes other layouts. It is all or nothing: ReadChecked fills the fields as it goes,
 * and Read clears them again if it fails.
 */
#include "notebook/KSummaryPropertySet.h"

#include <algorithm>
#include <cstring>
#include <vector>

const GUID KSummaryPropertySet::FMTID_SummaryInformation = {
    0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};

namespace {

constexpr DWORD VT_EMPTY = 0;
constexpr DWORD VT_I4 = 3;
constexpr DWORD VT_LPSTR = 30;
constexpr DWORD VT_FILETIME = 64;
constexpr DWORD VT_CF = 71;
// The 28-byte stream header plus one 20-byte section entry.
constexpr DWORD kSectionOffset = 48;
// 8 bytes of size and count, 18 pairs of 8 (152), four time slots of 12 (200), four integers of 8
// (232) and 4 for the thumbnail's type make 236.
constexpr DWORD kFirstText = 236;  // section offset of the first text value
constexpr size_t kMaxReadText = 256;

// Low byte first whatever the machine's own order; 0xFFFE becomes the bytes FE FF that ReadChecked
// tests for.
void Put16(std::vector<uint8_t>& b, WORD v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, DWORD v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutGuid(std::vector<uint8_t>& b, const GUID& g) {
  Put32(b, g.Data1);
  Put16(b, g.Data2);
  Put16(b, g.Data3);
  b.insert(b.end(), g.Data4, g.Data4 + 8);
}
DWORD Get32(const uint8_t* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
GUID GetGuid(const uint8_t* p) {
  GUID g;
  g.Data1 = Get32(p);
  g.Data2 = static_cast<WORD>(p[4] | (p[5] << 8));
  g.Data3 = static_cast<WORD>(p[6] | (p[7] << 8));
  std::memcpy(g.Data4, p + 8, 8);
  return g;
}

// Text ids in the order their values are laid out.
constexpr DWORD kTextIds[9] = {2, 3, 4, 5, 6, 7, 8, 9, 18};

// A stream read through a window of its bytes: the many small reads of a
// property set cost one read of the stream while they stay in the window.
class StreamReader {
 public:
  explicit StreamReader(IStream* s) : m_stream(s) {}
  // Only moves the position; the stream is touched when a later read falls outside the window.
  void SeekTo(uint64_t pos) { m_pos = pos; }
  // Reads exactly n (at most kWindow) bytes at the current position.
  bool ReadExact(void* buf, size_t n) {
    // The terms are ordered so that no unsigned subtraction wraps. With 300 bytes held from 0,
    // reading 8 at 296 does not fit in the 4 left, so the window is refilled from 296.
    const bool inside = m_pos >= m_start && m_pos - m_start <= m_bytes.size() && n <= m_bytes.size() - (m_pos - m_start);
    if (!inside && (!Fill() || n > m_bytes.size())) return false;
    std::memcpy(buf, m_bytes.data() + (m_pos - m_start), n);
    m_pos += n;
    return true;
  }
  bool Read32(DWORD& v) {
    uint8_t b[4];
    if (!ReadExact(b, 4)) return false;
    v = Get32(b);
    return true;
  }

 private:
  static constexpr ULONG kWindow = 4096;
  bool Fill() {
    m_bytes.clear();
    LARGE_INTEGER li;
    li.QuadPart = static_cast<LONGLONG>(m_pos);
    if (FAILED(m_stream->Seek(li, STREAM_SEEK_SET, nullptr))) return false;
    m_bytes.resize(kWindow);
    // Fewer bytes than asked is normal near the end of the stream. A failed read counts as none,
    // which leaves the window empty.
    ULONG got = 0;
    if (FAILED(m_stream->Read(m_bytes.data(), kWindow, &got))) got = 0;
    m_bytes.resize(got);
    m_start = m_pos;
    return got > 0;
  }
  IStream* m_stream;
  std::vector<uint8_t> m_bytes;
  uint64_t m_start = 0, m_pos = 0;
};

}  // namespace

// Slots follow the order of kTextIds; Write pairs the two by index, so a change to one needs the
// same change in the other.
int KSummaryPropertySet::TextSlot(DWORD id) {
  if (id >= 2 && id <= 9) return static_cast<int>(id - 2);
  if (id == PIDSI_APPNAME) return 8;
  return -1;
}

void KSummaryPropertySet::Clear() {
  for (auto& t : texts_) t.reset();
  security_.reset();
  pages_.reset();
  words_.reset();
  chars_.reset();
}

bool KSummaryPropertySet::SetText(DWORD id, const char* text) {
  int slot = TextSlot(id);
  if (slot < 0) return false;
  if (!text || !*text) {
    texts_[slot].reset();
    return true;
  }
  std::string t = text;
  if (t.size() > kMaxText) {
    // Steps back over UTF-8 continuation bytes so that no character is split: if the limit falls
    // on the second byte of a two-byte character, its first byte is dropped too.
    size_t cut = kMaxText;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
    t.resize(cut);
  }
  texts_[slot] = std::move(t);
  return true;
}

const std::optional<std::string>& KSummaryPropertySet::Text(DWORD id) const {
  // Gives ids that are not texts something lasting to return a reference to.
  static const std::optional<std::string> none;
  int slot = TextSlot(id);
  return slot < 0 ? none : texts_[slot];
}

int KSummaryPropertySet::GetText(DWORD id, char* buffer, int size) const {
  const auto& t = Text(id);
  if (!t) return 0;
  if (buffer && size > 0) {
    size_t n = std::min(t->size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, t->data(), n);
    buffer[n] = '\0';
  }
  // The size the whole text needs with its terminator, even if less was copied: "Growth" into 4
  // bytes gives "Gro" and returns 7. 0 means not set.
  return static_cast<int>(t->size()) + 1;
}

void KSummaryPropertySet::SetSecurity(LONG value) {
  if (value == 0)
    security_.reset();
  else
    security_ = value;
}

void KSummaryPropertySet::SetCounts(LONG pages, LONG words, LONG characters) {
  // The counts are set or unset as a group: 1, 0, 0 stores two real zeros, while 0, 0, 0 stores
  // nothing.
  if (pages == 0 && words == 0 && characters == 0) {
    pages_.reset();
    words_.reset();
    chars_.reset();
  } else {
    pages_ = pages;
    words_ = words;
    chars_ = characters;
  }
}

bool KSummaryPropertySet::Write(IStream* stream) const {
  if (!stream) return false;
  // Value offsets within the section: the fixed-size values, then the texts.
  DWORD offsets[20] = {};
  // These must match the order and sizes of the values appended below; note that 19 comes before
  // 17.
  offsets[10] = 152;
  offsets[11] = 164;
  offsets[12] = 176;
  offsets[13] = 188;
  offsets[14] = 200;
  offsets[15] = 208;
  offsets[16] = 216;
  offsets[19] = 224;
  offsets[17] = 232;
  DWORD at = kFirstText;
  for (int i = 0; i < 9; ++i) {
    offsets[kTextIds[i]] = at;
    const auto& t = texts_[i];
    // Type and length take 8 bytes, then the text with two zero bytes, padded to four: "Plot"
    // takes 8 + 8 = 16. An unset text is only its 4-byte type.
    at += t ? 8 + ((static_cast<DWORD>(t->size()) + 2 + 3) & ~3u) : 4;
  }
  const DWORD sectionSize = at;

  std::vector<uint8_t> b;
  b.reserve(kSectionOffset + sectionSize);
  Put16(b, 0xFFFE);
  Put16(b, 0);
  Put32(b, kOsVersion);
  PutGuid(b, FMTID_SummaryInformation);
  Put32(b, 1);
  PutGuid(b, FMTID_SummaryInformation);
  Put32(b, kSectionOffset);
  Put32(b, sectionSize);
  Put32(b, 18);
  for (DWORD id = 2; id <= 19; ++id) {
    Put32(b, id);
    Put32(b, offsets[id]);
  }
  // Fixed-size values: 10 to 13 FILETIME slots, 14 to 16 and 19 integers.
  for (int i = 0; i < 4; ++i) {
    // An empty time still fills its 12 bytes, as the fixed offsets after it count on that.
    Put32(b, VT_EMPTY);
    Put32(b, 0);
    Put32(b, 0);
  }
  auto putInt = [&](const std::optional<LONG>& v) {
    Put32(b, v ? VT_I4 : VT_EMPTY);
    Put32(b, v ? static_cast<DWORD>(*v) : 0);
  };
  putInt(pages_);
  putInt(words_);
  putInt(chars_);
  putInt(security_);
  Put32(b, VT_EMPTY);  // 17, the thumbnail
  for (const auto& t : texts_) {
    if (!t) {
      Put32(b, VT_EMPTY);
      continue;
    }
    Put32(b, VT_LPSTR);
    // The length includes the two zero bytes but not the padding. The section starts at 48, a
    // multiple of four, so padding the whole buffer also aligns the section.
    Put32(b, static_cast<DWORD>(t->size()) + 2);
    b.insert(b.end(), t->begin(), t->end());
    b.push_back(0);
    b.push_back(0);
    while (b.size() % 4) b.push_back(0);
  }
  ULONG written = 0;
  HRESULT hr = stream->Write(b.data(), static_cast<ULONG>(b.size()), &written);
  return SUCCEEDED(hr) && written == b.size();
}

bool KSummaryPropertySet::Read(IStream* stream) {
  Clear();
  if (stream && ReadChecked(stream)) return true;
  Clear();
  return false;
}

bool KSummaryPropertySet::ReadChecked(IStream* stream) {
  StreamReader s(stream);
  uint8_t h[48];
  s.SeekTo(0);
  if (!s.ReadExact(h, 48)) return false;
  if (h[0] != 0xFE || h[1] != 0xFF || h[2] != 0 || h[3] != 0) return false;
  DWORD sections = Get32(h + 24);
  // Used as it stands when the header declares no sections; otherwise the matching entry's offset
  // replaces it.
  uint64_t section = kSectionOffset;
  if (sections > 0) {
    bool found = false;
    uint8_t entry[20];
    // The first entry is already in the 48 bytes read; further ones follow directly, where the
    // reader now stands.
    std::memcpy(entry, h + 28, 20);
    for (DWORD i = 0;; ++i) {
      if (GetGuid(entry) == FMTID_SummaryInformation) {
        section = Get32(entry + 16);
        found = true;
        break;
      }
      if (i + 1 >= sections || !s.ReadExact(entry, 20)) break;
    }
    if (!found) return false;
  }
  DWORD size = 0, count = 0;
  s.SeekTo(section);
  if (!s.Read32(size) || !s.Read32(count)) return false;
  if (count > 18) return false;
  for (DWORD i = 0; i < count; ++i) {
    DWORD id = 0, offset = 0;
    // The 64-bit arithmetic keeps a large section offset from wrapping round.
    s.SeekTo(section + 8 + 8ull * i);
    if (!s.Read32(id) || !s.Read32(offset)) return false;
    if (offset >= size) return false;
    s.SeekTo(section + offset);
    DWORD type = 0;
    if (!s.Read32(type)) return false;
    if (TextSlot(id) >= 0) {
      if (type == VT_EMPTY) continue;
      DWORD n = 0;
      if (!s.Read32(n)) return false;
      // A length below 2 has no room for text beside a terminator, so the property stays unset.
      if (n < 2) continue;
      if (type != VT_LPSTR || n > kMaxReadText) return false;
      char buf[kMaxReadText];
      if (!s.ReadExact(buf, n)) return false;
      // The text ends at its first zero byte, or after n - 1 bytes if there is none. "Plot" as
      // Write stores it has n = 6 and comes back as 4 characters.
      texts_[TextSlot(id)] = std::string(buf, strnlen(buf, n - 1));
    } else if (id == PIDSI_EDITTIME || id == PIDSI_LASTPRINTED || id == PIDSI_LASTSAVE_DTM) {
      // Times are checked for type but not kept, so a set read and written again has them empty.
      if (type != VT_EMPTY && type != VT_FILETIME) return false;
    } else if (id == PIDSI_PAGECOUNT || id == PIDSI_WORDCOUNT || id == PIDSI_CHARCOUNT || id == PIDSI_SECURITY) {
      if (type == VT_EMPTY) continue;
      if (type != VT_I4) return false;
      DWORD v = 0;
      if (!s.Read32(v)) return false;
      auto value = static_cast<LONG>(v);
      if (id == PIDSI_SECURITY) security_ = value;
      if (id == PIDSI_PAGECOUNT) pages_ = value;
      if (id == PIDSI_WORDCOUNT) words_ = value;
      if (id == PIDSI_CHARCOUNT) chars_ = value;
    } else if (id == PIDSI_THUMBNAIL) {
      if (type != VT_EMPTY && type != VT_CF) return false;
    }
    // Id 12 and ids outside 2 to 19 are not looked at.
  }
  // A security value of 1 refuses the whole set, and Read then drops what was gathered.
  if (security_ && *security_ == 1) return false;
  return true;
}
