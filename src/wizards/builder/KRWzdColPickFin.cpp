/*
 * Keeps the column picks of several plots and edits those of one current plot. SelectPlot sets the
 * index that the column calls then work on, and while no plot is selected they answer FALSE, 0 or
 * -1 and change nothing. The constructor selects no plot, so Init or SelectPlot has to run before
 * the first SetColumn.
 */
#include "wizards/builder/KRWzdColPickFin.h"

#include "worksheet/KDataView.h"

namespace {

KDataTable* TableOfSource(WzdBaseDataSource* source) {
  auto* view = source ? dynamic_cast<KDataView*>(source->GetView()) : nullptr;
  return view ? view->GetDataTable() : nullptr;
}

}  // namespace

KRWzdColPickFin::KRWzdColPickFin(WzdBaseDataSource* source) : m_pSource(source), m_pTable(TableOfSource(source)) {}

KRWzdColPickFin::~KRWzdColPickFin() {
  // The source is deleted here only when the ownership flag is set; otherwise it stays with
  // whoever passed it in.
  if (m_bOwnsDataSource) delete m_pSource;
}

BOOL KRWzdColPickFin::Init() {
  // Selected before the view is checked, so plot 0 exists even when the answer is FALSE; picks it
  // already holds are kept.
  SelectPlot(0);
  // Only a worksheet window gives columns.
  auto* view = m_pSource ? dynamic_cast<KDataView*>(m_pSource->GetView()) : nullptr;
  if (!view) return FALSE;
  m_pTable = view->GetDataTable();
  return TRUE;
}

KRWzdColPickFin::Picks* KRWzdColPickFin::Current() { return PlotPicks(m_nCurrentPlot); }

KRWzdColPickFin::Picks* KRWzdColPickFin::PlotPicks(int index) {
  return index >= 0 && static_cast<size_t>(index) < m_plots.size() ? &m_plots[static_cast<size_t>(index)] : nullptr;
}

BOOL KRWzdColPickFin::SetColumn(int position, LONG code, LONG firstRow, LONG lastRow) {
  Picks* p = Current();
  if (!p || position < 0) return FALSE;
  const auto at = static_cast<size_t>(position);
  // The three lists grow together so that one index fits them all. Setting position 3 of an empty
  // plot fills positions 0 to 2 with the unassigned role over the whole column.
  if (p->codes.size() <= at) {
    p->codes.resize(at + 1, kWzdUnassignedRole);
    p->firstRows.resize(at + 1, 0);
    p->lastRows.resize(at + 1, kWzdWholeColumnLast);
  }
  p->codes[at] = code;
  p->firstRows[at] = firstRow;
  p->lastRows[at] = lastRow;
  return TRUE;
}

BOOL KRWzdColPickFin::GetColumn(int position, LONG* code, LONG* firstRow, LONG* lastRow) {
  Picks* p = Current();
  if (!p) return FALSE;
  if (position < 0 || static_cast<size_t>(position) >= p->codes.size()) return FALSE;
  const auto at = static_cast<size_t>(position);
  if (code) *code = p->codes[at];
  if (firstRow) *firstRow = p->firstRows[at];
  if (lastRow) *lastRow = p->lastRows[at];
  return TRUE;
}

void KRWzdColPickFin::RemoveColumn(int position) {
  Picks* p = Current();
  if (!p) return;
  if (position == -1) {
    *p = Picks();
    return;
  }
  if (position < 0 || static_cast<size_t>(position) >= p->codes.size()) return;
  p->codes.erase(p->codes.begin() + position);
  p->firstRows.erase(p->firstRows.begin() + position);
  p->lastRows.erase(p->lastRows.begin() + position);
}

int KRWzdColPickFin::GetColumnCount() {
  Picks* p = Current();
  return p ? static_cast<int>(p->codes.size()) : 0;
}

void KRWzdColPickFin::SelectPlot(int index) {
  // With two plots, index 2 adds a third, while 3 is ignored and the current plot stays. Adding
  // can move the stored plots, so a pointer from Current() must not be kept across this call.
  if (index < 0 || static_cast<size_t>(index) > m_plots.size()) return;
  if (static_cast<size_t>(index) == m_plots.size()) m_plots.emplace_back();
  m_nCurrentPlot = index;
}

LONG KRWzdColPickFin::GetColumnCode(int position) {
  Picks* p = Current();
  if (!p || position < 0 || static_cast<size_t>(position) >= p->codes.size()) return -1;
  return p->codes[static_cast<size_t>(position)];
}
