// The recorder's keywords: the fixed vocabulary from which recorded Basic
// statements are composed (punctuation, Basic words, object paths, member and
// method names and the type library's constant names).
//
// Callers pass these constants to the statement builders of CRecorder instead
// of spelling the texts themselves. The table order is fixed: a keyword's
// position (1 to 177) names it where two keywords share one text (26 and 29,
// 68 and 148, 110 and 130, 116 and 153, 117 and 154, 118 and 155, 141 and 151,
// 144 and 152). Blanks in the texts (", ", " = ", "If " ...) belong to them.
#pragma once

#include <string_view>

// X(position, identifier, text) for every keyword, in table order.
#define VENNORA_RECORDER_KEYWORDS(X) \
  /* Punctuation and Basic words. */ \
  X(1, kwPoint, ".") \
  X(2, kwCloseParen, ")") \
  X(3, kwOpenParen, "(") \
  X(4, kwQuote, "\"") \
  X(5, kwCrLf, "\r\n") \
  X(6, kwComma, ", ") \
  X(7, kwEquals, " = ") \
  X(8, kwNotEqual, " <> ") \
  X(9, kwIf, "If ") \
  X(10, kwElse, "Else ") \
  X(11, kwElseIf, "ElseIf ") \
  X(12, kwEndIf, "End If") \
  /* Object paths and path pieces, from the active notebook. */ \
  X(13, kwActiveDocument, "ActiveDocument") \
  X(14, kwActivePageItem, "ActiveDocument.CurrentPageItem") \
  X(15, kwActiveDataItem, "ActiveDocument.CurrentDataItem") \
  X(16, kwActiveGraphPage, "ActiveDocument.CurrentPageItem.GraphPages(0)") \
  X(17, kwActiveGraphPageChildObjects, "ActiveDocument.CurrentPageItem.GraphPages(0).ChildObjects") \
  X(18, kwActiveNotebookItems, "ActiveDocument.NotebookItems") \
  X(19, kwActiveCurrentItem, "ActiveDocument.CurrentItem") \
  X(20, kwActiveDataTable, "ActiveDocument.CurrentDataItem.DataTable") \
  X(21, kwActiveNamedRanges, "ActiveDocument.CurrentDataItem.DataTable.NamedRanges") \
  X(22, kwActiveGraphAutoLegend, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH).AutoLegend") \
  X(23, kwActiveAxisMajorTickLabels, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_AXIS).TickLabelAttributes(VAA_LINE_MAJORTIC)") \
  X(24, kwActiveAxisMinorTickLabels, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_AXIS).TickLabelAttributes(VAA_LINE_MINORTIC)") \
  X(25, kwActiveBrowserItem, "ActiveDocument.CurrentBrowserItem") \
  X(26, kwActiveNotebookRoot, "ActiveDocument.NotebookItems(0)") \
  X(27, kwActiveAxisNameObject, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_AXIS).NameObject") \
  X(28, kwActiveGraphNameObject, "ActiveDocument.CurrentPageItem.GraphPages(0).CurrentPageObject(GPT_GRAPH).NameObject") \
  X(29, kwActiveNotebookRootItem, "ActiveDocument.NotebookItems(0)") \
  X(30, kwActiveBrowserItemType, "ActiveDocument.CurrentBrowserItem.ItemType") \
  X(31, kwCurrentItemDot, "CurrentItem.") \
  X(32, kwNotebooks, "Notebooks") \
  X(33, kwNotebookItems, "NotebookItems") \
  X(34, kwActiveDocumentDot, "ActiveDocument.") \
  X(35, kwCurrentPageItemDot, "CurrentPageItem.") \
  /* Member and method names. */ \
  X(36, kwApplyPageTemplate, "ApplyPageTemplate") \
  X(37, kwApplyGalleryTemplate, "ApplyGalleryTemplate") \
  X(38, kwCurrentDataItemDot, "CurrentDataItem.") \
  X(39, kwGraphPagesZeroDot, "GraphPages(0).") \
  X(40, kwDataTableDot, "DataTable.") \
  X(41, kwCell, "Cell") \
  X(42, kwDotPlots, ".Plots") \
  X(43, kwSetSelectedObjectsAttribute, "SetSelectedObjectsAttribute") \
  X(44, kwSetCurrentObjectAttribute, "SetCurrentObjectAttribute") \
  X(45, kwSetAttribute, "SetAttribute") \
  X(46, kwPaste, "Paste") \
  X(47, kwCut, "Cut") \
  X(48, kwCopy, "Copy") \
  X(49, kwClear, "Clear") \
  X(50, kwExport, "Export") \
  X(51, kwPrint, "Print") \
  X(52, kwSelectAll, "SelectAll") \
  X(53, kwInsertionMode, "InsertionMode") \
  X(54, kwTransposePaste, "TransposePaste") \
  X(55, kwUndo, "Undo") \
  X(56, kwRedo, "Redo") \
  X(57, kwOpen, "Open") \
  X(58, kwAdd, "Add") \
  X(59, kwClose, "Close") \
  X(60, kwImport, "Import") \
  X(61, kwSaveAs, "SaveAs") \
  X(62, kwSave, "Save") \
  X(63, kwConvertToGraphicCells, "ConvertToGraphicCells") \
  X(64, kwSelect, "Select") \
  X(65, kwSetObjectCurrent, "SetObjectCurrent") \
  X(66, kwSelectObject, "SelectObject") \
  X(67, kwActivate, "Activate") \
  X(68, kwRun, "Run") \
  X(69, kwFinish, "Finish") \
  X(70, kwRemove, "Remove") \
  X(71, kwInterpolate3DMesh, "Interpolate3DMesh") \
  X(72, kwNormalizeTernaryData, "NormalizeTernaryData") \
  X(73, kwRunEditor, "RunEditor") \
  X(74, kwExecute, "Execute") \
  X(75, kwAddWizardAxis, "AddWizardAxis") \
  X(76, kwAddWizardPlot, "AddWizardPlot") \
  X(77, kwCreateWizardGraph, "CreateWizardGraph") \
  X(78, kwModifyWizardPlot, "ModifyWizardPlot") \
  X(79, kwInsertCells, "InsertCells") \
  X(80, kwDeleteCells, "DeleteCells") \
  X(81, kwShowStatsWorksheet, "ShowStatsWorksheet") \
  X(82, kwPrintStatsWorksheet, "PrintStatsWorksheet") \
  X(83, kwCreateSmoother, "CreateSmoother") \
  X(84, kwPlotEquation, "PlotEquation") \
  X(85, kwApplyLayoutTemplate, "ApplyLayoutTemplate") \
  X(86, kwSortSelection, "SortSelection") \
  X(87, kwColor, "Color") \
  X(88, kwHeight, "Height") \
  X(89, kwWidth, "Width") \
  /* Page attribute constants and flag expressions. */ \
  X(90, kwVpaBottomMargin, "VPA_BOTTOMMARGIN") \
  X(91, kwVpaTopMargin, "VPA_TOPMARGIN") \
  X(92, kwVpaLeftMargin, "VPA_LEFTMARGIN") \
  X(93, kwVpaRightMargin, "VPA_RIGHTMARGIN") \
  X(94, kwVpaOptions, "VPA_OPTIONS") \
  X(95, kwFlagOnShowUsable, "FlagOn(VPA_FLAG_SHOWUSABLE)") \
  X(96, kwFlagOffShowUsable, "FlagOff(VPA_FLAG_SHOWUSABLE)") \
  /* Summary, item, graph and transform words. */ \
  X(97, kwTitle, "Title") \
  X(98, kwComments, "Comments") \
  X(99, kwAuthor, "Author") \
  X(100, kwName, "Name") \
  X(101, kwText, "Text") \
  X(102, kwParameter, "Parameter") \
  X(103, kwVariable, "Variable") \
  X(104, kwIsCurrentItem, "IsCurrentItem") \
  X(105, kwGptGraph, "GPT_GRAPH") \
  X(106, kwVpaNthGraph, "VPA_NTHGRAPH") \
  X(107, kwTrigUnit, "TrigUnit") \
  X(108, kwCtTransform, "CT_TRANSFORM") \
  /* Properties of the regression (fit) object. */ \
  X(109, kwOutputReport, "OutputReport") \
  X(110, kwPredictedColumn, "PredictedColumn") \
  X(111, kwResidualsColumn, "ResidualsColumn") \
  X(112, kwParametersColumn, "ParametersColumn") \
  X(113, kwOutputGraph, "OutputGraph") \
  X(114, kwExtendFitToAxes, "ExtendFitToAxes") \
  X(115, kwOutputEquation, "OutputEquation") \
  X(116, kwXColumn, "XColumn") \
  X(117, kwYColumn, "YColumn") \
  X(118, kwZColumn, "ZColumn") \
  X(119, kwOutputAddPlot, "OutputAddPlot") \
  X(120, kwAddPlotGraphIndex, "AddPlotGraphIndex") \
  X(121, kwDatasetType, "DatasetType") \
  /* Current-object, report-text and selection properties. */ \
  X(122, kwCurrentPageObject, "CurrentPageObject") \
  X(123, kwIsCurrentBrowserEntry, "IsCurrentBrowserEntry") \
  X(124, kwSelectedText, "SelectedText") \
  X(125, kwCurrentDateString, "CurrentDateString") \
  X(126, kwCurrentTimeString, "CurrentTimeString") \
  X(127, kwSelectionExtent, "SelectionExtent") \
  /* Words of the smoother object. */ \
  X(128, kwSmootherSetSourceColumns, "SetSourceColumns") \
  X(129, kwSmootherResidualColumn, "ResidualColumn") \
  X(130, kwSmootherPredictedColumn, "PredictedColumn") \
  X(131, kwSmootherXGridColumn, "XGridColumn") \
  X(132, kwSmootherYGridColumn, "YGridColumn") \
  X(133, kwSmootherZGridColumn, "ZGridColumn") \
  X(134, kwSmootherType, "Type") \
  X(135, kwSmootherProportion, "Proportion") \
  X(136, kwSmootherOutlierRejection, "OutlierRejection") \
  X(137, kwSmootherDegree, "Degree") \
  X(138, kwSmootherBandwidth, "Bandwidth") \
  X(139, kwSmootherXGridMin, "XGridMin") \
  X(140, kwSmootherXGridMax, "XGridMax") \
  X(141, kwSmootherXIntervals, "XIntervals") \
  X(142, kwSmootherYGridMin, "YGridMin") \
  X(143, kwSmootherYGridMax, "YGridMax") \
  X(144, kwSmootherYIntervals, "YIntervals") \
  X(145, kwSmootherAddToGraph, "AddToGraph") \
  X(146, kwSmootherCreateGraph, "CreateGraph") \
  X(147, kwSmootherPlotRawData, "PlotRawData") \
  /* Words of the plot-equation object. */ \
  X(148, kwPlotEqRun, "Run") \
  X(149, kwPlotEqSaveOption, "SaveOption") \
  X(150, kwPlotEqDimension, "Dimension") \
  X(151, kwPlotEqXIntervals, "XIntervals") \
  X(152, kwPlotEqYIntervals, "YIntervals") \
  X(153, kwPlotEqXColumn, "XColumn") \
  X(154, kwPlotEqYColumn, "YColumn") \
  X(155, kwPlotEqZColumn, "ZColumn") \
  X(156, kwPlotEqXVarName, "XVarName") \
  X(157, kwPlotEqYVarName, "YVarName") \
  X(158, kwPlotEqEquationRHS, "EquationRHS") \
  X(159, kwPlotEqXRange, "XRange") \
  X(160, kwPlotEqYRange, "YRange") \
  X(161, kwPlotEqSetParameter, "SetParameter") \
  X(162, kwPlotEqChangeNotebook, "ChangeNotebook") \
  X(163, kwPlotEqPlot, "Plot") \
  X(164, kwPlotEqSetSection, "SetSection") \
  /* Text attribute constants. */ \
  X(165, kwVtaFont, "VTA_FONT") \
  X(166, kwVtaItalic, "VTA_ITALIC") \
  X(167, kwVtaBold, "VTA_BOLD") \
  X(168, kwVtaUnderline, "VTA_UNDERLINE") \
  X(169, kwVtaSize, "VTA_SIZE") \
  X(170, kwVtaLineSpacing, "VTA_LINESPACING") \
  X(171, kwVtaParagraphJustify, "VTA_PARAGRAPHJUSTIFY") \
  X(172, kwVtaOrientation, "VTA_ORIENTATION") \
  X(173, kwVtaRelOrientation, "VTA_RELORIENTATION") \
  X(174, kwVtaColor, "VTA_COLOR") \
  /* Basic constants. */ \
  X(175, kwTrue, "True") \
  X(176, kwFalse, "False") \
  X(177, kwNothing, "Nothing")

// Turns one list entry into a named constant and ignores its position. With inline, all source
// files that include the header share one constant instead of each having its own. A constant is a
// view of a literal, so it can be kept or passed on without a copy. Two keywords with the same
// text compare equal, as kwRun and kwPlotEqRun do; code that must tell them apart has to go by
// position.
#define VENNORA_RECORDER_KEYWORD_CONSTANT(position, identifier, text) inline constexpr std::string_view identifier = text;
// Entry 36 becomes inline constexpr std::string_view kwApplyPageTemplate = "ApplyPageTemplate".
// The helper macro is dropped afterwards, but the list macro has to stay defined, because
// RecorderKeywords.cpp expands it again for its arrays. A new keyword goes at the end of the list
// with the next number, and kRecorderKeywordCount rises with it; inserting one in the middle would
// shift the positions after it. Inside the list only block comments work: each line is joined to
// the next by its backslash, so a line comment would swallow the entries that follow.
VENNORA_RECORDER_KEYWORDS(VENNORA_RECORDER_KEYWORD_CONSTANT)
#undef VENNORA_RECORDER_KEYWORD_CONSTANT

inline constexpr int kRecorderKeywordCount = 177;

// The keyword at a table position (1 to 177); empty for any other position.
std::string_view RecorderKeyword(int position);
