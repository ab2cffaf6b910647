// The plotting model's equation library binding: which library notebook is
// open, which equation item is current, and the plot settings read out of
// and written into the equation's sections as annotations behind the
// comment character: "{{prevmin: 0}}", "{{prevmax: 5}}" and "{{intervals:
// 100}}" on a variable's line, "{{previous: 2}}" on a parameter's.
#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "engines/curvefit/curvefit.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitEditDialog.h"
#include "equations/KFitGuru.h"
#include "equations/KFitLibrary.h"
#include "equations/KFitSettings.h"
#include "equations/ploteq/KFunctionPlotObj.h"
#include "equations/ploteq/PlotText.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "recorder/CRecorder.h"

namespace cf = vennora::curvefit;
using namespace plot_text;

namespace {

// New equations are filed under this section, and it is the one section of an equation library
// that IsProtectedEquation leaves open to changes.
constexpr const char* kUserDefined = "User-Defined";
// The four keys are part of the text stored in the notebooks. ReadAnnotation matches them exactly,
// so with a changed key the settings of equations already saved would no longer be found.
constexpr const char* kPrevMin = "prevmin";
constexpr const char* kPrevMax = "prevmax";
constexpr const char* kIntervals = "intervals";
constexpr const char* kPrevious = "previous";
constexpr const char* kHint = "Assign values to parameters.";
constexpr const char* kNoPlottingEquation = "No equation for plotting was found";
constexpr const char* kVariableCount = "The number of independent variables must be 1 or 2.";
constexpr const char* kVariableMissing = "An independent variable is missing";
constexpr const char* kCreateFailed = "Error reported during create of new equation item";
constexpr const char* kNameTaken = "An equation with this name already exists.";
constexpr const char* kNoNotebook = "Unable to open notebook.";

KFitGuruHost* gLibraryHost = nullptr;
KAskEquationName gAskName = nullptr;

// Without a host set, a default host made on first use answers, so callers get a valid reference
// in either case.
KFitGuruHost& LibraryHost() {
  static KFitGuruHost fallback;
  return gLibraryHost ? *gLibraryHost : fallback;
}

// Texts are compared and loaded through this, so that a difference in closing blanks or line ends
// does not count as a change.
std::string RightTrim(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.pop_back();
  return text;
}

// A section text as lines (without their CR LF).
std::vector<std::string> Lines(const std::string& text) {
  // A closing line break adds no empty line: "a\r\nb\r\n" gives two lines, as does "a\r\nb". Empty
  // lines in between are kept.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The last line gets its CR LF too, so further lines can be appended to the result directly.
std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The name of a "name = value" line; empty when the line has no "=" with at
// least one character after it.
std::string LineName(const std::string& line) {
  const size_t eq = line.find('=');
  if (eq == std::string::npos || eq + 1 >= line.size()) return {};
  return Trim(line.substr(0, eq));
}

// Returns the first line defining the name, compared with case, or -1. An empty name must not
// match: LineName is empty for lines without a definition, and one of those would be taken for it.
int FindLine(const std::vector<std::string>& lines, const std::string& name) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (!name.empty() && LineName(lines[i]) == name) return static_cast<int>(i);
  return -1;
}

// The comment with its annotations stays in the value, as ReadAnnotation needs it. Leading blanks
// are dropped, trailing ones kept.
std::string LineValue(const std::string& line) {
  const std::string value = line.substr(line.find('=') + 1);
  const size_t b = value.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : value.substr(b);
}

// Everything after the first "=" is replaced, a comment on the line included.
void ReplaceValue(std::string& line, const std::string& value) {
  line = line.substr(0, line.find('=') + 1) + " " + value;
}

// The line must contain "=", or substr throws. An index from FindLine guarantees that.
void RenameLine(std::string& line, const std::string& name) { line = name + " " + line.substr(line.find('=')); }

// The annotation of a key in a line's value, or empty.
std::string ReadAnnotation(const std::string& value, const std::string& comments, const std::string& key) {
  // The search starts at the first comment character, so braces in the expression before it are
  // not mistaken for an annotation. From "col(1) '{{prevmin: 0}} {{prevmax: 5}}" the key prevmax
  // reads "5". An annotation without its closing braces is read to the end of the line.
  const size_t comment = value.find_first_of(comments);
  if (comment == std::string::npos) return {};
  const std::string marker = "{{" + key + ":";
  const size_t at = value.find(marker, comment);
  if (at == std::string::npos) return {};
  const size_t begin = at + marker.size();
  const size_t end = value.find("}}", begin);
  return Trim(value.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
}

// Replaces the key's annotation in place or adds it at the end, opening a comment when there is
// none. With an apostrophe as comment character, "x = col(1)" and prevmin "0" give "x = col(1)
// '{{prevmin: 0}}"; prevmax "5" on that result gives "x = col(1) '{{prevmin: 0}} {{prevmax: 5}}".
// It works on whole lines as well as on values.
std::string WriteAnnotation(const std::string& value, const std::string& comments, const std::string& key,
                            const std::string& annotation) {
  const size_t comment = value.find_first_of(comments);
  std::string before = value.substr(0, comment);
  if (before.empty() || before.back() != ' ') before += ' ';
  const char commentChar = comment == std::string::npos ? comments.at(0) : value[comment];
  std::string inside = comment == std::string::npos ? std::string() : value.substr(comment + 1);
  std::string after;
  // What follows the old annotation's closing braces is set aside and put back behind the new one,
  // so other keys and remarks survive. If the braces are never closed, the rest of the line counts
  // as the old annotation and goes.
  const size_t old = inside.find("{{" + key + ":");
  if (old != std::string::npos) {
    const size_t close = inside.find("}}", old);
    after = close == std::string::npos ? std::string() : inside.substr(close + 2);
    inside.erase(old);
  }
  if (!inside.empty() && inside.back() != ' ') inside += ' ';
  return before + commentChar + inside + "{{" + key + ": " + annotation + "}}" + after;
}

// The buffer starts zeroed, so a getter that writes nothing yields an empty name rather than stray
// bytes.
std::string EngineName(cf::CfEngine* e, int (*get)(cf::CfEngine*, int, char*, int), int i) {
  char buffer[256] = {};
  get(e, i, buffer, sizeof buffer);
  return buffer;
}

}  // namespace

void SetFunctionPlotLibraryHost(KFitGuruHost* host) { gLibraryHost = host; }
void SetAskEquationName(KAskEquationName ask) { gAskName = ask; }

// The result is never empty, since an apostrophe stands in when the engine gives none.
// WriteAnnotation relies on this when it takes the first character to open a comment.
std::string KFunctionPlotObj::CommentChars() const {
  char buffer[8] = {};
  cf::CfGetCommentChars(m_pEngine, buffer);
  return *buffer ? buffer : "'";
}

// On failure m_pEngine stays null, which the loading, storing and saving methods test for. The
// engine user added here is released in the destructor, again only when there is an engine, so the
// two calls stay paired.
void KFunctionPlotObj::CreateEngine() {
  HINSTANCE instance = AfxGetInstanceHandle();
  if (cf::CfCreateEngine(&m_pEngine, instance, 1) != 0) m_pEngine = nullptr;
  if (!m_pEngine) return;
  cf::CfAddEngineUser(m_pEngine);
  cf::CfSetParentWindow(m_pEngine, nullptr);
  cf::CfSetWorksheetWindow(m_pEngine, nullptr);
  cf::CfSetText(m_pEngine, nullptr);
}

// Tries the recent libraries in their order until one opens; an empty list means one try with an
// empty path. The library that opens also becomes the standard one, in which CreateEquation and a
// save under a new name put their items.
void KFunctionPlotObj::OpenRecentLibrary() {
  m_pRecent = std::make_unique<KRecentLibraryList>();
  m_pRecent->Read();
  std::vector<std::string> tries = m_pRecent->Entries();
  if (tries.empty()) tries.push_back(std::string());
  for (const std::string& path : tries)
    if (OpenLibrary(path.c_str(), 0)) {
      m_strStandardPath = m_strLibraryPath;
      return;
    }
}

KNotebookDoc* KFunctionPlotObj::GetLibraryDocument() const { return m_pLibrary ? m_pLibrary->GetDocument() : nullptr; }

// Clears the item directly instead of going through SetCurrentEquation, so changes still held in
// the engine are not stored.
void KFunctionPlotObj::ReleaseLibrary() {
  m_pItem = nullptr;
  m_strEquation.clear();
  m_strSection.clear();
  if (auto* library = dynamic_cast<KNotebookEquationLibrary*>(m_pLibrary.get())) library->Disown();
  m_pLibrary.reset();
  m_strLibraryPath.clear();
}

// A null path closes the library and counts as success. When the host cannot open the new one, the
// result is 0 and the former library is closed already, so a caller that wants it back must reopen
// it.
int KFunctionPlotObj::OpenLibrary(const char* path, int) {
  if (!path) {
    // Deselecting comes before the library goes: SetCurrentEquation stores pending engine text in
    // the current item, which it looks up through the library's document.
    SetCurrentEquation(nullptr);
    m_pLibrary.reset();
    m_strLibraryPath.clear();
    return 1;
  }
  // Asking for the open library again keeps it and its current equation. An empty path does not
  // take this shortcut and goes to the host.
  if (m_pLibrary && *path && strcasecmp(path, m_strLibraryPath.c_str()) == 0) return 1;
  // The old library goes first: the application may hand out the same
  // notebook again, which the old one would otherwise close.
  SetCurrentEquation(nullptr);
  m_pLibrary.reset();
  m_strLibraryPath.clear();
  m_pLibrary = LibraryHost().OpenEquationLibrary(path, false);
  if (!m_pLibrary) return 0;
  // The path is taken from the library itself, as the argument may have been empty.
  m_strLibraryPath = m_pLibrary->GetPath();
  return 1;
}

// Unlike OpenLibrary, this closes the library even if the same path is asked for again. The path
// must not point into m_strLibraryPath, which is cleared before the path is used; callers that
// come back to a library keep a copy.
int KFunctionPlotObj::ChangeLibrary(const char* path) {
  SetCurrentEquation(nullptr);
  m_pLibrary.reset();
  m_strLibraryPath.clear();
  return path ? OpenLibrary(path, 0) : 1;
}

// Checks that the library holds a curve fit entry of this name but does not select it; that takes
// a call of SelectEquation. On any failure no library stays open.
int KFunctionPlotObj::OpenEquation(const char* libraryPath, const char* name) {
  if (libraryPath && name && *name && OpenLibrary(libraryPath, 0)) {
    KNotebookDoc* doc = GetLibraryDocument();
    KNBDirectoryEntry* entry = doc ? doc->FindEntry(name) : nullptr;
    if (entry && entry->m_nType == NBE_CURVE_FIT) return 1;
  }
  ChangeLibrary(nullptr);
  return 0;
}

// A null name deselects and succeeds. A name that is not found returns 0 and leaves the current
// equation selected.
int KFunctionPlotObj::SelectEquation(const char* name, const char* section) {
  if (!name) {
    SetCurrentEquation(nullptr);
    return 1;
  }
  if (!m_pLibrary) return 0;
  KFitDocItem* item = m_pLibrary->FindEquationItem(name, section ? section : "");
  if (!item) return 0;
  SetCurrentEquation(item);
  return 1;
}

// Writes the engine's text to the item only when the engine is flagged as modified. Code that has
// put new sections into the engine therefore sets the flag before calling this.
void KFunctionPlotObj::StoreEngineText(KFitDocItem* item) {
  if (!item || !m_pEngine || !cf::CfGetModified(m_pEngine)) return;
  std::string text;
  cf::CfGetText(m_pEngine, text, 1);
  // The same text again (a plot with the values it noted last time) is no
  // change of the library.
  if (RightTrim(text) == RightTrim(item->GetText())) return;
  item->SetText(text);
  item->SetModified(TRUE);
}

// Selecting works in two halves: the engine's changes go to the former item, then the new item's
// text is loaded. m_strEquation must still hold the former name at the start, since the item is
// looked up by it. Deselecting leaves the engine's text as it is, which SaveEquation uses to carry
// an equation to another library.
void KFunctionPlotObj::SetCurrentEquation(KFitDocItem* item) {
  // An item already gone with its notebook is not written to.
  if (m_pItem && GetLibraryDocument() && GetLibraryDocument()->FindOpenItem(m_strEquation) == m_pItem)
    StoreEngineText(m_pItem);
  m_pItem = item;
  if (!item) {
    m_strEquation.clear();
    m_strSection.clear();
    return;
  }
  m_strEquation = item->GetName();
  KNotebookDoc* doc = GetLibraryDocument();
  KNBDirectoryEntry* entry = doc ? doc->FindEntry(m_strEquation) : nullptr;
  // An item that lies directly under something other than a section gets an empty section name,
  // and IsProtectedEquation then treats it as unprotected.
  m_strSection = entry && entry->m_pParent && entry->m_pParent->IsSection() ? entry->m_pParent->m_strName : "";
  LoadEquationText();
}

// Besides selecting, this takes back sections the engine refused, by loading the item's stored
// text over them. The modified flag is cleared after the text is set, so that loading does not
// itself count as a change to be stored.
void KFunctionPlotObj::LoadEquationText() {
  if (!m_pItem || !m_pEngine) return;
  cf::CfSetText(m_pEngine, (RightTrim(m_pItem->GetText()) + "\r\n").c_str());
  cf::CfSetModified(m_pEngine, 0);
  cf::CfParse(m_pEngine);
}

// With no library open the answer is protected, as there is nothing to write to. Otherwise an
// equation is protected if it lies in a section other than the user's own and the notebook is an
// equation library.
int KFunctionPlotObj::IsProtectedEquation() {
  if (!m_pLibrary) return 1;
  if (m_strSection.empty()) return 0;
  return m_strSection != kUserDefined && IsEquationLibrary(GetLibraryDocument()) ? 1 : 0;
}

// The dependent variable must not share a name with a plotted one. If the engine names "y" and the
// user now plots over "y", the result is "DepVar0", or "DepVar1" if "DepVar0" is a plotted
// variable too. An equation without a dependent variable gets its name the same way.
std::string KFunctionPlotObj::DependentName() const {
  std::string dependent;
  if (cf::CfGetDependentCount(m_pEngine) > 0) dependent = EngineName(m_pEngine, cf::CfGetDependentName, 0);
  for (int i = 0; dependent.empty() || dependent == XVarName || dependent == YVarName; ++i)
    dependent = "DepVar" + std::to_string(i);
  return dependent;
}

// Changes the equation in place: the line defining the fitted function gets the new right hand
// side, the fit statement is rewritten, and the other lines stay. With "f = a*x" and "fit f to y",
// the right hand side a*x+b gives "f = a*x+b" and "fit f to y".
std::string KFunctionPlotObj::EquationSectionText() {
  std::string section;
  cf::CfGetEquation(m_pEngine, section, 1);
  std::vector<std::string> lines = Lines(section);
  const std::string dependent = DependentName();
  std::map<std::string, double> parameters;
  ParseParameters(parameters);
  // A function with the name of a parameter or plotted variable would make that name mean two
  // things in one model.
  auto isTaken = [&](const std::string& name) {
    return parameters.count(name) || name == XVarName || (Dimension == 2 && name == YVarName);
  };
  int fitLine = -1;
  std::string target;
  for (size_t i = 0; i < lines.size() && fitLine < 0; ++i) {
    const size_t b = lines[i].find_first_not_of(' ');
    if (b == std::string::npos || lines[i].compare(b, 3, "fit") != 0) continue;
    // The search begins behind "fit", a blank and one character of the function name. In "fit f to
    // y" it starts at index 5 and finds "to" at 6, and the text between, trimmed, is "f".
    const size_t to = lines[i].find("to", b + 5);
    if (to == std::string::npos) continue;
    fitLine = static_cast<int>(i);
    target = Trim(lines[i].substr(b + 3, to - b - 3));
  }
  const std::string rhs = WithoutLineEnds(EquationRHS);
  if (fitLine >= 0) {
    std::string function = target;
    const int at = FindLine(lines, target);
    // The user may have given a variable or parameter the function's old name. The function then
    // moves to a free name, and its defining line is renamed with it so that the fit statement
    // still finds it.
    if (isTaken(target)) {
      function = FreeVariableName();
      if (at >= 0) RenameLine(lines[static_cast<size_t>(at)], function);
    }
    const int line = FindLine(lines, function);
    if (line >= 0) ReplaceValue(lines[static_cast<size_t>(line)], rhs);
    lines[static_cast<size_t>(fitLine)] = "fit " + function + " to " + dependent;
    return Join(lines);
  }
  // Without a fit statement the section is kept and a definition and a fit statement are appended.
  // An empty section and x^2 become "f = x^2" and "fit f to DepVar0" when the engine names no
  // dependent variable.
  const std::string function = isTaken("f") ? FreeVariableName() : std::string("f");
  return section + function + " = " + rhs + "\r\n" + "fit " + function + " to " + dependent + "\r\n";
}

// Builds the section anew with the plotted variables first, on columns 1 and 2, and the dependent
// variable on the column after them. Lines that define other names follow unchanged.
std::string KFunctionPlotObj::VariablesSectionText() {
  const std::string comments = CommentChars();
  const std::string dependent = DependentName();
  std::string old;
  cf::CfGetVariables(m_pEngine, old, 1);
  std::vector<std::string> rest = Lines(old);
  // The lines of the variables plotted before and of the dependent variable go.
  std::vector<std::string> names, dummyNames;
  std::vector<double> mins, maxs;
  std::vector<LONG> intervals;
  // Only the names matter here; the ranges and interval counts read along with them give way to
  // the current ones.
  ReadVariableSettings(names, mins, maxs, intervals);
  // The engine's own dependent name is removed besides the one from DependentName, as the two
  // differ when a DepVar name had to stand in.
  if (cf::CfGetDependentCount(m_pEngine) > 0) names.push_back(EngineName(m_pEngine, cf::CfGetDependentName, 0));
  names.push_back(XVarName);
  if (Dimension == 2) names.push_back(YVarName);
  names.push_back(dependent);
  // Repeats until no line of the name is left, as a leftover definition would stand beside the new
  // one.
  for (const std::string& name : names) {
    int at;
    while ((at = FindLine(rest, name)) >= 0) rest.erase(rest.begin() + at);
  }
  auto annotated = [&](const std::string& line, double lo, double hi, LONG n) {
    std::string out = WriteAnnotation(line, comments, kPrevMin, Fixed(lo));
    out = WriteAnnotation(out, comments, kPrevMax, Fixed(hi));
    return WriteAnnotation(out, comments, kIntervals, std::to_string(n));
  };
  std::vector<std::string> lines;
  lines.push_back(annotated(XVarName + " = col(1)", m_xMin, m_xMax, XIntervals));
  if (Dimension == 2) {
    lines.push_back(annotated(YVarName + " = col(2)", m_yMin, m_yMax, YIntervals));
    lines.push_back(dependent + " = col(3)");
  } else {
    lines.push_back(dependent + " = col(2)");
  }
  for (std::string& line : rest)
    if (!line.empty()) lines.push_back(line);
  return Join(lines);
}

// Existing lines keep their initial values, and just the "previous" annotation follows what was
// plotted. With 3 for a, "a = 1 '{{previous: 2}}" becomes "a = 1 '{{previous: 3}}".
std::string KFunctionPlotObj::ParametersSectionText() {
  const std::string comments = CommentChars();
  std::map<std::string, double> parameters;
  ParseParameters(parameters);
  const int count = cf::CfGetParameterCount(m_pEngine);
  // The engine names no parameters for a new text or one it refused. The section is then written
  // from the user's values alone.
  if (count <= 0) {
    std::string text;
    for (const auto& [name, value] : parameters)
      text += WriteAnnotation(name + " = " + Fixed(value), comments, kPrevious, Fixed(value)) + "\r\n";
    return text;
  }
  std::string old;
  cf::CfGetInitialParameters(m_pEngine, old, 1);
  std::vector<std::string> lines = Lines(old);
  // A parameter the engine knows but the user's list no longer gives a value for loses its line.
  // Lines for names the engine does not count as parameters stay.
  for (int i = 0; i < count; ++i) {
    const std::string name = EngineName(m_pEngine, cf::CfGetParameterName, i);
    if (parameters.count(name)) continue;
    const int at = FindLine(lines, name);
    if (at >= 0) lines.erase(lines.begin() + at);
  }
  // A parameter without a line gets one, with its value both as the initial and as the previous
  // one.
  for (const auto& [name, value] : parameters) {
    const int at = FindLine(lines, name);
    if (at >= 0)
      lines[static_cast<size_t>(at)] = WriteAnnotation(lines[static_cast<size_t>(at)], comments, kPrevious, Fixed(value));
    else
      lines.push_back(WriteAnnotation(name + " = " + Fixed(value), comments, kPrevious, Fixed(value)));
  }
  std::vector<std::string> kept;
  for (std::string& line : lines)
    if (!line.empty()) kept.push_back(line);
  return Join(kept);
}

void KFunctionPlotObj::WriteSections() {
  if (!m_pEngine) return;
  // Each section is worked out from the engine's text before any is written.
  const std::string equation = EquationSectionText();
  const std::string variables = VariablesSectionText();
  const std::string parameters = ParametersSectionText();
  cf::CfSetEquation(m_pEngine, equation.c_str());
  cf::CfSetVariables(m_pEngine, variables.c_str());
  cf::CfSetInitialParameters(m_pEngine, parameters.c_str());
  // A unit index outside 0 to 2 falls back to the first unit instead of reading past the table.
  cf::CfSetTrigUnits(m_pEngine, kUnitCodes[TrigUnit >= 0 && TrigUnit <= 2 ? TrigUnit : 0]);
}

int KFunctionPlotObj::ParseWrittenSections() {
  const int error = cf::CfParse(m_pEngine);
  // The engine refuses a model without parameters or with one the function
  // does not use, as a fit could not find its value; a plotted equation may
  // have none (f = x) or keep a value the user typed for one it does not
  // use, and is stored as its text.
  return error == cf::kErrUnusedParameter ? 0 : error;
}

// Builds the "name=value" lines that ParseParameters reads back. A parameter without a "previous"
// annotation is listed with an empty value, so the user sees its name, and the hint asks for
// values.
void KFunctionPlotObj::ReadParameterValues() {
  const std::string comments = CommentChars();
  std::string section;
  cf::CfGetInitialParameters(m_pEngine, section, 1);
  const std::vector<std::string> lines = Lines(section);
  m_strParameters.clear();
  m_strParameterHint.clear();
  std::vector<std::string> names;
  const int count = cf::CfGetParameterCount(m_pEngine);
  for (int i = 0; i < count; ++i) names.push_back(EngineName(m_pEngine, cf::CfGetParameterName, i));
  // An equation kept with a parameter its function does not use is refused
  // by the engine, which then names no parameters: the section's lines do.
  if (names.empty())
    for (const std::string& line : lines)
      if (const std::string name = LineName(line); !name.empty() && name.find_first_of(comments) == std::string::npos)
        names.push_back(name);
  for (const std::string& name : names) {
    const int at = FindLine(lines, name);
    const std::string value =
        at >= 0 ? ReadAnnotation(LineValue(lines[static_cast<size_t>(at)]), comments, kPrevious) : std::string();
    if (value.empty()) m_strParameterHint = kHint;
    m_strParameters += name + "=" + value + "\r\n";
  }
}

// Fills the four vectors in parallel, so they must come in empty, and returns the number of
// variables. Variables with both range annotations take precedence over those the engine names.
int KFunctionPlotObj::ReadVariableSettings(std::vector<std::string>& names, std::vector<double>& mins,
                                           std::vector<double>& maxs, std::vector<LONG>& intervals) {
  const std::string comments = CommentChars();
  std::string section;
  cf::CfGetVariables(m_pEngine, section, 0);
  const std::vector<std::string> lines = Lines(section);
  for (const std::string& line : lines) {
    const std::string name = LineName(line);
    if (name.empty() || name.find_first_of(comments) != std::string::npos) continue;
    const std::string value = LineValue(line);
    const std::string lo = ReadAnnotation(value, comments, kPrevMin);
    const std::string hi = ReadAnnotation(value, comments, kPrevMax);
    if (lo.empty() || hi.empty()) continue;
    // A third annotated variable ends the reading with 3, a count LoadFromEquation refuses; the
    // vectors hold two entries then.
    if (names.size() == 2) return 3;
    const std::string n = ReadAnnotation(value, comments, kIntervals);
    names.push_back(name);
    mins.push_back(std::strtod(lo.c_str(), nullptr));
    maxs.push_back(std::strtod(hi.c_str(), nullptr));
    // The name is in the list already, so a size of 1 means the first variable, which defaults to
    // 100 intervals; the second defaults to 15.
    intervals.push_back(n.empty() ? (names.size() == 1 ? 100 : 15) : std::atol(n.c_str()));
  }
  if (!names.empty()) return static_cast<int>(names.size());
  // No line had both bounds, so the engine's independent variables are used, each missing bound
  // taking its default. A line with just prevmax 10 gives the range 0 to 10.
  const int count = cf::CfGetIndependentCount(m_pEngine);
  for (int i = 0; i < count; ++i) {
    const std::string name = EngineName(m_pEngine, cf::CfGetIndependentName, i);
    const int at = FindLine(lines, name);
    const std::string value = at >= 0 ? LineValue(lines[static_cast<size_t>(at)]) : std::string();
    const std::string lo = ReadAnnotation(value, comments, kPrevMin);
    const std::string hi = ReadAnnotation(value, comments, kPrevMax);
    names.push_back(name);
    mins.push_back(lo.empty() ? 0.0 : std::strtod(lo.c_str(), nullptr));
    maxs.push_back(hi.empty() ? 5.0 : std::strtod(hi.c_str(), nullptr));
    intervals.push_back(count == 1 ? 100 : 15);
  }
  return count;
}

// Takes the first fit statement, finds the line defining its function and makes that line's value
// the plotted right hand side. Returns 0 after telling the user why an equation cannot be plotted.
int KFunctionPlotObj::LoadFromEquation() {
  if (!m_pEngine) return 0;
  std::string section;
  cf::CfGetEquation(m_pEngine, section, 0);
  const std::vector<std::string> lines = Lines(section);
  std::string rhs;
  bool found = false;
  for (const std::string& line : lines) {
    const size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos || line.compare(b, 3, "fit") != 0) continue;
    const size_t to = line.find("to", b + 5);
    if (to == std::string::npos) continue;
    const std::string target = RightTrim(Trim(line.substr(b + 3, to - b - 3)));
    // All lines are searched, as the definition may stand before or after the fit statement.
    for (const std::string& other : lines)
      if (RightTrim(LineName(other)) == target) {
        rhs = LineValue(other);
        found = true;
        break;
      }
    break;
  }
  if (!found) {
    Tell(kNoPlottingEquation);
    return 0;
  }
  const int units = cf::CfGetTrigUnits(m_pEngine);
  LONG unitIndex = 0;
  for (LONG i = 0; i < 3; ++i)
    if (kUnitCodes[i] == units) unitIndex = i;
  ReadParameterValues();
  std::vector<std::string> names;
  std::vector<double> mins, maxs;
  std::vector<LONG> intervals;
  const int count = ReadVariableSettings(names, mins, maxs, intervals);
  if (count != 1 && count != 2) {
    Tell(kVariableCount);
    return 0;
  }
  for (const std::string& name : names)
    if (name.empty()) {
      Tell(kVariableMissing);
      return 0;
    }
  // The equation, variables and ranges are set after the checks have passed, so a refused equation
  // leaves them as they were.
  EquationRHS = rhs;
  TrigUnit = unitIndex;
  Dimension = count;
  XVarName = names[0];
  YVarName = count == 2 ? names[1] : std::string();
  // The range comes before the interval count, because SetXIntervals works out the step from the
  // range.
  SetXRange(mins[0], maxs[0]);
  SetXIntervals(intervals[0]);
  if (count == 2) {
    SetYRange(mins[1], maxs[1]);
    SetYIntervals(intervals[1]);
  }
  return 1;
}

// Expects the new sections in the engine already, and files the item in the open library. The
// caller still has to call StoreEngineText to give the item its text.
int KFunctionPlotObj::CreateEquationItem(const std::string& name) {
  KNotebookDoc* doc = GetLibraryDocument();
  if (!doc) return 0;
  KFitDocItem* item = nullptr;
  CreateFitItem(doc, name.c_str(), kUserDefined, TRUE, &item);
  if (!item) return 0;
  // The engine holds the sections written for the new item now: the former
  // item keeps what it held (its own changes were stored before they were
  // written), or saving under a new name would overwrite the equation it
  // started from.
  m_pItem = item;
  m_strEquation = item->GetName();
  m_strSection = kUserDefined;
  // Without the flag StoreEngineText would return at once and the new item would stay without its
  // text.
  cf::CfSetModified(m_pEngine, 1);
  return 1;
}

// Starts from an empty engine text, so no line of the former equation gets into the new one. The
// sections are parsed first, and nothing is created when the engine refuses them.
int KFunctionPlotObj::CreateEquation() {
  if (!m_pEngine) return 0;
  cf::CfPrepareAutomationOpen();
  cf::CfSetText(m_pEngine, nullptr);
  WriteSections();
  if (ParseWrittenSections() != 0) return 0;
  // The text is kept aside over the change of library and set again afterwards, so the new item
  // gets what was parsed here.
  const std::string text = [this] {
    std::string t;
    cf::CfGetText(m_pEngine, t, 1);
    return t;
  }();
  ChangeLibrary(m_strStandardPath.c_str());
  cf::CfSetText(m_pEngine, text.c_str());
  if (!CreateEquationItem("Untitled")) {
    Tell(kCreateFailed, MB_ICONEXCLAMATION);
    return 0;
  }
  StoreEngineText(m_pItem);
  return 1;
}

// The name is asked for against the standard library, where the new item will go, so that library
// is opened for the dialog. Whatever the answer, the former library and equation are selected
// again, from copies, as the change of library clears the members.
int KFunctionPlotObj::AskNewEquationName(std::string& name) {
  const std::string library = m_strLibraryPath, equation = m_strEquation, section = m_strSection;
  ChangeLibrary(m_strStandardPath.c_str());
  bool ok = false;
  if (gAskName) {
    ok = m_pLibrary && gAskName(m_pLibrary.get(), name);
  } else if (m_pLibrary) {
    KAddEquationDlg dialog(m_pLibrary->GetDocument(), name, AfxGetMainWnd());
    ok = dialog.DoModal() == IDOK;
  }
  if (ok) {
    name = Trim(name);
    // Saving under a new name must not land on the equation it started from, so its own name is
    // refused.
    if (name == equation) {
      Tell(kNameTaken);
      ok = false;
    }
  }
  ChangeLibrary(library.c_str());
  SelectEquation(equation.empty() ? nullptr : equation.c_str(), section.c_str());
  return ok ? 1 : 0;
}

// Returns 0 when saved or when no equation is selected, 1 when the engine refuses the sections or
// CurveType is 1, 2 when the library or item cannot be opened or created, and 3 when validation or
// the name dialog stops it.
int KFunctionPlotObj::SaveEquation(int addAs) {
  if (CurveType == 1) return 1;
  // The flag keeps a second call from noting the pause set here as the user's former state.
  if (CRecorder* recorder = GetActiveRecorder(); recorder && !m_bPausedRecorder) {
    m_nFormerPause = recorder->m_bPaused;
    recorder->m_bPaused = 1;
    m_bPausedRecorder = true;
  }
  if (!Validate()) return 3;
  if (!m_pItem) return 0;
  std::string newName;
  if (addAs) {
    if (!AskNewEquationName(newName)) return 3;
    // The change of library stores the former equation's own changes through SetCurrentEquation.
    // When the library stays the same, the other branch has to do it before WriteSections replaces
    // the engine's text.
    if (strcasecmp(m_strLibraryPath.c_str(), m_strStandardPath.c_str()) != 0) {
      const std::string library = m_strLibraryPath, equation = m_strEquation, section = m_strSection;
      if (!ChangeLibrary(m_strStandardPath.c_str())) {
        ChangeLibrary(library.c_str());
        SelectEquation(equation.c_str(), section.c_str());
        Tell(kNoNotebook);
        return 2;
      }
    } else {
      StoreEngineText(m_pItem);
    }
  } else {
    StoreEngineText(m_pItem);
  }
  WriteSections();
  if (ParseWrittenSections() != 0) {
    LoadEquationText();
    return 1;
  }
  if (addAs) {
    if (!CreateEquationItem(newName)) {
      LoadEquationText();
      Tell(kCreateFailed, MB_ICONEXCLAMATION);
      return 2;
    }
  } else {
    cf::CfSetModified(m_pEngine, 1);
  }
  StoreEngineText(m_pItem);
  // Selecting the saved equation again loads its text back from the item, so engine and item
  // agree. The names are copied because selecting clears or rewrites the members.
  const std::string library = m_strLibraryPath, equation = m_strEquation;
  OpenLibrary(library.c_str(), 0);
  SelectEquation(equation.c_str(), nullptr);
  cf::CfSetModified(m_pEngine, 0);
  if (!addAs) {
    // The pause ends before the recorder is asked whether it is recording, so the user's own state
    // decides whether the plot is recorded. A save under a new name leaves the pause in place.
    if (m_bPausedRecorder) {
      if (CRecorder* recorder = GetActiveRecorder()) recorder->m_bPaused = m_nFormerPause;
      m_bPausedRecorder = false;
    }
    if (CRecorder* recorder = GetActiveRecorder(); recorder && recorder->IsRecordingActive()) RecordPlot(recorder);
  }
  return 0;
}

// Saves under a given name without a dialog, in the library that is open now rather than the
// standard one. A name already in use is refused before anything is written.
int KFunctionPlotObj::SaveEquationAs(const std::string& name, const std::string& section) {
  if (CurveType == 1 || !m_pLibrary || name.empty()) return 0;
  KNotebookDoc* doc = GetLibraryDocument();
  if (!doc || doc->IsNameInUse(name)) return 0;
  if (!Validate()) return 0;
  if (m_pItem && doc->FindOpenItem(m_strEquation) == m_pItem) StoreEngineText(m_pItem);
  const std::string formerSection = m_strSection;
  // Keeps the engine's text from before the new sections, to put it back if the item cannot be
  // created.
  std::string before;
  cf::CfGetText(m_pEngine, before, 1);
  WriteSections();
  if (ParseWrittenSections() != 0) {
    LoadEquationText();
    return 0;
  }
  if (!CreateEquationItem(name)) {
    cf::CfSetText(m_pEngine, before.c_str());
    m_strSection = formerSection;
    return 0;
  }
  StoreEngineText(m_pItem);
  cf::CfSetModified(m_pEngine, 0);
  (void)section;
  return 1;
}
