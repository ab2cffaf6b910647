// The evaluator's transform dialog (ordinal 18): the context's text in a
// monospaced editor, New, Open... and Save / Save As... of transform files,
// the angle units, and Run on the grid's worksheet.
//
// Run writes the editor's text and units into the context and runs it; a run
// that succeeds ends the dialog with IDOK, one that fails shows its error,
// selects the line it names and leaves the dialog open. Close (IDCANCEL, Esc)
// keeps the text and units in the context. New and Open... ask first whether
// to save a changed text. Without a person at the screen the default button
// (Run) is pressed, then Close, so a batch run runs the transform once.
#include <algorithm>
#include <string>

#include "engines/eval/dialog_services.h"
#include "engines/eval/evalf.h"
#include "platform/afx/afxdlgs.h"
#include "platform/controls/controls.h"
#include "platform/core/lineends.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

void RegisterTransformDialogResources(HINSTANCE module);

namespace {

constexpr int kDialogId = 22240;
constexpr int kEditor = 22241;
constexpr int kFileLabel = 22242;
constexpr int kNew = 22243;
constexpr int kOpen = 22244;
constexpr int kSave = 22245;
constexpr int kSaveAs = 22246;
constexpr int kDegrees = 22250;
constexpr int kRadians = 22251;
constexpr int kGrads = 22252;

constexpr const char* kBoxCaption = "Transform";
constexpr char kFilter[] = "Transform Files (*.xfm)\0*.xfm\0All Files (*.*)\0*.*\0";
constexpr int kEditorPoints = 10;

struct Session {
  EVALCTX ctx = 0;
  HWND grid = nullptr;
  HWND owner = nullptr;
  HWND dialog = nullptr;
  HFONT font = nullptr;
  // The context's text as it was put into the editor, and the editor's form
  // of it ("\r\n" line breaks): an editor text still equal to `shown` gives
  // back `original` unchanged.
  std::string original;
  std::string shown;
  bool crlf = true;  // line breaks written back as "\r\n" (else "\n")
  bool running = false;
  bool closeAfterRun = false;
};

std::string ContextText(EVALCTX ctx) {
  LONG size = EvalGetText(ctx, nullptr, 0);
  if (size <= 1) return {};
  std::string text(static_cast<size_t>(size), '\0');
  text.resize(static_cast<size_t>(EvalGetText(ctx, text.data(), size)));
  return text;
}

std::string ContextFileName(EVALCTX ctx) {
  LONG size = EvalGetFileName(ctx, nullptr, 0);
  if (size <= 1) return {};
  std::string name(static_cast<size_t>(size), '\0');
  name.resize(static_cast<size_t>(EvalGetFileName(ctx, name.data(), size)));
  return name;
}

std::string FromEditor(const std::string& text, bool crlf) {
  if (crlf) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

std::string EditorText(HWND dialog) {
  HWND editor = GetDlgItem(dialog, kEditor);
  int length = GetWindowTextLengthA(editor);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowTextA(editor, text.data(), length + 1)));
  return text;
}

void ShowFileName(Session& s) {
  const std::string name = ContextFileName(s.ctx);
  SetDlgItemTextA(s.dialog, kFileLabel, ("File: " + (name.empty() ? std::string("(untitled)") : name)).c_str());
}

// Puts the context's text, units and file name into the dialog.
void ShowContext(Session& s) {
  s.original = ContextText(s.ctx);
  s.shown = platform::WithCrLf(s.original);  // the editor keeps CR LF between lines
  // A text without line breaks takes the system's own "\r\n".
  s.crlf = s.original.find('\n') == std::string::npos || s.original.find("\r\n") != std::string::npos;
  HWND editor = GetDlgItem(s.dialog, kEditor);
  SetWindowTextA(editor, s.shown.c_str());
  SendMessageA(editor, EM_SETSEL, 0, 0);
  SendMessageA(editor, EM_SCROLLCARET, 0, 0);
  const LONG units = vennora::eval::ContextAngleUnits(s.ctx);
  CheckRadioButton(s.dialog, kDegrees, kGrads, units == 90 ? kDegrees : units == 100 ? kGrads : kRadians);
  ShowFileName(s);
}

// Writes the editor's text and the units chosen into the context.
void Commit(Session& s) {
  const std::string text = EditorText(s.dialog);
  if (text != s.shown) {
    s.original = FromEditor(text, s.crlf);
    s.shown = text;
    EvalSetText(s.ctx, s.original.c_str());
  }
  const LONG units = IsDlgButtonChecked(s.dialog, kDegrees) ? 90 : IsDlgButtonChecked(s.dialog, kGrads) ? 100 : 314;
  EvalSetAngleUnits(s.ctx, units);
}

// Shows the evaluator's last error (else `fallback`) and forgets it.
void ShowLastError(HWND owner, const char* fallback) {
  std::string text = EvalGetLastError();
  if (text.empty()) text = fallback;
  MessageBoxA(owner, text.c_str(), kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
  EvalClearError();
}

// The folder of the transform file last opened or saved, where Open...
// starts next (for a transform that has no file of its own).
std::string& LastFolder() {
  static std::string folder;
  return folder;
}

std::string FolderOf(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// The file dialog for a transform file; `file` holds the name offered and
// gets the one chosen.
bool ChooseFile(Session& s, bool open, char (&file)[MAX_PATH]) {
  OPENFILENAMEA ofn;
  ofn.hwndOwner = s.dialog;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = MAX_PATH;
  ofn.lpstrTitle = open ? "Open Transform" : "Save Transform As";
  ofn.lpstrDefExt = "xfm";
  ofn.Flags = OFN_HIDEREADONLY | (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  if ((open ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn)) == FALSE) return false;
  LastFolder() = FolderOf(file);
  return true;
}

bool SaveAs(Session& s) {
  Commit(s);
  const std::string old = ContextFileName(s.ctx);
  char file[MAX_PATH] = {};
  lstrcpynA(file, old.c_str(), MAX_PATH);
  if (!ChooseFile(s, false, file)) return false;
  EvalSetFileName(s.ctx, file);
  if (EvalSaveFile(s.ctx, 0, 0, 0) != EVAL_OK) {
    EvalSetFileName(s.ctx, old.c_str());  // the transform stays with the file it came from
    ShowLastError(s.dialog, "The transform file cannot be written");
    return false;
  }
  ShowFileName(s);
  return true;
}

bool Save(Session& s) {
  Commit(s);
  if (ContextFileName(s.ctx).empty()) return SaveAs(s);
  if (EvalSaveFile(s.ctx, 0, 0, 0) != EVAL_OK) {
    ShowLastError(s.dialog, "The transform file cannot be written");
    return false;
  }
  return true;
}

// Before the text is replaced: true when it may go (saved, empty, or the
// person chose to save it or to drop it).
bool MayReplaceText(Session& s) {
  Commit(s);
  if (EvalIsSaved(s.ctx) || s.original.empty()) return true;
  const std::string name = ContextFileName(s.ctx);
  const std::string question =
      name.empty() ? std::string("Save the changes to the transform?") : "Save the changes to " + name + "?";
  switch (MessageBoxA(s.dialog, question.c_str(), kBoxCaption, MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return Save(s);
    case IDNO: return true;
    default: return false;
  }
}

void NewText(Session& s) {
  if (!MayReplaceText(s)) return;
  EvalSetText(s.ctx, "");
  EvalSetFileName(s.ctx, "");
  ShowContext(s);
  SetFocus(GetDlgItem(s.dialog, kEditor));
}

void OpenFile(Session& s) {
  if (!MayReplaceText(s)) return;
  // The dialog starts in the folder of the transform shown, else where a
  // transform was last opened or saved.
  char file[MAX_PATH] = {};
  const std::string folder = FolderOf(ContextFileName(s.ctx));
  lstrcpynA(file, (folder.empty() ? LastFolder() : folder).c_str(), MAX_PATH);
  if (!ChooseFile(s, true, file)) return;
  if (EvalLoadFile(s.ctx, file) != EVAL_OK) {
    ShowLastError(s.dialog, "The transform file cannot be read");
    return;
  }
  ShowContext(s);
  SetFocus(GetDlgItem(s.dialog, kEditor));
}

// Selects a line of the editor (counted from 1) and brings it into view.
void SelectLine(HWND dialog, int line) {
  HWND editor = GetDlgItem(dialog, kEditor);
  const auto start = SendMessageA(editor, EM_LINEINDEX, static_cast<WPARAM>(line - 1), 0);
  if (start < 0) return;
  const auto length = SendMessageA(editor, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
  SetFocus(editor);
  SendMessageA(editor, EM_SETSEL, static_cast<WPARAM>(start), start + length);
  SendMessageA(editor, EM_SCROLLCARET, 0, 0);
}

void Run(Session& s) {
  Commit(s);
  s.running = true;
  const LONG status = vennora::eval::RunOnGridWindow(s.ctx, s.grid, s.dialog);
  s.running = false;
  if (status == EVAL_OK) {
    vennora::eval::NotifyDialogRun(s.ctx, s.owner);
    EndDialog(s.dialog, IDOK);
    return;
  }
  // The run has shown its error; the line it names is selected to mend.
  int line = 0;
  EvalGetLastError(&line);
  if ((status == EVAL_E_COMPILE || status == EVAL_E_RUN) && line > 0) SelectLine(s.dialog, line);
  EvalClearError();
  if (s.closeAfterRun) EndDialog(s.dialog, IDCANCEL);
}

// Places the dialog over the middle of its owner (else the screen), kept
// on the screen, caption first.
void CenterOverOwner(HWND dialog) {
  RECT me{}, around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  GetWindowRect(dialog, &me);
  if (HWND owner = GetWindow(dialog, GW_OWNER)) GetWindowRect(owner, &around);
  const int w = me.right - me.left, h = me.bottom - me.top;
  const int x = std::max(0, std::min((around.left + around.right - w) / 2, GetSystemMetrics(SM_CXSCREEN) - w));
  const int y = std::max(0, std::min((around.top + around.bottom - h) / 2, GetSystemMetrics(SM_CYSCREEN) - h));
  MoveWindow(dialog, x, y, w, h, TRUE);
}

INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<Session*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<Session*>(lParam);
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      s->dialog = dialog;
      HWND editor = GetDlgItem(dialog, kEditor);
      HDC screen = GetDC(nullptr);
      const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
      if (screen) ReleaseDC(nullptr, screen);
      s->font = CreateFontA(-(kEditorPoints * (dpi > 0 ? dpi : 96) + 36) / 72, 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                            FALSE, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "");
      if (s->font) SendMessageA(editor, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
      ShowContext(*s);
      CenterOverOwner(dialog);
      SetFocus(editor);
      return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
      if (!s || HIWORD(wParam) != BN_CLICKED) return FALSE;
      const int id = LOWORD(wParam);
      if (s->running) {
        // A run lets messages through while it works: Close stops it and
        // closes once it has stopped; nothing else starts meanwhile.
        if (id == IDCANCEL) {
          EvalRequestStop(s->ctx);
          s->closeAfterRun = true;
        }
        return TRUE;
      }
      switch (id) {
        case IDOK: Run(*s); return TRUE;
        case IDCANCEL:
          Commit(*s);
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case kNew: NewText(*s); return TRUE;
        case kOpen: OpenFile(*s); return TRUE;
        case kSave: Save(*s); return TRUE;
        case kSaveAs: SaveAs(*s); return TRUE;
        default: return FALSE;
      }
    }
    default: return FALSE;
  }
}

}  // namespace

LONG EvalTransformDialog(EVALCTX ctx, HWND owner, HWND grid, LONG value, LONG) {
  // `value` is the caller's help context; it is passed through unused.
  (void)value;
  if (EvalGetText(ctx, nullptr, 0) == 0) return IDCANCEL;  // no such context
  static const bool registered = [] {
    platform::RegisterControlClasses();
    RegisterTransformDialogResources(GetModuleHandleA(nullptr));
    return true;
  }();
  (void)registered;
  Session session;
  session.ctx = ctx;
  session.grid = grid;
  session.owner = owner;
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDialogId), owner, DialogProc,
                                         reinterpret_cast<LPARAM>(&session));
  if (session.font) DeleteObject(session.font);
  return result == IDOK ? IDOK : IDCANCEL;
}
