// Object storage and handles, parents, attribute storage.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define PAGE_OBJECT_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PAGE_OBJECT_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#define PAGE_STORAGE_ROOT(p, n) __lsan_register_root_region(p, n)
#else
#define PAGE_OBJECT_POISON(p, n) ((void)(p), (void)(n))
#define PAGE_OBJECT_UNPOISON(p, n) ((void)(p), (void)(n))
#define PAGE_STORAGE_ROOT(p, n) ((void)(p), (void)(n))
#endif

#include "engines/grid/grid.h"
#include "engines/page/page_internal.h"

namespace pageengine {
namespace {

// Each page makes its objects in units of storage it owns (its Arena): the
// places of a unit lie side by side, and a page loaded again makes its
// objects at the places its old ones had. A unit's memory is mapped, not
// allocated: a place reads as no object (its first bytes zero) until an
// object is made there, and only the memory pages that objects reached are
// taken. Deleting an object moves its place's generation on, so the old
// handle names nothing; a page's freed places wait in a queue and are taken
// again only while more than kReuseAfter of them wait (or when no unit is
// left), so a handle comes back only after a thousand rounds through that
// queue. An object a load makes again at an old one's place takes the next
// generation (TakenObjects::Remake): a handle of it comes back only after a
// thousand loads. An undo step may bring a deleted object back under its
// old handle while its place is still free. A page's units outlive it while
// objects made there live on (an object taken into another page keeps its
// place); the last of them gone, a unit waits for another page, its memory
// kept for it.
constexpr size_t kReuseAfter = 1024;
constexpr size_t kUnitBytes = kUnitPlaces * kObjectBytes;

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

}  // namespace

// A page's storage: its units, the last one being filled, and its freed
// places.
struct Arena {
  std::vector<DWORD> units;
  SlotQueue freed;
  // The arrays of values its loads made, the last load's last: its objects
  // borrow ranges of them (NewValueArray).
  std::vector<std::pair<Slot*, size_t>> values;
  uint64_t shape = 0;  // the counts of the records of the load that kept them
};

namespace {

struct UnitInfo {
  Arena* owner = nullptr;  // null: the page that owned it is gone
  uint32_t held = 0;  // objects at its places
  uint32_t fill = 0;  // its places up to here were handed out since its owner took it
};

// Made on first use and never destroyed (objects may go while the program
// exits).
struct Storage {
  size_t units = 0;  // units made
  SlotQueue spare;  // units no page owns and no object is at, the longest waiting first
  size_t limit = 0;  // the most objects that may live at once; 0 no limit
  Arena loose;  // objects on no page
};
Storage* g_storage = nullptr;
[[gnu::noinline]] Storage* MakeStorage() {
  if (!g_ownsIndex) BuildOwnsIndex();  // while the attribute records live
  return g_storage = new Storage;
}
[[gnu::always_inline]] inline Storage& Store() {
  Storage* s = g_storage;
  if (!s) [[unlikely]]
    s = MakeStorage();
  return *s;
}
// By unit; a unit's entry is read only once it is made.
UnitInfo g_unitInfo[kMaxUnits];
inline UnitInfo& InfoOf(DWORD index) { return g_unitInfo[index >> kUnitBits]; }
// A free place keeps the generation its next object takes in the four bytes
// after its handle's (a live object's is in its handle): the place alone
// says which handle may name it.
inline DWORD FreeGeneration(DWORD index) {
  DWORD g;
  std::memcpy(&g, PlaceAt(index)->bytes + sizeof(PAGEHANDLE), sizeof g);
  return g;
}
inline void EndPlace(DWORD index, DWORD nextGeneration) {
  unsigned char* at = PlaceAt(index)->bytes;
  std::memset(at, 0, sizeof(PAGEHANDLE));
  std::memcpy(at + sizeof(PAGEHANDLE), &nextGeneration, sizeof nextGeneration);
}
inline bool IsFree(DWORD index) {
  PAGEHANDLE there;
  std::memcpy(&there, PlaceAt(index)->bytes, sizeof there);
  return there == 0;
}

size_t g_live = 0;
LONG g_lastStatus = 0;

// A unit for an arena: one waiting, else a new one (-1 when none is left).
long long TakeUnit(Arena& a) {
  Storage& s = Store();
  DWORD u;
  if (s.spare.size()) {
    u = s.spare.front();
    a.units.reserve(a.units.size() + 1);
    s.spare.pop_front();
  } else {
    if (s.units >= kMaxUnits) return -1;
    a.units.reserve(a.units.size() + 1);
    if (!g_placeView.places) {
      // Mapped once for every unit, taken only as objects reach its pages.
      void* at = mmap(nullptr, kMaxPlaces * kObjectBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
      if (at == MAP_FAILED) throw std::bad_alloc();
      g_placeView.places = static_cast<ObjectPlace*>(at);
    }
    u = static_cast<DWORD>(s.units++);
    PAGE_STORAGE_ROOT(g_placeView.places + size_t{u} * kUnitPlaces, kUnitBytes);  // its objects hold heap blocks
    g_placeView.size = (size_t{u} + 1) * kUnitPlaces;
  }
  UnitInfo& info = g_unitInfo[u];
  info.owner = &a;
  info.fill = 0;
  a.units.push_back(u);
  return u;
}

// A unit no page owns and no object is at waits for another page (each of
// its places reads as no object), its memory kept: its places' generations
// lie there, and pages are made and destroyed often.
void GiveBackUnit(DWORD u) {
  try {
    Store().spare.push_back(u);
  } catch (const std::bad_alloc&) {
    // The unit stays unused.
  }
}

// A free place of an arena (-1 when there is none).
long long TakePlace(Arena& a) {
  Storage& s = Store();
  if (s.limit && g_live >= s.limit) return -1;
  while (a.freed.size() > kReuseAfter) {
    DWORD i = a.freed.front();
    a.freed.pop_front();
    if (IsFree(i)) return i;  // else brought back by an undo step
  }
  for (;;) {
    if (!a.units.empty()) {
      const DWORD u = a.units.back();
      UnitInfo& info = g_unitInfo[u];
      while (info.fill < kUnitPlaces) {
        const DWORD i = (u << kUnitBits) | info.fill++;
        if (IsFree(i)) return i;  // else an object that came back or kept its place
      }
    }
    if (TakeUnit(a) < 0) break;
  }
  while (a.freed.size()) {
    DWORD i = a.freed.front();
    a.freed.pop_front();
    if (IsFree(i)) return i;
  }
  return -1;
}

Arena& ArenaOf(PAGEHANDLE page) {
  Object* p = Get(page);
  return p && p->state() && p->state()->arena ? *p->state()->arena : Store().loose;
}

// A value array given up waits for the next load when it is the largest
// given up, else goes (it holds no value: its borrowers gave theirs up).
struct {
  Slot* slots = nullptr;
  size_t room = 0;
} g_spareValues;
void GiveBackValues(Slot* slots, size_t room) {
  if (room > g_spareValues.room) std::swap(slots, g_spareValues.slots), std::swap(room, g_spareValues.room);
  std::free(slots);
}

// Gives a page's storage up: its units wait for the objects still there.
void ReleaseArena(Arena* a) {
  if (!a) return;
  for (auto [slots, room] : a->values) GiveBackValues(slots, room);
  for (DWORD u : a->units) {
    UnitInfo& info = g_unitInfo[u];
    info.owner = nullptr;
    if (info.held == 0) GiveBackUnit(u);
  }
  delete a;
}

// Makes an object at a free place under the place's generation.
Object* MakeAt(DWORD index, int kind) {
  ObjectPlace* at = PlaceAt(index);
  const DWORD generation = FreeGeneration(index);
  PAGE_OBJECT_UNPOISON(at, kObjectBytes);
  Object* o = new (at) Object;
  o->set_kind(kind);
  o->set_handle(MakeHandle(index, generation));
  ++InfoOf(index).held;
  ++g_live;
  ++g_linkEpoch;
  return o;
}

}  // namespace

PlaceView g_placeView;

PageState::~PageState() { ReleaseArena(arena); }

const Owns* g_ownsIndex = nullptr;

const Owns* BuildOwnsIndex() {
  auto* index = new Owns[kMaxAttrId]();  // never destroyed
  for (const AttrInfo& a : AllAttrs()) index[a.id] = OwnsOfType(a.type);
  return g_ownsIndex = index;
}

Slot* NewValueArray(PAGEHANDLE page, size_t n) {
  Arena& a = ArenaOf(page);
  if (a.values.size() == a.values.capacity()) {
    try {
      a.values.reserve(a.values.size() + 2);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  n = std::max<size_t>(n, 1);
  Slot* slots;
  // The last array given up, unless it is far larger than this load needs.
  if (g_spareValues.room >= n && g_spareValues.room <= 2 * n + 4096) {
    slots = std::exchange(g_spareValues.slots, nullptr);
    n = std::exchange(g_spareValues.room, 0);
  } else {
    slots = static_cast<Slot*>(std::malloc(n * sizeof(Slot)));
    if (!slots) return nullptr;
  }
  a.values.emplace_back(slots, n);
  return slots;
}

Slot* LastValueArray(PAGEHANDLE page, size_t n, uint64_t shape) {
  Arena& a = ArenaOf(page);
  if (a.values.size() != 1 || a.shape != shape || a.values.back().second < std::max<size_t>(n, 1)) return nullptr;
  return a.values.back().first;
}

void KeepValueArrays(PAGEHANDLE page, size_t used, uint64_t shape) {
  Arena& a = ArenaOf(page);
  a.shape = used == 1 ? shape : 0;
  if (a.values.size() <= used) return;
  const size_t drop = a.values.size() - used;
  for (size_t i = 0; i < drop; ++i) GiveBackValues(a.values[i].first, a.values[i].second);
  a.values.erase(a.values.begin(), a.values.begin() + static_cast<long>(drop));
}

size_t ObjectTableRoom(PAGEHANDLE page, size_t enough) {
  Storage& s = Store();
  Arena& a = ArenaOf(page);
  size_t room = (kMaxUnits - s.units + s.spare.size()) * kUnitPlaces;
  if (!a.units.empty()) room += kUnitPlaces - g_unitInfo[a.units.back()].fill;
  // With no unit left, TakePlace takes every freed place, skipping those an
  // undo step filled again.
  for (size_t k = 0; room < enough && k < a.freed.size(); ++k)
    if (IsFree(a.freed.at(k))) ++room;
  if (s.limit) room = std::min(room, s.limit > g_live ? s.limit - g_live : 0);
  return room;
}

void SetObjectTableLimit(size_t objects) { Store().limit = objects; }

void SetStatus(LONG status) { g_lastStatus = status; }

unsigned long long g_linkEpoch = 0;

namespace {
// NewObject on an arena (a new one for a page).
Object* NewObjectIn(Arena* a, int kind) {
  Arena* made = nullptr;
  Object* o = nullptr;
  try {
    if (kind == PAGE_KIND_PAGE) a = made = new Arena;
    long long index = TakePlace(*a);
    if (index < 0) {
      ReleaseArena(made);
      return nullptr;
    }
    o = MakeAt(static_cast<DWORD>(index), kind);
    if (made) {
      o->set_state(std::make_unique<PageState>());
      o->state()->arena = std::exchange(made, nullptr);
      o->set_page(o->handle());
    }
    return o;
  } catch (const std::bad_alloc&) {
    if (o) FreeObject(o);
    ReleaseArena(made);
    return nullptr;
  }
}
}  // namespace

Object* NewObject(PAGEHANDLE page, int kind) {
  return NewObjectIn(kind == PAGE_KIND_PAGE ? nullptr : &ArenaOf(page), kind);
}

Object* NewObjectWithHandle(int kind, PAGEHANDLE h) {
  if ((h & kHandleIndexMask) == 0 || kind == PAGE_KIND_PAGE) return nullptr;
  const DWORD i = HandlePlace(h);
  if (!PlaceAt(i)) return nullptr;
  Storage& s = Store();
  UnitInfo& info = InfoOf(i);
  DWORD generation = h >> kHandleIndexBits;
  // Only while the place is free and was not taken since the object went,
  // in a unit that waits for no other page.
  if ((!info.owner && !info.held) || !IsFree(i) || FreeGeneration(i) != NextGeneration(h)) return nullptr;
  if (s.limit && g_live >= s.limit) return nullptr;
  EndPlace(i, generation);
  return MakeAt(i, kind);
}

void FreeObject(Object* o) {
  const DWORD index = HandlePlace(o->handle());
  const DWORD next = RetireObject(o);
  o->~Object();  // a page's storage is given up with its state
  EndPlace(index, next);
  // Its handle and generation stay readable: no object, and which comes next.
  PAGE_OBJECT_POISON(PlaceAt(index)->bytes + 8, kObjectBytes - 8);
  --g_live;
  UnitInfo& info = InfoOf(index);
  --info.held;
  if (info.owner) {
    try {
      info.owner->freed.push_back(index);
    } catch (const std::bad_alloc&) {
      // The place stays unused.
    }
  } else if (info.held == 0) {
    GiveBackUnit(index >> kUnitBits);
  }
}

namespace {
void SetPageBelow(Object* o, PAGEHANDLE page) {
  const PAGEHANDLE now = o->kind() == PAGE_KIND_PAGE ? o->handle() : page;
  // Values borrowed from the page's arrays, which may go before it.
  if (now != o->page() && o->attrs().borrowed()) o->mutable_attrs().Own();
  o->set_page(now);
  for (PAGEHANDLE c : o->children())
    if (Object* k = Get(c)) SetPageBelow(k, o->page());
}
}  // namespace

void Link(Object* parent, Object* child) {
  ++g_linkEpoch;
  if (Object* old = Get(child->parent())) old->RemoveChild(child->handle());
  child->set_parent(parent ? parent->handle() : 0);
  if (parent) parent->AddChild(*child);
  SetPageBelow(child, parent ? parent->page() : 0);
}

void ReleaseOwnGrid(Object* o) {
  GridReleaseData(o->ownGrid(), nullptr);
  o->set_ownGrid(0);
}

namespace {
// Deletes an object already cut from its parent, and everything below it.
void DeleteCut(Object* o) {
  DeleteChildren(o);
  FreeObject(o);
}
}  // namespace

void DeleteTree(PAGEHANDLE h) {
  Object* o = Get(h);
  if (!o) return;
  if (Object* p = Get(o->parent())) p->RemoveChild(h);
  DeleteCut(o);
}

void DeleteChildren(Object* o) {
  // The chain is taken whole: nothing else edits it while its objects go.
  // The last goes first, each after what is below it, so that freed places
  // come back in the order they were handed out.
  for (PAGEHANDLE h = o->TakeChildren().last(); h;) {
    Object* k = Get(h);
    h = k->prevSibling();
    k->set_parent(0);
    DeleteCut(k);
  }
}

void Object::RemoveChild(PAGEHANDLE h) {
  Object* c = Get(h);
  if (!c || c->parent() != handle_) return;
  Object* prev = Get(c->prevSibling_);
  Object* next = Get(c->nextSibling_);
  // Only a child the chain leads to.
  if (prev ? prev->nextSibling_ != h : firstChild_ != h) return;
  (prev ? prev->nextSibling_ : firstChild_) = c->nextSibling_;
  (next ? next->prevSibling_ : lastChild_) = c->prevSibling_;
  c->set_siblings(0, 0);
}

void Object::SetChildren(const std::vector<PAGEHANDLE>& order) {
  ClearChildren();
  for (PAGEHANDLE h : order)
    if (Object* c = Get(h)) AddChild(*c);
}

namespace {
// The list of the last load, kept for the next.
std::vector<Object*>& SpareList() {
  static auto* spare = new std::vector<Object*>;  // never destroyed
  return *spare;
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
  std::vector<Object*>& list = SpareList();
  list.clear();
  return list;
}

void TakenObjects::KeepLoadOrder(const Object& page) { g_loadOrder = {page.handle(), g_linkEpoch}; }

bool TakenObjects::WouldList(const Object& root) {
  return g_loadOrder.page == root.handle() && g_loadOrder.epoch == g_linkEpoch;
}

TakenObjects::TakenObjects(Object* root) : arena_(&ArenaOf(root->page())) {
  stack_.swap(SpareList());
  listed_ = WouldList(*root);
  g_loadOrder.page = 0;
  left_ = listed_ ? stack_.size() : 0;
  if (!listed_) {
    stack_.clear();
    if (!PushChildren(*root)) DeleteChildren(root);
  }
  root->ClearChildren();
}

TakenObjects::~TakenObjects() {
  const bool remadeAll = RemadeAll();
  while (Object* o = PopNext()) FreeObject(o);
  // What the load may keep (KeepLoadOrder) when it is the list as it is;
  // else the room, unless it grew too big.
  if (remadeAll || (stack_.capacity() <= (size_t{1} << 20) && stack_.capacity() > SpareList().capacity()))
    stack_.swap(SpareList());
}

// Kept apart from Remake, which is called once for each object a load
// makes, so that its common way stays short.
Object* TakenObjects::MakeNew(int kind) {
  strayed_ = true;
  return NewObjectIn(kind == PAGE_KIND_PAGE ? nullptr : arena_, kind);
}

void TakenObjects::DeleteAll() {
  strayed_ = true;
  while (Object* o = PopNext()) FreeObject(o);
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
