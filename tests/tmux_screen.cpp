/*
 * Drives a full-screen program by running tmux commands against a private server and turning the
 * captured pane back into cells. Start writes a shell script that runs the program and then leaves
 * its exit code, terminal modes and last screen as files in the screen's temporary directory.
 * While the program runs, keys go in through send-keys, and captures come back through
 * ParseCapture into last_, which the wait loops compare. The session must exist before keys,
 * captures or recording make sense, and End reads files that are complete once WaitForEnd has
 * returned true.
 */
#include "tmux_screen.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "e2e_support.h"

namespace tmux {

namespace {

// Swaps bits 0 and 2 of the index: ANSI 1 becomes 4 and 3 becomes 6, while 0, 2, 5 and 7 stay as
// they are.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr auto kPoll = std::chrono::milliseconds(20);
// Marks the end of the program's output in the pane's title; once tmux shows
// it, everything the program wrote before has been taken in.
constexpr std::string_view kEndMark = "tavikra-run-ended";

// Takes the length from the lead byte alone; a stray continuation byte (0x80 to 0xBF) counts as
// one, so the parser still moves forward.
size_t Utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// 38;5;n and 48;5;n name the 16 colours by their ANSI index; other forms
// have no PC colour.
int ExtendedColour(const std::vector<int>& p, size_t& k) {
  // `k` is left on the last parameter used, so that the caller's ++k steps past the whole colour.
  // For 38;5;1 it goes from 0 to 2 and the result is PC colour 4. Without this, the 5 would be
  // read again as blink.
  if (k + 2 < p.size() && p[k + 1] == 5) {
    int n = p[k + 2];
    k += 2;
    return n >= 0 && n < 16 ? PcColourOfAnsi(n) : -2;
  }
  // Skips the 2 and the three colour components after it; they must not be read as attributes of
  // their own.
  if (k + 1 < p.size() && p[k + 1] == 2) k += 4;
  return -2;
}

void ApplySgr(const std::vector<int>& p, Cell& pen) {
  // A bare ESC[m has no parameters and means the same as 0: back to default colours without blink.
  if (p.empty()) {
    pen = Cell{};
    return;
  }
  for (size_t k = 0; k < p.size(); ++k) {
    int v = p[k];
    if (v == 0) {
      pen = Cell{};
    } else if (v == 5 || v == 6) {
      pen.blink = true;
    } else if (v == 25) {
      pen.blink = false;
    } else if (v >= 30 && v <= 37) {
      pen.fg = PcColourOfAnsi(v - 30);
    } else if (v >= 90 && v <= 97) {
      // Bright colours are ANSI 8 to 15: 91 gives 9, which the PC numbers 12.
      pen.fg = PcColourOfAnsi(v - 90 + 8);
    } else if (v == 39) {
      pen.fg = -1;
    } else if (v >= 40 && v <= 47) {
      pen.bg = PcColourOfAnsi(v - 40);
    } else if (v >= 100 && v <= 107) {
      pen.bg = PcColourOfAnsi(v - 100 + 8);
    } else if (v == 49) {
      pen.bg = -1;
    } else if (v == 38) {
      pen.fg = ExtendedColour(p, k);
    } else if (v == 48) {
      pen.bg = ExtendedColour(p, k);
    }
  }
}

// Reads the escape sequence at `i`; returns the index after it.
size_t ReadEscape(std::string_view s, size_t i, Cell& pen) {
  // An escape without '[' is passed over as two bytes. The index returned here or below may lie
  // beyond the end of the text; the loop in ParseCapture stops on that.
  if (i + 1 >= s.size() || s[i + 1] != '[') return i + 2;
  size_t j = i + 2;
  std::vector<int> params;
  int number = 0;
  bool any = false;
  for (; j < s.size(); ++j) {
    char c = s[j];
    if (c >= '0' && c <= '9') {
      number = number * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      // An omitted parameter counts as 0, so ";31" gives 0 and 31.
      params.push_back(any ? number : 0);
      number = 0;
      any = false;
    } else {
      break;
    }
  }
  // The last number has no separator after it and is added here. The list stays empty for ESC[m
  // alone, which ApplySgr takes as a reset.
  if (any || !params.empty()) params.push_back(any ? number : 0);
  // Only colours matter; any other sequence is skipped up to its final byte.
  while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
  if (j < s.size() && s[j] == 'm') ApplySgr(params, pen);
  return j + 1;
}

// Keeps empty fields and returns at least one part: "0||5" gives "0", "" and "5". State and End
// rely on this, as they check the number of fields and read them by position.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  parts.push_back(text.substr(start));
  return parts;
}

// Text with anything but a line end after the digits gives the fallback, as empty text does: "12x"
// is -1 by default, not 12.
int Number(const std::string& text, int fallback = -1) {
  if (text.empty()) return fallback;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 10);
  return end && (*end == '\0' || *end == '\n') ? static_cast<int>(v) : fallback;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Together with the process id this gives each Screen its own socket name, so that several in one
// test program, or test programs running side by side, do not share a server.
std::atomic<int> screensMade{0};

}  // namespace

// The low three bits go through the table and the brightness bit is kept: 9 becomes 4 | 8 = 12.
int PcColourOfAnsi(int ansi) { return kAnsiToPc[ansi & 7] | (ansi & 8); }

// A position outside the grid reads as a blank cell in default colours, so callers may look past
// an edge without checking. Inside, cells lie row by row: column 5 of row 2 in 80 columns is index
// 165.
const Cell& Grid::At(int column, int row) const {
  static const Cell outside{};
  if (column < 0 || row < 0 || column >= columns || row >= rows) return outside;
  return cells[static_cast<size_t>(row * columns + column)];
}

std::string Grid::Text(int column, int row, int width) const {
  std::string out;
  for (int c = column; c < column + width; ++c) out += At(c, row).text;
  return out;
}

std::string Grid::Row(int row) const { return Text(0, row, columns); }

// Yellow on blue, 14 and 1, gives 0x1E, and 0x9E when it blinks. Bit 7 belongs to blink, so a
// bright background loses its brightness: 9 counts as 1. The result is -1 when either colour has
// no PC number.
int Grid::Attribute(int column, int row) const {
  const Cell& cell = At(column, row);
  int fg = cell.fg == -1 ? 7 : cell.fg, bg = cell.bg == -1 ? 0 : cell.bg;
  if (fg < 0 || bg < 0) return -1;
  return fg | (bg & 7) << 4 | (cell.blink ? 0x80 : 0);
}

// Searches within one row at a time, so text that runs on into the next row is not found. `column`
// and `row` keep their old values when there is no match.
bool Grid::Find(std::string_view text, int* column, int* row) const {
  for (int r = 0; r < rows; ++r) {
    std::string line;
    std::vector<size_t> starts;
    for (int c = 0; c < columns; ++c) {
      // Frame characters take several bytes in UTF-8, so a byte offset in the line is not a
      // column; this notes where each cell's text begins.
      starts.push_back(line.size());
      line += At(c, r).text;
    }
    for (size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1)) {
      for (int c = 0; c < columns; ++c) {
        // A match that begins in the middle of a cell's bytes fits no column, and the search goes
        // on from the next byte.
        if (starts[static_cast<size_t>(c)] != at) continue;
        if (column) *column = c;
        if (row) *row = r;
        return true;
      }
    }
  }
  return false;
}

std::string Grid::Dump() const {
  std::string out;
  char number[16];
  for (int r = 0; r < rows; ++r) {
    std::snprintf(number, sizeof number, "%2d|", r);
    out += number + Row(r) + "|\n";
  }
  return out;
}

// A cell without a PC colour, -1, shows as FF.
std::string Grid::AttributeDump(int row) const {
  std::string out;
  char hex[16];
  for (int c = 0; c < columns; ++c) {
    std::snprintf(hex, sizeof hex, "%02X ", Attribute(c, row) & 0xFF);
    out += hex;
  }
  return out;
}

// Walks the bytes with a pen that escape sequences change and characters are drawn with. Rows
// beyond the grid end the loop, and empty text gives a blank grid.
Grid ParseCapture(std::string_view s, int columns, int rows) {
  Grid grid;
  grid.columns = columns;
  grid.rows = rows;
  grid.cells.assign(static_cast<size_t>(columns * rows), Cell{});
  Cell pen;  // tmux carries the colours over from one line to the next
  int row = 0, column = 0;
  for (size_t i = 0; i < s.size() && row < rows;) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\n') {
      ++row;
      column = 0;
      ++i;
    } else if (c == 0x1b) {
      i = ReadEscape(s, i, pen);
    } else if (c < 0x20) {
      ++i;
    } else {
      // The end of the text may cut a character short; only the bytes that are there are taken.
      size_t n = std::min(Utf8Length(c), s.size() - i);
      // Characters beyond the right edge are read but not stored, so they cannot spill into the
      // next row's cells.
      if (column < columns) {
        Cell& cell = grid.cells[static_cast<size_t>(row * columns + column)];
        // Copies colours and blink; the pen's own text is a space and is replaced at once.
        cell = pen;
        cell.text = std::string(s.substr(i, n));
      }
      ++column;
      i += n;
    }
  }
  return grid;
}

std::chrono::milliseconds DefaultTimeout() { return std::chrono::milliseconds(e2e::SanitizedBuild() ? 30000 : 10000); }

bool Screen::Available() { return e2e::RunCommand("/tmp", "tmux -V").exitCode == 0; }

Screen::Screen() {
  socket_ = "tavikra-" + std::to_string(getpid()) + "-" + std::to_string(++screensMade);
  // An array and not a literal, because mkdtemp writes the chosen name over the X's.
  char name[] = "/tmp/tvtmXXXXXX";
  if (mkdtemp(name)) dir_ = name;
  // Read when the server starts, so that even a program that ends at once
  // leaves its pane behind; no status line takes a row from the program.
  e2e::WriteFile(dir_ + "/tmux.conf", "set -g remain-on-exit on\nset -g status off\nset -g history-limit 200\n");
}

// The server goes first, so that the pane's script is not left working in a directory that is
// being removed. The error code keeps remove_all from throwing out of the destructor.
Screen::~Screen() {
  Tmux("kill-server");
  std::error_code ignored;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

// `args` goes into the command line as it stands, so callers quote what needs it. TMUX is unset so
// that a tmux session around the tests plays no part.
std::string Screen::Tmux(const std::string& args) {
  return e2e::RunCommand("/tmp",
                         "env -u TMUX tmux -L " + socket_ + " -f " + e2e::Quote(dir_ + "/tmux.conf") + " " + args)
      .output;
}

bool Screen::Start(const std::vector<std::string>& argv, const Options& options) {
  // Set before the first capture, as CaptureText parses with these sizes.
  columns_ = options.columns;
  rows_ = options.rows;
  // The pane's shell runs the program and, once it has ended, notes the
  // terminal's modes and screen while the pane is still alive.
  std::string script;
  for (const auto& [name, value] : options.env) script += "export " + name + "=" + e2e::Quote(value) + "\n";
  // 126 stays the exit code when the directory cannot be entered and the program is never run.
  script += "st=126\nif cd " + e2e::Quote(options.cwd.empty() ? "." : options.cwd) + "; then\n ";
  for (const std::string& word : argv) script += " " + e2e::Quote(word);
  script += "\n  st=$?\nfi\n";
  const std::string tmux = "tmux -L " + socket_ + " ";
  const std::string mark = std::string(kEndMark);
  script += "printf '\\033]2;%s\\033\\\\' " + mark + "\n";
  // Gives up after 250 pauses of 0.02 s, five seconds plus the time the tmux calls take, so a
  // title that never arrives cannot hold up the end.
  script += "i=0\nwhile [ $i -lt 250 ] && [ \"$(" + tmux +
            "display-message -p -t \"$TMUX_PANE\" '#{pane_title}' </dev/null)\" != " + mark +
            " ]; do sleep 0.02; i=$((i + 1)); done\n";
  // End reads these five fields by position; a change here needs the same change there.
  script += tmux +
            "display-message -p -t \"$TMUX_PANE\" "
            "'#{cursor_flag}|#{alternate_on}|#{keypad_flag}|#{cursor_x}|#{cursor_y}' </dev/null >" +
            e2e::Quote(dir_ + "/end.state") + "\n";
  // -e keeps the colours and -N the trailing spaces, so a coloured bar is kept up to the right
  // edge.
  script += tmux + "capture-pane -p -e -N -t \"$TMUX_PANE\" </dev/null >" + e2e::Quote(dir_ + "/end.screen") + "\n";
  // Written last: tmux does not always learn that the pane's process has
  // ended, so the end is told by this file instead.
  script += "echo $st >" + e2e::Quote(dir_ + "/status.new") + " && mv " + e2e::Quote(dir_ + "/status.new") + " " +
            e2e::Quote(dir_ + "/status") + "\n";
  script += "exit $st\n";
  e2e::WriteFile(dir_ + "/run.sh", script);
  Tmux("new-session -d -s main -x " + std::to_string(columns_) + " -y " + std::to_string(rows_) + " -- /bin/sh " +
       e2e::Quote(dir_ + "/run.sh"));
  // A session that did not start, or has another size than asked for, is a failure: captures would
  // not fit the grid.
  PaneState state = State();
  return state.valid && state.columns == columns_ && state.rows == rows_;
}

// Keys are gathered into one send-keys call, and an Escape closes the batch: Right, Escape, Down
// go out as "Right Escape", a wait, then "Down".
void Screen::Press(const std::vector<std::string>& keys) {
  std::vector<std::string> batch;
  auto send = [&] {
    if (batch.empty()) return;
    bool escape = batch.back() == "Escape";
    // Taken before the keys are sent, or a quick reaction would already be in it and the wait
    // would see no change. An Escape that changes nothing costs the full two seconds, then the
    // next keys go out anyway.
    Grid before = escape ? Capture() : Grid{};
    std::string args = "send-keys -t main";
    for (const std::string& key : batch) {
      args += ' ';
      args += e2e::Quote(key);
    }
    Tmux(args);
    batch.clear();
    // A lone Esc is told from the start of a sequence by the pause after it.
    if (escape) WaitForChange(before, std::chrono::milliseconds(2000));
  };
  for (const std::string& key : keys) {
    batch.push_back(key);
    if (key == "Escape") send();
  }
  send();
}

bool Screen::RecordOutput(const std::string& path) {
  e2e::WriteFile(path, "");
  // Quoted twice: the inner quotes are for the shell that tmux starts for cat, the outer ones for
  // the command line that carries the whole command.
  Tmux("pipe-pane -O -t main " + e2e::Quote("cat >> " + e2e::Quote(path)));
  return Tmux("display-message -p -t main '#{pane_pipe}'").find('1') != std::string::npos;
}

// pipe-pane without a command closes the pipe.
void Screen::StopRecording() { Tmux("pipe-pane -t main"); }

// -l sends the text as characters, so "Enter" is typed as five letters, and -- lets it begin with
// a dash.
void Screen::Type(const std::string& literal) { Tmux("send-keys -l -t main -- " + e2e::Quote(literal)); }

bool Screen::Resize(int columns, int rows) {
  Tmux("resize-window -t main -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  PaneState state = State();
  // The old sizes stay in force until tmux confirms the new ones, so captures are parsed at the
  // last confirmed size.
  if (!state.valid || state.columns != columns || state.rows != rows) return false;
  columns_ = columns;
  rows_ = rows;
  return true;
}

Grid Screen::Capture() {
  CaptureText();
  return last_;
}

std::string Screen::CaptureText() {
  std::string text = Tmux("capture-pane -p -e -N -t main");
  last_ = ParseCapture(text, columns_, rows_);
  return text;
}

PaneState Screen::State() {
  std::vector<std::string> f =
      Split(Trimmed(Tmux("display-message -p -t main '#{pane_dead}|#{pane_dead_status}|#{cursor_x}|#{cursor_y}|"
                         "#{cursor_flag}|#{alternate_on}|#{keypad_flag}|#{pane_width}|#{pane_height}|#{pane_pid}'")),
            '|');
  PaneState state;
  // An answer of any other shape, such as an error message, leaves `valid` false and the rest at
  // its defaults.
  if (f.size() != 10) return state;
  state.valid = true;
  state.dead = f[0] == "1";
  state.exitStatus = Number(f[1]);
  state.cursorX = Number(f[2]);
  state.cursorY = Number(f[3]);
  state.cursorVisible = f[4] == "1";
  state.alternateScreen = f[5] == "1";
  state.keypadMode = f[6] == "1";
  state.columns = Number(f[7]);
  state.rows = Number(f[8]);
  state.shellPid = Number(f[9], 0);
  return state;
}

std::string Screen::ForegroundCommand() {
  return Trimmed(Tmux("display-message -p -t main '#{pane_current_command}'"));
}

int Screen::ProgramPid() {
  int shell = State().shellPid;
  if (shell <= 0) return 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string stat = e2e::ReadFile(entry.path().string() + "/stat");
    // The name in parentheses may itself hold spaces or a ')', so the fields are counted from the
    // last one.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    // "pid (name) state ppid ..."
    std::vector<std::string> f = Split(stat.substr(close + 2), ' ');
    // After "42 (a b) S 7", the parts are "S" and "7": the second is the parent's id. The first
    // process found with the shell as its parent is returned.
    if (f.size() > 1 && Number(f[1]) == shell) return Number(entry.path().filename().string(), 0);
  }
  return 0;
}

// The condition is tried at least once, even with a zero timeout. Last() afterwards is the capture
// it was last tried on, which is why failure messages can print it.
bool Screen::WaitUntil(const std::function<bool(const Grid&)>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (condition(Capture())) return true;
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

bool Screen::WaitForText(std::string_view text, std::chrono::milliseconds timeout) {
  return WaitUntil([&](const Grid& g) { return g.Contains(text); }, timeout);
}

// Compares text, colours and blink; a cursor that merely moves is no change.
bool Screen::WaitForChange(const Grid& from, std::chrono::milliseconds timeout) {
  return WaitUntil([&](const Grid& g) { return !(g == from); }, timeout);
}

// Any difference starts the quiet time again. A program that has not yet begun to react also looks
// still, so wait first for the text or change you expect.
bool Screen::WaitForStable(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Grid seen = Capture();
  auto since = Clock::now();
  for (;;) {
    std::this_thread::sleep_for(kPoll);
    Grid now = Capture();
    if (!(now == seen)) {
      seen = now;
      since = Clock::now();
    } else if (Clock::now() - since >= quiet) {
      return true;
    }
    if (Clock::now() > deadline) return false;
  }
}

bool Screen::WaitForEnd(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The script moves this file into place after the modes and the screen are written, so once it
    // exists the others are complete.
    if (std::filesystem::exists(dir_ + "/status")) {
      // Brings Last() up to date for the caller's messages.
      Capture();
      return true;
    }
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

int Screen::ExitStatus() { return Number(Trimmed(e2e::ReadFile(dir_ + "/status"))); }

EndOfRun Screen::End() {
  EndOfRun end;
  std::vector<std::string> f = Split(Trimmed(e2e::ReadFile(dir_ + "/end.state")), '|');
  // Without the five fields the result stays invalid, and its screen is an empty grid.
  if (f.size() != 5) return end;
  end.valid = true;
  end.cursorVisible = f[0] == "1";
  end.alternateScreen = f[1] == "1";
  end.keypadMode = f[2] == "1";
  end.cursorX = Number(f[3]);
  end.cursorY = Number(f[4]);
  end.screen = ParseCapture(e2e::ReadFile(dir_ + "/end.screen"), columns_, rows_);
  return end;
}

bool WaitForBar(Screen& screen, int column, int row, int colour) {
  return screen.WaitUntil([&](const Grid& g) { return g.Attribute(column, row) == colour; });
}

bool EditFieldAt(Screen& screen, int column, int row, int colour, const std::string& text) {
  if (!MoveBarTo(screen, column, row, colour)) return false;
  Grid before = screen.Capture();
  screen.Press({"Enter"});
  screen.Type(text);
  screen.Press({"Enter"});
  // The bar stands on the field before the edit too, so the colour alone would be true at once;
  // the screen must also differ from `before`. Text that leaves the screen as it was may therefore
  // run into the timeout.
  return screen.WaitUntil([&](const Grid& g) { return !(g == before) && g.Attribute(column, row) == colour; });
}

bool MoveBarTo(Screen& screen, int column, int row, int colour, const char* key, int maxPresses) {
  for (int i = 0; i <= maxPresses; ++i) {
    Grid now = screen.Capture();
    if (now.Attribute(column, row) == colour) return true;
    // The last round only looks: 30 presses allow 31 captures, and 0 tests the bar's present place
    // without a key.
    if (i == maxPresses) break;
    screen.Press({key});
    // Waiting for each press to show keeps the bar from running past the target. A key that
    // changes nothing for two seconds ends the search.
    if (!screen.WaitForChange(now, std::chrono::seconds(2))) return false;
  }
  return false;
}

}  // namespace tmux
