// The notebook document the product creates: the resident-notebook flag,
// the save file dialog with the notebook file types, the Save/Save As
// flow that asks for a name when the notebook has never been written, and
// the notebook's own commands that reach it from every window of the
// notebook (New Worksheet, New Excel Worksheet, New Page, Templates,
// Import and Export).
#pragma once

#include <string>

#include "notebook/KNotebookDoc.h"

class KRQVNotebookDoc : public KNotebookDoc {
 public:
  KRQVNotebookDoc() = default;

  BOOL IsResidentNotebook() const override { return m_bResident; }
  void SetResidentNotebook(BOOL resident) override { m_bResident = resident; }
  // A resident notebook stays open, hidden, when the last window of its
  // items closes (a gallery style page opened for editing): the program
  // keeps it, and closes it itself.
  void OnChangedViewList() override;
  // Saves to `path`, asking for a name when none is given or when the
  // notebook has never been written to a notebook file and replace is set.
  BOOL DoSave(LPCSTR path, BOOL replace = TRUE) override;
  BOOL SaveUnderPath(LPCSTR path) override;
  // The save file dialog: notebook, template and equation-library files;
  // TRUE for OK with the chosen name in `name`.
  virtual BOOL PromptSaveFileName(std::string& name, BOOL replace);

  // File/Templates: the Templates dialog for the current page, whose window
  // comes to the top first; enabled while there is a current page.
  virtual void OnTemplates();
  virtual void OnUpdateTemplates(CCmdUI* ui);
  // New Worksheet and New Page need the notebook's window; New Excel
  // Worksheet also a workbook server.
  void OnUpdateNewWorksheet(CCmdUI* ui);
  void OnUpdateNewExcelWorksheet(CCmdUI* ui);
  void OnUpdateNewPage(CCmdUI* ui);

  // Writes the file under `name`; with replace it becomes the notebook's
  // path. `prompted`: the name came from the dialog.
  BOOL SaveNamed(const std::string& name, bool prompted, BOOL replace);

  BOOL m_bNewDocument = TRUE;
  BOOL m_bResident = FALSE;
  // The name chosen for the last Save As that failed, offered by the next
  // one; empty once a Save As has succeeded.
  std::string m_strUnsavedName;

  DECLARE_MESSAGE_MAP()
};
