/*
 * Gives one plot of a graph a new axis by setting and reading attributes of the page engine.
 * AddAxisToGraph has the engine make the axis, deletes those left unused, then sets the edges,
 * offset, title and text look, hides axes in the same place and records the call. Several
 * attributes select what later ones act on, such as the plot's dimension, the current axis and the
 * part of an axis, so the order of the calls matters. Questions about all axes go through
 * WalkAxes, whose callbacks fill a small record.
 */
#include "wizards/columns/KAddAxis.h"

#include <algorithm>
#include <string>

#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "graph/KGraphObject.h"
#include "recorder/CRecorder.h"
#include "wizards/columns/ColumnStrings.h"

namespace {

// Option words: the mask with 1 sets its bits, with 2 clears them.
constexpr LONG FlagOn(LONG mask) { return mask | 1; }
// Both helpers need a mask whose two lowest bits are free: 0x10450 switched on becomes 0x10451,
// and 0x10454 switched off becomes 0x10456.
constexpr LONG FlagOff(LONG mask) { return mask | 2; }
constexpr LONG kAxisShown = 0x10450;   // what a new axis shows at its edge
// It differs from kAxisShown only in the bit 0x4, which is cleared when an edge is hidden but not
// set when one is shown.
constexpr LONG kAxisHidden = 0x10454;  // what goes from the other edge (and from hidden axes)

constexpr LONG kClientData = 29;
constexpr LONG kParent = 41;
constexpr LONG kUpdate = 158;
constexpr LONG kGraphType = 513;
constexpr LONG kWalkAxes = 525;
constexpr LONG kDeleteCurrentAxis = 527;
constexpr LONG kPlotByIndex = 583;
constexpr LONG kCurrentAxis = 588;
constexpr LONG kPlotIndex = 590;
constexpr LONG kPlotDimension = 776;
constexpr LONG kPlotAxis = 777;
constexpr LONG kNewAxisOfScale = 839;
constexpr LONG kAxisTitle = 1024;
constexpr LONG kScaleType = 1025;
constexpr LONG kAxisDimension = 1026;
constexpr LONG kAxisOptions = 1027;
constexpr LONG kAxisSide = 1034;
constexpr LONG kOwnEdge = 1040;
constexpr LONG kOppositeEdge = 1041;
constexpr LONG kOwnOffset = 1048;
constexpr LONG kOppositeOffset = 1049;
constexpr LONG kTitleText = 1057;
constexpr LONG kTickLength = 1070;
constexpr LONG kInUse = 1105;
constexpr LONG kTickLabelText = 1107;
constexpr LONG kMinorLabelText = 1124;
constexpr LONG kTextColor = 1286;
constexpr LONG kTitleFont = 1296;
constexpr LONG kTitleSize = 1297;
constexpr COLORREF kFollowObject = 0xFFFF0000;

LONG Get(PAGEHANDLE object, LONG id, PAGEVALUE in = 0) {
  return static_cast<LONG>(PageGetObjectAttribute(object, id, in));
}

// Walks the graph's axes with a record as the graph's client data, which is
// put back afterwards.
template <typename Record>
void WalkAxes(PAGEHANDLE graph, Record* record, PageWalkProc proc) {
  // The callbacks are lambdas without captures, so that they can be passed as plain function
  // pointers, and this slot is their way to the caller's record. The type a callback casts to must
  // match the record passed in.
  const PAGEVALUE saved = PageGetObjectAttribute(graph, kClientData, 0);
  PageSetObjectAttribute(graph, kClientData, reinterpret_cast<PAGEVALUE>(record));
  PageSetGraphAttribute(graph, kWalkAxes, reinterpret_cast<PAGEVALUE>(proc));
  PageSetObjectAttribute(graph, kClientData, saved);
}

struct AxisCount {
  LONG dimension;
  LONG count;
};

struct AxisList {
  std::vector<PAGEHANDLE> axes;
};

// The fields start at 0 and hold signed extremes: the minimums can only fall below 0 and the
// maximums only rise above it.
struct OffsetRecord {
  LONG xMax, xMin, yMin, yMax;
};

// Whether an axis lies at the edge at the given position: the offset it
// keeps from that edge while its option word lets the offset apply, else 0.
LONG EdgePosition(PAGEHANDLE axis, LONG edge) {
  const LONG options = Get(axis, kAxisOptions);
  if (edge == kOwnEdge) return (options & 0x100) ? Get(axis, kOwnOffset) : 0;
  return (options & 0x200) ? Get(axis, kOppositeOffset) : 0;
}

// Asked at most once per hiding pass: axes that show neither their line nor
// anything of 0x10CF0 at the edge go without asking.
struct HideQuestion {
  int answer = -1;  // -1 not asked yet
  bool Agrees(LONG edgeWord) {
    // Either test is enough to agree without asking: 0x10450 lacks the bit 0x4 and passes
    // silently, while 0x10454 has it along with bits of 0x10CF0 and brings up the question. The
    // answer then holds for the rest of the pass.
    if (!(edgeWord & 4) || !(edgeWord & 0x10CF0)) return true;
    if (answer < 0)
      answer = ShowColumnMessage(nullptr, MB_YESNO | MB_ICONQUESTION, IDS_AXIS_HIDE_QUESTION) == IDYES
                   ? 1
                   : 0;
    return answer == 1;
  }
};

void SetTextLook(PAGEHANDLE text, const char* font, LONG size) {
  if (!text) return;
  PageSetObjectAttribute(text, kTextColor, static_cast<LONG>(kFollowObject));
  PageSetObjectAttribute(text, kTitleFont, reinterpret_cast<PAGEVALUE>(font));
  PageSetObjectAttribute(text, kTitleSize, size);
}

// Handles mean nothing when the macro is played later, so the plot is written as its index in the
// graph. The statement that selects the plot must come before the one that adds the axis, which
// names no plot itself.
void RecordAddAxis(PAGEHANDLE graph, PAGEHANDLE plot, LONG scale, LONG dimension, int side) {
  CRecorder* recorder = GetActiveRecorder();
  if (!recorder || !recorder->IsRecordingActive()) return;
  std::string variable = "CurrentGraph";
  recorder->DeclareObject(variable);
  recorder->RecordSetObject(variable, CRecorder::FormatMethodCall(kwActiveGraphPage, kwCurrentPageObject, kwGptGraph,
                                                                  false));
  recorder->RecordMethodWithInts(variable, kwSetAttribute, kPlotByIndex, Get(graph, kPlotIndex, plot));
  recorder->RecordMethodThreeInts(kwActivePageItem, kwAddWizardAxis, scale, dimension, side);
}

}  // namespace

UINT AxisSideNameId(int side) {
  // The ids do not follow the order of the sides, hence the table: side 0 (right) is 40264 and
  // side 2 (top) is 40258.
  static const UINT ids[8] = {40264, 40265, 40258, 40259, 40262, 40263, 40260, 40261};
  return side >= 0 && side < 8 ? ids[side] : 0;
}

bool IsYAxisSide(int side) { return side == 0 || side == 1 || side == 4 || side == 5; }

BOOL CanAddAxisToGraph(PAGEHANDLE graph) {
  // Plot indexes start at 0, so a plot at index 1 means there are at least two.
  return graph && Get(graph, kGraphType) == 1 && PageGetObjectAttribute(graph, kPlotByIndex, 1) != 0;
}

// Own offsets run negative and opposite ones positive, so the farthest axis is the larger of -min
// and max, whichever edge it is on. Y axes at -300 and 500 give 500 + 200 = 700; with no offset
// axis the result is 200.
LONG GetOffsetForNewAxis(PAGEHANDLE graph, int side) {
  OffsetRecord r{0, 0, 0, 0};
  WalkAxes(graph, &r, [](PAGEHANDLE axis, LONG, PAGEVALUE client) -> LONG {
    auto* r = reinterpret_cast<OffsetRecord*>(client);
    const LONG options = Get(axis, kAxisOptions);
    const bool y = Get(axis, kAxisDimension) == 2;
    if (options & 0x100) {
      LONG& low = y ? r->yMin : r->xMin;
      low = std::min(low, Get(axis, kOwnOffset));
    }
    if (options & 0x200) {
      LONG& high = y ? r->yMax : r->xMax;
      high = std::max(high, Get(axis, kOppositeOffset));
    }
    return 0;
  });
  switch (side) {
    case kAxisSideRightOffset:
    case kAxisSideLeftOffset: return std::max(-r.yMin, r.yMax) + 200;
    case kAxisSideTopOffset:
    case kAxisSideBottomOffset: return std::max(-r.xMin, r.xMax) + 200;
    default: return 0;
  }
}

void HideAxesAtNewAxisPosition(PAGEHANDLE graph, PAGEHANDLE newAxis, int side) {
  // The null test matters: AddAxisToGraph calls this even when the engine gave it no axis.
  if (side < 0 || side > 7 || !newAxis) return;
  const LONG dimension = IsYAxisSide(side) ? 2 : 1;
  // The same split as in AddAxisToGraph, so the edge compared is the one where the new axis is
  // shown.
  const LONG edge = side <= 3 ? kOppositeEdge : kOwnEdge;
  const LONG position = EdgePosition(newAxis, edge);
  // The handles are gathered first and the axes changed afterwards, so that neither the question
  // box nor the changes happen in the middle of the engine's walk.
  AxisList list;
  WalkAxes(graph, &list, [](PAGEHANDLE axis, LONG, PAGEVALUE client) -> LONG {
    reinterpret_cast<AxisList*>(client)->axes.push_back(axis);
    return 0;
  });
  HideQuestion question;
  for (PAGEHANDLE axis : list.axes) {
    if (axis == newAxis || Get(axis, kAxisDimension) != dimension || EdgePosition(axis, edge) != position) continue;
    if (question.Agrees(Get(axis, edge))) PageSetAxisAttribute(axis, edge, FlagOff(kAxisHidden));
  }
}

// The plot object is attached before the graph is checked, so the refusal and the normal end both
// have to release it.
int AddAxisToGraph(PAGEHANDLE graph, PAGEHANDLE plot, int xAxis, int side, PAGEHANDLE* newAxis) {
  EnsureColumnOperationResources();
  if (newAxis) *newAxis = 0;
  const auto page = static_cast<PAGEHANDLE>(Get(graph, kParent));
  KGraphPlot plotObject;
  plotObject.Attach(plot, page);
  const LONG dimension = xAxis ? 1 : 2;
  // The dimension must be set before kPlotAxis is read, because it decides whether the plot's X or
  // its Y axis comes back.
  plotObject.SetAttribute(kPlotDimension, dimension);
  const auto oldAxis = static_cast<PAGEHANDLE>(plotObject.GetAttribute(kPlotAxis));
  // A plot without an axis in this dimension gets scale type 1.
  const LONG scale = oldAxis ? Get(oldAxis, kScaleType) : 1;
  if (!CanAddAxisToGraph(graph)) {
    ShowColumnMessage(nullptr, MB_OK, IDS_AXIS_REFUSED);
    plotObject.Release();
    return 0;
  }
  plotObject.SetAttribute(kNewAxisOfScale, scale);
  const auto axis = static_cast<PAGEHANDLE>(plotObject.GetAttribute(kPlotAxis));
  // A handle other than the old one shows that the engine made an axis. Without one the whole
  // styling block is skipped.
  if (axis && axis != oldAxis) {
    // Axes that no plot uses any more go (the old one, when the plot was its
    // last user).
    AxisList unused;
    WalkAxes(graph, &unused, [](PAGEHANDLE a, LONG, PAGEVALUE client) -> LONG {
      // Any answer but PAGE_OK marks the axis as unused. It is only listed here, since deleting it
      // would change the set of axes being walked.
      if (PageSetObjectAttribute(a, kInUse, 0) != PAGE_OK) reinterpret_cast<AxisList*>(client)->axes.push_back(a);
      return 0;
    });
    for (PAGEHANDLE a : unused.axes)
      if (PageSetGraphAttribute(graph, kCurrentAxis, a) == PAGE_OK) PageSetGraphAttribute(graph, kDeleteCurrentAxis, a);
    // The deletions above made other axes current one after another, so the new axis is made
    // current again.
    PageSetGraphAttribute(graph, kCurrentAxis, axis);

    // The title counts the axes of the dimension that stay, the new one
    // included: an axis that went above is not counted, so adding an axis
    // to the same plot again does not skip a number.
    AxisCount count{dimension, 0};
    WalkAxes(graph, &count, [](PAGEHANDLE a, LONG, PAGEVALUE client) -> LONG {
      auto* c = reinterpret_cast<AxisCount*>(client);
      if (Get(a, kAxisDimension) == c->dimension) ++c->count;
      return 0;
    });

    // The range tests rest on the order of KAxisSide: 0 to 3 show the opposite edge and hide the
    // own one, and 4 to 7 do the reverse.
    if (side >= kAxisSideRight && side <= kAxisSideTopOffset) {
      PageSetAxisAttribute(axis, kOppositeEdge, FlagOn(kAxisShown));
      PageSetAxisAttribute(axis, kOwnEdge, FlagOff(kAxisHidden));
    } else if (side >= kAxisSideLeft && side <= kAxisSideBottomOffset) {
      PageSetAxisAttribute(axis, kOwnEdge, FlagOn(kAxisShown));
      PageSetAxisAttribute(axis, kOppositeEdge, FlagOff(kAxisHidden));
    }
    if (side == kAxisSideRightOffset || side == kAxisSideTopOffset || side == kAxisSideLeftOffset ||
        side == kAxisSideBottomOffset) {
      // Measured before the new axis gets its own offsets, which could otherwise count as the
      // farthest and push it out further. A result of 400 is stored as -400 at the own edge and
      // 400 at the opposite one, outward on both.
      const LONG offset = GetOffsetForNewAxis(graph, side);
      PageSetAxisAttribute(axis, kOwnOffset, -offset);
      PageSetAxisAttribute(axis, kOppositeOffset, offset);
    }

    char title[PAGE_TEXT_CHARS] = {};
    // The axis word goes through the variable arguments, where a CString is not converted, so it
    // needs GetString; the format is a declared parameter and converts by itself.
    wsprintfA(title, ColumnString(IDS_AXIS_NAME), ColumnString(xAxis ? IDS_AXIS_X : IDS_AXIS_Y).GetString(),
              static_cast<int>(count.count));
    PageSetAxisAttribute(axis, kAxisTitle, reinterpret_cast<PAGEVALUE>(title));
    // The string must outlive the three SetTextLook calls, which hand its character pointer to the
    // engine.
    const std::string face = GraphDefaultFontName();
    const char* font = face.c_str();
    // The title, the major and the minor tick labels.
    PageSetAxisAttribute(axis, kAxisSide, 1);
    SetTextLook(static_cast<PAGEHANDLE>(Get(axis, kTitleText)), font, 166);
    // kAxisSide picks the part that the next calls act on, so it is set again before each group.
    PageSetAxisAttribute(axis, kAxisSide, 2);
    PageSetAxisAttribute(axis, kTickLength, 50);
    SetTextLook(static_cast<PAGEHANDLE>(Get(axis, kTickLabelText)), font, 139);
    PageSetAxisAttribute(axis, kAxisSide, 3);
    PageSetAxisAttribute(axis, kTickLength, 30);
    SetTextLook(static_cast<PAGEHANDLE>(Get(axis, kMinorLabelText)), font, 139);
  }
  // This has to follow the offsets, because axes are matched by the position the new one finally
  // has.
  HideAxesAtNewAxisPosition(graph, axis, side);
  // The page on show draws the graph again with its new axis.
  PageSetObjectAttribute(graph, kUpdate, 0);
  // Reached only past the refusal, so a refused axis leaves no statement in the macro.
  RecordAddAxis(graph, plot, scale, dimension, side);
  plotObject.Release();
  if (newAxis) *newAxis = axis;
  return 1;
}
