// Small shared functions: integer texts, paths, window titles and properties,
// the wait cursor, edit controls, closeness of doubles, the run-length coding
// of stored equation files and the notebook-password scrambler.
//
// Functions that take paths accept both "/" and "\" as separators; a leading
// drive ("X:") is handled where the function says so, though it does not occur
// on Linux.
#pragma once

#include <cstddef>

#include "platform/core/winuser.h"

// Text and numbers.
int ParseInt(const char* text);
bool IsIntegerText(const char* text);
char* DeleteLeadingChars(char* text, int count);
int CompareTextNoCase(const char* a, const char* b, int count);
const char* FindText(const char* text, const char* pattern);
const char* FindLastChar(const char* text, int c);
// A new zeroed buffer of size bytes (size taken as 16 bits) holding the string;
// null when it cannot be allocated. Free it with FreeMemory.
char* LoadStringAlloc(HINSTANCE module, UINT id, UINT size);
// Frees a buffer that these functions allocated: 1, or 0 for null.
int FreeMemory(void* buffer);
// True when a and b lie within one binary exponent of each other and their
// difference is below 2^-26 of a.
bool AreNearlyEqual(double a, double b);
// Replaces the value by its floor, or floor + 1, when it is nearly equal to it
// (the floor tried first): 1 when replaced.
int RoundNearInteger(double* value);

// Paths and files.
char* StripDrive(char* path);
char* StripDirectory(char* path);
// The directory of the module's file; the last separator stays when keep is
// set or it stands within the first four characters. Returns the directory's
// length before it is cut to the buffer; 0 when the module has no name.
int GetModuleDirectory(HINSTANCE module, char* buffer, int size, int keepSeparator);
// True when the path exists and has none of the attribute bits of the mask.
bool FileExistsWithout(const char* path, DWORD attributeMask);
void SetCurrentDirectoryCache(const char* directory);
int GetCurrentDirectoryCache(char* buffer, int size, int withSeparator);

// Window titles. Flags: 1 the text argument is a window whose title is used,
// 2 it is a string id of the window's module, 0x2000 strip the drive,
// 0x4000 strip drive and directory, 0x8000 start from an empty title.
constexpr UINT kTitleFromWindow = 0x0001;
constexpr UINT kTitleFromString = 0x0002;
constexpr UINT kTitleStripDrive = 0x2000;
constexpr UINT kTitleStripDirectory = 0x4000;
constexpr UINT kTitleReplace = 0x8000;
void SetWindowTitle(HWND window, const char* text, UINT flags);

BOOL SetWindowProperty(HWND window, const char* name, HANDLE value);
HANDLE GetWindowProperty(HWND window, const char* name);
HANDLE RemoveWindowProperty(HWND window, const char* name);

// The hourglass; up to four nested saved cursors.
int BeginWaitCursor();
int EndWaitCursor();

// Edit controls.
int SetEditTabStops(HWND edit, const int* tabStops, int count);
LRESULT CopyEditText(HWND edit);
// Formats (wsprintf) into 1,024 bytes, puts CR before every LF and replaces the
// control's selection with the text. The format must be the program's own.
int AppendToEditControl(HWND edit, const char* format, ...);

// The one shared dialog font: "Tahoma" at 8 points, or the stock
// ANSI_VAR_FONT when it cannot be made. Made at start-up, deleted at exit.
HFONT CreateDialogFont();
void DeleteDialogFont();
HFONT GetDialogFont();
// Gives the window the dialog font (WM_SETFONT, redrawn).
void ApplyDialogFont(HWND window);

int TraceMessage(int level, const char* text);

// Run-length coding: literal bytes, 00 00 for a zero byte, 00 n v for n
// copies of v. Both return the length of a new buffer put in *out (free it
// with FreeMemory), or 0 and no buffer: for empty input, no memory, or (when
// decoding) a coded stream that is malformed or ends inside a token.
DWORD RleEncode(BYTE** out, const BYTE* data, DWORD length);
DWORD RleDecode(BYTE** out, const BYTE* data, DWORD length);

// The notebook-password scrambler: upper-case hexadecimal text of 2n + 10
// digits (six of header, two per character, four of check value).
// ScramblePassword replaces the password in the buffer by its scrambled text
// (cut to the buffer) and returns the scrambled text's length; a header
// value of 0 draws a new header. UnscramblePassword replaces the text by the
// password and returns its length, -1 for a text shorter than 10 characters,
// -2 when the check value does not match or the text is not such a text.
int ScramblePassword(char* buffer, int size, int header);
int UnscramblePassword(char* buffer, int size);
