#include <gtest/gtest.h>

#include <string>

#include "engines/page/page.h"
#include "graph/KPageRecording.h"
#include "recorder/CRecorder.h"

namespace {

PAGEVALUE P(const void* p) { return reinterpret_cast<PAGEVALUE>(p); }

// Each drawn object records the statements that add it again; the Dim lines
// come once a recording, the Redim every time; a text with its words where
// it stands, selected so that what follows falls on it; a paused recorder,
// another tool's text or another kind records nothing.
TEST(PageRecording, DrawnObjectsRecordTheStatementsThatAddThem) {
  PAGEHANDLE page = PageCreatePage();
  ASSERT_NE(page, 0u);
  PAGEHANDLE box = PageCreateChildObject(page, PAGE_KIND_SOLID);
  RECT r{-100, 200, 300, -400};
  PageSetObjectAttribute(box, 11, P(&r));
  PageSetObjectAttribute(box, 3, 1);
  PAGEHANDLE ellipse = PageCreateChildObject(page, PAGE_KIND_SOLID);
  PageSetObjectAttribute(ellipse, 11, P(&r));
  PageSetObjectAttribute(ellipse, 3, 2);
  PAGEHANDLE line = PageCreateChildObject(page, PAGE_KIND_LINE);
  LONG from[2] = {1, 2}, to[2] = {30, -40};
  PageSetObjectAttribute(line, 1547, P(from));
  PageSetObjectAttribute(line, 1548, P(to));
  PageSetObjectAttribute(line, 1544, 2);
  PAGEHANDLE text = PageCreateChildObject(page, PAGE_KIND_TEXT);
  RECT place{-15, 14, -15, 14};
  PageSetObjectAttribute(text, 11, P(&place));
  PageSetObjectAttribute(text, 1280, P("Calibration \"run\""));
  LONG offset[2] = {20, -20};
  PageSetObjectAttribute(text, 1299, P(offset));

  CRecorder rec;
  rec.m_bRecording = 1;
  RecordDrawnObject(&rec, box, 3);
  RecordDrawnObject(&rec, ellipse, 4);
  RecordDrawnObject(&rec, line, 2);
  RecordDrawnObject(&rec, text, 2);  // placed by another tool: nothing
  RecordDrawnObject(&rec, text, 5);
  RecordDrawnObject(&rec, page, 1);
  rec.m_bPaused = 1;
  RecordDrawnObject(&rec, box, 3);
  RecordDrawnObject(nullptr, box, 3);
  std::string got;
  rec.TakeText(got);
  const std::string add = "ActiveDocument.CurrentPageItem.GraphPages(0).ChildObjects.Add(";
  EXPECT_EQ(got,
            "Dim Points()\r\nRedim Points(3)\r\nPoints(0) = -100\r\nPoints(1) = 200\r\nPoints(2) = 300\r\n"
            "Points(3) = -400\r\n" + add + "GPT_SOLID, Points, VOA_EXT_RECT)\r\n"
            "Redim Points(3)\r\nPoints(0) = -100\r\nPoints(1) = 200\r\nPoints(2) = 300\r\nPoints(3) = -400\r\n" +
                add + "GPT_SOLID, Points, VOA_EXT_ELLIPSE)\r\n"
            "Redim Points(3)\r\nPoints(0) = 1\r\nPoints(1) = 2\r\nPoints(2) = 30\r\nPoints(3) = -40\r\n"
            "Dim LineObject As Object\r\nSet LineObject = " + add + "GPT_LINE, Points)\r\n"
            "LineObject.SetAttribute(VEA_END2TYPE, 2)\r\n"
            "Redim Points(1)\r\nPoints(0) = 5\r\nPoints(1) = -6\r\n"
            "Dim TextObject As Object\r\nSet TextObject = " + add + "GPT_TEXT, \"Calibration \"\"run\"\"\", Points)\r\n"
            "TextObject.SelectObject\r\n");
  PageDestroyPage(page);
}

}  // namespace
