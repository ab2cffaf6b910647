// The session-bus side of automation: D-Bus calls become IDispatch calls on
// the program's objects, their results D-Bus values.
#include "automation/AutomationBus.h"

#include <systemd/sd-bus.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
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
  sd_bus_slot* owners = nullptr;  // NameOwnerChanged
  UINT_PTR timer = 0;
  bool processing = false;
  // A call was answered since the bus was last looked at.
  bool called = false;
  // Objects handed to clients, held with one reference, by path and back,
  // and the clients (unique bus names) each was handed to: the object goes
  // when the last of them releases it or leaves the bus.
  std::map<std::string, IDispatch*> objects;
  std::map<IDispatch*, std::string> paths;
  std::map<std::string, std::set<std::string>> holders;
  unsigned long next = 1;
  // The client whose call is being answered.
  std::string caller;
  // What the answer being written may still take, in bytes.
  size_t answerRoom = 0;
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
  std::string path;
  if (it != g_bus.paths.end()) {
    path = it->second;
  } else {
    path = std::string(kRoot) + "/object/" + std::to_string(g_bus.next++);
    object->AddRef();
    g_bus.objects[path] = object;
    g_bus.paths[object] = path;
  }
  g_bus.holders[path].insert(g_bus.caller);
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

// The client's hold on the object; the object goes with the last hold.
void ReleaseObject(const std::string& path, const std::string& client) {
  auto it = g_bus.objects.find(path);
  if (it == g_bus.objects.end()) return;
  auto held = g_bus.holders.find(path);
  if (held != g_bus.holders.end()) {
    held->second.erase(client);
    if (!held->second.empty()) return;
    g_bus.holders.erase(held);
  }
  IDispatch* object = it->second;
  g_bus.paths.erase(object);
  g_bus.objects.erase(it);
  object->Release();
}

// A client left the bus: its holds go.
void DropClient(const std::string& client) {
  std::vector<std::string> held;
  for (const auto& [path, clients] : g_bus.holders)
    if (clients.count(client)) held.push_back(path);
  for (const std::string& path : held) ReleaseObject(path, client);
}

int OnOwnerChanged(sd_bus_message* signal, void*, sd_bus_error*) {
  const char* name = nullptr;
  const char* oldOwner = nullptr;
  const char* newOwner = nullptr;
  if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  // A unique name that lost its owner is a client gone.
  if (name && name[0] == ':' && (!newOwner || !*newOwner)) DropClient(name);
  return 0;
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

// A D-Bus message is at most 128 MiB and an array in it at most 64 MiB; a
// longer one makes the bus drop the sender, and no client reaches the
// program again. Every value written counts its most (signature, padding,
// length and contents), so an answer that could be too long fails before it
// goes.
constexpr size_t kAnswerRoom = (size_t{1} << 27) - 4096;
constexpr size_t kArrayRoom = size_t{1} << 26;

[[noreturn]] void TooLong() {
  throw BusFailure{kError, "The answer is longer than a D-Bus message may be; ask for fewer cells at a time"};
}

void Take(size_t bytes) {
  if (bytes > g_bus.answerRoom) TooLong();
  g_bus.answerRoom -= bytes;
}

// An array being written: what its elements took so far stays within
// what one array may hold.
struct ArrayRoom {
  size_t start = g_bus.answerRoom;
  void Check() const {
    if (start - g_bus.answerRoom > kArrayRoom) TooLong();
  }
};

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
  ArrayRoom room;
  for (LONG i = lower; i <= upper; ++i) {
    index[static_cast<size_t>(dim)] = i;
    void* element = nullptr;
    SafeArrayPtrOfIndex(array, index.data(), &element);
    AppendVariant(reply, element ? *static_cast<const VARIANT*>(element) : VARIANT{});
    room.Check();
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
  ArrayRoom room;
  for (LONG i = lower; i <= upper; ++i) {
    AppendElements(reply, array, {i, second}, 1);
    room.Check();
  }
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
    ArrayRoom room;
    while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
      AppendVariant(reply, item);
      VariantClear(&item);
      room.Check();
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
  Take(16);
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
      Take(text.size());
      return basic(SD_BUS_TYPE_STRING, text.c_str());
    }
    case VT_DISPATCH: {
      if (!v->pdispVal) return AppendEmpty(reply);
      Take(64);  // a path of ours, before the object is held for it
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

// What went wrong with a call of `member`, in words, with the code after.
std::string FailureText(const std::string& member, HRESULT hr) {
  const char* what = hr == DISP_E_TYPEMISMATCH       ? ": an argument is of a type it does not take"
                     : hr == DISP_E_BADPARAMCOUNT     ? ": too many arguments"
                     : hr == DISP_E_PARAMNOTOPTIONAL  ? ": an argument it needs is missing"
                     : hr == DISP_E_PARAMNOTFOUND     ? ": an argument is named twice or is not its own"
                     : hr == DISP_E_OVERFLOW          ? ": a value is out of range"
                     : hr == DISP_E_MEMBERNOTFOUND    ? " cannot be called that way"
                     : hr == E_OUTOFMEMORY            ? ": out of memory"
                                                      : " failed";
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return member + what + " (" + code + ")";
}

// A call's arguments: positional ones in order, then named ones.
struct Arguments {
  VariantList positional;
  std::vector<std::string> names;
  VariantList named;
};

// The entries of a dictionary of texts to values: named arguments.
void ReadNamed(sd_bus_message* m, const char* contents, Arguments& args) {
  Check(sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, contents), "Reading the named arguments");
  const std::string entry(contents + 1, std::strlen(contents) - 2);
  for (;;) {
    int end = sd_bus_message_at_end(m, 0);
    Check(end, "Reading the named arguments");
    if (end > 0) break;
    Check(sd_bus_message_enter_container(m, SD_BUS_TYPE_DICT_ENTRY, entry.c_str()), "Reading the named arguments");
    const char* name = ReadBasic<const char*>(m, SD_BUS_TYPE_STRING);
    args.names.emplace_back(name ? name : "");
    args.named.items.push_back(ReadValue(m));
    Check(sd_bus_message_exit_container(m), "Reading the named arguments");
  }
  Check(sd_bus_message_exit_container(m), "Reading the named arguments");
}

// Whether the message's next argument is a dictionary keyed by texts.
bool AtNamedArguments(sd_bus_message* m, const char** contents) {
  char type = 0;
  if (sd_bus_message_peek_type(m, &type, contents) <= 0) return false;
  return type == SD_BUS_TYPE_ARRAY && *contents && (*contents)[0] == SD_BUS_TYPE_DICT_ENTRY_BEGIN &&
         (*contents)[1] == SD_BUS_TYPE_STRING;
}

// The rest of the message's arguments: values, and a dictionary of named
// arguments when it comes last.
void ReadArguments(sd_bus_message* m, Arguments& args) {
  for (;;) {
    int end = sd_bus_message_at_end(m, 1);
    Check(end, "Reading the arguments");
    if (end > 0) break;
    const char* contents = nullptr;
    if (AtNamedArguments(m, &contents)) {
      // Only as the last argument; elsewhere a dictionary is refused.
      ReadNamed(m, contents, args);
      if (sd_bus_message_at_end(m, 1) <= 0) throw BusFailure{kInvalidArgs, "Dictionaries are not automation values"};
      break;
    }
    args.positional.items.push_back(ReadValue(m));
  }
}

// The member's dispatch id and those of the named arguments.
std::vector<DISPID> LookUp(IDispatch* object, const std::string& member, const std::vector<std::string>& names) {
  std::vector<BSTR> wide;
  wide.push_back(platform::Utf8ToBstr(member));
  for (const std::string& n : names) wide.push_back(platform::Utf8ToBstr(n));
  std::vector<DISPID> ids(wide.size(), DISPID_UNKNOWN);
  object->GetIDsOfNames(IID_NULL, wide.data(), static_cast<UINT>(wide.size()), 0, ids.data());
  for (BSTR w : wide) SysFreeString(w);
  return ids;
}

// Calls a member; with byReference the positional arguments go as the
// caller's variables (VT_BYREF | VT_VARIANT), so that what the member writes
// into them is in args afterwards. The result is the caller's to clear.
VARIANT CallMember(IDispatch* object, const std::string& name, Arguments& args, bool byReference) {
  // The member, else "Set" and a property.
  WORD flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
  std::string member = name;
  std::vector<DISPID> ids = LookUp(object, member, args.names);
  if (ids[0] == DISPID_UNKNOWN && name.size() > 3 && name.compare(0, 3, "Set") == 0) {
    member = name.substr(3);
    ids = LookUp(object, member, args.names);
    if (ids[0] != DISPID_UNKNOWN) flags = DISPATCH_PROPERTYPUT;
  }
  if (ids[0] == DISPID_UNKNOWN) throw BusFailure{"org.freedesktop.DBus.Error.UnknownMethod", "No member " + name};
  for (size_t i = 1; i < ids.size(); ++i)
    if (ids[i] == DISPID_UNKNOWN)
      throw BusFailure{kInvalidArgs, member + " has no argument named " + args.names[i - 1]};
  const bool put = flags == DISPATCH_PROPERTYPUT;
  if (put && args.positional.items.empty()) throw BusFailure{kInvalidArgs, name + " needs the value to set"};

  // rgvarg: the put's value, the named arguments, then the positional ones
  // last first.
  std::vector<VARIANT>& given = args.positional.items;
  const size_t positional = given.size() - (put ? 1 : 0);
  std::vector<VARIANT> slots;
  std::vector<DISPID> namedIds;
  if (put) {
    slots.push_back(given.back());
    namedIds.push_back(DISPID_PROPERTYPUT);
  }
  for (size_t i = 0; i < args.named.items.size(); ++i) {
    slots.push_back(args.named.items[i]);
    namedIds.push_back(ids[i + 1]);
  }
  for (size_t i = positional; i-- > 0;) {
    if (byReference) {
      VARIANT ref{};
      ref.vt = VT_BYREF | VT_VARIANT;
      ref.pvarVal = &given[i];
      slots.push_back(ref);
    } else {
      slots.push_back(given[i]);
    }
  }
  DISPPARAMS params{slots.data(), namedIds.empty() ? nullptr : namedIds.data(), static_cast<UINT>(slots.size()),
                    static_cast<UINT>(namedIds.size())};
  VARIANT result{};
  EXCEPINFO ex{};
  UINT argErr = 0;
  HRESULT hr = object->Invoke(ids[0], IID_NULL, 0, flags, &params, &result, &ex, &argErr);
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
      throw BusFailure{kInvalidArgs, FailureText(member, hr)};
    throw BusFailure{kError, FailureText(member, hr)};
  }
  return result;
}

// Appends the result and clears it, also when appending fails.
void AppendResult(sd_bus_message* reply, VARIANT& result) {
  try {
    AppendVariant(reply, result);
  } catch (...) {
    VariantClear(&result);
    throw;
  }
  VariantClear(&result);
}

// Calls the member the message names; the answer goes into the reply.
//   NAME(args..., [named])        -> v
//   Invoke(s NAME, av args, a{sv} named) -> (v result, av args): the
//   arguments by reference, as the member left them.
void Dispatch(sd_bus_message* call, sd_bus_message* reply) {
  const char* pathText = sd_bus_message_get_path(call);
  const char* member = sd_bus_message_get_member(call);
  const char* sender = sd_bus_message_get_sender(call);
  std::string path = pathText ? pathText : "";
  std::string name = member ? member : "";
  g_bus.caller = sender ? sender : "";
  if (name == "Release") {
    ReleaseObject(path, g_bus.caller);
    return AppendEmpty(reply);
  }
  IDispatch* object = ObjectAt(path);
  if (!object) throw BusFailure{"org.freedesktop.DBus.Error.UnknownObject", "No object at " + path};
  struct Held {
    IDispatch* object;
    ~Held() { object->Release(); }
  } held{object};

  Arguments args;
  if (name == "Invoke" && std::strcmp(sd_bus_message_get_signature(call, 1), "sava{sv}") == 0) {
    const char* target = ReadBasic<const char*>(call, SD_BUS_TYPE_STRING);
    Check(sd_bus_message_enter_container(call, SD_BUS_TYPE_ARRAY, "v"), "Reading the arguments");
    for (;;) {
      int end = sd_bus_message_at_end(call, 0);
      Check(end, "Reading the arguments");
      if (end > 0) break;
      args.positional.items.push_back(ReadValue(call));
    }
    Check(sd_bus_message_exit_container(call), "Reading the arguments");
    ReadNamed(call, "{sv}", args);
    VARIANT result = CallMember(object, target ? target : "", args, true);
    AppendResult(reply, result);
    Check(sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "v"), "Writing the answer");
    for (const VARIANT& v : args.positional.items) AppendVariant(reply, v);
    Check(sd_bus_message_close_container(reply), "Writing the answer");
    return;
  }
  ReadArguments(call, args);
  VARIANT result = CallMember(object, name, args, false);
  AppendResult(reply, result);
}

const char* kIntrospection =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node>\n"
    " <interface name=\"org.freedesktop.DBus.Introspectable\">\n"
    "  <method name=\"Introspect\"><arg name=\"xml\" type=\"s\" direction=\"out\"/></method>\n"
    " </interface>\n"
    " <interface name=\"org.vennora.Vennora.Object\">\n"
    "  <method name=\"Invoke\"><arg name=\"member\" type=\"s\" direction=\"in\"/>"
    "<arg name=\"arguments\" type=\"av\" direction=\"in\"/><arg name=\"named\" type=\"a{sv}\" direction=\"in\"/>"
    "<arg name=\"result\" type=\"v\" direction=\"out\"/><arg name=\"arguments\" type=\"av\" direction=\"out\"/>"
    "</method>\n"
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
  g_bus.answerRoom = kAnswerRoom;
  g_bus.called = true;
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
  r = sd_bus_match_signal(g_bus.bus, &g_bus.owners, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameOwnerChanged", &OnOwnerChanged, nullptr);
  if (r < 0) return fail(std::string("clients leaving cannot be followed: ") + std::strerror(-r));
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
  g_bus.holders.clear();
  for (auto& [path, object] : objects) object->Release();
  if (g_bus.slot) sd_bus_slot_unref(g_bus.slot);
  g_bus.slot = nullptr;
  if (g_bus.owners) sd_bus_slot_unref(g_bus.owners);
  g_bus.owners = nullptr;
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
  // A call is work as a key press is, yet it comes on a timer tick, which
  // starts no idle pass: a message that does start one follows it, so the
  // command states are brought up to date and the temporary objects and
  // freed memory of what the call closed are given back.
  if (g_bus.called) {
    g_bus.called = false;
    PostMessageA(nullptr, WM_NULL, 0, 0);
  }
}

size_t AutomationBusHeldObjects() { return g_bus.objects.size(); }

int AutomationBusFd() { return g_bus.bus ? sd_bus_get_fd(g_bus.bus) : -1; }
