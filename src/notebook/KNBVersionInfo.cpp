/*
 * Reads and writes the version record: a stored minor of 5 or more announces two further DWORDs,
 * so a current 9, 9, 12, 14 reads back as 12, 14, 12, 14.
 */
#include "notebook/KNBVersionInfo.h"

#include "platform/storage/afxarchive.h"

void KNBVersionInfo::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << major << minor << minor1 << minor2;
    return;
  }
  ar >> major >> minor;
  if (minor < 5) {
    minor1 = major;
    minor2 = minor;
    return;
  }
  ar >> minor1 >> minor2;
  major = LOWORD(minor1);
  minor = LOWORD(minor2);
}

void KNBVersionInfo::Assign(const KNBVersionInfo& other) {
  major = other.major;
  minor = other.minor;
  minor1 = other.minor1;
  minor2 = other.minor2;
}
