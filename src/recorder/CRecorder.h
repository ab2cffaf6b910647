// The macro recorder: turns what the user does into Basic statements against
// the automation object model.
//
// One recorder exists while a recording runs; GetActiveRecorder gives it (null
// when nothing is recorded) and every caller tests for null first. Callers
// compose object paths and member names from the keywords of
// RecorderKeywords.h and hand them to a statement builder; the recorder adds
// the punctuation, quoting, number texts and variable declarations and
// appends the statement, followed by CR LF, to its text.
//
// Builders act only while m_bRecording is 1 and m_bPaused is 0. A caller that
// records a composite operation as one statement saves m_bPaused, sets it
// while the operation runs and restores it afterwards (holds nest that way);
// EnableRecording(false) / EnableRecording(true) bracket nested work without
// touching m_bPaused.
//
// Texts are UTF-8. Values that callers ask to be quoted are written as Basic
// string expressions that give back exactly the value: inner double quotes are
// doubled, and control characters (CR, LF, tab ...) are joined in as
// Chr(n) with &, since a Basic string literal cannot hold them. Values passed
// without the quote flag are written as they are (numbers, constant names,
// variables, expressions the caller composed).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/windef.h"
#include "recorder/RecorderKeywords.h"

class KNotebookDoc;

// The constant names of one enumeration of the automation type library, read
// from the library file on first use.
class CRecorderMapEnumValsToStrs {
 public:
  CRecorderMapEnumValsToStrs(std::string typeLibPath, std::string enumName);
  virtual ~CRecorderMapEnumValsToStrs();

  // Empties name; loads the map when it is not loaded yet (a failed load is
  // tried again on the next call); true with the value's constant name when
  // the enumeration names the value.
  bool Lookup(LONG value, std::string& name);
  // Fills the map from the type library; true on success. On failure the map
  // is left empty.
  bool Load();

 private:
  std::string m_strTypeLibPath;
  std::string m_strEnumName;
  std::unordered_map<LONG, std::string> m_values;
  BYTE m_bLoaded = 0;
};

class CRecorder {
 public:
  CRecorder();
  virtual ~CRecorder();
  CRecorder(const CRecorder&) = delete;
  CRecorder& operator=(const CRecorder&) = delete;

  // Whether the recording is meant for an existing macro (chosen in the
  // Macros dialog; it is found again by m_strMacroName when the recording is
  // saved), and the notebook it is meant for (borrowed, may be null).
  BYTE m_bOverMacro = 0;
  KNotebookDoc* m_pMacroNotebook = nullptr;
  BYTE m_bRecording = 0;
  BYTE m_bPaused = 0;
  std::string m_strText;       // the statements, each followed by CR LF
  std::string m_strMacroName;  // empty when started from the Record command
  BYTE m_bStoringMacro = 0;    // set by the application while it stores the macro
  BYTE m_bSuspended = 0;       // set by EnableRecording(false)
  std::string m_strTypeLibPath;

  // True while builders append: recording is 1 and not paused.
  bool IsRecordingActive() const { return m_bRecording == 1 && m_bPaused == 0; }

  // Lifecycle and control.
  void Begin();
  void TakeText(std::string& text);
  void AddLine(std::string_view statement);
  void AddStatement(std::string_view statement);
  void RecordStatement(std::string_view statement);
  void EnableRecording(bool enable);
  void Reset();

  // Empties name; true with the constant name of value in the enumeration
  // enumName of the type library at m_strTypeLibPath. The enumeration's
  // names are read once and kept for the rest of the recording; a library
  // that failed to load is tried again on the next lookup.
  bool GetEnumConstantName(std::string_view enumName, LONG value, std::string& name);
  // The constant name of value, or the value as a number when the library
  // has no name for it, so that the recorded statement is always complete.
  std::string EnumConstantOrNumber(std::string_view enumName, LONG value);

  // Text operations; they add nothing to the text.
  static std::string IntToText(long long value);
  static std::string ColorToText(DWORD color);  // &H, eight lower-case hex digits, &
  // Six digits after the point ("%f"), with more when six would not give the
  // value back exactly. Always a decimal point.
  static std::string NumberToText(double value);
  // Up to six significant digits ("%g"), with more when six would not give the
  // value back exactly. Always a decimal point.
  static std::string NumberToTextG(double value);
  // Replaces the user's decimal separator (when it is one character that
  // cannot otherwise stand in a number) by ".".
  static void FixDecimalSeparator(std::string& text);
  static std::string EscapeQuotes(std::string_view text);
  // The Basic string expression that gives back text exactly: "..." with
  // doubled quotes, control characters joined in as Chr(n) with " & ".
  static std::string QuoteText(std::string_view text);
  static std::string FormatMember(std::string_view object, std::string_view member);
  static std::string FormatIndexText(std::string_view member, std::string_view key);
  static void FormatIndexText(std::string& text, std::string_view member, std::string_view key);
  static std::string FormatIndexInt(std::string_view member, long long index);
  static std::string FormatMethodCall(std::string_view object, std::string_view method, std::string_view argument,
                                      bool quote);
  static std::string FormatMethodWithTwoArgs(std::string_view object, std::string_view method, std::string_view a,
                                             bool quoteA, std::string_view b, bool quoteB);

  // Statement builders. O is an object path, M a member or method name, C a
  // collection. A value with a quote flag is quoted when the flag is set.
  void RecordMember(std::string_view object, std::string_view member);
  void RecordSet(std::string_view object, std::string_view member, std::string_view value, bool quote);
  void RecordSetInt(std::string_view object, std::string_view member, LONG value);
  void RecordSetBool(std::string_view object, std::string_view member, bool flag);
  void RecordSetIndexed(std::string_view object, std::string_view member, std::string_view index, bool quoteIndex,
                        std::string_view value, bool quoteValue);
  void RecordSetIndexedPairText(std::string_view object, std::string_view member, LONG i, LONG j,
                                std::string_view text);
  void RecordSetIndexedPairNumber(std::string_view object, std::string_view member, LONG i, LONG j, double value);
  void RecordMethod(std::string_view object, std::string_view method, std::string_view value, bool quote);
  void RecordMethodInt(std::string_view object, std::string_view method, LONG value);
  void RecordMethodBool(std::string_view object, std::string_view method, bool flag);
  void RecordMethodWithArg(std::string_view object, std::string_view method, std::string_view first,
                           std::string_view value, bool quote);
  void RecordMethodWithArgInt(std::string_view object, std::string_view method, std::string_view first, LONG value);
  void RecordMethodWithArgColor(std::string_view object, std::string_view method, std::string_view first,
                                DWORD color);
  void RecordMethodWithInts(std::string_view object, std::string_view method, LONG i, LONG j);
  void RecordMethodWithTwoArgs(std::string_view object, std::string_view method, std::string_view a, bool quoteA,
                               std::string_view b, bool quoteB);
  void RecordMethodThreeInts(std::string_view object, std::string_view method, LONG i, LONG j, LONG k);
  void RecordMethodWithThreeArgs(std::string_view object, std::string_view method, std::string_view a, bool quoteA,
                                 std::string_view b, bool quoteB, std::string_view c, bool quoteC);
  void RecordMethodWithFiveArgs(std::string_view object, std::string_view method, std::string_view a, bool quoteA,
                                std::string_view b, bool quoteB, std::string_view c, bool quoteC, std::string_view d,
                                bool quoteD, std::string_view e, bool quoteE);
  void RecordMethodWithSixArgs(std::string_view object, std::string_view method, std::string_view a, bool quoteA,
                               std::string_view b, bool quoteB, std::string_view c, bool quoteC, std::string_view d,
                               bool quoteD, std::string_view e, bool quoteE, std::string_view f, bool quoteF);
  void RecordMethodBoolFourInts(std::string_view object, std::string_view method, bool flag, LONG i1, LONG i2,
                                LONG i3, LONG i4);
  void RecordMethodFourIntsText(std::string_view object, std::string_view method, LONG i1, LONG i2, LONG i3, LONG i4,
                                std::string_view text, bool quote);
  void RecordMethodFiveIntsBool(std::string_view object, std::string_view method, LONG i1, LONG i2, LONG i3, LONG i4,
                                LONG i5, bool flag);
  void RecordMethodTextFourIntsText(std::string_view object, std::string_view method, std::string_view t,
                                    bool quoteT, LONG i1, LONG i2, LONG i3, LONG i4, std::string_view u, bool quoteU);
  void RecordMethodTextSixIntsText(std::string_view object, std::string_view method, std::string_view t, bool quoteT,
                                   LONG i1, LONG i2, LONG i3, LONG i4, LONG i5, LONG i6, std::string_view u);
  void RecordMethodSixIntsNumber(std::string_view object, std::string_view method, LONG i1, LONG i2, LONG i3,
                                 LONG i4, LONG i5, LONG i6, double x);
  void RecordMethodIntsAndNumbers(std::string_view object, std::string_view method, LONG i1, LONG i2, LONG i3,
                                  LONG i4, LONG i5, LONG i6, double x1, double x2, double x3, double x4, LONG i7,
                                  LONG i8, double x5);
  // O.M("t1", "t2", "t3", r1, r2, "t4", "t5", "t6", x1, x2, Q(value), "t7", TF)
  void RecordGraphWizardCall(std::string_view object, std::string_view method, std::string_view t1,
                             std::string_view t2, std::string_view t3, std::string_view r1, std::string_view r2,
                             std::string_view t4, std::string_view t5, std::string_view t6, double x1, double x2,
                             std::string_view value, bool quote, std::string_view t7, bool flag);
  void RecordGraphWizardCallShort(std::string_view object, std::string_view method, std::string_view t1,
                                  std::string_view t2, std::string_view t3, std::string_view r1, std::string_view r2,
                                  std::string_view t4, std::string_view t5, std::string_view t6, double x1,
                                  double x2);
  void RecordMethodMember(std::string_view object, std::string_view method, std::string_view secondMember,
                          std::string_view argument);
  void RecordTextInt(std::string_view text, LONG value);
  // C("key").M; 1 when afterwards recording is 1 and not paused, else 0.
  int RecordIndexedMember(std::string_view collection, std::string_view member, std::string_view key);
  void RecordIndexedMemberInt(std::string_view collection, std::string_view member, LONG index);
  // C1("key1").C2("key2").M; gives m_bRecording.
  int RecordNestedIndexedMember(std::string_view collection1, std::string_view collection2, std::string_view member,
                                std::string_view key1, std::string_view key2);
  void RecordIndexedSetBool(std::string_view collection, std::string_view member, std::string_view key, bool flag);
  void RecordAssign(std::string_view variable, std::string_view value, bool quote);
  void RecordAssignInt(std::string_view variable, LONG value);
  void RecordSetObject(std::string_view variable, std::string_view expression);  // Set variable = expression
  void RecordArrayElement(std::string_view array, LONG index, std::string_view value, bool quote);
  void RecordArrayElementInt(std::string_view array, LONG index, LONG value);
  void RecordArrayElement2(std::string_view array, LONG i, LONG j, std::string_view value, bool quote);
  void RecordArrayElement2Int(std::string_view array, LONG i, LONG j, LONG value);

  // Declarations. Each may change name: a name already declared as another
  // kind of variable gets the suffix Scalar, Array or Object and the first
  // number that makes it free; the caller goes on with the name it gets back.
  void DeclareScalar(std::string& name);                          // Dim name (once)
  void DeclareArray(std::string& name, LONG extent1, LONG extent2);  // Dim name() once, then Redim
  void DeclareObject(std::string& name);                          // Dim name As Object (once)

 private:
  void Declare(std::string& name, std::unordered_set<std::string>& own, const std::unordered_set<std::string>& other1,
               const std::unordered_set<std::string>& other2, std::string_view suffix,
               std::string_view declarationTail);

  std::map<std::string, std::unique_ptr<CRecorderMapEnumValsToStrs>, std::less<>> m_enumMaps;
  std::unordered_set<std::string> m_declaredScalars;
  std::unordered_set<std::string> m_declaredArrays;
  std::unordered_set<std::string> m_declaredObjects;
};

// The recorder of the running recording, null when nothing is recorded.
CRecorder* GetActiveRecorder();
// The owner of the recorder (the application) makes it active when a
// recording starts and clears it (null) before deleting the recorder.
void SetActiveRecorder(CRecorder* recorder);
