// A parent window that records what its controls tell it, and helpers that
// drive controls as a user would.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/commctrl.h"
#include "platform/core/winuser.h"

namespace controls_test {

struct Event {
  UINT msg;      // WM_NOTIFY, WM_COMMAND, WM_HSCROLL, WM_VSCROLL
  UINT code;     // notification code (WM_COMMAND: the high word; scrolls: the low word)
  int id;
  WPARAM wParam;
};

// A top-level window holding the controls under test.
class Host {
 public:
  Host(int width = 400, int height = 300);
  ~Host();
  HWND hwnd() const { return hwnd_; }
  HWND Make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id);

  std::vector<Event> events;
  // Called for each WM_NOTIFY before it is recorded; its answer is the parent's.
  std::function<LRESULT(NMHDR*)> onNotify;
  // Called for each WM_COMMAND after it is recorded (the code, the control).
  std::function<void(UINT, HWND)> onCommand;
  std::function<void(DRAWITEMSTRUCT*)> onDrawItem;
  int measureHeight = 0;
  void Clear() { events.clear(); }
  int Count(UINT code) const;
  std::vector<UINT> Codes() const;

 private:
  static LRESULT Proc(HWND, UINT, WPARAM, LPARAM);
  HWND hwnd_ = nullptr;
};

LPARAM At(int x, int y);
void Click(HWND hwnd, int x, int y, WPARAM keys = 0);
void DoubleClick(HWND hwnd, int x, int y);
void Key(HWND hwnd, int vk);
void Type(HWND hwnd, const std::string& text);
// Runs the message loop until nothing is queued and no timer is due within
// the time given (ms), letting timers fire.
void Pump(int ms);

std::string SourcePath(const std::string& relative);
std::string TempPath(const std::string& name);
// Captures the window and compares it with the kept reference (written
// instead with VENNORA_UPDATE_PICTURES): the number of pixels that differ.
void CheckPicture(HWND hwnd, const std::string& name);

}  // namespace controls_test
