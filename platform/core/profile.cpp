// Private profile (INI) files.
//
// The file is read whole and rewritten whole (through a temporary file and a
// rename, so a failed write leaves the old file as it was). Lines the program
// does not change are written back byte for byte, with the file's own line
// ends; a new file gets CR LF.
//
// What was read is kept, by path, and used again while the file stays the
// same: each call looks at the file once (stat) and reads it again when its
// identity, size or times changed, so a change by another running copy or by
// hand is seen at the next call.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/winbase.h"

namespace {

bool Same(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

struct Line {
  std::string text;  // without its line end
  enum Kind { Other, Section, Key } kind = Other;
  std::string name;   // section or key name
  std::string value;  // key value
};

struct IniFile {
  std::vector<Line> lines;
  std::string eol = "\r\n";
  bool endsWithEol = true;
};

std::string ResolvePath(LPCSTR fileName) {
  std::string f = fileName ? fileName : "";
  if (f.find('/') == std::string::npos) return std::string(platform::UserConfigDirectory()) + "/" + f;
  return f;
}

Line Classify(const std::string& text) {
  Line l;
  l.text = text;
  std::string t = platform::TrimBlanks(text);
  if (t.empty() || t[0] == ';' || t[0] == '#') return l;
  if (t[0] == '[') {
    size_t close = t.find(']');
    if (close != std::string::npos) {
      l.kind = Line::Section;
      l.name = platform::TrimBlanks(t.substr(1, close - 1));
    }
    return l;
  }
  size_t eq = t.find('=');
  if (eq == std::string::npos) return l;  // kept as it stands
  l.kind = Line::Key;
  l.name = platform::TrimBlanks(t.substr(0, eq));
  l.value = platform::TrimBlanks(t.substr(eq + 1));
  return l;
}

// Parses the file's bytes.
void Parse(std::string data, IniFile& ini) {
  if (data.size() >= 3 && static_cast<unsigned char>(data[0]) == 0xEF &&
      static_cast<unsigned char>(data[1]) == 0xBB && static_cast<unsigned char>(data[2]) == 0xBF)
    data.erase(0, 3);
  size_t crlf = data.find("\r\n"), lf = data.find('\n');
  ini.eol = (lf != std::string::npos && crlf != lf - 1) ? "\n" : "\r\n";
  ini.endsWithEol = data.empty() || data.back() == '\n';
  size_t pos = 0;
  while (pos < data.size()) {
    size_t end = data.find('\n', pos);
    std::string text = data.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    ini.lines.push_back(Classify(text));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
}

// What tells one state of a file from another: a change by any means (a new
// file renamed into place, a rewrite in place) changes one of these.
struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

struct CachedFile {
  Stamp stamp;
  IniFile ini;
  // A file changed shortly before it was looked at may change again within
  // the same tick of the file system's clock, leaving its times as they
  // were: such a file is read again at the next call, until it has been
  // still for a while.
  bool settled = false;
};

// How long a file must have been still before its stamp is trusted: more than
// the coarsest clock tick of the file systems a settings file may sit on (two
// seconds on FAT), and room for a file server's clock.
constexpr time_t kSettleSeconds = 3;

std::mutex g_cacheMutex;
std::unordered_map<std::string, CachedFile> g_cache;
time_t (*g_clock)() = nullptr;

time_t Now() {
  if (g_clock) return g_clock();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

const IniFile& EmptyFile() {
  static const IniFile empty;
  return empty;
}

// The file's contents as last read, read again when it changed; nullptr when
// it exists but cannot be read. A file that does not exist reads as empty.
// The caller holds g_cacheMutex. A write renames a new file into place, so
// the next call reads what was written.
const IniFile* Load(const std::string& path) {
  const time_t now = Now();
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    g_cache.erase(path);
    return &EmptyFile();
  }
  Stamp stamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  auto found = g_cache.find(path);
  if (found != g_cache.end() && found->second.settled && found->second.stamp == stamp) return &found->second.ini;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    g_cache.erase(path);
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  CachedFile& c = g_cache[path];
  c.ini = IniFile{};
  Parse(ss.str(), c.ini);
  c.stamp = stamp;
  c.settled = st.st_ctim.tv_sec + kSettleSeconds < now;
  return &c.ini;
}

bool Save(const std::string& path, const IniFile& ini) {
  std::string data;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    data += ini.lines[i].text;
    if (i + 1 < ini.lines.size() || ini.endsWithEol) data += ini.eol;
  }
  // The user's configuration directory is made when its first file is
  // written; any other missing directory fails the write.
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && path.compare(0, slash, platform::UserConfigDirectory()) == 0)
    platform::MakeDirectories(path.substr(0, slash).c_str());
  // The rewrite keeps the file's permissions and leaves a read-only file
  // as it is.
  return platform::ReplaceFileContents(path.c_str(), data.data(), data.size()) == 0;
}

// [begin, end) of the first section of that name: begin is its header line.
std::optional<std::pair<size_t, size_t>> FindSection(const IniFile& ini, LPCSTR section) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    if (ini.lines[i].kind != Line::Section || !Same(ini.lines[i].name, section)) continue;
    size_t end = i + 1;
    while (end < ini.lines.size() && ini.lines[end].kind != Line::Section) ++end;
    return std::make_pair(i, end);
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const IniFile& ini, std::pair<size_t, size_t> range, LPCSTR key) {
  for (size_t i = range.first + 1; i < range.second; ++i)
    if (ini.lines[i].kind == Line::Key && Same(ini.lines[i].name, key)) return i;
  return std::nullopt;
}

// Copies a list of names, each terminated, closed by an empty name; cut as
// the profile functions cut (result size - 2 when it does not fit).
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  DWORD n = 0;
  for (const auto& name : names) {
    if (n + name.size() + 2 > size) {
      // Cut inside this name; when the names before filled the buffer to
      // its last byte, that byte closes the list.
      if (n + 1 >= size) {
        buffer[size - 1] = 0;
        return size - 2;
      }
      size_t room = size - 2 - n;
      std::memcpy(buffer + n, name.data(), room);
      n += static_cast<DWORD>(room);
      buffer[n] = 0;
      buffer[n + 1] = 0;
      return size - 2;
    }
    std::memcpy(buffer + n, name.c_str(), name.size() + 1);
    n += static_cast<DWORD>(name.size() + 1);
  }
  buffer[n] = 0;
  return n;
}

DWORD CopyValue(const std::string& value, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
  std::memcpy(buffer, value.data(), n);
  buffer[n] = 0;
  return n;
}

bool HasLineBreak(LPCSTR s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

// A section or key name that the file would not give back as it stands: empty,
// broken over lines, or with blanks around it (they are trimmed on reading,
// so every write would add the name once more).
bool BadName(LPCSTR s) {
  if (!*s || HasLineBreak(s)) return true;
  size_t n = std::strlen(s);
  return s[0] == ' ' || s[0] == '\t' || s[n - 1] == ' ' || s[n - 1] == '\t';
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  std::string path = ResolvePath(fileName);
  std::lock_guard<std::mutex> hold(g_cacheMutex);
  const IniFile* read = Load(path);
  const IniFile& ini = read ? *read : EmptyFile();
  if (!section) {
    std::vector<std::string> names;
    for (const auto& l : ini.lines)
      if (l.kind == Line::Section) names.push_back(l.name);
    return CopyList(names, buffer, size);
  }
  auto range = FindSection(ini, section);
  if (!key) {
    std::vector<std::string> names;
    if (range)
      for (size_t i = range->first + 1; i < range->second; ++i)
        if (ini.lines[i].kind == Line::Key) names.push_back(ini.lines[i].name);
    return CopyList(names, buffer, size);
  }
  if (range)
    if (auto at = FindKey(ini, *range, key)) return CopyValue(ini.lines[*at].value, buffer, size);
  std::string def = defaultValue ? defaultValue : "";
  while (!def.empty() && def.back() == ' ') def.pop_back();
  return CopyValue(def, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  char buf[64];
  // A sentinel default tells an absent key from one whose text is no number.
  static const char kAbsent[] = "\x01";
  GetPrivateProfileStringA(section, key, kAbsent, buf, sizeof buf, fileName);
  if (std::strcmp(buf, kAbsent) == 0) return static_cast<UINT>(defaultValue);
  const char* p = buf;
  bool neg = false;
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  int64_t v = 0;
  while (*p >= '0' && *p <= '9' && v < 0x100000000LL) v = v * 10 + (*p++ - '0');
  uint32_t u = static_cast<uint32_t>(v);
  return neg ? 0u - u : u;
}

namespace {
// How deeply this process holds the settings lock.
int g_lockDepth = 0;

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}
}  // namespace

namespace platform {
void SetProfileClock(time_t (*now)()) {
  std::lock_guard<std::mutex> hold(g_cacheMutex);
  g_clock = now;
}

ProfileFileLock::ProfileFileLock(LPCSTR fileName) {
  std::string folder = FolderOf(platform::WriteTarget(ResolvePath(fileName)));
  if (g_lockDepth > 0) {
    // Nested: the outer lock covers it (a process never waits on itself).
    ++g_lockDepth;
    return;
  }
  // A folder that does not exist yet has nothing to race over.
  fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ >= 0) {
    while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  g_lockDepth = 1;
  outer_ = true;
}

ProfileFileLock::~ProfileFileLock() {
  if (--g_lockDepth > 0 || !outer_) return;
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}
}  // namespace platform

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  // A section, key or value that would break a line, and a key that would
  // read as a section or hold "=", would change other settings: refused.
  if (!section || BadName(section) || std::strchr(section, ']') || HasLineBreak(value) ||
      (key && (BadName(key) || std::strchr(key, '=') || key[0] == '[' || key[0] == ';' || key[0] == '#'))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::ProfileFileLock lock(fileName);
  std::string path = ResolvePath(fileName);
  std::lock_guard<std::mutex> hold(g_cacheMutex);
  const IniFile* read = Load(path);
  if (!read) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  IniFile ini = *read;
  auto range = FindSection(ini, section);
  if (!key) {
    if (!range) return TRUE;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(range->second));
    return Save(path, ini);
  }
  if (!value) {
    if (!range) return TRUE;
    auto at = FindKey(ini, *range, key);
    if (!at) return TRUE;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(*at));
    return Save(path, ini);
  }
  if (!range) {
    if (!ini.lines.empty() && !ini.endsWithEol) ini.endsWithEol = true;
    ini.lines.push_back(Classify(std::string("[") + section + "]"));
    ini.lines.push_back(Classify(std::string(key) + "=" + value));
    ini.endsWithEol = true;
    return Save(path, ini);
  }
  if (auto at = FindKey(ini, *range, key)) {
    Line& l = ini.lines[*at];
    l = Classify(l.name + "=" + value);
    return Save(path, ini);
  }
  // A new key goes after the section's last non-blank line.
  size_t insertAt = range->second;
  while (insertAt > range->first + 1 && platform::TrimBlanks(ini.lines[insertAt - 1].text).empty()) --insertAt;
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(insertAt), Classify(std::string(key) + "=" + value));
  if (insertAt == ini.lines.size() - 1) ini.endsWithEol = true;
  return Save(path, ini);
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
  return GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, size, fileName);
}
