// The graph-type catalogue: graph types and styles, data formats,
// symbol-value and error-bar calculations and angular units, with their
// names, descriptions, pictures, column roles and valid combinations.
//
// The tables are data (types.txt, formats.txt, choices.txt and the style
// table styles.txt, whose 358 rows are every valid combination of style,
// data format and symbol-value calculation), read on first use.
//
// The program calls the catalogue by ordinal; each ordinal is answered by
// one named function:
//
//   ordinal  function                          arguments -> result
//   1        CatalogGetTypeDescriptionId       type or style -> string id (0 none)
//   2        CatalogGetFormatDescriptionId     data format -> string id
//   3        CatalogGetSymbolCalcDescriptionId calculation -> string id
//   4        CatalogGetPageInstructionId       wizard page -> string id
//   5        CatalogGetPageTitleId             wizard page -> string id
//   6        CatalogGetAngularUnitsNameId      units -> string id
//   7        CatalogGetPageLayout              wizard page -> layout code
//   8        CatalogGetPagePromptId            wizard page -> string id
//   9        CatalogGetFormatNameId            data format -> string id
//   10       CatalogGetErrorBarCalcNameId      calculation -> string id
//   11       CatalogGetSymbolCalcNameId        calculation -> string id
//   12       CatalogGetPageSecondPromptId      wizard page -> string id
//   13       CatalogGetPageThirdPromptId       wizard page -> string id
//   14       CatalogGetTypePictureId           type or style -> picture id
//   15       CatalogGetFormatPictureId         data format -> picture id
//   16       CatalogGetSymbolCalcPictureId     calculation, style -> picture id
//   17       CatalogGetPagePictureId           wizard page -> picture id
//   18       CatalogGetColumnRoleName          position, style, format, buffer, size -> length
//   19       CatalogGetFormatMinColumns        data format -> columns
//   20       CatalogGetTypeNameId              type or style -> string id
//   21       CatalogGetFormatMaxColumns        data format -> columns
//   22       CatalogFillTypeList               list box, selected type -> entries
//   23       CatalogAddTypeToList              list box, type -> index (-1 unknown)
//   24       CatalogFillStyleList              list box, type, selected style -> entries
//   25       CatalogFillFormatList             list box, style, calculation -> entries
//   26       CatalogAddComboItem               combo box, string id, item data -> index
//   27       CatalogTypeHasStyles              type -> nonzero
//   28       CatalogTypeIsOwnStyle             id -> nonzero
//   29       CatalogIsGraphType                id -> nonzero
//   30       CatalogGetDefaultStartAngle       units -> degrees of the units
//   31       CatalogGetDefaultEndAngle         units -> end angle
//   32       CatalogAdjustPlotColumns          plot, columns, count, style, format -> count
//   33       CatalogLoadString                 buffer, string id, entry id -> nonzero when found
//   34       CatalogSelectComboItem            combo box, item data -> index (-1 none)
//   35       CatalogSelectListItem             list box, item data -> index (-1 none)
//   36       CatalogGetPictureName             picture id -> name (null unknown)
//   37       CatalogGetTypeParent              id -> parent id (-1 unknown)
//   38       CatalogGetStyleRowCount           () -> rows of the style table
//   39       CatalogGetStyleRow                index, five LONGs out -> nonzero when it exists
//   40       CatalogLoadPicture                picture id -> bitmap (null unknown; the caller deletes it)
//   41       CatalogGetPlotStyle               plot -> style
//   42       CatalogGetPlotFormat              plot -> data format
//   43       CatalogDrawPicture                device context, area, bitmap: drawn centred
//   44       CatalogGetPlotColumns             plot, format, style, columns out, size -> count
//   45       CatalogIsPictureBitmap            bitmap -> nonzero when made at the display's scale
//   56       CatalogIsSingleSymbolStyle        style -> nonzero
//   59       CatalogIsBarStyle                 style -> nonzero
//   63       CatalogIs3DStyle                  style -> nonzero
//   64       CatalogIsPolarStyle               style -> nonzero
//   65       CatalogIsStyleOfType1200          style -> nonzero
//   66       CatalogIsStyleOfType1400          style -> nonzero
//   67       CatalogIsStyleOfType1600          style -> nonzero
//   69       CatalogIsTernaryStyle             style -> nonzero
//   70       CatalogIsErrorBarStyle            style -> nonzero (computes symbol values)
//   73       CatalogIsSingleCurveStyle         style -> nonzero
//   80       CatalogIsErrorColumnFormat        data format -> nonzero
//   81       CatalogIsXYStyle                  style -> nonzero
//   82       CatalogStylesCompatible           style, plot style -> nonzero
//   83       CatalogAllowsMorePlots            style, data format -> nonzero
//   88       CatalogFormatFlag88               data format -> nonzero (values along x)
//   89       CatalogStyleShowsGrid             style -> nonzero
//   90       CatalogIsStyleOfType1003          style -> nonzero
//   91       CatalogDescribePlotForGallery     data format, style, plot -> columns plotted
//   92       CatalogFormatFlag92               data format -> nonzero (grouped curves)
//
// String ids are the catalogue's own: names of types and styles are
// 20000 + id, of data formats 30000 + id, of symbol-value calculations
// 31000 + id, of error-bar calculations 31100 + id, of angular units
// 31200 + id; descriptions add 100000 to a name's id. Picture ids are
// 40000 + the type or style, 50000 + the format, 51000 + the calculation,
// 52000 + the wizard page. A picture is a bitmap of CATALOG_PICTURE_CX by
// CATALOG_PICTURE_CY window units drawn from the marks that pictures.txt
// lists for it (a data format's from its column roles), made at the
// display's scale: CatalogDrawPicture draws it at its size in window units.
#pragma once

#include "engines/page/page.h"
#include "platform/core/windef.h"

constexpr int CATALOG_TEXT_CHARS = 256;  // text buffers of CatalogLoadString
constexpr int CATALOG_STYLE_ROWS = 358;
constexpr int CATALOG_PICTURE_CX = 96;  // a picture's size in window units
constexpr int CATALOG_PICTURE_CY = 72;

enum CatalogOrdinal : int {
  CATORD_GETTYPEDESCRIPTIONID = 1,
  CATORD_GETFORMATDESCRIPTIONID = 2,
  CATORD_GETSYMBOLCALCDESCRIPTIONID = 3,
  CATORD_GETPAGEINSTRUCTIONID = 4,
  CATORD_GETPAGETITLEID = 5,
  CATORD_GETANGULARUNITSNAMEID = 6,
  CATORD_GETPAGELAYOUT = 7,
  CATORD_GETPAGEPROMPTID = 8,
  CATORD_GETFORMATNAMEID = 9,
  CATORD_GETERRORBARCALCNAMEID = 10,
  CATORD_GETSYMBOLCALCNAMEID = 11,
  CATORD_GETPAGESECONDPROMPTID = 12,
  CATORD_GETPAGETHIRDPROMPTID = 13,
  CATORD_GETTYPEPICTUREID = 14,
  CATORD_GETFORMATPICTUREID = 15,
  CATORD_GETSYMBOLCALCPICTUREID = 16,
  CATORD_GETPAGEPICTUREID = 17,
  CATORD_GETCOLUMNROLENAME = 18,
  CATORD_GETFORMATMINCOLUMNS = 19,
  CATORD_GETTYPENAMEID = 20,
  CATORD_GETFORMATMAXCOLUMNS = 21,
  CATORD_FILLTYPELIST = 22,
  CATORD_ADDTYPETOLIST = 23,
  CATORD_FILLSTYLELIST = 24,
  CATORD_FILLFORMATLIST = 25,
  CATORD_ADDCOMBOITEM = 26,
  CATORD_TYPEHASSTYLES = 27,
  CATORD_TYPEISOWNSTYLE = 28,
  CATORD_ISGRAPHTYPE = 29,
  CATORD_GETDEFAULTSTARTANGLE = 30,
  CATORD_GETDEFAULTENDANGLE = 31,
  CATORD_ADJUSTPLOTCOLUMNS = 32,
  CATORD_LOADSTRING = 33,
  CATORD_SELECTCOMBOITEM = 34,
  CATORD_SELECTLISTITEM = 35,
  CATORD_GETPICTURENAME = 36,
  CATORD_GETTYPEPARENT = 37,
  CATORD_GETSTYLEROWCOUNT = 38,
  CATORD_GETSTYLEROW = 39,
  CATORD_LOADPICTURE = 40,
  CATORD_GETPLOTSTYLE = 41,
  CATORD_GETPLOTFORMAT = 42,
  CATORD_DRAWPICTURE = 43,
  CATORD_GETPLOTCOLUMNS = 44,
  CATORD_ISPICTUREBITMAP = 45,
  CATORD_ISSINGLESYMBOLSTYLE = 56,
  CATORD_ISBARSTYLE = 59,
  CATORD_IS3DSTYLE = 63,
  CATORD_ISPOLARSTYLE = 64,
  CATORD_ISSTYLEOFTYPE1200 = 65,
  CATORD_ISSTYLEOFTYPE1400 = 66,
  CATORD_ISSTYLEOFTYPE1600 = 67,
  CATORD_ISTERNARYSTYLE = 69,
  CATORD_ISERRORBARSTYLE = 70,
  CATORD_ISSINGLECURVESTYLE = 73,
  CATORD_ISERRORCOLUMNFORMAT = 80,
  CATORD_ISXYSTYLE = 81,
  CATORD_STYLESCOMPATIBLE = 82,
  CATORD_ALLOWSMOREPLOTS = 83,
  CATORD_FORMATFLAG88 = 88,
  CATORD_STYLESHOWSGRID = 89,
  CATORD_ISSTYLEOFTYPE1003 = 90,
  CATORD_DESCRIBEPLOTFORGALLERY = 91,
  CATORD_FORMATFLAG92 = 92,
};

const char* CatalogOrdinalName(int ordinal);

UINT CatalogGetTypeDescriptionId(LONG id);
UINT CatalogGetFormatDescriptionId(LONG format);
UINT CatalogGetSymbolCalcDescriptionId(LONG calc);
UINT CatalogGetPageInstructionId(LONG page);
UINT CatalogGetPageTitleId(LONG page);
UINT CatalogGetAngularUnitsNameId(LONG units);
LONG CatalogGetPageLayout(LONG page);
UINT CatalogGetPagePromptId(LONG page);
UINT CatalogGetFormatNameId(LONG format);
UINT CatalogGetErrorBarCalcNameId(LONG calc);
UINT CatalogGetSymbolCalcNameId(LONG calc);
UINT CatalogGetPageSecondPromptId(LONG page);
UINT CatalogGetPageThirdPromptId(LONG page);
UINT CatalogGetTypePictureId(LONG id);
UINT CatalogGetFormatPictureId(LONG format);
UINT CatalogGetSymbolCalcPictureId(LONG calc, LONG style);
UINT CatalogGetPagePictureId(LONG page);
int CatalogGetColumnRoleName(LONG position, LONG style, LONG format, LPSTR buffer, int size);
LONG CatalogGetFormatMinColumns(LONG format);
UINT CatalogGetTypeNameId(LONG id);
LONG CatalogGetFormatMaxColumns(LONG format);
int CatalogFillTypeList(HWND list, LONG selectedType);
int CatalogAddTypeToList(HWND list, LONG type);
int CatalogFillStyleList(HWND list, LONG type, LONG selectedStyle);
// The formats of the style under the calculation's family of symbol values
// (as the table rows name it, CatalogRowCalculation).
int CatalogFillFormatList(HWND list, LONG style, LONG calc);
int CatalogAddComboItem(HWND combo, UINT stringId, LONG itemData);
BOOL CatalogTypeHasStyles(LONG type);
BOOL CatalogTypeIsOwnStyle(LONG id);
BOOL CatalogIsGraphType(LONG id);
double CatalogGetDefaultStartAngle(LONG units);
double CatalogGetDefaultEndAngle(LONG units);
int CatalogAdjustPlotColumns(PAGEHANDLE plot, LONG* columns, int count, LONG style, LONG format);
BOOL CatalogLoadString(LPSTR buffer, UINT stringId, LONG entryId);
int CatalogSelectComboItem(HWND combo, LONG itemData);
int CatalogSelectListItem(HWND list, LONG itemData);
const char* CatalogGetPictureName(UINT pictureId);
LONG CatalogGetTypeParent(LONG id);
int CatalogGetStyleRowCount();
BOOL CatalogGetStyleRow(int index, LONG row[5]);
// The style table names one calculation of each family of symbol values
// (its fifth column): the median, minimum and first value of each column
// (4 to 6) go with their mean (0), those of each row (7 to 9) with 3, the
// first value by category (11) with 10; the others stand for themselves.
inline LONG CatalogRowCalculation(LONG calc) {
  if (calc >= 4 && calc <= 6) return 0;
  if (calc >= 7 && calc <= 9) return 3;
  return calc == 11 ? 10 : calc;
}
HBITMAP CatalogLoadPicture(UINT pictureId);
void CatalogDrawPicture(HDC dc, const RECT* area, HBITMAP picture);
BOOL CatalogIsPictureBitmap(HBITMAP bitmap);
LONG CatalogGetPlotStyle(PAGEHANDLE plot);
LONG CatalogGetPlotFormat(PAGEHANDLE plot);
int CatalogGetPlotColumns(PAGEHANDLE plot, LONG format, LONG style, LONG* columns, int size);
BOOL CatalogIsSingleSymbolStyle(LONG style);
BOOL CatalogIsBarStyle(LONG style);
BOOL CatalogIs3DStyle(LONG style);
BOOL CatalogIsPolarStyle(LONG style);
BOOL CatalogIsStyleOfType1200(LONG style);
BOOL CatalogIsStyleOfType1400(LONG style);
BOOL CatalogIsStyleOfType1600(LONG style);
BOOL CatalogIsTernaryStyle(LONG style);
BOOL CatalogIsErrorBarStyle(LONG style);
BOOL CatalogIsSingleCurveStyle(LONG style);
BOOL CatalogIsErrorColumnFormat(LONG format);
BOOL CatalogIsXYStyle(LONG style);
BOOL CatalogStylesCompatible(LONG style, LONG plotStyle);
BOOL CatalogAllowsMorePlots(LONG style, LONG format);
BOOL CatalogFormatFlag88(LONG format);
BOOL CatalogStyleShowsGrid(LONG style);
BOOL CatalogIsStyleOfType1003(LONG style);
LONG CatalogDescribePlotForGallery(LONG format, LONG style, PAGEHANDLE plot);
BOOL CatalogFormatFlag92(LONG format);
