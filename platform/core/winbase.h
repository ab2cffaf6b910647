// Process, time, module, file-attribute and profile services.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/core/windef.h"

// Process and errors.
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
DWORD GetLastError();
void SetLastError(DWORD error);
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;

// Time. GetTickCount counts milliseconds from a steady clock; tests can move
// it on with platform::AdvanceTickCount instead of waiting.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);
void GetLocalTime(SYSTEMTIME* time);
void GetSystemTime(SYSTEMTIME* time);
namespace platform {
void AdvanceTickCount(DWORD milliseconds);
// Replaces the local clock of GetLocalTime (null restores the real one).
void SetLocalTimeSource(void (*source)(SYSTEMTIME*));
}  // namespace platform

// Modules. GetModuleHandleA(nullptr) is the program's own module, whose file
// name is the running executable's path.
HMODULE GetModuleHandleA(LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Files and directories.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;
DWORD GetFileAttributesA(LPCSTR path);
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL SetCurrentDirectoryA(LPCSTR path);
struct stat;
namespace platform {
// Whether the existing file at path (st its stat) is not to be replaced:
// the caller may not write it, or no one may (which marks it read-only even
// to the superuser).
bool IsReadOnlyFile(const char* path, const struct stat& st);
// The file a write to path goes to: a symbolic link is followed to its
// target (also a target that does not exist yet), so that the link stays
// and the new file lands beside the target.
std::string WriteTarget(const std::string& path);
// Makes size bytes at data the whole content of the file at path: they go
// to a new file in its folder, forced to disk and renamed over the old one,
// so a failure (a full disk, say) leaves the old file, or no file, as it
// was. The file keeps its permissions (a new one gets the usual ones); a
// symbolic link stays and its target is replaced (or made, WriteTarget). A read-only file, a
// folder or anything else that is not a regular file is not replaced.
// Returns 0, or the errno of the failure.
int ReplaceFileContents(const char* path, const void* data, size_t size);
// A new file without a name in folder (the temporary folder, TMPDIR or
// /tmp, when folder is empty), open for reading and writing: it is gone once
// closed, however the program ends, and never seen by another program.
// Returns its descriptor, or -1 with errno set.
int OpenUnnamedFile(const std::string& folder = {});
// A new file that takes the place of `target` (links already followed,
// WriteTarget) only once it is whole. While it is written it has no name (a
// file without a name in target's folder), so a write cut short, even by the
// program being killed, leaves nothing; where the file system has no such
// files it has a temporary name made from `pattern` (a path in that folder
// ending in XXXXXX) from the start, removed by the destructor.
class PendingFile {
 public:
  PendingFile(std::string target, std::string pattern);
  ~PendingFile();  // a file not put in place is gone
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // The file, open for reading and writing; -1 when it could not be made
  // (OpenError() is then the errno).
  int fd() const { return fd_; }
  int OpenError() const { return error_; }
  // Forces the bytes to disk when `durable`, gives the file a temporary
  // name from the pattern, closes it and renames it over the target.
  // Returns 0, or the errno of the failure (the target is then as it was).
  int PutInPlace(bool durable = true);

 private:
  std::string target_, pattern_, named_;  // named_: its name while it has one
  int fd_ = -1;
  int error_ = 0;
};
// Asks that the heap give its free memory back to the system at the next
// idle moment (ReleaseFreedMemory): called where much is freed at once, such
// as a closed notebook or item, whose memory the heap would otherwise keep.
void ReleaseFreedMemoryWhenIdle();
// Gives free heap memory back to the system if ReleaseFreedMemoryWhenIdle
// asked for it since the last time; true when it did.
bool ReleaseFreedMemory();
}  // namespace platform

// Private profile (INI) files. Sections and keys match without regard to case;
// a null section lists the section names, a null key the key names of the
// section (each terminated, the list closed by an empty name); on write a null
// key deletes the section and a null value the key. A rewrite keeps comments,
// blank lines, lines without "=" and the order of everything it does not
// change. A file name without a directory is taken from the user's
// configuration directory (platform::UserConfigDirectory).
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

namespace platform {
// Copies of the program share one settings file. Each profile write holds an
// advisory lock on the file's folder from reading the file to renaming the new
// one into place; a caller that reads, merges and writes several keys holds
// this lock over all of them (writes inside it do not lock again).
class ProfileFileLock {
 public:
  explicit ProfileFileLock(LPCSTR fileName);
  ~ProfileFileLock();
  ProfileFileLock(const ProfileFileLock&) = delete;
  ProfileFileLock& operator=(const ProfileFileLock&) = delete;

 private:
  int fd_ = -1;
  bool outer_ = false;
};
// Replaces the clock by which the cache of settings files (the private
// profiles) tells whether a file has been still long enough for its times to
// be trusted: seconds since the epoch; null restores the real clock (tests).
void SetProfileClock(time_t (*now)());
}  // namespace platform

// The system profile. Its [Intl] section comes from the locale provider
// (platform/core/locale.h); it has no other sections.
UINT GetProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue);
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size);

namespace platform {
// $XDG_CONFIG_HOME/vennora, else ~/.config/vennora (HOME, else the account's home;
// without a final "/").
// VENNORA_CONFIG_DIR, when set, replaces both (used by tests and sandboxes).
const char* UserConfigDirectory();
// Creates a directory and its parents; true when it exists afterwards.
bool MakeDirectories(const char* path);
// The running program's file name without its folder and extension
// ("vennora"); the settings file is named after it.
std::string ProgramBaseName();
// The text without leading and trailing blanks and tabs.
std::string TrimBlanks(std::string_view text);
}  // namespace platform

// Text helpers of the C run-time the program uses.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
int lstrcmpiA(LPCSTR a, LPCSTR b);
int lstrlenA(LPCSTR s);
LPSTR lstrcpynA(LPSTR dest, LPCSTR src, int size);
