// The FitItem object of a regression equation entry: it opens the
// Regression Wizard for the equation, edits the equation's sections as
// text, chooses the outputs and columns, fits and finishes through the
// wizard, and hands out the fit's statistics.
#include <algorithm>
#include <cstring>

#include "automation/AutoFit.h"
#include "engines/curvefit/curvefit.h"
#include "equations/KFitDocItem.h"
#include "equations/KFitGuru.h"
#include "equations/KFitVariables.h"
#include "equations/KFitWizard.h"
#include "macro/MacroRun.h"
#include "notebook/KItem.h"
#include "notebook/KItemView.h"
#include "notebook/KNBDirectoryEntry.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KNotebookHost.h"
#include "platform/afx/afxwin.h"
#include "platform/core/winbase.h"
#include "platform/core/winuser.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;
namespace cf = vennora::curvefit;

namespace {

// Lets a macro edit, run and finish a regression through the open wizard. Opening only marks the
// sections as due for reading; the first member that needs them parses the engine's section texts
// into name and value lists, and edits change those lists alone. Run() writes them back, has the
// engine parse the result, assigns the columns and moves the wizard through its pages to the fit.
// Output choices bypass the lists and go straight to the guru's column sets, which are filled with
// defaults once before first use. Opening and closing pump messages until the wizard has appeared
// or gone.
constexpr const char* kGuruClosedText = "The fit wizard has been closed";
constexpr const char* kWizardClosedText = "The curve fit wizard has been closed.";
constexpr const char* kFitErrorText = "Error in curve fit.";
constexpr const char* kStoppedText = "The macro was stopped.";
// The wizard's pages: the equation, the variables, the fit.
constexpr int kEquationPage = 19, kVariablesPage = 14, kFitPage = 15;

// Line ends are stripped only on the right; on the left just blanks and tabs go.
std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Leading blanks stay, which matters for keys: ReplaceLine looks for them at the very start of a
// line.
std::string TrimmedRight(const std::string& s) {
  const size_t b = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

// A logical line without its line ends.
std::string Flat(const std::string& line) {
  // Only the end is cut. The breaks between a line and its continuation lines stay inside the
  // text.
  std::string out = line;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries::iterator FindEntry(Entries& entries, const std::string& name) {
  return std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == name; });
}

// An existing name keeps its place and gets the new value, so names stay unique and in the order
// they first came.
void Store(Entries& entries, const std::string& name, const std::string& value) {
  auto it = FindEntry(entries, name);
  if (it != entries.end())
    it->second = value;
  else
    entries.emplace_back(name, value);
}

// Makes a zero-based array of string variants that belongs to the caller. An empty list gives an
// array without elements, not an Empty value.
VARIANT TextArray(const std::vector<std::string>& texts) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(texts.size()));
  if (!array) Raise("Out of memory.");
  auto* elements = static_cast<VARIANT*>(array->pvData);
  for (size_t i = 0; i < texts.size(); ++i) elements[i] = platform::MakeText(texts[i]);
  VARIANT v{};
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = array;
  return v;
}

// The missing-value double: every bit set.
double NotGiven() {
  // These bits form a NaN, which never equals itself, so a receiver has to test it by its bits or
  // as a NaN.
  double d;
  const unsigned long long bits = ~0ULL;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Remembers the guru's current column set and puts it back.
class KeepColumnSet {
 public:
  explicit KeepColumnSet(KFitGuru* guru) : m_pGuru(guru), m_nSet(guru->GetColumnSetNumber()) {}
  // Runs on a raised error too, so a failed macro call does not leave the wizard on another column
  // set. The guru must outlive this object.
  ~KeepColumnSet() { m_pGuru->SelectColumnSet(m_nSet); }
  KeepColumnSet(const KeepColumnSet&) = delete;
  KeepColumnSet& operator=(const KeepColumnSet&) = delete;

 private:
  KFitGuru* m_pGuru;
  int m_nSet;
};

}  // namespace

// --- The wizard -----------------------------------------------------------------------

KFitWizard* KAutoFitItem::OpenFitWizard() { return gColumnWizard ? dynamic_cast<KFitWizard*>(gColumnWizard) : nullptr; }

KFitGuru* KAutoFitItem::OpenFitGuru() {
  KFitWizard* wizard = OpenFitWizard();
  return wizard ? wizard->GetFitGuru() : nullptr;
}

KFitGuru* KAutoFitItem::CheckedGuru() {
  KFitGuru* guru = OpenFitGuru();
  if (!guru) Raise(kGuruClosedText);
  return guru;
}

// Asks the engine on each call, so the index follows the equation as last parsed.
int KAutoFitItem::ParameterIndex(KFitGuru* guru, const std::string& name) {
  cf::CfEngine* engine = guru ? guru->GetEngine() : nullptr;
  if (!engine) return -1;
  const int count = cf::CfGetParameterCount(engine);
  for (int i = 0; i < count; ++i) {
    char buffer[256] = {};
    cf::CfGetParameterName(engine, i, buffer, sizeof buffer);
    if (name == buffer) return i;
  }
  return -1;
}

void KAutoFitItem::WaitForWizard(bool open) {
  DWORD start = GetTickCount();
  for (;;) {
    // Opening is complete once the wizard exists; closing only when both the wizard and its guru
    // are gone.
    if (open ? gColumnWizard != nullptr : gColumnGuru == nullptr && gColumnWizard == nullptr) return;
    // The user stopped the macro: it waits no longer.
    if (MacroStopRequested()) Raise(kStoppedText);
    MSG msg;
    bool any = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      if (msg.message == WM_QUIT) {
        // The quit message is posted again so that the application's main loop receives it too.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      if (AfxTakeThreadMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      // Tested after each message, so the wait ends as soon as the wizard changes state and later
      // messages are left to the normal loop.
      if (open ? gColumnWizard != nullptr : gColumnGuru == nullptr && gColumnWizard == nullptr) return;
    }
    // The bars keep offering the macro's Stop while it waits.
    UpdateBarsWhileMacroRuns();
    const DWORD now = GetTickCount();
    // The wait ends without an error after two seconds, or when the tick counter has wrapped to a
    // value below the start. Callers have to check for themselves whether the wizard is there.
    if (now < start || now - start >= 2000) return;
    // Sleeps only after a pass without messages, so the wait neither delays pending work nor
    // spins.
    if (!any) Sleep(1);
  }
}

CView* KAutoFitItem::ActiveItemView() {
  KNotebookHost* host = GetNotebookHost();
  KNotebookDoc* doc = host ? host->GetActiveDocument() : nullptr;
  KItem* item = doc ? doc->GetCurrentItem() : nullptr;
  return item ? item->GetView() : nullptr;
}

void KAutoFitItem::FollowActiveItem(CView* view) {
  KFitWizard* wizard = OpenFitWizard();
  // A wizard that already has its data keeps it; the active item is only a substitute.
  if (!wizard || wizard->GetDataView() || !wizard->GetSafeHwnd()) return;
  // A graph page gives its worksheet.
  auto* pickee = dynamic_cast<KPickeeView*>(view);
  if (pickee && pickee->IsPageView()) pickee = dynamic_cast<KPickeeView*>(pickee->GetDataView());
  if (pickee && pickee->GetDataTable()) wizard->OnPickeeViewActivated(pickee);
  // Reached with no data when the view given was no use; the wizard then tries the notebook's
  // current item.
  if (!wizard->GetDataView() && !wizard->FollowCurrentItem()) return;
  // The variables page validates its dataset type against the new data.
  if (wizard->GetFitGuru()->GetPage() == kVariablesPage) wizard->GoToPage(kVariablesPage);
  wizard->Refresh();
}

// --- Section texts ----------------------------------------------------------------------

std::vector<std::string> KAutoFitItem::LogicalLines(std::string text) {
  // The last line gets its line end here, so each piece below can be treated alike. Empty text
  // therefore yields one blank line.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find("\r\n", pos);
    end = end == std::string::npos ? text.size() : end + 2;
    std::string physical = text.substr(pos, end - pos);
    const bool continuation = !physical.empty() && (physical[0] == ' ' || physical[0] == '\t');
    // "a = 1", "  +2" and "b = 3" give two logical lines, the first holding both "a = 1" and its
    // continuation. A blank at the start of the very first line has nothing to join and begins a
    // line of its own.
    if (continuation && !lines.empty())
      lines.back() += physical;
    else
      lines.push_back(physical);
    pos = end;
  }
  return lines;
}

std::string KAutoFitItem::ReplaceLine(const std::string& text, const std::string& key, const std::string& value,
                                      bool statement) {
  const std::string replacement = statement ? key + value + "\r\n" : key + " = " + value + "\r\n";
  std::string out;
  bool replaced = false;
  if (!text.empty()) {
    for (const std::string& line : LogicalLines(text)) {
      bool match = false;
      // Only the first matching line is replaced, together with its continuation lines; later ones
      // with the same key stay.
      if (!replaced && line.compare(0, key.size(), key) == 0) {
        if (statement) {
          match = true;
        } else {
          const size_t eq = line.find('=');
          // The whole text before the equals sign must be the key. For key "a" the line "ab = 1"
          // passes the prefix test but is turned down here.
          match = eq != std::string::npos && TrimmedRight(line.substr(0, eq)) == key;
        }
      }
      if (match) {
        out += replacement;
        replaced = true;
      } else {
        out += line;
      }
    }
  }
  if (!replaced) {
    if (!out.empty() && (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0)) out += "\r\n";
    out += replacement;
  }
  return out;
}

// Tests the first character that is not a blank against the engine's comment character; a blank
// line is no comment.
bool KAutoFitItem::IsComment(const std::string& line) const {
  const size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '\r' || line[first] == '\n') return false;
  return line[first] == m_cComment;
}

void KAutoFitItem::LoadFromEngine(KFitGuru* guru) {
  cf::CfEngine* engine = guru->GetEngine();
  // When the sections do not parse, the function returns before clearing, so the values held so
  // far remain.
  if (!engine || cf::CfParse(engine) != 0) return;
  const char comment = cf::CfGetCommentChars(engine, nullptr);
  if (comment) m_cComment = comment;
  m_variables.clear();
  m_parameters.clear();
  m_options.clear();
  m_constraints.clear();
  // Lines without an equals sign are skipped. "k  = 3" is stored as name "k" with value "3", and
  // if a name appears twice the later value wins.
  auto readPairs = [this](const std::string& text, Entries& into) {
    for (const std::string& line : LogicalLines(text)) {
      if (IsComment(line)) continue;
      const std::string flat = Flat(line);
      const size_t eq = flat.find('=');
      if (eq == std::string::npos) continue;
      Store(into, TrimmedRight(flat.substr(0, eq)), Trimmed(flat.substr(eq + 1)));
    }
  };
  std::string text;
  cf::CfGetVariables(engine, text, 1);
  readPairs(text, m_variables);
  cf::CfGetInitialParameters(engine, text, 1);
  readPairs(text, m_parameters);
  cf::CfGetOptions(engine, text, 1);
  readPairs(text, m_options);

  cf::CfGetEquation(engine, text, 1);
  const std::vector<std::string> lines = LogicalLines(text);
  std::string function;
  // With several fit statements the last one counts, since each overwrites the one before.
  for (const std::string& line : lines)
    if (!IsComment(line) && line.compare(0, 4, "fit ") == 0) function = Flat(line).substr(4);
  const size_t a = function.find_first_not_of(" \t");
  function = a == std::string::npos ? std::string() : function.substr(a);
  const size_t blank = function.find_first_of(" \t");
  // The function name ends at the first blank: "f to y with weight w" gives "f". Without a blank
  // after it, name and equation are left alone.
  if (!function.empty() && blank != std::string::npos && blank != 0) {
    m_strFunctionName = function.substr(0, blank);
    for (const std::string& line : lines) {
      if (IsComment(line) || line.compare(0, m_strFunctionName.size(), m_strFunctionName) != 0) continue;
      const char next = line.size() > m_strFunctionName.size() ? line[m_strFunctionName.size()] : '\0';
      // Keeps a longer name from matching: for function "f", the line "f1 = x" has '1' next and is
      // skipped.
      if (next != ' ' && next != '\t' && next != '=') continue;
      const std::string flat = Flat(line);
      const size_t eq = flat.find('=');
      if (eq == std::string::npos) continue;
      m_strEquation = Trimmed(flat.substr(eq + 1));
      break;
    }
  }

  cf::CfGetConstraints(engine, text, 0);
  if (!text.empty())
    for (const std::string& line : LogicalLines(text))
      if (!IsComment(line)) m_constraints.push_back(Trimmed(Flat(line)));

  char name[200] = {};
  cf::CfGetDependentName(engine, 0, name, sizeof name);
  m_strDependentName = name;
  // The buffer still holds the dependent variable's name, which would otherwise be taken as the
  // weight name when the equation has no weights.
  name[0] = 0;
  if (cf::CfGetWeightCount(engine) > 0) cf::CfGetWeightName(engine, 0, name, sizeof name);
  m_strWeightName = name;
}

void KAutoFitItem::EnsureLoaded() {
  // Reading once per opening keeps later calls from overwriting the macro's edits with the
  // engine's texts.
  if (!m_bReloadPending) return;
  KFitGuru* guru = OpenFitGuru();
  // The pending mark stays set when this raises, so the sections are read once a wizard is open
  // again.
  if (!guru) Raise(kWizardClosedText);
  LoadFromEngine(guru);
  m_bReloadPending = false;
}

bool KAutoFitItem::ApplyEdits(KFitGuru* guru) {
  cf::CfEngine* engine = guru->GetEngine();
  if (!engine) Raise("Internal error. No curve fit context.");
  // Taken before the sections are written and put back at the end, so a run without edits from the
  // macro does not mark the equation as changed.
  const int modified = cf::CfGetModified(engine);
  std::string text;
  cf::CfGetEquation(engine, text, 1);
  if (!m_strFunctionName.empty()) {
    if (!m_strEquation.empty()) text = ReplaceLine(text, m_strFunctionName, m_strEquation, false);
    // With function "f", dependent "y" and weight "w" the line becomes "fit f to y with weight w";
    // the weight part is left out when no weight name is held.
    std::string fit = m_strFunctionName + " to " + m_strDependentName;
    if (!m_strWeightName.empty()) fit += " with weight " + m_strWeightName;
    text = ReplaceLine(text, "fit ", fit, true);
  }
  cf::CfSetEquation(engine, text.c_str());
  // Merges the held pairs into the engine's present text, so comments and lines that are not held
  // survive.
  auto apply = [](std::string section, const Entries& entries) {
    for (const auto& [name, value] : entries) section = ReplaceLine(section, name, value, false);
    return section;
  };
  cf::CfGetVariables(engine, text, 1);
  cf::CfSetVariables(engine, apply(text, m_variables).c_str());
  cf::CfGetInitialParameters(engine, text, 1);
  cf::CfSetInitialParameters(engine, apply(text, m_parameters).c_str());
  cf::CfGetOptions(engine, text, 1);
  cf::CfSetOptions(engine, apply(text, m_options).c_str());
  std::string constraints;
  // Constraints have no names to match, so this section is rebuilt entirely from the held list.
  for (const std::string& c : m_constraints) constraints += c + "\r\n";
  cf::CfSetConstraints(engine, constraints.c_str());

  bool ok = cf::CfParse(engine) == 0;
  if (ok) {
    ok = guru->HasDependentVariables();
    if (ok) {
      if (KFitWizard* wizard = guru->GetFitWizard()) {
        if (guru->GetPage() == kEquationPage) wizard->GoToPage(kEquationPage);
        wizard->GoToPage(kVariablesPage);
        // The wizard may refuse the page, so the page it is really on decides whether columns can
        // be assigned.
        if (guru->GetPage() == kVariablesPage)
          AssignColumns(guru);
        else
          ok = false;
      } else {
        AssignColumns(guru);
      }
    }
  }
  cf::CfSetModified(engine, m_bSectionsChanged ? 1 : modified);
  return ok;
}

void KAutoFitItem::AssignColumns(KFitGuru* guru) {
  if (m_variables.empty()) return;
  cf::CfEngine* engine = guru->GetEngine();
  KeepColumnSet keep(guru);
  guru->SelectColumnSet(KFitGuru::kSetVariables);
  // The roles are the independent variables and the dependent ones together; labels are numbered
  // from 1, roles from 0.
  const int roles = cf::CfGetIndependentCount(engine) + cf::CfGetDependentCount(engine);
  const KFitVariableNames names = guru->GetVariableNames();
  KDataTable* table = guru->GetDataTable();
  KFitWizard* wizard = guru->GetFitWizard();
  char comments[8] = {};
  cf::CfGetCommentChars(engine, comments);
  for (int i = 0; i < roles; ++i) {
    const std::string label = GetVariableLabel(names, i + 1, guru->GetDatasetFormat());
    const size_t colon = label.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = TrimmedRight(label.substr(0, colon));
    auto it = FindEntry(m_variables, name);
    // A role whose variable has no definition falls back to the first column's reference.
    const std::string definition = it != m_variables.end() ? it->second : std::string("col(1)");
    int32_t column = -1;
    // Stands for a definition that is not a plain column reference, such as a formula. Adding the
    // role keeps the codes apart: role 0 gets the base plus 1, role 2 the base plus 3.
    uint32_t code = kNewColumnCode + 1 + static_cast<uint32_t>(i);
    if (table && ParseColumnReference(definition, table, comments, &column) && column >= 0)
      code = static_cast<uint32_t>(column);
    // The definition itself is shown when the data come from the code or no wizard is there;
    // otherwise the column's title is.
    const std::string title = guru->GetDatasetTypeIndex() == kDatasetFromCode || !wizard
                                  ? definition
                                  : guru->GetColumnTitle(code);
    guru->AssignColumn(i, code, name + ": " + title);
  }
}

// Must run before an output setting is read or changed. Filling in the defaults later would
// overwrite what the macro had chosen, hence the flag.
void KAutoFitItem::EnsureOutputDefaults() {
  if (m_bOutputsInitialised) return;
  KFitGuru* guru = OpenFitGuru();
  if (!guru) Raise(kWizardClosedText);
  KeepColumnSet keep(guru);
  guru->SelectColumnSet(KFitGuru::kSetResults);
  guru->InitResultColumns();
  guru->SelectColumnSet(KFitGuru::kSetGraph);
  guru->InitGraphOptions();
  guru->SelectColumnSet(KFitGuru::kSetCurveColumns);
  guru->InitEquationPlotColumns(guru->GetDimension() == 3);
  m_bOutputsInitialised = true;
}

bool KAutoFitItem::Run() {
  EnsureLoaded();
  KFitWizard* wizard = OpenFitWizard();
  KFitGuru* guru = wizard ? wizard->GetFitGuru() : nullptr;
  if (!guru) Raise(kWizardClosedText);
  if (!ApplyEdits(guru)) Raise(kFitErrorText);
  if (guru->GetPage() != kVariablesPage) wizard->GoToPage(kVariablesPage);
  // The page may already have been showing when the variables were edited, so it is refreshed.
  if (guru->GetPage() == kVariablesPage && m_bVariablesChanged) wizard->Refresh();
  // There is no separate call to fit: the wizard is moved to the fit page and the outcome is read
  // from the guru.
  wizard->GoToPage(kFitPage);
  // Not reaching the page raises an error, while a fit that ran and reported an error only makes
  // the result False.
  if (guru->GetPage() != kFitPage) Raise(kFitErrorText);
  return guru->GetFitError() == 0;
}

// --- The object -------------------------------------------------------------------------

KAutoFitItem::KAutoFitItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry) : KAutoNotebookItem(items, entry) {
  // Starts from the members shared by all notebook items and replaces some handlers by their id,
  // then adds this object's own at the end.
  std::vector<DispatchMember> members = BaseMembers();
  for (DispatchMember& m : members) {
    // Place and size are the wizard window's; height and width are read only.
    if (m.id >= 7 && m.id <= 10) {
      const FrameEdge edge = m.id == 7 ? kTop : m.id == 8 ? kLeft : m.id == 9 ? kHeight : kWidth;
      m.fn = [this, edge](DispatchCall& c, VARIANT* r) {
        CheckedEntry();
        KFitWizard* wizard = OpenFitWizard();
        FrameGeometry(wizard && wizard->GetSafeHwnd() ? wizard : nullptr, edge, false, c, r);
      };
      if (m.id >= 9) m.kind = MemberKind::ReadOnly;
    }
    if (m.id == 501) {
      // The inherited handler is kept and called from inside the new one, so the item still opens
      // in the usual way.
      auto open = m.fn;
      m.fn = [this, open](DispatchCall& c, VARIANT* r) {
        // Has to be read before the call, because opening may change which item is current.
        CView* current = ActiveItemView();
        open(c, r);
        WaitForWizard(true);
        FollowActiveItem(current);
        m_bReloadPending = true;
      };
    }
    if (m.id == 504) {
      auto close = m.fn;
      m.fn = [this, close](DispatchCall& c, VARIANT* r) {
        close(c, r);
        // The statistics belong to the wizard about to close, so their object is cut off first.
        if (m_pResults) m_pResults->Disconnect();
        if (KFitWizard* wizard = OpenFitWizard()) {
          wizard->SendMessage(WM_COMMAND, IDCANCEL, 0);
          WaitForWizard(false);
        }
      };
    }
  }

  // A text held per name: Parameter, Variable and Option.
  auto named = [this](Entries KAutoFitItem::*entries, const char* notFound, const char* noName, bool parameters,
                      bool variables) {
    // One handler serves reading and writing: with a value it stores under the name, with a name
    // alone it returns that value, and with neither it returns the list of names.
    return [=, this](DispatchCall& c, VARIANT* r) {
      EnsureLoaded();
      Entries& held = this->*entries;
      const std::string name = c.Text(0);
      if (c.value) {
        if (name.empty()) Raise(noName);
        Store(held, name, ValueText(c));
        m_bSectionsChanged = true;
        if (variables) m_bVariablesChanged = true;
        return;
      }
      if (!name.empty()) {
        auto it = FindEntry(held, name);
        if (it == held.end()) Raise(notFound);
        return SetText(r, it->second);
      }
      std::vector<std::string> names;
      for (const auto& e : held) names.push_back(e.first);
      if (parameters) {
        // The engine's order first, then the names it does not know.
        KFitGuru* guru = OpenFitGuru();
        // Names the engine knows go to their own index and the others fill the gaps in order. With
        // z, b, a held and the engine knowing a as 0 and b as 1, the result is a, b, z.
        std::vector<std::string> ordered(names.size());
        std::vector<std::string> rest;
        for (const std::string& n : names) {
          const int index = guru ? ParameterIndex(guru, n) : -1;
          if (index >= 0 && static_cast<size_t>(index) < ordered.size() && ordered[static_cast<size_t>(index)].empty())
            ordered[static_cast<size_t>(index)] = n;
          else
            rest.push_back(n);
        }
        size_t k = 0;
        for (std::string& slot : ordered)
          if (slot.empty() && k < rest.size()) slot = rest[k++];
        names = ordered;
      }
      *r = TextArray(names);
    };
  };
  // An output check of a column set.
  auto output = [this](int set, int check) {
    return [this, set, check](DispatchCall& c, VARIANT* r) {
      EnsureOutputDefaults();
      KFitGuru* guru = CheckedGuru();
      KeepColumnSet keep(guru);
      // Checks are set and read on the selected column set, so the right one is chosen first and
      // the guard restores the old one.
      guru->SelectColumnSet(set);
      if (c.value)
        guru->SetCheck(check, ValueBool(c) ? 1 : 0);
      else
        SetBool(r, guru->IsChecked(check));
    };
  };
  // A column of a column set, with its output check (-1: none).
  auto column = [this](int set, int check, int role) {
    return [this, set, check, role](DispatchCall& c, VARIANT* r) {
      EnsureOutputDefaults();
      KFitGuru* guru = CheckedGuru();
      if (!c.value) return SetLong(r, guru->GetAssignedColumn(set, check, role));
      // -2 means no column, and an Empty or omitted value gives the same. That clears the output's
      // check, while any other value sets it.
      LONG value = -2;
      if (!(c.value->vt == VT_EMPTY || (c.value->vt == VT_ERROR && c.value->scode == DISP_E_PARAMNOTFOUND)))
        value = ValueLong(c);
      KeepColumnSet keep(guru);
      guru->SelectColumnSet(set);
      if (check >= 0) guru->SetCheck(check, value == -2 ? 0 : 1);
      // Negative values select the first empty column: -1 switches the output on and places it
      // there, whereas 4 names column 4.
      guru->SetColumnCode(role, value < 0 ? kFirstEmptyCode : static_cast<uint32_t>(value));
    };
  };
  auto nameMember = [this](std::string KAutoFitItem::*field, const char* invalid) {
    return [this, field, invalid](DispatchCall& c, VARIANT* r) {
      EnsureLoaded();
      if (!c.value) return SetText(r, this->*field);
      std::string text = ValueText(c);
      // An empty name is refused, so a weight name once held cannot be removed through this
      // property.
      if (text.empty()) Raise(invalid);
      this->*field = text;
      m_bSectionsChanged = true;
    };
  };

  std::vector<DispatchMember> own = {
      {"DependentVariableName", 1001, MemberKind::Property, {}, 0,
       nameMember(&KAutoFitItem::m_strDependentName, "Invalid dependent variable name.")},
      {"OutputReport", 1002, MemberKind::Property, {}, 0, output(KFitGuru::kSetResults, KFitGuru::kCheckReport)},
      {"PredictedColumn", 1003, MemberKind::Property, {}, 0, column(KFitGuru::kSetResults, KFitGuru::kCheckPredicted, 1)},
      {"ResidualsColumn", 1004, MemberKind::Property, {}, 0, column(KFitGuru::kSetResults, KFitGuru::kCheckResiduals, 2)},
      {"ParametersColumn", 1005, MemberKind::Property, {}, 0,
       column(KFitGuru::kSetResults, KFitGuru::kCheckParameters, 0)},
      {"OutputGraph", 1006, MemberKind::Property, {}, 0, output(KFitGuru::kSetGraph, KFitGuru::kCheckCreateGraph)},
      {"OutputEquation", 1007, MemberKind::Property, {}, 0, output(KFitGuru::kSetResults, KFitGuru::kCheckAddEquation)},
      {"XColumn", 1008, MemberKind::Property, {}, 0, column(KFitGuru::kSetCurveColumns, -1, 0)},
      {"YColumn", 1009, MemberKind::Property, {}, 0, column(KFitGuru::kSetCurveColumns, -1, 1)},
      {"ZColumn", 1010, MemberKind::Property, {}, 0, column(KFitGuru::kSetCurveColumns, -1, 2)},
      {"DatasetType", 1011, MemberKind::Property, {}, 0,
       [](DispatchCall& c, VARIANT* r) {
         KFitGuru* guru = CheckedGuru();
         if (!c.value) return SetLong(r, guru->GetDatasetTypeIndex());
         LONG type = ValueLong(c);
         if (type < 0 || type > 11) Raise("Illegal curve fit data set type.");
         // These types cannot be chosen as such and are turned into the one that takes its columns
         // from the equation's code, so setting 5 has the same effect as setting 9.
         if (type == 4 || type == 5 || type == 6 || type == 7 || type == 9 || type == 10) type = kDatasetFromCode;
         guru->SetDatasetTypeIndex(type);
       }},
      {"FitResults", 1012, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         CheckedEntry();
         KFitGuru* guru = CheckedGuru();
         if (!guru->ComputeStatistics()) return SetDispatch(r, nullptr);
         // One results object serves all callers while it lives. The member is not counted, so an
         // existing object needs a reference for the new caller, while a new one brings its own.
         if (m_pResults)
           m_pResults->AddRef();
         else
           m_pResults = new KAutoFitResults(this);
         SetDispatch(r, m_pResults);
       }},
      {"WeightVariableName", 1013, MemberKind::Property, {}, 0,
       nameMember(&KAutoFitItem::m_strWeightName, "Invalid weight variable name.")},
      {"OutputAddPlot", 1014, MemberKind::Property, {}, 0, output(KFitGuru::kSetGraph, KFitGuru::kCheckAddPlot)},
      {"AddPlotGraphIndex", 1015, MemberKind::Property, {}, 0,
       [](DispatchCall& c, VARIANT* r) {
         KFitGuru* guru = CheckedGuru();
         if (!c.value) return SetLong(r, guru->GetAddPlotGraphIndex());
         LONG index = -1;
         if (!(c.value->vt == VT_EMPTY || (c.value->vt == VT_ERROR && c.value->scode == DISP_E_PARAMNOTFOUND)))
           index = ValueLong(c);
         guru->SetAddPlotGraphIndex(index);
       }},
      {"ExtendFitToAxes", 1016, MemberKind::Property, {}, 0, output(KFitGuru::kSetGraph, KFitGuru::kCheckExtendToAxes)},
      {"Parameter", 1501, MemberKind::Property, {"Name"}, 0,
       named(&KAutoFitItem::m_parameters, "Parameter not found.", "No parameter name supplied", true, false)},
      {"Variable", 1502, MemberKind::Property, {"Name"}, 0,
       named(&KAutoFitItem::m_variables, "Variable not found.", "No variable name supplied", false, true)},
      {"Option", 1503, MemberKind::Property, {"Name"}, 0,
       named(&KAutoFitItem::m_options, "Option not found.", "No option name supplied", false, false)},
      {"Equation", 1504, MemberKind::Property, {"Name"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         EnsureLoaded();
         const std::string name = c.Text(0);
         // The name only decides which text is read: without one the function's name comes back,
         // with any name the formula does. Writing needs both and replaces both.
         if (!c.value) return SetText(r, name.empty() ? m_strFunctionName : m_strEquation);
         const std::string text = ValueText(c);
         if (text.empty()) Raise("Invalid equation.");
         if (name.empty()) Raise("Invalid equation name.");
         m_strFunctionName = name;
         m_strEquation = text;
         m_bSectionsChanged = true;
       }},
      {"Constraint", 1505, MemberKind::Property, {"Index"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         EnsureLoaded();
         // Without an index the value is -1, which reads all constraints as an array and, on
         // writing, appends one.
         const LONG index = c.Long(0, -1);
         const LONG count = static_cast<LONG>(m_constraints.size());
         if (!c.value) {
           if (index == -1) {
             *r = TextArray(m_constraints);
             return;
           }
           if (index < 0 || index >= count) Raise("Invalid constraint index.");
           return SetText(r, m_constraints[static_cast<size_t>(index)]);
         }
         const std::string text = ValueText(c);
         if (index < -1) Raise("Invalid constraint index.");
         if (index >= 0 && index < count)
           m_constraints[static_cast<size_t>(index)] = text;
         else
           m_constraints.push_back(text);  // -1, the count or beyond: one more
         m_bSectionsChanged = true;
       }},
      {"Run", 1506, MemberKind::Method, {}, 0, [this](DispatchCall&, VARIANT* r) { SetBool(r, Run()); }},
      {"IterateMore", 1507, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         EnsureLoaded();
         KFitWizard* wizard = OpenFitWizard();
         KFitGuru* guru = wizard ? wizard->GetFitGuru() : nullptr;
         if (!guru) Raise(kWizardClosedText);
         // More iterations need a fit to continue from. On an earlier page this is a full Run(),
         // and on the fit page entering it again carries on.
         if (guru->GetPage() != kFitPage) return SetBool(r, Run());
         wizard->GoToPage(kFitPage);
         SetBool(r, guru->GetFitError() == 0);
       }},
      {"Finish", 1508, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         EnsureLoaded();
         KFitWizard* wizard = OpenFitWizard();
         KFitGuru* guru = wizard ? wizard->GetFitGuru() : nullptr;
         if (!guru) Raise(kWizardClosedText);
         // The fit is made first if the macro has not run it. A False result does not stop the
         // finish, but an error raised in Run() does.
         if (guru->GetPage() == kVariablesPage || guru->GetPage() == kEquationPage) Run();
         wizard->SendMessage(WM_COMMAND, IDOK, 0);
         // The next wizard needs its output defaults filled in anew.
         m_bOutputsInitialised = false;
         WaitForWizard(false);
       }},
      {"FittedParameterValue", 1509, MemberKind::ReadOnly, {"Name"}, 0,
       [](DispatchCall& c, VARIANT* r) {
         const std::string name = c.Text(0);
         KFitGuru* guru = CheckedGuru();
         const int index = name.empty() ? -1 : ParameterIndex(guru, name);
         // A missing name and an unknown one both arrive here as -1.
         if (index < 0) Raise("Invalid or missing parameter name.");
         r->vt = VT_R8;
         r->dblVal = cf::CfGetParameterValue(guru->GetEngine(), index);
       }},
      {"SetFitGraphDataRange", 1510, MemberKind::Method, {"XMin", "XMax", "YMin", "YMax"}, 0,
       [](DispatchCall& c, VARIANT*) {
         // An omitted limit is passed on as the missing value, so each of the four can be left out
         // by itself.
         const double n = NotGiven();
         const double xMin = c.Double(0, n), xMax = c.Double(1, n), yMin = c.Double(2, n), yMax = c.Double(3, n);
         CheckedGuru()->SetFitGraphDataRange(xMin, xMax, yMin, yMax);
       }},
  };
  for (DispatchMember& m : own) members.push_back(std::move(m));
  Members(std::move(members));
}

KAutoFitItem::~KAutoFitItem() = default;

void KAutoFitItem::Disconnect() {
  // Disconnecting the results drops their reference to this item, which may be the last one; the
  // extra reference keeps the item alive until the base class is done.
  AddRef();
  if (m_pResults) m_pResults->Disconnect();
  KAutoNotebookItem::Disconnect();
  Release();
}

BOOL KAutoFitItem::InitNewItem() {
  KNBDirectoryEntry* entry = CheckedEntry();
  KNotebookDoc* doc = entry->m_pDocument;
  auto* item = doc ? dynamic_cast<KFitDocItem*>(doc->FindOpenItem(entry->m_strName)) : nullptr;
  if (!item) return FALSE;
  item->SetModified(TRUE);
  cf::CfPrepareAutomationOpen();
  // Taken before the wizard opens, for the same reason as in the open member.
  CView* current = ActiveItemView();
  const BOOL opened = doc->OpenFitWizard(item);
  // Only 1 counts as opened; another value goes back to the caller unchanged.
  if (opened != 1) return opened;
  WaitForWizard(true);
  FollowActiveItem(current);
  if (KFitGuru* guru = OpenFitGuru()) guru->SetOpenedByAutomation(true);
  m_bReloadPending = true;
  // The wait may have run out, so success depends on whether a wizard with a guru is really there.
  return OpenFitGuru() != nullptr;
}
