// Compound files: structure, transactions, safe saving and damaged input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/storage/objidl.h"
#include "platform/storage/stgelement.h"
#include "file_size_limit.h"
#include "forwarding_storage.h"
#include "storage_test_util.h"

namespace fs = std::filesystem;
using vennora::storage::Narrow;
using vennora::storage::Widen;
using namespace storage_test;

namespace {

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRead = STGM_READ | STGM_SHARE_EXCLUSIVE;

const CLSID kClass = {0x6E73CA43, 0xCE63, 0x11CF, {0xB5, 0x9C, 0x00, 0x00, 0x92, 0x91, 0x32, 0xCE}};

class CompoundFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return TempDir() + "/" + name; }
};

TEST_F(CompoundFileTest, WritesAndReadsBackNestedStoragesAndStreams) {
  // Sizes on both sides of the 64-byte mini sector, the 4096-byte mini stream
  // cutoff and the 512-byte sector; names of 1 and 31 characters.
  const std::string path = Path("nested.cfb");
  Manifest manifest(path);
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
    ASSERT_EQ(WriteClassStg(root.p, kClass), S_OK);
    manifest.Storage("", kClass);
    for (size_t size : {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 100000}) {
      std::string name = "s" + std::to_string(size);
      WriteStream(root.p, name, Pattern(size, size));
      manifest.Stream(name, Pattern(size, size));
    }
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->CreateStorage(W("Sub").c_str(), kRW | STGM_TRANSACTED, 0, 0, &sub.p), S_OK);
    manifest.Storage("Sub", CLSID_NULL);
    Ptr<IStorage> deep;
    ASSERT_EQ(sub.p->CreateStorage(W("A").c_str(), kRW, 0, 0, &deep.p), S_OK);
    ASSERT_EQ(deep.p->SetClass(kClass), S_OK);
    manifest.Storage("Sub/A", kClass);
    std::string longName(31, 'L');
    WriteStream(deep.p, longName, Pattern(5000, 9));
    manifest.Stream("Sub/A/" + longName, Pattern(5000, 9));
    WriteStream(sub.p, "\001CompObj", "x");
    manifest.Stream("Sub/\001CompObj", "x");
    deep.reset();
    ASSERT_EQ(sub.p->Commit(STGC_ONLYIFCURRENT), S_OK);
    sub.reset();
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  }
  manifest.Save();

  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead | STGM_TRANSACTED, nullptr, 0, &root.p), S_OK);
  CLSID clsid;
  ASSERT_EQ(ReadClassStg(root.p, &clsid), S_OK);
  EXPECT_EQ(clsid, kClass);
  for (size_t size : {0, 1, 63, 64, 65, 511, 512, 4095, 4096, 4097, 100000})
    EXPECT_EQ(ReadStream(root.p, "s" + std::to_string(size)), Pattern(size, size)) << size;
  Ptr<IStorage> sub, deep;
  ASSERT_EQ(root.p->OpenStorage(W("SUB").c_str(), nullptr, kRead, nullptr, 0, &sub.p), S_OK)
      << "names compare without case";
  ASSERT_EQ(sub.p->OpenStorage(W("A").c_str(), nullptr, kRead, nullptr, 0, &deep.p), S_OK);
  EXPECT_EQ(ReadStream(deep.p, std::string(31, 'L')), Pattern(5000, 9));
  EXPECT_EQ(List(sub.p), (std::vector<std::string>{"A", "\001CompObj"}));
}

TEST_F(CompoundFileTest, ManyFatSectorsNeedTheDifat) {
  // More than 109 FAT sectors (7 MB of sectors) puts FAT sectors in the DIFAT.
  const std::string path = Path("difat.cfb");
  Manifest manifest(path);
  const std::string big = Pattern(8u << 20, 3);
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    WriteStream(root.p, "Big", big);
    WriteStream(root.p, "Small", "tail");
  }  // a direct root writes at its last Release
  manifest.Storage("", CLSID_NULL);
  manifest.Stream("Big", big);
  manifest.Stream("Small", "tail");
  manifest.Save();
  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  EXPECT_EQ(ReadStream(root.p, "Big"), big);
  EXPECT_EQ(ReadStream(root.p, "Small"), "tail");
}

TEST_F(CompoundFileTest, ManySiblingsKeepTheirOrder) {
  // Enough siblings for a tree several levels deep, with names that differ in
  // length and case; every one must be found again by name.
  const std::string path = Path("siblings.cfb");
  Manifest manifest(path);
  manifest.Storage("", CLSID_NULL);
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
    for (int i = 0; i < 300; ++i) {
      std::string name = (i % 2 ? "item" : "Item") + std::string(static_cast<size_t>(i % 7), 'z') + std::to_string(i);
      WriteStream(root.p, name, name);
      manifest.Stream(name, name);
    }
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  }
  manifest.Save();
  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  for (int i = 0; i < 300; ++i) {
    std::string name = (i % 2 ? "item" : "Item") + std::string(static_cast<size_t>(i % 7), 'z') + std::to_string(i);
    EXPECT_EQ(ReadStream(root.p, name), name);
  }
  // Enumeration gives the format's order: shorter names first.
  auto names = List(root.p);
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LE(names[i - 1].size(), names[i].size());

  // Asked about without opening, one by one and all at once, in any case;
  // names that are not there (or cannot be) are not found.
  Ptr<IStorage> again;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &again.p), S_OK);
  std::vector<std::u16string> asked;
  std::vector<DWORD> expected;
  for (int i = 299; i >= 0; --i) {
    std::string name = (i % 2 ? "ITEM" : "item") + std::string(static_cast<size_t>(i % 7), 'Z') + std::to_string(i);
    asked.push_back(W(name));
    expected.push_back(STGTY_STREAM);
    asked.push_back(W(name + "x"));
    expected.push_back(0);
  }
  for (const char* odd : {"", "Item0/", "zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz"}) {
    asked.push_back(W(odd));
    expected.push_back(0);
  }
  std::vector<DWORD> types;
  ASSERT_EQ(vennora::storage::ElementTypes(again.p, asked, types), S_OK);
  EXPECT_EQ(types, expected);
  // The same asked in UTF-8.
  std::vector<std::string> narrow;
  for (const auto& name : asked) narrow.push_back(Narrow(name));
  std::vector<DWORD> utf8Types;
  ASSERT_EQ(vennora::storage::ElementTypes(again.p, std::vector<std::string_view>(narrow.begin(), narrow.end()),
                                           utf8Types),
            S_OK);
  EXPECT_EQ(utf8Types, expected);
  for (size_t i = 0; i < asked.size(); ++i) {
    DWORD type = 0;
    HRESULT hr = vennora::storage::ElementType(again.p, asked[i].c_str(), &type);
    EXPECT_EQ(hr, expected[i] ? S_OK : STG_E_FILENOTFOUND) << Narrow(asked[i]);
    if (expected[i]) {
      EXPECT_EQ(type, expected[i]);
    }
  }
}

TEST_F(CompoundFileTest, NamesAskedInUtf8AreWidenedBeforeTheyAreLookedFor) {
  // Many elements; non-ASCII names among them.
  const std::string path = Path("utf8names.cfb");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
    for (int i = 0; i < 10; ++i) {
      Ptr<IStorage> sub;
      ASSERT_EQ(root.p->CreateStorage(W("Gr\u00f6\u00dfe " + std::to_string(i)).c_str(), kRW, 0, 0, &sub.p), S_OK);
    }
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  }
  Ptr<IStorage> back;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &back.p), S_OK);
  std::vector<std::string> asked;
  std::vector<DWORD> expected;
  for (int i = 0; i < 10; ++i) {
    asked.push_back("GR\u00f6\u00dfE " + std::to_string(i));  // ASCII letters in another case
    expected.push_back(STGTY_STORAGE);
  }
  for (const char* missing : {"Grosse 1", "Gr\u00f6\u00dfe 10", ""}) {
    asked.push_back(missing);
    expected.push_back(0);
  }
  std::vector<DWORD> types;
  ASSERT_EQ(vennora::storage::ElementTypes(back.p, std::vector<std::string_view>(asked.begin(), asked.end()), types),
            S_OK);
  EXPECT_EQ(types, expected);
}

TEST_F(CompoundFileTest, NamesAskedInAsciiDoNotFindUnitsPastAsciiThatEndInTheSameByte) {
  // Stored names whose units past ASCII end in the byte of an ASCII letter
  // (U+0141, U+8041, U+FF41, U+00C1 against "A"), also as the last unit of a
  // name of 31; many of them.
  const std::string path = Path("lookalike.cfb");
  const std::string pad(30, 'p');
  std::vector<std::string> stored;
  for (const char* unit : {"\u0141", "\u8041", "\uFF41", "\u00C1"})
    for (const std::string& rest : {std::string("0"), std::string("1")}) stored.push_back(unit + rest);
  stored.push_back(pad + "\u0141");
  stored.push_back(pad + "\u8041");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    for (const auto& name : stored) WriteStream(root.p, name, "s");
  }
  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  std::vector<std::string> asked = {"A0", "A1", "a0", "Q0", pad + "A", pad + "a", pad + "Q"};
  std::vector<DWORD> expected(asked.size(), 0);
  for (const auto& name : stored) {
    asked.push_back(name);
    expected.push_back(STGTY_STREAM);
  }
  std::vector<DWORD> types;
  ASSERT_EQ(vennora::storage::ElementTypes(root.p, std::vector<std::string_view>(asked.begin(), asked.end()), types),
            S_OK);
  EXPECT_EQ(types, expected);
}

TEST_F(CompoundFileTest, ALargeDirectoryAndMiniFatAreReadWhereverTheyAreNeeded) {
  // 1,801 entries (225 KiB of directory) and 9,600 mini sectors (38 KiB of
  // mini FAT): the blocks read as they are needed, in any order, give every
  // stream its bytes.
  const std::string path = Path("large_directory.cfb");
  constexpr int kStorages = 600;
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    for (int i = 0; i < kStorages; ++i) {
      Ptr<IStorage> sub;
      ASSERT_EQ(root.p->CreateStorage(W("S" + std::to_string(i)).c_str(), kRW, 0, 0, &sub.p), S_OK);
      WriteStream(sub.p, "Data", Pattern(1000, static_cast<unsigned>(i)));
    }
  }
  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  for (int i : {kStorages - 1, 0, kStorages / 2, 7, kStorages - 2}) {
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->OpenStorage(W("S" + std::to_string(i)).c_str(), nullptr, kRead, nullptr, 0, &sub.p), S_OK);
    EXPECT_EQ(ReadStream(sub.p, "Data"), Pattern(1000, static_cast<unsigned>(i))) << i;
  }
}

TEST_F(CompoundFileTest, AsciiNamesAskedAsStoredAreFoundWhateverTheirLength) {
  // Names of every length from 1 to 31,
  // asked as stored, in another case, one character off, and one
  // character too long.
  const std::string path = Path("ascii_lengths.cfb");
  const std::string letters = "Ab3De-Gh.Jk_Mn Pq(R)sTuVwXyZ0123";
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    for (size_t n = 1; n <= 31; ++n) {
      if (n % 2) {
        WriteStream(root.p, letters.substr(0, n), "s");
      } else {
        Ptr<IStorage> sub;
        ASSERT_EQ(root.p->CreateStorage(W(letters.substr(0, n)).c_str(), kRW, 0, 0, &sub.p), S_OK);
      }
    }
  }
  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  std::vector<std::string> asked;
  std::vector<DWORD> expected;
  for (size_t n = 1; n <= 31; ++n) {
    const std::string name = letters.substr(0, n);
    const DWORD type = n % 2 ? STGTY_STREAM : STGTY_STORAGE;
    std::string other = name, off = name;
    other[0] = 'a';
    off[n - 1] = '~';
    for (const auto& [text, want] : {std::pair{name, type}, {other, type}, {off, DWORD{0}}, {name + "!", DWORD{0}}}) {
      asked.push_back(text);
      expected.push_back(want);
    }
  }
  std::vector<DWORD> types;
  ASSERT_EQ(vennora::storage::ElementTypes(root.p, std::vector<std::string_view>(asked.begin(), asked.end()), types),
            S_OK);
  EXPECT_EQ(types, expected);
  std::vector<std::u16string> wide;
  for (const auto& name : asked) wide.push_back(W(name));
  ASSERT_EQ(vennora::storage::ElementTypes(root.p, wide, types), S_OK);
  EXPECT_EQ(types, expected);
}

TEST_F(CompoundFileTest, AnElementOpenedAloneIsTheOneItsStorageHolds) {
  // Opening one element of a storage read from a file makes only that
  // element; whatever is done through it is what the whole storage shows
  // and saves afterwards.
  const std::string path = Path("alone.cfb");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    for (int i = 0; i < 40; ++i) {
      Ptr<IStorage> sub;
      ASSERT_EQ(root.p->CreateStorage(W("S" + std::to_string(i)).c_str(), kRW, 0, 0, &sub.p), S_OK);
      WriteStream(sub.p, "Old", "old " + std::to_string(i));
    }
    WriteStream(root.p, "Top", "top");
  }
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root.p), S_OK);
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->OpenStorage(W("s17").c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &sub.p), S_OK);
    WriteStream(sub.p, "New", "new");
    ASSERT_EQ(sub.p->Commit(STGC_DEFAULT), S_OK);
    Ptr<IStream> top;
    ASSERT_EQ(root.p->OpenStream(W("Top").c_str(), nullptr, kRead, 0, &top.p), S_OK);
    // Still open while the root lists (and so makes) all its elements.
    EXPECT_EQ(List(root.p).size(), 41u);
    Ptr<IStream> second;
    EXPECT_EQ(root.p->OpenStream(W("Top").c_str(), nullptr, kRead, 0, &second.p), STG_E_ACCESSDENIED);
    Ptr<IStorage> subAgain;
    EXPECT_EQ(root.p->OpenStorage(W("S17").c_str(), nullptr, kRead, nullptr, 0, &subAgain.p), STG_E_ACCESSDENIED);
    sub.reset();
    ASSERT_EQ(root.p->OpenStorage(W("S17").c_str(), nullptr, kRead, nullptr, 0, &subAgain.p), S_OK);
    EXPECT_EQ(ReadStream(subAgain.p, "New"), "new");
    subAgain.reset();
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  }
  {
    // A transacted root copied before the element was made, then reverted.
    Ptr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root.p), S_OK);
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->OpenStorage(W("S3").c_str(), nullptr, kRW, nullptr, 0, &sub.p), S_OK);
    WriteStream(sub.p, "Old", "changed", STGM_CREATE);
    sub.reset();
    ASSERT_EQ(root.p->Revert(), S_OK);
    ASSERT_EQ(root.p->OpenStorage(W("S3").c_str(), nullptr, kRW, nullptr, 0, &sub.p), S_OK);
    EXPECT_EQ(ReadStream(sub.p, "Old"), "old 3");
  }
  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  EXPECT_EQ(List(root.p).size(), 41u);
  for (int i = 0; i < 40; ++i) {
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->OpenStorage(W("S" + std::to_string(i)).c_str(), nullptr, kRead, nullptr, 0, &sub.p), S_OK);
    EXPECT_EQ(ReadStream(sub.p, "Old"), "old " + std::to_string(i));
    EXPECT_EQ(List(sub.p).size(), i == 17 ? 2u : 1u) << i;
  }
}

TEST_F(CompoundFileTest, NamesAreCheckedAndUnique) {
  Ptr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | kRW | STGM_DELETEONRELEASE, 0, &root.p), S_OK);
  Ptr<IStream> s;
  EXPECT_EQ(root.p->CreateStream(W(std::string(32, 'n')).c_str(), kRW, 0, 0, &s.p), STG_E_INVALIDNAME);
  EXPECT_EQ(root.p->CreateStream(W("a/b").c_str(), kRW, 0, 0, &s.p), STG_E_INVALIDNAME);
  EXPECT_EQ(root.p->CreateStream(W("").c_str(), kRW, 0, 0, &s.p), STG_E_INVALIDNAME);
  ASSERT_EQ(root.p->CreateStream(W("Name").c_str(), kRW, 0, 0, &s.p), S_OK);
  s.reset();
  EXPECT_EQ(root.p->CreateStream(W("NAME").c_str(), kRW, 0, 0, &s.p), STG_E_FILEALREADYEXISTS);
  ASSERT_EQ(root.p->CreateStream(W("NAME").c_str(), kRW | STGM_CREATE, 0, 0, &s.p), S_OK);
  // An element can be open once.
  Ptr<IStream> again;
  EXPECT_EQ(root.p->OpenStream(W("Name").c_str(), nullptr, kRW, 0, &again.p), STG_E_ACCESSDENIED);
  s.reset();
  EXPECT_EQ(root.p->OpenStream(W("Name").c_str(), nullptr, kRW, 0, &again.p), S_OK);
  again.reset();
  EXPECT_EQ(root.p->OpenStream(W("Missing").c_str(), nullptr, kRW, 0, &again.p), STG_E_FILENOTFOUND);
  EXPECT_EQ(root.p->RenameElement(W("Name").c_str(), W("Other").c_str()), S_OK);
  EXPECT_EQ(root.p->DestroyElement(W("Name").c_str()), STG_E_FILENOTFOUND);
  EXPECT_EQ(root.p->DestroyElement(W("other").c_str()), S_OK);
}

TEST_F(CompoundFileTest, TransactedStoragesCommitAndRevert) {
  const std::string path = Path("transact.cfb");
  Ptr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
  WriteStream(root.p, "Kept", "1");
  ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  const std::string committed = ReadFile(path);

  Ptr<IStorage> sub;
  ASSERT_EQ(root.p->CreateStorage(W("Item").c_str(), kRW | STGM_TRANSACTED, 0, 0, &sub.p), S_OK);
  WriteStream(sub.p, "Contents", "first");
  ASSERT_EQ(sub.p->Commit(STGC_ONLYIFCURRENT), S_OK);
  WriteStream(sub.p, "Contents", "second", STGM_CREATE);
  ASSERT_EQ(sub.p->Revert(), S_OK);
  EXPECT_EQ(ReadStream(sub.p, "Contents"), "first");
  sub.reset();
  // Nothing reaches the file before the root commits.
  EXPECT_EQ(ReadFile(path), committed);
  ASSERT_EQ(root.p->Revert(), S_OK);
  EXPECT_TRUE(List(root.p) == std::vector<std::string>{"Kept"});
  root.reset();

  // Copying storages between files.
  Ptr<IStorage> src, dst;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &src.p), S_OK);
  ASSERT_EQ(src.p->CreateStorage(W("Item").c_str(), kRW | STGM_TRANSACTED, 0, 0, &sub.p), S_OK);
  WriteStream(sub.p, "Contents", Pattern(6000, 1));
  ASSERT_EQ(sub.p->Commit(STGC_DEFAULT), S_OK);
  sub.reset();
  ASSERT_EQ(StgCreateDocfile(W(Path("copy.cfb")).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &dst.p), S_OK);
  ASSERT_EQ(src.p->CopyTo(0, nullptr, nullptr, dst.p), S_OK);
  ASSERT_EQ(dst.p->Commit(STGC_DEFAULT), S_OK);
  dst.reset();
  ASSERT_EQ(StgOpenStorage(W(Path("copy.cfb")).c_str(), nullptr, kRead, nullptr, 0, &dst.p), S_OK);
  ASSERT_EQ(dst.p->OpenStorage(W("Item").c_str(), nullptr, kRead, nullptr, 0, &sub.p), S_OK);
  EXPECT_EQ(ReadStream(sub.p, "Contents"), Pattern(6000, 1));
  EXPECT_EQ(ReadStream(dst.p, "Kept"), "1");
}

// Streams and storages are created and opened alike, each only as its own
// kind; a name that cannot be one is not found.
TEST_F(CompoundFileTest, StreamsAndStoragesOpenOnlyAsTheirKind) {
  Ptr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | kRW | STGM_DELETEONRELEASE, 0, &root.p), S_OK);
  Ptr<IStorage> sub;
  EXPECT_EQ(root.p->CreateStorage(W("a/b").c_str(), kRW, 0, 0, &sub.p), STG_E_INVALIDNAME);
  ASSERT_EQ(root.p->CreateStorage(W("Sub").c_str(), kRW, 0, 0, &sub.p), S_OK);
  Ptr<IStream> s;
  EXPECT_EQ(root.p->CreateStream(W("sub").c_str(), kRW, 0, 0, &s.p), STG_E_FILEALREADYEXISTS);
  ASSERT_EQ(root.p->CreateStream(W("Data").c_str(), kRW, 0, 0, &s.p), S_OK);
  sub.reset();
  s.reset();
  EXPECT_EQ(root.p->CreateStorage(W("Data").c_str(), kRW, 0, 0, &sub.p), STG_E_FILEALREADYEXISTS);
  Ptr<IStream> stream;
  Ptr<IStorage> storage;
  EXPECT_EQ(root.p->OpenStream(W("Sub").c_str(), nullptr, kRW, 0, &stream.p), STG_E_FILENOTFOUND);
  EXPECT_EQ(root.p->OpenStorage(W("Data").c_str(), nullptr, kRW, nullptr, 0, &storage.p), STG_E_FILENOTFOUND);
  EXPECT_EQ(root.p->OpenStream(W("a/b").c_str(), nullptr, kRW, 0, &stream.p), STG_E_FILENOTFOUND);
  EXPECT_EQ(root.p->OpenStorage(W("a/b").c_str(), nullptr, kRW, nullptr, 0, &storage.p), STG_E_FILENOTFOUND);
  ASSERT_EQ(root.p->OpenStorage(W("Sub").c_str(), nullptr, kRW, nullptr, 0, &storage.p), S_OK);
  EXPECT_EQ(root.p->OpenStorage(W("Sub").c_str(), nullptr, kRW, nullptr, 0, &sub.p), STG_E_ACCESSDENIED);
}

TEST_F(CompoundFileTest, ReadOnlyStoragesRefuseChanges) {
  const std::string path = Path("readonly.cfb");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    WriteStream(root.p, "S", "data");
  }
  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  Ptr<IStream> s;
  EXPECT_EQ(root.p->CreateStream(W("T").c_str(), kRW, 0, 0, &s.p), STG_E_ACCESSDENIED);
  ASSERT_EQ(root.p->OpenStream(W("S").c_str(), nullptr, kRead, 0, &s.p), S_OK);
  ULONG n = 0;
  EXPECT_EQ(s.p->Write("x", 1, &n), STG_E_ACCESSDENIED);
  EXPECT_EQ(root.p->DestroyElement(W("S").c_str()), STG_E_ACCESSDENIED);
}

TEST_F(CompoundFileTest, ReadsAFileOfAnIndependentWriter) {
  Ptr<IStorage> root;
  std::string path = std::string(VENNORA_SOURCE_DIR) + "/tests/storage/data/gsf_nested.cfb";
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  EXPECT_EQ(ReadStream(root.p, "Alpha"), "hello world");
  Ptr<IStorage> sub, deep;
  ASSERT_EQ(root.p->OpenStorage(W("Sub1").c_str(), nullptr, kRead, nullptr, 0, &sub.p), S_OK);
  std::string big(5000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7 + 3) % 251);
  EXPECT_EQ(ReadStream(sub.p, "Big"), big);
  EXPECT_EQ(ReadStream(sub.p, "Empty"), "");
  ASSERT_EQ(sub.p->OpenStorage(W("Deep").c_str(), nullptr, kRead, nullptr, 0, &deep.p), S_OK);
  EXPECT_EQ(ReadStream(deep.p, "Small"), std::string(100, 'x'));
}

TEST_F(CompoundFileTest, ReadsVersionFourFiles) {
  // A version-4 file (4096-byte sectors) made by hand: one 5000-byte stream
  // in two sectors and one 10-byte stream in the mini stream.
  std::vector<uint8_t> f(4096 * 7, 0);
  auto put16 = [&](size_t at, uint16_t v) { f[at] = v & 0xFF, f[at + 1] = v >> 8; };
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = (v >> (8 * i)) & 0xFF; };
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(sig, sig + 8, f.begin());
  put16(24, 0x3E), put16(26, 4), put16(28, 0xFFFE), put16(30, 12), put16(32, 6);
  put32(40, 1);  // directory sectors
  put32(44, 1);  // FAT sectors
  put32(48, 3);  // first directory sector
  put32(56, 4096);
  put32(60, 4), put32(64, 1);  // mini FAT
  put32(68, 0xFFFFFFFE);
  put32(76, 0);  // FAT at sector 0
  for (int i = 1; i < 109; ++i) put32(76 + 4 * i, 0xFFFFFFFF);
  auto sector = [&](uint32_t s) { return 4096 * (s + 1); };
  // FAT: 0 FAT, 1-2 the big stream, 3 directory, 4 mini FAT, 5 mini stream.
  for (uint32_t i = 0; i < 1024; ++i) put32(sector(0) + 4 * i, 0xFFFFFFFF);
  put32(sector(0), 0xFFFFFFFD);
  put32(sector(0) + 4, 2), put32(sector(0) + 8, 0xFFFFFFFE);
  put32(sector(0) + 12, 0xFFFFFFFE), put32(sector(0) + 16, 0xFFFFFFFE), put32(sector(0) + 20, 0xFFFFFFFE);
  for (uint32_t i = 0; i < 5000; ++i) f[sector(1) + i] = static_cast<uint8_t>(i % 13);
  for (uint32_t i = 0; i < 1024; ++i) put32(sector(4) + 4 * i, 0xFFFFFFFF);
  put32(sector(4), 0xFFFFFFFE);
  for (int i = 0; i < 10; ++i) f[sector(5) + i] = static_cast<uint8_t>('0' + i);
  auto entry = [&](int id, const std::u16string& name, uint8_t type, uint32_t left, uint32_t right, uint32_t child,
                   uint32_t start, uint32_t size) {
    size_t at = sector(3) + 128 * static_cast<size_t>(id);
    for (size_t i = 0; i < name.size(); ++i) put16(at + 2 * i, name[i]);
    put16(at + 64, static_cast<uint16_t>((name.size() + 1) * 2));
    f[at + 66] = type;
    f[at + 67] = 1;
    put32(at + 68, left), put32(at + 72, right), put32(at + 76, child);
    put32(at + 116, start), put32(at + 120, size);
  };
  for (int id = 0; id < 32; ++id) entry(id, u"", 0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0);
  entry(0, u"Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, 1, 5, 64);
  entry(1, u"Large", 2, 2, 0xFFFFFFFF, 0xFFFFFFFF, 1, 5000);
  entry(2, u"Tiny", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 10);

  Ptr<IStorage> root;
  ASSERT_EQ(vennora::storage::OpenStorageOnMemory(f.data(), f.size(), &root.p), S_OK);
  std::string large(5000, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i % 13);
  EXPECT_EQ(ReadStream(root.p, "Large"), large);
  EXPECT_EQ(ReadStream(root.p, "Tiny"), "0123456789");
  root.reset();

  // A stream size past the file's six data sectors is refused when the
  // entry is read: 2^64 - 1 would wrap the sector count.
  for (uint64_t size : {~uint64_t{0}, uint64_t{1} << 63, uint64_t{6 * 4096 + 1}}) {
    std::vector<uint8_t> bad = f;
    for (int i = 0; i < 8; ++i) bad[sector(3) + 128 + 120 + i] = static_cast<uint8_t>(size >> (8 * i));
    Ptr<IStorage> damaged;
    ASSERT_EQ(vennora::storage::OpenStorageOnMemory(bad.data(), bad.size(), &damaged.p), S_OK) << size;
    Ptr<IStream> s;
    EXPECT_EQ(damaged.p->OpenStream(W("Large").c_str(), nullptr, kRead, 0, &s.p), STG_E_DOCFILECORRUPT) << size;
    Ptr<IEnumSTATSTG> list;
    EXPECT_EQ(damaged.p->EnumElements(0, nullptr, 0, &list.p), STG_E_DOCFILECORRUPT) << size;
  }
}

TEST_F(CompoundFileTest, OnlyRegularFilesAreOpened) {
  // A FIFO with no writer would block an ordinary open for ever; it and a
  // folder are refused at once, as a file that cannot be opened.
  const std::string fifo = Path("pipe.cfb");
  fs::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = Path("folder.cfb");
  fs::create_directories(folder);
  for (const std::string& path : {fifo, folder}) {
    Ptr<IStorage> root;
    EXPECT_EQ(StgOpenStorage(W(path).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root.p),
              STG_E_ACCESSDENIED)
        << path;
    EXPECT_EQ(root.p, nullptr);
    EXPECT_EQ(StgIsStorageFile(W(path).c_str()), STG_E_ACCESSDENIED) << path;
  }
  fs::remove(fifo);
}

TEST_F(CompoundFileTest, ASaveThatFailsLeavesThePreviousFile) {
  // A stream whose sectors lie outside the file cannot be copied into the new
  // file: the save fails and the old file stays as it was, with no leftovers.
  const fs::path dir = Path("failsave");
  fs::create_directories(dir);
  const std::string path = (dir / "n.cfb").string();
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    WriteStream(root.p, "Big", Pattern(10000, 2));
  }
  const std::string full = ReadFile(path);
  Ptr<IStorage> root;
  {
    // Point the chain of "Big" (directory entry 1) past the end of the file:
    // its first sector's FAT entry names a sector the file does not have.
    std::string patched = full;
    size_t dirOffset = 512 * (1 + static_cast<size_t>(Le32(full, 48)));
    size_t fatOffset = 512 * (1 + static_cast<size_t>(Le32(full, 76)));
    uint32_t start = Le32(full, dirOffset + 128 + 116);
    uint32_t beyond = static_cast<uint32_t>(full.size() / 512 + 100);
    for (int i = 0; i < 4; ++i) patched[fatOffset + 4 * start + i] = static_cast<char>(beyond >> (8 * i));
    WriteFile(path, patched);
  }
  const std::string before = ReadFile(path);
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root.p), S_OK);
  WriteStream(root.p, "New", "n");
  EXPECT_TRUE(FAILED(root.p->Commit(STGC_DEFAULT)));
  root.reset();
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Another program that writes over an open compound file in place (a copy
// onto its name) leaves sectors that no longer hold the streams the
// directory read at the opening names: neither a read nor a save takes them,
// and the file stays as the other program wrote it.
TEST_F(CompoundFileTest, BytesWrittenOverTheOpenFileByAnotherProgramAreNotTaken) {
  const std::string path = Path("overwritten.cfb");
  const std::string other = Pattern(30000, 7);
  const std::vector<std::pair<const char*, std::function<void()>>> writers = {
      {"same length", [&] { WriteFile(path, Pattern(fs::file_size(path), 5)); }},
      {"longer", [&] { WriteFile(path, other); }},
      {"cut short", [&] { fs::resize_file(path, 1024); }},
  };
  for (const auto& [what, writeOver] : writers) {
    {
      Ptr<IStorage> root;
      ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
      WriteStream(root.p, "Big", Pattern(10000, 2));
    }
    // The file was last written a while ago, so a write now moves its time.
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    Ptr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root.p), S_OK);
    writeOver();
    const std::string written = ReadFile(path);
    Ptr<IStorage> copy;
    ASSERT_EQ(StgCreateDocfile(W(Path("copy.cfb")).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &copy.p), S_OK);
    const HRESULT copied = root.p->CopyTo(0, nullptr, nullptr, copy.p);
    EXPECT_TRUE(FAILED(copied) || FAILED(copy.p->Commit(STGC_DEFAULT))) << what;
    EXPECT_EQ(ReadStream(root.p, "Big"), "<open failed>") << what;
    WriteStream(root.p, "New", "n");
    EXPECT_EQ(root.p->Commit(STGC_DEFAULT), STG_E_SHAREVIOLATION) << what;
    root.reset();
    EXPECT_EQ(ReadFile(path), written) << what;
  }
}

// A commit asked to be current is refused once another program has put a
// file of its own under the name (a save of its own, renamed into place) or
// written into the file: its work stays. The root's own commits, and a file
// since removed, do not count.
TEST_F(CompoundFileTest, ACommitOnlyIfCurrentLeavesAnotherProgramsFile) {
  const std::string path = Path("current.cfb");
  const std::vector<std::pair<const char*, std::function<void()>>> others = {
      {"renamed over", [&] {
         WriteFile(path + ".other", "another program's file");
         fs::rename(path + ".other", path);
       }},
      {"written into", [&] { WriteFile(path, "another program's file"); }},
  };
  for (const auto& [what, otherSaves] : others) {
    {
      Ptr<IStorage> root;
      ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
      WriteStream(root.p, "A", "a");
    }
    const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    Ptr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root.p), S_OK);
    WriteStream(root.p, "B", "b");
    ASSERT_EQ(root.p->Commit(STGC_ONLYIFCURRENT), S_OK) << what;
    WriteStream(root.p, "C", "c");
    ASSERT_EQ(root.p->Commit(STGC_ONLYIFCURRENT), S_OK) << what;
    otherSaves();
    WriteStream(root.p, "D", "d");
    EXPECT_EQ(root.p->Commit(STGC_ONLYIFCURRENT), STG_E_NOTCURRENT) << what;
    EXPECT_EQ(ReadFile(path), "another program's file") << what;
    fs::remove(path);
    EXPECT_EQ(root.p->Commit(STGC_ONLYIFCURRENT), S_OK) << what;
    EXPECT_EQ(ReadStream(root.p, "D"), "d") << what;
  }
}

TEST_F(CompoundFileTest, FreedSectorsAreNotKept) {
  const std::string path = Path("shrink.cfb");
  Ptr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
  WriteStream(root.p, "A", Pattern(200000, 1));
  WriteStream(root.p, "B", Pattern(3000, 2));
  ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  const auto big = fs::file_size(path);
  ASSERT_EQ(root.p->DestroyElement(W("A").c_str()), S_OK);
  ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  EXPECT_LT(fs::file_size(path), big - 190000);
  EXPECT_EQ(ReadStream(root.p, "B"), Pattern(3000, 2));
}

TEST_F(CompoundFileTest, LargeStreamsSurviveRepeatedSaves) {
  // Large streams live in a scratch file that a save turns into the saved
  // file; changing them afterwards must not touch what was saved.
  const std::string path = Path("resave.cfb");
  Manifest manifest(path);
  std::string a = Pattern(300000, 1), b = Pattern(70000, 2);
  Ptr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
  WriteStream(root.p, "A", a);
  WriteStream(root.p, "B", b);
  ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  const std::string first = ReadFile(path);
  {
    Ptr<IStream> s;
    ASSERT_EQ(root.p->OpenStream(W("A").c_str(), nullptr, kRW, 0, &s.p), S_OK);
    LARGE_INTEGER at;
    at.QuadPart = 1000;
    ASSERT_EQ(s.p->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
    ULONG n;
    ASSERT_EQ(s.p->Write("changed", 7, &n), S_OK);
    a.replace(1000, 7, "changed");
  }
  EXPECT_EQ(ReadFile(path), first) << "the saved file is not changed before the next save";
  ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  // A copy of B under another name shares its bytes; the file must not.
  Ptr<IStorage> sub;
  ASSERT_EQ(root.p->CreateStorage(W("Copy").c_str(), kRW, 0, 0, &sub.p), S_OK);
  WriteStream(sub.p, "B", b);
  sub.reset();
  WriteStream(root.p, "C", Pattern(100000, 3));
  ASSERT_EQ(root.p->Revert(), S_OK);
  ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  root.reset();
  manifest.Storage("", CLSID_NULL);
  manifest.Stream("A", a);
  manifest.Stream("B", b);
  manifest.Save();
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  EXPECT_EQ(ReadStream(root.p, "A"), a);
  EXPECT_EQ(ReadStream(root.p, "B"), b);
  EXPECT_EQ(List(root.p), (std::vector<std::string>{"A", "B"}));
}

TEST_F(CompoundFileTest, StreamsSeekAndResize) {
  Ptr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | kRW | STGM_DELETEONRELEASE, 0, &root.p), S_OK);
  Ptr<IStream> s;
  ASSERT_EQ(root.p->CreateStream(W("S").c_str(), kRW, 0, 0, &s.p), S_OK);
  ULONG n;
  ASSERT_EQ(s.p->Write("abcdef", 6, &n), S_OK);
  LARGE_INTEGER move;
  move.QuadPart = -2;
  ULARGE_INTEGER pos;
  ASSERT_EQ(s.p->Seek(move, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos.QuadPart, 4u);
  char buf[8] = {};
  ASSERT_EQ(s.p->Read(buf, 8, &n), S_OK);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(std::string(buf, 2), "ef");
  move.QuadPart = -10;
  EXPECT_EQ(s.p->Seek(move, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
  // Past what a version-3 file can hold: refused, and the stream is unchanged.
  ULARGE_INTEGER size;
  size.QuadPart = 0x80000001ull;
  EXPECT_EQ(s.p->SetSize(size), STG_E_DOCFILETOOLARGE);
  move.QuadPart = 0x7FFFFFFF;
  ASSERT_EQ(s.p->Seek(move, STREAM_SEEK_SET, &pos), S_OK);
  EXPECT_EQ(s.p->Write("xy", 2, &n), STG_E_DOCFILETOOLARGE);
  move.QuadPart = INT64_MAX;
  EXPECT_EQ(s.p->Seek(move, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION) << "the position would overflow";
  STATSTG st;
  ASSERT_EQ(s.p->Stat(&st, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 6u);
  size.QuadPart = 3;
  ASSERT_EQ(s.p->SetSize(size), S_OK);
  ASSERT_EQ(s.p->Stat(&st, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(st.cbSize.QuadPart, 3u);
  EXPECT_EQ(Narrow(st.pwcsName), "S");
  CoTaskMemFree(st.pwcsName);

  // Large streams (kept in the scratch file): growing reads as zeros, also
  // over bytes that a shrink dropped.
  std::string big = Pattern(100000, 4);
  s.reset();
  ASSERT_EQ(root.p->CreateStream(W("Big").c_str(), kRW, 0, 0, &s.p), S_OK);
  ASSERT_EQ(s.p->Write(big.data(), static_cast<ULONG>(big.size()), &n), S_OK);
  size.QuadPart = 70000;
  ASSERT_EQ(s.p->SetSize(size), S_OK);
  move.QuadPart = 150000;
  ASSERT_EQ(s.p->Seek(move, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(s.p->Write("end", 3, &n), S_OK);
  s.reset();
  std::string expect = big.substr(0, 70000) + std::string(80000, '\0') + "end";
  EXPECT_EQ(ReadStream(root.p, "Big"), expect);
}

// A large stream cut down below the size kept in the scratch file, to a
// plain or a small stream, is saved with its bytes.
TEST_F(CompoundFileTest, LargeStreamsCutDownAreSavedWhole) {
  const std::string path = Path("shrunk.cfb");
  Manifest manifest(path);
  manifest.Storage("", CLSID_NULL);
  Ptr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
  std::map<std::string, std::string> kept;
  for (auto [name, size] : {std::pair<std::string, size_t>{"Plain", 5000}, {"Small", 100}}) {
    std::string bytes = Pattern(100000, static_cast<unsigned>(size));
    WriteStream(root.p, name, bytes);
    Ptr<IStream> s;
    ASSERT_EQ(root.p->OpenStream(W(name).c_str(), nullptr, kRW, 0, &s.p), S_OK);
    ULARGE_INTEGER cut;
    cut.QuadPart = size;
    ASSERT_EQ(s.p->SetSize(cut), S_OK);
    kept[name] = bytes.substr(0, size);
    manifest.Stream(name, kept[name]);
  }
  ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  root.reset();
  manifest.Save();
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  for (const auto& [name, bytes] : kept) EXPECT_EQ(ReadStream(root.p, name), bytes) << name;
}

// Damaged files: each must give a failure (at open, when the stream is read
// or when the root's elements are listed), never a crash or a read outside
// the data.
TEST_F(CompoundFileTest, DamagedFilesGiveErrors) {
  const std::string path = Path("damage_base.cfb");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    WriteStream(root.p, "Big", Pattern(5000, 4));
    WriteStream(root.p, "Mini", Pattern(300, 5));
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->CreateStorage(W("Sub").c_str(), kRW, 0, 0, &sub.p), S_OK);
  }
  const std::string good = ReadFile(path);
  const size_t dirAt = 512 * (1 + static_cast<size_t>(Le32(good, 48)));
  const size_t fatAt = 512 * (1 + static_cast<size_t>(Le32(good, 76)));
  // Directory ids: 0 root, then the root's children in name order: Big, Sub, Mini.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  auto set32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  };
  const Case cases[] = {
      {"truncated header", [](std::string& s) { s.resize(100); }},
      {"truncated to the first sectors", [](std::string& s) { s.resize(1024); }},
      {"bad byte order", [&](std::string& s) { s[28] = 0; }},
      {"bad sector shift", [&](std::string& s) { s[30] = 20; }},
      {"FAT sector count beyond the file", [&](std::string& s) { set32(s, 44, 0x7FFFFFFF); }},
      {"FAT sector outside the file", [&](std::string& s) { set32(s, 76, 0x00FFFFFF); }},
      {"directory chain loops", [&](std::string& s) {
         uint32_t d = Le32(s, 48);
         set32(s, fatAt + 4 * d, d);
       }},
      {"stream chain loops", [&](std::string& s) { set32(s, fatAt + 4 * 1, 0); }},
      {"stream chain points outside the file", [&](std::string& s) { set32(s, fatAt + 4 * 1, 0x0FFFFFF0); }},
      {"stream start outside the file", [&](std::string& s) { set32(s, dirAt + 128 + 116, 0x0FFFFFF0); }},
      {"sibling points to itself", [&](std::string& s) { set32(s, dirAt + 128 + 68, 1); }},
      {"sibling id beyond the directory", [&](std::string& s) { set32(s, dirAt + 128 + 72, 5000); }},
      {"child of the root is unknown", [&](std::string& s) { set32(s, dirAt + 76, 4000); }},
      {"entry of no type in the tree", [&](std::string& s) { s[dirAt + 128 + 66] = 0; }},
      {"name length is odd", [&](std::string& s) { s[dirAt + 128 + 64] = 7; }},
      {"mini stream size too small", [&](std::string& s) { set32(s, dirAt + 120, 64); }},
      {"mini FAT chain loops", [&](std::string& s) {
         size_t mf = 512 * (1 + static_cast<size_t>(Le32(s, 60)));
         set32(s, mf, 0);
       }},
      {"big stream size beyond its chain", [&](std::string& s) { set32(s, dirAt + 128 + 120, 900000); }},
      {"two streams of one name", [&](std::string& s) {
         // "Sub" becomes an empty stream "BIG".
         s[dirAt + 256] = 'B';
         s[dirAt + 258] = 'I';
         s[dirAt + 260] = 'G';
         s[dirAt + 256 + 66] = 2;
         set32(s, dirAt + 256 + 116, 0xFFFFFFFE);
         set32(s, dirAt + 256 + 120, 0);
       }},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    c.damage(bad);
    Ptr<IStorage> root;
    HRESULT hr = vennora::storage::OpenStorageOnMemory(bad.data(), bad.size(), &root.p);
    if (FAILED(hr)) continue;
    bool failed = false;
    for (const char* name : {"Big", "Mini"}) {
      Ptr<IStream> s;
      HRESULT o = root.p->OpenStream(W(name).c_str(), nullptr, kRead, 0, &s.p);
      if (FAILED(o)) {
        failed = true;
        continue;
      }
      char buf[6000];
      ULONG n = 0;
      if (FAILED(s.p->Read(buf, sizeof buf, &n))) failed = true;
    }
    Ptr<IEnumSTATSTG> list;
    if (FAILED(root.p->EnumElements(0, nullptr, 0, &list.p))) {
      failed = true;
      // Elements that cannot be listed are never copied as if there were none.
      Ptr<IStorage> copy;
      ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | kRW | STGM_DELETEONRELEASE, 0, &copy.p), S_OK);
      EXPECT_EQ(root.p->CopyTo(0, nullptr, nullptr, copy.p), STG_E_DOCFILECORRUPT) << c.what;
    }
    EXPECT_TRUE(failed) << c.what;
  }
}

// The entries of a storage other than the root are checked when it is first
// opened: a damaged one fails then while the rest of the file reads, and no
// save or copy writes it as if it were empty.
TEST_F(CompoundFileTest, ADamagedStorageFailsWhenOpenedAndIsNeverSavedEmpty) {
  const std::string path = Path("damaged_sub.cfb");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    WriteStream(root.p, "Top", "t");
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->CreateStorage(W("Sub").c_str(), kRW, 0, 0, &sub.p), S_OK);
    WriteStream(sub.p, "Inner", "i");
    WriteStream(sub.p, "Other", "o");
  }
  std::string bytes = ReadFile(path);
  // Ids: 0 root, 1 Sub, 2 Top, 3 Inner, 4 Other (the top of Sub's tree).
  // Inner's right sibling becomes Other: Sub's tree meets Other twice.
  const size_t dirAt = 512 * (1 + static_cast<size_t>(Le32(bytes, 48)));
  for (int i = 0; i < 4; ++i) bytes[dirAt + 3 * 128 + 72 + i] = static_cast<char>(i == 0 ? 4 : 0);
  WriteFile(path, bytes);

  Ptr<IStorage> root;
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root.p), S_OK);
  EXPECT_EQ(ReadStream(root.p, "Top"), "t");
  DWORD type = 0;
  EXPECT_EQ(vennora::storage::ElementType(root.p, u"Sub", &type), S_OK);
  EXPECT_EQ(type, STGTY_STORAGE);
  for (int attempt = 0; attempt < 2; ++attempt) {
    Ptr<IStorage> sub;
    EXPECT_EQ(root.p->OpenStorage(W("Sub").c_str(), nullptr, kRead, nullptr, 0, &sub.p), STG_E_DOCFILECORRUPT);
  }
  // A copy into another file and a save of the file itself both fail, and
  // the file keeps its bytes.
  const std::string copyPath = Path("damaged_sub_copy.cfb");
  fs::remove(copyPath);
  {
    Ptr<IStorage> copy;
    ASSERT_EQ(StgCreateDocfile(W(copyPath).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &copy.p), S_OK);
    HRESULT hr = root.p->CopyTo(0, nullptr, nullptr, copy.p);
    if (SUCCEEDED(hr)) hr = copy.p->Commit(STGC_DEFAULT);
    EXPECT_EQ(hr, STG_E_DOCFILECORRUPT);
  }
  // The copy never reached a commit: nothing stands under its name.
  EXPECT_FALSE(fs::exists(copyPath));
  {
    // Through another implementation, element by element.
    Ptr<IStorage> memory;
    ASSERT_EQ(vennora::storage::CreateStorageInMemory(kRW, &memory.p), S_OK);
    Ptr<IStorage> other;
    other.p = new ForwardingStorage(memory.p);
    EXPECT_EQ(root.p->CopyTo(0, nullptr, nullptr, other.p), STG_E_DOCFILECORRUPT);
  }
  WriteStream(root.p, "New", "n");
  EXPECT_EQ(root.p->Commit(STGC_DEFAULT), STG_E_DOCFILECORRUPT);
  EXPECT_EQ(ReadFile(path), bytes);
  // Without the damaged storage the file saves.
  ASSERT_EQ(root.p->DestroyElement(W("Sub").c_str()), S_OK);
  EXPECT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  root.reset();
  ASSERT_EQ(StgOpenStorage(W(path).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  EXPECT_EQ(ReadStream(root.p, "New"), "n");
}

TEST_F(CompoundFileTest, ALongChainThatLoopsLateFailsItsRead) {
  // A chain of 100 sectors whose 81st leads back to its 11th: the loop is
  // found after the chain has grown long (by marks, not by looking back).
  const std::string path = Path("late_loop.cfb");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    WriteStream(root.p, "Long", Pattern(100 * 512, 3));
  }
  std::string bytes = ReadFile(path);
  const size_t dirAt = 512 * (1 + static_cast<size_t>(Le32(bytes, 48)));
  const size_t fatAt = 512 * (1 + static_cast<size_t>(Le32(bytes, 76)));
  std::vector<uint32_t> chain{Le32(bytes, dirAt + 128 + 116)};
  while (chain.size() < 100) chain.push_back(Le32(bytes, fatAt + 4 * size_t{chain.back()}));
  for (int i = 0; i < 4; ++i) bytes[fatAt + 4 * size_t{chain[80]} + i] = static_cast<char>(chain[10] >> (8 * i));
  Ptr<IStorage> root;
  ASSERT_EQ(vennora::storage::OpenStorageOnMemory(bytes.data(), bytes.size(), &root.p), S_OK);
  Ptr<IStream> s;
  EXPECT_EQ(root.p->OpenStream(W("Long").c_str(), nullptr, kRead, 0, &s.p), STG_E_DOCFILECORRUPT);
}

// A storage whose elements lead back to itself, directly or through another
// storage, cannot be opened, so nothing can copy or save it for ever.
TEST_F(CompoundFileTest, AStorageThatHoldsItselfIsDamaged) {
  const std::string path = Path("holds_itself.cfb");
  {
    Ptr<IStorage> root, a, b;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    ASSERT_EQ(root.p->CreateStorage(W("A").c_str(), kRW, 0, 0, &a.p), S_OK);
    ASSERT_EQ(a.p->CreateStorage(W("B").c_str(), kRW, 0, 0, &b.p), S_OK);
    WriteStream(b.p, "x", "x");
  }
  const std::string good = ReadFile(path);
  const size_t dirAt = 512 * (1 + static_cast<size_t>(Le32(good, 48)));
  // Ids: 0 root, 1 A, 2 B, 3 x. A's child becomes A; or B's child becomes A.
  for (const auto& [holder, asked] : {std::pair<size_t, std::vector<const char*>>{1, {"A"}}, {2, {"A", "B"}}}) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[dirAt + 128 * holder + 76 + i] = static_cast<char>(i == 0 ? 1 : 0);
    Ptr<IStorage> root;
    ASSERT_EQ(vennora::storage::OpenStorageOnMemory(bytes.data(), bytes.size(), &root.p), S_OK);
    std::vector<Ptr<IStorage>> open(asked.size() + 1);
    open[0].p = root.p;
    root.p->AddRef();
    HRESULT hr = S_OK;
    for (size_t k = 0; k < asked.size() && SUCCEEDED(hr); ++k)
      hr = open[k].p->OpenStorage(W(asked[k]).c_str(), nullptr, kRead, nullptr, 0, &open[k + 1].p);
    EXPECT_EQ(hr, STG_E_DOCFILECORRUPT) << holder;
  }
}

TEST_F(CompoundFileTest, ADirectoryChainThatRunsUpAndLoopsBackFailsTheOpen) {
  // The directory of 120 elements lies in sectors that follow each other;
  // its last sector leads back to its first (the open takes such runs a FAT
  // sector at a time) or to one in the middle.
  const std::string path = Path("dir_loop.cfb");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    for (int i = 0; i < 120; ++i) WriteStream(root.p, "S" + std::to_string(i), "x");
  }
  const std::string good = ReadFile(path);
  const size_t fatAt = 512 * (1 + static_cast<size_t>(Le32(good, 76)));
  std::vector<uint32_t> chain{Le32(good, 48)};
  while (Le32(good, fatAt + 4 * size_t{chain.back()}) != 0xFFFFFFFE) {
    chain.push_back(Le32(good, fatAt + 4 * size_t{chain.back()}));
    ASSERT_EQ(chain.back(), chain[chain.size() - 2] + 1);
  }
  ASSERT_GE(chain.size(), 30u);
  for (uint32_t back : {chain.front(), chain[chain.size() / 2]}) {
    std::string bytes = good;
    for (int i = 0; i < 4; ++i) bytes[fatAt + 4 * size_t{chain.back()} + i] = static_cast<char>(back >> (8 * i));
    Ptr<IStorage> root;
    EXPECT_EQ(vennora::storage::OpenStorageOnMemory(bytes.data(), bytes.size(), &root.p), STG_E_DOCFILECORRUPT) << back;
  }
}

TEST_F(CompoundFileTest, ASiblingTreeOutOfNameOrderIsStillRead) {
  const std::string path = Path("out_of_order.cfb");
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(path).c_str(), STGM_CREATE | kRW, 0, &root.p), S_OK);
    WriteStream(root.p, "Big", "b");
    WriteStream(root.p, "Mini", "m");
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->CreateStorage(W("Sub").c_str(), kRW, 0, 0, &sub.p), S_OK);
    WriteStream(sub.p, "Inner", "i");
  }
  std::string bytes = ReadFile(path);
  // Ids: 0 root, 1 Big, 2 Sub, 3 Mini, 4 Inner. "Big" becomes "Zed": the
  // tree is no longer in name order.
  const size_t dirAt = 512 * (1 + static_cast<size_t>(Le32(bytes, 48)));
  bytes[dirAt + 128] = 'Z';
  bytes[dirAt + 130] = 'e';
  bytes[dirAt + 132] = 'd';
  Ptr<IStorage> root;
  ASSERT_EQ(vennora::storage::OpenStorageOnMemory(bytes.data(), bytes.size(), &root.p), S_OK);
  for (const char* name : {"Zed", "Mini"}) {
    Ptr<IStream> s;
    EXPECT_EQ(root.p->OpenStream(W(name).c_str(), nullptr, kRead, 0, &s.p), S_OK) << name;
  }
  Ptr<IStorage> sub;
  ASSERT_EQ(root.p->OpenStorage(W("Sub").c_str(), nullptr, kRead, nullptr, 0, &sub.p), S_OK);
  Ptr<IStream> inner;
  EXPECT_EQ(sub.p->OpenStream(W("Inner").c_str(), nullptr, kRead, 0, &inner.p), S_OK);
  // Asked about without opening: the tree cannot be searched, all is found.
  Ptr<IStorage> again;
  ASSERT_EQ(vennora::storage::OpenStorageOnMemory(bytes.data(), bytes.size(), &again.p), S_OK);
  const std::vector<std::u16string> names = {u"zed", u"Mini", u"SUB", u"Big", u"Inner"};
  const std::vector<DWORD> expected = {STGTY_STREAM, STGTY_STREAM, STGTY_STORAGE, 0, 0};
  std::vector<DWORD> types;
  ASSERT_EQ(vennora::storage::ElementTypes(again.p, names, types), S_OK);
  EXPECT_EQ(types, expected);
  // A storage of another implementation is asked by opening its elements.
  Ptr<IStorage> other;
  other.p = new ForwardingStorage(again.p);
  ASSERT_EQ(vennora::storage::ElementTypes(other.p, names, types), S_OK);
  EXPECT_EQ(types, expected);
  DWORD type = 0;
  EXPECT_EQ(vennora::storage::ElementType(other.p, u"SUB", &type), S_OK);
  EXPECT_EQ(type, STGTY_STORAGE);
  EXPECT_EQ(vennora::storage::ElementType(other.p, u"Big", &type), STG_E_FILENOTFOUND);
}

TEST_F(CompoundFileTest, OpeningPlainOrMissingFilesFails) {
  const std::string plain = Path("plain.txt");
  WriteFile(plain, std::string(2000, 'p'));
  Ptr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(W(plain).c_str(), nullptr, kRead, nullptr, 0, &root.p), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(StgIsStorageFile(W(plain).c_str()), S_FALSE);
  EXPECT_EQ(StgOpenStorage(W(Path("missing.cfb")).c_str(), nullptr, kRead, nullptr, 0, &root.p), STG_E_FILENOTFOUND);
  // Without STGM_CREATE an existing file is kept.
  EXPECT_EQ(StgCreateDocfile(W(plain).c_str(), kRW, 0, &root.p), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(ReadFile(plain), std::string(2000, 'p'));
}

// A temporary compound file that cannot be written (the disk full) is
// refused and leaves no file behind.
// A storage made without a name (a new document, an undo copy, a backup)
// puts nothing with a name in the temporary folder, at any step, so a
// program killed while it holds one leaves nothing there; it still holds
// streams larger than it keeps in memory (in a file without a name in that
// folder), commits, reverts, copies out, and reports a full disk.
TEST_F(CompoundFileTest, AStorageWithoutANameLeavesNothingInTheTemporaryFolder) {
  const std::string temp = Path("scratch-tmp"), copy = Path("scratch-copy.cfb");
  fs::remove_all(temp);
  fs::create_directories(temp);
  struct Tmpdir {
    std::string saved;
    bool had;
    explicit Tmpdir(const std::string& dir) : had(getenv("TMPDIR") != nullptr) {
      if (had) saved = getenv("TMPDIR");
      setenv("TMPDIR", dir.c_str(), 1);
    }
    ~Tmpdir() { had ? setenv("TMPDIR", saved.c_str(), 1) : unsetenv("TMPDIR"); }
  } tmpdir(temp);
  // The files this process has open in the temporary folder.
  auto openInTemp = [&] {
    int count = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      if (fs::read_symlink(fd.path(), error).string().rfind(temp + "/", 0) == 0) ++count;
    }
    return count;
  };
  const std::string large = Pattern(300000, 7);
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | kRW | STGM_TRANSACTED | STGM_DELETEONRELEASE, 0, &root.p),
              S_OK);
    EXPECT_TRUE(fs::is_empty(temp));
    WriteStream(root.p, "Small", "s");
    WriteStream(root.p, "Large", large);
    EXPECT_EQ(openInTemp(), 1) << "the large stream is not in memory";
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
    EXPECT_TRUE(fs::is_empty(temp));
    WriteStream(root.p, "Small", "changed", STGM_CREATE);
    ASSERT_EQ(root.p->Revert(), S_OK);
    EXPECT_EQ(ReadStream(root.p, "Small"), "s") << "the commit is what a revert goes back to";
    EXPECT_EQ(ReadStream(root.p, "Large"), large);
    {
      Ptr<IStorage> file;
      ASSERT_EQ(StgCreateDocfile(W(copy).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &file.p), S_OK);
      ASSERT_EQ(root.p->CopyTo(0, nullptr, nullptr, file.p), S_OK);
      ASSERT_EQ(file.p->Commit(STGC_DEFAULT), S_OK);
    }
    Ptr<IStorage> back;
    ASSERT_EQ(StgOpenStorage(W(copy).c_str(), nullptr, kRead, nullptr, 0, &back.p), S_OK);
    EXPECT_EQ(ReadStream(back.p, "Large"), large);
    EXPECT_TRUE(fs::is_empty(temp));
  }
  EXPECT_EQ(openInTemp(), 0);
  // A temporary folder that takes nothing more: the large stream's write
  // fails as on a full disk, and nothing is left behind.
  Ptr<IStorage> root;
  ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | kRW | STGM_DELETEONRELEASE, 0, &root.p), S_OK);
  Ptr<IStream> s;
  ASSERT_EQ(root.p->CreateStream(W("Large").c_str(), kRW, 0, 0, &s.p), S_OK);
  HRESULT hr;
  {
    ScopedFileSizeLimit full(16);
    ASSERT_TRUE(full.set());
    ULONG n = 0;
    hr = s.p->Write(large.data(), static_cast<ULONG>(large.size()), &n);
  }
  EXPECT_EQ(hr, STG_E_MEDIUMFULL);
  s.reset();
  root.reset();
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(CompoundFileTest, CreatingOverAFileReplacesItOnlyAtTheCommit) {
  // A save under another file's name that never reaches its commit must not
  // have emptied that file.
  const std::string other = Path("other.cfb");
  WriteFile(other, std::string(3000, 'o'));
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(other).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
    WriteStream(root.p, "Contents", "new", STGM_CREATE);
    EXPECT_EQ(ReadFile(other), std::string(3000, 'o'));
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  }
  EXPECT_EQ(StgIsStorageFile(W(other).c_str()), S_OK);
  // A folder in the way is refused at once.
  std::filesystem::create_directory(Path("folder.cfb"));
  Ptr<IStorage> root;
  EXPECT_EQ(StgCreateDocfile(W(Path("folder.cfb")).c_str(), STGM_CREATE | kRW, 0, &root.p), STG_E_ACCESSDENIED);
  // So is a read-only file, which keeps what it held.
  const std::string locked = Path("locked.cfb");
  std::filesystem::remove(locked);
  WriteFile(locked, std::string(3000, 'l'));
  std::filesystem::permissions(locked, std::filesystem::perms(0444));
  EXPECT_EQ(StgCreateDocfile(W(locked).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), STG_E_ACCESSDENIED);
  EXPECT_EQ(ReadFile(locked), std::string(3000, 'l'));
  std::filesystem::permissions(locked, std::filesystem::perms(0644));
}

// A file no one may write (the superuser included) is not opened for
// writing; opened unsaved, its elements open and change for writing while
// the root's commit is refused and the file keeps what it held.
TEST_F(CompoundFileTest, AFileThatMayNotBeWrittenOpensUnsaved) {
  const std::string locked = Path("unsaved.cfb");
  std::filesystem::remove(locked);
  {
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(locked).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->CreateStorage(W("Item").c_str(), kRW | STGM_TRANSACTED, 0, 0, &sub.p), S_OK);
    WriteStream(sub.p, "Contents", "old");
    ASSERT_EQ(sub.p->Commit(STGC_DEFAULT), S_OK);
    ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  }
  std::filesystem::permissions(locked, std::filesystem::perms(0444));
  const std::string before = ReadFile(locked);
  Ptr<IStorage> root;
  EXPECT_EQ(StgOpenStorage(W(locked).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root.p), STG_E_ACCESSDENIED);
  ASSERT_EQ(vennora::storage::OpenStorageUnsaved(W(locked).c_str(), &root.p), S_OK);
  {
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->OpenStorage(W("Item").c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &sub.p), S_OK);
    EXPECT_EQ(ReadStream(sub.p, "Contents"), "old");
    WriteStream(sub.p, "Contents", "new", STGM_CREATE);
    EXPECT_EQ(sub.p->Commit(STGC_DEFAULT), S_OK);
  }
  WriteStream(root.p, "Added", "x");
  EXPECT_EQ(root.p->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
  {
    Ptr<IStorage> sub;
    ASSERT_EQ(root.p->OpenStorage(W("Item").c_str(), nullptr, kRead, nullptr, 0, &sub.p), S_OK);
    EXPECT_EQ(ReadStream(sub.p, "Contents"), "new");
  }
  root.p->Release();
  root.p = nullptr;
  EXPECT_TRUE(ReadFile(locked) == before);
  std::filesystem::permissions(locked, std::filesystem::perms(0644));
  // Made read-only while open for writing: the commit is refused as well,
  // and goes through once the file may be written again.
  ASSERT_EQ(StgOpenStorage(W(locked).c_str(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, &root.p), S_OK);
  std::filesystem::permissions(locked, std::filesystem::perms(0444));
  WriteStream(root.p, "Added", "x");
  EXPECT_EQ(root.p->Commit(STGC_DEFAULT), STG_E_ACCESSDENIED);
  EXPECT_TRUE(ReadFile(locked) == before);
  std::filesystem::permissions(locked, std::filesystem::perms(0644));
  EXPECT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
  root.reset();
  ASSERT_EQ(StgOpenStorage(W(locked).c_str(), nullptr, kRead, nullptr, 0, &root.p), S_OK);
  EXPECT_EQ(ReadStream(root.p, "Added"), "x");
}

// A transacted root under a new name leaves nothing there before its first
// commit (a save waiting on the user's answer, one let go uncommitted); its
// folder is checked at once. A direct root's file is there at once.
TEST_F(CompoundFileTest, ANewNameOfATransactedRootIsMadeByItsCommit) {
  const std::string fresh = Path("fresh.cfb"), direct = Path("direct.cfb");
  for (const auto& p : {fresh, direct}) std::filesystem::remove(p);
  for (bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "let go");
    Ptr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(W(fresh).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p), S_OK);
    WriteStream(root.p, "Contents", "new", STGM_CREATE);
    EXPECT_FALSE(std::filesystem::exists(fresh));
    if (commit) {
      ASSERT_EQ(root.p->Commit(STGC_DEFAULT), S_OK);
    }
    root.p->Release();
    root.p = nullptr;
    EXPECT_EQ(std::filesystem::exists(fresh), commit);
  }
  EXPECT_EQ(StgIsStorageFile(W(fresh).c_str()), S_OK);
  Ptr<IStorage> root;
  EXPECT_EQ(StgCreateDocfile(W(Path("no-such-folder/x.cfb")).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p),
            STG_E_FILENOTFOUND);
  EXPECT_EQ(StgCreateDocfile(W(Path(std::string(250, 'n'))).c_str(), STGM_CREATE | kRW | STGM_TRANSACTED, 0, &root.p),
            STG_E_PATHNOTFOUND);
  EXPECT_EQ(root.p, nullptr);
  ASSERT_EQ(StgCreateDocfile(W(direct).c_str(), STGM_CREATE | kRW | STGM_SHARE_EXCLUSIVE, 0, &root.p), S_OK);
  EXPECT_EQ(StgIsStorageFile(W(direct).c_str()), S_OK);
}

}  // namespace
