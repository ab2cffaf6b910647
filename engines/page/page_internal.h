// The engine's object table and the pieces shared by its source files.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engines/page/page.h"
#include "engines/page/page_pool.h"
#include "platform/core/unicode.h"

namespace pageengine {

enum Access : int { RW, RO, WO };
enum Scope : int { NONE, TUPLE_DIM, PLOT_DIM, AXIS_SIDE, FUNCTION };

struct AttrInfo {
  LONG id;
  int kind;
  PageAttrType type;
  Access access;
  Scope scope;
  double def;
  const char* name;
  const char* meaning;
};

// The attribute of an id, or null.
constexpr LONG kMaxAttrId = 15 * 256;
// A plot's functions, chosen through 786: 1 to 5 its regression line and
// bands, 6 to 10 its reference lines.
constexpr LONG kPlotFunctions = 10;
constexpr LONG kFirstReferenceLine = 6;
// The longest text value a page keeps (and its stored form holds).
constexpr size_t kMaxTextBytes = 1u << 24;
extern const AttrInfo* const* g_attrIndex;  // by id; null until first built
const AttrInfo* const* BuildAttrIndex();
inline const AttrInfo* FindAttr(LONG id) {
  if (id < 0 || id >= kMaxAttrId) return nullptr;
  return (g_attrIndex ? g_attrIndex : BuildAttrIndex())[id];
}
const std::vector<AttrInfo>& AllAttrs();
// Attributes that live only while the program runs (pointers, worksheet
// handles): neither saved nor dumped.
bool IsRuntimeAttr(const AttrInfo& a);
// The oldest format code that holds an attribute.
DWORD AttrFormatSince(LONG id);

// Copies as much of a text as fits in a buffer of `size` bytes (at least 1)
// with its terminator, whole characters only.
inline void CopyWholeChars(std::string_view s, char* buffer, size_t size) {
  buffer[s.copy(buffer, platform::Utf8CutLength(s, size - 1))] = 0;
}

// The rows of a column of `len` rows that a plot shows: up to the tuple's
// end row (`end`, when one is set within the column) and the plot's last
// row (`last`).
inline LONG RowsShown(LONG len, LONG end, LONG last) {
  if (end >= 0 && end < len) len = end + 1;
  return std::min(len, last + 1);
}

// A pointer kept as plain bytes, so that a value holding it needs no more
// than four-byte alignment (see Slot).
template <class T>
class BytePointer {
 public:
  T* get() const noexcept {
    T* p;
    std::memcpy(&p, bytes_, sizeof p);
    return p;
  }
  void set(T* p) noexcept { std::memcpy(bytes_, &p, sizeof p); }

 private:
  unsigned char bytes_[sizeof(T*)];
};

// A text value: its string kept out of line (none for an empty text). It is
// plain bytes and owns nothing itself: the slot holding it frees the string
// (Slot::owns).
class TextValue {
 public:
  TextValue& operator=(const std::string& s) {
    if (std::string* p = p_.get())
      *p = s;
    else if (!s.empty())
      p_.set(Make(s));
    return *this;
  }
  TextValue& operator=(const char* s) { return *this = std::string(s ? s : ""); }
  const std::string& str() const {
    static const std::string empty;
    const std::string* p = p_.get();
    return p ? *p : empty;
  }
  operator const std::string&() const { return str(); }
  // The string to fill in place.
  std::string* mut() {
    if (!p_.get()) p_.set(Make(std::string()));
    return p_.get();
  }
  size_t size() const { return str().size(); }
  const char* data() const { return str().data(); }
  void reset() noexcept {
    Free(p_.get());
    p_.set(nullptr);
  }

 private:
  static std::string* Make(const std::string& s) {
    void* at = PoolAllocate(sizeof(std::string));
    try {
      return new (at) std::string(s);
    } catch (...) {
      PoolRelease(at, sizeof(std::string));
      throw;
    }
  }
  static void Free(std::string* p) noexcept {
    if (!p) return;
    p->~basic_string();
    PoolRelease(p, sizeof(std::string));
  }
  BytePointer<std::string> p_;
};

// A rectangle or a class id (sixteen bytes), kept out of line: values are
// mostly numbers of eight bytes or less, and a page's few rectangles should
// not make every value wider. None for an all-zero rectangle until one is
// written. Like TextValue, plain bytes: the slot holding it frees the block.
class RectValue {
 public:
  RectValue& operator=(const RECT& r) {
    *mut() = r;
    return *this;
  }
  const RECT& get() const {
    static const RECT zero{};
    const RECT* p = p_.get();
    return p ? *p : zero;
  }
  operator const RECT&() const { return get(); }
  const RECT* operator->() const { return &get(); }
  // The rectangle to fill in place.
  RECT* mut() {
    if (!p_.get()) p_.set(new (PoolAllocate(sizeof(RECT))) RECT{});
    return p_.get();
  }
  void reset() noexcept {
    PoolRelease(p_.get(), sizeof(RECT));
    p_.set(nullptr);
  }

 private:
  BytePointer<RECT> p_;
};

// Two LONGs held in the value itself.
struct PairValue {
  LONG left, top;
};

// The eight-byte members of a value, on four-byte alignment.
typedef uint64_t ValueBits __attribute__((aligned(4)));
typedef double ValueDouble __attribute__((aligned(4)));
typedef PAGEVALUE ValuePointer __attribute__((aligned(4)));

// One attribute's value; which member holds it follows the attribute's type.
// Eight plain bytes, all zero for a new value: a value is set from another
// only through SetValue, which copies a text's string and a rectangle. A
// copy made by the copy constructor shares a text's string or a rectangle
// with the slot that owns it: it is read only while that slot lives and never
// written through. Aligned to four bytes only, so that a slot (a key and a
// value) takes twelve.
struct Value {
  union {
    ValueBits bits_ = 0;  // all of it, for a new value
    LONG i;
    ValueDouble d;
    ValuePointer p;
    PairValue pair;
    TextValue s;
    RectValue rect;  // rectangles and class ids
  };
  Value() = default;
  Value(const Value&) = default;
  Value& operator=(const Value&) = delete;
};
static_assert(sizeof(Value) == 8 && alignof(Value) == 4 && std::is_trivially_copyable_v<Value>);

// What a slot's value holds out of line, freed with the slot.
enum class Owns : BYTE { kNothing, kText, kRect };
// Which of those an attribute's values hold.
inline Owns OwnsOfType(PageAttrType t) {
  return t == PAGE_TYPE_TEXT ? Owns::kText
         : t == PAGE_TYPE_RECT || t == PAGE_TYPE_GUID ? Owns::kRect
                                                      : Owns::kNothing;
}
// Which of those the values of each id hold, by id: made with the object
// table (or at first use) and never destroyed, so that a slot may go while
// the program exits, after the attribute records are gone.
extern const Owns* g_ownsIndex;
const Owns* BuildOwnsIndex();
// What the values of a key hold out of line (nothing for key 0, which is no
// attribute's).
inline Owns OwnsOfKey(DWORD key) {
  const DWORD id = key & 0xFFFF;
  if (id >= static_cast<DWORD>(kMaxAttrId)) return Owns::kNothing;
  return (g_ownsIndex ? g_ownsIndex : BuildOwnsIndex())[id];
}

// A value with its key. A page holds about four values an object, and a
// load or save goes through all of them: slots are kept small, twelve bytes,
// and what a slot's value holds out of line follows from its key (OwnsOfKey).
struct Slot {
  DWORD key = 0;  // id in the low 16 bits, the dimension or side above
  Value v;

  Slot() = default;
  // `value` holds what the key's values hold (OwnsOfKey), now the slot's.
  Slot(DWORD k, const Value& value) : key(k), v(value) {}
  // The slot moved from is left with key 0, holding nothing.
  Slot(Slot&& o) noexcept : key(o.key), v(o.v) { o.key = 0; }
  // A swap: what this slot held out of line, if anything, goes with `o` and
  // is freed there.
  Slot& operator=(Slot&& o) noexcept {
    std::swap(key, o.key);
    Value was(v);
    std::memcpy(static_cast<void*>(&v), &o.v, sizeof v);
    std::memcpy(static_cast<void*>(&o.v), &was, sizeof v);
    return *this;
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  ~Slot() { Release(OwnsOfKey(key)); }
  Owns owns() const { return OwnsOfKey(key); }
  // Gives the slot a key whose values are numbers (what it held out of line
  // goes); its value is to be set. A slot given the key it has holds what
  // that key's values hold already.
  void HoldNumber(DWORD k) noexcept { Hold(k, Owns::kNothing); }
  // Gives the slot a key whose values are texts: its text is empty unless it
  // held one.
  void HoldText(DWORD k) noexcept { Hold(k, Owns::kText); }
  // Gives the slot a key whose values are rectangles (its block, if it had
  // one, stays).
  void HoldRect(DWORD k) noexcept { Hold(k, Owns::kRect); }

 private:
  void Hold(DWORD k, Owns held) noexcept {
    if (key == k) return;
    if (key == 0) {
      // A new slot (a load fills many): it holds nothing, all its bytes zero
      // but for a number the caller writes.
      key = k;
      if (held != Owns::kNothing) new (&v) Value();
      return;
    }
    const Owns was = owns();
    key = k;
    if (was == held) return;
    Release(was);
    new (&v) Value();
  }
  void Release(Owns held) noexcept {
    if (held == Owns::kText) [[unlikely]]
      v.s.reset();
    else if (held == Owns::kRect) [[unlikely]]
      v.rect.reset();
  }
};
static_assert(sizeof(Slot) == 12);

struct PageState;

// A list whose block comes from the pool (or a range of memory it borrows,
// see Borrow): its size, its room and then the block's pointer, or room for
// up to `Inline` elements in the list itself (a list of no more has no
// block at all). Objects are many and small, so
// what a load goes through stays close. By default a list of plain values
// keeps in the pointer's room as many as fit (two handles), and is 16 bytes.
// Elements kept in the list move with it by their bytes (a swap or a move of
// the list): only types that allow it are kept inline.
template <class T, uint32_t Inline = std::is_trivially_copyable_v<T> ? sizeof(void*) / sizeof(T) : 0>
class CompactList {
  static constexpr uint32_t kInline = Inline;
  static constexpr size_t kRoom = std::max(sizeof(T*), size_t{Inline} * sizeof(T));

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;
  using reverse_iterator = std::reverse_iterator<T*>;
  using const_reverse_iterator = std::reverse_iterator<const T*>;

  CompactList() noexcept {}
  CompactList(const CompactList&) = delete;
  CompactList& operator=(const CompactList&) = delete;
  CompactList(CompactList&& o) noexcept { swap(o); }
  CompactList& operator=(CompactList&& o) noexcept {
    swap(o);
    return *this;
  }
  ~CompactList() {
    clear();
    ReleaseBlock();
  }

  T* data() noexcept {
    if constexpr (kInline == 0) return ptr_;
    return cap_ > kInline ? ptr_ : reinterpret_cast<T*>(inline_);
  }
  const T* data() const noexcept {
    if constexpr (kInline == 0) return ptr_;
    return cap_ > kInline ? ptr_ : reinterpret_cast<const T*>(inline_);
  }
  T* begin() noexcept { return data(); }
  T* end() noexcept { return data() + size_; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size_; }
  reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
  reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }
  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  size_t capacity() const noexcept { return cap_ & ~kBorrowed; }
  // Its elements lie in a range of memory it does not own (Borrow).
  bool borrowed() const noexcept { return cap_ & kBorrowed; }
  T& operator[](size_t i) noexcept { return data()[i]; }
  const T& operator[](size_t i) const noexcept { return data()[i]; }
  T& back() noexcept { return data()[size_ - 1]; }

  void swap(CompactList& o) noexcept {
    unsigned char room[kRoom];
    std::memcpy(room, inline_, kRoom);
    std::memcpy(inline_, o.inline_, kRoom);
    std::memcpy(o.inline_, room, kRoom);
    std::swap(size_, o.size_);
    std::swap(cap_, o.cap_);
  }
  // Empties the list; its block stays for what comes next.
  void clear() noexcept {
    std::destroy(begin(), end());
    size_ = 0;
  }
  void reserve(size_t n) {
    if (n > capacity()) Grow(n);
  }
  // Empties the list and makes it the `n` elements (made here) of a range
  // it does not own, which must outlive them: it never frees the range, and
  // moves to a block of its own when it grows or Own is called.
  // A list borrowing that range already keeps its elements as they are.
  void Borrow(T* at, uint32_t n) noexcept {
    if (borrowed() && ptr_ == at && size_ == n) return;
    clear();
    ReleaseBlock();
    for (uint32_t i = 0; i < n; ++i) new (at + i) T();
    ptr_ = at;
    size_ = n;
    cap_ = n | kBorrowed;
  }
  // A borrowed list's elements, moved to a block of its own.
  void Own() {
    if (!borrowed()) return;
    if (size_ == 0) {
      cap_ = kInline;
      std::memset(inline_, 0, kRoom);
      return;
    }
    Grow(size_);
  }
  void resize(size_t n) {
    if (n == size_) return;  // a list made again as it was, as a reload makes most
    if (n < size_) {
      std::destroy(begin() + n, end());
    } else {
      reserve(n);
      for (T* p = end(); p != data() + n; ++p) new (p) T();
    }
    size_ = static_cast<uint32_t>(n);
  }
  void push_back(const T& v) { emplace_back(v); }
  void push_back(T&& v) { emplace_back(std::move(v)); }
  template <class... A>
  T& emplace_back(A&&... a) {
    if (size_ == capacity()) {
      T copy(std::forward<A>(a)...);  // may live in this list
      Grow(NextCapacity(size_ + 1));
      new (end()) T(std::move(copy));
    } else {
      new (end()) T(std::forward<A>(a)...);
    }
    return data()[size_++];
  }
  T* insert(T* pos, T&& v) {
    size_t at = static_cast<size_t>(pos - begin());
    emplace_back(std::move(v));
    std::rotate(begin() + at, end() - 1, end());
    return begin() + at;
  }
  template <class It>
  T* insert(T* pos, It first, It last) {
    size_t at = static_cast<size_t>(pos - begin()), was = size_;
    for (; first != last; ++first) emplace_back(*first);
    std::rotate(begin() + at, begin() + was, end());
    return begin() + at;
  }
  T* erase(T* first, T* last) {
    T* to = std::move(last, end(), first);
    std::destroy(to, end());
    size_ = static_cast<uint32_t>(to - begin());
    return first;
  }
  T* erase(T* pos) { return erase(pos, pos + 1); }

 private:
  static constexpr uint32_t kBorrowed = 1u << 31;
  size_t NextCapacity(size_t need) const { return std::max<size_t>(std::max<size_t>(capacity() * 2, 4), need); }
  void ReleaseBlock() noexcept {
    if (cap_ > kInline && !borrowed()) PoolRelease(ptr_, cap_ * sizeof(T));
  }
  void Grow(size_t n) {
    if (n > (kBorrowed - 1) / sizeof(T)) throw std::bad_alloc();
    T* block = static_cast<T*>(PoolAllocate(n * sizeof(T)));
    T* from = data();
    for (uint32_t i = 0; i < size_; ++i) {
      new (block + i) T(std::move(from[i]));
      from[i].~T();
    }
    ReleaseBlock();
    ptr_ = block;
    cap_ = static_cast<uint32_t>(n);
  }
  // The size first: a list's size is read where its elements are not.
  uint32_t size_ = 0;
  uint32_t cap_ = kInline;
  union {
    T* ptr_;
    alignas(T*) unsigned char inline_[kRoom] = {};
  };
};

// An object's children, first to last: each child names the next and the
// one before it. Read while the chain stays as it is; a child that goes
// meanwhile ends the walk.
class ChildRange {
 public:
  class iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = PAGEHANDLE;
    using difference_type = std::ptrdiff_t;
    using pointer = const PAGEHANDLE*;
    using reference = PAGEHANDLE;
    iterator() = default;
    iterator(PAGEHANDLE at, PAGEHANDLE last) : at_(at), last_(last) {}
    PAGEHANDLE operator*() const { return at_; }
    inline iterator& operator++();
    inline iterator& operator--();
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    iterator operator--(int) {
      iterator was = *this;
      --*this;
      return was;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    PAGEHANDLE at_ = 0;  // 0: past the last
    PAGEHANDLE last_ = 0;  // where a step back from the end goes
  };
  using const_iterator = iterator;
  using reverse_iterator = std::reverse_iterator<iterator>;
  ChildRange(PAGEHANDLE first, PAGEHANDLE last) : first_(first), last_(last) {}
  iterator begin() const { return {first_, last_}; }
  iterator end() const { return {0, last_}; }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }
  bool empty() const { return first_ == 0; }
  PAGEHANDLE first() const { return first_; }
  PAGEHANDLE last() const { return last_; }

 private:
  PAGEHANDLE first_, last_;
};

// An object's values: a range of its page's value array or a block (see
// Object). A slot moves by its bytes: the slot moved from owns nothing.
using SlotList = CompactList<Slot, 0>;

// An object lives at a place of its page's storage (NewObject), never on
// the heap by itself: its handle names it by that place.
class Object final {
 public:
  static void* operator new(size_t) = delete;
  static void operator delete(void*) = delete;
  static void* operator new(size_t, void* at) noexcept { return at; }

  PAGEHANDLE handle() const { return handle_; }
  void set_handle(PAGEHANDLE h) { handle_ = h; }
  PAGEHANDLE parent() const { return parent_; }
  void set_parent(PAGEHANDLE h) { parent_ = h; }
  // The page it lives on (itself for a page, 0 detached).
  PAGEHANDLE page() const { return page_; }
  void set_page(PAGEHANDLE h) { page_ = h; }
  // A data object's own worksheet while it plots no other.
  DWORD ownGrid() const { return ownGrid_; }
  void set_ownGrid(DWORD grid) { ownGrid_ = grid; }
  // Its children in drawing order: a chain of handles through the
  // children themselves (each names the sibling before and after it), so
  // that an object's children take no storage of their own. Changed only
  // through the calls below; a child in the chain is live and names this
  // object as its parent.
  ChildRange children() const { return {firstChild_, lastChild_}; }
  PAGEHANDLE firstChild() const { return firstChild_; }
  PAGEHANDLE nextSibling() const { return nextSibling_; }
  PAGEHANDLE prevSibling() const { return prevSibling_; }
  void set_siblings(PAGEHANDLE prev, PAGEHANDLE next) {
    prevSibling_ = prev;
    nextSibling_ = next;
  }
  // Adds a child at the end (its parent is the caller's to set).
  inline void AddChild(Object& child);
  // AddChild for a load, which makes objects by the thousand: the chain's
  // last child, if any, is live (as every child in a chain is), so its
  // place is written without looking its handle up.
  inline void AppendChild(Object& child);
  // Takes a child out of the chain (nothing when it is not there).
  void RemoveChild(PAGEHANDLE h);
  // Forgets the chain: its children are taken or go their own way.
  void ClearChildren() { firstChild_ = lastChild_ = 0; }
  // The chain, taken whole: the object keeps no children.
  ChildRange TakeChildren() {
    ChildRange kids{firstChild_, lastChild_};
    ClearChildren();
    return kids;
  }
  // The same children in another order.
  void SetChildren(const std::vector<PAGEHANDLE>& order);
  // Pages only.
  PageState* state() const { return state_.get(); }
  void set_state(std::unique_ptr<PageState> s) { state_ = std::move(s); }
  int kind() const { return kind_; }
  void set_kind(int kind) { kind_ = kind; }
  bool selected() const { return selected_; }
  void set_selected(bool on) { selected_ = on; }
  // Its values, sorted by key: a range of its page's value array when a load
  // made it, else a block of its own (and from then on once it has more).
  // Written
  // through ValueRef and SetValue; mutable_attrs() is for the few places that
  // go through all of them (a load, link repair, dropping a format's values).
  const SlotList& attrs() const { return attrs_; }
  SlotList& mutable_attrs() { return attrs_; }
  // Where the values start in the object.
  static constexpr size_t AttrsOffset();
  static constexpr size_t HandleOffset();

 private:
  PAGEHANDLE handle_ = 0;
  PAGEHANDLE parent_ = 0;
  PAGEHANDLE page_ = 0;
  DWORD ownGrid_ = 0;
  PAGEHANDLE firstChild_ = 0, lastChild_ = 0;
  PAGEHANDLE prevSibling_ = 0, nextSibling_ = 0;  // among its parent's children
  std::unique_ptr<PageState> state_;
  int kind_ = 0;
  bool selected_ = false;
  SlotList attrs_;
};
// A cache line each, on a 64-byte boundary (a place of a page's storage).
constexpr size_t kObjectBytes = 64;
constexpr size_t Object::AttrsOffset() { return offsetof(Object, attrs_); }
constexpr size_t Object::HandleOffset() { return offsetof(Object, handle_); }
static_assert(sizeof(Object) <= kObjectBytes && Object::HandleOffset() == 0,
              "an object fills its place, its handle first");

// Whole columns (or, with `rows`, rows) of a worksheet inserted (count > 0)
// or deleted from `first` on.
struct LineShift {
  bool rows;
  LONG first, count;
  bool operator==(const LineShift&) const = default;
};

struct Arena;
struct PageState {
  PageState() = default;
  PageState(const PageState&) = delete;
  PageState& operator=(const PageState&) = delete;
  ~PageState();  // gives up the page's storage (page_objects.cpp)
  Arena* arena = nullptr;  // where the page's objects are made
  PAGEHANDLE document = 0;
  PAGEHANDLE data = 0;
  HWND window = nullptr;
  HWND gridWindow = nullptr;
  PageNotifyTarget notify{};
  std::string undoBytes;
  std::string undoText;
  bool hasUndo = false;
  bool undoIsRedo = false;
  // Whole columns and rows inserted or deleted in the page's worksheet
  // since the undo bytes were taken: the plots the undo puts back follow
  // them (ShiftUndoneLines).
  std::vector<LineShift> undoShifts;
  LONG zoom = 10;
  POINT scroll{};
  LONG tool = 1;
  LONG unit = PAGE_UNIT_INCH;
  LONG lineToolEnds = 1;
  LONG lineToolArrow = 1;
  LONG redrawSuspended = 0;
  LONG verbBase = 0;
  LONG option142E = 0;
  RECT zoomRect{};
  LONG resizeElements = 0;
  LONG keepAspect = 0;
  LONG rulerUnit = PAGE_UNIT_INCH;
  LONG fitMode = 0;
  LONG viewMode = 0;
  LONG activation = 0;
  LONG snap = 0;
  POINT cursor{};
  bool crosshairs = false;
  POINT crossPixel{};  // the pointer in window pixels
  bool drawing = false;  // a line, box or ellipse tool is being dragged
  POINT dragStart{};
  PAGEHANDLE turning = 0;  // a 3-D graph whose view a Ctrl+drag turns
  POINT turnFrom{};  // where that drag began, window pixels
  LONG turnAzimuth = 0, turnElevation = 0;  // the view when it began
  bool turnBegun = false;  // the target heard that it began (the view changed)
  PAGEHANDLE typing = 0;  // a text the text tool placed, being typed
  std::string typingBytes;  // the start of a character not yet complete
  RECT caret{};  // where the typing goes on: a line, page coordinates
  PAGEHANDLE functionClicked = 0;  // the regression line a click selected
  LONG functionPart = 0;           // and the part of it clicked (line, band)
  bool dirtyData = false;
  LONG modified = 0;  // page attribute 304: nonzero when changed  // plots read their columns again at idle time
};

// Object storage. Each page owns its objects' storage: units of kUnitPlaces
// places of kObjectBytes each, which never move (page_objects.cpp). A
// handle names its object as a unit (a page's base) and the place in it: in
// its low 22 bits the unit times kUnitPlaces plus the place, + 1 (0 is no
// object); in its high 10 bits the place's generation, which moves on each
// time an object leaves the place, so that its handle names nothing from
// then on. A page larger than one unit takes several. A place's first four
// bytes are the handle of the object there, 0 when none is (the next four
// then hold the generation the place's next object takes): a place alone
// tells which handle names it, and a reload gives the objects it makes at
// old places their new handles without going to any table.
constexpr DWORD kHandleIndexBits = 22;
constexpr DWORD kHandleIndexMask = (1u << kHandleIndexBits) - 1;
constexpr DWORD kHandleGenerations = 1u << (32 - kHandleIndexBits);
constexpr DWORD kUnitBits = 9;
constexpr size_t kUnitPlaces = size_t{1} << kUnitBits;
constexpr size_t kMaxUnits = kHandleIndexMask / kUnitPlaces;  // every index + 1 fits 22 bits
constexpr size_t kMaxPlaces = kMaxUnits * kUnitPlaces;
struct alignas(kObjectBytes) ObjectPlace {
  unsigned char bytes[kObjectBytes];
};
// Every unit's places, side by side in one mapping made with the first
// object, and how many of them units were made of so far.
struct PlaceView {
  ObjectPlace* places = nullptr;
  size_t size = 0;
};
extern PlaceView g_placeView;

// A handle's index (a handle of no place wraps past the end) and the handle
// of an index under a generation.
inline DWORD HandlePlace(PAGEHANDLE h) { return (h & kHandleIndexMask) - 1; }
inline PAGEHANDLE MakeHandle(DWORD place, DWORD generation) {
  return ((generation % kHandleGenerations) << kHandleIndexBits) | (place + 1);
}
// The generation of a handle's place once its object goes.
inline DWORD NextGeneration(PAGEHANDLE h) { return ((h >> kHandleIndexBits) + 1) % kHandleGenerations; }
// The place of an index, or null past the units made.
[[gnu::always_inline]] inline ObjectPlace* PlaceAt(DWORD i) {
  return i < g_placeView.size ? g_placeView.places + i : nullptr;
}

// The live object of a handle, or null; GetInlined where objects are looked
// up by the thousand.
[[gnu::always_inline]] inline Object* GetInlined(PAGEHANDLE h) {
  ObjectPlace* at = PlaceAt(HandlePlace(h));
  if (!at) return nullptr;
  PAGEHANDLE there;
  std::memcpy(&there, at->bytes, sizeof there);
  return there == h ? std::launder(reinterpret_cast<Object*>(at)) : nullptr;
}
inline Object* Get(PAGEHANDLE h) { return GetInlined(h); }
// The object a tree's chain names (a first child, a sibling, a parent), or
// null for 0: every object in a chain is live, so its place is read
// without asking which handle it holds.
[[gnu::always_inline]] inline Object* Chained(PAGEHANDLE h) {
  return h ? std::launder(reinterpret_cast<Object*>(g_placeView.places + HandlePlace(h))) : nullptr;
}

inline void Object::AddChild(Object& child) {
  child.set_siblings(lastChild_, 0);
  if (Object* last = GetInlined(lastChild_))
    last->nextSibling_ = child.handle();
  else
    firstChild_ = child.handle();
  lastChild_ = child.handle();
}

inline void Object::AppendChild(Object& child) {
  const PAGEHANDLE h = child.handle();
  child.set_siblings(lastChild_, 0);
  if (lastChild_)
    std::launder(reinterpret_cast<Object*>(g_placeView.places + HandlePlace(lastChild_)))->nextSibling_ = h;
  else
    firstChild_ = h;
  lastChild_ = h;
}

inline ChildRange::iterator& ChildRange::iterator::operator++() {
  const Object* o = GetInlined(at_);
  at_ = o ? o->nextSibling() : 0;
  return *this;
}
inline ChildRange::iterator& ChildRange::iterator::operator--() {
  if (!at_) {
    at_ = last_;
  } else {
    const Object* o = GetInlined(at_);
    at_ = o ? o->prevSibling() : 0;
  }
  return *this;
}
// A new object (not yet linked to a parent) on a page's storage: a new page
// gets storage of its own (`page` is not read); an object on no page (0, or
// a page gone) goes to storage no page owns.
Object* NewObject(PAGEHANDLE page, int kind);
// The values of the objects a load makes below a page lie in arrays the
// page keeps, each object's a range of one (SlotList::Borrow), one range
// after another in the order of the records. NewValueArray makes one of `n`
// values (null when there is no memory). The arrays of the page's earlier
// loads stay until KeepValueArrays, after a load that made every object of
// the page, keeps only the last `used`: none borrows from the others then
// (an object that joins another page takes its values with it, Link).
// LastValueArray is the page's array when the last load kept one for
// records of the same counts (`shape`) with room for `n`, else null: a load
// made in the order of the last one may give each object the range it has
// (Borrow keeps its values), going on in a new array from the first object
// that has not.
Slot* NewValueArray(PAGEHANDLE page, size_t n);
Slot* LastValueArray(PAGEHANDLE page, size_t n, uint64_t shape);
void KeepValueArrays(PAGEHANDLE page, size_t used, uint64_t shape);
// How many more objects NewObject can make on a page, counted only as far as
// `enough`.
size_t ObjectTableRoom(PAGEHANDLE page, size_t enough);
// The most objects that may live at once (0: as many as handles can name);
// tests lower it to fill the storage with few objects.
void SetObjectTableLimit(size_t objects);
// Puts an object back under a given handle (undo): null when its place was
// taken or the handle given out again since it went.
Object* NewObjectWithHandle(int kind, PAGEHANDLE h);
// Ends an object that is not in a tree (its children go their own way).
void FreeObject(Object* o);
void Link(Object* parent, Object* child);
// Frees an object's own worksheet.
void ReleaseOwnGrid(Object* o);

// Moves on whenever an object comes or goes, is linked, or one of the ids
// that lead a handle to its facets (current plot, axis, tuple, an axis's
// line and title) may change: what was found through those links is then
// looked up again. A reload trusts it too (TakenObjects): which objects lie
// below a page changes only as objects come, go or are linked (their order
// among their siblings may change without it), so code that adds to or
// takes from a child list otherwise must move it on.
extern unsigned long long g_linkEpoch;

// The links an object holds to other objects of its page, which a load
// checks and FixCurrentsOf puts right: the current plot and axis of a graph
// and tuple of a plot (required, a child of the holder: a link that fails
// takes the first child of that kind), and the axes of a plot, the line and
// title of an axis and the graph of a legend (else 0).
struct LinkRule {
  int holder;  // the kind holding the value
  DWORD id;  // required links: the whole key; others: the id, any dimension or side
  int target;  // the kind it names
  bool child;  // it names a child of the holder
  unsigned bit;  // required links: the holder's bit for it; 0 others
};
inline constexpr LinkRule kLinkRules[] = {
    {PAGE_KIND_GRAPH, 587, PAGE_KIND_PLOT, true, 1}, {PAGE_KIND_GRAPH, 588, PAGE_KIND_AXIS, true, 2},
    {PAGE_KIND_PLOT, 833, PAGE_KIND_TUPLE, true, 1}, {PAGE_KIND_PLOT, 777, PAGE_KIND_AXIS, false, 0},
    {PAGE_KIND_AXIS, 1035, PAGE_KIND_LINE, true, 0}, {PAGE_KIND_AXIS, 1057, PAGE_KIND_TEXT, true, 0},
    {PAGE_KIND_TEXT, 1312, PAGE_KIND_GRAPH, false, 0},
};

// The bits of the required links of each kind (RequiredLinks), by kind.
inline constexpr auto kRequiredLinks = [] {
  std::array<unsigned, 16> bits{};
  for (const LinkRule& r : kLinkRules) bits[static_cast<size_t>(r.holder)] |= r.bit;
  return bits;
}();

// Whether a value is one of those links (a link to a child of its holder).
inline bool IsFacetLink(DWORD key) {
  for (const LinkRule& r : kLinkRules)
    if (r.child && (key & 0xFFFF) == r.id) return true;
  return false;
}
// Deletes an object and everything below it.
void DeleteTree(PAGEHANDLE h);
// Deletes everything below an object, which keeps no children.
void DeleteChildren(Object* o);
// Asks for the lines of an object's first values ahead of their use: the
// line they start on and the next (an object holds about four values, 48
// bytes).
inline void PrefetchValues(const Object& o) {
  const char* at = reinterpret_cast<const char*>(o.attrs().data());
  if (o.attrs().empty()) return;
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
}
static_assert(kObjectBytes % 64 == 0);

// Everything below an object, deleted as DeleteChildren deletes it but one
// object at a time, in the order of PageObjects: each handle names nothing
// from the moment its object is taken, and a new object made at its place
// (Remake) keeps the memory of a value list of its own: a page loaded
// again is made in what it had, going through it once. What is not taken
// goes with this. A page whose objects are those its last load made (none
// came, went or moved since: g_linkEpoch is where that load left it) gives
// them from the list the load kept, in the order it made them, instead of
// walking its tree.
class TakenObjects {
 public:
  // The object keeps no children from here on.
  explicit TakenObjects(Object* root);
  // Whether a TakenObjects of `root` would give the objects the last load
  // made, in its order.
  static bool WouldList(const Object& root);
  // The list a load fills with the objects it made below a page, the last
  // made first; it names nothing until KeepLoadOrder.
  static std::vector<Object*>& LoadOrder();
  // The list holds every object below `page` now.
  static void KeepLoadOrder(const Object& page);
  ~TakenObjects();
  TakenObjects(const TakenObjects&) = delete;
  TakenObjects& operator=(const TakenObjects&) = delete;
  // A new object of a kind made at the next object's place under a new
  // handle (the old one names nothing), or, with none left, a new one on
  // the page; null when none can be made. Inlined: a load calls it for
  // each object it makes.
  [[gnu::always_inline]] Object* Remake(int kind) {
    if (kind != PAGE_KIND_PAGE) [[likely]]
      if (Object* o = PopNext()) {
        RemakeAt(o, kind);
        return o;
      }
    return MakeNew(kind);
  }
  // Deletes every object left, so that all their handles are free.
  void DeleteAll();
  // Whether the objects came from the list the last load kept and every one
  // of them, and no other, made a new object through Remake: the list names
  // the objects made, in the order the load wants (KeepLoadOrder), as it is.
  bool RemadeAll() const { return listed_ && left_ == 0 && !strayed_; }

 private:
  // The next object, still live; its live children go on the stack in its
  // place.
  [[gnu::always_inline]] Object* PopNext() {
    if (listed_) {
      // Its children are on the list already, which is read from its end
      // and left as it is.
      if (!left_) return nullptr;
      return stack_[--left_];
    }
    if (stack_.empty()) return nullptr;
    Object* o = stack_.back();
    stack_.pop_back();
    if (!o->children().empty() && !PushChildren(*o)) LoseChildren(o);
    return o;
  }
  [[gnu::always_inline]] bool PushChildren(const Object& o);
  [[gnu::noinline]] bool GrowStack(size_t need);
  [[gnu::noinline]] static void LoseChildren(Object* o);  // DeleteChildren, out of line
  // Makes a popped object a new object of a kind at its own place.
  [[gnu::always_inline]] static void RemakeAt(Object* o, int kind);
  [[gnu::noinline]] Object* MakeNew(int kind);  // Remake without an object at hand
  std::vector<Object*> stack_;  // still live, the next on top
  Arena* arena_;  // where new objects are made: the page's
  bool listed_ = false;  // the stack holds every object, from LoadOrder
  size_t left_ = 0;  // listed: the first left_ of stack_ are still live
  bool strayed_ = false;  // an object was made or deleted other than by Remake
};

inline bool TakenObjects::PushChildren(const Object& o) {
  size_t need = stack_.size();
  for (PAGEHANDLE h = o.firstChild(); h; h = Get(h)->nextSibling()) ++need;
  if (need > stack_.capacity() && !GrowStack(need)) return false;
  // The room is there: nothing below throws.
  for (PAGEHANDLE h = o.children().last(); h;) {
    Object* k = Get(h);
    stack_.push_back(k);
    h = k->prevSibling();
  }
  return true;
}

// Ends what an object was: its own worksheet goes. The generation of its
// place's next handle, which the object's no longer is. Inlined: a load
// calls it for each object it makes again.
[[gnu::always_inline]] inline DWORD RetireObject(Object* o) {
  if (o->ownGrid()) [[unlikely]]
    ReleaseOwnGrid(o);
  ++g_linkEpoch;
  return NextGeneration(o->handle());
}

// Clears what an object held as a part of its page; its values stay.
inline void DetachObject(Object* o) {
  o->set_parent(0);
  o->set_siblings(0, 0);
  o->set_page(0);
  o->ClearChildren();
  if (o->state()) [[unlikely]]
    o->set_state(nullptr);
  o->set_selected(false);
}

inline void TakenObjects::RemakeAt(Object* o, int kind) {
  // Its old handle names nothing from here on, as if it had gone and a new
  // one come. Its values stay until the load gives it others.
  const DWORD generation = RetireObject(o);
  o->set_handle(MakeHandle(HandlePlace(o->handle()), generation));
  DetachObject(o);
  o->set_kind(kind);
}

PageState* StateOf(PAGEHANDLE page);

// Plain attribute storage, no operations and no facets.
inline const Value* FindValue(const Object& o, DWORD key) {
  auto it = std::lower_bound(o.attrs().begin(), o.attrs().end(), key,
                             [](const Slot& s, DWORD k) { return s.key < k; });
  return it != o.attrs().end() && it->key == key ? &it->v : nullptr;
}
Value& ValueRef(Object& o, DWORD key);
Value DefaultValue(const AttrInfo& a);
// Sets an object's value of a key to a copy of another value of that key.
void SetValue(Object& o, DWORD key, const Value& v);

// Fills a new object's parts: a plot gets its tuple, an axis its line and
// title, a page its document and data object.
void AddParts(Object* o);
void SetStatus(LONG status);

// The page's objects in a fixed order (pre-order from the page), with the
// document and the data object first.
std::vector<PAGEHANDLE> PageObjects(PAGEHANDLE page);

// Calls `f` on an object and everything below it, in the order of
// PageObjects, without listing them first; `f` must not add or remove
// children.
template <class F>
void ForEachInTree(Object& root, F&& f) {
  // Down to the first child, else on to the next sibling of the nearest
  // object on the way back up that has one.
  Object* k = &root;
  for (;;) {
    f(*k);
    if (Object* c = Chained(k->firstChild())) {
      k = c;
      continue;
    }
    for (;;) {
      if (k == &root) return;
      if (Object* n = Chained(k->nextSibling())) {
        k = n;
        break;
      }
      k = Chained(k->parent());
      if (!k) return;
    }
  }
}

// The worksheet a data object reads (its bound one or its own), 0 when none.
DWORD DataGrid(const Object& data);
// Makes the data object's own worksheet when it has none.
DWORD EnsureOwnGrid(Object& data);

void Notify(PAGEHANDLE page, int code, PAGEHANDLE object, PAGEVALUE data, LRESULT* answer);
// Drops what the last drawing of a page noted (page_render.cpp).
void ForgetDrawNotes(PAGEHANDLE page);

// An axis joining a 2-D graph after another of its dimension is drawn at the
// opposite edge; when neither display word (1040, 1041) was written, writes
// the words it is drawn by, so that reading them (and writing back what was
// read, as hiding a part does) does not move it.
void SettleJoiningAxisWords(const Object& graph, Object& axis);

// The rule of a value an object of a kind holds, or null.
const LinkRule* LinkRuleOf(int holder, DWORD key);
// The bits of the required links of a kind.
unsigned RequiredLinks(int holder);

// Puts the current graph, plots, axes and tuples of a page right after
// objects went or came.
void FixAfterDelete(PAGEHANDLE page);
// The same after a load made every object below the page, for the objects
// whose links the load could not show to be right (the rest are).
void FixAfterLoad(PAGEHANDLE page, const std::vector<Object*>& suspects);

// Clipboard of copied objects (bytes of the page format).
std::string& ClipboardBytes();
UINT ClipboardFormat();
// Serialises the given top-level objects (with what is below them).
std::string WriteObjects(const std::vector<PAGEHANDLE>& roots, DWORD format);
// Reads objects written by WriteObjects under a parent; new handles.
LONG ReadObjectsInto(PAGEHANDLE parent, const std::string& bytes, std::vector<PAGEHANDLE>* roots);

// Groups the selection (false: ungroups the selected groups); brings the
// selection to the front (false: sends it to the back). The page window's
// commands and the page's action attributes 340 to 343 share these.
// A text standing on the page by itself (not a legend, not placed in a
// graph's data) takes the size its words and font give it after any change,
// from its top-left corner.
void RefitFreeText(Object& t);
// Where an object's rectangle stands on the page: a text's is moved by its
// offset (1299), as the text is drawn; anything else's is the rectangle.
RECT TextFrame(const Object& o, const RECT& r);
LONG GroupSelection(PAGEHANDLE page, bool group);
LONG ReorderSelection(PAGEHANDLE page, bool front);

// Moves the columns and rows the page's plots name as whole columns and
// rows were inserted or deleted, in order (PageState::undoShifts): the undo
// puts back a page taken before them (page_columns.cpp).
void ShiftUndoneLines(PAGEHANDLE page, const std::vector<LineShift>& shifts);

// A plot dimension's error bars from two worksheet columns (its 782).
inline constexpr LONG kTwoErrorColumns = 129;
// Whether a tuple dimension's row end (2328) names the column of the error
// values below: while the plot takes two error columns there and the column
// reference (2313) of those above names a column, or one deleted from the
// worksheet.
inline bool RowEndIsErrorColumn(LONG option, LONG reference) {
  return option == kTwoErrorColumns && (reference >= 0 || reference == PAGE_COLUMN_DELETED);
}

}  // namespace pageengine
