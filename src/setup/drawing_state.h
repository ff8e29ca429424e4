// The coloured-line editor's state: the field kinds hand it on to the
// editor, the engine keeps it for the whole run.
#pragma once

// The editor's state, shared by all its fields for the whole run.
struct DrawingState {
  int characterSet = 0;  // 0 to 4
  int foreground = 15;   // -1: keep what is there
  int background = 0;    // -1: keep what is there
  int cursor = 1;        // 1-based
  bool insert = false;
};
