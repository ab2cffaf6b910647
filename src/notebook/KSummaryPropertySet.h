// The OLE summary-information property set ("\005SummaryInformation"),
// written and read by hand.
//
// The holder keeps the section's texts (ids 2 to 9 and 18) and the few fixed
// values the program uses. Writing always lays out all 18 properties (ids 2
// to 19) in ascending order, fixed-size values first, texts after them; the
// reader accepts any layout of the published format within its checks.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/core/windef.h"
#include "platform/storage/objidl.h"

class KSummaryPropertySet {
 public:
  enum PropertyId : DWORD {
    PIDSI_TITLE = 2,
    PIDSI_SUBJECT = 3,
    PIDSI_AUTHOR = 4,
    PIDSI_KEYWORDS = 5,
    PIDSI_COMMENTS = 6,
    PIDSI_TEMPLATE = 7,
    PIDSI_LASTAUTHOR = 8,
    PIDSI_REVNUMBER = 9,
    PIDSI_EDITTIME = 10,
    PIDSI_LASTPRINTED = 11,
    PIDSI_CREATE_DTM = 12,
    PIDSI_LASTSAVE_DTM = 13,
    PIDSI_PAGECOUNT = 14,
    PIDSI_WORDCOUNT = 15,
    PIDSI_CHARCOUNT = 16,
    PIDSI_THUMBNAIL = 17,
    PIDSI_APPNAME = 18,
    PIDSI_SECURITY = 19,
  };
  // A text value keeps its length in one byte: longer texts are cut to this
  // many bytes (at a character boundary).
  static constexpr size_t kMaxText = 126;
  static const GUID FMTID_SummaryInformation;
  // What the property set names as the writing platform's version.
  static constexpr DWORD kOsVersion = 0x00020004;

  KSummaryPropertySet() = default;
  // Frees every text and leaves every value empty.
  void Clear();

  // Ids 2 to 9 and 18; other ids give false. An empty or null text removes
  // the value.
  bool SetText(DWORD id, const char* text);
  // Copies at most size - 1 characters and a terminator; returns the length
  // + 1, or 0 when there is no such text.
  int GetText(DWORD id, char* buffer, int size) const;
  const std::optional<std::string>& Text(DWORD id) const;

  void SetSecurity(LONG value);
  void SetCounts(LONG pages, LONG words, LONG characters);
  LONG GetSecurity() const { return security_.value_or(0); }

  bool Write(IStream* stream) const;
  // Clears the holder first; any failed check clears it again and gives false.
  bool Read(IStream* stream);

 private:
  static int TextSlot(DWORD id);
  bool ReadChecked(IStream* stream);

  std::array<std::optional<std::string>, 9> texts_;  // ids 2..9, then 18
  std::optional<LONG> security_, pages_, words_, chars_;
};
