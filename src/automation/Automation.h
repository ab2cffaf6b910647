// The program's automation objects: how a caller (the Basic engine, a
// client outside the program, a test) reaches the Application object and,
// from it, notebooks, items and data tables by IDispatch.
//
// Every object only points into the program. An object whose notebook
// closed or whose entry was deleted stays alive for its holders: item
// objects then fail with kDeletedItemText, collections and data tables
// answer empty values. Failures reach the caller as DISP_E_EXCEPTION with
// code 0xFFFF (unless a member names another) and an English text.
#pragma once

#include "platform/oleaut/dispatch.h"

class KNotebookDoc;

// The one Application object. With create, made when none exists; the
// caller receives a reference (release it). Without create, the existing
// object with no reference added, or null.
IDispatch* GetApplicationDispatch(bool create);

// The Notebook object of an open notebook, with a reference for the caller;
// null when the document is not an open notebook of the application.
IDispatch* GetNotebookDispatch(KNotebookDoc* doc);

// Disconnects the Notebook objects of a notebook that goes away (called
// when automation closes a notebook itself; a notebook closed elsewhere is
// noticed at the next call on its objects).
void AutomationDocumentGone(const void* document);

// Disconnects every Notebook object and drops the references the program
// keeps on them (at exit and at the end of tests).
void AutomationShutdown();

// Gives every macro run the Application object: as "Application" and as the
// object whose members a macro names unqualified (ActiveDocument, Notebooks).
void InstallMacroGlobalObjects();

extern const char* const kDeletedItemText;
