// Message boxes by string id with a prompt level, and the current help topic.
//
// A box carries a level word: its low byte is the box's level, the next byte
// the answer given when the box is not shown. A box whose level is below the
// process-wide prompt level is not shown (no sound either) and answers at
// once; the user's Options set the prompt level to silence confirmations.
#pragma once

#include "platform/core/winuser.h"

// Level words in use.
constexpr UINT kPromptAlways = 255;      // always shown; 0 when suppressed (never)
constexpr UINT kPromptYes200 = 0x6C8;    // level 200, Yes when suppressed
constexpr UINT kPromptYes100 = 0x664;    // level 100, Yes
constexpr UINT kPromptNo100 = 0x764;     // level 100, No
constexpr UINT kPromptOk100 = 0x164;     // level 100, OK
constexpr UINT kPromptOk64 = 0x140;      // level 64, OK

// Help topics with a meaning of their own.
constexpr LONG kHelpTopicKeep = -3;  // leave the current topic as it is
constexpr LONG kHelpTopicNone1 = -1;
constexpr LONG kHelpTopicNone2 = -2;

// Shows a message box. Caption: 1 to 65,535 is a string id, otherwise a text
// (null: the default caption). Text: below 65,536 a string id, otherwise a
// text. The text is a wsprintf format filled with the arguments; never pass
// outside text (names, cell contents) as the text itself: give "%s" and the
// text as an argument. Returns the button chosen (its low 16 bits), the
// answer byte of the level word when the box is suppressed, or 0 when no
// memory could be had.
int ShowMessageBox(HWND owner, LPCSTR caption, UINT levelWord, UINT style, LONG helpTopic, LPCSTR text, ...);

// Stores the low byte as the prompt level and returns the previous level; an
// argument whose low 16 bits are all ones only returns the current level.
UINT SetPromptLevel(UINT level);
// The module whose string table serves string ids; returns the previous one.
HINSTANCE SetDefaultResources(HINSTANCE module);
// A module that serves the next box only (cleared by it even when the box is
// suppressed).
HINSTANCE SetMessageBoxResources(HINSTANCE module);

// The current help topic lives in a property of the desktop window, named
// after the process ("%08x.t"), so every window of the process sees it.
LONG SetHelpTopic(LONG topic);
LONG GetHelpTopic();
