// The application's side of the main frame: it fills what the frame, the
// dynamic menus, the Toolbars dialog and the tip of the day ask of the
// application, keeps one registered menu manager per menu (the application
// menu 226 and the main frame's menu 128) and a working copy for the menu on
// the main window, and runs the macro chosen from a menu.
#pragma once

#include "platform/afx/afxwin.h"

class KNotebookApp;
class KDynamicMenuManager;

// Fills the hooks for the application (start-up, after the application menu
// is loaded) and registers the application menu's manager.
void InstallFrameHooks(KNotebookApp* app);
// Empties the hooks and frees the menu managers when they are the
// application's (exit); harmless twice.
void RemoveFrameHooks(KNotebookApp* app);

// Registers a manager for a menu (it renames or drops the menu's
// placeholder popups once, as it is made).
void AddMenuManager(UINT menuId, HMENU menu);
// The first registered manager of the menu, or null.
KDynamicMenuManager* RegisteredMenuManager(HMENU menu);
// The working copy for the menu on the main window (null before the first
// refresh).
KDynamicMenuManager* CurrentMenuManager();
// Rebuilds the menu's macro popups from a fresh working copy (no menu: the
// main window's current menu). Nothing while a menu macro runs.
void UpdateDynamicMenus(HMENU menu = nullptr);
