// One running copy per user, settings folder and display: the first copy
// listens on a socket in a private folder of $XDG_RUNTIME_DIR; a second copy
// with the same settings folder on the same display hands its command line
// (a file to open, a macro to run, an outside request for a notebook item)
// to it, takes the running copy's answer 0x87654321 and ends. Copies of
// other settings folders or other displays never reach each other.
//
// The folder is $XDG_RUNTIME_DIR/vennora, or /tmp/vennora-<uid> when that
// variable is unset or not absolute or its folder cannot be had or is not
// private. Either is made with mode 0700 and used only when it is a real
// folder owned by the user with no access for others; the socket in it is
// "instance-<key>" (mode 0600), its lock file "instance-<key>.lock". A
// socket there that belongs to someone else is never connected to. A socket
// left by a copy that crashed (nobody listens) is replaced. The decision who runs and the running copy's last look at
// its socket both hold a lock file beside it, so two copies started at once
// end with exactly one running and every hand-over answered.
#pragma once

#include <string>
#include <vector>

namespace instance {

// What one copy asks of the running one.
struct Request {
  enum Kind { kOpen, kRunMacro, kExternal, kActivate };
  Kind kind = kActivate;
  std::string text;  // the path (absolute), the macro name, the request text
};

// Encodes and decodes the hand-over: "VENNORA-HANDOVER-1\0" then, per
// request, its kind letter and its text, each ending in a zero byte. A
// message that is damaged or over 64 KB decodes to false.
std::string Encode(const std::vector<Request>& requests);
bool Decode(const std::string& message, std::vector<Request>& requests);

// The private folder (made when missing); empty after a message on stderr
// when neither the runtime one nor the one in /tmp can be had or is safe to
// use.
std::string PrivateFolder();

// Where the folder used without a runtime one is made ("/tmp"; empty puts
// that back).
void SetFallbackBaseForTesting(const std::string& base);

// The key of a settings folder (its real path when it exists) and a display
// (the $DISPLAY text): sixteen hexadecimal digits of a hash of both.
std::string KeyFor(const std::string& settingsFolder, const std::string& display);

// The socket's file name in the private folder for a key.
std::string SocketFileName(const std::string& key);

class Server;

enum class ProbeResult {
  kHandedOver,  // a running copy took the requests: this copy ends
  kFirst,       // this copy runs; the server listens
  kAlone,       // no single-instance socket could be had: this copy runs alone
  kNoAnswer,    // the running copy did not answer in time; it may still take
                // the requests later, so this copy neither runs nor asks again
};

// Hands the requests to the running copy of the key, or makes this copy the
// running one of the key (server set). Stale sockets are replaced; a running copy that goes away
// before it took the requests is waited for and the probe tried again.
// Requests are sent once to a copy that is alive: one that keeps them
// without answering gives kNoAnswer, never a second copy running.
ProbeResult ProbeOrListen(const std::string& key, const std::vector<Request>& requests, Server*& server);

// How long a copy waits for the running copy to take its requests (60 s;
// 0 puts that back).
void SetAnswerWaitForTesting(long milliseconds);

class Server {
 public:
  Server(int listenFd, std::string socketPath, std::string lockPath, unsigned long inode);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  // Takes every waiting hand-over without blocking; requests come in the
  // order their copies connected. Connections of other users are refused.
  std::vector<Request> Poll();
  // The last look: the socket is removed under the lock, then (with take)
  // every connection that got in is taken; the server listens no more.
  // Without take, copies that connected find no answer and start on their own.
  std::vector<Request> Close(bool take);

 private:
  std::vector<Request> Accept(bool all);
  int m_fd;
  std::string m_socketPath;
  std::string m_lockPath;
  unsigned long m_inode;
};

}  // namespace instance
