// Registration of the workbook server's classes.
#include "engines/workbook/workbook.h"

#include "platform/ole/ole2.h"

const CLSID CLSID_ExcelSheet5 = {0x00020810, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID CLSID_ExcelSheet8 = {0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace workbook {

namespace {
MouseObserver& Observer() {
  static MouseObserver observer;
  return observer;
}
}  // namespace

void RegisterWorkbookServer() {}
void RevokeWorkbookServer() {}
void SetMouseObserver(MouseObserver observer) { Observer() = std::move(observer); }

}  // namespace workbook
