// One running copy per user, settings folder and display: the hand-over
// message, the key, the probe, stale and foreign sockets, the folder check
// and the folder in /tmp used when the runtime one is unusable.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "application/SingleInstance.h"

namespace fs = std::filesystem;
using instance::ProbeResult;
using instance::Request;

namespace {

std::string RuntimeDir(const std::string& name) {
  const char* base = std::getenv("VENNORA_TEST_TMP");
  fs::path p = fs::path(base ? base : "/tmp/application_tests") / ("run_" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  setenv("XDG_RUNTIME_DIR", p.c_str(), 1);
  return p.string() + "/vennora";
}

// The key the copies of these tests share, and its socket.
const std::string kKey = instance::KeyFor("/settings", ":1");
std::string SocketIn(const std::string& folder) { return folder + "/" + instance::SocketFileName(kKey); }

bool operator==(const Request& a, const Request& b) { return a.kind == b.kind && a.text == b.text; }

// A socket file nobody listens on, as a crashed copy leaves it.
void MakeStaleSocket(const std::string& path) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(s);
}

}  // namespace

TEST(Instance, HandOverMessageRoundTripsAndDamageIsRefused) {
  std::vector<Request> in = {{Request::kOpen, "/home/a b/x.knb"}, {Request::kRunMacro, "Fill"}, {Request::kActivate, ""}};
  std::vector<Request> out;
  // An empty text still needs its kind letter: the activation has one.
  ASSERT_TRUE(instance::Decode(instance::Encode(in), out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[0] == in[0] && out[1] == in[1] && out[2] == in[2]);
  std::string good = instance::Encode({{Request::kOpen, "/x"}});
  for (std::string bad : {std::string("VENNORA"), good.substr(0, good.size() - 1),
                          std::string(good).replace(19, 1, "Z"), std::string(good) + std::string(70000, 'O')})
    EXPECT_FALSE(instance::Decode(bad, out));
}

TEST(Instance, SecondCopyHandsItsCommandLineToTheFirst) {
  std::string folder = RuntimeDir("handover");
  instance::Server* raw = nullptr;
  ASSERT_EQ(instance::ProbeOrListen(kKey, {{Request::kActivate, ""}}, raw), ProbeResult::kFirst);
  std::unique_ptr<instance::Server> server(raw);
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);

  std::vector<Request> asked = {{Request::kOpen, "/data/second.knb"}, {Request::kRunMacro, "Report"}};
  auto second = std::async(std::launch::async, [&] {
    instance::Server* none = nullptr;
    ProbeResult r = instance::ProbeOrListen(kKey, asked, none);
    delete none;
    return r;
  });
  std::vector<Request> got;
  for (int i = 0; i < 500 && got.empty(); ++i) {
    got = server->Poll();
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(second.get(), ProbeResult::kHandedOver);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(got[0] == asked[0] && got[1] == asked[1]);

  // After the running copy's last look the next copy runs itself.
  EXPECT_TRUE(server->Close(true).empty());
  instance::Server* next = nullptr;
  EXPECT_EQ(instance::ProbeOrListen(kKey, {}, next), ProbeResult::kFirst);
  delete next;
}

// A copy hands over only to the running copy of its own settings folder
// (however the folder is reached) on its own display; the others it never
// reaches and runs beside.
TEST(Instance, CopiesOfOtherSettingsFoldersOrDisplaysDoNotReachEachOther) {
  std::string folder = RuntimeDir("keys");
  const std::string settings = fs::path(folder).parent_path() / "settings";
  fs::create_directories(settings);
  fs::create_directory_symlink(settings, settings + "-link");
  const std::string key = instance::KeyFor(settings, ":1");
  EXPECT_EQ(instance::KeyFor(settings + "-link/", ":1"), key);
  instance::Server* raw = nullptr;
  ASSERT_EQ(instance::ProbeOrListen(key, {}, raw), ProbeResult::kFirst);
  std::unique_ptr<instance::Server> server(raw);
  struct stat st{};
  ASSERT_EQ(lstat((folder + "/" + instance::SocketFileName(key)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const std::string others[] = {instance::KeyFor(settings, ":2"), instance::KeyFor(settings + "/other", ":1"),
                                instance::KeyFor("/settings", ":1")};
  for (const std::string& other : others) {
    EXPECT_NE(other, key);
    instance::Server* made = nullptr;
    EXPECT_EQ(instance::ProbeOrListen(other, {{Request::kRunMacro, "FillWorksheet"}}, made), ProbeResult::kFirst)
        << other;
    delete made;
  }
  EXPECT_TRUE(server->Poll().empty());
}

TEST(Instance, StaleSocketIsReplaced) {
  std::string folder = RuntimeDir("stale");
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  MakeStaleSocket(SocketIn(folder));
  instance::Server* server = nullptr;
  EXPECT_EQ(instance::ProbeOrListen(kKey, {}, server), ProbeResult::kFirst);
  ASSERT_NE(server, nullptr);
  delete server;
  EXPECT_FALSE(fs::exists(SocketIn(folder)));
}

// A runtime folder that cannot be had or is not the user's private one is
// not used: the copies meet in a private folder in /tmp instead, held to the
// same checks; when that one fails them too, each copy runs alone.
TEST(Instance, UnusableRuntimeFolderFallsBackToAPrivateOneInTmp) {
  const fs::path run = fs::path(RuntimeDir("fallback")).parent_path();
  const fs::path tmp = run.parent_path() / "fallback_tmp";
  const fs::path fallback = tmp / ("vennora-" + std::to_string(getuid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  instance::SetFallbackBaseForTesting(tmp);
  instance::SetAnswerWaitForTesting(300);
  const bool root = geteuid() == 0;  // only root can give a folder to another user
  auto privateFolder = [](const fs::path& p) {
    fs::create_directories(p);
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace);
  };
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"unset", [] { unsetenv("XDG_RUNTIME_DIR"); }},
      {"relative", [] { setenv("XDG_RUNTIME_DIR", "run_relative", 1); }},
      {"missing", [&] { setenv("XDG_RUNTIME_DIR", (run / "missing").c_str(), 1); }},
      {"others can reach it",
       [&] {
         fs::create_directories(run / "vennora");
         fs::permissions(run / "vennora", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                         fs::perm_options::replace);
       }},
      {"a file", [&] { std::ofstream(run / "vennora") << "x"; }},
      {"a link to a private folder",
       [&] {
         privateFolder(run / "elsewhere");
         fs::create_directory_symlink(run / "elsewhere", run / "vennora");
       }},
      {"another user's",
       [&] {
         privateFolder(run / "vennora");
         if (root) {
           ASSERT_EQ(chown((run / "vennora").c_str(), 65534, 65534), 0);
         }
       }},
  };
  for (const auto& [name, setup] : cases) {
    if (std::string(name) == "another user's" && !root) continue;
    SCOPED_TRACE(name);
    RuntimeDir("fallback");
    fs::remove_all(fallback);
    setup();
    instance::Server* raw = nullptr;
    ASSERT_EQ(instance::ProbeOrListen(kKey, {}, raw), ProbeResult::kFirst);
    std::unique_ptr<instance::Server> server(raw);
    EXPECT_TRUE(fs::exists(SocketIn(fallback)));
    EXPECT_EQ(fs::status(fallback).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(SocketIn(run / "vennora")));
    EXPECT_FALSE(fs::exists(SocketIn(run / "elsewhere")));
    // A second copy reaches the first there (which is busy and answers late).
    instance::Server* none = nullptr;
    EXPECT_EQ(instance::ProbeOrListen(kKey, {{Request::kOpen, "/data/x.knb"}}, none), ProbeResult::kNoAnswer);
    EXPECT_EQ(server->Poll().size(), 1u);
  }

  // The folder in /tmp open to others, or another user's, is never used.
  const std::pair<const char*, std::function<void()>> unusable[] = {
      {"open",
       [&] { fs::permissions(fallback, fs::perms::owner_all | fs::perms::others_exec, fs::perm_options::replace); }},
      {"another user's", [&] { ASSERT_EQ(chown(fallback.c_str(), 65534, 65534), 0); }},
  };
  for (const auto& [name, setup] : unusable) {
    if (std::string(name) == "another user's" && !root) continue;
    SCOPED_TRACE(name);
    const std::string folder = RuntimeDir("fallback");
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                    fs::perm_options::replace);
    fs::remove_all(fallback);
    privateFolder(fallback);
    setup();
    instance::Server* server = nullptr;
    EXPECT_EQ(instance::ProbeOrListen(kKey, {}, server), ProbeResult::kAlone);
    EXPECT_EQ(server, nullptr);
    EXPECT_FALSE(fs::exists(SocketIn(folder)));
    EXPECT_FALSE(fs::exists(SocketIn(fallback)));
  }
  instance::SetFallbackBaseForTesting("");
  instance::SetAnswerWaitForTesting(0);
}

TEST(Instance, SocketOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to give a file to another user";
  std::string folder = RuntimeDir("foreign");
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  MakeStaleSocket(SocketIn(folder));
  ASSERT_EQ(chown(SocketIn(folder).c_str(), 65534, 65534), 0);
  instance::Server* server = nullptr;
  EXPECT_EQ(instance::ProbeOrListen(kKey, {{Request::kOpen, "/secret.knb"}}, server), ProbeResult::kAlone);
  EXPECT_EQ(server, nullptr);
  EXPECT_TRUE(fs::exists(SocketIn(folder)));
}

// A running copy too busy to answer in time may still take the requests
// later: they are sent once, and the waiting copy neither runs nor asks
// again. One that goes away without taking them leaves the next start free.
TEST(Instance, BusyRunningCopyGetsTheRequestsOnceAndADroppedOneIsAskedAgain) {
  RuntimeDir("busy");
  instance::Server* raw = nullptr;
  ASSERT_EQ(instance::ProbeOrListen(kKey, {}, raw), ProbeResult::kFirst);
  std::unique_ptr<instance::Server> server(raw);
  instance::SetAnswerWaitForTesting(300);
  instance::Server* none = nullptr;
  EXPECT_EQ(instance::ProbeOrListen(kKey, {{Request::kRunMacro, "Once"}}, none), ProbeResult::kNoAnswer);
  EXPECT_EQ(none, nullptr);
  std::vector<Request> got = server->Poll();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0] == (Request{Request::kRunMacro, "Once"}));

  // The running copy ends without its last look while a copy waits.
  instance::SetAnswerWaitForTesting(20000);
  auto second = std::async(std::launch::async, [] {
    instance::Server* made = nullptr;
    ProbeResult r = instance::ProbeOrListen(kKey, {{Request::kOpen, "/data/x.knb"}}, made);
    delete made;
    return r;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  server->Close(false);
  EXPECT_EQ(second.get(), ProbeResult::kFirst);
  instance::SetAnswerWaitForTesting(0);
}
