// Shared pieces of the shared-control tests: a parent window that records
// what its controls tell it, scratch paths and picture checks.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/afx/afxwin.h"

namespace fc_test {

std::string TmpPath(const std::string& name);
// Registers the shared controls' strings and the window classes once.
void Init();
// Compares a picture of the window with tests/foundation_controls/pictures/
// <name>.png; VENNORA_UPDATE_PICTURES writes the reference instead.
void CheckPicture(HWND hwnd, const char* name);
LPARAM At(int x, int y);

// A top-level window that records the WM_COMMAND codes its children send.
class Parent : public CWnd {
 public:
  BOOL Make(int width = 300, int height = 200);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  std::vector<std::pair<UINT, UINT>> commands;  // id, code
};

}  // namespace fc_test
