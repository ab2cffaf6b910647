#include "graph/KPageClientItemView.h"
#include "graph/KPageRuler.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>


#include "engines/export/page_export.h"
#include "engines/grid/gridwnd.h"
#include "engines/page/page_draw.h"
#include "foundation/MessageBox.h"
#include "foundation/Settings.h"
#include "graph/KExpGraphDlg.h"
#include "graph/KPageClientItem.h"
#include "graph/KPageRecording.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxdlgs.h"
#include "platform/core/winbase.h"
#include "recorder/CRecorder.h"

IMPLEMENT_DYNCREATE(KPageClientItemView, KPickeeView)
BEGIN_MESSAGE_MAP(KPageClientItemView, KPickeeView)
ON_UPDATE_COMMAND_UI(KPageClientItemView::kFirstVerbCommand, &KPageClientItemView::ShowObjectVerbMenu)
ON_COMMAND(57634, &KPageClientItemView::OnEditCopy)
ON_COMMAND(57635, &KPageClientItemView::OnEditCut)
ON_UPDATE_COMMAND_UI(57634, &KPageClientItemView::OnUpdateCopyOrCut)
ON_UPDATE_COMMAND_UI(57635, &KPageClientItemView::OnUpdateCopyOrCut)
ON_COMMAND(57643, &KPageClientItemView::OnUndo)
ON_UPDATE_COMMAND_UI(57643, &KPageClientItemView::OnUpdateUndo)
ON_COMMAND(57644, &KPageClientItemView::OnRedo)
ON_UPDATE_COMMAND_UI(57644, &KPageClientItemView::OnUpdateRedo)
ON_COMMAND(KPageClientItemView::kExportCommand, &KPageClientItemView::OnFileExport)
// File/Print... (and Ctrl+P) asks with the print dialog; the toolbar's
// Print goes straight to the default printer.
ON_COMMAND(KPageClientItemView::kPrintWithDialogCommand, &KItemView::OnPrintWithDialog)
ON_COMMAND(KPageClientItemView::kPrintCommand, &KItemView::OnPrintNoDialog)
END_MESSAGE_MAP()

namespace {

constexpr const char* kDeleteGraphToo = "Do you want to delete the graph as well as the curve?";
constexpr const char* kGraphPage = "Graph Page";
constexpr const char* kBusyPrinting = "Cannot perform operation until printing is completed.";
constexpr const char* kPrintNotStarted = "Failed to start print job.";
constexpr const char* kNoPrintService =
    "No print service (the lp command) is installed. Choose Print... from the File menu and print to a file.";
constexpr const char* kFileNotWritten = "The file could not be written.";
constexpr const char* kPrintFailed = "The page could not be printed.";
constexpr const char* kUndoFailed =
    "There was an error saving undo information.  You cannot undo this operation.  Press 'Yes' to continue "
    "attempting to save undo information during this session.  Press 'No' to disable saving undo information for "
    "this page until it is closed and reopened.";

BOOL g_printing = FALSE;  // one print at a time in the process

// The views by the page window each one shows, which the page engine names
// with each notification. A view need not have a window of its own: keyed by
// that, the views drawing their pages off screen took each other's
// notifications (and their data items each other's columns).
std::map<HWND, KPageClientItemView*>& Views() {
  static auto* views = new std::map<HWND, KPageClientItemView*>;
  return *views;
}

LRESULT Notified(HWND owner, HWND target, int code, PAGEHANDLE object, PAGEVALUE data) {
  auto it = Views().find(owner);
  return it == Views().end() ? 0 : it->second->OnPageNotify(owner, target, code, object, data);
}

// The paper sizes (DMPAPER codes) in tenths of a millimetre, as documented.
struct Paper {
  short code;
  LONG first, second;
};
const Paper kPapers[] = {
    {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},  {4, 4318, 2794},  {5, 2159, 3556},  {6, 1397, 2159},
    {7, 1842, 2667},  {8, 2970, 4200},  {9, 2100, 2970},  {10, 2100, 2970}, {11, 1480, 2100}, {12, 2500, 3540},
    {13, 1820, 2570}, {14, 2159, 3302}, {15, 2150, 2750}, {16, 2540, 3556}, {17, 2794, 4318}, {18, 2159, 2794},
    {19, 984, 2254},  {20, 1048, 2413}, {21, 1143, 2635}, {22, 1207, 2794}, {23, 1270, 2921}, {24, 4318, 5588},
    {25, 5588, 8636}, {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580}, {30, 2290, 3240},
    {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530}, {34, 1760, 2500}, {35, 1760, 1250}, {36, 1100, 2300},
    {37, 984, 1905},  {38, 921, 1651},  {39, 3778, 2794}, {40, 2159, 3048}, {41, 2159, 3302}, {42, 2500, 3530},
    {43, 1000, 1480}, {44, 2286, 2794}, {45, 2540, 2794}, {46, 3810, 2794}, {47, 2200, 2200}, {50, 2413, 3048},
    {51, 2413, 3810}, {52, 2969, 4572}, {53, 2355, 3223}, {54, 2159, 2794}, {55, 2100, 2970}, {56, 2413, 3048},
    {57, 2270, 3560}, {58, 3050, 4870}, {59, 2159, 3223}, {60, 2100, 3300}, {61, 1480, 2100}, {62, 1820, 2570},
    {63, 3220, 4450}, {64, 1740, 2350}, {65, 2010, 2760}, {66, 4200, 5940}, {67, 2970, 4200}, {68, 3220, 4450},
};

}  // namespace

KPageClientItemView::KPageClientItemView() { m_bUndoOff = GetIniInt("Undo", "GlobalUndo", 1) == 0; }

KPageClientItemView::~KPageClientItemView() {
  if (KPageClientItem* item = GetPageItem()) item->ReleaseWindowPage();
  if (m_hPageWindow) {
    Views().erase(m_hPageWindow);
    GridRepaintOnChange(m_hPageWindow, 0);
    PageDestroyWindow(m_hPageWindow);
  }
}

KPageClientItem* KPageClientItemView::GetPageItem() const { return dynamic_cast<KPageClientItem*>(m_pItem); }

CView* KPageClientItemView::GetDataView() {
  KPageClientItem* item = GetPageItem();
  if (!item) return nullptr;
  KItem* worksheet = nullptr;
  KItem* excel = nullptr;
  item->GetDataItem(worksheet, excel);
  KItem* data = worksheet ? worksheet : excel;
  return data ? data->GetView() : nullptr;
}

PAGEHANDLE KPageClientItemView::GetPage() const {
  return m_hPageWindow ? static_cast<PAGEHANDLE>(::SendMessageA(m_hPageWindow, PM_GETPAGE, 0, 0)) : 0;
}

int KPageClientItemView::CreatePageWindow(const char* title, BOOL show, HWND dataWindow) {
  std::string name;
  if (title) {
    name = title;
  } else {
    KNotebookDoc* doc = dynamic_cast<KNotebookDoc*>(GetDocument());
    if (doc) name = doc->GetTitle().GetString();
    if (KPageClientItem* item = GetPageItem()) name += "!" + item->GetName();
  }
  m_hDataWindow = dataWindow;
  RECT client{};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  // Inside the view the page window is a child that takes the mouse; a view
  // without a window (a page drawn off screen) gives the engine its default.
  const DWORD style = m_hWnd ? WS_CHILD | WS_CLIPSIBLINGS | (show ? WS_VISIBLE : 0) : 0x18000000 & ~(show ? 0 : 0x10000000);
  m_hPageWindow = PageCreateWindow(m_hWnd, name.c_str(), client.left, client.top, client.right - client.left,
                                   client.bottom - client.top, dataWindow, style);
  if (!m_hPageWindow) return 1;
  Views()[m_hPageWindow] = this;
  PageNotifyTarget target{m_hWnd, 17, &Notified, 0};
  ::SendMessageA(m_hPageWindow, PM_SETNOTIFY, 0, reinterpret_cast<LPARAM>(&target));
  ::SendMessageA(m_hPageWindow, PM_SETVERBBASE, 0, 0xE210);
  ::SendMessageA(m_hPageWindow, PM_SETOPTION142E, 0, 16);
  // The page measures in the user's unit from the start, as the rulers do
  // (the Options page sends the same when it is confirmed with a page open).
  const int unit = GetIniInt("PageW", "DefaultMeasurementUnit", 1);
  ::SendMessageA(m_hPageWindow, PM_SETUNIT, 1, unit);
  ::SendMessageA(m_hPageWindow, PM_SETRULERUNIT, static_cast<WPARAM>(unit), 0);
  if (KPageClientItem* item = GetPageItem()) item->AdoptWindowPage(m_hPageWindow);
  SetZoomIndex(0);
  ::ShowWindow(m_hPageWindow, show ? SW_SHOW : SW_HIDE);
  AttachPageRulers(this, m_hPageWindow);
  return 0;
}

// --- zoom ---------------------------------------------------------------------

LONG KPageClientItemView::ZoomValueOf(int index) {
  static const LONG kValues[] = {5, 10, 20, 40, -10};
  return index >= 0 && index <= kZoomFit ? kValues[index] : 10;
}

int KPageClientItemView::ZoomIndexOfStored(LONG stored) {
  if (stored == -2) return kZoomFit;
  LONG tenths = stored < 0 ? 10 / (1 - stored) : 10 * stored + 10;
  for (int i = 0; i < kZoomFit; ++i)
    if (ZoomValueOf(i) == tenths) return i;
  return -1;
}

void KPageClientItemView::SetZoomIndex(int index) {
  m_nZoomIndex = std::clamp(index, 0, kZoomFit);
  if (m_nZoomIndex == kZoomFit) {
    ZoomToFit();
    return;
  }
  if (m_hPageWindow) {
    ::SendMessageA(m_hPageWindow, PM_SETZOOM, static_cast<WPARAM>(ZoomValueOf(m_nZoomIndex)), 0);
    ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
  }
  UpdatePageRulers(this, m_hPageWindow);
}

void KPageClientItemView::ZoomToFit() {
  m_nZoomIndex = kZoomFit;
  POINT zero{0, 0};
  if (m_hPageWindow) {
    ::SendMessageA(m_hPageWindow, PM_SETZOOM, static_cast<WPARAM>(-10), reinterpret_cast<LPARAM>(&zero));
    ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
  }
  UpdatePageRulers(this, m_hPageWindow);
}

void KPageClientItemView::ZoomStep(int direction) {
  if (direction > 0) m_nZoomIndex = m_nZoomIndex >= kZoomFit ? 0 : m_nZoomIndex + 1;
  else if (direction < 0) m_nZoomIndex = m_nZoomIndex <= 0 ? kZoomFit : m_nZoomIndex - 1;
  if (!m_hPageWindow) return;
  POINT zero{0, 0};
  if (m_nZoomIndex == kZoomFit) ::SendMessageA(m_hPageWindow, PM_SETZOOM, 0xFFF6, reinterpret_cast<LPARAM>(&zero));
  else ::SendMessageA(m_hPageWindow, PM_SETZOOM, static_cast<WPARAM>(ZoomValueOf(m_nZoomIndex)), 0);
  // The page shows at its new size at once, and the rulers follow.
  ::InvalidateRect(m_hPageWindow, nullptr, FALSE);
  UpdatePageRulers(this, m_hPageWindow);
}

void KPageClientItemView::ScrollPage(int bar, int code) {
  // The page window scrolls itself, as its scroll bars would.
  if (!m_hPageWindow) return;
  ::SendMessageA(m_hPageWindow, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, 0), 0);
  UpdatePageRulers(this, m_hPageWindow);
}

// --- export -------------------------------------------------------------------

namespace {

// The picture types offered, in the order of the file dialog's list, with
// the extensions each is known by.
struct ExportType {
  const char* format;
  const char* extensions[2];
};
const ExportType kExportTypes[] = {{"PNG", {"png", nullptr}}, {"JPG", {"jpg", "jpeg"}}, {"TIFRGB", {"tif", "tiff"}},
                                   {"EPS", {"eps", nullptr}}, {"BMP", {"bmp", nullptr}},  {"GIF", {"gif", nullptr}},
                                   {"WMF", {"wmf", nullptr}}};

}  // namespace

namespace {

// The extension a path ends in, in lower case, without its point.
std::string LowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

const ExportType* TypeOfExtension(const std::string& ext) {
  for (const ExportType& type : kExportTypes)
    for (const char* known : type.extensions)
      if (known && ext == known) return &type;
  return nullptr;
}

const ExportType& TypeAt(DWORD filterIndex) {
  return filterIndex >= 1 && filterIndex <= std::size(kExportTypes) ? kExportTypes[filterIndex - 1] : kExportTypes[0];
}

// The save dialog of File Export. The name chosen is the one the picture
// goes to: one with no picture extension gets the chosen type's, and the
// question whether to replace an existing file is asked of that name.
class KExportFileDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;
  BOOL OnFileNameOK() override {
    const std::string path = KPageClientItemView::ExportPathFor(m_strPath.GetString(), m_ofn.nFilterIndex);
    CString text;
    if (path.size() >= MAX_PATH) {
      text.Format("%s\nThe file name is too long.\nPlease choose a name of at most %d characters.", path.c_str(),
                  MAX_PATH - 1);
      AfxMessageBox(text, MB_ICONEXCLAMATION);
      return TRUE;
    }
    if (::GetFileAttributesA(path.c_str()) != 0xFFFFFFFF) {
      text.Format("%s already exists.\nDo you want to replace it?", path.c_str());
      if (AfxMessageBox(text, MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) return TRUE;
    }
    m_strPath = path.c_str();
    lstrcpynA(m_szFileName, path.c_str(), MAX_PATH);
    return FALSE;
  }
};

}  // namespace

const char* KPageClientItemView::ExportFormatFor(const std::string& path, DWORD filterIndex) {
  const ExportType* typed = TypeOfExtension(LowerExtension(path));
  return typed ? typed->format : TypeAt(filterIndex).format;
}

std::string KPageClientItemView::ExportPathFor(const std::string& path, DWORD filterIndex) {
  if (TypeOfExtension(LowerExtension(path))) return path;
  return path + "." + TypeAt(filterIndex).extensions[0];
}

void KPageClientItemView::OnFileExport() {
  KPageClientItem* item = GetPageItem();
  PAGEHANDLE page = m_hPageWindow ? GetPage() : item ? item->GetPage() : 0;
  if (!page) return;
  // The replace question comes from the dialog's own check, on the name the
  // picture is written to.
  KExportFileDialog dialog(FALSE, "png", nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                           "PNG Picture (*.png)|*.png|JPEG Picture (*.jpg)|*.jpg|TIFF Picture (*.tif)|*.tif|"
                           "Encapsulated PostScript (*.eps)|*.eps|Bitmap (*.bmp)|*.bmp|GIF Picture (*.gif)|*.gif|"
                           "Windows Metafile (*.wmf)|*.wmf||",
                           this);
  dialog.m_ofn.lpstrTitle = "Export Graph";
  if (dialog.DoModal() != IDOK) return;
  const std::string path = dialog.GetPathName().GetString();
  const char* format = ExportFormatFor(path, dialog.m_ofn.nFilterIndex);
  KExpGraphDlg settings(this, format, path.c_str(), m_hPageWindow, FALSE);
  settings.m_hPage = page;
  // Only a picture written is recorded: a macro plays back what was done.
  if (settings.DoModal() != IDOK) return;
  if (CRecorder* r = GetActiveRecorder())
    r->RecordMethodWithTwoArgs("ActiveDocument.CurrentItem", "Export", path, true, format, true);
}

// --- clipboard ----------------------------------------------------------------

namespace {

// PNG bytes of the page's selected objects; empty when they cannot be drawn.
std::string SelectionPng(PAGEHANDLE page, int dpi) {
  picture_export::Options options;
  options.dpi = dpi;
  std::string error, bytes;
  if (!picture_export::GraphPagePng(page, options, true, &bytes, &error)) bytes.clear();
  return bytes;
}

}  // namespace

BOOL KPageClientItemView::CopySelection(BOOL cut) {
  PAGEHANDLE page = GetPage();
  if (!page) return FALSE;
  // Drawn before a cut takes the objects away.
  std::string png = SelectionPng(page, kCopyPictureDpi);
  if (cut) SaveUndoState("Cutting Page Object");
  if (::SendMessageA(m_hPageWindow, cut ? PM_CUT : PM_COPY, 0, 0) != PAGE_OK) return FALSE;
  if (png.empty() || !::OpenClipboard(m_hWnd)) return TRUE;
  ::EmptyClipboard();
  HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, png.size());
  if (void* p = h ? ::GlobalLock(h) : nullptr) {
    std::memcpy(p, png.data(), png.size());
    ::GlobalUnlock(h);
    if (!::SetClipboardData(::RegisterClipboardFormatA("PNG"), h)) ::GlobalFree(h);
  }
  ::CloseClipboard();
  return TRUE;
}

BOOL KPageClientItemView::HasSelection() const {
  PAGEHANDLE page = GetPage();
  return page && PageGetPageAttribute(page, 282, 0) != 0;
}

void KPageClientItemView::OnUpdateCopyOrCut(CCmdUI* ui) { ui->Enable(HasSelection()); }

// --- undo ---------------------------------------------------------------------

LONG KPageClientItemView::SaveUndoState(const char* text) {
  // Another edit: a drawing press that drew nothing is forgotten.
  m_pendingUndoText = nullptr;
  m_pendingUndoBytes.clear();
  return StoreUndoStep(text, nullptr);
}

// The step is the page as it is now, or as it was in the bytes given.
LONG KPageClientItemView::StoreUndoStep(const char* text, const std::string* bytes) {
  if (!m_hPageWindow) return PAGE_E_BADARG;
  auto save = [&](const char* name) {
    if (!bytes) return static_cast<LONG>(::SendMessageA(m_hPageWindow, PM_SAVEUNDO, 0, reinterpret_cast<LPARAM>(name)));
    return PageSetUndoStep(GetPage(), *bytes, name);
  };
  if (!text || m_bUndoOff) return save(nullptr);
  LRESULT previous = ::SendMessageA(m_hPageWindow, PM_SETUNDOOPTION, 1, 1);
  LONG result = save(text);
  ::SendMessageA(m_hPageWindow, PM_SETUNDOOPTION, 1, previous);
  if (result != 0 && ShowMessageBox(m_hWnd, kGraphPage, kPromptYes100, MB_YESNO | MB_ICONQUESTION, 0, "%s", kUndoFailed) == IDNO)
    m_bUndoOff = TRUE;
  return result;
}

void KPageClientItemView::OnUndo() {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember(kwActiveCurrentItem, kwUndo);
  if (m_hPageWindow) ::SendMessageA(m_hPageWindow, PM_UNDO, 0, 0);
}

void KPageClientItemView::OnRedo() {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember(kwActiveCurrentItem, kwRedo);
  if (m_hPageWindow) ::SendMessageA(m_hPageWindow, PM_UNDO, 0, 0);
}

BOOL KPageClientItemView::UndoMenuState(BOOL redo, std::string* text) {
  char buffer[129] = {};
  BOOL has = m_hPageWindow && ::SendMessageA(m_hPageWindow, PM_GETUNDOTEXT, 128, reinterpret_cast<LPARAM>(buffer));
  PAGEHANDLE document = m_hPageWindow ? static_cast<PAGEHANDLE>(::SendMessageA(m_hPageWindow, PM_GETDOCUMENT, 0, 0)) : 0;
  BOOL enabled = has && buffer[0] && document && (PageGetUndoState(document) != 0) == (redo != FALSE);
  *text = enabled ? std::string(buffer) + (redo ? "\tCtrl+Y" : "\tCtrl+Z") : (redo ? "Cannot Redo" : "Cannot Undo");
  return enabled;
}

void KPageClientItemView::OnUpdateUndo(CCmdUI* ui) {
  std::string text;
  ui->Enable(UndoMenuState(FALSE, &text));
  ui->SetText(text.c_str());
}

void KPageClientItemView::OnUpdateRedo(CCmdUI* ui) {
  std::string text;
  ui->Enable(UndoMenuState(TRUE, &text));
  ui->SetText(text.c_str());
}

void KPageClientItemView::ShowObjectVerbMenu(CCmdUI* ui) {
  if (!ui->m_pMenu || ui->m_nIndex >= ui->m_nIndexMax) {
    ui->m_bEnableChanged = TRUE;
    return;
  }
  PAGEHANDLE page = GetPage();
  if (!page) {
    ui->Enable(FALSE);
    return;
  }
  auto selected = static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 282, 0));
  if (PageGetObjectKind(selected) != PAGE_KIND_OLE) return;
  CString text;
  ui->m_pMenu->GetMenuString(ui->m_nIndex, text, MF_BYPOSITION);
  std::string label(text.GetString());
  if (label.size() > 256) label.resize(256);
  ui->m_pMenu->ModifyMenu(ui->m_nIndex, MF_BYPOSITION | MF_STRING | MF_DISABLED | MF_GRAYED, kFirstVerbCommand,
                          label.c_str());
  ui->m_bEnableChanged = TRUE;
}

// --- printing ---------------------------------------------------------------------

short KPageClientItemView::MatchPaperSize(LONG width, LONG height, short* orientation) {
  if (orientation) *orientation = height > width ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE;
  LONG a = static_cast<short>(std::min(width, height)), b = static_cast<short>(std::max(width, height));
  LONG bestDx = 32767, bestDy = 32767;
  short best = kPapers[0].code;
  for (const Paper& p : kPapers) {
    LONG dx = std::labs(a - p.first), dy = std::labs(b - p.second);
    if ((dx <= bestDx && dy < bestDy) || (dx < bestDx && dy <= bestDy)) {
      bestDx = dx, bestDy = dy;
      best = p.code;
    }
  }
  return best;
}

void KPageClientItemView::SetPagePaper(DEVMODEA* mode) const {
  // The paper as the page draws it (its rectangle, else its paper size), in
  // thousandths of an inch, then tenths of a millimetre.
  LONG w = 0, h = 0;
  if (!mode || PageGetPaperSize(GetPage(), &w, &h) != PAGE_OK) return;
  mode->dmPaperSize = MatchPaperSize(w * 254 / 1000, h * 254 / 1000, &mode->dmOrientation);
  mode->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_PAPERWIDTH | DM_PAPERLENGTH;
  // The paper's own size goes with its code, so that printers that know the
  // code by its size alone print on it; width is the shorter side.
  for (const Paper& p : kPapers)
    if (p.code == mode->dmPaperSize) {
      mode->dmPaperWidth = static_cast<short>(std::min(p.first, p.second));
      mode->dmPaperLength = static_cast<short>(std::max(p.first, p.second));
      break;
    }
}

BOOL KPageClientItemView::OnPreparePrinting(CPrintInfo* info) {
  if (CPrintDialog* pd = info ? info->m_pPD : nullptr) {
    pd->m_dwFlags = (pd->m_dwFlags | PD_NOSELECTION | PD_USEDEVMODECOPIES) & ~PD_HIDEPRINTTOFILE;
    if (DEVMODEA* mode = pd->GetDevMode()) {
      SetPagePaper(mode);
      ::GlobalUnlock(pd->m_pd.hDevMode);
    }
  }
  return KPickeeView::OnPreparePrinting(info);
}

namespace {

// The page as the one page of a started print job, which it ends: closed
// when all went well, else abandoned.
bool PrintJob(HDC dc, PAGEHANDLE page, HWND pageWindow) {
  bool ok = StartPage(dc) > 0;
  if (ok) {
    g_printing = TRUE;
    PageSetPageAttribute(page, 408, 1);
    ok = ::SendMessageA(pageWindow, PM_PRINT, 0, reinterpret_cast<LPARAM>(dc)) == PAGE_OK;
    PageSetPageAttribute(page, 408, 0);
    g_printing = FALSE;
    ok = EndPage(dc) > 0 && ok;
  }
  if (ok) return EndDoc(dc) > 0;
  AbortDoc(dc);
  return false;
}

}  // namespace

BOOL KPageClientItemView::IsPrinting() const {
  PAGEHANDLE page = GetPage();
  return g_printing || (page && PageGetPageAttribute(page, 408, 0) != 0);
}

BOOL KPageClientItemView::PrintToFile(const std::string& path) {
  PAGEHANDLE page = GetPage();
  if (!page) return FALSE;
  if (IsPrinting()) {
    ShowMessageBox(m_hWnd, kGraphPage, kPromptAlways, MB_OK | MB_ICONSTOP, 0, "%s", kBusyPrinting);
    return FALSE;
  }
  // The paper of the page: its size and orientation.
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  SetPagePaper(&mode);
  HDC dc = CreateDCA(nullptr, "PDF", path.c_str(), &mode);
  if (!dc) return FALSE;
  DOCINFOA info{sizeof info, "Graph Page", path.c_str(), nullptr, 0};
  bool ok = StartDocA(dc, &info) > 0 && PrintJob(dc, page, m_hPageWindow);
  DeleteDC(dc);
  return ok;
}

void KPageClientItemView::PrintItem(BOOL withDialog) {
  if (CRecorder* r = GetActiveRecorder()) r->RecordMember(kwActiveCurrentItem, kwPrint);
  SetShowPrintDialog(withDialog);
  CPrintInfo info;
  if (!OnPreparePrinting(&info) || !info.m_pPD) return;
  PAGEHANDLE page = GetPage();
  HDC dc = info.m_pPD->GetPrinterDC();
  if (!dc || !page) return;
  if (IsPrinting()) {
    ShowMessageBox(m_hWnd, kGraphPage, kPromptAlways, MB_OK | MB_ICONSTOP, 0, "%s", kBusyPrinting);
    return;
  }
  DOCINFOA doc{sizeof doc, "Graph Page", nullptr, nullptr, 0};
  // A job that does not start (no printer, a file that cannot be written) or
  // does not reach its printer is told, not passed over in silence: these
  // boxes show whatever the prompt level.
  SetLastError(0);
  if (StartDocA(dc, &doc) <= 0) {
    const DWORD cause = GetLastError();
    const char* reason = cause == ERROR_FILE_NOT_FOUND ? kNoPrintService
                         : cause == ERROR_ACCESS_DENIED ? kFileNotWritten
                                                        : nullptr;
    ShowMessageBox(m_hWnd, kGraphPage, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, 0, reason ? "%s %s" : "%s",
                   kPrintNotStarted, reason);
    return;
  }
  if (!PrintJob(dc, page, m_hPageWindow)) ShowMessageBox(m_hWnd, kGraphPage, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, 0, "%s", kPrintFailed);
}

BOOL KPageClientItemView::IsSelected(const CObject* item) const {
  return item ? dynamic_cast<const CObject*>(GetPageItem()) == item : GetPageItem() == nullptr;
}

// --- notifications and window ---------------------------------------------------------

LRESULT KPageClientItemView::OnPageNotify(HWND owner, HWND, int code, PAGEHANDLE object, PAGEVALUE data) {
  if (code == PAGE_NOTIFY_REDRAW_BEGIN) {
    UpdatePageRulers(this, m_hPageWindow);  // the page may have scrolled
    WatchPlottedWorksheet();  // it may plot another worksheet since it last drew
  }
  // A drag (moving or resizing objects, turning a 3-D graph) is about to
  // change the page: Undo puts it back.
  if (code == PAGE_NOTIFY_DRAG_BEGIN) {
    SaveUndoState("Drag/Resize Object(s)");
    return 0;
  }
  // A drawing tool's press is about to add a shape or a text: one undo step
  // each, named by the tool.
  if (code == PAGE_NOTIFY_BUTTON_DOWN && m_hPageWindow) {
    const char* step = nullptr;
    switch (::SendMessageA(m_hPageWindow, PM_GETTOOL, 0, 0)) {
      case 2: step = ::SendMessageA(m_hPageWindow, PM_GETLINETOOL, 1544, 0) == 2 ? "Drawing Arrow" : "Drawing Line"; break;
      case 3: step = "Drawing Box"; break;
      case 4: step = "Drawing Ellipse"; break;
      case 5: step = "Text Editing"; break;
      default: break;
    }
    // Kept until the shape is drawn or the text typed: a click without a
    // drag, Esc or an empty text leave the last step as it was.
    m_pendingUndoText = nullptr;
    m_pendingUndoBytes.clear();
    if (step) {
      PAGEHANDLE page = GetPage();
      if (page && PageSaveToBytes(page, &m_pendingUndoBytes, 0) == PAGE_OK) m_pendingUndoText = step;
      else SaveUndoState(step);  // tells the user the step could not be kept
    }
    return 0;
  }
  if (code == PAGE_NOTIFY_OBJECT_DRAWN) {
    if (m_pendingUndoText) {
      std::string bytes;
      bytes.swap(m_pendingUndoBytes);
      const char* step = m_pendingUndoText;
      m_pendingUndoText = nullptr;
      StoreUndoStep(step, &bytes);
    }
    LONG tool = m_hPageWindow ? static_cast<LONG>(::SendMessageA(m_hPageWindow, PM_GETTOOL, 0, 0)) : 0;
    RecordDrawnObject(GetActiveRecorder(), object, tool);
    return 0;
  }
  if (code == PAGE_NOTIFY_CLICK_SELECT) MakeCurrent(object);
  // Columns the page engine adds to the page's data go to the item whose
  // data the page plots (an Excel worksheet copies them into its workbook).
  if (code == PAGE_NOTIFY_DATA_ADDING || code == PAGE_NOTIFY_DATA_ADDED) {
    KItem* worksheet = nullptr;
    KItem* excel = nullptr;
    if (KPageClientItem* item = GetPageItem()) item->GetDataItem(worksheet, excel);
    KItem* dataItem = excel ? excel : worksheet;
    return dataItem ? dataItem->OnPageDataNotify(owner, 0, static_cast<UINT>(code), static_cast<LPARAM>(object),
                                                 static_cast<LPARAM>(data))
                    : 0;
  }
  // 3626 with data 517 is a right-button release over the object, not a
  // deletion: no question for it.
  if (code != PAGE_NOTIFY_DELETE_TUPLE || data == PAGE_NOTIFY_RIGHT_BUTTON_DATA ||
      PageGetObjectAttribute(object, 17, 0) != PAGE_KIND_TUPLE)
    return 0;
  PAGEHANDLE plot = static_cast<PAGEHANDLE>(PageGetObjectAttribute(object, 41, 0));
  if (!plot || PageGetPlotAttribute(plot, 769, 0) == 7) return 0;
  int answer = ShowMessageBox(m_hWnd, kGraphPage, 100, MB_YESNO | MB_ICONQUESTION, 0, "%s", kDeleteGraphToo);
  return answer == IDNO ? 1 : 0;
}

void KPageClientItemView::MakeCurrent(PAGEHANDLE object) {
  PAGEHANDLE page = GetPage();
  for (int depth = 0; page && object && depth < 4; ++depth) {
    switch (PageGetObjectKind(object)) {
      case PAGE_KIND_GRAPH:
      case PAGE_KIND_PLOT:
      case PAGE_KIND_AXIS:
        PageSetPageAttribute(page, 274, object);
        return;
      case PAGE_KIND_TUPLE:
      case PAGE_KIND_FUNCTION:
        object = static_cast<PAGEHANDLE>(PageGetObjectAttribute(object, 41, 0));
        break;
      default:
        return;
    }
  }
}

void KPageClientItemView::WatchPlottedWorksheet() {
  if (!m_hPageWindow) return;
  PAGEHANDLE page = GetPage();
  auto data = page ? static_cast<PAGEHANDLE>(PageGetPageAttribute(page, 313, 0)) : 0;
  // 0 (a page keeping its own cells) ends the watch.
  GridRepaintOnChange(m_hPageWindow, data ? static_cast<GRIDDATA>(PageGetDataAttribute(data, 3584, 0)) : 0);
}

void KPageClientItemView::LeavePageMode() {
  PAGEHANDLE page = GetPage();
  if (page && (PageGetPageAttribute(page, 273, 0) & 0x200)) PageSetPageAttribute(page, 309, 0);
}

void KPageClientItemView::OnDraw(CDC*) {}

LRESULT KPageClientItemView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      if (m_hPageWindow) ::MoveWindow(m_hPageWindow, 0, 0, LOWORD(lParam), HIWORD(lParam), FALSE);
      UpdatePageRulers(this, m_hPageWindow);
      break;
    case WM_KEYDOWN:
    {
      // The page window hands over the keys it does not use. Ctrl is asked
      // of the keyboard: it may have gone down while another window had the
      // focus.
      const bool control = ::GetKeyState(VK_CONTROL) < 0;
      if (wParam == VK_SPACE && control) ZoomStep(1);
      else if (wParam == VK_PRIOR || wParam == VK_NEXT) ScrollPage(SB_VERT, wParam == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN);
      else if (wParam == VK_UP || wParam == VK_DOWN) ScrollPage(SB_VERT, wParam == VK_UP ? SB_LINEUP : SB_LINEDOWN);
      else if (wParam == VK_LEFT || wParam == VK_RIGHT)
        ScrollPage(SB_HORZ, (wParam == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT) + (control ? 2 : 0));
      break;
    }
    case WM_MOUSEWHEEL: {
      // The page window hands the wheel up: three lines a notch, down the
      // paper or, with Shift, across it.
      const int delta = static_cast<short>(HIWORD(wParam));
      const bool across = (LOWORD(wParam) & MK_SHIFT) != 0;
      // A fine wheel or a touchpad sends less than a notch at a time: what
      // falls short of a line waits for the next turn the same way.
      int& rest = m_nWheelRest[across ? 1 : 0];
      if ((rest > 0 && delta < 0) || (rest < 0 && delta > 0)) rest = 0;
      const int total = rest + delta * 3;
      const int lines = total / static_cast<int>(WHEEL_DELTA);
      rest = total - lines * static_cast<int>(WHEEL_DELTA);
      for (int i = 0; i < std::abs(lines); ++i)
        ScrollPage(across ? SB_HORZ : SB_VERT,
                   across ? (lines > 0 ? SB_LINELEFT : SB_LINERIGHT) : (lines > 0 ? SB_LINEUP : SB_LINEDOWN));
      return 0;
    }
    case PM_CROSSHAIRS:  // from the frame's crosshair button: the page toggles them
      if (m_hPageWindow) ::SendMessageA(m_hPageWindow, PM_CROSSHAIRS, static_cast<WPARAM>(-1), 0);
      return 0;
    case WM_DESTROY:
      if (m_hPageWindow) {
        if (KPageClientItem* item = GetPageItem()) item->ReleaseWindowPage();
        Views().erase(m_hPageWindow);
        GridRepaintOnChange(m_hPageWindow, 0);
        PageDestroyWindow(m_hPageWindow);
        m_hPageWindow = nullptr;
        m_hDataWindow = nullptr;
      }
      break;
    default:
      break;
  }
  return KPickeeView::WindowProc(message, wParam, lParam);
}
