// The common dialogs' structure forms, over the class library's dialogs.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/afx/afxdlgs.h"
#include "platform/core/winbase.h"

namespace {

// Serves both the open and the save call. The caller's buffer supplies the starting name and
// receives the path; on cancel, or when the path does not fit, nothing is copied back.
BOOL RunFileDialog(OPENFILENAMEA* ofn, BOOL open) {
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  CFileDialog dlg(open, ofn->lpstrDefExt, ofn->lpstrFile, ofn->Flags);
  // Saved before the whole structure is overwritten, since that copy brings the caller's pointer
  // and length with it.
  LPSTR into = dlg.m_ofn.lpstrFile;
  DWORD room = dlg.m_ofn.nMaxFile;
  dlg.m_ofn = *ofn;
  dlg.m_ofn.lpstrFile = into;  // the dialog's own buffer, copied back below
  dlg.m_ofn.nMaxFile = room;
  if (dlg.DoModal() != IDOK) return FALSE;
  CString path = dlg.GetPathName();
  // GetLength leaves out the closing null, so an equal length is already too long: room for 260
  // takes a path of 259.
  if (static_cast<DWORD>(path.GetLength()) >= ofn->nMaxFile) {
    std::fprintf(stderr, "[%s] the file name chosen is longer than the caller's room for it\n",
                 open ? "Open" : "Save As");
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, path.GetString(), static_cast<size_t>(path.GetLength()) + 1);
  ofn->nFileOffset = dlg.m_ofn.nFileOffset;
  ofn->nFileExtension = dlg.m_ofn.nFileExtension;
  ofn->nFilterIndex = dlg.m_ofn.nFilterIndex;
  ofn->Flags = dlg.m_ofn.Flags;
  return TRUE;
}

// Paper names and sizes in thousandths of an inch.
struct Paper {
  const char* name;
  LONG w, h;
};
// The first entry is what PageSetupDlgA reports for a paper name it does not find here, so the
// order matters.
constexpr Paper kPapers[] = {{"Letter", 8500, 11000}, {"Legal", 8500, 14000}, {"A3", 11693, 16535},
                             {"A4", 8268, 11693},     {"A5", 5827, 8268}};

// A thousandth of an inch is 2.54 hundredths of a millimetre: 8500 becomes 21590. Multiplying
// first keeps the precision that integer division would drop.
LONG ToUnits(LONG thousandths, DWORD flags) {
  return (flags & PSD_INHUNDREDTHSOFMILLIMETERS) ? thousandths * 254 / 100 : thousandths;
}
// The reverse, 21590 back to 8500. Both ways cut off fractions, so tiny values do not survive a
// round trip: 1 becomes 2, then 0.
LONG FromUnits(LONG v, DWORD flags) { return (flags & PSD_INHUNDREDTHSOFMILLIMETERS) ? v * 100 / 254 : v; }

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, TRUE); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, FALSE); }

BOOL ChooseColorA(CHOOSECOLORA* cc) {
  if (!cc) return FALSE;
  COLORREF* saved = CColorDialog::GetSavedCustomColors();
  COLORREF kept[16];
  // The dialog works on the process-wide list of 16 colours, so that list is set aside before the
  // caller's table is laid over it.
  std::copy(saved, saved + 16, kept);
  if (cc->lpCustColors) std::copy(cc->lpCustColors, cc->lpCustColors + 16, saved);
  CColorDialog dlg((cc->Flags & CC_RGBINIT) ? cc->rgbResult : 0, cc->Flags);
  bool ok = dlg.DoModal() == IDOK;
  if (ok) {
    cc->rgbResult = dlg.GetColor();
    // Must come before the restore below, which overwrites the dialog's changes. On cancel the
    // caller's table is left alone.
    if (cc->lpCustColors) std::copy(saved, saved + 16, cc->lpCustColors);
  }
  // The caller's table is its own: the process's list stays as it was.
  if (cc->lpCustColors) std::copy(kept, kept + 16, saved);
  return ok;
}

BOOL ChooseFontA(CHOOSEFONTA* cf) {
  if (!cf || !cf->lpLogFont) return FALSE;
  LOGFONTA& lf = *cf->lpLogFont;
  bool fromFont = (cf->Flags & CF_INITTOLOGFONTSTRUCT) != 0;
  // Turns a pixel height at 96 per inch into points, rounded, whatever its sign: -13 gives (936 +
  // 48) / 96 = 10. Otherwise iPointSize counts tenths of a point, so 120 means 12. Neither goes
  // below 1.
  int points = fromFont && lf.lfHeight ? std::max(1, (std::abs(static_cast<int>(lf.lfHeight)) * 72 + 48) / 96)
                                       : std::max(1, cf->iPointSize / 10);
  CFontDialog dlg(fromFont && lf.lfFaceName[0] ? lf.lfFaceName : nullptr, points);
  if (fromFont) {
    dlg.m_nWeight = lf.lfWeight ? static_cast<int>(lf.lfWeight) : FW_NORMAL;
    dlg.m_bItalic = lf.lfItalic != 0;
  }
  if (dlg.DoModal() != IDOK) return FALSE;
  lstrcpynA(lf.lfFaceName, dlg.GetFaceName(), LF_FACESIZE);
  // Undoes the conversion above: 10 points give -(960 + 36) / 72 = -13. Negative means character
  // height rather than cell height in a LOGFONT.
  lf.lfHeight = -(dlg.m_nPointSize * 96 + 36) / 72;
  // Zero lets the font mapper choose the width that suits the height.
  lf.lfWidth = 0;
  lf.lfWeight = dlg.GetWeight();
  lf.lfItalic = dlg.IsItalic() ? 1 : 0;
  cf->iPointSize = dlg.GetSize();
  return TRUE;
}

BOOL PrintDlgA(PRINTDLGA* pd) {
  if (!pd) return FALSE;
  CPrintDialog dlg((pd->Flags & PD_PRINTSETUP) != 0, pd->Flags);
  if (pd->nMinPage || pd->nMaxPage) {
    dlg.m_nMinPage = pd->nMinPage;
    dlg.m_nMaxPage = pd->nMaxPage;
  }
  // Zero counts as not given and leaves the dialog's own page number in place.
  if (pd->nFromPage) dlg.m_nFromPage = pd->nFromPage;
  if (pd->nToPage) dlg.m_nToPage = pd->nToPage;
  dlg.m_nCopies = std::max<int>(1, pd->nCopies);
  // The caller's settings, when it gives any, are the printer's.
  if (pd->hDevMode) {
    if (const auto* mode = static_cast<const DEVMODEA*>(GlobalLock(pd->hDevMode))) {
      DEVMODEA* own = dlg.GetDevMode();
      if (own) *own = *mode;
      if (mode->dmDeviceName[0]) dlg.m_strPrinter = reinterpret_cast<const char*>(mode->dmDeviceName);
      GlobalUnlock(pd->hDevMode);
    }
  }
  // Cleared so that the dialog is not asked for a device context; the caller's own flag is put
  // back after OK and answered further down.
  dlg.m_dwFlags &= ~PD_RETURNDC;
  if (dlg.DoModal() != IDOK) return FALSE;
  pd->Flags = dlg.m_dwFlags | (pd->Flags & PD_RETURNDC);
  pd->nFromPage = static_cast<WORD>(dlg.m_nFromPage);
  pd->nToPage = static_cast<WORD>(dlg.m_nToPage);
  pd->nCopies = static_cast<WORD>(dlg.m_nCopies);
  if (!pd->hDevMode) {
    // The settings go to the caller in a block of its own.
    const DEVMODEA* mode = dlg.GetDevMode();
    // Made only when the caller passed no block; the handle is then the caller's to free.
    pd->hDevMode = GlobalAlloc(GHND, sizeof(DEVMODEA));
    if (auto* out = static_cast<DEVMODEA*>(GlobalLock(pd->hDevMode))) {
      if (mode) *out = *mode;
      lstrcpynA(reinterpret_cast<char*>(out->dmDeviceName), dlg.m_strPrinter, CCHDEVICENAME);
      GlobalUnlock(pd->hDevMode);
    }
  }
  if (pd->Flags & PD_RETURNDC) {
    dlg.CreatePrinterDC();
    pd->hDC = dlg.m_pd.hDC;
    dlg.m_pd.hDC = nullptr;  // the caller's now
    if (!pd->hDC) return FALSE;
  }
  return TRUE;
}

BOOL PageSetupDlgA(PAGESETUPDLGA* psd) {
  if (!psd) return FALSE;
  CPageSetupDialog dlg(psd->Flags);
  // Without this flag the caller's margins are ignored and the dialog keeps its own. Its margins
  // are in thousandths of an inch, hence the conversions in and out.
  if (psd->Flags & PSD_MARGINS)
    dlg.m_rtMargin = RECT{FromUnits(psd->rtMargin.left, psd->Flags), FromUnits(psd->rtMargin.top, psd->Flags),
                          FromUnits(psd->rtMargin.right, psd->Flags), FromUnits(psd->rtMargin.bottom, psd->Flags)};
  if (dlg.DoModal() != IDOK) return FALSE;
  RECT m{};
  dlg.GetMargins(&m, nullptr);
  psd->rtMargin = RECT{ToUnits(m.left, psd->Flags), ToUnits(m.top, psd->Flags), ToUnits(m.right, psd->Flags),
                       ToUnits(m.bottom, psd->Flags)};
  psd->rtMinMargin = RECT{0, 0, 0, 0};
  const Paper* paper = &kPapers[0];
  // Names are compared without regard to case; with no match, paper stays at Letter.
  for (const Paper& p : kPapers)
    if (_stricmp(p.name, dlg.GetPaperName()) == 0) paper = &p;
  psd->ptPaperSize = POINT{ToUnits(paper->w, psd->Flags), ToUnits(paper->h, psd->Flags)};
  return TRUE;
}
