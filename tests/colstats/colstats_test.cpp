#include "engines/colstats/colstats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool Missing(double x) { return std::isnan(x); }

class ColStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GridStart(nullptr));
    data = GridCreateData();
    ASSERT_NE(data, 0u);
  }
  void TearDown() override { GridReleaseData(data, nullptr); }

  void PutText(LONG column, LONG row, const char* text) {
    GridCell c{};
    size_t n = std::strlen(text);
    ASSERT_LE(n, 15u);
    std::memcpy(c.bytes, text, n);
    c.bytes[GRIDCELL_OFS_TYPE] = static_cast<BYTE>(n);
    ASSERT_EQ(GridWriteCells(data, &c, column, row, 1, GRID_WRITE_COPY), GRID_OK);
  }
  void PutMissing(LONG column, LONG row) {
    GridCell c{};
    c.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_MISSING;
    ASSERT_EQ(GridWriteCells(data, &c, column, row, 1, GRID_WRITE_COPY), GRID_OK);
  }
  GRIDDATA data = 0;
};

// Values near 1e9 with a spread of 1: a naive sum of squares loses every
// digit of the variance here. The references were computed exactly in
// rational arithmetic from the same doubles.
TEST_F(ColStatsTest, LargeOffsetColumnKeepsItsDigits) {
  constexpr LONG kRows = 100000;
  std::vector<double> values(kRows);
  for (LONG i = 0; i < kRows; ++i) values[i] = 1e9 + ((i * 7919) % 1000) / 1000.0;
  ASSERT_EQ(GridWriteNumbers(data, 2, 0, kRows, values.data()), GRID_OK);
  double missing = 0, texts = 0;
  for (LONG i = 0; i < kRows; ++i) {
    if (i % 97 == 5) {
      PutMissing(2, i);
      missing += 1;
    } else if (i % 101 == 7) {
      PutText(2, i, "n/a");
      texts += 1;
    }
  }
  StatsResult r;
  ASSERT_EQ(StatsComputeColumn(data, 2, &r), GRID_OK);
  const double* v = r.value;
  EXPECT_EQ(v[STAT_COUNT], 97988);
  EXPECT_EQ(v[STAT_MISSING], missing);
  EXPECT_EQ(v[STAT_TEXTS], texts);
  EXPECT_EQ(v[STAT_SIZE], kRows);
  struct Case {
    int stat;
    double expected, relative;
  } cases[] = {
      {STAT_MEAN, 1000000000.4995151, 1e-15},     {STAT_STDDEV, 0.2886779756878835, 1e-9},
      {STAT_VARIANCE, 0.083334973647254271, 1e-9}, {STAT_SUM, 97988000048946.484, 1e-15},
      {STAT_SUMSQ, 9.7988000097892982e+22, 1e-15}, {STAT_KURTOSIS, -1.2000204334482207, 1e-9},
      {STAT_MEDIAN, 1000000000.5, 1e-15},         {STAT_P25, 1000000000.25, 1e-15},
      {STAT_P1, 1000000000.0098699, 1e-15},       {STAT_P99, 1000000000.98913, 1e-15},
      {STAT_MEANABSDEV, 0.25000150946214983, 1e-9}, {STAT_GEOMEAN, 1000000000.4995143, 1e-14},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(v[c.stat], c.expected, std::fabs(c.expected) * c.relative) << StatsName(c.stat);
  EXPECT_NEAR(v[STAT_SKEWNESS], -2.5890048546782347e-06, 1e-9);
  EXPECT_NEAR(v[STAT_STDERR], 0.2886779756878835 / std::sqrt(97988.0), 1e-12);
  EXPECT_EQ(v[STAT_MIN], 1e9);
  EXPECT_EQ(v[STAT_MAX], 1e9 + 0.999);
  EXPECT_EQ(v[STAT_MINROW], 1);  // row 0 is the first 1e9
  EXPECT_NEAR(v[STAT_RANGE], 0.999, 1e-6);

  // The same numbers as plain values, missing ones as NaN, give the same moments.
  std::vector<double> plain;
  for (LONG i = 0; i < kRows; ++i)
    if (i % 101 != 7 || i % 97 == 5) plain.push_back(i % 97 == 5 ? NAN : values[i]);
  StatsResult p;
  StatsComputeValues(plain.data(), plain.size(), &p);
  EXPECT_EQ(p.value[STAT_COUNT], 97988);
  EXPECT_EQ(p.value[STAT_MISSING], missing);
  EXPECT_EQ(p.value[STAT_MEAN], v[STAT_MEAN]);
  EXPECT_EQ(p.value[STAT_STDDEV], v[STAT_STDDEV]);
  EXPECT_EQ(p.value[STAT_MEDIAN], v[STAT_MEDIAN]);
}

// Ten million values 1e9 + k/1024, k = 0..1023 in turn: every value is exact,
// so the moments are known in closed form.
TEST(ColStatsValues, TenMillionValuesWithALargeOffset) {
  constexpr size_t kCycle = 1024, kCycles = 10000, kCount = kCycle * kCycles;
  std::vector<double> values(kCount);
  for (size_t i = 0; i < kCount; ++i) values[i] = 1e9 + static_cast<double>(i % kCycle) / kCycle;
  StatsResult r;
  StatsComputeValues(values.data(), kCount, &r);
  EXPECT_EQ(r.value[STAT_COUNT], static_cast<double>(kCount));
  EXPECT_NEAR(r.value[STAT_MEAN], 1e9 + 1023.0 / 2048, 1e9 * 1e-15);
  EXPECT_NEAR(r.value[STAT_STDDEV], 0.28867501103920912, 0.28867501103920912 * 1e-9);
  EXPECT_NEAR(r.value[STAT_VARIANCE], 0.083333261998487507, 0.083333261998487507 * 1e-9);
  EXPECT_NEAR(r.value[STAT_KURTOSIS], -1.2000022888216368, 1e-9);
  EXPECT_NEAR(r.value[STAT_SKEWNESS], 0, 1e-9);
  EXPECT_EQ(r.value[STAT_MEDIAN], 1e9 + 511.5 / 1024);
  EXPECT_EQ(r.value[STAT_MIN], 1e9);
  EXPECT_EQ(r.value[STAT_MAX], 1e9 + 1023.0 / 1024);
  EXPECT_EQ(r.value[STAT_SUM], 1e9 * kCount + 1023.0 / 2 * kCycles);
}

TEST_F(ColStatsTest, SmallColumnsAndTheirUndefinedStatistics) {
  // Empty column: nothing but zero counts and sums.
  StatsResult r;
  ASSERT_EQ(StatsComputeColumn(data, 0, &r), GRID_OK);
  EXPECT_EQ(r.value[STAT_COUNT], 0);
  EXPECT_EQ(r.value[STAT_SIZE], 0);
  EXPECT_EQ(r.value[STAT_SUM], 0);
  EXPECT_TRUE(Missing(r.value[STAT_MEAN]));
  EXPECT_TRUE(Missing(r.value[STAT_MEDIAN]));
  EXPECT_TRUE(Missing(r.value[STAT_MIN]));

  // One value: location statistics only.
  double one = -4.5;
  ASSERT_EQ(GridWriteNumbers(data, 1, 3, 1, &one), GRID_OK);
  ASSERT_EQ(StatsComputeColumn(data, 1, &r), GRID_OK);
  EXPECT_EQ(r.value[STAT_COUNT], 1);
  EXPECT_EQ(r.value[STAT_SIZE], 4);
  for (int s : {STAT_MEAN, STAT_MEDIAN, STAT_P1, STAT_P99, STAT_MIN, STAT_MAX, STAT_SUM}) EXPECT_EQ(r.value[s], one) << StatsName(s);
  EXPECT_EQ(r.value[STAT_RANGE], 0);
  EXPECT_EQ(r.value[STAT_MAXROW], 4);
  for (int s : {STAT_STDDEV, STAT_STDERR, STAT_CONF95, STAT_SKEWNESS, STAT_KURTOSIS, STAT_GEOMEAN, STAT_HARMMEAN})
    EXPECT_TRUE(Missing(r.value[s])) << StatsName(s);

  // A NaN cell (0/0, or "NaN" read from a file) counts as missing: the mean,
  // minimum, maximum and median come from the other values.
  const double withNaN[] = {1, 2, std::nan(""), 5, 3};
  ASSERT_EQ(GridWriteNumbers(data, 2, 0, 5, withNaN), GRID_OK);
  ASSERT_EQ(StatsComputeColumn(data, 2, &r), GRID_OK);
  EXPECT_EQ(r.value[STAT_COUNT], 4);
  EXPECT_EQ(r.value[STAT_MISSING], 1);
  EXPECT_EQ(r.value[STAT_MEAN], 2.75);
  EXPECT_EQ(r.value[STAT_MIN], 1);
  EXPECT_EQ(r.value[STAT_MINROW], 1);
  EXPECT_EQ(r.value[STAT_MAX], 5);
  EXPECT_EQ(r.value[STAT_MEDIAN], 2.5);

  // A handful of known values.
  const double small[] = {2, 4, 4, 4, 5, 5, 7, 9};
  StatsComputeValues(small, 8, &r);
  EXPECT_DOUBLE_EQ(r.value[STAT_MEAN], 5);
  EXPECT_DOUBLE_EQ(r.value[STAT_VARIANCE], 32.0 / 7);
  EXPECT_DOUBLE_EQ(r.value[STAT_MEDIAN], 4.5);
  EXPECT_DOUBLE_EQ(r.value[STAT_P25], 4);
  EXPECT_DOUBLE_EQ(r.value[STAT_P75], 5.5);
  EXPECT_DOUBLE_EQ(r.value[STAT_IQR], 1.5);
  EXPECT_DOUBLE_EQ(r.value[STAT_SUMSQ], 232);
  EXPECT_DOUBLE_EQ(r.value[STAT_RMS], std::sqrt(29.0));
  EXPECT_DOUBLE_EQ(r.value[STAT_HARMMEAN], 8 / (0.5 + 0.75 + 0.4 + 1.0 / 7 + 1.0 / 9));
  EXPECT_DOUBLE_EQ(r.value[STAT_MEANABSDEV], 1.5);
  EXPECT_NEAR(r.value[STAT_CONF95], 2.364624252 * std::sqrt(32.0 / 7 / 8), 1e-8);
  EXPECT_NEAR(r.value[STAT_SKEWNESS], 0.818487553, 1e-8);
  EXPECT_NEAR(r.value[STAT_KURTOSIS], 0.940625, 1e-9);

  // Equal values have no shape; values at or below 0 no geometric mean.
  const double flat[] = {-3, -3, -3, -3, -3};
  StatsComputeValues(flat, 5, &r);
  EXPECT_EQ(r.value[STAT_STDDEV], 0);
  EXPECT_TRUE(Missing(r.value[STAT_SKEWNESS]));
  EXPECT_TRUE(Missing(r.value[STAT_KURTOSIS]));
  EXPECT_TRUE(Missing(r.value[STAT_GEOMEAN]));

  // Equal positive values are their own geometric and harmonic means.
  for (const std::vector<double>& same : {std::vector<double>{5}, std::vector<double>(3, 5.0),
                                          std::vector<double>(3, 7.3), std::vector<double>(2, 1e300)}) {
    StatsComputeValues(same.data(), same.size(), &r);
    EXPECT_EQ(r.value[STAT_GEOMEAN], same[0]) << same.size() << " x " << same[0];
    EXPECT_EQ(r.value[STAT_HARMMEAN], same[0]) << same.size() << " x " << same[0];
  }
}

// Values whose squares overflow or underflow a double still have a spread:
// +Inf only where the statistic itself is past the largest double, 0 only
// where it is below the smallest.
TEST(ColStatsValues, ValuesNearTheEndsOfTheDoublesKeepTheirSpread) {
  const double inf = HUGE_VAL;
  struct Case {
    std::vector<double> values;
    double mean, sd, rms, variance, sum, sumSq;
  } cases[] = {
      {{1e300, 1e300, -1e300, 1e300}, 5e299, 1e300, 1e300, inf, 2e300, inf},
      {{1e-300, 2e-300, 3e-300}, 2e-300, 1e-300, std::sqrt(14.0 / 3) * 1e-300, 0, 6e-300, 0},
      {{1e308, 1e308, 1e308}, 1e308, 0, 1e308, 0, inf, inf},
      {{-1e308, 1e308}, 0, std::sqrt(2.0) * 1e308, 1e308, inf, 0, inf},
  };
  for (const Case& c : cases) {
    StatsResult r;
    StatsComputeValues(c.values.data(), c.values.size(), &r);
    const std::pair<int, double> expected[] = {{STAT_MEAN, c.mean},         {STAT_STDDEV, c.sd},
                                               {STAT_RMS, c.rms},           {STAT_VARIANCE, c.variance},
                                               {STAT_SUM, c.sum},           {STAT_SUMSQ, c.sumSq},
                                               {STAT_STDERR, c.sd / std::sqrt(static_cast<double>(c.values.size()))}};
    for (const auto& [statistic, value] : expected) {
      double got = r.value[statistic];
      if (std::isinf(value) || value == 0)
        EXPECT_EQ(got, value) << StatsName(statistic) << " of " << c.values[0];
      else
        EXPECT_NEAR(got / value, 1, 1e-12) << StatsName(statistic) << " of " << c.values[0];
    }
  }
  // Where the spread itself overflows, what fits a double still shows: the
  // percentiles between the extremes and the standard error.
  const double ends[] = {-1.7e308, 1.7e308};
  StatsResult r;
  StatsComputeValues(ends, 2, &r);
  EXPECT_EQ(r.value[STAT_MEDIAN], 0);
  EXPECT_NEAR(r.value[STAT_P25] / -0.85e308, 1, 1e-12);
  EXPECT_NEAR(r.value[STAT_P75] / 0.85e308, 1, 1e-12);
  EXPECT_EQ(r.value[STAT_STDDEV], inf);
  EXPECT_NEAR(r.value[STAT_STDERR] / 1.7e308, 1, 1e-12);
  // The shape does not depend on the scale.
  const double tiny[] = {1e-300, 2e-300, 4e-300, 8e-300}, plain[] = {1, 2, 4, 8};
  StatsResult a, b;
  StatsComputeValues(tiny, 4, &a);
  StatsComputeValues(plain, 4, &b);
  for (int s : {STAT_SKEWNESS, STAT_KURTOSIS, STAT_COEFVAR}) EXPECT_NEAR(a.value[s], b.value[s], 1e-12) << StatsName(s);
}

// The geometric and harmonic means of values near the smallest doubles,
// where a value's reciprocal overflows, and near the largest.
TEST(ColStatsValues, MeansOfTinyAndHugePositiveValues) {
  const struct {
    std::vector<double> values;
    double geometric, harmonic;
  } cases[] = {
      {{1e-310, 3e-310}, std::sqrt(3.0) * 1e-310, 1.5e-310},
      {{4e-320, 4e-320, 4e-320}, 4e-320, 4e-320},
      {{1e-310, 1e300}, 1e-5, 2e-310},
      {{1e300, 3e300}, std::sqrt(3.0) * 1e300, 1.5e300},
  };
  for (const auto& c : cases) {
    StatsResult r;
    StatsComputeValues(c.values.data(), c.values.size(), &r);
    EXPECT_NEAR(r.value[STAT_GEOMEAN] / c.geometric, 1, 1e-3) << c.values[0];
    EXPECT_NEAR(r.value[STAT_HARMMEAN] / c.harmonic, 1, 1e-3) << c.values[0];
  }
}

// Every used cell is counted somewhere: numbers (a spreadsheet's date
// serial and a typed date count as their day numbers) in Count, cells
// without a number the statistics can use (missing values, NaN, infinities)
// in Missing, texts in Texts.
TEST_F(ColStatsTest, InfinitiesAndDatesAreCounted) {
  const double serial = 40000;
  GridCell date{};
  ASSERT_EQ(GridSerialToDate(&date, &serial), GRID_OK);
  GridCell sheetDate = GridCellOfNumber(3);
  sheetDate.bytes[GRIDCELL_OFS_MARK] = GRIDMARK_DATE;
  const GridCell cells[] = {GridCellOfNumber(1), GridCellOfNumber(HUGE_VAL), GridCellOfNumber(-HUGE_VAL),
                            date, sheetDate, GridCellOfNumber(2)};
  ASSERT_EQ(GridWriteCells(data, cells, 0, 0, 6, GRID_WRITE_COPY), GRID_OK);
  PutMissing(0, 6);
  PutText(0, 7, "n/a");
  StatsResult r;
  ASSERT_EQ(StatsComputeColumn(data, 0, &r), GRID_OK);
  EXPECT_EQ(r.value[STAT_SIZE], 8);
  EXPECT_EQ(r.value[STAT_COUNT], 4);
  EXPECT_EQ(r.value[STAT_MISSING], 3);
  EXPECT_EQ(r.value[STAT_TEXTS], 1);
  EXPECT_EQ(r.value[STAT_MEAN], (1 + serial + 3 + 2) / 4);
  EXPECT_EQ(r.value[STAT_MAX], serial);
  EXPECT_EQ(r.value[STAT_MAXROW], 4);
}

TEST_F(ColStatsTest, BadArgumentsChangeNothing) {
  StatsResult r;
  EXPECT_EQ(StatsComputeColumn(0, 0, &r), GRID_E_NODATA);
  EXPECT_EQ(StatsComputeColumn(data, -1, &r), GRID_E_RANGE);
  EXPECT_EQ(StatsComputeColumn(data, 0, nullptr), GRID_E_BADARG);
}

TEST(ColStatsStudentT, MatchesTables) {
  struct {
    double confidence, degrees, t;
  } cases[] = {{0.95, 1, 12.7062047362}, {0.95, 10, 2.2281388520}, {0.99, 10, 3.1692726726},
               {0.95, 1000, 1.9623390808}, {0.99, 3, 5.8409093097}};
  for (auto& c : cases) EXPECT_NEAR(StatsStudentT(c.confidence, c.degrees), c.t, 1e-8) << c.degrees;
  EXPECT_TRUE(Missing(StatsStudentT(0.95, 0)));
}

TEST(ColStatsSheet, RowsPositionsAndNames) {
  HWND sheet = reinterpret_cast<HWND>(0x1234);
  HWND other = reinterpret_cast<HWND>(0x5678);
  ASSERT_TRUE(StatsStart(nullptr));
  ASSERT_TRUE(StatsAttachSheet(sheet, 7));
  EXPECT_FALSE(StatsAttachSheet(sheet, 7));
  EXPECT_TRUE(StatsIsStatisticsSheet(sheet));
  EXPECT_FALSE(StatsIsStatisticsSheet(other));
  EXPECT_EQ(StatsSheetData(sheet), 7u);

  // Rows answer from 0 until the last statistic, as the preferences walk them.
  char name[64];
  LONG position = 0;
  int rows = 0;
  while (StatsGetRow(sheet, rows, &position, name, sizeof name) == 0) {
    EXPECT_EQ(position, rows);
    EXPECT_EQ(StatsFindStatistic(sheet, name), rows);
    ++rows;
  }
  EXPECT_EQ(rows, STATS_COUNT);
  char small[4];
  ASSERT_EQ(StatsGetRow(sheet, STAT_STDDEV, nullptr, small, sizeof small), 0);
  EXPECT_STREQ(small, "Std");

  // Hide all, then show two in a new order.
  for (int s = 0; s < STATS_COUNT; ++s) EXPECT_EQ(StatsSetRow(sheet, s, STATS_HIDDEN, nullptr), 0);
  EXPECT_EQ(StatsSetRow(sheet, StatsFindStatistic(sheet, "Median"), 0, nullptr), 0);
  EXPECT_EQ(StatsSetRow(sheet, StatsFindStatistic(sheet, "Mean"), 1, nullptr), 0);
  EXPECT_EQ(StatsStatisticAt(sheet, 0), STAT_MEDIAN);
  EXPECT_EQ(StatsStatisticAt(sheet, 1), STAT_MEAN);
  EXPECT_EQ(StatsStatisticAt(sheet, 2), STATS_HIDDEN);
  EXPECT_NE(StatsSetRow(sheet, STATS_COUNT, 0, nullptr), 0);
  EXPECT_NE(StatsSetRow(sheet, 0, 99, nullptr), 0);
  EXPECT_EQ(StatsFindStatistic(sheet, "Nonsense"), -1);
  EXPECT_NE(StatsGetRow(other, 0, &position, name, sizeof name), 0);

  StatsDetachSheet(sheet);
  EXPECT_FALSE(StatsIsStatisticsSheet(sheet));
  EXPECT_STREQ(StatsOrdinalName(STATSORD_GETROW), "StatsGetRow");
  EXPECT_EQ(StatsOrdinalName(5), nullptr);
}

}  // namespace
