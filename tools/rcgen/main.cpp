// rcgen: compiles a resource source file (.vrc) into C++ that registers its
// string tables, menus, dialogs, accelerators, bitmaps and icons with a
// module.
//
//   rcgen <input.vrc> <output.cpp> [generated folder]
//
// A bitmap or icon file that is not beside the source is looked for in the
// generated folder (the build's pictures drawn for this source's folder).
//
// The source is line-based; "#" starts a comment. Statements:
//   target <library>                the library the output is compiled into (read by the build)
//   function <Name>                 the registering function: void Name(HINSTANCE module)
//   define <NAME> <number>          a named number for later ids
//   strings ... end                 lines of <id> "text"
//   menu <id> ... end               popup "text" ... end / item <id> "text" [grayed checked disabled help default]
//                                   / separator
//   accelerators <id> ... end       lines of <key> <id> [virtkey ctrl shift alt]; the key is "c" or a number
//                                   or VK_ name
//   dialog <id> "caption" x y cx cy [options] ... end
//                                   controls: <kind> <id> "text" x y cx cy [options], kinds static ctext
//                                   rtext edit button default check auto3state radio groupbox listbox
//                                   combobox, or control "Class" <id> "text" x y cx cy [options]
//   bitmap <id> "file.bmp"          a .bmp file beside the source or drawn by the build (stored without
//                                   its file header); "file@2x.bmp" in the same place, when there is
//                                   one, goes in too as the picture at twice the size
//   icon <id> "file.ico"
//   toolbar <id> <width> <height> ... end
//                                   lines of button <id> or separator; the images are the
//                                   bitmap of the same id, width by height pixels each
// Ids are numbers, defined names or the standard names (IDOK, IDCANCEL,
// ID_FILE_NEW ...); a resource name that is none of these is a text name.
// Positions and sizes are dialog units. Errors name the file and line and
// fail the build.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Token {
  enum Kind { kWord, kString, kNumber } kind;
  std::string text;
  long long number = 0;
};

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<Token> Tokenize(const std::string& line, int lineNo) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string s;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        } else {
          s += d;
        }
      }
      if (!closed) throw Error("line " + std::to_string(lineNo) + ": unterminated text");
      out.push_back({Token::kString, s, 0});
    } else {
      size_t j = i;
      while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != '"' && line[j] != '#') ++j;
      std::string w = line.substr(i, j - i);
      i = j;
      char* end = nullptr;
      long long v = std::strtoll(w.c_str(), &end, 0);
      if (!w.empty() && *end == 0 && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-'))
        out.push_back({Token::kNumber, w, v});
      else
        out.push_back({Token::kWord, w, 0});
    }
  }
  return out;
}

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

class Compiler {
 public:
  Compiler(std::string path, std::string generated) : path_(std::move(path)), generated_(std::move(generated)) {
    const std::pair<const char*, long long> standard[] = {
        {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
        {"IDHELP", 9}, {"IDC_STATIC", -1}, {"ID_FILE_NEW", 0xE100}, {"ID_FILE_OPEN", 0xE101},
        {"ID_FILE_CLOSE", 0xE102}, {"ID_FILE_SAVE", 0xE103}, {"ID_FILE_SAVE_AS", 0xE104},
        {"ID_FILE_PAGE_SETUP", 0xE105}, {"ID_FILE_PRINT_SETUP", 0xE106}, {"ID_FILE_PRINT", 0xE107},
        {"ID_FILE_PRINT_PREVIEW", 0xE109}, {"ID_FILE_MRU_FILE1", 0xE110}, {"ID_EDIT_CLEAR", 0xE120},
        {"ID_EDIT_COPY", 0xE122}, {"ID_EDIT_CUT", 0xE123}, {"ID_EDIT_PASTE", 0xE125}, {"ID_EDIT_SELECT_ALL", 0xE12A},
        {"ID_EDIT_UNDO", 0xE12B}, {"ID_WINDOW_NEW", 0xE130}, {"ID_WINDOW_ARRANGE", 0xE131},
        {"ID_WINDOW_CASCADE", 0xE132}, {"ID_WINDOW_TILE_HORZ", 0xE133}, {"ID_WINDOW_TILE_VERT", 0xE134},
        {"ID_APP_ABOUT", 0xE140}, {"ID_APP_EXIT", 0xE141}, {"ID_HELP_INDEX", 0xE142}, {"ID_HELP_FINDER", 0xE143},
        {"ID_HELP_USING", 0xE144}, {"ID_CONTEXT_HELP", 0xE145}, {"ID_HELP", 0xE146}, {"ID_VIEW_TOOLBAR", 0xE800},
        {"ID_VIEW_STATUS_BAR", 0xE801}, {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_RETURN", 0x0D},
        {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23},
        {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28},
        {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}};
    for (auto& [n, v] : standard) names_[n] = v;
    for (int f = 1; f <= 12; ++f) names_["VK_F" + std::to_string(f)] = 0x6F + f;
  }

  void Run(std::istream& in) {
    std::string line;
    while (std::getline(in, line)) lines_.push_back(line);
    while (next_ < lines_.size()) Statement();
    if (function_.empty()) throw Error(path_ + ": no 'function' given");
  }

  std::string Output() const {
    std::ostringstream o;
    o << "// Generated by rcgen from " << path_.substr(path_.find_last_of('/') + 1) << "; do not edit.\n"
      << "#include <utility>\n\n#include \"platform/core/resources.h\"\n#include \"platform/core/winuser.h\"\n\n"
      << "void " << function_ << "(HINSTANCE module) {\n"
      << body_.str() << "}\n";
    return o.str();
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw Error(path_ + ":" + std::to_string(lineNo_) + ": " + what);
  }

  std::vector<Token> NextLine() {
    while (next_ < lines_.size()) {
      lineNo_ = static_cast<int>(next_) + 1;
      auto t = Tokenize(lines_[next_++], lineNo_);
      if (!t.empty()) return t;
    }
    return {};
  }

  long long Number(const Token& t) const {
    if (t.kind == Token::kNumber) return t.number;
    auto it = names_.find(t.text);
    if (t.kind == Token::kWord && it != names_.end()) return it->second;
    Fail("not a number or known name: " + t.text);
  }

  // A resource name: MAKEINTRESOURCEA(n) or a quoted text name.
  std::string ResourceName(const Token& t) const {
    if (t.kind == Token::kNumber || names_.count(t.text)) {
      long long v = Number(t);
      if (v < 1 || v > 0xFFFF) Fail("resource number out of range: " + t.text);
      return "MAKEINTRESOURCEA(" + std::to_string(v) + ")";
    }
    return Quote(t.text);
  }

  static const Token& At(const std::vector<Token>& t, size_t i, const Compiler* c, const char* what) {
    if (i >= t.size()) c->Fail(std::string("missing ") + what);
    return t[i];
  }

  std::string Text(const std::vector<Token>& t, size_t i, const char* what) const {
    const Token& tok = At(t, i, this, what);
    if (tok.kind != Token::kString) Fail(std::string("expected quoted ") + what);
    return tok.text;
  }

  void Statement() {
    auto t = NextLine();
    if (t.empty()) return;
    const std::string& kw = t[0].text;
    if (kw == "target") {
      At(t, 1, this, "library name");
    } else if (kw == "function") {
      function_ = At(t, 1, this, "function name").text;
    } else if (kw == "define") {
      names_[At(t, 1, this, "name").text] = Number(At(t, 2, this, "value"));
    } else if (kw == "strings") {
      Strings();
    } else if (kw == "menu") {
      Menu(ResourceName(At(t, 1, this, "menu id")));
    } else if (kw == "accelerators") {
      Accelerators(ResourceName(At(t, 1, this, "table id")));
    } else if (kw == "dialog") {
      Dialog(t);
    } else if (kw == "toolbar") {
      ToolBar(ResourceName(At(t, 1, this, "toolbar id")), Number(At(t, 2, this, "image width")),
              Number(At(t, 3, this, "image height")));
    } else if (kw == "bitmap" || kw == "icon") {
      Binary(kw, ResourceName(At(t, 1, this, "id")), Text(t, 2, "file name"));
    } else {
      Fail("unknown statement: " + kw);
    }
  }

  void Strings() {
    std::ostringstream list;
    for (;;) {
      auto t = NextLine();
      if (t.empty()) Fail("strings without end");
      if (t[0].text == "end" && t[0].kind == Token::kWord) break;
      long long id = Number(t[0]);
      if (id < 0 || id > 0xFFFF) Fail("string id out of range");
      list << "      {" << id << ", " << Quote(Text(t, 1, "text")) << "},\n";
    }
    body_ << "  platform::AddStrings(module, {\n" << list.str() << "  });\n";
  }

  void ToolBar(const std::string& name, long long width, long long height) {
    if (width <= 0 || width > 0xFFFF || height <= 0 || height > 0xFFFF) Fail("toolbar image size out of range");
    std::ostringstream ids;
    for (;;) {
      auto t = NextLine();
      if (t.empty()) Fail("toolbar without end");
      const std::string& kw = t[0].text;
      if (kw == "end") break;
      if (kw == "separator") {
        ids << "0, ";
      } else if (kw == "button") {
        long long id = Number(At(t, 1, this, "button id"));
        if (id <= 0 || id > 0xFFFF) Fail("button id out of range");
        ids << id << ", ";
      } else {
        Fail("unknown toolbar line: " + kw);
      }
    }
    body_ << "  platform::AddToolBar(module, " << name << ", platform::ToolBarTemplate{" << width << ", " << height
          << ", {" << ids.str() << "}});\n";
  }

  void Menu(const std::string& name) {
    std::ostringstream items;
    int depth = 0;
    for (;;) {
      auto t = NextLine();
      if (t.empty()) Fail("menu without end");
      const std::string& kw = t[0].text;
      if (kw == "end") {
        if (depth == 0) break;
        --depth;
      } else if (kw == "popup") {
        items << "      {" << depth << ", MF_POPUP, 0, " << Quote(Text(t, 1, "popup text")) << "},\n";
        ++depth;
      } else if (kw == "separator") {
        items << "      {" << depth << ", MF_SEPARATOR, 0, \"\"},\n";
      } else if (kw == "item") {
        long long id = Number(At(t, 1, this, "command id"));
        std::string flags = "0";
        for (size_t i = 3; i < t.size(); ++i) {
          static const std::map<std::string, std::string> kFlags = {
              {"grayed", "MF_GRAYED"}, {"disabled", "MF_DISABLED"}, {"checked", "MF_CHECKED"},
              {"help", "MF_HELP"}, {"default", "MF_DEFAULT"}};
          auto f = kFlags.find(t[i].text);
          if (f == kFlags.end()) Fail("unknown menu item option: " + t[i].text);
          flags += " | " + f->second;
        }
        items << "      {" << depth << ", " << flags << ", " << id << ", " << Quote(Text(t, 2, "item text")) << "},\n";
      } else {
        Fail("unknown menu line: " + kw);
      }
    }
    body_ << "  {\n    platform::MenuTemplate m;\n    m.items = {\n" << items.str()
          << "    };\n    platform::AddMenu(module, " << name << ", std::move(m));\n  }\n";
  }

  void Accelerators(const std::string& name) {
    std::ostringstream entries;
    for (;;) {
      auto t = NextLine();
      if (t.empty()) Fail("accelerators without end");
      if (t[0].text == "end" && t[0].kind == Token::kWord) break;
      long long key;
      bool virt = false, letter = false;
      std::string flags;
      if (t[0].kind == Token::kString) {
        if (t[0].text.size() != 1) Fail("a key text is one character");
        key = static_cast<unsigned char>(t[0].text[0]);
        letter = true;
      } else {
        key = Number(t[0]);
      }
      long long id = Number(At(t, 1, this, "command id"));
      for (size_t i = 2; i < t.size(); ++i) {
        const std::string& o = t[i].text;
        if (o == "virtkey") virt = true;
        else if (o == "ctrl") flags += " | FCONTROL";
        else if (o == "shift") flags += " | FSHIFT";
        else if (o == "alt") flags += " | FALT";
        else Fail("unknown accelerator option: " + o);
      }
      // Virtual keys of letters are upper case (a number such as VK_F4 stays).
      if (virt && letter && key >= 'a' && key <= 'z') key -= 32;
      entries << "      {static_cast<BYTE>(" << (virt ? "FVIRTKEY" : "0") << flags << "), " << key << ", " << id
              << "},\n";
    }
    body_ << "  platform::AddAccelerators(module, " << name << ", {{\n" << entries.str() << "  }});\n";
  }

  std::string ControlStyle(const std::string& kind, const std::vector<Token>& t, size_t from, std::string* cls,
                           std::string* exStyle) const {
    static const std::map<std::string, std::pair<const char*, const char*>> kKinds = {
        {"static", {"Static", "SS_LEFT"}},        {"ctext", {"Static", "SS_CENTER"}},
        {"rtext", {"Static", "SS_RIGHT"}},        {"edit", {"Edit", "ES_LEFT | WS_BORDER"}},
        {"button", {"Button", "BS_PUSHBUTTON"}},  {"default", {"Button", "BS_DEFPUSHBUTTON"}},
        {"check", {"Button", "BS_AUTOCHECKBOX"}}, {"auto3state", {"Button", "BS_AUTO3STATE"}},
        {"radio", {"Button", "BS_AUTORADIOBUTTON"}}, {"groupbox", {"Button", "BS_GROUPBOX"}},
        {"listbox", {"ListBox", "LBS_NOTIFY | WS_BORDER"}}, {"combobox", {"ComboBox", "CBS_DROPDOWN"}}};
    std::string style = "WS_VISIBLE";
    if (kind != "control") {
      auto k = kKinds.find(kind);
      if (k == kKinds.end()) Fail("unknown control kind: " + kind);
      *cls = k->second.first;
      style += std::string(" | ") + k->second.second;
      if (kind != "static" && kind != "ctext" && kind != "rtext" && kind != "groupbox") style += " | WS_TABSTOP";
    }
    static const std::map<std::string, std::string> kOptions = {
        {"tabstop", "WS_TABSTOP"},       {"group", "WS_GROUP"},          {"disabled", "WS_DISABLED"},
        {"multiline", "ES_MULTILINE"},   {"readonly", "ES_READONLY"},    {"password", "ES_PASSWORD"},
        {"number", "ES_NUMBER"},         {"autohscroll", "ES_AUTOHSCROLL"}, {"autovscroll", "ES_AUTOVSCROLL"},
        {"wantreturn", "ES_WANTRETURN"}, {"uppercase", "ES_UPPERCASE"},
        {"border", "WS_BORDER"},         {"vscroll", "WS_VSCROLL"},
        {"hscroll", "WS_HSCROLL"}};
    bool hidden = false;
    for (size_t i = from; i < t.size(); ++i) {
      const std::string& o = t[i].text;
      if (o == "hidden") {
        hidden = true;
      } else if (o == "sort") {
        style += *cls == "ComboBox" ? " | CBS_SORT" : " | LBS_SORT";
      } else if (o == "notify") {
        style += *cls == "Static" ? " | SS_NOTIFY" : " | LBS_NOTIFY";
      } else if (o == "droplist" || o == "dropdown" || o == "simple") {
        style += o == "droplist" ? " | CBS_DROPDOWNLIST" : o == "dropdown" ? " | CBS_DROPDOWN" : " | CBS_SIMPLE";
      } else if (o.rfind("style=", 0) == 0) {
        style += " | " + std::to_string(std::strtoul(o.c_str() + 6, nullptr, 0)) + "u";
      } else if (o.rfind("exstyle=", 0) == 0) {
        *exStyle = std::to_string(std::strtoul(o.c_str() + 8, nullptr, 0)) + "u";
      } else if (auto f = kOptions.find(o); f != kOptions.end()) {
        style += " | " + f->second;
      } else {
        Fail("unknown control option: " + o);
      }
    }
    // A drop-down list replaces the default drop-down style bits.
    if (style.find("CBS_DROPDOWN | CBS_DROPDOWNLIST") != std::string::npos)
      style.replace(style.find("CBS_DROPDOWN | CBS_DROPDOWNLIST"), 31, "CBS_DROPDOWNLIST");
    if (hidden) style = "(" + style + ") & ~WS_VISIBLE";
    return "static_cast<DWORD>(" + style + ")";
  }

  short Coord(const std::vector<Token>& t, size_t i) const {
    long long v = Number(At(t, i, this, "position or size"));
    if (v < -32768 || v > 32767) Fail("dialog unit out of range");
    return static_cast<short>(v);
  }

  void Dialog(const std::vector<Token>& head) {
    std::string name = ResourceName(At(head, 1, this, "dialog id"));
    std::string caption = Text(head, 2, "caption");
    std::string style = "WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME", font = "MS Shell Dlg";
    int points = 8;
    for (size_t i = 7; i < head.size(); ++i) {
      const std::string& o = head[i].text;
      if (o == "child") style = "WS_CHILD";
      else if (o == "contexthelp") style += " | DS_CONTEXTHELP";
      else if (o == "visible") style += " | WS_VISIBLE";
      else if (o == "font") {
        font = Text(head, ++i, "font name");
        points = static_cast<int>(Number(At(head, ++i, this, "point size")));
      } else Fail("unknown dialog option: " + o);
    }
    std::ostringstream items;
    for (;;) {
      auto t = NextLine();
      if (t.empty()) Fail("dialog without end");
      std::string kind = t[0].text;
      if (kind == "end") break;
      std::string cls, exStyle = "0";
      size_t at = 1;
      if (kind == "control") cls = Text(t, at++, "class name");
      long long id = Number(At(t, at, this, "control id"));
      std::string text = Text(t, at + 1, "control text");
      short x = Coord(t, at + 2), y = Coord(t, at + 3), cx = Coord(t, at + 4), cy = Coord(t, at + 5);
      std::string st = ControlStyle(kind, t, at + 6, &cls, &exStyle);
      items << "      {" << Quote(cls) << ", " << Quote(text) << ", " << id << ", " << st << ", " << exStyle << ", " << x
            << ", " << y << ", " << cx << ", " << cy << "},\n";
    }
    body_ << "  {\n    platform::DialogTemplate d;\n    d.caption = " << Quote(caption) << ";\n    d.style = " << style
          << ";\n    d.x = " << Coord(head, 3) << ";\n    d.y = " << Coord(head, 4) << ";\n    d.cx = " << Coord(head, 5)
          << ";\n    d.cy = " << Coord(head, 6) << ";\n    d.fontName = " << Quote(font) << ";\n    d.pointSize = "
          << points << ";\n    d.items = {\n" << items.str() << "    };\n    platform::AddDialog(module, " << name
          << ", std::move(d));\n  }\n";
  }

  void Binary(const std::string& kind, const std::string& name, const std::string& file) {
    std::string dir = path_.substr(0, path_.find_last_of('/') + 1);
    std::ifstream in(dir + file, std::ios::binary);
    if (!in && !generated_.empty()) {
      dir = generated_ + "/";
      in.open(dir + file, std::ios::binary);
    }
    if (!in) Fail("cannot read " + dir + file);
    Embed(kind, name, file, in, 1);
    // A bitmap drawn twice as large for displays of scale 2 (name@2x.bmp
    // beside it) goes in as its rendition at that scale.
    if (kind == "bitmap" && file.size() > 4 && file.compare(file.size() - 4, 4, ".bmp") == 0) {
      std::string fine = file.substr(0, file.size() - 4) + "@2x.bmp";
      if (std::ifstream in2(dir + fine, std::ios::binary); in2) Embed(kind, name, fine, in2, 2);
    }
  }

  void Embed(const std::string& kind, const std::string& name, const std::string& file, std::ifstream& in,
             int scale) {
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kind == "bitmap") {
      if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') Fail(file + " is not a BMP file");
      bytes.erase(bytes.begin(), bytes.begin() + 14);
    }
    std::ostringstream data;
    for (size_t i = 0; i < bytes.size(); ++i) data << (i % 24 == 0 ? "\n      " : "") << static_cast<int>(bytes[i]) << ",";
    body_ << "  platform::" << (kind == "bitmap" ? "AddBitmap" : "AddIcon") << "(module, " << name << ", {" << data.str()
          << "\n  }" << (scale > 1 ? ", " + std::to_string(scale) : std::string()) << ");\n";
  }

  std::string path_;
  std::string generated_;
  std::vector<std::string> lines_;
  size_t next_ = 0;
  int lineNo_ = 0;
  std::map<std::string, long long> names_;
  std::string function_;
  std::ostringstream body_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: rcgen <input.vrc> <output.cpp> [generated folder]\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "rcgen: cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    Compiler c(argv[1], argc == 4 ? argv[3] : "");
    c.Run(in);
    std::string out = c.Output();
    std::ifstream old(argv[2]);
    std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (before != out) std::ofstream(argv[2]) << out;  // unchanged output keeps its time
  } catch (const std::exception& e) {
    std::cerr << "rcgen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
