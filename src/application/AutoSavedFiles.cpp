// Auto-saved files: the notebooks an auto-save left in the settings section
// "AutoSavedFiles" (notebook = path of its auto-save copy; the notebook
// keeps the bookkeeping, notebook/KAutoSave.h) are opened again as recovered
// copies after start-up on a display, and deleted with their lines when the
// program closes normally (only those this run recovered). The auto-save command goes to the modified notebooks at
// the period the settings ask for.
#include <vector>

#include "application/KNotebookApp.h"
#include "notebook/KAutoSave.h"
#include "notebook/KNotebookDoc.h"

void KNotebookApp::ReadAutoSavedFiles(std::vector<std::string>& lines) {
  lines.clear();
  for (const auto& file : notebook_autosave::ListAutoSavedFiles()) lines.push_back(file.key + "=" + file.path);
}

void KNotebookApp::SplitProfileLine(const std::string& line, std::string& name, std::string& path) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) {
    name.clear();
    path.clear();
    return;
  }
  name = line.substr(0, eq);
  path = line.substr(eq + 1);
}

void KNotebookApp::RecoverAutoSavedFiles() {
  std::vector<std::string> lines;
  ReadAutoSavedFiles(lines);
  for (const std::string& line : lines) {
    std::string name, path;
    SplitProfileLine(line, name, path);
    if (path.empty()) continue;
    m_recoveredAutoSaveKeys.push_back(name);
    // The copy goes at the next normal close: it is no recent file.
    const int addToRecent = m_bAddToRecentFiles;
    m_bAddToRecentFiles = 0;
    CDocument* doc = OpenFileOrWarn(path.c_str());
    m_bAddToRecentFiles = addToRecent;
    if (auto* notebook = dynamic_cast<KNotebookDoc*>(doc)) {
      notebook->MarkRecovered(name);
      ++m_nRecoveredNotebooks;
    } else {
      ++m_nBatchFailures;
    }
  }
}

void KNotebookApp::DeleteAutoSavedFiles() {
  for (const std::string& name : m_recoveredAutoSaveKeys)
    if (!name.empty()) notebook_autosave::ForgetAutoSavedFile(name);
  m_recoveredAutoSaveKeys.clear();
}

void KNotebookApp::AutoSaveNotebooks() {
  for (KNotebookDoc* doc : GetNotebooks())
    if (!IsSpecialDocument(doc) && doc->IsModified()) doc->OnAutoSave();
}
