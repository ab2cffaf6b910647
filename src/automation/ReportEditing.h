// What the Report item object needs of an open report's editor: the view
// of a report window answers through a ReportEditor found by the lookup
// (the program's report view unless another lookup is installed). When it
// answers null the report's text members raise "Unable to access edit
// control for item.".
#pragma once

#include <functional>
#include <string>

#include "platform/core/windef.h"

class CView;

class ReportEditor {
 public:
  virtual ~ReportEditor() = default;
  // Zero-based character positions; (0, -1) selects all.
  virtual void GetSelection(LONG& start, LONG& end) = 0;
  virtual void SetSelection(LONG start, LONG end) = 0;
  virtual std::string GetSelectedText() = 0;
  // Replaces the selection.
  virtual void InsertText(const std::string& text) = 0;
  virtual void SetEditMode(int mode) = 0;
  // Pastes the clipboard's format as content.
  virtual void PasteFormat(UINT format) = 0;
  // The default font (fixed pitch: "Courier New").
  virtual void SetDefaultFont(bool fixedPitch) = 0;
  // An editor command (648 bold, 649 underline, 650 italic).
  virtual void EditorCommand(int command) = 0;
};

// The editor of a report item's view, or null when the view is not one.
void SetReportEditorLookup(std::function<ReportEditor*(CView*)> lookup);
