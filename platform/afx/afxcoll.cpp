// Counts and run-time records of the named collections.
#include "platform/afx/afxcoll.h"

// Puts an element count ahead of a collection's elements in an archive and takes it back, and
// defines the named collections' run-time class data. The reader mirrors the writer's two forms,
// so the two must change together.
void AfxWriteCount(CArchive& ar, DWORD count) {
  // 65534 is the largest count in the short form. 65535 itself takes the long one, so a first WORD
  // of 0xFFFF can only mean that a DWORD follows.
  if (count < 0xFFFF) {
    ar << static_cast<WORD>(count);
  } else {
    ar << static_cast<WORD>(0xFFFF) << count;
  }
}

DWORD AfxReadCount(CArchive& ar) {
  WORD w = 0;
  ar >> w;
  if (w != 0xFFFF) return w;
  DWORD d = 0;
  ar >> d;
  return d;
}

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapLongToString, CObject, 0)
