// The class library's collections: CArray, CList and CMap templates and the
// named lists, arrays and maps built on them.
//
// Lists hand out positions (POSITION): a position stays valid until its own
// element is removed. Maps are chained hash tables of a fixed bucket count
// (17 unless InitHashTable says otherwise, set before the first insert); a
// new key goes to the front of its bucket's chain, and a walk with
// GetStartPosition/GetNextAssoc visits the buckets in order. Integer and
// pointer keys hash to their value shifted right by 4 bits; text keys to
// h = h * 33 + byte over their bytes.
//
// Serialize writes the count (a WORD, or 0xFFFF and a DWORD from 0xFFFF on)
// and then the elements: objects through the archive's object records, texts
// in the archive's text form, integers as their bytes. Collections of plain
// pointers are not serialisable.
#pragma once

#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/afx/afx.h"

// Stores elements as a vector with checked indexes, as a doubly linked chain, or as hash buckets
// of singly linked entries, and gives each a Serialize built on the same count and element
// helpers. A POSITION is the address of a list node or map entry in disguise, so walking needs no
// lookup, but a position must go back to the collection it came from. Removing pointer elements
// frees the nodes only; the objects pointed to stay with their owner.
struct AfxPosition;
using POSITION = AfxPosition*;
// Differs from null because null already means that a walk has ended. GetNextAssoc replaces it
// with the first entry it finds.
inline POSITION const BEFORE_START_POSITION = reinterpret_cast<POSITION>(static_cast<intptr_t>(-1));

void AfxWriteCount(CArchive& ar, DWORD count);
DWORD AfxReadCount(CArchive& ar);

// The element's type picks the branch at compile time, the archive's direction picks reading or
// writing at run time. A type with no branch of its own still compiles and throws only when an
// element is reached, so an empty CPtrArray can write its count.
template <typename T>
void AfxSerializeElement(CArchive& ar, T& v) {
  if constexpr (std::is_pointer_v<T> && std::is_base_of_v<CObject, std::remove_pointer_t<T>>) {
    if (ar.IsStoring()) {
      AfxWriteObject(ar, v);
    } else {
      v = static_cast<T>(AfxReadObject(ar, RUNTIME_CLASS(CObject)));
    }
  } else if constexpr (std::is_same_v<T, CString>) {
    if (ar.IsStoring()) ar << v; else ar >> v;
  } else if constexpr (std::is_arithmetic_v<T>) {
    // Numbers travel as raw memory, in the machine's own width and byte order. A short read
    // throws, so a half-filled value is not kept as an element.
    if (ar.IsStoring()) {
      ar.Write(&v, sizeof v);
    } else if (ar.Read(&v, sizeof v) != sizeof v) {
      AfxThrowArchiveException(CArchiveException::endOfFile);
    }
  } else {
    AfxThrowArchiveException(CArchiveException::genericException);  // plain pointers cannot be stored
  }
}

// Arrays.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  INT_PTR GetSize() const { return static_cast<INT_PTR>(v_.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return v_.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }
  // A negative size empties the array. Added elements are value-initialised, so numbers and
  // pointers start as zero.
  void SetSize(INT_PTR n, INT_PTR /*growBy*/ = -1) { v_.resize(static_cast<size_t>(n < 0 ? 0 : n)); }
  void FreeExtra() { v_.shrink_to_fit(); }
  void RemoveAll() { v_.clear(); }
  TYPE GetAt(INT_PTR i) const { return v_.at(Index(i)); }
  void SetAt(INT_PTR i, ARG_TYPE e) { v_.at(Index(i)) = e; }
  TYPE& ElementAt(INT_PTR i) { return v_.at(Index(i)); }
  const TYPE* GetData() const { return v_.data(); }
  TYPE* GetData() { return v_.data(); }
  // Fills any gap on the way: with 2 elements, SetAtGrow(5, x) makes the size 6 and leaves
  // elements 2 to 4 zero or empty.
  void SetAtGrow(INT_PTR i, ARG_TYPE e) {
    if (Index(i) >= v_.size()) v_.resize(Index(i) + 1);
    v_[Index(i)] = e;
  }
  INT_PTR Add(ARG_TYPE e) {
    v_.push_back(e);
    return GetUpperBound();
  }
  // Returns the old size, which is the index of the first element appended.
  INT_PTR Append(const CArray& src) {
    INT_PTR old = GetSize();
    v_.insert(v_.end(), src.v_.begin(), src.v_.end());
    return old;
  }
  void Copy(const CArray& src) { v_ = src.v_; }
  // An index past the end first grows the array up to it; an index equal to the size appends.
  void InsertAt(INT_PTR i, ARG_TYPE e, INT_PTR count = 1) {
    if (Index(i) > v_.size()) v_.resize(Index(i));
    v_.insert(v_.begin() + i, static_cast<size_t>(count), e);
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) {
    // Checked here because vector's erase does not check its iterators. A count of 0 passes and
    // removes nothing.
    if (i < 0 || count < 0 || Index(i + count) > v_.size()) throw std::out_of_range("CArray::RemoveAt");
    v_.erase(v_.begin() + i, v_.begin() + i + count);
  }
  TYPE& operator[](INT_PTR i) { return ElementAt(i); }
  TYPE operator[](INT_PTR i) const { return GetAt(i); }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      AfxWriteCount(ar, static_cast<DWORD>(v_.size()));
    } else {
      // Loading replaces the old contents, unlike the list and the map, which add to theirs. The
      // slots are made first so that the loop below can serve both directions, filling them in
      // place.
      v_.clear();
      v_.resize(AfxReadCount(ar));
    }
    for (auto& e : v_) AfxSerializeElement(ar, e);
  }

 protected:
  // Stops negatives before the cast: -1 would become the largest size_t, and the + 1 in SetAtGrow
  // would wrap it to 0. The upper bound is left to the callers.
  static size_t Index(INT_PTR i) {
    if (i < 0) throw std::out_of_range("CArray index");
    return static_cast<size_t>(i);
  }
  std::vector<TYPE> v_;
};

// Lists.
template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CList : public CObject {
  // A null prev marks the head and a null next the tail; head_ and tail_ are both null when the
  // list is empty.
  struct Node {
    Node* next;
    Node* prev;
    TYPE data;
  };
  static Node* N(POSITION p) { return reinterpret_cast<Node*>(p); }
  static POSITION P(Node* n) { return reinterpret_cast<POSITION>(n); }

 public:
  explicit CList(INT_PTR /*blockSize*/ = 10) {}
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }
  TYPE& GetHead() { return Checked(head_)->data; }
  const TYPE& GetHead() const { return Checked(head_)->data; }
  TYPE& GetTail() { return Checked(tail_)->data; }
  const TYPE& GetTail() const { return Checked(tail_)->data; }
  POSITION GetHeadPosition() const { return P(head_); }
  POSITION GetTailPosition() const { return P(tail_); }
  // Moves pos on before returning, and leaves it null after the last element. The element just
  // returned may therefore be removed without upsetting the walk.
  TYPE& GetNext(POSITION& pos) {
    Node* n = Checked(N(pos));
    pos = P(n->next);
    return n->data;
  }
  const TYPE& GetNext(POSITION& pos) const { return const_cast<CList*>(this)->GetNext(pos); }
  TYPE& GetPrev(POSITION& pos) {
    Node* n = Checked(N(pos));
    pos = P(n->prev);
    return n->data;
  }
  TYPE& GetAt(POSITION pos) { return Checked(N(pos))->data; }
  const TYPE& GetAt(POSITION pos) const { return Checked(N(pos))->data; }
  void SetAt(POSITION pos, ARG_TYPE e) { Checked(N(pos))->data = e; }

  POSITION AddHead(ARG_TYPE e) { return InsertBefore(P(head_), e); }
  POSITION AddTail(ARG_TYPE e) { return InsertAfter(P(tail_), e); }
  void AddTail(const CList& other) {
    for (Node* n = other.head_; n; n = n->next) AddTail(n->data);
  }
  // Walks the other list backwards so that its order survives: putting {1, 2} before {3} adds 2,
  // then 1, and gives {1, 2, 3}.
  void AddHead(const CList& other) {
    for (Node* n = other.tail_; n; n = n->prev) AddHead(n->data);
  }
  POSITION InsertBefore(POSITION pos, ARG_TYPE e) {
    Node* at = N(pos);
    Node* n = new Node{at, at ? at->prev : nullptr, e};
    if (!at) {  // an empty list
      // With no node to stand before, the new one goes behind the current tail. In an empty list
      // tail_ is null too, and Link then makes the node both head and tail.
      n->prev = tail_;
      n->next = nullptr;
    }
    Link(n);
    return P(n);
  }
  POSITION InsertAfter(POSITION pos, ARG_TYPE e) {
    Node* at = N(pos);
    Node* n = new Node{at ? at->next : nullptr, at, e};
    Link(n);
    return P(n);
  }
  TYPE RemoveHead() {
    // Copied out first, since RemoveAt deletes the node that holds it. An empty list throws here,
    // before anything has changed.
    TYPE v = Checked(head_)->data;
    RemoveAt(P(head_));
    return v;
  }
  TYPE RemoveTail() {
    TYPE v = Checked(tail_)->data;
    RemoveAt(P(tail_));
    return v;
  }
  void RemoveAt(POSITION pos) {
    Node* n = Checked(N(pos));
    (n->prev ? n->prev->next : head_) = n->next;
    (n->next ? n->next->prev : tail_) = n->prev;
    // Only after both neighbours, or head_ and tail_ at the ends, have been joined past the node,
    // as its links are read for that.
    delete n;
    --count_;
  }
  void RemoveAll() {
    while (head_) {
      Node* n = head_;
      head_ = n->next;
      delete n;
    }
    tail_ = nullptr;
    count_ = 0;
  }
  // Starts behind the given position, so passing the last hit finds the next duplicate. Elements
  // are compared with ==, which for pointers means the same address.
  POSITION Find(ARG_TYPE e, POSITION after = nullptr) const {
    for (Node* n = after ? N(after)->next : head_; n; n = n->next)
      if (n->data == e) return P(n);
    return nullptr;
  }
  // Counts from 0 at the head and follows one link per step; an index out of range gives null
  // instead of throwing.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= count_) return nullptr;
    Node* n = head_;
    while (index--) n = n->next;
    return P(n);
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      AfxWriteCount(ar, static_cast<DWORD>(count_));
      for (Node* n = head_; n; n = n->next) AfxSerializeElement(ar, n->data);
    } else {
      // The count is read once, before the first element. Each element is added only after it was
      // read whole, so a failure leaves the earlier ones in the list.
      for (DWORD i = 0, c = AfxReadCount(ar); i < c; ++i) {
        TYPE e{};
        AfxSerializeElement(ar, e);
        AddTail(e);
      }
    }
  }

 private:
  static Node* Checked(Node* n) {
    if (!n) throw std::out_of_range("CList: no element at this position");
    return n;
  }
  // Expects n's own links to be set and makes the other side agree: the neighbours point back at
  // n, or head_ and tail_ do where a neighbour is absent. Inserting 9 between 3 and 5 changes 3's
  // next and 5's prev.
  void Link(Node* n) {
    (n->prev ? n->prev->next : head_) = n;
    (n->next ? n->next->prev : tail_) = n;
    ++count_;
  }
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  INT_PTR count_ = 0;
};

// Hashing of map keys.
template <typename KEY>
UINT HashKey(const KEY& key) {
  // The shift drops bits that aligned addresses have in common. For integers it puts neighbours
  // together: keys 0 to 15 all hash to 0 and share a bucket.
  if constexpr (std::is_pointer_v<KEY>) {
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(key) >> 4);
  } else if constexpr (std::is_same_v<KEY, CString> || std::is_same_v<KEY, const char*>) {
    UINT h = 0;
    // "AB" gives 65 * 33 + 66 = 2211, which is bucket 1 of 17. The cast keeps bytes above 127 from
    // being added as negative numbers where char is signed.
    for (const char* p = static_cast<const char*>(key); *p; ++p) h = (h << 5) + h + static_cast<unsigned char>(*p);
    return h;
  } else {
    // The key's own width first, so that a negative 32-bit key hashes as
    // its DWORD does.
    return static_cast<UINT>(static_cast<std::make_unsigned_t<KEY>>(key)) >> 4;
  }
}

// KEY and VALUE are what an entry stores, ARG_KEY and ARG_VALUE what callers pass: a text map
// keeps CString copies but is asked with const char*. Entries are allocated one by one, so a
// reference from operator[] holds until its key is removed.
template <typename KEY, typename ARG_KEY, typename VALUE, typename ARG_VALUE>
class CMap : public CObject {
  struct Assoc {
    Assoc* next;
    // Kept so that a walk can tell the entry's bucket without hashing the key again.
    UINT hash;
    KEY key;
    VALUE value;
  };

 public:
  explicit CMap(INT_PTR /*blockSize*/ = 10) {}
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return count_; }
  INT_PTR GetSize() const { return count_; }
  BOOL IsEmpty() const { return count_ == 0; }
  UINT GetHashTableSize() const { return size_; }
  // Sets the bucket count of an empty map (a prime fits best).
  void InitHashTable(UINT size, BOOL = TRUE) {
    // Entries sit at hash % size_, so a new size would make existing ones unfindable. With entries
    // present, or for size 0, the call does nothing.
    if (count_ == 0 && size > 0) {
      buckets_.clear();
      size_ = size;
    }
  }
  // Leaves value untouched when the key is absent and, unlike operator[], adds no entry.
  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    const Assoc* a = Get(key);
    if (!a) return FALSE;
    value = a->value;
    return TRUE;
  }
  // Adds a value-initialised entry for an absent key, so even a read through it can raise the
  // count.
  VALUE& operator[](ARG_KEY key) {
    if (Assoc* a = const_cast<Assoc*>(Get(key))) return a->value;
    if (buckets_.empty()) buckets_.assign(size_, nullptr);
    UINT h = HashKey<KEY>(key);
    // A reference to the bucket's slot: assigning to it below makes the new entry the chain's
    // start, with the old start as its next.
    Assoc*& head = buckets_[h % size_];
    head = new Assoc{head, h, KEY(key), VALUE()};
    ++count_;
    return head->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }
  BOOL RemoveKey(ARG_KEY key) {
    if (buckets_.empty()) return FALSE;
    UINT h = HashKey<KEY>(key);
    // link is the pointer that leads to the entry, either the bucket's slot or the previous
    // entry's next, so the first entry of a chain needs no special case.
    for (Assoc** link = &buckets_[h % size_]; *link; link = &(*link)->next)
      if ((*link)->key == key) {
        Assoc* a = *link;
        *link = a->next;
        delete a;
        --count_;
        return TRUE;
      }
    return FALSE;
  }
  void RemoveAll() {
    for (Assoc*& head : buckets_)
      while (head) {
        Assoc* a = head;
        head = a->next;
        delete a;
      }
    // The next insert makes the table again with the same size_, which is kept.
    buckets_.clear();
    count_ = 0;
  }
  POSITION GetStartPosition() const { return count_ ? BEFORE_START_POSITION : nullptr; }
  // pos names the entry to be returned next, so the successor is worked out before returning. The
  // entry just handed out may be removed during the walk, but not the one pos now names.
  void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
    const Assoc* a = pos == BEFORE_START_POSITION ? First(0) : reinterpret_cast<const Assoc*>(pos);
    if (!a) throw std::out_of_range("CMap: no element at this position");
    // At the end of a chain the search goes on in the next bucket: hash 35 of 17 lies in bucket 1,
    // so it resumes at 2. After the last bucket First gives null and the walk ends.
    const Assoc* next = a->next ? a->next : First(a->hash % size_ + 1);
    key = a->key;
    value = a->value;
    pos = reinterpret_cast<POSITION>(const_cast<Assoc*>(next));
  }
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      AfxWriteCount(ar, static_cast<DWORD>(count_));
      for (Assoc* head : buckets_)
        for (Assoc* a = head; a; a = a->next) {
          AfxSerializeElement(ar, a->key);
          AfxSerializeElement(ar, a->value);
        }
    } else {
      // Entries already in the map stay, and an equal key gets the loaded value. Each insert goes
      // to the front, so entries sharing a bucket can come back in the opposite order.
      for (DWORD i = 0, c = AfxReadCount(ar); i < c; ++i) {
        KEY k{};
        VALUE v{};
        AfxSerializeElement(ar, k);
        AfxSerializeElement(ar, v);
        (*this)[k] = v;
      }
    }
  }

 private:
  const Assoc* Get(ARG_KEY key) const {
    // The table does not exist before the first insert, so there is no slot to index yet.
    if (buckets_.empty()) return nullptr;
    for (const Assoc* a = buckets_[HashKey<KEY>(key) % size_]; a; a = a->next)
      if (a->key == key) return a;
    return nullptr;
  }
  const Assoc* First(UINT bucket) const {
    for (UINT b = bucket; b < buckets_.size(); ++b)
      if (buckets_[b]) return buckets_[b];
    return nullptr;
  }
  // Either empty or exactly size_ slots long; the modulo indexing relies on it.
  std::vector<Assoc*> buckets_;
  UINT size_ = 17;
  INT_PTR count_ = 0;
};

// The named collections.
#define AFX_NAMED_COLLECTION(name, kind, ...) \
  class name : public __VA_ARGS__ {           \
   public:                                    \
    using Base = __VA_ARGS__;                 \
    using Base::Base;                         \
    kind(name)                                \
  };

// The base comes last and variadic because the commas in its template arguments would split an
// ordinary macro argument. The kind given here must match the IMPLEMENT_ macro used for the class
// in afxcoll.cpp.
AFX_NAMED_COLLECTION(CObList, DECLARE_SERIAL, CList<CObject*, CObject*>)
AFX_NAMED_COLLECTION(CPtrList, DECLARE_DYNAMIC, CList<void*, void*>)
AFX_NAMED_COLLECTION(CStringList, DECLARE_SERIAL, CList<CString, const char*>)
AFX_NAMED_COLLECTION(CObArray, DECLARE_SERIAL, CArray<CObject*, CObject*>)
AFX_NAMED_COLLECTION(CPtrArray, DECLARE_DYNAMIC, CArray<void*, void*>)
AFX_NAMED_COLLECTION(CByteArray, DECLARE_SERIAL, CArray<BYTE, BYTE>)
AFX_NAMED_COLLECTION(CWordArray, DECLARE_SERIAL, CArray<WORD, WORD>)
AFX_NAMED_COLLECTION(CDWordArray, DECLARE_SERIAL, CArray<DWORD, DWORD>)
AFX_NAMED_COLLECTION(CUIntArray, DECLARE_DYNAMIC, CArray<UINT, UINT>)
AFX_NAMED_COLLECTION(CStringArray, DECLARE_SERIAL, CArray<CString, const char*>)
AFX_NAMED_COLLECTION(CMapStringToOb, DECLARE_SERIAL, CMap<CString, const char*, CObject*, CObject*>)
AFX_NAMED_COLLECTION(CMapStringToPtr, DECLARE_DYNAMIC, CMap<CString, const char*, void*, void*>)
AFX_NAMED_COLLECTION(CMapStringToString, DECLARE_SERIAL, CMap<CString, const char*, CString, const char*>)
AFX_NAMED_COLLECTION(CMapPtrToPtr, DECLARE_DYNAMIC, CMap<void*, void*, void*, void*>)
AFX_NAMED_COLLECTION(CMapWordToPtr, DECLARE_DYNAMIC, CMap<WORD, WORD, void*, void*>)
// The map of long to text (32-bit signed keys).
AFX_NAMED_COLLECTION(CMapLongToString, DECLARE_SERIAL, CMap<LONG, LONG, CString, const char*>)

#undef AFX_NAMED_COLLECTION
