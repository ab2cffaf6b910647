// The archive over a storage stream: numbers, archive strings, buffering and
// reads past the end.
#include <gtest/gtest.h>

#include <string>

#include "platform/storage/afxarchive.h"
#include "platform/storage/afxfile.h"
#include "storage_test_util.h"

using namespace storage_test;

namespace {

// Checks the exact bytes a storing archive writes and what a loading archive makes of good, cut
// short or oversized input. Each test works in a temporary compound file: Store() runs a lambda on
// an archive over stream "S" and returns its bytes, and Load() puts bytes into stream "L" and runs
// a lambda on an archive that reads them. Most tests send the result of Store() back through
// Load().
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_DELETEONRELEASE,
                               0, &root_.p),
              S_OK);
  }
  // Runs `store` on a storing archive over a new stream and gives the bytes.
  template <typename F>
  std::string Store(F store) {
    COleStreamFile file;
    EXPECT_TRUE(file.CreateStream(root_.p, "S"));
    {
      CArchive ar(&file, CArchive::store);
      store(ar);
      // Close writes out what is still in the archive's buffer, so it has to come before the file
      // is closed.
      ar.Close();
    }
    // The stream must be let go before ReadStream, since an element that is still open cannot be
    // opened again.
    file.Close();
    return ReadStream(root_.p, "S");
  }
  // A loading archive over a stream holding `bytes`.
  template <typename F>
  void Load(const std::string& bytes, F load) {
    // STGM_CREATE replaces the "L" of an earlier call, as several tests load in a loop.
    WriteStream(root_.p, "L", bytes, STGM_CREATE);
    COleStreamFile file;
    ASSERT_TRUE(file.OpenStream(root_.p, "L"));
    // The flag lets the archive be destroyed without a Close, also when a lambda leaves it after
    // an exception.
    CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
    load(ar);
  }
  Ptr<IStorage> root_;
};

TEST_F(ArchiveTest, NumbersAreLittleEndian) {
  std::string bytes = Store([](CArchive& ar) {
    ar << static_cast<WORD>(0x0102) << static_cast<DWORD>(0x03040506) << static_cast<BYTE>(7) << 1.5;
  });
  // The length 15 (2 + 4 + 1 + 8) is given because the literal contains zero bytes. 1.5 is
  // 0x3FF8000000000000, lowest byte first.
  EXPECT_EQ(bytes, std::string("\x02\x01\x06\x05\x04\x03\x07\x00\x00\x00\x00\x00\x00\xF8\x3F", 15));
  Load(bytes, [](CArchive& ar) {
    WORD w;
    DWORD d;
    BYTE b;
    double x;
    ar >> w >> d >> b >> x;
    EXPECT_EQ(w, 0x0102);
    EXPECT_EQ(d, 0x03040506u);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(x, 1.5);
    EXPECT_THROW(ar >> b, CArchiveException);
  });
}

TEST_F(ArchiveTest, StringLengthPrefixes) {
  struct Case {
    size_t length;
    std::string prefix;
  };
  // Up to 254 the length is one byte; then 0xFF and a WORD, so 300 (0x012C) gives FF 2C 01; then
  // FF FF FF and a DWORD. 0xFFFE already needs the DWORD, because that WORD marks UTF-16 text.
  const Case cases[] = {
      {0, std::string("\x00", 1)},
      {254, "\xFE"},
      {255, std::string("\xFF\xFF\x00", 3)},
      {300, "\xFF\x2C\x01"},
      {0xFFFD, "\xFF\xFD\xFF"},
      {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
      {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
  };
  for (const Case& c : cases) {
    std::string text = Pattern(c.length, static_cast<unsigned>(c.length));
    std::string bytes = Store([&](CArchive& ar) { ar << text; });
    EXPECT_EQ(bytes.substr(0, c.prefix.size()), c.prefix) << c.length;
    EXPECT_EQ(bytes.size(), c.prefix.size() + c.length);
    Load(bytes, [&](CArchive& ar) {
      std::string back;
      ar >> back;
      EXPECT_EQ(back, text) << c.length;
    });
  }
}

TEST_F(ArchiveTest, WideStringsAreReadAsUtf8) {
  // 0xFF 0xFFFE marks UTF-16 text: "Aé" then a 300-unit text.
  std::string bytes("\xFF\xFE\xFF\x02\x41\x00\xE9\x00", 8);
  bytes += std::string("\xFF\xFE\xFF\xFF\x2C\x01", 6);
  for (int i = 0; i < 300; ++i) bytes += std::string("z\0", 2);
  Load(bytes, [](CArchive& ar) {
    std::string a, b;
    ar >> a >> b;
    EXPECT_EQ(a, "A\xC3\xA9");
    EXPECT_EQ(b, std::string(300, 'z'));
  });
}

TEST_F(ArchiveTest, StringsLongerThanTheirStreamThrow) {
  // In turn: 5 bytes promised and 3 there, 0x7FFFFFFF promised and 3 there, a WORD length cut
  // after one byte, and three UTF-16 units promised with one there.
  for (std::string bad : {std::string("\x05" "abc"), std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F" "abc"),
                          std::string("\xFF\x2C"), std::string("\xFF\xFE\xFF\x03\x41\x00")}) {
    Load(bad, [](CArchive& ar) {
      std::string s;
      try {
        ar >> s;
        ADD_FAILURE() << "no exception";
      } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
      }
    });
  }
}

TEST_F(ArchiveTest, ShortTextsAndNumbersReadAcrossTheBufferEdge) {
  // Enough short texts and numbers to fill the 4096-byte buffer several
  // times: some of them begin in one fill and end in the next.
  auto text = [](int i) { return Pattern(static_cast<size_t>(i % 37), static_cast<unsigned>(i)); };
  std::string bytes = Store([&](CArchive& ar) {
    // A record is 7 bytes plus a text of 0 to 36, in all 19,839 bytes, or nearly five buffers.
    for (int i = 0; i < 800; ++i) ar << text(i) << static_cast<WORD>(i) << static_cast<DWORD>(i * 7919);
  });
  Load(bytes, [&](CArchive& ar) {
    for (int i = 0; i < 800; ++i) {
      // The old content shows that reading replaces the string, even when the stored text is
      // empty.
      std::string t = "left over";
      WORD w = 0;
      DWORD d = 0;
      ar >> t >> w >> d;
      ASSERT_EQ(t, text(i)) << i;
      ASSERT_EQ(w, i);
      ASSERT_EQ(d, static_cast<DWORD>(i * 7919));
    }
    std::string t;
    EXPECT_THROW(ar >> t, CArchiveException);
  });
}

TEST_F(ArchiveTest, LargeBlocksPassTheBuffer) {
  const std::string big = Pattern(20000, 3);
  std::string bytes = Store([&](CArchive& ar) {
    // The single bytes around the block show that the order and the read position hold when 20,000
    // bytes exceed the buffer.
    ar << static_cast<BYTE>(1);
    ar.Write(big.data(), static_cast<UINT>(big.size()));
    ar << static_cast<BYTE>(2);
  });
  ASSERT_EQ(bytes.size(), big.size() + 2);
  Load(bytes, [&](CArchive& ar) {
    BYTE a, b;
    std::string back(big.size(), '\0');
    ar >> a;
    EXPECT_EQ(ar.Read(back.data(), static_cast<UINT>(back.size())), back.size());
    ar >> b;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(back, big);
    EXPECT_EQ(b, 2);
  });
}

TEST_F(ArchiveTest, StreamFileErrorsCarryTheCause) {
  COleStreamFile file;
  CFileException e;
  EXPECT_FALSE(file.OpenStream(root_.p, "Missing", CFile::modeReadWrite | CFile::shareExclusive, &e));
  EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  EXPECT_EQ(e.m_lOsError, STG_E_FILENOTFOUND);
  ASSERT_TRUE(file.CreateStream(root_.p, "Held"));
  COleStreamFile second;
  // `file` still holds the stream open, so the second open is refused.
  EXPECT_FALSE(second.OpenStream(root_.p, "Held", CFile::modeReadWrite | CFile::shareExclusive, &e));
  EXPECT_EQ(e.m_cause, CFileException::accessDenied);
}

}  // namespace
