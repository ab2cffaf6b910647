// app_startup [runs]: the median of runs (default 20) of
//   - start to ready: the application's start-up in this process (settings
//     read, engines started and checked, the nine templates registered, the
//     main window made, a new notebook), and its shut-down (File/Exit and
//     the exit), and
//   - the whole program as a process (vennora with no file: start, a new
//     notebook, shut-down), beside a C program that only starts and exits.
// Settings, the running-copy socket and the gallery go to a scratch folder.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "application/KRQVNotebookApp.h"
#include "foundation/Settings.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double RunProcess(const char* program) {
  const char* argv[] = {program, nullptr};
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s failed\n", program);
  return Ms(Clock::now() - start);
}

void DrainQueue() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("vennora_app_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(scratch);
  setenv("VENNORA_CONFIG_DIR", scratch.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", scratch.c_str(), 1);
  std::ofstream(scratch / "vennora.INI") << "[Application]\nGraph Gallery File=" << (scratch / "gallery.KGG").string()
                                         << "\n";
  std::filesystem::copy_file(scratch / "vennora.INI", scratch / "app_startup.INI",
                             std::filesystem::copy_options::overwrite_existing);

  std::vector<double> ready, shutdown;
  for (int i = 0; i < runs + 1; ++i) {
    ResetIniFilePathForTesting();
    KRQVNotebookApp app;
    const char* args[] = {"vennora"};
    app.SetCommandLine(1, args);
    auto t0 = Clock::now();
    BOOL ok = app.InitInstance();
    auto t1 = Clock::now();
    if (!ok) {
      std::fprintf(stderr, "start-up failed\n");
      return 1;
    }
    app.OnAppExit();
    app.ExitInstance();
    auto t2 = Clock::now();
    DrainQueue();
    if (i == 0) continue;  // the first run fills the caches
    ready.push_back(Ms(t1 - t0));
    shutdown.push_back(Ms(t2 - t1));
  }

  std::vector<double> program, empty;
  for (int i = 0; i < runs; ++i) {
    program.push_back(RunProcess(VENNORA_PROGRAM));
    empty.push_back(RunProcess(EMPTY_PROGRAM));
  }
  std::printf("median of %d runs (ms)\n", runs);
  std::printf("  start to ready (in process)        %8.2f\n", Median(ready));
  std::printf("  shut-down (in process)             %8.2f\n", Median(shutdown));
  std::printf("  vennora, start to exit (process)   %8.2f\n", Median(program));
  std::printf("  C program that only starts, exits  %8.2f\n", Median(empty));
  std::filesystem::remove_all(scratch);
  return 0;
}
