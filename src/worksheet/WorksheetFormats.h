// Number, date and time format texts of worksheet cells and their parsing
// into the grid's cell styles.
#pragma once

#include <string>

#include "engines/grid/gridwnd.h"

// Flags of ParseNumberFormatText.
constexpr unsigned kFormatHasDecimalPoint = 0x01;
constexpr unsigned kFormatThousands = 0x02;
constexpr unsigned kFormatExponent = 0x04;
constexpr unsigned kFormatEngineering = 0x08;
constexpr unsigned kFormatFixed = 0x10;
constexpr unsigned kFormatExponentWhenNeeded = 0x20;
constexpr unsigned kFormatGeneral = 0x40;

// 1 with the flags and decimals of an accepted number format text ("General",
// "0.00", "#,##0.00", "##0.00E+00", "0.00[E+00]"...), 0 for a refused one
// ("00.0", "0#.0"). The separators are the user locale's.
int ParseNumberFormatText(const char* text, unsigned* flags, int* decimals);
// The grid notation a parsed number format stands for (10 engineering, 2
// exponent, 4 exponent when needed, 3 fixed, else 1).
LONG NotationOfFormatFlags(unsigned flags);
// Where the date part and the time part of a format text start (-1: none).
void FormatTextKind(const char* text, int* dateStart, int* timeStart);
// The format text of a style; `defaultFormat` is the grid's answer to 0xD00
// sub-code 35, used when the style holds no field.
std::string BuildFormatText(const GridStyle& style, LRESULT defaultFormat);
