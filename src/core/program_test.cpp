/*
 * Checks how a line number is read from a path or a switch, which parameters count as switches,
 * and how the exit handler runs its undos. The switch tests pass arguments through a fake
 * operating system and read the global LineNumber, which HasSwitch sets on a match. The exit test
 * ends child processes, so a host file carries back what ran there.
 */
#include "core/program.h"

#include <gtest/gtest.h>

#include "core/report.h"
#include "core/state.h"
#include "support/fake_os.h"

namespace {

TEST(LineNumberFromPath, DigitsOfTheLastDirectoryName) {
  const std::pair<const char*, int> cases[] = {
      {"C:\\BBS\\NODE12\\TAVIK!RA.EXE", 12}, {"C:\\BBS\\NODE3B4\\TAVIK!RA.EXE", 34},
      {"C:\\TOOLS\\TAVIK!RA.EXE", 1},        {"C:\\BBS\\LINE2\\TAVIK!RA.EXE", 2},
      {"/bbs/node12/tavik!ra", 12},           {"/bbs/node0/tavik!ra", 1},
      {"C:\\NODE7\\TAVIK!RA.EXE", 7},         {"/bbs/n1/n2/n345/tavik!ra", 34},
      {"TAVIK!RA.EXE", 1},                    {"/srv/abcdefghijk12/x", 1},
  };
  for (auto [path, line] : cases) EXPECT_EQ(LineNumberFromPath(path), line) << path;
}

TEST(HasSwitch, LettersNumbersAndCase) {
  ScopedFakeOs fake;
  fake->SetArguments({"-SL", "/g", "TODAY", "-N", "-Nx", "-n7"});
  // "-SL" is one switch named SL, not S and L together.
  EXPECT_FALSE(HasSwitch("S", false));
  EXPECT_FALSE(HasSwitch("L", false));
  EXPECT_TRUE(HasSwitch("SL", false));
  EXPECT_TRUE(HasSwitch("G", false));
  EXPECT_FALSE(HasSwitch("TODAY", false));
  LineNumber = 2;
  EXPECT_TRUE(HasSwitch("N", true));
  EXPECT_EQ(LineNumber, 7);

  fake->SetArguments({"-N", "-Nx"});
  LineNumber = 2;
  EXPECT_FALSE(HasSwitch("N", true));
  EXPECT_EQ(LineNumber, 2);
  fake->SetArguments({"/N0"});
  EXPECT_TRUE(HasSwitch("N", true));
  EXPECT_EQ(LineNumber, 0);
  // 258 is 0x102, and its low byte is 2.
  fake->SetArguments({"-N258"});
  EXPECT_TRUE(HasSwitch("N", true));
  EXPECT_EQ(LineNumber, 2);
  // Only a parameter's first 8 characters count.
  fake->SetArguments({"-N99999912"});
  // The eight characters are "-N999999"; 999999 is 0xF423F, so the line is 0x3F, or 63.
  EXPECT_TRUE(HasSwitch("N", true));
  EXPECT_EQ(LineNumber, 999999 & 0xFF);
}

// What the batch run reports as ignored: switch form, but none of the
// switches as HasSwitch reads them.
TEST(IsKnownSwitch, TheSwitchesHasSwitchFinds) {
  const std::pair<const char*, bool> cases[] = {
      {"-L", true},    {"/s", true},     {"-g", true},   {"/E", true},     {"-D", true},
      {"-u", true},    {"-N3", true},    {"/n0", true},  {"-N-1", true},   {"-N99999912", true},
      {"-X", false},   {"-LS", false},   {"--L", false}, {"-Nx", false},   {"-N", false},
      {"-", false},    {"/", false},     {"-L ", false}, {"--help", false}, {"-Lx", false},
  };
  for (auto [parameter, known] : cases) {
    EXPECT_TRUE(IsSwitchForm(parameter)) << parameter;
    EXPECT_EQ(IsKnownSwitch(parameter), known) << parameter;
  }
  for (const char* word : {"TODAY", "L", "", "x-L"}) EXPECT_FALSE(IsSwitchForm(word)) << word;
}

// Undos held at once run newest first, each once; one that fails in turn
// ends the program there instead of starting over.
TEST(HaltDeathTest, RunsRegisteredUndosNewestFirstEachOnce) {
  ScopedFakeOs fake;
  // Static, because the undos are captureless lambdas and could not reach a local.
  static std::string log;
  log = fake->Host("undone");
  WriteHostBytes(log, "");
  void (*note)(void*) = [](void* letter) { WriteHostBytes(log, ReadHostBytes(log) + *static_cast<char*>(letter)); };
  void (*failing)(void*) = [](void*) {
    WriteHostBytes(log, ReadHostBytes(log) + "f");
    Halt(100);
  };
  static char a = 'a', b = 'b', c = 'c';
  AddExitUndo(note, &a);
  AddExitUndo(note, &b);
  AddExitUndo(note, &c);
  RemoveExitUndo(note, &b);
  // Halt runs in a child process, so a and c stay registered here for the second round.
  EXPECT_EXIT(Halt(101), ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(ReadHostBytes(log), "ca");

  WriteHostBytes(log, "");
  AddExitUndo(failing, nullptr);
  // The failing undo is the newest and runs first; its own Halt gives the code 100, and c and a
  // are not run.
  EXPECT_EXIT(Halt(101), ::testing::ExitedWithCode(100), "");
  EXPECT_EQ(ReadHostBytes(log), "f");
  for (char* letter : {&a, &c}) RemoveExitUndo(note, letter);
  RemoveExitUndo(failing, nullptr);
}

TEST(FormatReportLabel, PadsWithDotsToThirtyTwoCharacters) {
  std::string label = FormatReportLabel("Line");
  EXPECT_EQ(label.size(), 32u);
  // Four characters of lead, four of "Line", 22 dots and the closing ": " make 32.
  EXPECT_EQ(label, std::string("  \xF9 Line......................: "));
}

}  // namespace
