#include "platform/faults/faults.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/fake_os.h"

namespace {

TEST(FaultPlan, ParsedFromTheTestBuildsVariable) {
  os::FaultPlan plan = os::ParseFaultPlan("read=5,write=3,sync=1,full=2,stop=7,alloc");
  EXPECT_EQ(plan.readAt, 5);
  EXPECT_EQ(plan.writeAt, 3);
  EXPECT_EQ(plan.syncAt, 1);
  EXPECT_EQ(plan.fullAt, 2);
  EXPECT_EQ(plan.stopAt, 7);
  EXPECT_TRUE(plan.refuseAllocation);
  os::FaultPlan none = os::ParseFaultPlan("bogus=4,,write");
  EXPECT_EQ(none.writeAt, 0);
  EXPECT_EQ(none.readAt, 0);
  EXPECT_FALSE(none.refuseAllocation);
}

// Over either drive: the wrapper needs nothing but the files interface.
struct FaultyFilesTest : ::testing::TestWithParam<FakeDrive> {
  FakeOs fake{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Drives, FaultyFilesTest, ::testing::Values(FakeDrive::kHost, FakeDrive::kMemory),
                         [](const ::testing::TestParamInfo<FakeDrive>& info) {
                           return info.param == FakeDrive::kHost ? "Host" : "Memory";
                         });

TEST_P(FaultyFilesTest, TheNthCallFailsOnceWithItsCause) {
  os::FaultPlan plan;
  plan.writeAt = 2;
  plan.readAt = 2;
  plan.syncAt = 1;
  plan.fullAt = 3;
  os::FaultyFiles files(fake.Drive(), plan);
  int handle = 0;
  ASSERT_EQ(files.Open("C:\\F", os::kModeDenyNone, true, &handle), 0);
  EXPECT_EQ(files.Write(handle, "ab", 2), 0);
  EXPECT_EQ(files.Write(handle, "cd", 2), os::kWriteError);
  EXPECT_EQ(files.LastFailureCause(), os::kCauseIoError);
  EXPECT_EQ(files.Write(handle, "ef", 2), os::kWriteError);
  EXPECT_EQ(files.LastFailureCause(), os::kCauseDiskFull);
  EXPECT_EQ(files.Write(handle, "gh", 2), 0);
  // Sync and SyncData count together.
  EXPECT_EQ(files.SyncData(handle), os::kWriteError);
  EXPECT_EQ(files.Sync(handle), 0);
  ASSERT_EQ(files.Seek(handle, 0), 0);
  char buffer[4];
  size_t got = 9;
  EXPECT_EQ(files.Read(handle, buffer, 1, &got), 0);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(files.Read(handle, buffer, 1, &got), os::kReadError);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(files.Read(handle, buffer, 1, &got), 0);
  EXPECT_EQ(buffer[0], 'b');  // the failed read took nothing
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(fake.GetFile("F"), "abgh");

  // Armed from now on, as the unit tests' fake arms it.
  ASSERT_EQ(files.Open("C:\\F", os::kModeDenyNone, false, &handle), 0);
  files.FailWriteIn(1);
  EXPECT_EQ(files.Write(handle, "x", 1), os::kWriteError);
  EXPECT_EQ(files.Write(handle, "x", 1), 0);
  files.FailWriteIn(0);
  EXPECT_EQ(files.Write(handle, "y", 1), 0);
  files.Close(handle);
  EXPECT_EQ(fake.GetFile("F"), "xygh");
}

TEST_P(FaultyFilesTest, ARealFailureAfterAnInjectedOneHasItsOwnCause) {
  os::FaultPlan plan;
  plan.fullAt = 1;
  os::FaultyFiles files(fake.Drive(), plan);
  int handle = 0;
  ASSERT_EQ(files.Open("C:\\F", os::kModeDenyNone, true, &handle), 0);
  EXPECT_EQ(files.Write(handle, "a", 1), os::kWriteError);
  EXPECT_EQ(files.LastFailureCause(), os::kCauseDiskFull);
  files.Close(handle);
  EXPECT_NE(files.Write(handle, "a", 1), 0);  // a closed handle
  EXPECT_EQ(files.LastFailureCause(), fake.Drive().LastFailureCause());
}

TEST(FaultyMemory, RefusesWhenPlanned) {
  FakeOs fake;
  os::FaultyMemory refusing(fake, true);
  EXPECT_EQ(refusing.AllocateBlock(65536), nullptr);
  os::FaultyMemory passing(fake, false);
  void* block = passing.AllocateBlock(16);
  EXPECT_NE(block, nullptr);
  passing.FreeBlock(block);
}

// The stop point kills the process just before the n-th change to a file:
// the third change here is the second write, so one byte reached the file.
// A forked child, so that it writes where this test looks afterwards.
TEST(FaultyFilesDeathTest, StopKillsBeforeTheNthChange) {
  GTEST_FLAG_SET(death_test_style, "fast");
  FakeOs scratch;
  std::string file = scratch.Host("stop.dat");
  EXPECT_EXIT(
      {
        os::FaultPlan plan;
        plan.stopAt = 3;
        os::FaultyFiles files(*os::HostSeam().files, plan);
        int handle = 0;
        files.Open(file, os::kModeDenyNone, true, &handle);
        files.Write(handle, "a", 1);
        files.Write(handle, "b", 1);
        std::_Exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(ReadHostBytes(file), "a");
}

}  // namespace
