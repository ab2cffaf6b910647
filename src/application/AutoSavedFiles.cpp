// Auto-saved files: the notebooks an auto-save left in the settings section
// "AutoSavedFiles" (title = path of the hidden copy) are opened again as
// recovered copies after start-up, and deleted with their lines when the
// program closes normally.
#include <cstdio>
#include <vector>

#include "application/KNotebookApp.h"
#include "foundation/Settings.h"
#include "notebook/KNotebookDoc.h"

namespace {

constexpr const char* kAutoSavedSection = "AutoSavedFiles";

int CollectKey(const char* key, LPARAM user) {
  reinterpret_cast<std::vector<std::string>*>(user)->push_back(key);
  return 0;
}

// The notebook takes back its old title as a recovered copy: it has no file,
// so a save asks for a name.
void MarkRecovered(KNotebookDoc* doc, const std::string& name) {
  doc->m_strPathName.Empty();
  doc->SetTitle((name + " - (recovered)").c_str());
  doc->m_bHasFile = FALSE;
  doc->SetSaveAsRequired(TRUE);
}

}  // namespace

void KNotebookApp::ReadAutoSavedFiles(std::vector<std::string>& lines) {
  lines.clear();
  std::vector<std::string> keys;
  EnumIniSectionKeys(kAutoSavedSection, &CollectKey, reinterpret_cast<LPARAM>(&keys));
  for (const std::string& key : keys) {
    std::vector<char> value(4096, 0);
    GetIniString(kAutoSavedSection, key.c_str(), "", value.data(), static_cast<int>(value.size()));
    std::string line = key + "=" + value.data();
    if (!line.empty()) lines.push_back(line);
  }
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
    CDocument* doc = OpenFileOrWarn(path.c_str());
    if (auto* notebook = dynamic_cast<KNotebookDoc*>(doc)) MarkRecovered(notebook, name);
  }
}

void KNotebookApp::DeleteAutoSavedFiles() {
  std::vector<std::string> lines;
  ReadAutoSavedFiles(lines);
  for (const std::string& line : lines) {
    std::string name, path;
    SplitProfileLine(line, name, path);
    if (name.empty()) continue;
    WriteIniString(kAutoSavedSection, name.c_str(), nullptr);
    if (!path.empty()) std::remove(path.c_str());
  }
}
