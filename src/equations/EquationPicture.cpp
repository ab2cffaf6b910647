/*
 * Draws a small sketch of a standard equation, its formula on top and its curve or surface below,
 * and returns the bytes of a BMP file. DrawEquationPicture looks up sample values by the
 * equation's name, takes the function line from the equation text, and has a Function compile that
 * text in the evaluator before anything is drawn. Cairo and Pango then draw the picture, and
 * DrawCurve or DrawSurface samples the Function point by point. Last, the pixels are reduced to a
 * palette and written out. Sampling goes through the evaluator's current context, so the Function
 * must stay alive and current until the drawing is done.
 */
#include "equations/EquationPicture.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "engines/eval/evalf.h"
#include "platform/core/winbase.h"

// After the platform's headers: glib defines TRUE and FALSE as macros.
#include <cairo.h>
#include <pango/pangocairo.h>

namespace equationpicture {

namespace {

// Sample values for each standard equation's sketch: its parameters and
// the range of x (and y for a surface) over which its shape shows.
struct Sketch {
  // Compared whole and with case against the name given to DrawEquationPicture.
  const char* name;
  // Function turns the semicolons into line breaks and runs the result as evaluator lines, so each
  // part must be a complete assignment.
  const char* parameters;  // "a=1;b=2"
  // Both ends are sampled. A start such as 0.3 or 0.05 keeps x = 0 itself out of the samples.
  double x0, x1;
  // Chooses DrawSurface over DrawCurve; a curve is sampled with y held at 0.
  bool surface;
  // The range of y, read for surfaces alone. It is unrelated to a parameter called y0 in the text
  // above: the "Gaussian" surface sets the parameter to 2.5 while this range runs from 0 to 5.
  double y0, y1;
};

// The search runs through the whole table without stopping, so if a name were entered twice the
// later row would win. An equation without a row here gets no picture.
constexpr Sketch kSketches[] = {
    {"Linear", "y0=1;a=0.8", 0, 5, false, 0, 0},
    {"Quadratic", "y0=3;a=-2;b=0.4", 0, 5, false, 0, 0},
    {"Cubic", "y0=0;a=3;b=-2;c=0.3", 0, 5, false, 0, 0},
    {"Inverse First Order", "y0=1;a=2", 0.3, 5, false, 0, 0},
    {"Decay, Single, 2 Parameter", "a=5;b=0.8", 0, 5, false, 0, 0},
    {"Decay, Single, 3 Parameter", "y0=1;a=4;b=0.8", 0, 5, false, 0, 0},
    {"Decay, Double, 4 Parameter", "a=3;b=3;c=2;d=0.3", 0, 5, false, 0, 0},
    {"Rise, Single, 2 Parameter", "a=5;b=0.8", 0, 5, false, 0, 0},
    {"Rise, Single, 3 Parameter", "y0=1;a=4;b=0.8", 0, 5, false, 0, 0},
    {"Growth, Single, 2 Parameter", "a=0.2;b=0.6", 0, 5, false, 0, 0},
    {"Sigmoid, 3 Parameter", "a=5;b=0.5;x0=2.5", 0, 5, false, 0, 0},
    {"Sigmoid, 4 Parameter", "y0=1;a=4;b=0.5;x0=2.5", 0, 5, false, 0, 0},
    {"Logistic, 4 Parameter", "y0=1;a=4;x0=2;b=-3", 0.05, 5, false, 0, 0},
    {"Hill, 3 Parameter", "a=5;b=3;c=2", 0, 5, false, 0, 0},
    {"Gompertz, 3 Parameter", "a=5;b=0.6;x0=2", 0, 5, false, 0, 0},
    {"Gaussian, 3 Parameter", "a=5;x0=2.5;b=0.7", 0, 5, false, 0, 0},
    {"Gaussian, 4 Parameter", "y0=1;a=4;x0=2.5;b=0.7", 0, 5, false, 0, 0},
    {"Lorentzian, 3 Parameter", "a=5;x0=2.5;b=0.5", 0, 5, false, 0, 0},
    {"2 Parameter", "a=1;b=1.5", 0, 5, false, 0, 0},
    {"3 Parameter", "y0=1;a=2;b=0.5", 0, 5, false, 0, 0},
    {"Single Rectangular, 2 Parameter", "a=5;b=1", 0, 5, false, 0, 0},
    {"Hyperbolic Decay, 3 Parameter", "y0=1;a=4;b=1", 0, 5, false, 0, 0},
    {"Sine and Cosine, 4 Parameter", "y0=0;a=2;b=2.5;c=1", 0, 5, false, 0, 0},
    {"Plane", "z0=1;a=0.5;b=0.3", 0, 5, true, 0, 5},
    {"Paraboloid", "z0=0;a=-2;b=-2;c=0.4;d=0.4", 0, 5, true, 0, 5},
    {"Gaussian", "a=5;x0=2.5;b=1;y0=2.5;c=1", 0, 5, true, 0, 5},
};

// The inks, each a run of shades from the white paper to the ink.
struct Rgb {
  // Channels from 0 to 255; int, so that differences between two colours can be negative.
  int r, g, b;
};
// Also the background that is painted first, and the filler for unused entries of the BMP's colour
// table.
constexpr Rgb kPaper{255, 255, 255};
constexpr Rgb kInks[] = {{32, 32, 32}, {28, 95, 180}, {150, 150, 150}};
constexpr int kShades = 85;  // 1 + 3 * 85 = 256 palette entries
constexpr Rgb kText = kInks[0], kCurve = kInks[1], kFrame = kInks[2];

// Entry 0 is the paper, then each ink has 85 entries in the order of kInks: 1 to 85, 86 to 170 and
// 171 to 255. The full ink is the last of its run, so the curve's own colour is entry 170.
std::vector<Rgb> Palette() {
  std::vector<Rgb> palette{kPaper};
  for (const Rgb& ink : kInks)
    for (int i = 1; i <= kShades; ++i) {
      // Integer steps that end exactly on the ink: from 255 to 32, i = 1 gives 255 - 223 / 85 =
      // 253 and i = 85 gives 255 - 223 = 32.
      auto mix = [i](int paper, int ink) { return paper + (ink - paper) * i / kShades; };
      palette.push_back({mix(kPaper.r, ink.r), mix(kPaper.g, ink.g), mix(kPaper.b, ink.b)});
    }
  return palette;
}

void SetColour(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

// Removing "\r" as well lets SectionLines split at "\n" alone and still read text with "\r\n" line
// ends. A text of blanks gives an empty string.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Gives the trimmed, non-empty lines under the header "[section]", in order. The header must match
// exactly, case included; if it occurs again later, the lines under it are added too.
std::vector<std::string> SectionLines(const std::string& text, const std::string& section) {
  std::vector<std::string> lines;
  bool inside = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(start, end - start));
    // Past the last line this exceeds the text's size, which ends the loop, so a final line
    // without a line break is still read.
    start = end + 1;
    // Any line that starts with "[" counts as a header: it ends the section before it and is never
    // returned as content.
    if (!line.empty() && line.front() == '[') {
      inside = line == "[" + section + "]";
      continue;
    }
    if (inside && !line.empty()) lines.push_back(line);
  }
  return lines;
}

// Expects a trimmed line. A bare "fit" is no match, since the blank after it is part of the test.
bool IsFitLine(const std::string& line) { return line.compare(0, 4, "fit ") == 0; }

// --- formula markup ----------------------------------------------------------------

struct Token {
  // kOther is a single character: an operator, a bracket, a blank or one byte of a multi-byte
  // character.
  enum Kind { kName, kNumber, kOther } kind;
  std::string text;
};

// Splits without dropping anything, so the tokens joined together give the formula back, blanks
// included. "a*x0^2" becomes "a", "*", "x0", "^", "2".
std::vector<Token> Tokens(const std::string& s) {
  std::vector<Token> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t j = i + 1;
    Token::Kind kind = Token::kOther;
    if (std::isalpha(c) || c == '_') {
      while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])) || s[j] == '_')) ++j;
      kind = Token::kName;
    } else if (std::isdigit(c) || c == '.') {
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      kind = Token::kNumber;
    }
    out.push_back({kind, s.substr(i, j - i)});
    i = j;
  }
  return out;
}

// Pango reads these three characters as markup, so a formula with "<" in it would otherwise fail
// to parse or lose text.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

// The index of the ")" that closes the "(" at `open`, or the end.
size_t Closing(const std::vector<Token>& t, size_t open, size_t end) {
  // Counts nested brackets: for "(a*(b+c))" the inner ")" brings the depth from 2 to 1 and the
  // last one to 0, which is the match.
  int depth = 0;
  for (size_t i = open; i < end; ++i) {
    if (t[i].text == "(") ++depth;
    if (t[i].text == ")" && --depth == 0) return i;
  }
  return end;
}

// Turns the tokens from begin up to, but not including, end into Pango markup. It calls itself for
// the group in a power, and each call keeps its own list of open brackets.
std::string Markup(const std::vector<Token>& t, size_t begin, size_t end) {
  std::string out;
  // What each open bracket must be closed with, innermost last. In "abs(a*(x+1))" the list holds
  // "|" and then ")", so the final bracket comes out as a bar.
  std::vector<std::string> closers;
  for (size_t i = begin; i < end; ++i) {
    const Token& k = t[i];
    // The bracket must follow the name directly; with a blank between them the name is set as a
    // variable.
    const bool call = i + 1 < end && t[i + 1].text == "(";
    if (k.kind == Token::kName && k.text == "abs" && call) {
      out += "|";
      closers.push_back("|");
      // Skips the "(", whose opening mark is already written; otherwise the next round would open
      // it a second time.
      ++i;
    } else if (k.kind == Token::kName && call) {
      out += Escape(k.text) + "(";
      closers.push_back(")");
      ++i;
    } else if (k.kind == Token::kName && k.text == "pi") {
      out += "\u03C0";
    } else if (k.kind == Token::kName) {
      // Digits at the end of a name become a subscript: "x0" gives an italic x with a lowered 0.
      // Stopping at 1 keeps the first character in the letter part.
      size_t digits = k.text.size();
      while (digits > 1 && std::isdigit(static_cast<unsigned char>(k.text[digits - 1]))) --digits;
      out += "<i>" + Escape(k.text.substr(0, digits)) + "</i>";
      if (digits < k.text.size()) out += "<sub>" + k.text.substr(digits) + "</sub>";
    } else if (k.text == "(") {
      out += "(";
      closers.push_back(")");
    } else if (k.text == ")") {
      // A ")" without a partner is written as it stands, so an unbalanced formula still gives
      // well-formed markup.
      out += closers.empty() ? ")" : closers.back();
      if (!closers.empty()) closers.pop_back();
    } else if (k.text == "*") {
      out += "\u00B7";
    } else if (k.text == "-") {
      out += "\u2212";
    } else if (k.text == "^" && i + 1 < end) {
      // The power: a name or number, or a group shown without its brackets.
      size_t from = i + 1, to = i + 2;
      if (t[from].text == "(") {
        to = Closing(t, from, end);
        ++from;
      }
      // For "x^(a+1)*2" this covers "a+1": from is just after the "(" and to is the index of the
      // ")". Without a closing bracket, to is end and the rest of the range is raised.
      out += "<sup>" + Markup(t, from, std::min(to, end)) + "</sup>";
      // Leaves i on the last token used, the ")" or the single token, because the loop's ++i then
      // moves on to the next one.
      i = t[i + 1].text == "(" ? to : i + 1;
    } else {
      out += Escape(k.text);
    }
  }
  return out;
}

// --- sampling ------------------------------------------------------------------------

// The evaluator's context for one equation: its parameters set and its
// equation lines compiled; f(x) or f(x, y) read back.
class Function {
 public:
  static constexpr LONG kRadians = 314;
  Function(const std::string& equationText, const Sketch& sketch, std::string* error) {
    // The evaluator is held while the picture is drawn (the program may have
    // no other user of it then).
    EvalInitialize(GetModuleHandleA(nullptr));
    // Returning here leaves m_function empty, so Ready() is false. The constructor has still
    // completed, so the destructor runs and releases the evaluator.
    if (EvalCreateContext(&m_context, GetModuleHandleA(nullptr), nullptr, 1) != EVAL_OK || !m_context) {
      *error = "the evaluator gives no context";
      return;
    }
    EvalSetCurrentContext(0, m_context);
    // x and y get values first, because the equation's lines may use them when the program runs
    // once below. The sketch's parameters follow, and the equation's own lines come last.
    std::string program = "x=0\r\ny=0\r\n";
    EvalSetAngleUnits(m_context, kRadians);
    std::string parameters = sketch.parameters;
    std::replace(parameters.begin(), parameters.end(), ';', '\n');
    program += parameters + "\r\n";
    const std::vector<std::string> lines = SectionLines(equationText, "Equation");
    for (const std::string& line : lines)
      if (IsFitLine(line)) {
        const size_t to = line.find(" to ");
        // For "fit f to y" this keeps "f", the variable read back for every sample; without " to "
        // the rest of the line is taken. Fit lines are kept out of the program.
        m_function = Trim(line.substr(4, to == std::string::npos ? std::string::npos : to - 4));
      } else {
        program += line + "\r\n";
      }
    if (m_function.empty() || EvalCompileAndRun(program.c_str()) != EVAL_OK) {
      *error = "the formula does not evaluate: " + EvalGetLastError();
      EvalClearError();
      // An empty name is the sign of failure that Ready() tests, so it is cleared even when the
      // fit line was found.
      m_function.clear();
    }
  }
  // Undoes the constructor in reverse: the context stops being current before it is destroyed, and
  // the evaluator is released last.
  ~Function() {
    EvalReleaseCurrentContext();
    if (m_context) EvalDestroyContext(m_context, 0);
    EvalRelease(GetModuleHandleA(nullptr));
  }
  bool Ready() const { return !m_function.empty(); }
  // Sets x and y in the current context and reads the function's variable back. If the evaluator
  // refuses any step the result is NaN, which the drawing code shows as a gap.
  double operator()(double x, double y) const {
    double v = 0;
    if (EvalSetVariable("x", x) != EVAL_OK || EvalSetVariable("y", y) != EVAL_OK ||
        EvalGetVariable(m_function.c_str(), &v) != EVAL_OK)
      return std::numeric_limits<double>::quiet_NaN();
    return v;
  }

 private:
  // Zero until a context is created; the destructor then has none to destroy.
  EVALCTX m_context = 0;
  // The variable named by the fit line, or empty when the equation cannot be sampled.
  std::string m_function;
};

// The drawing area in the picture's units, with y growing downward as in cairo, so top is less
// than bottom.
struct Box {
  double left, top, right, bottom;
};

// Samples the whole curve first, since the vertical scale depends on its lowest and highest
// values, and then draws from the stored values.
void DrawCurve(cairo_t* cr, const Function& f, const Sketch& s, const Box& box) {
  constexpr int kSteps = 200;
  std::array<double, kSteps + 1> values{};
  double lo = INFINITY, hi = -INFINITY;
  for (int i = 0; i <= kSteps; ++i) {
    values[i] = f(s.x0 + (s.x1 - s.x0) * i / kSteps, 0);
    // Infinite and NaN samples stay out of the range; a single pole would otherwise leave no
    // usable scale.
    if (std::isfinite(values[i])) lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
  }
  // A constant curve would divide by zero below. For a constant 2 the range becomes 2 to 3, and
  // with the margin 1.92 to 3.08, so the line runs near the bottom.
  if (!(hi > lo)) hi = lo + 1;
  const double margin = (hi - lo) * 0.08;
  lo -= margin, hi += margin;
  // The axes: left and bottom.
  SetColour(cr, kFrame);
  cairo_set_line_width(cr, 1);
  // Half a unit in, so that a line one unit wide fills one row of pixels instead of blurring over
  // two.
  cairo_move_to(cr, box.left + 0.5, box.top);
  cairo_line_to(cr, box.left + 0.5, box.bottom - 0.5);
  cairo_line_to(cr, box.right, box.bottom - 0.5);
  cairo_stroke(cr);
  SetColour(cr, kCurve);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  bool drawing = false;
  for (int i = 0; i <= kSteps; ++i) {
    if (!std::isfinite(values[i])) {
      // Lifts the pen: the next finite sample starts a new piece, and no line is drawn across the
      // gap.
      drawing = false;
      continue;
    }
    const double px = box.left + 3 + (box.right - box.left - 6) * i / kSteps;
    const double py = box.bottom - 3 - (box.bottom - box.top - 6) * (values[i] - lo) / (hi - lo);
    if (drawing) cairo_line_to(cr, px, py);
    else cairo_move_to(cr, px, py);
    drawing = true;
  }
  cairo_stroke(cr);
}

// A surface as a wire mesh seen from above the corner where x and y start,
// z upward.
void DrawSurface(cairo_t* cr, const Function& f, const Sketch& s, const Box& box) {
  // Intervals in each direction, so 13 by 13 samples and 13 mesh lines each way.
  constexpr int kLines = 12;
  double z[kLines + 1][kLines + 1];
  double lo = INFINITY, hi = -INFINITY;
  for (int i = 0; i <= kLines; ++i)
    for (int j = 0; j <= kLines; ++j) {
      z[i][j] = f(s.x0 + (s.x1 - s.x0) * i / kLines, s.y0 + (s.y1 - s.y0) * j / kLines);
      if (std::isfinite(z[i][j])) lo = std::min(lo, z[i][j]), hi = std::max(hi, z[i][j]);
    }
  // A flat surface gets a range of 1, which puts every height at 0 and the mesh on the floor.
  if (!(hi > lo)) hi = lo + 1;
  const double width = box.right - box.left, height = box.bottom - box.top;
  const double cx = (box.left + box.right) / 2;
  // The floor is a flat diamond in the lower part of the box, its near
  // corner at the bottom; heights rise from it up to the top.
  const double floorHalfWidth = std::min(width / 2 - 4, height * 1.8), floorDepth = height * 0.32;
  // Maps u, v and h, each from 0 to 1, to the picture. u leads right and v left, and both lead up
  // the page, away from the viewer. The point (0, 0, 0) lies 2 units above the box's bottom and
  // (1, 1, 1) lies 2 units below its top.
  auto at = [&](double u, double v, double h) {
    const double px = cx + (u - v) * floorHalfWidth;
    const double py = box.bottom - 2 - (u + v) / 2 * floorDepth - h * (height - floorDepth - 4);
    return std::pair<double, double>(px, py);
  };
  SetColour(cr, kFrame);
  cairo_set_line_width(cr, 1);
  // The two floor edges from the near corner: x to the right, y to the left.
  for (auto [u, v] : {std::pair<double, double>{1, 0}, {0, 1}}) {
    auto [ax, ay] = at(0, 0, 0);
    auto [bx, by] = at(u, v, 0);
    cairo_move_to(cr, ax, ay);
    cairo_line_to(cr, bx, by);
  }
  cairo_stroke(cr);
  SetColour(cr, kCurve);
  cairo_set_line_width(cr, 0.9);
  for (int pass = 0; pass < 2; ++pass)
    for (int a = 0; a <= kLines; ++a) {
      bool drawing = false;
      for (int b = 0; b <= kLines; ++b) {
        // The first pass holds x and runs along y, the second holds y and runs along x; together
        // they make the mesh.
        const int i = pass ? b : a, j = pass ? a : b;
        if (!std::isfinite(z[i][j])) {
          drawing = false;
          continue;
        }
        auto [px, py] = at(1.0 * i / kLines, 1.0 * j / kLines, (z[i][j] - lo) / (hi - lo));
        if (drawing) cairo_line_to(cr, px, py);
        else cairo_move_to(cr, px, py);
        drawing = true;
      }
    }
  cairo_stroke(cr);
}

// The surface as 8-bit palette indices, each pixel the nearest colour.
std::vector<unsigned char> Indices(cairo_surface_t* surface, const std::vector<Rgb>& palette) {
  // Cairo may still hold drawing back; the pixel memory is up to date only after a flush.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::vector<unsigned char> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // In this format a pixel is a 32-bit number in the machine's byte order with red, green and
      // blue in its lower 24 bits, so it is read whole and shifted. Rows are stride bytes apart,
      // which may be more than w * 4.
      const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      int best = 0, bestDistance = std::numeric_limits<int>::max();
      for (size_t k = 0; k < palette.size(); ++k) {
        const int dr = r - palette[k].r, dg = g - palette[k].g, db = b - palette[k].b;
        const int d = dr * dr + dg * dg + db * db;
        // The strict comparison gives a tie to the lower index. Softened edges of a line lie
        // between paper and ink, so they find a close shade in that ink's run.
        if (d < bestDistance) best = static_cast<int>(k), bestDistance = d;
      }
      out[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(best);
    }
  return out;
}

// BMP numbers have their low byte first, whatever the machine's own order.
void Put16(std::vector<unsigned char>& out, unsigned v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A BMP file: file header, 40-byte info header, 256-colour table, rows from
// the bottom up, each padded to four bytes.
std::vector<unsigned char> Bmp(const std::vector<unsigned char>& indices, int w, int h,
                               const std::vector<Rgb>& palette) {
  // Rounds a row up to a multiple of four: a width of 10 gives 13 & ~3 = 12, hence two filler
  // bytes.
  const uint32_t stride = (static_cast<uint32_t>(w) + 3) & ~3u;
  // Where the pixels start: 14 + 40 + 1024 = 1078. It must match the bytes written before them, so
  // a change to the headers or the table has to change this too.
  const uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<unsigned char> out{'B', 'M'};
  Put32(out, offset + stride * h);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(w));
  // A positive height tells readers that the bottom row comes first, which the loop over y below
  // follows.
  Put32(out, static_cast<uint32_t>(h));
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);  // uncompressed
  Put32(out, stride * h);
  // The field counts pixels per metre: 96 / 0.0254 is about 3780.
  Put32(out, 3780);  // 96 dots an inch
  Put32(out, 3780);
  Put32(out, 256);
  Put32(out, 0);
  for (size_t k = 0; k < 256; ++k) {
    // The header promises 256 colours, so a shorter palette is filled up with the paper colour.
    const Rgb c = k < palette.size() ? palette[k] : kPaper;
    out.insert(out.end(), {static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.g),
                           static_cast<unsigned char>(c.r), 0});
  }
  for (int y = h - 1; y >= 0; --y) {
    out.insert(out.end(), indices.begin() + static_cast<ptrdiff_t>(y) * w,
               indices.begin() + static_cast<ptrdiff_t>(y + 1) * w);
    out.insert(out.end(), stride - static_cast<uint32_t>(w), 0);
  }
  return out;
}

}  // namespace

// Returns the whole line that defines the fitted variable, left side included: with "f = y0+a*x"
// and "fit f to y" it gives "f = y0+a*x". The result is empty when there is no fit line or no line
// assigns that variable.
std::string FunctionLine(const std::string& equationText) {
  const std::vector<std::string> lines = SectionLines(equationText, "Equation");
  std::string function;
  for (const std::string& line : lines)
    if (IsFitLine(line)) {
      const size_t to = line.find(" to ");
      function = Trim(line.substr(4, to == std::string::npos ? std::string::npos : to - 4));
    }
  // A second pass, because the fit line that names the variable may stand after the line that
  // defines it.
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    if (!function.empty() && eq != std::string::npos && Trim(line.substr(0, eq)) == function) return line;
  }
  return {};
}

// The result is meant for pango_layout_set_markup; special characters in the formula are already
// escaped.
std::string FormulaMarkup(const std::string& formula) {
  const std::vector<Token> tokens = Tokens(formula);
  return Markup(tokens, 0, tokens.size());
}

// On failure the result is empty and the reason is in *error, so error must point to a string. The
// steps that can fail for want of data come before any drawing.
std::vector<unsigned char> DrawEquationPicture(const std::string& name, const std::string& equationText,
                                               std::string* error, int scale) {
  const Sketch* sketch = nullptr;
  for (const Sketch& s : kSketches)
    if (name == s.name) sketch = &s;
  if (!sketch) {
    *error = "no sketch values for the equation " + name;
    return {};
  }
  const std::string formula = FunctionLine(equationText);
  if (formula.empty()) {
    *error = "no function line in the equation " + name;
    return {};
  }
  Function f(equationText, *sketch, error);
  if (!f.Ready()) return {};

  // Drawn in the picture's units, each `scale` pixels across.
  scale = std::clamp(scale, 1, 4);
  const int w = kPictureWidth, h = kPictureHeight;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, w * scale, h * scale), cairo_surface_destroy);
  // Declared after the surface, so it is destroyed before it.
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> owner(cairo_create(surface.get()), cairo_destroy);
  cairo_t* cr = owner.get();
  cairo_scale(cr, scale, scale);
  SetColour(cr, kPaper);
  cairo_paint(cr);
  SetColour(cr, kFrame);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
  cairo_stroke(cr);

  // The formula across the top, smaller or narrower when it would need two
  // lines; when it needs them all the same, broken at the sum's middle term.
  // The text is set in pixels, at a resolution `scale` times 96 (set in the
  // picture's units, a subscript would come out larger than its letter).
  cairo_save(cr);
  cairo_identity_matrix(cr);
  std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_cairo_create_layout(cr), g_object_unref);
  pango_cairo_context_set_resolution(pango_layout_get_context(layout.get()), 96.0 * scale);
  // Leaves 5 units free on each side, matching the 5 * scale at which the text is placed below.
  pango_layout_set_width(layout.get(), (w - 10) * scale * PANGO_SCALE);
  pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD);
  pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER);
  std::string markup = FormulaMarkup(formula);
  pango_layout_set_markup(layout.get(), markup.c_str(), -1);
  // Tried in order until the formula fits on one line; if none fits, the last and narrowest stays
  // set.
  for (const char* font : {"DejaVu Sans 9", "DejaVu Sans 8", "DejaVu Sans Condensed 8"}) {
    std::unique_ptr<PangoFontDescription, decltype(&pango_font_description_free)> description(
        pango_font_description_from_string(font), pango_font_description_free);
    pango_layout_set_font_description(layout.get(), description.get());
    if (pango_layout_get_line_count(layout.get()) == 1) break;
  }
  if (pango_layout_get_line_count(layout.get()) > 1) {
    size_t best = std::string::npos;
    // Looks for the " + " closest to the middle of the markup, tags counted in. A formula without
    // blanks around its plus signs has no such place and keeps Pango's own line breaks.
    for (size_t at = markup.find(" + "); at != std::string::npos; at = markup.find(" + ", at + 1))
      if (best == std::string::npos || std::abs(static_cast<double>(at) - markup.size() / 2.0) <
                                           std::abs(static_cast<double>(best) - markup.size() / 2.0))
        best = at;
    if (best != std::string::npos) {
      // The new text is three characters long as well, and the second line starts with the plus
      // sign. Setting the markup again keeps the chosen font.
      markup.replace(best, 3, "\n+ ");
      pango_layout_set_markup(layout.get(), markup.c_str(), -1);
    }
  }
  int textWidth = 0, textHeight = 0;
  pango_layout_get_pixel_size(layout.get(), &textWidth, &textHeight);
  SetColour(cr, kText);
  cairo_move_to(cr, 5 * scale, 4 * scale);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);

  // The text's height is in pixels and the box in units, hence the division: 36 pixels at scale 2
  // are 18 units, so the box starts at 4 + 18 + 5 = 27.
  const Box box{10, 4.0 + static_cast<double>(textHeight) / scale + 5, w - 10.0, h - 6.0};
  if (sketch->surface) DrawSurface(cr, f, *sketch, box);
  else DrawCurve(cr, f, *sketch, box);

  const std::vector<Rgb> palette = Palette();
  // The same palette goes to both calls, since the indices mean nothing without the table they
  // were chosen from. The sizes are in pixels here, no longer in units.
  return Bmp(Indices(surface.get(), palette), w * scale, h * scale, palette);
}

}  // namespace equationpicture
