// The document template of every kind of notebook window: all of them make
// the one notebook document class. A new untitled notebook never takes a
// title that a left-over auto-saved file holds.
#pragma once

#include "platform/afx/afxwin.h"

class KMultiNotebookDocTemplate : public CMultiDocTemplate {
 public:
  // The frame and view classes are named: a class of that name registered
  // for dynamic creation is used, else the plain MDI child frame and the
  // placeholder item view, so the item windows of later subsystems plug in
  // by registering their classes.
  KMultiNotebookDocTemplate(UINT resourceId, const char* frameClassName, const char* viewClassName,
                            CRuntimeClass* documentClass = nullptr);
  void SetDefaultTitle(CDocument* doc) override;
  // The application forgets a notebook that goes away.
  void RemoveDocument(CDocument* doc) override;
};

// The runtime class that makes the product's notebook document.
CRuntimeClass* NotebookDocumentClass();
// The view every template uses until its own view class exists.
class KPlaceholderItemView : public CView {
  DECLARE_DYNCREATE(KPlaceholderItemView)
};
