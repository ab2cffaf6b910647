// The macro editor's control: a multi-line edit window holding the macro's
// text, over our Basic engine, which compiles and runs it. It answers the
// operations and commands the macro view asks of it (see basic.h for the
// engine's share) and adds the editing ones: undo and redo, cut, copy,
// paste, select all, find and print. The object browser, the user dialog
// editor and the references dialog are not provided: their commands are
// never enabled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engines/basic/basic.h"
#include "platform/afx/afxwin.h"

class KMacroFindDlg;

class KBasicIdeCtl : public basic::BasicEvents {
 public:
  static constexpr int kUndo = 22, kRedo = 63, kCut = 23, kCopy = 24, kPaste = 25, kSelectAll = 31, kFind = 26,
                       kObjectBrowser = 15, kUserDialog = 32, kReferences = 64;
  static constexpr size_t kMaxUndo = 200;

  KBasicIdeCtl();
  ~KBasicIdeCtl() override;
  KBasicIdeCtl(const KBasicIdeCtl&) = delete;
  KBasicIdeCtl& operator=(const KBasicIdeCtl&) = delete;
  // Takes the edit window the form made (or null before there is one).
  void Attach(HWND edit);
  HWND GetSafeHwnd() const { return edit_; }

  // 7, 8, 16, 19, 20, 22, 58, colours and font.
  BOOL IsTextModified() const { return modified_ ? TRUE : FALSE; }
  std::string GetText() const;
  void PutText(const std::string& text);
  void PutOptionText(const std::string& text) { engine_.PutOptionText(0, text); }
  BOOL GetPaused() const { return engine_.IsPaused(); }
  void PutPaused(BOOL flag) { engine_.PutPaused(flag); }
  BOOL GetRunning() const { return engine_.IsRunning(); }
  void PutRunning(BOOL flag) { engine_.PutRunning(flag); }
  void PutReadOnly(BOOL flag);
  void PutMacroName(const std::string& name) { engine_.PutMacroName(name); }
  basic::BasicFont GetFont() const { return engine_.GetFont(); }
  // The last syntax or runtime error, with its line and column.
  const basic::BasicFailure& LastError() const { return engine_.LastError(); }
  void PutFont(const basic::BasicFont& font);
  void PutColor(DISPID which, DWORD rgb);

  // 24, 48, 27, 28, 39, 43, 63.
  BOOL RegisterObject(const std::string& name, IDispatch* object) { return engine_.RegisterObject(name, object); }
  BOOL UnregisterObject(const std::string& name) { return engine_.UnregisterObject(name); }
  BOOL CanRunCommand(int command) const;
  BOOL RunCommand(int command);
  BOOL OnItemClosing() { return engine_.OnItemClosing(); }
  SHORT RunState() const { return engine_.RunState(); }
  std::string PrepareRun(const std::string& name) { return engine_.PrepareRun(name); }

  // The edit window's change notification (the view passes it on).
  void OnEdited();
  // The line the caret is on (1-based).
  int CaretLine() const;
  basic::BasicEngine& Engine() { return engine_; }

  // The events of the engine and of the editing (1), for the view.
  std::function<void(basic::BasicEvent&)> onEvent;
  // Printing (command 4) is done by the view.
  std::function<void()> onPrint;

  // Find: the text looked for and whether case matters; FALSE when it is
  // not found after the caret (the search wraps to the start once).
  BOOL FindNext(const std::string& what, bool matchCase);
  // F3: the next match of the last text looked for (the Find dialog when
  // nothing was looked for yet); tells when there is none.
  void FindAgain();
  // The Find dialog while it is open (it stays open between matches).
  HWND FindDialog() const;
  // What Quick Watch shows first: the selection when it is on one line,
  // else the name (with its dots) at the caret.
  std::string WatchExpression() const;

 private:
  void OnEvent(basic::BasicEvent& e) override;
  static LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // Draws the lines of the text within `update` in their colours.
  void Paint(HDC dc, const RECT& client, const RECT& update);
  // What the window shows, before and after a message, so that only the
  // lines it changed are drawn again.
  struct View {
    std::string text;
    DWORD selA = 0, selB = 0;  // in order
    LRESULT firstLine = 0;
    int scrollX = 0;
    bool pending = false;  // a part of the window was still to be painted
  };
  View ViewNow(DWORD selA, DWORD selB) const;
  void InvalidateChanged(const View& was, const View& now);
  void SetEditText(const std::string& text);
  // The breakpoints, and the lines of a paused or running macro, follow
  // their lines when the text changes from `was`.
  void MoveBreakpoints(const std::string& was, const std::string& now);
  void Find();
  // Scrolls the paused run's line into the window when it is out of sight
  // (the caret stays where it is).
  void ShowExecutionLine();
  BOOL QuickWatch();
  // The value of an expression in the paused run (as Quick Watch shows it).
  std::string WatchValue(const std::string& expression);
  void ShowNotFound(const std::string& what);

  // What the edit's text and selection were before a change, for undo.
  struct Snapshot {
    std::string text;
    DWORD selStart = 0, selEnd = 0;
  };
  // A change made by typing: characters put in, or taken out with
  // Backspace. A run of one kind, each change where the last one left the
  // caret, is one step to undo; a line break, any other change or a move of
  // the caret ends the run.
  enum class Typing { kNone, kInsert, kErase };
  static Typing TypingOf(WPARAM character);
  Snapshot Current() const;
  void Restore(const Snapshot& s);

  basic::BasicEngine engine_;
  HWND edit_ = nullptr;
  WNDPROC editProc_ = nullptr;  // the edit window's own procedure
  std::string text_;  // while there is no window, and the last text seen
  bool modified_ = false;
  bool settingText_ = false;
  std::vector<Snapshot> undo_, redo_;
  Typing typing_ = Typing::kNone;  // the kind of the message the edit is handling
  DWORD selBefore_[2] = {0, 0};    // its selection before that message
  Typing run_ = Typing::kNone;     // the typing run the last change continued or began
  DWORD runCaret_ = 0;             // where that change left the caret
  // The error whose line was edited since it was found: its mark is gone
  // until a run finds an error again.
  basic::BasicFailure editedError_;
  bool errorEdited_ = false;
  std::string findText_;
  bool findCase_ = false;
  KMacroFindDlg* find_ = nullptr;  // the open Find dialog
  std::string watchText_;  // the last quick watch event's text
  HFONT font_ = nullptr;
};

// The Find dialog of the macro editor (Find What, Match Case): modeless,
// Find Next selects the next match in the text and the dialog stays open
// until it is closed; it deletes itself.
class KMacroFindDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  explicit KMacroFindDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  std::string m_strFind;
  bool m_bMatchCase = false;
  std::function<void(KMacroFindDlg&)> onFindNext;
  std::function<void()> onGone;
};

// Quick Watch: an expression and its value in the paused macro; Evaluate
// shows the value of the expression typed.
class KMacroWatchDlg : public CDialog {
  DECLARE_MESSAGE_MAP()
 public:
  KMacroWatchDlg(std::function<std::string(const std::string&)> evaluate, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;  // Evaluate
  std::string m_strExpression;
  std::string m_strValue;

 private:
  void Evaluate();
  std::function<std::string(const std::string&)> evaluate_;
};
