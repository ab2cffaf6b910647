// The application's special notebooks as the page dialogs see them: the page
// template notebook, the arrange layout notebook and the gallery notebook,
// and the few services of the application around them (opening a notebook
// kept hidden, help). The graph library sits below the application, so the
// application installs these at start-up; until then every hook answers
// "none" and the dialogs behave as without those notebooks.
#pragma once

#include <functional>
#include <string>

#include "platform/core/windef.h"

class KNotebookDoc;
class KGalleryBar;

struct PageDialogHooks {
  // The page template notebook (null when none) and making another one the
  // application's (null: none).
  std::function<KNotebookDoc*()> getPageTemplateDoc;
  std::function<void(KNotebookDoc*)> setPageTemplateDoc;
  // Opens the page template notebook named in the settings.
  std::function<void()> openPageTemplateDoc;
  // The layout notebook of Arrange Graphs and opening it from the settings.
  std::function<KNotebookDoc*()> getLayoutDoc;
  std::function<void()> openLayoutDoc;
  // The gallery notebook and the gallery bar (null when none).
  std::function<KNotebookDoc*()> getGalleryDoc;
  std::function<KGalleryBar*()> getGalleryBar;
  std::function<void(KGalleryBar*)> setGalleryBar;
  // Whether a notebook of that file is open in the program.
  std::function<BOOL(const std::string&)> isNotebookOpen;
  // A new empty notebook document that closing only hides (resident), not
  // yet read from a file; null when it cannot be made.
  std::function<KNotebookDoc*()> newResidentNotebook;
  // Closes a notebook the dialogs opened (resident or not).
  std::function<void(KNotebookDoc*)> closeNotebook;
  // Opens help at a topic.
  std::function<void(DWORD)> showHelp;
  // Posts a message to the worksheet view of the active notebook (the
  // Graph Wizard's 1226).
  std::function<void(UINT, WPARAM, LPARAM)> postToActiveDataView;
};

// The hooks in use (never null; empty members answer "none").
PageDialogHooks& GetPageDialogHooks();

// The hooks' answers, safe when a hook is not installed.
KNotebookDoc* PageTemplateNotebook();
KNotebookDoc* LayoutNotebook();
KNotebookDoc* GalleryNotebook();
void ShowPageDialogHelp(DWORD topic);
