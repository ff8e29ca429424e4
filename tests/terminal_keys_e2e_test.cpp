// Keys typed into a real terminal reach the program as the PC keyboard gives
// them, and the terminal is as it was when the program ends, however it ends.
// tmux is the terminal; keyecho writes down what the terminal layer read.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "e2e_support.h"

namespace {

class TerminalKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_NEED_TOOL(e2e::OnPath("tmux"), "tmux");
    socket_ = "tavikra-keys-" + std::to_string(getpid());
  }
  void TearDown() override {
    if (socket_.empty()) return;
    std::string path = Tmux("display -p '#{socket_path}' 2>/dev/null");
    Tmux("kill-server 2>/dev/null");
    if (!path.empty()) std::filesystem::remove(path.substr(0, path.find('\n')));
  }

  std::string Tmux(const std::string& args) {
    return e2e::RunCommand("/tmp", "tmux -L " + socket_ + " " + args).output;
  }
  std::string Screen() { return Tmux("capture-pane -p -t keys"); }
  // Alternate screen, keypad, cursor keys in application mode, cursor shown, autowrap.
  std::string Modes() {
    return Tmux("display -p -t keys '#{alternate_on} #{keypad_flag} #{keypad_cursor_flag} "
                "#{cursor_flag} #{wrap_flag}'");
  }
  std::string Recorded() { return e2e::ReadFile(dir_.path + "/keys.txt"); }

  // keyecho in a shell that notes the terminal's settings before and after
  // and keeps the pane open afterwards.
  void StartKeyecho() {
    for (const char* file : {"keys.txt", "stty.before", "stty.after"})
      std::filesystem::remove(dir_.path + "/" + file);
    std::string command = "cd " + e2e::Quote(dir_.path) +
                          " && ulimit -c 0; echo BEFORE && stty -g >stty.before && TERM=tmux-256color " +
                          e2e::Quote(e2e::BinDir() + "/keyecho") +
                          " keys.txt; echo EXIT=$?; stty -g >stty.after; sleep 60";
    Tmux("new-session -d -s keys -x 80 -y 25 " + e2e::Quote(command));
    ASSERT_TRUE(WaitFor([&] {
      return Modes() == "1 1 1 0 1\n" && e2e::Contains(Screen(), "Tasten bis Esc");
    })) << Modes() << Screen();
  }

  void Send(const std::string& keys) {
    Tmux("send-keys -t keys " + keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }

  static bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 250; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  }

  // The pane shows the main screen again, with what came before, the closing
  // line (none when a signal ended the process) and the exit code; the
  // terminal's modes and settings are as found.
  void ExpectTerminalBack(const std::string& closingLine, int exitCode) {
    std::string exit = "EXIT=" + std::to_string(exitCode);
    ASSERT_TRUE(WaitFor([&] { return e2e::Contains(Screen(), exit); })) << Screen();
    std::string screen = Screen();
    size_t before = screen.find("BEFORE"), ended = screen.find(exit);
    size_t closing = closingLine.empty() ? before + 1 : screen.find(closingLine);
    EXPECT_TRUE(before < closing && closing < ended) << screen;
    EXPECT_FALSE(e2e::Contains(screen, "Tasten bis Esc")) << screen;
    EXPECT_EQ(Modes(), "0 0 0 1 1\n");
    ASSERT_TRUE(WaitFor([&] { return !e2e::ReadFile(dir_.path + "/stty.after").empty(); }));
    EXPECT_EQ(e2e::ReadFile(dir_.path + "/stty.after"), e2e::ReadFile(dir_.path + "/stty.before"));
  }

  e2e::TempDir dir_;
  std::string socket_;
};

TEST_F(TerminalKeys, ArriveAsThePcKeyboardGivesThem) {
  StartKeyecho();
  for (const char* key : {"Up", "C-Up", "M-x", "KP5", "KP+", "5", "F11", "F12", "M-F1", "C-j", "BSpace",
                          "IC", "DC", "-l ä", "-H 1b 5b 39 39 7e", "Escape"})
    Send(key);
  ExpectTerminalBack("keyecho: fertig", 0);
  std::string keys = Recorded();
  keys.erase(0, keys.find('\n') + 1);  // the pid
  EXPECT_EQ(keys,
            "00 48\n"  // Up
            "00 8D\n"  // Ctrl+Up
            "00 2D\n"  // Alt+X
            "35 4C\n"  // keypad 5
            "2B 4E\n"  // keypad +
            "35 06\n"  // the top row's 5
            "00 85\n"  // F11
            "00 86\n"  // F12
            "00 68\n"  // Alt+F1
            "0A 1C\n"  // Ctrl+J as Ctrl+Enter
            "08 0E\n"  // Backspace
            "00 52\n"  // Ins
            "00 53\n"  // Del
            "84 00\n"  // ä in code page 437; the unknown sequence gave nothing
            "1B 01\n");
}

// Stop signals end the program through its own way out; Ctrl+\, which it does
// not handle, ends it at once, and the terminal is restored all the same.
TEST_F(TerminalKeys, ASignalEndsTheWaitForAKeyWithTheTerminalRestored) {
  struct Way {
    const char* name;
    const char* key;  // sent as typed, or nullptr for SIGTERM from outside
    int exitCode;
    const char* closingLine;
  };
  for (Way way : {Way{"SIGTERM", nullptr, 143, "keyecho: gestoppt"},
                  Way{"Ctrl+C", "C-c", 130, "keyecho: gestoppt"}, Way{"Ctrl+\\", "'C-\\'", 131, ""}}) {
    SCOPED_TRACE(way.name);
    Tmux("kill-session -t keys 2>/dev/null");
    StartKeyecho();
    int pid = std::stoi(Recorded().substr(4));
    auto start = std::chrono::steady_clock::now();
    if (way.key)
      Send(way.key);
    else
      kill(pid, SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return e2e::Contains(Screen(), "EXIT="); })) << Screen();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));  // not at the next key
    ExpectTerminalBack(way.closingLine, way.exitCode);
  }
}

TEST_F(TerminalKeys, ASmallTerminalAsksToBeEnlargedAndTakesNoKeys) {
  StartKeyecho();
  Tmux("resize-window -t keys -x 79 -y 25");
  ASSERT_TRUE(WaitFor([&] {
    return e2e::Contains(Screen(), "Bitte das Terminal auf mindestens 80 x 25 vergrößern");
  })) << Screen();
  Send("a");
  Tmux("resize-window -t keys -x 90 -y 30");
  ASSERT_TRUE(WaitFor([&] { return e2e::Contains(Screen(), "Tasten bis Esc"); })) << Screen();
  EXPECT_FALSE(e2e::Contains(Screen(), "Bitte")) << Screen();
  Send("b");
  Send("Escape");
  ExpectTerminalBack("keyecho: fertig", 0);
  EXPECT_EQ(Recorded().substr(Recorded().find('\n') + 1), "62 30\n1B 01\n");
}

}  // namespace
