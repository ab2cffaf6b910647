// Reads the input as a BMP file; a file that is read is decoded, drawn and
// written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/dib_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dib::Image img;
  std::string why;
  if (!dib::ReadBmp(data, size, &img, &why)) return 0;
  dib::Layout l;
  if (!dib::Check(img.header, &l, nullptr) || static_cast<size_t>(l.width) * l.height > (1u << 22)) return 0;
  DWORD masks[3] = {img.masks[0], img.masks[1], img.masks[2]};
  if (!img.hasMasks) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  std::vector<uint32_t> px(static_cast<size_t>(l.width) * l.height);
  dib::DecodeRows(l, img.bits.data(), img.colors.data(), static_cast<int>(img.colors.size()), masks,
                  reinterpret_cast<BYTE*>(px.data()), l.width * 4);
  std::vector<BYTE> again = dib::WriteBmp(img);
  dib::Image back;
  if (!dib::ReadBmp(again.data(), again.size(), &back, &why)) __builtin_trap();
  return 0;
}
