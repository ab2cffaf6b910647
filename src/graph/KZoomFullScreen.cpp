#include "graph/KZoomFullScreen.h"

#include "engines/page/page.h"
#include "foundation/MessageBox.h"
#include "graph/KPageRuler.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace {

constexpr const char* kClassName = "KR.EnlargedPage";
constexpr UINT kRedrawOnResize = 0x0001 | 0x0002;  // CS_VREDRAW | CS_HREDRAW
HWND g_pageWindow = nullptr;  // the page the last full-screen window draws

LRESULT EnlargedPageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = ::BeginPaint(hwnd, &ps);
      HWND page = g_pageWindow && ::IsWindow(g_pageWindow) ? g_pageWindow : nullptr;
      if (dc && page) {
        // The paper's colour behind the page, none for a page without one.
        const auto color = static_cast<COLORREF>(::SendMessageA(page, PM_GETPAGEATTR, 4, 0));
        if (color != PAGE_COLOR_NONE) {
          HBRUSH brush = ::CreateSolidBrush(color);
          RECT r = ps.rcPaint;
          ::InflateRect(&r, 1, 1);
          ::FillRect(dc, &r, brush);
          ::DeleteObject(brush);
        }
        // The page's load options (265) are an option word that is stored
        // with the page and cannot be written back as a whole: they are
        // left alone.
        POINT scroll{};
        const LRESULT zoom = ::SendMessageA(page, PM_GETZOOM, 0, reinterpret_cast<LPARAM>(&scroll));
        POINT origin{0, 0};
        ::SendMessageA(page, PM_SETZOOM, static_cast<WPARAM>(-10), reinterpret_cast<LPARAM>(&origin));
        ::SendMessageA(page, PM_DRAWFULL, 0, reinterpret_cast<LPARAM>(dc));
        ::SendMessageA(page, PM_SETZOOM, static_cast<WPARAM>(zoom), reinterpret_cast<LPARAM>(&scroll));
        // The page told its view of the drawing at the fitted zoom: the
        // rulers beside it go back to the page's own.
        if (HWND view = ::GetParent(page)) UpdatePageRulers(CWnd::FromHandle(view), page);
      }
      ::EndPaint(hwnd, &ps);
      ::SetFocus(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_LBUTTONDOWN:
      ::DestroyWindow(hwnd);
      return 0;
    default:
      return ::DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

}  // namespace

void RegisterEnlargedPageClass(HINSTANCE instance) {
  WNDCLASSA existing{};
  if (::GetClassInfoA(instance, kClassName, &existing)) return;
  WNDCLASSA wc{};
  wc.style = kRedrawOnResize;
  wc.lpfnWndProc = &EnlargedPageProc;
  wc.hInstance = instance;
  wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = ::GetSysColorBrush(COLOR_APPWORKSPACE);
  wc.lpszClassName = kClassName;
  ::RegisterClassA(&wc);
}

HWND ShowFullScreenPage(HWND pageWindow) {
  HINSTANCE instance = ::GetModuleHandleA(nullptr);
  RegisterEnlargedPageClass(instance);
  CWnd* main = AfxGetMainWnd();
  HWND window = ::CreateWindowExA(0, kClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, ::GetSystemMetrics(SM_CXSCREEN),
                                  ::GetSystemMetrics(SM_CYSCREEN), main ? main->m_hWnd : nullptr, nullptr, instance,
                                  nullptr);
  if (!window) {
    ShowMessageBox(nullptr, nullptr, kPromptAlways, MB_OK | MB_ICONEXCLAMATION, 0, "%s",
                   "Not enough memory to access Full Screen Zoom");
    return nullptr;
  }
  g_pageWindow = pageWindow;
  ::ValidateRect(window, nullptr);
  ::UpdateWindow(window);
  RECT client{};
  ::GetClientRect(window, &client);
  const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
  RECT centre{cx - 5, cy - 5, cx + 5, cy + 5};
  ::InvalidateRect(window, &centre, FALSE);
  ::UpdateWindow(window);
  ::InvalidateRect(window, nullptr, FALSE);
  ::UpdateWindow(window);
  return window;
}
