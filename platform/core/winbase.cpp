// Process, time, file-attribute and C run-time text services.
#include "platform/core/winbase.h"

#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
DWORD g_lastError = 0;
// Added to the real clock by GetTickCount, so AdvanceTickCount can move time forward without
// waiting.
DWORD g_tickOffset = 0;
// While null, GetLocalTime reads the real clock. GetSystemTime does not consult it.
void (*g_localTimeSource)(SYSTEMTIME*) = nullptr;

// tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024 and 1. Both
// structures number the weekdays from Sunday as 0, so that field needs no shift.
void FromTm(const std::tm& tm, long millis, SYSTEMTIME* t) {
  t->wYear = static_cast<WORD>(tm.tm_year + 1900);
  t->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  t->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  t->wDay = static_cast<WORD>(tm.tm_mday);
  t->wHour = static_cast<WORD>(tm.tm_hour);
  t->wMinute = static_cast<WORD>(tm.tm_min);
  t->wSecond = static_cast<WORD>(tm.tm_sec);
  t->wMilliseconds = static_cast<WORD>(millis);
}

void ReadClock(SYSTEMTIME* t, bool local) {
  // The clock is read once and split into seconds and milliseconds, so both parts belong to the
  // same instant.
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  if (local)
    localtime_r(&secs, &tm);
  else
    gmtime_r(&secs, &tm);
  FromTm(tm, static_cast<long>(ms % 1000), t);
}
}  // namespace

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
DWORD GetCurrentThreadId() { return static_cast<DWORD>(gettid()); }
DWORD GetLastError() { return g_lastError; }
void SetLastError(DWORD error) { g_lastError = error; }

// The steady clock does not jump when the wall clock is set. The cast keeps the low 32 bits, so
// the count wraps after about 49.7 days; an unsigned difference of two counts stays right across
// one wrap.
DWORD GetTickCount() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  return static_cast<DWORD>(ms) + g_tickOffset;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  if (g_localTimeSource)
    g_localTimeSource(time);
  else
    ReadClock(time, true);
}

void GetSystemTime(SYSTEMTIME* time) {
  if (time) ReadClock(time, false);
}

namespace platform {
void AdvanceTickCount(DWORD milliseconds) { g_tickOffset += milliseconds; }
void SetLocalTimeSource(void (*source)(SYSTEMTIME*)) { g_localTimeSource = source; }

std::string ProgramBaseName() {
  char exe[1024];
  DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string path(exe, n);
  size_t slash = path.find_last_of("/\\");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  // Only the last extension goes, so "tool.v2.bin" gives "tool.v2". A dot in first place is kept,
  // or ".tool" would become empty.
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  if (base.empty()) base = "vennora";
  return base;
}

// Line ends are not blanks here and stay; a text of nothing but spaces and tabs gives an empty
// string.
std::string TrimBlanks(std::string_view text) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string_view::npos) return "";
  size_t e = text.find_last_not_of(" \t");
  return std::string(text.substr(b, e - b + 1));
}

const char* UserConfigDirectory() {
  // The result lives in this static string and is worked out anew on each call, so a returned
  // pointer holds only until the next call. Callers that keep the path must copy it.
  static std::string dir;
  const char* over = std::getenv("VENNORA_CONFIG_DIR");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (over && *over)
    dir = over;
  else if (xdg && *xdg == '/')
    dir = std::string(xdg) + "/vennora";
  else if (home && *home)
    dir = std::string(home) + "/.config/vennora";
  else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
    dir = std::string(pw->pw_dir) + "/.config/vennora";
  else  // no home at all: a folder named for the user
    dir = "/tmp/vennora-" + std::to_string(getuid());
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir.c_str();
}

bool MakeDirectories(const char* path) {
  if (!path || !*path) return false;
  std::string p = path;
  // Makes each leading part in turn: "/a/b" gives "/a", then "/a/b". Starting at 1 skips the empty
  // part before a leading slash.
  for (size_t i = 1; i <= p.size(); ++i) {
    if (i == p.size() || p[i] == '/') {
      std::string part = p.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  // EEXIST also comes back when a plain file has the name, so the last word is whether the whole
  // path is now a directory.
  struct stat st{};
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace platform

DWORD GetFileAttributesA(LPCSTR path) {
  struct stat st{};
  if (!path || stat(path, &st) != 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= FILE_ATTRIBUTE_DIRECTORY;
  // A file is read-only as its permission bits say, also to the superuser
  // (whom access(2) lets write anything); a folder as the caller may write it.
  if (S_ISDIR(st.st_mode) ? access(path, W_OK) != 0 : platform::IsReadOnlyFile(path, st))
    attr |= FILE_ATTRIBUTE_READONLY;
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  // A name with a leading dot counts as hidden, except "." and "..", which stand for folders.
  if (base[0] == '.' && base[1] && std::strcmp(base, "..") != 0) attr |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL is given only when no other attribute applies.
  return attr ? attr : FILE_ATTRIBUTE_NORMAL;
}

namespace platform {
// Either test is enough: access also catches a read-only file system, and the mode test catches a
// file without any write bit when the caller could write it regardless.
bool IsReadOnlyFile(const char* path, const struct stat& st) {
  return access(path, W_OK) != 0 || (st.st_mode & 0222) == 0;
}

namespace {
bool g_releaseFreedMemory = false;
}  // namespace

void ReleaseFreedMemoryWhenIdle() { g_releaseFreedMemory = true; }

bool ReleaseFreedMemory() {
  if (!g_releaseFreedMemory) return false;
  // Cleared first, so one request leads to one trim; the result tells the caller whether there was
  // work to do.
  g_releaseFreedMemory = false;
  // The heap keeps freed blocks for reuse, and a notebook of a million rows
  // leaves hundreds of megabytes of them; trimming returns the free pages.
  malloc_trim(0);
  return true;
}

// Follows symbolic links to the file they lead to. ReplaceFileContents renames over its target,
// and renaming over the link itself would replace the link and leave the file behind it unchanged.
// A link to a missing file gives that missing path, where the new file is then made.
std::string WriteTarget(const std::string& path) {
  std::string target = path;
  // The limit ends a loop of links that point at each other.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    // Some file systems report a link size of 0, hence the 255. The extra byte shows truncation:
    // if readlink fills the whole buffer, the text may be cut and is not used.
    std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(target.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) break;
    std::string to(link.data(), static_cast<size_t>(n));
    size_t slash = target.find_last_of('/');
    // A relative link counts from the folder of the link: "/a/b" pointing to "c/d" gives "/a/c/d".
    target = to[0] == '/' || slash == std::string::npos ? to : target.substr(0, slash + 1) + to;
  }
  return target;
}

namespace {
// The folder of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the open file fd, which has no name, the name `name`.
int LinkUnnamed(int fd, const std::string& name) {
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  return linkat(AT_FDCWD, proc, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}
}  // namespace

PendingFile::PendingFile(std::string target, std::string pattern)
    : target_(std::move(target)), pattern_(std::move(pattern)) {
#ifdef O_TMPFILE
  // The name is given through /proc (LinkUnnamed).
  static const bool canName = access("/proc/self/fd", X_OK) == 0;
  if (canName) {
    // Opened in the target's own folder, because linking and renaming work only within one file
    // system. Any failure here falls through to a named temporary file.
    fd_ = open(FolderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) return;
  }
#endif
  named_ = pattern_;
  // mkostemp writes the chosen characters over the Xs in named_, which then holds the real name.
  fd_ = mkostemp(named_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error_ = errno;
    named_.clear();
  }
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) close(fd_);
  // A name left in named_ means a temporary file that was not moved into place. PutInPlace empties
  // it after the rename, so the finished file is not touched.
  if (!named_.empty()) unlink(named_.c_str());
}

int PendingFile::PutInPlace(bool durable) {
  if (fd_ < 0) return error_ ? error_ : EBADF;
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // incomplete contents.
  if (durable && fsync(fd_) != 0) return errno;
  if (named_.empty()) {
    // A name no file has, of the pattern's form.
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Makes the seeds differ between files saved by this process within the same second.
    static unsigned counter = 0;
    for (int attempt = 0;; ++attempt) {
      std::string name = pattern_;
      unsigned long long seed = static_cast<unsigned long long>(getpid()) * 1000003ull +
                                static_cast<unsigned long long>(std::time(nullptr)) * 7919ull + ++counter * 104729ull +
                                static_cast<unsigned long long>(attempt);
      // Fills the trailing Xs from the right with base-62 digits of the seed. A seed of 63 turns
      // "XXXXXX" into "aaaabb".
      for (size_t i = name.size(); i > 0 && name[i - 1] == 'X'; --i, seed /= 62) name[i - 1] = kChars[seed % 62];
      const int error = LinkUnnamed(fd_, name);
      if (error == 0) {
        // Noted at once, so that the destructor removes the name if the close or the rename fails.
        named_ = name;
        break;
      }
      if (error != EEXIST || attempt >= 100) return error;
    }
  }
  const int closed = close(fd_);
  // The descriptor is given up even if close failed, so the destructor does not close it again. A
  // failed close can report a late write error, so the rename is then left out.
  fd_ = -1;
  if (closed != 0) return error_ = errno;
  // The rename swaps the file in one step: whoever opens the target gets the old contents or the
  // new, not a mixture.
  if (rename(named_.c_str(), target_.c_str()) != 0) return errno;
  named_.clear();
  return 0;
}

int ReplaceFileContents(const char* path, const void* data, size_t size) {
  if (!path || !*path) return ENOENT;
  const std::string target = WriteTarget(path);
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // A rename needs write permission on the folder only, so a read-only file has to be refused
    // here. Devices and pipes are refused because the rename would put a regular file in their
    // place.
    if (!S_ISREG(st.st_mode) || IsReadOnlyFile(target.c_str(), st)) return EACCES;
  } else if (errno != ENOENT) {
    return errno;
  }
  const std::string folder = FolderOf(target);
  PendingFile file(target, folder + (folder == "/" ? "" : "/") + ".vennora-XXXXXX");
  const int fd = file.fd();
  if (fd < 0) return file.OpenError();
  mode_t mode = st.st_mode & 07777;
  if (!exists) {
    // The mask can be read only by setting it, so it is put back at once. With a mask of 022, a
    // new file gets mode 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  // The pending file is created with mode 0600, so it needs the final mode before it takes the
  // target's name.
  int error = fchmod(fd, mode) == 0 ? 0 : errno;
  const auto* p = static_cast<const char*>(data);
  for (size_t left = size; !error && left > 0;) {
    const ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error counts as a full disk; otherwise the loop would
    // not end.
    if (n <= 0) error = n < 0 ? errno : ENOSPC;
    else p += n, left -= static_cast<size_t>(n);
  }
  // After an error the file is not put in place: its destructor drops it and the target keeps its
  // old contents.
  return error ? error : file.PutInPlace();
}

int OpenUnnamedFile(const std::string& folder) {
  std::string dir = folder;
  if (dir.empty()) {
    std::error_code error;
    dir = std::filesystem::temp_directory_path(error).string();
    if (error || dir.empty()) dir = "/tmp";
  }
#ifdef O_TMPFILE
  const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  // A file system without unnamed files: the name goes at once.
  std::string name = dir + (dir.back() == '/' ? "" : "/") + ".vennora-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  // The open descriptor keeps the data reachable without a name; the space is freed when it is
  // closed.
  if (named >= 0) unlink(name.c_str());
  return named;
}
}  // namespace platform

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::string cwd;
  char tmp[4096];
  if (!getcwd(tmp, sizeof tmp)) return 0;
  cwd = tmp;
  // A buffer that is too small gets the size needed with the terminator, while success gives the
  // length without it. For "/home", size 5 returns 6 and size 6 returns 5.
  if (!buffer || size <= cwd.size()) return static_cast<DWORD>(cwd.size() + 1);
  std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
  return static_cast<DWORD>(cwd.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path) { return path && chdir(path) == 0; }

int _stricmp(const char* a, const char* b) { return strcasecmp(a, b); }
int _strnicmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }
// Null counts as an empty string here, whereas _stricmp and _strnicmp pass their pointers on and
// need real strings.
int lstrcmpiA(LPCSTR a, LPCSTR b) { return strcasecmp(a ? a : "", b ? b : ""); }
int lstrlenA(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

// The size includes the terminator: "abcdef" with size 4 gives "abc". A null source gives an empty
// string, and a size of 0 or less leaves the destination untouched.
LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int size) {
  if (!dest || size <= 0) return dest;
  int i = 0;
  if (src)
    for (; i < size - 1 && src[i]; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}
