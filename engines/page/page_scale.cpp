// Axis scales and ticks, plotted values and attribute reads for drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include "engines/colstats/colstats.h"
#include "engines/grid/GridCell.h"
#include "engines/grid/grid.h"
#include "engines/grid/gridwnd.h"
#include "engines/page/page_draw_internal.h"

namespace pageengine {

namespace {
DWORD Key(LONG id, int sub) { return static_cast<DWORD>(id) | (static_cast<DWORD>(sub & 0xFF) << 16); }
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

LONG IntOf(const Object& o, LONG id, int sub) {
  if (const Value* v = FindValue(o, Key(id, sub))) return v->i;
  const AttrInfo* a = FindAttr(id);
  return a ? static_cast<LONG>(static_cast<DWORD>(static_cast<long long>(a->def))) : 0;
}

double DoubleOf(const Object& o, LONG id, int sub) {
  if (const Value* v = FindValue(o, Key(id, sub))) return v->d;
  const AttrInfo* a = FindAttr(id);
  return a ? a->def : 0;
}

std::string TextOf(const Object& o, LONG id, int sub) {
  const Value* v = FindValue(o, Key(id, sub));
  return v ? v->s.str() : std::string();
}

RECT RectOf(const Object& o) {
  const Value* v = FindValue(o, 11);
  return v ? v->rect.get() : RECT{};
}

Object* HandleOf(const Object& o, LONG id, int sub) { return Get(static_cast<PAGEHANDLE>(IntOf(o, id, sub))); }

// --- scales -----------------------------------------------------------------

namespace {

// The inverse of the standard normal distribution (Acklam's rational
// approximation, refined by one Newton step).
double NormalQuantile(double p) {
  if (!(p > 0 && p < 1)) return kNaN;
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02, -2.759285104469687e+02,
                             1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01,  -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                             -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  double q, x;
  if (p < 0.02425) {
    q = std::sqrt(-2 * std::log(p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (p > 1 - 0.02425) {
    q = std::sqrt(-2 * std::log(1 - p));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else {
    q = p - 0.5;
    double r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
  double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// The nice step of about `ticks` steps over a span.
double NiceStep(double span, int ticks) {
  if (!(span > 0) || !std::isfinite(span)) return 1;
  double raw = span / ticks;
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  if (!(mag > 0) || !std::isfinite(mag)) return raw;
  double f = raw / mag;
  double nice = f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10;
  return nice * mag;
}

}  // namespace

double Scale::Linear(double v) const {
  if (!std::isfinite(v)) return kNaN;
  switch (type) {
    case 2: return v > 0 ? std::log10(v) : kNaN;
    case 3: return v > 0 ? std::log(v) : kNaN;
    case 4: return NormalQuantile(v / 100.0);  // percent
    case 5: return NormalQuantile(v);          // fraction
    case 6: return v > 0 && v < 1 ? std::log(v / (1 - v)) : kNaN;
    case 10: return v > 0 ? std::log2(v) : kNaN;
    case 11: return v != 0 ? -1 / v : kNaN;  // larger values stay to the right
    default: return v;
  }
}

double Scale::Unlinear(double l) const {
  switch (type) {
    case 2: return std::pow(10.0, l);
    case 3: return std::exp(l);
    case 4: return NormalCdf(l) * 100.0;
    case 5: return NormalCdf(l);
    case 6: return 1 / (1 + std::exp(-l));
    case 10: return std::exp2(l);
    case 11: return l != 0 ? -1 / l : kNaN;
    default: return l;
  }
}

void Scale::SetBreak(double from, double to, double gapShare) {
  double a = (Linear(from) - llo) / (lhi - llo), b = (Linear(to) - llo) / (lhi - llo);
  if (a > b) std::swap(a, b);
  if (!(a > 0 && b < 1 && b > a) || !(gapShare >= 0 && gapShare < 0.5)) return;
  cut0 = a, cut1 = b, gap = gapShare;
}

bool AxisEndFollowsData(const Object* axis, int end) {
  return !axis || (IntOf(*axis, 1027) & (end == 0 ? kAxisAutoMin : kAxisAutoMax)) != 0;
}

Scale MakeScale(const Object* axis, double dataMin, double dataMax, double loBarSpacing, double hiBarSpacing) {
  Scale s;
  s.type = axis ? IntOf(*axis, 1025) : 1;
  if (s.type < 1 || s.type > 11) s.type = 1;
  const bool autoLo = AxisEndFollowsData(axis, 0), autoHi = AxisEndFollowsData(axis, 1);
  double lo = autoLo ? dataMin : DoubleOf(*axis, 1030);
  double hi = autoHi ? dataMax : DoubleOf(*axis, 1031);
  bool reversed = !autoLo && !autoHi && lo > hi;
  if (reversed) std::swap(lo, hi);
  // One end fixed and the data all beyond it: the other end meets it, and
  // the widening below moves only that end.
  if (autoLo != autoHi && lo > hi) (autoLo ? lo : hi) = autoLo ? hi : lo;
  double llo = s.Linear(lo), lhi = s.Linear(hi);
  // A reciprocal scale holds values of one sign only.
  if (s.type == 11 && !(lo > 0 || hi < 0)) llo = kNaN;
  if (!std::isfinite(llo) || !std::isfinite(lhi)) {
    // Ends the scale cannot show: a log scale over values at or below zero,
    // ends that are no numbers.
    s.note = "axis range not valid for its scale; a default range is used";
    double dlo, dhi;
    if (IsLog(s.type) || s.type == 11) dlo = 1, dhi = 10;
    else if (s.type == 4) dlo = 1, dhi = 99;
    else if (IsProb(s.type)) dlo = 0.01, dhi = 0.99;
    else dlo = 0, dhi = 1;
    const double dllo = s.Linear(dlo), dlhi = s.Linear(dhi);
    // An end the scale can show is kept: the other takes its default when
    // that stays on its side, else lies one default width away.
    if (std::isfinite(lhi) && !std::isfinite(llo)) {
      llo = dllo < lhi ? dllo : lhi - (dlhi - dllo);
      lo = s.Unlinear(llo);
    } else if (std::isfinite(llo) && !std::isfinite(lhi)) {
      lhi = dlhi > llo ? dlhi : llo + (dlhi - dllo);
      hi = s.Unlinear(lhi);
    } else {
      lo = dlo, hi = dhi;
      llo = dllo, lhi = dlhi;
    }
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = dlo, hi = dhi, llo = dllo, lhi = dlhi;
    s.ok = false;
  }
  if (!(lhi - llo > 0) || !std::isfinite(lhi - llo)) {
    if (std::isfinite(lhi - llo) && lhi == llo) {
      // A range of no width: one unit either side (a decade on log scales).
      // Date and time values count days from far back: a share of them
      // would span centuries, so a date gets two days either side (ticked
      // by the day) and a time an hour.
      double w = std::fabs(llo) > 0 ? std::fabs(llo) * 0.1 : 1;
      if (IsLog(s.type) || IsProb(s.type)) w = 1;
      if (s.type == 7) w = 2;
      if (s.type == 8) w = 1.0 / 24;
      if (s.type == 11) w = std::fabs(llo) * 0.5;  // stays on the values' side of zero
      if (autoLo == autoHi) llo -= w, lhi += w;
      else if (autoLo) llo -= 2 * w;
      else lhi += 2 * w;
    } else {
      // Wider than doubles can hold: halve the ends.
      llo /= 2, lhi /= 2;
      if (!std::isfinite(lhi - llo)) llo = -1, lhi = 1;
    }
  }
  // Only the ends that follow the data are made nice.
  if ((autoLo || autoHi) && s.type == kCategoryScale) {
    // Out to the half places, so that the places at the ends stand a half
    // place in from the axis's ends.
    double a = autoLo ? std::floor(llo + 0.5) - 0.5 : llo, b = autoHi ? std::ceil(lhi - 0.5) + 0.5 : lhi;
    if (std::isfinite(a) && std::isfinite(b) && b > a) llo = a, lhi = b;
  } else if ((autoLo || autoHi) && (s.type == 1 || IsLog(s.type))) {
    // Nice ends: whole steps for linear scales, whole decades for logs
    // (whole doublings for base 2).
    double a = llo, b = lhi;
    if (IsLog(s.type)) {
      double f = s.type == 3 ? std::log(10.0) : 1;
      if (autoLo) a = std::floor(llo / f) * f;
      if (autoHi) b = std::ceil(lhi / f) * f;
      if (b == a) (autoHi ? b : a) += autoHi ? f : -f;
    } else {
      const double step = NiceStep(lhi - llo, 5);
      auto endStep = [&](double bars) {
        return bars > 0 ? std::min(step, std::max(bars, NiceStep(lhi - llo, 20))) : step;
      };
      if (autoLo) a = std::floor(llo / endStep(loBarSpacing)) * endStep(loBarSpacing);
      if (autoHi) b = std::ceil(lhi / endStep(hiBarSpacing)) * endStep(hiBarSpacing);
    }
    if (std::isfinite(a) && std::isfinite(b) && b > a) llo = a, lhi = b;
  } else if ((autoLo || autoHi) && (s.type == 7 || s.type == 8)) {
    double a = llo, b = lhi;
    if (PageGetDateAxisRange(&a, &b) == PAGE_OK && b > a) llo = autoLo ? a : llo, lhi = autoHi ? b : lhi;
  }
  s.llo = reversed ? lhi : llo;
  s.lhi = reversed ? llo : lhi;
  s.lo = s.Unlinear(s.llo);
  s.hi = s.Unlinear(s.lhi);
  return s;
}

std::string FormatTick(double v, double step, int format) {
  char buf[64];
  if (std::fabs(v) < std::fabs(step) * 1e-9) v = 0;
  double a = std::fabs(v);
  // The place of the step's last digit (of at most three): 0.25 has it at
  // hundredths, 5 at units.
  double st = std::fabs(step);
  const bool hasStep = st > 0 && std::isfinite(st);
  int last = 0;
  if (hasStep) {
    last = static_cast<int>(std::floor(std::log10(st)));
    for (int more = 0; more < 2; ++more, --last) {
      double scaled = st / std::pow(10.0, last);
      if (std::fabs(scaled - std::round(scaled)) < 1e-6 * scaled) break;
    }
  }
  // Significant digits down to that place: a value far from zero over a
  // short span (1000000 to 1000010) needs more than a few to tell one tick
  // from the next.
  int digits = 0;
  if (a != 0 && hasStep) digits = static_cast<int>(std::floor(std::log10(a))) - last + 1;
  digits = std::clamp(digits, 0, 15);
  // Zero among ticks written with exponents (a short step in the automatic
  // format, or the engineering format) is a plain 0, not 0.000000.
  if (a == 0 && (format == 3 || (format == 0 && hasStep && st < 1e-4))) return "0";
  bool scientific = format == 2 || (format == 0 && a != 0 && (a >= 1e6 || a < 1e-4));
  // A large value that needs more digits than that reads better written out.
  if (format == 0 && a >= 1e6 && a < 1e15 && digits > 3) scientific = false;
  if (scientific) {
    // Written as the worksheet writes its exponents: 1.4E+08.
    if (digits > 3) std::snprintf(buf, sizeof buf, "%.*E", digits - 1, v);
    else std::snprintf(buf, sizeof buf, "%.3G", v);
    return buf;
  }
  if (format == 3 && a != 0) {
    int e = static_cast<int>(std::floor(std::log10(a) / 3)) * 3;
    std::snprintf(buf, sizeof buf, "%.*gE%d", std::max(6, digits), v / std::pow(10.0, e), e);
    return buf;
  }
  int decimals = std::clamp(-last, 0, 12);
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

namespace {

// The five words of a date and time cell: year, month, day, minute, ms.
constexpr int kDateWords = 5;

// Far-off serials the worksheet's calendar does not reach (before 4713 BC,
// after the year 32767): the proleptic Gregorian calendar, day by day on.
void FarSerialToCivil(double whole, long long* year, int* month, int* day) {
  long long z = static_cast<long long>(whole) - 2440588 + 719468;  // 2440588 is 1970-01-01
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

double FarCivilToSerial(long long y, int m, int d) {
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<double>(era * 146097 + doe - 719468) + 2440588;
}

}  // namespace

void SerialToCivil(double serial, long long* year, int* month, int* day, int* hour, int* minute, int* second) {
  if (!std::isfinite(serial) || std::fabs(serial) > 1e12) serial = 0;  // beyond any calendar
  // The worksheet's dates: a Julian day number whose day starts at
  // midnight, the time of day its fraction, and the Julian calendar before
  // 14 September 1752; the worksheet engine reads them so.
  GridCell cell{};
  long long ms;
  if (serial >= 0 && GridSerialToDate(&cell, &serial) == GRID_OK) {
    WORD w[kDateWords];
    std::memcpy(w, cell.bytes, sizeof w);
    *year = static_cast<SHORT>(w[0]);
    *month = w[1];
    *day = w[2];
    ms = w[3] * 60000LL + w[4];
  } else {
    double whole = std::floor(serial);
    FarSerialToCivil(whole, year, month, day);
    ms = std::llround((serial - whole) * 86400000.0);
  }
  long long secs = (ms + 500) / 1000;
  if (secs >= 86400) secs = 86399;
  *hour = static_cast<int>(secs / 3600);
  *minute = static_cast<int>(secs / 60 % 60);
  *second = static_cast<int>(secs % 60);
}

namespace {

// The serial of midnight starting a civil date, the inverse of SerialToCivil.
double CivilToSerial(long long y, int m, int d) {
  if (y != 0 && y >= INT16_MIN && y <= INT16_MAX) {
    GridCell cell{};
    const WORD w[kDateWords] = {static_cast<WORD>(y), static_cast<WORD>(m), static_cast<WORD>(d), 0, 0};
    std::memcpy(cell.bytes, w, sizeof w);
    cell.bytes[GRIDCELL_OFS_TYPE] = GRIDCELL_DATETIME;
    double serial = 0;
    if (GridDateToSerial(&cell, &serial) == GRID_OK && serial > 0) return serial;
  }
  return FarCivilToSerial(y, m, d);
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// A name in full (a run of four letters or more) or its first three letters.
std::string NameOf(const char* name, size_t run) { return run >= 4 ? name : std::string(name, 3); }

// A tick label picture. Runs of a letter are fields: y the year (one or two
// letters its last two digits, more the whole year), M the month (three
// letters its name, four or more the name in full), d the day (three
// letters the weekday's name, four or more in full), H the hour, h the hour
// of a twelve-hour clock, m the minute, s the second, u the millisecond
// (two letters or more three digits), t the AM or PM mark (one letter its
// first letter). A field of one letter has no leading zero, of two a
// leading zero; other characters are copied.
std::string FormatDatePicture(double serial, const std::string& picture) {
  long long y;
  int mo, d, h, mi, s;
  SerialToCivil(serial, &y, &mo, &d, &h, &mi, &s);
  if (!std::isfinite(serial)) serial = 0;
  const double whole = std::floor(serial);
  // The day numbers count from a Monday.
  const int weekday = static_cast<int>(std::fmod(std::fmod(whole, 7) + 7, 7));
  const int ms = static_cast<int>(std::llround((serial - whole) * 86400000.0) % 1000);
  std::string out;
  char buf[32];
  auto number = [&](long long v, size_t run, int width) {
    std::snprintf(buf, sizeof buf, "%0*lld", run >= 2 ? width : 1, v);
    out += buf;
  };
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case 'y':
        if (run <= 2) number(((y % 100) + 100) % 100, run, 2);
        else number(y, run, run >= 4 ? 4 : 1);
        break;
      case 'M':
        if (run >= 3) out += NameOf(kMonths[(mo + 11) % 12], run);
        else number(mo, run, 2);
        break;
      case 'd':
        if (run >= 3) out += NameOf(kWeekdays[weekday], run);
        else number(d, run, 2);
        break;
      case 'H': number(h, run, 2); break;
      case 'h': number(h % 12 == 0 ? 12 : h % 12, run, 2); break;
      case 'm': number(mi, run, 2); break;
      case 's': number(s, run, 2); break;
      case 'u': number(ms, run, 3); break;
      case 't': out += run >= 2 ? (h < 12 ? "AM" : "PM") : (h < 12 ? "A" : "P"); break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

// A picture of blanks only shows nothing: the graph builders write a blank
// for the part a label leaves out.
bool BlankPicture(const std::string& picture) { return picture.find_first_not_of(' ') == std::string::npos; }

// The pictures a date or time axis labels its ticks with: the date's and
// the time's, joined by a blank.
struct DatePictures {
  std::string date, time;
  bool Blank() const { return BlankPicture(date) && BlankPicture(time); }
};

// The pictures a side of an axis holds (1139, 1140).
DatePictures SidePictures(const Object& axis, LONG side) {
  return {TextOf(axis, 1139, static_cast<int>(side)), TextOf(axis, 1140, static_cast<int>(side))};
}

std::string FormatDate(double serial, const DatePictures& pictures) {
  const std::string date = BlankPicture(pictures.date) ? std::string() : FormatDatePicture(serial, pictures.date);
  const std::string time = BlankPicture(pictures.time) ? std::string() : FormatDatePicture(serial, pictures.time);
  return date.empty() || time.empty() ? date + time : date + " " + time;
}

}  // namespace

std::vector<Tick> CategoryTicks(const Scale& s, const std::vector<std::string>& labels, int every) {
  std::vector<Tick> ticks;
  double lo = std::min(s.lo, s.hi), hi = std::max(s.lo, s.hi);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return ticks;
  every = std::max(1, every);
  constexpr size_t kMaxTicks = 400;
  double first = std::max(1.0, std::ceil(lo - 1e-9));
  // Every k-th place from the first one, so the thinned ticks keep to the
  // same places as the range moves.
  first += std::fmod(every - std::fmod(first - 1, every), every);
  for (double p = first; p <= hi + 1e-9 && ticks.size() < kMaxTicks; p += every) {
    size_t i = static_cast<size_t>(p) - 1;
    std::string label = labels.empty() ? FormatTick(p, 1, 0) : i < labels.size() ? labels[i] : std::string();
    ticks.push_back({p, true, std::move(label)});
  }
  return ticks;
}

std::vector<Tick> MakeTicks(const Object* axis, const Scale& s) {
  std::vector<Tick> ticks;
  double llo = std::min(s.llo, s.lhi), lhi = std::max(s.llo, s.lhi);
  int format = axis ? IntOf(*axis, 1149) : 0;
  constexpr size_t kMaxTicks = 400;
  if (IsLog(s.type)) {
    // Decades, or doublings on base 2, in the linear measure.
    double f = s.type == 3 ? std::log(10.0) : 1;
    double base = s.type == 10 ? 2 : 10;
    double first = std::floor(llo / f), last = std::ceil(lhi / f);
    double every = std::max(1.0, std::ceil((last - first) / 12));
    for (double k = first; k <= last && ticks.size() < kMaxTicks; k += every) {
      double v = std::pow(base, k);
      double l = s.Linear(v);
      if (l >= llo - 1e-9 && l <= lhi + 1e-9) {
        char buf[32];
        if (base == 10 ? k >= -3 && k <= 5 : k >= -10 && k <= 20)
          std::snprintf(buf, sizeof buf, "%g", v);
        else
          std::snprintf(buf, sizeof buf, base == 10 ? "1E%d" : "2^%d", static_cast<int>(k));
        ticks.push_back({v, true, buf});
      }
      if (every == 1 && base == 10)
        for (int m = 2; m <= 9; ++m) {
          double mv = v * m, ml = s.Linear(mv);
          if (ml >= llo && ml <= lhi) ticks.push_back({mv, false, ""});
        }
    }
    return ticks;
  }
  if (IsProb(s.type)) {
    static const double kPercents[] = {0.01, 0.1, 1, 5, 10, 20, 30, 50, 70, 80, 90, 95, 99, 99.9, 99.99};
    for (double p : kPercents) {
      double v = s.type == 4 ? p : p / 100;
      double l = s.Linear(v);
      if (l >= llo && l <= lhi) ticks.push_back({v, true, FormatTick(v, s.type == 4 ? 0.01 : 0.0001, 0)});
    }
    return ticks;
  }
  if (s.type == 11) {
    // Whole multiples of the powers of ten between the ends, kept where they
    // stand apart on the axis: powers of ten first, then fives and twos,
    // then the others.
    double a = std::min(std::fabs(s.lo), std::fabs(s.hi)), b = std::max(std::fabs(s.lo), std::fabs(s.hi));
    double sign = s.lo < 0 ? -1 : 1;
    double gap = (lhi - llo) / 12;
    std::vector<double> kept;
    if (a > 0 && std::isfinite(b) && std::ceil(std::log10(b)) - std::floor(std::log10(a)) < 40)
      for (int m : {1, 5, 2, 3, 4, 6, 7, 8, 9})
        for (double k = std::floor(std::log10(a)); k <= std::ceil(std::log10(b)); ++k) {
          double v = m * std::pow(10.0, k);
          if (v < a * (1 - 1e-12) || v > b * (1 + 1e-12)) continue;
          double l = s.Linear(sign * v);
          bool apart = std::all_of(kept.begin(), kept.end(), [&](double w) { return std::fabs(s.Linear(w) - l) >= gap; });
          if (apart && kept.size() < kMaxTicks) kept.push_back(sign * v);
        }
    std::sort(kept.begin(), kept.end());
    for (double v : kept) ticks.push_back({v, true, FormatTick(v, std::fabs(v), 0)});
    return ticks;
  }
  double span = lhi - llo;
  double step = 0;
  bool date = s.type == 7 || s.type == 8;
  if (date) {
    step = PageGetDateTickInterval(llo, lhi);
  } else {
    // A range of the axis's own ticks at its step; the step's default of 1,
    // never given, gives way to a nice step where it would crowd the axis
    // with more than ten (a range of hundreds with a label at every unit).
    bool autoRange = AxisFollowsData(axis);
    double given = axis ? DoubleOf(*axis, 1033) : 0;
    double most = axis && FindValue(*axis, 1033) ? 100 : 10;
    step = !autoRange && given > 0 && span / given <= most * (1 + 1e-9) ? given : NiceStep(span, 5);
    if (s.type == 9) step = std::max(1.0, std::round(step));
  }
  if (!(step > 0) || !std::isfinite(step) || span / step > 1000) step = NiceStep(span, 5);
  // Major ticks are labelled by the pictures of the major tick side, else
  // of the axis's own side, else by a picture that suits the step.
  DatePictures pictures;
  if (date && axis) {
    pictures = SidePictures(*axis, kSideMajorTicks);
    if (pictures.Blank()) pictures = SidePictures(*axis, kSideLine);
  }
  if (date && pictures.Blank()) {
    if (step < 1) pictures = {"", "HH:mm"};
    else pictures = {step >= 365 ? "yyyy" : step >= 28 ? "MMM yyyy" : "MM/dd/yyyy", ""};
  }
  if (date && step >= 28) {
    // Whole months, quarters or years from the first of a month.
    long long months = step < 60 ? 1 : step < 120 ? 3 : step < 200 ? 6 : 12 * std::max(1LL, std::llround(step / 365.25));
    long long y;
    int mo, d, hh, mm, ss;
    SerialToCivil(llo, &y, &mo, &d, &hh, &mm, &ss);
    long long index = y * 12 + (mo - 1);
    index -= ((index % months) + months) % months;
    for (; ticks.size() < kMaxTicks; index += months) {
      long long yy = index >= 0 ? index / 12 : -((-index + 11) / 12);
      int m = static_cast<int>(index - yy * 12) + 1;
      double v = CivilToSerial(yy, m, 1);
      if (v > lhi) break;
      if (v >= llo) ticks.push_back({v, true, FormatDate(v, pictures)});
    }
    return ticks;
  }
  double first = std::ceil(llo / step - 1e-9);
  int minors = date ? 0 : 4;
  // Ends far from zero beside the step (day numbers against a step of an
  // hour) carry rounding that may put a tick at an end a little beyond it.
  const double slack = step * 1e-9 + (std::fabs(llo) + std::fabs(lhi)) * 1e-15;
  for (double k = first - 1; ticks.size() < kMaxTicks; ++k) {
    double v = k * step;
    // A date tick stands on its whole millisecond, so one at midnight names
    // the day it starts.
    if (date) v = std::round(v * 86400000.0) / 86400000.0;
    if (v > lhi + slack) break;
    if (v >= llo - slack)
      ticks.push_back({v, true, date ? FormatDate(v, pictures) : FormatTick(v, step, format)});
    for (int m = 1; m <= minors; ++m) {
      double mv = v + step * m / (minors + 1);
      if (mv >= llo && mv <= lhi) ticks.push_back({mv, false, ""});
    }
  }
  return ticks;
}

// --- values -----------------------------------------------------------------

LONG TupleRowEnd(const Object& plot, const Object& tuple, int dimension) {
  if (RowEndIsErrorColumn(IntOf(plot, 782, dimension), IntOf(tuple, 2313, dimension))) return -2;
  return IntOf(tuple, 2328, dimension);
}

int TupleColumnCount(const Object& tuple, int dimension) { return std::max<LONG>(1, IntOf(tuple, 2315, dimension)); }

namespace {

// Where the values of one dimension of a tuple are read: the column (-1
// for row numbers) and the rows from `first` up to `len`.
struct ColumnSpan {
  GRIDDATA grid = 0;
  LONG column = -1;
  LONG first = 0, len = 0;
};

// False when the dimension has no column of that offset.
bool SpanOf(const Object& plot, const Object& tuple, int dimension, int offset, ColumnSpan* span) {
  PageState* st = StateOf(plot.page());
  Object* data = st ? Get(st->data) : nullptr;
  GRIDDATA grid = data ? DataGrid(*data) : 0;
  LONG first = 0, last = GRID_MAX_ROWS - 1;
  if (IntOf(plot, 788)) {
    first = std::max<LONG>(0, IntOf(plot, 789));
    last = std::min<LONG>(last, IntOf(plot, 790));
  }
  auto length = [&](int d, int off) -> LONG {
    LONG c = IntOf(tuple, 2312, d);
    LONG source = IntOf(tuple, 2325, d);
    if (c < 0 || !grid || source == 2 || source == 5) return 0;
    LONG stepCols = std::max<LONG>(1, IntOf(tuple, 2327, d));
    return RowsShown(GridGetColumnLength(grid, c + off * stepCols), TupleRowEnd(plot, tuple, d), last);
  };
  span->grid = grid;
  span->first = first;
  LONG column = IntOf(tuple, 2312, dimension);
  LONG source = IntOf(tuple, 2325, dimension);
  if (column == PAGE_COLUMN_DELETED) return false;
  if (column < 0 || source == 2 || source == 5) {
    if (offset > 0) return false;
    // Row numbers, as many as the longest column of the tuple.
    LONG n = 0;
    for (int d = 1; d <= 3; ++d)
      if (d != dimension) n = std::max(n, length(d, 0));
    span->column = -1;
    span->len = n;
    return true;
  }
  if (offset >= TupleColumnCount(tuple, dimension)) return false;
  span->column = column + offset * std::max<LONG>(1, IntOf(tuple, 2327, dimension));
  span->len = length(dimension, offset);
  return true;
}

}  // namespace

std::vector<double> TupleColumn(const Object& plot, const Object& tuple, int dimension, int offset) {
  std::vector<double> out;
  ColumnSpan span;
  if (!SpanOf(plot, tuple, dimension, offset, &span)) return out;
  if (span.column < 0) {
    for (LONG r = span.first; r < span.len; ++r) out.push_back(static_cast<double>(r + 1));
    return out;
  }
  if (span.len <= span.first) return out;
  out.resize(static_cast<size_t>(span.len - span.first));
  if (GridReadNumbers(span.grid, span.column, span.first, span.len - span.first, out.data()) != GRID_OK) out.clear();
  // The worksheet's dates and times read as no numbers: they plot at their
  // day numbers, as the date axes count them.
  if (std::none_of(out.begin(), out.end(), [](double v) { return std::isnan(v); })) return out;
  std::vector<GridCell> cells(out.size(), GridCell{});
  if (GridReadCells(span.grid, cells.data(), span.column, span.first, static_cast<LONG>(cells.size()), 0) != GRID_OK)
    return out;
  for (size_t i = 0; i < cells.size(); ++i) {
    double serial;
    if (GridCellType(cells[i]) == GRIDCELL_DATETIME && GridDateToSerial(&cells[i], &serial) == GRID_OK) out[i] = serial;
    GridCellFreeText(cells[i]);
  }
  return out;
}

bool TupleErrorColumns(const Object& plot, const Object& tuple, int dimension, std::vector<double>* up,
                       std::vector<double>* down, bool* alone) {
  const LONG column = IntOf(tuple, 2313, dimension);
  const LONG option = IntOf(plot, 782, dimension);
  // A column deleted from the worksheet gives no bars; of two, the other
  // one still gives its own.
  const bool two = RowEndIsErrorColumn(option, column);
  const LONG below = two ? IntOf(tuple, 2328, dimension) : PAGE_NONE;
  if (two ? column < 0 && below < 0 : column < 0 || option != kOneErrorColumn) return false;
  *alone = two && (column < 0 || below < 0);
  ColumnSpan span;
  // The error rows pair with the plotted ones: the same first row and count.
  if (!SpanOf(plot, tuple, dimension, 0, &span) || !span.grid) return false;
  auto read = [&](LONG c, std::vector<double>* out) {
    out->assign(span.len > span.first ? static_cast<size_t>(span.len - span.first) : 0, kNaN);
    if (out->empty() || c < 0) return;
    const LONG rows = std::min(span.len, GridGetColumnLength(span.grid, c)) - span.first;
    if (rows > 0 && GridReadNumbers(span.grid, c, span.first, rows, out->data()) != GRID_OK) out->assign(out->size(), kNaN);
  };
  read(column, up);
  if (two) read(below, down);
  else down->clear();
  return true;
}

std::vector<double> TuplePlaces(const Object& plot, const Object& tuple, int dimension, std::vector<std::string>* labels) {
  std::vector<double> out;
  if (labels) labels->clear();
  ColumnSpan span;
  if (!SpanOf(plot, tuple, dimension, 0, &span) || span.len <= span.first) return out;
  const size_t n = static_cast<size_t>(span.len - span.first);
  if (span.column < 0) {
    for (size_t i = 0; i < n; ++i) {
      out.push_back(static_cast<double>(i + 1));
      if (labels) labels->push_back(std::to_string(span.first + static_cast<LONG>(i) + 1));
    }
    return out;
  }
  std::vector<GridCell> cells(n, GridCell{});
  if (GridReadCells(span.grid, cells.data(), span.column, span.first, static_cast<LONG>(n), 0) != GRID_OK) return out;
  // The labels read as the worksheet shows the cells: in each cell's own
  // number, date and time format, the worksheet's defaults for the rest.
  GridDisplayDefaults shown;
  if (labels) GridWorksheetDisplayDefaults(span.grid, &shown);
  GridStyle style;
  for (size_t i = 0; i < n; ++i) {
    GridCell& cell = cells[i];
    BYTE type = GridCellType(cell);
    bool empty = type == GRIDCELL_EMPTY || type == GRIDCELL_EMPTYTEXT || type == GRIDCELL_MISSING;
    out.push_back(empty ? kNaN : static_cast<double>(i + 1));
    if (labels && !empty) GridCellStyle(span.grid, span.column, span.first + static_cast<LONG>(i), &style);
    if (labels) labels->push_back(empty ? std::string() : GridDisplayText(cell, &style, shown));
    GridCellFreeText(cell);
  }
  return out;
}

// --- computed symbol values and error bars ------------------------------------

namespace {

// The symbol-value calculations (2331).
enum SymbolKind : LONG { kSymbolMean = 101, kSymbolFirst = 250, kSymbolMedian = 300, kSymbolMinimum = 301 };

StatsResult StatsOf(const std::vector<double>& values) {
  StatsResult r;
  StatsComputeValues(values.data(), values.size(), &r);
  return r;
}

double SymbolValue(LONG kind, const std::vector<double>& values, const StatsResult& s) {
  switch (kind) {
    case kSymbolMedian: return s.value[STAT_MEDIAN];
    case kSymbolMinimum: return s.value[STAT_MIN];
    case kSymbolFirst:
      for (double v : values)
        if (std::isfinite(v)) return v;
      return kNaN;
    default: return s.value[STAT_MEAN];
  }
}

// Where an error kind puts a bar's end on a side: a distance from the symbol
// value (`reach`) or a value of its own (`end`).
struct BarEnd {
  double reach = kNaN, end = kNaN;
};

BarEnd ErrorEnd(LONG kind, const StatsResult& s, bool up) {
  const double* v = s.value;
  const double sd = v[STAT_STDDEV];
  switch (kind) {
    case 102: return {sd, kNaN};
    case 103: return {v[STAT_STDERR], kNaN};
    case 95: return {v[STAT_CONF95], kNaN};
    case 99: return {v[STAT_CONF99], kNaN};
    case 275: return {StatsStudentT(0.90, v[STAT_COUNT] - 1) * v[STAT_STDERR], kNaN};
    case 210: return {2 * sd, kNaN};
    case 225: return {3 * sd, kNaN};
    case 303: return {v[STAT_VARIANCE], kNaN};
    case 300: return {v[STAT_IQR], kNaN};
    case 302: return {kNaN, v[up ? STAT_P95 : STAT_P5]};
    case 304: return {kNaN, v[STAT_MIN]};
    case 305: return {kNaN, v[STAT_MAX]};
    case 306: return {kNaN, v[STAT_P25]};
    case 307: return {kNaN, v[STAT_P75]};
    case 0: return {kNaN, v[up ? STAT_MAX : STAT_MIN]};  // the range
    default: return {};  // 101 and the kinds with no bar
  }
}

// One computed point of a dimension: the symbol value and the bar sizes
// up and down (NaN where a side has none).
struct Computed {
  double value = kNaN, up = kNaN, down = kNaN;
};

Computed Compute(const Object& tuple, int dimension, const std::vector<double>& values) {
  const StatsResult s = StatsOf(values);
  Computed c;
  c.value = SymbolValue(IntOf(tuple, 2331, dimension), values, s);
  if (!std::isfinite(c.value)) return c;
  const BarEnd up = ErrorEnd(IntOf(tuple, 2329, dimension), s, true);
  const BarEnd down = ErrorEnd(IntOf(tuple, 2330, dimension), s, false);
  c.up = std::isfinite(up.end) ? up.end - c.value : up.reach;
  c.down = std::isfinite(down.end) ? c.value - down.end : down.reach;
  return c;
}

// The dimensions a plot's engine style computes, as bits 1 (x) and 2 (y).
int ComputingDimensions(const Object& plot) {
  switch (IntOf(plot, 832)) {
    case 4: case 11: case 15: return 1;
    case 5: case 12: case 16: return 2;
    case 6: return 3;
    default: return 0;
  }
}

bool ReadsColumn(const Object& tuple, int dimension) {
  const LONG source = IntOf(tuple, 2325, dimension);
  return IntOf(tuple, 2312, dimension) >= 0 && source != 2 && source != 5;
}

}  // namespace

bool ComputedValues(const Object& plot, const Object& tuple, int index, const bool places[2], PlottedValues* out) {
  int computes = 0;
  for (int d = 1; d <= 2; ++d)
    if ((ComputingDimensions(plot) & d) && IntOf(tuple, 2331, d) != 0) computes |= d;
  if (!computes) return false;
  *out = PlottedValues{};
  std::vector<double>* value[2] = {&out->x, &out->y};
  std::vector<double>* up[2] = {&out->ex, &out->ey};
  std::vector<double>* down[2] = {&out->exLow, &out->eyLow};
  auto push = [&](int d, const Computed& c) {
    value[d - 1]->push_back(c.value);
    up[d - 1]->push_back(c.up);
    down[d - 1]->push_back(c.down);
  };
  auto positions = [&](int d) {
    return places[d - 1] ? TuplePlaces(plot, tuple, d) : TupleColumn(plot, tuple, d);
  };
  // Every number of a dimension's columns, column after column.
  auto allOf = [&](int d) {
    std::vector<double> all;
    for (int k = 0; k < TupleColumnCount(tuple, d); ++k) {
      std::vector<double> column = TupleColumn(plot, tuple, d, k);
      all.insert(all.end(), column.begin(), column.end());
    }
    return all;
  };
  const LONG style = IntOf(plot, 832);
  const int other = computes == 1 ? 2 : 1;  // the dimension of the places
  if (style == 11 || style == 12) {
    // A point of each row, across the columns.
    const int d = computes == 1 ? 1 : 2;
    std::vector<std::vector<double>> columns;
    size_t rows = 0;
    for (int k = 0; k < TupleColumnCount(tuple, d); ++k) {
      columns.push_back(TupleColumn(plot, tuple, d, k));
      rows = std::max(rows, columns.back().size());
    }
    // Without a column of places the rows stand at their numbers, as many
    // as the longest of the columns.
    std::vector<double> at = positions(other);
    if (!ReadsColumn(tuple, other)) {
      const LONG first = IntOf(plot, 788) ? std::max<LONG>(0, IntOf(plot, 789)) : 0;
      at.resize(rows);
      for (size_t i = 0; i < rows; ++i) at[i] = places[other - 1] ? i + 1.0 : static_cast<double>(first + i + 1);
    }
    rows = std::min(rows, at.size());
    for (size_t i = 0; i < rows; ++i) {
      std::vector<double> across;
      for (const std::vector<double>& c : columns)
        if (i < c.size()) across.push_back(c[i]);
      push(d, Compute(tuple, d, across));
      push(other, Computed{at[i], kNaN, kNaN});
    }
    return true;
  }
  if (style == 15 || style == 16) {
    // A point of each value of the other dimension, from the rows that
    // hold it, in the order the values first come.
    const int d = computes == 1 ? 1 : 2;
    const std::vector<double> at = positions(other), values = TupleColumn(plot, tuple, d);
    std::map<double, size_t> groupOf;
    std::vector<std::vector<double>> groups;
    std::vector<double> where;
    for (size_t i = 0; i < std::min(at.size(), values.size()); ++i) {
      if (!std::isfinite(at[i])) continue;
      auto [g, added] = groupOf.try_emplace(at[i], groups.size());
      if (added) groups.emplace_back(), where.push_back(at[i]);
      groups[g->second].push_back(values[i]);
    }
    for (size_t g = 0; g < groups.size(); ++g) {
      push(d, Compute(tuple, d, groups[g]));
      push(other, Computed{where[g], kNaN, kNaN});
    }
    return true;
  }
  // One point of the whole tuple.
  for (int d = 1; d <= 2; ++d) {
    if (computes & d) {
      push(d, Compute(tuple, d, allOf(d)));
    } else {
      double at = static_cast<double>(index + 1);
      if (ReadsColumn(tuple, d) && !places[d - 1]) {
        const std::vector<double> column = TupleColumn(plot, tuple, d);
        at = static_cast<size_t>(index) < column.size() ? column[static_cast<size_t>(index)] : kNaN;
      }
      push(d, Computed{at, kNaN, kNaN});
    }
  }
  return true;
}

Object* PlotAxisOf(const Object& plot, int dimension) {
  Object* a = HandleOf(plot, 777, dimension);
  if (a && a->kind() == PAGE_KIND_AXIS) return a;
  Object* graph = Get(plot.parent());
  if (!graph) return nullptr;
  for (PAGEHANDLE h : graph->children())
    if (Object* k = Get(h); k && k->kind() == PAGE_KIND_AXIS && IntOf(*k, 1026) == dimension) return k;
  return nullptr;
}

bool IsCategoryAxis(const Object* axis) { return axis && IntOf(*axis, 1025) == kCategoryScale; }

FontStyle FontOf(const Object* text, double defaultSize) {
  FontStyle f;
  f.size = defaultSize;
  if (!text) return f;
  f.face = TextOf(*text, 1282);
  LONG size = IntOf(*text, 1283);
  if (FindValue(*text, 1283) && size > 0) f.size = std::min<LONG>(size, 20000);
  f.style = IntOf(*text, 1298);
  // Italic, bold and underline (1316 to 1318), once set, decide over the
  // style bits; so does the colour 1323 over 1286.
  constexpr std::pair<LONG, int> kStyleSwitches[] = {{1316, 2}, {1317, 1}, {1318, 4}};
  for (const auto& [id, bit] : kStyleSwitches)
    if (FindValue(*text, id)) f.style = IntOf(*text, id) ? (f.style | bit) : (f.style & ~bit);
  COLORREF c = static_cast<COLORREF>(IntOf(*text, FindValue(*text, 1323) ? 1323 : 1286));
  f.color = c == 0xFFFF0000 ? 0 : c;
  return f;
}

FontStyle TitleFontOf(const Object* text, double defaultSize) {
  FontStyle f = FontOf(text, defaultSize);
  if (!text) return f;
  // A face or size of the text's own (the text options set them) wins.
  if (std::string face = TextOf(*text, 1296); !face.empty() && TextOf(*text, 1282).empty()) f.face = face;
  if (LONG size = IntOf(*text, 1297); size > 0 && !FindValue(*text, 1283)) f.size = std::min<LONG>(size, 20000);
  return f;
}

}  // namespace pageengine
