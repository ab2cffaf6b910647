// Image lists, the class-library wrappers and a picture of a dialog holding
// every control.
#include <gtest/gtest.h>

#include <string>

#include "platform/afx/afxcmn.h"
#include "tests/controls/harness.h"

namespace {

// A bitmap of n images of 16 by 16 across: each a coloured square on white
// with a black dot in its corner.
HBITMAP Strip(int n) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's DC, not from dc: a new memory DC holds a one-pixel monochrome bitmap,
  // and a bitmap compatible with that would lose the colours.
  HBITMAP bm = CreateCompatibleBitmap(screen, 16 * n, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all{0, 0, 16 * n, 16};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const COLORREF colors[] = {RGB(200, 40, 40), RGB(40, 140, 60), RGB(40, 80, 200), RGB(220, 160, 0)};
  for (int i = 0; i < n; ++i) {
    // FillRect leaves out the right and bottom edges, so the square covers pixels 3 to 12 of its
    // image and a white border of three pixels stays around it. For i = 1 it runs from x = 19 to
    // 28.
    RECT sq{16 * i + 3, 3, 16 * i + 13, 13};
    // The colours repeat after four images.
    HBRUSH b = CreateSolidBrush(colors[i % 4]);
    FillRect(dc, &sq, b);
    DeleteObject(b);
    // The dot is the top left pixel of the square, not of the image: for i = 2 it is at (35, 3).
    SetPixel(dc, 16 * i + 3, 3, RGB(0, 0, 0));
  }
  // The bitmap leaves the DC before the DC goes, so the caller gets it free to select elsewhere.
  // The caller owns it and must delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bm;
}

TEST(ImageLists, MaskedImagesKeepTheBackground) {
  HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 4, 4);
  ASSERT_TRUE(list);
  HBITMAP bm = Strip(3);
  // The result is the index of the first image added. The strip is 48 pixels wide, so one call
  // adds three images, and every white pixel becomes clear.
  EXPECT_EQ(ImageList_AddMasked(list, bm, RGB(255, 255, 255)), 0);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  COLORREF c = 0;
  bool clear = false;
  ASSERT_TRUE(platform::ImageListPixel(list, 1, 0, 0, &c, &clear));
  EXPECT_TRUE(clear);
  // (8, 8) lies inside the square, so it is opaque and has the second colour of Strip; (0, 0)
  // above lies in the white border.
  ASSERT_TRUE(platform::ImageListPixel(list, 1, 8, 8, &c, &clear));
  EXPECT_FALSE(clear);
  EXPECT_EQ(c, RGB(40, 140, 60));
  // Drawn on grey, the white corners stay grey.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP canvas = CreateCompatibleBitmap(screen, 40, 20);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, canvas);
  RECT all{0, 0, 40, 20};
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  EXPECT_TRUE(ImageList_Draw(list, 2, dc, 10, 2, ILD_TRANSPARENT));
  // Image 2 is drawn at (10, 2), so canvas (11, 3) is its pixel (1, 1) in the clear border, (18,
  // 10) is (8, 8) in the square and (13, 5) is (3, 3), the dot.
  EXPECT_EQ(GetPixel(dc, 11, 3), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, 18, 10), RGB(40, 80, 200));
  EXPECT_EQ(GetPixel(dc, 13, 5), RGB(0, 0, 0));
  // Bad indexes and handles change nothing.
  EXPECT_FALSE(ImageList_Draw(list, 3, dc, 0, 0, ILD_NORMAL));
  // Valid indexes are 0 to 2 here, so both 3, one past the end, and -1 must fail.
  EXPECT_FALSE(ImageList_Draw(list, -1, dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Replace(list, 5, bm, nullptr));
  EXPECT_FALSE(ImageList_Remove(list, 3));
  EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
  EXPECT_EQ(ImageList_GetImageCount(list), 3);
  // Replace with an unmasked image, remove one, then all.
  EXPECT_TRUE(ImageList_Replace(list, 0, bm, nullptr));
  // This corner was clear while the image came from AddMasked. Replaced without a mask, the same
  // white pixel counts as opaque.
  ASSERT_TRUE(platform::ImageListPixel(list, 0, 0, 0, &c, &clear));
  EXPECT_FALSE(clear);
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 2);
  EXPECT_TRUE(ImageList_RemoveAll(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  // The canvas must be out of the DC before it is deleted, since GDI does not delete a selected
  // bitmap.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  DeleteObject(bm);
  EXPECT_TRUE(ImageList_Destroy(list));
  // The handle is stale now: a second destroy must report failure and a count must give 0.
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_Create(0, 16, ILC_MASK, 1, 1), nullptr);
}

// Every control in a small dialog, made through the class library.
struct AllControls {
  CWnd dialog;
  CStatic label;
  CButton ok, check, radio1, radio2, group;
  CEdit edit, spinEdit;
  CSpinButtonCtrl spin;
  CListBox list;
  CCheckListBox checks;
  CComboBox combo;
  CComboBoxEx comboEx;
  CTreeCtrl tree;
  CListCtrl report;
  CTabCtrl tab;
  CSliderCtrl slider;
  CProgressCtrl progress;
  CScrollBar scroll;
  // The combo, tree and report borrow this list. As the last member it is destroyed first, so the
  // tests destroy the dialog's window before the struct goes out of scope.
  CImageList images;

  AllControls() {
    AfxWinInit();
    // A window class takes a system colour as its index plus one in place of a brush handle; the
    // one keeps index 0 from looking like no brush.
    dialog.CreateEx(0, AfxRegisterWndClass(0, nullptr, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1))),
                    "All controls", WS_POPUP | WS_VISIBLE, 0, 0, 520, 360, nullptr, nullptr);
    HBITMAP bm = Strip(4);
    CBitmap strip;
    // The wrapper takes over the handle until Detach at the end of the constructor. Without that,
    // its destructor would delete a bitmap that DeleteObject has already freed.
    strip.Attach(bm);
    images.Create(16, 16, ILC_MASK | ILC_COLOR24, 4, 0);
    images.Add(&strip, RGB(255, 255, 255));

    label.Create("Name:", WS_VISIBLE, CRect(20, 44, 70, 62), &dialog, 101);
    edit.Create(WS_VISIBLE | WS_BORDER, CRect(72, 40, 190, 62), &dialog, 102);
    edit.SetWindowText("Data 1");
    spinEdit.Create(WS_VISIBLE | WS_BORDER, CRect(200, 40, 260, 62), &dialog, 103);
    spin.Create(WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, CRect(0, 0, 16, 22), &dialog, 104);
    // The buddy is set before the position, so that UDS_SETBUDDYINT has an edit to write the 12
    // into. UDS_ALIGNRIGHT also places the spin at that edit's right edge, whatever its own
    // rectangle says.
    spin.SetBuddy(&spinEdit);
    spin.SetRange32(0, 100);
    spin.SetPos32(12);
    ok.Create("OK", WS_VISIBLE | BS_DEFPUSHBUTTON, CRect(420, 40, 500, 64), &dialog, IDOK);
    group.Create("Options", WS_VISIBLE | BS_GROUPBOX, CRect(20, 70, 200, 150), &dialog, 105);
    check.Create("Show grid", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(30, 88, 190, 106), &dialog, 106);
    check.SetCheck(BST_CHECKED);
    // WS_GROUP starts the group; radio2 lacks it and so belongs to the same one.
    radio1.Create("Linear", WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP, CRect(30, 108, 190, 126), &dialog, 107);
    radio2.Create("Log", WS_VISIBLE | BS_AUTORADIOBUTTON, CRect(30, 126, 190, 144), &dialog, 108);
    radio2.SetCheck(BST_CHECKED);
    // The height of a drop-down combo includes its open list, so this rectangle may overlap the
    // list box below while only the closed field shows.
    combo.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(210, 72, 330, 180), &dialog, 109);
    combo.AddString("Scatter");
    combo.AddString("Line");
    combo.SetCurSel(1);
    comboEx.Create(WS_VISIBLE | CBS_DROPDOWNLIST, CRect(340, 72, 500, 180), &dialog, 110);
    comboEx.SetImageList(&images);
    for (int i = 0; i < 3; ++i) {
      COMBOBOXEXITEMA it{};
      // Both image fields need their mask bits: one is for the plain item, the other for the
      // selected one.
      it.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
      it.iItem = i;
      const char* names[] = {"Red", "Green", "Blue"};
      it.pszText = const_cast<char*>(names[i]);
      it.iImage = it.iSelectedImage = i;
      comboEx.InsertItem(&it);
    }
    comboEx.SetCurSel(2);
    list.Create(WS_VISIBLE | WS_BORDER | LBS_NOTIFY, CRect(210, 100, 330, 160), &dialog, 111);
    for (const char* t : {"Column 1", "Column 2", "Column 3"}) list.AddString(t);
    list.SetCurSel(1);
    checks.Create(WS_VISIBLE | WS_BORDER, CRect(340, 100, 500, 160), &dialog, 112);
    for (const char* t : {"X axis", "Y axis", "Legend"}) checks.AddString(t);
    checks.SetCheck(0, BST_CHECKED);
    checks.SetCheck(2, BST_CHECKED);
    tree.Create(WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, CRect(20, 160, 200, 290),
                &dialog, 113);
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM book = tree.InsertItem("Notebook", 3, 3);
    HTREEITEM sec = tree.InsertItem("Section 1", 2, 2, book);
    tree.InsertItem("Data 1", 0, 0, sec);
    HTREEITEM page = tree.InsertItem("Graph Page 1", 1, 1, sec);
    tree.InsertItem("Section 2", 2, 2, book);
    // Expanded only after the children are in, because expanding an item without children does
    // nothing.
    tree.Expand(book, TVE_EXPAND);
    tree.Expand(sec, TVE_EXPAND);
    tree.SelectItem(page);
    report.Create(WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(210, 170, 500, 290), &dialog, 114);
    report.SetImageList(&images, LVSIL_SMALL);
    report.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    report.InsertColumn(1, "Value", LVCFMT_RIGHT, 80);
    report.InsertItem(0, "Slope", 0);
    report.SetItemText(0, 1, "2.5");
    report.InsertItem(1, "Intercept", 1);
    report.SetItemText(1, 1, "-0.75");
    // The second value is the mask: only the selected bit changes, and the focus stays as it was.
    report.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    slider.Create(WS_VISIBLE | TBS_AUTOTICKS, CRect(20, 298, 200, 330), &dialog, 115);
    slider.SetRange(0, 10);
    slider.SetPos(4);
    progress.Create(WS_VISIBLE, CRect(210, 302, 420, 318), &dialog, 116);
    // No range is set, so 60 counts against the default of 0 to 100, which the picture test reads
    // back.
    progress.SetPos(60);
    scroll.Create(WS_VISIBLE | SBS_HORZ, CRect(210, 324, 420, 340), &dialog, 117);
    scroll.SetScrollRange(0, 100);
    scroll.SetScrollPos(30);
    // Made last, the tab lies under the controls on it.
    tab.Create(WS_VISIBLE, CRect(8, 8, 512, 352), &dialog, 100);
    tab.InsertItem(0, "Controls");
    tab.InsertItem(1, "More");
    strip.Detach();
    DeleteObject(bm);
  }
};

TEST(ControlWrappers, EveryControlInADialogPicture) {
  AllControls all;
  // A few reads through the wrappers.
  EXPECT_EQ(all.spin.GetPos32(), 12);
  EXPECT_EQ(all.checks.GetCheck(2), BST_CHECKED);
  // Only indexes 0 to 2 exist, so 7 gives the error value rather than an unchecked state.
  EXPECT_EQ(all.checks.GetCheck(7), LB_ERR);
  EXPECT_EQ(all.tree.GetItemText(all.tree.GetSelectedItem()), CString("Graph Page 1"));
  EXPECT_EQ(all.report.GetItemText(1, 1), CString("-0.75"));
  POSITION pos = all.report.GetFirstSelectedItemPosition();
  // The call returns the row at pos and moves pos on; with one row selected, pos is then null.
  EXPECT_EQ(all.report.GetNextSelectedItem(pos), 1);
  EXPECT_EQ(pos, nullptr);
  // The wrapper must hand back the very object it was given, not a temporary around the same
  // handle.
  EXPECT_EQ(all.tree.GetImageList(TVSIL_NORMAL), &all.images);
  EXPECT_TRUE(all.report.GetHeaderCtrl());
  EXPECT_EQ(all.report.GetHeaderCtrl()->GetItemCount(), 2);
  EXPECT_EQ(all.comboEx.GetComboBoxCtrl()->GetCurSel(), 2);
  int lo = 0, hi = 0;
  all.progress.GetRange(lo, hi);
  EXPECT_EQ(hi, 100);
  // Taken before the label edit below, which would put an edit box into the picture.
  controls_test::CheckPicture(all.dialog.m_hWnd, "all_controls");
  // Editing a label through the wrapper's edit object.
  CEdit* edit = all.tree.EditLabel(all.tree.GetSelectedItem());
  ASSERT_TRUE(edit);
  edit->SetWindowText("Page");
  // FALSE means the edit is not cancelled but ends as a save.
  all.tree.EndEditLabelNow(FALSE);
  EXPECT_EQ(all.tree.GetEditControl(), nullptr);
  all.dialog.DestroyWindow();
}

TEST(ControlWrappers, ToolTipsOnChildWindows) {
  AllControls all;
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&all.dialog));
  EXPECT_TRUE(tips.AddTool(&all.ok, "Close and keep the changes"));
  CRect area(0, 0, 50, 50);
  // This tool is a rectangle within the dialog, told apart by its id 9; the tool above covers the
  // whole button.
  EXPECT_TRUE(tips.AddTool(&all.dialog, "Corner", &area, 9));
  EXPECT_EQ(tips.GetToolCount(), 2);
  CString text;
  tips.GetText(text, &all.ok);
  EXPECT_EQ(text, CString("Close and keep the changes"));
  tips.UpdateTipText("Close", &all.ok);
  tips.GetText(text, &all.ok);
  EXPECT_EQ(text, CString("Close"));
  // Set before the mouse moves, so the wait that the move starts is 20 ms, well within the 120
  // pumped below.
  tips.SetDelayTime(TTDT_INITIAL, 20);
  // The move goes straight to the button with no RelayEvent, so the tip has to notice the button's
  // messages by itself.
  all.ok.SendMessage(WM_MOUSEMOVE, 0, controls_test::At(3, 3));
  controls_test::Pump(120);
  EXPECT_TRUE(tips.IsWindowVisible());
  // Removing the tool whose tip is showing must also hide the tip; the dialog's corner tool
  // remains.
  tips.DelTool(&all.ok);
  EXPECT_EQ(tips.GetToolCount(), 1);
  EXPECT_FALSE(tips.IsWindowVisible());
  tips.DestroyWindow();
  all.dialog.DestroyWindow();
}

}  // namespace
