// The Regression Wizard's dataset types, the role of each picked column, and
// the texts that bind an equation's variables to worksheet columns.
//
// A dataset type says how the equation's variables lie in the worksheet: the
// roles that get a column each, how a selection spreads over them, and the
// col()/data() expressions each variable reads after binding. Section texts
// are CR LF lines; a line that begins with a blank continues the one before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class KDataTable;

// Column codes shared with the worksheet: a column index, a column still to
// be made (kNewColumnCode + n), "First Empty", or unassigned.
constexpr uint32_t kNewColumnCode = 0x08000000;
constexpr uint32_t kFirstEmptyCode = 0x0FFFFFFD;
constexpr uint32_t kUnassignedCode = 0x0FFFFFFE;
constexpr int32_t kWholeColumnLastRow = 0x7FFFFFFF;

// Selection patterns of a type: how selected columns spread over the roles.
enum KSelectionPattern : int {
  kPatternEach = 0,            // every selected column in turn
  kPatternFirstLast = 1,       // first and last
  kPatternFirstThreeLast = 2,  // first three and last
  kPatternFirstTwoLast = 3,    // first two and last
};

struct CurveFitDatasetType {
  int format;     // data format code of the graph-type catalogue
  int graphType;  // graph type code of the catalogue
  const char* name;
  int pattern;    // KSelectionPattern
};

constexpr int kDatasetTypeCount = 12;
constexpr int kDatasetXYPair = 0;
constexpr int kDatasetXYZ = 1;
constexpr int kDatasetFromCode = 2;
constexpr int kDatasetXManyIndependent = 8;
extern const CurveFitDatasetType kCurveFitDatasetTypes[kDatasetTypeCount];

// Fewest and most roles of a data format (the catalogue's column counts);
// the many-independent and from-code formats take the equation's dimension.
int DatasetFormatMinColumns(int format, int dimension);
int DatasetFormatMaxColumns(int format, int dimension);

// The equation's variables as the engine names them.
struct KFitVariableNames {
  std::vector<std::string> independents;
  std::vector<std::string> dependents;
};

// The name of the role at position p (from 1) for a data format, and its
// ordinal (-1 unless the format numbers its roles).
std::string GetVariableName(const KFitVariableNames& names, int p, int format, int* ordinal);
// The name, the ordinal when above 0, then ": ".
std::string GetVariableLabel(const KFitVariableNames& names, int p, int format);
// "Select your dependent variable", "Select your independent variable", or
// empty for p = 0 and positions the format does not have.
std::string GetVariablePrompt(int p, int format, int dimension);
// Which of an item's variable diagrams a role shows: 1 dependent, 2 first
// independent, 3 second independent, 0 none.
int GetVariablePictureIndex(int p, int format, int dimension);

// Section text editing.
// Logical lines (a line with its blank-led continuation lines), each with its
// CR LF line ends kept.
std::vector<std::string> SplitLogicalLines(std::string_view text);
bool LineDefinesName(std::string_view line, std::string_view name);
bool FindNameValue(std::string_view text, std::string_view name, std::string* value);
bool ReplaceNameValue(std::string& text, std::string_view name, std::string_view value);
std::string StripComment(std::string_view line, std::string_view commentChars);
// Annotations "{{tag: value}}" in the comment of a statement's value text:
// AnnotateValue puts the annotation in (replacing one of the same tag where
// it stands), giving the text a comment of the first comment character when
// it has none; FindAnnotation reads one back (false without).
std::string AnnotateValue(std::string_view text, std::string_view tag, std::string_view value,
                          std::string_view commentChars);
bool FindAnnotation(std::string_view line, std::string_view tag, std::string_view commentChars, std::string* value);
// col(n) or col("title") as a 0-based column index of the table; blanks are
// allowed around each part, and after ")" only blanks or a comment.
bool ParseColumnReference(std::string_view text, KDataTable* table, std::string_view commentChars, int32_t* index);

// One variable's bound expression: the first or second independent (kind
// 0, 1), the dependent (kind 2), or by index for the many-independent type
// (independent i: kind 10 + i; dependent j: kind 1000 + j).
struct KVariableBinding {
  int kind;
  std::string expression;
};
constexpr int kBindFirstIndependent = 0;
constexpr int kBindSecondIndependent = 1;
constexpr int kBindDependent = 2;
constexpr int kBindIndependentBase = 10;
constexpr int kBindDependentBase = 1000;

// The expressions of a data format over the roles' column codes (0-based).
// assigned counts the roles with a column; minColumns is the least column
// count of the format. False when too few roles are assigned or the format
// binds nothing it knows; From Code binds nothing and answers true.
bool BuildVariableBindings(int format, const std::vector<uint32_t>& codes, int assigned, int minColumns,
                           int independentCount, int dependentCount, std::vector<KVariableBinding>* out);
