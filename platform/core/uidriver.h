// The UI driver: whoever answers what would need a person at the screen.
//
// MessageBoxA and MessageBeep go to the current driver. Without a display the
// program uses the StderrUiDriver, which prints each box to standard error and
// answers its default button. Tests install a ScriptedUiDriver (through
// ScopedUiDriver) that records every box and beep and answers as scripted.
// Modal dialogs will be answered through the same driver.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/winuser.h"

namespace platform {

struct MessageBoxRecord {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT style = 0;
  // The desktop window's properties while the box was up (the current help
  // topic of the program is one of them).
  std::map<std::string, HANDLE> desktopProperties;
  int answer = 0;
};

// The answer a box gives by default: the button named by MB_DEFBUTTONn in its
// button set (the first when the flag names none).
int DefaultMessageBoxAnswer(UINT style);
// The caption of a box given a null caption.
inline constexpr const char* kDefaultMessageBoxCaption = "Error";

class UiDriver {
 public:
  virtual ~UiDriver() = default;
  // Shows the box and returns the button chosen (IDOK, IDYES...).
  virtual int ShowMessageBox(const MessageBoxRecord& box) = 0;
  virtual void Beep(UINT type) {}
};

// Prints "[caption] text (answer)" to standard error and answers the default.
class StderrUiDriver : public UiDriver {
 public:
  int ShowMessageBox(const MessageBoxRecord& box) override;
};

// Records boxes and beeps. Each box takes the next scripted answer; an answer
// function sees the box (with the desktop properties) and returns the button.
// With the script used up, boxes get their default answer.
class ScriptedUiDriver : public UiDriver {
 public:
  using Responder = std::function<int(const MessageBoxRecord&)>;
  ScriptedUiDriver& Answer(int button);
  ScriptedUiDriver& Answer(Responder responder);

  int ShowMessageBox(const MessageBoxRecord& box) override;
  void Beep(UINT type) override { beeps_.push_back(type); }

  const std::vector<MessageBoxRecord>& boxes() const { return boxes_; }
  const std::vector<UINT>& beeps() const { return beeps_; }
  size_t pending() const { return script_.size(); }
  void Clear() {
    boxes_.clear();
    beeps_.clear();
    script_.clear();
  }

 private:
  std::deque<Responder> script_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<UINT> beeps_;
};

UiDriver& CurrentUiDriver();
// Installs a driver (null restores the standard-error driver); returns the
// one it replaces. The caller keeps ownership.
UiDriver* SetUiDriver(UiDriver* driver);

class ScopedUiDriver {
 public:
  explicit ScopedUiDriver(UiDriver& driver) : previous_(SetUiDriver(&driver)) {}
  ~ScopedUiDriver() { SetUiDriver(previous_); }
  ScopedUiDriver(const ScopedUiDriver&) = delete;
  ScopedUiDriver& operator=(const ScopedUiDriver&) = delete;

 private:
  UiDriver* previous_;
};

}  // namespace platform
