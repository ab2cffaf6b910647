/*
 * Checks the type library round trip: a Library model is written to bytes, loaded from memory or
 * from a file, and read back through ITypeLib and ITypeInfo. Two builder functions supply the
 * models, the second extending the first, and the refusal tests damage either the model before
 * writing or the bytes afterwards. The text parser is checked on the model it fills or the message
 * it gives. Interface pointers handed out carry references that the tests release, and descriptors
 * go back to the type info they came from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/oleaut/typelib.h"
#include "platform/oleaut/typelib_format.h"
#include "tools/tlbgen/source.h"

namespace {

using platform::typelib::Library;

// Two enums, at indexes 0 and 1. Their first constants share the id 0x40000000, since member ids
// need to differ only within one type. Other tests depend on the details: the byte offsets in the
// damage test are worked out from the name Sample and the empty help text, and lookups expect
// Green at position 1.
Library SmallLibrary() {
  Library lib;
  lib.name = "Sample";
  lib.guid = {0x6E73CA05, 0xCE63, 0x11CF, {0xB5, 0x9C, 0x00, 0x00, 0x92, 0x91, 0x32, 0xCE}};
  lib.majorVersion = 1;
  lib.minorVersion = 2;
  platform::typelib::Type colours;
  colours.name = "Colours";
  colours.doc = "Some colours";
  colours.constants = {{"Red", 1, 0x40000000, "red"}, {"Green", -2, 0x40000001, ""}};
  platform::typelib::Type shapes;
  shapes.name = "Shapes";
  shapes.guid.Data1 = 7;
  shapes.constants = {{"Box", 1, 0x40000000, ""}};
  lib.types = {colours, shapes};
  return lib;
}

// Reports a failed load as a test failure but still returns, so callers check for null before use.
// The caller owns the returned reference. The bytes are often a temporary that ends with the
// calling statement, so the library must keep its own data.
ITypeLib* Load(const std::string& bytes) {
  ITypeLib* lib = nullptr;
  EXPECT_EQ(platform::LoadTypeLibFromMemory(bytes.data(), bytes.size(), &lib), S_OK);
  return lib;
}

// MEMBERID_NIL asks for the name of the type itself. GetNames hands out a fresh BSTR, which is
// freed here once its text is copied.
std::string Name(ITypeInfo* info, MEMBERID memid) {
  BSTR name = nullptr;
  UINT count = 0;
  EXPECT_EQ(info->GetNames(memid, &name, 1, &count), S_OK);
  std::string s = platform::BstrToUtf8(name);
  SysFreeString(name);
  return s;
}

TEST(TypeLib, WrittenLibraryReadsBack) {
  ITypeLib* lib = Load(platform::typelib::Write(SmallLibrary()));
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->GetTypeInfoCount(), 2u);
  TLIBATTR* libAttr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&libAttr), S_OK);
  EXPECT_EQ(libAttr->wMinorVerNum, 2);
  EXPECT_EQ(libAttr->guid.Data1, 0x6E73CA05u);
  lib->ReleaseTLibAttr(libAttr);

  ITypeInfo* info = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(0, &info), S_OK);
  lib->Release();  // the type info keeps the library alive

  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_ENUM);
  EXPECT_EQ(attr->cVars, 2);
  info->ReleaseTypeAttr(attr);

  VARDESC* desc = nullptr;
  ASSERT_EQ(info->GetVarDesc(1, &desc), S_OK);
  EXPECT_EQ(desc->varkind, VAR_CONST);
  EXPECT_EQ(desc->lpvarValue->vt, VT_I4);
  // Index 1 is the second constant; its negative value shows that the sign survives the file.
  EXPECT_EQ(desc->lpvarValue->lVal, -2);
  EXPECT_EQ(Name(info, desc->memid), "Green");
  info->ReleaseVarDesc(desc);
  EXPECT_EQ(info->GetVarDesc(2, &desc), TYPE_E_ELEMENTNOTFOUND);
  EXPECT_EQ(Name(info, MEMBERID_NIL), "Colours");

  BSTR doc = nullptr;
  ASSERT_EQ(info->GetDocumentation(0x40000000, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(platform::BstrToUtf8(doc), "red");
  SysFreeString(doc);

  ITypeLib* owner = nullptr;
  // 9 is no valid index here, so the 0 expected below must have been written by the call.
  UINT index = 9;
  ASSERT_EQ(info->GetContainingTypeLib(&owner, &index), S_OK);
  EXPECT_EQ(index, 0u);
  owner->Release();
  void* unknown = nullptr;
  ASSERT_EQ(info->QueryInterface(IID_IUnknown, &unknown), S_OK);
  static_cast<IUnknown*>(unknown)->Release();
  EXPECT_EQ(info->QueryInterface(IID_ITypeLib, &unknown), E_NOINTERFACE);
  info->Release();
}

TEST(TypeLib, FindNameMatchesTypesAndMembersWithoutCase) {
  ITypeLib* lib = Load(platform::typelib::Write(SmallLibrary()));
  ASSERT_NE(lib, nullptr);
  struct Case {
    std::u16string asked;
    USHORT found;
    std::u16string spelling;
    MEMBERID memid;
  };
  const Case cases[] = {
      {u"Shapes", 1, u"Shapes", MEMBERID_NIL},
      {u"sHAPES", 1, u"Shapes", MEMBERID_NIL},  // the library's spelling is written back
      {u"green", 1, u"Green", 0x40000001},
      {u"Purple", 0, u"Purple", 0},
      {u"", 0, u"", 0},
  };
  for (const Case& c : cases) {
    // FindName writes the stored spelling into the buffer it is given, so it gets a mutable copy
    // of the text asked for.
    std::u16string name = c.asked;
    ITypeInfo* info = nullptr;
    MEMBERID memid = 0;
    // found goes in as the room for matches, one entry here, and comes out as their number; at 0
    // there is no type info to release.
    USHORT found = 1;
    ASSERT_EQ(lib->FindName(name.data(), 0, &info, &memid, &found), S_OK);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(name, c.spelling);
    if (found != 0) {
      // A hit on a type name gives MEMBERID_NIL, a hit on a constant gives the constant's own id.
      EXPECT_EQ(memid, c.memid);
      info->Release();
    }
  }
  BOOL isName = FALSE;
  std::u16string box = u"BOX";
  EXPECT_EQ(lib->IsName(box.data(), 0, &isName), S_OK);
  EXPECT_TRUE(isName);
  lib->Release();
}

// Rewrites the body of a library file and fixes its checksum, so that only
// the body's own checks can refuse it.
std::string WithBody(std::string file, const std::string& body) {
  // Cuts the file back to its header. Bytes 12 to 15 take the new body's size and bytes 16 to 19
  // its CRC-32, which covers the body alone; a stale value in either would make the load fail for
  // that reason and hide the check under test.
  file.resize(platform::typelib::kHeaderSize);
  const uint32_t size = static_cast<uint32_t>(body.size());
  const uint32_t crc = platform::typelib::Crc32(body.data(), body.size());
  std::memcpy(&file[12], &size, 4);
  std::memcpy(&file[16], &crc, 4);
  return file + body;
}

TEST(TypeLib, RefusesDamagedFiles) {
  const std::string good = platform::typelib::Write(SmallLibrary());
  ITypeLib* lib = nullptr;
  // Every cut, and every changed byte, is refused.
  for (size_t n = 0; n < good.size(); ++n) {
    // n stops short of the full size: the first pass offers no bytes at all and the last one lacks
    // a single byte.
    EXPECT_TRUE(FAILED(platform::LoadTypeLibFromMemory(good.data(), n, &lib))) << n;
    EXPECT_EQ(lib, nullptr);
  }
  for (size_t i = 0; i < good.size(); ++i) {
    if (i == 10 || i == 11) continue;  // the format's minor version is informational
    std::string bad = good;
    // XOR with a nonzero value changes whatever byte is there, so no pass offers an undamaged file
    // by accident.
    bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    EXPECT_TRUE(FAILED(platform::LoadTypeLibFromMemory(bad.data(), bad.size(), &lib))) << i;
  }
  std::string longer = good + "x";
  EXPECT_EQ(platform::LoadTypeLibFromMemory(longer.data(), longer.size(), &lib), TYPE_E_INVDATAREAD);

  std::string newer = good;
  // Byte 8 belongs to the format's major version. The body and its checksum are untouched, so the
  // refusal comes from the version and carries its own code.
  newer[8] = 2;
  EXPECT_EQ(platform::LoadTypeLibFromMemory(newer.data(), newer.size(), &lib), TYPE_E_UNSUPFORMAT);

  // Consistent checksum, impossible contents.
  const std::string body = good.substr(platform::typelib::kHeaderSize);
  // The fields before the name take 26 bytes. A 4-byte length, the 6 letters of Sample and the
  // 4-byte length of the empty help text follow, so the type count starts at 40. Renaming the
  // library or giving it a help text moves this offset.
  const size_t typeCountAt = 16 + 2 + 2 + 4 + 2 + 4 + 6 + 4;  // after "Sample" and an empty help text
  std::string hugeCount = body;
  // This is the top byte of the little-endian count, so 2 types become 0x7F000002, about 2.1
  // billion, far more than the remaining bytes could describe.
  hugeCount[typeCountAt + 3] = '\x7F';
  std::string trailing = body + "zz";
  std::string noName = body;
  noName[16 + 2 + 2 + 4 + 2] = 0;  // name length 0 leaves "Sample" as stray bytes
  for (const std::string& b : {hugeCount, trailing, noName}) {
    const std::string file = WithBody(good, b);
    EXPECT_EQ(platform::LoadTypeLibFromMemory(file.data(), file.size(), &lib), TYPE_E_INVDATAREAD);
  }
  // Member ids that do not name one constant each.
  for (MEMBERID second : {MEMBERID{0x40000000}, MEMBERID_NIL}) {
    Library clash = SmallLibrary();
    // 0x40000000 is already the id of Red, and MEMBERID_NIL stands for the type itself, as in the
    // Name helper, so neither can name Green.
    clash.types[0].constants[1].memid = second;
    const std::string file = platform::typelib::Write(clash);
    EXPECT_EQ(platform::LoadTypeLibFromMemory(file.data(), file.size(), &lib), TYPE_E_INVDATAREAD) << second;
  }
}

TEST(TypeLib, LoadTypeLibReadsFilesOnly) {
  const std::filesystem::path dir = std::getenv("VENNORA_TEST_TMP") ? std::getenv("VENNORA_TEST_TMP") : "/tmp";
  std::filesystem::create_directories(dir);
  ITypeLib* lib = nullptr;
  EXPECT_EQ(LoadTypeLib((dir / "no-such.tlb").u16string().c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
  // A directory exists but is no library file, so it gets the same code as an absent one. A null
  // path is a caller's error and is told apart from an empty path.
  EXPECT_EQ(LoadTypeLib(dir.u16string().c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadTypeLib(u"", &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadTypeLib(nullptr, &lib), E_INVALIDARG);

  const std::filesystem::path file = dir / "small.tlb";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is loaded.
  std::ofstream(file, std::ios::binary) << platform::typelib::Write(SmallLibrary());
  ASSERT_EQ(LoadTypeLib(file.u16string().c_str(), &lib), S_OK);
  EXPECT_EQ(lib->GetTypeInfoCount(), 2u);
  lib->Release();
}

// The program's own library holds every constant that recorded macros use,
// with the values the program passes for them.
TEST(Rqv32TypeLib, HoldsTheRecordedConstants) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(platform::Utf8ToUtf16(VENNORA_TYPELIB_FILE).c_str(), &lib), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid.Data1, 0x6E73CA05u);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  lib->ReleaseTLibAttr(attr);

  // Gathers the constants of the whole library under their names, whichever type holds them. A
  // name used in two types would keep the later value.
  std::map<std::string, LONG> values;
  for (UINT t = 0; t < lib->GetTypeInfoCount(); ++t) {
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfo(t, &info), S_OK);
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&ta), S_OK);
    for (UINT v = 0; v < ta->cVars; ++v) {
      VARDESC* desc = nullptr;
      ASSERT_EQ(info->GetVarDesc(v, &desc), S_OK);
      values[Name(info, desc->memid)] = desc->lpvarValue->lVal;
      info->ReleaseVarDesc(desc);
    }
    info->ReleaseTypeAttr(ta);
    info->Release();
  }
  lib->Release();

  const std::pair<const char*, LONG> expected[] = {
      {"CF_XYPAIR", 0},         {"CF_FROMCODE", 2},        {"CF_XYZREPLICATES", 11},  {"CT_WORKSHEET", 1},
      {"CT_GRAPHICPAGE", 2},    {"CT_FOLDER", 3},          {"CT_REPORT", 5},          {"CT_FIT", 6},
      {"CT_EXCELWORKSHEET", 8}, {"CT_TRANSFORM", 9},       {"CT_MACRO", 10},          {"GPT_GRAPH", 2},
      {"GPT_AXIS", 4},          {"GPT_TEXT", 5},           {"GPT_LINE", 6},           {"GPT_SOLID", 8},
      {"VPA_LEFTMARGIN", 259},  {"VPA_TOPMARGIN", 260},    {"VPA_RIGHTMARGIN", 261},  {"VPA_BOTTOMMARGIN", 262},
      {"VPA_OPTIONS", 265},     {"VPA_NTHGRAPH", 283},     {"VPA_FLAG_SHOWUSABLE", 0x10}, {"VAA_LINE_MAJORTIC", 2},
      {"VAA_LINE_MINORTIC", 3}, {"VOA_EXT_RECT", 1},       {"VOA_EXT_ELLIPSE", 2},    {"VEA_END2TYPE", 1544},
      {"VTA_FONT", 1296},       {"VTA_SIZE", 1297},
      {"FLAG_SET_BIT", 1},      {"FLAG_CLEAR_BIT", 2},     {"DeleteLeft", 2},         {"InsertRight", 3},
  };
  for (const auto& [name, value] : expected) {
    // Presence is checked first because operator[] adds an absent name with the value 0, which
    // would pass for CF_XYPAIR.
    ASSERT_TRUE(values.count(name)) << name;
    EXPECT_EQ(values[name], value) << name;
  }
  // Named by the program without a fixed value; each must exist.
  for (const char* name : {"VPA_GROUP", "VPA_UNGROUP", "VPA_BRINGTOFRONT", "VPA_SENDTOBACK", "VTA_ITALIC", "VTA_BOLD",
                           "VTA_UNDERLINE", "VTA_LINESPACING", "VTA_PARAGRAPHJUSTIFY",
                           "VTA_ORIENTATION", "VTA_RELORIENTATION", "VTA_COLOR", "InsertDown", "DeleteUp"})
    EXPECT_TRUE(values.count(name)) << name;
  // InsertDown and DeleteUp must differ from the modes that pick the other direction.
  EXPECT_NE(values["InsertDown"], 3);
  // An absent name would read as 0 and pass these two comparisons; the loop above is what catches
  // it.
  EXPECT_NE(values["DeleteUp"], 2);
}

TEST(TypeLibSource, ReadsTheTextSource) {
  // A # starts a comment outside quotes and is plain text inside them. The spaces around = are
  // optional.
  const char* text =
      "# comment\n"
      "library Demo {6E73CA05-CE63-11CF-B59C-0000929132CE} 2.3 \"Demo # library\"\n"
      "enum Kinds \"kinds\"\n"
      "  A = 0x10   # hexadecimal\n"
      "  B=-5 \"minus\"\n"
      "  C = 0xFFFFFFFF\n"
      "end\n";
  Library lib;
  std::string error;
  ASSERT_TRUE(tlbgen::ParseSource(text, lib, error)) << error;
  EXPECT_EQ(lib.name, "Demo");
  EXPECT_EQ(lib.doc, "Demo # library");
  EXPECT_EQ(lib.majorVersion, 2);
  EXPECT_EQ(lib.minorVersion, 3);
  EXPECT_EQ(lib.guid.Data4[7], 0xCE);
  ASSERT_EQ(lib.types.size(), 1u);
  ASSERT_EQ(lib.types[0].constants.size(), 3u);
  EXPECT_EQ(lib.types[0].constants[0].value, 16);
  EXPECT_EQ(lib.types[0].constants[1].value, -5);
  EXPECT_EQ(lib.types[0].constants[1].doc, "minus");
  // The source gives no ids for constants; they count up from 0x40000000 by position, so B, the
  // second, gets 0x40000001.
  EXPECT_EQ(lib.types[0].constants[1].memid, 0x40000001);
  // 0xFFFFFFFF is accepted as a 32-bit pattern and becomes -1 in the signed value.
  EXPECT_EQ(lib.types[0].constants[2].value, -1);
}

// A dispatch interface with a read-write property, a method with an
// optional and a by-reference parameter, and a coclass that offers it.
Library ObjectLibrary() {
  using platform::typelib::Function;
  using platform::typelib::Parameter;
  // The types added below land at indexes 2 and 3, after the two enums, and later tests address
  // them by these numbers.
  Library lib = SmallLibrary();
  platform::typelib::Type range;
  range.kind = TKIND_DISPATCH;
  range.name = "Range";
  range.guid.Data1 = 0x6E73CA11;
  range.doc = "A range";
  // A property has one function record per kind of access: both Top records share the name and the
  // id 2 and differ in the invoke kind. The put returns nothing and takes the new value as a
  // parameter. In Size, the 1 after the parameters counts the optional ones, which stand last in
  // the list: here Height.
  range.functions = {
      Function{"Top", 2, INVOKE_PROPERTYGET, VT_I4, {}, 0, "top row"},
      Function{"Top", 2, INVOKE_PROPERTYPUT, VT_EMPTY, {Parameter{"Value", VT_I4, PARAMFLAG_FIN}}, 0, "top row"},
      Function{"Size",
               501,
               INVOKE_FUNC,
               VT_EMPTY,
               {Parameter{"Width", VT_VARIANT | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT},
                Parameter{"Height", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT}},
               1,
               ""},
  };
  platform::typelib::Type cls;
  cls.kind = TKIND_COCLASS;
  cls.name = "RangeClass";
  cls.implemented = {{static_cast<WORD>(IMPLTYPEFLAG_FDEFAULT), "Range"}};
  lib.types.push_back(range);
  lib.types.push_back(cls);
  return lib;
}

// Like Name, but with room for eight: the member's own name comes first and its parameters follow
// in order. count says how many slots were filled, and those are the ones to free.
std::vector<std::string> Names(ITypeInfo* info, MEMBERID memid) {
  BSTR names[8] = {};
  UINT count = 0;
  EXPECT_EQ(info->GetNames(memid, names, 8, &count), S_OK);
  std::vector<std::string> out;
  for (UINT i = 0; i < count; ++i) {
    out.push_back(platform::BstrToUtf8(names[i]));
    SysFreeString(names[i]);
  }
  return out;
}

TEST(TypeLib, DispatchInterfacesAndCoclassesReadBack) {
  ITypeLib* lib = Load(platform::typelib::Write(ObjectLibrary()));
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(lib->GetTypeInfoCount(), 4u);
  TYPEKIND kind;
  ASSERT_EQ(lib->GetTypeInfoType(2, &kind), S_OK);
  EXPECT_EQ(kind, TKIND_DISPATCH);
  ITypeInfo* range = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(2, &range), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(range->GetTypeAttr(&attr), S_OK);
  // The get and the put of Top count separately, so two members give 3 functions.
  EXPECT_EQ(attr->cFuncs, 3);
  EXPECT_EQ(attr->cVars, 0);
  EXPECT_EQ(attr->guid.Data1, 0x6E73CA11u);
  range->ReleaseTypeAttr(attr);

  struct Expected {
    MEMBERID memid;
    INVOKEKIND invkind;
    VARTYPE result;
    std::vector<std::pair<VARTYPE, USHORT>> params;
    SHORT optional;
  };
  const Expected expected[] = {
      {2, INVOKE_PROPERTYGET, VT_I4, {}, 0},
      {2, INVOKE_PROPERTYPUT, VT_EMPTY, {{VT_I4, PARAMFLAG_FIN}}, 0},
      {501, INVOKE_FUNC, VT_EMPTY,
       {{VT_VARIANT | VT_BYREF, PARAMFLAG_FIN | PARAMFLAG_FOUT}, {VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT}}, 1},
  };
  for (UINT i = 0; i < 3; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(range->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(f->memid, expected[i].memid) << i;
    EXPECT_EQ(f->funckind, FUNC_DISPATCH);
    EXPECT_EQ(f->invkind, expected[i].invkind) << i;
    EXPECT_EQ(f->elemdescFunc.tdesc.vt, expected[i].result) << i;
    EXPECT_EQ(f->cParamsOpt, expected[i].optional) << i;
    ASSERT_EQ(f->cParams, static_cast<SHORT>(expected[i].params.size())) << i;
    for (SHORT k = 0; k < f->cParams; ++k) {
      EXPECT_EQ(f->lprgelemdescParam[k].tdesc.vt, expected[i].params[k].first) << i << k;
      EXPECT_EQ(f->lprgelemdescParam[k].paramdesc.wParamFlags, expected[i].params[k].second) << i << k;
    }
    range->ReleaseFuncDesc(f);
  }
  FUNCDESC* none = nullptr;
  EXPECT_EQ(range->GetFuncDesc(3, &none), TYPE_E_ELEMENTNOTFOUND);

  EXPECT_EQ(Names(range, 501), (std::vector<std::string>{"Size", "Width", "Height"}));
  BSTR doc = nullptr;
  ASSERT_EQ(range->GetDocumentation(2, nullptr, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(platform::BstrToUtf8(doc), "top row");
  SysFreeString(doc);

  // Member and parameter ids by name, without regard to case.
  std::u16string n0 = u"size", n1 = u"HEIGHT", n2 = u"Depth";
  LPOLESTR names[3] = {n0.data(), n1.data(), n2.data()};
  MEMBERID ids[3];
  // The first name is looked up as a member and the rest as parameters of it, so HEIGHT gives its
  // position, 1, and not a member id.
  EXPECT_EQ(range->GetIDsOfNames(names, 2, ids), S_OK);
  EXPECT_EQ(ids[0], 501);
  EXPECT_EQ(ids[1], 1);
  // Depth is no parameter of Size: the call fails as a whole and marks that entry with
  // MEMBERID_NIL. Asked for alone, as below, it is taken as a member name and is just as unknown.
  EXPECT_EQ(range->GetIDsOfNames(names, 3, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[2], MEMBERID_NIL);
  EXPECT_EQ(range->GetIDsOfNames(&names[2], 1, ids), DISP_E_UNKNOWNNAME);

  // FindName gives a property once.
  std::u16string top = u"top";
  ITypeInfo* infos[4] = {};
  MEMBERID memids[4];
  // There is room for four matches, so a result of 1 shows that get and put were merged and not
  // cut off by a lack of space.
  USHORT found = 4;
  ASSERT_EQ(lib->FindName(top.data(), 0, infos, memids, &found), S_OK);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(memids[0], 2);
  EXPECT_EQ(top, u"Top");
  infos[0]->Release();
  range->Release();

  // The coclass leads to its interface.
  ITypeInfo* cls = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(3, &cls), S_OK);
  ASSERT_EQ(cls->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_EQ(attr->cImplTypes, 1);
  cls->ReleaseTypeAttr(attr);
  HREFTYPE ref = 0;
  INT flags = 0;
  // The reference is a handle that has meaning for this type info; GetRefTypeInfo turns it into an
  // interface pointer.
  ASSERT_EQ(cls->GetRefTypeOfImplType(0, &ref), S_OK);
  ASSERT_EQ(cls->GetImplTypeFlags(0, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
  EXPECT_EQ(cls->GetRefTypeOfImplType(1, &ref), TYPE_E_ELEMENTNOTFOUND);
  // Fetched again so that the lookup does not rest on what the failed call left in ref.
  ASSERT_EQ(cls->GetRefTypeOfImplType(0, &ref), S_OK);
  ITypeInfo* iface = nullptr;
  ASSERT_EQ(cls->GetRefTypeInfo(ref, &iface), S_OK);
  EXPECT_EQ(Name(iface, MEMBERID_NIL), "Range");
  iface->Release();
  cls->Release();
  lib->Release();
}

TEST(TypeLib, RefusesInconsistentMembers) {
  using platform::typelib::Function;
  auto refused = [](const Library& l) {
    const std::string file = platform::typelib::Write(l);
    ITypeLib* lib = nullptr;
    return platform::LoadTypeLibFromMemory(file.data(), file.size(), &lib) == TYPE_E_INVDATAREAD && lib == nullptr;
  };
  // Each library below is a fresh ObjectLibrary with a single change, so its refusal can be put
  // down to that one rule.
  Library twice = ObjectLibrary();
  twice.types[2].functions[1].invkind = INVOKE_PROPERTYGET;  // two gets of one id
  Library renamed = ObjectLibrary();
  renamed.types[2].functions[1].name = "Bottom";  // one id, two names
  Library sameName = ObjectLibrary();
  sameName.types[2].functions[2].name = "TOP";  // one name, two ids
  Library onEnum = ObjectLibrary();
  onEnum.types[0].functions.push_back(Function{"Size", 3, INVOKE_FUNC, VT_EMPTY, {}, 0, ""});
  Library badKind = ObjectLibrary();
  // Invoke kinds are single bits: 3 would be a method (1) and a property get (2) at once.
  badKind.types[2].functions[2].invkind = static_cast<INVOKEKIND>(3);
  Library tooOptional = ObjectLibrary();
  // Size has two parameters, so three of them cannot be optional.
  tooOptional.types[2].functions[2].optional = 3;
  Library unknownInterface = ObjectLibrary();
  unknownInterface.types[3].implemented[0].name = "Colours";  // an enum, not an interface
  for (const Library* l : {&twice, &renamed, &sameName, &onEnum, &badKind, &tooOptional, &unknownInterface})
    EXPECT_TRUE(refused(*l)) << (l - &twice);
  // Every cut of a library with objects is refused too.
  const std::string good = platform::typelib::Write(ObjectLibrary());
  for (size_t n = 0; n < good.size(); ++n) {
    ITypeLib* lib = nullptr;
    EXPECT_TRUE(FAILED(platform::LoadTypeLibFromMemory(good.data(), n, &lib))) << n;
  }
}

TEST(TypeLibSource, ReadsDispatchInterfacesAndCoclasses) {
  const char* text =
      "library Demo {6E73CA05-CE63-11CF-B59C-0000929132CE} 1.0\n"
      "dispinterface Item {6E73CA0B-CE63-11CF-B59C-0000929132CE} \"An item\"\n"
      "  get Name 1 BSTR \"its name\"\n"
      "  property Visible 2 BOOL\n"
      "  method Close 504 void [SaveChanges:VARIANT]\n"
      "end\n"
      "dispinterface DataItem {6E73CA0D-CE63-11CF-B59C-0000929132CE} from Item\n"
      "  property Name 1 BSTR\n"
      "  get Cell 3 VARIANT Column:long Row:long\n"
      "  method Size 501 void Width:VARIANT* Height:VARIANT*\n"
      "end\n"
      "coclass Thing {6E73CA04-CE63-11CF-B59C-0000929132CE}\n"
      "  default DataItem\n"
      "  interface Item\n"
      "end\n";
  Library lib;
  std::string error;
  ASSERT_TRUE(tlbgen::ParseSource(text, lib, error)) << error;
  ASSERT_EQ(lib.types.size(), 3u);
  const auto& item = lib.types[0];
  EXPECT_EQ(item.kind, TKIND_DISPATCH);
  ASSERT_EQ(item.functions.size(), 4u);  // Name; Visible get and put; Close
  EXPECT_EQ(item.functions[0].doc, "its name");
  EXPECT_EQ(item.functions[2].invkind, INVOKE_PROPERTYPUT);
  EXPECT_EQ(item.functions[2].params.at(0).vt, VT_BOOL);
  // Square brackets in the source make a parameter optional: it is counted here and flagged in the
  // parameter itself.
  EXPECT_EQ(item.functions[3].optional, 1);
  EXPECT_EQ(item.functions[3].params.at(0).flags, PARAMFLAG_FIN | PARAMFLAG_FOPT);
  EXPECT_EQ(item.functions[3].result, VT_EMPTY);
  // The derived interface: Visible and Close inherited, Name replaced by a
  // read-write one, then its own.
  const auto& data = lib.types[1];
  std::vector<std::pair<std::string, INVOKEKIND>> members;
  for (const auto& f : data.functions) members.emplace_back(f.name, f.invkind);
  const std::vector<std::pair<std::string, INVOKEKIND>> expected = {
      {"Visible", INVOKE_PROPERTYGET}, {"Visible", INVOKE_PROPERTYPUT}, {"Close", INVOKE_FUNC},
      {"Name", INVOKE_PROPERTYGET},    {"Name", INVOKE_PROPERTYPUT},    {"Cell", INVOKE_PROPERTYGET},
      {"Size", INVOKE_FUNC}};
  // The order is checked too: a redeclared name drops the inherited record and is listed among the
  // derived interface's own members, so Name moves from first place to fourth, behind Close.
  EXPECT_EQ(members, expected);
  EXPECT_EQ(data.functions[6].params.at(1).vt, VT_VARIANT | VT_BYREF);
  // The star in VARIANT* sets VT_BYREF on the type and makes the parameter both input and output.
  EXPECT_EQ(data.functions[6].params.at(1).flags, PARAMFLAG_FIN | PARAMFLAG_FOUT);
  EXPECT_EQ(lib.types[2].implemented.size(), 2u);
  EXPECT_EQ(lib.types[2].implemented[0].flags, IMPLTYPEFLAG_FDEFAULT);
  // What the parser accepts the reader accepts.
  ITypeLib* loaded = Load(platform::typelib::Write(lib));
  ASSERT_NE(loaded, nullptr);
  loaded->Release();
}

TEST(TypeLibSource, ReportsFaultyObjectLines) {
  const std::string head =
      "library Demo {6E73CA05-CE63-11CF-B59C-0000929132CE} 1.0\n"
      "dispinterface I {6E73CA0B-CE63-11CF-B59C-0000929132CE}\n";
  // Names clash without regard to case, and two different names clash over one id. An interface
  // has to stand before whatever refers to it. Something left out is reported where the parser
  // notices it: an empty interface or coclass at its end line, an unclosed one at the end of the
  // file, with no line number.
  const std::pair<std::string, std::string> cases[] = {
      {"  get A 1 long\n", "end of file: dispinterface I is not closed with end"},
      {"end\n", "line 3: dispinterface I has no members"},
      {"  get A x long\nend\n", "line 3: bad member id x"},
      {"  get A 1 void\nend\n", "line 3: bad type void"},
      {"  method A 1 void B\nend\n", "line 3: bad parameter B"},
      {"  method A 1 void [B:long] C:long\nend\n", "line 3: parameter C follows an optional one"},
      {"  method A 1 void B:long b:long\nend\n", "line 3: parameter b is named twice"},
      {"  get A 1 long\n  get B 1 long\nend\n", "line 4: member B clashes with A"},
      {"  get A 1 long\n  get a 2 long\nend\n", "line 4: member a clashes with A"},
      {"  const A 1 long\nend\n", "line 3: unexpected 'const'"},
      {"  get A 1 long\nend\ndispinterface J {6E73CA0C-CE63-11CF-B59C-0000929132CE} from K\n",
       "line 5: no dispinterface K before this one"},
      {"  get A 1 long\nend\ncoclass C {6E73CA04-CE63-11CF-B59C-0000929132CE}\n  default K\nend\n",
       "line 6: no dispinterface K before this coclass"},
      {"  get A 1 long\nend\ncoclass C {6E73CA04-CE63-11CF-B59C-0000929132CE}\nend\n",
       "line 6: coclass C has no interface"},
  };
  for (const auto& [body, message] : cases) {
    Library lib;
    std::string error;
    EXPECT_FALSE(tlbgen::ParseSource(head + body, lib, error)) << body;
    EXPECT_EQ(error, message) << body;
  }
}

TEST(TypeLibSource, ReportsTheFaultyLine) {
  const std::string head = "library Demo {6E73CA05-CE63-11CF-B59C-0000929132CE} 1.0\n";
  const std::pair<std::string, std::string> cases[] = {
      {"enum E\n  A = 1\n", "end of file: enum E is not closed with end"},
      {"enum E\n  A = x\nend\n", "line 3: bad value x"},
      {"enum E\n  A = 1\n  a = 2\nend\n", "line 4: constant a is defined twice"},
      {"enum E\n  A = 1\nend\nenum e\n  B = 1\nend\n", "line 5: type e is defined twice"},
      {"enum E\nend\n", "line 3: enum E has no constants"},
      {"enum E\n  A = 4294967296\nend\n", "line 3: bad value 4294967296"},
      {"enum E\n  A = 1 \"open\nend\n", "line 3: unterminated text"},
      {"  A = 1\n", "line 2: unexpected 'A'"},
  };
  for (const auto& [body, message] : cases) {
    Library lib;
    std::string error;
    EXPECT_FALSE(tlbgen::ParseSource(head + body, lib, error)) << body;
    EXPECT_EQ(error, message) << body;
  }
  Library lib;
  std::string error;
  // Parsed without the head, because a library line has to come before the first type.
  EXPECT_FALSE(tlbgen::ParseSource("enum E\n", lib, error));
  EXPECT_EQ(error, "line 1: enum before the library line");
  EXPECT_FALSE(tlbgen::ParseSource("library Demo {bad} 1.0\n", lib, error));
  EXPECT_EQ(error, "line 1: bad GUID {bad}");
}

}  // namespace
