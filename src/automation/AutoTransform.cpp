// The Transform item object: a user-defined transform loaded from its file,
// given variable lines and an angle unit, run on the active notebook's
// current worksheet or edited in the transform dialog over it.
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "application/KNotebookApp.h"
#include "automation/AutoObjects.h"
#include "engines/grid/gridwnd.h"
#include "equations/KUserDefinedTransform.h"
#include "foundation/KDataTable.h"
#include "notebook/KItem.h"
#include "notebook/KNotebookDoc.h"
#include "platform/afx/afxwin.h"
#include "worksheet/KDWItemView.h"
#include "worksheet/KDataView.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

constexpr const char* kNoWorksheetText = "No currently active worksheet to run transform.";
// Execute does not treat this status as a failure.
constexpr LONG kStoppedByUser = 33810;

// Where a run goes: the native worksheet's grid window, or the data table
// of another worksheet view.
struct Target {
  // FindTarget sets either view and grid or table, so a null grid means the run goes to the table.
  KDWItemView* view = nullptr;
  HWND grid = nullptr;
  KDataTable* table = nullptr;
  HWND owner = nullptr;
};

// Looks the worksheet up anew on each call, because the active notebook can change between calls.
// It returns a usable target or raises.
Target FindTarget() {
  KNotebookApp* app = GetNotebookApp();
  KNotebookDoc* doc = app ? app->GetActiveDocument() : nullptr;
  if (!doc || !IsOpenNotebook(doc)) Raise(kNoWorksheetText);
  KItem* item = doc->GetCurrentWorksheetItem();
  CView* view = item ? item->GetView() : nullptr;
  Target target;
  if (auto* native = dynamic_cast<KDWItemView*>(view)) {
    target.view = native;
    target.grid = native->GetGridWindow();
    target.owner = native->GetSafeHwnd();
    // A native worksheet without a grid raises here; its data table is not tried instead.
    if (!target.grid) Raise(kNoWorksheetText);
    return target;
  }
  if (auto* data = dynamic_cast<KDataView*>(view)) {
    target.table = data->GetDataTable();
    target.owner = data->GetSafeHwnd();
    if (target.table) return target;
  }
  Raise(kNoWorksheetText);
}

}  // namespace

struct KAutoTransformItem::State {
  // Null until member 501 has opened the transform, and again after 504 has closed it.
  std::unique_ptr<KUserDefinedTransform> transform;
  std::string name;
  // In the order they were defined, so that one may use another defined
  // before it; defining a name again changes its value where it stands.
  std::vector<std::pair<std::string, std::string>> variables;
  // Handed to the transform only when it is 0 to 2; the initial -1 leaves the transform's own
  // unit.
  SHORT trigUnit = -1;

  // The variable lines followed by the transform's own text.
  std::string ComposedText(const std::string& own) const {
    // With a set to 5 and then b to a*2, the text starts with the lines "a = 5" and "b = a*2",
    // followed by the transform's own.
    std::string text;
    for (const auto& [variable, value] : variables) text += variable + " = " + value + "\r\n";
    return text + own;
  }
  std::string OwnText() const {
    std::string text;
    transform->GetText(text);
    return text;
  }
  void Save() {
    if (transform->Save(0, 0, 0) != 0) Raise("Error saving transform.");
  }
  // Runs the action on the target worksheet with the variable lines in
  // front of the text; the transform's own text is put back afterwards.
  template <class Action>
  LONG WithComposedText(Action action) {
    // Found before the text is changed, so a missing worksheet raises with the transform
    // untouched.
    Target target = FindTarget();
    std::string own = OwnText();
    transform->SetText(ComposedText(own).c_str());
    LONG result = 0;
    try {
      result = action(target);
    } catch (...) {
      // Without this a failed action would leave the variable lines in the text, and the next run
      // would add them a second time.
      transform->SetText(own.c_str());
      throw;
    }
    transform->SetText(own.c_str());
    return result;
  }
};

// There is no directory entry behind this item, so the base members that would need one get new
// handlers. The handlers keep a reference to the state, which therefore has to stay the same
// object until the destructor.
KAutoTransformItem::KAutoTransformItem(KAutoNotebookItems* items)
    : KAutoNotebookItem(items, nullptr), m_pState(new State) {
  State& s = *m_pState;
  // A property with a fixed value: a put is accepted and ignored.
  auto constant = [](auto setter) {
    return [setter](DispatchCall& c, VARIANT* r) {
      if (!c.value) setter(r);
    };
  };
  auto noop = [](DispatchCall&, VARIANT*) {};
  auto print = [&s](DispatchCall& c, VARIANT*) {
    if (!s.transform) return;
    c.Text(0);
    s.transform->Print();
  };
  std::vector<DispatchMember> members = BaseMembers();
  // Keyed by member id. Members not listed here keep the base item's handler.
  std::map<DISPID, std::function<void(DispatchCall&, VARIANT*)>> replaced = {
      {3,
       [&s](DispatchCall& c, VARIANT* r) {
         // A new name reaches an open transform at once; otherwise it is kept until the transform
         // is opened.
         if (!c.value) return SetText(r, s.name);
         s.name = ValueText(c);
         if (s.transform) s.transform->SetFileName(s.name.c_str());
       }},
      {4, [&s](DispatchCall&, VARIANT* r) { SetBool(r, s.transform != nullptr); }},
      {5, constant([](VARIANT* r) { SetBool(r, false); })},
      {6, [&s](DispatchCall&, VARIANT* r) { SetBool(r, !s.transform || s.transform->IsSaved()); }},
      {7, constant([](VARIANT* r) { SetLong(r, -1); })},
      {8, constant([](VARIANT* r) { SetLong(r, -1); })},
      {9, constant([](VARIANT* r) { SetLong(r, 0); })},
      {10, constant([](VARIANT* r) { SetLong(r, 0); })},
      {11, constant([](VARIANT* r) { SetText(r, ""); })},
      {12, constant([](VARIANT* r) { SetText(r, ""); })},
      {13, constant([](VARIANT* r) { SetText(r, ""); })},
      {14, constant([](VARIANT* r) { SetText(r, ""); })},
      {15, constant([](VARIANT* r) { SetBool(r, false); })},
      {16, [](DispatchCall&, VARIANT* r) { SetShort(r, NBE_TRANSFORM); }},
      {501,
       [&s](DispatchCall&, VARIANT*) {
         // Opening again does nothing, so changes made to the open transform are kept.
         if (s.transform) return;
         KNotebookApp* app = GetNotebookApp();
         if (!app || !app->GetActiveDocument()) Raise(kNoWorksheetText);
         HINSTANCE instance = app->m_hInstance ? app->m_hInstance : AfxGetInstanceHandle();
         // Held locally until everything has succeeded, so a failure leaves the item closed. With
         // no name set, no file is read and the transform starts without one.
         auto transform = std::make_unique<KUserDefinedTransform>(instance, nullptr);
         if (!transform->GetContext() || (!s.name.empty() && transform->Open(s.name.c_str()) != 0))
           Raise("Error opening transform.");
         transform->SetFileName(s.name.c_str());
         s.transform = std::move(transform);
       }},
      {502,
       [&s](DispatchCall&, VARIANT*) {
         if (s.transform) s.Save();
       }},
      {503, print},
      {504,
       [&s](DispatchCall& c, VARIANT*) {
         bool save = c.Bool(0);
         if (!s.transform) return;
         // If saving raises, the reset below is not reached and the transform stays open with its
         // changes.
         if (save) s.Save();
         s.transform.reset();
       }},
      {505, noop},
      {506, noop},
      {507,
       [&s](DispatchCall& c, VARIANT*) {
         if (!s.transform) return;
         c.Long(0);
         s.transform->Paste();
       }},
      {513, print},
  };
  for (DispatchMember& m : members) {
    auto it = replaced.find(m.id);
    // Only the handler is exchanged; the member's name, id and kind stay as in the base item.
    if (it != replaced.end()) m.fn = it->second;
  }
  std::vector<DispatchMember> own = {
      {"Text", 1001, MemberKind::Property, {}, 0,
       [&s](DispatchCall& c, VARIANT* r) {
         // Gives the text without the variable lines. While no transform is open, a read is empty
         // and a put is dropped.
         if (!c.value) return SetText(r, s.transform ? s.OwnText() : std::string());
         std::string text = ValueText(c);
         if (s.transform) s.transform->SetText(text.c_str());
       }},
      {"TrigUnit", 1002, MemberKind::Property, {}, 0,
       [&s](DispatchCall& c, VARIANT* r) {
         if (!c.value) return SetShort(r, s.trigUnit);
         s.trigUnit = static_cast<SHORT>(ValueLong(c));
       }},
      {"AddVariableExpression", 1501, MemberKind::Method, {"Name", "Value"}, 0,
       [&s](DispatchCall& c, VARIANT*) {
         // Both arguments are checked before the list is touched, so a refused call changes
         // nothing.
         std::string name = c.Text(0);
         if (name.empty()) Raise("Missing or invalid type for argument #1.");
         std::string value = c.Text(1);
         if (value.empty()) Raise("Missing or invalid type for argument #2.");
         // Searched in sequence because the list has to keep its order. After a = 1, b = a and
         // then a = 3, the line for a still stands before the one for b.
         auto it = std::find_if(s.variables.begin(), s.variables.end(),
                                [&name](const auto& variable) { return variable.first == name; });
         if (it != s.variables.end())
           it->second = value;
         else
           s.variables.emplace_back(name, value);
       }},
      {"Execute", 1502, MemberKind::Method, {}, 0,
       [&s](DispatchCall&, VARIANT*) {
         if (!s.transform) return;
         LONG result = s.WithComposedText([&s](const Target& target) {
           static constexpr LONG kUnits[3] = {314, 90, 100};
           // The unit indexes the table, so 1 passes 90. Other numbers are stored by the property
           // but skipped here.
           if (s.trigUnit >= 0 && s.trigUnit <= 2) s.transform->SetTrigUnits(kUnits[s.trigUnit]);
           // A worksheet without a grid window runs on its data table and needs none of the grid
           // steps below.
           if (!target.grid) return s.transform->Execute(target.table);
           target.view->StopUndoHere();
           // Drawing is held back while the transform writes to the grid. The second message ends
           // that, so the two must stay paired around Execute.
           SendMessageA(target.grid, GRID_MESSAGE, GRIDC_SUSPENDREDRAW, 255);
           LONG status = s.transform->Execute(0, target.grid);
           SendMessageA(target.grid, GRID_MESSAGE, GRIDC_SUSPENDREDRAW, 0);
           return status;
         });
         // A run stopped by the user ends quietly. The error code has 16 bits, so only the low
         // part of the status is passed on: 70000 would arrive as 4464.
         if (result != 0 && result != kStoppedByUser) Raise("Error executing transform.", static_cast<WORD>(result & 0xFFFF));
       }},
      {"RunEditor", 1503, MemberKind::Method, {}, 0,
       [&s](DispatchCall&, VARIANT*) {
         if (!s.transform) return;
         // The dialog works on a grid window; other worksheets have none here.
         s.WithComposedText([&s](const Target& target) {
           return target.grid ? s.transform->RunEditor(target.owner, target.grid, 0) : 0;
         });
       }},
  };
  for (DispatchMember& m : own) members.push_back(std::move(m));
  Members(std::move(members));
}

// An open transform goes without being saved.
KAutoTransformItem::~KAutoTransformItem() { delete m_pState; }
