// The common dialogs' structures and flags.
#pragma once

#include "platform/core/wingdi.h"
#include "platform/core/winuser.h"

constexpr DWORD PD_ALLPAGES = 0x0000;
constexpr DWORD PD_SELECTION = 0x0001;
constexpr DWORD PD_PAGENUMS = 0x0002;
constexpr DWORD PD_NOSELECTION = 0x0004;
constexpr DWORD PD_NOPAGENUMS = 0x0008;
constexpr DWORD PD_COLLATE = 0x0010;
constexpr DWORD PD_PRINTTOFILE = 0x0020;
constexpr DWORD PD_PRINTSETUP = 0x0040;
constexpr DWORD PD_RETURNDC = 0x0100;
constexpr DWORD PD_RETURNDEFAULT = 0x0400;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;

using LPPRINTHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// The print dialog's record. hDevMode holds a DEVMODEA and hDevNames a
// DEVNAMES, both memory blocks from GlobalAlloc; hDC is the printer's context
// with PD_RETURNDC.
struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPPRINTHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
using LPPRINTDLGA = PRINTDLGA*;

// The printer's names: offsets in characters from the start of the block to
// the driver, device and port names that follow it.
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
constexpr WORD DN_DEFAULTPRN = 0x0001;

// The printer a print dialog offers first; printing to it goes through the
// CUPS default destination.
inline constexpr const char* kDefaultPrinterName = "Default Printer";
