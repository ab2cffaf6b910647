// Run-time classes, object records in archives, CString and the collections.
#include <gtest/gtest.h>

#include <functional>

#include "platform/afx/afxcoll.h"
#include "tests/afx/memfile.h"

namespace {

// Checks class lookup by name, the byte format of archived objects, the errors for damaged
// records, and the string and collection classes. Shape, Circle and Plain are small classes made
// known by the IMPLEMENT macros, which is how a name in an archive leads back to a class. Store
// runs a writing function over a memory file and returns the bytes; tests compare these with
// hand-written ones or load them through a second archive. Loading must follow the order of
// storing, as the records do not say which variable they belong to.
class Shape : public CObject {
  DECLARE_SERIAL(Shape)
 public:
  LONG size = 0;
  Shape* peer = nullptr;
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << size;
      ar << peer;
    } else {
      ar >> size;
      ar >> peer;
    }
  }
};
IMPLEMENT_SERIAL(Shape, CObject, 0)

class Circle : public Shape {
  DECLARE_SERIAL(Circle)
};
// Circle has no Serialize of its own and uses Shape's, so its records hold a size and a peer.
// Schema 2 sets it apart from Shape's 0, which the byte and schema checks below rely on.
IMPLEMENT_SERIAL(Circle, Shape, 2)

class Plain : public CObject {
  DECLARE_DYNCREATE(Plain)
};
IMPLEMENT_DYNCREATE(Plain, CObject)

std::vector<BYTE> Store(const std::function<void(CArchive&)>& write) {
  MemFile f;
  {
    // The archive is closed before the data is copied out, so that whatever it still holds back
    // has reached the memory file.
    CArchive ar(&f, CArchive::store);
    write(ar);
    ar.Close();
  }
  return f.data;
}

TEST(RuntimeClass, KindsCreationAndSchemas) {
  Circle c;
  EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(Shape)));
  EXPECT_TRUE(c.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(Shape().IsKindOf(RUNTIME_CLASS(Circle)));
  EXPECT_STREQ(c.GetRuntimeClass()->m_lpszClassName, "Circle");
  EXPECT_TRUE(c.IsSerializable());
  EXPECT_FALSE(Plain().IsSerializable());
  // DECLARE_DYNCREATE gives a class creation by name but no schema; 0xFFFF marks it as not
  // serialisable.
  EXPECT_EQ(RUNTIME_CLASS(Plain)->m_wSchema, 0xFFFFu);
  std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("Plain"));
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(Plain)));
  EXPECT_EQ(CRuntimeClass::CreateObject("Nothing"), nullptr);
}

TEST(ObjectArchive, ClassRecordsIndexesAndSharedObjects) {
  Circle a, b;
  a.size = 7;
  a.peer = &b;
  b.size = 9;
  b.peer = &a;  // a cycle: written once, then by index
  // Classes and objects share one numbering: Circle is 1, a is 2 and b is 3. That is why b's class
  // is written as 0x8001, the high bit marking a class, and the pointer back to a as plain 2. A
  // null pointer is 0.
  auto bytes = Store([&](CArchive& ar) { ar << static_cast<CObject*>(&a) << static_cast<CObject*>(nullptr); });
  // New class: FFFF, schema 2, name length 6, "Circle"; then a's size.
  std::vector<BYTE> head = {0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00, 'C', 'i', 'r', 'c', 'l', 'e', 7, 0, 0, 0};
  ASSERT_GE(bytes.size(), head.size() + 10);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  // b: known class 1 (0x8001), size 9, then a as object index 2, then null.
  std::vector<BYTE> tail = {0x01, 0x80, 9, 0, 0, 0, 0x02, 0x00, 0x00, 0x00};
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), bytes.end() - 10));

  MemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  Shape* back = nullptr;
  // Starts as a non-null value, so the final check proves that loading wrote the null.
  CObject* none = reinterpret_cast<CObject*>(1);
  ar >> back >> none;
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsKindOf(RUNTIME_CLASS(Circle)));
  EXPECT_EQ(back->size, 7);
  ASSERT_TRUE(back->peer);
  EXPECT_EQ(back->peer->size, 9);
  EXPECT_EQ(back->peer->peer, back);
  EXPECT_EQ(none, nullptr);
  // The peer is deleted first because it is reached through back. The two point at each other, and
  // Shape has no destructor that frees its peer.
  delete back->peer;
  delete back;
}

TEST(ObjectArchive, DamagedRecordsThrow) {
  struct Case {
    std::vector<BYTE> bytes;
    int cause;
  };
  // In the last case class Shape is 1 and the object being read is 2. Its size is 1 and its peer
  // asks for index 3, which does not exist yet. The schema case stores 1 where Circle has 2.
  const Case cases[] = {
      {{0xFF, 0xFF, 0, 0, 5, 0, 'N', 'o', 'p', 'e', '!'}, CArchiveException::badClass},       // unknown class
      {{0xFF, 0xFF, 1, 0, 6, 0, 'C', 'i', 'r', 'c', 'l', 'e'}, CArchiveException::badSchema},  // other schema
      {{0xFF, 0xFF, 0, 0, 200, 0}, CArchiveException::badClass},                               // long name
      {{0x05, 0x00}, CArchiveException::badIndex},                                             // nothing read yet
      {{0x03, 0x80}, CArchiveException::badIndex},                                             // no class 3
      {{0xFF, 0xFF, 0, 0, 5, 0, 'P', 'l', 'a'}, CArchiveException::endOfFile},                 // cut short
      {{0xFF, 0xFF, 0, 0, 5, 0, 'S', 'h', 'a', 'p', 'e', 1, 0, 0, 0, 0x03, 0x00}, CArchiveException::badIndex},
  };
  for (const auto& c : cases) {
    MemFile in(c.bytes);
    CArchive ar(&in, CArchive::load);
    Shape* s = nullptr;
    try {
      ar >> s;
      ADD_FAILURE() << "no exception";
      delete s;
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
    }
  }
  // An object of another class than asked for.
  Shape plain;
  auto bytes = Store([&](CArchive& ar) { ar << static_cast<CObject*>(&plain); });
  MemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  Circle* wrong = nullptr;
  try {
    ar >> wrong;
    ADD_FAILURE();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badClass);
  }
}

TEST(CStringTest, EditsAndComparisons) {
  CString s("  Hello, World  ");
  s.Trim();
  EXPECT_EQ(s, "Hello, World");
  EXPECT_EQ(s.Mid(7), "World");
  // A count beyond the end is cut to the length, and a negative start counts as 0, so Mid(-3, 2)
  // gives the first two characters.
  EXPECT_EQ(s.Left(99), "Hello, World");
  EXPECT_EQ(s.Right(5), "World");
  EXPECT_EQ(s.Mid(-3, 2), "He");
  EXPECT_EQ(s.Find("o"), 4);
  EXPECT_EQ(s.ReverseFind('o'), 8);
  EXPECT_EQ(s.Find('z'), -1);
  EXPECT_EQ(s.CompareNoCase("hello, world"), 0);
  EXPECT_LT(CString("a").CompareNoCase("B"), 0);
  EXPECT_EQ(s.Replace("o", "0"), 2);
  EXPECT_EQ(s, "Hell0, W0rld");
  CString f;
  f.Format("%d-%s", 12, "x");
  EXPECT_EQ(f, "12-x");
  char* p = f.GetBuffer(10);
  std::strcpy(p, "abc");
  // Writing through the buffer does not update the length; ReleaseBuffer finds it again from the
  // terminating zero, here 3.
  f.ReleaseBuffer();
  EXPECT_EQ(f.GetLength(), 3);
}

TEST(Collections, ListsArraysAndSerialisation) {
  CStringList list;
  list.AddTail("b");
  list.AddHead("a");
  POSITION c = list.AddTail("c");
  // The list is now a, b, bc, c. The joined text "abbcc" alone could be split in other ways, so
  // the entry at index 2 is checked as well.
  list.InsertBefore(c, "bc");
  std::string joined;
  for (POSITION p = list.GetHeadPosition(); p;) joined += list.GetNext(p).GetString();
  EXPECT_EQ(joined, "abbcc");
  EXPECT_EQ(list.GetAt(list.FindIndex(2)), "bc");
  list.RemoveAt(list.Find("bc"));
  EXPECT_EQ(list.RemoveTail(), "c");
  EXPECT_EQ(list.GetCount(), 2);

  CWordArray words;
  // Growing fills the gap with zeros: 0 0 0 9. Inserting 1 in front gives 1 0 0 0 9, and removing
  // index 1 leaves 1 0 0 9.
  words.SetAtGrow(3, 9);
  words.InsertAt(0, 1);
  words.RemoveAt(1);
  ASSERT_EQ(words.GetSize(), 4);
  EXPECT_EQ(words[3], 9);
  EXPECT_THROW(words.GetAt(4), std::out_of_range);

  auto bytes = Store([&](CArchive& ar) {
    list.Serialize(ar);
    words.Serialize(ar);
  });
  // The count is a 16-bit word, low byte first, and each string follows as a length byte and its
  // characters.
  std::vector<BYTE> listBytes = {2, 0, 1, 'a', 1, 'b'};
  EXPECT_TRUE(std::equal(listBytes.begin(), listBytes.end(), bytes.begin()));
  MemFile in(bytes);
  CArchive ar(&in, CArchive::load);
  CStringList list2;
  CWordArray words2;
  list2.Serialize(ar);
  words2.Serialize(ar);
  EXPECT_EQ(list2.GetTail(), "b");
  EXPECT_EQ(words2.GetSize(), 4);
  EXPECT_EQ(words2[3], 9);
}

TEST(Collections, MapsWalkBucketsInOrder) {
  CMapLongToString names;
  EXPECT_EQ(names.GetHashTableSize(), 17u);
  // Keys hash to key >> 4 modulo 17: 0 and 272 share bucket 0 (newest first),
  // 16 is bucket 1, 32 bucket 2, -1 (0x0FFFFFFF) bucket 15.
  const LONG keys[] = {16, 0, 272, -1, 32};
  for (LONG k : keys) names[k].Format("%d", k);
  std::vector<LONG> order;
  // GetNextAssoc moves p on and sets it to null after the last entry, which ends the loop.
  for (POSITION p = names.GetStartPosition(); p;) {
    LONG k;
    CString v;
    names.GetNextAssoc(p, k, v);
    EXPECT_EQ(v, std::to_string(k).c_str());
    order.push_back(k);
  }
  std::vector<LONG> expected = {272, 0, 16, 32, -1};
  EXPECT_EQ(order, expected);
  CString v;
  EXPECT_TRUE(names.Lookup(-1, v));
  // Key 0 shares its bucket with 272, so removal has to take out one entry of a chain and leave
  // the other four keys counted.
  EXPECT_TRUE(names.RemoveKey(0));
  EXPECT_FALSE(names.Lookup(0, v));
  EXPECT_EQ(names.GetCount(), 4);

  CMapStringToString texts;
  texts.SetAt("key", "value");
  CString out;
  EXPECT_TRUE(texts.Lookup("key", out));
  EXPECT_EQ(out, "value");
}

}  // namespace
