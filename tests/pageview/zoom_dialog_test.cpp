// The Zoom dialog: what it shows for the view's zoom and what OK leaves in
// the view.
#include <gtest/gtest.h>

#include <string>

#include "graph/KRQVPageClientItemView.h"
#include "graph/KZoomDialog.h"
#include "platform/core/uidriver.h"

namespace {

// What the dialog's controls held before any scripted input. The index into checked is the offset
// from kRadio400, so checked[0] is the 400% choice. The slider stays at -1 if the callback did not
// run, which matches no percent expected here.
struct Opened {
  bool checked[7] = {};
  std::string edit;
  int slider = -1;
};

// Runs the dialog on the view: notes what it showed, sets the edit when
// asked, and presses OK.
Opened RunDialog(platform::ScriptedUiDriver& ui, KRQVPageClientItemView& view, const char* typed = nullptr,
                 int radio = 0) {
  Opened seen;
  // The script is queued before the dialog exists, so the controls are read in a callback that is
  // handed the dialog's window. It is queued first, so it sees them before Check or Set changes
  // one. It writes to the local by reference, which works because DoModal returns before seen goes
  // away.
  auto& script = ui.Dialog().Call([&](HWND dialog) {
    // This relies on the seven radio buttons having consecutive ids from kRadio400 on.
    for (int i = 0; i < 7; ++i)
      seen.checked[i] = ::SendMessageA(::GetDlgItem(dialog, KZoomDialog::kRadio400 + i), BM_GETCHECK, 0, 0) != 0;
    char text[32] = {};
    ::GetDlgItemTextA(dialog, KZoomDialog::kEdit, text, sizeof text);
    seen.edit = text;
    seen.slider = static_cast<int>(::SendMessageA(::GetDlgItem(dialog, KZoomDialog::kSlider), TBM_GETPOS, 0, 0));
  });
  if (radio) script.Check(radio, true);
  if (typed) script.Set(KZoomDialog::kEdit, typed);
  script.Press(IDOK);
  KZoomDialog dialog(nullptr, &view);
  dialog.DoModal();
  return seen;
}

// The dialog opens on the view's zoom: its choice checked, its percent in
// the edit and the slider there; OK without a change keeps that zoom. A new
// page is at a custom zoom of 100 (the default zoom level): that is 100%.
TEST(ZoomDialog, OpensOnTheViewsZoom) {
  struct Case {
    // A custom of -1 goes with the modes that have a fixed percent. In the last two rows a custom
    // zoom equals a preset: mode 6 at 100 opens with the 100% radio checked, so OK leaves mode 1,
    // not 6.
    int mode, custom;
    UINT radio;
    int percent, kept;
  } cases[] = {{0, -1, KZoomDialog::kRadio50, 50, 0},
               {1, -1, KZoomDialog::kRadio100, 100, 1},
               {2, -1, KZoomDialog::kRadio200, 200, 2},
               {3, -1, KZoomDialog::kRadio400, 400, 3},
               {6, 150, KZoomDialog::kRadioCustom, 150, 6},
               {6, 100, KZoomDialog::kRadio100, 100, 1},
               {6, 50, KZoomDialog::kRadio50, 50, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    platform::ScriptedUiDriver ui;
    // Declared after ui, so the scope ends before the driver it refers to is destroyed.
    platform::ScopedUiDriver scope(ui);
    KRQVPageClientItemView view;
    view.StoreZoomIndex(c.mode);
    view.SetCustomZoom(c.custom);
    Opened seen = RunDialog(ui, view);
    for (int i = 0; i < 7; ++i) {
      // Going through all seven buttons also shows that the other six are clear.
      EXPECT_EQ(seen.checked[i], KZoomDialog::kRadio400 + static_cast<UINT>(i) == c.radio) << "radio " << i;
    }
    EXPECT_EQ(seen.edit, std::to_string(c.percent));
    EXPECT_EQ(seen.slider, c.percent);
    EXPECT_EQ(view.GetZoomIndex(), c.kept);
  }
}

TEST(ZoomDialog, PageWidthShowsTenAndOkKeepsPageWidth) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KRQVPageClientItemView view;
  view.StoreZoomIndex(4);
  Opened seen = RunDialog(ui, view);
  EXPECT_TRUE(seen.checked[KZoomDialog::kRadioPageWidth - KZoomDialog::kRadio400]);
  EXPECT_EQ(seen.edit, "10");
  // 10 is itself an accepted custom percent, so the mode index is what tells page width kept from
  // a custom zoom of 10%.
  EXPECT_EQ(view.GetZoomIndex(), 4) << "not a zoom to 10%";
}

TEST(ZoomDialog, FullScreenModeOpensOnFourHundred) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KRQVPageClientItemView view;
  view.StoreZoomIndex(5);
  Opened seen = RunDialog(ui, view);
  EXPECT_TRUE(seen.checked[0]);
  EXPECT_EQ(seen.edit, "400");
}

TEST(ZoomDialog, CustomPercentMustLieFromTenToTwentyFiveHundred) {
  struct Case {
    const char* typed;
    // A refused entry leaves the 80 set before the run. 2500 is the upper limit itself; 2501 and 9
    // lie one outside the range.
    int percent;
    bool message;
  } cases[] = {{"2500", 2500, false}, {"2501", 80, true}, {"9", 80, true}, {"abc", 80, true}, {"75", 75, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    platform::ScriptedUiDriver ui;
    platform::ScopedUiDriver scope(ui);
    KRQVPageClientItemView view;
    view.StoreZoomIndex(6);
    view.SetCustomZoom(80);
    RunDialog(ui, view, c.typed);
    EXPECT_EQ(view.GetZoomIndex(), 6);
    EXPECT_EQ(view.GetCustomZoom(), c.percent);
    // An ASSERT, because the text of the first box is read next.
    ASSERT_EQ(ui.boxes().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(ui.boxes()[0].text, "Custom zoom percentage has to be between 10 and 2500.");
    }
  }
}

TEST(ZoomDialog, TypingAPercentChoosesCustomAndARadioItsMode) {
  platform::ScriptedUiDriver ui;
  platform::ScopedUiDriver scope(ui);
  KRQVPageClientItemView view;
  view.StoreZoomIndex(1);
  RunDialog(ui, view, "150");
  EXPECT_EQ(view.GetZoomIndex(), 6);
  EXPECT_EQ(view.GetCustomZoom(), 150);
  // This run starts from the custom 150 left by the first, so the radio has to bring the view out
  // of custom mode.
  RunDialog(ui, view, nullptr, KZoomDialog::kRadio200);
  EXPECT_EQ(view.GetZoomIndex(), 2);
}

}  // namespace
