// From starting vennora to its main window mapped on the display: the
// median of 20 starts (aim: under 300 ms). Each start gets a fresh settings
// folder; the program is ended once its window is up.
//
//   display_startup [starts]
#include <spawn.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/display/xvfb.h"

extern char** environ;

namespace {

bool TitleStartsWith(xcb_connection_t* c, xcb_window_t window, const std::string& prefix) {
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
  if (!r) return false;
  std::string title(static_cast<const char*>(xcb_get_property_value(r)),
                    static_cast<size_t>(xcb_get_property_value_length(r)));
  free(r);
  return title.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  OwnXServer server;
  if (server.name().empty()) {
    std::printf("skipped: Xvfb could not be started\n");
    return 0;
  }
  xcb_connection_t* c = xcb_connect(server.name().c_str(), nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  auto folder = std::filesystem::temp_directory_path() / ("display_startup." + std::to_string(getpid()));
  std::vector<double> ms;
  for (int i = 0; i < starts; ++i) {
    std::filesystem::remove_all(folder);
    for (const char* sub : {"config", "run", "state", "data"}) std::filesystem::create_directories(folder / sub);
    setenv("DISPLAY", server.name().c_str(), 1);
    setenv("VENNORA_CONFIG_DIR", (folder / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    chmod((folder / "run").c_str(), 0700);
    const char* args[] = {VENNORA_PROGRAM, nullptr};
    auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, VENNORA_PROGRAM, &actions, nullptr, const_cast<char**>(args), environ) != 0) return 1;
    posix_spawn_file_actions_destroy(&actions);
    // The main window is the top-level window mapped with the program's
    // title (the start-up logo is mapped before it).
    bool mapped = false;
    while (!mapped) {
      xcb_generic_event_t* ev = xcb_wait_for_event(c);
      if (!ev) return 1;
      if ((ev->response_type & 0x7F) == XCB_MAP_NOTIFY)
        mapped = TitleStartsWith(c, reinterpret_cast<xcb_map_notify_event_t*>(ev)->window, "Vennora");
      free(ev);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Events of the program's other windows and its end are not counted.
    usleep(50000);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    for (xcb_generic_event_t* ev; (ev = xcb_poll_for_event(c));) free(ev);
  }
  std::filesystem::remove_all(folder);
  xcb_disconnect(c);
  std::sort(ms.begin(), ms.end());
  std::printf("start to main window mapped: median %.1f ms of %d starts (fastest %.1f, slowest %.1f; aim 300)\n",
              ms[ms.size() / 2], starts, ms.front(), ms.back());
  return 0;
}
