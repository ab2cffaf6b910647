// The nonlinear regression report: one RTF document built from the
// statistics of the last fit, the fit's equation text and the engine's
// parameter names, put into a new report item of the notebook.
//
// The document's section order, labels, tab stops (1080, 2160, 3600, 5040,
// 6480, 7920 twips; left on heading rows, decimal on data rows) and number
// formats are its format: users keep and edit these reports.
#pragma once

#include <string>

class KNotebookDoc;
class KRegressionStatistics;

// The whole RTF document of the report. Reads "DigitsRightOfPoint" and
// "ExactP" ("Application") and "Number Of Diagnostic Cases" ("Nonlinear
// Regression"); the decimals setting reads as before afterwards.
std::string BuildRegressionReport(KRegressionStatistics& statistics, const std::string& equationText);

// Builds the report and inserts it at the end of a new report item of the
// notebook: the insertion's result, or 0 when no report item could be made.
int WriteRegressionReport(KNotebookDoc* document, KRegressionStatistics& statistics, const std::string& equationText);
