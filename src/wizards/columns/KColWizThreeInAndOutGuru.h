// KColWizThreeInAndOutGuru: the column-picking guru of operations that read
// three source columns and write three destination columns of the same
// worksheet. One page, the column page 4, on which six roles are filled in
// order: "Source X: ", "Source Y: ", "Source Z: ", "Destination X: ",
// "Destination Y: ", "Destination Z: ". Every role is a whole column; the
// same column may fill several roles. The mesh interpolation, ternary
// normalisation and (with two roles) t-test gurus build on it.
#pragma once

#include <string>
#include <vector>

#include "worksheet/KColWizGuru.h"

class KColWizThreeInAndOutGuru : public KColWizGuru {
 public:
  KColWizThreeInAndOutGuru();
  ~KColWizThreeInAndOutGuru() override = default;

  BOOL IsSecondComboEnabled(LONG) override { return FALSE; }
  BOOL IsThirdComboEnabled(LONG) override { return FALSE; }
  int NextPage() override { return 0; }
  int PreviousPage() override { return 0; }
  int GetPageLayout(int) override { return kLayoutColumns; }
  void MovePage(int) override {}
  void GetPrompts(CString& prompt1, CString& prompt2, CString& prompt3, int row) override;
  void GetRoleName(CString& name, int position) override;
  BOOL CanFinish() override;
  BOOL CanCancel() override { return TRUE; }
  int GetMinColumns() override { return 6; }
  int GetMaxColumns() override { return 6; }
  void FillColumnCombo(CComboBox* combo) override;
  void FillSecondCombo(CComboBox*) override {}
  void FillThirdCombo(CComboBox*) override {}
  void FillColumnList(KExtendedListBox* list) override;
  void FillFirstEdit(CEdit*) override {}
  void FillSecondEdit(CEdit*) override {}
  void ReadColumnCombo(CComboBox*) override {}
  void ReadSecondCombo(CComboBox*) override {}
  void ReadThirdCombo(CComboBox*) override {}
  void ReadColumnList(KExtendedListBox* list) override;
  void ReadFirstEdit(CEdit*) override {}
  void ReadSecondEdit(CEdit*) override {}
  // Page 4: bitmap 300 in the button colours; other pages keep the picture.
  void GetPageBitmap(HBITMAP* bitmap, LONG item) override;
  void GetPageTitle(CString& text, LONG) override { text.Empty(); }

  // The picked column codes in role order, 0 for a role not filled.
  LONG GetPicked(int index) const {
    return index >= 0 && index < static_cast<int>(m_picked.size()) ? m_picked[static_cast<size_t>(index)] : 0;
  }
  LONG GetSourceX() const { return GetPicked(0); }
  LONG GetSourceY() const { return GetPicked(1); }
  LONG GetSourceZ() const { return GetPicked(2); }
  LONG GetDestinationX() const { return GetPicked(3); }
  LONG GetDestinationY() const { return GetPicked(4); }
  LONG GetDestinationZ() const { return GetPicked(5); }
  int GetPickedCount() const { return static_cast<int>(m_picked.size()); }
  // Fills the roles directly (what the list's rows would give): code and
  // row text of each role in order.
  void SetPicked(const std::vector<LONG>& codes, const std::vector<std::string>& texts);

 protected:
  std::vector<LONG> m_picked;         // column codes of the filled roles, in role order
  std::vector<std::string> m_texts;   // the role list row of each (role name and column title)
};
