/*
 * Drives a curve-fit wizard from choosing a library and an equation, through binding worksheet
 * columns to variables and running the fit, to choosing where results go. NextPage says whether
 * the user may go on, PreparePage does the work of arriving, and OnPageChanged then switches page
 * and column set. Column choices live in m_sets and are reached through the selected set, which
 * helpers change and put back. The equation exists both as a library entry and as the engine's
 * text; for notebook items the engine's modified flag decides whether that text is stored back.
 * Choices persist through the settings.
 */
#include "equations/KFitGuru.h"

#include "equations/KFitCurve.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "engines/curvefit/equation_library.h"
#include "equations/KFitLibrary.h"
#include "equations/KFitSettings.h"
#include "equations/KFitWizard.h"
#include "equations/regression/KRegressionStatistics.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxdlgs.h"
#include "foundation/CDIB.h"
#include "foundation/KCellValue.h"
#include "foundation/KDataTable.h"
#include "foundation/MessageBox.h"
#include "foundation/NumberFormat.h"
#include "foundation/Settings.h"
#include "recorder/CRecorder.h"

namespace cf = vennora::curvefit;

namespace {

constexpr const char* kIncompleteBinding = "Failure due to incomplete variable reassignment.";
constexpr const char* kTooFewVariables = "Too few variables found.";
constexpr uint32_t kFitFlags = 0xE0000000u;

// The columns of a worksheet's data table, as the engine reads them while
// the Variables say col(n).
class KDataTableColumnSource : public cf::CfColumnSource {
 public:
  // The table is borrowed, so it has to outlive this source.
  explicit KDataTableColumnSource(KDataTable* table) : m_pTable(table) {}
  int ColumnCount() const override { return static_cast<int>(m_pTable->GetColumnCount()); }
  // Column numbers are 1-based here, as in col(1), while the table counts from 0. A number out of
  // range or a failed read answers false, and after a failed read the output may be partly filled.
  bool GetColumn(int n, std::vector<double>& out) const override {
    if (n < 1 || n > ColumnCount()) return false;
    const LONG column = n - 1;
    const LONG rows = m_pTable->GetColumnLength(column);
    // The rows start as NaN, and the loop overwrites those that hold a number. Missing cells
    // therefore stay NaN and keep their row, which keeps the columns aligned with each other.
    out.assign(static_cast<size_t>(std::max<LONG>(rows, 0)), std::nan(""));
    constexpr LONG kChunk = 4096;
    std::vector<KCellValue> cells(static_cast<size_t>(std::min(kChunk, std::max<LONG>(rows, 1))));
    // Cells are fetched in blocks so the buffer stays small for long columns. With 10000 rows the
    // blocks are 4096, 4096 and 1808.
    for (LONG row = 0; row < rows; row += kChunk) {
      const LONG count = std::min(kChunk, rows - row);
      if (m_pTable->GetCells(row, column, cells.data(), count) < 0) return false;
      for (LONG i = 0; i < count; ++i) {
        const KCellValue& cell = cells[static_cast<size_t>(i)];
        if (const double v = cell.GetNumber(); !IsMissingValue(v)) out[static_cast<size_t>(row + i)] = v;
      }
    }
    return true;
  }
  std::string ColumnTitle(int n) const override {
    char buffer[256] = {};
    return m_pTable->GetColumnTitle(n - 1, buffer, sizeof buffer) > 0 ? buffer : std::string();
  }

 private:
  KDataTable* m_pTable;
};

// Answers null unless a recording is running, so callers need just one test before they record.
CRecorder* ActiveRecorder() {
  CRecorder* r = GetActiveRecorder();
  return r && r->IsRecordingActive() ? r : nullptr;
}

std::string FormatNumber(double v, bool scientific) {
  char buffer[48] = {};
  if (scientific)
    FormatScientificDefault(v, buffer, 23, 3);
  else
    FormatFixedDefault(v, buffer, 23, 7);
  return buffer;
}

// A number cell of the parameter table: a blank before values that are not
// negative.
std::string Cell(double v, bool scientific) {
  std::string text = FormatNumber(v, scientific);
  return (text.empty() || text[0] != '-' ? "\t " : "\t") + text;
}

std::string Truncate(const std::string& s, size_t n) { return s.substr(0, std::min(n, s.size())); }

}  // namespace

// ---------------------------------------------------------------------------
// Text library

bool KTextEquationLibrary::Load(const std::string& path) {
  // Binary mode hands the line ends to the parser as they are in the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  return LoadText(path, ss.str());
}

bool KTextEquationLibrary::LoadText(const std::string& path, std::string_view text) {
  // The former entries go before parsing. A text without equations therefore leaves the library
  // empty and answers false, though the path is taken over.
  m_entries.clear();
  for (cf::LibraryEquation& e : cf::ParseEquationLibrary(text))
    m_entries.push_back({std::move(e.category), std::move(e.name), std::move(e.text)});
  m_strPath = path;
  return !m_entries.empty();
}

// Categories come in the order of their first appearance in the text, each one once.
std::vector<std::string> KTextEquationLibrary::GetCategories() const {
  std::vector<std::string> out;
  for (const Entry& e : m_entries)
    if (std::find(out.begin(), out.end(), e.category) == out.end()) out.push_back(e.category);
  return out;
}

std::vector<std::string> KTextEquationLibrary::GetEquations(const std::string& category) const {
  std::vector<std::string> out;
  for (const Entry& e : m_entries)
    if (e.category == category) out.push_back(e.name);
  return out;
}

// With duplicate names in a category the first entry wins. The output string is left alone when
// nothing matches.
bool KTextEquationLibrary::GetEquationText(const std::string& category, const std::string& name,
                                           std::string* text) const {
  for (const Entry& e : m_entries)
    if (e.category == category && e.name == name) {
      *text = e.text;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------------------
// Lifecycle

KFitGuru::KFitGuru(cf::CfEngine* engine, KFitGuruHost* host)
    : m_pEngine(engine), m_pHost(host ? host : &m_defaultHost) {
  // Counts this object as a user of the engine; the destructor gives that back, so the two calls
  // must stay paired.
  if (m_pEngine) cf::CfAddEngineUser(m_pEngine);
  // The latest guru built becomes the watcher. The destructor clears the pointer only if it still
  // names this object, so that an older guru does not unhook a newer one.
  g_pFitItemWatcher = this;
  SetFitGraphDataRange(MissingValue(), MissingValue(), MissingValue(), MissingValue());
}

KFitGuru::~KFitGuru() {
  m_recent.Write();
  const auto& recent = m_recent.Entries();
  // The last equation is stored only if the open library heads the recent list, because Init looks
  // it up in the library it opens. This must happen before CloseLibrary, which clears the section,
  // the equation and the path.
  if (m_pLibrary && !recent.empty() && strcasecmp(recent.front().c_str(), m_strLibraryPath.c_str()) == 0) {
    WriteSettingName(kKeyLastSection, m_strSection);
    WriteSettingName(kKeyLastEquation, m_strEquation);
  }
  m_pStatistics.reset();
  CloseLibrary();
  if (g_pFitItemWatcher == this) g_pFitItemWatcher = nullptr;
  if (m_pEngine) {
    // The engine is detached from the column source before the members go, since the source is
    // deleted with them. The fit context is closed while this object still counts as a user of the
    // engine.
    cf::CfSetColumnSource(m_pEngine, nullptr);
    if (m_pContext) cf::CfCloseFitContext(m_pEngine, &m_pContext);
    cf::CfReleaseEngineUser();
  }
}

namespace {
// Shared by all gurus of the program. While it is null, the default host writes no regression
// report.
KRegressionReportWriter gReportWriter = nullptr;
}  // namespace

void SetRegressionReportWriter(KRegressionReportWriter writer) { gReportWriter = writer; }
KRegressionReportWriter GetRegressionReportWriter() { return gReportWriter; }

bool KFitGuruHost::FinishResults(KFitGuru& guru) { return guru.WriteResults(GetActiveNotebook()); }

KNotebookDoc* KFitGuruHost::GetActiveNotebook() { return GetNotebookHost()->GetActiveDocument(); }

void KFitGuruHost::WriteRegressionReport(KFitGuru&, KNotebookDoc* notebook, KRegressionStatistics& statistics,
                                         const std::string& boundText) {
  if (!notebook || !gReportWriter) return;
  CWaitCursor wait;
  gReportWriter(notebook, statistics, boundText);
}

// The default host opens notebook libraries and takes no account of the visible flag.
std::unique_ptr<KFitEquationLibrary> KFitGuruHost::OpenEquationLibrary(const std::string& path, bool) {
  return KNotebookEquationLibrary::Open(path);
}

namespace {

// Detaches the windows and empties the text, so that nothing of an earlier session shows through
// in a new one.
void ClearEngine(cf::CfEngine* e) {
  if (!e) return;
  cf::CfSetParentWindow(e, nullptr);
  cf::CfSetWorksheetWindow(e, nullptr);
  cf::CfSetText(e, nullptr);
}

}  // namespace

void KFitGuru::Init(KFitEquationLibrary* library) {
  // Without a library given the wizard starts as the user left it: the
  // recent libraries, else the standard one.
  if (!library) {
    Init();
    return;
  }
  // A library given here is borrowed: it is not put into m_ownedLibrary, so ReleaseLibrary forgets
  // it without deleting it.
  ClearEngine(m_pEngine);
  RestoreDatasetType();
  m_recent.Read();
  m_pLibrary = library;
  m_strLibraryPath = library ? library->GetPath() : std::string();
  // The last equation is tried first, then the first one that opens. If neither works, the wizard
  // starts on the library page.
  m_nPage = library && (RestoreLastEquation() || OpenFirstEquation()) ? kPageEquation : kPageLibrary;
}

void KFitGuru::Init() {
  ClearEngine(m_pEngine);
  RestoreDatasetType();
  m_recent.Read();
  // The loop walks a copy, because failing entries are removed from the list on the way.
  const std::vector<std::string> entries = m_recent.Entries();
  bool standardTried = false, opened = false;
  for (const std::string& path : entries) {
    // An empty entry stands for the standard library, which is tried once however many empty
    // entries there are.
    if (path.empty()) {
      if (standardTried) continue;
      standardTried = true;
    }
    // The first library that opens ends the search. Those that fail before it leave the list, so
    // they are not tried again next time.
    if ((opened = OpenLibrary(path))) break;
    m_recent.Remove(path);
  }
  // Without a list the standard library opens and heads the list, so that
  // the library page names it and the last equation is kept for it.
  if (entries.empty() && (opened = OpenLibrary(std::string()))) m_recent.Add(m_strLibraryPath);
  m_nPage = opened && (RestoreLastEquation() || OpenFirstEquation()) ? kPageEquation : kPageLibrary;
}

void KFitGuru::Init(KFitDocItem* item) {
  ClearEngine(m_pEngine);
  RestoreDatasetType();
  m_recent.Read();
  KNotebookDoc* doc = item ? item->GetDocument() : nullptr;
  if (!doc) {
    // An item without a notebook cannot serve as a library, so the wizard falls back to the plain
    // start.
    Init();
    return;
  }
  m_ownedLibrary = std::make_unique<KNotebookEquationLibrary>(doc, false);
  m_pLibrary = m_ownedLibrary.get();
  m_strLibraryPath = doc->GetPathName().GetString();
  // The library page names the notebook the equation came from.
  if (!m_strLibraryPath.empty()) m_recent.Add(m_strLibraryPath);
  // The item is set directly and not through SetEquationItem, as a freshly started wizard has no
  // earlier item whose edits need storing.
  m_pEquationItem = item;
  m_strEquation = item->GetName();
  KNBDirectoryEntry* entry = doc->FindEntry(item->GetName());
  m_strSection = entry && entry->m_pParent && entry->m_pParent->IsSection() ? entry->m_pParent->m_strName : "";
  LoadEquationItem();
  // The equation is already known, so the library and equation pages are passed over; the user can
  // still step back to them.
  m_nPage = kPageVariables;
}

int KFitGuru::GetSelectionPattern() const { return kCurveFitDatasetTypes[m_nDatasetType].pattern; }

// Replacing the source deletes the former one, so the engine must be given the new pointer at
// once, before anything makes it read a column. A null table leaves the engine without a source.
void KFitGuru::SwitchDataView(KDataTable* table) {
  m_pDataTable = table;
  m_pColumnSource.reset(table ? new KDataTableColumnSource(table) : nullptr);
  if (m_pEngine) cf::CfSetColumnSource(m_pEngine, m_pColumnSource.get());
}

// ---------------------------------------------------------------------------
// Library and equation

bool KFitGuru::OpenLibrary(const std::string& path, bool visible) {
  // The library held already is not opened a second time.
  const std::string wanted = path.empty() ? StandardLibraryPath() : path;
  // Paths are compared without case, and an empty one means the standard library. Opening what is
  // already open answers true and keeps the chosen equation.
  if (m_pLibrary && strcasecmp(wanted.c_str(), m_strLibraryPath.c_str()) == 0) return true;
  // The new library is opened before the old one is given up, so after a failure the wizard goes
  // on with what it had.
  std::unique_ptr<KFitEquationLibrary> library = m_pHost->OpenEquationLibrary(path, visible);
  if (!library) return false;
  // The chosen equation belongs to the old library and is forgotten when the paths differ. Closing
  // the item comes before ReleaseLibrary, since it may still store edited text into the old
  // notebook.
  if (strcasecmp(library->GetPath().c_str(), m_strLibraryPath.c_str()) != 0) SelectEquation({}, {});
  SetEquationItem(nullptr);
  ReleaseLibrary();
  m_ownedLibrary = std::move(library);
  m_pLibrary = m_ownedLibrary.get();
  m_strLibraryPath = m_pLibrary->GetPath();
  return true;
}

// The item is closed first because its edits are stored into a library that must still be there.
// The names are cleared afterwards, as SetEquationItem leaves them alone when given null.
void KFitGuru::CloseLibrary() {
  SetEquationItem(nullptr);
  m_strSection.clear();
  m_strEquation.clear();
  ReleaseLibrary();
  m_strLibraryPath.clear();
}

void KFitGuru::ReleaseLibrary() {
  // Cleared before the library is deleted. Should the notebook report its closing from within
  // that, OnNotebookClosing finds no library and leaves the work to this method.
  m_pLibrary = nullptr;
  auto* notebook = dynamic_cast<KNotebookEquationLibrary*>(m_ownedLibrary.get());
  KNotebookDoc* doc = notebook ? notebook->GetDocument() : nullptr;
  CRecorder* r = ActiveRecorder();
  // A hidden library the guru opened is saved and closed; a macro that
  // opened it as FitFile closes it too.
  if (notebook && notebook->OwnsDocument() && doc && !doc->IsSaveAsRequired() && r && m_bFitFileRecorded) {
    r->RecordMethodBool(m_strFitFile, kwClose, true);
    r->RecordSetObject(m_strFitFile, kwNothing);
    m_bFitFileRecorded = false;
  }
  // Recording is held while the library is deleted, so that its closing does not add steps to the
  // macro. The former pause state is put back, so a recording the user had paused stays paused.
  const BYTE paused = r ? r->m_bPaused : 0;
  if (r) r->m_bPaused = 1;
  m_ownedLibrary.reset();
  if (r) r->m_bPaused = paused;
}

// Moves the library to the front of the list on the library page. Adding B to the labels A, B
// gives B, A. The codes are rebuilt so that there is one for each label.
void KFitGuru::AddLibraryToRecent(const std::string& path) {
  m_recent.Add(path);
  if (m_sets.size() <= kSetLibrary) m_sets.resize(kSetLibrary + 1);
  ColumnSet& set = m_sets[kSetLibrary];
  const std::string label = GetLibraryDisplayName(path);
  const auto at = std::find(set.labels.begin(), set.labels.end(), label);
  if (at != set.labels.end()) set.labels.erase(at);
  set.labels.insert(set.labels.begin(), label);
  set.codes.assign(set.labels.size(), 1);
}

bool KFitGuru::BrowseLibrary() {
  CFileDialog dialog(TRUE, "kfl", nullptr, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY,
                     "Equation Library (*.KFL)|*.kfl|Pelm Notebook (*.KNB)|*.knb|Curve Fit File (*.FIT)|*.FIT||");
  dialog.m_ofn.lpstrTitle = "Browse";
  if (dialog.DoModal() != IDOK) return false;
  const std::string path = dialog.GetPathName().GetString();
  // A file with another extension is not even opened. Both kinds of failure lead to the same
  // message, and the library in use stays open.
  if (IsEquationLibraryExtension(path) && OpenLibrary(path)) {
    AddLibraryToRecent(path);
    return true;
  }
  ShowMessageBox(MessageOwner(), nullptr, kPromptAlways, MB_OK | MB_ICONINFORMATION, kHelpTopicKeep,
                 "%s could not be opened successfully as an equation file ", path.c_str());
  return false;
}

bool KFitGuru::SaveLibrary() {
  // False also means that there was nothing to save, for instance when the engine's text is
  // unmodified, so callers cannot take it as an error alone.
  if (!m_pLibrary || !m_pEngine || !cf::CfGetModified(m_pEngine) || !GetEquationItem()) return false;
  // The text must reach the item before the library is saved, and the item has to be marked as
  // changed because StoreEquationItem does not do that.
  StoreEquationItem();
  m_pEquationItem->SetModified(TRUE);
  return m_pLibrary->Save();
}

bool KFitGuru::SaveLibraryAs(const std::string& path) {
  if (!m_pLibrary) return false;
  if (m_pEngine && cf::CfGetModified(m_pEngine) && GetEquationItem()) {
    StoreEquationItem();
    m_pEquationItem->SetModified(TRUE);
  }
  // The former path is needed after the save, to see whether this library headed the recent list.
  // Only then does the new path go to the front. A failed save changes neither the path nor the
  // list.
  const std::string former = m_strLibraryPath;
  if (!m_pLibrary->SaveAs(path)) return false;
  const auto& recent = m_recent.Entries();
  if (!recent.empty() && strcasecmp(recent.front().c_str(), former.c_str()) == 0) m_recent.Add(path);
  m_strLibraryPath = path;
  return true;
}

std::string KFitGuru::GetLibraryDisplayName(const std::string& path) const {
  if (path.empty() || IsEquationLibraryPath(path)) return "Standard Function Library";
  return KRecentLibraryList::DisplayName(path);
}

// Turns a shown name back into a path. If several recent paths share a name, the first one wins;
// the open library is looked at last. An unknown name gives an empty path.
std::string KFitGuru::FindLibraryPath(const std::string& displayName) const {
  for (const std::string& path : m_recent.Entries())
    if (GetLibraryDisplayName(path) == displayName) return path;
  if (m_pLibrary && GetLibraryDisplayName(m_strLibraryPath) == displayName) return m_strLibraryPath;
  return {};
}

// Keeps the order shown before and adds new libraries at the end. With the labels B, A, X and a
// recent list of A, B, C the result is B, A, C: X has left the list and C is new.
std::vector<std::string> KFitGuru::FillLibraryCombo() {
  std::vector<std::string> names;
  bool standardShown = false;
  for (const std::string& path : m_recent.Entries()) {
    if (path.empty()) continue;
    const std::string name = GetLibraryDisplayName(path);
    if (name == "Standard Function Library") {
      if (standardShown) continue;
      standardShown = true;
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (m_sets.size() <= kSetLibrary) m_sets.resize(kSetLibrary + 1);
  ColumnSet& set = m_sets[kSetLibrary];
  std::vector<std::string> labels;
  for (const std::string& label : set.labels)
    if (std::find(names.begin(), names.end(), label) != names.end()) labels.push_back(label);
  for (const std::string& name : names)
    if (std::find(labels.begin(), labels.end(), name) == labels.end()) labels.push_back(name);
  set.labels = labels;
  set.codes.assign(labels.size(), 1);
  return labels;
}

std::vector<std::string> KFitGuru::FillCategoryCombo() {
  return m_pLibrary ? m_pLibrary->GetCategories() : std::vector<std::string>();
}

std::vector<std::string> KFitGuru::GetCategoryEquations() const {
  return m_pLibrary ? m_pLibrary->GetEquations(m_strSection) : std::vector<std::string>();
}

void KFitGuru::OnCategorySelected(const std::string& category) {
  // Deselecting first stores and closes the present item. It also clears the section, so the new
  // category has to be set after it.
  SelectEquation({}, {});
  m_strSection = category;
  m_strEquation.clear();
}

// Works in two ways. In a library with a notebook the equation is an item, which SetEquationItem
// opens; in a text library its text goes straight into the engine.
bool KFitGuru::SelectEquation(const std::string& category, const std::string& name) {
  if (m_pLibrary && m_pLibrary->GetDocument()) {
    // In a notebook library an empty name is a valid request to select nothing and answers true.
    // The text library below clears the names too but answers false.
    if (name.empty()) {
      SetEquationItem(nullptr);
      m_strSection.clear();
      m_strEquation.clear();
      return true;
    }
    KFitDocItem* item = m_pLibrary->FindEquationItem(name, category);
    // An unknown item leaves the present selection as it was.
    if (!item) return false;
    SetEquationItem(item);
    return true;
  }
  std::string text;
  if (category.empty() || name.empty() || !m_pLibrary || !m_pLibrary->GetEquationText(category, name, &text)) {
    m_strSection.clear();
    m_strEquation.clear();
    return false;
  }
  if (m_pEngine) {
    cf::CfSetText(m_pEngine, text.c_str());
    // Loading is not an edit, so the modified flag is reset after the text is set. Left on, it
    // would make an untouched equation look changed.
    cf::CfSetModified(m_pEngine, 0);
    cf::CfParse(m_pEngine);
  }
  m_strSection = category;
  m_strEquation = name;
  return true;
}

// Finds the item when first needed from the section and equation names. If the notebook holds no
// such item, both names are cleared, so the search is not repeated and the equation counts as
// unselected.
KFitDocItem* KFitGuru::GetEquationItem() {
  if (!m_pEquationItem && m_pLibrary && m_pLibrary->GetDocument() && !m_strEquation.empty() && !m_strSection.empty()) {
    m_pEquationItem = m_pLibrary->FindEquationItem(m_strEquation, m_strSection);
    if (!m_pEquationItem) {
      m_strEquation.clear();
      m_strSection.clear();
    }
  }
  return m_pEquationItem;
}

// Switches the open item. Edits in the engine are stored into the previous item before the new
// one's text replaces them, which is why the order of the steps must stay. Giving the present item
// again does nothing.
void KFitGuru::SetEquationItem(KFitDocItem* item) {
  if (item == m_pEquationItem) return;
  if (KFitDocItem* previous = m_pEquationItem) {
    if (m_pEngine && cf::CfGetModified(m_pEngine)) {
      StoreEquationItem();
      previous->SetModified(TRUE);
    }
    // The member is cleared before Close, so that notices sent while the item closes find no
    // current item to act on.
    m_pEquationItem = nullptr;
    previous->Close(TRUE);
  }
  m_pEquationItem = item;
  // With null the section and equation names stay as they are; callers that want them empty clear
  // them.
  if (!item) return;
  m_strEquation = item->GetName();
  KNotebookDoc* doc = item->GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(item->GetName()) : nullptr;
  m_strSection = entry && entry->m_pParent && entry->m_pParent->IsSection() ? entry->m_pParent->m_strName : "";
  LoadEquationItem();
}

bool KFitGuru::CreateEquationItem(const std::string& name) {
  KFitDocItem* item = m_pLibrary ? m_pLibrary->CreateEquationItem(name) : nullptr;
  if (!item) return false;
  // The engine's text stays: it becomes the new item's when stored.
  if (KFitDocItem* previous = m_pEquationItem) {
    m_pEquationItem = nullptr;
    previous->Close(TRUE);
  }
  // SetEquationItem is avoided here because it would load the new item's text over the engine's.
  m_pEquationItem = item;
  m_strEquation = item->GetName();
  KNotebookDoc* doc = item->GetDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(item->GetName()) : nullptr;
  m_strSection = entry && entry->m_pParent ? entry->m_pParent->m_strName : "";
  // Marks the text as changed, so that the next switch or save stores it into the new item.
  if (m_pEngine) cf::CfSetModified(m_pEngine, 1);
  return true;
}

void KFitGuru::LoadEquationItem() {
  if (!m_pEquationItem || !m_pEngine) return;
  std::string text = m_pEquationItem->GetText();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  // Trailing white space is replaced by exactly one line end. "a=1" followed by blank lines
  // becomes "a=1\r\n", and an empty text becomes a lone line end.
  text += "\r\n";
  cf::CfSetText(m_pEngine, text.c_str());
  cf::CfSetModified(m_pEngine, 0);
  // An item opened by automation is loaded but not parsed here.
  if (!m_bOpenedByAutomation) cf::CfParse(m_pEngine);
}

// Copies the text only. Neither the item's nor the engine's modified flag changes, so callers mark
// the item themselves.
void KFitGuru::StoreEquationItem() {
  if (!m_pEquationItem || !m_pEngine) return;
  std::string text;
  cf::CfGetText(m_pEngine, text, 1);
  m_pEquationItem->SetText(text);
}

// Equations of the standard library are locked unless they are in the "User-Defined" section or
// the setting that allows edits is not 0.
bool KFitGuru::LockStandardEquation() const {
  return m_pLibrary && m_pLibrary->IsStandard() && m_strSection != "User-Defined" &&
         ReadSettingInt(kFitSettingsSection, kKeyEditStandardLibrary, 0) == 0;
}

bool KFitGuru::SelectPicture(CDIB& dib, int p) {
  KFitDocItem* item = GetEquationItem();
  if (!item || !item->HasPictures()) return false;
  // Picture 0 belongs to the equation page. On the variables page a role must be selected and its
  // index must be above 0, so an index of 0 there means no picture.
  int place = -1;
  if (m_nPage == kPageEquation) place = 0;
  if (m_nPage == kPageVariables && p != 0) place = GetVariablePictureIndex(p, GetDatasetFormat(), GetDimension());
  return place >= 0 && (place > 0 || m_nPage == kPageEquation) && item->GetPicture(place, dib);
}

bool KFitGuru::OnItemOpened(KFitDocItem* item) {
  KNotebookDoc* doc = item ? item->GetDocument() : nullptr;
  // The item already in use is not taken a second time, so opening it from within the wizard
  // changes nothing.
  if (!doc || item == m_pEquationItem) return false;
  if (!m_pLibrary || m_pLibrary->GetDocument() != doc) {
    SetEquationItem(nullptr);
    // The former library goes first: a hidden one closes, and its closing
    // notebook must not be taken for the new library.
    ReleaseLibrary();
    m_ownedLibrary = std::make_unique<KNotebookEquationLibrary>(doc, false);
    m_pLibrary = m_ownedLibrary.get();
    m_strLibraryPath = doc->GetPathName().GetString();
    m_recent.Add(m_strLibraryPath);
  }
  SetEquationItem(item);
  return true;
}

void KFitGuru::ForgetLibraryDocument() {
  // The library gives up its claim on the notebook before it is deleted, so the notebook is left
  // to whoever is closing it.
  if (auto* library = dynamic_cast<KNotebookEquationLibrary*>(m_ownedLibrary.get())) library->Disown();
  m_pLibrary = nullptr;
  m_ownedLibrary.reset();
}

bool KFitGuru::OnNotebookClosing(KNotebookDoc* notebook) {
  if (!notebook || !m_pLibrary || m_pLibrary->GetDocument() != notebook) return false;
  // The notebook and its items still exist at this point, so edits are stored through
  // SetEquationItem before the library is forgotten.
  SetEquationItem(nullptr);
  ForgetLibraryDocument();
  return true;
}

bool KFitGuru::OnNotebookDestroyed(KNotebookDoc* notebook) {
  if (!notebook || !m_pLibrary || m_pLibrary->GetDocument() != notebook) return false;
  // Unlike on closing, the engine's text is not stored here; the item is just let go. The member
  // is cleared first, as in SetEquationItem.
  if (KFitDocItem* item = m_pEquationItem) {
    m_pEquationItem = nullptr;
    item->Close(FALSE);
  }
  ForgetLibraryDocument();
  return true;
}

void KFitGuru::OnItemDeleted(KFitDocItem* item) {
  // Only the item being edited matters, and only when the engine's text differs from what was
  // loaded.
  if (item != m_pEquationItem || !m_pEngine || !cf::CfGetModified(m_pEngine)) return;
  StoreEquationItem();
  item->SetModified(TRUE);
}

void KFitGuru::OnItemDestroyed(KFitDocItem* item) {
  // Drops the pointer, which would otherwise outlive the item.
  if (item == m_pEquationItem) m_pEquationItem = nullptr;
}

bool KFitGuru::OpenFirstEquation() {
  if (!m_pLibrary) return false;
  bool any = false;
  try {
    for (const std::string& category : m_pLibrary->GetCategories())
      for (const std::string& name : m_pLibrary->GetEquations(category)) {
        // Tells a library without equations from one whose equations all fail to open; the two
        // cases end in different messages below.
        any = true;
        if (SelectEquation(category, name)) return true;
      }
  } catch (const std::bad_alloc&) {
    ShowMessage("There is not enough memory to open an equation.");
    return false;
  }
  // OK answers true although no equation is selected. The wizard may then show the equation page,
  // where NextPage gives 0 until there is a name.
  if (!any)
    return ShowMessageBox(MessageOwner(), nullptr, kPromptAlways, MB_OKCANCEL | MB_ICONQUESTION, kHelpTopicKeep, "%s",
                          "This library contains no equations.  \nProceed and create a new equation?") == IDOK;
  ShowMessage("None of the equations in this library could be opened.");
  return false;
}

bool KFitGuru::RestoreLastEquation() {
  const std::string section = ReadSettingName(kKeyLastSection);
  const std::string name = ReadSettingName(kKeyLastEquation);
  return !section.empty() && !name.empty() && SelectEquation(section, name);
}

// ---------------------------------------------------------------------------
// Annotations

void KFitGuru::AnnotatePrevious() {
  if (!m_pEngine) return;
  std::string section;
  cf::CfGetInitialParameters(m_pEngine, section, 1);
  const std::string comments = CommentChars();
  char name[256];
  for (int i = 0, n = cf::CfGetParameterCount(m_pEngine); i < n; ++i) {
    cf::CfGetParameterName(m_pEngine, i, name, sizeof name);
    std::string value;
    if (!FindNameValue(section, name, &value)) continue;
    char number[64];
    // The "%g" format keeps six significant digits, so 0.123456789 is noted as 0.123457.
    std::snprintf(number, sizeof number, "%g", cf::CfGetParameterValue(m_pEngine, i));
    ReplaceNameValue(section, name, AnnotateValue(value, "previous", number, comments));
  }
  cf::CfSetInitialParameters(m_pEngine, section.c_str());
}

// ---------------------------------------------------------------------------
// Column sets

void KFitGuru::SelectColumnSet(int n) {
  if (n < 0) return;
  // Growing the vector can move the sets in memory, so a reference to a set must not be kept
  // across a call that selects a set not yet there.
  if (m_sets.size() <= static_cast<size_t>(n)) m_sets.resize(static_cast<size_t>(n) + 1);
  m_nColumnSet = n;
}

// Reads a set without selecting or creating it; a missing one reads as empty.
const KFitGuru::ColumnSet& KFitGuru::Set(int n) const {
  static const ColumnSet kEmpty;
  return n >= 0 && static_cast<size_t>(n) < m_sets.size() ? m_sets[static_cast<size_t>(n)] : kEmpty;
}

bool KFitGuru::IsChecked(int i) const {
  if (static_cast<size_t>(m_nColumnSet) >= m_sets.size()) return false;
  const auto& checks = m_sets[static_cast<size_t>(m_nColumnSet)].checks;
  // Only the value 1 counts as checked; a missing entry is unchecked.
  return i >= 0 && static_cast<size_t>(i) < checks.size() && checks[static_cast<size_t>(i)] == 1;
}

void KFitGuru::SetCheck(int i, unsigned value) {
  if (i < 0) return;
  SelectColumnSet(m_nColumnSet);
  auto& checks = CurrentSet().checks;
  // Boxes skipped on the way are filled in as unchecked.
  if (checks.size() <= static_cast<size_t>(i)) checks.resize(static_cast<size_t>(i) + 1, 0);
  checks[static_cast<size_t>(i)] = value;
}

uint32_t KFitGuru::GetColumnCode(int i) const {
  if (static_cast<size_t>(m_nColumnSet) >= m_sets.size()) return kUnassignedCode;
  const auto& codes = m_sets[static_cast<size_t>(m_nColumnSet)].codes;
  return i >= 0 && static_cast<size_t>(i) < codes.size() ? codes[static_cast<size_t>(i)] : kUnassignedCode;
}

void KFitGuru::SetColumnCode(int i, uint32_t code) {
  if (i < 0) return;
  SelectColumnSet(m_nColumnSet);
  auto& codes = CurrentSet().codes;
  // Only the codes grow here. Labels and row ranges may stay shorter, and AssignColumn evens them
  // out.
  if (codes.size() <= static_cast<size_t>(i)) codes.resize(static_cast<size_t>(i) + 1, kUnassignedCode);
  codes[static_cast<size_t>(i)] = code;
}

bool KFitGuru::AssignColumn(int i, uint32_t code, const std::string& label) {
  SelectColumnSet(m_nColumnSet);
  ColumnSet& s = CurrentSet();
  const size_t roles = s.codes.size();
  // Roles are filled without gaps. With two roles present, 0 and 1 are replaced, 2 is appended,
  // and 3 is refused.
  if (i < 0 || static_cast<size_t>(i) > roles) return false;
  if (static_cast<size_t>(i) == roles) {
    s.codes.push_back(kUnassignedCode);
    s.labels.emplace_back();
    s.firstRows.push_back(0);
    s.lastRows.push_back(kWholeColumnLastRow);
  }
  // Other methods can lengthen the codes alone, so the parallel vectors are brought to the same
  // size before role r is written.
  s.labels.resize(s.codes.size());
  s.firstRows.resize(s.codes.size(), 0);
  s.lastRows.resize(s.codes.size(), kWholeColumnLastRow);
  const size_t r = static_cast<size_t>(i);
  s.codes[r] = code;
  // Role names are numbered from 1 while i counts from 0. Without a label the text is built as
  // role plus title, such as "Residuals: Column 3".
  s.labels[r] = label.empty() ? GetRoleName(i + 1) + GetColumnTitle(code) : label;
  s.firstRows[r] = 0;
  s.lastRows[r] = kWholeColumnLastRow;
  return true;
}

bool KFitGuru::IsCheckedInSet(int set, int i) {
  const int former = m_nColumnSet;
  SelectColumnSet(set);
  const bool checked = IsChecked(i);
  SelectColumnSet(former);
  return checked;
}

// Answers a 0-based column, -1 for the first empty column, or -2 for none. A check of -1 means
// that no box governs the role. The first-empty code is tested before the range test, which would
// otherwise turn it into -2.
long KFitGuru::GetAssignedColumn(int set, int check, int role) {
  const int former = m_nColumnSet;
  SelectColumnSet(set);
  long answer;
  const uint32_t code = GetColumnCode(role);
  if (check != -1 && !IsChecked(check))
    answer = -2;
  else if (code == kFirstEmptyCode)
    answer = -1;
  else if (code >= kNewColumnCode)
    answer = -2;
  else
    answer = static_cast<long>(code);
  SelectColumnSet(former);
  return answer;
}

int KFitGuru::CountAssignedVariables() {
  SelectColumnSet(m_nColumnSet);
  const ColumnSet& s = CurrentSet();
  const size_t limit = std::min(s.labels.size(), static_cast<size_t>(std::max(GetMaxColumns(), 0)));
  int count = 0;
  for (size_t i = 0; i < limit; ++i) {
    // A role counts when something follows the colon and its blank. "x: " has 3 characters with
    // the colon at 1, which leaves 2 and does not count; "x: A" leaves 3 and does. Where
    // GetMaxColumns answers 0 for the page, nothing counts.
    const size_t colon = s.labels[i].find(':');
    if (colon != std::string::npos && s.labels[i].size() - colon > 2) ++count;
  }
  return count;
}

std::string KFitGuru::GetColumnTitle(uint32_t code) const {
  return m_pWizard ? m_pWizard->GetColumnTitle(code) : GetPlainColumnTitle(code);
}

std::string KFitGuru::GetPlainColumnTitle(uint32_t code) const {
  if (code == kFirstEmptyCode) return "First Empty";
  if (code >= kNewColumnCode) return {};
  char buffer[256] = {};
  if (m_pDataTable && m_pDataTable->GetColumnTitle(static_cast<LONG>(code), buffer, sizeof buffer) > 1) return buffer;
  // An untitled column is named by its 1-based number, so code 0 reads "Column 1".
  return "Column " + std::to_string(code + 1);
}

bool KFitGuru::FormatCodeColumnReference(std::string* out, KDataTable* table, uint32_t column) const {
  // References are written for the from-code type only, and only for real columns. Column 2
  // without a title gives col(3); without a table the number is used as well.
  if (m_nDatasetType != kDatasetFromCode || column >= kNewColumnCode) return false;
  char title[256] = {};
  if (table) table->GetColumnTitle(static_cast<LONG>(column), title, sizeof title);
  // A title is quoted, so that the reference reads back as the same column.
  *out = title[0] ? "col(\"" + std::string(title) + "\")" : "col(" + std::to_string(column + 1) + ")";
  return true;
}

// ---------------------------------------------------------------------------
// Dataset types and roles

void KFitGuru::RestoreDatasetType() { m_nDatasetType = ReadDatasetTypeIndex(); }

int KFitGuru::GetDimension() const { return m_pEngine ? cf::CfGetDimension(m_pEngine) : 0; }

KFitVariableNames KFitGuru::GetVariableNames() const {
  KFitVariableNames names;
  if (!m_pEngine) return names;
  char buffer[1000];
  for (int i = 0, n = cf::CfGetIndependentCount(m_pEngine); i < n; ++i) {
    cf::CfGetIndependentName(m_pEngine, i, buffer, sizeof buffer);
    names.independents.emplace_back(buffer);
  }
  for (int i = 0, n = cf::CfGetDependentCount(m_pEngine); i < n; ++i) {
    cf::CfGetDependentName(m_pEngine, i, buffer, sizeof buffer);
    names.dependents.emplace_back(buffer);
  }
  return names;
}

void KFitGuru::SetDatasetTypeIndex(int index) {
  if (index < 0 || index >= kDatasetTypeCount || index == m_nDatasetType) return;
  const int former = m_nColumnSet;
  const bool wasFromCode = m_nDatasetType == kDatasetFromCode;
  // The new type is set before the roles are rebuilt, since their labels depend on its format.
  // Leaving the from-code type drops roles that name no column, and entering it reads them from
  // the text; between other types the roles stay.
  m_nDatasetType = index;
  SelectColumnSet(kSetVariables);
  if (wasFromCode)
    TrimVariableRoles();
  else if (index == kDatasetFromCode)
    ReadVariablesFromCode();
  SelectColumnSet(former);
}

// Replaces a dataset type that does not suit the worksheet or the number of variables of the
// equation. Without a table only the from-code type makes sense.
void KFitGuru::ValidateDatasetType() {
  if (!m_pDataTable) {
    m_nDatasetType = kDatasetFromCode;
    return;
  }
  if (m_bPageView) {
    // The plot the page aims at decides when it can take the fit.
    KFitPlotSource plot;
    int index = 0;
    if (CanAddToCurrentGraph(&plot, &index)) {
      m_nDatasetType = index;
      return;
    }
  }
  const int dimension = GetDimension();
  // A text the engine cannot read (an option typed wrong) has no dimension
  // to check the type against: the type stays for the text once mended.
  if (m_pEngine && dimension == 0) return;
  const CurveFitDatasetType& t = kCurveFitDatasetTypes[m_nDatasetType];
  // 2-D graph types of the catalogue: 1, 5, 6 and 2000; 3-D: 1000.
  const bool twoD = t.graphType == 1 || t.graphType == 5 || t.graphType == 6;
  // A type that suits the dimension is kept; otherwise a general one replaces it. A type with
  // graph type 5 and format 64 becomes XY pair at dimension 2 but stays at dimension 3. Format 55
  // suits both.
  if (dimension >= 4) {
    if (m_nDatasetType != kDatasetFromCode) m_nDatasetType = kDatasetXManyIndependent;
  } else if (dimension == 2) {
    if (t.format != 55 && !(twoD && t.format != 64)) m_nDatasetType = kDatasetXYPair;
  } else if (dimension == 3) {
    if (t.format != 55 && t.format != 64 && t.graphType != 1000) m_nDatasetType = kDatasetXYZ;
  } else {
    m_nDatasetType = kDatasetFromCode;
  }
}

std::vector<int> KFitGuru::ListDatasetTypes() {
  // Validation comes first and may change the type in use, so this is not a plain query.
  ValidateDatasetType();
  const int dimension = GetDimension();
  std::vector<int> rows;
  if (!m_pDataTable || dimension < 2) return {kDatasetFromCode};
  if (dimension >= 4) return {kDatasetXManyIndependent, kDatasetFromCode};
  for (int i = 0; i < kDatasetTypeCount; ++i) {
    const CurveFitDatasetType& t = kCurveFitDatasetTypes[i];
    const bool twoD = t.graphType == 1 || t.graphType == 5 || t.graphType == 6;
    // These tests mirror those in ValidateDatasetType and have to change together with them, or
    // the list would offer types that validation replaces at once.
    if (dimension == 2 && (t.format == 55 || (twoD && t.format != 64))) rows.push_back(i);
    if (dimension == 3 && (t.format == 55 || t.format == 64 || t.graphType == 1000)) rows.push_back(i);
  }
  return rows;
}

std::string KFitGuru::GetRoleName(int p) {
  static const char* const kResultRoles[] = {"Parameters", "Predicted", "Residuals"};
  static const char* const kPlotRoles[] = {"x column", "y column", "z column"};
  // The page decides before the column set does, and p counts from 1. Methods that need the names
  // of another page therefore set m_nPage for a moment.
  if (m_nPage == kPageCurveColumns && p >= 1 && p <= 3) return std::string(kPlotRoles[p - 1]) + ": ";
  if (m_nPage == kPageResults && p >= 1 && p <= 3) return std::string(kResultRoles[p - 1]) + ": ";
  if (m_nPage == kPageVariables || m_nColumnSet == kSetVariables)
    return GetVariableLabel(GetVariableNames(), p, GetDatasetFormat());
  return {};
}

std::string KFitGuru::GetVariablePrompt(int p) const {
  return ::GetVariablePrompt(p, GetDatasetFormat(), GetDimension());
}

int KFitGuru::GetMinColumns() {
  if (m_nPage == kPageCurveColumns) return GetDimension();
  if (m_nPage != kPageVariables && m_nPage != kPageEquation) return 0;
  return DatasetFormatMinColumns(GetDatasetFormat(), GetDimension());
}

int KFitGuru::GetMaxColumns() {
  if (m_nPage == kPageCurveColumns) return GetDimension();
  if (m_nPage != kPageVariables && m_nPage != kPageEquation) return 0;
  return DatasetFormatMaxColumns(GetDatasetFormat(), GetDimension());
}

bool KFitGuru::TakeSheetSelection(int firstRole, long anchorColumn, long endColumn, int* nextRole) {
  const int former = m_nColumnSet;
  // The curve-columns page takes the columns one per role.
  const bool curve = m_nPage == kPageCurveColumns;
  SelectColumnSet(curve ? kSetCurveColumns : kSetVariables);
  // The selection may have been dragged either way. The bounds are sorted, while the direction is
  // kept because it decides which column fills which role.
  const long low = std::min(anchorColumn, endColumn), high = std::max(anchorColumn, endColumn);
  const bool leftToRight = endColumn >= anchorColumn;
  // Only No goes on with the wide selection; another answer puts the column set back and assigns
  // nothing.
  if (high - low >= 16000 &&
      ShowMessageBox(MessageOwner(), nullptr, kPromptAlways, MB_YESNO | MB_ICONQUESTION, kHelpTopicKeep, "%s",
                     "You have selected more than 16,000 data columns. Would you rather make smaller selection?") !=
          IDNO) {
    SelectColumnSet(former);
    return false;
  }
  const int maxRoles = GetMaxColumns();
  std::vector<long> columns;
  const long width = high - low + 1;
  int pattern = curve ? kPatternEach : GetSelectionPattern();
  // A selection too narrow for its pattern is taken column by column. Otherwise first and last
  // would name one column twice.
  if (pattern == kPatternFirstLast && width < 2) pattern = kPatternEach;
  if (pattern == kPatternFirstTwoLast && width < 3) pattern = kPatternEach;
  if (pattern == kPatternFirstThreeLast && width < 4) pattern = kPatternEach;
  switch (pattern) {
    case kPatternFirstLast: columns = {low, high}; break;
    case kPatternFirstTwoLast:
      // Columns 2 to 6 dragged to the right give 2, 3, 6; dragged to the left they give 6, 2, 5.
      columns = leftToRight ? std::vector<long>{low, low + 1, high} : std::vector<long>{high, low, high - 1};
      break;
    case kPatternFirstThreeLast:
      // For columns 2 to 6 the result is 2, 3, 4, 6 to the right and 6, 5, 2, 4 to the left.
      columns = leftToRight ? std::vector<long>{low, low + 1, low + 2, high}
                            : std::vector<long>{high, high - 1, low, high - 2};
      break;
    default:
      // Walks from the anchor toward the end of the selection. It stops when there is a column for
      // every role, so a wide selection does not build a long list.
      for (long c = anchorColumn;; c += leftToRight ? 1 : -1) {
        columns.push_back(c);
        if (c == endColumn || static_cast<int>(columns.size()) >= maxRoles) break;
      }
  }
  int role = firstRole;
  for (long c : columns) {
    // Once all roles are filled, a selection replaces just the role it starts at. With three of
    // three roles set, taking three columns from role 0 changes role 0 alone; with one role set,
    // it goes on to fill the other two.
    if (role > firstRole && static_cast<int>(CurrentSet().codes.size()) >= maxRoles) break;
    if (role >= maxRoles) break;
    AssignColumn(role++, static_cast<uint32_t>(c));
  }
  if (nextRole) *nextRole = role;
  SelectColumnSet(former);
  return true;
}

std::string KFitGuru::CommentChars() const {
  char buffer[9] = {};
  if (m_pEngine) cf::CfGetCommentChars(m_pEngine, buffer);
  // At most 8 characters are taken; the ninth byte of the buffer stays 0.
  return std::string(buffer, strnlen(buffer, 8));
}

void KFitGuru::ReadVariablesFromCode() {
  if (!m_pEngine) return;
  std::string section;
  cf::CfGetVariables(m_pEngine, section, 0);
  // An empty section leaves the roles as they are; the set is cleared only after this test.
  if (section.empty()) return;
  const int former = m_nColumnSet;
  SelectColumnSet(kSetVariables);
  CurrentSet().Clear();
  const KFitVariableNames names = GetVariableNames();
  const int format = GetDatasetFormat();
  const int roles = DatasetFormatMaxColumns(format, GetDimension());
  const std::string comments = CommentChars();
  for (int i = 0; i < roles; ++i) {
    std::string label = GetVariableLabel(names, i + 1, format);
    // The variable's name is the part of the role label before the colon, so "x: " gives "x". The
    // expression found under that name is added to the label.
    std::string name = label.substr(0, label.find(':'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::string expression;
    FindNameValue(section, name, &expression);
    label += expression;
    int32_t column = -1;
    // An expression that names no column, such as a formula, gets a code at or above
    // kNewColumnCode, different for each role. Its label still holds the expression, so the role
    // counts as assigned.
    const uint32_t code = ParseColumnReference(expression, m_pDataTable, comments, &column)
                              ? static_cast<uint32_t>(column)
                              : kNewColumnCode + static_cast<uint32_t>(i);
    AssignColumn(i, code, label);
  }
  SelectColumnSet(former);
}

void KFitGuru::TrimVariableRoles() {
  // The set is reached by index without growing m_sets, so the caller must have selected it
  // before, as SetDatasetTypeIndex does.
  ColumnSet& s = m_sets[kSetVariables];
  if (!m_pDataTable) {
    s.Clear();
    return;
  }
  // Roles without a real column are cut from the end, while those in between become unassigned so
  // that later roles keep their place. Column 0, formula, column 2, formula becomes column 0,
  // unassigned, column 2.
  while (!s.codes.empty() && s.codes.back() >= kNewColumnCode) {
    s.codes.pop_back();
    if (s.labels.size() > s.codes.size()) s.labels.resize(s.codes.size());
  }
  s.firstRows.assign(s.codes.size(), 0);
  s.lastRows.assign(s.codes.size(), kWholeColumnLastRow);
  s.labels.resize(s.codes.size());
  const KFitVariableNames names = GetVariableNames();
  for (size_t i = 0; i < s.codes.size(); ++i) {
    std::string label = GetVariableLabel(names, static_cast<int>(i) + 1, GetDatasetFormat());
    if (s.codes[i] >= kNewColumnCode)
      s.codes[i] = kUnassignedCode;
    else
      label += GetColumnTitle(s.codes[i]);
    s.labels[i] = label;
  }
}

// ---------------------------------------------------------------------------
// Binding

std::vector<KVariableBinding> KFitGuru::BindingsOrEmpty(bool* ok) {
  const int former = m_nColumnSet;
  SelectColumnSet(kSetVariables);
  std::vector<KVariableBinding> bindings;
  // Has to run while the variables set is selected, because CountAssignedVariables reads the
  // selected set. The flag stays false without an engine or when the roles do not make a complete
  // binding.
  const int assigned = CountAssignedVariables();
  const int format = GetDatasetFormat();
  *ok = m_pEngine && BuildVariableBindings(format, CurrentSet().codes, assigned,
                                           DatasetFormatMinColumns(format, GetDimension()),
                                           cf::CfGetIndependentCount(m_pEngine), cf::CfGetDependentCount(m_pEngine),
                                           &bindings);
  SelectColumnSet(former);
  return bindings;
}

std::string KFitGuru::BindingName(const KVariableBinding& b) const {
  char buffer[1000] = {};
  // The kinds are tested from the special value through the higher base to the lower one, since
  // each range is open at its upper end. What remains is itself the index of an independent
  // variable.
  if (b.kind == kBindDependent)
    cf::CfGetDependentName(m_pEngine, 0, buffer, sizeof buffer);
  else if (b.kind >= kBindDependentBase)
    cf::CfGetDependentName(m_pEngine, b.kind - kBindDependentBase, buffer, sizeof buffer);
  else if (b.kind >= kBindIndependentBase)
    cf::CfGetIndependentName(m_pEngine, b.kind - kBindIndependentBase, buffer, sizeof buffer);
  else
    cf::CfGetIndependentName(m_pEngine, b.kind, buffer, sizeof buffer);
  return buffer;
}

bool KFitGuru::WriteVariableDefinitions(std::string& variables) {
  bool ok = false;
  const std::vector<KVariableBinding> bindings = BindingsOrEmpty(&ok);
  // With incomplete bindings the text is left untouched, so it is either changed for all bindings
  // or not at all.
  if (!ok) return false;
  for (const KVariableBinding& b : bindings) {
    const std::string name = BindingName(b);
    if (!name.empty()) ReplaceNameValue(variables, name, b.expression);
  }
  return true;
}

bool KFitGuru::HasDependentVariables() const { return m_pEngine && cf::CfGetDependentCount(m_pEngine) > 0; }

// Gives the equation's text with the columns of the last binding in place of the user's Variables.
// They are put into the engine for the reading only. The answer is empty while no binding has been
// made.
std::string KFitGuru::GetBoundEquationText(bool whole) {
  std::string out;
  if (!m_pEngine) return out;
  const int modified = cf::CfGetModified(m_pEngine);
  std::string text;
  cf::CfGetText(m_pEngine, text, 1);
  if (!text.empty() && !m_strBoundVariables.empty() && cf::CfSetVariables(m_pEngine, m_strBoundVariables.c_str())) {
    if (whole) {
      cf::CfGetText(m_pEngine, out, 1);
    } else {
      std::vector<char> buffer(32000);
      cf::CfGetReportText(m_pEngine, buffer.data(), static_cast<int>(buffer.size()));
      out = buffer.data();
    }
  }
  // The original text goes back on every path, and the modified flag after it, so that the
  // exchange does not pass for an edit by the user.
  cf::CfSetText(m_pEngine, text.c_str());
  cf::CfSetModified(m_pEngine, modified);
  return out;
}

// ---------------------------------------------------------------------------
// Page flow

int KFitGuru::GetPageLayout(int page) const {
  switch (page) {
    case kPageLibrary: return 12;
    case kPageEquation: return 13;
    case kPageVariables: return 7;
    case kPageFit: return 9;
    case kPageResults: return 10;
    case kPageGraph: return 15;
    default: return 2;
  }
}

// The equation and variables pages share one set, and so do the fit and results pages. Moving
// between the pages of a pair therefore keeps the choices.
int KFitGuru::ColumnSetOfPage(int page) {
  switch (page) {
    case kPageLibrary: return kSetLibrary;
    case kPageEquation:
    case kPageVariables: return kSetVariables;
    case kPageFit:
    case kPageResults: return kSetResults;
    case kPageGraph: return kSetGraph;
    case kPageCurveColumns: return kSetCurveColumns;
    default: return kSetOther;
  }
}

namespace {

// A results role that is checked but still holds a column to be made blocks
// the results page.
bool ResultsBlocked(KFitGuru& g) {
  const KFitGuru::ColumnSet& s = g.Set(KFitGuru::kSetResults);
  for (int i = 0; i < 3; ++i) {
    const uint32_t code = static_cast<size_t>(i) < s.codes.size() ? s.codes[static_cast<size_t>(i)] : kUnassignedCode;
    const bool checked = static_cast<size_t>(i) < s.checks.size() && s.checks[static_cast<size_t>(i)] == 1;
    // First Empty is allowed, as AssignFirstEmptyColumns turns it into a column on Finish. An
    // unchecked role does not block, whatever it holds.
    if (checked && code >= kNewColumnCode && code != kFirstEmptyCode) return true;
  }
  return false;
}

}  // namespace

// Answers the page after the present one, or 0 when something is lacking there. It does not move;
// GoToPage takes the answer.
int KFitGuru::NextPage() {
  switch (m_nPage) {
    case kPageLibrary: return m_pLibrary ? kPageEquation : 0;
    case kPageEquation: return m_strEquation.empty() ? 0 : kPageVariables;
    case kPageVariables: {
      const int former = m_nColumnSet;
      SelectColumnSet(kSetVariables);
      int answer = CountAssignedVariables() < GetMinColumns() ? 0 : kPageFit;
      // Without a worksheet each role must come from an expression in the text. A single role with
      // a column, First Empty or unassigned blocks the fit.
      if (answer && !m_pDataTable)
        for (uint32_t code : CurrentSet().codes)
          if (code < kNewColumnCode || code == kFirstEmptyCode || code == kUnassignedCode) answer = 0;
      SelectColumnSet(former);
      return answer;
    }
    case kPageFit: return FitEndedWell() && m_pDataTable ? kPageResults : 0;
    case kPageResults: {
      SelectColumnSet(kSetResults);
      const int dimension = GetDimension();
      // A graph can be made for two or three dimensions; with more variables the wizard ends at
      // the results page.
      if (dimension != 2 && dimension != 3) return 0;
      return ResultsBlocked(*this) ? 0 : kPageGraph;
    }
    case kPageGraph:
      return IsCheckedInSet(kSetGraph, kCheckAddPlot) || IsCheckedInSet(kSetGraph, kCheckCreateGraph)
                 ? kPageCurveColumns
                 : 0;
    case kPageCurveColumns: return 0;
    default: return kPageVariables;
  }
}

int KFitGuru::PreviousPage() const {
  switch (m_nPage) {
    case kPageCurveColumns: return kPageGraph;
    case kPageGraph: return kPageResults;
    case kPageResults: return kPageFit;
    case kPageFit: return kPageVariables;
    case kPageVariables: return kPageEquation;
    case kPageEquation: return kPageLibrary;
    case kPageLibrary: return 0;
    default: return kPageCurveColumns;
  }
}

// Judges the present page only. AdvanceToFinish runs the remaining pages and can still fail, for
// instance when the fit does not converge.
bool KFitGuru::CanFinish() {
  switch (m_nPage) {
    case kPageCurveColumns: return CountAssignedVariables() >= GetMinColumns();
    case kPageVariables: return NextPage() != 0;
    case kPageResults: return !ResultsBlocked(*this);
    case kPageEquation: return EquationPageCanFinish();
    case kPageLibrary: return false;
    case kPageFit: return FitEndedWell();
    default: return true;
  }
}

bool KFitGuru::EquationPageCanFinish() {
  if (m_strEquation.empty()) return false;
  // Over a graph page the fit goes to the plot the page aims at.
  if (m_bPageView) {
    KFitPlotSource plot;
    return HasDependentVariables() && CanAddToCurrentGraph(&plot);
  }
  if (!m_pDataTable || !HasDependentVariables()) return false;
  // Finish takes the worksheet's selection as the variables: it must be
  // more than one cell and span the columns the dataset type needs.
  long anchor = 0, end = 0, top = 0, bottom = 0;
  if (!ReadWorksheetSelection(m_pDataView, &anchor, &end, &top, &bottom)) return false;
  if (anchor == end && top == bottom) return false;
  // Both ends count: a selection from column 1 to column 3 gives 2 + 1 = 3 columns.
  return std::abs(end - anchor) + 1 >= GetMinColumns();
}

// Looks at the first status only. A fit with 0 iterations counts as ended well, so its results can
// still be written.
bool KFitGuru::FitEndedWell() const {
  const int status = GetFirstStatus();
  return m_pContext && (status == cf::kStatusNotAttempted || status == cf::kStatusConverged ||
                        status == cf::kStatusZeroChanges);
}

// Does what a page needs before it is shown; 0 refuses the move, and the wizard stays where it is.
int KFitGuru::PreparePage(int target) {
  switch (target) {
    case kPageCurveColumns:
    case kPageGraph: return 1;
    case kPageVariables:
      if (!HasDependentVariables()) {
        // Under automation there is no user to edit the equation, so the move is refused without a
        // message.
        if (m_bOpenedByAutomation) return 0;
        ShowMessage(kTooFewVariables);
        return EditEquation(0, true) == 2 ? 0 : 1;
      }
      return 1;
    case kPageFit: return RunFit() ? 1 : 0;
    case kPageResults: return m_pDataTable ? 1 : 0;
    case kPageLibrary: return 1;
    case kPageEquation:
      // Only arriving from the library page may choose an equation. Coming back from a later page
      // keeps the one in use.
      if (m_nPage != kPageLibrary) return 1;
      if (!m_pLibrary) return 0;
      return m_strEquation.empty() ? OpenFirstEquation() : 1;
    default: return 0;
  }
}

void KFitGuru::OnPageChanged(int page) {
  // A page of 0 keeps the present one and just selects its column set again. The page is set first
  // because the set and the role labels follow from it.
  if (page) m_nPage = page;
  SelectColumnSet(ColumnSetOfPage(m_nPage));
  if (m_nPage == kPageVariables) {
    ValidateDatasetType();
    if (m_nDatasetType == kDatasetFromCode) ReadVariablesFromCode();
    // Started from a graph page: the roles come from the aimed plot.
    else if (m_bPageView && CurrentSet().codes.empty()) ReadPlotDataSource();
  }
}

bool KFitGuru::GoToPage(int page) {
  // PreparePage must run while m_nPage still names the page being left: RunFit uses it to tell a
  // new fit, which has to bind the variables, from another run on the fit page.
  if (!page || !PreparePage(page)) return false;
  OnPageChanged(page);
  return true;
}

// Walks the remaining pages as if the user had pressed Next on each with the stored choices. Each
// block relies on MovePage having changed m_nPage, so a single call can pass from the equation
// page to the curve columns.
bool KFitGuru::AdvanceToFinish() {
  const int start = m_nPage;
  if (m_nPage == kPageEquation) {
    if (NextPage() != kPageVariables || !MovePage(kPageVariables)) return false;
    // The roles come from the worksheet's selection, as on arriving there.
    if (m_pWizard) m_pWizard->TakeSheetSelectionAgain();
  }
  if (m_nPage == kPageVariables) {
    if (NextPage() != kPageFit || !MovePage(kPageFit)) return false;
    // Passing the fit page unseen takes a fit whose first status is converged. Starting on that
    // page, the user has seen the outcome, and the wider FitEndedWell is enough.
    if (GetFirstStatus() != cf::kStatusConverged) return false;
  }
  if (m_nPage == kPageFit) {
    // Results of a fit that did not end well are never written.
    if (NextPage() != kPageResults) return start == kPageFit && FitEndedWell();
    if (!MovePage(kPageResults) || !InitResultColumns()) return false;
  }
  if (m_nPage == kPageResults) {
    // No next page here is a normal end and not a failure: the results can be written without a
    // graph.
    if (NextPage() != kPageGraph) return true;
    if (!MovePage(kPageGraph) || !InitGraphOptions()) return false;
  }
  if (m_nPage == kPageGraph) {
    if (NextPage() != kPageCurveColumns) return true;
    if (!MovePage(kPageCurveColumns)) return false;
  }
  if (m_nPage == kPageCurveColumns) return InitEquationPlotColumns(false) && CountAssignedVariables() >= GetMinColumns();
  return false;
}

bool KFitGuru::Finish() {
  if (!AdvanceToFinish()) return false;
  // The options are recorded and the settings saved before First Empty is turned into column
  // numbers. Later, both the macro and the next session then look for an empty column again and do
  // not reuse today's number.
  RecordResultOptions();
  AnnotatePrevious();
  SaveSettings();
  AssignFirstEmptyColumns();
  // Writing the results is kept out of the macro, which already holds the Finish step. The former
  // pause state is put back afterwards.
  CRecorder* r = GetActiveRecorder();
  const BYTE paused = r ? r->m_bPaused : 0;
  if (r) r->m_bPaused = 1;
  m_pHost->FinishResults(*this);
  if (r) r->m_bPaused = paused;
  return true;
}

bool KFitGuru::CanCancel() { return true; }

std::string KFitGuru::GetPageTitle(int argument) {
  switch (m_nPage) {
    case kPageLibrary: return "To change the library, click Browse";
    case kPageEquation: return "Select the equation to fit your data";
    case kPageVariables: {
      // The selected role's prompt; without one, the next role to fill.
      const int former = m_nColumnSet;
      SelectColumnSet(kSetVariables);
      const int p = argument > 0 ? argument : static_cast<int>(CurrentSet().codes.size()) + 1;
      SelectColumnSet(former);
      // With two roles filled and none selected, the prompt is that of role 3, but never beyond
      // the last role the format has.
      return GetVariablePrompt(std::min(p, std::max(GetMaxColumns(), 1)));
    }
    case kPageFit: return GetFitStatusText();
    case kPageResults: return "Select the columns for your results";
    case kPageGraph:
      return argument ? "Create a new results graph and worksheet" : "Add a new plot to the current graph";
    case kPageCurveColumns: return "Select the columns for your graph";
    default: return {};
  }
}

std::vector<std::string> KFitGuru::GetPrompts() const {
  switch (m_nPage) {
    case kPageLibrary: return {"Library"};
    case kPageEquation: return {"Equation Category", "Equation Name"};
    case kPageVariables: return {"Variable Columns", "Variables", "Data From"};
    case kPageResults: return {"Columns", "Results"};
    case kPageGraph: return {"Do you want to"};
    case kPageCurveColumns: return {"Columns", "Curve Data Column"};
    default: return {};
  }
}

UINT KFitGuru::GetPageBitmap(int argument) const {
  switch (m_nPage) {
    case kPageEquation:
    case kPageVariables: return 497;
    case kPageResults:
    case kPageCurveColumns: return 496;
    case kPageGraph: return argument ? 499 : 498;
    default: return 0;
  }
}

std::string KFitGuru::GetInstruction() {
  if (m_nPage == kPageCurveColumns) return "Clicking on a worksheet column selects that column";
  if (m_nPage != kPageFit) return {};
  char r2[40] = {}, norm[40] = {};
  FormatGeneralDefault(GetRSquare(), r2, sizeof r2, 9);
  FormatGeneralDefault(GetNorm(), norm, sizeof norm, 9);
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "Rsqr = %s\tNorm = %s", r2, norm);
  return buffer;
}

int KFitGuru::GetHelpTopic() const {
  switch (m_nPage) {
    case kPageLibrary: return 11;
    case kPageEquation: return 12;
    case kPageVariables: return 13;
    case kPageFit: return 14;
    case kPageResults: return 15;
    case kPageGraph: return 16;
    case kPageCurveColumns: return 17;
    default: return -2;
  }
}

bool KFitGuru::IsFirstButtonEnabled() const { return m_nPage == kPageFit ? GetFitError() != 0 : true; }

bool KFitGuru::IsSecondButtonEnabled() const {
  if (m_nPage == kPageFit) return m_pEngine && cf::CfGetConstraintCount(m_pEngine) > 0;
  if (m_nPage == kPageLibrary) return m_pLibrary != nullptr;
  return true;
}

// There is no page view: the graph page's third check box is off.
bool KFitGuru::IsThirdButtonEnabled() const { return m_nPage != kPageGraph || m_bPageView; }

bool KFitGuru::IsFourthButtonEnabled() const {
  if (m_nPage == kPageVariables)
    return m_pDataTable && (m_pDataTable->GetRowCount() > 0 || m_pDataTable->GetColumnCount() > 0) &&
           m_nDatasetType != kDatasetFromCode;
  return IsThirdButtonEnabled();
}

bool KFitGuru::IsColumnListEnabled() const {
  return !(m_nPage == kPageVariables && m_nDatasetType == kDatasetFromCode);
}

bool KFitGuru::IsSecondComboEnabled() const { return m_nPage == kPageVariables && m_pDataTable && !m_bPageView; }

bool KFitGuru::TakesInitialSelection() const { return IsColumnListEnabled(); }

// ---------------------------------------------------------------------------
// The fit

HWND KFitGuru::MessageOwner() const {
  HWND wizard = m_pWizard ? m_pWizard->GetSafeHwnd() : nullptr;
  // Without a live wizard window the messages have no owner.
  return wizard && ::IsWindow(wizard) ? wizard : nullptr;
}

void KFitGuru::ShowMessage(const char* text) const {
  ShowMessageBox(MessageOwner(), nullptr, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, kHelpTopicKeep, "%s", text);
}

namespace {

// The text is handed over in the call that asks for the size; the second call merely fetches the
// result. The two must follow each other directly for the same engine. A size of 0 or less gives
// an empty text.
std::string Convert(cf::CfEngine* e, const std::string& text, bool toBinding) {
  const int size = toBinding ? cf::CfVariablesToBindingSize(e, text.c_str())
                             : cf::CfVariablesFromBindingSize(e, text.c_str());
  if (size <= 0) return {};
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
  if (toBinding)
    cf::CfVariablesToBinding(e, buffer.data(), size);
  else
    cf::CfVariablesFromBinding(e, buffer.data(), size);
  return buffer.data();
}

}  // namespace

// Binds the variables when coming from the library, equation or variables page, then fits. On the
// fit page it runs again with the context already open, and on the pages after it there is nothing
// to do.
bool KFitGuru::RunFit() {
  if (!m_pEngine) return false;
  if (m_nPage == kPageVariables || m_nPage == kPageLibrary || m_nPage == kPageEquation) {
    // The bound columns are put into the engine for the check only. The user's own Variables and
    // the modified flag are kept here, to be put back on both outcomes.
    const int modified = cf::CfGetModified(m_pEngine);
    std::string kept;
    cf::CfGetVariables(m_pEngine, kept, 1);
    // The bindings are written into the converted form of the section and the result is converted
    // back, so that m_strBoundVariables ends up in the form CfSetVariables takes.
    m_strBoundVariables = Convert(m_pEngine, kept, true);
    if (!WriteVariableDefinitions(m_strBoundVariables)) {
      m_strBoundVariables.clear();
      ShowMessage(kIncompleteBinding);
      return false;
    }
    m_strBoundVariables = Convert(m_pEngine, m_strBoundVariables, false);
    if (!cf::CfSetVariables(m_pEngine, m_strBoundVariables.c_str())) {
      m_strBoundVariables.clear();
      ShowMessage(kIncompleteBinding);
      return false;
    }
    if (cf::CfCheck(m_pEngine) != 0) {
      // The engine keeps what was wrong (too few points, a bad column...)
      // only until the text is parsed again: the user hears it first.
      const std::string why = cf::CfGetErrorText(m_pEngine);
      cf::CfSetVariables(m_pEngine, kept.c_str());
      cf::CfSetModified(m_pEngine, modified);
      cf::CfParse(m_pEngine);
      if (!why.empty()) ShowMessage(why.c_str());
      return false;
    }
    // The flag is restored after the text, in this order on both paths. Unlike after a failed
    // check, the text is not parsed again here.
    cf::CfSetVariables(m_pEngine, kept.c_str());
    cf::CfSetModified(m_pEngine, modified);
    // A context belongs to one binding, so the old one is closed before another is opened into the
    // same pointer.
    if (m_pContext) cf::CfCloseFitContext(m_pEngine, &m_pContext);
    cf::CfOpenFitContext(m_pEngine, &m_pContext);
  } else if (m_nPage != kPageFit) {
    return true;
  }
  if (!m_pContext) return false;
  // The settings must be saved before the result sets are cleared. InitResultColumns and its
  // companions read the choices back from there when the pages are shown again.
  SaveSettings();
  ClearResultColumnSets();
  RecordFit();
  // The main window is disabled and the library marked busy for as long as the fit runs, and both
  // are undone in reverse order afterwards.
  m_pHost->EnableMainWindow(false);
  m_pHost->SetLibraryBusy(true);
  const int rc = cf::CfFit(m_pEngine, m_pContext, kFitFlags);
  m_pHost->SetLibraryBusy(false);
  m_pHost->EnableMainWindow(true);
  // The table is built whatever the fit answered, so the fit page has values to show after a
  // failure as well.
  m_strParameterTable = GetParameterTable();
  return rc == 0;
}

int KFitGuru::GetFitError() const { return m_pContext ? cf::CfGetFitError(m_pContext) : 0; }

int KFitGuru::GetFirstStatus() const {
  if (!m_pContext) return cf::kStatusEndOfList;
  // Position 0 starts the list of statuses from its beginning; without a context the answer is the
  // end marker.
  int position = 0;
  return cf::CfNextStatus(m_pContext, &position);
}

std::string KFitGuru::GetFitStatusText() const {
  // The status code is the index. A null entry has no text and adds no line.
  static const char* const kTexts[] = {
      "No attempt to fit because iterations set to 0",
      "Did not converge, exceeded maximum number of iterations.",
      "Did not converge, inner loop failure.",
      "Converged, tolerance satisfied.",
      "Converged, zero parameter changes.",
      "Terminated by user.",
      nullptr,
      "Function overflow using initial parameter values.",
      nullptr,
      "Try using different initial parameters.",
      "Parameters may not be valid.  Array ill conditioned on final iteration.",
      "Parameters may not be valid.  Array numerically singular on final iteration.",
      "Parameters may not be valid.  Overflow in partial derivatives.",
      "There may be inconsistent constraints. Check constraint equations.",
  };
  std::string text;
  if (!m_pContext) return text;
  int position = 0;
  // The count bounds the loop at 1000 steps, should the list give no end marker.
  for (int guard = 0; guard < 1000; ++guard) {
    const int code = cf::CfNextStatus(m_pContext, &position);
    if (code == cf::kStatusEndOfList || code == cf::kStatusStopList) break;
    if (code < 0 || code > 14) continue;
    const std::string message =
        code == cf::kStatusInternalFailure ? m_pContext->message : std::string(kTexts[code] ? kTexts[code] : "");
    if (message.empty()) continue;
    if (!text.empty()) text += "\n";
    text += message;
  }
  return text;
}

std::string KFitGuru::GetParameterTable() {
  std::string table;
  if (!m_pContext || !m_pEngine) return table;
  char line[256];
  std::snprintf(line, sizeof line, "%.15s\t%.10s\t%.10s\t%.10s\t%.13s\r\n", "Parameter", "Value", "StdErr", "CV(%)",
                "Dependencies");
  table = line;
  // Standard errors are multiplied by the context's factor when the setting asks for it or when
  // the fit has no weights.
  const bool scaled = UseReducedChiSquare() || cf::CfGetWeightCount(m_pEngine) == 0;
  // Without at least one degree of freedom, or with a status of -4, the lines hold just the name
  // and the value.
  const bool valuesOnly = cf::CfGetDegreesOfFreedom(m_pEngine) < 1 || m_pContext->status == -4;
  char name[256];
  for (int i = 0, n = cf::CfGetParameterCount(m_pEngine); i < n; ++i) {
    cf::CfGetParameterName(m_pEngine, i, name, sizeof name);
    const size_t k = static_cast<size_t>(i);
    const double value = cf::CfGetParameterValue(m_pEngine, i);
    table += Truncate(name, 15) + Cell(value, true);
    if (!valuesOnly) {
      const double raw = k < m_pContext->stdErrors.size() ? m_pContext->stdErrors[k] : MissingValue();
      const double se = scaled ? raw * m_pContext->stdErrFactor : raw;
      const double fitted = k < m_pContext->values.size() ? m_pContext->values[k] : 0;
      // The coefficient of variation is the error in percent of the value's size: an error of 0.5
      // on a value of -20 gives 2.5. A value of 0 has none, so the cell is marked missing.
      const double cv = fitted == 0 ? MissingValue() : se * 100 / std::fabs(fitted);
      const double dependency = k < m_pContext->dependencies.size() ? m_pContext->dependencies[k] : MissingValue();
      table += Cell(se, true) + Cell(cv, true) + Cell(dependency, false);
    }
    table += "\r\n";
  }
  m_strParameterTable = table;
  return table;
}

double KFitGuru::GetRSquare() const { return m_pContext ? m_pContext->rSquare : 0; }
double KFitGuru::GetNorm() const { return m_pContext ? m_pContext->norm : 0; }

// ---------------------------------------------------------------------------
// Results choices

bool KFitGuru::InitResultColumns() {
  const int former = m_nColumnSet;
  SelectColumnSet(kSetResults);
  ColumnSet& s = CurrentSet();
  // A complete set holds 3 columns and 5 check boxes. It is left alone, so returning to the page
  // keeps what the user chose since the fit.
  if (s.codes.size() == 3 && s.checks.size() == 5) {
    SelectColumnSet(former);
    return true;
  }
  s.Clear();
  // GetRoleName goes by the page, so the results page is set for the time the labels are built.
  const int page = m_nPage;
  m_nPage = kPageResults;  // role names of the results page
  for (int i = 0; i < 5; ++i) SetCheck(i, static_cast<unsigned>(GetProfileChoice(kKeyResultChecks[i], kResultCheckDefaults[i])));
  for (int i = 0; i < 3; ++i) ReadColumnSetting(kKeyResultColumns[i], i, GetRoleName(i + 1));
  m_nPage = page;
  SelectColumnSet(former);
  return true;
}

bool KFitGuru::InitGraphOptions() {
  const int former = m_nColumnSet;
  SelectColumnSet(kSetGraph);
  // The loop starts after the boxes already present, so stored values fill in only those that are
  // missing.
  for (int i = static_cast<int>(CurrentSet().checks.size()); i < 3; ++i)
    SetCheck(i, static_cast<unsigned>(GetProfileChoice(kKeyGraphChecks[i], kGraphCheckDefaults[i])));
  SelectColumnSet(former);
  return true;
}

bool KFitGuru::InitEquationPlotColumns(bool three) {
  const int former = m_nColumnSet;
  SelectColumnSet(kSetCurveColumns);
  // Columns already chosen stay. Otherwise there is one role for each dimension, at most 3, and
  // the answer is false when there is none.
  if (!CurrentSet().codes.empty()) {
    SelectColumnSet(former);
    return true;
  }
  CurrentSet().checks.clear();
  const int roles = std::min(three ? 3 : GetDimension(), 3);
  const int page = m_nPage;
  m_nPage = kPageCurveColumns;
  for (int i = 0; i < roles; ++i) ReadColumnSetting(kKeyPlotColumns[i], i, GetRoleName(i + 1));
  m_nPage = page;
  SelectColumnSet(former);
  return roles > 0;
}

void KFitGuru::ClearResultColumnSets() {
  // The sets are emptied along with the statistics, so that their Init methods fill them anew from
  // the settings after each fit.
  m_pStatistics.reset();  // the statistics were those of the fit before
  for (int set : {kSetResults, kSetGraph, kSetCurveColumns}) {
    const int former = m_nColumnSet;
    SelectColumnSet(set);
    CurrentSet().Clear();
    SelectColumnSet(former);
  }
}

void KFitGuru::AssignFirstEmptyColumns() {
  if (!m_pDataTable) return;
  // Counting starts behind the last column and moves past explicit choices that lie further out.
  // With 5 columns, residuals in code 7 and parameters in First Empty, n becomes 8 and the
  // parameters get code 8; the next First Empty gets 9.
  uint32_t n = static_cast<uint32_t>(std::max<LONG>(m_pDataTable->GetColumnCount(), 0));
  std::vector<uint32_t*> firstEmpty;
  const int former = m_nColumnSet;
  SelectColumnSet(kSetResults);
  for (int i = 0; i < 3; ++i) {
    if (!IsChecked(i) || static_cast<size_t>(i) >= CurrentSet().codes.size()) continue;
    uint32_t& code = CurrentSet().codes[static_cast<size_t>(i)];
    if (code < kNewColumnCode && code >= n) n = code + 1;
  }
  const bool curve = m_pEngine && cf::CfGetIndependentCount(m_pEngine) >= 1 && cf::CfGetIndependentCount(m_pEngine) <= 2;
  if (curve) {
    // Makes sure the curve columns are filled before they are scanned, so that their First Empty
    // entries are numbered too. It also creates the set that is indexed below.
    InitEquationPlotColumns(false);
    for (uint32_t code : m_sets[kSetCurveColumns].codes)
      if (code < kNewColumnCode && code >= n) n = code + 1;
  }
  SelectColumnSet(kSetResults);
  // Numbers are given in role order, results first and curve columns after them, so that two
  // outputs do not share a column.
  for (int i = 0; i < 3; ++i)
    if (IsChecked(i) && static_cast<size_t>(i) < CurrentSet().codes.size() &&
        CurrentSet().codes[static_cast<size_t>(i)] == kFirstEmptyCode)
      CurrentSet().codes[static_cast<size_t>(i)] = n++;
  if (curve)
    for (uint32_t& code : m_sets[kSetCurveColumns].codes)
      if (code == kFirstEmptyCode) code = n++;
  SelectColumnSet(former);
}

// ---------------------------------------------------------------------------
// Settings

void KFitGuru::SaveSettings() {
  WriteIniInt(kFitSettingsSection, kKeyLastTypesIndex, QueryDatasetTypeIndex(), 1);
  const int former = m_nColumnSet;
  SelectColumnSet(kSetResults);
  for (int i = 0; i < 5; ++i)
    if (static_cast<size_t>(i) < CurrentSet().checks.size())
      WriteIniInt(kFitSettingsSection, kKeyResultChecks[i], static_cast<int32_t>(CurrentSet().checks[static_cast<size_t>(i)]), 1);
  for (int i = 0; i < 3; ++i) WriteColumnSetting(kKeyResultColumns[i], i);
  SelectColumnSet(kSetGraph);
  for (int i = 0; i < 3; ++i)
    if (static_cast<size_t>(i) < CurrentSet().checks.size())
      WriteIniInt(kFitSettingsSection, kKeyGraphChecks[i], static_cast<int32_t>(CurrentSet().checks[static_cast<size_t>(i)]), 1);
  SelectColumnSet(kSetCurveColumns);
  for (int i = 0; i < 3; ++i) WriteColumnSetting(kKeyPlotColumns[i], i);
  SelectColumnSet(former);
}

bool KFitGuru::WriteColumnSetting(const char* key, int role) {
  const ColumnSet& s = CurrentSet();
  if (role < 0 || static_cast<size_t>(role) >= s.codes.size() || static_cast<size_t>(role) >= s.labels.size())
    return false;
  const std::string& label = s.labels[static_cast<size_t>(role)];
  // The title is what follows the role name: "Parameters: Column 3" gives "Column 3". A label
  // without the separator stores an empty title.
  const size_t at = label.find(": ");
  const std::string title = at == std::string::npos ? std::string() : label.substr(at + 2);
  return WriteIniString(kFitSettingsSection, key, FormatColumnSetting(s.codes[static_cast<size_t>(role)], title).c_str());
}

namespace {

// The column a stored title names: "Column n" (or its number alone) for an
// untitled column, else a title of the table, compared without case.
bool FindColumnByTitle(KDataTable* table, const std::string& title, uint32_t* code) {
  if (!table) return false;
  std::string_view t(title);
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  std::string_view rest = t;
  if (rest.substr(0, 7) == "Column ") rest.remove_prefix(7);
  long long n = 0;
  // Both "Column 3" and "3" give code 2. The first character must be a digit, which rules out
  // signs, and a number beyond the table falls through to the search by title. A number in range
  // wins over a column that has it as its title.
  if (!rest.empty() && ParseSettingInt(rest, &n) && rest.front() >= '0' && rest.front() <= '9' && n >= 1 &&
      n <= table->GetColumnCount()) {
    *code = static_cast<uint32_t>(n - 1);
    return true;
  }
  char buffer[256];
  for (LONG c = 0, count = table->GetColumnCount(); c < count; ++c)
    if (table->GetColumnTitle(c, buffer, sizeof buffer) > 1 && strcasecmp(buffer, title.c_str()) == 0) {
      *code = static_cast<uint32_t>(c);
      return true;
    }
  return false;
}

}  // namespace

uint32_t KFitGuru::ReadColumnSetting(const char* key, int role, const std::string& label) {
  ColumnSet& s = CurrentSet();
  if (s.codes.size() <= static_cast<size_t>(role)) s.codes.resize(static_cast<size_t>(role) + 1, kUnassignedCode);
  if (s.labels.size() <= static_cast<size_t>(role)) s.labels.resize(static_cast<size_t>(role) + 1);
  s.firstRows.resize(s.codes.size(), 0);
  s.lastRows.resize(s.codes.size(), kWholeColumnLastRow);
  char buffer[1024] = {};
  GetIniString(kFitSettingsSection, key, "", buffer, sizeof buffer);
  uint32_t stored = 0;
  std::string title;
  uint32_t code = kFirstEmptyCode;
  // The title is trusted before the number, because columns may have moved. If code 4 was stored
  // with a title now found at code 6, the answer is 6. Without that title it is 4, provided the
  // table still has such a column, and otherwise First Empty.
  if (SplitColumnSetting(buffer, &stored, &title) && stored != kFirstEmptyCode) {
    uint32_t found = 0;
    if (FindColumnByTitle(m_pDataTable, title, &found))
      code = found;
    else if (stored < kNewColumnCode && (!m_pDataTable || static_cast<LONG>(stored) < m_pDataTable->GetColumnCount()))
      code = stored;
  }
  s.codes[static_cast<size_t>(role)] = code;
  s.labels[static_cast<size_t>(role)] = (label.empty() ? GetRoleName(role + 1) : label) + GetColumnTitle(code);
  return code;
}

// ---------------------------------------------------------------------------
// Recording

void KFitGuru::RecordVariableAssignments() {
  CRecorder* r = ActiveRecorder();
  if (!r || !m_pEngine) return;
  bool ok = false;
  const std::vector<KVariableBinding> bindings = BindingsOrEmpty(&ok);
  // An incomplete binding records no assignments at all.
  if (!ok) return;
  for (const KVariableBinding& b : bindings) {
    const std::string name = BindingName(b);
    if (!name.empty()) r->RecordSetIndexed(m_strFitObject, kwVariable, name, true, b.expression, true);
  }
}

void KFitGuru::RecordFit() {
  CRecorder* r = ActiveRecorder();
  if (!r || GetKind() != 4) return;
  // The macro opens the library, which may change what is active. It therefore remembers the
  // current item and document first and activates them again before the fit.
  std::string current = "CurItem", active = "ActiveDoc";
  r->DeclareObject(current);
  r->RecordSetObject(current, kwActiveCurrentItem);
  r->DeclareObject(active);
  r->RecordSetObject(active, kwActiveDocument);
  const size_t dot = m_strLibraryPath.rfind('.');
  // The part after the last dot goes into the macro as the second argument of Open, "kfl" for
  // "lib.kfl"; without a dot it is empty.
  const std::string extension = dot == std::string::npos ? std::string() : m_strLibraryPath.substr(dot + 1);
  r->RecordMethodWithTwoArgs(kwNotebooks, kwOpen, m_strLibraryPath, true, extension, true);
  r->DeclareObject(m_strFitFile);
  // Lets ReleaseLibrary know that the macro opened the file and may have to close it.
  m_bFitFileRecorded = true;
  r->RecordSetObject(m_strFitFile, CRecorder::FormatIndexText(kwNotebooks, m_strLibraryPath));
  r->RecordMember(active, kwActivate);
  r->RecordSetBool(current, kwIsCurrentItem, true);
  r->DeclareObject(m_strFitObject);
  r->RecordSetObject(m_strFitObject,
                     CRecorder::FormatMember(m_strFitFile, CRecorder::FormatIndexText(kwNotebookItems, m_strEquation)));
  r->RecordMember(m_strFitObject, kwOpen);
  r->RecordSet(m_strFitObject, kwDatasetType, r->EnumConstantOrNumber("CurveFitDatasetTypes", m_nDatasetType), false);
  RecordVariableAssignments();
  // Run comes last, after the dataset type and the variables, because the macro is replayed from
  // top to bottom.
  r->RecordMember(m_strFitObject, kwRun);
}

void KFitGuru::RecordResultOptions() {
  CRecorder* r = ActiveRecorder();
  if (!r || GetKind() != 4) return;
  r->RecordSetBool(m_strFitObject, kwOutputReport, IsCheckedInSet(kSetResults, kCheckReport));
  r->RecordSetBool(m_strFitObject, kwOutputEquation, IsCheckedInSet(kSetResults, kCheckAddEquation));
  // The columns are recorded as GetAssignedColumn gives them, so First Empty goes into the macro
  // as -1 and an unchecked result as -2.
  r->RecordSetInt(m_strFitObject, kwResidualsColumn, GetAssignedColumn(kSetResults, kCheckResiduals, 2));
  r->RecordSetInt(m_strFitObject, kwPredictedColumn, GetAssignedColumn(kSetResults, kCheckPredicted, 1));
  r->RecordSetInt(m_strFitObject, kwParametersColumn, GetAssignedColumn(kSetResults, kCheckParameters, 0));
  r->RecordSetBool(m_strFitObject, kwOutputGraph, IsCheckedInSet(kSetGraph, kCheckCreateGraph));
  // Adding a plot is recorded as wanted only if there is a graph to take it; an index of -1 means
  // there is none.
  r->RecordSetBool(m_strFitObject, kwOutputAddPlot,
                   IsCheckedInSet(kSetGraph, kCheckAddPlot) && GetAddPlotGraphIndex() != -1);
  r->RecordSetBool(m_strFitObject, kwExtendFitToAxes, IsCheckedInSet(kSetGraph, kCheckExtendToAxes));
  r->RecordSetInt(m_strFitObject, kwAddPlotGraphIndex, GetAddPlotGraphIndex());
  // The curve columns have no check boxes of their own, hence the -1. A role that is not filled,
  // such as z for a two-dimensional equation, is recorded as -2.
  r->RecordSetInt(m_strFitObject, kwXColumn, GetAssignedColumn(kSetCurveColumns, -1, 0));
  r->RecordSetInt(m_strFitObject, kwYColumn, GetAssignedColumn(kSetCurveColumns, -1, 1));
  r->RecordSetInt(m_strFitObject, kwZColumn, GetAssignedColumn(kSetCurveColumns, -1, 2));
  r->RecordMember(m_strFitObject, kwFinish);
}
