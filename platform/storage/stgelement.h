// Asking a storage about one of its elements without opening it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/objidl.h"

namespace vennora::storage {

// S_OK with *type set to STGTY_STORAGE or STGTY_STREAM when `stg` holds an
// element called `name`; STG_E_FILENOTFOUND when it holds none. A storage
// read from a compound file answers from its directory, without making the
// element or its siblings.
HRESULT ElementType(IStorage* stg, LPCOLESTR name, DWORD* type);
// ElementType for many names at once: types[i] is the type of names[i], 0
// when `stg` holds no such element (or the name is not a valid one).
HRESULT ElementTypes(IStorage* stg, const std::vector<std::u16string>& names, std::vector<DWORD>& types);
// The same for names in UTF-8.
HRESULT ElementTypes(IStorage* stg, const std::vector<std::string_view>& utf8Names, std::vector<DWORD>& types);

}  // namespace vennora::storage
