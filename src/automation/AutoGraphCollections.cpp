// The collections of graph objects: the base with Item, Add, Remove, Count
// and the enumerator, the engine walk, numbered facets and axis titles, and
// the creators behind Add.
#include <algorithm>
#include <cstring>

#include "automation/AutoGraph.h"
#include "automation/AutoGraphAttributes.h"

using namespace automation;
using platform::DispatchCall;
using platform::DispatchMember;
using platform::MemberKind;

namespace {
using List = std::vector<KAutoGraphObject*>;

// The name of an object (its name attribute into a buffer of the engine's
// text size, always terminated).
std::string ObjectName(PAGEHANDLE handle) {
  // Zero-filled, so a read that writes nothing yields an empty name.
  char buffer[PAGE_TEXT_CHARS] = {};
  PageGetTextAttribute(handle, graph_attributes::kNameAttr, buffer, sizeof buffer);
  buffer[PAGE_TEXT_CHARS - 1] = 0;
  return buffer;
}
}  // namespace

// --- Base collection --------------------------------------------------------------------

KAutoGraphObjects::KAutoGraphObjects(automation::Object* parent, ForgetFn forget, KAutoGraphObjectCreator* creator)
    : m_pParent(parent), m_forget(std::move(forget)), m_pCreator(creator) {
  // This reference is given back in DisconnectObjects. A null m_pParent is from then on the mark
  // of a disconnected collection.
  if (m_pParent) m_pParent->AddRef();
  // The handlers test m_pParent before going to the engine. After a disconnect Count gives 0, and
  // Item with an index, Add and the enumerator find no object, so scripts may keep the collection
  // longer than its parent.
  Members({
      {"Count", 2, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) { SetLong(r, m_pParent ? CountObjects() : 0); }},
      {"Parent", 3, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         if (m_pParent) m_pParent->AddRef();
         SetDispatch(r, m_pParent);
       }},
      {"Application", 4, MemberKind::ReadOnly, {}, 0, [](DispatchCall&, VARIANT* r) { SetDispatch(r, ApplicationRef()); }},
      {"_NewEnum", DISPID_NEWENUM, MemberKind::ReadOnly, {}, 0,
       [this](DispatchCall&, VARIANT* r) {
         // The enumerator counts positions from 0 and FirstIndex() shifts them: with a first index
         // of 1, position 0 asks for object 1. A position without an object returns false.
         IEnumVARIANT* e = NewIndexEnumerator(
             this, nullptr,
             [this](LONG position, VARIANT* v) {
               // Numbered facets are walked from their first index.
               KAutoGraphObject* o = m_pParent ? ObjectAt(FirstIndex() + position) : nullptr;
               if (!o) return false;
               v->vt = VT_DISPATCH;
               v->pdispVal = o;
               return true;
             },
             [this] { return m_pParent ? CountObjects() : 0; }, true);
         r->vt = VT_UNKNOWN;
         r->punkVal = e;
       }},
      {"Item", 5, MemberKind::Method, {"Index"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         // Without an index, Item answers with the collection itself, under a reference of its own
         // for the caller.
         if (c.Missing(0)) {
           AddRef();
           return SetDispatch(r, this);
         }
         VARIANT index{};
         if (ItemIndexIsEmpty(this, c.args[0], index, r)) return;
         KAutoGraphObject* o = nullptr;
         try {
           o = Lookup(index);
         } catch (...) {
           // The index may own a string, and Lookup raises for variant types it does not take, so
           // it is cleared on this path as well as on the normal one.
           VariantClear(&index);
           throw;
         }
         VariantClear(&index);
         SetDispatch(r, o);
       }},
      {"Add", 6, MemberKind::Method, {"Type", "Arg1", "Arg2", "Arg3"}, 0,
       [this](DispatchCall& c, VARIANT* r) {
         // Collections built without a creator give a null object here and raise nothing.
         KAutoGraphObject* o = m_pParent && m_pCreator ? m_pCreator->Create(this, &m_objects, c) : nullptr;
         SetDispatch(r, o);
       }},
      {"Remove", 7, MemberKind::Method, {"Index"}, 0,
       [this](DispatchCall& c, VARIANT*) {
         VARIANT index = CopyArgument(c.args.size() ? c.args[0] : nullptr, "Error dereferencing variants");
         KAutoGraphObject* o = nullptr;
         try {
           if (index.vt == VT_EMPTY) Raise("Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed");
           o = Lookup(index);
         } catch (...) {
           VariantClear(&index);
           throw;
         }
         VariantClear(&index);
         // Lookup makes a wrapper just to identify the engine object. DeleteObject acts through
         // it, then the reference is dropped. An index that matches nothing removes nothing and
         // raises nothing.
         if (o) {
           DeleteObject(o);
           o->Release();
         }
       }},
  });
}

// The collection owns the creator passed to its constructor.
KAutoGraphObjects::~KAutoGraphObjects() {
  // No object made here is left (each held a reference on this).
  DisconnectObjects();
  delete m_pCreator;
  m_objects.clear();
}

// Disconnecting releases the parent and the wrappers, any of which may hold the last reference on
// this. The extra reference keeps the object alive until the walk is over.
void KAutoGraphObjects::Disconnect() {
  AddRef();
  DisconnectObjects();
  Release();
}

// The order matters. m_pParent is nulled first, so a nested call finds the work done; m_forget
// runs while the parent is still referenced, since it calls into the parent; only then is the
// parent released.
void KAutoGraphObjects::DisconnectObjects() {
  automation::Object* parent = m_pParent;
  m_pParent = nullptr;
  if (parent) {
    if (m_forget) m_forget(this);
    parent->Release();
  }
  // The wrappers were given a pointer to m_objects, so the loop runs over a copy that their
  // disconnecting cannot change.
  List objects = m_objects;
  for (KAutoGraphObject* o : objects) o->Disconnect();
  m_objects.clear();
}

// The variant type alone decides the kind of lookup: the string "1" searches for an object named
// 1, not for index 1, and a double raises. A disconnected collection gives null before the type is
// looked at.
KAutoGraphObject* KAutoGraphObjects::Lookup(const VARIANT& index) {
  if (!m_pParent) return nullptr;
  switch (index.vt) {
    case VT_I2: return ObjectAt(index.iVal);
    case VT_I4: return ObjectAt(index.lVal);
    case VT_BSTR: return FindObject(BstrToUtf8(index.bstrVal));
    default: Raise("Only VT_EMPTY, VT_BSTR, VT_I2 and VT_I4 variants allowed");
  }
}

// The index attribute and value are ignored here; KAutoPlotSelectorObjectEnum overrides this to
// keep them in the wrapper.
KAutoGraphObject* KAutoGraphObjects::WrapObject(PAGEHANDLE handle, LONG, LONG) {
  return CreateTypedObject(handle, this, &m_objects);
}

// The engine's kind of the handle picks the wrapper class, and kinds without a class of their own
// get the general one. Null and dead handles give null. The new wrapper goes to the caller with
// its reference, so callers pass it on or release it without another AddRef.
KAutoGraphObject* KAutoGraphObjects::CreateTypedObject(PAGEHANDLE handle, automation::Object* parent, List* list) {
  if (!handle) return nullptr;
  switch (PageGetObjectKind(handle)) {
    case PAGE_KIND_NONE: return nullptr;
    case PAGE_KIND_PAGE: return new KAutoPage(handle, parent, list);
    case PAGE_KIND_GRAPH: return new KAutoGraph(handle, parent, list);
    case PAGE_KIND_PLOT: return new KAutoPlot(handle, parent, list);
    case PAGE_KIND_AXIS: return new KAutoAxis(handle, parent, list);
    case PAGE_KIND_TEXT: return new KAutoText(handle, parent, list);
    case PAGE_KIND_LINE: return new KAutoLine(handle, parent, list);
    case PAGE_KIND_SYMBOL: return new KAutoSymbol(handle, parent, list);
    case PAGE_KIND_SOLID: return new KAutoSolid(handle, parent, list);
    case PAGE_KIND_TUPLE: return new KAutoTuple(handle, parent, list);
    case PAGE_KIND_FUNCTION: return new KAutoFunction(handle, parent, list);
    case PAGE_KIND_GROUP: return new KAutoGroup(handle, parent, list);
    default: return new KAutoGraphObject(handle, parent, list, 0, graph_attributes::kNameAttr, 4);
  }
}

// --- Engine walk ------------------------------------------------------------------------

KAutoGraphEnumFuncObjects::KAutoGraphEnumFuncObjects(automation::Object* parent, ForgetFn forget, PAGEHANDLE owner,
                                                     LONG walkAttr, LONG removalAttr, KAutoGraphObjectCreator* creator)
    : KAutoGraphObjects(parent, std::move(forget), creator),
      m_nWalkAttr(walkAttr),
      m_nRemovalAttr(removalAttr),
      m_owner(0, nullptr, owner, PageGetObjectPage(owner)) {}

// clientData is the collection's own pointer, which Children() puts into attribute 29 just before
// the walk.
LONG KAutoGraphEnumFuncObjects::WalkCallback(PAGEHANDLE child, LONG, PAGEVALUE clientData) {
  reinterpret_cast<KAutoGraphEnumFuncObjects*>(clientData)->m_walked.push_back(child);
  return 0;
}

// Collects into m_walked in one of three ways, by callback, document page or plot tuples, then
// filters the result by owner. Nothing is cached, so positions follow the engine's present state:
// after object 0 is removed, the former object 1 answers to 0, and a loop that removes by rising
// index skips objects.
std::vector<PAGEHANDLE> KAutoGraphEnumFuncObjects::Children() {
  m_walked.clear();
  const PAGEHANDLE owner = m_owner.GetHandle();
  // The owner can be deleted while a script still holds the collection; it then reads as empty.
  if (!owner || PageGetObjectKind(owner) == PAGE_KIND_NONE) return {};
  if (PageGetAttributeType(m_nWalkAttr) == PAGE_TYPE_POINTER) {
    // Attribute 29 is borrowed for the length of the walk. It must hold this pointer before the
    // walk attribute is set, because that call runs the callback, and its former value is put back
    // afterwards.
    const PAGEVALUE held = m_owner.GetAttribute(29, 0);
    m_owner.SetAttribute(29, reinterpret_cast<PAGEVALUE>(this));
    m_owner.SetAttribute(m_nWalkAttr, reinterpret_cast<PAGEVALUE>(&WalkCallback));
    m_owner.SetAttribute(29, held);
  } else if (PageGetObjectKind(owner) == PAGE_KIND_DOCUMENT) {
    // A document shows one page.
    if (PAGEHANDLE page = PageGetDocumentPage(owner)) m_walked.push_back(page);
  } else if (PageGetObjectKind(owner) == PAGE_KIND_PLOT) {
    // A plot's data-column sets, one by one as its current tuple.
    const LONG count = static_cast<LONG>(m_owner.GetAttribute(844, 0));
    // Setting 843 below changes the plot's current tuple, so the one selected now is remembered to
    // be selected again.
    const PAGEVALUE current = m_owner.GetAttribute(833, 0);
    for (LONG i = 0; i < count; ++i) {
      m_owner.SetAttribute(843, i);
      if (PAGEHANDLE tuple = static_cast<PAGEHANDLE>(m_owner.GetAttribute(833, 0))) m_walked.push_back(tuple);
    }
    // Finds the remembered tuple's position and selects it. With tuples A, B, C and B current, the
    // loop above ends on C and this one sets 843 back to 1.
    for (LONG i = 0; i < count; ++i)
      if (static_cast<PAGEVALUE>(m_walked.size() > static_cast<size_t>(i) ? m_walked[i] : 0) == current) {
        m_owner.SetAttribute(843, i);
        break;
      }
  }
  // Only the owner's own children (a page's walk reaches every object on it).
  std::vector<PAGEHANDLE> out;
  // Attribute 41 is compared with the owner's handle; the page of a document is accepted without
  // that test.
  for (PAGEHANDLE h : m_walked)
    if (PageGetObjectKind(owner) == PAGE_KIND_DOCUMENT || static_cast<PAGEHANDLE>(PageGetObjectAttribute(h, 41, 0)) == owner)
      out.push_back(h);
  m_walked.clear();
  return out;
}

// Each count is a full walk, and so is each Item call, so a script loop over Count and Item grows
// with the square of the number of objects.
LONG KAutoGraphEnumFuncObjects::CountObjects() { return static_cast<LONG>(Children().size()); }

KAutoGraphObject* KAutoGraphEnumFuncObjects::ObjectAt(LONG index) {
  if (index < 0) return nullptr;
  // One snapshot serves both the range test and the access, so the two cannot disagree.
  std::vector<PAGEHANDLE> children = Children();
  if (static_cast<size_t>(index) >= children.size()) return nullptr;
  return WrapObject(children[static_cast<size_t>(index)], 0, 0);
}

// The comparison is exact and case-sensitive. Of several objects with the same name, the first in
// walk order is returned.
KAutoGraphObject* KAutoGraphEnumFuncObjects::FindObject(const std::string& name) {
  for (PAGEHANDLE h : Children())
    if (ObjectName(h) == name) return WrapObject(h, 0, 0);
  return nullptr;
}

// A removal attribute of 0 switches removal off, as for groups. 515 and 527 choose the graph's own
// way of deleting; other values, such as the page's 268 or the plot's 775, only permit removal and
// end in PageDeleteObject.
void KAutoGraphEnumFuncObjects::DeleteObject(KAutoGraphObject* object) {
  const PAGEHANDLE owner = m_owner.GetHandle();
  const PAGEHANDLE handle = object->Handle();
  if (!m_nRemovalAttr || !owner || !handle) return;
  // Only a child of this owner goes.
  if (static_cast<PAGEHANDLE>(PageGetObjectAttribute(handle, 41, 0)) != owner) return;
  switch (m_nRemovalAttr) {
    case 515:  // the graph's plot: made current, then deleted
      m_owner.SetAttribute(587, static_cast<PAGEVALUE>(handle));
      m_owner.SetAttribute(515, 0);
      break;
    case 527:  // the graph's axis
      m_owner.SetAttribute(588, static_cast<PAGEVALUE>(handle));
      m_owner.SetAttribute(527, 0);
      break;
    default:
      if (PageGetObjectKind(handle) == PAGE_KIND_TUPLE && PageGetObjectKind(owner) == PAGE_KIND_PLOT &&
          m_owner.GetAttribute(844, 0) <= 1)
        return;  // a plot keeps its last data-column set
      PageDeleteObject(handle);
      break;
  }
  // Attribute 158 is set on the page after the deletion, as the creators for page objects and
  // plots do after an insertion. The early returns above changed nothing and skip it.
  if (PAGEHANDLE page = KAutoGraphObject::FindPage(owner)) PageSetObjectAttribute(page, 158, 0);
}

// --- Numbered facets --------------------------------------------------------------------

KAutoGraphMethodEnumObjects::KAutoGraphMethodEnumObjects(automation::Object* parent, ForgetFn forget, PAGEHANDLE owner,
                                                         LONG indexAttr, LONG valueAttr, LONG count, LONG first)
    : KAutoGraphObjects(parent, std::move(forget)),
      m_nIndexAttr(indexAttr),
      m_nValueAttr(valueAttr),
      m_nCount(count),
      m_nFirst(first),
      m_owner(0, nullptr, owner, PageGetObjectPage(owner)) {}

// Reads a facet by moving the owner's index attribute, taking the handle and moving the index
// back, so that looking up or enumerating facets does not alter the owner's selection.
PAGEHANDLE KAutoGraphMethodEnumObjects::HandleAt(LONG index) {
  // The index must be a plain number the engine keeps and the value a
  // handle: anything else is not a facet of the owner.
  if (PageGetAttributeType(m_nIndexAttr) != PAGE_TYPE_INT || PageGetAttributeType(m_nValueAttr) != PAGE_TYPE_HANDLE)
    return 0;
  const PAGEVALUE held = m_owner.GetAttribute(m_nIndexAttr, 0);
  m_owner.SetAttribute(m_nIndexAttr, index);
  PAGEHANDLE handle = static_cast<PAGEHANDLE>(m_owner.GetAttribute(m_nValueAttr, 0));
  m_owner.SetAttribute(m_nIndexAttr, held);
  return handle && PageGetObjectKind(handle) != PAGE_KIND_NONE ? handle : 0;
}

KAutoGraphObject* KAutoGraphMethodEnumObjects::ObjectAt(LONG index) {
  // Both ends are inclusive: with first 1 and count 3, indexes 1 to 3 pass while 0 and 4 give
  // null.
  if (index < m_nFirst || index > m_nFirst + m_nCount - 1) return nullptr;
  PAGEHANDLE handle = HandleAt(index);
  return handle ? WrapObject(handle, m_nIndexAttr, index) : nullptr;
}

KAutoGraphObject* KAutoGraphMethodEnumObjects::FindObject(const std::string& name) {
  // Numbers without a usable handle are skipped, and the index that matched goes to WrapObject
  // along with the handle.
  for (LONG i = m_nFirst; i < m_nFirst + m_nCount; ++i) {
    PAGEHANDLE handle = HandleAt(i);
    if (handle && ObjectName(handle) == name) return WrapObject(handle, m_nIndexAttr, i);
  }
  return nullptr;
}

// The facet's handle serves only to choose the class. The wrapper is built on the plot's handle
// plus the index attribute and value that select the facet. A facet that is neither a line nor a
// function gives null.
KAutoGraphObject* KAutoPlotSelectorObjectEnum::WrapObject(PAGEHANDLE handle, LONG indexAttr, LONG indexValue) {
  const PAGEHANDLE plot = m_owner.GetHandle();
  switch (PageGetObjectKind(handle)) {
    case PAGE_KIND_LINE: return new KAutoLine(plot, this, &m_objects, indexAttr, indexValue);
    case PAGE_KIND_FUNCTION: return new KAutoFunction(plot, this, &m_objects, indexAttr, indexValue);
    default: return nullptr;
  }
}

// --- Axis titles ------------------------------------------------------------------------

namespace {
// The position in this array is the index scripts use: Item(0) reads 1107 and Item(3) reads 1137.
// Reordering it renumbers the titles, and its length is tied to the range test in ObjectAt.
constexpr LONG kAxisTitleAttrs[4] = {1107, 1124, 1136, 1137};
}

// No creator is passed to the base, so Add on axis titles gives a null object.
KAutoGraphAxisTitlesEnum::KAutoGraphAxisTitlesEnum(automation::Object* parent, ForgetFn forget, PAGEHANDLE axis)
    : KAutoGraphObjects(parent, std::move(forget)), m_owner(0, nullptr, axis, PageGetObjectPage(axis)) {}

// A title the axis lacks gives null at its own index and does not shift the others.
KAutoGraphObject* KAutoGraphAxisTitlesEnum::ObjectAt(LONG index) {
  if (index < 0 || index > 3) return nullptr;
  PAGEHANDLE handle = graph_attributes::HandleAttribute(m_owner, kAxisTitleAttrs[index]);
  return handle ? WrapObject(handle, 0, 0) : nullptr;
}

KAutoGraphObject* KAutoGraphAxisTitlesEnum::FindObject(const std::string& name) {
  for (LONG attr : kAxisTitleAttrs) {
    PAGEHANDLE handle = graph_attributes::HandleAttribute(m_owner, attr);
    if (handle && ObjectName(handle) == name) return WrapObject(handle, 0, 0);
  }
  return nullptr;
}

// --- Creators ---------------------------------------------------------------------------

namespace {

// A long argument; a reader failure gives nothing (ok false).
LONG LongOr(const DispatchCall& c, size_t i, LONG def) { return c.Long(i, def); }

// The pairs of an optional pair-array argument (empty when missing).
std::vector<std::pair<LONG, LONG>> OptionalPairs(const DispatchCall& c, size_t i) {
  // Tested first because the line below dereferences the argument pointer.
  if (c.Missing(i)) return {};
  return KPairArray(*c.args[i]).GetPairs();
}

// Gives a new page object to the page (267) and wraps it; a refused
// insertion deletes it again.
KAutoGraphObject* InsertAndWrap(KGraphPage& page, KGraphObject& object, KAutoGraphObjects* collection, List* list) {
  if (!object.IsValid()) return nullptr;
  // Until the page accepts the object, the local wrapper owns it and deletes it on the way out.
  // Ownership is dropped only after PAGE_OK; otherwise the wrapper's destructor would delete an
  // object the page now holds.
  if (page.SetAttribute(267, static_cast<PAGEVALUE>(object.GetHandle())) != PAGE_OK) return nullptr;
  object.SetOwnsHandle(FALSE);
  page.SetAttribute(158, 0);
  return KAutoGraphObjects::CreateTypedObject(object.GetHandle(), collection, list);
}

// Builds the objects a page can take, chosen by the Type argument. Each case makes a local engine
// object, sets it up and leaves the insertion to InsertAndWrap. Types other than graph, text, line
// and solid give null.
class KAutoPageGraphObjectCreator : public KAutoGraphObjectCreator {
 public:
  explicit KAutoPageGraphObjectCreator(PAGEHANDLE page) { m_page.FromHandle(page); }
  KAutoGraphObject* Create(KAutoGraphObjects* collection, List* list, const DispatchCall& c) override {
    // The page is tested at each call, since it may have been deleted after the collection was
    // made.
    if (PageGetObjectKind(m_page.GetHandle()) != PAGE_KIND_PAGE) return nullptr;
    switch (LongOr(c, 0, 0)) {
      case PAGE_KIND_GRAPH: {
        const LONG a = LongOr(c, 1, 1), b = LongOr(c, 2, 1), style = LongOr(c, 3, 1);
        KGraphGraph graph(m_page, a, b, style);
        // Only a graph that cannot be made raises; text, line and solid give null in the same
        // situation.
        if (!graph.IsValid()) Raise("Error creating graph. Invalid parameters or out of memory.");
        return InsertAndWrap(m_page, graph, collection, list);
      }
      case PAGE_KIND_TEXT: {
        if (c.Missing(1)) return nullptr;
        const std::string text = c.Text(1);
        std::vector<std::pair<LONG, LONG>> at = OptionalPairs(c, 2);
        LONG position[2] = {0, 0};
        // Only the first pair counts; without one the text is placed at (0,0).
        if (!at.empty()) position[0] = at[0].first, position[1] = at[0].second;
        KGraphText object(m_page);
        if (!object.IsValid()) return nullptr;
        object.SetText(text.c_str());
        object.SetAttribute(1299, reinterpret_cast<PAGEVALUE>(position));
        return InsertAndWrap(m_page, object, collection, list);
      }
      case PAGE_KIND_LINE: {
        std::vector<std::pair<LONG, LONG>> points = OptionalPairs(c, 1);
        LONG from[2] = {-1000, -1000}, to[2] = {1000, 1000};
        // A single pair is not enough and is ignored: the line then runs from (-1000,-1000) to
        // (1000,1000).
        if (points.size() >= 2) {
          from[0] = points[0].first, from[1] = points[0].second;
          to[0] = points[1].first, to[1] = points[1].second;
        }
        KGraphLine object(m_page);
        if (!object.IsValid()) return nullptr;
        object.SetAttribute(1547, reinterpret_cast<PAGEVALUE>(from));
        object.SetAttribute(1548, reinterpret_cast<PAGEVALUE>(to));
        return InsertAndWrap(m_page, object, collection, list);
      }
      case PAGE_KIND_SOLID: {
        std::vector<std::pair<LONG, LONG>> corners = OptionalPairs(c, 1);
        RECT box{-1000, 1000, 1000, -1000};
        // The corners are taken as given, without sorting: (10,50),(90,20) becomes left 10, top
        // 50, right 90, bottom 20. Fewer than two pairs keep the default box.
        if (corners.size() >= 2) box = RECT{corners[0].first, corners[0].second, corners[1].first, corners[1].second};
        // Every value but 2 becomes 1, so 0 or 7 is accepted as 1.
        const LONG shape = LongOr(c, 2, 1) == 2 ? 2 : 1;
        KGraphSolid object(m_page);
        if (!object.IsValid()) return nullptr;
        object.SetAttribute(11, reinterpret_cast<PAGEVALUE>(&box));
        object.SetAttribute(3, shape);
        return InsertAndWrap(m_page, object, collection, list);
      }
      default: return nullptr;
    }
  }

 private:
  KGraphPage m_page;
};

class KAutoGraphPlotCreator : public KAutoGraphObjectCreator {
 public:
  KAutoGraphPlotCreator(PAGEHANDLE page, PAGEHANDLE graph) {
    m_page.FromHandle(page);
    m_graph.FromHandle(m_page, graph);
  }
  KAutoGraphObject* Create(KAutoGraphObjects* collection, List* list, const DispatchCall& c) override {
    if (LongOr(c, 0, 0) != PAGE_KIND_PLOT || PageGetObjectKind(m_graph.GetHandle()) != PAGE_KIND_GRAPH) return nullptr;
    const LONG type = LongOr(c, 1, 1), style = LongOr(c, 2, 1);
    // Made on the heap because AddPlot takes the wrapper over. Until that call it belongs to this
    // method, which is why an invalid one is deleted here.
    auto* plot = new KGraphPlot(type, style, m_graph);
    if (!plot->IsValid()) {
      delete plot;
      return nullptr;
    }
    // Read before AddPlot, after which the wrapper no longer exists.
    const PAGEHANDLE handle = plot->GetHandle();
    if (m_graph.AddPlot(plot) != PAGE_OK) return nullptr;  // AddPlot deletes the wrapper (and a refused plot)
    m_page.SetAttribute(158, 0);
    return KAutoGraphObjects::CreateTypedObject(handle, collection, list);
  }

 private:
  KGraphPage m_page;
  KGraphGraph m_graph;
};

// Adds a data-column set to a plot. SetDataColumns does the work, and the tuple is then read back
// as the plot's current one through attribute 833.
class KAutoPlotTupleCreator : public KAutoGraphObjectCreator {
 public:
  explicit KAutoPlotTupleCreator(PAGEHANDLE plot) {
    m_plot.FromHandle(plot, PageGetObjectPage(plot));
    // The wrapper only borrows the plot. If it owned the handle, destroying the collection and
    // with it this creator would delete the plot.
    m_plot.SetOwnsHandle(FALSE);
  }
  KAutoGraphObject* Create(KAutoGraphObjects* collection, List* list, const DispatchCall& c) override {
    if (LongOr(c, 0, 0) != PAGE_KIND_TUPLE || PageGetObjectKind(m_plot.GetHandle()) != PAGE_KIND_PLOT) return nullptr;
    // Omitted columns become PAGE_NONE, the value also passed for the three columns Add has no
    // argument for.
    const LONG x = LongOr(c, 1, PAGE_NONE), y = LongOr(c, 2, PAGE_NONE), z = LongOr(c, 3, PAGE_NONE);
    if (m_plot.SetDataColumns(x, y, z, PAGE_NONE, PAGE_NONE, PAGE_NONE) != PAGE_OK) return nullptr;
    PAGEHANDLE tuple = static_cast<PAGEHANDLE>(m_plot.GetAttribute(833, 0));
    return KAutoGraphObjects::CreateTypedObject(tuple, collection, list);
  }

 private:
  KGraphPlot m_plot;
};

// The bare owner pointer is enough: the collection holds a reference on its parent and calls this
// function before giving that reference back.
KAutoGraphObjects::ForgetFn ForgetIn(KAutoGraphObject* owner) {
  return [owner](KAutoGraphObjects* c) { owner->ForgetCollection(c); };
}

}  // namespace

KAutoGraphObjects* KAutoPage::CreateChildObjects() {
  return new KAutoGraphEnumFuncObjects(this, ForgetIn(this), Handle(), 293, 268,
                                       new KAutoPageGraphObjectCreator(Handle()));
}

// A graph that is on no page gets no creator: its plots can still be listed and removed, but Add
// gives null.
KAutoGraphObjects* KAutoGraph::CreateChildObjects() {
  PAGEHANDLE page = FindPage(Handle());
  return new KAutoGraphEnumFuncObjects(this, ForgetIn(this), Handle(), 524, 515,
                                       page ? new KAutoGraphPlotCreator(page, Handle()) : nullptr);
}

// Whether attribute 840 is walked by callback or the tuples are stepped through one by one is
// decided in Children() by the attribute's type.
KAutoGraphObjects* KAutoPlot::CreateChildObjects() {
  return new KAutoGraphEnumFuncObjects(this, ForgetIn(this), Handle(), 840, 775, new KAutoPlotTupleCreator(Handle()));
}

// With no creator and a removal attribute of 0, a group's objects can be read, but Add gives null
// and Remove leaves them in place.
KAutoGraphObjects* KAutoGroup::CreateChildObjects() {
  return new KAutoGraphEnumFuncObjects(this, ForgetIn(this), Handle(), 3081, 0);
}
