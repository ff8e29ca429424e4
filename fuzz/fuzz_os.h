// The operating system of the fuzz targets: the test fake, made once per
// process, whose Exit unwinds back to the target instead of ending the
// process, so that a fatal input/output error counts as a handled input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/fake_os.h"

FakeOs& FuzzOs();
// Fresh process state and an empty output; files of the last input stay
// until overwritten.
void StartFuzzInput();
// Runs the code under test; returns the exit code it ended with, or -1 when
// it returned normally.
int RunUntilExit(const std::function<void()>& body);
// Writes bytes to a file below the fake drive C:.
void PutFuzzFile(const std::string& relative, std::string_view bytes);
