// Colour reduction for the palette formats: the picture's own colours when
// there are few enough, else a median cut over a 5-bit-per-channel histogram.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace picture_export {

// Gray level of 0x00RRGGBB (ITU-R BT.601 weights).
inline int Luma(uint32_t c) {
  return static_cast<int>((299 * ((c >> 16) & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF) + 500) / 1000);
}

// At most maxColors colours (0x00RRGGBB) standing for the pixels; black and
// white for maxColors 2.
std::vector<uint32_t> Palette(const std::vector<uint32_t>& pixels, int maxColors);

// The nearest palette entry of a colour, remembered per colour.
class Mapper {
 public:
  explicit Mapper(const std::vector<uint32_t>& palette) : palette_(palette) {}
  unsigned Index(uint32_t c);

 private:
  const std::vector<uint32_t>& palette_;
  std::unordered_map<uint32_t, unsigned> cache_;
};

}  // namespace picture_export
