// The type library file format and its in-memory model.
//
// All integers are little-endian. A text is a 32-bit byte count followed by
// that many UTF-8 bytes (no terminator). A GUID is Data1 (32 bits), Data2,
// Data3 (16 bits each) and the eight bytes of Data4.
//
//   offset  size  field
//   0       8     magic "VNTYPLIB"
//   8       2     format major version (1)
//   10      2     format minor version (informational)
//   12      4     body size: the bytes from offset 20 to the end of the file
//   16      4     CRC-32 (the zip polynomial) of the body
//   20            body:
//                   library GUID, major and minor version (16 bits each),
//                   locale id (32 bits), library flags (16 bits),
//                   library name, help text,
//                   type count (32 bits), then each type:
//                     kind (8 bits, TYPEKIND), GUID, type flags (16 bits),
//                     name, help text,
//                     constant count (16 bits), member function count
//                     (16 bits, 0 in format 1), then each constant:
//                       member id (32 bits), value type (16 bits, VT_I4),
//                       value (32 bits, signed), name, help text
//
// Names are never empty; the member ids of one type are distinct and never
// MEMBERID_NIL. Nothing may follow the last type.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/oleaut/typelib.h"

namespace platform::typelib {

inline constexpr char kMagic[8] = {'V', 'N', 'T', 'Y', 'P', 'L', 'I', 'B'};
inline constexpr uint16_t kFormatMajor = 1;
inline constexpr uint16_t kFormatMinor = 0;
inline constexpr size_t kHeaderSize = 20;
// Member ids of enumeration constants count up from here, in source order.
inline constexpr MEMBERID kFirstConstantId = 0x40000000;

struct Constant {
  std::string name;
  int32_t value = 0;
  MEMBERID memid = 0;
  std::string doc;
};

struct Type {
  TYPEKIND kind = TKIND_ENUM;
  GUID guid{};
  WORD flags = 0;
  std::string name;
  std::string doc;
  std::vector<Constant> constants;
};

struct Library {
  GUID guid{};
  WORD majorVersion = 1;
  WORD minorVersion = 0;
  LCID lcid = 0;
  WORD flags = 0;
  std::string name;
  std::string doc;
  std::vector<Type> types;
};

// The file's bytes for a library.
std::string Write(const Library& library);
// Reads a whole file. S_OK, TYPE_E_INVDATAREAD for anything damaged or cut,
// TYPE_E_UNSUPFORMAT for another format major version.
HRESULT Read(const void* data, size_t size, Library& library);

uint32_t Crc32(const void* data, size_t size);

}  // namespace platform::typelib
