#include "application/SingleInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "application/AppPaths.h"

namespace instance {

namespace {

constexpr char kMagic[] = "VENNORA-HANDOVER-1";
constexpr size_t kMaxMessage = 64 * 1024;
constexpr uint32_t kAnswer = 0x87654321u;
constexpr int kTimeoutMs = 5000;
// How long a copy waits for the running copy to take its command line (it
// takes hand-overs between its messages, so a long macro or a large file
// keeps it busy).
long g_answerWaitMs = 60000;
constexpr int kAttempts = 20;

// Holds the lock file for a scope (exclusive).
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd >= 0)
      while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FileLock() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

bool FillAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size) {
    ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads until the peer closes its side, with a time limit and a size cap.
bool ReadAll(int fd, std::string& out, size_t cap) {
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, kTimeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
    if (out.size() > cap) return false;
  }
}

enum class Connect { kConnected, kNobody, kRefused };

// Connects to the running copy's socket: kNobody when there is no socket or
// nobody listens (a stale one is removed), kRefused when the socket is not
// the user's own.
Connect ConnectToRunning(const std::string& path, int& fd) {
  fd = -1;
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0) return Connect::kNobody;
  if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) {
    std::fprintf(stderr, "vennora: %s is not this user's socket; running without handing over\n", path.c_str());
    return Connect::kRefused;
  }
  sockaddr_un address{};
  if (!FillAddress(path, address)) return Connect::kRefused;
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Connect::kRefused;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    int error = errno;
    close(s);
    if (error != ECONNREFUSED) {
      std::fprintf(stderr, "vennora: cannot reach the running copy at %s: %s\n", path.c_str(), std::strerror(error));
      return Connect::kRefused;
    }
    // Nobody listens: a copy that crashed left it behind.
    unlink(path.c_str());
    return Connect::kNobody;
  }
  fd = s;
  return Connect::kConnected;
}

enum class Answer { kTaken, kDropped, kSilent };

// The running copy's answer to a hand-over it was sent: kTaken, kDropped
// when it closed the connection without answering (it went away without
// taking the requests, so they may be sent again), kSilent when it did not
// answer in time (it may still take them, so they must not be sent again).
Answer WaitForAnswer(int fd) {
  std::string answer;
  char buffer[16];
  struct timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    struct timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (elapsed >= g_answerWaitMs) return Answer::kSilent;
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, static_cast<int>(g_answerWaitMs - elapsed));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return Answer::kSilent;
    if (r < 0) return Answer::kDropped;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
    if (answer.size() > 4) return Answer::kDropped;
  }
  uint32_t value = 0;
  if (answer.size() == 4) std::memcpy(&value, answer.data(), 4);
  return value == kAnswer ? Answer::kTaken : Answer::kDropped;
}

std::string g_fallbackBase = "/tmp";

// Makes the folder (mode 0700) when missing; empty when it is a real folder
// of this user that nobody else can reach, else what is wrong with it.
std::string MakePrivate(const std::string& folder) {
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot make " + folder + ": " + std::strerror(errno);
  struct stat st{};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
    return folder + " is not a private folder of this user";
  return std::string();
}

}  // namespace

void SetFallbackBaseForTesting(const std::string& base) { g_fallbackBase = base.empty() ? "/tmp" : base; }

void SetAnswerWaitForTesting(long milliseconds) { g_answerWaitMs = milliseconds > 0 ? milliseconds : 60000; }

std::string Encode(const std::vector<Request>& requests) {
  std::string out(kMagic, sizeof kMagic);
  for (const Request& r : requests) {
    static const char kLetters[] = {'O', 'M', 'X', 'A'};
    out += kLetters[r.kind];
    out += r.text;
    out += '\0';
  }
  return out;
}

bool Decode(const std::string& message, std::vector<Request>& requests) {
  requests.clear();
  if (message.size() > kMaxMessage || message.compare(0, sizeof kMagic, std::string(kMagic, sizeof kMagic)) != 0)
    return false;
  size_t pos = sizeof kMagic;
  while (pos < message.size()) {
    size_t end = message.find('\0', pos);
    if (end == std::string::npos || end == pos) return false;
    Request r;
    switch (message[pos]) {
      case 'O': r.kind = Request::kOpen; break;
      case 'M': r.kind = Request::kRunMacro; break;
      case 'X': r.kind = Request::kExternal; break;
      case 'A': r.kind = Request::kActivate; break;
      default: return false;
    }
    r.text = message.substr(pos + 1, end - pos - 1);
    requests.push_back(std::move(r));
    pos = end + 1;
  }
  return true;
}

std::string PrivateFolder() {
  const std::string fallback = g_fallbackBase + "/vennora-" + std::to_string(static_cast<unsigned long>(getuid()));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    // A relative one would depend on where each copy was started.
    const std::string folder = std::string(runtime) + "/vennora";
    const std::string problem = *runtime == '/' ? MakePrivate(folder) : "$XDG_RUNTIME_DIR is not an absolute path";
    if (problem.empty()) return folder;
    std::fprintf(stderr, "vennora: %s; using %s\n", problem.c_str(), fallback.c_str());
  }
  const std::string problem = MakePrivate(fallback);
  if (problem.empty()) return fallback;
  std::fprintf(stderr, "vennora: %s; running alone\n", problem.c_str());
  return std::string();
}

std::string KeyFor(const std::string& settingsFolder, const std::string& display) {
  // FNV-1a over the folder, a zero byte and the display.
  std::string text = app_paths::Full(settingsFolder);
  text += '\0';
  text += display;
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

std::string SocketFileName(const std::string& key) { return "instance-" + key; }

ProbeResult ProbeOrListen(const std::string& key, const std::vector<Request>& requests, Server*& server) {
  server = nullptr;
  std::string folder = PrivateFolder();
  if (folder.empty()) return ProbeResult::kAlone;
  std::string socketPath = folder + "/" + SocketFileName(key), lockPath = socketPath + ".lock";
  sockaddr_un address{};
  if (!FillAddress(socketPath, address)) return ProbeResult::kAlone;
  std::string message = Encode(requests);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    int fd = -1;
    {
      FileLock lock(lockPath);
      if (!lock.Held()) return ProbeResult::kAlone;
      Connect c = ConnectToRunning(socketPath, fd);
      if (c == Connect::kRefused) return ProbeResult::kAlone;
      if (c == Connect::kNobody) {
        int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (s < 0) return ProbeResult::kAlone;
        mode_t old = umask(0177);
        int bound = bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        umask(old);
        if (bound != 0 || listen(s, 64) != 0) {
          std::fprintf(stderr, "vennora: cannot listen on %s: %s\n", socketPath.c_str(), std::strerror(errno));
          close(s);
          return ProbeResult::kAlone;
        }
        struct stat made{};
        lstat(socketPath.c_str(), &made);
        server = new Server(s, socketPath, lockPath, made.st_ino);
        return ProbeResult::kFirst;
      }
      // Sent while the lock is held, so the running copy's last look sees it.
      bool sent = WriteAll(fd, message.data(), message.size());
      shutdown(fd, SHUT_WR);
      if (!sent) {
        close(fd);
        continue;
      }
    }
    Answer answer = WaitForAnswer(fd);
    close(fd);
    if (answer == Answer::kTaken) return ProbeResult::kHandedOver;
    // Asking again could have the requests carried out twice.
    if (answer == Answer::kSilent) return ProbeResult::kNoAnswer;
    // The running copy went away before it took them: ask again.
  }
  return ProbeResult::kAlone;
}

Server::Server(int listenFd, std::string socketPath, std::string lockPath, unsigned long inode)
    : m_fd(listenFd), m_socketPath(std::move(socketPath)), m_lockPath(std::move(lockPath)), m_inode(inode) {}

Server::~Server() {
  if (m_fd >= 0) Close(false);
}

std::vector<Request> Server::Accept(bool all) {
  std::vector<Request> out;
  if (m_fd < 0) return out;
  for (;;) {
    int c = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR) continue;
      break;
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    std::string message;
    std::vector<Request> requests;
    bool own = getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
    if (own && ReadAll(c, message, kMaxMessage) && Decode(message, requests)) {
      uint32_t answer = kAnswer;
      WriteAll(c, reinterpret_cast<const char*>(&answer), sizeof answer);
      for (Request& r : requests) out.push_back(std::move(r));
    } else if (!own) {
      std::fprintf(stderr, "vennora: a hand-over from another user was refused\n");
    } else {
      std::fprintf(stderr, "vennora: a damaged hand-over was refused\n");
    }
    close(c);
    if (!all) continue;
  }
  return out;
}

std::vector<Request> Server::Poll() { return Accept(false); }

std::vector<Request> Server::Close(bool take) {
  std::vector<Request> out;
  if (m_fd < 0) return out;
  {
    FileLock lock(m_lockPath);
    // Only our own socket is removed: a later copy may have replaced it.
    struct stat there{};
    if (lstat(m_socketPath.c_str(), &there) == 0 && there.st_ino == m_inode)
      unlink(m_socketPath.c_str());
    if (take) out = Accept(true);
  }
  close(m_fd);
  m_fd = -1;
  return out;
}

}  // namespace instance
