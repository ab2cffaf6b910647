/*
 * Stops the build when a base type loses the exact size that stored data relies on.
 */
#include "platform/core/windef.h"

static_assert(sizeof(DWORD) == 4 && sizeof(WORD) == 2 && sizeof(BOOL) == 4);
static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(GUID) == 16);
static_assert(sizeof(SYSTEMTIME) == 16 && sizeof(FILETIME) == 8);
