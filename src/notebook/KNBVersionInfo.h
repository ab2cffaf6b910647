// The format version record of a notebook or of one item.
#pragma once

#include "platform/core/windef.h"

class CArchive;

class KNBVersionInfo {
 public:
  KNBVersionInfo() = default;
  KNBVersionInfo(WORD major, WORD minor, DWORD minor1, DWORD minor2)
      : major(major), minor(minor), minor1(minor1), minor2(minor2) {}
  virtual ~KNBVersionInfo() = default;

  // The stored form is 12 bytes: WORD major, WORD minor, DWORD minor1, DWORD
  // minor2. A record whose minor is below 5 is 4 bytes long; reading it sets
  // minor1 and minor2 from major and minor. Reading a 12-byte record sets
  // major and minor to the low words of minor1 and minor2.
  virtual void Serialize(CArchive& ar);
  void Assign(const KNBVersionInfo& other);

  bool operator==(const KNBVersionInfo& o) const {
    return major == o.major && minor == o.minor && minor1 == o.minor1 && minor2 == o.minor2;
  }

  // A notebook whose minor1 is above this cannot be read.
  static constexpr DWORD kNewestReadable = 12;
  static KNBVersionInfo Current() { return KNBVersionInfo(9, 9, 12, 14); }

  WORD major = 0;
  WORD minor = 0;
  DWORD minor1 = 0;  // the oldest program level that may read the data
  DWORD minor2 = 0;  // the format revision
};
