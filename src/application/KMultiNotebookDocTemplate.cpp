/*
 * Supplies the notebook templates with their classes: frame and view are looked up by name, with a
 * default for a null or unregistered name, and the document class is built by hand. New titles are
 * drawn until no auto-saved file holds one. A removed document is reported to the application.
 */
#include "application/KMultiNotebookDocTemplate.h"

#include <string>

#include "application/KNotebookApp.h"
#include "foundation/Settings.h"
#include "notebook/KRQVNotebookDoc.h"

IMPLEMENT_DYNCREATE(KPlaceholderItemView, CView)

namespace {

CObject* CreateNotebookDocument() { return new KRQVNotebookDoc; }

CRuntimeClass* ClassOrDefault(const char* name, CRuntimeClass* fallback) {
  CRuntimeClass* c = name ? CRuntimeClass::FromName(name) : nullptr;
  return c ? c : fallback;
}

}  // namespace

CRuntimeClass* NotebookDocumentClass() {
  static CRuntimeClass documentClass = {"KRQVNotebookDoc", static_cast<int>(sizeof(KRQVNotebookDoc)), 0xFFFF,
                                        &CreateNotebookDocument, RUNTIME_CLASS(COleServerDoc)};
  return &documentClass;
}

KMultiNotebookDocTemplate::KMultiNotebookDocTemplate(UINT resourceId, const char* frameClassName,
                                                     const char* viewClassName, CRuntimeClass* documentClass)
    : CMultiDocTemplate(resourceId, documentClass ? documentClass : NotebookDocumentClass(),
                        ClassOrDefault(frameClassName, RUNTIME_CLASS(CMDIChildWnd)),
                        ClassOrDefault(viewClassName, RUNTIME_CLASS(KPlaceholderItemView))) {}

void KMultiNotebookDocTemplate::SetDefaultTitle(CDocument* doc) {
  CMultiDocTemplate::SetDefaultTitle(doc);
  // A title a left-over auto-saved file holds is taken: the next number.
  for (int guard = 0; guard < 10000; ++guard) {
    // An empty value means the title is free; otherwise the base class draws its next number.
    char value[1024] = "";
    GetIniString("AutoSavedFiles", doc->GetTitle(), "", value, sizeof value);
    if (value[0] == 0) break;
    CMultiDocTemplate::SetDefaultTitle(doc);
  }
}

void KMultiNotebookDocTemplate::RemoveDocument(CDocument* doc) {
  // The base goes first: the document must be off the template's list when ForgetDocument looks
  // for another active notebook.
  CMultiDocTemplate::RemoveDocument(doc);
  if (KNotebookApp* app = GetNotebookApp()) app->ForgetDocument(doc);
}
