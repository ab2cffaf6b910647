// Objects that keep themselves in a storage handed to them by a container:
// IPersist (the object's class) and IPersistStorage (new, load, save, the
// end of a save and letting go of the storage).
#pragma once

#include "platform/storage/objidl.h"

extern const IID IID_IPersist;
extern const IID IID_IPersistStorage;

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* pClassID) = 0;
};

struct IPersistStorage : IPersist {
  // S_OK when changed since the last save, else S_FALSE.
  virtual HRESULT IsDirty() = 0;
  // A new object in pStg.
  virtual HRESULT InitNew(IStorage* pStg) = 0;
  // Reads the object from pStg, which it then keeps.
  virtual HRESULT Load(IStorage* pStg) = 0;
  // Writes the object into pStgSave (its own storage with fSameAsLoad).
  virtual HRESULT Save(IStorage* pStgSave, BOOL fSameAsLoad) = 0;
  // The save is over: pStgNew, when given, is the storage kept from now on.
  virtual HRESULT SaveCompleted(IStorage* pStgNew) = 0;
  // Lets go of every storage until SaveCompleted gives one back.
  virtual HRESULT HandsOffStorage() = 0;
};
