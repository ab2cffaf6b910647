// The session-bus side of automation: D-Bus calls become IDispatch calls on
// the program's objects, their results D-Bus values.
#include "automation/AutomationBus.h"

#include <systemd/sd-bus.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "automation/Automation.h"
#include "platform/core/winuser.h"
#include "platform/oleaut/dispatch.h"
#include "platform/oleaut/safearray.h"

namespace {

constexpr const char* kBusName = "org.vennora.Vennora";
constexpr const char* kRoot = "/org/vennora/Vennora";
constexpr const char* kApplicationPath = "/org/vennora/Vennora/Application";
constexpr const char* kInterface = "org.vennora.Vennora.Object";
constexpr const char* kError = "org.vennora.Vennora.Error";
constexpr const char* kInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";

// A failure to answer with: a D-Bus error name and its message.
struct BusFailure {
  const char* name;
  std::string message;
};

struct Bus {
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  UINT_PTR timer = 0;
  bool processing = false;
  // Objects handed to clients, held with one reference, by path and back.
  std::map<std::string, IDispatch*> objects;
  std::map<IDispatch*, std::string> paths;
  unsigned long next = 1;
};

Bus g_bus;

struct VariantList {
  std::vector<VARIANT> items;
  ~VariantList() {
    for (VARIANT& v : items) VariantClear(&v);
  }
};

void Check(int r, const char* what) {
  if (r < 0) throw BusFailure{kInvalidArgs, std::string(what) + ": " + std::strerror(-r)};
}

// --- Objects and their paths --------------------------------------------------------

bool IsApplication(IDispatch* object) { return object && object == GetApplicationDispatch(false); }

std::string PathOf(IDispatch* object) {
  if (IsApplication(object)) return kApplicationPath;
  auto it = g_bus.paths.find(object);
  if (it != g_bus.paths.end()) return it->second;
  std::string path = std::string(kRoot) + "/object/" + std::to_string(g_bus.next++);
  object->AddRef();
  g_bus.objects[path] = object;
  g_bus.paths[object] = path;
  return path;
}

// The object at a path with a reference for the caller, or null.
IDispatch* ObjectAt(const std::string& path) {
  if (path == kApplicationPath) return GetApplicationDispatch(true);
  auto it = g_bus.objects.find(path);
  if (it == g_bus.objects.end()) return nullptr;
  it->second->AddRef();
  return it->second;
}

void ReleaseObject(const std::string& path) {
  auto it = g_bus.objects.find(path);
  if (it == g_bus.objects.end()) return;
  IDispatch* object = it->second;
  g_bus.paths.erase(object);
  g_bus.objects.erase(it);
  object->Release();
}

// --- D-Bus values to VARIANTs ----------------------------------------------------------

VARIANT ReadValue(sd_bus_message* m);

// A one-dimensional array of VARIANTs from 0, or two-dimensional when every
// element is an array of the same length (the outer index first).
VARIANT ArrayOf(VariantList& list) {
  VARIANT v{};
  v.vt = VT_ARRAY | VT_VARIANT;
  bool nested = !list.items.empty();
  LONG inner = -1;
  for (VARIANT& item : list.items) {
    if (item.vt != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(item.parray) != 1) {
      nested = false;
      break;
    }
    LONG upper = -1;
    SafeArrayGetUBound(item.parray, 1, &upper);
    if (inner >= 0 && upper + 1 != inner) throw BusFailure{kInvalidArgs, "The rows of a two-dimensional array differ in length"};
    inner = upper + 1;
  }
  if (!nested) {
    for (VARIANT& item : list.items)
      if (item.vt & VT_ARRAY) throw BusFailure{kInvalidArgs, "Arrays nest at most two deep"};
    v.parray = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(list.items.size()));
    if (!v.parray) throw BusFailure{kError, "Out of memory."};
    auto* elements = static_cast<VARIANT*>(v.parray->pvData);
    for (size_t i = 0; i < list.items.size(); ++i) std::swap(elements[i], list.items[i]);
    return v;
  }
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(list.items.size()), 0}, {static_cast<ULONG>(inner), 0}};
  v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!v.parray) throw BusFailure{kError, "Out of memory."};
  for (size_t outer = 0; outer < list.items.size(); ++outer) {
    auto* row = static_cast<VARIANT*>(list.items[outer].parray->pvData);
    for (LONG i = 0; i < inner; ++i) {
      LONG index[2] = {static_cast<LONG>(outer), i};
      void* element = nullptr;
      SafeArrayPtrOfIndex(v.parray, index, &element);
      std::swap(*static_cast<VARIANT*>(element), row[i]);
    }
  }
  return v;
}

// A basic value of the message's next argument.
template <class T>
T ReadBasic(sd_bus_message* m, char type) {
  T x{};
  Check(sd_bus_message_read_basic(m, type, &x), "Reading an argument");
  return x;
}

VARIANT ReadValue(sd_bus_message* m) {
  char type = 0;
  const char* contents = nullptr;
  Check(sd_bus_message_peek_type(m, &type, &contents), "Reading an argument");
  VARIANT v{};
  double wide = 0;
  switch (type) {
    case SD_BUS_TYPE_BYTE:
      return platform::MakeLong(ReadBasic<uint8_t>(m, type));
    case SD_BUS_TYPE_INT16:
      v.vt = VT_I2;
      v.iVal = ReadBasic<int16_t>(m, type);
      return v;
    case SD_BUS_TYPE_UINT16:
      return platform::MakeLong(ReadBasic<uint16_t>(m, type));
    case SD_BUS_TYPE_INT32:
      return platform::MakeLong(ReadBasic<int32_t>(m, type));
    case SD_BUS_TYPE_UINT32:
      wide = ReadBasic<uint32_t>(m, type);
      break;
    case SD_BUS_TYPE_INT64:
      wide = static_cast<double>(ReadBasic<int64_t>(m, type));
      break;
    case SD_BUS_TYPE_UINT64:
      wide = static_cast<double>(ReadBasic<uint64_t>(m, type));
      break;
    case SD_BUS_TYPE_DOUBLE:
      return platform::MakeDouble(ReadBasic<double>(m, type));
    case SD_BUS_TYPE_BOOLEAN:
      v.vt = VT_BOOL;
      v.boolVal = ReadBasic<int>(m, type) ? VARIANT_TRUE : VARIANT_FALSE;
      return v;
    case SD_BUS_TYPE_STRING:
    case SD_BUS_TYPE_SIGNATURE: {
      const char* x = ReadBasic<const char*>(m, type);
      return platform::MakeText(x ? x : "");
    }
    case SD_BUS_TYPE_OBJECT_PATH: {
      const char* x = ReadBasic<const char*>(m, type);
      IDispatch* object = ObjectAt(x ? x : "");
      if (!object) throw BusFailure{kInvalidArgs, std::string("No object at ") + (x ? x : "")};
      v.vt = VT_DISPATCH;
      v.pdispVal = object;
      return v;
    }
    case SD_BUS_TYPE_VARIANT: {
      Check(sd_bus_message_enter_container(m, type, contents), "Reading a variant");
      v = ReadValue(m);
      Check(sd_bus_message_exit_container(m), "Reading a variant");
      return v;
    }
    case SD_BUS_TYPE_ARRAY: {
      if (contents && (contents[0] == SD_BUS_TYPE_DICT_ENTRY_BEGIN))
        throw BusFailure{kInvalidArgs, "Dictionaries are not automation values"};
      Check(sd_bus_message_enter_container(m, type, contents), "Reading an array");
      VariantList list;
      for (;;) {
        int end = sd_bus_message_at_end(m, 0);
        Check(end, "Reading an array");
        if (end > 0) break;
        list.items.push_back(ReadValue(m));
      }
      Check(sd_bus_message_exit_container(m), "Reading an array");
      return ArrayOf(list);
    }
    default:
      throw BusFailure{kInvalidArgs, std::string("Arguments of D-Bus type '") + type + "' are not automation values"};
  }
  // A wide integer: a long when it fits, else a double.
  if (wide >= std::numeric_limits<LONG>::min() && wide <= std::numeric_limits<LONG>::max())
    return platform::MakeLong(static_cast<LONG>(wide));
  return platform::MakeDouble(wide);
}

// --- VARIANTs to D-Bus values ------------------------------------------------------------

void Append(sd_bus_message* reply, char type, const void* value) {
  Check(sd_bus_message_append_basic(reply, type, value), "Writing the answer");
}

void AppendEmpty(sd_bus_message* reply) {
  Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_VARIANT, "av"), "Writing the answer");
  Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "v"), "Writing the answer");
  Check(sd_bus_message_close_container(reply), "Writing the answer");
  Check(sd_bus_message_close_container(reply), "Writing the answer");
}

void AppendVariant(sd_bus_message* reply, const VARIANT& value);

// Elements first..first+count-1 (in the array's order) as "av".
void AppendElements(sd_bus_message* reply, SAFEARRAY* array, const std::vector<LONG>& first, int dim) {
  Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "v"), "Writing the answer");
  LONG lower = 0, upper = -1;
  SafeArrayGetLBound(array, static_cast<UINT>(dim + 1), &lower);
  SafeArrayGetUBound(array, static_cast<UINT>(dim + 1), &upper);
  std::vector<LONG> index = first;
  for (LONG i = lower; i <= upper; ++i) {
    index[static_cast<size_t>(dim)] = i;
    void* element = nullptr;
    SafeArrayPtrOfIndex(array, index.data(), &element);
    AppendVariant(reply, element ? *static_cast<const VARIANT*>(element) : VARIANT{});
  }
  Check(sd_bus_message_close_container(reply), "Writing the answer");
}

void AppendArray(sd_bus_message* reply, SAFEARRAY* array) {
  VARTYPE vt = VT_EMPTY;
  UINT dims = array ? SafeArrayGetDim(array) : 0;
  if (!array || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_VARIANT || dims < 1 || dims > 2)
    throw BusFailure{kError, "The answer is an array D-Bus cannot carry"};
  if (dims == 1) {
    Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_VARIANT, "av"), "Writing the answer");
    AppendElements(reply, array, {0}, 0);
    Check(sd_bus_message_close_container(reply), "Writing the answer");
    return;
  }
  Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_VARIANT, "aav"), "Writing the answer");
  Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "av"), "Writing the answer");
  LONG lower = 0, upper = -1, second = 0;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  SafeArrayGetLBound(array, 2, &second);
  for (LONG i = lower; i <= upper; ++i) AppendElements(reply, array, {i, second}, 1);
  Check(sd_bus_message_close_container(reply), "Writing the answer");
  Check(sd_bus_message_close_container(reply), "Writing the answer");
}

// The items of an enumerator as "av".
void AppendEnumeration(sd_bus_message* reply, IUnknown* unknown) {
  IEnumVARIANT* items = nullptr;
  if (!unknown || FAILED(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items))))
    throw BusFailure{kError, "The answer is an object D-Bus cannot carry"};
  Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_VARIANT, "av"), "Writing the answer");
  Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "v"), "Writing the answer");
  try {
    VARIANT item{};
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      AppendVariant(reply, item);
      VariantClear(&item);
    }
    VariantClear(&item);
  } catch (...) {
    items->Release();
    throw;
  }
  items->Release();
  Check(sd_bus_message_close_container(reply), "Writing the answer");
  Check(sd_bus_message_close_container(reply), "Writing the answer");
}

void AppendVariant(sd_bus_message* reply, const VARIANT& value) {
  const VARIANT* v = &value;
  if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) v = v->pvarVal;
  auto basic = [reply](char type, const void* p) {
    const char signature[2] = {type, 0};
    Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_VARIANT, signature), "Writing the answer");
    Append(reply, type, p);
    Check(sd_bus_message_close_container(reply), "Writing the answer");
  };
  if (v->vt & VT_ARRAY) {
    SAFEARRAY* const* byReference = static_cast<SAFEARRAY* const*>(v->byref);
    return AppendArray(reply, (v->vt & VT_BYREF) ? (byReference ? *byReference : nullptr) : v->parray);
  }
  switch (v->vt) {
    case VT_I2: {
      int16_t x = v->iVal;
      return basic(SD_BUS_TYPE_INT16, &x);
    }
    case VT_I4: {
      int32_t x = v->lVal;
      return basic(SD_BUS_TYPE_INT32, &x);
    }
    case VT_BOOL: {
      int x = v->boolVal != VARIANT_FALSE;
      return basic(SD_BUS_TYPE_BOOLEAN, &x);
    }
    case VT_BSTR: {
      std::string text = platform::BstrToUtf8(v->bstrVal);
      // D-Bus texts hold no NUL; the text ends there.
      text.resize(std::strlen(text.c_str()));
      return basic(SD_BUS_TYPE_STRING, text.c_str());
    }
    case VT_DISPATCH: {
      if (!v->pdispVal) return AppendEmpty(reply);
      std::string path = PathOf(v->pdispVal);
      return basic(SD_BUS_TYPE_OBJECT_PATH, path.c_str());
    }
    case VT_UNKNOWN:
      return AppendEnumeration(reply, v->punkVal);
    case VT_EMPTY:
    case VT_NULL:
    case VT_ERROR:
      return AppendEmpty(reply);
    default: {
      VARIANT number{};
      if (FAILED(VariantChangeType(&number, v, 0, VT_R8))) throw BusFailure{kError, "The answer is a value D-Bus cannot carry"};
      double x = number.dblVal;
      return basic(SD_BUS_TYPE_DOUBLE, &x);
    }
  }
}

// --- Calls ----------------------------------------------------------------------------------

std::string FailureText(HRESULT hr) {
  char text[64];
  std::snprintf(text, sizeof text, "The call failed (0x%08X)", static_cast<unsigned>(hr));
  return text;
}

// Calls the member the message names; the answer goes into the reply.
void Dispatch(sd_bus_message* call, sd_bus_message* reply) {
  const char* pathText = sd_bus_message_get_path(call);
  const char* member = sd_bus_message_get_member(call);
  std::string path = pathText ? pathText : "";
  std::string name = member ? member : "";
  if (name == "Release") {
    ReleaseObject(path);
    return AppendEmpty(reply);
  }
  IDispatch* object = ObjectAt(path);
  if (!object) throw BusFailure{"org.freedesktop.DBus.Error.UnknownObject", "No object at " + path};
  struct Held {
    IDispatch* object;
    ~Held() { object->Release(); }
  } held{object};

  // The member, else "Set" and a property.
  DISPID id = DISPID_UNKNOWN;
  WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  auto lookUp = [&](const std::string& text) {
    BSTR wide = platform::Utf8ToBstr(text);
    LPOLESTR names[1] = {wide};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    SysFreeString(wide);
    return SUCCEEDED(hr);
  };
  if (!lookUp(name)) {
    if (name.size() > 3 && name.compare(0, 3, "Set") == 0 && lookUp(name.substr(3)))
      flags = DISPATCH_PROPERTYPUT;
    else
      throw BusFailure{"org.freedesktop.DBus.Error.UnknownMethod", "No member " + name};
  }

  VariantList args;
  for (;;) {
    int end = sd_bus_message_at_end(call, 1);
    Check(end, "Reading the arguments");
    if (end > 0) break;
    args.items.push_back(ReadValue(call));
  }
  if (flags == DISPATCH_PROPERTYPUT && args.items.empty())
    throw BusFailure{kInvalidArgs, name + " needs the value to set"};
  std::vector<VARIANT> reversed(args.items.rbegin(), args.items.rend());
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), flags == DISPATCH_PROPERTYPUT ? &named : nullptr,
                    static_cast<UINT>(reversed.size()), flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
  VARIANT result{};
  EXCEPINFO ex{};
  UINT argErr = 0;
  HRESULT hr = object->Invoke(id, IID_NULL, 0, flags, &params, &result, &ex, &argErr);
  std::string description = ex.bstrDescription ? platform::BstrToUtf8(ex.bstrDescription) : std::string();
  WORD code = ex.wCode;
  ClearExcepInfo(&ex);
  if (FAILED(hr)) {
    VariantClear(&result);
    if (hr == DISP_E_EXCEPTION) {
      if (code != 0xFFFF && code != 0) description += " (code " + std::to_string(code) + ")";
      throw BusFailure{kError, description};
    }
    if (hr == DISP_E_TYPEMISMATCH || hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_PARAMNOTOPTIONAL ||
        hr == DISP_E_PARAMNOTFOUND)
      throw BusFailure{kInvalidArgs, FailureText(hr)};
    throw BusFailure{kError, FailureText(hr)};
  }
  try {
    AppendVariant(reply, result);
  } catch (...) {
    VariantClear(&result);
    throw;
  }
  VariantClear(&result);
}

const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg name=\"xml\" type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    "</node>\n";

int OnMessage(sd_bus_message* call, void*, sd_bus_error* error) {
  const char* interface = sd_bus_message_get_interface(call);
  if (interface && std::strcmp(interface, "org.freedesktop.DBus.Introspectable") == 0)
    return sd_bus_reply_method_return(call, "s", kIntrospection);
  if (interface && std::strcmp(interface, kInterface) != 0) return 0;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(call, &reply);
  if (r < 0) return r;
  try {
    Dispatch(call, reply);
  } catch (const BusFailure& failure) {
    sd_bus_message_unref(reply);
    return sd_bus_error_set(error, failure.name, failure.message.c_str());
  }
  r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return r < 0 ? r : 1;
}

void TimerProc(HWND, UINT, UINT_PTR, DWORD) { AutomationBusProcess(); }

}  // namespace

bool AutomationBusStart(std::string* reason) {
  if (g_bus.bus) return true;
  auto fail = [&](const std::string& why) {
    if (reason) *reason = why;
    AutomationBusStop();
    return false;
  };
  int r = sd_bus_open_user(&g_bus.bus);
  if (r < 0) {
    g_bus.bus = nullptr;
    return fail(std::string("no session bus: ") + std::strerror(-r));
  }
  r = sd_bus_add_fallback(g_bus.bus, &g_bus.slot, kRoot, &OnMessage, nullptr);
  if (r < 0) return fail(std::string("the objects cannot be offered: ") + std::strerror(-r));
  r = sd_bus_request_name(g_bus.bus, kBusName, 0);
  if (r < 0) return fail(std::string("the name ") + kBusName + " is taken: " + std::strerror(-r));
  g_bus.timer = SetTimer(nullptr, 0, 20, &TimerProc);
  return true;
}

void AutomationBusStop() {
  if (g_bus.timer) KillTimer(nullptr, g_bus.timer);
  g_bus.timer = 0;
  std::map<std::string, IDispatch*> objects;
  objects.swap(g_bus.objects);
  g_bus.paths.clear();
  for (auto& [path, object] : objects) object->Release();
  if (g_bus.slot) sd_bus_slot_unref(g_bus.slot);
  g_bus.slot = nullptr;
  if (g_bus.bus) sd_bus_flush_close_unref(g_bus.bus);
  g_bus.bus = nullptr;
}

bool AutomationBusActive() { return g_bus.bus != nullptr; }

void AutomationBusProcess() {
  if (!g_bus.bus || g_bus.processing) return;
  g_bus.processing = true;
  for (int i = 0; i < 64; ++i) {
    int r = sd_bus_process(g_bus.bus, nullptr);
    if (r <= 0) break;
  }
  g_bus.processing = false;
}

int AutomationBusFd() { return g_bus.bus ? sd_bus_get_fd(g_bus.bus) : -1; }
