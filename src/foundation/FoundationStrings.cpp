/*
 * Holds a fixed table of numbered English texts, error messages and two lists of names, and adds
 * it to a module in one call.
 */
#include "foundation/FoundationStrings.h"

#include "platform/core/resources.h"

namespace {
const VStringEntry kStrings[] = {
    {10000, "No problem."},
    {10001, "Internal error"},
    {10002, "Unable to load Data Worksheet DLL."},
    {10003, "Unable to open file."},
    {10004, "Unable to load a DLL."},
    {10005, "Canceled at your request."},
    {10006, "Fatal error"},
    {10007, "Warning"},
    {10008, "End of file"},
    {10009, "Operation pending"},
    {10010, "Invalid data"},
    {10011, "A memory-related error has occurred.  Close one or more applications and try again."},
    {10012, "Try a different test."},
    {10013, "A numeric failure has occurred."},
    {10014, "An internal error has occurred."},
    {kStrMonthNames, "|January|February|March|April|May|June|July|August|September|October|November|December|\r\n"},
    {kStrDayNames, "|Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday|\r\n"},
};
}  // namespace

void RegisterFoundationStrings(HINSTANCE module) {
  // The count comes from the array, so new entries need no change here.
  platform::AddStrings(module, kStrings, sizeof kStrings / sizeof kStrings[0]);
}
