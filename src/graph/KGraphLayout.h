// Applying a graph layout: the graphs of a page take the places, sizes and
// look of the graphs of a layout page (a graph page of the layout notebook
// Arrange Graphs offers). Graphs are paired by position: each layout graph,
// in the engine's order, takes the page graph whose centre lies nearest to
// its own among those not paired yet.
#pragma once

#include <string>
#include <vector>

#include "engines/page/page.h"
#include "platform/core/windef.h"

class KNotebookDoc;
class KPageClientItemView;

// The page view's Arrange Graphs step: the layout named in "pagew" /
// "ArrangeGraph Setting" of the application's layout notebook, recorded.
// The answer is ArrangeGraphsByLayout's.
int ApplyArrangeSetting(KPageClientItemView* view);

// Arranges the view's page after the layout page `name` (an entry of
// `layoutDoc`, matched exactly). 0 when the entry is missing or does not
// open, -1 when the layout has fewer graphs than the page (after message
// 12032), else the number of layout graphs visited. While it works nothing
// is recorded; with `record` and a recorder the one ApplyLayoutTemplate
// statement follows.
int ArrangeGraphsByLayout(KPageClientItemView* view, KNotebookDoc* layoutDoc, const std::string& name, BOOL record);

// The same on two page handles (the layout page and the page arranged):
// the page size, margins and graphs are copied; answers the number of
// layout graphs visited, -1 when the layout has fewer graphs than the page.
int ArrangePageByLayout(PAGEHANDLE layoutPage, PAGEHANDLE page);

// The graph of `page` whose centre lies nearest to the centre of
// `layoutGraph`, passing over the graphs in `used`; ties go to the lower
// index. 0 when none is left.
PAGEHANDLE MatchLayoutGraphs(PAGEHANDLE page, PAGEHANDLE layoutGraph, const std::vector<PAGEHANDLE>& used);

// Copies the layout graph's place and look onto the page graph.
void CopyGraphLayout(PAGEHANDLE layoutGraph, PAGEHANDLE pageGraph);

// The number of graphs of a page.
int CountPageGraphs(PAGEHANDLE page);
