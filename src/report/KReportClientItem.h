// The report item: a rich-text document kept in a notebook as an entry of
// type 5 (type 4 for reports of the oldest notebook format, opened in the
// editor's edit mode 1).
//
// The stream "Contents" of the item's sub-storage holds the editor's document
// buffer byte for byte, with no length, header or terminator: our RTF
// (docs/report-format.md), so a report can be read outside the program. The
// item never interprets it; it keeps the buffer while no editor window holds
// the report.
#pragma once

#include <cstdint>
#include <string>

#include "notebook/KItem.h"

class KReportClientItemView;

class KReportClientItem : public KPlainDocItem {
 public:
  static constexpr const char* kContentsStreamName = "Contents";
  static constexpr size_t kWritePiece = 16 * 1024;
  // The most "Contents" can hold.
  static constexpr std::uintmax_t kMaxContentsBytes = 0x7FFFFFFF;

  explicit KReportClientItem(KNotebookDoc* document);
  ~KReportClientItem() override;

  // --- The item interface ---------------------------------------------------
  BOOL Rename(const std::string& name) override;
  void BringToTop() override {}
  void MakeCurrent() override {}
  // Saves when asked and modified, marks the entry closed and deletes the
  // item; 6.
  int Close(BOOL save) override;
  void SaveToStorage(IStorage* target, BOOL remember, BOOL sameStorage) override;
  KNBVersionInfo* GetSaveVersion(KNBVersionInfo* out) override;
  // The item's own flag, or the open editor's.
  BOOL IsModified() override;
  // The version check, then "Contents" (an empty report when the stream is
  // missing). FALSE when the version is refused or the stream is damaged.
  BOOL LoadFromStorage() override;
  // The template set for reports, else the application's template whose
  // view is a report view.
  CDocTemplate* GetDocTemplate() override;
  static void SetDocTemplate(CDocTemplate* docTemplate) { s_pTemplate = docTemplate; }
  // Opens the report window: the editor gets the document buffer, the edit
  // mode, the toolbar its editor and colours, and the window its options.
  CFrameWnd* OpenFrame(BOOL makeVisible) override;
  void OnImport() override;
  void OnExport() override;
  int TakeNameNumber() override;
  int GetNameNumber() override;
  // A given name unchanged; else "Report" and the first number from 1 up
  // whose name is not in use.
  void MakeDefaultName(const char* given, std::string& out) override;
  void SetModified(BOOL modified) override { m_bModified = modified; }

  // --- Its own operations ---------------------------------------------------
  // Names the item and creates its sub-storage (the name followed by "KNB")
  // with a type-5 entry in the current section (newReport), or opens the
  // sub-storage of the named existing report. Null on failure.
  IStorage* InitNew(const char* name, BOOL newReport);
  // The item version written into a notebook of the given format version.
  static KNBVersionInfo ReportVersionFor(const KNBVersionInfo& notebook);
  void SetEditMode(int mode);
  int GetEditMode() const { return m_nEditMode; }

  // --- The document buffer ----------------------------------------------------
  // The buffer (the open editor's when there is one).
  const std::string& GetContents();
  KReportClientItemView* GetReportView() const;
  // The editor window is going: its text stays with the item.
  void TakeBackFromView(KReportClientItemView* view);
  void SetContents(std::string contents);
  // Inserts RTF (or plain text) at a line and column; line -2 is the end of
  // the report. 1 on success.
  int InsertTextAt(const std::string& text, long line, long column);

  // Import inserts a text or RTF file at the end of the report (FALSE, and
  // nothing changes, for what is not a readable regular file or is larger
  // than the report can hold); export
  // writes the report as plain UTF-8 text (format 1) or as RTF (3, and any
  // other code). FALSE when the file cannot be read or written.
  BOOL ImportReport(const std::string& path);
  BOOL ExportReport(const std::string& path, int format);

  // Reads and writes the stream; throw the class library's exceptions.
  void ReadContents(CFile& file);
  void WriteContents(CFile& file);

 private:
  // Brings the open editor's buffer into m_contents.
  void SyncFromView();

  static CDocTemplate* s_pTemplate;
  std::string m_contents;
  BOOL m_bModified = FALSE;
  int m_nEditMode = 0;
};

// Lets notebooks make report items for entries of types 4 and 5, and adds the
// report windows' resources to the program's module.
void RegisterReportItems();
void RegisterReportResources(HINSTANCE module);
