/*
 * Checks the file layer against a fake operating system that records output, opened paths, modes,
 * lock calls and sleeps. The first tests pin the exact wording of both report families and the
 * route it takes, as a box or as plain lines. The later ones cover opening, single-record reads,
 * locks and record I/O. Cases that end the program run as death tests, so that the exit code can
 * be checked.
 */
#include "core/file_access.h"

#include <gtest/gtest.h>

#include "core/report_output.h"
#include "core/state.h"
#include "support/fake_os.h"

namespace {

// One DOS code with the line each family prints for it, without the line end, which the test adds.
struct ErrorCase {
  int code;
  const char* german;
  const char* english;
};

// Code 4 has wording of its own only in English; 100 and 101 name a cause only in English, while
// the German report falls back to its general text with the number.
TEST(FileErrorReports, BothFamiliesWordEachCode) {
  const ErrorCase cases[] = {
      {2, "  ! Datei c:\\ra\\messages.ra nicht gefunden", "! ERROR 002 : C:\\RA\\MESSAGES.RA NOT FOUND"},
      {3, "  ! Pfad c:\\ra\\ nicht vorhanden", "! ERROR 003 : PATH C:\\RA\\ NOT FOUND"},
      {4, "  ! Ein-/Ausgabefehler 4 bei Zugriff auf c:\\ra\\messages.ra", "! ERROR 004 : TOO MANY OPEN FILES"},
      {5, "  ! Zugriff auf c:\\ra\\messages.ra verweigert", "! ERROR 005 : ACCESS TO C:\\RA\\MESSAGES.RA DENIED"},
      {100, "  ! Ein-/Ausgabefehler 100 bei Zugriff auf c:\\ra\\messages.ra", "! READ ERROR ON C:\\RA\\MESSAGES.RA: INPUT/OUTPUT ERROR"},
      {101, "  ! Ein-/Ausgabefehler 101 bei Zugriff auf c:\\ra\\messages.ra", "! WRITE ERROR ON C:\\RA\\MESSAGES.RA: INPUT/OUTPUT ERROR"},
      {33, "  ! Ein-/Ausgabefehler 33 bei Zugriff auf c:\\ra\\messages.ra", "! ERROR 033 : I/O ERROR ON C:\\RA\\MESSAGES.RA"},
  };
  for (const ErrorCase& c : cases) {
    ScopedFakeOs fake;
    // Forces plain lines for the German report; the English one does not look at this flag.
    BatchMode = true;
    ReportFileError("c:\\ra\\messages.ra", c.code);
    ReportFileErrorEnglish("c:\\ra\\messages.ra", c.code, 0);
    EXPECT_EQ(fake->output, std::string(c.german) + "\n" + c.english + "\n") << c.code;
  }
  // Code 0 means no error, and both families must then stay silent.
  ScopedFakeOs fake;
  ReportFileError("x", 0);
  ReportFileErrorEnglish("x", 0, 0);
  EXPECT_EQ(fake->output, "");
}

// core only says what is to be shown: a failed open outside a batch run on a
// terminal is a box the output shows and takes away on a key; otherwise one
// report line. The English family's failures ask for a beep, which only the
// terminal's output gives.
struct RecordedOutput : ReportOutput {
  bool terminal = false;
  // Box, key and beep go into one string, so the comparison also checks their order.
  std::string written, calls;
  bool OnTerminal() override { return terminal; }
  void Write(std::string_view cp437) override { written += cp437; }
  void ShowFailureBox(std::string_view cp437, const BoxStyle&) override {
    calls += "box:" + std::string(cp437) + ";";
  }
  void CloseFailureBoxOnKey() override { calls += "key;"; }
  void Beep() override { calls += "beep;"; }
};

TEST(FileErrorReports, GoThroughTheInstalledOutput) {
  struct Case {
    bool batch, terminal;
    const char* calls;
    const char* written;
  };
  // Only the first row, a terminal outside a batch run, gives a box, and its text lacks the "  ! "
  // prefix of the plain line. The English report is a plain line with a beep in each row.
  const Case cases[] = {
      {false, true, "box:Datei missing.dat nicht gefunden;key;beep;",
       "! ERROR 002 : MISSING.DAT NOT FOUND\n"},
      {true, true, "beep;", "  ! Datei missing.dat nicht gefunden\n! ERROR 002 : MISSING.DAT NOT FOUND\n"},
      {false, false, "beep;", "  ! Datei missing.dat nicht gefunden\n! ERROR 002 : MISSING.DAT NOT FOUND\n"},
  };
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    RecordedOutput output;
    output.terminal = c.terminal;
    UseReportOutput(&output);
    BatchMode = c.batch;
    DosFile file;
    // The two opens fail on the same missing file, the German family first, so the expected
    // strings hold its calls and text ahead of the English ones.
    EXPECT_FALSE(OpenFileOrReport(file, "missing.dat", 1, os::kModeCompatibility, kOpenExisting));
    EXPECT_FALSE(OpenShared(file, "missing.dat", 1, kOpenExisting));
    // The installed output is a local of this loop round and must be taken out before it goes out
    // of scope.
    UseReportOutput(nullptr);
    EXPECT_EQ(output.calls, c.calls) << c.batch << c.terminal;
    EXPECT_EQ(output.written, c.written) << c.batch << c.terminal;
    EXPECT_EQ(fake->output, "") << "nothing past the output";
  }
}

// A drive letter without its variable is "path not found" for every file on
// it; the report names the variable that maps it.
TEST(FileErrorReports, AnUnmappedDriveNamesItsVariable) {
  // The expected texts carry their own line ends here, because a report has one line or two. The
  // second line needs both code 3 and a letter without a variable: D: with code 2 gets none, nor
  // does a path without a letter.
  struct Case {
    const char* path;
    int code;
    const char* german;
    const char* english;
  } cases[] = {
      {"d:\\ra\\config.ra", 3,
       "  ! Pfad d:\\ra\\ nicht vorhanden\n"
       "  ! Laufwerk d: ist keinem Verzeichnis zugeordnet - TAVIKRA_DRIVE_D setzen\n",
       "! ERROR 003 : PATH D:\\RA\\ NOT FOUND\n! DRIVE D: IS NOT MAPPED - SET TAVIKRA_DRIVE_D\n"},
      // Mapped, but the directory is missing: the variable is not the problem.
      {"C:\\NODIR\\X.DAT", 3, "  ! Pfad C:\\NODIR\\ nicht vorhanden\n",
       "! ERROR 003 : PATH C:\\NODIR\\ NOT FOUND\n"},
      {"D:\\X.DAT", 2, "  ! Datei D:\\X.DAT nicht gefunden\n", "! ERROR 002 : D:\\X.DAT NOT FOUND\n"},
      {"\\RA\\X.DAT", 3, "  ! Pfad \\RA\\ nicht vorhanden\n", "! ERROR 003 : PATH \\RA\\ NOT FOUND\n"},
  };
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    BatchMode = true;
    ReportFileError(c.path, c.code);
    EXPECT_EQ(fake->output, c.german) << c.path;
    // Emptied between the two reports, so each family is compared by itself.
    fake->output.clear();
    ReportFileErrorEnglish(c.path, c.code, 0);
    EXPECT_EQ(fake->output, c.english) << c.path;
  }
  // Through the open, as the tasks meet it.
  ScopedFakeOs fake;
  BatchMode = true;
  DosFile file;
  // Here the code comes from the open itself: the fake maps no directory to E:, so the file is
  // reported as a missing path.
  EXPECT_FALSE(OpenFileOrReport(file, "E:\\RA\\USERS.BBS", 1, os::kModeDenyNone, kOpenExisting));
  EXPECT_EQ(fake->output,
            "  ! Pfad E:\\RA\\ nicht vorhanden\n"
            "  ! Laufwerk E: ist keinem Verzeichnis zugeordnet - TAVIKRA_DRIVE_E setzen\n");
}

// The death test runs the block in a child process, so the halt does not end the test program. The
// exit code is the 7 passed in, not the DOS code 2.
TEST(FileErrorReports, EnglishReportWithExitCodeEndsTheProgram) {
  EXPECT_EXIT(
      {
        ScopedFakeOs fake;
        ReportFileErrorEnglish("C:\\X", 2, 7);
      },
      testing::ExitedWithCode(7), "");
}

TEST(OpenFileOrReport, KindsAndTheirReports) {
  ScopedFakeOs fake;
  BatchMode = true;
  DosFile file;
  // Kind 2 creates a missing file quietly.
  EXPECT_TRUE(OpenFileOrReport(file, "C:\\NEW.DAT", 1, os::kModeDenyNone, kOpenOrCreate));
  // Unlike OpenShared, this open leaves its mode set afterwards.
  EXPECT_EQ(CurrentOpenMode(), os::kModeDenyNone);
  CloseFile(file);
  EXPECT_TRUE(HostFileExists(fake->Host("NEW.DAT")));
  EXPECT_EQ(fake->output, "");
  // A missing directory is reported as such, even for kind 2.
  EXPECT_FALSE(OpenFileOrReport(file, "C:\\NODIR\\NEW.DAT", 1, os::kModeDenyNone, kOpenOrCreate));
  // C: is mapped in the fake, so no drive hint follows the missing path.
  EXPECT_EQ(fake->output, "  ! Pfad C:\\NODIR\\ nicht vorhanden\n");
  // A failed open must leave the handle at 0, which also lets the same DosFile be used again
  // below.
  EXPECT_FALSE(file.isOpen());
  // Kind 0 does not create.
  fake->output.clear();
  EXPECT_FALSE(OpenFileOrReport(file, "C:\\MISSING.DAT", 1, os::kModeCompatibility, kOpenExisting));
  EXPECT_EQ(fake->output, "  ! Datei C:\\MISSING.DAT nicht gefunden\n");
}

TEST(OpenFileOrReport, LongNamesAreCutBeforeOpening) {
  ScopedFakeOs fake;
  BatchMode = true;
  // 3 + 90 = 93 characters, of which the open may see only the first 79.
  std::string name = "C:\\" + std::string(90, 'A');
  DosFile file;
  EXPECT_FALSE(OpenFileOrReport(file, name, 1, os::kModeDenyNone, kOpenExisting));
  EXPECT_EQ(fake->openedPaths.back(), name.substr(0, 79));
  std::string expected = "  ! Datei " + name.substr(0, 79) + " nicht gefunden";
  // The line is cut a second time: 76 characters of text plus the prefix of 4 make 80, so the
  // report shows only the first 70 characters of the name and loses "nicht gefunden".
  EXPECT_EQ(fake->output, expected.substr(0, 80) + "\n");
}

TEST(OpenShared, ModesAndResetToCompatibility) {
  ScopedFakeOs fake;
  WriteHostBytes(fake->Host("A.DAT"), "abcd");
  DosFile file;
  ASSERT_TRUE(OpenShared(file, "C:\\A.DAT", 1, kOpenReadOnly));
  // The mode is checked as the host received it, since the current mode is already back to
  // compatibility when the call returns.
  EXPECT_EQ(fake->openModes.back(), os::kModeReadOnlyDenyNone);
  EXPECT_EQ(CurrentOpenMode(), os::kModeCompatibility);
  CloseFile(file);
  ASSERT_TRUE(OpenShared(file, "C:\\A.DAT", 1, kOpenExisting));
  EXPECT_EQ(fake->openModes.back(), os::kModeDenyNone);
  CloseFile(file);
  EXPECT_FALSE(OpenShared(file, "C:\\B.DAT", 1, kOpenReadOnly));
  EXPECT_NE(fake->output.find("! ERROR 002 : C:\\B.DAT NOT FOUND"), std::string::npos);
}

TEST(ReadRecordAt, ReadsOneRecordAndZeroFillsBeyondTheEnd) {
  ScopedFakeOs fake;
  // Ten bytes are two whole records of 4 and a tail of 2. Record 1 is "bbbb"; record 2 starts at
  // byte 8 and finds only "cc".
  WriteHostBytes(fake->Host("R.DAT"), "aaaabbbbcc");
  char buffer[4];
  ASSERT_TRUE(ReadRecordAt("C:\\R.DAT", buffer, 4, 1));
  EXPECT_EQ(std::string(buffer, 4), "bbbb");
  EXPECT_FALSE(ReadRecordAt("C:\\R.DAT", buffer, 4, 2));
  // The buffer held "bbbb" before this call, so zeros show that neither the old record nor the
  // partial one is left in it.
  EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
  EXPECT_NE(fake->output.find("! READ ERROR ON C:\\R.DAT: FILE ENDS TOO EARLY"), std::string::npos);
}

TEST(LockRegion, RetriesWithPausesAndTreatsMissingSharingAsSuccess) {
  ScopedFakeOs fake;
  WriteHostBytes(fake->Host("L.DAT"), "x");
  DosFile file;
  ASSERT_TRUE(OpenShared(file, "C:\\L.DAT", 1, kOpenExisting));
  fake->FailLocks(os::kInvalidFunction);
  EXPECT_EQ(LockRegion(file, 0, 1, false), 0);
  // One call only: a host without locking is not asked again.
  EXPECT_EQ(fake->lockCalls, 1);
  fake->FailLocks(os::kLockViolation);
  EXPECT_EQ(LockRegion(file, 0, 1, false), 33);
  // The counter runs on from the first part: 1 + 20 attempts.
  EXPECT_EQ(fake->lockCalls, 21);
  // The first of the 20 attempts has no pause after it, which leaves 19. The fake clock only adds
  // the time up.
  EXPECT_EQ(fake->sleptMilliseconds, 19 * 500);
  fake->FailLocks(0);
  EXPECT_EQ(LockRegion(file, 0, 1, false), 0);
  CloseFile(file);
}

TEST(RecordIo, ShortRecordAndFailedWriteEndTheProgram) {
  // Three bytes cannot fill a record of 4, so ReadRecord halts with 100 instead of returning a
  // partial record.
  EXPECT_EXIT(
      {
        ScopedFakeOs fake;
        WriteHostBytes(fake->Host("S.DAT"), "abc");
        DosFile file;
        OpenFileOrReport(file, "C:\\S.DAT", 4, os::kModeDenyNone, kOpenExisting);
        char buffer[4];
        ReadRecord(file, buffer);
      },
      testing::ExitedWithCode(100), "");
  // The write fails after a successful open, so the program ends with 101 and nothing comes back
  // to the caller.
  EXPECT_EXIT(
      {
        ScopedFakeOs fake;
        DosFile file;
        OpenFileOrReport(file, "C:\\W.DAT", 4, os::kModeDenyNone, kCreateOrTruncate);
        fake->FailWriteAfter(1);
        WriteRecord(file, "abcd");
      },
      testing::ExitedWithCode(101), "");
}

TEST(RecordIo, BlockReadDropsAShortTail) {
  ScopedFakeOs fake;
  WriteHostBytes(fake->Host("T.DAT"), "aaaabbbbcc");
  DosFile file;
  ASSERT_TRUE(OpenFileOrReport(file, "C:\\T.DAT", 4, os::kModeDenyNone, kOpenExisting));
  // Room for all 4 records asked for, since the read may fill count times the record size.
  char buffer[16];
  EXPECT_EQ(FileSizeRecords(file), 2u);
  // 16 bytes are asked for and 10 arrive; two records count, and the last 2 bytes are no record.
  EXPECT_EQ(ReadRecords(file, buffer, 4), 2u);
  EXPECT_EQ(FilePosRecords(file), 2u);
  CloseFile(file);
}

TEST(FileExists, FindsFilesAndDirectoriesWhateverTheirCase) {
  ScopedFakeOs fake;
  WriteHostBytes(fake->Host("MESSAGES.RDX"), "");
  // The host file is in capitals and empty: neither the case nor the size matters to the search.
  EXPECT_TRUE(FileExists("C:\\messages.rdx"));
  // A name that differs only in its extension must not match.
  EXPECT_FALSE(FileExists("C:\\messages.ra"));
}

}  // namespace
