// Opening the program's windows on the X server and ending safely when the
// server goes away or the program is asked to end by a signal.
#include "application/KDisplayRun.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "application/KRQVNotebookApp.h"
#include "notebook/KAutoSave.h"
#include "notebook/KNotebookDoc.h"
#include "platform/core/termination.h"
#include "platform/core/uidriver.h"
#include "platform/display/display.h"

namespace display_run {

namespace {

// The program's icon at one size, appended as _NET_WM_ICON holds it: a blue
// tile with a white frame of axes and a rising curve of points.
void AppendIcon(std::vector<uint32_t>& out, int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  double s = size / 48.0;
  cairo_scale(cr, s, s);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 40, 8, 6, -1.5708, 0);
  cairo_arc(cr, 40, 40, 6, 0, 1.5708);
  cairo_arc(cr, 8, 40, 6, 1.5708, 3.1416);
  cairo_arc(cr, 8, 8, 6, 3.1416, 4.7124);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.18, 0.43, 0.71);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 11, 9);
  cairo_line_to(cr, 11, 37);
  cairo_line_to(cr, 39, 37);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 1, 0.8, 0.2);
  const double points[][2] = {{16, 31}, {22, 27}, {28, 20}, {34, 12}};
  cairo_move_to(cr, points[0][0], points[0][1]);
  for (const auto& p : points) cairo_line_to(cr, p[0], p[1]);
  cairo_stroke(cr);
  for (const auto& p : points) {
    cairo_arc(cr, p[0], p[1], 2.5, 0, 6.2832);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  out.push_back(static_cast<uint32_t>(size));
  out.push_back(static_cast<uint32_t>(size));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      // Cairo's pixels carry their alpha multiplied in; the icon's do not.
      uint32_t a = p >> 24;
      auto un = [a](uint32_t c) { return a ? std::min<uint32_t>(255, c * 255 / a) : 0; };
      out.push_back((a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF));
    }
  cairo_surface_destroy(surface);
}

}  // namespace

bool WantsDisplay(const RQVCommandLineInfo& command) {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return false;
  if (command.m_bRunEmbedded || command.m_bRunAutomated) return false;
  return command.m_nShellCommand != CCommandLineInfo::FilePrint &&
         command.m_nShellCommand != CCommandLineInfo::FilePrintTo;
}

bool Open(const RQVCommandLineInfo& command) {
  if (!WantsDisplay(command)) return false;
  std::string why;
  if (platform::display::Connect(nullptr, &why)) {
    // Questions, menus and dialogs are answered by the user at the screen.
    platform::SetUiDriver(&platform::display::DisplayUiDriver());
    std::vector<uint32_t> icon;
    for (int size : {16, 32, 48}) AppendIcon(icon, size);
    platform::display::SetProgramIcon(std::move(icon));
    // Files dragged here from other programs open as File/Open would.
    platform::display::SetFileDropHandler([](HWND window, const std::vector<std::string>& paths) {
      ::PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(AfxMakeDropFiles(paths)), 0);
    });
    // The session ending or the terminal closing keeps the unsaved work as
    // the display going away does.
    platform::WatchTerminationSignals();
    return true;
  }
  std::fprintf(stderr, "vennora: %s; running without windows\n", why.c_str());
  return false;
}

void EndIfDisplayLost(KRQVNotebookApp& app) {
  const int signal = platform::TerminationSignal();
  if (!platform::display::Lost() && !signal) return;
  if (signal)
    std::fprintf(stderr, "vennora: asked to end (%s)\n", strsignal(signal));
  else
    std::fprintf(stderr, "vennora: the display went away\n");
  for (KNotebookDoc* doc : app.GetNotebooks()) {
    if (!doc->IsModified()) continue;
    const std::string name = doc->GetPathName().IsEmpty() ? doc->GetTitle().GetString() : doc->GetPathName().GetString();
    if (doc->OnAutoSave())
      std::fprintf(stderr, "vennora: the changes to %s are kept in %s\n", name.c_str(),
                   notebook_autosave::PathFor(doc->GetPathName().GetString(), doc->GetTitle().GetString()).c_str());
    else
      std::fprintf(stderr, "vennora: the changes to %s could not be kept\n", name.c_str());
  }
  // Nobody can answer a question any more, and closing a notebook drops its
  // auto-save copy: the program ends here, its notebooks' files as last
  // saved, and the next start offers the auto-saved copies.
  std::fflush(nullptr);
  if (signal) platform::EndByTerminationSignal();
  std::_Exit(1);
}

void Close() {
  platform::display::SetFileDropHandler(nullptr);
  if (&platform::CurrentUiDriver() == &platform::display::DisplayUiDriver()) platform::SetUiDriver(nullptr);
  platform::display::Disconnect();
}

}  // namespace display_run
