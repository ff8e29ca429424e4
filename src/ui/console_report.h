// ui's outputs for core's reports: the terminal's screen, and plain UTF-8
// text on standard output where there is no terminal or its screen was left.
#pragma once

// Installs the output for this process's console: per call, the terminal's
// while standard output is one, plain text otherwise.
void UseConsoleReport();
