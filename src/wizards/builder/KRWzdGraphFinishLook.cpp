// The Graph Wizard's own part of the plot look from the "Graph Defaults"
// settings (the rest is KGraphPlotBuilder's): the value axis of bars and the
// axis sides of mesh graphs.
#include <memory>

#include "engines/catalog/catalog.h"
#include "foundation/KDataTable.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/builder/WzdStrings.h"

using namespace wzd_builder;

namespace {

constexpr LONG kStockScheme = 0x80001;

}  // namespace

// Draws a line at zero across the bars and, on a new graph, fixes one end of the value axis at
// zero when the bars all point the same way. The signs are gathered from every curve's column in
// the given dimension.
void KRWzdGraphFinish::SetBarValueAxis(KGraphPlot& plot, LONG dimension) {
  bool positive = false, negative = false;
  KGraphTuple& tuple = plot.GetTuple();
  // Once both signs have been seen nothing more can change, so the scan stops early. Otherwise it
  // ends when SelectTuple finds no further curve.
  for (LONG set = 0; !(positive && negative) && plot.SelectTuple(set) == PAGE_OK; ++set) {
    const LONG previous = tuple.SetDimension(dimension);
    const auto column = static_cast<LONG>(tuple.GetAttribute(2312));
    tuple.SetDimension(previous > 0 ? previous : 1);
    LONG n = 0;
    std::unique_ptr<KCellValue[]> cells(ReadColumnCells(column, &n));
    for (LONG r = 0; cells && r < n; ++r) {
      const KCellValue& cell = cells[static_cast<size_t>(r)];
      if (cell.GetType() != KCellValue::Double) {
        // A cell that is not a number counts as negative. One such cell among positive values sets
        // both flags, and the axis end is then left alone. Zeros set neither flag.
        negative = true;
        continue;
      }
      if (cell.GetDouble() > 0) positive = true;
      if (cell.GetDouble() < 0) negative = true;
    }
  }
  // Attribute 786 selects function 8, and the line settings that follow go to it.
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
  // When the plot joins an existing graph the axis belongs to the earlier plots too, so its range
  // is not touched.
  if (m_bAddToGraph || m_hTargetGraph) return;
  // Attribute 776 has to be switched to fetch the value axis through 777. The earlier choice is
  // restored at the end.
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

// Sides 2 and 3 carry the lines and sides 4 and 5 the colours. Grid styles get solid lines and
// coloured sides. The others keep their axis flags, get lines only where the flags ask for them
// and have sides 4 and 5 without colour.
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
  // Bit 0x10 stands for side 2 and bit 0x20 for side 3; a side whose bit is clear is left
  // unchanged.
  const LONG flags = axis.GetAxisFlags();
  if (flags & 0x10) SetAxisSideLine(axis, 2, false);
  if (flags & 0x20) SetAxisSideLine(axis, 3, false);
  SetAxisSideColor(axis, 4, true);
  SetAxisSideColor(axis, 5, true);
}

void KRWzdGraphFinish::SetAxisSideLine(KGraphAxis& axis, LONG side, bool solid) {
  // The attributes below apply to the selected side, so the selection must come first.
  axis.SelectSide(side);
  axis.SetAttribute(1542, GraphDefaultsInt("Single Curve Line Color", 0));
  axis.SetAttribute(1555, GraphDefaultsInt("Single Curve Line Color Repeat", 2));
  // Grid styles are solid whatever the argument says; the flag matters for the other styles, which
  // otherwise use the line type from the settings.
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
  // The colour needs both a grid style and none being false. It is entry 0 of the stock scheme,
  // and the same scheme is stored as the repeat.
  if (CatalogStyleShowsGrid(m_nStyle) && !none) {
    const DWORD scheme = PageGetStockScheme(kStockScheme);
    axis.SetAttribute(1555, kStockScheme);
    axis.SetAttribute(1542, static_cast<LONG>(PageGetSchemeColor(scheme, 0)));
  } else {
    axis.SetAttribute(1555, 1);
    axis.SetAttribute(1542, kNoColor);
  }
}
