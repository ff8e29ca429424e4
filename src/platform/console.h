// The console concern of the seam. Plain output is UTF-8 for a pipe or a
// file; the screen is the PC cell buffer, presented on a terminal.
#pragma once

#include <cstdint>
#include <string_view>

namespace os {

// A key as the BIOS enhanced keyboard read returns it.
struct KeyPress {
  uint8_t character = 0;
  uint8_t scan = 0;
};

// One cell of the PC text screen.
struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
};

class Console {
 public:
  virtual ~Console() = default;
  virtual bool OutputIsTerminal() = 0;
  virtual bool InputIsTerminal() = 0;
  virtual void WritePlain(std::string_view utf8) = 0;
  virtual int TerminalRows() = 0;
  virtual void PresentScreen(const Cell* cells, int rows, int cursorRow, int cursorColumn,
                             int cursorShape) = 0;
  virtual bool KeyWaiting() = 0;
  virtual KeyPress ReadKey() = 0;
  // The interactive screen: keys unbuffered and unechoed (Ctrl+C still
  // signals), the terminal's alternate screen, the keypad in application
  // mode, the cursor hidden until a shape is asked for; the last screen
  // presented is drawn again whole. Leave puts everything back as it was
  // found, so plain output lands on the normal screen again; both are safe to
  // call any number of times.
  virtual void EnterFullScreen() = 0;
  virtual void LeaveFullScreen() = 0;
  virtual void Sound(int hertz, int milliseconds) = 0;
};

}  // namespace os
