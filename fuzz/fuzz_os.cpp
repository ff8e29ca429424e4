#include "fuzz_os.h"

#include "core/state.h"
#include "platform/os.h"

namespace {

struct FuzzExit {
  int code;
};

class UnwindingOs : public FakeOs {
 public:
  [[noreturn]] void Exit(int code) override { throw FuzzExit{code}; }
};

}  // namespace

FakeOs& FuzzOs() {
  static UnwindingOs* fuzzOs = [] {
    auto* created = new UnwindingOs;
    os::Install(created);
    return created;
  }();
  return *fuzzOs;
}

void StartFuzzInput() {
  FakeOs& fake = FuzzOs();
  fake.CloseAllFiles();
  ResetProcessState();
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

void PutFuzzFile(const std::string& relative, std::string_view bytes) {
  WriteHostBytes(FuzzOs().Host(relative), bytes);
}
