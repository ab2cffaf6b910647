/*
 * Drives an axis object of the page engine: creates or attaches one, sets its scale, and works out
 * ranges with round ends and tick steps. The line and title wrappers follow the side selected in
 * attribute 1034, so a change of side or handle has to be followed by AttachFacets. SetRange
 * passes its limits through NiceRange when asked, writes them, then turns the automatic range off
 * and sets the step. SetDateScale keeps the range automatic and chooses label pictures for two
 * sides.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/KCellValue.h"
#include "foundation/KError.h"
#include "foundation/Utilities.h"
#include "graph/GraphStrings.h"
#include "graph/KGraphObject.h"

KGraphAxis::KGraphAxis(int dimension, const KGraphObject& container) : KGraphObject(PAGE_KIND_AXIS, container) {
  if (!IsValid()) return;
  if (dimension < 1 || dimension > 3) {
    KError(kErrorInternal, __FILE__, __LINE__);
    // The base constructor has already made the engine object and owns it, so Release deletes it
    // and leaves the wrapper invalid.
    Release();
    return;
  }
  static const UINT titles[] = {kStrXData, kStrYData, kStrZData};
  SetAttribute(1026, dimension);
  SetTitle(GraphString(titles[dimension - 1]));
  AttachFacets();
}

KGraphAxis::~KGraphAxis() {
  m_title.Release();
  m_line.Release();
}

void KGraphAxis::AttachFacets() {
  m_line.Attach(static_cast<PAGEHANDLE>(GetAttribute(1035)), m_hPage);
  m_title.Attach(static_cast<PAGEHANDLE>(GetAttribute(1057)), m_hPage);
}

int KGraphAxis::Attach(PAGEHANDLE handle, PAGEHANDLE page) {
  int kind = KGraphObject::Attach(handle, page);
  if (kind == PAGE_KIND_AXIS) AttachFacets();
  return kind;
}

namespace {

// Tick label pictures of a date unit: the date's and the time's.
std::pair<const char*, const char*> DateUnitPictures(LONG unit) {
  if (unit == 1) return {"yyyy", " "};
  if (unit == 2 || unit == 3) return {"yy", " "};
  if (unit == 4) return {"MMM", " "};
  if (unit >= 5 && unit <= 12) return {"ddd dd", " "};
  if (unit >= 13 && unit <= 15) return {" ", "HH:mm:ss"};
  if (unit == 16) return {" ", "uu"};
  return {" ", " "};
}

}  // namespace

void KGraphAxis::SetDateScale(double low, double high) {
  SetScaleType(8);
  SetAutoRange(TRUE);
  SetOptions(GetOptions() | 0x200000);
  SetAxisFlags(GetAxisFlags() | 0x800);
  // The negated test also catches a NaN end, so a reversed or unordered pair turns both ends into
  // missing values.
  if (!(low <= high)) low = high = MissingValue();
  PageGetDateAxisRange(&low, &high);
  const double interval = PageGetDateTickInterval(low, high);
  const LONG units[2] = {PageGetMajorDateUnit(low, high, interval), PageGetMinorDateUnit(low, high, interval)};
  const LONG previous = SelectSide(2);
  for (int i = 0; i < 2; ++i) {
    SelectSide(2 + i);
    const auto [date, time] = DateUnitPictures(units[i]);
    SetAttribute(1139, reinterpret_cast<PAGEVALUE>(date));
    SetAttribute(1140, reinterpret_cast<PAGEVALUE>(time));
  }
  SelectSide(previous > 0 ? previous : 1);
}

LONG KGraphAxis::SelectSide(LONG side) {
  LONG previous = SetAttribute(1034, side);
  AttachFacets();
  return previous;
}

LONG KGraphAxis::SetSideOption(LONG v, LONG side) {
  LONG previous = SelectSide(side);
  LONG st = SetAttribute(1056, v != PAGE_NONE ? 1 : 0);
  if (st == PAGE_OK) st = SetAttribute(1059, v);
  if (previous > 0) SelectSide(previous);
  return st;
}

LONG KGraphAxis::SetAutoRange(BOOL on) {
  LONG st = SetOptions(on ? 10 : 0xE0000A);
  if (st != PAGE_OK) return st;
  return SetOptions(on ? 0xF00001 : 0x100001);
}

LONG KGraphAxis::SetRange(double min, double max, BOOL nice) {
  double step = 0;
  if (nice) NiceRange(&min, &max, &step);
  LONG st = SetAttribute(1030, reinterpret_cast<PAGEVALUE>(&min));
  if (st == PAGE_OK) st = SetAttribute(1031, reinterpret_cast<PAGEVALUE>(&max));
  if (st == PAGE_OK) st = SetAutoRange(FALSE);
  if (st == PAGE_OK && nice && step > 0) st = SetTickStep(step);
  return st;
}

namespace {

const double kSteps[] = {0.05, 0.1, 0.2, 0.5, 1.0, 2.0};

// The factor lifts quotients that fall just short of a whole: 0.3 over a step of 0.1 divides to
// 2.9999999999999996 and would be cut to 2, but counts as 3.
long Count(double lo, double hi, double step) { return static_cast<long>((hi - lo) * 1.000000000001 / step); }

double Snap(double s) {
  RoundNearInteger(&s);
  return s;
}

// Out to multiples of the step; a multiple moves a whole step on the
// negative side for the low end and on the non-negative side for the high.
void Widen(double& lo, double& hi, double s) {
  // fmod keeps the sign of lo: for -5 and step 10, r is -5 and lo - r is 0, which lies above lo,
  // so a further step is taken off to reach -10.
  double r = std::fmod(lo, s);
  lo = lo - r - (lo < 0 ? s : 0);
  hi = hi >= 0 ? hi + (s - std::fmod(hi, s)) : hi - std::fmod(hi, s);
}

}  // namespace

void KGraphAxis::NiceRange(double* lo, double* hi, double* step) {
  double L = *lo, H = *hi;
  // Ends that are not numbers, or so far apart that the widened range
  // overflows, are left as they are, without a step.
  if (!std::isfinite(L) || !std::isfinite(H) || !std::isfinite((H - L) * 1.1)) {
    *step = 0;
    return;
  }
  const double L0 = L, H0 = H;
  const bool A = L0 >= 0, B = H0 <= 0;
  if (AreNearlyEqual(L, H)) {
    // Out by one, or where the ends hold no halves by a twentieth of their
    // size; ends so large that this overflows stay as they are.
    const double size = std::max(std::fabs(L), std::fabs(H));
    const double d = size < 0x1p52 ? 1 : size * 0.05;
    if (!std::isfinite(size + d)) {
      *step = 0;
      return;
    }
    H += d;
    L -= d;
  } else {
    double d = (H - L) * 0.05;
    H += d;
    L -= d;
  }
  const double L2 = L, H2 = H;
  double span = std::fabs(H - L);
  double mag = std::pow(10.0, std::floor(std::log10(span)));
  long a = static_cast<long>(span / mag);
  // The leading digit of the span picks the step: 1, 2, 3 to 5 and 6 to 9 give 0.1, 0.2, 0.5 and 1
  // times mag. p stays within 1 to 4, which keeps p - 1 and p + 1 inside kSteps.
  int p = 10 * a > 50 ? 4 : 10 * a > 20 ? 3 : 10 * a > 10 ? 2 : 1;
  double s;
  if (span >= 1.0 && span < 10.0) {
    s = 1.0;
    while (Count(L, H, s) < 3) {
      L -= 0.5;
      H += 0.5;
    }
  } else {
    s = Snap(mag * kSteps[p]);
  }
  Widen(L, H, s);
  long c = Count(L, H, s);
  if (c < 3 || c > 9) {
    // Start again from the padded ends with the neighbouring step. Data 10 to 100 is padded to 5.5
    // and 104.5; step 10 gives 0 to 110 with 11 steps, so step 20 is used and gives 0 to 120.
    L = L2;
    H = H2;
    s = Snap(mag * kSteps[c < 3 ? p - 1 : p + 1]);
    Widen(L, H, s);
  }
  // Data without negatives gets at most a tenth-of-a-step offset from the full step below zero:
  // for 0 to 100 with step 20, L is -20 and becomes -18. Where the data starts more than a
  // twentieth of the range above zero, L becomes 0.
  if (A && L < 0) {
    if ((H - L) * 0.05 < L0)
      L = 0;
    else
      L += s * 0.1;
  } else if (!A && B && H > 0) {
    if (-(H - L) * 0.05 > H0)
      H = -(s * 0.1);
    else
      H -= s * 0.1;
  }
  *lo = L;
  *hi = H;
  *step = s;
}
