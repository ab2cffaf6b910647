// What every automation object shares: failures, result setters, the walk
// over the open notebooks and the enumerator by position.
#include <cstring>

#include "application/KNotebookApp.h"
#include "automation/AutoObjects.h"
#include "notebook/KNotebookDoc.h"
#include "notebook/KRQVNotebookDoc.h"
#include "notebook/NotebookStrings.h"
#include "platform/afx/afxwin.h"
#include "platform/core/mapwindow.h"
#include "recorder/CRecorder.h"

const char* const kDeletedItemText = "This item has been deleted, the document closed, or is no longer valid.";

namespace automation {

// Never returns. Callers count on that and go on without a check of their own.
void Raise(const std::string& text, WORD code) {
  platform::DispatchError error;
  error.code = code;
  error.description = text;
  throw error;
}

// Follows a by-reference argument to its value. The caller owns the copy and must clear it; a null
// argument raises the same text as a failed copy.
VARIANT CopyArgument(const VARIANT* arg, const char* failureText) {
  VARIANT copy{};
  if (!arg || FAILED(VariantCopyInd(&copy, arg))) {
    VariantClear(&copy);
    Raise(failureText);
  }
  return copy;
}

// A string is taken as a format name and anything else as a number. Returns 0 for a missing
// argument or an empty name, which callers read as no particular format. Registering a name that
// already exists gives its existing number.
UINT ClipboardFormatArgument(const platform::DispatchCall& c) {
  if (c.Missing(0)) return 0;
  VARIANT arg = CopyArgument(c.args[0], "Out of memory.");
  if (arg.vt == VT_BSTR) {
    const std::string name = BstrToUtf8(arg.bstrVal);
    VariantClear(&arg);
    return name.empty() ? 0 : RegisterClipboardFormatA(name.c_str());
  }
  VariantClear(&arg);
  // Format numbers fit in 16 bits, so higher bits are dropped: 65549 becomes 13.
  return static_cast<UINT>(c.Long(0)) & 0xFFFF;
}

// True means the argument was empty and the result now holds the collection itself. False leaves a
// copy in index that the caller has to clear.
bool ItemIndexIsEmpty(IDispatch* collection, const VARIANT* arg, VARIANT& index, VARIANT* result) {
  index = CopyArgument(arg, "Error dereferencing variants");
  if (index.vt != VT_EMPTY) return false;
  // SetDispatch hands this reference on to the result; without it the caller's release would take
  // one that belongs to someone else.
  collection->AddRef();
  SetDispatch(result, collection);
  return true;
}

// Takes over the caller's reference in either case: it goes into the result, or is released when
// there is none. A null object gives a null dispatch value, which a macro sees as Nothing.
void SetDispatch(VARIANT* result, IDispatch* object) {
  if (!result) {
    if (object) object->Release();
    return;
  }
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
}

void SetBool(VARIANT* result, bool value) {
  result->vt = VT_BOOL;
  // VARIANT_TRUE is -1, so the bool cannot simply be assigned.
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetLong(VARIANT* result, LONG value) {
  result->vt = VT_I4;
  result->lVal = value;
}

void SetShort(VARIANT* result, SHORT value) {
  result->vt = VT_I2;
  result->iVal = value;
}

void SetText(VARIANT* result, const std::string& text) {
  result->vt = VT_BSTR;
  // The result owns the new string. Like the other setters, this overwrites without clearing, so
  // the result must come in empty.
  result->bstrVal = Utf8ToBstr(text);
}

namespace {
// Converts the put value by the system's rules: the text "12" asked for as VT_I4 gives 12, while
// "abc" raises. The failure travels as an scode instead of the code that Raise sets. A result
// holding a string has to be cleared by the caller.
VARIANT ConvertedValue(const platform::DispatchCall& call, VARTYPE vt) {
  VARIANT out{};
  HRESULT hr = call.value ? VariantChangeType(&out, call.value, 0, vt) : DISP_E_PARAMNOTFOUND;
  if (FAILED(hr)) {
    platform::DispatchError error;
    error.description = "Type mismatch";
    error.scode = hr;
    throw error;
  }
  return out;
}
}  // namespace

LONG ValueLong(const platform::DispatchCall& call) { return ConvertedValue(call, VT_I4).lVal; }

bool ValueBool(const platform::DispatchCall& call) { return ConvertedValue(call, VT_BOOL).boolVal != VARIANT_FALSE; }

std::string ValueText(const platform::DispatchCall& call) {
  VARIANT v = ConvertedValue(call, VT_BSTR);
  std::string text = BstrToUtf8(v.bstrVal);
  VariantClear(&v);
  return text;
}

void FrameGeometry(CWnd* frame, FrameEdge edge, bool screen, const platform::DispatchCall& call, VARIANT* result) {
  // Without a window a read gives -1 for top and left, and 0 for height and width, because the
  // equal edges cancel out.
  RECT rc{-1, -1, -1, -1};
  if (HWND window = frame ? frame->GetSafeHwnd() : nullptr) rc = screen ? ScreenRectOf(window) : RectInParent(window);
  LONG width = rc.right - rc.left, height = rc.bottom - rc.top;
  if (!call.value) {
    // The order must match the FrameEdge values that index it.
    LONG values[4] = {rc.top, rc.left, height, width};
    SetLong(result, values[edge]);
    return;
  }
  // Converted before the frame is tested, so a value of the wrong type raises even without a
  // frame.
  LONG v = ValueLong(call);
  if (!frame) return;
  // Width and height were worked out before, so moving an edge keeps the size. With left 10, top
  // 20 and a size of 100 by 50, a new left of 30 moves the frame to 30, 20 and leaves it 100 by
  // 50.
  if (edge == kTop) rc.top = v;
  if (edge == kLeft) rc.left = v;
  if (edge == kHeight) height = v;
  if (edge == kWidth) width = v;
  frame->MoveWindow(rc.left, rc.top, width, height, TRUE);
}

// Adds a reference for the caller to release; null when there is no application object.
IDispatch* ApplicationRef() {
  IDispatch* app = GetApplicationDispatch(false);
  if (app) app->AddRef();
  return app;
}

// Returns a list taken at the time of the call, so a caller can close notebooks while going
// through it. Documents of other kinds are left out.
std::vector<KNotebookDoc*> OpenNotebooks() {
  std::vector<KNotebookDoc*> out;
  CWinApp* app = AfxGetApp();
  if (!app) return out;
  for (POSITION t = app->GetFirstDocTemplatePosition(); t;) {
    CDocTemplate* tmpl = app->GetNextDocTemplate(t);
    if (!tmpl) continue;
    for (POSITION d = tmpl->GetFirstDocPosition(); d;)
      if (auto* doc = dynamic_cast<KNotebookDoc*>(tmpl->GetNextDoc(d))) out.push_back(doc);
  }
  return out;
}

// Compares addresses only, so it may be asked about a notebook that has already been destroyed.
bool IsOpenNotebook(const KNotebookDoc* doc) {
  if (!doc) return false;
  for (KNotebookDoc* open : OpenNotebooks())
    if (open == doc) return true;
  return false;
}

// The serial number tells the notebook apart from a later one that was created at the same
// address.
bool IsOpenNotebook(const KNotebookDoc* doc, unsigned long long serialNumber) {
  // Only an open notebook's serial number may be read.
  return IsOpenNotebook(doc) && doc->GetSerialNumber() == serialNumber;
}

void RaiseIfCloseRefused(KNotebookDoc* doc) {
  // The texts the notebook's own close shows in a message box.
  if (doc->IsPrinting()) Raise(NotebookString(IDS_PRINTING_BUSY));
  if (UINT busy = doc->GetItemBusyMessage()) {
    CString text;
    text.LoadString(busy);
    // Falls back on the built-in text when the resource string is not found.
    Raise(text.IsEmpty() ? NotebookString(busy) : std::string(text.GetString()));
  }
}

namespace {

// The program's own notebooks (page templates, gallery, layout, the add-on
// and macro library notebooks, the equation library while it has no window
// of its own) stay open, hidden, as Close All leaves them.
bool StaysOpenWhenClosed(KNotebookDoc* doc) {
  KNotebookApp* app = GetNotebookApp();
  if (!app) return false;
  if (auto* product = dynamic_cast<KRQVNotebookDoc*>(doc); product && product->IsResidentNotebook()) return true;
  // The equation library is decided here alone: once it has a browser view it closes like an
  // ordinary notebook.
  if (app->IsEquationLibrary(doc)) return !doc->GetBrowserView();
  return app->IsMacroLibrary(doc) || app->IsAddOnNotebook(doc);
}

}  // namespace

void CloseNotebookDiscarding(KNotebookDoc* doc, BOOL keep) {
  // Comes first, so that a refusal raises before anything has been changed.
  RaiseIfCloseRefused(doc);
  AutomationDocumentGone(doc);
  // The program's own notebooks keep their content and their changes, so
  // they are still asked about when the program ends.
  if (StaysOpenWhenClosed(doc)) {
    KNotebookApp* app = GetNotebookApp();
    // Of the notebooks that stay, only the macro library has its items closed and is hidden here;
    // the others are left as they are.
    if (app->IsMacroLibrary(doc)) {
      doc->CloseItems(FALSE, TRUE, TRUE);
      doc->m_bHidden = TRUE;
    }
    return;
  }
  doc->CloseDiscardingChanges(keep);
  // Hiding closes only an untitled notebook never handed out; the others
  // would stay open, hidden, with the changes they were to lose.
  if (!IsOpenNotebook(doc)) return;
  CRecorder* recorder = GetActiveRecorder();
  const BYTE paused = recorder ? recorder->m_bPaused : 0;
  // The recorder is paused only around the close. Its earlier state is put back, not simply
  // cleared, as it may have been paused already, and only if it is still the active recorder.
  if (recorder) recorder->m_bPaused = 1;
  doc->CloseNotebook();
  if (recorder && GetActiveRecorder() == recorder) recorder->m_bPaused = paused;
}

namespace {

// Enumerates by position through two callbacks: fetch fills the value at an index or reports that
// there is none, and count gives the length. The position is the enumerator's own or a shared one
// that must outlive it. The reference held on the owner keeps the collection alive meanwhile.
class IndexEnumerator : public IEnumVARIANT {
 public:
  IndexEnumerator(IUnknown* owner, LONG* shared, std::function<bool(LONG, VARIANT*)> fetch,
                  std::function<LONG()> count, bool strict)
      : owner_(owner), pos_(shared ? shared : &own_), fetch_(std::move(fetch)), count_(std::move(count)),
        strict_(strict) {
    if (owner_) owner_->AddRef();
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IEnumVARIANT) {
      *ppv = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (!left) delete this;
    return left;
  }
  HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    // With no count to report back, a caller asking for several values could not tell how many
    // arrived.
    if (!fetched && celt > 1 && strict_) return E_INVALIDARG;
    if (celt && !rgVar) return E_POINTER;
    // All slots are emptied first, so the caller can clear the whole array after a partial result.
    // Asking for 3 with 2 left fills two, leaves the third empty and returns S_FALSE.
    for (ULONG i = 0; i < celt; ++i) rgVar[i] = VARIANT{};
    ULONG got = 0;
    while (got < celt) {
      VARIANT v{};
      if (!fetch_(*pos_, &v)) break;
      rgVar[got++] = v;
      ++*pos_;
    }
    if (fetched) *fetched = got;
    return got == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    LONG count = count_();
    // Added in 64 bits, because celt can be larger than a LONG holds.
    long long next = static_cast<long long>(*pos_) + celt;
    if (next >= count) {
      *pos_ = count;
      return S_FALSE;
    }
    *pos_ = static_cast<LONG>(next);
    return S_OK;
  }
  HRESULT Reset() override {
    *pos_ = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** out) override {
    if (!out) return E_POINTER;
    // The clone starts at the current position but keeps its own from then on, even if this
    // enumerator shares one.
    auto* clone = new (std::nothrow) IndexEnumerator(owner_, nullptr, fetch_, count_, strict_);
    if (!clone) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
    clone->own_ = *pos_;
    *out = clone;
    return S_OK;
  }

 private:
  ~IndexEnumerator() {
    if (owner_) owner_->Release();
  }
  IUnknown* owner_;
  LONG own_ = 0;
  // Points to own_ unless a shared position was given, so a memberwise copy would go on using the
  // original's position.
  LONG* pos_;
  std::function<bool(LONG, VARIANT*)> fetch_;
  std::function<LONG()> count_;
  bool strict_;
  // The first reference belongs to whoever made the enumerator.
  ULONG refs_ = 1;
};

}  // namespace

IEnumVARIANT* NewIndexEnumerator(IUnknown* owner, LONG* sharedPosition, std::function<bool(LONG, VARIANT*)> fetch,
                                 std::function<LONG()> count, bool strictFetched) {
  return new IndexEnumerator(owner, sharedPosition, std::move(fetch), std::move(count), strictFetched);
}

}  // namespace automation

// --- Pair arrays -------------------------------------------------------------------

KPairArray::KPairArray(const VARIANT& argument) {
  // A constructor that throws never gets its destructor run, so each failure below clears the copy
  // by hand.
  if (FAILED(VariantCopyInd(&m_copy, &argument))) automation::Raise("Out of memory.");
  if (m_copy.vt != (VT_ARRAY | VT_VARIANT) || !m_copy.parray) {
    VariantClear(&m_copy);
    automation::Raise("Can't convert parameter. Variant array required.");
  }
  if (SafeArrayGetDim(m_copy.parray) != 1) {
    VariantClear(&m_copy);
    automation::Raise("Can't convert parameter. Improperly dimensioned array. Only 1 dimension allowed.");
  }
  SafeArrayGetLBound(m_copy.parray, 1, &m_lower);
  SafeArrayGetUBound(m_copy.parray, 1, &m_upper);
  // Counted in 64 bits so that extreme bounds cannot overflow. Bounds 0 to 3 hold four values and
  // pass, 1 to 3 hold three and raise, and an empty array counts 0 and passes.
  if ((static_cast<long long>(m_upper) - m_lower + 1) % 2 != 0) {
    VariantClear(&m_copy);
    automation::Raise("Can't convert parameter. Even number of values required.");
  }
}

KPairArray::~KPairArray() { VariantClear(&m_copy); }

std::vector<std::pair<LONG, LONG>> KPairArray::GetPairs() const {
  std::vector<std::pair<LONG, LONG>> pairs;
  auto element = [this](LONG index) {
    VARIANT* item = nullptr;
    // Gives a pointer into the array, not a copy, so there is nothing to clear.
    SafeArrayPtrOfIndex(m_copy.parray, &index, reinterpret_cast<void**>(&item));
    VARIANT out{};
    HRESULT hr = item ? VariantChangeType(&out, item, 0, VT_I4) : DISP_E_BADINDEX;
    if (FAILED(hr)) {
      platform::DispatchError error;
      error.description = "Type mismatch";
      error.scode = hr;
      throw error;
    }
    return out.lVal;
  };
  // Positions start from the array's own lower bound: with bounds 1 to 4 the pairs are elements 1,
  // 2 and 3, 4.
  for (LONG k = 0; k < GetPairCount(); ++k) {
    LONG first = element(m_lower + 2 * k);
    pairs.emplace_back(first, element(m_lower + 2 * k + 1));
  }
  return pairs;
}

// The pairs are laid out flat from index 0, so {3, 8} and {20, 25} become 3, 8, 20, 25. The caller
// owns the array.
VARIANT KPairArray::MakeVariant(const std::vector<std::pair<LONG, LONG>>& pairs) {
  VARIANT v{};
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(2 * pairs.size()));
  if (!array) automation::Raise("Out of memory.");
  auto* elements = static_cast<VARIANT*>(array->pvData);
  for (size_t k = 0; k < pairs.size(); ++k) {
    elements[2 * k] = platform::MakeLong(pairs[k].first);
    elements[2 * k + 1] = platform::MakeLong(pairs[k].second);
  }
  v.vt = VT_ARRAY | VT_VARIANT;
  v.parray = array;
  return v;
}
