// The transform evaluator engine: transform contexts, named variables, and
// running transforms on worksheets.
//
// The expression core (compile once, bind names to scalars and columns,
// evaluate over rows, exact derivatives) is in engines/eval/expression.h; the
// functions here are the engine's call interface over it. The language itself
// is described for users in docs/transform-language.md.
//
// The program calls the engine by ordinal; each ordinal is answered by one
// named function:
//
//   ordinal  function                     arguments -> result
//   3        EvalClearCurrentContext      () -> status; empties the current context
//   7        EvalGetVariable              name, double out -> status
//   9        EvalShowErrorPlace           owner, 0, 0 -> nonzero when it showed the
//                                         last error with its line and column
//   18       EvalTransformDialog          ctx, owner, grid, value, 0 -> IDOK / IDCANCEL
//   19       EvalInitialize               instance -> nonzero when ready
//   20       EvalRelease                  instance
//   32       EvalSetVariable              name, value -> status
//   33       EvalShowStatus               status, owner, 0 -> shows the text of a status
//   42       EvalReleaseCurrentContext    () ; before an expression's context goes
//   45       EvalClearError               () ; forgets the last error
//   47       EvalSetCurrentContext        0, ctx -> status
//   49       EvalCompileAndRun            text -> status, in the current context
//   51       EvalEndErrorReport           () ; ends the report of a failed 49
//   61       EvalCreateContext            ctx out, instance, window to notify, 1 -> status
//   62       EvalDestroyContext           ctx, 0 -> status
//   64       EvalLoadFile                 ctx, path -> status
//   65       EvalSaveFile                 ctx, 0, 0, 0 -> status
//   67       EvalSetAngleUnits            ctx, units 90 / 314 / 100 -> status
//   68 / 69  EvalSetFileName / EvalGetFileName   ctx, text / ctx, buffer, size
//   70 / 71  EvalSetText / EvalGetText           ctx, text / ctx, buffer, size
//   72       EvalRunOnWorksheet           ctx, data handle, grid window -> status
//   75       EvalIsSaved                  ctx -> nonzero when nothing is unsaved
//
// Get with no buffer and size 0 answers the size to allocate (terminator
// included); with a buffer it copies at most size - 1 characters and a
// terminator and answers the characters copied.
//
// Errors: a failed 72 shows its message (line, column and text) through the
// UI driver at once. After a failed 49 the caller runs 9, then 33 when 9
// answered 0, then 45 and 51. Either way the status goes back unchanged.
//
// Variables: 32 and 7 act on the current context, or on the process-wide
// variables when no context is current; a context reads names it does not
// hold from the process-wide ones. A top-level assignment run through 49
// defines the name by its expression: reading it evaluates that expression
// at the values last assigned. The curve-fit engine publishes its fitted
// parameters with EvalSetGlobalVariable, so that they read by name in every
// context: a parameter published after a context's own value (or
// definition) of the same name is what the name reads there, until the
// context assigns the name again.
//
// Notification: the registered message "EVALW_Notification" goes to the
// context's window to notify: wParam 1 after a successful run of 72,
// wParam 2 after a transform run from the dialog (18); lParam is the context.
// During a long run (72, EvalRunOnData) about every 100 ms, between
// statements and loop passes, the run lets up to 100 pending messages
// through and then sends wParam 3 with lParam the context; a nonzero
// answer, or EvalRequestStop meanwhile, stops the run with EVAL_E_STOPPED
// and leaves the worksheet unchanged. A stopped run shows no message. While
// a context runs, another run of it, 49 and 3 on it are refused (EVAL_E_RUN)
// and destroying it (62) stops the run and takes effect when it ends.
#pragma once

#include <string>

#include "engines/eval/expression.h"
#include "platform/core/windef.h"

using EVALCTX = DWORD;  // 0 is no context

// Status codes (0 is success).
constexpr LONG EVAL_OK = 0;
constexpr LONG EVAL_E_NOCONTEXT = 1;      // no such context, or none current
constexpr LONG EVAL_E_NOTREADY = 2;       // the engine was not initialised
constexpr LONG EVAL_E_COMPILE = 3;        // the text does not compile
constexpr LONG EVAL_E_RUN = 4;            // the text failed while running
constexpr LONG EVAL_E_NOWORKSHEET = 5;    // no worksheet to run on
constexpr LONG EVAL_E_FILE = 6;           // a transform file could not be read or written
constexpr LONG EVAL_E_BADARG = 7;         // a null or invalid argument
constexpr LONG EVAL_E_NOVARIABLE = 8;     // no variable of that name
constexpr LONG EVAL_E_NOFILENAME = 9;     // saving without a file name
constexpr LONG EVAL_E_BADFILE = 10;       // not a transform file
constexpr LONG EVAL_E_STOPPED = 11;       // the run was stopped on request; nothing changed

// The grid message that asks a grid window for its data handle.
constexpr UINT EVAL_GRID_MESSAGE = 0xD00;
constexpr WPARAM EVAL_GRID_GETDATA = 120;

// The name of the registered notification message.
inline constexpr const char* kEvalNotificationMessage = "EVALW_Notification";
constexpr WPARAM EVALN_RUN = 1;
constexpr WPARAM EVALN_DIALOG_RUN = 2;
constexpr WPARAM EVALN_PROGRESS = 3;

enum EvalOrdinal : int {
  EVALORD_CLEARCURRENTCONTEXT = 3,
  EVALORD_GETVARIABLE = 7,
  EVALORD_SHOWERRORPLACE = 9,
  EVALORD_TRANSFORMDIALOG = 18,
  EVALORD_INITIALIZE = 19,
  EVALORD_RELEASE = 20,
  EVALORD_SETVARIABLE = 32,
  EVALORD_SHOWSTATUS = 33,
  EVALORD_RELEASECURRENTCONTEXT = 42,
  EVALORD_CLEARERROR = 45,
  EVALORD_SETCURRENTCONTEXT = 47,
  EVALORD_COMPILEANDRUN = 49,
  EVALORD_ENDERRORREPORT = 51,
  EVALORD_CREATECONTEXT = 61,
  EVALORD_DESTROYCONTEXT = 62,
  EVALORD_LOADFILE = 64,
  EVALORD_SAVEFILE = 65,
  EVALORD_SETANGLEUNITS = 67,
  EVALORD_SETFILENAME = 68,
  EVALORD_GETFILENAME = 69,
  EVALORD_SETTEXT = 70,
  EVALORD_GETTEXT = 71,
  EVALORD_RUNONWORKSHEET = 72,
  EVALORD_ISSAVED = 75,
};

// The name of the function that answers an ordinal, or null.
const char* EvalOrdinalName(int ordinal);

// --- ordinals ---------------------------------------------------------------

LONG EvalClearCurrentContext();
LONG EvalGetVariable(LPCSTR name, double* value);
BOOL EvalShowErrorPlace(HWND owner, LONG reserved1, LONG reserved2);
LONG EvalTransformDialog(EVALCTX ctx, HWND owner, HWND grid, LONG value, LONG reserved);
BOOL EvalInitialize(HINSTANCE instance);
void EvalRelease(HINSTANCE instance);
LONG EvalSetVariable(LPCSTR name, double value);
LONG EvalShowStatus(LONG status, HWND owner, LONG reserved);
void EvalReleaseCurrentContext();
void EvalClearError();
LONG EvalSetCurrentContext(LONG reserved, EVALCTX ctx);
LONG EvalCompileAndRun(LPCSTR text);
void EvalEndErrorReport();
LONG EvalCreateContext(EVALCTX* ctx, HINSTANCE instance, HWND notify, LONG flags);
LONG EvalDestroyContext(EVALCTX ctx, LONG reserved);
LONG EvalLoadFile(EVALCTX ctx, LPCSTR path);
LONG EvalSaveFile(EVALCTX ctx, LONG reserved1, LONG reserved2, LONG reserved3);
LONG EvalSetAngleUnits(EVALCTX ctx, LONG units);
LONG EvalSetFileName(EVALCTX ctx, LPCSTR name);
LONG EvalGetFileName(EVALCTX ctx, LPSTR buffer, LONG size);
LONG EvalSetText(EVALCTX ctx, LPCSTR text);
LONG EvalGetText(EVALCTX ctx, LPSTR buffer, LONG size);
// Runs the context's text on a worksheet: the grid window's worksheet when
// `grid` is a window (asked with EVAL_GRID_MESSAGE / EVAL_GRID_GETDATA),
// else the worksheet of the data handle. The worksheet changes only when the
// whole run succeeds.
LONG EvalRunOnWorksheet(EVALCTX ctx, DWORD data, HWND grid);
BOOL EvalIsSaved(EVALCTX ctx);

// --- without ordinal --------------------------------------------------------

// Runs the context's text on any worksheet (the program's data tables).
LONG EvalRunOnData(EVALCTX ctx, vennora::eval::DataSource& data);
// Asks a running transform of the context to stop at its next pass.
LONG EvalRequestStop(EVALCTX ctx);
// The process-wide variables that every context reads through; the curve-fit
// engine publishes its fitted parameters here.
LONG EvalSetGlobalVariable(LPCSTR name, double value);
LONG EvalGetGlobalVariable(LPCSTR name, double* value);
// The last error of the engine: its text ("" when none), line and column.
std::string EvalGetLastError(int* line = nullptr, int* column = nullptr);
// The syntax that texts are read with: the locale's list and decimal
// separators as they are at the call.
vennora::eval::Syntax EvalCurrentSyntax();
// The number of live contexts (for tests and leak checks).
size_t EvalContextCount();
