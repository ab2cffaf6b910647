// The property dialogs of graph pages (engines/propdlg) behind the page
// view's property hooks: the view's recorder goes to them as a
// PropRecorder.
#pragma once

#include <string>

#include "engines/propdlg/propdlg.h"

class CRecorder;
struct KPageViewHooks;

void InstallPropertyDialogHooks(KPageViewHooks& hooks);

// A recorder of the program as the dialogs write to it; nothing is written
// without one.
class KPropRecorder : public PropRecorder {
 public:
  explicit KPropRecorder(CRecorder* recorder) : m_pRecorder(recorder) {}
  bool IsRecording() override;
  void Statement(const std::string& statement) override;
  std::string DeclareObject(const std::string& name) override;
  std::string DeclareArray(const std::string& name, LONG upper) override;

 private:
  CRecorder* m_pRecorder;
};
