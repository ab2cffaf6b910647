// Adding an axis to a two-dimensional graph: one plot gets its own new X or
// Y axis of the scale its old axis had, on a chosen side of the graph,
// optionally offset beyond the axes already there. The Add Axis wizard and
// the automation member AddWizardAxis both run AddAxisToGraph.
#pragma once

#include "engines/page/page.h"

// Sides of a new axis (the list texts "Right", "Right Offset" ...): 0 to 3
// show the axis at the opposite edge of the plot (right for Y, top for X),
// 4 to 7 at its own edge; the odd sides are offset.
enum KAxisSide : int {
  kAxisSideRight = 0,
  kAxisSideRightOffset = 1,
  kAxisSideTop = 2,
  kAxisSideTopOffset = 3,
  kAxisSideLeft = 4,
  kAxisSideLeftOffset = 5,
  kAxisSideBottom = 6,
  kAxisSideBottomOffset = 7,
};
// The string id of a side's name (40258 to 40265), and whether it is a side
// of a Y axis.
UINT AxisSideNameId(int side);
bool IsYAxisSide(int side);

// Nonzero for a two-dimensional graph with at least two plots.
BOOL CanAddAxisToGraph(PAGEHANDLE graph);

// Gives the plot a new axis in the X (xAxis nonzero) or Y dimension on the
// side, titled "X Axis n" or "Y Axis n", removes axes no plot uses any more,
// offers to hide the axes at the new axis's place and records the statement
// when the macro recorder runs. 1 done; 0 refused with the message "Sorry,
// this graph cannot take any additional axes.". The new axis goes to
// *newAxis when asked (0 when the engine made none).
int AddAxisToGraph(PAGEHANDLE graph, PAGEHANDLE plot, int xAxis, int side, PAGEHANDLE* newAxis);

// How far beyond the farthest offset axis of the side's dimension an offset
// side's axis goes: 200 thousandths of an inch more; 0 for the other sides.
LONG GetOffsetForNewAxis(PAGEHANDLE graph, int side);

// Hides, at the edge the side names, the other axes of the new axis's
// dimension that lie where it does (asking once when one of them shows its
// line or labels there).
void HideAxesAtNewAxisPosition(PAGEHANDLE graph, PAGEHANDLE newAxis, int side);
