// A column-wizard guru that answers every question with nothing: tests
// derive from it and give only the answers they look at.
#pragma once

#include "worksheet/KColWizGuru.h"

// Numbers come back as 0 and the combo questions as FALSE; only CanFinish and CanCancel say TRUE.
// The class keeps no state, so a derived guru adds its own.
class NullGuru : public KColWizGuru {
 public:
  int GetKind() override { return 0; }
  BOOL IsSecondComboEnabled(LONG) override { return FALSE; }
  BOOL IsThirdComboEnabled(LONG) override { return FALSE; }
  // The string keeps whatever the caller had in it; it is not emptied.
  void GetTitle(CString&) override {}
  int NextPage() override { return 0; }
  int PreviousPage() override { return 0; }
  int GetPageLayout(int) override { return 0; }
  void GetPrompts(CString&, CString&, CString&, int) override {}
  void GetRoleName(CString&, int) override {}
  BOOL CanFinish() override { return TRUE; }
  BOOL CanCancel() override { return TRUE; }
  int GetMinColumns() override { return 0; }
  int GetMaxColumns() override { return 0; }
  void FillColumnCombo(CComboBox*) override {}
  void FillSecondCombo(CComboBox*) override {}
  void FillThirdCombo(CComboBox*) override {}
  void FillColumnList(KExtendedListBox*) override {}
  void FillFirstEdit(CEdit*) override {}
  void FillSecondEdit(CEdit*) override {}
  // The read methods ignore the controls, so a choice made there is lost unless a test overrides
  // them.
  void ReadColumnCombo(CComboBox*) override {}
  void ReadSecondCombo(CComboBox*) override {}
  void ReadThirdCombo(CComboBox*) override {}
  void ReadColumnList(KExtendedListBox*) override {}
  void ReadFirstEdit(CEdit*) override {}
  void ReadSecondEdit(CEdit*) override {}
  // The handle is not written, so a caller has to initialize it before the call.
  void GetPageBitmap(HBITMAP*, LONG) override {}
  void GetInstruction(CString&, LONG) override {}
  void GetPageTitle(CString&, LONG) override {}
};
