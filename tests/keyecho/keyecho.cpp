// keyecho FILE: enters full-screen mode and writes every key the terminal
// layer reads to FILE as "character scan" in hex, one a line, until Esc. A
// stop signal ends it through the same way out. It leaves full-screen mode
// before its closing line, which must then stay on the normal screen.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/os.h"

namespace {

void Present(os::Console& sys, const std::string& line) {
  static os::Cell cells[80 * 25];
  for (os::Cell& cell : cells) cell = os::Cell{' ', 0x07};
  for (size_t i = 0; i < line.size() && i < 80; ++i)
    cells[i] = os::Cell{static_cast<uint8_t>(line[i]), 0x1F};
  sys.PresentScreen(cells, 25, 0, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  os::CatchStopSignals();
  os::Console& sys = os::CurrentConsole();
  os::Process& process = os::CurrentProcess();
  if (argc < 2) {
    sys.WritePlain("usage: keyecho FILE\n");
    process.Exit(2);
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) process.Exit(2);
  std::fprintf(out, "pid %d\n", static_cast<int>(getpid()));
  std::fflush(out);
  sys.EnterFullScreen();
  Present(sys, "keyecho: Tasten bis Esc");
  for (;;) {
    os::KeyPress key = sys.ReadKey();
    if (process.PendingStop()) break;
    std::fprintf(out, "%02X %02X\n", key.character, key.scan);
    std::fflush(out);
    if (key.character == 27 && key.scan == 0x01) break;
    char line[40];
    std::snprintf(line, sizeof line, "keyecho: %02X %02X", key.character, key.scan);
    Present(sys, line);
  }
  std::fclose(out);
  int stop = process.PendingStop();
  sys.LeaveFullScreen();
  sys.WritePlain(stop ? "keyecho: gestoppt\n" : "keyecho: fertig\n");
  process.Exit(stop ? 128 + stop : 0);
}
