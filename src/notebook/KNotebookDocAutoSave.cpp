// The auto-save file and its bookkeeping, and File/Send (the notebook handed
// to the desktop's mail program).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "notebook/KAutoSave.h"
#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/NotebookStrings.h"
#include "notebook/ScopedValue.h"
#include "platform/core/afxprofile.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

extern char** environ;

namespace notebook_autosave {

namespace {

// Makes every missing folder of `path` (mode 0700); true when it exists.
bool MakeFolders(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserFolder(const char* variable, const char* fallback) {
  const char* base = std::getenv(variable);
  if (base && base[0] == '/') return std::string(base) + "/vennora";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return std::string(home) + fallback + "/vennora";
}

std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// FNV-1a of the text, as eight hex digits.
std::string ShortHash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  char out[9];
  std::snprintf(out, sizeof out, "%08x", h);
  return out;
}

}  // namespace

std::string Folder() {
  std::string state = UserFolder("XDG_STATE_HOME", "/.local/state");
  if (state.empty()) return {};
  std::string folder = state + "/autosave";
  if (!MakeFolders(folder)) return {};
  chmod(folder.c_str(), 0700);
  return folder;
}

std::string PathFor(const std::string& notebookPath, const std::string& title) {
  std::string name;
  if (!notebookPath.empty()) {
    std::string file = FileName(notebookPath);
    std::string folder = notebookPath.substr(0, notebookPath.size() - file.size());
    size_t dot = file.rfind('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : file.substr(dot);
    name = kPrefix + stem + "-" + ShortHash(folder) + extension;
  } else if (!title.empty()) {
    name = kPrefix + FileName(title) + ".KNB";
  } else {
    return {};
  }
  std::string folder = Folder();
  return folder.empty() ? std::string() : folder + "/" + name;
}

std::vector<AutoSavedFile> ListAutoSavedFiles() {
  std::vector<AutoSavedFile> out;
  const char* profile = AfxGetProfileName();
  std::vector<char> buffer(256);
  for (;;) {
    DWORD got = GetPrivateProfileStringA(kSection, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                         profile);
    if (got + 2 < buffer.size()) break;
    buffer.resize(buffer.size() * 2);
  }
  for (const char* key = buffer.data(); *key; key += std::strlen(key) + 1) {
    std::string path = AfxGetProfileString(kSection, key, "");
    if (!path.empty()) out.push_back({key, path});
  }
  return out;
}

void ForgetAutoSavedFile(const std::string& key) {
  if (key.empty()) return;
  std::string path = AfxGetProfileString(kSection, key.c_str(), "");
  if (path.empty()) return;
  AfxWriteProfileString(kSection, key.c_str(), nullptr);
  std::remove(path.c_str());
}

}  // namespace notebook_autosave

namespace {

// The settings key of a document: its path, or its title when it has none.
std::string KeyOf(const CDocument& doc) {
  return doc.GetPathName().IsEmpty() ? doc.GetTitle().GetString() : doc.GetPathName().GetString();
}

}  // namespace

BOOL KNotebookDoc::OnAutoSave() {
  namespace as = notebook_autosave;
  if (!IsModified()) return FALSE;
  const std::string key = KeyOf(*this);
  const std::string target = as::PathFor(m_strPathName.GetString(), m_strTitle.GetString());
  if (target.empty()) return FALSE;
  // A copy in the current format; the document keeps its format, its file,
  // its save path and its changes.
  ScopedValue<KNBVersionInfo> version(m_version, m_version);
  ScopedValue<std::string> formatName(m_strClipboardFormatName, m_strClipboardFormatName);
  ScopedValue<UINT> format(m_nClipboardFormat, m_nClipboardFormat);
  ScopedValue<std::string> userType(m_strUserTypeName, m_strUserTypeName);
  ScopedValue<CLSID> classId(m_classId, m_classId);
  ScopedValue<std::string> savePath(m_strSavePath, m_strSavePath);
  if (m_version.minor >= 8) {  // older layouts are brought up to date by the save itself
    m_version = KNBVersionInfo::Current();
    ApplyCurrentFormat();
  }
  ScopedValue<int> mode(m_nSaveMode, 2);
  ScopedValue<BOOL> remember(m_bRemember, FALSE);
  ScopedValue<IStorage*> source(m_lpSourceRootStg, m_lpRootStg);
  const BOOL modified = m_bModified;
  // A failed save leaves the file at the target as it was: the last
  // auto-save stays for recovery; only a file the failed save made goes.
  struct stat before{};
  const bool existed = lstat(target.c_str(), &before) == 0;
  BOOL ok = FALSE;
  try {
    ok = OnSaveDocument(target.c_str());
  } catch (const CException&) {
    ok = FALSE;
  }
  m_bModified = modified;
  if (!ok) {
    if (!existed) std::remove(target.c_str());
    return FALSE;
  }
  chmod(target.c_str(), 0600);
  if (!AfxWriteProfileString(as::kSection, key.c_str(), target.c_str())) {
    // A file nobody lists would never be recovered or removed.
    std::remove(target.c_str());
    return FALSE;
  }
  return TRUE;
}

void KNotebookDoc::MarkRecovered(const std::string& notebookPath) {
  m_strAutoSaveSource = m_strPathName.GetString();
  m_strAutoSaveKey = notebookPath;
  m_strPathName.Empty();
  m_bHasFile = FALSE;
  std::string name = notebookPath;
  if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
  m_strTitle = (name + NotebookString(IDS_RECOVERED_SUFFIX)).c_str();
  SetModifiedFlag(TRUE);
}

void KNotebookDoc::RemoveAutoSaveFile() {
  if (!m_strAutoSaveSource.empty()) {
    if (!m_strAutoSaveKey.empty()) AfxWriteProfileString(notebook_autosave::kSection, m_strAutoSaveKey.c_str(), nullptr);
    std::remove(m_strAutoSaveSource.c_str());
    m_strAutoSaveSource.clear();
    m_strAutoSaveKey.clear();
  }
  notebook_autosave::ForgetAutoSavedFile(KeyOf(*this));
}

// ---------------------------------------------------------------------------
// File/Send

namespace {

// The mail program's full path, or empty when it is not installed.
std::string FindMailProgram() {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/xdg-email";
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

void KNotebookDoc::OnUpdateFileSendMail(CCmdUI* ui) { ui->Enable(!FindMailProgram().empty()); }

BOOL KNotebookDoc::OnFileSend() {
  const std::string program = FindMailProgram();
  if (program.empty()) {
    AfxMessageBox("This notebook cannot be sent: no mail program (xdg-email) is installed.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // The copy mailed is written afresh, without the password, into the
  // user's private cache folder, where the mail program can read it after
  // this command has returned.
  std::string cache;
  if (const char* base = std::getenv("XDG_CACHE_HOME"); base && base[0] == '/') {
    cache = std::string(base) + "/vennora/send";
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    cache = std::string(home) + "/.cache/vennora/send";
  }
  std::string name = m_strPathName.IsEmpty() ? std::string(m_strTitle.GetString()) + ".KNB" : m_strPathName.GetString();
  if (size_t slash = name.find_last_of("/\\"); slash != std::string::npos) name.erase(0, slash + 1);
  if (cache.empty() || name.empty() || name == ".KNB") return FALSE;
  for (size_t at = 1; at <= cache.size(); ++at)
    if (at == cache.size() || cache[at] == '/') mkdir(cache.substr(0, at).c_str(), 0700);
  const std::string copy = cache + "/" + name;
  if (!SaveCopyAs(copy.c_str())) return FALSE;
  chmod(copy.c_str(), 0600);
  // The path travels as one argument; no shell ever sees it.
  std::vector<char*> argv = {const_cast<char*>("xdg-email"), const_cast<char*>("--attach"),
                             const_cast<char*>(copy.c_str()), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    AfxMessageBox("This notebook cannot be sent: the mail program could not be started.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    AfxMessageBox("This notebook cannot be sent: the mail program reported a failure.", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}
