// A page thumbnail drawn from a page window's picture: the stored sizes of
// a 72 by 72 picture, its colours, a window without a picture, and a stored
// picture whose pixel bytes do not match its header.
#include <gtest/gtest.h>

#include "notebook/KPageBitmap.h"
#include "platform/core/winbase.h"
#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

namespace {

struct PagePicture {
  LONG mm, xExt, yExt;
  HENHMETAFILE metafile;
};

bool g_answerPicture = true;
WPARAM g_lastSelection = 99;

// A page window: its picture is white with the left half red.
LRESULT PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != KPageBitmap::kGetPictureMessage) return DefWindowProcA(hwnd, msg, wParam, lParam);
  g_lastSelection = wParam;
  if (!g_answerPicture) return 0;
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  RECT all{0, 0, 100, 100}, left{0, 0, 50, 100};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, white);
  FillRect(dc, &left, red);
  DeleteObject(white);
  DeleteObject(red);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(PagePicture));
  auto* picture = static_cast<PagePicture*>(GlobalLock(block));
  *picture = PagePicture{8, 2540, 2540, CloseEnhMetaFile(dc)};
  GlobalUnlock(block);
  return reinterpret_cast<LRESULT>(block);
}

HWND MakePageWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PageProc;
    wc.lpszClassName = "NotebookTestPage";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "NotebookTestPage", "", WS_OVERLAPPED, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
}

TEST(Thumbnail, RendersThePagePictureInto8BitsAndKeepsItWhenThereIsNone) {
  HWND page = MakePageWindow();
  ASSERT_TRUE(page);
  KPageBitmap thumbnail;
  g_answerPicture = true;
  ASSERT_TRUE(thumbnail.RenderFromPage(page, nullptr, 72, 72, TRUE));
  EXPECT_EQ(g_lastSelection, 1u);
  EXPECT_EQ(thumbnail.Header().size(), 1064u);  // 40 plus 256 colours
  EXPECT_EQ(thumbnail.Pixels().size(), 5184u);  // 72 rows of 72 bytes
  const auto* colours = reinterpret_cast<const RGBQUAD*>(thumbnail.Header().data() + 40);
  auto colourAt = [&](int x, int y) {
    const RGBQUAD& c = colours[thumbnail.Pixels()[static_cast<size_t>(71 - y) * 72 + x]];
    return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
  };
  EXPECT_EQ(colourAt(10, 36), RGB(255, 0, 0));
  EXPECT_EQ(colourAt(60, 36), RGB(255, 255, 255));

  // No picture: FALSE and the thumbnail as it was.
  const std::vector<BYTE> before = thumbnail.Pixels();
  g_answerPicture = false;
  EXPECT_FALSE(thumbnail.RenderFromPage(page, nullptr, 72, 72, FALSE));
  EXPECT_EQ(g_lastSelection, 0u);
  EXPECT_EQ(thumbnail.Pixels(), before);
  EXPECT_FALSE(thumbnail.RenderFromPage(page, nullptr, 0, 72, FALSE));
  DestroyWindow(page);

  // A drawable bitmap of the stored bytes, also when the pixel bytes are
  // too few or too many for the header.
  for (size_t size : {size_t{10}, size_t{5184}, size_t{100000}}) {
    KPageBitmap stored;
    ASSERT_TRUE(stored.SetBits(thumbnail.Header(), std::vector<BYTE>(size, 180)));
    HBITMAP bitmap = stored.CreateBitmap(nullptr);
    EXPECT_TRUE(bitmap) << size;
    if (bitmap) DeleteObject(bitmap);
  }
}

}  // namespace
