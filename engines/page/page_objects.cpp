// The object table: handles, kinds, parents, attribute storage.
#include <algorithm>
#include <new>

#include "engines/grid/grid.h"
#include "engines/page/page_internal.h"

namespace pageengine {
namespace {

// Handle h names slot h - 1. Slots are not reused within a run, so a deleted
// object's handle stays dead; an undo step may bring its object back. The
// table grows in chunks so that it never moves.
constexpr size_t kChunk = 4096;
struct HandleTable {
  std::vector<std::unique_ptr<std::unique_ptr<Object>[]>> chunks;
  size_t size = 0;
  std::unique_ptr<Object>& operator[](size_t i) { return chunks[i / kChunk][i % kChunk]; }
  void push_back(std::unique_ptr<Object> o) {
    if (size % kChunk == 0) chunks.push_back(std::make_unique<std::unique_ptr<Object>[]>(kChunk));
    (*this)[size++] = std::move(o);
  }
  std::unique_ptr<Object>& back() { return (*this)[size - 1]; }
};
HandleTable& Table() {
  static HandleTable table;
  return table;
}
size_t g_live = 0;
LONG g_lastStatus = 0;

}  // namespace

void SetStatus(LONG status) { g_lastStatus = status; }

namespace {
// Never destroyed: objects may go back to it while the program exits.
std::vector<void*>& FreeObjects() {
  static auto* pool = new std::vector<void*>;
  return *pool;
}
}  // namespace

void* Object::operator new(size_t size) {
  auto& pool = FreeObjects();
  if (size == sizeof(Object) && !pool.empty()) {
    void* p = pool.back();
    pool.pop_back();
    return p;
  }
  return ::operator new(size);
}

void Object::operator delete(void* p) noexcept {
  auto& pool = FreeObjects();
  if (pool.size() < 65536) {
    try {
      pool.push_back(p);
      return;
    } catch (...) {
    }
  }
  ::operator delete(p);
}

Object* Get(PAGEHANDLE h) {
  auto& t = Table();
  if (h == 0 || h > t.size) return nullptr;
  return t[h - 1].get();
}

Object* NewObject(int kind) {
  auto& t = Table();
  if (t.size >= 0xFFFFFFF0u) return nullptr;
  try {
    auto o = std::make_unique<Object>();
    o->kind = kind;
    o->handle = static_cast<PAGEHANDLE>(t.size + 1);
    if (kind == PAGE_KIND_PAGE) {
      o->state = std::make_unique<PageState>();
      o->page = o->handle;
    }
    t.push_back(std::move(o));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++g_live;
  return t.back().get();
}

Object* NewObjectWithHandle(int kind, PAGEHANDLE h) {
  auto& t = Table();
  if (h == 0 || h > t.size || t[h - 1]) return nullptr;
  auto o = std::make_unique<Object>();
  o->kind = kind;
  o->handle = h;
  if (kind == PAGE_KIND_PAGE) {
    o->state = std::make_unique<PageState>();
    o->page = h;
  }
  t[h - 1] = std::move(o);
  ++g_live;
  return t[h - 1].get();
}

namespace {
void SetPageBelow(Object* o, PAGEHANDLE page) {
  o->page = o->kind == PAGE_KIND_PAGE ? o->handle : page;
  for (PAGEHANDLE c : o->children)
    if (Object* k = Get(c)) SetPageBelow(k, o->page);
}
}  // namespace

void Link(Object* parent, Object* child) {
  if (Object* old = Get(child->parent)) {
    auto& v = old->children;
    v.erase(std::remove(v.begin(), v.end(), child->handle), v.end());
  }
  child->parent = parent ? parent->handle : 0;
  if (parent) parent->children.push_back(child->handle);
  SetPageBelow(child, parent ? parent->page : 0);
}

void DeleteTree(PAGEHANDLE h) {
  Object* o = Get(h);
  if (!o) return;
  if (Object* p = Get(o->parent)) {
    auto& v = p->children;
    v.erase(std::remove(v.begin(), v.end(), h), v.end());
  }
  // Children first, from a copy: deleting edits the list.
  std::vector<PAGEHANDLE> kids = o->children;
  for (PAGEHANDLE c : kids) {
    if (Object* k = Get(c)) k->parent = 0;
    DeleteTree(c);
  }
  if (o->ownGrid) GridReleaseData(o->ownGrid, nullptr);
  Table()[h - 1].reset();
  --g_live;
}

PageState* StateOf(PAGEHANDLE page) {
  Object* o = Get(page);
  return o && o->state ? o->state.get() : nullptr;
}

const Value* FindValue(const Object& o, DWORD key) {
  auto it = std::lower_bound(o.attrs.begin(), o.attrs.end(), key,
                             [](const Slot& s, DWORD k) { return s.key < k; });
  return it != o.attrs.end() && it->key == key ? &it->v : nullptr;
}

Value DefaultValue(const AttrInfo& a) {
  Value v;
  if (a.type == PAGE_TYPE_DOUBLE)
    v.d = a.def;
  else if (a.type != PAGE_TYPE_TEXT && a.type != PAGE_TYPE_RECT && a.type != PAGE_TYPE_PAIR)
    v.i = static_cast<LONG>(static_cast<long long>(a.def));
  return v;
}

Value& ValueRef(Object& o, DWORD key) {
  auto it = std::lower_bound(o.attrs.begin(), o.attrs.end(), key,
                             [](const Slot& s, DWORD k) { return s.key < k; });
  if (it != o.attrs.end() && it->key == key) return it->v;
  const AttrInfo* a = FindAttr(static_cast<LONG>(key & 0xFFFF));
  it = o.attrs.insert(it, Slot{key, a ? DefaultValue(*a) : Value{}});
  return it->v;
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
    for (auto it = o->children.rbegin(); it != o->children.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

}  // namespace pageengine

using namespace pageengine;

LONG PageGetLastStatus() { return pageengine::g_lastStatus; }
size_t PageObjectCount() { return pageengine::g_live; }

int PageGetObjectKind(PAGEHANDLE object) {
  Object* o = Get(object);
  return o ? o->kind : PAGE_KIND_NONE;
}

PAGEHANDLE PageGetObjectPage(PAGEHANDLE object) {
  Object* o = Get(object);
  return o ? o->page : 0;
}
