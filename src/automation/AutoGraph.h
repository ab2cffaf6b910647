// The automation objects of graph pages: one object per page-engine object
// (page, graph, plot, axis, text, line, symbol, solid, tuple, function,
// group), the collections of their children, and the GraphItem of a graph
// page entry.
//
// Ownership: every graph object and every collection holds one reference on
// the object that made it (its parent) and registers itself in that
// parent's live list; parents keep their caches and lists without
// references. A disconnection starts at the GraphItem (its page closed or
// the entry gone) and runs down the tree; an object a client still holds
// stays alive, disconnected, and its members raise the deleted-item text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "automation/AutoObjects.h"
#include "engines/page/page.h"
#include "graph/KGraphObject.h"

class KAutoGraphObjects;
class KDataView;
class KPageClientItemView;

class KAutoGraphObject : public automation::Object {
 public:
  // Wraps the handle (never owned: the page keeps its objects). The object
  // takes a reference on `parent` and registers itself in `list`, the
  // parent's live list. With an index attribute every attribute call first
  // selects the facet `indexValue` of the object and puts the old one back.
  KAutoGraphObject(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list,
                   LONG nameObjectAttr, LONG nameAttr, LONG colorAttr, LONG indexAttr = 0, LONG indexValue = 0);

  // Cuts the object loose (OnDisconnect), keeping it alive meanwhile: the
  // objects it lets go of may hold the last references on it.
  void Disconnect();
  virtual void ForgetCollection(KAutoGraphObjects* collection);
  virtual KAutoGraphObjects* CreateChildObjects() { return nullptr; }

  PAGEHANDLE Handle() const { return m_object.GetHandle(); }
  bool IsConnected() const { return m_pParent != nullptr; }
  std::vector<KAutoGraphObject*>& OwnList() { return m_ownList; }

  // Indexed get and set of one attribute (the engine's status or value).
  LONG SetIndexedAttribute(LONG id, PAGEVALUE value);
  PAGEVALUE GetIndexedAttribute(LONG id, PAGEVALUE inOut);

  // The page an object lies on, following its parents; 0 when none.
  static PAGEHANDLE FindPage(PAGEHANDLE handle);

 protected:
  ~KAutoGraphObject() override;
  // Leaves the parent's list, releases the parent, disconnects the child
  // collection and every object of the own list. Classes with more
  // collections disconnect those first.
  virtual void OnDisconnect();
  // The handle of a connected object; raises the deleted-item text otherwise.
  PAGEHANDLE CheckedHandle() const;
  // An object of the class its kind names over the handle an attribute of
  // this object gives, registered in this object's own list; null for none.
  IDispatch* WrapAttributeObject(LONG id);
  // The members every graph object answers, and the class's own after them.
  void SetMembers(std::vector<platform::DispatchMember> extra = {});
  // A member giving a collection of this object's handle, made on first use
  // and cached in *cache.
  platform::DispatchMember CollectionMember(const char* name, DISPID id, KAutoGraphObjects** cache,
                                            std::function<KAutoGraphObjects*(PAGEHANDLE)> make);
  // A cached collection made on first use, given with a new reference.
  IDispatch* CachedCollection(KAutoGraphObjects*& cache, const std::function<KAutoGraphObjects*()>& make);

  KGraphObject m_object;
  automation::Object* m_pParent;                // counted
  std::vector<KAutoGraphObject*>* m_pOwnerList;  // the parent's live list
  LONG m_nColorAttr;
  KAutoGraphObjects* m_pChildObjects = nullptr;  // not counted
  LONG m_nNameObjectAttr;
  LONG m_nNameAttr;
  std::vector<KAutoGraphObject*> m_ownList;
  LONG m_nIndexAttr;
  LONG m_nIndexValue;
};

// What Add of a collection makes: the collection, its live list and the
// four arguments (already copied through their references).
class KAutoGraphObjectCreator {
 public:
  virtual ~KAutoGraphObjectCreator() = default;
  virtual KAutoGraphObject* Create(KAutoGraphObjects* collection, std::vector<KAutoGraphObject*>* list,
                                   const platform::DispatchCall& args) {
    (void)collection, (void)list, (void)args;
    return nullptr;
  }
};

class KAutoGraphObjects : public automation::Object {
 public:
  using ForgetFn = std::function<void(KAutoGraphObjects*)>;
  // Takes a reference on `parent`; `forget` tells the parent its cached
  // pointer goes. The creator (may be null) is owned.
  KAutoGraphObjects(automation::Object* parent, ForgetFn forget, KAutoGraphObjectCreator* creator = nullptr);

  // Forgets the parent (telling it through the forget callback) and
  // disconnects every object it made.
  void Disconnect();
  bool IsConnected() const { return m_pParent != nullptr; }

  // A new object of the class the handle's kind names, registered in `list`
  // with a reference on `parent`; null for a null handle.
  static KAutoGraphObject* CreateTypedObject(PAGEHANDLE handle, automation::Object* parent,
                                             std::vector<KAutoGraphObject*>* list);

  virtual KAutoGraphObject* WrapObject(PAGEHANDLE handle, LONG indexAttr, LONG indexValue);
  virtual LONG CountObjects() { return 0; }
  virtual KAutoGraphObject* FindObject(const std::string& name) {
    (void)name;
    return nullptr;
  }
  virtual KAutoGraphObject* ObjectAt(LONG index) {
    (void)index;
    return nullptr;
  }
  virtual void DeleteObject(KAutoGraphObject* object) { (void)object; }
  // The index of the first object (For Each starts there).
  virtual LONG FirstIndex() const { return 0; }

 protected:
  ~KAutoGraphObjects() override;
  void DisconnectObjects();
  // Item and Remove: the object an index or name stands for.
  KAutoGraphObject* Lookup(const VARIANT& index);

  automation::Object* m_pParent;  // counted
  std::vector<KAutoGraphObject*> m_objects;
  ForgetFn m_forget;
  KAutoGraphObjectCreator* m_pCreator;
};

// Children the engine walks: the owner's walk attribute calls back once per
// child. Remove deletes a child through the removal attribute (0: none).
class KAutoGraphEnumFuncObjects : public KAutoGraphObjects {
 public:
  KAutoGraphEnumFuncObjects(automation::Object* parent, ForgetFn forget, PAGEHANDLE owner, LONG walkAttr,
                            LONG removalAttr, KAutoGraphObjectCreator* creator = nullptr);
  LONG CountObjects() override;
  KAutoGraphObject* FindObject(const std::string& name) override;
  KAutoGraphObject* ObjectAt(LONG index) override;
  void DeleteObject(KAutoGraphObject* object) override;

 private:
  // The owner's children in the engine's order.
  std::vector<PAGEHANDLE> Children();
  static LONG WalkCallback(PAGEHANDLE child, LONG ignored, PAGEVALUE clientData);
  LONG m_nWalkAttr;
  LONG m_nRemovalAttr;
  std::vector<PAGEHANDLE> m_walked;  // filled by the callback
  KGraphObject m_owner;
};

// Numbered facets of the owner: the index attribute chooses one, the value
// attribute gives its handle. Indexes run from first to first + count - 1.
class KAutoGraphMethodEnumObjects : public KAutoGraphObjects {
 public:
  KAutoGraphMethodEnumObjects(automation::Object* parent, ForgetFn forget, PAGEHANDLE owner, LONG indexAttr,
                              LONG valueAttr, LONG count, LONG first);
  LONG CountObjects() override { return m_nCount; }
  KAutoGraphObject* FindObject(const std::string& name) override;
  KAutoGraphObject* ObjectAt(LONG index) override;
  LONG FirstIndex() const override { return m_nFirst; }

 protected:
  // The handle at an index, the owner's index attribute put back; 0 when
  // the engine has no such facet.
  PAGEHANDLE HandleAt(LONG index);
  LONG m_nIndexAttr;
  LONG m_nValueAttr;
  LONG m_nCount;
  LONG m_nFirst;
  KGraphObject m_owner;
};

// A plot's functions: the facet's kind makes a Line or a Function over the
// plot itself, which selects its facet at each call.
class KAutoPlotSelectorObjectEnum : public KAutoGraphMethodEnumObjects {
 public:
  using KAutoGraphMethodEnumObjects::KAutoGraphMethodEnumObjects;
  KAutoGraphObject* WrapObject(PAGEHANDLE handle, LONG indexAttr, LONG indexValue) override;
};

// The four title texts of an axis.
class KAutoGraphAxisTitlesEnum : public KAutoGraphObjects {
 public:
  KAutoGraphAxisTitlesEnum(automation::Object* parent, ForgetFn forget, PAGEHANDLE axis);
  LONG CountObjects() override { return 4; }
  KAutoGraphObject* FindObject(const std::string& name) override;
  KAutoGraphObject* ObjectAt(LONG index) override;

 private:
  KGraphObject m_owner;
};

// --- The classes of the page-object kinds -------------------------------------------

class KAutoPage : public KAutoGraphObject {
 public:
  KAutoPage(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
  void OnDisconnect() override;
  void ForgetCollection(KAutoGraphObjects* collection) override;
  KAutoGraphObjects* CreateChildObjects() override;

 private:
  KAutoGraphObjects* m_pGraphs = nullptr;
};

class KAutoGraph : public KAutoGraphObject {
 public:
  KAutoGraph(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
  void OnDisconnect() override;
  void ForgetCollection(KAutoGraphObjects* collection) override;
  KAutoGraphObjects* CreateChildObjects() override;
  virtual KAutoGraphObjects* CreateAxes();

 private:
  KAutoGraphObjects* m_pAxes = nullptr;
};

class KAutoPlot : public KAutoGraphObject {
 public:
  KAutoPlot(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
  void OnDisconnect() override;
  void ForgetCollection(KAutoGraphObjects* collection) override;
  KAutoGraphObjects* CreateChildObjects() override;

 private:
  KAutoGraphObjects* m_pDropLines = nullptr;
  KAutoGraphObjects* m_pFunctions = nullptr;
};

class KAutoAxis : public KAutoGraphObject {
 public:
  KAutoAxis(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
  void OnDisconnect() override;
  void ForgetCollection(KAutoGraphObjects* collection) override;

 private:
  KAutoGraphObjects* m_pTickLabels = nullptr;
  KAutoGraphObjects* m_pLines = nullptr;
  KAutoGraphObjects* m_pTitles = nullptr;
};

class KAutoGroup : public KAutoGraphObject {
 public:
  KAutoGroup(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
  KAutoGraphObjects* CreateChildObjects() override;
};

// The kinds without members of their own.
class KAutoText : public KAutoGraphObject {
 public:
  KAutoText(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
};
class KAutoLine : public KAutoGraphObject {
 public:
  KAutoLine(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list,
            LONG indexAttr = 0, LONG indexValue = 0);
};
class KAutoSymbol : public KAutoGraphObject {
 public:
  KAutoSymbol(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
};
class KAutoSolid : public KAutoGraphObject {
 public:
  KAutoSolid(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
};
class KAutoTuple : public KAutoGraphObject {
 public:
  KAutoTuple(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list);
};
class KAutoFunction : public KAutoGraphObject {
 public:
  KAutoFunction(PAGEHANDLE handle, automation::Object* parent, std::vector<KAutoGraphObject*>* list,
                LONG indexAttr = 0, LONG indexValue = 0);
};

// --- The graph page item -----------------------------------------------------------

class KAutoGraphItem : public KAutoDataItem {
 public:
  KAutoGraphItem(KAutoNotebookItems* items, KNBDirectoryEntry* entry);
  void Disconnect() override;
  virtual void ForgetGraphPages(KAutoGraphObjects* collection) {
    if (m_pGraphPages == collection) m_pGraphPages = nullptr;
  }

 private:
  ~KAutoGraphItem() override;
  // The open page's view; a GraphPages collection of a page closed since
  // is disconnected.
  KPageClientItemView* PageView();
  void DisconnectGraphPages();
  // CreateWizardGraph, AddWizardPlot and AddWizardAxis.
  std::vector<platform::DispatchMember> WizardMembers();
  // The message to the view's page window; with an override object the
  // page's current object is that one for the message and `restore` after.
  LRESULT SendPageMessage(UINT message, WPARAM wParam, LPARAM lParam, PAGEHANDLE restore, PAGEHANDLE override);
  KAutoGraphObjects* m_pGraphPages = nullptr;  // not counted
  PAGEHANDLE m_hPagesDocument = 0;              // the page document of m_pGraphPages
};

// A new GraphWizard object (one reference for the caller) over a
// worksheet's data view: the Graph Wizard sheet run modally to learn the
// range of columns the user picks.
IDispatch* NewAutoGraphWizard(KDataView* view);
