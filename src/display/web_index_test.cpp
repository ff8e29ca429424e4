/*
 * Runs the index update on files under a fake system's directory and reads the result back.
 * WebBoard publishes pages the way a run does, through the page writer, so ReadPageHead meets what
 * that writer really produces. UpdateWebIndex works on global settings and on a flag set by a
 * finished page, so each test that calls it publishes first. The last tests hold the lock from a
 * second handle and let several processes update one directory at once.
 */
#include "display/web_index.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/state.h"
#include "core/web_settings.h"
#include "display/page_fixture.h"
#include "display/web_page.h"
#include "platform/os.h"
#include "support/fake_os.h"

namespace {

// A board whose lists go to the html directory www/.
struct WebBoard : Page {
  // fake belongs to the base, which is built first, so this initialiser can use it.
  std::string web = fake->Host("www");
  WebBoard() {
    BatchMode = true;
    std::filesystem::create_directories(web);
    SetActiveWebSettings({web, "", "", BrightMode::kBlink});
  }
  ~WebBoard() { SetActiveWebSettings(WebSettings{}); }
  // One list's page, as a run writes it.
  void Publish(const std::string& name, const std::string& title) {
    // Row adds below the former rows; emptying the document and starting at row 0 again gives each
    // list a page of its own.
    ClearDocument(document);
    rows = 0;
    layout.OutputName = name;
    Row(title, 0x0F);
    WriteHtmlFile(document, layout);
  }
  std::string Index() { return ReadHostBytes(web + "/index.html"); }
};

TEST(WebIndex, RebuiltFromThePagesPresentSoOtherListsStay) {
  WebBoard board;
  board.fake->SetClock(2027, 3, 14, 3, 0, 0);
  board.Publish("UPLOAD", "Die besten Uploader");
  // The list's name clashes with the index's own file; HtmlFileName turns it into INDEX_.html, so
  // the index does not overwrite it.
  board.Publish("INDEX", "Ein <Liste> namens INDEX");
  UpdateWebIndex();
  // An hourly run later writes only the last callers.
  board.fake->SetClock(2027, 3, 14, 17, 5, 0);
  board.Publish("LASTA", "Die letzten Anrufer");
  WriteHostBytes(board.web + "/about.html", "<!DOCTYPE html><html><head><title>Mein Board</title></head></html>");
  WriteHostBytes(board.web + "/kaputt.html", "<!DOCTYPE html><html><head><meta name=\"generator\"");
  UpdateWebIndex();
  std::string index = board.Index();
  EXPECT_NE(index.find("<li><a href=\"INDEX_.html\">Ein &lt;Liste&gt; namens INDEX</a> "
                       "<time datetime=\"2027-03-14T03:00:00+00:00\">14.03.2027 03:00</time></li>\n"
                       "<li><a href=\"LASTA.html\">Die letzten Anrufer</a> "
                       "<time datetime=\"2027-03-14T17:05:00+00:00\">14.03.2027 17:05</time></li>\n"
                       "<li><a href=\"UPLOAD.html\">Die besten Uploader</a> "
                       "<time datetime=\"2027-03-14T03:00:00+00:00\">14.03.2027 03:00</time></li>\n"
                       "</ul>"),
            std::string::npos)
      << index;
  // The sysop's own pages and whatever cannot be read as ours are not listed.
  EXPECT_EQ(index.find("about"), std::string::npos);
  EXPECT_EQ(index.find("kaputt"), std::string::npos);
  EXPECT_EQ(index.find("<Liste>"), std::string::npos);
  EXPECT_EQ(board.fake->output, "");
}

TEST(WebIndex, LinksAndTitlesOfStrangeFilesStayText) {
  WebIndexEntry entry;
  // A page of ours someone renamed: the name is a link, never a scheme or a query.
  std::string head =
      "<!DOCTYPE html><html lang=\"de\"><head><meta name=\"generator\" content=\"TAVIK!RA\">"
      "<meta name=\"generated\" content=\"\"><script>\"><title>&lt;b&gt;&amp;amp;</title></head>";
  ASSERT_TRUE(ReadPageHead(head, entry));
  EXPECT_EQ(entry.title, "<b>&amp;");
  // The first closing mark ends the time, which is empty and so fails the shape check; the script
  // text after it is never read into the entry.
  EXPECT_EQ(entry.generated, "");
  entry.fileName = "javascript:alert(1) \"x\".html";
  std::string index = IndexPage({entry});
  EXPECT_NE(index.find("<li><a href=\"javascript%3Aalert%281%29%20%22x%22.html\">&lt;b&gt;&amp;amp;</a></li>"),
            std::string::npos)
      << index;
  EXPECT_FALSE(ReadPageHead("<!DOCTYPE html><head><title>x</title></head>", entry));
}

TEST(WebIndex, TheStyleSheetIsWrittenOnlyWhenMissing) {
  WebBoard board;
  board.Publish("UPLOAD", "Die besten Uploader");
  UpdateWebIndex();
  std::string css = ReadHostBytes(board.web + "/tavikra.css");
  EXPECT_EQ(css, StyleSheet());
  for (const char* rule : {".f6{color:#AA5500}", ".f8{color:#555555}", ".b15{background-color:#FFFFFF}",
                           "font-size:16px;line-height:16px;white-space:pre",
                           "@media (prefers-reduced-motion:reduce){.blink{animation:none}}",
                           ".blink{animation:tavikra-blink 1s step-end 5}"})
    EXPECT_NE(css.find(rule), std::string::npos) << rule;
  WriteHostBytes(board.web + "/tavikra.css", ".screen{color:red}");
  board.Publish("UPLOAD", "Die besten Uploader");
  UpdateWebIndex();
  EXPECT_EQ(ReadHostBytes(board.web + "/tavikra.css"), ".screen{color:red}");
}

TEST(WebIndex, WaitsForTheLockOfAnotherRun) {
  WebBoard board;
  board.Publish("UPLOAD", "Die besten Uploader");
  // Another run holds the index's lock longer than anyone waits.
  int other = 0;
  std::string lockPath = board.web + "/.index.lock";
  WriteHostBytes(lockPath, "");
  ASSERT_EQ(os::CurrentFiles().Open(lockPath, os::kModeDenyNone, false, &other), 0);
  // The lock covers byte 0, where LockIndex asks for it. It is held through a handle of its own,
  // as a second run would have.
  ASSERT_EQ(os::CurrentFiles().LockRange(other, 0, 1, os::kLockExclusive), 0);
  UpdateWebIndex();
  EXPECT_FALSE(HostFileExists(board.web + "/index.html"));
  EXPECT_NE(board.fake->output.find(".index.lock"), std::string::npos) << board.fake->output;
  // Closing frees the range. The page published above still counts, so the next update needs no
  // new one.
  os::CurrentFiles().Close(other);
  UpdateWebIndex();
  EXPECT_NE(board.Index().find("UPLOAD.html"), std::string::npos);
}

TEST(WebIndex, RunsAtTheSameTimeLoseNoEntry) {
  WebBoard board;
  constexpr int kRuns = 6;
  for (int round = 0; round < 8; ++round) {
    // All runs start at one moment: each writes its list and then the index.
    int gate[2];
    // The pipe is the starting gate: each child blocks reading it until no process holds the
    // writing end any more, then all of them see its end at once.
    ASSERT_EQ(pipe(gate), 0);
    pid_t children[kRuns];
    for (int n = 0; n < kRuns; ++n) {
      children[n] = fork();
      if (children[n] == 0) {
        // Waiting for the lock takes real time here, as in a run.
        os::Seam seam = os::Installed();
        seam.clock = os::HostSeam().clock;
        os::Install(seam);
        // The child's own copy of the writing end would keep the gate shut for good.
        close(gate[1]);
        char c;
        (void)!read(gate[0], &c, 1);
        board.Publish("R" + std::to_string(round) + "L" + std::to_string(n), "Liste " + std::to_string(n));
        UpdateWebIndex();
        // Leaves without running destructors or the test framework's own ending, which belong to
        // the parent. The exit code carries the one thing the parent cannot see in its own memory,
        // whether anything was reported.
        _exit(board.fake->output.empty() ? 0 : 1);
      }
    }
    close(gate[0]);
    close(gate[1]);
    // All children have to be gone before the index is read: whichever held the lock last must
    // have listed all six pages of the round.
    for (pid_t child : children) {
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string index = board.Index();
    for (int n = 0; n < kRuns; ++n)
      EXPECT_NE(index.find("R" + std::to_string(round) + "L" + std::to_string(n) + ".html"), std::string::npos)
          << "round " << round << "\n" << index;
  }
}

}  // namespace
