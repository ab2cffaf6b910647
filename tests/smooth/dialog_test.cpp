// The Smooth Data dialog and its options driven through their controls:
// proportion and degree checks, the method's bandwidth, the preview history,
// the settings kept by OK, the options' range and interval checks, and stop.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/controls/commctrl.h"
#include "tests/smooth/smooth_fixture.h"
#include "wizards/smooth/CSmoothDlg.h"

namespace {

using smooth_test::SmoothTest;

// Runs the smoothing dialog and its options dialog modally and works their controls from scripts
// queued on driver_. A script must be queued before the dialog starts, because DoModal does not
// return until the dialog ends. Its Call steps check the controls while the dialog is open;
// afterwards the tests look at the settings, the preview history, the message boxes and the
// worksheet columns. Accepted settings outlive a dialog, so SetUp resets them to keep the tests
// independent of their order.
std::string Text(HWND dialog, int id) {
  char text[512] = {};
  GetWindowTextA(GetDlgItem(dialog, id), text, sizeof text);
  return text;
}

bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

class SmoothDialogTest : public SmoothTest {
 protected:
  void SetUp() override {
    SmoothTest::SetUp();
    CSmoothDlg::ResetRememberedSettings();
    std::vector<double> x, y;
    for (int i = 0; i < 20; ++i) {
      x.push_back(i);
      // A rising line with a three-step ripple: 4 gives 1 + 2 = 3, 5 gives 2 + 2.5 = 4.5 and 6
      // gives 0 + 3 = 3.
      y.push_back(i % 3 + 0.5 * i);
    }
    PutNumbers(0, x);
    PutNumbers(1, y);
  }
  // Smooths column 1 over column 0, with the grid going to the first empty columns. On a fresh
  // sheet those are 2 and 3, the columns read in the tests below.
  KSmoothRequest Curve() {
    KSmoothRequest r;
    r.x = 0;
    r.y = 1;
    r.wantGrid = 1;
    r.grid1 = r.grid2 = kSmoothFirstEmpty;
    return r;
  }
  INT_PTR Run(const KSmoothRequest& request, CSmoother** kept = nullptr) {
    // The dialog object is kept after DoModal so that its history and smoother can still be read;
    // the next Run replaces it.
    dialog_ = std::make_unique<CSmoothDlg>(request, view_);
    return dialog_->DoModal();
  }
  // The latest message box, or "" if none was shown. Boxes pile up until driver_.Clear(), so a
  // test that loops clears them first.
  std::string LastBox() { return driver_.boxes().empty() ? "" : driver_.boxes().back().text; }

  std::unique_ptr<CSmoothDlg> dialog_;
};

TEST_F(SmoothDialogTest, ProportionMustBeANumberFromZeroToOne) {
  struct Case {
    const char* text;
    const char* message;  // empty: accepted
  } cases[] = {
      {"0.5x", "Invalid character in sampling proportion."},
      {"", "The sampling proportion is missing."},
      {"1.5", "The sampling proportion must be between 0 and 1."},
      {"-0.1", "The sampling proportion must be between 0 and 1."},
      {"1", ""},
      {"0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    driver_.Clear();
    // A refused preview leaves the dialog open, so the script has to end with Cancel in both
    // outcomes.
    driver_.Dialog().Set(CSmoothDlg::kProportion, c.text).Press(CSmoothDlg::kPreview).Press(IDCANCEL);
    Run(Curve());
    if (*c.message) {
      EXPECT_EQ(LastBox(), c.message);
      // A refused value must not leave an entry in the history; an accepted one leaves exactly
      // one.
      EXPECT_TRUE(dialog_->GetHistory().empty());
    } else {
      EXPECT_EQ(dialog_->GetHistory().size(), 1u);
    }
  }
}

TEST_F(SmoothDialogTest, DegreeOutsideOneToTenIsRefused) {
  // The two numbers lie just outside the range, and a word gets the same message as a number out
  // of range.
  for (const char* degree : {"0", "11", "two"}) {
    SCOPED_TRACE(degree);
    driver_.Clear();
    driver_.Dialog().Set(CSmoothDlg::kDegree, degree).Press(CSmoothDlg::kPreview).Press(IDCANCEL);
    Run(Curve());
    EXPECT_EQ(LastBox(), "The polynomial degree must be an integer between 1 and 10.");
  }
}

TEST_F(SmoothDialogTest, MethodsAndTheirControls) {
  driver_.Dialog().Call([](HWND d) {
    char caption[64] = {};
    GetWindowTextA(d, caption, sizeof caption);
    EXPECT_STREQ(caption, "Smooth 2D Data");
    // A curve has six methods to choose from. The surface below has seven and offers Inverse
    // Distance.
    EXPECT_EQ(SendDlgItemMessageA(d, CSmoothDlg::kMethod, CB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(Text(d, CSmoothDlg::kProportion), "0.100");
    EXPECT_EQ(Text(d, CSmoothDlg::kDegree), "1");
    EXPECT_TRUE(Enabled(d, CSmoothDlg::kRejectOutliers));
  })
      .Set(CSmoothDlg::kMethod, "Running Median")
      .Call([](HWND d) {
        // A running median uses neither outlier rejection nor a degree, so choosing it must switch
        // off both controls, the first of which was on a moment ago.
        EXPECT_FALSE(Enabled(d, CSmoothDlg::kRejectOutliers));
        EXPECT_FALSE(Enabled(d, CSmoothDlg::kDegree));
        EXPECT_EQ(Text(d, CSmoothDlg::kDescription),
                  "Local smoothing technique that computes the median of  the values at neighboring points.");
      })
      .Press(IDCANCEL);
  Run(Curve());

  KSmoothRequest surface;
  surface.dimension = 3;
  surface.x = 0;
  surface.y = 1;
  // The z values reuse column 0; this part looks at the controls and never runs a smoothing.
  surface.z = 0;
  surface.wantGrid = 1;
  surface.grid1 = surface.grid2 = surface.grid3 = kSmoothFirstEmpty;
  driver_.Dialog().Set(CSmoothDlg::kMethod, "Inverse Distance").Call([](HWND d) {
    EXPECT_EQ(SendDlgItemMessageA(d, CSmoothDlg::kMethod, CB_GETCOUNT, 0, 0), 7);
    // Inverse Distance uses the degree box for its exponent, so the label changes while the box
    // stays enabled.
    EXPECT_EQ(Text(d, CSmoothDlg::kDegreeLabel), "Exponent");
    EXPECT_TRUE(Enabled(d, CSmoothDlg::kDegree));
  })
      .Press(IDCANCEL);
  Run(surface);
  // Cancel closes the dialog without undoing what the controls stored in its smoother, so the
  // choice can be checked here.
  EXPECT_EQ(dialog_->GetSmoother()->settings->Type, SMOOTH_INVERSE_DISTANCE);
  EXPECT_EQ(dialog_->GetSmoother()->settings->Bandwidth, 1);
}

TEST_F(SmoothDialogTest, LoessTakesNearestNeighboursAndTheOptionsOfferNoFixedWidth) {
  // Pressing Options opens a second modal dialog before this script can go on. Scripts are told
  // apart by caption, so both are queued before Run.
  driver_.Dialog("Smooth 2D Data").Set(CSmoothDlg::kMethod, "Loess").Press(CSmoothDlg::kOptions).Press(IDCANCEL);
  // The options dialog runs inside the first one's script.
  driver_.Dialog("Smoothed Curve Options").Call([](HWND d) {
    EXPECT_FALSE(Enabled(d, CSmoothOptions::kFixed));
    EXPECT_EQ(IsDlgButtonChecked(d, CSmoothOptions::kNearest), static_cast<UINT>(BST_CHECKED));
    EXPECT_FALSE(Enabled(d, CSmoothOptions::kYMin));
    // The range starts out from the data: x runs from 0 to 19.
    EXPECT_EQ(Text(d, CSmoothOptions::kXMax), "19.000000");
    EXPECT_EQ(Text(d, CSmoothOptions::kXIntervals), "100");
  });
  Run(Curve());
  // 2 is the nearest-neighbour bandwidth, which choosing Loess sets by itself.
  EXPECT_EQ(dialog_->GetSmoother()->settings->Bandwidth, 2);
}

TEST_F(SmoothDialogTest, PreviewHistoryGoesBackToEarlierSettings) {
  driver_.Dialog()
      .Set(CSmoothDlg::kProportion, "0.2")
      .Press(CSmoothDlg::kPreview)
      .Set(CSmoothDlg::kProportion, "0.5")
      .Press(CSmoothDlg::kPreview)
      .Set(CSmoothDlg::kMethod, "Running Average")
      .Set(CSmoothDlg::kProportion, "0.7")
      .Press(CSmoothDlg::kPreview)
      .Call([](HWND d) {
        EXPECT_TRUE(Enabled(d, CSmoothDlg::kPrevious));
        EXPECT_FALSE(Enabled(d, CSmoothDlg::kNext));
      })
      .Press(CSmoothDlg::kPrevious)
      .Press(CSmoothDlg::kPrevious)
      .Call([](HWND d) {
        EXPECT_EQ(Text(d, CSmoothDlg::kProportion), "0.200");
        // The method was changed just before the third preview, so two steps back must restore the
        // first method as well as the proportion of 0.2.
        EXPECT_EQ(SendDlgItemMessageA(d, CSmoothDlg::kMethod, CB_GETCURSEL, 0, 0), 0);
        EXPECT_FALSE(Enabled(d, CSmoothDlg::kPrevious));
        EXPECT_TRUE(Enabled(d, CSmoothDlg::kNext));
      })
      .Press(IDCANCEL);
  Run(Curve());
  EXPECT_EQ(dialog_->GetHistory().size(), 3u);
  // The position counts back from the newest preview: 0 is the latest, and 2 the oldest of three.
  // Going back does not shorten the history.
  EXPECT_EQ(dialog_->GetHistoryPosition(), 2);
  EXPECT_EQ(dialog_->GetSmoother()->settings->Proportion, 0.2);
  // Cancel after previews took the smoothed columns away again.
  EXPECT_EQ(table_->GetColumnLength(2), 0);
  EXPECT_EQ(Title(2), "");
}

TEST_F(SmoothDialogTest, OkKeepsTheAcceptedSettingsForTheNextDialog) {
  driver_.Dialog()
      .Set(CSmoothDlg::kMethod, "Bisquare")
      .Set(CSmoothDlg::kDegree, "2")
      .Set(CSmoothDlg::kProportion, "0.4")
      .Press(IDOK);
  ASSERT_EQ(Run(Curve()), IDOK);
  // The default of 100 intervals gives 101 grid points, both ends included.
  EXPECT_EQ(table_->GetColumnLength(2), 101);
  EXPECT_EQ(Title(3), "YSmooth");
  // A later preview with other values is not what the next dialog shows.
  driver_.Dialog()
      .Set(CSmoothDlg::kProportion, "0.9")
      .Set(CSmoothDlg::kMethod, "Loess")
      .Press(CSmoothDlg::kPreview)
      .Press(IDCANCEL);
  Run(Curve());
  driver_.Dialog()
      .Call([](HWND d) {
        // Bisquare is at index 4 of the method list. Seeing it here shows that the cancelled
        // preview with Loess and 0.9 changed nothing that is remembered.
        EXPECT_EQ(SendDlgItemMessageA(d, CSmoothDlg::kMethod, CB_GETCURSEL, 0, 0), 4);
        EXPECT_EQ(Text(d, CSmoothDlg::kDegree), "2");
        EXPECT_EQ(Text(d, CSmoothDlg::kProportion), "0.400");
      })
      .Press(IDCANCEL);
  Run(Curve());
}

TEST_F(SmoothDialogTest, EachPreviewAndTheResultFollowTheChosenMethod) {
  // A peak, so that the methods tell apart.
  std::vector<double> peak;
  // The top is 10 at i = 10 and the points beside it are 10 * exp(-1/4), about 7.8, so an average
  // and a median over the same window differ clearly.
  for (int i = 0; i < 20; ++i) peak.push_back(10 * std::exp(-(i - 10.0) * (i - 10.0) / 4));
  PutNumbers(1, peak);
  std::vector<std::vector<double>> previews;
  // Copies the smoothed y column after each preview, because the next preview writes its result to
  // the same place.
  auto keep = [&](HWND) { previews.push_back(Numbers(3)); };
  // (With two points to a window a median is their mean: a wider one.)
  driver_.Dialog()
      .Set(CSmoothDlg::kProportion, "0.3")
      .Press(CSmoothDlg::kPreview)
      .Call(keep)
      .Set(CSmoothDlg::kMethod, "Running Average")
      .Press(CSmoothDlg::kPreview)
      .Call(keep)
      .Set(CSmoothDlg::kMethod, "Running Median")
      .Press(CSmoothDlg::kPreview)
      .Call(keep)
      .Set(CSmoothDlg::kProportion, "0.5")
      .Press(CSmoothDlg::kPreview)
      .Call(keep)
      .Press(IDOK);
  ASSERT_EQ(Run(Curve()), IDOK);
  ASSERT_EQ(previews.size(), 4u);
  // Neighbouring previews differ in method or proportion, so two equal results would mean that a
  // change was not taken up.
  for (size_t i = 1; i < previews.size(); ++i)
    EXPECT_NE(previews[i], previews[i - 1]) << "preview " << i << " shows the one before it again";
  EXPECT_EQ(dialog_->GetSmoother()->settings->Type, SMOOTH_RUNNING_MEDIAN);
  EXPECT_EQ(dialog_->GetSmoother()->settings->Proportion, 0.5);
  EXPECT_EQ(Numbers(3), previews.back()) << "the result is the last preview's";
}

TEST_F(SmoothDialogTest, ACancelledPreviewLeavesAnEarlierResultAlone) {
  driver_.Dialog().Press(IDOK);
  ASSERT_EQ(Run(Curve()), IDOK);
  // Copies of the accepted result, taken before the second dialog opens, to compare with during
  // its preview and after Cancel.
  const std::vector<double> x = Numbers(2), y = Numbers(3);
  ASSERT_EQ(y.size(), 101u);
  driver_.Dialog()
      .Set(CSmoothDlg::kMethod, "Running Average")
      .Press(CSmoothDlg::kPreview)
      .Call([&](HWND) {
        // The preview goes to new columns after the earlier result.
        EXPECT_EQ(Numbers(3), y);
        // The title gets a number because "XSmooth" is already taken by the accepted result in
        // column 2.
        EXPECT_EQ(Title(4), "XSmooth 1");
        EXPECT_EQ(table_->GetColumnLength(5), 101);
      })
      .Press(IDCANCEL);
  Run(Curve());
  EXPECT_EQ(Numbers(2), x);
  EXPECT_EQ(Numbers(3), y);
  EXPECT_EQ(Title(2), "XSmooth");
  EXPECT_EQ(Title(3), "YSmooth");
  // Cancel empties the columns its own preview filled and leaves columns 2 and 3 as they were.
  EXPECT_EQ(table_->GetColumnLength(4), 0);
  EXPECT_EQ(table_->GetColumnLength(5), 0);
}

TEST_F(SmoothDialogTest, SurfaceOptionsCheckRangesAndTruncateIntervals) {
  std::vector<double> z;
  for (int i = 0; i < 20; ++i) z.push_back(i * 0.1);
  PutNumbers(2, z);
  // The options dialog is run on a smoother of its own, without the main dialog, so the settings
  // can be checked directly.
  CSmoother smoother(view_, nullptr);
  smoother.dimension = 3;
  // A valid y range, 3 to 4, to tell stored values from the refused entry of 2 to 2: equal ends
  // are no range.
  smoother.settings->YGridMin = 3;
  smoother.settings->YGridMax = 4;
  driver_.Dialog()
      .Set(CSmoothOptions::kXMin, "1")
      .Set(CSmoothOptions::kXMax, "5")
      .Set(CSmoothOptions::kYMin, "2")
      .Set(CSmoothOptions::kYMax, "2")
      .Press(IDOK)
      .Call([](HWND d) { EXPECT_EQ(GetFocus(), GetDlgItem(d, CSmoothOptions::kYMin)); })
      .Press(IDCANCEL);
  CSmoothOptions options(&smoother, 3, nullptr);
  EXPECT_EQ(options.DoModal(), IDCANCEL);
  EXPECT_EQ(LastBox(), "The range minimum must be less than the range maximum.");
  EXPECT_EQ(smoother.settings->XGridMin, 1);  // stored before the y range was refused
  EXPECT_EQ(smoother.settings->XGridMax, 5);
  // The refused y range was not stored, so the next dialog opens with a minimum of 3, and a
  // maximum of 9 is then enough to make it valid.
  EXPECT_EQ(smoother.settings->YGridMin, 3);

  driver_.Dialog()
      .Set(CSmoothOptions::kYMax, "9")
      .Set(CSmoothOptions::kXIntervals, "2.9")
      .Set(CSmoothOptions::kYIntervals, "0.5")
      .Press(IDOK)
      .Call([](HWND d) { EXPECT_EQ(GetFocus(), GetDlgItem(d, CSmoothOptions::kYIntervals)); })
      .Set(CSmoothOptions::kYIntervals, "7")
      .Set(CSmoothOptions::kNearest, "1")
      .Press(IDOK);
  CSmoothOptions again(&smoother, 3, nullptr);
  EXPECT_EQ(again.DoModal(), IDOK);
  // Intervals are cut to whole numbers before they are checked: 2.9 becomes 2 and passes, while
  // 0.5 becomes 0 and is refused until 7 is typed.
  EXPECT_EQ(smoother.settings->SurfaceXIntervals, 2);
  EXPECT_EQ(smoother.settings->SurfaceYIntervals, 7);
  EXPECT_EQ(smoother.settings->Bandwidth, 2);
  EXPECT_EQ(LastBox(), "The number of grid intervals must be greater than or equal to one.");
}

TEST_F(SmoothDialogTest, OptionsRefuseARangeThatIsNotANumber) {
  // "2,5" would otherwise be read as 2.
  CSmoother smoother(view_, nullptr);
  // Counting from here lets the test demand exactly two refusals, one for each bad field.
  const size_t before = driver_.boxes().size();
  driver_.Dialog()
      .Set(CSmoothOptions::kXMin, "0,5")
      .Set(CSmoothOptions::kXMax, "2,5")
      .Press(IDOK)
      .Call([](HWND d) { EXPECT_EQ(GetFocus(), GetDlgItem(d, CSmoothOptions::kXMin)); })
      .Set(CSmoothOptions::kXMin, "0.5")
      .Press(IDOK)
      .Call([](HWND d) { EXPECT_EQ(GetFocus(), GetDlgItem(d, CSmoothOptions::kXMax)); })
      .Set(CSmoothOptions::kXMax, " 2.5 ")
      .Press(IDOK);
  CSmoothOptions options(&smoother, 2, nullptr);
  EXPECT_EQ(options.DoModal(), IDOK);
  ASSERT_EQ(driver_.boxes().size(), before + 2);
  // The minimum is checked first and gets the focus; correcting it brings up the same message for
  // the maximum. Spaces around a number are accepted, as " 2.5 " shows.
  EXPECT_EQ(LastBox(), "Enter a number.");
  EXPECT_EQ(smoother.settings->XGridMin, 0.5);
  EXPECT_EQ(smoother.settings->XGridMax, 2.5);
}

// The click on Stop is posted, not sent, so it waits in the queue until the second preview handles
// messages in the middle of its run. Posting it after the first preview lets that one finish and
// enter the history.
TEST_F(SmoothDialogTest, StopDuringAPreviewWritesNothing) {
  driver_.Dialog()
      .Press(CSmoothDlg::kPreview)
      .Call([](HWND d) { PostMessageA(GetDlgItem(d, CSmoothDlg::kStop), WM_LBUTTONDOWN, MK_LBUTTON, 0); })
      .Press(CSmoothDlg::kPreview)
      .Call([this](HWND d) {
        // After a stop the dialog must look idle again, with Stop disabled and the bar back at 0.
        EXPECT_FALSE(Enabled(d, CSmoothDlg::kStop));
        EXPECT_EQ(SendDlgItemMessageA(d, CSmoothDlg::kProgress, PBM_GETPOS, 0, 0), 0);
        // The first preview's grid went before the stopped run began.
        EXPECT_EQ(table_->GetColumnLength(2), 0);
        EXPECT_EQ(Title(2), "");
      })
      .Press(IDCANCEL);
  Run(Curve());
  EXPECT_EQ(dialog_->GetHistory().size(), 1u);  // the stopped preview is not kept
}

TEST_F(SmoothDialogTest, CancelAfterAStoppedPreviewGivesTheGridColumnBack) {
  PutNumbers(2, {7, 8, 9});
  KSmoothRequest r = Curve();
  // Column 2 already holds data and is named as the grid column, so the preview has to clear the
  // user's own numbers to run.
  r.grid1 = 2;
  driver_.Dialog()
      .Call([](HWND d) { PostMessageA(GetDlgItem(d, CSmoothDlg::kStop), WM_LBUTTONDOWN, MK_LBUTTON, 0); })
      .Press(CSmoothDlg::kPreview)
      .Call([this](HWND) { EXPECT_EQ(table_->GetColumnLength(2), 0); })
      .Press(IDCANCEL);
  Run(r);
  EXPECT_TRUE(dialog_->GetHistory().empty());
  // The run was stopped and left no history entry, yet it had already emptied the column. Cancel
  // must therefore restore it even when no preview was kept.
  EXPECT_EQ(Numbers(2), (std::vector<double>{7, 8, 9}));
}

// A long run paints as it goes: the progress bar is drawn at each step it
// takes, not only once the run has ended (and the bar is back at 0).
WNDPROC g_barProc = nullptr;
// Bar positions seen at paint time. It is global because a window procedure is a plain function
// and has no object to reach.
std::vector<LRESULT> g_paintedAt;
LRESULT CountingBarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Asks the original procedure for the position before the paint is passed on, so the entry is
  // what this paint will show.
  if (msg == WM_PAINT) g_paintedAt.push_back(CallWindowProcA(g_barProc, bar, PBM_GETPOS, 0, 0));
  return CallWindowProcA(g_barProc, bar, msg, wParam, lParam);
}

TEST_F(SmoothDialogTest, TheProgressBarIsDrawnDuringARun) {
  // The list outlives a test, so entries from an earlier run are dropped first.
  g_paintedAt.clear();
  driver_.Dialog()
      .Call([](HWND d) {
        // Puts the counting procedure in front of the bar's own and keeps the old one, to which
        // every message is forwarded.
        HWND bar = GetDlgItem(d, CSmoothDlg::kProgress);
        g_barProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingBarProc)));
      })
      .Press(CSmoothDlg::kPreview)
      .Call([](HWND d) {
        // Gives the bar its own procedure back before the dialog closes, so the counting ends with
        // the preview.
        SetWindowLongPtrA(GetDlgItem(d, CSmoothDlg::kProgress), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_barProc));
      })
      .Press(IDCANCEL);
  Run(Curve());
  // Paints at 0 also happen while the bar is idle, so they are left out. More than ten at other
  // positions show that it is drawn along the way.
  EXPECT_GT(std::count_if(g_paintedAt.begin(), g_paintedAt.end(), [](LRESULT at) { return at > 0; }), 10);
}

}  // namespace
