/*
 * Runs the dialog that settles the size, scope and password for exporting a notebook page to the
 * web, with a few helpers for replacing tokens in text. The constructor finds the page window, the
 * first data exchange takes the page and selection sizes from it, and RenderPreview fetches a
 * metafile that the owner-draw handler plays. Lengths are thousandths of an inch, 8500 being
 * 8.5in. The two size boxes drive each other, so code that fills them from a page raises m_bGuard
 * first. An accepted OK leaves the size in m_resultSize.
 */
#include "notebook/KExportToWeb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "engines/page/page.h"
#include "platform/core/mapwindow.h"
#include "platform/core/winbase.h"
#include "engines/page/page_draw.h"
#include "foundation/Settings.h"
#include "notebook/KNotebookDialogs.h"
#include "notebook/KNotebookDoc.h"

void RegisterWebExportResources(HINSTANCE instance);

const char* const kWebTemplateMissing = "Unable to open HTML template file \"%s\".";
const char* const kWebSizeOutOfRange =
    "Both the height and the width must be less than %s and greater than %s.  Please enter a value that is less "
    "than %s and greater than %s.";
const char* const kWeb3DQuestion =
    "The web viewer cannot show 3D graphs.  Do you want to export the page as a JPEG picture in an HTML file "
    "instead?";

// An empty token counts as not found, since find would match it at position 0 and insert the value
// there.
BOOL ReplaceFirstToken(std::string& text, const std::string& token, const std::string& value) {
  const size_t at = token.empty() ? std::string::npos : text.find(token);
  if (at == std::string::npos) return FALSE;
  text.replace(at, token.size(), value);
  return TRUE;
}

BOOL ReplaceAllTokens(std::string& text, const std::string& token, const std::string& value) {
  // A value that contains its token would be found again after each replacement, without end, so
  // the text is left untouched.
  if (token.empty() || value.find(token) != std::string::npos) return FALSE;
  BOOL any = FALSE;
  while (ReplaceFirstToken(text, token, value)) any = TRUE;
  return any;
}

namespace {

// Enumeration callback: TRUE goes on to the next window, FALSE stops, so the first window of the
// class is the one kept.
BOOL FindPageChild(HWND window, LPARAM found) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  if (std::strcmp(name, "VennoraPageWindow") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

constexpr const char* kPageW = "PageW";

// A null window gives an empty string; text beyond 127 characters is cut.
std::string WindowText(HWND window) {
  char text[128] = "";
  if (window) GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace

// EnumChildWindows also visits nested children, so the page window need not lie directly under the
// view. Null when there is no view, no window or no match.
HWND FindItemPageWindow(CView* view) {
  if (!view || !view->m_hWnd) return nullptr;
  HWND found = nullptr;
  EnumChildWindows(view->m_hWnd, FindPageChild, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The static control's owner-drawn style: its parent draws it on WM_DRAWITEM.
constexpr LONG_PTR kStaticOwnerDraw = 0x000D;

BEGIN_MESSAGE_MAP(KExportToWeb, CDialog)
ON_BN_CLICKED(IDC_KR_WEB_SELECTED_ONLY, &KExportToWeb::OnExportSelectedOnly)
ON_EN_CHANGE(IDC_KR_WEB_HEIGHT, &KExportToWeb::OnChangeHeight)
ON_EN_CHANGE(IDC_KR_WEB_WIDTH, &KExportToWeb::OnChangeWidth)
ON_BN_CLICKED(IDC_KR_WEB_SET_PASSWORD, &KExportToWeb::OnSetPassword)
ON_WM_DESTROY()
ON_MESSAGE(WM_DRAWITEM, &KExportToWeb::OnDrawItemMessage)
END_MESSAGE_MAP()

KExportToWeb::KExportToWeb(CView* pageView, CWnd* parent)
    : CDialog(IDD_KR_EXPORT_WEB, parent), m_pPageView(pageView), m_hPageWindow(FindItemPageWindow(pageView)) {
  static bool registered = false;
  // Done once per process, at the first construction, and so before a dialog of this class can
  // open.
  if (!registered) {
    registered = true;
    RegisterWebExportResources(GetModuleHandleA(nullptr));
  }
  if (auto* doc = pageView ? dynamic_cast<KNotebookDoc*>(pageView->GetDocument()) : nullptr)
    m_strPassword = doc->GetNotebookPassword();
}

KExportToWeb::~KExportToWeb() {
  if (m_hPreview) DeleteEnhMetaFile(m_hPreview);
}

void KExportToWeb::FormatLength(LONG length, char* text, int size) const {
  if (m_hPageWindow)
    PageFormatWindowLength(m_hPageWindow, length, text, size, m_nUnit);
  else
    PageFormatLength(text, size, length, m_nUnit);
}

void KExportToWeb::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // The sizes are loaded once. Later exchanges, such as the one on OK, stop here and leave what
  // the user typed in the boxes.
  if (!m_bFirstExchange) return;
  m_bFirstExchange = false;
  PAGEHANDLE page = m_hPageWindow ? static_cast<PAGEHANDLE>(SendMessageA(m_hPageWindow, PM_GETPAGE, 0, 0)) : 0;
  if (!page) {
    // Dropping the handle sends FormatLength and RenderPreview down their paths for a missing
    // page. The sizes are set before the boxes are filled because the change handlers compute from
    // them.
    m_hPageWindow = nullptr;
    m_nUnit = 1;
    m_pageSize = m_selectionSize = m_rememberedSize = SIZE{8500, 11000};
    SetDlgItemTextA(m_hWnd, IDC_KR_WEB_WIDTH, "8.5in");
    SetDlgItemTextA(m_hWnd, IDC_KR_WEB_HEIGHT, "11in");
    return;
  }
  const LONG unit = static_cast<LONG>(SendMessageA(m_hPageWindow, PM_SETUNIT, 0, 0)) & 0xFFFF;
  m_nUnit = static_cast<WORD>(PageIsUnit(unit) ? unit : PAGE_UNIT_INCH);
  RECT paper{}, selection{};
  PageGetPictureRect(page, false, &paper);
  // The absolute values give a positive size whichever way the rectangle's axes run.
  m_pageSize = SIZE{std::abs(paper.right - paper.left), std::abs(paper.top - paper.bottom)};
  if (PageGetPageAttribute(page, 319, 0) != 0 && PageGetPictureRect(page, true, &selection) == PAGE_OK) {
    m_selectionSize = SIZE{std::abs(selection.right - selection.left), std::abs(selection.top - selection.bottom)};
  } else {
    if (CWnd* box = GetDlgItem(IDC_KR_WEB_SELECTED_ONLY)) box->EnableWindow(FALSE);
    // With no selection both references equal the page, so the proportions still have a size to
    // work from.
    m_selectionSize = m_pageSize;
  }
  // Holds the size for the state of the check box not now shown: the page's size is on display,
  // the selection's waits here.
  m_rememberedSize = m_selectionSize;
  // Setting an edit box's text raises its change notification; unguarded, filling in the height
  // would make KeepProportion rewrite the width.
  m_bGuard = 1;
  ShowSize(m_pageSize);
  m_bGuard = 0;
}

void KExportToWeb::ShowSize(const SIZE& size) {
  char text[100] = "";
  FormatLength(size.cy, text, sizeof text);
  SetDlgItemTextA(m_hWnd, IDC_KR_WEB_HEIGHT, text);
  FormatLength(size.cx, text, sizeof text);
  SetDlgItemTextA(m_hWnd, IDC_KR_WEB_WIDTH, text);
}

SIZE KExportToWeb::ReadSize() {
  // Each side falls back on its own to 8.5in or 11in when its text cannot be parsed.
  SIZE size{8500, 11000};
  LONG length = 0;
  if (PageParseLength(WindowText(::GetDlgItem(m_hWnd, IDC_KR_WEB_WIDTH)).c_str(), &length, m_nUnit)) size.cx = length;
  if (PageParseLength(WindowText(::GetDlgItem(m_hWnd, IDC_KR_WEB_HEIGHT)).c_str(), &length, m_nUnit)) size.cy = length;
  return size;
}

BOOL KExportToWeb::OnInitDialog() {
  // Must come first: it runs the data exchange, which may clear m_hPageWindow and fills the boxes
  // that OnExportSelectedOnly reads.
  CDialog::OnInitDialog();
  // The preview box draws the picture itself (a picture drawn on the dialog
  // would lie under the box).
  if (HWND preview = ::GetDlgItem(m_hWnd, IDC_KR_WEB_PREVIEW))
    ::SetWindowLongPtrA(preview, GWL_STYLE, (::GetWindowLongPtrA(preview, GWL_STYLE) & ~LONG_PTR{0x1F}) | kStaticOwnerDraw);
  const PAGEHANDLE page = m_hPageWindow ? static_cast<PAGEHANDLE>(SendMessageA(m_hPageWindow, PM_GETPAGE, 0, 0)) : 0;
  if (page && PageGetPageAttribute(page, 319, 0) != 0) {
    ::CheckDlgButton(m_hWnd, IDC_KR_WEB_SELECTED_ONLY, BST_CHECKED);
    // CheckDlgButton sends no click notification, so the handler is called directly to swap the
    // sizes and draw the preview.
    OnExportSelectedOnly();
  } else {
    RenderPreview();
  }
  if (m_bPictureOnly)
    if (CWnd* button = GetDlgItem(IDC_KR_WEB_SET_PASSWORD)) button->EnableWindow(FALSE);
  return TRUE;
}

void KExportToWeb::OnExportSelectedOnly() {
  // Read before ShowSize overwrites the boxes, since the two sizes trade places. With 8500 by
  // 11000 shown and 2000 by 1000 remembered, ticking shows the latter, and unticking brings back
  // the former with any edits made to it.
  const SIZE shown = ReadSize();
  m_bGuard = 1;
  ShowSize(m_rememberedSize);
  m_bGuard = 0;
  m_rememberedSize = shown;
  m_bSelectedOnly = ::IsDlgButtonChecked(m_hWnd, IDC_KR_WEB_SELECTED_ONLY) == BST_CHECKED;
  RenderPreview();
}

// The other side follows the one typed, in the proportions of the page (or
// of the selected objects).
void KExportToWeb::KeepProportion(UINT changed, UINT other, LONG SIZE::*changedSide, LONG SIZE::*otherSide) {
  // Writing the other box raises its own change notification, which would come back here and alter
  // the side being typed.
  if (m_bGuard) return;
  m_bGuard = 1;
  LONG length = 0;
  const SIZE& reference = m_bSelectedOnly ? m_selectionSize : m_pageSize;
  if (PageParseLength(WindowText(::GetDlgItem(m_hWnd, changed)).c_str(), &length, m_nUnit) &&
      reference.*changedSide != 0) {
    // On a page of 8500 by 11000, a typed width of 4250 gives a height of 11000 * 4250 / 8500 =
    // 5500. The product is taken in 64 bits because 11000 * 200000 already exceeds 32.
    const LONG follows = static_cast<LONG>(static_cast<long long>(reference.*otherSide) * length / reference.*changedSide);
    char text[100] = "";
    PageFormatLength(text, sizeof text, follows, m_nUnit);
    SetDlgItemTextA(m_hWnd, other, text);
  }
  m_bGuard = 0;
}

void KExportToWeb::OnChangeHeight() { KeepProportion(IDC_KR_WEB_HEIGHT, IDC_KR_WEB_WIDTH, &SIZE::cy, &SIZE::cx); }
void KExportToWeb::OnChangeWidth() { KeepProportion(IDC_KR_WEB_WIDTH, IDC_KR_WEB_HEIGHT, &SIZE::cx, &SIZE::cy); }

void KExportToWeb::RefuseSize(UINT box) {
  char high[20] = "", low[20] = "";
  PageFormatLength(high, sizeof high, kWebPictureMax, m_nUnit);
  PageFormatLength(low, sizeof low, kWebPictureMin, m_nUnit);
  char text[512];
  std::snprintf(text, sizeof text, kWebSizeOutOfRange, high, low, high, low);
  AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  if (HWND control = ::GetDlgItem(m_hWnd, box)) ::SetFocus(control);
}

void KExportToWeb::OnOK() {
  m_resultSize = ReadSize();
  // Returning through RefuseSize skips CDialog::OnOK, so the dialog stays open with the focus in
  // the box at fault; the height is checked first.
  if (m_resultSize.cy < kWebPictureMin || m_resultSize.cy > kWebPictureMax) return RefuseSize(IDC_KR_WEB_HEIGHT);
  if (m_resultSize.cx < kWebPictureMin || m_resultSize.cx > kWebPictureMax) return RefuseSize(IDC_KR_WEB_WIDTH);
  CDialog::OnOK();
}

void KExportToWeb::SetMetafileSettings(UINT resolution, UINT bitmap, int oldResolution, int oldBitmap) {
  // A resolution of 0 leaves the stored hmetares as it is and sets MetaBitmap to 0.
  if (resolution == 0) {
    WriteIniInt(kPageW, "MetaBitmap", 0, 0);
  } else {
    WriteIniInt(kPageW, "hmetares", static_cast<int32_t>(resolution), 0);
    WriteIniInt(kPageW, "MetaBitmap", static_cast<int32_t>(bitmap), 0);
  }
  WriteIniInt(kPageW, "oldhmetares", oldResolution, 1);
  WriteIniInt(kPageW, "oldMetaBitmap", oldBitmap, 1);
}

void KExportToWeb::RenderPreview() {
  if (!m_hPageWindow) return;
  const int resolution = GetIniInt(kPageW, "hmetares", 300);
  const int bitmap = GetIniInt(kPageW, "MetaBitmap", 1);
  // The stored settings are replaced just for the PM_GETPICTURE call and put back right after it.
  // An early return between the two calls would leave the user's settings at 96 and 1.
  SetMetafileSettings(96, 1, resolution, bitmap);
  auto block = reinterpret_cast<HGLOBAL>(SendMessageA(m_hPageWindow, PM_GETPICTURE, m_bSelectedOnly ? 1 : 0, 0));
  SetMetafileSettings(static_cast<UINT>(resolution), static_cast<UINT>(bitmap), -1, -1);
  HENHMETAFILE picture = nullptr;
  if (block) {
    if (auto* pict = static_cast<PageMetafilePict*>(GlobalLock(block))) {
      // The metafile handle is taken out before the block is freed; GlobalFree releases the block,
      // not the metafile, which m_hPreview then owns.
      picture = pict->hMF;
      GlobalUnlock(block);
    }
    GlobalFree(block);
  }
  // The old picture goes even when no new one came, so a failed render empties the preview instead
  // of showing a stale scope.
  if (m_hPreview) DeleteEnhMetaFile(m_hPreview);
  m_hPreview = picture;
  if (CWnd* preview = GetDlgItem(IDC_KR_WEB_PREVIEW)) preview->Invalidate();
}

// The preview keeps the picture's proportions inside its box.
LRESULT KExportToWeb::OnDrawItemMessage(WPARAM id, LPARAM item) {
  auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(item);
  if (id != IDC_KR_WEB_PREVIEW || !draw) return FALSE;
  RECT box = draw->rcItem;
  InflateRect(&box, -4, -4);
  ENHMETAHEADER_INFO header{};
  if (!m_hPreview || !GetEnhMetaFileHeaderInfo(m_hPreview, &header)) return TRUE;
  const double w = header.rclFrame.right - header.rclFrame.left, h = header.rclFrame.bottom - header.rclFrame.top;
  const int boxW = box.right - box.left, boxH = box.bottom - box.top;
  if (w <= 0 || h <= 0 || boxW <= 0 || boxH <= 0) return TRUE;
  // The smaller ratio makes both sides fit, and the frame's units cancel out. A frame of 8500 by
  // 11000 in a box of 170 by 110 scales by 0.01 to 85 by 110, set 42 from the left.
  const double scale = std::min(boxW / w, boxH / h);
  const int pw = static_cast<int>(w * scale), ph = static_cast<int>(h * scale);
  RECT frame{box.left + (boxW - pw) / 2, box.top + (boxH - ph) / 2, 0, 0};
  frame.right = frame.left + pw;
  frame.bottom = frame.top + ph;
  // A metafile paints just what it records, so the paper is whitened first.
  PatBlt(draw->hDC, frame.left, frame.top, pw, ph, WHITENESS);
  PlayEnhMetaFile(draw->hDC, m_hPreview, &frame);
  return TRUE;
}

void KExportToWeb::OnSetPassword() {
  // Owned by this dialog, which it holds still: an OK here while it is up
  // would write the notebook without the password being set.
  KPasswordDialog dialog(m_strPassword, this);
  // Cancel keeps the former password; a new one is held in m_strPassword and not written to the
  // document here.
  if (dialog.DoModal() == IDOK) m_strPassword = dialog.m_strResult;
}

void KExportToWeb::OnDestroy() {
  if (m_hPreview) DeleteEnhMetaFile(m_hPreview);
  // Cleared so that the destructor does not delete the same metafile again.
  m_hPreview = nullptr;
  CDialog::OnDestroy();
}
