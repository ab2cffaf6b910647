// File/Export of the notebook: the export file dialog over the lines of the
// "Export Notebook" filter section, and the copy in the chosen older format.
#include <strings.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/KError.h"
#include "foundation/Settings.h"
#include "notebook/KImportExportDialog.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/NotebookStrings.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"

namespace {

// One line of an export filter section: "Description=module,format,pattern".
struct ExportLine {
  std::string description, module, format, pattern;
};

// The older notebook formats, written by the program itself (no module).
const ExportLine kBuiltInNotebookLines[] = {
    {"Vennora 7.0 Notebook", "", "KNB7", "*.KNB"}, {"Vennora 6.0, 6.1 Notebook", "", "KNB6", "*.KNB"},
    {"Vennora 5.0 Notebook", "", "KNB5", "*.KNB"}, {"Vennora 4.0 Notebook", "", "KNB4", "*.KNB"},
    {"Vennora 3.0 Notebook", "", "KNB3", "*.KNB"}, {"Ludrick 2.0 Notebook", "", "KNB2", "*.KNB"},
};

// The fields of a line; the commas that part them are those after "=" (a
// description may hold commas of its own).
ExportLine ParseExportLine(const std::string& description, const std::string& value) {
  ExportLine line;
  line.description = description;
  const size_t comma = value.find(',');
  const size_t bar = value.find('|');
  line.module = value.substr(0, bar != std::string::npos ? bar : comma);
  if (comma == std::string::npos) return line;
  const size_t second = value.find(',', comma + 1);
  line.format = value.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1);
  if (second == std::string::npos) return line;
  std::string pattern = value.substr(second + 1);
  line.pattern = pattern.substr(0, pattern.find_first_of(" \t"));
  return line;
}

std::vector<ExportLine> ReadExportSection(const char* section) {
  std::vector<ExportLine> lines;
  char keys[4096] = "";
  GetIniString(section, nullptr, "", keys, sizeof keys);
  for (const char* key = keys; *key; key += std::strlen(key) + 1) {
    char value[1024] = "";
    GetIniString(section, key, "", value, sizeof value);
    lines.push_back(ParseExportLine(key, value));
  }
  return lines;
}

// The position (from 1) of the first line whose format field is the name,
// in any case; -1 when none is.
int FindFilterByFormat(const std::vector<ExportLine>& lines, const char* format) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].format.empty() && strcasecmp(lines[i].format.c_str(), format) == 0) return static_cast<int>(i) + 1;
  return -1;
}

}  // namespace

BOOL KNotebookDoc::ExportFile(CWnd* owner, const char* path, const char* format) {
  const char* section = "Export Notebook";
  std::vector<ExportLine> lines = ReadExportSection(section);
  if (lines.empty()) lines.assign(std::begin(kBuiltInNotebookLines), std::end(kBuiltInNotebookLines));
  std::string target;
  int position = -1;
  if (path && *path && format && *format) {
    position = FindFilterByFormat(lines, format);
    if (position < 0) return FALSE;
    target = path;
  } else {
    std::string filter;
    for (const ExportLine& line : lines) filter += line.description + "|" + line.pattern + "|";
    filter += "|";
    const char* application = "Application";
    KImportExportDialog dialog(FALSE, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST, filter.c_str(),
                               owner);
    const int last = GetIniInt(application, "Last Export Filter", 0);
    dialog.m_ofn.nFilterIndex = static_cast<DWORD>(last >= 1 && last <= static_cast<int>(lines.size()) ? last : 1);
    if (dialog.DoModal() != IDOK) return FALSE;
    position = static_cast<int>(dialog.m_ofn.nFilterIndex);
    if (position < 1 || position > static_cast<int>(lines.size())) position = 1;
    WriteIniInt(application, "Last Export Filter", position, 1);
    target = dialog.GetPathName().GetString();
  }
  const ExportLine& line = lines[static_cast<size_t>(position - 1)];
  // The export is one statement; what the copy does on the way is not.
  CRecorder* recorder = GetActiveRecorder();
  if (recorder) {
    recorder->RecordMethodWithTwoArgs(kwActiveNotebookRoot, kwExport, target, true, line.format, true);
    recorder->EnableRecording(false);
  }
  BOOL ok = FALSE;
  if (strcasecmp(line.format.c_str(), "RQV") == 0) {
    AfxMessageBox(NotebookString(IDS_NO_RQV_EXPORT).c_str(), MB_OK | MB_ICONEXCLAMATION);
  } else if (line.module.empty()) {
    ok = SaveCopyInFormat(target.c_str(), line.description);
  } else {
    // Filter modules are not loaded by this program: a line naming one
    // cannot export, and says so.
    KError error(kErrorLoadModule);
  }
  if (recorder && recorder == GetActiveRecorder()) recorder->EnableRecording(true);
  return ok;
}
