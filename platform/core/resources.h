// Resource modules and their string tables.
//
// A module (HINSTANCE/HMODULE) has a file name, a string table and tables of
// menus, dialogs, accelerators, bitmaps and icons, each found by number or
// by name (names without regard to case). The
// program's own module (GetModuleHandleA(nullptr)) stands for the executable;
// each subsystem adds the strings it owns to it at start-up (a function
// Register...Strings(HINSTANCE) in the subsystem). Tests create modules of
// their own to check what happens with other or missing strings.
//
// LoadStringA (winuser.h) copies a string, cut to the buffer, and returns the
// number of characters copied without the terminator; 0 when the module or
// the string does not exist.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/windef.h"

struct VStringEntry {
  UINT id;
  const char* text;
};

namespace platform {

// A new, empty module with the given file name.
HINSTANCE CreateResourceModule(const char* fileName);
// Frees a module made by CreateResourceModule (the program's own module stays).
void DestroyResourceModule(HINSTANCE module);
// Adds (or replaces) strings in a module's table.
void AddStrings(HINSTANCE module, const VStringEntry* entries, size_t count);
void AddStrings(HINSTANCE module, std::initializer_list<VStringEntry> entries);
// The stored text, or null when the module or string does not exist.
const char* FindString(HINSTANCE module, UINT id);
// Sets the file name GetModuleFileNameA reports for a module; tests use it to
// place the program elsewhere.
void SetModuleFileName(HINSTANCE module, const char* fileName);
bool IsResourceModule(HINSTANCE module);

// A menu: its items in order, each with its depth (0 the bar or top level, 1
// the items of a top-level popup, ...). A popup item has MF_POPUP in its
// flags and is followed by its items one level deeper.
struct MenuTemplate {
  struct Item {
    int depth = 0;
    UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, MF_HELP ...
    UINT id = 0;
    std::string text;
  };
  std::vector<Item> items;
};

// A dialog. Positions and sizes are in dialog units (a quarter of the
// average character width of the dialog's font across, an eighth of its
// height down), so that the dialog scales with its font.
struct DialogTemplate {
  struct Item {
    std::string className;  // "Button", "Edit", "Static", "ListBox", "ComboBox" or a registered class
    std::string text;
    int id = -1;
    DWORD style = 0;
    DWORD exStyle = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
  };
  std::string caption;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string fontName = "MS Shell Dlg";
  WORD pointSize = 8;
  std::vector<Item> items;
};

struct AcceleratorTemplate {
  struct Entry {
    BYTE virt;  // FVIRTKEY, FSHIFT, FCONTROL, FALT
    WORD key;
    WORD cmd;
  };
  std::vector<Entry> entries;
};

// A toolbar: the size of one image of its bitmap (the bitmap resource of the
// same name) and its buttons' command ids in order, 0 for a separator.
struct ToolBarTemplate {
  WORD imageWidth = 16;
  WORD imageHeight = 15;
  std::vector<UINT> ids;
};

// A resource's name: a number (a MAKEINTRESOURCE value) or a text.
void AddMenu(HINSTANCE module, const char* name, MenuTemplate menu);
void AddDialog(HINSTANCE module, const char* name, DialogTemplate dialog);
void AddAccelerators(HINSTANCE module, const char* name, AcceleratorTemplate table);
// Bitmaps are the bytes of a .bmp file without its 14-byte file header (a
// packed DIB); icons the bytes of a .ico file. A bitmap may also come drawn
// `scale` times larger (2: twice as many pixels each way), for displays of
// that scale; LoadBitmapA keeps such renditions with the bitmap.
void AddBitmap(HINSTANCE module, const char* name, std::vector<BYTE> packedDib, int scale = 1);
void AddIcon(HINSTANCE module, const char* name, std::vector<BYTE> iconFile);
void AddToolBar(HINSTANCE module, const char* name, ToolBarTemplate toolbar);
// Null when the module has no such resource.
const MenuTemplate* FindMenu(HINSTANCE module, const char* name);
const DialogTemplate* FindDialog(HINSTANCE module, const char* name);
// The window a dialog made from the template gets, in its parent's
// coordinates: the template's client area, in its own font's dialog units,
// with the frame its styles give around it.
RECT DialogWindowRect(const DialogTemplate& dialog);
const AcceleratorTemplate* FindAccelerators(HINSTANCE module, const char* name);
const std::vector<BYTE>* FindBitmap(HINSTANCE module, const char* name, int scale = 1);
const std::vector<BYTE>* FindIcon(HINSTANCE module, const char* name);
const ToolBarTemplate* FindToolBar(HINSTANCE module, const char* name);

}  // namespace platform
