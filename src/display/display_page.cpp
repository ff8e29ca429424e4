/*
 * Lays a page over memory it does not own and fills its rows with template text and values. The
 * row functions reach their row through DocumentRow, which yields nullptr outside the page, so
 * placing into a missing row does nothing. Template rows have to be placed before their values,
 * because placing one blanks the whole row. The byte after the 79 columns both links a row to its
 * colours and marks the page's end.
 */
#include "display/display_page.h"

#include <algorithm>
#include <cstring>

#include "core/dates.h"
#include "core/helpers.h"
#include "core/state.h"

DisplayDocument DocumentAt(uint8_t* memory, int capacity) {
  DisplayDocument document;
  document.rows = memory;
  document.capacity = memory == nullptr ? 0 : std::max(capacity, 0);
  return document;
}

// Both pages end at the buffer's last byte and so overlap: the 50 statistics rows are the last 50
// of the 400 last-callers rows. Filling one overwrites the other.
static DisplayDocument TopOfWorkBuffer(int rows) {
  if (WorkBuffer == nullptr) return DocumentAt(nullptr, 0);
  return DocumentAt(WorkBuffer + kWorkBufferSize - static_cast<size_t>(rows) * kDocumentRowSize,
                    rows);
}

DisplayDocument StatisticsDocument() { return TopOfWorkBuffer(kStatisticsDocumentRows); }
DisplayDocument LastCallersDocument() { return TopOfWorkBuffer(kLastCallersDocumentRows); }

void ClearDocument(DisplayDocument& document) {
  if (document.rows == nullptr) return;
  std::memset(document.rows, ' ', static_cast<size_t>(document.capacity) * kDocumentRowSize);
}

uint8_t* DocumentRow(const DisplayDocument& document, int row) {
  if (document.rows == nullptr || row < 0 || row >= document.capacity) return nullptr;
  return document.rows + static_cast<size_t>(row) * kDocumentRowSize;
}

bool IsEndOfDocument(const DisplayDocument& document, int row) {
  const uint8_t* cells = DocumentRow(document, row);
  return cells == nullptr || cells[kDocumentColumns] >= kEndOfDocumentMark;
}

// Stops at the first end mark, so rows filled after a gap are not counted.
int DocumentRowCount(const DisplayDocument& document) {
  int row = 0;
  while (!IsEndOfDocument(document, row)) ++row;
  return row;
}

void SetRowColourIndex(DisplayDocument& document, int row, int layoutRow) {
  uint8_t* cells = DocumentRow(document, row);
  // The cast keeps the low byte: -1 becomes 255 and ends the page, while 256 becomes 0, a valid
  // layout row.
  if (cells != nullptr) cells[kDocumentColumns] = static_cast<uint8_t>(layoutRow);
}

void PlaceTemplateRow(DisplayDocument& document, int row, const LayoutConfig& layout,
                      int templateRow) {
  uint8_t* cells = DocumentRow(document, row);
  if (cells == nullptr || templateRow < 0 || templateRow >= kLayoutRows) return;
  std::memset(cells, ' ', kDocumentColumns);
  PlaceText(document.rows, kDocumentRowSize, row, 1, layout.Rows[templateRow].text.view());
  cells[kDocumentColumns] = static_cast<uint8_t>(templateRow);
}

void PlaceValue(DisplayDocument& document, int row, int column, std::string_view text) {
  // Column 80 is refused because that byte holds the colour index.
  if (DocumentRow(document, row) == nullptr || column <= 0 || column > kDocumentColumns) return;
  PlaceText(document.rows, kDocumentRowSize, row, column, text);
}

void PlaceNumber(DisplayDocument& document, int row, int column, int32_t value, int code) {
  if (column == 0) return;
  PlaceValue(document, row, column, FormatNumber(value, code));
}

void PlaceDate(DisplayDocument& document, int row, int column, std::string_view dateText) {
  if (column == 0) return;
  PlaceValue(document, row, column, DisplayDate(dateText));
}

