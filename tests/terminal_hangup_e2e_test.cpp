// The setup on a terminal whose line goes away without a hangup signal
// reaching the program: its reads then answer at once, and the program must
// end as on a hangup instead of taking an Esc from every read for ever.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e_support.h"

namespace {

using namespace std::chrono_literals;

// What the terminal shows until `text` comes or the time is up.
bool ReadUntil(int master, const std::string& text, std::chrono::milliseconds limit) {
  std::string shown;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    shown.append(buffer, static_cast<size_t>(n));
    if (shown.find(text) != std::string::npos) return true;
  }
  return false;
}

// The exit status within the time, or -1 (the program then is killed).
int ExitStatusWithin(pid_t child, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    std::this_thread::sleep_for(50ms);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

TEST(TerminalGone, TheSetupEndsAsOnAHangup) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  int master = -1, slave = -1;
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const std::string program = bbs.TavikDir() + "/tavik!ra";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A session of its own without a controlling terminal: closing the line
    // sends it no hangup.
    setsid();
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    close(master);
    close(slave);
    if (chdir(bbs.TavikDir().c_str()) != 0) _exit(126);
    setenv("TAVIKRA_DRIVE_C", bbs.root.c_str(), 1);
    setenv("TERM", "xterm-256color", 1);
    execl(program.c_str(), "tavik!ra", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  bool menu = ReadUntil(master, "Main Menu", 20s);
  close(master);
  int status = ExitStatusWithin(child, 10s);
  ASSERT_TRUE(menu) << "the setup did not come up";
  EXPECT_EQ(status, 128 + SIGHUP) << (status == -1 ? "still running after its terminal went away" : "");
}

}  // namespace
