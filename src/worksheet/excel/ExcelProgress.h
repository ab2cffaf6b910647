// The status-bar progress bar of the Excel item's long operations; without a
// status bar to live in (no main window) it shows nothing.
#pragma once

#include "foundation/KDynaBar.h"
#include "worksheet/excel/ExcelStrings.h"

class KExcelProgress {
 public:
  explicit KExcelProgress(UINT caption) { shown_ = bar_.Create(ExcelString(caption)) != FALSE; }
  void Range(int upper) {
    if (shown_) bar_.SetRange32(0, upper);
  }
  void Pos(int pos) {
    if (shown_) bar_.SetPos(pos);
  }

 private:
  KStatusBarProgressCtrl bar_;
  bool shown_ = false;
};
