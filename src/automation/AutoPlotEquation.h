// The PlotEquation automation object: what the Plot Equation sheet offers,
// for macros. The worksheet and graph items' PlotEquation members make one
// over their view.
#pragma once

class CView;
struct IDispatch;

// A new PlotEquation object over a worksheet or graph-page view (or none);
// the caller holds its one reference.
IDispatch* NewAutoPlotEquation(CView* view);
