/*
 * Turns a help request into an HTML page shown in the user's browser, and starts external
 * programs. RouteHelp chooses between WinHelpA and the HTML folder, HtmlHelpA finds the page, and
 * OpenInBrowser passes it to LaunchProgram. Two process-wide values are shared: the remembered
 * answer whether HTML help is on, and a launch hook that stands in for starting programs.
 */
#include "application/HelpRouting.h"

#include "application/AppPaths.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "foundation/Utilities.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

extern char** environ;

namespace {

constexpr const char* kSection = "Application";
constexpr ULONG_PTR kNoHelpData = 161796;  // 0x27804: a request that does nothing
int g_htmlHelpEnabled = -1;                // not asked yet
LaunchHook g_launchHook = nullptr;

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name with a slash is checked as it stands; another is tried in the PATH directories in order.
// Empty entries are skipped, so "/usr/bin::/bin" searches two directories. An empty result means
// not found.
std::string FindOnPath(const std::string& program) {
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0 && app_paths::IsPlainFile(candidate)) return candidate;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return std::string();
}

std::string Lower(std::string s) {
  // The cast to unsigned char matters: tolower is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void SetLaunchHookForTesting(LaunchHook hook) { g_launchHook = hook; }

bool LaunchProgram(const std::string& program, const std::vector<std::string>& arguments, bool wait) {
  // The hook answers before the PATH search, so the program need not exist, and wait has no
  // effect.
  if (g_launchHook) return g_launchHook(program, arguments);
  std::string found = FindOnPath(program);
  if (found.empty()) return false;
  std::vector<char*> argv;
  // argv[0] is the name as the caller gave it, while the path found is what gets spawned.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, found.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  // A child left running here stays a zombie after it ends until ReapLaunchedPrograms collects it.
  if (!wait) return true;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  // A program killed by a signal counts as failed, like one with a nonzero exit status.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ReapLaunchedPrograms() {
  // Takes any ended child of the process without blocking; the loop stops when the rest are still
  // running or there are none.
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

bool OpenInBrowser(const std::string& target) { return LaunchProgram("xdg-open", {target}, true); }

bool IsBrowserRecentEnough() { return g_launchHook || !FindOnPath("xdg-open").empty(); }

void UpdateHtmlHelpFilePath() {
  // A nonzero override keeps the stored path; otherwise it is rewritten to the .chm beside the
  // program.
  if (GetIniInt(kSection, "HtmlHelpFilePathOverride", 0)) return;
  char directory[MAX_PATH] = "";
  GetModuleDirectory(GetModuleHandleA(nullptr), directory, sizeof directory, 0);
  std::string path = std::string(directory) + "/" + platform::ProgramBaseName() + ".chm";
  WriteIniString(kSection, "HtmlHelpFilePath", path.c_str());
}

int IsHtmlHelpEnabled() {
  if (g_htmlHelpEnabled >= 0) return g_htmlHelpEnabled;
  int setting = GetIniInt(kSection, "HtmlHelpEnable", 2);
  // 1 and 2 act alike and depend on the browser opener. Another value is taken as the answer
  // itself, so 0 turns HTML help off.
  if (setting == 1 || setting == 2) {
    if (IsBrowserRecentEnough()) {
      UpdateHtmlHelpFilePath();
      g_htmlHelpEnabled = 1;
    } else {
      g_htmlHelpEnabled = 0;
    }
  } else {
    g_htmlHelpEnabled = setting;
  }
  return g_htmlHelpEnabled;
}

void ResetHelpStateForTesting() { g_htmlHelpEnabled = -1; }

// "/opt/app/prog.chm" gives "/opt/app/help/prog", and a bare "prog.chm" gives "./help/prog". The
// extension is cut after the directory is split off, so dots in directory names do no harm.
std::string HelpFolderOf(const std::string& chmPath) {
  size_t slash = chmPath.find_last_of("/\\");
  std::string dir = slash == std::string::npos ? std::string(".") : chmPath.substr(0, slash);
  std::string name = slash == std::string::npos ? chmPath : chmPath.substr(slash + 1);
  if (size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return dir + "/help/" + name;
}

bool HtmlHelpA(HWND, const char* file, UINT command, ULONG_PTR data) {
  if (!file || !*file) return false;
  std::string folder = HelpFolderOf(file);
  if (!IsDirectory(folder)) return false;
  std::string topic = folder + "/index.html";
  if (command == HH_HELP_CONTEXT) {
    // Context 1200 needs "1200.html" in the folder. A missing topic fails here; falling back to
    // the index is left to RouteHelp.
    topic = folder + "/" + std::to_string(static_cast<unsigned long long>(data)) + ".html";
    if (!app_paths::IsPlainFile(topic)) return false;
  } else if (!app_paths::IsPlainFile(topic)) {
    return false;
  }
  return OpenInBrowser(topic);
}

BOOL RouteHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data) {
  std::string path = helpFile ? helpFile : "";
  for (char& c : path)
    if (c == '\\') c = '/';
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  // "C:\Docs\RQV.HLP" yields base "rqv" and extension ".hlp", so the tests below ignore case.
  std::string base = Lower(dot == std::string::npos ? name : name.substr(0, dot));
  std::string ext = Lower(dot == std::string::npos ? std::string() : name.substr(dot));
  bool isHlp = ext == ".hlp", isProduct = base == "rqv";

  if (data == kNoHelpData) return 1;
  // What it has to say stays above the window help was asked from.
  HWND owner = window && ::IsWindow(window) && ::IsWindowVisible(window) ? window : nullptr;
  // A .hlp file comes this way even when HTML help is on; with HTML help off, every other file
  // does too.
  if (!IsHtmlHelpEnabled() || isHlp) {
    if (isHlp && isProduct) {
      ShowMessageBox(owner, "RQV Help", kPromptAlways, MB_ICONINFORMATION, kHelpTopicNone2, "%s",
                     "You must have Microsoft Internet Explorer 4.01 or higher to view the RQV help file.");
      return 1;
    }
    // Nothing here shows a help file the help viewer cannot open: say so
    // rather than leave the command without an answer.
    if (!WinHelpA(window, helpFile, command, data))
      ShowMessageBox(owner, AfxGetAppName(), kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                     "Cannot find %s.\nPlease reinstall help file.", path.c_str());
    return 1;
  }
  std::string file;
  // Only a named .chm is used as given; another extension, or no file name, falls back to the
  // configured path.
  if (!base.empty() && ext == ".chm") {
    file = path;
  } else {
    char setting[261] = "";
    GetIniString(kSection, "HtmlHelpFilePath", "", setting, sizeof setting);
    file = setting;
  }
  UINT hhCommand = (command == HELP_CONTEXT || command == HELP_CONTENTS) ? HH_HELP_CONTEXT : HH_DISPLAY_TOPIC;
  if (!HtmlHelpA(window, file.c_str(), hhCommand, data)) {
    std::fprintf(stderr, "HtmlHelp File error. \nHtml help topic not found: %d (0x%x)\n", static_cast<int>(data),
                 static_cast<unsigned>(data));
    // The first failure is only logged. The message appears when the folder's index page cannot be
    // opened either.
    if (!HtmlHelpA(window, file.c_str(), HH_DISPLAY_TOPIC, 0))
      ShowMessageBox(owner, AfxGetAppName(), kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep,
                     "Cannot find %s.\nPlease reinstall help file.", file.c_str());
  }
  return 1;
}
