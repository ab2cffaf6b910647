/*
 * Connects the page view's property callbacks to the dialog engine and adapts the program's
 * recorder to the interface the dialogs write to. Each callback that takes a recorder wraps it in
 * a KPropRecorder on its own stack, passes the wrapper's address to the engine and drops it on
 * return, so the engine must not keep that pointer. A null recorder is allowed and turns the
 * writing methods into no-ops.
 */
#include "application/PropertyDialogHooks.h"

#include <string>

#include "graph/KRQVPageClientItemView.h"
#include "recorder/CRecorder.h"

bool KPropRecorder::IsRecording() { return m_pRecorder && m_pRecorder->IsRecordingActive(); }

void KPropRecorder::Statement(const std::string& statement) {
  // Forwards without asking IsRecording; only a missing recorder stops the statement here.
  if (m_pRecorder) m_pRecorder->RecordStatement(statement);
}

std::string KPropRecorder::DeclareObject(const std::string& name) {
  std::string used = name;
  // The recorder gets the local copy, and that copy is returned; without a recorder the caller
  // gets the requested name back.
  if (m_pRecorder) m_pRecorder->DeclareObject(used);
  return used;
}

std::string KPropRecorder::DeclareArray(const std::string& name, LONG upper) {
  std::string used = name;
  // The recorder is passed one more than the upper bound, so an upper of 4 goes as 5.
  if (m_pRecorder) m_pRecorder->DeclareArray(used, upper + 1, 0);
  return used;
}

void InstallPropertyDialogHooks(KPageViewHooks& h) {
  h.graphProperties = [](CView* view, HWND pageWindow, int tab, CRecorder* recorder) {
    KPropRecorder r(recorder);
    return PropGraphProperties(view, pageWindow, tab, 0, &r);
  };
  h.hasGraphPropertyPage = [](CView* view, HWND pageWindow, int tab) {
    // A query for a page writes nothing, so it takes no recorder, unlike the object query below.
    return PropHasGraphPropertyPage(view, pageWindow, tab, 0);
  };
  h.objectProperties = [](PAGEHANDLE page, CView* view, HWND pageWindow, int tab, CRecorder* recorder) {
    KPropRecorder r(recorder);
    PropObjectProperties(page, view, pageWindow, tab, &r);
  };
  h.hasObjectPropertyPage = [](PAGEHANDLE page, int tab, CRecorder* recorder) {
    KPropRecorder r(recorder);
    return PropHasObjectPropertyPage(page, tab, &r);
  };
  h.textProperties = [](CView* view, HWND pageWindow, int mode, const LONG block[3], CRecorder* recorder) {
    KPropRecorder r(recorder);
    PropTextProperties(view, pageWindow, mode, block, &r);
  };
  h.textOptions = [](HWND pageWindow, CRecorder* recorder) {
    KPropRecorder r(recorder);
    PropTextOptions(pageWindow, &r);
  };
  h.editText = [](HWND pageWindow, PAGEHANDLE text, int mode, CRecorder* recorder) {
    KPropRecorder r(recorder);
    PropEditText(pageWindow, text, mode, &r);
  };
  h.alignObjects = [](CView* view, HWND pageWindow, int mode, CRecorder* recorder) {
    KPropRecorder r(recorder);
    PropAlignObjects(view, pageWindow, mode, &r);
  };
  h.functionProperties = [](CView* view, HWND pageWindow, int mode, CRecorder* recorder) {
    KPropRecorder r(recorder);
    PropFunctionProperties(view, pageWindow, mode, &r);
  };
}
