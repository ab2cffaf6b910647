#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/oleaut/typelib.h"
#include "platform/oleaut/typelib_format.h"
#include "tools/tlbgen/source.h"

namespace {

using platform::typelib::Library;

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

ITypeLib* Load(const std::string& bytes) {
  ITypeLib* lib = nullptr;
  EXPECT_EQ(platform::LoadTypeLibFromMemory(bytes.data(), bytes.size(), &lib), S_OK);
  return lib;
}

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
    std::u16string name = c.asked;
    ITypeInfo* info = nullptr;
    MEMBERID memid = 0;
    USHORT found = 1;
    ASSERT_EQ(lib->FindName(name.data(), 0, &info, &memid, &found), S_OK);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(name, c.spelling);
    if (found != 0) {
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
    EXPECT_TRUE(FAILED(platform::LoadTypeLibFromMemory(good.data(), n, &lib))) << n;
    EXPECT_EQ(lib, nullptr);
  }
  for (size_t i = 0; i < good.size(); ++i) {
    if (i == 10 || i == 11) continue;  // the format's minor version is informational
    std::string bad = good;
    bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    EXPECT_TRUE(FAILED(platform::LoadTypeLibFromMemory(bad.data(), bad.size(), &lib))) << i;
  }
  std::string longer = good + "x";
  EXPECT_EQ(platform::LoadTypeLibFromMemory(longer.data(), longer.size(), &lib), TYPE_E_INVDATAREAD);

  std::string newer = good;
  newer[8] = 2;
  EXPECT_EQ(platform::LoadTypeLibFromMemory(newer.data(), newer.size(), &lib), TYPE_E_UNSUPFORMAT);

  // Consistent checksum, impossible contents.
  const std::string body = good.substr(platform::typelib::kHeaderSize);
  const size_t typeCountAt = 16 + 2 + 2 + 4 + 2 + 4 + 6 + 4;  // after "Sample" and an empty help text
  std::string hugeCount = body;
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
  EXPECT_EQ(LoadTypeLib(dir.u16string().c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadTypeLib(u"", &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_EQ(LoadTypeLib(nullptr, &lib), E_INVALIDARG);

  const std::filesystem::path file = dir / "small.tlb";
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
  EXPECT_NE(values["DeleteUp"], 2);
}

TEST(TypeLibSource, ReadsTheTextSource) {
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
  EXPECT_EQ(lib.types[0].constants[1].memid, 0x40000001);
  EXPECT_EQ(lib.types[0].constants[2].value, -1);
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
  EXPECT_FALSE(tlbgen::ParseSource("enum E\n", lib, error));
  EXPECT_EQ(error, "line 1: enum before the library line");
  EXPECT_FALSE(tlbgen::ParseSource("library Demo {bad} 1.0\n", lib, error));
  EXPECT_EQ(error, "line 1: bad GUID {bad}");
}

}  // namespace
