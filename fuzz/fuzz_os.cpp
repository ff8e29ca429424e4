#include "fuzz_os.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/program.h"
#include "core/state.h"
#include "platform/os.h"

namespace {

struct FuzzExit {
  int code;
};

// Paths come from the inputs: whatever they say, nothing outside the fake
// drive is opened, made, renamed or removed.
class UnwindingOs : public FakeOs {
 public:
  [[noreturn]] void Exit(int code) override { throw FuzzExit{code}; }

  int Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) override {
    if (!Inside(dosPath)) return os::kPathNotFound;
    return FakeOs::Open(dosPath, openMode, create, handle);
  }
  int Delete(std::string_view dosPath) override {
    return Inside(dosPath) ? FakeOs::Delete(dosPath) : os::kPathNotFound;
  }
  int Rename(std::string_view from, std::string_view to) override {
    return Inside(from) && Inside(to) ? FakeOs::Rename(from, to) : os::kPathNotFound;
  }
  int Replace(std::string_view from, std::string_view to) override {
    return Inside(from) && Inside(to) ? FakeOs::Replace(from, to) : os::kPathNotFound;
  }
  int CreateTemporary(std::string_view besideDosPath, int* handle, std::string* temporaryPath) override {
    if (!Inside(besideDosPath)) return os::kPathNotFound;
    return FakeOs::CreateTemporary(besideDosPath, handle, temporaryPath);
  }
  int MakeDirectory(std::string_view dosPath) override {
    return Inside(dosPath) ? FakeOs::MakeDirectory(dosPath) : os::kPathNotFound;
  }
  bool Find(std::string_view dosPath, os::DirEntry* entry) override {
    return Inside(dosPath) && FakeOs::Find(dosPath, entry);
  }
  int ListDirectory(std::string_view dosPath, std::vector<os::DirEntry>* entries) override {
    return Inside(dosPath) ? FakeOs::ListDirectory(dosPath, entries) : os::kPathNotFound;
  }

 private:
  bool Inside(std::string_view dosPath) {
    std::string host = HostPath(dosPath);
    if (host.empty()) return true;  // not mappable: the fake refuses it itself
    std::filesystem::path normal = std::filesystem::absolute(host).lexically_normal();
    std::string prefix = std::filesystem::path(root).lexically_normal().string() + "/";
    return normal.string().rfind(prefix, 0) == 0;
  }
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

void PutFuzzFile(const std::string& relative, std::string_view bytes) {
  WriteHostBytes(FuzzOs().Host(relative), bytes);
}

void PutFuzzPart(const std::string& relative, const std::optional<std::string_view>& part) {
  if (part) {
    PutFuzzFile(relative, *part);
  } else {
    std::error_code ignored;
    std::filesystem::remove(FuzzOs().Host(relative), ignored);
  }
}

std::string GetFuzzFile(const std::string& relative) { return ReadHostBytes(FuzzOs().Host(relative)); }

bool FuzzFileExists(const std::string& relative) { return HostFileExists(FuzzOs().Host(relative)); }

void ClearFuzzFiles() {
  FakeOs& fake = FuzzOs();
  fake.CloseAllFiles();
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(fake.root, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

void GiveFuzzWorkBuffer() {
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
      out[i] = rest;
      break;
    }
    size_t at = rest.find(kFuzzPartSeparator);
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
  std::abort();
}
