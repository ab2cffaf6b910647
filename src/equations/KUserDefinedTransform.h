// KUserDefinedTransform: the program's wrapper over one transform context of
// the transform evaluator (engines/eval/evalf.h). It keeps the evaluator
// started while any wrapper with a context lives, and offers the text, the
// file name, loading and saving, running on a worksheet, the evaluator's
// transform dialog and the angle units.
//
// Users: the equation plotting model, the Quick Transform dialog, the
// worksheet views' Transforms command and the automation TransformItem.
// Every operation but the constructor and RunEditor expects a context:
// callers check GetContext() after construction and discard a wrapper
// without one.
#pragma once

#include <string>

#include "engines/eval/evalf.h"
#include "platform/core/windef.h"

class KDataTable;

class KUserDefinedTransform {
 public:
  // The result of RunEditor when the wrapper has no context.
  static constexpr LONG kNoContextResult = 33832;

  KUserDefinedTransform(HINSTANCE instance, HWND notify);
  virtual ~KUserDefinedTransform();
  KUserDefinedTransform(const KUserDefinedTransform&) = delete;
  KUserDefinedTransform& operator=(const KUserDefinedTransform&) = delete;

  EVALCTX GetContext() const { return m_context; }

  // Runs the evaluator's transform dialog over a grid window, with the
  // grid's undo text cleared and its redrawing off meanwhile.
  LONG RunEditor(HWND owner, HWND grid, LONG value);

  void GetText(std::string& text);
  void GetFileName(std::string& name);
  void SetText(LPCSTR text);
  void SetFileName(LPCSTR name);

  // Runs the text on the grid window's worksheet; 0 on success.
  LONG Execute(LONG reserved, HWND grid);
  // Runs the text on a data table (a native or Excel worksheet, or an
  // in-memory table); 0 on success. The table changes only when the whole
  // run succeeded.
  LONG Execute(KDataTable* table);

  LONG Open(LPCSTR path);
  LONG Save(LONG a, LONG b, LONG c);
  LONG SetTrigUnits(LONG units);
  BOOL IsSaved();
  void Print() {}
  void Paste() {}

  // Wrappers that hold a context (the evaluator's users).
  static LONG LiveCount();

 private:
  EVALCTX m_context = 0;
  HINSTANCE m_instance = nullptr;
};
