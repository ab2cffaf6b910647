// Number texts for reports, statistics tables and wizards, the user's list
// and decimal separators, and numbers typed with that separator.
//
// The formatters work on the decimal digits of the value themselves, so that
// rounding (half up), the decimal separator and the leading zero follow the
// user's [Intl] settings rather than the C library's locale. Texts are at most
// 22 characters: a size above 22 is taken as 23.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>


// Flags.
constexpr uint32_t kFormatShowPlus = 0x001;         // "+" before a positive value
constexpr uint32_t kFormatUpperExponent = 0x100;    // "E" rather than "e"
constexpr uint32_t kFormatEngineering = 0x200;      // exponent a multiple of 3, at least 4 digits
constexpr uint32_t kFormatZeroWhenTooSmall = 0x400;  // show zero instead of refusing; the default variants

// Result codes.
constexpr int kFormatDone = 0;
constexpr int kFormatTooSmall = 1;     // "#" text, or zero with kFormatZeroWhenTooSmall
constexpr int kFormatNoRoom = 2;       // "#" text of size - 1 characters
constexpr int kFormatSpecial = 3;      // "+Inf", "-Inf", "Indefinite" or "N.a.N."
constexpr int kFormatFarDecimals = 4;  // done; the first significant digit stands 2+ places after the separator

int FormatFixed(double value, char* buffer, int size, int decimals, uint32_t flags);
int FormatScientific(double value, char* buffer, int size, int digits, uint32_t flags);
void FormatCompactScientific(double value, char* buffer, int size, int digits, uint32_t flags);
int FormatGeneral(double value, char* buffer, int size, int decimals, uint32_t flags);
int FormatFixedDefault(double value, char* buffer, int size, int decimals);
int FormatScientificDefault(double value, char* buffer, int size, int digits);
int FormatGeneralDefault(double value, char* buffer, int size, int decimals);

// 1 when the value is plus or minus infinity, the indefinite or another NaN
// (the missing value among them) and its text was written; else 0.
int FormatSpecialDouble(double value, char* buffer, int size);

// The separator of the [Intl] settings ("sList" and "sDecimal", at most 7
// characters, default "." for both) copied into the buffer when one is given;
// the result is its character when it is exactly one character long, else 0.
// The settings are read on every call, so a change of the locale is followed.
char GetListSeparator(char* buffer, int size);
char GetDecimalSeparator(char* buffer, int size);

// The text as typed with the user's decimal separator (or a point), its
// separator made a point, for strtod.
std::string WithDecimalPoint(const char* text);
// Whether strtod reads the whole of WithDecimalPoint's text: blanks around
// the number and, after it, at most one of the units given. An empty text
// counts (it reads as 0).
bool ReadsAsNumber(const char* text, std::initializer_list<const char*> units = {});
