// Runs a program on a terminal of its own (a detached tmux session on a
// private server) and reads what it shows: text, PC colours, cursor and the
// terminal modes it left behind. For tests that drive full-screen programs
// the way a sysop does.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tmux {

// One character cell. Colours are PC colour numbers 0..15; -1 is the
// terminal's default colour, -2 one that has no PC colour.
struct Cell {
  std::string text = " ";  // UTF-8
  int fg = -1;
  int bg = -1;
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

struct Grid {
  int columns = 0, rows = 0;
  std::vector<Cell> cells;

  const Cell& At(int column, int row) const;
  std::string Row(int row) const;
  std::string Text(int column, int row, int width) const;
  // fg | bg << 4 | blink << 7; a default foreground counts as 7, a default
  // background as 0, as on a freshly started PC.
  int Attribute(int column, int row) const;
  // The first place the text starts, searching row by row.
  bool Find(std::string_view text, int* column = nullptr, int* row = nullptr) const;
  bool Contains(std::string_view text) const { return Find(text); }
  // The rows, numbered, for failure messages.
  std::string Dump() const;
  // The attributes of a row as hex bytes, for failure messages.
  std::string AttributeDump(int row) const;
  bool operator==(const Grid&) const = default;
};

// Parses `capture-pane -p -e` output into a grid of the given size; missing
// cells stay blank in default colours.
Grid ParseCapture(std::string_view capture, int columns, int rows);

// The ANSI colour index as the PC numbers it (red and blue, cyan and brown
// change places); for 0..15.
int PcColourOfAnsi(int ansi);

struct Options {
  int columns = 80, rows = 25;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;
};

struct PaneState {
  bool valid = false;  // tmux answered
  bool dead = false;
  int exitStatus = -1;  // of the dead pane, when tmux learnt it
  int columns = 0, rows = 0;
  int cursorX = 0, cursorY = 0;
  bool cursorVisible = false, alternateScreen = false, keypadMode = false;
  int shellPid = 0;
};

// The terminal modes and screen right after the program ended, before tmux
// marks the pane dead (which hides the cursor and scrolls the screen by a line).
struct EndOfRun {
  bool valid = false;
  bool cursorVisible = false, alternateScreen = false, keypadMode = false;
  int cursorX = 0, cursorY = 0;
  Grid screen;
};

using Clock = std::chrono::steady_clock;
std::chrono::milliseconds DefaultTimeout();

class Screen {
 public:
  static bool Available();  // tmux is installed

  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Runs argv (a program path, then its arguments) on a fresh terminal.
  bool Start(const std::vector<std::string>& argv, const Options& options);

  // tmux key names (Up, PgDn, Enter, Escape, M-x, C-j, KP5, IC, DC, BSpace,
  // F1, Space ...). After an Escape the next key waits until the program
  // has taken it, so that the two do not arrive as one Alt sequence.
  void Press(const std::vector<std::string>& keys);
  void Press(std::initializer_list<std::string> keys) { Press(std::vector<std::string>(keys)); }
  void Type(const std::string& literal);
  bool Resize(int columns, int rows);

  // From now on every byte the program writes to its terminal is appended
  // to `path` (tmux's pipe of the pane's output); StopRecording ends that.
  bool RecordOutput(const std::string& path);
  void StopRecording();

  Grid Capture();
  // The capture as tmux gives it (text with its colour sequences), for tools
  // that draw it; Last() is its grid.
  std::string CaptureText();
  const Grid& Last() const { return last_; }  // the latest capture
  PaneState State();
  // The program's process id (the child of the pane's shell), 0 when it has none.
  int ProgramPid();
  // The name of the terminal's foreground process: the command a shell in the
  // pane runs, or the shell itself at its prompt.
  std::string ForegroundCommand();

  // Polls until the condition holds on a capture; false after the timeout.
  bool WaitUntil(const std::function<bool(const Grid&)>& condition,
                 std::chrono::milliseconds timeout = DefaultTimeout());
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = DefaultTimeout());
  bool WaitForChange(const Grid& from, std::chrono::milliseconds timeout = DefaultTimeout());
  // Until two captures `quiet` apart are the same.
  bool WaitForStable(std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                     std::chrono::milliseconds timeout = DefaultTimeout());

  // Until the program has ended and its traces are noted.
  bool WaitForEnd(std::chrono::milliseconds timeout = DefaultTimeout());
  // After WaitForEnd: the exit code (128 + n after signal n), -1 before the
  // end, and what the program left behind.
  int ExitStatus();
  EndOfRun End();

 private:
  std::string Tmux(const std::string& args);

  std::string socket_, dir_;
  int columns_ = 80, rows_ = 25;
  Grid last_;
};

// Presses `key` (Down by default) until the menu bar stands on (column,
// row): finds an entry whatever the order of the entries before it.
bool MoveBarTo(Screen& screen, int column, int row, int colour, const char* key = "Down", int maxPresses = 30);
// Until the menu bar in `colour` stands on (column, row).
bool WaitForBar(Screen& screen, int column, int row, int colour);
// Moves the bar onto the field at (column, row), types `text` into it
// between Enter and Enter, and waits until the bar is back on the field.
bool EditFieldAt(Screen& screen, int column, int row, int colour, const std::string& text);

}  // namespace tmux
