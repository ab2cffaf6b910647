// Texts of the graph builder and the Graph Wizard's finish, by their string
// ids.
#pragma once

namespace wzd_text {

// The number after each text is its string id. The constants are inline, so the header can be
// included in several sources without duplicate definitions.
inline constexpr const char* kOutOfMemoryTernary = "Out of memory checking for illegal ternary points.";   // 118
inline constexpr const char* kNotSelected = "(Not Selected)";                                               // 196
// Two columns are enough because the third share can be worked out as the rest of the total, hence
// the separate two-column and three-column messages below.
inline constexpr const char* kTernaryTooFew =
    "Not enough columns were selected to make a ternary plot.  You must select 2 or 3 columns.";          // 198
// Takes three column names as strings. The text ends in a space, which shows if something is
// appended.
inline constexpr const char* kTernaryLengths3 =
    "Columns %s, %s and %s are not the same length.  Incomplete data points will not be plotted. ";       // 199
// Takes three strings and then an unsigned long row. Adjacent literals are joined without a gap,
// so the space at the end of each piece has to stay.
inline constexpr const char* kTernaryNoTotal3 =
    "Vennora was unable to automatically determine a valid total value for the ternary graph. Allowable totals "
    "are 1.0 and 100.0.  The first illegal ternary value was detected in columns %s, %s, and %s at row %lu.  You "
    "may use the Ternary Transform to create normalized data if necessary.";                               // 201
// Takes the same arguments as the message above, followed by the expected total as a double: 100
// is printed as 100.0 and 1 as 1.0. A wrong order or type would garble the output, as printf-style
// formatting does not convert arguments.
inline constexpr const char* kTernaryIllegal3 =
    "An illegal ternary point was found in columns %s, %s, and %s at row %lu.  The values in this row must add "
    "up to %.1f.  Illegal points will not be plotted.  You may use the Ternary Transform to normalize your data "
    "if needed.";                                                                                          // 202
// Takes two strings and an unsigned long row; no total is passed, since none was found.
inline constexpr const char* kTernaryNoTotal2 =
    "Vennora was unable to automatically determine a valid total value for the ternary graph. Allowable totals "
    "are 1.0 and 100.0.  The first illegal ternary value was detected in columns %s and %s at row %lu.  This "
    "value must be less than 1.0 or less than 100.0.  You may use the Ternary Transform to create normalized "
    "data if necessary.";                                                                                  // 203
inline constexpr const char* kTernaryLengths2 =
    "Columns %s and %s are not the same length.  Incomplete data points will not be plotted. ";            // 204
// Here the sum has to stay below the total, not equal it: with 100.0, values of 60 and 30 leave 10
// for the third share, while 70 and 40 already exceed it. Arguments are two strings, the row and
// the total.
inline constexpr const char* kTernaryIllegal2 =
    "An illegal ternary point was found in columns %s and %s at row %lu.  The values in this row must add up "
    "to less than %.1f.  Illegal points will not be plotted.  You may use the Ternary Transform to normalize "
    "your data if needed.";                                                                                // 205
// Separate from kBin, the singular form with its own id further down; the two are not
// interchangeable.
inline constexpr const char* kBins = "Bins";                                                               // 465
inline constexpr const char* kCount = "Count";                                                             // 466
inline constexpr const char* kObservation = "Observation";                                                 // 467
inline constexpr const char* kCumulativeFrequency = "Cumulative Frequency";                                // 469
inline constexpr const char* kResidualValue = "Residual Value";                                            // 470
inline constexpr const char* kPolarPlot = "Polar Plot";                                                    // 471
inline constexpr const char* kTernaryPlot = "Ternary Plot";                                                // 472
inline constexpr const char* kZero = "Zero";                                                               // 475
inline constexpr const char* kNoDataCaption = "No Data";                                                   // 476
inline constexpr const char* kNoData = "Your dataset is empty.";                                           // 477
inline constexpr const char* kMissingValues = "Unusable data: the dataset contains missing values.";       // 478
// Both arguments are column numbers; row 2 is fixed in the text.
inline constexpr const char* kXYZSameColumns = "Bad XYZ Triplet data: columns %ld and %ld, row 2.";        // 479
inline constexpr const char* kXYZNoPeriod = "Bad XYZ Triplet data: there is no period.";                   // 480
inline constexpr const char* kXYZLengths = "Bad XYZ Triplet data: column lengths are not equal.";          // 481
// The required number of rows comes first and the period second. Both are signed longs, so
// swapping them would compile and give a wrong message.
inline constexpr const char* kXYZTooFew =
    "Bad XYZ Triplet data: there is not enough data. %ld rows required for period %ld. Interpolate.";      // 482
// With a period of 5, for instance, 12 rows leave 2 over and fit this message, while 15 rows do
// not.
inline constexpr const char* kXYZNotMultiple =
    "Bad XYZ Triplet data: number of rows is not a multiple of the period %ld.";                           // 483
// The column comes before the row, both as signed longs, unlike the ternary texts, which print the
// row as unsigned.
inline constexpr const char* kXYZMismatch = "Bad XYZ Triplet data: column %ld, row %ld.";                  // 484
inline constexpr const char* kAddingPlot = "Adding Plot";                                                  // 498
inline constexpr const char* kCreatingGraph = "Creating Graph";                                            // 499
inline constexpr const char* kBin = "Bin";                                                                 // 20212
inline constexpr const char* kFrequency = "Frequency";                                                     // 20213
inline constexpr const char* kHistogram = "Histogram";                                                     // 20214
inline constexpr const char* kComplexGraph = "Complex Graph";                                              // 35024
// Shown by KRWzdGraphFinish::RebuildPlot when style 2805 keeps its look and has more than four
// curves. A change to that limit has to be made in both places.
inline constexpr const char* kTooManyAreaCurves =
    "Too many curves for a complex area plot.  You can display intersections for only up to four curves.";  // 35131
// Ends in a hyphen and a space, so a name can be appended directly.
inline constexpr const char* kCreateGraphCaption = "Create Graph - ";                                      // 59565

}  // namespace wzd_text
