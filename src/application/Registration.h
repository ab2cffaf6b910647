// "REGSERVER" and "UNREGSERVER": the eight registry scripts of the program's
// folder run into the registry store with their backups, the type library
// and the old object classes' stand-ins are kept there, and the notebook
// file types are made known to the desktop: a .desktop file and a
// shared-mime-info package (".KNB", ".KNT", ".KGG", ".KFL") under the user's
// XDG data folder ($XDG_DATA_HOME, else ~/.local/share), removed again by
// unregistration.
#pragma once

#include <string>

#include "platform/core/windef.h"

struct RegistryScriptFile {
  const char* script;
  const char* backup;
};
// The eight scripts with the keys that keep their backups, in order.
extern const RegistryScriptFile kRegistryScripts[8];

// 1 when every script and the desktop files were done, else 0 after a
// message naming the script that failed.
int RegisterServers(BOOL unregister);
int ApplyScriptFile(BOOL unregister, const std::string& moduleDirectory, const RegistryScriptFile& script);

// The user's XDG data folder (made on demand by the writers): $XDG_DATA_HOME,
// else ~/.local/share of $HOME or of the user's home in the password file;
// empty when there is none (the desktop files are then not written).
std::string XdgDataHome();
// Writes (or removes) vennora.desktop and the mime package, and refreshes
// the mime and desktop databases when update-mime-database and
// update-desktop-database are there. 1 on success.
int InstallDesktopFiles(const std::string& programPath);
int RemoveDesktopFiles();
// Quotes a path for a desktop file's Exec key.
std::string QuoteDesktopExec(const std::string& path);
