// The Smoothers automation object: a macro sets the source columns, the
// output columns and the smoothing options, and Run smooths the worksheet
// data through the smoothing driver (the one the Smooth dialogs use).
#pragma once

#include "platform/oleaut/dispatch.h"

class KDataView;
class KPageClientItemView;

// A new Smoothers object (one reference for the caller) over a worksheet's
// data view; with a graph page's view it starts from the page's current plot
// and may add its result to that plot's graph.
IDispatch* NewAutoSmoothers(KDataView* dataView, KPageClientItemView* pageView = nullptr);
// The Smoothers object of a graph page: over the data view of the page's
// worksheet, starting from the page's current plot; null (Nothing) when the
// worksheet has no view.
IDispatch* NewPageAutoSmoothers(KPageClientItemView* pageView);
