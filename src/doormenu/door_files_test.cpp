/*
 * Checks the error report and the opening of files against a fake system that records output,
 * sounds, pauses and open calls. Each test makes its own fake, so nothing carries over from one to
 * the next.
 */
#include "doormenu/door_files.h"

#include <gtest/gtest.h>

#include "support/fake_os.h"

namespace {

// Code 32 has no text of its own and shows the general line; code 0 prints nothing.
TEST(DoorFileReport, TextsByCode) {
  struct Case {
    int code;
    const char* line;
  } cases[] = {
      {2, "! ERROR 002 : C:\\RA\\MESSAGES.RA NOT FOUND\n"},
      {3, "! ERROR 003 : PATH C:\\RA\\ NOT FOUND\n"},
      {4, "! ERROR 004 : TOO MANY OPEN FILES\n"},
      {5, "! ERROR 005 : ACCESS TO C:\\RA\\MESSAGES.RA DENIED\n"},
      {100, "! READ ERROR ON C:\\RA\\MESSAGES.RA: INPUT/OUTPUT ERROR\n"},
      {101, "! WRITE ERROR ON C:\\RA\\MESSAGES.RA: INPUT/OUTPUT ERROR\n"},
      {32, "! ERROR 032 : I/O ERROR ON C:\\RA\\MESSAGES.RA\n"},
      {0, ""},
  };
  for (const Case& c : cases) {
    // A new fake for each case, so that the output holds this case's line alone.
    ScopedFakeOs fake;
    doormenu::ReportFileErrorEnglish("c:\\ra\\messages.ra", c.code, 0);
    EXPECT_EQ(fake->output, c.line) << c.code;
    EXPECT_EQ(fake->soundCalls, 0);  // no terminal, no beep
  }
}

TEST(DoorFileReport, KeepsEightyCharactersAndBeepsOnATerminal) {
  ScopedFakeOs fake;
  fake->outputIsTerminal = true;
  doormenu::ReportFileErrorEnglish("c:\\" + std::string(90, 'x'), 2, 0);
  // "ERROR 002 : C:\" has 15 characters, and 65 more fill the 80; the "! " is not counted.
  std::string expected = "ERROR 002 : C:\\" + std::string(65, 'X');
  EXPECT_NE(fake->output.find("! " + expected + "\x1b[0m\n"), std::string::npos) << fake->output;
  EXPECT_EQ(fake->soundCalls, 2);  // tone and silence
  // Two pauses of 10 units at 15 ms each, 300 ms in all.
  EXPECT_EQ(fake->sleptMilliseconds, 2 * 10 * 15);
}

// The exit ends only the child process of the death test.
TEST(DoorFileReportDeathTest, EndsTheProgramWithAGivenExitCode) {
  EXPECT_EXIT(
      {
        ScopedFakeOs fake;
        doormenu::ReportFileErrorEnglish("x", 2, 1);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(DoorFileOpen, KindsAndTheCutName) {
  ScopedFakeOs fake;
  doormenu::DoorFile file;
  // Kind 2 creates a missing file in an existing directory without a report.
  EXPECT_TRUE(doormenu::OpenShared(file, "C:\\NEW.DAT", 1, doormenu::kOpenOrCreate));
  doormenu::CloseFile(file);
  EXPECT_TRUE(HostFileExists(fake->Host("NEW.DAT")));
  EXPECT_FALSE(doormenu::OpenShared(file, "C:\\NODIR\\NEW.DAT", 1, doormenu::kOpenOrCreate));
  EXPECT_EQ(fake->output, "! ERROR 003 : PATH C:\\NODIR\\ NOT FOUND\n");
  fake->output.clear();
  std::string longName = "C:\\" + std::string(80, 'a');
  EXPECT_FALSE(doormenu::OpenShared(file, longName, 1, doormenu::kOpenExisting));
  // 3 + 80 characters were asked for; 79 reach the system.
  EXPECT_EQ(fake->openedPaths.back(), longName.substr(0, 79));
  // 66 is 42h: deny none (40h) with read/write (02h).
  for (uint8_t mode : fake->openModes) EXPECT_EQ(mode, 66);
}

}  // namespace
