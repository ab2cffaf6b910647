/*
 * Lets a script read, replace, run and close one macro entry of a notebook. The constructor fills
 * a dispatch table whose handlers unpack the arguments and call the methods below. Reading and
 * writing the text look the item up anew on each call, so no item pointer is kept between calls.
 * Run works on the entry itself and holds the active recorder paused meanwhile.
 */
#include "macro/KAutoMacroItem.h"

#include "macro/KMacroDocItem.h"
#include "macro/KMacroDocItemView.h"
#include "macro/MacroRun.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "recorder/CRecorder.h"

namespace {

constexpr const char* kNested = "A Vennora macro cannot be run from another Vennora macro.";
constexpr const char* kCannotCloseItself =
    "The currently running macro cannot close itself.  It will skip this operation and go to the next command.";

// Null when either pointer is null, so callers need to test only the result.
KMacroDocItem* ItemOf(KNotebookDoc* notebook, KNBDirectoryEntry* entry) {
  return notebook && entry ? OpenMacroItem(notebook, entry->m_strName) : nullptr;
}

}  // namespace

KAutoMacroItem::KAutoMacroItem(KNotebookDoc* notebook, KNBDirectoryEntry* entry, Runner runner)
    : notebook_(notebook), entry_(entry), runner_(std::move(runner)) {
  using platform::DispatchCall;
  using platform::MemberKind;
  Members({
      {"Close", 504, MemberKind::Method, {"save"}, 0,
       [this](DispatchCall& call, VARIANT*) { Close(call.Long(0, 0) != 0); }},
      {"Text", 1001, MemberKind::Property, {}, 0,
       [this](DispatchCall& call, VARIANT* result) {
         // One handler serves both directions: a value in the call means a write, none a read.
         if (call.value) {
           VARIANT text;
           VariantInit(&text);
           // Converts rather than demands a string, so a number such as 12 is stored as "12"; a
           // value with no string form raises a type mismatch.
           if (FAILED(VariantChangeType(&text, call.value, 0, VT_BSTR))) {
             platform::DispatchError error;
             error.hr = DISP_E_TYPEMISMATCH;
             throw error;
           }
           PutText(platform::BstrToUtf8(text.bstrVal));
           VariantClear(&text);
         }
         else
           *result = platform::MakeText(GetText());
       }},
      {"Run", 1501, MemberKind::Method, {}, 0, [this](DispatchCall&, VARIANT*) { Run(); }},
  });
}

std::string KAutoMacroItem::GetText() {
  KMacroDocItem* item = ItemOf(notebook_, entry_);
  return item ? item->GetText() : std::string();
}

void KAutoMacroItem::PutText(const std::string& text) {
  KMacroDocItem* item = ItemOf(notebook_, entry_);
  // A running macro keeps its text: the write is dropped without an error.
  if (!item || item->m_bRunning) return;
  item->SetText(text);
  // A macro shown in its window takes the text there too: the window gives
  // its text back to the item when it closes.
  if (auto* view = dynamic_cast<KMacroDocItemView*>(item->GetView()))
    if (view->Control().GetSafeHwnd()) view->Control().PutText(text);
  item->m_bTextNewer = TRUE;
  item->SetModified(TRUE);
  item->UpdateDirectoryModified();  // the entry too, so the item's Saved answers False
  if (notebook_) notebook_->SetModifiedFlag(TRUE);
}

void KAutoMacroItem::Run() {
  // Tested before the recorder is touched, so a refused run leaves its pause state as it was.
  if (GetRunningMacro()) {
    platform::DispatchError error;
    error.description = kNested;
    throw error;
  }
  // The macro's own actions are not recorded.
  CRecorder* recorder = GetActiveRecorder();
  // Keeps the earlier state, so a recording that was already paused stays paused after the run.
  const BYTE paused = recorder ? recorder->m_bPaused : 0;
  if (recorder && recorder->m_bRecording) recorder->m_bPaused = 1;
  if (notebook_ && entry_) {
    if (runner_)
      runner_(entry_, notebook_);
    else
      RunMacroEntry(entry_, notebook_);
  }
  if (recorder) recorder->m_bPaused = paused;
}

void KAutoMacroItem::Close(BOOL save) {
  KItem* open = notebook_ && entry_ ? notebook_->FindItem(entry_->m_strName) : nullptr;
  auto* item = dynamic_cast<KMacroDocItem*>(open);
  if (!item) return;
  // Refusing with a message instead of an error lets the calling macro go on to its next
  // statement.
  if (item->m_bRunning) {
    AfxMessageBox(kCannotCloseItself, MB_OK);
    return;
  }
  item->Close(save);
}
