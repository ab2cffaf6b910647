// Feeds arbitrary type-library bodies to the reader. The header and checksum
// are made valid here, so that the fuzzer reaches the body's parser instead of
// stopping at the checksum.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/oleaut/typelib.h"
#include "platform/oleaut/typelib_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace tl = platform::typelib;
  std::string file(tl::kMagic, sizeof tl::kMagic);
  const uint16_t version[2] = {tl::kFormatMajor, tl::kFormatMinor};
  file.append(reinterpret_cast<const char*>(version), sizeof version);
  const uint32_t body_size = static_cast<uint32_t>(size);
  const uint32_t crc = tl::Crc32(data, size);
  file.append(reinterpret_cast<const char*>(&body_size), 4);
  file.append(reinterpret_cast<const char*>(&crc), 4);
  if (size) file.append(reinterpret_cast<const char*>(data), size);

  ITypeLib* lib = nullptr;
  if (SUCCEEDED(platform::LoadTypeLibFromMemory(file.data(), file.size(), &lib))) {
    std::u16string name = u"a";
    ITypeInfo* info = nullptr;
    MEMBERID member = 0;
    USHORT found = 1;
    if (SUCCEEDED(lib->FindName(name.data(), 0, &info, &member, &found)) && found && info) info->Release();
    lib->Release();
  }
  return 0;
}
