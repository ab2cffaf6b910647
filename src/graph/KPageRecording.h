// Statements a recording gets for objects drawn on a page with its tools.
#pragma once

#include <string>

#include "engines/page/page.h"

class CRecorder;

// The object the page window announced as drawn (a line, a box or ellipse,
// or a text placed with the select or text tool `tool`): the statements that
// add the same object through the page's ChildObjects. Nothing without a
// recorder, while it is paused, or for other kinds.
void RecordDrawnObject(CRecorder* recorder, PAGEHANDLE object, LONG tool);

// The page commands' statements ("ActiveDocument.CurrentItem.<member>":
// Copy, Clear, Paste, SelectAll).
void RecordCurrentItemMember(CRecorder* recorder, const char* member);
// "...GraphPages(0).SetAttribute(<constant>, 0)": VPA_GROUP, VPA_UNGROUP,
// VPA_BRINGTOFRONT, VPA_SENDTOBACK.
void RecordPageAction(CRecorder* recorder, const char* constant);
// A selection by a click (the point twice) or by a rectangle, in page units.
void RecordSelection(CRecorder* recorder, bool extend, LONG x1, LONG y1, LONG x2, LONG y2);
// A paste in a chosen clipboard format: its registered name quoted, or its
// number for a format without one.
void RecordPasteFormat(CRecorder* recorder, UINT format);
// Select Graph and Delete Plot of the Graph menu (zero-based indexes).
void RecordSelectGraph(CRecorder* recorder, int index);
void RecordDeletePlot(CRecorder* recorder, int index);
// A graph layout applied from a layout notebook.
void RecordLayoutApplied(CRecorder* recorder, const std::string& layoutName, const std::string& notebookPath);
