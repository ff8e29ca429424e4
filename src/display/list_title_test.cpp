#include "display/list_title.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"

namespace {

LayoutConfig LayoutOf(const std::vector<std::string>& rows, const char* name) {
  LayoutConfig layout;
  std::memset(&layout, 0, sizeof layout);
  for (size_t i = 0; i < rows.size(); ++i) layout.Rows[i].text.assign(cp437::FromUtf8(rows[i]));
  layout.OutputName.assign(name);
  return layout;
}

TEST(ListTitle, IsTheFirstWordsOfTheFramedHeading) {
  struct Case {
    std::vector<std::string> rows;
    std::string title;
  } cases[] = {
      {{"  ╔══════╗", "  ║ ■ Größte Bretter nach KB              Nordlicht BBS ║", "  ║ %P. %A ║"},
       "Größte Bretter nach KB"},
      {{"  ║ %P. %N  %C ║", "Die Anrufer (heute!)  ║"}, "Die Anrufer (heute!)"},
      {{" 10% der User ", "x"}, "10% der User"},
      {{"  ═════", "  %P %N"}, "BESTE"},
      {{}, "BESTE"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cp437::ToUtf8(ListTitle(LayoutOf(c.rows, "BESTE"))), c.title) << c.title;
}

}  // namespace
