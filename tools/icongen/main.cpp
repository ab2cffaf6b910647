// icongen: draws the toolbars' button pictures from their text description
// into the bitmap strips (.bmp) that the resource sources embed.
//
//   icongen <icons.txt> <output folder> [scale]
//
// The description is line-based; "#" starts a comment. Statements:
//   colour <name> <r> <g> <b>        a named colour for the drawing steps
//   icon <name> <width> <height> ... end
//                                    a picture drawn on a grid of width by
//                                    height units, one step a line, back to
//                                    front:
//     rect <x> <y> <w> <h>           a rectangle (edges on whole units)
//     poly <x,y> <x,y> ...           a closed polygon
//     path <x,y> <x,y> ...           an open polyline
//     ellipse <cx> <cy> <rx> <ry>    an ellipse
//     arc <cx> <cy> <r> <a0> <a1>    an arc, degrees clockwise from three o'clock
//     pie <cx> <cy> <r> <a0> <a1>    a wedge of a circle
//   each step followed by its paint: fill <colour>, line <colour>, width <w>
//   (units; 1 by default), round (round joins and ends)
//     use <icon> [<dx> <dy>]         the steps of another icon, moved by dx, dy
//                                    units (axes or marks several pictures share)
//   strip <file.bmp> <width> <height> [grey] : <icon> <icon> ...
//                                    a bitmap of the icons side by side, each
//                                    in a cell of width by height pixels;
//                                    "grey" draws them in shades of grey
// Coordinates on half units are pixel centres (where 1-unit lines lie);
// whole units are pixel edges. Both stay on them when a picture is drawn
// larger than its grid. What is not painted shows the light grey (192, 192,
// 192) that the toolbar draws as the button face; edges are smoothed against
// the face colour of the desktop.
//
// The optional scale draws every strip that many times larger (cells and
// all), as a display of that scale would want them, into files named with
// the scale: bar370.bmp at 2 is bar370@2x.bmp. The resources embed such a
// file as the picture's rendition for that scale.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Rgb {
  int r = 0, g = 0, b = 0;
};

struct Step {
  std::string shape;
  std::string icon;  // the icon a use step draws
  std::vector<double> numbers;  // points as x, y pairs for poly and path
  const Rgb* fill = nullptr;
  const Rgb* line = nullptr;
  double width = 1;
  bool round = false;
};

struct Icon {
  int width = 0, height = 0;
  std::vector<Step> steps;
};

struct Strip {
  std::string file;
  int width = 0, height = 0;
  bool grey = false;
  std::vector<std::string> icons;
  int lineNo = 0;
};

constexpr Rgb kKey{192, 192, 192};   // shows as the button face
constexpr Rgb kFace{246, 245, 244};  // the desktop's button face

std::string Where(int lineNo) { return "line " + std::to_string(lineNo) + ": "; }

double Number(const std::string& s, int lineNo) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end || !std::isfinite(v)) throw Error(Where(lineNo) + "not a number: " + s);
  return v;
}

class Description {
 public:
  void Read(std::istream& in) {
    std::string raw;
    Icon* icon = nullptr;
    std::string iconName;
    while (std::getline(in, raw)) {
      ++lineNo_;
      std::string text = raw.substr(0, raw.find('#'));
      std::istringstream line(text);
      std::vector<std::string> words;
      for (std::string w; line >> w;) words.push_back(w);
      if (words.empty()) continue;
      const std::string& kw = words[0];
      if (icon) {
        if (kw == "end") {
          if (icon->steps.empty()) throw Error(Where(lineNo_) + "icon " + iconName + " draws nothing");
          icon = nullptr;
        } else {
          icon->steps.push_back(ReadStep(words));
        }
      } else if (kw == "colour") {
        if (words.size() != 5) throw Error(Where(lineNo_) + "colour <name> <r> <g> <b>");
        Rgb c{Channel(words[2]), Channel(words[3]), Channel(words[4])};
        colours_[words[1]] = c;
      } else if (kw == "icon") {
        if (words.size() != 4) throw Error(Where(lineNo_) + "icon <name> <width> <height>");
        if (icons_.count(words[1])) throw Error(Where(lineNo_) + "icon " + words[1] + " is drawn twice");
        iconName = words[1];
        icon = &icons_[iconName];
        icon->width = Size(words[2]);
        icon->height = Size(words[3]);
      } else if (kw == "strip") {
        ReadStrip(words);
      } else {
        throw Error(Where(lineNo_) + "unknown statement: " + kw);
      }
    }
    if (icon) throw Error("icon " + iconName + " without end");
    for (const Strip& s : strips_)
      for (const std::string& name : s.icons)
        if (!icons_.count(name)) throw Error(Where(s.lineNo) + "no icon " + name);
    for (const auto& [name, at] : uses_)
      if (!icons_.count(name)) throw Error(Where(at) + "no icon " + name);
    for (const auto& [name, icon] : icons_) CheckUses(name, 0);
  }

  const std::vector<Strip>& strips() const { return strips_; }
  const Icon& icon(const std::string& name) const { return icons_.at(name); }

 private:
  int Channel(const std::string& s) {
    double v = Number(s, lineNo_);
    if (v < 0 || v > 255 || v != std::floor(v)) throw Error(Where(lineNo_) + "colour channel out of range: " + s);
    return static_cast<int>(v);
  }

  int Size(const std::string& s) {
    double v = Number(s, lineNo_);
    if (v < 1 || v > 256 || v != std::floor(v)) throw Error(Where(lineNo_) + "size out of range: " + s);
    return static_cast<int>(v);
  }

  const Rgb* Colour(const std::vector<std::string>& words, size_t at) {
    if (at >= words.size()) throw Error(Where(lineNo_) + "a colour name is missing");
    auto it = colours_.find(words[at]);
    if (it == colours_.end()) throw Error(Where(lineNo_) + "no colour " + words[at]);
    return &it->second;
  }

  Step ReadStep(const std::vector<std::string>& words) {
    Step s;
    s.shape = words[0];
    if (s.shape == "use") {
      if (words.size() != 2 && words.size() != 4) throw Error(Where(lineNo_) + "use <icon> [<dx> <dy>]");
      s.icon = words[1];
      s.numbers = {0, 0};
      if (words.size() == 4) s.numbers = {Number(words[2], lineNo_), Number(words[3], lineNo_)};
      uses_.emplace_back(s.icon, lineNo_);
      return s;
    }
    size_t counts;
    bool points = s.shape == "poly" || s.shape == "path";
    if (s.shape == "rect" || s.shape == "ellipse") counts = 4;
    else if (s.shape == "arc" || s.shape == "pie") counts = 5;
    else if (points) counts = 0;
    else throw Error(Where(lineNo_) + "unknown drawing step: " + s.shape);
    size_t i = 1;
    if (points) {
      for (; i < words.size() && words[i].find(',') != std::string::npos; ++i) {
        const std::string& p = words[i];
        size_t comma = p.find(',');
        s.numbers.push_back(Number(p.substr(0, comma), lineNo_));
        s.numbers.push_back(Number(p.substr(comma + 1), lineNo_));
      }
      if (s.numbers.size() < 4) throw Error(Where(lineNo_) + s.shape + " needs two points or more");
    } else {
      for (; i <= counts; ++i) {
        if (i >= words.size()) throw Error(Where(lineNo_) + s.shape + " needs " + std::to_string(counts) + " numbers");
        s.numbers.push_back(Number(words[i], lineNo_));
      }
    }
    for (; i < words.size(); ++i) {
      if (words[i] == "fill") s.fill = Colour(words, ++i);
      else if (words[i] == "line") s.line = Colour(words, ++i);
      else if (words[i] == "round") s.round = true;
      else if (words[i] == "width" && i + 1 < words.size()) s.width = Number(words[++i], lineNo_);
      else throw Error(Where(lineNo_) + "unknown paint: " + words[i]);
    }
    if (!s.fill && !s.line) throw Error(Where(lineNo_) + s.shape + " is neither filled nor lined");
    if (s.fill && s.shape == "path") throw Error(Where(lineNo_) + "an open path cannot be filled");
    if (s.width <= 0 || s.width > 64) throw Error(Where(lineNo_) + "line width out of range");
    return s;
  }

  void ReadStrip(const std::vector<std::string>& words) {
    Strip s;
    s.lineNo = lineNo_;
    if (words.size() < 5) throw Error(Where(lineNo_) + "strip <file.bmp> <width> <height> [grey] : <icons>");
    s.file = words[1];
    if (s.file.find('/') != std::string::npos || s.file.size() < 5 ||
        s.file.compare(s.file.size() - 4, 4, ".bmp") != 0)
      throw Error(Where(lineNo_) + "a strip is a .bmp file name without folders: " + s.file);
    s.width = Size(words[2]);
    s.height = Size(words[3]);
    size_t i = 4;
    if (words[i] == "grey") {
      s.grey = true;
      ++i;
    }
    if (i >= words.size() || words[i] != ":") throw Error(Where(lineNo_) + "\":\" before the strip's icons");
    for (++i; i < words.size(); ++i) s.icons.push_back(words[i]);
    if (s.icons.empty()) throw Error(Where(lineNo_) + "a strip without icons");
    for (const Strip& o : strips_)
      if (o.file == s.file) throw Error(Where(lineNo_) + s.file + " is written twice");
    strips_.push_back(std::move(s));
  }

  // An icon may not use itself, however far down.
  void CheckUses(const std::string& name, int depth) const {
    if (depth > 16) throw Error("icon " + name + " uses itself");
    for (const Step& s : icons_.at(name).steps)
      if (s.shape == "use") CheckUses(s.icon, depth + 1);
  }

  int lineNo_ = 0;
  std::vector<std::pair<std::string, int>> uses_;  // icon, line
  std::map<std::string, Rgb> colours_;
  std::map<std::string, Icon> icons_;
  std::vector<Strip> strips_;
};

// Where a grid coordinate lands in the cell: half units stay in the middle of
// a one-unit line (the centre of a pixel, or between the two pixels of a line
// twice as wide), whole units on pixel edges.
struct Grid {
  double scale, x0, y0, lineScale;
  double Snap(double v, double origin) const {
    double frac = v - std::floor(v);
    if (std::fabs(frac - 0.5) < 1e-9) return std::floor(origin + (v - 0.5) * scale + 0.5) + lineScale / 2;
    if (frac < 1e-9) return std::round(origin + v * scale);
    return origin + v * scale;
  }
  double X(double v) const { return Snap(v, x0); }
  double Y(double v) const { return Snap(v, y0); }
};

void SetColour(cairo_t* cr, const Rgb& c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void DrawSteps(cairo_t* cr, const Description& d, const Icon& icon, const Grid& g, double lineScale, double dx,
               double dy) {
  for (const Step& s : icon.steps) {
    if (s.shape == "use") {
      DrawSteps(cr, d, d.icon(s.icon), g, lineScale, dx + s.numbers[0], dy + s.numbers[1]);
      continue;
    }
    cairo_new_path(cr);
    // Points as x, y pairs moved by the use steps around this icon.
    std::vector<double> n = s.numbers;
    const bool pairs = s.shape == "poly" || s.shape == "path";
    for (size_t i = 0; i < n.size() && (pairs || i < 2); ++i) n[i] += i % 2 ? dy : dx;
    const double scale = g.scale;
    if (s.shape == "rect") {
      double x = g.X(n[0]), y = g.Y(n[1]);
      cairo_rectangle(cr, x, y, g.X(n[0] + n[2]) - x, g.Y(n[1] + n[3]) - y);
    } else if (s.shape == "poly" || s.shape == "path") {
      for (size_t i = 0; i + 1 < n.size(); i += 2) cairo_line_to(cr, g.X(n[i]), g.Y(n[i + 1]));
      if (s.shape == "poly") cairo_close_path(cr);
    } else if (s.shape == "ellipse") {
      cairo_save(cr);
      cairo_translate(cr, g.X(n[0]), g.Y(n[1]));
      cairo_scale(cr, std::max(n[2] * scale, 0.01), std::max(n[3] * scale, 0.01));
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_restore(cr);
    } else {  // arc, pie
      const double cx = g.X(n[0]), cy = g.Y(n[1]);
      if (s.shape == "pie") cairo_move_to(cr, cx, cy);
      cairo_arc(cr, cx, cy, n[2] * scale, n[3] * M_PI / 180, n[4] * M_PI / 180);
      if (s.shape == "pie") cairo_close_path(cr);
    }
    if (s.fill) {
      SetColour(cr, *s.fill);
      if (s.line) cairo_fill_preserve(cr);
      else cairo_fill(cr);
    }
    if (s.line) {
      SetColour(cr, *s.line);
      cairo_set_line_width(cr, s.width * lineScale);
      cairo_set_line_join(cr, s.round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
      cairo_set_line_cap(cr, s.round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
      cairo_stroke(cr);
    }
  }
}

void Draw(cairo_t* cr, const Description& d, const Icon& icon, int cellWidth, int cellHeight) {
  const double scale = std::min(static_cast<double>(cellWidth) / icon.width,
                                static_cast<double>(cellHeight) / icon.height);
  // Lines keep whole pixels: one unit is one pixel until the picture is twice
  // its grid or more.
  const double lineScale = std::max(1.0, std::floor(scale));
  const Grid g{scale, std::floor((cellWidth - icon.width * scale) / 2), std::floor((cellHeight - icon.height * scale) / 2),
               lineScale};
  DrawSteps(cr, d, icon, g, lineScale, 0, 0);
}

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The strip as a 24-bit BMP file, bottom row first.
std::string Render(const Description& d, const Strip& s, int factor) {
  const int cw = s.width * factor, ch = s.height * factor;
  const int width = cw * static_cast<int>(s.icons.size()), height = ch;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  for (size_t i = 0; i < s.icons.size(); ++i) {
    cairo_save(cr);
    cairo_translate(cr, static_cast<double>(i) * cw, 0);
    cairo_rectangle(cr, 0, 0, cw, ch);
    cairo_clip(cr);
    Draw(cr, d, d.icon(s.icons[i]), cw, ch);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int rowBytes = (width * 3 + 3) & ~3;
  std::string out;
  out.reserve(54 + static_cast<size_t>(rowBytes) * height);
  out += "BM";
  Put32(out, 54 + rowBytes * height);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, width);
  Put32(out, height);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, rowBytes * height);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = height - 1; y >= 0; --y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];  // premultiplied
      const int a = static_cast<int>(p >> 24);
      Rgb c = kKey;
      if (a >= 48) {
        // Smoothed edges are blended with the face they will stand on.
        auto over = [a](uint32_t premul, int face) {
          return std::min(255, static_cast<int>(premul + (face * (255 - a) + 127) / 255));
        };
        c = {over((p >> 16) & 0xFF, kFace.r), over((p >> 8) & 0xFF, kFace.g), over(p & 0xFF, kFace.b)};
        if (s.grey) {
          int y8 = (c.r * 299 + c.g * 587 + c.b * 114 + 500) / 1000;
          c = {y8, y8, y8};
        }
        if (c.r == kKey.r && c.g == kKey.g && c.b == kKey.b) c.r += 1;  // painted, so never the face
      }
      out += static_cast<char>(c.b);
      out += static_cast<char>(c.g);
      out += static_cast<char>(c.r);
    }
    out.append(static_cast<size_t>(rowBytes - width * 3), '\0');
  }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: icongen <icons.txt> <output folder> [scale]\n";
    return 2;
  }
  try {
    std::ifstream in(argv[1]);
    if (!in) throw Error(std::string("cannot read ") + argv[1]);
    int factor = 1;
    if (argc == 4) {
      factor = std::atoi(argv[3]);
      if (factor < 1 || factor > 4) throw Error("the scale is a whole number from 1 to 4");
    }
    Description d;
    d.Read(in);
    for (const Strip& s : d.strips()) {
      std::string bytes = Render(d, s, factor);
      std::string file = s.file;
      if (factor > 1) file.insert(file.size() - 4, "@" + std::to_string(factor) + "x");
      std::string path = std::string(argv[2]) + "/" + file;
      std::ofstream out(path, std::ios::binary);
      out << bytes;
      if (!out) throw Error("cannot write " + path);
    }
  } catch (const std::exception& e) {
    std::cerr << "icongen: " << argv[1] << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
