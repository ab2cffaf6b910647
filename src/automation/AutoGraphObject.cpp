// The graph objects: the base every page-object class shares (name, colour,
// place and size, parent and owner, any attribute by number), the classes
// of the page-object kinds and the factory that picks one by kind.
#include <algorithm>
#include <cstring>
#include <limits>

#include "automation/AutoGraph.h"
#include "automation/AutoGraphAttributes.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {

// The rectangle of an object: left, top, right, bottom in thousandths of an
// inch with y up; its width and height.
enum class Edge { kTop, kLeft, kWidth, kHeight };

}  // namespace

// --- Base -----------------------------------------------------------------------------

KAutoGraphObject::KAutoGraphObject(PAGEHANDLE handle, automation::Object* parent,
                                   std::vector<KAutoGraphObject*>* list, LONG nameObjectAttr, LONG nameAttr,
                                   LONG colorAttr, LONG indexAttr, LONG indexValue)
    : m_object(0, nullptr, handle, PageGetObjectPage(handle)),
      m_pParent(parent),
      m_pOwnerList(list),
      m_nColorAttr(colorAttr),
      m_nNameObjectAttr(nameObjectAttr),
      m_nNameAttr(nameAttr),
      m_nIndexAttr(indexAttr),
      m_nIndexValue(indexValue) {
  // The parent is kept alive by this reference until OnDisconnect gives it back, which happens at
  // the latest in the destructor.
  if (m_pParent) m_pParent->AddRef();
  // The owner's list holds plain pointers without references, so OnDisconnect must take this
  // object out before it goes.
  if (m_pOwnerList) m_pOwnerList->push_back(this);
  // This installs only the base members; a derived constructor with members of its own calls
  // SetMembers again, which builds the base table afresh and lays them over it.
  SetMembers();
}

// A derived part is already gone when this body runs, so only the base OnDisconnect can be called
// here; collections cached by a derived class are dropped through Disconnect.
KAutoGraphObject::~KAutoGraphObject() {
  // Nothing made by this object is left (each held a reference on it).
  KAutoGraphObject::OnDisconnect();
  m_ownList.clear();
}

void KAutoGraphObject::Disconnect() {
  // Children release their references on this object while they disconnect, so without this extra
  // one the count could reach zero in the middle of OnDisconnect.
  AddRef();
  OnDisconnect();
  Release();
}

// Takes the object out of its tree: first off the owner's list, then its children, then the
// wrappers it made, and the parent last. Each pointer is cleared as it is dealt with, so a second
// run, such as the destructor's after Disconnect, finds nothing left to do.
void KAutoGraphObject::OnDisconnect() {
  if (m_pOwnerList) {
    auto& list = *m_pOwnerList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_pOwnerList = nullptr;
  }
  KAutoGraphObjects* children = m_pChildObjects;
  // Cleared before the call so that a collection reporting back through ForgetCollection, or a
  // nested call, no longer finds it here.
  m_pChildObjects = nullptr;
  if (children) children->Disconnect();
  // Each leaves the list as it disconnects.
  std::vector<KAutoGraphObject*> own = m_ownList;
  // The loop walks the copy because each wrapper erases itself from m_ownList, which would
  // invalidate iterators into that vector.
  for (KAutoGraphObject* o : own) o->Disconnect();
  m_ownList.clear();
  automation::Object* parent = m_pParent;
  // From here on CheckedHandle refuses the object, since a null parent is its sign of being
  // disconnected. Release comes last because it may destroy the parent.
  m_pParent = nullptr;
  if (parent) parent->Release();
}

// Clears the cache without a Release, as the cache holds no reference of its own.
void KAutoGraphObject::ForgetCollection(KAutoGraphObjects* collection) {
  if (m_pChildObjects == collection) m_pChildObjects = nullptr;
}

// Members that touch the page object call this first on every use, because the object can be
// deleted on the page while a macro still holds its wrapper.
PAGEHANDLE KAutoGraphObject::CheckedHandle() const {
  // A page closed or an object deleted on it leaves a handle naming nothing.
  if (!m_pParent || PageGetObjectKind(m_object.GetHandle()) == PAGE_KIND_NONE) Raise(kDeletedItemText);
  return m_object.GetHandle();
}

// For an object that is one of several parts behind the same handle, the part is selected through
// m_nIndexAttr, written, and the earlier selection put back. With 1 selected and m_nIndexValue 3,
// the calls are: select 3, set id, select 1. The status returned is that of the wanted write, not
// of the selection. An m_nIndexAttr of 0 means there is nothing to select.
LONG KAutoGraphObject::SetIndexedAttribute(LONG id, PAGEVALUE value) {
  if (!m_nIndexAttr) return m_object.SetAttribute(id, value);
  PAGEVALUE before = m_object.GetAttribute(m_nIndexAttr, 0);
  m_object.SetAttribute(m_nIndexAttr, m_nIndexValue);
  LONG status = m_object.SetAttribute(id, value);
  m_object.SetAttribute(m_nIndexAttr, before);
  return status;
}

// Reads with the same select and restore as SetIndexedAttribute. inOut can be the address of a
// buffer to be filled, as for Name and the rectangle, so it must stay valid until the call
// returns.
PAGEVALUE KAutoGraphObject::GetIndexedAttribute(LONG id, PAGEVALUE inOut) {
  if (!m_nIndexAttr) return m_object.GetAttribute(id, inOut);
  PAGEVALUE before = m_object.GetAttribute(m_nIndexAttr, 0);
  m_object.SetAttribute(m_nIndexAttr, m_nIndexValue);
  PAGEVALUE value = m_object.GetAttribute(id, inOut);
  m_object.SetAttribute(m_nIndexAttr, before);
  return value;
}

// Climbs from owner to owner through attribute 41. The handle itself is tested first, so a page
// yields itself; 0 comes back when the chain ends or 64 handles have been tried without meeting a
// page.
PAGEHANDLE KAutoGraphObject::FindPage(PAGEHANDLE handle) {
  // A chain longer than any page holds means a broken parent link.
  for (int depth = 0; handle && depth < 64; ++depth) {
    if (PageGetObjectKind(handle) == PAGE_KIND_PAGE) return handle;
    handle = static_cast<PAGEHANDLE>(PageGetObjectAttribute(handle, 41, 0));
  }
  return 0;
}

// The wrapper takes this object as parent and goes on m_ownList, so disconnecting this object
// disconnects it too. A zero handle gives null.
IDispatch* KAutoGraphObject::WrapAttributeObject(LONG id) {
  PAGEHANDLE handle = graph_attributes::HandleAttribute(m_object, id);
  return handle ? KAutoGraphObjects::CreateTypedObject(handle, this, &m_ownList) : nullptr;
}

// The cache is a weak pointer: the first caller receives the reference the new collection was made
// with, and later callers each get one added. The collection must therefore be forgotten when it
// goes, or the next call would add a reference to a dead object.
IDispatch* KAutoGraphObject::CachedCollection(KAutoGraphObjects*& cache,
                                              const std::function<KAutoGraphObjects*()>& make) {
  if (cache) {
    cache->AddRef();
    return cache;
  }
  cache = make();
  return cache;
}

// The cache is captured by address, so it must be a field of this object. The handle is checked
// before the cache is looked at, so a deleted object raises an error even when its collection is
// still cached.
DispatchMember KAutoGraphObject::CollectionMember(const char* name, DISPID id, KAutoGraphObjects** cache,
                                                 std::function<KAutoGraphObjects*(PAGEHANDLE)> make) {
  return {name, id, MemberKind::ReadOnly, {}, 0, [this, cache, make](DispatchCall&, VARIANT* r) {
            const PAGEHANDLE handle = CheckedHandle();
            SetDispatch(r, CachedCollection(*cache, [&] { return make(handle); }));
          }};
}

// Builds the complete dispatch table: the base members, then those in extra, matched by id.
void KAutoGraphObject::SetMembers(std::vector<DispatchMember> extra) {
  auto rect = [this](Edge edge) {
    return [this, edge](DispatchCall& c, VARIANT* r) {
      CheckedHandle();
      RECT box{};
      // The whole rectangle is fetched for a write as well, since one edge can only be changed by
      // storing all four again.
      GetIndexedAttribute(11, reinterpret_cast<PAGEVALUE>(&box));
      if (!c.value) {
        switch (edge) {
          case Edge::kTop: return SetLong(r, box.top);
          case Edge::kLeft: return SetLong(r, box.left);
          case Edge::kWidth: return SetLong(r, box.right - box.left);
          case Edge::kHeight: return SetLong(r, box.top - box.bottom);
        }
        return;
      }
      const LONG v = ValueLong(c);
      // Both sizes are taken before any edge changes, so setting Top or Left moves the object
      // without resizing it. With top 5000 and bottom 4000, Top = 6000 gives bottom 6000 - 1000 =
      // 5000. Width and Height keep the left and top edges instead: with left 1000, Width = 500
      // puts right at 1500.
      const LONG width = box.right - box.left, height = box.top - box.bottom;
      switch (edge) {
        case Edge::kTop:
          box.top = v;
          box.bottom = v - height;
          break;
        case Edge::kLeft:
          box.left = v;
          box.right = v + width;
          break;
        case Edge::kWidth: box.right = box.left + v; break;
        case Edge::kHeight: box.bottom = box.top - v; break;
      }
      SetIndexedAttribute(11, reinterpret_cast<PAGEVALUE>(&box));
    };
  };
  std::vector<DispatchMember> members = {
      {"Name", 1, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CheckedHandle();
         if (c.value) {
           // Only a pointer to the text is passed on, so the string has to outlive the call.
           std::string name = ValueText(c);
           SetIndexedAttribute(m_nNameAttr, reinterpret_cast<PAGEVALUE>(name.c_str()));
           return;
         }
         // Starts out zeroed, so a name attribute whose form is not text reads as an empty string
         // instead of being asked to fill the buffer.
         char buffer[PAGE_TEXT_CHARS] = {};
         if (graph_attributes::FormOf(m_nNameAttr) == graph_attributes::Form::kText)
           GetIndexedAttribute(m_nNameAttr, reinterpret_cast<PAGEVALUE>(buffer));
         buffer[PAGE_TEXT_CHARS - 1] = 0;
         SetText(r, buffer);
       }},
      {"Color", 2, MemberKind::Property, {}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CheckedHandle();
         if (c.value) {
           // Going through DWORD keeps a colour with its top bit set from being sign-extended
           // where PAGEVALUE is wider than a LONG.
           SetIndexedAttribute(m_nColorAttr, static_cast<PAGEVALUE>(static_cast<DWORD>(ValueLong(c))));
           return;
         }
         SetLong(r, static_cast<LONG>(GetIndexedAttribute(m_nColorAttr, 0)));
       }},
      {"Parent", 3, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         // SetDispatch hands this reference to the caller. There is no handle check here, so a
         // disconnected object answers with a null object and no error.
         if (m_pParent) m_pParent->AddRef();
         SetDispatch(r, m_pParent);
       }},
      {"Application", 4, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
      {"Top", 5, MemberKind::Property, {}, 0, rect(Edge::kTop)},
      {"Left", 6, MemberKind::Property, {}, 0, rect(Edge::kLeft)},
      {"Width", 7, MemberKind::Property, {}, 0, rect(Edge::kWidth)},
      {"Height", 8, MemberKind::Property, {}, 0, rect(Edge::kHeight)},
      {"ChildObjects", 9, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         CheckedHandle();
         SetDispatch(r, CachedCollection(m_pChildObjects, [this] { return CreateChildObjects(); }));
       }},
      {"NameObject", 10, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         CheckedHandle();
         // A name-object attribute of 0 means the kind has no such object, and the member then
         // answers with a null object.
         PAGEHANDLE text = m_nNameObjectAttr ? graph_attributes::HandleAttribute(m_object, m_nNameObjectAttr) : 0;
         SetDispatch(r, text ? new KAutoText(text, this, &m_ownList) : nullptr);
       }},
      {"ObjectType", 11, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetLong(r, PageGetObjectKind(CheckedHandle())); }},
      {"OwnerGraphObject", 12, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         CheckedHandle();
         // A page has no owner on the page: Nothing.
         SetDispatch(r, WrapAttributeObject(41));
       }},
      {"SetAttribute", 501, MemberKind::Method, {"Attribute", "Value"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CheckedHandle();
         const LONG id = graph_attributes::AttributeArgument(c, 0);
         // The converted value stays in a local so that whatever Pass refers to lives through the
         // call.
         graph_attributes::Value value = graph_attributes::ReadValue(id, c, 1);
         SetLong(r, SetIndexedAttribute(id, value.Pass()));
       }},
      {"GetAttribute", 502, MemberKind::Method, {"Attribute", "Value"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         CheckedHandle();
         const LONG id = graph_attributes::AttributeArgument(c, 0);
         // The read is passed in as a callback so that it too goes through the index selection.
         SetLong(r, graph_attributes::GetValue(id, c, 1, [this](LONG a, PAGEVALUE v) { return GetIndexedAttribute(a, v); }));
       }},
      {"StockScheme", 503, MemberKind::ReadOnly, {"Index"}, 1,
       [](DispatchCall& c, VARIANT* r) {
         SetLong(r, static_cast<LONG>(PageGetStockScheme(static_cast<DWORD>(c.Long(0)))));
       }},
      {"SetObjectCurrent", 504, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         PAGEHANDLE handle = CheckedHandle();
         // An object with no page above it is left alone, without an error.
         if (PAGEHANDLE page = FindPage(handle)) PageSetPageAttribute(page, 274, static_cast<PAGEVALUE>(handle));
       }},
      {"SelectObject", 505, MemberKind::Method, {}, 0,
       [this](DispatchCall&, VARIANT*) {
         PAGEHANDLE handle = CheckedHandle();
         PAGEHANDLE page = FindPage(handle);
         if (!page) return;
         // The selection is cleared, then this object selected: clearing it
         // again afterwards would leave nothing selected.
         PageSetPageAttribute(page, 407, 0);
         PageSetPageAttribute(page, 282, static_cast<PAGEVALUE>(handle));
       }},
  };
  // A member whose id is already in the table replaces that entry in place, and any other is
  // appended. This lets a kind redefine a base member by reusing its id; ids from 1001 up do not
  // meet the base ones.
  for (DispatchMember& m : extra) {
    auto same = std::find_if(members.begin(), members.end(), [&](const DispatchMember& b) { return b.id == m.id; });
    if (same != members.end())
      *same = std::move(m);
    else
      members.push_back(std::move(m));
  }
  Members(std::move(members));
}

// --- The kinds ------------------------------------------------------------------------

namespace {
using List = std::vector<KAutoGraphObject*>;

// A Forget callback that clears the owner's cache of that collection.
KAutoGraphObjects::ForgetFn Forget(KAutoGraphObject* owner) {
  // The owner is captured as a plain pointer, without a reference.
  return [owner](KAutoGraphObjects* c) { owner->ForgetCollection(c); };
}

// The slot is emptied before Disconnect so that a Forget callback arriving meanwhile finds nothing
// to clear.
void DropCollection(KAutoGraphObjects*& cache) {
  KAutoGraphObjects* c = cache;
  cache = nullptr;
  if (c) c->Disconnect();
}

// The comparison lets one callback be offered to every slot of an owner and clear only the one
// holding that collection.
void ForgetIf(KAutoGraphObjects*& cache, KAutoGraphObjects* c) {
  if (cache == c) cache = nullptr;
}
}  // namespace

KAutoPage::KAutoPage(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 301, graph_attributes::kNameAttr, 4) {
  SetMembers({
      CollectionMember("Graphs", 1001, &m_pGraphs,
                       [this](PAGEHANDLE page) { return new KAutoGraphEnumFuncObjects(this, Forget(this), page, 278, 298); }),
      {"CurrentPageObject", 1501, MemberKind::ReadOnly, {"Type"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         PAGEHANDLE page = CheckedHandle();
         LONG type = 0xFFFF;
         // A missing type and one that cannot be converted both end as 0xFFFF, so they raise the
         // same error; passing 65535 outright is refused too.
         try {
           type = c.Long(0, 0xFFFF);
         } catch (const platform::DispatchError&) {
           type = 0xFFFF;
         }
         if (type == 0xFFFF) Raise("Invalid or missing object type.");
         // The type goes in as the input value of the read. The handle that comes back is accepted
         // only if it still names an object and its page is this one.
         PAGEHANDLE current = static_cast<PAGEHANDLE>(m_object.GetAttribute(274, type));
         if (!current || PageGetObjectKind(current) == PAGE_KIND_NONE || FindPage(current) != page)
           Raise("Invalid or missing object.");
         SetDispatch(r, KAutoGraphObjects::CreateTypedObject(current, this, &m_ownList));
       }},
  });
}

// The collections of the derived class go first, while the parent is still held; the base then
// does the rest.
void KAutoPage::OnDisconnect() {
  DropCollection(m_pGraphs);
  KAutoGraphObject::OnDisconnect();
}

void KAutoPage::ForgetCollection(KAutoGraphObjects* collection) {
  ForgetIf(m_pGraphs, collection);
  KAutoGraphObject::ForgetCollection(collection);
}

KAutoGraph::KAutoGraph(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 594, graph_attributes::kNameAttr, 4) {
  SetMembers({
      {"Axes", 1001, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         CheckedHandle();
         SetDispatch(r, CachedCollection(m_pAxes, [this] { return CreateAxes(); }));
       }},
      {"Plots", 1002, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         CheckedHandle();
         // This is the same cache and maker as ChildObjects, so both members give the same
         // collection object while it lives.
         SetDispatch(r, CachedCollection(m_pChildObjects, [this] { return CreateChildObjects(); }));
       }},
      {"AutoLegend", 1003, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         CheckedHandle();
         IDispatch* legend = WrapAttributeObject(595);
         // The wrapper already carries a reference, so one that is not a group has to be released
         // before the member answers with a null object.
         if (legend && !dynamic_cast<KAutoGroup*>(legend)) {
           legend->Release();
           legend = nullptr;
         }
         SetDispatch(r, legend);
       }},
  });
}

// Uses the unchecked handle; the Axes member calls CheckedHandle before coming here.
KAutoGraphObjects* KAutoGraph::CreateAxes() {
  return new KAutoGraphEnumFuncObjects(this, Forget(this), Handle(), 525, 527);
}

void KAutoGraph::OnDisconnect() {
  DropCollection(m_pAxes);
  KAutoGraphObject::OnDisconnect();
}

void KAutoGraph::ForgetCollection(KAutoGraphObjects* collection) {
  ForgetIf(m_pAxes, collection);
  KAutoGraphObject::ForgetCollection(collection);
}

KAutoPlot::KAutoPlot(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 842, graph_attributes::kNameAttr, 4) {
  // A plot draws with facets the engine answers on the plot's own handle:
  // its line, fill and symbols are objects of those classes over the plot.
  auto facet = [this](int kind) {
    return [this, kind](DispatchCall&, VARIANT* r) {
      PAGEHANDLE plot = CheckedHandle();
      // Every read makes a new wrapper, held on m_ownList and not cached; any kind other than line
      // or solid gives symbols. As the facet carries the plot's handle, its ObjectType is the kind
      // of the plot.
      KAutoGraphObject* o = kind == PAGE_KIND_LINE    ? static_cast<KAutoGraphObject*>(new KAutoLine(plot, this, &m_ownList))
                            : kind == PAGE_KIND_SOLID ? static_cast<KAutoGraphObject*>(new KAutoSolid(plot, this, &m_ownList))
                                                      : new KAutoSymbol(plot, this, &m_ownList);
      SetDispatch(r, o);
    };
  };
  SetMembers({
      CollectionMember("DropLines", 1001, &m_pDropLines,
                       [this](PAGEHANDLE plot) { return new KAutoGraphMethodEnumObjects(this, Forget(this), plot, 814, 841, 3, 1); }),
      CollectionMember("Functions", 1002, &m_pFunctions,
                       [this](PAGEHANDLE plot) { return new KAutoPlotSelectorObjectEnum(this, Forget(this), plot, 786, 787, 10, 1); }),
      {"Line", 1003, MemberKind::ReadOnly, {}, 0, facet(PAGE_KIND_LINE)},
      {"Fill", 1004, MemberKind::ReadOnly, {}, 0, facet(PAGE_KIND_SOLID)},
      {"Symbols", 1005, MemberKind::ReadOnly, {}, 0, facet(PAGE_KIND_SYMBOL)},
  });
}

void KAutoPlot::OnDisconnect() {
  DropCollection(m_pDropLines);
  DropCollection(m_pFunctions);
  KAutoGraphObject::OnDisconnect();
}

void KAutoPlot::ForgetCollection(KAutoGraphObjects* collection) {
  ForgetIf(m_pDropLines, collection);
  ForgetIf(m_pFunctions, collection);
  KAutoGraphObject::ForgetCollection(collection);
}

KAutoAxis::KAutoAxis(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 1147, graph_attributes::kNameAttr, 4) {
  SetMembers({
      CollectionMember("TickLabelAttributes", 1001, &m_pTickLabels,
                       [this](PAGEHANDLE axis) { return new KAutoGraphMethodEnumObjects(this, Forget(this), axis, 1034, 1057, 2, 2); }),
      CollectionMember("LineAttributes", 1002, &m_pLines,
                       [this](PAGEHANDLE axis) { return new KAutoGraphMethodEnumObjects(this, Forget(this), axis, 1034, 1035, 8, 1); }),
      CollectionMember("AxisTitles", 1003, &m_pTitles,
                       [this](PAGEHANDLE axis) { return new KAutoGraphAxisTitlesEnum(this, Forget(this), axis); }),
  });
}

// Each cached collection of a kind needs its line both here and in ForgetCollection: this one
// disconnects it with the axis, the other keeps the weak cache from pointing at a collection that
// has gone.
void KAutoAxis::OnDisconnect() {
  DropCollection(m_pTickLabels);
  DropCollection(m_pLines);
  DropCollection(m_pTitles);
  KAutoGraphObject::OnDisconnect();
}

void KAutoAxis::ForgetCollection(KAutoGraphObjects* collection) {
  ForgetIf(m_pTickLabels, collection);
  ForgetIf(m_pLines, collection);
  ForgetIf(m_pTitles, collection);
  KAutoGraphObject::ForgetCollection(collection);
}

// With a name-object attribute of 0, NameObject answers with a null object, while Name still works
// through the shared name attribute.
KAutoGroup::KAutoGroup(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 0, graph_attributes::kNameAttr, 4) {}

KAutoText::KAutoText(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 0, graph_attributes::kNameAttr, 4) {}
// Colour goes through 1542 here, not the 4 most kinds use. A nonzero indexAttr ties the wrapper to
// one line among several on the handle.
KAutoLine::KAutoLine(PAGEHANDLE handle, automation::Object* parent, List* list, LONG indexAttr, LONG indexValue)
    : KAutoGraphObject(handle, parent, list, 0, graph_attributes::kNameAttr, 1542, indexAttr, indexValue) {}
KAutoSymbol::KAutoSymbol(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 1811, graph_attributes::kNameAttr, 4) {}
KAutoSolid::KAutoSolid(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 0, graph_attributes::kNameAttr, 4) {}
KAutoTuple::KAutoTuple(PAGEHANDLE handle, automation::Object* parent, List* list)
    : KAutoGraphObject(handle, parent, list, 0, graph_attributes::kNameAttr, 4) {}
// Functions have a name attribute of their own, 2578, and share the line's colour attribute and
// its index pair.
KAutoFunction::KAutoFunction(PAGEHANDLE handle, automation::Object* parent, List* list, LONG indexAttr,
                             LONG indexValue)
    : KAutoGraphObject(handle, parent, list, 2580, 2578, 1542, indexAttr, indexValue) {}
