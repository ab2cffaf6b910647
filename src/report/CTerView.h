// CTerView: the view whose window is a rich-text editor window (class
// "Ter32Class" of engines/richtext). The editor paints, edits, scrolls and
// keeps the text; the view adds command routing, printing and the moving of
// the editor's document buffer in and out of files.
//
// The editor's window class has its own window procedure, so the window is
// hooked by the class library only after it exists: the work a view does on
// WM_CREATE happens in Create (OnCreateEditor), and WM_PAINT goes straight
// to the editor.
#pragma once

#include <string>

#include "engines/richtext/richtext.h"
#include "notebook/KItemView.h"
#include "platform/storage/afxarchive.h"
#include "platform/storage/afxfile.h"

// The editor's command ids, sent as WM_COMMAND with a zero lParam.
enum KTerCommand : UINT {
  kTerDelete = 606,
  kTerCaretToEnd = 613,
  kTerSelectAll = 625,
  kTerInsertFile = 627,
  kTerCut = 628,
  kTerCopy = 629,
  kTerPaste = 630,
  kTerPasteSpecial = 631,
  kTerUndo = 638,
  kTerSave = 640,
  kTerSaveAs = 641,
  kTerPrint = 643,
  kTerBold = 648,
  kTerUnderline = 649,
  kTerItalic = 650,
  kTerAlignLeft = 656,
  kTerCentre = 657,
  kTerAlignRight = 658,
  kTerJustify = 663,
  kTerRuler = 680,
  kTerInsertObject = 693,
  kTerPreview = 717,
  kTerBullets = 729,
  kTerNumbering = 748,
  kTerDateInsertion = 770,
};

// Menu commands that are an editor command plus this base.
constexpr UINT kTerCommandBase = 53000;

// The printer report windows print to: the one last chosen in Page Setup or
// the Print dialog (not a file), shared by every report window while the
// program runs; until then the default printer.
struct ReportPrinter {
  CString device;
  DEVMODEA mode{};  // dmSize 0: none kept
};
ReportPrinter& TheReportPrinter();

class CTerView : public KItemView {
  DECLARE_DYNCREATE(CTerView)
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr size_t kPiece = 16384;
  static constexpr UINT kEditorStyle = 0x44D;

  CTerView() = default;
  ~CTerView() override;

  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  // Creates the editor window, joins the document named by the creation
  // context and installs the editor's callback and view pointer.
  BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDraw(CDC*) override {}
  // With the dialog: the class library's print loop over the pages below;
  // without: the editor prints everything to its selected printer.
  void PrintItem(BOOL withDialog) override;

  // The print loop's steps: the page range is the editor's pages, the
  // printer and paper those of the report printer and the document; each
  // page prints in its own orientation into the printer's context, filling
  // the paper.
  BOOL OnPreparePrinting(CPrintInfo* info) override;
  void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
  void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
  void OnPrepareDC(CDC* dc, CPrintInfo* info = nullptr) override;
  void OnPrint(CDC* dc, CPrintInfo* info) override;

  // The editor's own style bits added to the window style.
  virtual UINT GetEditorStyle() const { return kEditorStyle; }
  // Runs once the editor window exists (the view's creation).
  virtual void OnCreateEditor();
  // The editor's requests: 2726 with a caption shows the message; 1. Other
  // requests answer 0.
  virtual LRESULT OnEditorNotify(int request, LPARAM argument, void* block);
  // The editor changed the text: the notebook is modified. Not while the
  // window is set up with what was stored (IgnoreChanges).
  virtual void OnEditChange();
  void IgnoreChanges(bool ignore) { m_ignoreChanges = ignore; }

  // Editor commands: sent only while the editor offers them.
  LRESULT SendEditorCommand(UINT command);
  BOOL IsEditorCommandEnabled(UINT command) const;
  BOOL IsEditorCommandChecked(UINT command) const;

  // The document buffer. TakeTextBuffer keeps the editor's whole buffer and
  // returns its length; WriteText writes it in pieces of 16 KB, lets it go
  // and clears the editor's modified flag. ReadText hands the editor the
  // next length bytes of the file (a short read throws the archive's end of
  // file); ResetText gives it a single empty paragraph.
  long TakeTextBuffer();
  const std::string& GetTakenBuffer() const { return m_textBuffer; }
  void ResetText();
  void ReadText(CFile& file, ULONGLONG length);
  void SetText(std::string bytes);
  void WriteText(CFile& file);
  // A stream as a whole: read to its end, or written from a new buffer.
  void SerializeStream(CFile& file, BOOL storing);
  // The view through an archive: a 32-bit length, then the buffer.
  void Serialize(CArchive& ar) override;

  HWND GetEditor() const { return m_hWnd; }

 protected:
  void OnEditorCommand(UINT id);
  void OnUpdateEditorCommand(CCmdUI* ui);
  void OnCopy() { SendEditorCommand(kTerCopy); }
  void OnCut() { SendEditorCommand(kTerCut); }
  void OnPaste() { SendEditorCommand(kTerPaste); }
  void OnUpdateCopy(CCmdUI* ui);
  void OnUpdateCut(CCmdUI* ui);
  void OnUpdatePaste(CCmdUI* ui);
  void OnPrintCommand() { PrintItem(FALSE); }
  void OnUpdatePrint(CCmdUI* ui);

 private:
  // The buffer in and out in pieces of 16 KB through read and write
  // functions of a file or an archive.
  template <typename ReadFn>
  void ReadPieces(ReadFn read, ULONGLONG length);
  template <typename WriteFn>
  void WritePieces(WriteFn write);

  std::string m_textBuffer;
  bool m_bufferTaken = false;
  bool m_ignoreChanges = false;
};
