// Dates and times as serial numbers: the integer part is the Julian day number
// (day 0 is 1 January 4713 BC, a Monday), the fraction the time of day. Dates
// up to 1752-09-13 are in the Julian calendar, from 1752-09-14 in the
// Gregorian; years before 1 AD are -1, -2, ... (there is no year 0).
// Names, designators, separators and the date order come from the locale.
#pragma once

#include "platform/core/afxexcept.h"
#include "platform/core/windef.h"

constexpr double kSerial19000101 = 2415021.0;
constexpr int kFirstGregorianSerial = 2361222;  // 1752-09-14

int DateToSerial(int month, int day, int year, double* serial);
// The integer part of the serial (a negative one counts as 0) as a date.
int SerialToDate(double serial, int* month, int* day, int* year);
int TimeToSerial(WORD hours, WORD minutes, WORD seconds, WORD milliseconds, double* fraction);
// From the fraction of the absolute value, rounded to the millisecond.
int SerialToTime(double serial, WORD* hours, WORD* minutes, WORD* seconds, WORD* milliseconds);
// 0 month-day-year, 1 day-month-year, 2 year-month-day, 3 when the locale
// cannot be asked.
int GetLocaleDateOrder();
// Nonzero when a time (or date) was found in the text; the serial is set.
int ParseTime(const char* text, double* serial);
int ParseDateTime(const char* text, double* serial);
const char* GetDefaultDatePicture();
const char* GetDefaultTimePicture();
// The texts live in process-wide buffers, overwritten by the next call.
const char* FormatDate(double serial, const char* picture);
const char* FormatTime(double serial, const char* picture);
// The date and time texts joined by a blank; a buffer too small for both is
// filled with '#'. Returns the two lengths added (low 16 bits).
int FormatDateTime(double serial, const char* datePicture, const char* timePicture, char* buffer, int size);

// The month and weekday name tables read from the string table at start-up
// ("|January|...|December|" and "|Monday|...|Sunday|"); false when a buffer
// cannot be had.
bool LoadMonthAndDayNames(HINSTANCE module, UINT monthNamesId, UINT dayNamesId);
void FreeMonthAndDayNames();
// Piece i of the loaded tables (null where there is none).
const char* LoadedMonthName(int index);
const char* LoadedDayName(int index);

// A floating-point fault turned into an exception of the class library.
class KFloatException : public CException {
 public:
  explicit KFloatException(int error) : m_nError(error) {}
  int m_nError;  // the sub-code of the floating-point signal
};

[[noreturn]] void ThrowFloatException(int code);
