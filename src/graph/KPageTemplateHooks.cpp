/*
 * Keeps the one set of application hooks and wraps some of them, so that calling an empty one
 * gives null or does nothing instead of throwing.
 */
#include "graph/KPageTemplateHooks.h"

PageDialogHooks& GetPageDialogHooks() {
  // Built on the first call and shared afterwards.
  static PageDialogHooks hooks;
  return hooks;
}

KNotebookDoc* PageTemplateNotebook() {
  auto& h = GetPageDialogHooks();
  return h.getPageTemplateDoc ? h.getPageTemplateDoc() : nullptr;
}

KNotebookDoc* LayoutNotebook() {
  auto& h = GetPageDialogHooks();
  return h.getLayoutDoc ? h.getLayoutDoc() : nullptr;
}

KNotebookDoc* GalleryNotebook() {
  auto& h = GetPageDialogHooks();
  return h.getGalleryDoc ? h.getGalleryDoc() : nullptr;
}

void ShowPageDialogHelp(DWORD topic) {
  auto& h = GetPageDialogHooks();
  if (h.showHelp) h.showHelp(topic);
}
