// The batch run on a real terminal: logo at the top, the report in its window
// below row 11, the bottom row left alone. Runs the program inside tmux.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e_support.h"

namespace {

std::string Tmux(const std::string& args) {
  return e2e::RunCommand("/tmp", "tmux -L tavikra-e2e " + args).output;
}

TEST(TerminalRun, LogoAboveTheReportWindow) {
  E2E_NEED_TOOL(e2e::OnPath("tmux"), "tmux");
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated);
  // The program ends and the pane stays for the capture.
  std::string command = "cd " + e2e::Quote(bbs.TavikDir()) + " && TAVIKRA_DRIVE_C=" + e2e::Quote(bbs.root) +
                        " TERM=xterm-256color ./tavik!ra -G; echo EXIT=$?; sleep 30";
  Tmux("kill-session -t run 2>/dev/null");
  Tmux("new-session -d -s run -x 80 -y 25 " + e2e::Quote(command));
  std::string screen;
  for (int i = 0; i < 100 && !e2e::Contains(screen, "EXIT="); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    screen = Tmux("capture-pane -p -t run");
  }
  Tmux("kill-session -t run");
  ASSERT_TRUE(e2e::Contains(screen, "EXIT=0")) << screen;

  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(screen.substr(start, end - start));
  ASSERT_GE(rows.size(), 24u) << screen;
  // The logo is drawn in the rows above the window, starting at column 5.
  bool logo = false;
  for (int r = 1; r < 11; ++r) logo = logo || rows[r].find("█") != std::string::npos;
  EXPECT_TRUE(logo) << screen;
  // The report starts in column 2 of the window, below the logo.
  size_t pfade = screen.find(" ■ Pfade");
  ASSERT_NE(pfade, std::string::npos) << screen;
  int pfadeRow = 0;
  for (size_t i = 0; i < pfade; ++i) pfadeRow += screen[i] == '\n';
  EXPECT_GE(pfadeRow, 11) << screen;
  EXPECT_TRUE(e2e::Contains(screen, " ■ TAVIK!RA beendet")) << screen;
}

}  // namespace
