// Fault injection for tests: wrappers over the files and the memory of the
// seam that make chosen calls fail as a failing disk, a full disk, a power
// cut or a refused allocation would. Linked into the tests, the fuzz targets
// and the test builds of the programs only, never into an installed program.
#pragma once

#include <string>

#include "platform/os.h"

namespace os {

// Which calls fail, counted from the start of the process; 0 is never.
struct FaultPlan {
  long readAt = 0;   // the n-th Read fails with kReadError
  long writeAt = 0;  // the n-th Write fails with kWriteError
  long syncAt = 0;   // the n-th Sync or SyncData fails with kWriteError
  long fullAt = 0;   // the n-th Write fails as on a full disk
  long stopAt = 0;   // the process is killed just before its n-th change to a file
  bool refuseAllocation = false;
};

// "read=5,write=3,sync=1,full=2,stop=7,alloc": the plan of the test builds'
// TAVIKRA_FAULTS. Unknown items are ignored.
FaultPlan ParseFaultPlan(const std::string& text);

class FaultyFiles : public ForwardingFiles {
 public:
  FaultyFiles(Files& inner, const FaultPlan& plan = {}) : ForwardingFiles(inner), plan_(plan) {}

  // The n-th call from now (1 = the next one) fails; 0 takes the fault away.
  void FailReadIn(long n) { plan_.readAt = n > 0 ? reads_ + n : 0; }
  void FailWriteIn(long n) { plan_.writeAt = n > 0 ? writes_ + n : 0; }

  int Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) override;
  int Read(int handle, void* buffer, size_t length, size_t* got) override;
  int Write(int handle, const void* buffer, size_t length) override;
  int Truncate(int handle, uint64_t size) override;
  int Sync(int handle) override;
  int SyncData(int handle) override;
  int LastFailureCause() override;
  int Delete(std::string_view dosPath) override;
  int Rename(std::string_view from, std::string_view to) override;
  int Replace(std::string_view from, std::string_view to) override;

 private:
  // Kills the process when the plan says this change is where it stops.
  void StopPoint();
  // Both syncs count together: kWriteError when this one is to fail.
  int SyncFault();
  int Injected(int code, int cause);
  // A real write failure after an injected one has its own cause.
  int Passed(int code);

  FaultPlan plan_;
  long reads_ = 0, writes_ = 0, syncs_ = 0, changes_ = 0;
  int injectedCause_ = -1;
};

class FaultyMemory : public Memory {
 public:
  FaultyMemory(Memory& inner, bool refuse) : inner_(inner), refuse_(refuse) {}
  void* AllocateBlock(size_t size) override { return refuse_ ? nullptr : inner_.AllocateBlock(size); }
  void FreeBlock(void* block) override { inner_.FreeBlock(block); }

 private:
  Memory& inner_;
  bool refuse_;
};

// What the test builds of the programs do before main: the host's files and
// memory behind the plan in TAVIKRA_FAULTS, when it is set.
void InstallFaultsFromEnvironment();

}  // namespace os
