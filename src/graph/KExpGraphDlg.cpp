/*
 * Exports a graph page to a picture file at a chosen resolution and colour depth. The constructor
 * turns the format name into a row of kRows, OnInitDialog fills the controls from that row and the
 * saved settings, and OnOK reads the controls back and calls WritePicture. From the end of
 * OnInitDialog until the dialog is done, the resolution settings in section PageW hold temporary
 * values, which RestoreResolutionSettings must put back. With m_bPressOk set, the dialog presses
 * its own OK and leaves the saved choices alone.
 */
#include "graph/KExpGraphDlg.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "engines/export/page_export.h"
#include "foundation/Settings.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/winbase.h"

void RegisterGraphResources(HINSTANCE instance);

BEGIN_MESSAGE_MAP(KExpGraphDlg, CDialog)
ON_CBN_KILLFOCUS(2031, &KExpGraphDlg::OnDpiKillFocus)
ON_CBN_SELENDOK(2032, &KExpGraphDlg::OnColorSelEndOk)
ON_BN_CLICKED(2033, &KExpGraphDlg::OnExportSelectedOnly)
ON_BN_CLICKED(IDHELP, &KExpGraphDlg::OnHelp)
END_MESSAGE_MAP()

namespace {

constexpr UINT kDpiBox = 2031, kColorBox = 2032, kSelectedBox = 2033;
constexpr const char* kSettings = "ExportPage Settings";
constexpr const char* kPageW = "PageW";

struct Choice {
  const char* text;
  int value;
};
const Choice kResolutionsA[] = {{"72", 72}, {"100", 100}, {"150", 150}, {"300", 300}, {"600", 600}};
const Choice kResolutionsB[] = {{"72", 72}, {"100", 100}, {"150", 150}, {"300", 300}, {"600", 600}, {"1200", 1200}};
const Choice kColorsBmp[] = {{"Monochrome", 1}, {"16 Color", 4}, {"256 Color", 8}, {"24-bit", 24}};
const Choice kColorsJpg[] = {{"Gray Scale", 8}, {"24-bit", 24}};
const Choice kColorsAll[] = {{"Monochrome", 1}, {"16 Color", 4}, {"256 Color", 8}, {"HiColor (16-bit)", 16}, {"24-bit", 24}};

// m_nFormat is an index into kRows, and FillCombos and OnInitDialog test it against fixed numbers,
// such as 1 for JPG or 9 for EPSV. A row put in the middle would shift them.
struct Row {
  const char* name;
  const char* title;
  bool wideResolutions;  // B: up to 1200
};
// The dialog's formats; PNG is ours, after the eleven of the table.
const Row kRows[] = {
    {"BMP", "Export Bitmap File", false},
    {"JPG", "Export JPEG File", false},
    {"WMF", "Export Windows Metafile", false},
    {"TIFCMYK", "Export Tagged Info File (CMYK)", true},
    {"TIFRGB", "Export Tagged Info File (RGB)", false},
    {"EPS", "Export Encapsulated PS File", true},
    {"GIF", "Export GIF File", false},
    {"TIFCMYKPB", "Export Tagged Info File (CMYK Compressed)", true},
    {"TIFRGBPB", "Export Tagged Info File (RGB Compressed)", false},
    {"EPSV", "Export Vector Encapsulated PS File", true},
    {"EPSVNP", "Export Vector Encapsulated PS File (no preview)", true},
    {"PNG", "Export PNG File", false},
};
// Twelve rows take indexes 0 to 11, and kUnknownFormat is 12, the first value past them. A
// thirteenth row would take that index, so the constant has to grow with the table.
constexpr int kRowCount = sizeof kRows / sizeof kRows[0];

void EnsureResources() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGraphResources(GetModuleHandleA(nullptr));
}

}  // namespace

KExpGraphDlg::KExpGraphDlg(CWnd* parent, const char* formatName, const char* fileName, HWND pageWindow,
                           BOOL pressOkAtOnce, int resolution, int color, int selectedOnly)
    : CDialog(IDD, parent),
      m_strFormat(formatName ? formatName : ""),
      m_strFile(fileName ? fileName : ""),
      m_hPageWindow(pageWindow),
      m_nColor(color),
      m_nResolution(resolution),
      m_nSelectedOnly(selectedOnly),
      m_bPressOk(pressOkAtOnce) {
  EnsureResources();
  m_nFormat = FormatIndexOf(m_strFormat);
}

int KExpGraphDlg::FormatIndexOf(const std::string& name) {
  for (int i = 0; i < kRowCount; ++i)
    if (name == kRows[i].name) return i;
  return kUnknownFormat;
}

void KExpGraphDlg::SetResolutionSettings(int resolution, int bitmaps, int oldResolution, int oldBitmaps) {
  // At 0 only the bitmap flag is cleared and hmetares keeps what it held, which in OnOK is the 80
  // written by OnInitDialog.
  if (resolution != 0) {
    WriteIniInt(kPageW, "hmetares", resolution, 1);
    WriteIniInt(kPageW, "MetaBitmap", bitmaps, 1);
  } else {
    WriteIniInt(kPageW, "MetaBitmap", 0, 1);
  }
  WriteIniInt(kPageW, "oldhmetares", oldResolution, 1);
  WriteIniInt(kPageW, "oldMetaBitmap", oldBitmaps, 1);
}

void KExpGraphDlg::RestoreResolutionSettings() {
  // The values read at the end of OnInitDialog go back; where a key was missing these are the
  // defaults, 300 and 1.
  WriteIniInt(kPageW, "hmetares", m_nSavedHmetares, 1);
  WriteIniInt(kPageW, "MetaBitmap", m_nSavedMetaBitmap, 1);
  WriteIniInt(kPageW, "oldhmetares", -1, 1);
  WriteIniInt(kPageW, "oldMetaBitmap", -1, 1);
}

void KExpGraphDlg::FillCombos() {
  const Row& row = kRows[m_nFormat];
  auto fill = [this](int id, const Choice* choices, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      // The box says where the line went, so the value is attached to the right one even if the
      // box sorts its lines.
      LRESULT at = SendDlgItemMessage(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(choices[i].text));
      SendDlgItemMessage(id, CB_SETITEMDATA, static_cast<WPARAM>(at), choices[i].value);
    }
  };
  if (row.wideResolutions) fill(kDpiBox, kResolutionsB, std::size(kResolutionsB));
  else fill(kDpiBox, kResolutionsA, std::size(kResolutionsA));
  if (m_nFormat == 0) fill(kColorBox, kColorsBmp, std::size(kColorsBmp));
  else if (m_nFormat == 1) fill(kColorBox, kColorsJpg, std::size(kColorsJpg));
  else fill(kColorBox, kColorsAll, std::size(kColorsAll));
}

BOOL KExpGraphDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_nFormat == kUnknownFormat) {
    char text[256];
    std::snprintf(text, sizeof text, "Unknown graphic format: \"%s\"", m_strFormat.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  SetWindowText((std::string(kRows[m_nFormat].title) + " - " + m_strFile).c_str());
  FillCombos();
  // CMYK is always four 8-bit inks and raster EPS a palette picture: their
  // depth is fixed.
  const char* fixed = m_nFormat == 3 || m_nFormat == 7 ? "24" : m_nFormat == 5 ? "256" : nullptr;
  bool colorEnabled = true;
  // CB_SELECTSTRING matches the start of a line, so 24 finds 24-bit and 256 finds 256 Color; -1
  // makes it search the whole list.
  if (fixed && SendDlgItemMessage(kColorBox, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(fixed)) >= 0) {
    GetDlgItem(kColorBox)->EnableWindow(FALSE);
    colorEnabled = false;
  }
  // The saved settings: resolution, colour index, selected only.
  char saved[64] = {};
  GetIniString(kSettings, m_strFormat.c_str(), "", saved, sizeof saved);
  int savedDpi = 0, savedColor = 0, savedSelected = 0;
  std::sscanf(saved, "%d,%d,%d", &savedDpi, &savedColor, &savedSelected);
  // A saved resolution out of range (a settings file edited by hand) would
  // refuse every export: the default takes its place.
  if (m_nResolution == -1) m_nResolution = savedDpi >= 1 && savedDpi <= 1200 ? savedDpi : 300;
  SetDlgItemInt(kDpiBox, static_cast<UINT>(m_nResolution), FALSE);
  if (colorEnabled) {
    LRESULT count = SendDlgItemMessage(kColorBox, CB_GETCOUNT);
    // Nothing saved yet: the deepest colour, not monochrome.
    if (!saved[0] || savedColor < 0 || savedColor >= count) savedColor = static_cast<int>(count) - 1;
    SendDlgItemMessage(kColorBox, CB_SETCURSEL, static_cast<WPARAM>(savedColor));
    if (m_nColor == -1) m_nColor = static_cast<int>(SendDlgItemMessage(kColorBox, CB_GETITEMDATA, static_cast<WPARAM>(savedColor)));
  } else {
    LRESULT sel = SendDlgItemMessage(kColorBox, CB_GETCURSEL);
    m_nColor = static_cast<int>(SendDlgItemMessage(kColorBox, CB_GETITEMDATA, static_cast<WPARAM>(sel)));
  }
  PAGEHANDLE page = Page();
  LONG selectedCount = page ? static_cast<LONG>(PageGetPageAttribute(page, 319, 0)) : 0;
  // An unset choice follows the page: on when something is selected, otherwise off.
  if (m_nSelectedOnly == -1) m_nSelectedOnly = selectedCount ? 1 : 0;
  CheckDlgButton(kSelectedBox, m_nSelectedOnly ? 1 : 0);
  if (!selectedCount) GetDlgItem(kSelectedBox)->EnableWindow(FALSE);
  if (m_nFormat == 2 || m_nFormat == 9) GetDlgItem(kDpiBox)->EnableWindow(FALSE);
  // Both must be read before SetResolutionSettings overwrites them. If hmetares was 300, the
  // section then holds hmetares 80 and oldhmetares 300.
  m_nSavedHmetares = GetIniInt(kPageW, "hmetares", 300);
  m_nSavedMetaBitmap = GetIniInt(kPageW, "MetaBitmap", 1);
  SetResolutionSettings(80, 1, m_nSavedHmetares, m_nSavedMetaBitmap);
  // Posted, not called, so that OnOK runs after the dialog has finished initialising.
  if (m_bPressOk) PostMessage(WM_COMMAND, IDOK, 0);
  return TRUE;
}

void KExpGraphDlg::OnDpiKillFocus() {
  BOOL ok = FALSE;
  UINT dpi = GetDlgItemInt(kDpiBox, &ok, FALSE);
  if (!ok || dpi < 1 || dpi > 1200) {
    // Put back first: the message takes the keyboard from the box, whose
    // losing it must not find the refused number again and say so twice.
    SetDlgItemInt(kDpiBox, static_cast<UINT>(m_nResolution), FALSE);
    AfxMessageBox("Illegal DPI Resolution", MB_OK | MB_ICONSTOP);
    return;
  }
  m_nResolution = static_cast<int>(dpi);
}

void KExpGraphDlg::OnColorSelEndOk() {
  LRESULT sel = SendDlgItemMessage(kColorBox, CB_GETCURSEL);
  if (sel >= 0) m_nColor = static_cast<int>(SendDlgItemMessage(kColorBox, CB_GETITEMDATA, static_cast<WPARAM>(sel)));
}

// The flag is flipped, not read from the box, so it relies on OnInitDialog having set both alike.
void KExpGraphDlg::OnExportSelectedOnly() { m_nSelectedOnly = m_nSelectedOnly ? 0 : 1; }


PAGEHANDLE KExpGraphDlg::Page() const {
  return m_hPageWindow ? static_cast<PAGEHANDLE>(::SendMessageA(m_hPageWindow, PM_GETPAGE, 0, 0)) : m_hPage;
}

BOOL KExpGraphDlg::WritePicture(std::string* error) {
  picture_export::Format format;
  // The unknown index is tested first because kRows has no element 12.
  if (m_nFormat == kUnknownFormat || !picture_export::FormatFromName(kRows[m_nFormat].name, &format)) {
    *error = "Unknown graphic format";
    return FALSE;
  }
  PAGEHANDLE page = Page();
  picture_export::Options options;
  options.dpi = m_nResolution;
  // A depth of 0 or below becomes 24 bits. For JPEG, 1 or 4 is then raised to 8.
  options.bits = m_nColor > 0 ? m_nColor : 24;
  if (format == picture_export::Format::Jpeg && options.bits < 8) options.bits = 8;
  // Running out of memory is a failed export with its reason, as any other.
  return picture_export::ExportGraphPage(page, format, options, m_nSelectedOnly != 0, m_strFile, error) ? TRUE : FALSE;
}

void KExpGraphDlg::OnOK() {
  // A typed resolution counts even when the box still has the focus; one
  // out of range is refused as on leaving the box, and nothing is written.
  BOOL ok = FALSE;
  UINT dpi = GetDlgItemInt(kDpiBox, &ok, FALSE);
  if (ok && dpi >= 1 && dpi <= 1200) {
    m_nResolution = static_cast<int>(dpi);
  } else if (!m_bPressOk && GetDlgItem(kDpiBox)->IsWindowEnabled()) {
    // Only a user facing an enabled box gets here; an automatic export or a greyed box goes on
    // with the resolution it already had.
    OnDpiKillFocus();
    return;
  }
  // So does the colour shown, however it was chosen (the keyboard changes a
  // closed list without ending a selection).
  if (!m_bPressOk && GetDlgItem(kColorBox)->IsWindowEnabled()) OnColorSelEndOk();
  int bitmap = GetIniInt(kPageW, "Export3DBitmap", 1);
  int res3d = GetIniInt(kPageW, "Export3DRes", 0);
  // A non-zero Export3DRes is a lower limit: with 600 set, an export at 300 writes 600 and one at
  // 1200 keeps 1200; 0 leaves the chosen resolution. When Export3DBitmap is 0 the bitmap flag is
  // cleared instead.
  if (bitmap == 0) SetResolutionSettings(0, 0, m_nSavedHmetares, m_nSavedMetaBitmap);
  else SetResolutionSettings(res3d ? std::max(m_nResolution, res3d) : m_nResolution, 1, m_nSavedHmetares, m_nSavedMetaBitmap);
  m_strError.clear();
  BOOL written = WritePicture(&m_strError);
  // Restored before any message box or return, so a failed export leaves no temporary values
  // behind.
  RestoreResolutionSettings();
  // Saved even when the export failed, but not for an automatic export, whose arguments would
  // replace the user's choices. The colour goes in as its line number, the form OnInitDialog
  // reads: a 24-bit PNG of the whole page at 300 gives 300,4,0.
  if (!m_bPressOk) {
    char value[64];
    LRESULT sel = SendDlgItemMessage(kColorBox, CB_GETCURSEL);
    std::snprintf(value, sizeof value, "%d,%d,%d", m_nResolution, static_cast<int>(sel), m_nSelectedOnly);
    WriteIniString(kSettings, m_strFormat.c_str(), value);
  }
  if (!written) {
    // The file was not written: say so, and do not end as if it were.
    std::string text = "Error exporting " + m_strFile + "\n" + m_strError;
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONSTOP);
    EndDialog(static_cast<int>(IDEXPORTFAILED));
    return;
  }
  EndDialog(IDOK);
}

void KExpGraphDlg::OnCancel() {
  RestoreResolutionSettings();
  EndDialog(IDCANCEL);
}
