/*
 * Builds and searches the lookup tables behind the wizard's named choices. BuildWizardTypeInfo
 * fills five static maps from the catalogue: first the graph types, then the data formats, whose
 * style rows are hung on the type entries, then three plain lists. The maps own their entries; the
 * name indexes only point at them. The two lookup functions at the end do not build anything, so
 * BuildWizardTypeInfo has to succeed before they can find a name.
 */
#include "wizards/graphwizard/WizardTypeInfo.h"

#include <new>

#include "engines/catalog/catalog.h"
#include "wizards/builder/WzdStrings.h"

namespace {

// Set only after all five maps are filled, so a failed build is not taken for a finished one.
BOOL g_built = 0;

// Graph types and styles (id, parent), in the order they are made.
std::vector<std::pair<LONG, LONG>> GraphTypeTree() {
  std::vector<std::pair<LONG, LONG>> tree;
  auto type = [&](LONG id, LONG parent) { tree.emplace_back(id, parent); };
  // Both ends are included: 201 to 212 makes twelve styles.
  auto styles = [&](LONG first, LONG last, LONG parent) {
    for (LONG id = first; id <= last; ++id) type(id, parent);
  };
  // Parent 2000 marks a top-level entry. Zero could not serve as the mark, since 0 is itself a
  // type with styles 1 to 17.
  type(0, 2000), styles(1, 17, 0);
  type(200, 2000), styles(201, 212, 200);
  type(400, 2000), styles(401, 416, 400);
  type(600, 2000), styles(601, 605, 600);
  type(800, 2000), styles(801, 805, 800);
  type(1000, 2000), type(1001, 2000), type(1002, 2000), type(1003, 2000), styles(1004, 1005, 1003), type(1006, 2000);
  type(1200, 2000), styles(1201, 1202, 1200);
  type(1400, 2000);
  type(1600, 2000), styles(1601, 1602, 1600);
  type(1800, 2000), styles(1801, 1803, 1800);
  type(2000, 2000);
  type(2200, 2000);
  // These hang on 2000, not on 2200, so they are found as types by name and not as styles of type
  // 2200.
  styles(2201, 2205, 2000);
  type(2400, 2000);
  type(2600, 2000), styles(2601, 2603, 2600);
  type(2800, 2000), styles(2801, 2805, 2800);
  return tree;
}

std::string CatalogName(UINT stringId, LONG id) {
  // Zeroed first, so the text is empty if nothing is written to it.
  char buffer[CATALOG_TEXT_CHARS] = {};
  CatalogLoadString(buffer, stringId, id);
  return buffer;
}

// Runs a step; a failure or an exception empties the step's map.
template <typename Step>
BOOL Guarded(WizardEnumTypeInfoMap& map, Step step) {
  // Stays false when the step throws, so an exception and a false result end in the same clean-up.
  bool ok = false;
  try {
    ok = step();
  } catch (const std::exception&) {  // the class library's exceptions and std::bad_alloc
  }
  if (!ok) map.RemoveAll();
  return ok;
}

// Fills a map with the ids from 0 up to and including last, so 17 gives 18 entries, and indexes
// the names once all are in.
template <typename Info>
BOOL BuildSimple(WizardEnumTypeInfoMap& map, LONG last, UINT (*nameId)(LONG)) {
  return Guarded(map, [&] {
    for (LONG id = 0; id <= last; ++id) map.AddById(new Info(id, CatalogName(nameId(id), id), &map));
    map.IndexAllByName();
    return true;
  });
}

}  // namespace

// The special index goes first, so its entry wins over a general one of the same name. Calculation
// 10 tries formatsCalc10 and then formatsGeneral; calculation 7 goes straight to the general
// index.
WizardDataFormatInfo* WizardGraphTypeInfo::LookupDataFormat(LONG calculation, const std::string& formatName) const {
  auto find = [&](const WizardNameIndex& index) -> WizardDataFormatInfo* {
    auto it = index.find(formatName);
    return it == index.end() ? nullptr : static_cast<WizardDataFormatInfo*>(it->second);
  };
  WizardDataFormatInfo* found = nullptr;
  if (calculation == 1) found = find(formatsCalc1);
  if (calculation == 2) found = find(formatsCalc2);
  if (calculation == 10) found = find(formatsCalc10);
  return found ? found : find(formatsGeneral);
}

// Runs in ascending id order, so of two entries with the same name the one with the higher id is
// kept in the index.
void WizardEnumTypeInfoMap::IndexAllByName() {
  for (auto& [id, entry] : byId) byName[entry->name] = entry;
}

WizardEnumTypeInfo* WizardEnumTypeInfoMap::FindById(LONG id) const {
  auto it = byId.find(id);
  return it == byId.end() ? nullptr : it->second;
}

WizardEnumTypeInfo* WizardEnumTypeInfoMap::FindByName(const std::string& name) const {
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

// Deletes through byId alone, because byName holds the same pointers. Both are then cleared so
// that no index keeps a dead entry.
void WizardEnumTypeInfoMap::RemoveAll() {
  for (auto& [id, entry] : byId) delete entry;
  byId.clear();
  byName.clear();
}

// Each of the five maps is made on the first call of its function and frees its entries when the
// program ends.
WizardEnumTypeInfoMap& WizardAngularUnitsMap() {
  static WizardEnumTypeInfoMap map;
  return map;
}
WizardEnumTypeInfoMap& WizardErrorBarCalcMap() {
  static WizardEnumTypeInfoMap map;
  return map;
}
WizardEnumTypeInfoMap& WizardSymbolCalcMap() {
  static WizardEnumTypeInfoMap map;
  return map;
}
WizardEnumTypeInfoMap& WizardDataFormatMap() {
  static WizardEnumTypeInfoMap map;
  return map;
}
WizardEnumTypeInfoMap& WizardGraphTypeMap() {
  static WizardEnumTypeInfoMap map;
  return map;
}

BOOL BuildWizardTypeInfo() {
  if (g_built) return 1;
  WizardEnumTypeInfoMap& types = WizardGraphTypeMap();
  WizardEnumTypeInfoMap& formats = WizardDataFormatMap();
  const BOOL typesMade = Guarded(types, [&] {
    const auto tree = GraphTypeTree();
    for (auto [id, parent] : tree) {
      // Complex graphs are named by the program itself.
      std::string name = id == 2200 ? wzd_text::kComplexGraph : CatalogName(CatalogGetTypeNameId(id), id);
      types.AddById(new WizardGraphTypeInfo(id, parent, std::move(name), &types));
    }
    // A second pass, when all entries exist: style 201 goes among the children of 200, while 2201,
    // with parent 2000, goes into the map's own name index. A style name therefore has to be
    // unique only within its type.
    for (auto [id, parent] : tree) {
      auto* entry = static_cast<WizardGraphTypeInfo*>(types.FindById(id));
      if (parent == 2000) {
        types.byName[entry->name] = entry;
      } else if (auto* owner = static_cast<WizardGraphTypeInfo*>(types.FindById(parent))) {
        owner->children[entry->name] = entry;
      }
    }
    return true;
  });
  if (!typesMade) return 0;
  const BOOL formatsMade = Guarded(formats, [&] {
    for (LONG id = 0; id <= 68; ++id)
      formats.AddById(new WizardDataFormatInfo(id, CatalogName(CatalogGetFormatNameId(id), id), &formats));
    for (int i = 0; i < CatalogGetStyleRowCount(); ++i) {
      // The row holds the style id, the format id, two values stored as they come, and the
      // calculation.
      LONG row[5] = {};
      if (!CatalogGetStyleRow(i, row)) return false;
      auto* style = static_cast<WizardGraphTypeInfo*>(types.FindById(row[0]));
      auto* format = formats.FindById(row[1]);
      // A row naming an unknown style or format fails the whole step, and Guarded empties the
      // format map.
      if (!style || !format) return false;
      // The four lists grow together, so one index reads the same table row in each.
      style->rowFormats.push_back(row[1]);
      style->rowColumn3.push_back(row[2]);
      style->rowColumn4.push_back(row[3]);
      style->rowCalculations.push_back(row[4]);
      const LONG calc = row[4];
      // Error-column formats go into the index of their calculation, 1 or 2. For the others, 10
      // has its own index and the rest share the general one.
      if (CatalogIsErrorColumnFormat(row[1])) {
        if (calc == 1) style->formatsCalc1[format->name] = format;
        if (calc == 2) style->formatsCalc2[format->name] = format;
      } else if (calc == 10) {
        style->formatsCalc10[format->name] = format;
      } else {
        style->formatsGeneral[format->name] = format;
      }
    }
    return true;
  });
  if (!formatsMade) return 0;
  if (!BuildSimple<WizardErrorBarCalcInfo>(WizardErrorBarCalcMap(), 17, CatalogGetErrorBarCalcNameId)) return 0;
  if (!BuildSimple<WizardSymbolCalcInfo>(WizardSymbolCalcMap(), 11, CatalogGetSymbolCalcNameId)) return 0;
  if (!BuildSimple<WizardAngularUnitsInfo>(WizardAngularUnitsMap(), 8, CatalogGetAngularUnitsNameId)) return 0;
  g_built = 1;
  return 1;
}

BOOL LookupTopLevelGraphType(const std::string& typeName, const std::string& styleName, WizardGraphTypeInfo** entry) {
  *entry = nullptr;
  auto* type = static_cast<WizardGraphTypeInfo*>(WizardGraphTypeMap().FindByName(typeName));
  if (!type) return FALSE;
  // An empty style name asks for the type itself.
  if (styleName.empty()) {
    *entry = type;
    return TRUE;
  }
  auto it = type->children.find(styleName);
  if (it == type->children.end()) return FALSE;
  *entry = static_cast<WizardGraphTypeInfo*>(it->second);
  return TRUE;
}

BOOL LookupStyleDataFormat(LONG styleId, LONG calculation, const std::string& formatName,
                           WizardDataFormatInfo** entry) {
  *entry = nullptr;
  auto* style = static_cast<WizardGraphTypeInfo*>(WizardGraphTypeMap().FindById(styleId));
  if (!style) return FALSE;
  *entry = style->LookupDataFormat(calculation, formatName);
  // The entry stays null when the style is unknown or has no such format, so the result and the
  // pointer agree.
  return *entry != nullptr;
}
