/*
 * Replaces files in a real host directory through the fake system's DOS paths and looks at what a
 * reader would find before, during and after. The tests cover a plain commit, a target that cannot
 * be replaced, an end through the exit handler, a batch, and a symbolic link. Those that end the
 * run do so in a child process; the directory outlives it, so the parent can check what was left
 * behind.
 */
#include "core/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/program.h"
#include "support/fake_os.h"

namespace {

namespace fs = std::filesystem;

// Sorted, because a directory iterator promises no order. Comparing the whole list also catches a
// temporary file left behind, whatever its name.
std::vector<std::string> Names(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// `fake` must stay declared before `dir`, whose initialiser uses it. C:\TXT in the tests and `dir`
// are the same directory.
class ReplaceFileTest : public ::testing::Test {
 protected:
  ScopedFakeOs fake;
  std::string dir = fake->Host("TXT");
  void SetUp() override {
    fs::create_directories(dir);
    WriteHostBytes(dir + "/LIST.ANS", "the former list");
  }
};

TEST_F(ReplaceFileTest, AReaderOfTheFormerFileKeepsItWholeAndTheNewOneTakesItsPermissions) {
  chmod((dir + "/LIST.ANS").c_str(), 0640);
  int reader = 0;
  // Opened before the commit: the rename gives the name to the new file, while this handle stays
  // on the former one, which is read through it at the end.
  ASSERT_EQ(fake->Open("C:\\TXT\\LIST.ANS", os::kModeReadOnlyDenyNone, false, &reader), 0);
  ReplacementFile out;
  ASSERT_TRUE(OpenReplacementOrReport(out, "C:\\TXT\\list.ans"));
  WriteBytes(out.file, "new", 3);
  EXPECT_EQ(ReadHostBytes(dir + "/LIST.ANS"), "the former list");
  EXPECT_TRUE(CommitReplacementOrReport(out));

  // The existing name is kept whatever the case it was asked for in.
  EXPECT_EQ(Names(dir), std::vector<std::string>{"LIST.ANS"});
  EXPECT_EQ(ReadHostBytes(dir + "/LIST.ANS"), "new");
  EXPECT_EQ(fs::status(dir + "/LIST.ANS").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  char buffer[32];
  size_t got = 0;
  ASSERT_EQ(fake->Read(reader, buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "the former list");
  fake->Close(reader);
  EXPECT_GE(fake->syncCalls, 1);
  EXPECT_EQ(fake->output, "");
}

TEST_F(ReplaceFileTest, ATargetThatCannotBeReplacedIsReportedAndLeavesNoTemporaryFile) {
  // The two targets fail at different steps. Without its directory no temporary file can be made,
  // so the open fails; a target that is itself a directory lets the open and the write succeed and
  // refuses the rename in the commit.
  struct Case {
    const char* target;
    bool openFails;
    const char* report;
  } cases[] = {
      {"C:\\NOWHERE\\LIST.ANS", true, "  ! Pfad C:\\NOWHERE\\ nicht vorhanden\n"},
      {"C:\\TXT\\SUB", false, "  ! Zugriff auf C:\\TXT\\SUB verweigert\n"},
  };
  fs::create_directories(dir + "/SUB");
  for (const Case& c : cases) {
    fake->output.clear();
    ReplacementFile out;
    bool failed = !OpenReplacementOrReport(out, c.target);
    EXPECT_EQ(failed, c.openFails) << c.target;
    // After a failed open there is no handle to write to and nothing to commit.
    if (!failed) {
      WriteBytes(out.file, "new", 3);
      EXPECT_FALSE(CommitReplacementOrReport(out)) << c.target;
    }
    EXPECT_EQ(fake->output, c.report);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"LIST.ANS", "SUB"})) << c.target;
    EXPECT_TRUE(fs::is_empty(dir + "/SUB"));
  }
}

TEST_F(ReplaceFileTest, AnEndThroughTheExitHandlerRemovesTheTemporaryFile) {
  struct Case {
    const char* what;
    int exitCode;
  } cases[] = {{"a failed write", 101}, {"a stop signal", StopExitCode(15)}};
  // The write fault or the stop is set after "half" has been written, so the second write ends the
  // run with a partial temporary file in place. The stop gives 128 + 15 = 143.
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          ReplacementFile out;
          OpenReplacementOrReport(out, "C:\\TXT\\LIST.ANS");
          WriteBytes(out.file, "half", 4);
          if (c.exitCode == 101) fake->FailWriteAfter(1);
          else fake->pendingStop = 15;
          WriteBytes(out.file, " of it", 6);
        },
        ::testing::ExitedWithCode(c.exitCode), "")
        << c.what;
    EXPECT_EQ(Names(dir), std::vector<std::string>{"LIST.ANS"}) << c.what;
    EXPECT_EQ(ReadHostBytes(dir + "/LIST.ANS"), "the former list") << c.what;
  }
}

// A batch: nothing is in place before its end, then every file is, each
// flushed once; a failure in any file before the end leaves every former
// file and no temporary one.
TEST_F(ReplaceFileTest, ABatchPutsAllInPlaceAtItsEndOrNoneOnAFailure) {
  const std::vector<std::string> names = {"A.ANS", "B.ANS", "C.ANS"};
  for (const std::string& name : names) WriteHostBytes(dir + "/" + name, "former " + name);
  // `out` is gone after each pass, which is allowed because FinishReplacement moves its content
  // into the batch and takes back the undo that held its address.
  auto writeAll = [&] {
    for (const std::string& name : names) {
      ReplacementFile out;
      ASSERT_TRUE(OpenReplacementOrReport(out, "C:\\TXT\\" + name));
      // The length is that of "new " plus the name: 4 + 5 = 9 bytes for A.ANS.
      WriteBytes(out.file, ("new " + name).data(), 4 + name.size());
      FinishReplacement(out);
    }
  };
  // The batch is opened in the child alone, so the parent still has none open when it begins its
  // own below.
  EXPECT_EXIT(
      {
        BeginReplacementBatch();
        fake->FailWriteAfter(3);
        writeAll();
      },
      ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"A.ANS", "B.ANS", "C.ANS", "LIST.ANS"}));
  for (const std::string& name : names) EXPECT_EQ(ReadHostBytes(dir + "/" + name), "former " + name);

  BeginReplacementBatch();
  writeAll();
  // Three files stay below the 256 at which a batch commits early, so the former contents must
  // still be there.
  for (const std::string& name : names) EXPECT_EQ(ReadHostBytes(dir + "/" + name), "former " + name);
  // Taken after the writes, so that the difference counts the flushes of the batch's end.
  int syncs = fake->syncCalls;
  EndReplacementBatch();
  EXPECT_EQ(fake->syncCalls - syncs, 3);
  for (const std::string& name : names) EXPECT_EQ(ReadHostBytes(dir + "/" + name), "new " + name);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"A.ANS", "B.ANS", "C.ANS", "LIST.ANS"}));
  EXPECT_EQ(fake->output, "");
}

// A target that is a symbolic link stays one; its target takes the new
// bytes, and the temporary file is made beside that target, not the link.
TEST_F(ReplaceFileTest, ALinkedTargetStaysALinkAndItsTargetIsReplaced) {
  std::string elsewhere = fake->Host("ELSEWHERE");
  fs::create_directories(elsewhere);
  WriteHostBytes(elsewhere + "/real.ans", "the former list");
  fs::remove(dir + "/LIST.ANS");
  // The relative path is resolved from the link's own directory, and its text must come back
  // unchanged after the commit.
  fs::create_symlink("../ELSEWHERE/real.ans", dir + "/LIST.ANS");
  chmod((elsewhere + "/real.ans").c_str(), 0604);
  ReplacementFile out;
  ASSERT_TRUE(OpenReplacementOrReport(out, "C:\\TXT\\LIST.ANS"));
  // Has to be checked before the commit, which clears temporaryPath. A rename cannot cross file
  // systems, hence the need for the target's own directory.
  EXPECT_TRUE(fs::equivalent(fs::path(out.temporaryPath).parent_path(), elsewhere)) << out.temporaryPath;
  WriteBytes(out.file, "new", 3);
  EXPECT_TRUE(CommitReplacementOrReport(out));
  EXPECT_TRUE(fs::is_symlink(dir + "/LIST.ANS"));
  EXPECT_EQ(fs::read_symlink(dir + "/LIST.ANS"), "../ELSEWHERE/real.ans");
  EXPECT_EQ(ReadHostBytes(elsewhere + "/real.ans"), "new");
  EXPECT_EQ(Names(elsewhere), std::vector<std::string>{"real.ans"});
  EXPECT_EQ(fs::status(elsewhere + "/real.ans").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
}

}  // namespace
