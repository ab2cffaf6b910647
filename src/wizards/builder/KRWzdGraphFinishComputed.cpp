// Graph styles that compute new worksheet columns from the first pick and
// plot those: histogram (2201), column positions (2202), deviations from
// the mean (2203), standardised values (2204) and a sorted copy with
// cumulative percentages (2205).
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "engines/catalog/catalog.h"
#include "wizards/builder/KRWzdBuilderCommon.h"
#include "wizards/builder/KRWzdGraphFinish.h"
#include "wizards/builder/WzdStrings.h"

using namespace wzd_builder;

namespace {

// Anything but a double becomes the missing value, so text and empty cells keep their row in the
// computed columns.
double ValueOf(const KCellValue& cell) { return cell.GetType() == KCellValue::Double ? cell.GetDouble() : MissingValue(); }

// A double can itself hold the missing value, so the type test alone is not enough to admit a cell
// to the histogram.
bool IsNumeric(const KCellValue& cell) {
  return cell.GetType() == KCellValue::Double && !IsMissingValue(cell.GetDouble());
}

// Mean and standard deviation (n - 1) of every cell; a cell that is not a
// number counts as the missing value.
void MeanAndDeviation(const KCellValue* cells, LONG n, double* mean, double* deviation) {
  double sum = 0;
  for (LONG i = 0; i < n; ++i) sum += ValueOf(cells[i]);
  *mean = n > 0 ? sum / n : MissingValue();
  // The mean must be complete before this second pass. For 2, 4, 6 the mean is 4 and the squares
  // add up to 8, which over n - 1 = 2 gives a deviation of 2. A single cell has no deviation and
  // yields the missing value.
  double squares = 0;
  for (LONG i = 0; i < n; ++i) squares += (ValueOf(cells[i]) - *mean) * (ValueOf(cells[i]) - *mean);
  *deviation = n > 1 ? std::sqrt(squares / (n - 1)) : MissingValue();
}

std::unique_ptr<KCellValue[]> NumberCells(const std::vector<double>& values) {
  // At least one cell is allocated, so an empty list still returns an array and null means only
  // that memory ran out. The callers then skip writing the column.
  std::unique_ptr<KCellValue[]> cells(new (std::nothrow) KCellValue[values.size() ? values.size() : 1]);
  if (!cells) return nullptr;
  for (size_t i = 0; i < values.size(); ++i) cells[i].SetNumber(values[i]);
  return cells;
}

}  // namespace

// Counts the numbers of the source column in equal bins between the smallest and the largest and
// writes one count per bin to the result column. If the source cannot be read, the result column
// stays untouched.
void KRWzdGraphFinish::ComputeHistogram(LONG source, LONG result) {
  LONG n = 0;
  std::unique_ptr<KCellValue[]> cells(ReadColumnCells(source, &n));
  if (!cells) return;
  double lo = 0, hi = 0;
  bool any = false;
  for (LONG i = 0; i < n; ++i) {
    if (!IsNumeric(cells[static_cast<size_t>(i)])) continue;
    const double v = cells[static_cast<size_t>(i)].GetDouble();
    // The first number sets both limits; starting from zero instead would stretch the range to
    // include 0.
    lo = any ? std::min(lo, v) : v;
    hi = any ? std::max(hi, v) : v;
    any = true;
  }
  const LONG bins = std::max<LONG>(m_nBinCount, 1);
  const double width = any ? (hi - lo) / bins : 0.0;
  std::vector<double> counts(static_cast<size_t>(bins), 0.0);
  // The width is the divisor below, so a range without extent must take the other branch.
  if (width != 0) {
    for (LONG i = 0; i < n; ++i) {
      if (!IsNumeric(cells[static_cast<size_t>(i)])) continue;
      const double at = std::floor((cells[static_cast<size_t>(i)].GetDouble() - lo) / width);
      // The largest value would fall one past the last bin. With values from 0 to 10 in five bins
      // the width is 2: the value 3 goes to bin 1, while 10 gives 5 and is clamped to bin 4.
      const auto bin = static_cast<LONG>(std::clamp(at, 0.0, static_cast<double>(bins - 1)));
      counts[static_cast<size_t>(bin)] += 1;
    }
  } else {
    counts[0] = static_cast<double>(n);
  }
  if (auto out = NumberCells(counts)) WriteColumnCells(out.get(), bins, result);
}

void KRWzdGraphFinish::PrepareHistogram() {
  // Two picks are needed, the source and a column to receive the counts, whose contents are
  // overwritten.
  if (!m_pTable || PickCount() < 2) return;
  ComputeHistogram(Codes()[0], Codes()[1]);
  // The source pick may go only after the counts are written, because both codes are read from the
  // list. With format 14 each pick that remains is then plotted as y values.
  Codes().erase(Codes().begin());
  m_nDataFormat = 14;
}

// Sets up five horizontal or vertical guide lines as plot functions 6 to 10, each with its own
// line look and value. The three tables are parallel and share the index i.
void KRWzdGraphFinish::AddReferenceLines(KGraphPlot& plot, LONG kind) {
  // Attribute 809 is read before the loop and written back after it, so bits outside the two masks
  // survive.
  const auto first = static_cast<LONG>(plot.GetAttribute(809));
  static const LONG kTypes[] = {5, 3, 2, 3, 5};
  static const LONG k807[] = {102, 102, 101, 102, 102};
  static const double kValues[] = {2.0, 1.0, 1.0, -1.0, -2.0};
  for (int i = 0; i < 5; ++i) {
    plot.SetAttribute(786, 6 + i);
    const auto flags = static_cast<LONG>(plot.GetAttribute(2561));
    plot.SetAttribute(1537, 10);
    plot.SetAttribute(1542, 0xC0C0C0);
    plot.SetAttribute(1538, kTypes[i]);
    plot.SetAttribute(807, k807[i]);
    double value = kValues[i];
    // The attribute takes the address of the number, so the value has to live in a local variable
    // for the length of the call.
    plot.SetAttribute(2566, reinterpret_cast<PAGEVALUE>(&value));
    plot.SetAttribute(2561, flags & ~0x3000);
  }
  // Later line settings are the plot's own again, not the last function's.
  plot.SetAttribute(786, 0);
  // The kind goes into bits that the mask has just cleared: with kind 4, the bits 4 and 8 are
  // removed first and then 4 is set.
  plot.SetAttribute(809, (first & ~0x600C) | 0x9F40 | kind);
}

// Each style writes its results into picked columns, drops the source pick, changes the data
// format to suit the rest and lets an ordinary builder draw it. During that call m_nStyle holds
// the plain style, and it must be put back before returning.
KGraphGraph* KRWzdGraphFinish::BuildComputedGraph(KGraphPage& page, KGraphGraph* graph) {
  const LONG style = m_nStyle;
  // Whether the graph is new has to be noted now, because the builders return a graph in both
  // cases. Axis titles are set on new graphs only.
  const bool made = graph == nullptr;
  const LONG picks = PickCount();
  const bool table = m_pTable != nullptr;
  KGraphGraph* built = nullptr;
  KGraphPlot* plot = nullptr;
  switch (style) {
    case 2201: {
      if (table && picks >= 2) {
        LONG n = 0;
        std::unique_ptr<KCellValue[]> probe(ReadColumnCells(Codes()[0], &n));
        if (probe) ComputeHistogram(Codes()[0], Codes()[1]);
        // The source pick is dropped even if it could not be read, so that the raw data is not
        // drawn as bars.
        Codes().erase(Codes().begin());
        m_nDataFormat = 14;
      }
      m_nStyle = 601;
      built = BuildBarGraph(page, graph, 2);
      m_nStyle = style;
      if ((plot = NewPlotOf(built))) plot->SetAttribute(824, 1000);
      if (built && made) {
        SetAxisTitle(*built, 1, wzd_text::kBins);
        SetAxisTitle(*built, 2, wzd_text::kCount);
      }
      return built;
    }
    case 2202: {
      if (table && picks >= 2) {
        std::vector<double> positions;
        // One position is made for every pick after the first: four picks give 1.3, 2.3 and 3.3.
        // They overwrite the first pick's column, which format 5 then uses as the common x for all
        // the others.
        for (LONG k = 0; k <= picks - 2; ++k) positions.push_back(k + 1.3);
        if (auto out = NumberCells(positions)) WriteColumnCells(out.get(), static_cast<LONG>(positions.size()), Codes()[0]);
        m_nDataFormat = 5;
      }
      m_nStyle = 6;
      built = BuildErrorScatterGraph(page, graph, 5);
      // The second plot goes into the same graph, which is why built is passed on. Without the
      // positions column each remaining pick is taken as plain y values by format 1.
      if (built && PickCount() > 0) {
        Codes().erase(Codes().begin());
        m_nDataFormat = 1;
        m_nStyle = 11;
        built = BuildStyledScatterGraph(page, built, 8);
      }
      m_nStyle = style;
      return built;
    }
    case 2203:
    case 2204: {
      if (table && picks >= 2) {
        LONG n = 0;
        std::unique_ptr<KCellValue[]> cells(ReadColumnCells(Codes()[0], &n));
        if (cells) {
          double mean = 0, deviation = 0;
          MeanAndDeviation(cells.get(), n, &mean, &deviation);
          std::vector<double> values;
          for (LONG i = 0; i < n; ++i) {
            // For 2, 4, 6 style 2203 writes -2, 0, 2. Style 2204 also divides by the deviation of
            // 2 and writes -1, 0, 1.
            const double d = ValueOf(cells[static_cast<size_t>(i)]) - mean;
            values.push_back(style == 2203 ? d : d / deviation);
          }
          if (auto out = NumberCells(values)) WriteColumnCells(out.get(), n, Codes()[1]);
          // The pick is dropped only when the source was read; otherwise picks and format stay as
          // they were.
          Codes().erase(Codes().begin());
          m_nDataFormat = 14;
        }
      }
      m_nStyle = style == 2203 ? 1 : 601;
      built = style == 2203 ? BuildScatterLineGraph(page, graph) : BuildBarGraph(page, graph, 2);
      m_nStyle = style;
      if ((plot = NewPlotOf(built))) {
        AddReferenceLines(*plot, 4);
        if (style == 2204) plot->SetAttribute(824, 0);
      }
      if (built && made) {
        SetAxisTitle(*built, 1, wzd_text::kObservation);
        SetAxisTitle(*built, 2, wzd_text::kObservation);
      }
      return built;
    }
    case 2205: {
      if (table && picks >= 3) {
        LONG n = 0;
        std::unique_ptr<KCellValue[]> cells(ReadColumnCells(Codes()[0], &n));
        if (cells) {
          std::vector<double> values;
          for (LONG i = 0; i < n; ++i) values.push_back(ValueOf(cells[static_cast<size_t>(i)]));
          // Selection sort: the smallest remaining value into each place.
          for (size_t i = 0; i < values.size(); ++i) {
            size_t least = i;
            for (size_t j = i + 1; j < values.size(); ++j)
              if (values[j] < values[least]) least = j;
            std::swap(values[i], values[least]);
          }
          std::vector<double> percent;
          // Each sorted value gets the middle of its share, so four values give 12.5, 37.5, 62.5
          // and 87.5, and neither 0 nor 100 occurs. The 0.5 also makes the division a
          // floating-point one.
          for (LONG k = 0; k < n; ++k) percent.push_back((k + 0.5) * 100 / n);
          if (auto out = NumberCells(values)) WriteColumnCells(out.get(), n, Codes()[1]);
          if (auto out = NumberCells(percent)) WriteColumnCells(out.get(), n, Codes()[2]);
        }
      }
      if (table && picks >= 3) {
        // With the source gone, format 3 pairs the sorted values as x with the percentages as y.
        Codes().erase(Codes().begin());
        m_nDataFormat = 3;
      }
      m_nStyle = 1;
      built = BuildScatterLineGraph(page, graph);
      m_nStyle = style;
      if ((plot = NewPlotOf(built))) {
        plot->SetAttribute(794, 77848);
        plot->SetAttribute(793, 1);
        plot->SetOptions(32);
        if (built->SetCurrentAxisForPlotDimension(2) == PAGE_OK) built->GetCurrentAxis().SetScaleType(4);
      }
      if (built && made) {
        SetAxisTitle(*built, 1, wzd_text::kResidualValue);
        SetAxisTitle(*built, 2, wzd_text::kCumulativeFrequency);
      }
      return built;
    }
    default:
      return graph;
  }
}
