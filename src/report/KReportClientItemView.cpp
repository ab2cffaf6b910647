/*
 * Puts a report on screen in a rich-text editor window and turns menu commands and stored options
 * into calls on that editor. KReportClientItemView works on text, files, options and page setup
 * through the Rt functions, and its methods check for a window where they may run without one.
 * KRQVReportClientItemView adds the menu handlers, several of which also write a script step while
 * a recorder runs. The text lives in the editor as long as the window does, and OnDestroy has the
 * item take it back before the base class goes on. One find sheet, held in a static pointer,
 * serves the report views together.
 */
#include "report/KReportClientItemView.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engines/richtext/editor.h"
#include "notebook/KItem.h"
#include "platform/core/afxprofile.h"
#include "platform/core/winbase.h"
#include "platform/afx/afxdlgs.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"
#include "report/KFindSheet.h"
#include "report/KReportClientItem.h"
#include "report/KReportDialogs.h"
#include "report/KReportFrame.h"
#include "report/KReportOptions.h"
#include "report/ReportStrings.h"

IMPLEMENT_DYNCREATE(KReportClientItemView, CTerView)
IMPLEMENT_DYNCREATE(KRQVReportClientItemView, KReportClientItemView)

KFindSheet* KReportClientItemView::activeFindSheet = nullptr;

namespace {

// The editor's flag bit for metric units; SetUnits writes it and GetUnits reads it back, so the
// editor itself holds the setting.
constexpr UINT kMetricFlag = 2;
constexpr const char* kOptionsSection = "Report Options";
constexpr UINT kRightClickMenu = 731;

// The recorder while it records.
CRecorder* Recording() {
  // A recorder that exists but is not recording counts as none, so callers need only test the
  // pointer before writing a script step.
  CRecorder* recorder = GetActiveRecorder();
  return recorder && recorder->IsRecordingActive() ? recorder : nullptr;
}

// The report's paper as Page Setup shows it: its name when it is a common
// one, and its size in the report's units.
std::string PaperText(HWND editor, bool metric) {
  // Gives an empty string when the window has no editor. Otherwise the size is always there and
  // the name only for a paper in the table.
  const richtext::Editor* ed = RtEditorOf(editor);
  if (!ed) return {};
  // The shorter side goes first, so a landscape page is recognised too: 15840 by 12240 becomes
  // 12240 by 15840 and is still Letter.
  const int w = std::min(ed->doc.page.paperW, ed->doc.page.paperH), h = std::max(ed->doc.page.paperW, ed->doc.page.paperH);
  struct Named {
    const char* name;
    int w, h;  // twips
  };
  // Listed shorter side first, to match w and h above. There are 1440 twips to the inch, so
  // Letter's 12240 is 8.5 inches.
  static const Named kPapers[] = {{"Letter", 12240, 15840}, {"Legal", 12240, 20160}, {"A4", 11906, 16838},
                                  {"A5", 8391, 11906},      {"Executive", 10440, 15120}};
  std::string text;
  // A difference of up to 20 twips, one point, still counts as the named paper, which lets sizes
  // rounded in other units match. The papers lie further apart than that, so at most one name is
  // found.
  for (const Named& p : kPapers)
    if (std::abs(p.w - w) <= 20 && std::abs(p.h - h) <= 20) text = std::string(p.name) + ", ";
  char size[64];
  // Twips divided by 14.4 are hundredths of an inch, rounded before %g drops the trailing zeros:
  // 12240 gives 850 and prints as 8.5, 15840 prints as 11. In metric, A4 prints as 21.0 x 29.7 cm.
  if (metric) std::snprintf(size, sizeof size, "%.1f x %.1f cm", w * 2.54 / 1440, h * 2.54 / 1440);
  else std::snprintf(size, sizeof size, "%g x %g in", std::round(w / 14.4) / 100, std::round(h / 14.4) / 100);
  return text + size;
}

}  // namespace

BEGIN_MESSAGE_MAP(KReportClientItemView, CTerView)
ON_WM_DESTROY()
END_MESSAGE_MAP()

KReportClientItemView::~KReportClientItemView() = default;

// Null when the view has no item or the item is of another class, so callers must test the result.
KReportClientItem* KReportClientItemView::GetReportItem() const { return dynamic_cast<KReportClientItem*>(m_pItem); }

// Null before the window exists, and when the parent frame is not a report frame; the toolbar and
// option methods then skip the frame's part.
KReportFrame* KReportClientItemView::GetReportFrame() const {
  return m_hWnd ? dynamic_cast<KReportFrame*>(GetParentFrame()) : nullptr;
}

// Sets the starting font of a new editor. The undo list is cleared last, so that the user's first
// Undo cannot take back this set-up.
void KReportClientItemView::OnCreateEditor() {
  RtSetFontFace(m_hWnd, "Times New Roman", 0);
  RtSetFontSize(m_hWnd, 10, 0);
  ClearUndo();
}

void KReportClientItemView::OnDestroy() {
  // The window and its find sheet go together; the item keeps the text.
  if (activeFindSheet) activeFindSheet->DestroyWindow();
  // Has to run before CTerView::OnDestroy, while the editor can still be asked for its buffer;
  // later the text typed in this window would be out of reach.
  if (KReportClientItem* item = GetReportItem()) item->TakeBackFromView(this);
  CTerView::OnDestroy();
}

// The dialog setting is changed for this one print and put back afterwards, so a print without the
// dialog does not alter what later prints do. The script step is written before printing starts.
void KReportClientItemView::PrintItem(BOOL withDialog) {
  const BOOL previous = GetShowPrintDialog();
  SetShowPrintDialog(withDialog);
  if (CRecorder* recorder = Recording()) recorder->RecordMember(kwActiveCurrentItem, kwPrint);
  CTerView::PrintItem(withDialog);
  SetShowPrintDialog(previous);
}

void KReportClientItemView::CloseItemWindow() {
  // Must come before the base class closes the window: SaveReportOptions reads the editor and the
  // frame, and does nothing once the window is gone.
  SaveReportOptions();
  KItemView::CloseItemWindow();
}

// Keeps the recorder's pause state as it was across the base class's focus handling. The recorder
// is looked up again afterwards because it may have been replaced meanwhile, and the old pointer
// must then not be written through.
void KReportClientItemView::OnSetFocus(HWND previous) {
  CRecorder* recorder = GetActiveRecorder();
  const BYTE paused = recorder ? recorder->m_bPaused : 0;
  KItemView::OnSetFocus(previous);
  if (recorder && GetActiveRecorder() == recorder) recorder->m_bPaused = paused;
}

// ---------------------------------------------------------------------------
// Text services

void KReportClientItemView::GetSelection(long* start, long* end) const {
  // The editor answers in lines and columns; the caller gets character positions, the same kind
  // SetSelection takes. Without a window both are 0.
  long line1 = 0, line2 = 0;
  int column1 = 0, column2 = 0;
  if (!m_hWnd) {
    *start = *end = 0;
    return;
  }
  // With nothing selected the caret stands for both ends, so start equals end and the caller sees
  // an empty range at the right place.
  if (!RtGetSelection(m_hWnd, &line1, &column1, &line2, &column2)) {
    RtGetCaret(m_hWnd, &line1, &column1);
    line2 = line1;
    column2 = column1;
  }
  *start = RtPosOfLine(m_hWnd, line1, column1);
  *end = RtPosOfLine(m_hWnd, line2, column2);
}

// The pair 0 and -1 means the whole report. Other values go to the editor as character positions,
// with -1 in place of each column.
void KReportClientItemView::SetSelection(long start, long end) {
  if (start == 0 && end == -1) SendEditorCommand(kTerSelectAll);
  else if (m_hWnd) RtSelectRange(m_hWnd, start, -1, end, -1, TRUE);
}

// The size is taken to include the terminator, so 1 or less means no text; for "abc" it is 4 and
// at most 3 bytes are copied. The copy also ends at the first zero byte.
std::string KReportClientItemView::GetSelectedText() const {
  long size = 0;
  const char* text = m_hWnd ? RtGetSelectedText(m_hWnd, &size) : nullptr;
  if (!text || size <= 1) return std::string();
  return std::string(text, strnlen(text, static_cast<size_t>(size - 1)));
}

void KReportClientItemView::InsertText(const char* text, int) {
  if (!m_hWnd || !text) return;
  // The selection's start is read before anything changes, because the delete below removes the
  // selection and the caret must then be put where it began.
  RtInfo info;
  RtGetInfo(m_hWnd, &info);
  // The selection's delete and the insertion are one step to undo, so that
  // Undo brings the selected text back.
  richtext::Editor::UndoGroup group(RtEditorOf(m_hWnd));
  if (info.hasSelection) {
    SendEditorCommand(kTerDelete);
    RtSetCaret(m_hWnd, info.selStartLine, info.selStartColumn, FALSE);
  }
  RtInsertText(m_hWnd, text, TRUE);
}

int KReportClientItemView::InsertTextAt(const char* text, long line, long column) {
  // Returns 0 without a window or text. A line other than -2 goes straight to the editor with its
  // column; -2 appends to the report and also moves the caret.
  if (!m_hWnd || !text) return 0;
  const long length = static_cast<long>(std::strlen(text));
  if (line != -2) return RtInsertTextAt(m_hWnd, text, length, line, static_cast<int>(column), TRUE);
  richtext::Editor* editor = RtEditorOf(m_hWnd);
  // An empty report has no last line to append after, so the text goes in at the very start, and
  // the caret is put back there.
  if (editor && editor->doc.Length() == 0) {
    const BOOL result = RtInsertTextAt(m_hWnd, text, length, 0, -1, TRUE);
    RtSetCaret(m_hWnd, 0, -1, TRUE);
    return result;
  }
  SendEditorCommand(kTerCaretToEnd);
  long caretLine = 0;
  int caretColumn = 0;
  RtGetCaret(m_hWnd, &caretLine, &caretColumn);
  const BOOL result = RtInsertTextAt(m_hWnd, text, length, -2, static_cast<int>(column), TRUE);
  RtSetCaret(m_hWnd, caretLine + 1, caretColumn, TRUE);
  return result;
}

void KReportClientItemView::SetDefaultFont(BOOL fixedPitch) {
  // The array starts as zeros and one byte less than its size is copied, so the name is always
  // terminated.
  char face[20] = {};
  std::strncpy(face, fixedPitch ? "Courier New" : "Times New Roman", sizeof face - 1);
  if (m_hWnd) RtSetFontFace(m_hWnd, face, 1);
}

void KReportClientItemView::SetEditMode(int mode) {
  if (m_hWnd) RtSetEditMode(m_hWnd, mode);
}

void KReportClientItemView::SetModified(BOOL modified) {
  if (m_hWnd) RtSetModified(m_hWnd, modified);
}

void KReportClientItemView::ClearUndo() {
  if (richtext::Editor* editor = m_hWnd ? RtEditorOf(m_hWnd) : nullptr) editor->ClearUndo();
}

BOOL KReportClientItemView::IsModified() const { return m_hWnd && RtIsModified(m_hWnd); }

BOOL KReportClientItemView::PasteClipboardFormat(UINT format, int aspect, HANDLE picture) {
  return m_hWnd && RtPasteFormat(m_hWnd, format, aspect, picture);
}

void KReportClientItemView::ImportReport(const char* path) {
  if (!m_hWnd || !path) return;
  char name[260] = {};
  std::strncpy(name, path, sizeof name - 1);
  // Mode 0 gives the editor the file name and mode 1, used in ExportReport, reads it. The name
  // must be set before the insert command is sent.
  RtFileName(m_hWnd, 0, name);
  SendEditorCommand(kTerInsertFile);
}

// Names are matched exactly, capitals included. An unknown or null name gives 4, and the 5 for
// HTML is turned into 4 by ExportReport, which keeps only 1 and 3.
int KReportClientItemView::ExportFormatOf(const char* formatName) {
  const std::string name = formatName ? formatName : "";
  if (name == "TEXT") return 1;
  if (name == "RTF") return 3;
  if (name == "HTML") return 5;
  return 4;
}

BOOL KReportClientItemView::ExportReportAs(const char* path, const char* formatName, BOOL keepFormat, BOOL quiet) {
  return ExportReport(path, ExportFormatOf(formatName), keepFormat, quiet);
}

// With a path the editor writes a copy there; without one its own Save As command runs and the
// name is read back from it. Returns FALSE without a window or when nothing was written.
BOOL KReportClientItemView::ExportReport(const char* path, int format, BOOL keepFormat, BOOL quiet) {
  if (!m_hWnd) return FALSE;
  if (format != 1 && format != 3) format = 4;
  // The editor's save commands would take the export for a save of the
  // report itself (clearing its modified state, so that closing or saving
  // the notebook would pass over the text typed since) and keep at most 259
  // bytes of the name: a named export writes a copy instead.
  std::string name;
  BOOL written = FALSE;
  if (path) {
    name = path;
    written = RtSaveCopy(m_hWnd, path, format);
    // Quiet suppresses only the message; the caller still learns of the failure from the result.
    // The reason comes from errno, so no call that could change it belongs between the save and
    // this test.
    if (!written && !quiet)
      ::MessageBoxA(m_hWnd, ("Unable to write the file " + name + ": " + std::strerror(errno) + ".").c_str(), "Save",
                    MB_OK);
  } else {
    // The modified state and the save format are noted before Save As runs and restored after it,
    // whether or not a file was written, so that an export does not pass for a save of the report.
    const BOOL modified = RtIsModified(m_hWnd);
    const int previous = RtGetSaveFormat(m_hWnd);
    RtSetSaveFormat(m_hWnd, format);
    written = SendEditorCommand(kTerSaveAs) != 0 ? TRUE : FALSE;
    char chosen[260] = {};
    RtFileName(m_hWnd, 1, chosen);
    name = chosen;
    RtSetSaveFormat(m_hWnd, previous);
    RtSetModified(m_hWnd, modified);
  }
  // Has to follow the restoring above, which would otherwise undo it. The format is kept even when
  // the export failed.
  if (keepFormat) RtSetSaveFormat(m_hWnd, format);
  // Only an export that wrote its file goes into the script. Format 4 is recorded as DEFAULT, a
  // name ExportFormatOf turns back into 4, just as TEXT and RTF lead back to 1 and 3.
  if (CRecorder* recorder = written ? RecorderIfCurrent(m_pItem) : nullptr)
    recorder->RecordMethodWithTwoArgs(kwActiveCurrentItem, kwExport, name, true,
                                      format == 1 ? "TEXT" : format == 3 ? "RTF" : "DEFAULT", true);
  return written;
}

BOOL KReportClientItemView::FindText(const char* text, BOOL matchCase, int* direction) {
  return m_hWnd && RtFindText(m_hWnd, text, matchCase, direction);
}

BOOL KReportClientItemView::ReplaceText(const char* text, const char* replacement, BOOL matchCase, int scope,
                                        BOOL confirm) {
  if (!m_hWnd) return FALSE;
  // The editor wants a plain function with a context pointer, so the view travels as the context.
  // The find sheet is moved aside before each question so that the match can be seen, and the
  // button pressed goes back to the editor unchanged. Without confirm no function is passed and
  // nothing is asked.
  struct Asker {
    static int Ask(void* context) {
      auto* view = static_cast<KReportClientItemView*>(context);
      if (activeFindSheet) activeFindSheet->MoveOffSelection();
      return ::MessageBoxA(view->m_hWnd, "Replace?", AfxGetAppName(), MB_YESNOCANCEL | MB_ICONQUESTION);
    }
  };
  return RtReplaceText(m_hWnd, text, replacement, matchCase, scope, confirm ? &Asker::Ask : nullptr, this);
}

BOOL KReportClientItemView::GoToLine(long line) {
  if (!m_hWnd) return FALSE;
  long caretLine = 0;
  int column = 0;
  RtGetCaret(m_hWnd, &caretLine, &column);
  return RtSetCaret(m_hWnd, line - 1, column, TRUE);
}

long KReportClientItemView::GetLineCount() const {
  RtInfo info;
  if (!m_hWnd || !RtGetInfo(m_hWnd, &info)) return 0;
  return info.lineCount;
}

// Gives one point, not a rectangle: the position becomes a line and column, then a point in the
// window, then screen coordinates. Without a window it stays 0, 0.
void KReportClientItemView::GetSelectionRect(long position, int* x, int* y) const {
  *x = *y = 0;
  if (!m_hWnd) return;
  long line = 0;
  int column = 0;
  RtLineOfPos(m_hWnd, position, &line, &column);
  RtPointOfLine(m_hWnd, 0, line, column, x, y);
  POINT point{*x, *y};
  ::ClientToScreen(m_hWnd, &point);
  *x = point.x;
  *y = point.y;
}

// Applies only what the mask marks as set, so a change of size leaves the face and colour alone.
void KReportClientItemView::OnFormatNotify(const KCharFormatNotify* notify, LRESULT* result) {
  if (!m_hWnd || !notify) return;
  const KCharFormat& f = notify->format;
  // The character set must be in place before the face that uses it, and is put back to 1,
  // DEFAULT_CHARSET, so that it does not carry over to a later face change.
  if (f.dwMask & (CFM_FACE | CFM_CHARSET)) {
    RtSetFaceCharset(m_hWnd, f.bCharSet);
    // The length is bounded because a name that fills the array may have no terminator.
    RtSetFontFace(m_hWnd, std::string(f.szFaceName, strnlen(f.szFaceName, sizeof f.szFaceName)).c_str(), 0);
    RtSetFaceCharset(m_hWnd, 1);
  }
  // The height is passed negated, so 200 goes in as -200, whereas OnCreateEditor passes its size
  // as a positive number.
  if (f.dwMask & CFM_SIZE) RtSetFontSize(m_hWnd, -static_cast<int>(f.yHeight), 0);
  if (f.dwMask & CFM_COLOR) RtSetTextColor(m_hWnd, f.crTextColor, 0);
  if (result) *result = 1;
  RtRepaint(m_hWnd, 0);
}

// ---------------------------------------------------------------------------
// Options

void KReportClientItemView::SetUnits(int units) {
  if (!m_hWnd) return;
  // The first value gives the bits and the second says which of them may change, so the editor's
  // other flags stay as they are.
  RtSetFlags(m_hWnd, units ? kMetricFlag : 0, kMetricFlag);
  RtRepaint(m_hWnd, 0);
}

int KReportClientItemView::GetUnits() const {
  // An empty mask changes nothing, which makes this call a plain read of the flags.
  return m_hWnd && (RtSetFlags(m_hWnd, 0, 0) & kMetricFlag) ? 1 : 0;
}

void KReportClientItemView::ShowRuler(BOOL show) {
  if (m_hWnd) RtShowRuler(m_hWnd, show);
}

BOOL KReportClientItemView::IsRulerShown() const { return m_hWnd && RtIsRulerShown(m_hWnd); }

void KReportClientItemView::ShowToolBar(BOOL show) {
  if (KReportFrame* frame = GetReportFrame()) frame->ShowControlBar(frame->GetFormatBar(), show, FALSE);
}

BOOL KReportClientItemView::IsToolBarShown() const {
  KReportFrame* frame = GetReportFrame();
  // The bar's window is tested before its visibility is asked, since the bar object can exist
  // without a window.
  return frame && frame->GetFormatBar()->m_hWnd && frame->GetFormatBar()->IsWindowVisible();
}

void KReportClientItemView::SaveReportOptions() {
  if (!m_hWnd) return;
  // The toolbar belongs to the frame, not the editor, so its state is passed in; the units are
  // then filled in from the editor's flag.
  report::ReportOptions options = report::ReadReportOptions(m_hWnd, IsToolBarShown());
  options.units = GetUnits();
  report::SaveReportOptions(options);
  if (KReportFrame* frame = GetReportFrame()) {
    AfxWriteProfileInt(kOptionsSection, "Maximized", frame->m_bMaximized ? 1 : 0);
    report::WriteFrameRect(frame->m_rememberedRect);
    // The same message goes both ways: 0 here when options are saved, 1 in LoadReportOptions when
    // a stored bar layout is to be applied.
    frame->SendMessage(WM_REPORT_DOCKSTATE, 0, 0);
  }
}

// The counterpart of SaveReportOptions. It needs the window and its frame to exist already, since
// each setting is applied to them directly.
void KReportClientItemView::LoadReportOptions() {
  const report::ReportOptions options = report::LoadReportOptions();
  SetUnits(options.units);
  ShowRuler(options.ruler);
  ShowToolBar(options.toolBar);
  if (KReportFrame* frame = GetReportFrame()) {
    RECT rect = report::ReadFrameRect();
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    // The part of the stored rectangle that lies on the present screen, which may be smaller than
    // when the rectangle was saved.
    RECT visible{std::max<LONG>(rect.left, 0), std::max<LONG>(rect.top, 0), std::min<LONG>(rect.right, width),
                 std::min<LONG>(rect.bottom, height)};
    // With less than 10 pixels visible either way the stored place is dropped: on a screen 1920
    // wide, a left edge at 1915 leaves 5. The empty rectangle then fails the next test, so the
    // frame keeps its size and place.
    if (visible.right - visible.left < 10 || visible.bottom - visible.top < 10) rect = RECT{};
    if (rect.right > rect.left && rect.bottom > rect.top) {
      // A frame that is already maximized stays so; the stored setting decides only for one that
      // is not.
      frame->m_bMaximized = frame->IsZoomed() ? TRUE : AfxGetProfileInt(kOptionsSection, "Maximized", 0) != 0;
      const bool onScreen = rect.left >= 0 && rect.top >= 0 && rect.right <= width && rect.bottom <= height;
      HWND client = ::GetParent(frame->m_hWnd);
      // Maximizing goes through the MDI client, the frame's parent. Otherwise the frame is moved
      // only if the whole rectangle fits on the screen; one partly outside leaves it where it is.
      if (frame->m_bMaximized) ::SendMessageA(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(frame->m_hWnd), 0);
      else if (onScreen) frame->MoveWindow(&rect);
    }
    if (report::HasBarLayout(KReportFrame::kLayoutSection)) frame->SendMessage(WM_REPORT_DOCKSTATE, 1, 0);
  }
  // Margins are optional in the stored options; when there are none the report keeps its own.
  if (options.margins)
    RtSetMargins(m_hWnd, options.margins->left, options.margins->right, options.margins->top, options.margins->bottom,
                 FALSE);
}

void KReportClientItemView::OnPageSetup() {
  if (!m_hWnd) return;
  const bool metric = GetUnits() != 0;
  report::Margins m;
  RtGetMargins(m_hWnd, -2, &m.left, &m.right, &m.top, &m.bottom, 0, 0);
  // A RECT runs left, top, right, bottom, while the editor's margin calls take left, right, top,
  // bottom; keep the two orders apart when changing this.
  const RECT shown{report::MarginToDialog(m.left, metric), report::MarginToDialog(m.top, metric),
                   report::MarginToDialog(m.right, metric), report::MarginToDialog(m.bottom, metric)};
  // The flag must agree with the units used for the margins above: one inch is 1440 twips, 1000 in
  // thousandths of an inch and 2540 in hundredths of a millimetre.
  const DWORD flags = PSD_MARGINS | (metric ? PSD_INHUNDREDTHSOFMILLIMETERS : PSD_INTHOUSANDTHSOFINCHES);
  ReportPrinter& printer = TheReportPrinter();
  KReportPageSetupDialog dialog(flags, this);
  if (!printer.device.IsEmpty()) dialog.m_strPrinter = printer.device;
  // The editor uses 2 for landscape and 1 for portrait, the printer structures use the DMORIENT
  // values; they are converted here and back again after the dialog.
  dialog.m_nOrientation = RtGetPageOrientation(m_hWnd, 0) == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dialog.m_rtMargin = shown;
  dialog.m_strPaper = PaperText(m_hWnd, metric).c_str();
  if (dialog.DoModal() != IDOK) return;
  if (dialog.m_bPrinterKnown) {
    // The printer chosen becomes the one reports print to.
    printer.device = dialog.m_strPrinter;
    DEVMODEA& mode = printer.mode;
    // A size of 0 means that the mode has not been filled in yet, so it starts from zeros. One
    // already in use keeps its other settings and only the name and orientation change.
    if (!mode.dmSize) mode = DEVMODEA{};
    mode.dmSize = sizeof(DEVMODEA);
    lstrcpynA(reinterpret_cast<char*>(mode.dmDeviceName), printer.device, CCHDEVICENAME);
    // The printer driver heeds only the members marked in dmFields, so without this bit the
    // orientation would be ignored.
    mode.dmFields |= DM_ORIENTATION;
    mode.dmOrientation = dialog.m_nOrientation;
    RtSelectPrinter(m_hWnd, printer.device, "", "", &mode);
    RtSetOrientation(m_hWnd, dialog.m_nOrientation == DMORIENT_LANDSCAPE ? 2 : 1, TRUE);
  }
  // A printer that has gone keeps its place and the orientation: the
  // margins alone are taken. A margin left as it was shown keeps its exact
  // value (the dialog's units round it), so that OK changes nothing.
  RECT chosen{}, minimum{};
  dialog.GetMargins(&chosen, &minimum);
  // For example, 1000 twips show as 694 thousandths of an inch, which would come back as 999; an
  // untouched field therefore returns the 1000 it started from.
  auto taken = [metric](LONG value, LONG wasShown, int twips) {
    return value == wasShown ? twips : report::MarginFromDialog(value, metric);
  };
  if (!RtSetMargins(m_hWnd, taken(chosen.left, shown.left, m.left), taken(chosen.right, shown.right, m.right),
                    taken(chosen.top, shown.top, m.top), taken(chosen.bottom, shown.bottom, m.bottom), TRUE))
    AfxMessageBox("The margins leave too little room on the page: they are kept as they were.",
                  MB_OK | MB_ICONEXCLAMATION);
  RtRepaint(m_hWnd, 0);
}

// ---------------------------------------------------------------------------
// The product's report view: its menu commands

BEGIN_MESSAGE_MAP(KRQVReportClientItemView, KReportClientItemView)
ON_COMMAND(57643, &KRQVReportClientItemView::OnUndo)
ON_UPDATE_COMMAND_UI(57643, &KRQVReportClientItemView::OnUpdateUndo)
ON_COMMAND(32774, &KRQVReportClientItemView::OnExport)
ON_UPDATE_COMMAND_UI(32774, &KRQVReportClientItemView::OnUpdateAlways)
ON_COMMAND(32773, &KRQVReportClientItemView::OnImport)
ON_UPDATE_COMMAND_UI(32773, &KRQVReportClientItemView::OnUpdateAlways)
ON_COMMAND(35096, &KRQVReportClientItemView::OnBullets)
ON_COMMAND(59537, &KRQVReportClientItemView::OnBullets)
ON_UPDATE_COMMAND_UI(35096, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_UPDATE_COMMAND_UI(59537, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(34031, &KRQVReportClientItemView::OnInsertDateTime)
ON_UPDATE_COMMAND_UI(34031, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(34035, &KRQVReportClientItemView::OnTabs)
ON_COMMAND(34032, &KRQVReportClientItemView::OnReportRuler)
ON_UPDATE_COMMAND_UI(34032, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(57605, &KRQVReportClientItemView::OnPageSetup)
ON_COMMAND(35017, &KRQVReportClientItemView::OnPrintWithDialogCommand)
ON_COMMAND(57632, &KRQVReportClientItemView::OnClear)
ON_UPDATE_COMMAND_UI(57632, &KRQVReportClientItemView::OnUpdateAlways)
ON_COMMAND(57634, &KRQVReportClientItemView::OnCopyRecorded)
ON_COMMAND(59535, &KRQVReportClientItemView::OnCopyRecorded)
ON_UPDATE_COMMAND_UI(59535, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(57637, &KRQVReportClientItemView::OnPasteRecorded)
ON_COMMAND(59536, &KRQVReportClientItemView::OnPasteRecorded)
ON_UPDATE_COMMAND_UI(59536, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(57635, &KRQVReportClientItemView::OnCutRecorded)
ON_COMMAND(59534, &KRQVReportClientItemView::OnCutRecorded)
ON_UPDATE_COMMAND_UI(59534, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(57642, &KRQVReportClientItemView::OnSelectAll)
ON_UPDATE_COMMAND_UI(57642, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(57636, &KRQVReportClientItemView::OnFindReplace)
ON_UPDATE_COMMAND_UI(57636, &KRQVReportClientItemView::OnUpdateFindSheet)
ON_COMMAND(32784, &KRQVReportClientItemView::OnGoTo)
ON_UPDATE_COMMAND_UI(32784, &KRQVReportClientItemView::OnUpdateFindSheet)
ON_COMMAND(34033, &KRQVReportClientItemView::OnReportOptions)
ON_COMMAND(57639, &KRQVReportClientItemView::OnPasteSpecial)
ON_UPDATE_COMMAND_UI(57639, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(35089, &KRQVReportClientItemView::OnBold)
ON_UPDATE_COMMAND_UI(35089, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(35090, &KRQVReportClientItemView::OnItalic)
ON_UPDATE_COMMAND_UI(35090, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(35101, &KRQVReportClientItemView::OnUnderline)
ON_UPDATE_COMMAND_UI(35101, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND_RANGE(35091, 35094, &KRQVReportClientItemView::OnAlign)
ON_UPDATE_COMMAND_UI_RANGE(35091, 35094, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_UPDATE_COMMAND_UI(35108, &KRQVReportClientItemView::OnUpdateAlways)
ON_COMMAND(35095, &KRQVReportClientItemView::OnNumbering)
ON_COMMAND(59538, &KRQVReportClientItemView::OnNumbering)
ON_UPDATE_COMMAND_UI(35095, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_UPDATE_COMMAND_UI(59538, &KRQVReportClientItemView::OnUpdateCommandOf)
ON_COMMAND(35097, &KRQVReportClientItemView::OnIndent)
ON_COMMAND(35098, &KRQVReportClientItemView::OnOutdent)
ON_UPDATE_COMMAND_UI(35097, &KRQVReportClientItemView::OnUpdateIndent)
ON_UPDATE_COMMAND_UI(35098, &KRQVReportClientItemView::OnUpdateIndent)
ON_UPDATE_COMMAND_UI(35099, &KRQVReportClientItemView::OnUpdateNever)
ON_UPDATE_COMMAND_UI(35100, &KRQVReportClientItemView::OnUpdateNever)
ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

namespace {

// The editor command behind each command of the report menu whose
// availability is the editor's.
UINT EditorCommandOf(UINT id) {
  // Toolbar and menu numbers for the same action share a line. An id mapped to OnUpdateCommandOf
  // needs an entry here: the default of 0 leaves its command disabled. OnAlign also relies on it
  // to tell its four ids apart.
  switch (id) {
    case 35096: case 59537: return kTerBullets;
    case 35095: case 59538: return kTerNumbering;
    case 34031: return kTerDateInsertion;
    case 34032: return kTerRuler;
    case 59535: return kTerCopy;
    case 59536: return kTerPaste;
    case 59534: return kTerCut;
    case 57642: return kTerSelectAll;
    case 57639: return kTerPasteSpecial;
    case 35089: return kTerBold;
    case 35090: return kTerItalic;
    case 35101: return kTerUnderline;
    case 35091: return kTerAlignLeft;
    case 35092: return kTerAlignRight;
    case 35093: return kTerCentre;
    case 35094: return kTerJustify;
    default: return 0;
  }
}

}  // namespace

// Translates the menu id to the editor's command and lets the editor decide both whether it is
// enabled and whether it is checked.
void KRQVReportClientItemView::OnUpdateCommandOf(CCmdUI* ui) {
  const UINT command = EditorCommandOf(ui->m_nID);
  ui->Enable(command && IsEditorCommandEnabled(command));
  ui->SetCheck(command && IsEditorCommandChecked(command) ? 1 : 0);
}

void KRQVReportClientItemView::OnUpdateUndo(CCmdUI* ui) {
  ui->SetText((report::LoadReportString(31092) + "\tCtrl+Z").c_str());
  ui->Enable(IsEditorCommandEnabled(kTerUndo));
  ui->SetCheck(IsEditorCommandChecked(kTerUndo) ? 1 : 0);
}

void KRQVReportClientItemView::OnUpdateIndent(CCmdUI* ui) {
  // Indenting has no entry in EditorCommandOf; it is available whenever bullets are.
  ui->Enable(IsEditorCommandEnabled(kTerBullets));
  ui->SetCheck(IsEditorCommandChecked(0) ? 1 : 0);
}

// Writes script lines that select the present range again: for characters 5 to 9 a two-element
// array gets 5 and 9 and is assigned as the selection. Does nothing when no recorder is recording.
void KRQVReportClientItemView::RecordSelection() {
  CRecorder* recorder = Recording();
  if (!recorder) return;
  long start = 0, end = 0;
  GetSelection(&start, &end);
  std::string array = "Selection";
  recorder->DeclareArray(array, 2, 0);
  recorder->RecordArrayElementInt(array, 0, start);
  recorder->RecordArrayElementInt(array, 1, end);
  recorder->RecordSet(kwActiveCurrentItem, kwSelectionExtent, array, false);
}

// The script step comes before the command is sent, because a cut or paste changes the selection
// that has to be recorded. With boolMethod the member is recorded as a call with the argument
// true, otherwise as a bare member.
void KRQVReportClientItemView::RecordedCommand(UINT editorCommand, std::string_view member, bool boolMethod) {
  if (CRecorder* recorder = Recording()) {
    RecordSelection();
    if (boolMethod) recorder->RecordMethodBool(kwActiveCurrentItem, member, true);
    else recorder->RecordMember(kwActiveCurrentItem, member);
  }
  SendEditorCommand(editorCommand);
}

void KRQVReportClientItemView::OnClear() {
  if (CRecorder* recorder = Recording()) {
    RecordSelection();
    recorder->RecordMember(kwActiveCurrentItem, kwClear);
  }
  // Sent without asking the editor whether it is available.
  DefWindowProc(WM_COMMAND, kTerDelete, 0);
}

void KRQVReportClientItemView::OnCopyRecorded() { RecordedCommand(kTerCopy, kwCopy, false); }
void KRQVReportClientItemView::OnCutRecorded() { RecordedCommand(kTerCut, kwCut, false); }
void KRQVReportClientItemView::OnPasteRecorded() { RecordedCommand(kTerPaste, kwPaste, false); }
void KRQVReportClientItemView::OnBold() { RecordedCommand(kTerBold, "BoldFont", true); }
void KRQVReportClientItemView::OnItalic() { RecordedCommand(kTerItalic, "ItalicFont", true); }
void KRQVReportClientItemView::OnUnderline() { RecordedCommand(kTerUnderline, "UnderlineFont", true); }

// One handler serves the four alignment ids, 35091 to 35094. Unlike bold or italic, alignment is
// not recorded.
void KRQVReportClientItemView::OnAlign(UINT id) {
  if (const UINT command = EditorCommandOf(id)) SendEditorCommand(command);
}

// The second argument is the direction: 1 here, 0 in OnOutdent.
void KRQVReportClientItemView::OnIndent() {
  if (m_hWnd) RtIndent(m_hWnd, 1, TRUE);
}

void KRQVReportClientItemView::OnOutdent() {
  if (m_hWnd) RtIndent(m_hWnd, 0, TRUE);
}

void KRQVReportClientItemView::OnTabs() {
  if (m_hWnd) RtTabDialog(m_hWnd, 0, -1, 0, 1);
}

void KRQVReportClientItemView::OnImport() {
  if (m_pItem) m_pItem->OnImport();
}

void KRQVReportClientItemView::OnExport() {
  if (m_pItem) m_pItem->OnExport();
}

void KRQVReportClientItemView::OnInsertDateTime() {
  KInsertDateTime dialog(this);
  if (dialog.DoModal() != IDOK) return;
  // With automatic updating a date field carrying the format goes into the report; otherwise the
  // dialog's finished text is inserted and stays as it is.
  if (dialog.m_bUpdateAutomatically) RtInsertDateField(m_hWnd, 8, dialog.m_strFormat.c_str());
  else InsertText(dialog.m_strText.c_str());
  if (CRecorder* recorder = Recording()) {
    RtBeforeDateRecorded(m_hWnd);
    std::string variable = "CurrentDate";
    recorder->DeclareScalar(variable);
    // The script gets an expression with the chosen format, not the text just inserted, so that a
    // replay takes the date or time of its own run. Kind 1 is the date, any other kind the time.
    recorder->RecordAssign(
        variable,
        CRecorder::FormatIndexText(dialog.m_nKind == 1 ? kwCurrentDateString : kwCurrentTimeString, dialog.m_strFormat),
        false);
    RecordSelection();
    recorder->RecordSet(kwActiveCurrentItem, kwSelectedText, variable, false);
  }
}

// Find and Go To are pages of one sheet, so both commands are disabled while it is open.
void KRQVReportClientItemView::OnUpdateFindSheet(CCmdUI* ui) { ui->Enable(activeFindSheet == nullptr); }

void KRQVReportClientItemView::OpenFindSheet(int page) {
  if (activeFindSheet) return;
  auto* sheet = new KFindSheet("Find or Replace", this, static_cast<UINT>(page));
  // A sheet that could not be created is deleted here and the pointer stays null, which leaves the
  // menu commands enabled for another try.
  if (!sheet->Create(this)) {
    delete sheet;
    sheet = nullptr;
  }
  activeFindSheet = sheet;
}

void KRQVReportClientItemView::OnFindReplace() { OpenFindSheet(0); }
void KRQVReportClientItemView::OnGoTo() { OpenFindSheet(2); }

void KRQVReportClientItemView::OnReportOptions() {
  COptionSheet sheet(5186, this, this, 2);
  sheet.DoModal();
}

void KRQVReportClientItemView::OnPasteSpecial() {
  // Only the editor's own format and plain text have a peer here: the
  // editor's paste takes the best of them.
  if (!IsEditorCommandEnabled(kTerPasteSpecial)) return;
  // The variable must end up naming the format that was really pasted, since the recording below
  // uses it: the editor's own first, then plain text. If neither can be pasted, nothing is
  // recorded.
  UINT format = RtClipboardFormat(m_hWnd);
  if (!PasteClipboardFormat(format, 1, nullptr)) {
    format = CF_TEXT;
    if (!PasteClipboardFormat(format, 1, nullptr)) return;
  }
  if (CRecorder* recorder = Recording()) {
    char name[257] = "";
    // Windows gives names only for registered formats. For a predefined one such as CF_TEXT the
    // call returns 0, and the format is recorded by its number.
    if (::GetClipboardFormatNameA(format, name, sizeof name) > 0)
      recorder->RecordMethod(kwActiveCurrentItem, kwPaste, name, true);
    else recorder->RecordMethodInt(kwActiveCurrentItem, kwPaste, static_cast<LONG>(format));
  }
}

void KRQVReportClientItemView::OnRButtonUp(UINT, CPoint point) {
  // The editor is offered the click first; a nonzero answer means that it has dealt with it and
  // the report's own menu stays away.
  if (RtContextMenu(m_hWnd, MAKELPARAM(point.x, point.y), 0)) return;
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kRightClickMenu));
  if (!menu) return;
  // Only a popup can be tracked, so the first submenu of the loaded menu is used. It belongs to
  // that menu and goes with it when the menu is destroyed at the end.
  HMENU popup = ::GetSubMenu(menu, 0);
  // These are the toolbar's ids, so a choice comes back as WM_COMMAND to this window and runs the
  // same handlers: 59534 leads to OnCutRecorded. The editor is asked about each one before the
  // menu is shown.
  const struct {
    UINT id, command;
  } items[] = {{59534, kTerCut}, {59535, kTerCopy}, {59536, kTerPaste}, {59537, kTerBullets}, {59538, kTerNumbering}};
  for (const auto& item : items)
    ::EnableMenuItem(popup, item.id, MF_BYCOMMAND | (IsEditorCommandEnabled(item.command) ? MF_ENABLED : MF_GRAYED));
  CPoint screen = point;
  ClientToScreen(&screen);
  ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}
