// Registration of the workbook server's classes.
#include "engines/workbook/workbook.h"

#include "platform/ole/ole2.h"

const CLSID CLSID_ExcelSheet5 = {0x00020810, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID CLSID_ExcelSheet8 = {0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace workbook {

void RegisterWorkbookClasses();
void RevokeWorkbookClasses();

MouseObserver& CurrentMouseObserver() {
  static MouseObserver* observer = new MouseObserver;  // lives to the end of the process
  return *observer;
}

void RegisterWorkbookServer() { RegisterWorkbookClasses(); }
void RevokeWorkbookServer() { RevokeWorkbookClasses(); }
void SetMouseObserver(MouseObserver observer) { CurrentMouseObserver() = std::move(observer); }

}  // namespace workbook
