// What the transform dialog needs of the evaluator beyond its ordinals.
#pragma once

#include "engines/eval/evalf.h"

namespace vennora::eval {

// The context's angle units (90, 314 or 100); 0 when there is no such context.
LONG ContextAngleUnits(EVALCTX ctx);
// Runs the context's text on the grid window's worksheet as ordinal 72 does,
// showing its errors over `owner`.
LONG RunOnGridWindow(EVALCTX ctx, HWND grid, HWND owner);
// Tells the context's window to notify (else `owner`) that the dialog ran the
// transform (EVALN_DIALOG_RUN).
void NotifyDialogRun(EVALCTX ctx, HWND owner);

}  // namespace vennora::eval
