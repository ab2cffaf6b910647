// Printing: a printer's device context draws into a PDF file with cairo,
// page by page. Without an output file the PDF goes to the CUPS printer the
// context was made for, through lp, when lp is there.
#include <cairo-pdf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/commdlg.h"
#include "platform/core/winbase.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/printers.h"

namespace gdi {

struct PrintJob {
  std::string device;
  std::string output;  // from CreateDCA
  int dpi = 600;
  int copies = 1;  // lp makes them
  double paperW = 215.9, paperH = 279.4;  // millimetres, as printed (orientation applied)
  double margin = 6.35;                   // the unprintable edge, millimetres
  // While a document is open.
  std::string file;
  // To the printer: the PDF is spooled into a file without a name, handed
  // to lp as its input, so that nothing is left however the program ends.
  bool temporary = false;
  int spool = -1;
  bool spoolFailed = false;  // a write to the spool file failed (a full disk)
  bool inPage = false;
  bool open = false;
  int pages = 0;
};

namespace {

int Px(const PrintJob& j, double mm) { return static_cast<int>(std::lround(mm * j.dpi / 25.4)); }

// The paper sizes of the page-setup record, in millimetres.
bool PaperSize(short code, double* w, double* h) {
  switch (code) {
    case DMPAPER_LETTER: *w = 215.9, *h = 279.4; return true;
    case DMPAPER_LEGAL: *w = 215.9, *h = 355.6; return true;
    case DMPAPER_A3: *w = 297, *h = 420; return true;
    case DMPAPER_A4: *w = 210, *h = 297; return true;
    case DMPAPER_A5: *w = 148, *h = 210; return true;
    default: return false;
  }
}

bool ProgramExists(const char* name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find(':', start);
    if (end == std::string::npos) end = p.size();
    std::string file = p.substr(start, end - start) + "/" + name;
    if (access(file.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Runs a program with its arguments as given (no shell sees them), reading
// the file `input` from its start.
int RunProgram(const std::vector<std::string>& argv, int input) {
  if (lseek(input, 0, SEEK_SET) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (dup2(input, STDIN_FILENO) < 0) _exit(127);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

cairo_status_t WriteSpool(void* closure, const unsigned char* data, unsigned int length) {
  auto* j = static_cast<PrintJob*>(closure);
  while (length > 0) {
    const ssize_t n = write(j->spool, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      j->spoolFailed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

void CloseSpool(PrintJob& j) {
  if (j.spool >= 0) close(j.spool);
  j.spool = -1;
  j.spoolFailed = false;
}

PrintJob* JobOf(HDC hdc) {
  Dc* dc = DcOf(hdc);
  return dc && dc->kind == DcKind::Printer ? dc->job : nullptr;
}

void Reset(Dc& dc, cairo_surface_t* surface) {
  cairo_destroy(dc.cr);
  cairo_surface_destroy(dc.surface);
  dc.surface = surface;
  dc.cr = cairo_create(surface);
  // Device units are printer dots; the printable area starts at the margin.
  cairo_matrix_init_scale(&dc.device, 72.0 / dc.job->dpi, 72.0 / dc.job->dpi);
  cairo_matrix_translate(&dc.device, Px(*dc.job, dc.job->margin), Px(*dc.job, dc.job->margin));
  ApplyWorld(dc);
  ApplyClip(dc);
}

}  // namespace

int PrinterCaps(const Dc& dc, int index) {
  const PrintJob& j = *dc.job;
  int w = Px(j, j.paperW), h = Px(j, j.paperH), m = Px(j, j.margin);
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return j.dpi;
    case HORZRES: return w - 2 * m;
    case VERTRES: return h - 2 * m;
    case HORZSIZE: return static_cast<int>(std::lround(j.paperW - 2 * j.margin));
    case VERTSIZE: return static_cast<int>(std::lround(j.paperH - 2 * j.margin));
    case PHYSICALWIDTH: return w;
    case PHYSICALHEIGHT: return h;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: return m;
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case TECHNOLOGY: return DT_RASPRINTER;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB;
    case DRIVERVERSION: return 0x400;
    default: return 0;
  }
}

}  // namespace gdi

using namespace gdi;

namespace {

// The paper and orientation of a settings record (Letter portrait unless it
// says otherwise).
void ApplyPaper(PrintJob& job, const DEVMODEA& mode) {
  double w = 215.9, h = 279.4;
  if (mode.dmFields & DM_PAPERSIZE) PaperSize(mode.dmPaperSize, &w, &h);
  if ((mode.dmFields & DM_PAPERWIDTH) && mode.dmPaperWidth > 0) w = mode.dmPaperWidth / 10.0;
  if ((mode.dmFields & DM_PAPERLENGTH) && mode.dmPaperLength > 0) h = mode.dmPaperLength / 10.0;
  if ((mode.dmFields & DM_ORIENTATION) && mode.dmOrientation == DMORIENT_LANDSCAPE) std::swap(w, h);
  job.paperW = w, job.paperH = h;
}

bool IsDisplay(LPCSTR driver, LPCSTR device) {
  auto is = [](LPCSTR s) {
    if (!s) return false;
    std::string t = s;
    for (auto& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t == "DISPLAY";
  };
  return is(driver) || is(device);
}

HDC MakeDc(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  if (IsDisplay(driver, device)) {
    HDC screen = GetDC(nullptr);
    HDC dc = NewSurfaceDc(DcKind::Info, cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1), 1920, 1080, 96);
    ReleaseDC(nullptr, screen);
    return dc;
  }
  if (!device || !*device) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto job = std::make_unique<PrintJob>();
  job->device = device;
  if (output) job->output = output;
  if (mode) {
    if ((mode->dmFields & DM_PRINTQUALITY) && mode->dmPrintQuality >= 72 && mode->dmPrintQuality <= 2400)
      job->dpi = mode->dmPrintQuality;
    ApplyPaper(*job, *mode);
    if ((mode->dmFields & DM_COPIES) && mode->dmCopies > 1) job->copies = std::min<int>(mode->dmCopies, 9999);
  }
  HDC h = NewSurfaceDc(DcKind::Printer, cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1), 1, 1, job->dpi);
  Dc* dc = DcOf(h);
  dc->job = job.release();
  dc->width = PrinterCaps(*dc, HORZRES);
  dc->height = PrinterCaps(*dc, VERTRES);
  return h;
}

}  // namespace

HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  return MakeDc(driver, device, output, mode);
}

HDC CreateICA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode) {
  return MakeDc(driver, device, output, mode);
}

int StartDocA(HDC hdc, const DOCINFOA* info) {
  PrintJob* j = JobOf(hdc);
  if (!j || j->open) return SP_ERROR;
  Dc* dc = DcOf(hdc);
  std::string file = info && info->lpszOutput ? info->lpszOutput : j->output;
  j->temporary = file.empty();
  if (j->temporary) {
    // To the printer: only through lp.
    if (!ProgramExists("lp")) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return SP_ERROR;
    }
    j->spool = platform::OpenUnnamedFile();
    if (j->spool < 0) return SP_ERROR;
  }
  double wpt = j->paperW * 72 / 25.4, hpt = j->paperH * 72 / 25.4;
  cairo_surface_t* pdf = j->temporary ? cairo_pdf_surface_create_for_stream(WriteSpool, j, wpt, hpt)
                                      : cairo_pdf_surface_create(file.c_str(), wpt, hpt);
  if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(pdf);
    CloseSpool(*j);
    SetLastError(ERROR_ACCESS_DENIED);
    return SP_ERROR;
  }
  if (info && info->lpszDocName)
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, info->lpszDocName);
  j->file = file;
  j->open = true;
  j->pages = 0;
  Reset(*dc, pdf);
  return 1;
}

int StartPage(HDC hdc) {
  PrintJob* j = JobOf(hdc);
  if (!j || !j->open || j->inPage) return SP_ERROR;
  j->inPage = true;
  return 1;
}

int EndPage(HDC hdc) {
  PrintJob* j = JobOf(hdc);
  if (!j || !j->inPage) return SP_ERROR;
  Dc* dc = DcOf(hdc);
  cairo_show_page(dc->cr);
  j->inPage = false;
  ++j->pages;
  return 1;
}

namespace {

int FinishDoc(HDC hdc, bool send) {
  PrintJob* j = JobOf(hdc);
  if (!j || !j->open) return SP_ERROR;
  Dc* dc = DcOf(hdc);
  if (j->inPage) EndPage(hdc);
  Reset(*dc, cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));  // finishes the PDF
  j->open = false;
  int result = 1;
  if (j->temporary) {
    // The default printer is CUPS's default destination.
    std::vector<std::string> argv{"lp", "-s"};
    if (j->device != kDefaultPrinterName) argv.insert(argv.end(), {"-d", j->device});
    if (j->copies > 1) argv.insert(argv.end(), {"-n", std::to_string(j->copies)});
    if (send && (j->spoolFailed || (j->pages > 0 && RunProgram(argv, j->spool) != 0))) result = SP_ERROR;
    CloseSpool(*j);
  } else if (!send) {
    std::remove(j->file.c_str());
  }
  return result;
}

}  // namespace

int EndDoc(HDC hdc) { return FinishDoc(hdc, true); }
int AbortDoc(HDC hdc) { return FinishDoc(hdc, false); }

cairo_t* platform::PrinterCairo(HDC hdc) {
  PrintJob* j = JobOf(hdc);
  return j && j->open ? DcOf(hdc)->cr : nullptr;
}

namespace gdi {
void FreePrintJob(HDC hdc) {
  Dc* dc = DcOf(hdc);
  if (!dc || !dc->job) return;
  if (dc->job->open) AbortDoc(hdc);
  delete dc->job;
  dc->job = nullptr;
}
}  // namespace gdi

// New settings between pages: the next page takes the new paper and
// orientation. The context's drawing state stays.
HDC ResetDCA(HDC hdc, const DEVMODEA* mode) {
  PrintJob* j = JobOf(hdc);
  if (!j || !mode || j->inPage) return nullptr;
  Dc* dc = DcOf(hdc);
  ApplyPaper(*j, *mode);
  if (j->open) cairo_pdf_surface_set_size(dc->surface, j->paperW * 72 / 25.4, j->paperH * 72 / 25.4);
  dc->width = PrinterCaps(*dc, HORZRES);
  dc->height = PrinterCaps(*dc, VERTRES);
  return hdc;
}
