// The pieces the property dialogs are made of: a field ties a control of a
// page to one attribute of page objects; a page shows the fields of one
// object (or of one chosen among several) and writes what changed.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engines/page/page.h"
#include "engines/propdlg/propdlg.h"
#include "platform/afx/afxdlgs.h"

namespace propdlg {

// Values a choice or colour box shows besides the attribute's own: the
// repeat scheme draws nothing, or steps from curve to curve.
constexpr LONG kShowNone = -1000001;
constexpr LONG kShowStepping = -1000002;

struct Choice {
  LONG value;
  const char* name;
};

enum class Kind {
  kChoice,      // a drop-down list of values (`choices`)
  kColor,       // a drop-down list of colours; `choices` come first (None, Automatic)
  kLength,      // a length in thousandths of an inch, shown in the page's unit
  kNumber,      // a double
  kText,        // a text
  kCheck,       // a check box: `bits` of the attribute, or the attribute nonzero
  kEdgeBits,    // a check box: `bits` shown at either edge of an axis (1040, 1041)
  kSideLine,    // a check box: the line of axis side `side` is drawn
  kSymbolFill,  // a drop-down list: filled, hollow, white inside (1799)
  kFace,        // a font face box: the face the text draws in
  kFontSize,    // points, one decimal: the size the text draws in
  kTenths,      // tenths of a degree, shown in degrees
  kRectEdge,    // one edge of the rectangle (11): `bits` 0 left, 1 top, 2 width, 3 height
  kRangeEnd,    // an end of an axis's range (a double): while the option bit `bits` of 1027
                // makes it follow the data, where the axis is drawn; written when the control
                // is enabled (the end made fixed) or changed
  kFunctionBits,  // `bits` of a plot's regression word (794): a check box, or with `choices`
                  // a list of values within `bits` (the first when none is set); a line that
                  // an older page draws through its function kind (2561) shows as these bits,
                  // and is moved into them when the word is written
};

struct Field {
  int control;
  Kind kind;
  LONG attribute;
  std::span<const Choice> choices = {};
  LONG side = 0;    // the axis side (1034) the attribute is read and set on
  LONG bits = 0;
  LONG repeat = 0;  // the repeat scheme that overrides the attribute on plots
};

struct Value {
  LONG i = 0;
  double d = 0;
  std::string s;
  bool operator==(const Value&) const = default;
};

// What a field holds on an object; writing it from `from` to `to`, with the
// statements that make the change again (`head` then "(id, value)").
Value ReadField(PAGEHANDLE object, const Field& field);
void WriteField(PAGEHANDLE object, const Field& field, const Value& from, const Value& to,
                std::vector<std::string>* statements);

// A Basic literal for a text: in double quotes, inner ones doubled.
std::string Quoted(const std::string& text);

// A page of fields over one or more items (a plot chooser lists several);
// each item's objects take the changes made to it.
class FieldPage : public CPropertyPage {
 public:
  FieldPage(UINT templateId, std::span<const Field> fields, HWND pageWindow, PropRecorder* recorder);

  struct Item {
    std::string name;                  // as the chooser lists it
    std::vector<PAGEHANDLE> objects;   // the first one's values are shown
    std::string target;                // what a statement calls: "<target>(id, value)"
    std::vector<std::string> prelude;  // statements before the first of this item
    std::vector<Value> initial, edited;
    bool read = false;
  };
  std::vector<Item> m_items;
  int m_nCurrent = 0;
  int m_nChooser = 0;  // the control listing the items, 0 for none
  int m_nFocus = 0;    // the control the keyboard starts in

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnApply() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Controls that depend on others are enabled to match.
  virtual void EnableControls() {}
  bool IsChecked(int id) const;

 protected:
  void ReadItem(Item& item);
  void ShowItem(const Item& item);
  // False when a control holds what its field cannot take (the user is told).
  bool TakeItem(Item& item);
  void WriteItem(Item& item);
  int Unit() const;

  std::span<const Field> m_fields;
  HWND m_hPageWindow;
  PropRecorder* m_pRecorder;
  bool m_bShowing = false;
};

// The property sheet of the dialogs: OK, Cancel and Apply; Apply turns
// Cancel into Close, since the page has changed.
class PropSheet : public CPropertySheet {
 public:
  PropSheet(const char* caption, CView* view, HWND pageWindow);
  // Repaints the page after a change.
  static void Repaint(HWND pageWindow, const std::vector<PAGEHANDLE>& changed);
};

// Objects of the page selected now, in page order.
std::vector<PAGEHANDLE> SelectedObjects(PAGEHANDLE page);
PAGEHANDLE PageOfWindow(HWND pageWindow);
// The current object of a kind (page attribute 274).
PAGEHANDLE CurrentOfKind(PAGEHANDLE page, int kind);
PAGEHANDLE ParentOf(PAGEHANDLE object);

// Statement heads of the recording.
constexpr const char* kSelectedObjects = "ActiveDocument.CurrentPageItem.SetSelectedObjectsAttribute";
constexpr const char* kGraphVariable = "CurrentGraph";
// Dim and Set of the graph variable, before statements on the current graph.
std::vector<std::string> GraphPrelude();
// The plots of a graph as the items of a plot chooser, recorded on the
// current graph's plots; `current` gets the index of `plot`.
std::vector<FieldPage::Item> PlotItems(PAGEHANDLE graph, PAGEHANDLE plot, int* current);

}  // namespace propdlg
