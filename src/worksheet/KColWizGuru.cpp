/*
 * Holds the guru's default paging and the one hook table through which worksheet views reach the
 * wizards. Registration writes into fixed arrays indexed by command or kind, so an index out of
 * range is dropped silently; registering the same index again replaces the earlier entry.
 */
#include "worksheet/KColWizGuru.h"

void KColWizGuru::MovePage(int step) {
  int page = 0;
  if (step > 0)
    page = NextPage();
  else if (step < 0)
    page = PreviousPage();
  if (page) SetPage(page);
}

void KColWizGuru::FillPageDisplay(CString& title, CString& instruction, HBITMAP* picture, LONG item, LONG) {
  GetPageTitle(title, item);
  GetInstruction(instruction, item);
  GetPageBitmap(picture, item);
}

KColumnWizardHooks& ColumnWizardHooks() {
  static KColumnWizardHooks hooks;
  return hooks;
}

void RegisterGuruCommand(KGuruCommand command, KGuruFactory guru, KWizardFactory wizard) {
  if (command < 0 || command >= kGuruCommandCount) return;
  ColumnWizardHooks().gurus[command] = guru;
  ColumnWizardHooks().wizards[command] = wizard;
}

void RegisterGuruFinisher(int kind, KGuruFinisher finisher) {
  if (kind < 0 || kind >= kGuruKindCount) return;
  ColumnWizardHooks().finishers[kind] = finisher;
}
