/*
 * Maps the worksheet string ids to their English texts with one switch, so a text is found without
 * any resource file being loaded.
 */
#include "worksheet/WorksheetStrings.h"

// Returns string literals, so the pointer stays valid for the whole run and must not be freed or
// written to. The result is never null.
const char* WorksheetString(UINT id) {
  switch (id) {
    case IDS_WKS_PASTING: return "Pasting Cells";
    // The trailing space is part of the text, as are the spaces in the two statistics titles,
    // which leave room for a name to be joined on.
    case IDS_WKS_TRANSPOSE_PASTING: return "Transpose Pasting ";
    case IDS_WKS_DELETING_CELLS: return "Deleting Cells";
    case IDS_WKS_SORTING: return "Sorting Cells";
    case IDS_WKS_CUTTING: return "Cutting Cells";
    case IDS_WKS_INSERTING_CELLS: return "Inserting Cells";
    case IDS_WKS_COPYING: return "Copying Cells";
    case IDS_WKS_INSERTING_VALUES: return "Inserting Values";
    case IDS_WKS_DELETING_COLUMNS: return "Deleting Columns";
    case IDS_WKS_DELETING_ROWS: return "Deleting Rows";
    case IDS_WKS_INSERTING_COLUMNS: return "Inserting Columns";
    case IDS_WKS_INSERTING_ROWS: return "Inserting Rows";
    case IDS_WKS_CLEARING: return "Clearing Cells";
    case IDS_WKS_IMPORTING: return "Importing";
    case IDS_WKS_ERROR: return "Worksheet Error";
    case IDS_WKS_STATS_OPEN: return "Column Statistics for this worksheet is already open.";
    case IDS_WKS_CANNOT_CREATE: return "Cannot create worksheet.";
    case IDS_WKS_STATS_CAPTION: return " - Column Statistics";
    case IDS_WKS_PRINT_FAILED:
      // Adjacent literals join into one string, so each piece has to end with its own space.
      return "The worksheet could not be printed: the printer cannot be reached (printing goes to a printer through "
             "the lp command) or the file cannot be written.";
    case IDS_WKS_EXPORT_BUTTON: return "&Export";
    case IDS_WKS_IMPORT_BUTTON: return "I&mport";
    case IDS_WKS_IMPORT_FILE: return "Import File";
    case IDS_WKS_EXPORT_FILE: return "Export File";
    case IDS_WKS_IMPORT_CAPTION: return "Import";
    case IDS_WKS_IMPORT_OVERWRITE:
      return "The imported values will replace the cells from the current cell on.  Import anyway?";
    case IDS_WKS_TITLES: return "Column or Row Titles";
    case IDS_WKS_GENERAL: return "General";
    case IDS_WKS_FORMATTING: return "Formatting Cells";
    case IDS_WKS_STATISTICS_TITLE: return "Statistics - ";
    case IDS_WKS_FORMAT_CELLS: return "Format Cells";
  }
  // Reached for ids without a case, so a caller can use the result without a null test.
  return "";
}
