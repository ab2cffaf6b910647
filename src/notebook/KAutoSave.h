// Auto-save files of notebooks and their bookkeeping, for the notebook
// document (KNotebookDoc::OnAutoSave, MarkRecovered, RemoveAutoSaveFile) and
// for the application's recovery at start-up.
//
// An auto-save file is a complete notebook in the current format, written
// as a copy (the document stays modified and keeps its own file). The files
// live in the user's private state folder, never beside the user's files:
// $XDG_STATE_HOME/vennora/autosave (else ~/.local/state/vennora/autosave),
// made with mode 0700; each file has mode 0600. Its name is "$RQVASF_"
// followed by the notebook's file name; a notebook with a path also gets a
// short hash of its folder, so notebooks of the same name in different
// folders do not share a file.
//
// The settings section "AutoSavedFiles" lists one line per file: the key is
// the notebook's path (or its title when it has none), the value the
// auto-save file's path. Recovery at start-up: for each listed entry open
// the file as a notebook and call KNotebookDoc::MarkRecovered(key); a normal
// close of the main window calls ForgetAutoSavedFile for each. A clean
// save or close of a notebook removes its own line and file.
//
// The period: "Application"/"AutoSaveEnabled" (default 0) and
// "Application"/"AutoSaveInterval" in minutes (default 10); the application
// posts the auto-save command (35129) to its notebooks at that period.
#pragma once

#include <string>
#include <vector>

namespace notebook_autosave {

constexpr const char* kSection = "AutoSavedFiles";
constexpr const char* kPrefix = "$RQVASF_";
constexpr unsigned kAutoSaveCommand = 35129;

struct AutoSavedFile {
  std::string key;   // the notebook's path, or its title when untitled
  std::string path;  // the auto-save file
};

// The folder of auto-save files, made (mode 0700) when missing; empty when
// it cannot be made.
std::string Folder();
// The auto-save file of a notebook (its path, else its title); empty when
// there is neither or the folder cannot be made.
std::string PathFor(const std::string& notebookPath, const std::string& title);
// The lines of "AutoSavedFiles" in file order (lines without a value are
// left out).
std::vector<AutoSavedFile> ListAutoSavedFiles();
// Removes the line of `key` and deletes its file (errors ignored).
void ForgetAutoSavedFile(const std::string& key);

}  // namespace notebook_autosave
