// Statements a recording gets for objects drawn on a page with its tools.
#pragma once

#include "engines/page/page.h"

class CRecorder;

// The object the page window announced as drawn (a line, a box or ellipse,
// or a text placed with the select or text tool `tool`): the statements that
// add the same object through the page's ChildObjects. Nothing without a
// recorder, while it is paused, or for other kinds.
void RecordDrawnObject(CRecorder* recorder, PAGEHANDLE object, LONG tool);
