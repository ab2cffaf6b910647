/*
 * Reduces a picture's colours to a palette and finds the palette entry for a colour. Palette
 * returns the exact colours when they fit; otherwise it splits one box of histogram cells again
 * and again and takes the mean colour of each final box. Mapper::Index then picks the entry at the
 * smallest squared RGB distance. The palette must outlive the Mapper and stay unchanged, because
 * the Mapper holds a reference to it and caches its answers.
 */
#include "engines/export/quantize.h"

#include <algorithm>
#include <array>
#include <set>

namespace picture_export {
namespace {

struct Box {
  std::vector<uint32_t> cells;  // 15-bit cells of the histogram
  uint64_t count = 0;
};

int Channel(uint32_t cell, int ch) { return static_cast<int>((cell >> (10 - 5 * ch)) & 31); }

}  // namespace

std::vector<uint32_t> Palette(const std::vector<uint32_t>& pixels, int maxColors) {
  if (maxColors <= 2) return {0x000000, 0xFFFFFF};
  std::set<uint32_t> exact;
  // Counting stops one past the limit, so the set stays small for a picture of many colours.
  for (uint32_t p : pixels) {
    exact.insert(p & 0xFFFFFF);
    if (static_cast<int>(exact.size()) > maxColors) break;
  }
  if (static_cast<int>(exact.size()) <= maxColors) return {exact.begin(), exact.end()};

  std::vector<uint64_t> histogram(1 << 15, 0);
  // Each cell also sums the true colours that fall in it, so a box's colour
  // is the mean of its pixels (white stays white).
  std::vector<std::array<uint64_t, 3>> sums(1 << 15, std::array<uint64_t, 3>{});
  for (uint32_t p : pixels) {
    // Keeps the top five bits of each channel: 0xFF8040 gives 31, 16 and 8, which is cell 32264.
    uint32_t cell = ((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F);
    histogram[cell]++;
    for (int ch = 0; ch < 3; ++ch) sums[cell][ch] += (p >> (16 - 8 * ch)) & 0xFF;
  }
  std::vector<Box> boxes(1);
  for (uint32_t cell = 0; cell < histogram.size(); ++cell) {
    if (histogram[cell]) boxes[0].cells.push_back(cell), boxes[0].count += histogram[cell];
  }
  while (static_cast<int>(boxes.size()) < maxColors) {
    // Split the box with the widest channel range, weighted by its pixels.
    int best = -1, bestCh = 0;
    uint64_t bestScore = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].cells.size() < 2) continue;
      for (int ch = 0; ch < 3; ++ch) {
        int lo = 31, hi = 0;
        for (uint32_t c : boxes[i].cells) lo = std::min(lo, Channel(c, ch)), hi = std::max(hi, Channel(c, ch));
        uint64_t score = static_cast<uint64_t>(hi - lo) * (boxes[i].count + 1);
        if (score > bestScore) bestScore = score, best = static_cast<int>(i), bestCh = ch;
      }
    }
    // No box has two cells left to part, so the palette comes out shorter than maxColors.
    if (best < 0) break;
    Box& b = boxes[best];
    std::sort(b.cells.begin(), b.cells.end(),
              [&](uint32_t x, uint32_t y) { return Channel(x, bestCh) < Channel(y, bestCh); });
    // The cut falls where the running count reaches half the pixels, but leaves a cell on both
    // sides: counts 5, 1, 1, 1 give half 4 and a cut after the first cell.
    uint64_t half = b.count / 2, run = 0;
    size_t cut = 1;
    for (size_t i = 0; i + 1 < b.cells.size(); ++i) {
      run += histogram[b.cells[i]];
      cut = i + 1;
      if (run >= half) break;
    }
    Box other;
    other.cells.assign(b.cells.begin() + static_cast<long>(cut), b.cells.end());
    b.cells.resize(cut);
    for (uint32_t c : other.cells) other.count += histogram[c];
    b.count -= other.count;
    // This may move the boxes in memory, so b must not be used after it.
    boxes.push_back(std::move(other));
  }
  std::vector<uint32_t> palette;
  for (const Box& b : boxes) {
    std::array<uint64_t, 3> sum{};
    for (uint32_t c : b.cells)
      for (int ch = 0; ch < 3; ++ch) sum[ch] += sums[c][ch];
    uint32_t colour = 0;
    for (int ch = 0; ch < 3; ++ch)
      colour = (colour << 8) | static_cast<uint32_t>(b.count ? std::min<uint64_t>(255, (sum[ch] + b.count / 2) / b.count) : 0);
    palette.push_back(colour);
  }
  return palette;
}

// The top byte is ignored, equal distances go to the lower index, and an empty palette gives 0.
unsigned Mapper::Index(uint32_t c) {
  c &= 0xFFFFFF;
  auto it = cache_.find(c);
  if (it != cache_.end()) return it->second;
  unsigned best = 0;
  long bestD = -1;
  for (size_t i = 0; i < palette_.size(); ++i) {
    long dr = static_cast<long>((palette_[i] >> 16) & 0xFF) - static_cast<long>((c >> 16) & 0xFF);
    long dg = static_cast<long>((palette_[i] >> 8) & 0xFF) - static_cast<long>((c >> 8) & 0xFF);
    long db = static_cast<long>(palette_[i] & 0xFF) - static_cast<long>(c & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) bestD = d, best = static_cast<unsigned>(i);
    if (d == 0) break;
  }
  cache_.emplace(c, best);
  return best;
}

}  // namespace picture_export
