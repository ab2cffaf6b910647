// The X11 display against a real X server (Xvfb, skipped when it is not
// installed): windows mapped with their title and size, painted, and input
// sent with xdotool arriving as messages.
#include "platform/display/display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb-imdkit/encoding.h>
#include <xcb-imdkit/imdkit.h>
#include <cairo.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/core/nonclient.h"
#include "platform/core/uidriver.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"
#include "platform/display/display_dialogs.h"
#include "platform/gdi/gdi.h"
#include "tests/display/xvfb.h"

namespace {

std::vector<MSG>* g_log = nullptr;
// Whether Caps Lock was on at each WM_ENTERIDLE a recording window heard.
std::vector<bool> g_capsAtIdle;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (g_log) g_log->push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
  if (msg == WM_ENTERIDLE) g_capsAtIdle.push_back((GetKeyState(VK_CAPITAL) & 1) != 0);
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r{};
    GetClientRect(hwnd, &r);
    // Frames red, their children blue.
    HBRUSH red = CreateSolidBrush(GetParent(hwnd) ? RGB(0, 0, 255) : RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A window that closes on the first letter typed into it, handing the
// keyboard to another.
HWND g_keysAfterClosing = nullptr;

LRESULT ClosingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = RecordingProc(hwnd, msg, wParam, lParam);
  if (msg == WM_CHAR) {
    SetFocus(g_keysAfterClosing);
    DestroyWindow(hwnd);
  }
  return r;
}

// A window that takes typed text as a text field would: each character
// changes the text and invalidates; WM_PAINT notes how much text it drew.
std::string g_typingText;
std::vector<size_t> g_typingPainted;

LRESULT TypingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR) {
    g_typingText += static_cast<char>(wParam);
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    g_typingPainted.push_back(g_typingText.size());
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A window kept busy: each WM_USER draws it green at once and posts the next,
// so the queue never empties. WM_PAINT draws it white.
LRESULT BusyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER || msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = msg == WM_PAINT ? BeginPaint(hwnd, &ps) : GetDC(hwnd);
    RECT r{};
    GetClientRect(hwnd, &r);
    HBRUSH b = CreateSolidBrush(msg == WM_PAINT ? RGB(255, 255, 255) : RGB(0, 255, 0));
    FillRect(dc, &r, b);
    DeleteObject(b);
    if (msg == WM_PAINT) {
      EndPaint(hwnd, &ps);
    } else {
      ReleaseDC(hwnd, dc);
      PostMessageA(hwnd, WM_USER, wParam + 1, 0);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

bool OnPath(const char* program) {
  std::string cmd = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

std::string Output(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    server_ = std::make_unique<OwnXServer>("640x480x24");
    ASSERT_FALSE(server_->name().empty()) << "Xvfb did not start";
    display_ = server_->name();
    setenv("DISPLAY", display_.c_str(), 1);
    std::string error;
    ASSERT_TRUE(platform::display::Connect(display_.c_str(), &error)) << error;
    xcb_ = xcb_connect(display_.c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(xcb_));
    static bool registered = [] {
      WNDCLASSA wc{};
      wc.lpfnWndProc = RecordingProc;
      wc.lpszClassName = "DisplayTestWindow";
      if (!RegisterClassA(&wc)) return false;
      wc.lpszClassName = "DisplayTestDoubleClicks";
      wc.style = CS_DBLCLKS;
      if (!RegisterClassA(&wc)) return false;
      wc.lpfnWndProc = ClosingProc;
      wc.lpszClassName = "DisplayTestClosing";
      wc.style = 0;
      if (!RegisterClassA(&wc)) return false;
      wc.lpfnWndProc = TypingProc;
      wc.lpszClassName = "DisplayTestTyping";
      if (!RegisterClassA(&wc)) return false;
      wc.lpfnWndProc = BusyProc;
      wc.lpszClassName = "DisplayTestBusy";
      return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    g_log = &log_;
  }

  void TearDown() override {
    g_log = nullptr;
    for (HWND w : windows_) DestroyWindow(w);
    platform::display::Disconnect();
    if (xcb_) xcb_disconnect(xcb_);
    server_.reset();
  }

  HWND Frame(const char* title, int x, int y, int w, int h, const char* cls = "DisplayTestWindow") {
    HWND hwnd = CreateWindowExA(0, cls, title, WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                                nullptr, nullptr);
    windows_.push_back(hwnd);
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    return hwnd;
  }

  // A frame of 300 by 200 at the corner, mapped and given the server's
  // focus (keys sent with xdotool go to it); null when it is not mapped.
  HWND FocusedFrame(const char* title) {
    HWND hwnd = Frame(title, 0, 0, 300, 200);
    if (!PumpUntil([&] { return Viewable(platform::display::XWindowOf(hwnd)); })) return nullptr;
    xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, platform::display::XWindowOf(hwnd), XCB_CURRENT_TIME);
    xcb_flush(xcb_);
    return hwnd;
  }

  // Runs the message loop until done() holds, for at most five seconds.
  bool PumpUntil(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      if (done()) return true;
      usleep(5000);
    }
    return false;
  }

  bool Received(HWND hwnd, UINT msg, WPARAM wParam) const {
    for (const MSG& m : log_)
      if (m.hwnd == hwnd && m.message == msg && m.wParam == wParam) return true;
    return false;
  }

  xcb_atom_t Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(xcb_, xcb_intern_atom(xcb_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
  }

  std::string Property(xcb_window_t id, const char* name) {
    auto* r = xcb_get_property_reply(
        xcb_, xcb_get_property(xcb_, 0, id, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string value;
    if (r) value.assign(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return value;
  }

  // Presses of "a" and "b" in turn (keys 38 and 56 of the server's
  // keyboard) sent to an X window, all queued before the program looks.
  void QueueKeys(xcb_window_t id, int count) {
    for (int i = 0; i < count; ++i) {
      xcb_key_press_event_t k{};
      k.response_type = XCB_KEY_PRESS;
      k.detail = i % 2 ? 56 : 38;
      k.event = id;
      k.root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
      k.same_screen = 1;
      xcb_send_event(xcb_, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&k));
    }
    free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr));  // all sent
  }

  // The text that came to a window as WM_CHAR.
  std::string Typed(HWND hwnd) const {
    std::string text;
    for (const MSG& m : log_)
      if (m.hwnd == hwnd && m.message == WM_CHAR) text += static_cast<char>(m.wParam);
    return text;
  }

  bool Viewable(xcb_window_t id) {
    auto* a = xcb_get_window_attributes_reply(xcb_, xcb_get_window_attributes(xcb_, id), nullptr);
    bool v = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return v;
  }

  std::string display_;
  std::unique_ptr<OwnXServer> server_;
  xcb_connection_t* xcb_ = nullptr;
  std::vector<HWND> windows_;
  std::vector<MSG> log_;
};

TEST_F(DisplayTest, FrameIsMappedTitledAndPaintedAndTakesInput) {
  const char* title = "Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 Data1";
  HWND hwnd = Frame(title, 20, 30, 320, 200);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  EXPECT_EQ(Property(id, "_NET_WM_NAME"), title);
  auto* g = xcb_get_geometry_reply(xcb_, xcb_get_geometry(xcb_, id), nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->x, 20);
  EXPECT_EQ(g->y, 30);
  EXPECT_EQ(g->width, 320);
  EXPECT_EQ(g->height, 200);
  free(g);

  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);  // the X screen's
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);

  // A click in the client area and a key, as a person would give them.
  std::string xdo = "DISPLAY=" + display_ + " xdotool ";
  ASSERT_EQ(std::system((xdo + "mousemove 150 150 click 1").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_LBUTTONUP, 0); }));
  EXPECT_TRUE(Received(hwnd, WM_LBUTTONDOWN, MK_LBUTTON));
  // A class without double clicks gets two presses; one with them the second
  // as a double click.
  ASSERT_EQ(std::system((xdo + "click --repeat 2 --delay 50 1").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] {
    return std::count_if(log_.begin(), log_.end(), [&](const MSG& m) { return m.message == WM_LBUTTONDOWN; }) == 3;
  }));
  EXPECT_FALSE(Received(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON));
  ASSERT_EQ(std::system((xdo + "key a").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_CHAR, 'a'); }));
  EXPECT_TRUE(Received(hwnd, WM_KEYDOWN, 'A'));
  ASSERT_EQ(std::system((xdo + "key shift+b Return").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_CHAR, '\r'); }));
  EXPECT_TRUE(Received(hwnd, WM_CHAR, 'B'));
  EXPECT_TRUE(Received(hwnd, WM_KEYDOWN, VK_RETURN));
  // The wheel turned away from the user scrolls up by one notch.
  ASSERT_EQ(std::system((xdo + "click 4").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] {
    return std::any_of(log_.begin(), log_.end(), [](const MSG& m) {
      return m.message == WM_MOUSEWHEEL && static_cast<short>(HIWORD(m.wParam)) == WHEEL_DELTA;
    });
  }));

  // The screen shows the painted client area.
  std::filesystem::path dir = std::getenv("VENNORA_TEST_TMP") ? std::getenv("VENNORA_TEST_TMP") : "/tmp";
  std::filesystem::create_directories(dir);
  std::string shot = (dir / "display_shot.png").string();
  ASSERT_EQ(std::system(("import -display " + display_ + " -window root " + shot).c_str()), 0);
  EXPECT_EQ(Output("convert " + shot + " -format '%[pixel:p{150,150}]' info:"), "srgb(255,0,0)");

  // A child shown later reaches the screen at its place.
  HWND child = CreateWindowExA(0, "DisplayTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 40, hwnd, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  PumpUntil([] { return true; });
  POINT at{30, 30};
  ClientToScreen(hwnd, &at);
  ASSERT_EQ(std::system(("import -display " + display_ + " -window root " + shot).c_str()), 0);
  EXPECT_EQ(Output("convert " + shot + " -format '%[pixel:p{" + std::to_string(at.x) + "," + std::to_string(at.y) +
                   "}]' info:"),
            "srgb(0,0,255)");

  // A new title reaches the window manager's property.
  SetWindowTextA(hwnd, "Book2");
  PumpUntil([] { return true; });
  EXPECT_EQ(Property(id, "_NET_WM_NAME"), "Book2");
}

TEST_F(DisplayTest, WindowManagerCloseAndMoveReachTheWindow) {
  HWND hwnd = Frame("Closing", 10, 10, 200, 150);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));

  // The window manager resizes the window: our layer follows.
  uint32_t size[] = {260, 180};
  xcb_configure_window(xcb_, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  xcb_flush(xcb_);
  EXPECT_TRUE(PumpUntil([&] {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r.right - r.left == 260 && r.bottom - r.top == 180;
  }));

  // Minimised and restored, the X window has the restored size again.
  ShowWindow(hwnd, SW_MINIMIZE);
  PumpUntil([] { return true; });
  ShowWindow(hwnd, SW_RESTORE);
  EXPECT_TRUE(PumpUntil([&] {
    auto* g = xcb_get_geometry_reply(xcb_, xcb_get_geometry(xcb_, id), nullptr);
    bool restored = g && g->width == 260 && g->height == 180;
    free(g);
    return restored && Viewable(id);
  }));

  // WM_DELETE_WINDOW is WM_CLOSE, which destroys the window by default; a
  // disabled window (one under a modal dialog) is not closed by it. The
  // resize sent after it shows when it has been handled.
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = id;
  e.type = Atom("WM_PROTOCOLS");
  e.data.data32[0] = Atom("WM_DELETE_WINDOW");
  EnableWindow(hwnd, FALSE);
  xcb_send_event(xcb_, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
  uint32_t after[] = {250, 170};
  xcb_configure_window(xcb_, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, after);
  xcb_flush(xcb_);
  EXPECT_TRUE(PumpUntil([&] {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r.right - r.left == 250;
  }));
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_FALSE(Received(hwnd, WM_CLOSE, 0));
  EnableWindow(hwnd, TRUE);
  xcb_send_event(xcb_, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
  xcb_flush(xcb_);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd); }));
  EXPECT_TRUE(Received(hwnd, WM_CLOSE, 0));
  EXPECT_EQ(platform::display::XWindowOf(hwnd), 0u);
}

}  // namespace

namespace {

TEST_F(DisplayTest, SecondQuickClickIsADoubleClickForClassesThatAskForIt) {
  HWND hwnd = Frame("Double", 0, 0, 200, 150, "DisplayTestDoubleClicks");
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool mousemove 100 100 click --repeat 2 --delay 50 1").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_LBUTTONDBLCLK, MK_LBUTTON); }));
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const MSG& m) { return m.message == WM_LBUTTONDOWN; }), 1);
}

// On the frame every window takes double clicks: one on the caption of a
// class that does not ask for them in its client area maximises the window.
TEST_F(DisplayTest, SecondQuickClickOnTheCaptionIsADoubleClick) {
  HWND hwnd = Frame("Caption", 0, 0, 300, 150);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(hwnd)); }));
  RECT client{};
  GetClientRect(hwnd, &client);
  POINT corner{0, 0};
  ClientToScreen(hwnd, &corner);
  const int captionY = corner.y / 2;  // halfway down the frame above the client area
  ASSERT_EQ(SendMessageA(hwnd, WM_NCHITTEST, 0, MAKELPARAM(60, captionY)), HTCAPTION);
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool mousemove 60 " + std::to_string(captionY) +
                         " click --repeat 2 --delay 50 1").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION); }));
  EXPECT_TRUE(PumpUntil([&] { return IsZoomed(hwnd) != FALSE; }));
}

TEST_F(DisplayTest, LosingTheDisplayEndsTheMessageLoop) {
  HWND hwnd = Frame("Lost", 0, 0, 200, 150);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  server_->Kill();
  MSG m;
  int taken = 0;
  while (GetMessageA(&m, nullptr, 0, 0) && taken < 1000) {
    DispatchMessageA(&m);
    ++taken;
  }
  EXPECT_LT(taken, 1000);
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_TRUE(IsWindow(hwnd));  // the windows themselves stay
}

TEST_F(DisplayTest, FocusFromTheServerActivatesTheWindow) {
  HWND first = Frame("First", 0, 0, 200, 150);
  HWND second = Frame("Second", 250, 0, 200, 150);
  uint32_t id = platform::display::XWindowOf(first);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id) && Viewable(platform::display::XWindowOf(second)); }));
  ASSERT_EQ(GetActiveWindow(), second);
  log_.clear();
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
  xcb_flush(xcb_);
  EXPECT_TRUE(PumpUntil([&] { return GetActiveWindow() == first; }));
  EXPECT_TRUE(std::any_of(log_.begin(), log_.end(),
                          [&](const MSG& m) { return m.hwnd == first && m.message == WM_SETFOCUS; }));
  EXPECT_EQ(GetFocus(), first);
}

// Runs a shell command in the background while the test pumps messages
// (the command may wait on our answers); true once it has finished.
class Background {
 public:
  explicit Background(const std::string& command) {
    char dir[] = "/tmp/displaytestXXXXXX";
    folder_ = mkdtemp(dir);
    std::system(("((" + command + ") >" + folder_ + "/out 2>/dev/null; touch " + folder_ + "/done) &").c_str());
  }
  ~Background() { std::filesystem::remove_all(folder_); }
  bool Done() const { return std::filesystem::exists(folder_ + "/done"); }
  std::string Out() const {
    std::ifstream in(folder_ + "/out", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string folder_;
};

TEST_F(DisplayTest, ClipboardTextGoesBothWaysWithOtherPrograms) {
  if (!OnPath("xclip")) GTEST_SKIP() << "xclip is not installed";
  HWND hwnd = Frame("Clip", 0, 0, 200, 150);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(hwnd)); }));
  // Ours to theirs: tab-separated cells with our line ends, and UTF-8.
  const std::string cells = "x\ty\r\n1.5\t\xc3\xa9\r\n";
  ASSERT_TRUE(OpenClipboard(hwnd));
  EmptyClipboard();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, cells.size() + 1);
  std::memcpy(GlobalLock(h), cells.c_str(), cells.size() + 1);
  GlobalUnlock(h);
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  {
    Background paste("DISPLAY=" + display_ + " timeout 5 xclip -selection clipboard -o -t UTF8_STRING");
    ASSERT_TRUE(PumpUntil([&] { return paste.Done(); }));
    EXPECT_EQ(paste.Out(), "x\ty\n1.5\t\xc3\xa9\n");
  }
  {
    Background list("DISPLAY=" + display_ + " timeout 5 xclip -selection clipboard -o -t TARGETS");
    ASSERT_TRUE(PumpUntil([&] { return list.Done(); }));
    EXPECT_NE(list.Out().find("UTF8_STRING"), std::string::npos);
  }
  // Theirs to ours, with our line ends (a CR LF given stays one): xclip
  // keeps serving in the background.
  ASSERT_EQ(std::system(("printf 'a\\tb\\n\\303\\274\\r\\nc' | DISPLAY=" + display_ +
                         " xclip -selection clipboard -i -l 1").c_str()), 0);
  // (xclip takes the clipboard a moment after it returns.)
  EXPECT_TRUE(PumpUntil([&] { return std::string(platform::GetClipboardText()) == "a\tb\r\n\xc3\xbc\r\nc"; }));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
}

// A large text another program sends in chunks (INCR) comes in whole; an
// owner whose clipboard holds nothing we can read leaves nothing to paste,
// not the text held before.
TEST_F(DisplayTest, LargeClipboardTextSentInChunksComesWholeAndUnreadableLeavesNothing) {
  if (!OnPath("xclip")) GTEST_SKIP() << "xclip is not installed";
  HWND hwnd = Frame("Clip", 0, 0, 200, 150);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(hwnd)); }));
  std::string big;
  for (int row = 0; big.size() < 2800000; ++row) big += std::to_string(row) + "\t" + std::to_string(row * 0.5) + "\n";
  std::string file = std::string(std::getenv("VENNORA_TEST_TMP") ? std::getenv("VENNORA_TEST_TMP") : "/tmp") +
                     "/display_big_clip.txt";
  std::ofstream(file, std::ios::binary) << big;
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xclip -selection clipboard -i " + file).c_str()), 0);
  std::string expected;
  for (char c : big) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string got;
  EXPECT_TRUE(PumpUntil([&] { return (got = platform::GetClipboardText()).size() >= expected.size(); }));
  EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
  std::remove(file.c_str());
  // Only a form we do not know: nothing to paste.
  ASSERT_EQ(std::system(("printf 'x' | DISPLAY=" + display_ +
                         " xclip -selection clipboard -t application/x-unknown -i -l 2").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return std::string(platform::GetClipboardText()).empty(); }));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
}

TEST_F(DisplayTest, RichTextAndPicturesGoBothWaysWithOtherPrograms) {
  if (!OnPath("xclip")) GTEST_SKIP() << "xclip is not installed";
  HWND hwnd = Frame("Clip", 0, 0, 200, 150);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(hwnd)); }));
  const UINT rtf = RegisterClipboardFormatA("Rich Text Format"), png = RegisterClipboardFormatA("PNG");
  const std::string rich = "{\\rtf1 {\\b bold} plain}";
  const std::string picture("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);  // bytes pass as they are, zeros too
  auto put = [&](UINT format, const std::string& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    SetClipboardData(format, h);
  };
  auto ours = [&](UINT format) {
    std::string out;
    if (!OpenClipboard(hwnd)) return out;
    if (auto h = static_cast<HGLOBAL>(GetClipboardData(format))) {
      out.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  };
  auto theirs = [&](const char* target) {
    Background get("DISPLAY=" + display_ + " timeout 5 xclip -selection clipboard -o -t " + target);
    PumpUntil([&] { return get.Done(); });
    return get.Out();
  };
  ASSERT_TRUE(OpenClipboard(hwnd));
  EmptyClipboard();
  put(CF_TEXT, std::string("bold plain", 11));
  put(rtf, rich + '\0');
  put(png, picture);
  CloseClipboard();
  std::string targets = theirs("TARGETS");
  for (const char* t : {"text/rtf", "application/rtf", "image/png", "UTF8_STRING"})
    EXPECT_NE(targets.find(t), std::string::npos) << t;
  EXPECT_EQ(theirs("text/rtf"), rich);
  EXPECT_EQ(theirs("image/png"), picture);
  // Theirs to ours (xclip offers one form and answers two requests: the
  // list of forms, then the form).
  ASSERT_EQ(std::system(("printf '{\\\\rtf1 x}' | DISPLAY=" + display_ +
                         " xclip -selection clipboard -t text/rtf -i -l 2").c_str()), 0);
  // (Looking at the clipboard brings in another owner's forms.)
  EXPECT_TRUE(PumpUntil([&] { return IsClipboardFormatAvailable(rtf) && ours(rtf) == std::string("{\\rtf1 x}", 10); }));
  ASSERT_EQ(std::system(("printf '\\211PNG\\0\\1' | DISPLAY=" + display_ +
                         " xclip -selection clipboard -t image/png -i -l 2").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return IsClipboardFormatAvailable(png) && ours(png) == std::string("\x89PNG\0\1", 6); }));
  EXPECT_FALSE(IsClipboardFormatAvailable(rtf));
}

TEST_F(DisplayTest, DeadKeyAndLetterGiveOneAccentedCharacter) {
  if (!OnPath("setxkbmap")) GTEST_SKIP() << "setxkbmap is not installed";
  // A layout with dead keys, and the compose table of a UTF-8 locale.
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " setxkbmap -layout us -variant intl").c_str()), 0);
  setenv("LC_ALL", "en_US.UTF-8", 1);
  platform::display::Disconnect();
  ASSERT_TRUE(platform::display::Connect(display_.c_str()));
  unsetenv("LC_ALL");
  HWND hwnd = Frame("Compose", 0, 0, 200, 150);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
  xcb_flush(xcb_);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
  log_.clear();
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool key dead_acute e").c_str()), 0);
  std::string typed;
  EXPECT_TRUE(PumpUntil([&] {
    typed.clear();
    for (const MSG& m : log_)
      if (m.hwnd == hwnd && m.message == WM_CHAR) typed += static_cast<char>(m.wParam);
    return typed.size() >= 2;
  }));
  EXPECT_EQ(typed, "\xc3\xa9");
}

// A letter the keyboard has no key for, which xdotool types by giving a
// spare key its symbol for the moment, arrives as its text.
TEST_F(DisplayTest, ALetterGivenASpareKeyForTheMomentArrives) {
  HWND hwnd = FocusedFrame("Spare key");
  ASSERT_TRUE(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
  log_.clear();
  // Typed while the program waits for input, as a user would, the key
  // given its symbol long enough for the program to read the keymap again.
  ASSERT_EQ(std::system(("(DISPLAY=" + display_ + " xdotool key --delay 200 eacute; DISPLAY=" + display_ +
                         " xdotool type --delay 200 \u00fc) >/dev/null 2>&1 &")
                            .c_str()),
            0);
  EXPECT_TRUE(PumpUntil([&] { return Typed(hwnd).size() >= 4; }));
  EXPECT_EQ(Typed(hwnd), "\xc3\xa9\xc3\xbc");
}

// A line break typed as text comes as the Linefeed symbol, and the keypad's
// Enter as its own: both are the Return key, as the main Enter key is.
TEST_F(DisplayTest, TypedLineBreaksAndKeypadEnterAreTheReturnKey) {
  HWND hwnd = FocusedFrame("Line breaks");
  ASSERT_TRUE(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
  log_.clear();
  ASSERT_EQ(std::system(("(DISPLAY=" + display_ + " xdotool type --delay 200 'a\nb'; DISPLAY=" + display_ +
                         " xdotool key KP_Enter) >/dev/null 2>&1 &")
                            .c_str()),
            0);
  EXPECT_TRUE(PumpUntil([&] { return Typed(hwnd).size() >= 4; }));
  EXPECT_EQ(Typed(hwnd), "a\rb\r");
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                          [&](const MSG& m) { return m.message == WM_KEYDOWN && m.wParam == VK_RETURN; }),
            2);
}

TEST_F(DisplayTest, PointerTakesTheClassCursorAndTheSizingArrows) {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DisplayTestTextCursor";
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(32513));  // the text beam
    return RegisterClassA(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND hwnd = Frame("Cursor", 0, 0, 300, 200, "DisplayTestTextCursor");
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(hwnd)); }));
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool mousemove 150 100").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return GetCursor() == reinterpret_cast<HCURSOR>(32513); }));
  // The right sizing border.
  RECT r{};
  GetWindowRect(hwnd, &r);
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool mousemove " + std::to_string(r.right - 2) + " 100").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return GetCursor() == reinterpret_cast<HCURSOR>(32644); }));
}

TEST_F(DisplayTest, FilesDraggedFromAnotherProgramReachTheWindowThatTakesThem) {
  std::vector<std::string> dropped;
  HWND droppedOn = nullptr;
  platform::display::SetFileDropHandler([&](HWND h, const std::vector<std::string>& paths) {
    droppedOn = h;
    dropped = paths;
  });
  HWND hwnd = Frame("Drop", 0, 0, 300, 200);
  SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) | WS_EX_ACCEPTFILES);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  EXPECT_EQ(Property(id, "XdndAware").size(), 4u);
  // The test plays the other program: it owns the drag's selection.
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data;
  xcb_window_t source = xcb_generate_id(xcb_);
  xcb_create_window(xcb_, XCB_COPY_FROM_PARENT, source, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(xcb_, source, Atom("XdndSelection"), XCB_CURRENT_TIME);
  auto send = [&](const char* type, uint32_t d1, uint32_t d2) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = id;
    m.type = Atom(type);
    m.data.data32[0] = source;
    m.data.data32[1] = d1;
    m.data.data32[2] = d2;
    xcb_send_event(xcb_, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&m));
    xcb_flush(xcb_);
  };
  // The other program's side runs on a thread of its own: it answers the
  // request for the dropped files and notes our answers.
  xcb_atom_t status = Atom("XdndStatus"), finished = Atom("XdndFinished");
  std::atomic<uint32_t> lastStatus{0xFFFFFFFF}, lastFinished{0xFFFFFFFF};
  std::atomic<bool> stop{false};
  std::thread other([&] {
    while (!stop) {
      xcb_generic_event_t* ev = xcb_poll_for_event(xcb_);
      if (!ev) {
        usleep(2000);
        continue;
      }
      if ((ev->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
        auto* r = reinterpret_cast<xcb_selection_request_event_t*>(ev);
        const char* list = "# dropped\r\nfile:///tmp/two%20words.knb\r\nhttp://example.org/x\r\nfile://host/b.knb\r\n";
        xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, r->requestor, r->property, r->target, 8,
                            static_cast<uint32_t>(strlen(list)), list);
        xcb_selection_notify_event_t n{};
        n.response_type = XCB_SELECTION_NOTIFY;
        n.requestor = r->requestor;
        n.selection = r->selection;
        n.target = r->target;
        n.property = r->property;
        n.time = r->time;
        xcb_send_event(xcb_, 0, r->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&n));
        xcb_flush(xcb_);
      } else if ((ev->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
        if (m->type == status) lastStatus = m->data.data32[1];
        if (m->type == finished) lastFinished = m->data.data32[1];
      }
      free(ev);
    }
  });
  auto await = [&](std::atomic<uint32_t>& answer) -> uint32_t {
    PumpUntil([&] { return answer != 0xFFFFFFFF; });
    uint32_t got = answer;
    answer = 0xFFFFFFFF;
    return got;
  };
  send("XdndEnter", 5u << 24, Atom("text/uri-list"));
  send("XdndPosition", 0, (100u << 16) | 100u);
  EXPECT_EQ(await(lastStatus) & 1, 1u);  // accepted
  send("XdndDrop", 0, XCB_CURRENT_TIME);
  EXPECT_EQ(await(lastFinished) & 1, 1u);
  EXPECT_EQ(droppedOn, hwnd);
  EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/two words.knb", "/b.knb"}));
  // A window that takes no files refuses the drag.
  SetWindowLongA(hwnd, GWL_EXSTYLE, GetWindowLongA(hwnd, GWL_EXSTYLE) & ~WS_EX_ACCEPTFILES);
  send("XdndEnter", 5u << 24, Atom("text/uri-list"));
  send("XdndPosition", 0, (100u << 16) | 100u);
  EXPECT_EQ(await(lastStatus) & 1, 0u);
  send("XdndLeave", 0, 0);
  stop = true;
  other.join();
  platform::display::SetFileDropHandler(nullptr);
}

TEST_F(DisplayTest, WindowsShowTheProgramIcon) {
  HWND before = Frame("Before", 0, 0, 200, 150);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(before)); }));
  const std::vector<uint32_t> icon{2, 1, 0xFF0000FFu, 0x80FF0000u};
  platform::display::SetProgramIcon(icon);
  HWND after = Frame("After", 250, 0, 200, 150);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(after)); }));
  for (HWND w : {before, after}) {
    std::string value = Property(platform::display::XWindowOf(w), "_NET_WM_ICON");
    ASSERT_EQ(value.size(), icon.size() * 4);
    EXPECT_EQ(std::memcmp(value.data(), icon.data(), value.size()), 0);
  }
  platform::display::SetProgramIcon({});
}

TEST_F(DisplayTest, TenThousandQueuedKeysAllArriveInOrder) {
  HWND hwnd = Frame("Keys", 0, 0, 200, 150);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  SetFocus(hwnd);
  log_.clear();
  constexpr int kKeys = 10000;
  QueueKeys(id, kKeys);
  std::string typed;
  EXPECT_TRUE(PumpUntil([&] { return (typed = Typed(hwnd)).size() >= kKeys; }));
  ASSERT_EQ(typed.size(), static_cast<size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(typed[static_cast<size_t>(i)], i % 2 ? 'b' : 'a') << i;
}

// Keys typed faster than they are taken: each key's change is painted
// before the next key is turned into messages, so the screen keeps up with
// the typing instead of showing nothing new until the keys stop.
TEST_F(DisplayTest, EachKeyOfABurstIsPaintedBeforeTheNext) {
  HWND hwnd = Frame("Typing", 0, 0, 200, 150, "DisplayTestTyping");
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  SetFocus(hwnd);
  g_typingText.clear();
  g_typingPainted.clear();
  constexpr size_t kKeys = 40;
  QueueKeys(id, kKeys);
  EXPECT_TRUE(PumpUntil([&] { return !g_typingPainted.empty() && g_typingPainted.back() == kKeys; }));
  EXPECT_EQ(g_typingText.size(), kKeys);
  std::vector<size_t> every;
  for (size_t n = 1; n <= kKeys; ++n) every.push_back(n);
  std::vector<size_t> painted = g_typingPainted;
  painted.erase(std::unique(painted.begin(), painted.end()), painted.end());
  EXPECT_EQ(painted, every);
}

// A loop that never runs out of messages (GetMessageA, as modal loops call
// it) still shows what each message drew.
TEST_F(DisplayTest, WhatABusyLoopDrawsReachesTheScreen) {
  HWND hwnd = Frame("Busy", 0, 0, 200, 150, "DisplayTestBusy");
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  POINT at{100, 70};
  ClientToScreen(hwnd, &at);
  auto pixel = [&] {
    auto* r = xcb_get_image_reply(xcb_,
                                  xcb_get_image(xcb_, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                                xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root,
                                                static_cast<int16_t>(at.x), static_cast<int16_t>(at.y), 1, 1, ~0u),
                                  nullptr);
    uint32_t v = 0;
    if (r && xcb_get_image_data_length(r) >= 4) std::memcpy(&v, xcb_get_image_data(r), 4);
    free(r);
    return v & 0xFFFFFF;
  };
  // The screen shows a colour within two seconds (the loop is not run meanwhile).
  auto shows = [&](uint32_t colour) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (pixel() != colour && std::chrono::steady_clock::now() < end) usleep(10000);
    return pixel() == colour;
  };
  ASSERT_TRUE(PumpUntil([&] { return pixel() == 0xFFFFFFu; }));
  PostMessageA(hwnd, WM_USER, 0, 0);
  MSG m{};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
    DispatchMessageA(&m);
  }
  // The loop has not waited once, and the next WM_USER is queued.
  EXPECT_TRUE(shows(0x00FF00u));
}

// Keys typed ahead go where the keyboard is when their turn comes: those
// behind a key that closed its window reach the window that took the
// keyboard, all of them and in order.
TEST_F(DisplayTest, KeysTypedAheadOfAWindowClosingGoWhereTheKeyboardWent) {
  HWND other = Frame("Other", 300, 0, 200, 150);
  HWND closing = Frame("Closing", 0, 0, 200, 150, "DisplayTestClosing");
  uint32_t id = platform::display::XWindowOf(closing);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id) && Viewable(platform::display::XWindowOf(other)); }));
  g_keysAfterClosing = other;
  SetFocus(closing);
  log_.clear();
  QueueKeys(id, 7);
  std::string typed;
  EXPECT_TRUE(PumpUntil([&] { return (typed = Typed(other)).size() >= 6; }));
  EXPECT_EQ(typed, "bababa");
  EXPECT_FALSE(IsWindow(closing));
  g_keysAfterClosing = nullptr;
}

TEST_F(DisplayTest, WindowLargerThanTheScreenIsMappedWholeWhereAskedAndTakesClicks) {
  HWND hwnd = Frame("Big", -100, -50, 2000, 1500);  // the screen is 640 by 480
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  auto* g = xcb_get_geometry_reply(xcb_, xcb_get_geometry(xcb_, id), nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->x, -100);
  EXPECT_EQ(g->y, -50);
  EXPECT_EQ(g->width, 2000);
  EXPECT_EQ(g->height, 1500);
  free(g);
  InvalidateRect(hwnd, nullptr, TRUE);
  EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_PAINT, 0); }));
  // A click on the part the screen shows lands where it was given.
  POINT at{300, 200};
  ScreenToClient(hwnd, &at);
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool mousemove 300 200 click 1").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_LBUTTONUP, 0); }));
  EXPECT_TRUE(std::any_of(log_.begin(), log_.end(), [&](const MSG& m) {
    return m.message == WM_LBUTTONDOWN && m.lParam == MAKELPARAM(at.x, at.y);
  }));
}

TEST_F(DisplayTest, MaximisedWindowAsksTheWindowManager) {
  HWND hwnd = CreateWindowExA(0, "DisplayTestWindow", "Max", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
  windows_.push_back(hwnd);
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  std::string state = Property(id, "_NET_WM_STATE");
  ASSERT_EQ(state.size(), 8u);
  xcb_atom_t atoms[2];
  std::memcpy(atoms, state.data(), 8);
  EXPECT_EQ(atoms[0], Atom("_NET_WM_STATE_MAXIMIZED_VERT"));
  EXPECT_EQ(atoms[1], Atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

TEST_F(DisplayTest, DesktopDpiSetsTheScale) {
  platform::display::Disconnect();
  const char* resources = "Xft.antialias:\t1\nXft.dpi:\t144\n";
  xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root,
                      XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, static_cast<uint32_t>(strlen(resources)), resources);
  free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr));  // a round trip
  unsetenv("VENNORA_DISPLAY_SCALE");
  ASSERT_TRUE(platform::display::Connect(display_.c_str()));
  EXPECT_DOUBLE_EQ(platform::DisplayScale(), 1.5);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640 * 2 / 3);
  platform::SetDisplayScale(1.0);
}

TEST_F(DisplayTest, LeavingForAnotherProgramTakesTheKeyboardAndGivesItBack) {
  HWND frame = Frame("Keys", 0, 0, 200, 150);
  HWND child = CreateWindowExA(0, "DisplayTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, frame, nullptr,
                               nullptr, nullptr);
  uint32_t id = platform::display::XWindowOf(frame);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
  xcb_flush(xcb_);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == frame; }));
  SetFocus(child);
  log_.clear();
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
  xcb_flush(xcb_);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == nullptr; }));
  EXPECT_TRUE(Received(child, WM_KILLFOCUS, 0));
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
  xcb_flush(xcb_);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == child; }));
}

TEST_F(DisplayTest, TheCaretGoesWhileAnotherProgramHasTheKeyboard) {
  platform::RegisterControlClasses();
  HWND frame = FocusedFrame("Caret");
  ASSERT_TRUE(frame);
  HWND edit = CreateWindowExA(0, "EDIT", "text", WS_CHILD | WS_VISIBLE, 10, 10, 150, 24, frame, nullptr, nullptr,
                              nullptr);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == frame; }));
  SetFocus(edit);
  ASSERT_EQ(platform::CaretOwner(), edit);
  EXPECT_TRUE(platform::CaretDrawnIn(edit, nullptr));
  // Another program takes the keyboard: no caret blinks in our window.
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root,
                      XCB_CURRENT_TIME);
  xcb_flush(xcb_);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == nullptr; }));
  for (int i = 0; i < 12; ++i) {  // over two blinks
    EXPECT_FALSE(platform::CaretDrawnIn(edit, nullptr)) << i;
    usleep(100 * 1000);
    PumpUntil([] { return true; });
  }
  // Back to us: the caret is back where it was.
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, platform::display::XWindowOf(frame), XCB_CURRENT_TIME);
  xcb_flush(xcb_);
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == edit && platform::CaretDrawnIn(edit, nullptr); }));
}

TEST_F(DisplayTest, FocusMovingBetweenWindowsAndProgramsActivatesAndDeactivates) {
  HWND first = Frame("First", 0, 0, 200, 150);
  HWND second = Frame("Second", 250, 0, 200, 150);
  uint32_t one = platform::display::XWindowOf(first), two = platform::display::XWindowOf(second);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(one) && Viewable(two); }));
  auto focus = [&](xcb_window_t id) {
    log_.clear();
    xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_POINTER_ROOT, id, XCB_CURRENT_TIME);
    xcb_flush(xcb_);
  };
  auto told = [&](HWND hwnd, WPARAM state, HWND other) {
    for (const MSG& m : log_)
      if (m.hwnd == hwnd && m.message == WM_ACTIVATE && LOWORD(m.wParam) == state &&
          m.lParam == reinterpret_cast<LPARAM>(other))
        return true;
    return false;
  };
  // The second, shown last, was made active; the server's focus on the first
  // activates it.
  ASSERT_EQ(GetActiveWindow(), second);
  focus(one);
  ASSERT_TRUE(PumpUntil([&] { return told(first, 1, second); }));
  EXPECT_TRUE(Received(first, WM_NCACTIVATE, TRUE));
  // To the other window: the first hears whom it lost to, the second whom it
  // took over from.
  focus(two);
  ASSERT_TRUE(PumpUntil([&] { return told(second, 1, first); }));
  EXPECT_TRUE(told(first, 0, second));
  EXPECT_TRUE(Received(first, WM_NCACTIVATE, FALSE));
  EXPECT_EQ(GetActiveWindow(), second);
  // To another program (here: the root window): no window of ours is active.
  focus(xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root);
  ASSERT_TRUE(PumpUntil([&] { return told(second, 0, nullptr); }));
  EXPECT_EQ(GetActiveWindow(), nullptr);
  EXPECT_FALSE(told(first, 1, nullptr));
  // And back.
  focus(two);
  ASSERT_TRUE(PumpUntil([&] { return told(second, 1, nullptr); }));
  EXPECT_EQ(GetActiveWindow(), second);
}

// The server tells of a focus asked for earlier only after the program has
// moved on: a bar pressed and then hidden by its own button, a palette whose
// button opened a modal box. The box, made active meanwhile over its
// disabled owner, keeps the activation and the keyboard.
TEST_F(DisplayTest, LateFocusNoticesLeaveTheActivationWithTheModalBox) {
  HWND main = Frame("Main", 0, 0, 300, 200);
  HWND bar = Frame("Bar", 320, 0, 150, 80);
  HWND palette = Frame("Palette", 320, 120, 150, 80);
  const uint32_t barId = platform::display::XWindowOf(bar), paletteId = platform::display::XWindowOf(palette);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(main)) && Viewable(barId) && Viewable(paletteId); }));
  auto serverFocus = [&] {
    auto* r = xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr);
    const xcb_window_t focus = r ? r->focus : XCB_NONE;
    free(r);
    return focus;
  };
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_PARENT, barId, XCB_CURRENT_TIME);
  xcb_flush(xcb_);
  ShowWindow(bar, SW_HIDE);
  HWND box = CreateWindowExA(0, "DisplayTestWindow", "Box", WS_POPUP | WS_CAPTION, 50, 50, 200, 100, main, nullptr,
                             nullptr, nullptr);
  windows_.push_back(box);
  EnableWindow(main, FALSE);
  ShowWindow(box, SW_SHOW);
  ASSERT_EQ(GetActiveWindow(), box);
  const uint32_t boxId = platform::display::XWindowOf(box);
  EXPECT_TRUE(PumpUntil([&] { return serverFocus() == boxId; }));
  EXPECT_EQ(GetActiveWindow(), box);
  log_.clear();
  xcb_set_input_focus(xcb_, XCB_INPUT_FOCUS_PARENT, paletteId, XCB_CURRENT_TIME);
  ASSERT_EQ(serverFocus(), paletteId);  // a round trip: the notices are on their way
  usleep(100 * 1000);
  PumpUntil([] { return true; });
  EXPECT_EQ(GetActiveWindow(), box);
  EXPECT_FALSE(Received(palette, WM_ACTIVATE, WA_ACTIVE));
  HWND focus = GetFocus();
  EXPECT_TRUE(focus && GetAncestor(focus, GA_ROOT) == box);
  EnableWindow(main, TRUE);
}

// A palette pressed takes the activation and closes after its button ran a
// command that shows a modeless window: the closing hands the activation to
// the main window, which asks the server for the keyboard, and the notice of
// that comes once the modeless window is active. It keeps the activation.
TEST_F(DisplayTest, TheFocusNoticeOfAClosedPaletteLeavesTheActivationWithTheWindowShownSince) {
  HWND main = Frame("Main", 0, 0, 300, 200);
  HWND palette = CreateWindowExA(0, "DisplayTestWindow", "Palette", WS_POPUP | WS_BORDER, 40, 40, 80, 120, main,
                                 nullptr, nullptr, nullptr);
  windows_.push_back(palette);
  ShowWindow(palette, SW_SHOW);
  const uint32_t paletteId = platform::display::XWindowOf(palette);
  auto serverFocus = [&] {
    auto* r = xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr);
    const xcb_window_t focus = r ? r->focus : XCB_NONE;
    free(r);
    return focus;
  };
  ASSERT_TRUE(PumpUntil([&] { return Viewable(paletteId) && serverFocus() == paletteId; }));
  ASSERT_EQ(GetActiveWindow(), palette);
  DestroyWindow(palette);
  ASSERT_EQ(GetActiveWindow(), main);
  // The program asks for the keyboard for the main window as it takes its
  // next message; the server's notice of it is not read yet.
  MSG m;
  PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
  ASSERT_EQ(serverFocus(), platform::display::XWindowOf(main));
  HWND wizard = CreateWindowExA(0, "DisplayTestWindow", "Wizard", WS_POPUP | WS_CAPTION, 60, 60, 200, 100, main,
                                nullptr, nullptr, nullptr);
  windows_.push_back(wizard);
  ShowWindow(wizard, SW_SHOW);
  ASSERT_EQ(GetActiveWindow(), wizard);
  const uint32_t wizardId = platform::display::XWindowOf(wizard);
  EXPECT_TRUE(PumpUntil([&] { return serverFocus() == wizardId; }));
  usleep(100 * 1000);
  PumpUntil([] { return true; });
  EXPECT_EQ(GetActiveWindow(), wizard);
  HWND focus = GetFocus();
  EXPECT_TRUE(focus && GetAncestor(focus, GA_ROOT) == wizard);
}

// A button clicks when the pointer is released over it after a press on it;
// the press holds the pointer, so a release elsewhere reaches it and clicks
// nothing.
TEST_F(DisplayTest, AButtonClicksOnlyOnAReleaseOverIt) {
  platform::RegisterControlClasses();
  HWND hwnd = FocusedFrame("Button");
  ASSERT_TRUE(hwnd);
  HWND button = CreateWindowExA(0, "Button", "Apply", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 80, 30, hwnd,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(9)), nullptr, nullptr);
  UpdateWindow(hwnd);
  POINT on{60, 35}, off{250, 150};
  ClientToScreen(hwnd, &on);
  ClientToScreen(hwnd, &off);
  auto at = [](POINT p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
  auto clicks = [&] {
    return std::count_if(log_.begin(), log_.end(), [](const MSG& m) {
      return m.message == WM_COMMAND && m.wParam == MAKEWPARAM(9, BN_CLICKED);
    });
  };
  std::string xdo = "DISPLAY=" + display_ + " xdotool ";
  log_.clear();
  ASSERT_EQ(std::system((xdo + "mousemove " + at(on) + " mousedown 1").c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == button; }));
  ASSERT_EQ(std::system((xdo + "mousemove " + at(off) + " mouseup 1").c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; }));
  EXPECT_EQ(clicks(), 0);
  ASSERT_EQ(std::system((xdo + "mousemove " + at(on) + " click 1").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return clicks() == 1; }));
  DestroyWindow(button);
}

// A mouse button is down in the key state while it is held: the button's
// press carries it, its release no more.
TEST_F(DisplayTest, TheMouseButtonsAreInTheKeyState) {
  HWND hwnd = FocusedFrame("Buttons");
  ASSERT_TRUE(hwnd);
  const std::string xdo = "DISPLAY=" + display_ + " xdotool ";
  struct Case {
    int button, vk;
    UINT down, up;
  } cases[] = {{1, VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP},
               {2, VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP},
               {3, VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP}};
  auto got = [&](UINT msg) {
    return std::any_of(log_.begin(), log_.end(), [&](const MSG& m) { return m.hwnd == hwnd && m.message == msg; });
  };
  for (const Case& c : cases) {
    log_.clear();
    const std::string button = std::to_string(c.button);
    ASSERT_EQ(std::system((xdo + "mousemove 100 100 mousedown " + button).c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return got(c.down); })) << c.button;
    EXPECT_LT(GetKeyState(c.vk), 0) << c.button;
    ASSERT_EQ(std::system((xdo + "mouseup " + button).c_str()), 0);
    ASSERT_TRUE(PumpUntil([&] { return got(c.up); })) << c.button;
    EXPECT_GE(GetKeyState(c.vk), 0) << c.button;
  }
}

// The wheel scrolls the text box under the pointer while the focus is on a
// button beside it, as in a dialog showing results; a window holding the
// mouse takes it wherever the pointer is.
TEST_F(DisplayTest, TheWheelTurnsTheBoxUnderThePointer) {
  platform::RegisterControlClasses();
  HWND hwnd = FocusedFrame("Wheel");
  ASSERT_TRUE(hwnd);
  HWND box = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 10, 10,
                             200, 80, hwnd, nullptr, nullptr, nullptr);
  HWND ok = CreateWindowExA(0, "Button", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 220, 10, 60, 25, hwnd, nullptr,
                            nullptr, nullptr);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
  SetWindowTextA(box, text.c_str());
  SetFocus(ok);
  UpdateWindow(hwnd);
  POINT over{100, 50};
  ClientToScreen(hwnd, &over);
  std::string xdo = "DISPLAY=" + display_ + " xdotool ";
  auto top = [&] { return SendMessageA(box, EM_GETFIRSTVISIBLELINE, 0, 0); };
  ASSERT_EQ(std::system((xdo + "mousemove " + std::to_string(over.x) + " " + std::to_string(over.y) + " click 5").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return top() == 3; })) << top();
  SetCapture(ok);
  ASSERT_EQ(std::system((xdo + "click 5").c_str()), 0);
  // The button hands the turn it does not take to its parent.
  EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA))); }));
  EXPECT_EQ(top(), 3);
  ReleaseCapture();
  DestroyWindow(ok);
  DestroyWindow(box);
}

TEST_F(DisplayTest, ADisabledWindowsChildrenTakeNoClicks) {
  platform::RegisterControlClasses();
  HWND hwnd = FocusedFrame("Button");
  ASSERT_TRUE(hwnd);
  HWND button = CreateWindowExA(0, "Button", "Stop", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 80, 30, hwnd,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(9)), nullptr, nullptr);
  UpdateWindow(hwnd);
  POINT on{60, 35};
  ClientToScreen(hwnd, &on);
  const std::string click = "DISPLAY=" + display_ + " xdotool mousemove " + std::to_string(on.x) + " " +
                            std::to_string(on.y) + " click 1";
  auto clicks = [&] {
    return std::count_if(log_.begin(), log_.end(), [](const MSG& m) {
      return m.message == WM_COMMAND && m.wParam == MAKEWPARAM(9, BN_CLICKED);
    });
  };
  log_.clear();
  // As a modal dialog disables the window it runs over.
  EnableWindow(hwnd, FALSE);
  ASSERT_EQ(std::system(click.c_str()), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
  EXPECT_EQ(clicks(), 0);
  EnableWindow(hwnd, TRUE);
  ASSERT_EQ(std::system(click.c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return clicks() == 1; }));
  DestroyWindow(button);
}

// The server keeps our top-level windows in the program's stacking order: a
// dialog stays above its owner, raised or lowered windows follow.
TEST_F(DisplayTest, TheServerStacksTopLevelWindowsInTheProgramsOrder) {
  HWND owner = Frame("Owner", 0, 0, 200, 150);
  HWND other = Frame("Other", 100, 50, 200, 150);
  HWND dialog = CreateWindowExA(0, "DisplayTestWindow", "Dialog", WS_POPUP | WS_CAPTION, 50, 50, 120, 80, owner,
                                nullptr, nullptr, nullptr);
  windows_.insert(windows_.begin(), dialog);
  ShowWindow(dialog, SW_SHOW);
  const xcb_window_t o = platform::display::XWindowOf(owner), t = platform::display::XWindowOf(other),
                     d = platform::display::XWindowOf(dialog);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(o) && Viewable(t) && Viewable(d); }));
  // Ours as the server stacks them, from the bottom up.
  auto stacking = [&] {
    std::vector<xcb_window_t> out;
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
    if (auto* r = xcb_query_tree_reply(xcb_, xcb_query_tree(xcb_, root), nullptr)) {
      xcb_window_t* kids = xcb_query_tree_children(r);
      for (int i = 0; i < xcb_query_tree_children_length(r); ++i)
        if (kids[i] == o || kids[i] == t || kids[i] == d) out.push_back(kids[i]);
      free(r);
    }
    return out;
  };
  using Order = std::vector<xcb_window_t>;
  EXPECT_TRUE(PumpUntil([&] { return stacking() == Order{o, t, d}; }));
  SetActiveWindow(owner);  // the owner comes up with its dialog above it
  EXPECT_TRUE(PumpUntil([&] { return stacking() == Order{t, o, d}; }));
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(PumpUntil([&] { return stacking() == Order{o, d, t}; }));
  SetWindowPos(other, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(PumpUntil([&] { return stacking() == Order{t, o, d}; }));
}

// A window shown before its owner (a floating bar made before the main
// window shows) is the owner's transient too once the owner is mapped.
TEST_F(DisplayTest, AnOwnedWindowShownFirstBecomesItsOwnersTransient) {
  HWND owner = CreateWindowExA(0, "DisplayTestWindow", "Owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr,
                               nullptr, nullptr);
  windows_.push_back(owner);
  HWND bar = CreateWindowExA(0, "DisplayTestWindow", "Bar", WS_POPUP | WS_CAPTION, 50, 50, 120, 80, owner, nullptr,
                             nullptr, nullptr);
  windows_.insert(windows_.begin(), bar);
  ShowWindow(bar, SW_SHOW);
  ShowWindow(owner, SW_SHOW);
  const xcb_window_t o = platform::display::XWindowOf(owner), b = platform::display::XWindowOf(bar);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(o) && Viewable(b); }));
  std::string transient = Property(b, "WM_TRANSIENT_FOR");
  ASSERT_EQ(transient.size(), sizeof(uint32_t));
  uint32_t named = 0;
  std::memcpy(&named, transient.data(), sizeof named);
  EXPECT_EQ(named, o);
}

TEST_F(DisplayTest, MaximiseAndMinimiseByTheWindowManagerAreFollowed) {
  HWND hwnd = Frame("States", 10, 10, 200, 150);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  // Here the test plays the window manager, setting the states it keeps.
  auto set = [&](std::vector<const char*> states, uint32_t wmState) {
    std::vector<xcb_atom_t> atoms;
    for (const char* name : states) atoms.push_back(Atom(name));
    xcb_atom_t wmStateAtom = Atom("WM_STATE");
    uint32_t value[] = {wmState, 0};
    xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, id, wmStateAtom, wmStateAtom, 32, 2, value);
    xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, id, Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(atoms.size()), atoms.data());
    xcb_flush(xcb_);
  };
  set({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, 1);
  ASSERT_TRUE(PumpUntil([&] { return IsZoomed(hwnd); }));
  EXPECT_TRUE(Received(hwnd, WM_SIZE, SIZE_MAXIMIZED));
  set({"_NET_WM_STATE_HIDDEN"}, 3);
  ASSERT_TRUE(PumpUntil([&] { return IsIconic(hwnd); }));
  // Restored from the task bar: maximised again, as the manager shows it.
  set({"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}, 1);
  ASSERT_TRUE(PumpUntil([&] { return IsZoomed(hwnd) && !IsIconic(hwnd); }));
  set({}, 1);
  ASSERT_TRUE(PumpUntil([&] { return !IsZoomed(hwnd); }));
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.right - r.left, 200);
}

// While a message box waits, its owner hears each time the box's messages
// run out (WM_ENTERIDLE for a dialog), so what the owner shows of the
// keys can follow them: Caps Lock pressed at the box is on at the next one.
TEST_F(DisplayTest, AModalBoxsOwnerHearsOfItsIdleMoments) {
  platform::RegisterControlClasses();
  platform::ScopedUiDriver driver(platform::display::DisplayUiDriver());
  HWND hwnd = FocusedFrame("Idle");
  ASSERT_TRUE(hwnd);
  const bool before = (GetKeyState(VK_CAPITAL) & 1) != 0;
  g_capsAtIdle.clear();
  {
    Background keys("sleep 0.5; DISPLAY=" + display_ + " xdotool key Caps_Lock; sleep 0.5; DISPLAY=" + display_ +
                    " xdotool key Escape");
    EXPECT_EQ(MessageBoxA(hwnd, "Go on?", "Idle", MB_OKCANCEL), IDCANCEL);
    PumpUntil([&] { return keys.Done(); });
  }
  EXPECT_TRUE(Received(hwnd, WM_ENTERIDLE, 0));
  ASSERT_GE(g_capsAtIdle.size(), 2u);
  EXPECT_EQ(g_capsAtIdle.front(), before);
  EXPECT_EQ(g_capsAtIdle.back(), !before);
  Background again("DISPLAY=" + display_ + " xdotool key Caps_Lock");
  PumpUntil([&] { return again.Done() && (GetKeyState(VK_CAPITAL) & 1) == before; });
}

TEST_F(DisplayTest, MenusAndMessageBoxesAreAnsweredAtTheScreen) {
  platform::RegisterControlClasses();
  platform::ScopedUiDriver driver(platform::display::DisplayUiDriver());
  HWND hwnd = FocusedFrame("Menus");
  ASSERT_TRUE(hwnd);
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 101, "&First");
  AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "&Greyed");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, 103, "&Third\tCtrl+T");
  // A click on the third line (rows of 22 below a 2-unit edge, a separator of 7).
  {
    Background click("sleep 0.5; DISPLAY=" + display_ + " xdotool mousemove 60 67 click 1");
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 10, 0, hwnd, nullptr), 103);
    PumpUntil([&] { return click.Done(); });
  }
  EXPECT_EQ(GetCapture(), nullptr);
  // Keys: a greyed line cannot be chosen by its letter; Escape leaves; the
  // arrows pass over the separator.
  // The key that closes the menu is the menu's: its character reaches no
  // window (a Return that chose a command typed no line into an editor).
  {
    Background keys("sleep 0.5; DISPLAY=" + display_ + " xdotool key g Escape");
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 10, 0, hwnd, nullptr), 0);
    PumpUntil([&] { return keys.Done() && Received(hwnd, WM_KEYUP, VK_ESCAPE); });
    EXPECT_EQ(Typed(hwnd), "");
  }
  {
    log_.clear();
    Background keys("sleep 0.5; DISPLAY=" + display_ + " xdotool key Down Down Down Return");
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 10, 0, hwnd, nullptr), 103);
    PumpUntil([&] { return keys.Done() && Received(hwnd, WM_KEYUP, VK_RETURN); });
    EXPECT_EQ(Typed(hwnd), "");
  }
  // The owner heard of each line highlighted (its id and state), and of the
  // menu closing.
  for (WPARAM selected : {MAKEWPARAM(101, MF_HILITE), MAKEWPARAM(102, MF_GRAYED | MF_HILITE),
                          MAKEWPARAM(103, MF_HILITE), MAKEWPARAM(0, 0xFFFF)})
    EXPECT_TRUE(Received(hwnd, WM_MENUSELECT, selected)) << std::hex << selected;
  // A click outside every menu leaves it.
  {
    Background click("sleep 0.5; DISPLAY=" + display_ + " xdotool mousemove 600 400 click 1");
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 10, 0, hwnd, nullptr), 0);
    PumpUntil([&] { return click.Done(); });
  }
  DestroyMenu(menu);
  {
    Background keys("sleep 0.5; DISPLAY=" + display_ + " xdotool key Tab Return");
    EXPECT_EQ(MessageBoxA(hwnd, "Save the changes?", "Book", MB_YESNOCANCEL), IDNO);
    PumpUntil([&] { return keys.Done(); });
  }
  // The arrows go round the buttons from the default one.
  for (const auto& [keys, answer] : {std::pair{"Right Return", IDNO}, std::pair{"Left Return", IDCANCEL}}) {
    Background press("sleep 0.5; DISPLAY=" + display_ + " xdotool key " + keys);
    EXPECT_EQ(MessageBoxA(hwnd, "Save the changes?", "Book", MB_YESNOCANCEL), answer) << keys;
    PumpUntil([&] { return press.Done(); });
  }
  // A button's letter alone, or with Alt, answers.
  for (const char* letter : {"n", "alt+n"}) {
    Background keys("sleep 0.5; DISPLAY=" + display_ + " xdotool key " + letter);
    EXPECT_EQ(MessageBoxA(hwnd, "Save the changes?", "Book", MB_YESNOCANCEL), IDNO) << letter;
    PumpUntil([&] { return keys.Done(); });
  }
  {
    Background keys("sleep 0.5; DISPLAY=" + display_ + " xdotool key Escape");
    EXPECT_EQ(MessageBoxA(hwnd, "Go on?", "Book", MB_OKCANCEL), IDCANCEL);
    PumpUntil([&] { return keys.Done(); });
  }
  // A caption wider than the text and the buttons: the box is wide enough
  // to show it whole.
  {
    const char* caption = "Regression report for the second worksheet";
    Background box("sleep 0.5; DISPLAY=" + display_ + " xdotool search --name '" + caption +
                   "' getwindowgeometry --shell; DISPLAY=" + display_ + " xdotool key Return");
    EXPECT_EQ(MessageBoxA(hwnd, "Done.", caption, MB_OK), IDOK);
    PumpUntil([&] { return box.Done(); });
    const std::string out = box.Out();
    const size_t at = out.find("WIDTH=");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_GE(std::atoi(out.c_str() + at + 6),
              platform::WindowWidthForTitle(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, caption));
    EXPECT_GT(platform::WindowWidthForTitle(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, caption), 200);
  }
}

// A message box with an icon shows it left of its text, which moves right
// for it: red for an error, amber for a warning, blue for a question or a
// notice; without one the text starts at the margin.
struct BoxLook {
  bool seen = false;
  uint32_t sample = 0;         // a pixel inside the icon, off its mark
  int firstText = -1;          // the leftmost dark pixel right of the icon's column, or anywhere without one
  bool darkInTheGap = false;   // a dark pixel between the icon and the text
};
BoxLook g_boxLook;

void LookAtTheBox(HWND owner, UINT, UINT_PTR id, DWORD) {
  KillTimer(owner, id);
  HWND box = FindWindowA("VennoraMessageBox", nullptr);
  if (!box) return;
  UpdateWindow(box);
  if (const char* dir = std::getenv("VENNORA_BOX_PICTURES")) {
    char name[64];
    std::snprintf(name, sizeof name, "/box%lu.png", static_cast<unsigned long>(id));
    platform::CaptureWindowPng(box, std::string(dir) + name);
  }
  cairo_surface_t* s = platform::WindowSurface(box);
  RECT client{};
  GetClientRect(box, &client);
  if (s && client.right > 0) {
    cairo_surface_flush(s);
    const int scale = cairo_image_surface_get_width(s) / client.right;
    auto at = [&](int x, int y) {
      return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                               static_cast<size_t>(y * scale) * cairo_image_surface_get_stride(s))[x * scale] &
             0xFFFFFF;
    };
    auto dark = [&](int x, int y) {
      const uint32_t v = at(x, y);
      return ((v >> 16) & 0xFF) < 0x70 && ((v >> 8) & 0xFF) < 0x70 && (v & 0xFF) < 0x70;
    };
    const RECT icon = platform::display::BoxIconRect();
    const int size = icon.right - icon.left;
    g_boxLook.sample = at(icon.left + size * 35 / 100, icon.top + size * 80 / 100);
    const bool none = id == 1;
    const int from = none ? 0 : icon.right;
    for (int y = 0; y < icon.bottom + platform::display::kMargin; ++y)
      for (int x = from; x < client.right; ++x)
        if (dark(x, y)) {
          if (x < icon.right + platform::display::kMargin && !none) g_boxLook.darkInTheGap = true;
          if (g_boxLook.firstText < 0 || x < g_boxLook.firstText) g_boxLook.firstText = x;
        }
  }
  g_boxLook.seen = true;
  PostMessageA(box, WM_CLOSE, 0, 0);
}

TEST_F(DisplayTest, MessageBoxesShowTheirIconLeftOfTheText) {
  platform::RegisterControlClasses();
  platform::ScopedUiDriver driver(platform::display::DisplayUiDriver());
  HWND hwnd = FocusedFrame("Icons");
  ASSERT_TRUE(hwnd);
  struct Case {
    UINT style;
    uint32_t colour;  // 0: no icon
  } cases[] = {{MB_ICONSTOP, 0xE01B24},      {MB_ICONERROR, 0xE01B24},       {MB_ICONWARNING, 0xE5A50A},
               {MB_ICONEXCLAMATION, 0xE5A50A}, {MB_ICONQUESTION, 0x3584E4}, {MB_ICONINFORMATION, 0x3584E4},
               {0, 0}};
  const RECT icon = platform::display::BoxIconRect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    g_boxLook = BoxLook{};
    // The timer's id says whether an icon is wanted (1: none) and names the picture.
    SetTimer(hwnd, 1 + (c.style >> 4), 300, LookAtTheBox);
    EXPECT_EQ(MessageBoxA(hwnd, "The number must be between 1 and 1638.", "Icons", MB_OK | c.style), IDOK);
    ASSERT_TRUE(g_boxLook.seen);
    if (c.colour) {
      EXPECT_EQ(g_boxLook.sample, c.colour) << std::hex << g_boxLook.sample;
      EXPECT_FALSE(g_boxLook.darkInTheGap);
      EXPECT_GE(g_boxLook.firstText, icon.right + platform::display::kMargin);
    } else {
      EXPECT_GE(g_boxLook.firstText, platform::display::kMargin);
      EXPECT_LT(g_boxLook.firstText, icon.right);
    }
  }
}

// A window the program makes active takes the server's keyboard where no
// window manager hands it over: keys typed at a message box shown over a
// frame that never had the keyboard (the pointer over nothing of ours)
// reach it, and Esc closes it; the keyboard comes back to the frame.
TEST_F(DisplayTest, AModalWindowTakesTheKeyboardWhereNoWindowManagerGivesIt) {
  platform::RegisterControlClasses();
  platform::ScopedUiDriver driver(platform::display::DisplayUiDriver());
  HWND hwnd = Frame("Owner", 0, 0, 300, 200);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(hwnd)); }));
  std::system(("DISPLAY=" + display_ + " xdotool mousemove 600 400").c_str());
  // Esc again over the box should the first one be lost, so that the test
  // ends either way.
  Background keys("sleep 0.5; DISPLAY=" + display_ + " xdotool getwindowfocus getwindowname; DISPLAY=" + display_ +
                  " xdotool key Escape; sleep 2; DISPLAY=" + display_ +
                  " xdotool search --name Question mousemove --window %1 20 20 key Escape");
  const auto shown = std::chrono::steady_clock::now();
  EXPECT_EQ(MessageBoxA(hwnd, "Go on?", "Question", MB_OKCANCEL), IDCANCEL);
  EXPECT_LT(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(1900)) << "the first Esc was lost";
  PumpUntil([&] { return keys.Done(); });
  EXPECT_EQ(keys.Out(), "Question\n") << "the box did not have the keyboard";
  EXPECT_TRUE(PumpUntil([&] {
    const std::string focus = Output("DISPLAY=" + display_ + " xdotool getwindowfocus getwindowname 2>/dev/null");
    return focus == "Owner\n";
  }));
}

// The menu bar from the keyboard: F10, Alt alone and Alt+letter open a
// drop-down; Left and Right go across the bar (wrapping).
TEST_F(DisplayTest, MenuBarOpensFromTheKeyboardAndArrowsGoAcrossIt) {
  platform::RegisterControlClasses();
  platform::ScopedUiDriver driver(platform::display::DisplayUiDriver());
  HWND hwnd = FocusedFrame("Bar");
  ASSERT_TRUE(hwnd);
  HMENU bar = CreateMenu();
  const char* names[] = {"&File", "&Edit", "&Help"};
  for (int i = 0; i < 3; ++i) {
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 201 + 100 * i, "&One");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), names[i]);
  }
  SetMenu(hwnd, bar);
  struct Case {
    const char* keys;
    WPARAM command;
  } cases[] = {{"F10 Right Down Return", 301}, {"alt+f Left Down Return", 401}, {"alt Down Return", 201},
               {"alt+h Right Right Down Return", 301}};
  for (const auto& c : cases) {
    log_.clear();
    Background keys(std::string("sleep 0.3; DISPLAY=") + display_ + " xdotool key --delay 100 " + c.keys);
    EXPECT_TRUE(PumpUntil([&] { return Received(hwnd, WM_COMMAND, c.command); })) << c.keys;
    PumpUntil([&] { return keys.Done(); });
  }
}

// The inked pixels of the drop-down menu shown now (0 while none is shown).
int g_menuInk = 0;
void MeasureMenuInk(HWND, UINT, UINT_PTR, DWORD) {
  HWND popup = FindWindowA("VennoraMenuPopup", nullptr);
  if (!popup || !IsWindowVisible(popup)) return;
  UpdateWindow(popup);
  cairo_surface_t* s = platform::WindowSurface(popup);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int n = 0;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      const unsigned char* p = data + y * cairo_image_surface_get_stride(s) + x * 4;
      if (p[0] + p[1] + p[2] < 3 * 180) ++n;
    }
  g_menuInk = n;
}

// A menu opened from the keyboard underlines its mnemonics; one opened with
// the mouse does not, until a key is pressed in it.
TEST_F(DisplayTest, MenusOpenedFromTheKeyboardUnderlineTheirMnemonics) {
  platform::RegisterControlClasses();
  platform::ScopedUiDriver driver(platform::display::DisplayUiDriver());
  HWND hwnd = FocusedFrame("Mnemonics");
  ASSERT_TRUE(hwnd);
  HMENU bar = CreateMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 201, "&Open");
  AppendMenuA(sub, MF_STRING, 202, "&Save");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "&File");
  SetMenu(hwnd, bar);
  UINT_PTR timer = SetTimer(nullptr, 0, 50, MeasureMenuInk);
  // Not from the keyboard: no underlines; a key pressed in the menu brings them.
  g_menuInk = 0;
  int plain = 0;
  {
    Background keys("sleep 0.6; DISPLAY=" + display_ + " xdotool key x; sleep 0.4; DISPLAY=" + display_ +
                    " xdotool key Escape");
    EXPECT_EQ(TrackPopupMenu(sub, TPM_RETURNCMD, 50, 10, 0, hwnd, nullptr), 0);
    PumpUntil([&] { return keys.Done(); });
  }
  const int afterKey = g_menuInk;
  {
    g_menuInk = 0;
    Background click("sleep 0.6; DISPLAY=" + display_ + " xdotool mousemove 600 400 click 1");
    EXPECT_EQ(TrackPopupMenu(sub, TPM_RETURNCMD, 50, 10, 0, hwnd, nullptr), 0);
    PumpUntil([&] { return click.Done(); });
    plain = g_menuInk;
  }
  // From the keyboard (F10): underlined at once.
  {
    g_menuInk = 0;
    log_.clear();
    Background keys("sleep 0.3; DISPLAY=" + display_ + " xdotool key F10; sleep 0.6; DISPLAY=" + display_ +
                    " xdotool key Escape");
    PumpUntil([&] { return keys.Done(); });
  }
  const int fromKeyboard = g_menuInk;
  KillTimer(nullptr, timer);
  EXPECT_GT(plain, 0);
  EXPECT_GT(fromKeyboard, plain + 8) << "an underline under O and S";
  EXPECT_GT(afterKey, plain + 8) << "a letter no line takes";
}

// A window dragged by its caption moves as far as the pointer, however
// quickly the pointer goes.
TEST_F(DisplayTest, AWindowDraggedByItsCaptionMovesWithThePointer) {
  HWND hwnd = FocusedFrame("Drag");
  ASSERT_TRUE(hwnd);
  Background drag("sleep 0.3; DISPLAY=" + display_ +
                  " xdotool mousemove 100 12 mousedown 1 mousemove 120 30 mousemove 150 60 mousemove 180 80"
                  " mousemove 200 100 sleep 0.3 mouseup 1");
  RECT r{};
  PumpUntil([&] { return drag.Done() && GetWindowRect(hwnd, &r) && r.left == 100 && r.top == 88; });
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 88);
}

// A quick drag by the caption and a second press there: the pointer sits
// where it was within the window, but not on the screen, so it is no double
// click (the window neither maximises nor takes WM_NCLBUTTONDBLCLK).
TEST_F(DisplayTest, APressRightAfterADragByTheCaptionIsNoDoubleClick) {
  HWND hwnd = FocusedFrame("Flick");
  ASSERT_TRUE(hwnd);
  RECT before{};
  GetWindowRect(hwnd, &before);
  Background flick("sleep 0.3; DISPLAY=" + display_ +
                   " xdotool mousemove 100 12 mousedown 1 mousemove 120 30 mousemove 140 52 mouseup 1 sleep 0.2"
                   " mousedown 1 mouseup 1");
  auto presses = [&] {
    return std::count_if(log_.begin(), log_.end(), [&](const MSG& m) {
      return m.hwnd == hwnd && (m.message == WM_NCLBUTTONDOWN || m.message == WM_NCLBUTTONDBLCLK);
    });
  };
  EXPECT_TRUE(PumpUntil([&] { return flick.Done() && presses() == 2; })) << presses();
  RECT r{};
  GetWindowRect(hwnd, &r);
  EXPECT_EQ(r.left, before.left + 40);
  EXPECT_FALSE(Received(hwnd, WM_NCLBUTTONDBLCLK, HTCAPTION));
  EXPECT_FALSE(IsZoomed(hwnd));
}

TEST_F(DisplayTest, OpenAndSaveAsBrowseFoldersAndFilesOfTheTypeChosen) {
  platform::RegisterControlClasses();
  platform::ScopedUiDriver driver(platform::display::DisplayUiDriver());
  ASSERT_TRUE(FocusedFrame("Files"));
  char dir[] = "/tmp/displaybrowseXXXXXX";
  std::filesystem::path root = mkdtemp(dir);
  std::filesystem::create_directory(root / "sub");
  for (const char* f : {"a.knb", "d.txt", "sub/c.txt", "sub/b.KNB", "sub/.hidden.knb"})
    std::fclose(std::fopen((root / f).c_str(), "w"));
  std::string type;  // the type chosen, as the caller reads it
  auto run = [&](const char* kind, const std::string& keys, const char* file = "a.knb") {
    platform::CommonDialogRecord rec;
    rec.kind = kind;
    rec.fields["file"] = (root / file).string();
    rec.fields["filter"] = "Notebooks (*.knb)|*.knb|All Files (*.*)|*.*|";
    rec.fields["type"] = "1";
    Background work("sleep 0.5; " + keys);
    platform::CurrentUiDriver().RunCommonDialog(rec);
    PumpUntil([&] { return work.Done(); });
    type = rec.fields["type"];
    return rec.ok ? rec.fields["file"] : std::string("(cancelled)");
  };
  // Tab to the folders (past the label), down to "sub" under "..", in with
  // Return; then Tab to the files, where only the notebook is listed. Keys
  // come at once: each goes where the keys before it left the keyboard.
  EXPECT_EQ(run("open", "xdotool key Tab Down Down Return; sleep 0.5; xdotool key Tab Tab Down Return"),
            (root / "sub/b.KNB").string());
  // A folder's name typed goes there; a relative name is taken in the folder shown.
  EXPECT_EQ(run("save", "xdotool type sub/; xdotool key Return; sleep 0.5; xdotool type new.knb; xdotool key Return"),
            (root / "sub/new.knb").string());
  EXPECT_EQ(run("open", "xdotool key Escape"), "(cancelled)");
  // A name in a folder that is not there (one refused, offered again) starts
  // in the nearest folder that is, with the rest of its path kept.
  EXPECT_EQ(run("save", "xdotool key Return", "gone/deeper/x.knb"), (root / "gone/deeper/x.knb").string());
  // Alt+N goes back to the file name from anywhere in the box.
  EXPECT_EQ(run("save", "xdotool key Tab Tab alt+n; xdotool type e.knb; xdotool key Return"), (root / "e.knb").string());
  // The type list, after the files: "All Files" lists the text file too, and
  // is the type the caller is given back. Return in the dropped list only
  // closes it.
  EXPECT_EQ(run("open", "xdotool key Tab Tab Tab F4 Down Return shift+Tab Down Down Return"), (root / "d.txt").string());
  EXPECT_EQ(type, "2");
  // Alt and the label's letter go to the list; the arrows there choose.
  EXPECT_EQ(run("open", "xdotool key alt+t Down Up shift+Tab Down Return"), (root / "a.knb").string());
  EXPECT_EQ(type, "1");
  std::filesystem::remove_all(root);
}

// The other common dialogs, worked from the keyboard: each gives back the
// fields the headless driver's answers carry.
TEST_F(DisplayTest, CommonDialogsAreAnsweredAtTheScreen) {
  platform::RegisterControlClasses();
  platform::ScopedUiDriver driver(platform::display::DisplayUiDriver());
  ASSERT_TRUE(FocusedFrame("Dialogs"));
  struct Case {
    const char* kind;
    std::map<std::string, std::string> fields;
    std::string keys;
    bool ok;
    std::map<std::string, std::string> expected;
  };
  const std::string black = "0", orange = std::to_string(RGB(255, 128, 0));
  const Case cases[] = {
      // The default text is selected: typing replaces it.
      {"input", {{"prompt", "Your name?"}, {"text", "Ann"}}, "xdotool type Bob; xdotool key Return", true,
       {{"text", "Bob"}}},
      {"input", {{"prompt", "Your name?"}, {"text", "Ann"}}, "xdotool type Bob; xdotool key Escape", false,
       {{"text", "Ann"}}},
      // The second printer, three copies of pages 2 to 4, into a file.
      {"print",
       {{"printers", "Office\nPDF\n"}, {"printer", ""}, {"copies", "1"}, {"from", "1"}, {"to", "65535"}, {"file", ""}},
       "xdotool key Down Tab ctrl+a; xdotool type 3; xdotool key Tab ctrl+a; xdotool type 2; xdotool key Tab; "
       "xdotool type 4; xdotool key Tab space Tab; xdotool type /tmp/out.pdf; xdotool key Return",
       true,
       {{"printer", "PDF"}, {"copies", "3"}, {"from", "2"}, {"to", "4"}, {"file", "/tmp/out.pdf"}}},
      // Untouched: all pages, on the printer chosen before.
      {"print",
       {{"printers", "Office\nPDF\n"}, {"printer", "PDF"}, {"copies", "1"}, {"from", "1"}, {"to", "65535"}, {"file", ""}},
       "xdotool key Return", true, {{"printer", "PDF"}, {"copies", "1"}, {"from", "1"}, {"to", "65535"}, {"file", ""}}},
      {"printsetup", {{"printers", "Office\nPDF\n"}, {"printer", "Office"}}, "xdotool key Down Return", true,
       {{"printer", "PDF"}}},
      // A face typed, Bold from the styles, a size typed.
      {"font", {{"face", "Sans"}, {"size", "10"}, {"weight", "400"}, {"italic", "0"}},
       "xdotool key ctrl+a; xdotool type Serif; xdotool key Tab Tab Down Down Tab ctrl+a; xdotool type 14; "
       "xdotool key Return",
       true, {{"face", "Serif"}, {"size", "14"}, {"weight", "700"}, {"italic", "0"}}},
      // The style left alone keeps a weight it has no line for.
      {"font", {{"face", "Sans"}, {"size", "10"}, {"weight", "300"}, {"italic", "1"}}, "xdotool key Return", true,
       {{"face", "Sans"}, {"size", "10"}, {"weight", "300"}, {"italic", "1"}}},
      // Red, green and blue typed, the colour put among the custom ones.
      {"color", {{"color", black}, {"custom0", "16777215"}},
       "xdotool key ctrl+a; xdotool type 255; xdotool key Tab ctrl+a; xdotool type 128; xdotool key Tab Tab space "
       "Return",
       true, {{"color", orange}, {"custom0", orange}, {"custom1", "0"}}},
      {"color", {{"color", orange}}, "xdotool key Escape", false, {{"color", orange}}},
      // From the keyboard: Tab past the colour's parts to the basic squares, an
      // arrow right and one down, Space picks the square, Tab on to OK. Among
      // the custom squares, Enter picks one and ends the dialog.
      {"color", {{"color", black}, {"custom1", orange}}, "xdotool key Tab Tab Tab Tab Right Down space Tab Tab Return",
       true, {{"color", std::to_string(RGB(255, 255, 0))}}},
      {"color", {{"color", black}, {"custom1", orange}}, "xdotool key Tab Tab Tab Tab Tab Right Return", true,
       {{"color", orange}}},
      {"newtype", {{"types", "Worksheet\nGraph\nReport\n"}, {"type", "Worksheet"}}, "xdotool key Down Down Return",
       true, {{"type", "Report"}}},
  };
  for (const Case& c : cases) {
    platform::CommonDialogRecord rec;
    rec.kind = c.kind;
    rec.fields = c.fields;
    Background work("sleep 0.5; " + c.keys);
    platform::CurrentUiDriver().RunCommonDialog(rec);
    PumpUntil([&] { return work.Done(); });
    EXPECT_EQ(rec.ok, c.ok) << c.kind << ": " << c.keys;
    for (const auto& [field, value] : c.expected) EXPECT_EQ(rec.fields[field], value) << c.kind << " " << field;
  }
}

LRESULT DraggingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
  if (msg == WM_LBUTTONUP) ReleaseCapture();
  return RecordingProc(hwnd, msg, wParam, lParam);
}

TEST_F(DisplayTest, DragWithTheCaptureFollowsThePointerOutsideTheWindow) {
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DraggingProc;
    wc.lpszClassName = "DisplayTestDragging";
    return RegisterClassA(&wc) != 0;
  }();
  ASSERT_TRUE(registered);
  HWND hwnd = Frame("Drag", 0, 0, 300, 200, "DisplayTestDragging");
  ASSERT_TRUE(PumpUntil([&] { return Viewable(platform::display::XWindowOf(hwnd)); }));
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // Whether another program could take the pointer now (it cannot while we
  // hold it).
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
  auto othersMayGrab = [&] {
    auto* r = xcb_grab_pointer_reply(
        xcb_, xcb_grab_pointer(xcb_, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                               XCB_CURRENT_TIME),
        nullptr);
    bool ok = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
    xcb_ungrab_pointer(xcb_, XCB_CURRENT_TIME);
    // Let go before the program grabs again (a round trip orders the two).
    free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr));
    return ok;
  };
  auto last = [&](UINT msg) {
    for (auto m = log_.rbegin(); m != log_.rend(); ++m)
      if (m->hwnd == hwnd && m->message == msg) return POINT{static_cast<short>(LOWORD(m->lParam)), static_cast<short>(HIWORD(m->lParam))};
    return POINT{-9999, -9999};
  };
  std::string xdo = "DISPLAY=" + display_ + " xdotool ";
  // Pressed inside, moved and released far outside: the window gets it all,
  // in its client coordinates, and lets the pointer go with the capture.
  ASSERT_EQ(std::system((xdo + "mousemove 100 100 mousedown 1").c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == hwnd; }));
  EXPECT_FALSE(othersMayGrab());
  ASSERT_EQ(std::system((xdo + "mousemove 500 400").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return last(WM_MOUSEMOVE).x == 500 - origin.x; }));
  EXPECT_EQ(last(WM_MOUSEMOVE).y, 400 - origin.y);
  ASSERT_EQ(std::system((xdo + "mousemove 600 450 mouseup 1").c_str()), 0);
  ASSERT_TRUE(PumpUntil([&] { return GetCapture() == nullptr; }));
  EXPECT_EQ(last(WM_LBUTTONUP).x, 600 - origin.x);
  EXPECT_EQ(last(WM_LBUTTONUP).y, 450 - origin.y);
  EXPECT_TRUE(othersMayGrab());

  // The capture taken without a button held grabs the pointer as well.
  SetCapture(hwnd);
  PumpUntil([] { return true; });
  EXPECT_FALSE(othersMayGrab());
  ASSERT_EQ(std::system((xdo + "mousemove 620 10").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return last(WM_MOUSEMOVE).x == 620 - origin.x; }));
  ReleaseCapture();
  PumpUntil([] { return true; });
  EXPECT_TRUE(othersMayGrab());
  // Released, the pointer outside reaches the window no more.
  log_.clear();
  ASSERT_EQ(std::system((xdo + "mousemove 630 20").c_str()), 0);
  auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  PumpUntil([&] { return std::chrono::steady_clock::now() > settled; });
  EXPECT_EQ(last(WM_MOUSEMOVE).x, -9999);
}

// An input method server of the test's own on its X server (XIM, through
// xcb-imdkit's server half), on a thread with its own connection: an
// apostrophe waits in the pre-edit, and the "e" after it makes "é"; every
// other key goes back to the program. It notes where the program said the
// pre-edit goes.
class InputMethodServer {
 public:
  explicit InputMethodServer(const std::string& display) {
    conn_ = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(conn_)) return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    xcb_window_t window = xcb_generate_id(conn_);
    xcb_create_window(conn_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    static uint32_t styles[] = {XCB_IM_PreeditPosition | XCB_IM_StatusNothing,
                                XCB_IM_PreeditNothing | XCB_IM_StatusNothing};
    static xcb_im_styles_t styleList{2, styles};
    static xcb_im_trigger_keys_t noKeys{0, nullptr};
    static char compound[] = "COMPOUND_TEXT";
    static xcb_im_encoding_t encodings[] = {compound};
    static xcb_im_encodings_t encodingList{1, encodings};
    xcb_compound_text_init();
    im_ = xcb_im_create(conn_, 0, window, "vennoratest", XCB_IM_ALL_LOCALES, &styleList, &noKeys, &noKeys,
                        &encodingList, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE, Callback, this);
    if (!im_ || !xcb_im_open_im(im_)) return;
    xcb_flush(conn_);
    thread_ = std::thread([this] {
      pollfd p{xcb_get_file_descriptor(conn_), POLLIN, 0};
      while (!stop_) {
        poll(&p, 1, 20);
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn_)) {
          xcb_im_filter_event(im_, e);
          free(e);
        }
        xcb_flush(conn_);
      }
    });
  }
  ~InputMethodServer() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (im_) {
      xcb_im_close_im(im_);
      xcb_im_destroy(im_);
      im_ = nullptr;
    }
    if (conn_) xcb_disconnect(conn_);
    conn_ = nullptr;
  }
  // Where the pre-edit went last (pixels in the program's window).
  xcb_point_t Spot() const { return {spotX_, spotY_}; }

 private:
  static void Callback(xcb_im_t* im, xcb_im_client_t*, xcb_im_input_context_t* ic,
                       const xcb_im_packet_header_fr_t* header, void*, void* arg, void* data) {
    auto* self = static_cast<InputMethodServer*>(data);
    if (header->major_opcode != XCB_XIM_FORWARD_EVENT) return;
    auto* key = static_cast<xcb_key_press_event_t*>(arg);
    bool press = (key->response_type & 0x7F) == XCB_KEY_PRESS;
    constexpr uint8_t kApostrophe = 48, kE = 26;  // keys of Xvfb's keyboard
    if (key->detail == kApostrophe || (key->detail == kE && self->composing_)) {
      if (!press) return;
      if (key->detail == kApostrophe) {
        self->composing_ = true;
        if (xcb_im_input_context_get_preedit_attr_mask(ic) & XCB_XIM_XNSpotLocation_MASK) {
          self->spotX_ = xcb_im_input_context_get_preedit_attr(ic)->spot_location.x;
          self->spotY_ = xcb_im_input_context_get_preedit_attr(ic)->spot_location.y;
        }
        return;
      }
      self->composing_ = false;
      size_t n = 0;
      char* text = xcb_utf8_to_compound_text("\xc3\xa9", 2, &n);
      xcb_im_commit_string(im, ic, XCB_XIM_LOOKUP_CHARS, text, static_cast<uint32_t>(n), 0);
      free(text);
      return;
    }
    xcb_im_forward_event(im, ic, key);
  }

  xcb_connection_t* conn_ = nullptr;
  xcb_im_t* im_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool composing_ = false;  // on the server's thread only
  std::atomic<int16_t> spotX_{-1}, spotY_{-1};
};

// The program connected with XMODIFIERS naming the test's server.
class InputMethodTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    server_ = std::make_unique<InputMethodServer>(display_);
    // The server is there once it is listed on the root window.
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
    xcb_atom_t name = Atom("@server=vennoratest");
    auto listed = [&] {
      auto* r = xcb_get_property_reply(
          xcb_, xcb_get_property(xcb_, 0, root, Atom("XIM_SERVERS"), XCB_ATOM_ATOM, 0, 64), nullptr);
      bool found = false;
      if (r && r->format == 32) {
        auto* a = static_cast<xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) found |= a[i] == name;
      }
      free(r);
      return found;
    };
    if (!PumpUntil(listed)) GTEST_SKIP() << "the input method server did not start on the test's X server";
    setenv("XMODIFIERS", "@im=vennoratest", 1);
    platform::display::Disconnect();
    ASSERT_TRUE(platform::display::Connect(display_.c_str()));
    unsetenv("XMODIFIERS");
  }
  void TearDown() override {
    // The input method's connection goes before the X server does: a write
    // on a connection whose server is gone would end the process by SIGPIPE.
    server_.reset();
    DisplayTest::TearDown();
  }

  std::unique_ptr<InputMethodServer> server_;
};

TEST_F(InputMethodTest, ServerMakesTheTextWithItsPreeditAtTheField) {
  HWND frame = FocusedFrame("Accents");
  ASSERT_NE(frame, nullptr);
  // The field that has the keyboard, low in the frame.
  HWND field = CreateWindowExA(0, "DisplayTestWindow", "", WS_CHILD | WS_VISIBLE, 40, 100, 200, 20, frame, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == frame; }));
  SetFocus(field);
  ASSERT_TRUE(PumpUntil([&] { return platform::display::InputMethodActive(frame); }));
  log_.clear();
  std::string xdo = "DISPLAY=" + display_ + " xdotool ";
  // Keys the server does not want come back as typed; its text arrives as
  // UTF-8 in order with them.
  ASSERT_EQ(std::system((xdo + "key x apostrophe e y Return").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Received(field, WM_KEYDOWN, VK_RETURN); }));
  EXPECT_EQ(Typed(field), "x\xc3\xa9y\r");
  EXPECT_FALSE(Received(field, WM_KEYDOWN, 'E'));
  // The pre-edit goes where the field's text starts (pixels of the frame's
  // X window: the field's client area, the baseline of a line in the middle
  // of a low field, of the first line in a tall one).
  auto expectSpotAt = [&](HWND hwnd, LONG baseline, LONG x = 3) {
    RECT t{};
    GetWindowRect(frame, &t);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    EXPECT_EQ(server_->Spot().x, o.x - t.left + x);
    EXPECT_EQ(server_->Spot().y, o.y - t.top + baseline);
  };
  expectSpotAt(field, 15);
  // The keyboard moved to another field, the pre-edit follows.
  HWND tall = CreateWindowExA(0, "DisplayTestWindow", "", WS_CHILD | WS_VISIBLE, 10, 5, 250, 90, frame, nullptr,
                              nullptr, nullptr);
  SetFocus(tall);
  ASSERT_EQ(std::system((xdo + "key apostrophe e").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Typed(tall) == "\xc3\xa9"; })) << Typed(tall);
  expectSpotAt(tall, 16);
  // A field with the caret: the pre-edit goes to the caret, on its baseline.
  ASSERT_TRUE(CreateCaret(tall, nullptr, 1, 20));
  SetCaretPos(50, 30);
  ASSERT_EQ(std::system((xdo + "key apostrophe e").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Typed(tall) == "\xc3\xa9\xc3\xa9"; })) << Typed(tall);
  expectSpotAt(tall, 30 + 16, 50);
  DestroyCaret();

  // The server gone, keys are typed as without one.
  server_->Stop();
  EXPECT_TRUE(PumpUntil([&] { return !platform::display::InputMethodActive(frame); }));
  log_.clear();
  ASSERT_EQ(std::system((xdo + "key a").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Typed(tall) == "a"; })) << Typed(tall);
}

TEST_F(InputMethodTest, TenThousandQueuedKeysAllComeBackInOrder) {
  HWND hwnd = FocusedFrame("Keys");
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return platform::display::InputMethodActive(hwnd); }));
  log_.clear();
  constexpr int kKeys = 10000;
  QueueKeys(platform::display::XWindowOf(hwnd), kKeys);
  // Each key goes to the server and back: the loop takes them as they come.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  size_t chars = 0;
  while (chars < kKeys && std::chrono::steady_clock::now() < end) {
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      usleep(100);
      continue;
    }
    if (m.message == WM_CHAR) ++chars;
    DispatchMessageA(&m);
  }
  std::string typed = Typed(hwnd);
  ASSERT_EQ(typed.size(), static_cast<size_t>(kKeys));
  for (int i = 0; i < kKeys; ++i) ASSERT_EQ(typed[static_cast<size_t>(i)], i % 2 ? 'b' : 'a') << i;
}

TEST_F(DisplayTest, InputMethodServerNamedButAbsentLeavesKeysAsTyped) {
  setenv("XMODIFIERS", "@im=absent", 1);
  platform::display::Disconnect();
  ASSERT_TRUE(platform::display::Connect(display_.c_str()));
  unsetenv("XMODIFIERS");
  HWND hwnd = FocusedFrame("Keys");
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == hwnd; }));
  ASSERT_EQ(std::system(("DISPLAY=" + display_ + " xdotool key a b").c_str()), 0);
  EXPECT_TRUE(PumpUntil([&] { return Typed(hwnd) == "ab"; })) << Typed(hwnd);
  EXPECT_FALSE(platform::display::InputMethodActive(hwnd));
}

TEST(DisplayConnect, NoServerLeavesTheProgramHeadless) {
  std::string error;
  EXPECT_FALSE(platform::display::Connect(":987", &error));
  EXPECT_NE(error.find(":987"), std::string::npos);
  EXPECT_FALSE(platform::display::Connected());
  EXPECT_EQ(platform::g_displayHooks, nullptr);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

}  // namespace

// Shift+Tab typed faster than it is taken, Shift let go before Tab as
// xdotool does: the dialog reads Shift as it was with the Tab, whatever the
// server sent after it, every time.
TEST_F(DisplayTest, QuickShiftTabsAllGoBackward) {
  HWND hwnd = Frame("Tabs", 0, 0, 200, 150);
  uint32_t id = platform::display::XWindowOf(hwnd);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(id); }));
  SetFocus(hwnd);
  ASSERT_TRUE(PumpUntil([] { return true; }));
  log_.clear();
  constexpr int kPresses = 4;
  constexpr uint8_t kShift = 50, kTab = 23;  // the server's keyboard
  struct {
    uint8_t type, key;
    uint16_t state;
  } const stroke[] = {{XCB_KEY_PRESS, kShift, 0},
                      {XCB_KEY_PRESS, kTab, XCB_MOD_MASK_SHIFT},
                      {XCB_KEY_RELEASE, kShift, XCB_MOD_MASK_SHIFT},
                      {XCB_KEY_RELEASE, kTab, 0}};
  for (int i = 0; i < kPresses; ++i)
    for (const auto& s : stroke) {
      xcb_key_press_event_t k{};
      k.response_type = s.type;
      k.detail = s.key;
      k.state = s.state;
      k.event = id;
      k.root = xcb_setup_roots_iterator(xcb_get_setup(xcb_)).data->root;
      k.same_screen = 1;
      xcb_send_event(xcb_, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&k));
    }
  free(xcb_get_input_focus_reply(xcb_, xcb_get_input_focus(xcb_), nullptr));  // all sent
  std::string moves;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (moves.size() < kPresses && std::chrono::steady_clock::now() < end) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (!IsDialogMessageA(hwnd, &m)) DispatchMessageA(&m);
    moves.clear();
    for (const MSG& l : log_)
      if (l.message == WM_NEXTDLGCTL) moves += l.wParam ? 'B' : 'F';
    usleep(5000);
  }
  EXPECT_EQ(moves, std::string(kPresses, 'B'));
}
