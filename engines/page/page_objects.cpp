// The object table: handles, kinds, parents, attribute storage.
#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PAGE_OBJECT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PAGE_OBJECT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PAGE_OBJECT_POISON(p, n) ((void)(p), (void)(n))
#define PAGE_OBJECT_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "engines/grid/grid.h"
#include "engines/page/page_internal.h"

namespace pageengine {
namespace {

// A handle is a slot number + 1 in its low 22 bits and the slot's
// generation in the high 10 bits. Deleting an object moves its slot's
// generation on, so the old handle names nothing; freed slots wait in a
// queue and are taken again only while more than kReuseAfter of them wait,
// so a handle comes back only after a thousand rounds through that queue.
// An object a load makes again in an old one's memory keeps that one's slot
// under the next generation (TakenObjects::Remake): a handle of it comes
// back only after a thousand loads.
// An undo step may bring a deleted object back under its old handle while
// its slot is still free. The table grows in chunks so that it never moves.
constexpr size_t kChunk = 4096;
constexpr size_t kReuseAfter = 4096;

using Entry = TableEntry;
static_assert(kChunk == kTableChunk);

// Places waiting to be taken again, oldest first: a ring that grows.
class SlotQueue {
 public:
  size_t size() const { return size_; }
  DWORD front() const { return ring_[head_]; }
  DWORD at(size_t k) const { return ring_[(head_ + k) & (ring_.size() - 1)]; }
  void pop_front() {
    head_ = (head_ + 1) & (ring_.size() - 1);
    --size_;
  }
  void push_back(DWORD i) {
    if (size_ == ring_.size()) Grow();
    ring_[(head_ + size_) & (ring_.size() - 1)] = i;
    ++size_;
  }

 private:
  void Grow() {
    std::vector<DWORD> bigger(std::max<size_t>(16, ring_.size() * 2));
    for (size_t k = 0; k < size_; ++k) bigger[k] = ring_[(head_ + k) & (ring_.size() - 1)];
    ring_.swap(bigger);
    head_ = 0;
  }
  std::vector<DWORD> ring_;  // a power of two long
  size_t head_ = 0, size_ = 0;
};

struct HandleTable {
  std::vector<std::unique_ptr<TableChunk>> chunks;
  size_t size = 0;
  size_t limit = kHandleIndexMask;  // places handed out at most
  SlotQueue freed;
  Entry operator[](size_t i) { return {chunks[i / kChunk]->objects[i % kChunk], chunks[i / kChunk]->generations[i % kChunk]}; }
  // A free slot: an old one when enough wait, else a new one (-1 when full).
  long long Take() {
    while (freed.size() > kReuseAfter) {
      DWORD i = freed.front();
      freed.pop_front();
      if (!(*this)[i].object) return i;  // else brought back by an undo step
    }
    if (size >= limit) return -1;
    if (size % kChunk == 0) {
      chunks.push_back(std::make_unique<TableChunk>());
      g_tableView.chunks = chunks.data();
    }
    g_tableView.size = size + 1;
    return static_cast<long long>(size++);
  }
};
// Made on first use and never destroyed (objects may go while the program
// exits); a plain pointer, so that each use is one load.
HandleTable* g_table = nullptr;
[[gnu::noinline]] HandleTable* MakeTable() {
  if (!g_ownsIndex) BuildOwnsIndex();  // while the attribute records live
  return g_table = new HandleTable;
}
[[gnu::always_inline]] inline HandleTable& Table() {
  HandleTable* t = g_table;
  if (!t) [[unlikely]]
    t = MakeTable();
  return *t;
}

size_t g_live = 0;
LONG g_lastStatus = 0;

}  // namespace

const Owns* g_ownsIndex = nullptr;

const Owns* BuildOwnsIndex() {
  auto* index = new Owns[kMaxAttrId]();  // never destroyed
  for (const AttrInfo& a : AllAttrs()) index[a.id] = OwnsOfType(a.type);
  return g_ownsIndex = index;
}

size_t ObjectTableRoom(size_t enough) {
  HandleTable& t = Table();
  size_t room = t.size < t.limit ? t.limit - t.size : 0;
  // Take hands out the freed places past the wait first, skipping those an
  // undo step filled again.
  for (size_t k = 0; room < enough && k + kReuseAfter < t.freed.size(); ++k)
    if (!t[t.freed.at(k)].object) ++room;
  return room;
}

void SetObjectTableLimit(size_t places) {
  Table().limit = places && places < kHandleIndexMask ? places : kHandleIndexMask;
}

size_t ObjectTableSize() { return Table().size; }

void SetStatus(LONG status) { g_lastStatus = status; }

TableView g_tableView;
unsigned long long g_linkEpoch = 0;

namespace {
// Objects live in slabs of 64, each object on two cache lines of its own
// (kObjectBytes), and objects made one after another lie side by side. A
// freed object waits for the next one made; slabs are kept for the engine's
// objects and never given back.
constexpr size_t kSlabObjects = 64;
// A free object's memory holds the next free one; the whole of it stays
// poisoned, and is unpoisoned only to read or write that link.
struct FreeLine {
  FreeLine* next;
};
FreeLine* g_freeLines = nullptr;
// Every slab, so that the leak checker finds the objects in them. Never
// destroyed: objects may go back while the program exits.
std::vector<void*>& Slabs() {
  static auto* slabs = new std::vector<void*>;
  return *slabs;
}

void PushFree(void* p) noexcept {
  PAGE_OBJECT_UNPOISON(p, sizeof(FreeLine));
  auto* line = static_cast<FreeLine*>(p);
  line->next = g_freeLines;
  g_freeLines = line;
  PAGE_OBJECT_POISON(p, kObjectBytes);
}
}  // namespace

void* Object::operator new(size_t size) {
  (void)size;
  if (!g_freeLines) {
    std::vector<void*>& slabs = Slabs();
    // Room first, so that keeping the slab never throws.
    if (slabs.size() == slabs.capacity()) slabs.reserve(2 * slabs.size() + 16);
    auto* slab = static_cast<unsigned char*>(
        ::operator new(kObjectBytes * kSlabObjects, std::align_val_t{kObjectBytes}));
    slabs.push_back(slab);
    // The first object of the slab is handed out first.
    for (size_t i = kSlabObjects; i-- > 0;) PushFree(slab + i * kObjectBytes);
  }
  FreeLine* line = g_freeLines;
  PAGE_OBJECT_UNPOISON(line, kObjectBytes);
  g_freeLines = line->next;
  return line;
}

void Object::operator delete(void* p) noexcept {
  if (p) PushFree(p);
}

namespace {
// Gives an object its place in the table and a handle; the table owns it
// from here on (it is freed when this throws).
[[gnu::always_inline]] inline Object* Place(Object* o, DWORD index) {
  if (o->kind() == PAGE_KIND_PAGE) {
    try {
      o->set_state(std::make_unique<PageState>());
    } catch (...) {
      delete o;
      throw;
    }
  }
  Entry e = Table()[index];
  o->set_handle(MakeHandle(index, e.generation));
  if (o->kind() == PAGE_KIND_PAGE) o->set_page(o->handle());
  e.object.reset(o);
  ++g_live;
  ++g_linkEpoch;
  return o;
}

// The object to place: a taken one (see TakenObjects) or a new one.
[[gnu::always_inline]] inline Object* Made(int kind, Object** reuse) {
  Object* o;
  if (reuse && *reuse) {
    o = *reuse;
    *reuse = nullptr;
  } else {
    o = new Object();
  }
  o->set_kind(kind);
  return o;
}

// NewObject, inlined where objects are made by the thousand.
[[gnu::always_inline]] inline Object* MakeObject(int kind, Object** reuse) {
  try {
    long long index = Table().Take();
    if (index < 0) return nullptr;
    return Place(Made(kind, reuse), static_cast<DWORD>(index));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
}  // namespace

Object* NewObject(int kind, Object** reuse) { return MakeObject(kind, reuse); }

Object* NewObjectWithHandle(int kind, PAGEHANDLE h, Object** reuse) {
  auto& t = Table();
  if ((h & kHandleIndexMask) == 0 || HandlePlace(h) >= t.size) return nullptr;
  Entry e = t[HandlePlace(h)];
  DWORD generation = h >> kHandleIndexBits;
  // Only while the slot is free and was not taken since the object went.
  if (e.object || e.generation != (generation + 1) % kHandleGenerations) return nullptr;
  try {
    Object* o = Made(kind, reuse);
    e.generation = generation;
    return Place(o, HandlePlace(h));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {
void SetPageBelow(Object* o, PAGEHANDLE page) {
  o->set_page(o->kind() == PAGE_KIND_PAGE ? o->handle() : page);
  for (PAGEHANDLE c : o->children())
    if (Object* k = Get(c)) SetPageBelow(k, o->page());
}
}  // namespace

void Link(Object* parent, Object* child) {
  ++g_linkEpoch;
  if (Object* old = Get(child->parent())) old->RemoveChild(child->handle());
  child->set_parent(parent ? parent->handle() : 0);
  if (parent) parent->AddChild(child->handle());
  SetPageBelow(child, parent ? parent->page() : 0);
}

void ReleaseOwnGrid(Object* o) {
  GridReleaseData(o->ownGrid(), nullptr);
  o->set_ownGrid(0);
}

namespace {
// Takes an object out of the table (RetireObject); the object is the caller's.
[[gnu::always_inline]] inline Object* Unplace(Object* o) {
  DWORD index = HandlePlace(o->handle());
  Object* taken = RetireObject(o).object.release();
  try {
    Table().freed.push_back(index);
  } catch (const std::bad_alloc&) {
    // The slot stays unused.
  }
  --g_live;
  return taken;
}

// Deletes an object already cut from its parent, and everything below it.
void DeleteCut(Object* o) {
  DeleteChildren(o);
  delete Unplace(o);
}
}  // namespace

void DeleteTree(PAGEHANDLE h) {
  Object* o = Get(h);
  if (!o) return;
  if (Object* p = Get(o->parent())) p->RemoveChild(h);
  DeleteCut(o);
}

void DeleteChildren(Object* o) {
  // The list is taken whole: nothing else edits it while its objects go.
  // The last goes first, each after what is below it, so that kept blocks
  // come back in the order they were handed out and a page loaded again
  // lies in memory as it did.
  ChildList kids = o->TakeChildren();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (Object* k = Get(*it)) {
      k->set_parent(0);
      DeleteCut(k);
    }
}

namespace {
// The lists of the last load, kept for the next.
std::vector<Object*>& SpareList(int which) {
  static auto* spare = new std::vector<Object*>[2];  // never destroyed
  return spare[which];
}
}  // namespace

bool TakenObjects::GrowStack(size_t need) {
  try {
    stack_.reserve(std::max(need, 2 * stack_.capacity()));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TakenObjects::LoseChildren(Object* o) { DeleteChildren(o); }

namespace {
// The page whose objects LoadOrder lists (0: none) and g_linkEpoch then.
struct {
  PAGEHANDLE page = 0;
  unsigned long long epoch = 0;
} g_loadOrder;
}  // namespace

std::vector<Object*>& TakenObjects::LoadOrder() {
  g_loadOrder.page = 0;
  std::vector<Object*>& list = SpareList(0);
  list.clear();
  return list;
}

void TakenObjects::KeepLoadOrder(const Object& page) { g_loadOrder = {page.handle(), g_linkEpoch}; }

TakenObjects::TakenObjects(Object* root) {
  stack_.swap(SpareList(0));
  taken_.swap(SpareList(1));
  listed_ = g_loadOrder.page == root->handle() && g_loadOrder.epoch == g_linkEpoch;
  g_loadOrder.page = 0;
  left_ = listed_ ? stack_.size() : 0;
  if (!listed_) {
    stack_.clear();
    if (!PushChildren(*root)) DeleteChildren(root);
  }
  root->ClearChildren();
}

TakenObjects::~TakenObjects() {
  for (Object* o : taken_) delete o;
  taken_.clear();
  const bool remadeAll = RemadeAll();
  while (Object* o = TakeNext()) delete o;
  auto keep = [](std::vector<Object*>* v, std::vector<Object*>& spare) {
    if (v->capacity() <= (size_t{1} << 20) && v->capacity() > spare.capacity()) v->swap(spare);
  };
  if (remadeAll)
    stack_.swap(SpareList(0));  // what the load may keep (KeepLoadOrder); it had the spare list's room
  else
    keep(&stack_, SpareList(0));
  keep(&taken_, SpareList(1));
}

Object* TakenObjects::TakeNext() {
  Object* o = PopNext();
  if (!o) return nullptr;
  Object* m = Unplace(o);
  m->set_handle(0);
  m->set_kind(0);
  DetachObject(m);
  return m;
}

[[gnu::always_inline]] inline Object* TakenObjects::Hand() {
  strayed_ = true;
  return handed_ < taken_.size() ? std::exchange(taken_[handed_++], nullptr) : TakeNext();
}

Object* TakenObjects::Next() { return Hand(); }

// Kept apart from Remake, which is called once for each object a load
// makes, so that its common way stays short.
Object* TakenObjects::MakeFromNext(int kind) {
  // Nothing left to take (as for every object a load into a new page makes):
  // a new one.
  strayed_ = true;
  if (handed_ == taken_.size() && (listed_ ? left_ == 0 : stack_.empty())) return MakeObject(kind, nullptr);
  Object* m = Hand();
  Object* o = MakeObject(kind, &m);
  delete m;  // not taken after all
  return o;
}

void TakenObjects::TakeAll() {
  strayed_ = true;
  while (listed_ ? left_ != 0 : !stack_.empty()) {
    if (taken_.size() == taken_.capacity()) {
      try {
        taken_.reserve(std::max<size_t>(64, taken_.capacity() * 2));
      } catch (const std::bad_alloc&) {
        // What cannot be kept goes now; its handle is free all the same.
        delete TakeNext();
        continue;
      }
    }
    taken_.push_back(TakeNext());
  }
}

PageState* StateOf(PAGEHANDLE page) {
  Object* o = Get(page);
  return o && o->state() ? o->state() : nullptr;
}

Value DefaultValue(const AttrInfo& a) {
  Value v;
  if (a.type == PAGE_TYPE_DOUBLE)
    v.d = a.def;
  else if (a.type != PAGE_TYPE_TEXT && a.type != PAGE_TYPE_RECT && a.type != PAGE_TYPE_PAIR &&
           a.type != PAGE_TYPE_GUID)
    v.i = static_cast<LONG>(static_cast<long long>(a.def));
  return v;
}

// On a line of its own start: every attribute set goes through it, and where
// it fell among the lines (as code before it grew or shrank) moved the time
// of a set by a fifth.
[[gnu::aligned(64)]] Value& ValueRef(Object& o, DWORD key) {
  if (IsFacetLink(key)) ++g_linkEpoch;  // the caller may write it
  SlotList& slots = o.mutable_attrs();
  auto it = std::lower_bound(slots.begin(), slots.end(), key, [](const Slot& s, DWORD k) { return s.key < k; });
  if (it != slots.end() && it->key == key) return it->v;
  const AttrInfo* a = FindAttr(static_cast<LONG>(key & 0xFFFF));
  it = slots.insert(it, Slot(key, a ? DefaultValue(*a) : Value{}));
  return it->v;
}

void SetValue(Object& o, DWORD key, const Value& v) {
  Value& to = ValueRef(o, key);
  const AttrInfo* a = FindAttr(static_cast<LONG>(key & 0xFFFF));
  const Owns owns = a ? OwnsOfType(a->type) : Owns::kNothing;
  if (owns == Owns::kText)
    to.s = v.s.str();
  else if (owns == Owns::kRect)
    to.rect = v.rect.get();
  else
    std::memcpy(static_cast<void*>(&to), &v, sizeof to);
}

std::vector<PAGEHANDLE> PageObjects(PAGEHANDLE page) {
  std::vector<PAGEHANDLE> out;
  Object* p = Get(page);
  if (!p) return out;
  std::vector<PAGEHANDLE> stack{page};
  while (!stack.empty()) {
    PAGEHANDLE h = stack.back();
    stack.pop_back();
    Object* o = Get(h);
    if (!o) continue;
    out.push_back(h);
    for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
  }
  return out;
}

}  // namespace pageengine

using namespace pageengine;

LONG PageGetLastStatus() { return pageengine::g_lastStatus; }
size_t PageObjectCount() { return pageengine::g_live; }

int PageGetObjectKind(PAGEHANDLE object) {
  Object* o = Get(object);
  return o ? o->kind() : PAGE_KIND_NONE;
}

PAGEHANDLE PageGetObjectPage(PAGEHANDLE object) {
  Object* o = Get(object);
  return o ? o->page() : 0;
}
