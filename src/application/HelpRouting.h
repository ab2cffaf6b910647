// Help routing and the programs the application starts.
//
// Every help request goes through RouteHelp. There is no help viewer here:
// the decisions stay (the settings "HtmlHelpEnable", "HtmlHelpFilePath" and
// "HtmlHelpFilePathOverride" of section "Application", the product's own
// "rqv.hlp" notice, other ".hlp" files to WinHelpA), and a help file
// "<dir>/<name>.chm" stands for the HTML folder "<dir>/help/<name>": a
// context id N opens "<N>.html" there (the folder's "index.html" when that
// topic is missing) in the user's browser through xdg-open. "HTML Help is
// enabled" means xdg-open can be found.
//
// Programs are started with posix_spawn and an argument vector, never
// through a shell.
#pragma once

#include <string>
#include <vector>

#include "platform/core/windef.h"

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
constexpr UINT HH_HELP_CONTEXT = 0x000F;

// 1 or what WinHelpA answers.
BOOL RouteHelp(HWND window, const char* helpFile, UINT command, ULONG_PTR data);
// Computed once per process at the first request (ResetHelpStateForTesting
// forgets it).
int IsHtmlHelpEnabled();
// True when the browser opener can be found.
bool IsBrowserRecentEnough();
void UpdateHtmlHelpFilePath();
void ResetHelpStateForTesting();
// The HTML help "viewer": opens the file's topic (HH_HELP_CONTEXT with a
// context id, HH_DISPLAY_TOPIC 0 for the default topic). False when the help
// folder or the topic does not exist or the browser cannot be started.
bool HtmlHelpA(HWND window, const char* file, UINT command, ULONG_PTR data);
// The HTML folder a ".chm" path stands for.
std::string HelpFolderOf(const std::string& chmPath);

// Starts a program (searched on PATH when it has no "/") with the arguments;
// with wait, waits for it and answers true only for exit status 0; without,
// true when it started.
bool LaunchProgram(const std::string& program, const std::vector<std::string>& arguments, bool wait);
// Opens a file or web address in the user's browser (xdg-open).
bool OpenInBrowser(const std::string& target);
// Tests see the programs instead of starting them: the hook answers for the
// launch (null puts the real launcher back).
using LaunchHook = bool (*)(const std::string& program, const std::vector<std::string>& arguments);
void SetLaunchHookForTesting(LaunchHook hook);
// Collects programs started without waiting that have ended.
void ReapLaunchedPrograms();
