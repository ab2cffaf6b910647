// The UI driver: whoever answers what would need a person at the screen.
//
// MessageBoxA and MessageBeep go to the current driver. Without a display the
// program uses the StderrUiDriver, which prints each box to standard error and
// answers its default button. Tests install a ScriptedUiDriver (through
// ScopedUiDriver) that records every box and beep and answers as scripted.
// Modal dialogs, common dialogs and pop-up menus are answered through the
// same driver: a script says which control gets which value and which button
// ends the dialog; without a script the default button ends it and the
// standard-error driver says so.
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

// One step in a modal dialog, done through the controls' own messages as a
// person's input would be: Set gives a control a value (an edit its text; a
// check box or radio button "1" or "0", then a click notification; a list or
// combo box the item with that text, or "#n" the item at index n, with a
// selection-change notification; an editable combo box without such an item
// takes the text); Page makes the n-th page of a property sheet active;
// Press clicks a button (BN_CLICKED to the dialog); Call runs code on the
// dialog's window. Controls are found by id among the dialog's descendants,
// the active page's first.
struct DialogAction {
  enum Kind { kSet, kPage, kPress, kCall } kind = kPress;
  int id = 0;
  std::string value;
  std::function<void(HWND)> call;
};

class DialogScript {
 public:
  DialogScript& Set(int id, std::string value);
  DialogScript& Check(int id, bool checked) { return Set(id, checked ? "1" : "0"); }
  DialogScript& Page(int index);
  DialogScript& Press(int id);
  DialogScript& Call(std::function<void(HWND)> fn);
  const std::vector<DialogAction>& actions() const { return actions_; }
  // When not empty, the script is for a dialog with this caption only.
  std::string caption;

 private:
  std::vector<DialogAction> actions_;
};

struct DialogRecord {
  HWND dialog = nullptr;
  UINT templateId = 0;
  std::string caption;
  bool scripted = false;
  INT_PTR result = 0;  // filled in when the dialog has ended
};

// A common dialog (file open and save, colour, font, print, page set-up):
// its fields as texts ("file", "filter", "color", "custom0".."custom15",
// "face", "size", "from", "to", "copies", "paper" ...), which an answer
// changes; ok tells whether it ended with OK.
struct CommonDialogRecord {
  std::string kind;  // "open", "save", "color", "font", "print", "pagesetup"
  std::string title;
  std::map<std::string, std::string> fields;
  bool ok = true;
};

struct PopupMenuRecord {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  int x = 0, y = 0;
  UINT chosen = 0;
  // A drop-down of a menu bar: Left or Right past its own items asks for the
  // bar's item before (-1) or after (+1) instead, with nothing chosen.
  bool fromBar = false;
  int across = 0;
  // Opened from the keyboard (Alt+letter, F10, Alt alone, Alt+Space): the
  // menu shows its mnemonics at once.
  bool fromKeyboard = false;
};

// Does one scripted step on a live dialog; returns FALSE when the control is
// not there.
BOOL ApplyDialogAction(HWND dialog, const DialogAction& action);
// Presses the dialog's default button (DM_GETDEFID, else IDOK); then, when
// the dialog still runs, Cancel.
void PressDefaultButton(HWND dialog);

class UiDriver {
 public:
  virtual ~UiDriver() = default;
  // Shows the box and returns the button chosen (IDOK, IDYES...).
  virtual int ShowMessageBox(const MessageBoxRecord& box) = 0;
  virtual void Beep(UINT type) {}
  // Works a modal dialog until it ends; the dialog manager ends it with
  // Cancel if it is still running afterwards.
  virtual void RunDialog(DialogRecord& dialog);
  // Changes the record's fields as the user would and sets ok.
  virtual void RunCommonDialog(CommonDialogRecord& dialog);
  // The command chosen in a pop-up menu, 0 for none (the default).
  virtual UINT TrackPopupMenu(PopupMenuRecord& menu);
};

// Prints "[caption] text (answer)" to standard error and answers the default;
// dialogs end with their default button, said as "[caption] dialog (button)".
class StderrUiDriver : public UiDriver {
 public:
  int ShowMessageBox(const MessageBoxRecord& box) override;
  void RunDialog(DialogRecord& dialog) override;
  void RunCommonDialog(CommonDialogRecord& dialog) override;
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

  // The next modal dialog (with the caption, when given) runs this script.
  DialogScript& Dialog(const char* caption = nullptr);
  // The next common dialog of this kind takes these fields and ends with OK
  // (or Cancel).
  ScriptedUiDriver& CommonDialog(const char* kind, std::map<std::string, std::string> fields, bool ok = true);
  // The next pop-up menu chooses this command (0: none).
  ScriptedUiDriver& ChooseMenuCommand(UINT id);

  void RunDialog(DialogRecord& dialog) override;
  void RunCommonDialog(CommonDialogRecord& dialog) override;
  UINT TrackPopupMenu(PopupMenuRecord& menu) override;
  const std::vector<DialogRecord>& dialogs() const { return dialogs_; }
  const std::vector<CommonDialogRecord>& commonDialogs() const { return commonDialogs_; }
  const std::vector<PopupMenuRecord>& popupMenus() const { return popups_; }

  const std::vector<MessageBoxRecord>& boxes() const { return boxes_; }
  const std::vector<UINT>& beeps() const { return beeps_; }
  size_t pending() const { return script_.size(); }
  void Clear() {
    boxes_.clear();
    beeps_.clear();
    script_.clear();
    dialogScripts_.clear();
    commonScripts_.clear();
    menuChoices_.clear();
    dialogs_.clear();
    commonDialogs_.clear();
    popups_.clear();
  }

 private:
  std::deque<Responder> script_;
  std::deque<DialogScript> dialogScripts_;
  std::deque<CommonDialogRecord> commonScripts_;
  std::deque<UINT> menuChoices_;
  std::vector<DialogRecord> dialogs_;
  std::vector<CommonDialogRecord> commonDialogs_;
  std::vector<PopupMenuRecord> popups_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<UINT> beeps_;
};

// The keyboard focus over a modal run (a dialog, a message box, a common
// dialog): the window that had it when the run began gets it back when the
// run ends (Restore, or the keeper going), provided it is still there, its
// top-level window is enabled again, and the run did not hand the focus to
// another window that is still shown. DialogBoxParamA, MessageBoxA and
// RunCommonDialog keep the focus this way.
class ModalFocus {
 public:
  ModalFocus();
  ~ModalFocus() { Restore(); }
  ModalFocus(const ModalFocus&) = delete;
  ModalFocus& operator=(const ModalFocus&) = delete;
  void Restore();

 private:
  HWND saved_;
};

// Runs a common dialog through the current driver, keeping the focus.
void RunCommonDialog(CommonDialogRecord& dialog);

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
