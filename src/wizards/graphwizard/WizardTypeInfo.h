// The Graph Wizard type tables: the wizard's six enumerated choices (graph
// type and style, data format, symbol-value calculation, error-bar
// calculation, angular units) as entries found by number or by the name
// the wizard shows, and for every graph style the data formats valid under
// each symbol-value calculation. Scripts that make graphs the way the
// wizard does pass choices by number or by name; these tables resolve the
// names. They are built once, on first use, from the graph-type catalogue.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/afx/afx.h"
#include "platform/core/windef.h"

class WizardEnumTypeInfoMap;

class WizardEnumTypeInfo : public CObject {
 public:
  WizardEnumTypeInfo(LONG id, std::string name, WizardEnumTypeInfoMap* owner)
      : name(std::move(name)), id(id), owner(owner) {}
  ~WizardEnumTypeInfo() override = default;
  std::string name;
  LONG id;
  WizardEnumTypeInfoMap* owner;
};

class WizardDataFormatInfo : public WizardEnumTypeInfo {
  using WizardEnumTypeInfo::WizardEnumTypeInfo;
};
class WizardSymbolCalcInfo : public WizardEnumTypeInfo {
  using WizardEnumTypeInfo::WizardEnumTypeInfo;
};
class WizardErrorBarCalcInfo : public WizardEnumTypeInfo {
  using WizardEnumTypeInfo::WizardEnumTypeInfo;
};
class WizardAngularUnitsInfo : public WizardEnumTypeInfo {
  using WizardEnumTypeInfo::WizardEnumTypeInfo;
};

// A name index: names compare exactly.
using WizardNameIndex = std::unordered_map<std::string, WizardEnumTypeInfo*>;

// One graph type or style.
class WizardGraphTypeInfo : public WizardEnumTypeInfo {
 public:
  WizardGraphTypeInfo(LONG id, LONG parentId, std::string name, WizardEnumTypeInfoMap* owner)
      : WizardEnumTypeInfo(id, std::move(name), owner), parentId(parentId) {}
  // The format of that name valid for this style under the calculation, or
  // null: calculations 1, 2 and 10 look in their own index first, then in
  // the general one.
  WizardDataFormatInfo* LookupDataFormat(LONG calculation, const std::string& formatName) const;

  LONG parentId;
  WizardNameIndex children;
  WizardNameIndex formatsGeneral, formatsCalc1, formatsCalc2, formatsCalc10;
  // One element per style-table row of this style, in table order.
  std::vector<LONG> rowFormats, rowColumn3, rowColumn4, rowCalculations;
};

// The entries of one enumeration, by name and by id; it owns them.
class WizardEnumTypeInfoMap {
 public:
  WizardEnumTypeInfoMap() = default;
  ~WizardEnumTypeInfoMap() { RemoveAll(); }
  WizardEnumTypeInfoMap(const WizardEnumTypeInfoMap&) = delete;
  WizardEnumTypeInfoMap& operator=(const WizardEnumTypeInfoMap&) = delete;

  void AddById(WizardEnumTypeInfo* entry) { byId[entry->id] = entry; }
  void IndexAllByName();
  WizardEnumTypeInfo* FindById(LONG id) const;
  WizardEnumTypeInfo* FindByName(const std::string& name) const;
  void RemoveAll();

  WizardNameIndex byName;
  std::map<LONG, WizardEnumTypeInfo*> byId;
};

// The five maps.
WizardEnumTypeInfoMap& WizardAngularUnitsMap();
WizardEnumTypeInfoMap& WizardErrorBarCalcMap();
WizardEnumTypeInfoMap& WizardSymbolCalcMap();
WizardEnumTypeInfoMap& WizardDataFormatMap();
WizardEnumTypeInfoMap& WizardGraphTypeMap();

// Builds the five maps once; 1 when they are built, 0 on failure (the next
// call starts again).
BOOL BuildWizardTypeInfo();
// The top-level type of that name, and with a style name the style of that
// name among the type's styles.
BOOL LookupTopLevelGraphType(const std::string& typeName, const std::string& styleName, WizardGraphTypeInfo** entry);
// The data format of that name valid for the style under the calculation.
BOOL LookupStyleDataFormat(LONG styleId, LONG calculation, const std::string& formatName,
                           WizardDataFormatInfo** entry);
