/*
 * Turns what was done on a graph page into script statements for the recorder. A drawn object is
 * read back from the page engine, its points go into an array variable, and an Add call on the
 * page's ChildObjects then names that array. Lines and texts are also held in an object variable,
 * because a further statement works on them. The menu commands need no reading back and go out as
 * short statements on the page or its current item.
 */
#include "graph/KPageRecording.h"

#include <string>

#include "graph/GraphStrings.h"
#include "platform/core/winuser.h"
#include "recorder/CRecorder.h"
#include "recorder/RecorderKeywords.h"

namespace {

// Dim Points() the first time in a recording, then Redim and the values.
std::string RecordPoints(CRecorder& r, const LONG* values, LONG count) {
  // The same variable serves each drawn object, so the values have to be written just before the
  // Add that reads them.
  std::string points = GraphString(kStrPointsVariable);
  r.DeclareArray(points, count, 0);
  for (LONG i = 0; i < count; ++i) r.RecordArrayElementInt(points, i, values[i]);
  return points;
}

// The arguments go in as they are, so a caller with a text has to quote it first.
std::string AddCall(std::string_view args) {
  return CRecorder::FormatMember(kwActiveGraphPageChildObjects, kwAdd) + "(" + std::string(args) + ")";
}

}  // namespace

void RecordDrawnObject(CRecorder* recorder, PAGEHANDLE object, LONG tool) {
  if (!recorder || !recorder->IsRecordingActive()) return;
  CRecorder& r = *recorder;
  switch (PageGetObjectKind(object)) {
    case PAGE_KIND_SOLID: {
      RECT box{};
      // The box is read before the first statement goes out, so a failed read leaves no
      // half-recorded object behind.
      if (PageGetObjectAttribute(object, 11, reinterpret_cast<PAGEVALUE>(&box)) != PAGE_OK) return;
      const LONG values[4] = {box.left, box.top, box.right, box.bottom};
      std::string points = RecordPoints(r, values, 4);
      // A value of 1 is recorded as a rectangle, anything else as an ellipse.
      bool rect = PageGetObjectAttribute(object, 3, 0) == 1;
      r.RecordStatement(AddCall("GPT_SOLID, " + points + (rect ? ", VOA_EXT_RECT" : ", VOA_EXT_ELLIPSE")));
      break;
    }
    case PAGE_KIND_LINE: {
      LONG from[2] = {}, to[2] = {};
      if (PageGetObjectAttribute(object, 1547, reinterpret_cast<PAGEVALUE>(from)) != PAGE_OK ||
          PageGetObjectAttribute(object, 1548, reinterpret_cast<PAGEVALUE>(to)) != PAGE_OK)
        return;
      const LONG values[4] = {from[0], from[1], to[0], to[1]};
      std::string points = RecordPoints(r, values, 4);
      std::string line = GraphString(kStrLineObjectVariable);
      r.DeclareObject(line);
      // Held in a variable, since the end type in the next statement needs the line it belongs to.
      r.RecordSetObject(line, AddCall("GPT_LINE, " + points));
      r.RecordMethodWithArgInt(line, kwSetAttribute, "VEA_END2TYPE", PageGetObjectAttribute(object, 1544, 0));
      break;
    }
    case PAGE_KIND_TEXT: {
      if (tool != 1 && tool != 5) return;
      // Where the text stands: its top-left corner moved by its offset (the
      // point Add places a text at), and its words as typed.
      RECT box{};
      LONG offset[2] = {};
      if (PageGetObjectAttribute(object, 11, reinterpret_cast<PAGEVALUE>(&box)) != PAGE_OK ||
          PageGetObjectAttribute(object, 1299, reinterpret_cast<PAGEVALUE>(offset)) != PAGE_OK)
        return;
      // A box at left 1000 with an offset of 50 across is recorded at 1050.
      const LONG at[2] = {box.left + offset[0], box.top + offset[1]};
      // Filled with zeros, so the words are an empty text if the read writes nothing.
      char words[PAGE_TEXT_CHARS] = {};
      PageGetTextAttribute(object, 1280, words, sizeof words);
      std::string points = RecordPoints(r, at, 2);
      // The new text is selected, as the drawn one is, so that what its
      // Text Properties record afterwards falls on it when played back.
      std::string text = "TextObject";
      r.DeclareObject(text);
      r.RecordSetObject(text, AddCall("GPT_TEXT, " + CRecorder::QuoteText(words) + ", " + points));
      r.RecordMember(text, kwSelectObject);
      break;
    }
    default: break;
  }
}

void RecordCurrentItemMember(CRecorder* recorder, const char* member) {
  if (recorder) recorder->RecordMember(kwActiveCurrentItem, member);
}

void RecordPageAction(CRecorder* recorder, const char* constant) {
  if (recorder) recorder->RecordMethodWithArgInt(kwActiveGraphPage, kwSetAttribute, constant, 0);
}

void RecordSelection(CRecorder* recorder, bool extend, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (recorder) recorder->RecordMethodBoolFourInts(kwActivePageItem, kwSelect, extend, x1, y1, x2, y2);
}

void RecordPasteFormat(CRecorder* recorder, UINT format) {
  if (!recorder) return;
  char name[256] = {};
  // Predefined formats such as CF_TEXT have no registered name: the call gives 0 and the format
  // goes out as its number.
  if (::GetClipboardFormatNameA(format, name, sizeof name) > 0)
    recorder->RecordMethod(kwActiveCurrentItem, kwPaste, name, true);
  else
    recorder->RecordMethodInt(kwActiveCurrentItem, kwPaste, static_cast<LONG>(format));
}

void RecordSelectGraph(CRecorder* recorder, int index) {
  if (!recorder || !recorder->IsRecordingActive()) return;
  // The order matters at playback: this makes the graph current, and the statement after it
  // fetches whichever graph is current.
  recorder->RecordMethodWithArgInt(kwActiveGraphPage, kwSetAttribute, kwVpaNthGraph, index);
  std::string graph = "SelectedGraph";
  recorder->DeclareObject(graph);
  recorder->RecordSetObject(graph, CRecorder::FormatMethodCall(kwActiveGraphPage, kwCurrentPageObject, kwGptGraph, false));
  recorder->RecordMember(graph, kwSelectObject);
}

void RecordDeletePlot(CRecorder* recorder, int index) {
  if (!recorder || !recorder->IsRecordingActive()) return;
  std::string graph = "CurrentGraph";
  recorder->DeclareObject(graph);
  recorder->RecordSetObject(graph, CRecorder::FormatMethodCall(kwActiveGraphPage, kwCurrentPageObject, kwGptGraph, false));
  // The index counts among the plots of the graph that is current when the recording is played.
  recorder->RecordMethodInt(graph + std::string(kwDotPlots), kwRemove, index);
}

void RecordLayoutApplied(CRecorder* recorder, const std::string& layoutName, const std::string& notebookPath) {
  if (recorder)
    recorder->RecordMethodWithTwoArgs(kwActivePageItem, kwApplyLayoutTemplate, layoutName, true, notebookPath, true);
}
