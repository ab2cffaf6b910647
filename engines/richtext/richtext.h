// The rich-text editor engine: editor windows of the class "Ter32Class" that
// keep, lay out, paint, edit and print a rich-text document.
//
// The program calls the engine by ordinal. Each ordinal is a named function
// below; the table gives the ordinal, the function and what it answers. W is
// the editor window. Lines are paragraphs and columns characters within them
// (0-based); a column of -1 makes the line value a text position (characters
// from the start, one per paragraph mark).
//
//   ord  function                  arguments -> result
//   ---  ------------------------  ------------------------------------------
//   10   RtInsertTextAt            (W, text, length, line, column, 1): line -2 at the caret -> TRUE;
//                                  text starting "{\rtf" is inserted with its formatting
//   12   RtSetTextColor            (W, COLORREF, 0): colour of the selection
//   13   RtSetFontFace             (W, face, flag): 0 the selection, 1 the whole text's font
//   14   RtSetFontSize             (W, size, 0): points, or negated twips
//   15   RtInsertText              (W, text, 1): at the caret, replacing the selection (RTF as 10)
//   16   RtSelectRange             (W, line1, col1, line2, col2, 1)
//   17   RtSetCaret                (W, line, column, redraw) -> FALSE past the last line
//   18   RtGetCaret                (W, &line, &column)
//   20   RtIndent                  (W, direction, 1): 1 indent, 0 outdent, by 720 twips
//   24   RtSearchRestart           (W, 0): nothing to do between searches
//   28   RtCreateEditorWindow      (const RtCreateBlock*) -> stand-alone window, null on failure
//   30   RtGetBuffer               (W, &length) -> the document buffer, owned by the caller: the
//                                  bytes loaded while unchanged, else our RTF (docs/report-format.md)
//   31   RtSetBuffer               (W, buffer, length, name, 1): replaces the document (RTF or text)
//   32   RtGetInfo                 (W, RtInfo*)
//   33   RtRegisterClass           (): registers "Ter32Class"
//   40   RtPrint                   (W, 0): every page to the selected printer (ordinal 92): a port
//                                  naming a ".pdf" file receives them as PDF, else the device
//                                  (the default printer when none) with the selected settings
//   47   RtSetModified             (W, flag)
//   48   RtSetSaveFormat           (W, format): 1 text, 3 RTF, 4 default (RTF)
//   51   RtCommandDisabled         (W, command) -> 0 when available
//   52   RtCommandChecked          (W, command) -> 8 when checked
//   53   RtPosOfLine               (W, line, column) -> text position
//   54   RtLineOfPos               (W, position, &line, &column)
//   55   RtSetEditMode             (W, mode)
//   64   RtSearch                  (W, text, replacement, flags, start, &position, 0) -> found;
//                                  a search selects the match and gives its start, a replace
//                                  (flags 5) gives the end the match had
//   67   RtSetMargins              (W, left, right, top, bottom, flag): twips
//   68   RtPrintPage               (W, cairo_t*, drawing rectangle, page, 0)
//   87   RtSetCallback             (W, RtCallback)
//   92   RtSelectPrinter           (W, device, driver, port, device mode)
//   97   RtRepaint                 (W, 0)
//   98   RtSetView                 (W, view)
//   99   RtGetView                 (W) -> view
//   105  RtSetPrinting             (W, flag)
//   109  RtGetSelectionFont        (W) -> font id
//   118  RtTabDialog               (W, 0, -1, 0, 1) -> FALSE: no dialog of its own
//   120  RtSetOrientation          (W, orientation, 1): 1 portrait, 2 landscape
//   121  RtGetPageOrientation      (W, page) -> 1 or 2
//   135  RtSetFlags                (W, value, mask) -> flags; mask 2 metric units
//   164  RtGetSelectedText         (W, &size) -> the editor's copy of the selected text
//   165  RtPointOfLine             (W, 0, line, column, &x, &y): client point
//   173  RtSetFaceCharset          (W, character set)
//   245  RtGetMargins              (W, -2, &left, &right, &top, &bottom, 0, 0)
//   337  RtFileName                (W, mode, name): 0 sets, 1 copies (260 bytes)
//   356  RtIsModified              (W)
//   400  RtGetSelection            (W, &line1, &col1, &line2, &col2) -> FALSE without a selection
//   409  RtBeforeDateRecorded      (W): nothing to do
//   410  RtShowRuler               (W, flag)
//   411  RtIsRulerShown            (W)
//   412  RtPasteFormat             (W, format, aspect, picture) -> pasted
//   413  RtClipboardFormat         (W) -> "Rich Text Format"
//   414  RtGetFontInfo             (W, font id, face (32 bytes), &twips, 0, &charset, dc, 0, 0, 1)
//   415  RtGetSaveFormat           (W)
//   416  RtContextMenu             (W, point, 0) -> 0: no menu of its own
//   417  RtInsertDateField         (W, 8, picture)
//
// Editor commands arrive as WM_COMMAND (low word the command, lParam 0):
//   606 delete the selection   613 caret to the end   625 select all
//   627 insert the file named with 337   628 cut   629 copy   630 paste
//   631 paste special (availability)   638 undo   639 redo
//   640 save to the file named with 337   641 save as (the same name)
//   643, 717 print and preview (availability)   648 bold   649 underline
//   650 italic   656 left   657 centre   658 right   663 justify   680 ruler
//   770 date insertion (availability). 693 (objects), 729 (bullets) and 748
//   (numbering) are never available.
//
// The window sends its parent WM_COMMAND with the change notification 0x0300
// (high word) and its control id (low word) after every change of the text.
// Keys: characters, Backspace, Delete, Return, Tab, the arrows, Home and End
// (Shift extends the selection), Ctrl+A/C/V/X/Z/Y. The mouse places the caret
// and drags a selection. WM_VSCROLL and WM_MOUSEWHEEL scroll; editing and
// moving the caret scroll it into view.
//
// The window paints its pages on WM_PAINT; RtPaint draws the same onto any
// cairo context at 96 dots per inch.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/core/windef.h"
#include "platform/core/wingdi.h"

namespace richtext {
class Editor;
}

// The stand-alone window's creation block. The block carries a window
// handle, so it is a record with named fields rather than fixed offsets.
struct RtCreateBlock {
  char fileName[263] = {};
  HWND parent = nullptr;
  DWORD style = 0;
  char fontName[28] = "Times New Roman";
  int fontSize = 10;  // points
};

// What ordinal 32 fills. The system reads these fields only; the device
// context is pointer-sized here.
struct RtInfo {
  BOOL hasSelection = 0;
  int selStartColumn = 0;
  LONG selStartLine = 0;
  HDC dc = nullptr;
  LONG lineCount = 0;
  int currentPage = 1;  // 1-based
  WORD pageCount = 1;
};

// The notification callback (request 2726 carries a message block: caption
// at 4, text at 306).
using RtCallback = LRESULT (*)(HWND, int request, LPARAM argument, void* block);
constexpr int kRtMessageRequest = 2726;
constexpr UINT kRtChangeNotify = 0x0300;

extern const char kRtWindowClass[];  // "Ter32Class"

BOOL RtInsertTextAt(HWND w, const char* text, long length, long line, int column, BOOL repaint);
BOOL RtSetTextColor(HWND w, COLORREF color, BOOL repaint);
BOOL RtSetFontFace(HWND w, const char* face, int wholeText);
BOOL RtSetFontSize(HWND w, int size, BOOL repaint);
BOOL RtInsertText(HWND w, const char* text, BOOL repaint);
BOOL RtSelectRange(HWND w, long line1, int col1, long line2, int col2, BOOL repaint);
BOOL RtSetCaret(HWND w, long line, int column, BOOL redraw);
BOOL RtGetCaret(HWND w, long* line, int* column);
BOOL RtIndent(HWND w, int direction, BOOL repaint);
BOOL RtSearchRestart(HWND w, int unused);
HWND RtCreateEditorWindow(const RtCreateBlock* block);
std::string RtGetBuffer(HWND w, long* length);
BOOL RtSetBuffer(HWND w, std::string buffer, long length, const char* name, BOOL repaint);
BOOL RtGetInfo(HWND w, RtInfo* info);
BOOL RtRegisterClass();
BOOL RtPrint(HWND w, int unused);
// Pages firstPage..lastPage (1-based, clipped to the document) into a
// printer's device context between StartDocA and EndDoc, each between
// StartPage and EndPage, at the context's resolution. FALSE when no page is
// in the range or the context fails.
BOOL RtPrintToDc(HWND w, HDC dc, int firstPage, int lastPage);
// Writes the document's paper (width and length in tenths of a millimetre)
// and orientation into printer settings; the other fields stay.
BOOL RtFillDeviceMode(HWND w, DEVMODEA* mode);
BOOL RtSetModified(HWND w, BOOL modified);
BOOL RtSetSaveFormat(HWND w, int format);
int RtCommandDisabled(HWND w, int command);
int RtCommandChecked(HWND w, int command);
long RtPosOfLine(HWND w, long line, int column);
BOOL RtLineOfPos(HWND w, long position, long* line, int* column);
BOOL RtSetEditMode(HWND w, int mode);
BOOL RtSearch(HWND w, const char* text, const char* replacement, UINT flags, long start, long* position, int unused);
BOOL RtSetMargins(HWND w, int left, int right, int top, int bottom, BOOL fromPageSetup);
BOOL RtPrintPage(HWND w, cairo_t* cr, const RECT* rect, int page, int unused);
BOOL RtSetCallback(HWND w, RtCallback callback);
BOOL RtSelectPrinter(HWND w, const char* device, const char* driver, const char* port, const void* deviceMode);
BOOL RtRepaint(HWND w, int unused);
BOOL RtSetView(HWND w, void* view);
void* RtGetView(HWND w);
BOOL RtSetPrinting(HWND w, BOOL printing);
int RtGetSelectionFont(HWND w);
BOOL RtTabDialog(HWND w, int a, int b, int c, int d);
BOOL RtSetOrientation(HWND w, int orientation, BOOL repaint);
int RtGetPageOrientation(HWND w, int page);
UINT RtSetFlags(HWND w, UINT value, UINT mask);
const char* RtGetSelectedText(HWND w, long* size);
BOOL RtPointOfLine(HWND w, int unused, long line, int column, int* x, int* y);
BOOL RtSetFaceCharset(HWND w, int charset);
BOOL RtGetMargins(HWND w, int which, int* left, int* right, int* top, int* bottom, int a, int b);
BOOL RtFileName(HWND w, int mode, char* name);
BOOL RtIsModified(HWND w);
// Writes the document in a format (as RtSetSaveFormat takes it) to a file,
// leaving the window's file name, save format and modified state as they
// are. FALSE, without a message, when the file cannot be written (errno
// tells why; the file that was there stays as it was).
BOOL RtSaveCopy(HWND w, const char* path, int format);
BOOL RtGetSelection(HWND w, long* line1, int* col1, long* line2, int* col2);
BOOL RtBeforeDateRecorded(HWND w);
BOOL RtShowRuler(HWND w, BOOL show);
BOOL RtIsRulerShown(HWND w);
BOOL RtPasteFormat(HWND w, UINT format, int aspect, HANDLE picture);
UINT RtClipboardFormat(HWND w);
BOOL RtGetFontInfo(HWND w, int fontId, char* face, int* twips, int a, int* charset, HDC dc, int b, int c, int d);
int RtGetSaveFormat(HWND w);
BOOL RtContextMenu(HWND w, LPARAM point, int unused);
BOOL RtInsertDateField(HWND w, int kind, const char* picture);

// Painting: the pages stacked top to bottom at 96 dots per inch, the ruler
// above them when shown, the caret, scrolled by the window's offset.
void RtPaint(HWND w, cairo_t* cr);
void RtScrollTo(HWND w, int y);
// The engine's editor of a window (null for another window).
richtext::Editor* RtEditorOf(HWND w);

// Find and replace over the editor's text as the report window's find sheet
// uses them. direction: 0 all (becomes 2 after a hit), 1 up, 2 down; scope:
// 0 all, 1 selected. The confirm function answers IDYES, IDNO or IDCANCEL for
// each match; without one every match is replaced.
BOOL RtFindText(HWND w, const char* text, BOOL matchCase, int* direction);
BOOL RtReplaceText(HWND w, const char* text, const char* replacement, BOOL matchCase, int scope,
                   int (*confirm)(void* context), void* context);
