/*
 * Turns a WINDOWPLACEMENT into ten comma-separated numbers and back, and fits a placement to a
 * screen. Parsing checks the count and the 32-bit range but not whether the coordinates make
 * sense, so a placement read from text should go through BringOnScreen before use. The functions
 * share no state; what ties them is the field order, which must be the same in the format string
 * and in the indices of v.
 */
#include "mainframe/WindowPlacement.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <climits>

namespace mainframe {

std::string FormatWindowPlacement(const WINDOWPLACEMENT& p) {
  char text[160];
  // Two unsigned and eight signed 32-bit numbers with nine commas need at most 117 characters, so
  // the buffer holds the longest text.
  std::snprintf(text, sizeof text, "%u,%u,%d,%d,%d,%d,%d,%d,%d,%d", p.flags, p.showCmd,
                static_cast<int>(p.ptMinPosition.x), static_cast<int>(p.ptMinPosition.y),
                static_cast<int>(p.ptMaxPosition.x), static_cast<int>(p.ptMaxPosition.y),
                static_cast<int>(p.rcNormalPosition.left), static_cast<int>(p.rcNormalPosition.top),
                static_cast<int>(p.rcNormalPosition.right), static_cast<int>(p.rcNormalPosition.bottom));
  return text;
}

bool ParseWindowPlacement(const char* text, WINDOWPLACEMENT& placement) {
  if (!text || !*text) return false;
  long long v[10];
  const char* at = text;
  int count = 0;
  // The bound is one past the ten wanted: an eleventh number is counted but not stored, and the
  // count check then refuses the text.
  while (count < 11) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // refuse a good number.
    errno = 0;
    long long n = std::strtoll(at, &end, 10);
    if (end == at) break;
    // A number beyond 32 bits is not a placement this program wrote.
    if (errno == ERANGE || n > UINT_MAX || n < INT_MIN) return false;
    if (count < 10) v[count] = n;
    ++count;
    at = end;
    while (*at == ' ') ++at;
    if (*at != ',') break;
    ++at;
  }
  if (count != 10) return false;
  WINDOWPLACEMENT p{};
  p.length = sizeof(WINDOWPLACEMENT);
  p.flags = static_cast<UINT>(v[0]);
  p.showCmd = static_cast<UINT>(v[1]);
  // The range check admits values up to UINT_MAX for every field; the cast through int turns
  // 4294967295 into -1 whatever the width of LONG.
  p.ptMinPosition = POINT{static_cast<LONG>(static_cast<int>(v[2])), static_cast<LONG>(static_cast<int>(v[3]))};
  p.ptMaxPosition = POINT{static_cast<LONG>(static_cast<int>(v[4])), static_cast<LONG>(static_cast<int>(v[5]))};
  p.rcNormalPosition = RECT{static_cast<LONG>(static_cast<int>(v[6])), static_cast<LONG>(static_cast<int>(v[7])),
                            static_cast<LONG>(static_cast<int>(v[8])), static_cast<LONG>(static_cast<int>(v[9]))};
  placement = p;
  return true;
}

bool BringOnScreen(WINDOWPLACEMENT& placement, int screenWidth, int screenHeight) {
  RECT& r = placement.rcNormalPosition;
  const RECT before = r;
  const long long sw = std::max(screenWidth, 1), sh = std::max(screenHeight, 1);
  // Widened before subtracting, because the difference of two extreme 32-bit coordinates overflows
  // 32 bits.
  long long w = static_cast<long long>(r.right) - r.left;
  long long h = static_cast<long long>(r.bottom) - r.top;
  // An empty or inverted rectangle gets two thirds of the screen.
  if (w <= 0) w = sw * 2 / 3;
  if (h <= 0) h = sh * 2 / 3;
  w = std::min(w, sw);
  h = std::min(h, sh);
  // The size is cut first, so sw - w cannot be negative and clamp gets a valid range. On a screen
  // 1920 wide, left 1800 and right 2600 give w = 800, left = 1120 and right = 1920.
  long long left = std::clamp<long long>(r.left, 0, sw - w);
  long long top = std::clamp<long long>(r.top, 0, sh - h);
  r = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + w), static_cast<LONG>(top + h)};
  // The minimised and maximised positions are the window manager's own.
  if (placement.ptMaxPosition.x < -1 || placement.ptMaxPosition.x > sw || placement.ptMaxPosition.y < -1 ||
      placement.ptMaxPosition.y > sh)
    placement.ptMaxPosition = POINT{-1, -1};
  // One coordinate out of range discards the pair; -1 passes because it is the reset value itself.
  if (placement.ptMinPosition.x < -1 || placement.ptMinPosition.x > sw || placement.ptMinPosition.y < -1 ||
      placement.ptMinPosition.y > sh)
    placement.ptMinPosition = POINT{-1, -1};
  return before.left != r.left || before.top != r.top || before.right != r.right || before.bottom != r.bottom;
}

}  // namespace mainframe
