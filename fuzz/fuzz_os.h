// The operating system of the fuzz targets: the test fake on its memory
// drive, made once per process, whose Exit unwinds back to the target instead of ending the
// process, so that a fatal input/output error counts as a handled input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fake_os.h"

FakeOs& FuzzOs();
// From now on a key read with no keys left ends the input as an exit with
// kKeysRanOut would: a screen that answers Esc with itself (a box that
// stays) cannot hold the input forever.
inline constexpr int kKeysRanOut = -2;
void EndInputWhenKeysRunOut();
// Fresh process state and an empty output; files of the last input stay
// until overwritten.
void StartFuzzInput();
// Runs the code under test; returns the exit code it ended with, or -1 when
// it returned normally.
int RunUntilExit(const std::function<void()>& body);
// Writes bytes to a file below the drive C: (making its directories).
void PutFuzzFile(const std::string& relative, std::string_view bytes);
// A part of the input as the file, or no such file when the part is missing.
void PutFuzzPart(const std::string& relative, const std::optional<std::string_view>& part);
std::string GetFuzzFile(const std::string& relative);
bool FuzzFileExists(const std::string& relative);
void MakeFuzzDirectory(const std::string& relative);
// Removes every file of the memory drive (inputs that name fewer files
// than the last one must not see its leftovers).
void ClearFuzzFiles();

// WorkBuffer as start-up gets it (the exit handler frees it through the OS),
// and its release after the input when the code under test did not end.
void GiveFuzzWorkBuffer();
void TakeFuzzWorkBuffer();

// An input that stands for several files: the parts are separated by
// kFuzzPartSeparator (the targets' dictionaries name it). Parts beyond the
// input are missing (nullopt), so an input can also say "no such file".
inline constexpr std::string_view kFuzzPartSeparator = "#FILE#";
std::vector<std::optional<std::string_view>> SplitFuzzInput(const uint8_t* data, size_t size,
                                                             size_t parts);
// The first byte of a part as a small parameter, 0 when it is missing or empty.
uint8_t FuzzByte(const std::optional<std::string_view>& part, size_t at = 0);

// The invariant a target checks: a violation aborts with the message, which
// libFuzzer reports as a crash with the input that caused it.
void FuzzCheck(bool holds, const char* what);
