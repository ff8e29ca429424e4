/*
 * Runs code under test against one in-memory system and turns its exits into return values. A
 * target resets state with StartFuzzInput, places files cut from its input by SplitFuzzInput, then
 * passes the code to RunUntilExit. An exit inside that code throws FuzzExit, which RunUntilExit
 * catches, so FuzzExit must not be raised outside it. The one UnwindingOs is shared by all helpers
 * and keeps its files between inputs until they are cleared or replaced.
 */
#include "fuzz_os.h"

#include <cstdio>
#include <cstdlib>

#include "core/program.h"
#include "core/state.h"
#include "platform/os.h"

namespace {

struct FuzzExit {
  int code;
};

// The memory drive: whatever paths the inputs name, nothing on the host is
// opened, made, renamed or removed, and no input waits for a disk.
class UnwindingOs : public FakeOs {
 public:
  UnwindingOs() : FakeOs(FakeDrive::kMemory) {}
  [[noreturn]] void Exit(int code) override { throw FuzzExit{code}; }
  os::KeyPress ReadKey() override {
    if (endWhenKeysRunOut && keys.empty()) throw FuzzExit{kKeysRanOut};
    return FakeOs::ReadKey();
  }
  // StartFuzzInput leaves this flag alone, so once set it holds for later inputs too.
  bool endWhenKeysRunOut = false;
};

UnwindingOs* fuzzOs = nullptr;

}  // namespace

FakeOs& FuzzOs() {
  if (!fuzzOs) {
    fuzzOs = new UnwindingOs;
    os::Install(fuzzOs->AsSeam());
  }
  return *fuzzOs;
}

void EndInputWhenKeysRunOut() {
  // Called for its side effect: fuzzOs is null until the first call creates it.
  FuzzOs();
  fuzzOs->endWhenKeysRunOut = true;
}

void StartFuzzInput() {
  FakeOs& fake = FuzzOs();
  fake.CloseAllFiles();
  ResetProcessState();
  ResetExitHandler();
  fake.FailReadAfter(0);
  fake.FailWriteAfter(0);
  fake.output.clear();
  fake.openModes.clear();
  fake.openedPaths.clear();
}

int RunUntilExit(const std::function<void()>& body) {
  try {
    body();
  } catch (const FuzzExit& e) {
    return e.code;
  }
  return -1;
}

void PutFuzzFile(const std::string& relative, std::string_view bytes) { FuzzOs().PutFile(relative, bytes); }

void PutFuzzPart(const std::string& relative, const std::optional<std::string_view>& part) {
  if (part)
    PutFuzzFile(relative, *part);
  else
    FuzzOs().RemoveFile(relative);
}

std::string GetFuzzFile(const std::string& relative) { return FuzzOs().GetFile(relative); }

bool FuzzFileExists(const std::string& relative) { return FuzzOs().FileExists(relative); }

void MakeFuzzDirectory(const std::string& relative) { FuzzOs().MakeDirectories(relative); }

void ClearFuzzFiles() { FuzzOs().ClearFiles(); }

void GiveFuzzWorkBuffer() {
  // Frees a block left by an earlier input before the pointer is overwritten.
  TakeFuzzWorkBuffer();
  WorkBuffer = static_cast<uint8_t*>(FuzzOs().AllocateBlock(kWorkBufferSize));
}

void TakeFuzzWorkBuffer() {
  if (WorkBuffer) FuzzOs().FreeBlock(WorkBuffer);
  WorkBuffer = nullptr;
}

std::vector<std::optional<std::string_view>> SplitFuzzInput(const uint8_t* data, size_t size,
                                                             size_t parts) {
  std::vector<std::optional<std::string_view>> out(parts);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (size_t i = 0; i < parts; ++i) {
    if (i + 1 == parts) {
      // The last part takes everything left, further separators included.
      out[i] = rest;
      break;
    }
    size_t at = rest.find(kFuzzPartSeparator);
    // Without a separator, at is npos and substr takes the whole rest. With three parts,
    // "a#FILE#b" gives "a", "b" and nullopt, while "a#FILE#" gives "a", an empty part and nullopt.
    out[i] = rest.substr(0, at);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + kFuzzPartSeparator.size());
  }
  return out;
}

uint8_t FuzzByte(const std::optional<std::string_view>& part, size_t at) {
  if (!part || part->size() <= at) return 0;
  return static_cast<uint8_t>((*part)[at]);
}

void FuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  // Aborts instead of throwing, so a failed check inside RunUntilExit cannot pass for an exit
  // code.
  std::abort();
}
