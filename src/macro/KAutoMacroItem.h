// The automation object of a macro entry: its text read and replaced, Run
// and Close. Dispatch ids: Close 504, Text 1001, Run 1501.
#pragma once

#include <functional>

#include "platform/oleaut/dispatch.h"

class KNotebookDoc;
class KNBDirectoryEntry;

class KAutoMacroItem final : public platform::DispatchObject {
 public:
  // How Run runs the entry (the application's macro runner); FALSE when the
  // run failed. Unset: RunMacroEntry.
  using Runner = std::function<BOOL(KNBDirectoryEntry* entry, KNotebookDoc* notebook)>;

  KAutoMacroItem(KNotebookDoc* notebook, KNBDirectoryEntry* entry, Runner runner = {});

  std::string GetText();
  void PutText(const std::string& text);
  // Raises DispatchError while a macro runs.
  void Run();
  void Close(BOOL save);

 private:
  KNotebookDoc* notebook_;
  KNBDirectoryEntry* entry_;
  Runner runner_;
};
