// The language's Collection: items in order, each with an optional key
// (texts without regard to case), reached by position (from 1) or key.
#include "engines/basic/collection.h"

#include <string>
#include <vector>

#include "engines/basic/value.h"
#include "platform/core/unicode.h"
#include "platform/oleaut/dispatch.h"

namespace basic {

namespace {

using platform::DispatchCall;
using platform::DispatchError;
using platform::MemberKind;

// Does not return, so Find can end a branch with it and needs no value after it.
[[noreturn]] void Raise(int number) { throw DispatchError{DISP_E_EXCEPTION, static_cast<WORD>(number), StandardErrorText(number)}; }

// Entries hold raw VARIANTs that nothing releases by itself: Add copies a value in, and Remove and
// the destructor must clear it. Item and _NewEnum only read.
class Collection final : public platform::DispatchObject {
 public:
  Collection() {
    Members({
        {"Item", DISPID_VALUE, MemberKind::ReadOnly, {"Index"}, 1,
         [this](DispatchCall& c, VARIANT* r) {
           if (r != nullptr) VariantCopy(r, &items_[Find(c, 0)].item);
         }},
        {"Add", 1, MemberKind::Method, {"Item", "Key", "Before", "After"}, 1,
         [this](DispatchCall& c, VARIANT*) { Add(c); }},
        {"Count", 2, MemberKind::ReadOnly, {},
         0, [this](DispatchCall&, VARIANT* r) {
           if (r != nullptr) *r = platform::MakeLong(static_cast<LONG>(items_.size()));
         }},
        {"Remove", 3, MemberKind::Method, {"Index"}, 1,
         [this](DispatchCall& c, VARIANT*) {
           const size_t at = Find(c, 0);
           // Erasing the entry alone would leak the text or object reference the VARIANT holds.
           VariantClear(&items_[at].item);
           items_.erase(items_.begin() + static_cast<long>(at));
         }},
        {"_NewEnum", DISPID_NEWENUM, MemberKind::ReadOnly, {}, 0,
         [this](DispatchCall&, VARIANT* r) {
           if (r == nullptr) return;
           std::vector<VARIANT> values;
           values.reserve(items_.size());
           for (const Entry& e : items_) values.push_back(e.item);
           IEnumVARIANT* en = nullptr;
           if (FAILED(platform::CreateVariantEnumerator(values, &en))) Raise(7);
           r->vt = VT_UNKNOWN;
           r->punkVal = en;
         }},
    });
  }
  ~Collection() override {
    for (Entry& e : items_) VariantClear(&e.item);
  }

 private:
  struct Entry {
    VARIANT item;
    std::u16string key;  // lower case; empty: none
  };

  // Add and Find must both fold keys here; otherwise a key stored as "abc" would not be found as
  // "ABC".
  static std::u16string KeyOf(const DispatchCall& c, size_t i) {
    std::u16string k = platform::Utf8ToUtf16(c.Text(i));
    for (char16_t& ch : k) ch = CaseChar(ch, false);
    return k;
  }

  // The position of the item argument i names: a number counts from 1, a
  // text is a key.
  size_t Find(const DispatchCall& c, size_t i) const {
    // The copy follows a by-reference argument to its value. The type is saved before
    // VariantClear, which resets it to VT_EMPTY.
    VARIANT v;
    VariantInit(&v);
    VariantCopyInd(&v, c.args[i]);
    const VARTYPE vt = v.vt;
    VariantClear(&v);
    if (vt == VT_BSTR) {
      const std::u16string key = KeyOf(c, i);
      for (size_t k = 0; k < items_.size(); ++k) {
        // Entries without a key store an empty one, so an empty text must match none of them and
        // ends in error 5.
        if (!key.empty() && items_[k].key == key) return k;
      }
      Raise(5);
    }
    if (vt == VT_EMPTY || vt == VT_NULL || vt == VT_DISPATCH || vt == VT_UNKNOWN || (vt & VT_ARRAY) != 0) Raise(13);
    const double n = c.Double(i);
    // Written as a negation so that NaN fails too. With 3 items, 3.9 passes and is cut to position
    // 3 (index 2), while 4 raises error 9.
    if (!(n >= 1 && n < static_cast<double>(items_.size()) + 1)) Raise(9);
    return static_cast<size_t>(n) - 1;
  }

  // The checks come before the value is copied, so a refused Add leaves the collection unchanged
  // and has nothing to release.
  void Add(DispatchCall& c) {
    Entry e;
    if (!c.Missing(1)) {
      e.key = KeyOf(c, 1);
      if (e.key.empty()) Raise(5);
      for (const Entry& other : items_) {
        if (other.key == e.key) {
          throw DispatchError{DISP_E_EXCEPTION, 457, "This key is already associated with an element of this collection"};
        }
      }
    }
    if (!c.Missing(2) && !c.Missing(3)) Raise(5);
    // Without Before or After the item goes last. Before item 2 inserts at index 1, After item 2
    // at index 2.
    size_t at = items_.size();
    if (!c.Missing(2)) at = Find(c, 2);
    else if (!c.Missing(3)) at = Find(c, 3) + 1;
    VariantInit(&e.item);
    // Follows a by-reference argument, so the item keeps the value of this moment rather than a
    // link to the caller's variable.
    if (FAILED(VariantCopyInd(&e.item, c.args[0]))) Raise(7);
    items_.insert(items_.begin() + static_cast<long>(at), std::move(e));
  }

  std::vector<Entry> items_;
};

}  // namespace

IDispatch* NewCollection() { return new Collection(); }

// Null gives false, since dynamic_cast of a null pointer is null.
bool IsCollection(IDispatch* object) { return dynamic_cast<Collection*>(object) != nullptr; }

}  // namespace basic
