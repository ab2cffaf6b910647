// The plot look from the "Graph Defaults" settings: symbols, lines, fills,
// bars and the axis sides of mesh graphs.
#include <memory>

#include "engines/catalog/catalog.h"
#include "foundation/KDataTable.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/builder/WzdStrings.h"

using namespace wzd_builder;

namespace {

constexpr LONG kStockScheme = 0x80001;

void UseStockScheme(KGraphPlot& plot, LONG options) {
  const DWORD scheme = PageGetStockScheme(kStockScheme);
  plot.SetAttribute(2051, static_cast<LONG>(PageGetSchemeColor(scheme, 0)));
  plot.SetAttribute(2056, kStockScheme);
  plot.SetOptions(options);
}

}  // namespace

void KRWzdGraphFinish::ApplyPlotLook(KGraphPlot& plot) {
  SetSymbolLook(plot);
  SetLineLook(plot);
  SetFillLook(plot);
  for (LONG d = 1; d <= 3; ++d) {
    plot.SetAttribute(776, d);
    plot.SetAttribute(805, 10);
  }
}

void KRWzdGraphFinish::SetSymbolLook(KGraphPlot& plot) {
  plot.SetAttribute(1793, m_nSizeUnit / 10);
  plot.SetAttribute(1801, 10);
  const bool singleSymbol = CatalogIsStyleOfType1600(m_nStyle) ||
                            (CatalogIsSingleSymbolStyle(m_nStyle) && !CatalogFormatFlag88(m_nDataFormat));
  if (SingleCurveStyled() || singleSymbol) {
    plot.SetAttribute(1794, GraphDefaultsInt("Single Curve Symbol Type", 2));
    plot.GetSymbol().SetAdornment(GraphDefaultsInt("Single Curve Symbol Type Adornment", 0));
  } else {
    plot.SetAttribute(1794, GraphDefaultsInt("Multi Curve Symbol Type", 2));
    plot.GetSymbol().SetAdornment(GraphDefaultsInt("Multi Curve Symbol Type Adornment", 512));
  }
  SetSymbolColors(plot);
}

void KRWzdGraphFinish::SetSymbolColors(KGraphPlot& plot) {
  const bool multi = m_nCurves > 1 && !(CatalogIsSingleCurveStyle(m_nStyle) && IsCalculationOnly(m_nSymbolCalc)) &&
                     !CatalogIsStyleOfType1600(m_nStyle) &&
                     !(CatalogIsSingleSymbolStyle(m_nStyle) && !CatalogFormatFlag88(m_nDataFormat));
  if (multi) {
    plot.SetAttribute(1802, GraphDefaultsInt("Multi Symbol Color", 0));
    plot.SetAttribute(1805, GraphDefaultsInt("Multi Symbol Color Repeat", 0xF100));
    plot.SetAttribute(1796, GraphDefaultsInt("Multi Curve Symbol Type Repeat", 0xF200));
  } else {
    plot.SetAttribute(1802, GraphDefaultsInt("Single Curve Symbol Color", 0));
    plot.SetAttribute(1805, GraphDefaultsInt("Single Curve Symbol Color Repeat", 2));
    plot.SetAttribute(1796, GraphDefaultsInt("Single Curve Symbol Type Repeat", 2));
  }
}

void KRWzdGraphFinish::SetLineLook(KGraphPlot& plot) {
  for (LONG entry = 1; entry <= 10; ++entry) {
    plot.SetAttribute(786, entry);
    plot.SetAttribute(1537, 10);
  }
  plot.ClearDropLines();
  plot.SetAttribute(1537, 10);
  if (m_nGraphType == 2800) {
    plot.SetOptions(1025);
    plot.SetAttribute(1538, 2);
    const bool one = m_nCurves == 1;
    plot.SetAttribute(1542, one ? GraphDefaultsInt("Single Curve Bar Color", 0xC0C0C0) : GraphDefaultsInt("Multi Curve Bar Color", 0));
    plot.SetAttribute(1555, one ? GraphDefaultsInt("Single Curve Bar Color Repeat", 2)
                                : GraphDefaultsInt("Multi Curve Bar Color Repeat", 0xF101));
  } else if (SingleCurveStyled() || m_nStyle == 1005) {
    plot.SetAttribute(1542, GraphDefaultsInt("Single Curve Line Color", 0));
    plot.SetAttribute(1555, GraphDefaultsInt("Single Curve Line Color Repeat", 2));
  } else {
    plot.SetAttribute(1542, GraphDefaultsInt("Multi Curve Line Color", 0));
    plot.SetAttribute(1555, GraphDefaultsInt("Multi Curve Line Color Repeat", 2));
  }
  ClearPlotLine(plot);
}

void KRWzdGraphFinish::ClearPlotLine(KGraphPlot& plot) {
  plot.ClearDropLines();
  plot.SetAttribute(1538, 1);
  plot.SetAttribute(1554, 1);
}

void KRWzdGraphFinish::SetLineShape(KGraphPlot& plot, LONG shape) {
  plot.ClearDropLines();
  plot.SetAttribute(792, shape);
  if (SingleCurveStyled() || m_nStyle == 1005) {
    plot.SetAttribute(1538, GraphDefaultsInt("Single Curve Line Type", 2));
    plot.SetAttribute(1554, GraphDefaultsInt("Single Curve Line Type Repeat", 2));
  } else {
    plot.SetAttribute(1538, GraphDefaultsInt("Multi Curve Line Type", 2));
    const bool area = m_nStyle >= 2801 && m_nStyle <= 2805;
    plot.SetAttribute(1554, area ? 2 : GraphDefaultsInt("Multi Curve Line Type Repeat", 0xF400));
  }
}

void KRWzdGraphFinish::SetFillLook(KGraphPlot& plot) {
  const LONG s = m_nStyle;
  auto singleBar = [&] {
    plot.SetAttribute(2051, GraphDefaultsInt("Single Curve Bar Color", 0xC0C0C0));
    plot.SetAttribute(2056, GraphDefaultsInt("Single Curve Bar Color Repeat", 2));
  };
  auto multiBar = [&] {
    plot.SetAttribute(2051, GraphDefaultsInt("Multi Curve Bar Color", 0));
    plot.SetAttribute(2056, GraphDefaultsInt("Multi Curve Bar Color Repeat", 0xF101));
  };
  plot.SetAttribute(2051, GraphDefaultsInt("Single Curve Bar Color", 0xC0C0C0));
  plot.SetAttribute(2055, 2);
  if (s == 1000 || s == 1004) {
    plot.SetAttribute(2051, kNoColor);
    plot.SetAttribute(2056, 1);
  } else if (s >= 2801 && s <= 2805) {
    if (m_nCurves == 1) {
      singleBar();
      plot.SetAttribute(2063, 2);
    } else {
      multiBar();
      if (s == 2805) {
        if (m_nCurves > 4) {
          m_bAreaDowngraded = 1;
          m_nStyle = 2802;
          plot.SetAttribute(866, 0);
        } else {
          plot.SetAttribute(866, 1);
        }
      }
    }
    const LONG now = m_nStyle;
    plot.SetAttribute(865, (now == 2803 || now == 2804) ? 3 : 1);
    plot.SetOptions(9);
  } else if (SingleCurveStyled() || CatalogIsStyleOfType1600(s)) {
    if (CatalogIsBarStyle(s) || s == 1006 || CatalogIsStyleOfType1600(s))
      singleBar();
    else if (CatalogIsStyleOfType1400(s))
      multiBar();
    else if (s == 1001)
      UseStockScheme(plot, 0x200001);
    else if (s == 1005)
      UseStockScheme(plot, 0x2200001);
  } else if (CatalogIsBarStyle(s) || s == 1006) {
    multiBar();
    if (CatalogIsStyleOfType1003(s)) plot.SetOptions(0x200001);
  } else if (s == 1005) {
    UseStockScheme(plot, 0x2200001);
  }
  plot.SetAttribute(824, GraphDefaultsInt("Bar Width", 600));
  plot.SetAttribute(825, 600);
  plot.SetAttribute(828, 1);
  plot.SetAttribute(823, 2);
  // Vertical bars (graph type 600) measure along y, horizontal ones along x.
  if (CatalogIsBarStyle(m_nStyle)) SetBarValueAxis(plot, CatalogGetTypeParent(m_nStyle) == 600 ? 2 : 1);
}

void KRWzdGraphFinish::SetBarValueAxis(KGraphPlot& plot, LONG dimension) {
  bool positive = false, negative = false;
  KGraphTuple& tuple = plot.GetTuple();
  for (LONG set = 0; !(positive && negative) && plot.SelectTuple(set) == PAGE_OK; ++set) {
    const LONG previous = tuple.SetDimension(dimension);
    const auto column = static_cast<LONG>(tuple.GetAttribute(2312));
    tuple.SetDimension(previous > 0 ? previous : 1);
    LONG n = 0;
    std::unique_ptr<KCellValue[]> cells(ReadColumnCells(column, &n));
    for (LONG r = 0; cells && r < n; ++r) {
      const KCellValue& cell = cells[static_cast<size_t>(r)];
      if (cell.GetType() != KCellValue::Double) {
        negative = true;
        continue;
      }
      if (cell.GetDouble() > 0) positive = true;
      if (cell.GetDouble() < 0) negative = true;
    }
  }
  plot.SetAttribute(786, 8);
  plot.SetAttribute(807, 104);
  plot.SetAttribute(809, dimension == 1 ? 1032 : dimension == 2 ? 1028 : 1024);
  double zero = 0.0;
  plot.SetAttribute(2566, reinterpret_cast<PAGEVALUE>(&zero));
  plot.SetOptions(1025);
  SetText(plot, 2578, wzd_text::kZero);
  SetText(plot, 2579, wzd_text::kZero);
  // Later line settings are the plot's own again, not the zero line's.
  plot.SetAttribute(786, 0);
  if (m_bAddToGraph || m_hTargetGraph) return;
  const LONG previous = static_cast<LONG>(plot.GetAttribute(776));
  plot.SetAttribute(776, dimension);
  KGraphAxis axis;
  axis.Attach(static_cast<PAGEHANDLE>(plot.GetAttribute(777)), plot.GetPageHandle());
  if (axis.IsValid()) {
    if (positive && !negative) {
      axis.SetOptions(10);
      axis.SetOptions(0xB00001);
      axis.SetOptions(0x400002);
      axis.SetAttribute(1030, reinterpret_cast<PAGEVALUE>(&zero));
    } else if (negative && !positive) {
      axis.SetOptions(10);
      axis.SetOptions(0x700001);
      axis.SetOptions(0x800002);
      axis.SetAttribute(1031, reinterpret_cast<PAGEVALUE>(&zero));
    }
  }
  axis.Release();
  if (previous > 0) plot.SetAttribute(776, previous);
}

void KRWzdGraphFinish::SetupMeshAxis(KGraphAxis& axis) {
  if (CatalogStyleShowsGrid(m_nStyle)) {
    axis.SetAxisFlags(49);
    axis.SetAxisFlags(194);
    SetAxisSideLine(axis, 2, true);
    SetAxisSideColor(axis, 4, false);
    SetAxisSideLine(axis, 3, true);
    SetAxisSideColor(axis, 5, false);
    return;
  }
  const LONG flags = axis.GetAxisFlags();
  if (flags & 0x10) SetAxisSideLine(axis, 2, false);
  if (flags & 0x20) SetAxisSideLine(axis, 3, false);
  SetAxisSideColor(axis, 4, true);
  SetAxisSideColor(axis, 5, true);
}

void KRWzdGraphFinish::SetAxisSideLine(KGraphAxis& axis, LONG side, bool solid) {
  axis.SelectSide(side);
  axis.SetAttribute(1542, GraphDefaultsInt("Single Curve Line Color", 0));
  axis.SetAttribute(1555, GraphDefaultsInt("Single Curve Line Color Repeat", 2));
  if (CatalogStyleShowsGrid(m_nStyle) || solid) {
    axis.SetAttribute(1538, 1);
    axis.SetAttribute(1554, 1);
  } else {
    axis.SetAttribute(1538, GraphDefaultsInt("Single Curve Line Type", 2));
    axis.SetAttribute(1554, GraphDefaultsInt("Single Curve Line Type Repeat", 2));
  }
}

void KRWzdGraphFinish::SetAxisSideColor(KGraphAxis& axis, LONG side, bool none) {
  axis.SelectSide(side);
  if (CatalogStyleShowsGrid(m_nStyle) && !none) {
    const DWORD scheme = PageGetStockScheme(kStockScheme);
    axis.SetAttribute(1555, kStockScheme);
    axis.SetAttribute(1542, static_cast<LONG>(PageGetSchemeColor(scheme, 0)));
  } else {
    axis.SetAttribute(1555, 1);
    axis.SetAttribute(1542, kNoColor);
  }
}
