/*
 * Draws small pages from template rows given in UTF-8 and checks which words ListTitle takes from
 * them. TitleOfPage does the work: it fills layout and page side by side, swaps the heading's %t
 * for a value, and turns the code page 437 result back into UTF-8 for the comparison.
 */
#include "display/list_title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"

namespace {

// The title of a page whose rows are drawn as given.
std::string TitleOfPage(const std::vector<std::string>& rows) {
  LayoutConfig layout;
  std::memset(&layout, 0, sizeof layout);
  layout.OutputName.assign("BESTE");
  uint8_t memory[kLayoutRows * kDocumentRowSize];
  DisplayDocument page = DocumentAt(memory, kLayoutRows);
  ClearDocument(page);
  for (size_t i = 0; i < rows.size(); ++i) {
    layout.Rows[i].text.assign(cp437::FromUtf8(rows[i]));
    PlaceTemplateRow(page, static_cast<int>(i), layout, static_cast<int>(i));
    // The run's value in a heading, as the statistics fill it in.
    uint8_t* drawn = DocumentRow(page, static_cast<int>(i));
    // Two bytes replace two, so no column moves. The blank in front of the 7 meets the one before
    // %t, giving the double blank that the title must shrink to one. The loop ends a column early
    // because it looks at c + 1.
    for (int c = 0; c + 1 < kDocumentColumns; ++c)
      if (drawn[c] == '%' && drawn[c + 1] == 't') std::memcpy(drawn + c, " 7", 2);
  }
  return cp437::ToUtf8(ListTitle(page, layout));
}

TEST(ListTitle, IsTheFirstWordsOfTheDrawnHeading) {
  struct Case {
    std::vector<std::string> rows;
    std::string title;
  } cases[] = {
      {{"  ╔══════╗", "  ║ ■ Größte Bretter nach KB              Nordlicht BBS ║", "  ║ %P. %A ║"},
       "Größte Bretter nach KB"},
      {{"  ║ ■ Beste Anrufer der letzten %t Tage         Nordlicht BBS ║", "  ║ Nr. Name ║"},
       "Beste Anrufer der letzten 7 Tage"},
      {{"  ═════", "Die Anrufer (heute!)  ║"}, "Die Anrufer (heute!)"},
      {{" 10% der User ", "x"}, "10% der User"},
      {{"  ═════", "  ───"}, "BESTE"},
      {{"  %P. %A  Ärger"}, "BESTE"},
      {{}, "BESTE"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TitleOfPage(c.rows), c.title) << c.title;
}

}  // namespace
