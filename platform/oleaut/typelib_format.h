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
//                     constant count (16 bits), function count
//                     (16 bits), then each constant:
//                       member id (32 bits), value type (16 bits, VT_I4),
//                       value (32 bits, signed), name, help text
//                     then each function (dispatch interfaces only):
//                       member id (32 bits), invoke kind (16 bits,
//                       INVOKEKIND), result type (16 bits, VARTYPE),
//                       parameter count, optional parameter count (16 bits
//                       each), name, help text, then each parameter:
//                         type (16 bits, VARTYPE, VT_BYREF for one the
//                         member writes back), flags (16 bits, PARAMFLAG),
//                         name
//                     then, for a coclass only, its interfaces: count (16
//                     bits), then each: flags (16 bits, IMPLTYPEFLAG),
//                     the name of a dispatch interface of the library
//
// Names are never empty; the member ids of the constants of one type are
// distinct and never MEMBERID_NIL; one member id has one function of each
// invoke kind (a property's get and put share the id), all of one name;
// the optional parameters are the last ones. Nothing may follow the last
// type. Minor version 0 had neither functions nor coclasses: its files
// read the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/oleaut/typelib.h"

namespace platform::typelib {

inline constexpr char kMagic[8] = {'V', 'N', 'T', 'Y', 'P', 'L', 'I', 'B'};
inline constexpr uint16_t kFormatMajor = 1;
inline constexpr uint16_t kFormatMinor = 1;
inline constexpr size_t kHeaderSize = 20;
// Member ids of enumeration constants count up from here, in source order.
inline constexpr MEMBERID kFirstConstantId = 0x40000000;

struct Constant {
  std::string name;
  int32_t value = 0;
  MEMBERID memid = 0;
  std::string doc;
};

struct Parameter {
  std::string name;
  VARTYPE vt = VT_VARIANT;
  WORD flags = PARAMFLAG_FIN;
};

struct Function {
  std::string name;
  MEMBERID memid = 0;
  INVOKEKIND invkind = INVOKE_FUNC;
  VARTYPE result = VT_EMPTY;  // VT_EMPTY: nothing is returned
  std::vector<Parameter> params;
  WORD optional = 0;  // how many of the last parameters may be left out
  std::string doc;
};

struct Implemented {
  WORD flags = 0;  // IMPLTYPEFLAG_FDEFAULT, ...
  std::string name;
};

struct Type {
  TYPEKIND kind = TKIND_ENUM;
  GUID guid{};
  WORD flags = 0;
  std::string name;
  std::string doc;
  std::vector<Constant> constants;
  std::vector<Function> functions;
  std::vector<Implemented> implemented;  // coclasses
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
