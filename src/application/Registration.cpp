/*
 * Registers the program in the registry store and with the user's desktop, or takes both
 * registrations back. RegisterServers drives the work: it runs the scripts in table order through
 * ApplyScriptFile, which also handles the type library, and stops at the first failure. The
 * redirections of old object classes are written after the scripts when registering, but removed
 * before them when unregistering. The desktop files come last, and their outcome is the final
 * result.
 */
#include "application/Registration.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "application/HelpRouting.h"
#include "foundation/MessageBox.h"
#include "foundation/RegistryScript.h"
#include "foundation/Utilities.h"
#include "platform/core/winbase.h"
#include "platform/core/winreg.h"

// Each script has its own backup key, so restoring one does not mix in another's entries. Backups
// are found again by these exact names; a changed spelling would miss those already kept.
const RegistryScriptFile kRegistryScripts[8] = {
    {"RQV71.KEY", "RQV71.KeyBackup"},      {"RQV7.KEY", "RQV71.7KeyBakup"},    {"RQV6.KEY", "RQV71.6KeyBakup"},
    {"KNB.KEY", "RQV71.KNBKeybackup"},     {"RQV5.KEY", "RQV71.5KeyBakup"},    {"RQV4.KEY", "RQV71.4KeyBakup"},
    {"RQV32.KEY", "RQV71.32KeyBackup"},    {"EMULATE.KEY", "RQV71.EmulateKeyBackup"},
};

namespace {

constexpr const char* kClassSuffix = "-CE63-11CF-B59C-0000929132CE}";
constexpr const char* kTypeLibClass = "{6E73CA05-CE63-11CF-B59C-0000929132CE}";
constexpr const char* kEmbeddedPage = "{6E73CA46-CE63-11CF-B59C-0000929132CE}";
constexpr const char* kServedPage = "{6E73CA45-CE63-11CF-B59C-0000929132CE}";

struct OldClass {
  std::string old;
  const char* current;
};

// The ten pairs, in order.
std::vector<OldClass> OldClasses() {
  // Builds a full class id from its first group: "6E73CA44" gives
  // "{6E73CA44-CE63-11CF-B59C-0000929132CE}".
  auto id = [](const char* head) { return std::string("{") + head + kClassSuffix; };
  return {{id("6E73CA44"), kEmbeddedPage}, {id("6E73CA43"), kServedPage},
          {id("6E73CA42"), kEmbeddedPage}, {id("6E73CA41"), kServedPage},
          {id("6E73CA40"), kEmbeddedPage}, {id("6E73CA3F"), kServedPage},
          {id("6E73CA00"), kEmbeddedPage}, {id("6E73CA01"), kServedPage},
          {"{3C4D90C0-9B23-11CE-A2AB-00AA00691A3F}", kEmbeddedPage},
          {"{3C4D90C1-9B23-11CE-A2AB-00AA00691A3F}", kServedPage}};
}

// In COM, a class's TreatAs key names the class that handles its objects instead.
std::string TreatAsKey(const std::string& classId) { return "CLSID\\" + classId + "\\TreatAs"; }

std::string ReadDefault(const std::string& key) {
  char value[260] = "";
  LONG size = sizeof value;
  // A failed query reads as an empty string, which matches no class id, so RegisterServers leaves
  // that redirection alone.
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS) return std::string();
  return value;
}

bool SetDefault(const std::string& key, const std::string& value) {
  return RegSetValueA(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(), static_cast<DWORD>(value.size())) ==
         ERROR_SUCCESS;
}

std::string ModuleDirectory() {
  char directory[MAX_PATH] = "";
  GetModuleDirectory(GetModuleHandleA(nullptr), directory, sizeof directory, 0);
  return directory;
}

std::string ModulePath() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

bool RegisterTypeLibrary(const std::string& directory) {
  std::string key = std::string("TypeLib\\") + kTypeLibClass + "\\1.0";
  // Stops at the first value that cannot be set. The "0" in the key is the language-neutral locale
  // of the type library.
  return SetDefault(key, "Vennora 7 Type Library") && SetDefault(key + "\\0\\win32", directory + "/rqv32.tlb") &&
         SetDefault(key + "\\HELPDIR", directory);
}

bool UnregisterTypeLibrary() {
  std::string base = std::string("TypeLib\\") + kTypeLibClass;
  // Subkeys go before their parents, since RegDeleteKey does not remove a key that still has
  // subkeys.
  for (const char* sub : {"\\1.0\\0\\win32", "\\1.0\\0", "\\1.0\\HELPDIR", "\\1.0", ""})
    RegDeleteKeyA(HKEY_CLASSES_ROOT, (base + sub).c_str());
  // Missing keys are no failure: this runs once for each script removed, so later passes find the
  // keys already gone.
  return true;
}

// Writes a file whole (its folder made first), keeping its permissions; a
// symbolic link stays and a read-only file is left alone.
bool WriteWholeFile(const std::string& path, const std::string& text) {
  size_t slash = path.rfind('/');
  // A path without a slash has no folder to make and goes straight to the write.
  if (slash != std::string::npos && !platform::MakeDirectories(path.substr(0, slash).c_str())) return false;
  return platform::ReplaceFileContents(path.c_str(), text.data(), text.size()) == 0;
}

std::string MimePackagePath() { return XdgDataHome() + "/mime/packages/vennora.xml"; }
std::string DesktopFilePath() { return XdgDataHome() + "/applications/vennora.desktop"; }

// The desktop's caches: the file types by name (mime.cache) and the programs
// by file type (mimeinfo.cache, without which file managers and "gio open" do
// not find this program for a notebook).
void RefreshDesktopDatabases() {
  struct stat st{};
  const std::string mime = XdgDataHome() + "/mime", applications = XdgDataHome() + "/applications";
  // Each tool runs only when its folder exists, as it may not after a removal with nothing
  // installed. A failing tool does not change the caller's result.
  if (stat(mime.c_str(), &st) == 0) LaunchProgram("update-mime-database", {mime}, true);
  if (stat(applications.c_str(), &st) == 0) LaunchProgram("update-desktop-database", {applications}, true);
}

// The type names here must match the MimeType list in InstallDesktopFiles, or the desktop would
// know the files but not tie them to the program.
constexpr const char* kMimePackage = R"(<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-vennora-notebook">
    <comment>Vennora notebook</comment>
    <sub-class-of type="application/x-ole-storage"/>
    <glob pattern="*.knb"/>
  </mime-type>
  <mime-type type="application/x-vennora-template">
    <comment>Vennora template notebook</comment>
    <sub-class-of type="application/x-ole-storage"/>
    <glob pattern="*.knt"/>
  </mime-type>
  <mime-type type="application/x-vennora-gallery">
    <comment>Vennora graph gallery notebook</comment>
    <sub-class-of type="application/x-ole-storage"/>
    <glob pattern="*.kgg"/>
  </mime-type>
  <mime-type type="application/x-vennora-equation-library">
    <comment>Vennora equation library</comment>
    <sub-class-of type="application/x-ole-storage"/>
    <glob pattern="*.kfl"/>
  </mime-type>
</mime-info>
)";

}  // namespace

std::string XdgDataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // The XDG rules ask for absolute paths, so a relative value is passed over and $HOME is tried
  // next.
  if (data && *data == '/') return data;
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.local/share";
  // Without $HOME (a script's bare environment) the user's home from the
  // password file; never a shared folder such as /tmp, where another user
  // could have put the files' places first.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return std::string(pw->pw_dir) + "/.local/share";
  return std::string();
}

std::string QuoteDesktopExec(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    // First layer: inside double quotes the Exec key needs a backslash before these four
    // characters.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  // The desktop file's own escape: every backslash is written twice.
  std::string escaped;
  // A dollar sign thus ends up behind two backslashes, and a backslash in the path becomes four.
  // The order matters: this pass must also double the backslashes added by the first.
  for (char c : out) {
    escaped += c;
    if (c == '\\') escaped += '\\';
  }
  return escaped;
}

int InstallDesktopFiles(const std::string& programPath) {
  // With an empty base the paths would begin at the file system root, as "/mime/packages".
  if (XdgDataHome().empty()) return 0;
  std::string desktop =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Vennora\n"
      "Comment=Scientific graphing and data analysis\n"
      "Exec=" +
      QuoteDesktopExec(programPath) +
      " %f\n"
      "Terminal=false\n"
      "Categories=Science;Math;DataVisualization;\n"
      "MimeType=application/x-vennora-notebook;application/x-vennora-template;"
      "application/x-vennora-gallery;application/x-vennora-equation-library;\n";
  // The mime package is written first; if either write fails, the databases are not refreshed and
  // the result is 0.
  if (!WriteWholeFile(MimePackagePath(), kMimePackage) || !WriteWholeFile(DesktopFilePath(), desktop))
    return 0;
  RefreshDesktopDatabases();
  return 1;
}

int RemoveDesktopFiles() {
  if (XdgDataHome().empty()) return 0;
  bool ok = true;
  // Both files are tried even if the first cannot be removed, and one that is already gone counts
  // as removed.
  for (const std::string& path : {MimePackagePath(), DesktopFilePath()})
    if (std::remove(path.c_str()) != 0 && errno != ENOENT) ok = false;
  // Refreshed even after a failed removal, so the caches match whatever files are left.
  RefreshDesktopDatabases();
  return ok ? 1 : 0;
}

int ApplyScriptFile(BOOL unregister, const std::string& moduleDirectory, const RegistryScriptFile& script) {
  std::string path = moduleDirectory + "/" + script.script;
  std::string module = ModulePath();
  // The null ends the argument list. The pointers refer to the local module string, which must
  // live through the calls below.
  const char* args[] = {module.c_str(), module.c_str(), nullptr};
  bool ok = true;
  if (unregister) {
    // A script whose entries the registry does not hold is skipped.
    if (ApplyRegistryFile(path.c_str(), args, kRegCompare, nullptr) != 0) {
      // The program's entries are deleted before the backup is restored; in the other order the
      // deletion could take restored entries with it.
      ok = ApplyRegistryFile(path.c_str(), args, kRegDelete, nullptr) != 0 &&
           ApplyRegistryFile(path.c_str(), args, kRegRestore, script.backup) != 0 && UnregisterTypeLibrary();
    }
  } else {
    // The backup comes before the new values are set, otherwise it would save the program's own
    // entries instead of the earlier ones. A failed backup keeps the script from being applied.
    ok = ApplyRegistryFile(path.c_str(), args, kRegBackUp, script.backup) != 0 &&
         ApplyRegistryFile(path.c_str(), args, kRegSet, script.backup) != 0 && RegisterTypeLibrary(moduleDirectory);
  }
  if (ok) return 1;
  // The text goes through "%s", so a percent sign in the path is not read as a format.
  ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_ICONEXCLAMATION, kHelpTopicKeep, "%s",
                 std::string(unregister ? "Unable to remove Vennora from the sytem registry.  "
                                        : "Unable to add Vennora to the sytem registry.  ")
                     .append(path)
                     .append(" is either missing or invalid.")
                     .c_str());
  return 0;
}

int RegisterServers(BOOL unregister) {
  // Only a redirection that still names this program's class is deleted; one since pointed at
  // another class stays. The comparison ignores case.
  if (unregister)
    for (const OldClass& c : OldClasses())
      if (_stricmp(ReadDefault(TreatAsKey(c.old)).c_str(), c.current) == 0)
        RegDeleteKeyA(HKEY_CLASSES_ROOT, TreatAsKey(c.old).c_str());
  std::string directory = ModuleDirectory();
  // The first script that fails ends the run, before the old classes are redirected and before the
  // desktop files are touched; scripts already done stay as they are.
  for (const RegistryScriptFile& script : kRegistryScripts)
    if (!ApplyScriptFile(unregister, directory, script)) return 0;
  if (!unregister) {
    for (const OldClass& c : OldClasses()) SetDefault(TreatAsKey(c.old), c.current);
    // The two current classes must not be redirected themselves, or objects of the old classes
    // would be sent on past them.
    for (const char* current : {kEmbeddedPage, kServedPage}) RegDeleteKeyA(HKEY_CLASSES_ROOT, TreatAsKey(current).c_str());
  }
  // A desktop failure is reported on stderr and makes the result 0, but the registry work stays
  // done.
  int desktop = unregister ? RemoveDesktopFiles() : InstallDesktopFiles(ModulePath());
  if (!desktop)
    std::fprintf(stderr, "vennora: the desktop files under %s could not be %s\n", XdgDataHome().c_str(),
                 unregister ? "removed" : "written");
  return desktop;
}
