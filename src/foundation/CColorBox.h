// The colour box: an owner-drawn drop-down list of colours, each item a
// colour sample and its name. The standard set is sixteen named colours
// between "(None)" and "(Custom)"; choosing "(Custom)" while it has no colour,
// or "Custom Color..." on the right-button menu, asks for a colour with the
// common colour dialog. Items can also show four colour bars or an image
// from a bitmap strip (magenta transparent). Item records belong to the box
// and stay unsorted.
#pragma once

#include <memory>
#include <vector>

#include "foundation/KOwnerDrawCombo.h"

constexpr COLORREF kColorNone = 0xFF000000;

class CColorBox : public KOwnerDrawCombo {
  DECLARE_MESSAGE_MAP()
 public:
  static constexpr DWORD kFourColorItem = 0x10000000;
  static constexpr DWORD kImageItem = 0x20000000;
  struct Item {
    DWORD flags = 0;
    DWORD value = 0;
    COLORREF colors[4] = {kColorNone, kColorNone, kColorNone, kColorNone};
    char name[24] = {};  // at most 23 characters
  };

  CColorBox() = default;
  ~CColorBox() override;

  BOOL AddStandardColors();
  int AddColor(COLORREF color, LPCSTR name);
  int AddColorById(COLORREF color, UINT stringId);
  int AddFourColorItem(const COLORREF colors[4], LPCSTR name, DWORD value);
  void SetItemColors(int index, const COLORREF colors[4]);
  // The image strip (replacing any before); height 0 takes the strip's.
  BOOL LoadItemBitmap(HINSTANCE instance, UINT bitmapId, int imageHeight);
  int AddImageItem(COLORREF color, LPCSTR name, DWORD value, int imageIndex);

  DWORD GetItemFlags(int index) const;
  void SetItemFlags(int index, DWORD flags);
  DWORD GetItemValue(int index) const;
  void SetItemValue(int index, DWORD value);
  BOOL IsFourColorItem(int index) const { return (GetItemFlags(index) & kFourColorItem) != 0; }
  BOOL IsImageItem(int index) const { return (GetItemFlags(index) & kImageItem) != 0; }

  // Colour n (0 to 3) of the selected item; kColorNone without selection.
  COLORREF GetSelectedColor(int n = 0) const;
  BOOL GetSelectedIndex(int& index) const;
  BOOL GetSelectedName(CString& name) const;
  BOOL FindColor(COLORREF color, int& index) const;
  BOOL FindName(LPCSTR name, int& index) const;
  void SetSelection(int index);
  // The named item of that colour, else "(Custom)" given the colour.
  void SelectColor(COLORREF color);
  BOOL SelectName(LPCSTR name);
  BOOL IsChanged() const { return m_bChanged; }
  BOOL SetChanged(BOOL changed);
  virtual void ResetContent();
  // The colour dialog; OK selects its colour and tells the parent
  // CBN_SELCHANGE. Returns whether OK was chosen.
  BOOL ChooseCustomColor();
  int GetCustomIndex() const { return m_nCustomIndex; }
  const Item* ItemAt(int index) const;

  virtual void BuildContextMenu(CMenu* menu);
  virtual BOOL OnContextCommand(UINT id, LPARAM lParam);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  void MeasureItem(LPMEASUREITEMSTRUCT item) override;
  void OnRButtonUp(UINT flags, CPoint pt);
  void OnDestroy();

  DWORD m_nHelpContext = 0;

 private:
  Item* MutableItem(int index);
  int Append(std::unique_ptr<Item> item);
  void NotifyParentSelChange();

  BOOL m_bInitialised = FALSE;
  BOOL m_bChanged = FALSE;
  BOOL m_bTaken = FALSE;  // the dropped list's item was taken (CBN_SELENDOK)
  int m_nSampleWidth = 0;
  HBITMAP m_hStrip = nullptr;
  int m_nStripWidth = 0;
  int m_nImageHeight = 0;
  int m_nCustomIndex = -1;
  std::vector<std::unique_ptr<Item>> m_items;
};
