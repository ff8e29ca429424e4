// Greetings posted by the E task, read back by two independent JAM readers
// (one over NNTP, one from npm), and two lines posting into the same bases at
// once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "e2e_support.h"
#include "messaging/hudson_writer.h"
#include "messaging/jam_writer.h"
#include "userbase/user_record.h"

namespace {

using e2e::Contains;

// Runs the daily event on generated sample boards and checks the messages it posts by reading the
// message bases from outside the program. JAM bases are read through an NNTP server started as a
// child process, through a Node script, or as raw records; Hudson bases are read as raw records.
// Expected recipients come from the user file, with dates reckoned from a time taken before the
// run. At copies one record out of a file's bytes and returns a zeroed value when the record would
// pass the end, so a truncated file shows up as wrong fields and not as a read out of bounds.
template <class T>
T At(const std::string& bytes, size_t offset) {
  T value{};
  if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// Keeps the order of the file, which the article checks rely on; an incomplete record at the end
// is ignored.
std::vector<UserRecord> ReadUsers(const std::string& path) {
  std::string bytes = e2e::ReadFile(path);
  std::vector<UserRecord> users;
  for (size_t at = 0; at + sizeof(UserRecord) <= bytes.size(); at += sizeof(UserRecord))
    users.push_back(At<UserRecord>(bytes, at));
  return users;
}

// A users.bbs date, days before the given moment.
std::string DateText(int daysBack, std::time_t from = std::time(nullptr)) {
  // The result has the form month-day-year: for 4 Jan 2027 it is "01-04-27", and with daysBack 1
  // "01-03-27". Its first five characters are therefore the month and day, which is what the
  // birthday comparisons use.
  std::time_t t = from - daysBack * 86400;
  std::tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%y", &local);
  return text;
}

// Code page 437 as the reader shows it: Latin-1.
std::string Latin1(std::string_view cp437Text) {
  std::string utf8 = cp437::ToUtf8(cp437Text), out;
  for (size_t i = 0; i < utf8.size();) {
    // DecodeUtf8 moves i past the character it read, which is why the loop has no increment. For
    // example, byte 0x81 in code page 437 is U+00FC and becomes byte 0xFC, while a box-drawing
    // character lies above 255 and becomes a question mark.
    char32_t cp = cp437::DecodeUtf8(utf8.data(), utf8.size(), i);
    out += cp < 256 ? static_cast<char>(cp) : '?';
  }
  return out;
}

// Rewrites the configuration of a line with its checksum.
void EditConfig(const std::string& path, const std::function<void(SetupConfig&)>& edit) {
  std::string bytes = e2e::ReadFile(path);
  // A file of another size is left untouched, since the assertion returns from this function
  // before anything is written.
  ASSERT_EQ(bytes.size(), sizeof(SetupConfig));
  SetupConfig c;
  std::memcpy(&c, bytes.data(), sizeof c);
  edit(c);
  // The checksum field lies inside the block being summed, so it must hold the placeholder while
  // the sum is taken. Edits therefore have to come before this line.
  c.Crc = SetupConfigPlaceholder;
  c.Crc = Crc32Block(&c, sizeof c);
  e2e::WriteFile(path, std::string(reinterpret_cast<const char*>(&c), sizeof c));
}

void SetOption(SetupConfig& c, int bit, bool on) {
  // Bit 20, for instance, is in byte 2 (20 / 8) under mask 0x10 (1 << 4); the other bits of that
  // byte keep their values.
  uint8_t mask = static_cast<uint8_t>(1 << (bit % 8));
  c.OptionBits[bit / 8] = static_cast<uint8_t>(on ? c.OptionBits[bit / 8] | mask : c.OptionBits[bit / 8] & ~mask);
}

// ---- A JAM reader over NNTP ----

std::string JamNntpd() {
  for (const char* p : {"/usr/sbin/jamnntpd", "/usr/bin/jamnntpd"})
    if (std::filesystem::exists(p)) return p;
  // Installing a package needs root. For other users a missing program ends in the empty result,
  // which the test hands to E2E_NEED_TOOL.
  if (geteuid() == 0) {
    std::system("apt-get install -y jamnntpd >/dev/null 2>&1 || "
                "(apt-get update >/dev/null 2>&1 && apt-get install -y jamnntpd >/dev/null 2>&1)");
    if (std::filesystem::exists("/usr/sbin/jamnntpd")) return "/usr/sbin/jamnntpd";
  }
  return {};
}

// Binding to port 0 lets the kernel choose an unused port, and getsockname tells which one it was.
// The socket is closed again so that the server can bind the port itself.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// The Debian build opens lower-case names only and reads 16-byte index
// records: it gets links to our files and an index with each record padded.
void MakeReaderView(const std::string& base, const std::string& viewBase) {
  for (const char* ext : {"jhr", "jdt", "jlr"}) {
    std::string upper = ext;
    // Subtracting 32 turns a lower-case ASCII letter into its capital, so "jhr" links to the
    // ".JHR" file. It holds only for letters a to z.
    for (char& ch : upper) ch = static_cast<char>(ch - 32);
    std::filesystem::create_symlink(base + "." + upper, viewBase + "." + ext);
  }
  std::string jdx = e2e::ReadFile(base + ".JDX"), padded;
  // Each 8-byte record is followed by 8 zero bytes, so three records grow from 24 to 48 bytes. The
  // padded index is a copy, unlike the links above, so the view has to be made after the run has
  // posted its messages.
  for (size_t at = 0; at + 8 <= jdx.size(); at += 8) padded += jdx.substr(at, 8) + std::string(8, '\0');
  e2e::WriteFile(viewBase + ".jdx", padded);
}

struct Article {
  std::map<std::string, std::string> headers;
  std::string body;
};

// Owns a server process and one connection to it for as long as the object lives. The constructor
// does not report failure itself: if no connection comes about, greeting stays empty, so callers
// test it before sending commands.
class NntpReader {
 public:
  NntpReader(const std::string& program, const std::string& dir, const std::vector<std::string>& groups) {
    // The server's configuration files are written before the fork, so they are complete when the
    // child starts.
    e2e::WriteFile(dir + "/groups", [&] {
      std::string text;
      for (const auto& g : groups) text += g + "\n";
      return text;
    }());
    e2e::WriteFile(dir + "/allow", "127.0.0.1 * -\n");
    e2e::WriteFile(dir + "/users", "");
    // Our texts are code page 437; the reader shows them as Latin-1.
    e2e::WriteFile(dir + "/xlat",
                   "chsdir /usr/share/jamnntpd/xlat\ndefaultread IBMPC\nread CP437 iso-8859-1 437_iso.chs\n"
                   "readalias IBMPC CP437\ndefaultpost iso-8859-1\npost iso-8859-1 IBMPC iso_437.chs\n");
    port_ = FreePort();
    pid_ = fork();
    if (pid_ == 0) {
      std::string port = std::to_string(port_);
      // The list of arguments is variadic, so the null pointer that ends it needs the explicit
      // cast.
      execl(program.c_str(), program.c_str(), "-p", port.c_str(), "-g", (dir + "/groups").c_str(), "-a",
            (dir + "/allow").c_str(), "-u", (dir + "/users").c_str(), "-x", (dir + "/xlat").c_str(), "-l",
            (dir + "/log").c_str(), "-noecholog", static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit ends the child without running the exit handlers or
      // flushing the buffers it inherited from the test process.
      _exit(127);
    }
    // The server needs time before it listens, so connecting is tried up to 50 times with 100 ms
    // between, about five seconds in all. Each attempt uses a new socket, because one whose
    // connect failed cannot be relied on for another try.
    for (int attempt = 0; attempt < 50 && fd_ < 0; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port_));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) fd_ = fd;
      else close(fd);
    }
    if (fd_ >= 0) greeting = Line();
  }
  ~NntpReader() {
    if (fd_ >= 0) {
      Send("QUIT");
      close(fd_);
    }
    // The test for a positive number matters: after a failed fork pid_ is -1, and kill with -1
    // would signal every process the user may signal. Waiting for the child afterwards keeps it
    // from staying behind as a zombie.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string Command(const std::string& line) {
    Send(line);
    return Line();
  }
  // Adds to the article it is given, so callers pass an empty one. Any first reply other than code
  // 220 means there is no article text to read, and false is returned with the article unchanged.
  bool ReadArticle(int number, Article& article) {
    if (!Command("ARTICLE " + std::to_string(number)).starts_with("220")) return false;
    bool inBody = false;
    // A line holding just a dot ends the article. It cannot be mistaken for text, since the
    // protocol doubles a dot at the start of a text line.
    for (std::string l = Line(); l != "." && fd_ >= 0; l = Line()) {
      if (!inBody && l.empty()) {
        inBody = true;
      } else if (inBody) {
        // Takes off the doubled dot: "..x" on the wire is the text line ".x".
        article.body += (l.starts_with("..") ? l.substr(1) : l) + "\n";
      } else if (size_t colon = l.find(": "); colon != std::string::npos) {
        article.headers[l.substr(0, colon)] = l.substr(colon + 2);
      }
    }
    return true;
  }
  std::string greeting;

 private:
  void Send(const std::string& line) {
    std::string data = line + "\r\n";
    if (send(fd_, data.data(), data.size(), 0) < 0) fd_ = -1;
  }
  std::string Line() {
    std::string line;
    char ch;
    // Reads one byte at a time so that nothing after the line end is taken from the socket; the
    // next call then starts exactly at the next line and no buffer has to be kept between calls.
    while (fd_ >= 0 && recv(fd_, &ch, 1, 0) == 1) {
      if (ch == '\n') break;
      if (ch != '\r') line += ch;
    }
    return line;
  }
  int port_ = 0;
  pid_t pid_ = -1;
  int fd_ = -1;
};

// The minute as the reader's Date header writes it: "4 Jan 2027 18:39", the
// day without a leading zero.
std::string MinuteText(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%b %Y %H:%M", &local);
  return std::to_string(local.tm_mday) + " " + text;
}

TEST(MessagingRun, GreetingsInJamAreReadBackByAnIndependentReader) {
  std::string program = JamNntpd();
  E2E_NEED_TOOL(!program.empty(), "jamnntpd");
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  // The run is bracketed by two clock readings, because it may cross a minute boundary; a
  // message's date may then match either one.
  std::time_t before = std::time(nullptr);
  e2e::RunResult r = bbs.Run("-E");
  std::time_t after = std::time(nullptr);
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "■ Geburtstagsgrüße\n")) << r.output;

  std::vector<std::string> birthdays, newUsers;
  // The names are collected in file order, and below article i + 1 is compared with recipient i,
  // so the test also requires greetings to be posted in the order of the user file.
  for (const UserRecord& u : ReadUsers(bbs.Path("RA/MSGBASE/users.bbs"))) {
    // The event's day is the one it started on.
    if (u.birthDate.view().substr(0, 5) == DateText(0, before).substr(0, 5)) birthdays.push_back(u.name.str());
    if (u.firstDate.view() == DateText(1, before)) newUsers.push_back(u.name.str());
  }
  ASSERT_FALSE(birthdays.empty()) << "the sample has no birthday today";
  ASSERT_FALSE(newUsers.empty()) << "the sample has no new user of yesterday";

  std::filesystem::create_directories(bbs.Path("view"));
  MakeReaderView(bbs.Path("RA/JAM/GEBURT"), bbs.Path("view/geburt"));
  MakeReaderView(bbs.Path("RA/JAM/NEUUSER"), bbs.Path("view/neuuser"));
  NntpReader reader(program, bbs.Path("view"),
                    {"$GEBURT A 2:2454/130 " + bbs.Path("view/geburt") + " IBMPC",
                     "$NEUUSER A 2:2454/130 " + bbs.Path("view/neuuser") + " IBMPC"});
  ASSERT_TRUE(reader.greeting.starts_with("200")) << reader.greeting;

  struct Group {
    const char* name;
    const std::vector<std::string>* recipients;
    const char* subject;
    const char* firstLine;
  } groups[] = {{"GEBURT", &birthdays, "Alles Gute zum Geburtstag!", "Hallo "},
                {"NEUUSER", &newUsers, "Willkommen in der Box", "Hallo "}};
  for (const Group& g : groups) {
    std::string selected = reader.Command(std::string("GROUP ") + g.name);
    // The reply to GROUP gives the number of articles and then the first article number, so for
    // three recipients it must begin with "211 3 1 ".
    EXPECT_TRUE(selected.starts_with("211 " + std::to_string(g.recipients->size()) + " 1 ")) << selected;
    for (size_t i = 0; i < g.recipients->size(); ++i) {
      Article a;
      ASSERT_TRUE(reader.ReadArticle(static_cast<int>(i + 1), a)) << g.name << " " << i + 1;
      // The server is configured to deliver Latin-1, while the user file holds code page 437, so
      // the name is converted before it is compared.
      const std::string to = Latin1((*g.recipients)[i]);
      EXPECT_EQ(a.headers["X-JAM-From"], "Michael Brandt") << g.name;
      EXPECT_EQ(a.headers["X-JAM-To"], to) << g.name;
      EXPECT_EQ(a.headers["Subject"], g.subject) << g.name;
      const std::string& date = a.headers["Date"];
      EXPECT_TRUE(Contains(date, MinuteText(before)) || Contains(date, MinuteText(after))) << date;
      EXPECT_TRUE(a.body.starts_with(g.firstLine + to + ",\n")) << a.body;
      EXPECT_TRUE(a.body.ends_with(" Michael Brandt\n") || a.body.ends_with("\nMichael Brandt\n")) << a.body;
      // A percent sign left in the text would be a template placeholder that was not replaced.
      EXPECT_FALSE(Contains(a.body, "%")) << a.body;
    }
  }
}

// ---- A second JAM reader: the npm package fidonet-jam ----

// What tests/jam/check-jam.mjs printed: one record a line, tab-separated
// fields with "\\", "\n" and "\t" escaped.
std::vector<std::vector<std::string>> ReaderRecords(const std::string& output) {
  std::vector<std::vector<std::string>> records;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    // Starts with one empty field, so even an empty line gives a record whose first field can be
    // read.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\t') {
        fields.emplace_back();
      } else if (line[i] == '\\' && i + 1 < line.size()) {
        // Skipping the escaped character here keeps an escaped backslash from starting another
        // escape: two backslashes followed by "t" give a backslash and a "t", not a tab. A lone
        // backslash at the end of a line is kept as it is.
        char next = line[++i];
        fields.back() += next == 'n' ? '\n' : next == 't' ? '\t' : next;
      } else {
        fields.back() += line[i];
      }
    }
    records.push_back(fields);
  }
  return records;
}

// The serial of "MSGID: 2:2454/130 3b2e0e05" and the like.
bool MsgIdSerial(const std::string& msgid, uint32_t& serial) {
  // Looks for the last blank, so the text may come with or without the "MSGID: " prefix. In
  // "2:2454/130 3b2e0e05" the blank is at index 10 of 19 characters, which leaves the required 8
  // digits. Capital hex digits are refused, and serial is unchanged when the result is false.
  size_t blank = msgid.rfind(' ');
  if (blank == std::string::npos || msgid.size() - blank - 1 != 8) return false;
  const std::string digits = msgid.substr(blank + 1);
  if (digits.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
  serial = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
  return true;
}

// The program's clock: local time counted as seconds since 1970.
uint32_t LocalSeconds(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  // timegm takes the local clock fields as if they were UTC, so in a zone one hour ahead of UTC
  // the result is 3600 more than t.
  return static_cast<uint32_t>(timegm(&local));
}

// Every JAM base the daily event wrote, read by a JAM reader of its own:
// fixed header, message headers, subfields and texts; each index CRC is the
// reader's CRC of the recipient (names with capital umlauts included), and
// every message of the run, JAM or Hudson, has a MSGID of its own.
TEST(MessagingRun, EveryJamBaseOfTheEventReadsBackInASecondReader) {
  const std::filesystem::path readerDir = e2e::SourceDir() / "tests" / "jam";
  ASSERT_EQ(e2e::RunCommand(readerDir.string(), "sh ensure-deps").exitCode, 0) << "npm ci in " << readerDir << " failed";
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  // A birthday and a new user whose names start with capital umlauts.
  const std::string usersPath = bbs.Path("RA/MSGBASE/users.bbs");
  std::vector<UserRecord> users = ReadUsers(usersPath);
  // The user file needs these names in code page 437, while the checks further down compare the
  // reader's output with the UTF-8 spelling.
  const std::string omer = "Ömer Übel"_cp.str(), ozlem = "Özlem Ünal"_cp.str();
  bool birthdayRenamed = false, newUserRenamed = false;
  for (UserRecord& u : users) {
    if (IsDeletedUser(u)) continue;
    // Together with the else branch this gives each of the two names to a different user, even if
    // one user has both a birthday today and a first call yesterday.
    if (!birthdayRenamed && u.birthDate.view().substr(0, 5) == DateText(0).substr(0, 5)) {
      u.name.assign(omer);
      u.lastDate.assign(DateText(0));
      birthdayRenamed = true;
    } else if (!newUserRenamed && u.firstDate.view() == DateText(1)) {
      u.name.assign(ozlem);
      newUserRenamed = true;
    }
  }
  ASSERT_TRUE(birthdayRenamed && newUserRenamed) << "the sample has no birthday today or no new user of yesterday";
  std::string bytes;
  for (const UserRecord& u : users) bytes.append(reinterpret_cast<const char*>(&u), sizeof u);
  e2e::WriteFile(usersPath, bytes);

  // The expected dates below are reckoned from this moment, so a run that goes past midnight is
  // still compared with the day it began on.
  const std::time_t started = std::time(nullptr);
  const uint32_t before = LocalSeconds(started);
  e2e::RunResult r = bbs.Run("-E");
  const uint32_t after = LocalSeconds(std::time(nullptr));
  ASSERT_EQ(r.exitCode, 0) << r.output;

  // A multiset, so that two recipients with the same name must get two messages while their order
  // does not matter.
  std::map<std::string, std::multiset<std::string>> expected;  // base -> recipients, UTF-8
  for (const UserRecord& u : ReadUsers(usersPath)) {
    if (u.birthDate.view().substr(0, 5) == DateText(0, started).substr(0, 5))
      expected["GEBURT"].insert(cp437::ToUtf8(u.name.view()));
    if (u.firstDate.view() == DateText(1, started)) expected["NEUUSER"].insert(cp437::ToUtf8(u.name.view()));
  }
  std::vector<std::string> bases;
  for (const auto& entry : std::filesystem::directory_iterator(bbs.Path("RA/JAM")))
    if (entry.path().extension() == ".JHR") bases.push_back((entry.path().parent_path() / entry.path().stem()).string());
  // A directory iterator gives its entries in no fixed order, so they are sorted to make the
  // command the same on each run.
  std::sort(bases.begin(), bases.end());
  ASSERT_EQ(bases.size(), 2u);
  std::string command = "node check-jam.mjs";
  for (const std::string& base : bases) command += " " + e2e::Quote(base);
  e2e::RunResult read = e2e::RunCommand(readerDir.string(), command);
  EXPECT_EQ(read.exitCode, 0) << read.output;

  const std::map<std::string, std::string> subjects = {{"GEBURT", "Alles Gute zum Geburtstag!"},
                                                       {"NEUUSER", "Willkommen in der Box"}};
  std::map<std::string, std::multiset<std::string>> recipients;
  std::map<std::string, std::string> activeMessages;
  std::vector<uint32_t> serials;
  bool summarised = false;
  for (const auto& f : ReaderRecords(read.output)) {
    if (f[0] == "problem") ADD_FAILURE() << "the reader: " << f[1] << " message " << f[2] << ": " << f[3];
    if (f[0] == "summary") summarised = true;
    if (f[0] == "base" && f.size() == 6) activeMessages[f[1]] = f[2];
    if (f[0] != "message") continue;
    // The highest field read below is f[12], so a message record of another length must stop the
    // test here.
    ASSERT_EQ(f.size(), 13u) << read.output;
    const std::string &base = f[1], &from = f[4], &to = f[5], &subject = f[6], &msgid = f[7], &text = f[12];
    recipients[base].insert(to);
    EXPECT_EQ(from, "Michael Brandt") << base << " " << f[2];
    EXPECT_EQ(subject, subjects.at(base)) << base << " " << f[2];
    EXPECT_TRUE(text.starts_with("Hallo " + to + ",\n")) << text;
    EXPECT_FALSE(Contains(text, "%")) << text;
    EXPECT_TRUE(msgid.starts_with("2:2454/130 ")) << msgid;
    uint32_t serial = 0;
    EXPECT_TRUE(MsgIdSerial(msgid, serial)) << msgid;
    serials.push_back(serial);
    // The CRC the JAM proposal gives for this name, whatever the writer reckons.
    if (to == "Ömer Übel") EXPECT_EQ(f[8], "afabe6cd");
    if (base == "NEUUSER") EXPECT_TRUE(f[11].starts_with("C:\\RA\\ATTACH\\")) << f[11];
  }
  // Output without problem records is not enough; the reader must also have printed its summary.
  EXPECT_TRUE(summarised) << read.output;
  EXPECT_EQ(recipients, expected);
  EXPECT_EQ(recipients["GEBURT"].count("Ömer Übel"), 1u);
  EXPECT_EQ(recipients["NEUUSER"].count("Özlem Ünal"), 1u);
  EXPECT_EQ(activeMessages["GEBURT"], std::to_string(expected["GEBURT"].size()));
  EXPECT_EQ(activeMessages["NEUUSER"], std::to_string(expected["NEUUSER"].size()));

  // The Hudson messages of the same run (level notices, the sysop's list).
  std::string hdr = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGHDR.BBS"));
  std::string txt = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGTXT.BBS"));
  size_t hudson = 0;
  for (size_t at = 0; at + sizeof(HudsonHeader) <= hdr.size(); at += sizeof(HudsonHeader), ++hudson) {
    auto h = At<HudsonHeader>(hdr, at);
    std::string text;
    // Each text block takes 256 bytes, a length byte and up to 255 characters, and a message may
    // span several. With startBlock 3 and numBlocks 2 the parts are read at offsets 768 and 1024
    // and joined.
    for (uint32_t b = h.startBlock; b < h.startBlock + h.numBlocks; ++b) text += At<String<255>>(txt, b * 256u).str();
    size_t from = text.find("\x01MSGID: "), end = text.find('\r', from);
    // This covers a missing MSGID line as well: from is then npos, and a search that starts there
    // finds nothing either.
    ASSERT_NE(end, std::string::npos) << text;
    uint32_t serial = 0;
    EXPECT_TRUE(MsgIdSerial(text.substr(from + 1, end - from - 1), serial)) << text;
    serials.push_back(serial);
  }
  EXPECT_GT(hudson, 0u);
  // One serial after the other, the first from the run's clock.
  std::sort(serials.begin(), serials.end());
  ASSERT_FALSE(serials.empty());
  // Sorted serials must rise by exactly one, which rules out duplicates and gaps across the JAM
  // and Hudson messages together. If the first is 0x100, the fourth has to be 0x103.
  for (size_t i = 1; i < serials.size(); ++i) EXPECT_EQ(serials[i], serials[0] + i) << i;
  // The first serial must lie between the clock readings before and after the run, each reduced by
  // the same constant.
  EXPECT_GE(serials[0], before - 0x30000000u);
  EXPECT_LE(serials[0], after - 0x30000000u);
}

// ---- Two lines at once ----

pid_t StartLine(const e2e::SampleBbs& bbs, const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    std::string cmd = "cd " + e2e::Quote(dir) + " && TAVIKRA_DRIVE_C=" + e2e::Quote(bbs.root) +
                      " ./tavik!ra -E </dev/null >" + e2e::Quote(dir + "/run.log") + " 2>&1";
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// Both lines greet the same 400 users, so each base must end up with 800 messages, two for each
// name. A lost, doubled or overwritten message breaks the counts, the numbering or the offsets
// checked below.
TEST(MessagingRun, TwoLinesPostingAtOnceStoreEveryMessageOnce) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  // Many users with a birthday today and a first call yesterday.
  std::vector<UserRecord> users = ReadUsers(bbs.Path("RA/MSGBASE/users.bbs"));
  ASSERT_FALSE(users.empty());
  const int kUsers = 400;
  std::string bytes;
  for (int i = 0; i < kUsers; ++i) {
    // Reuses the sample's records in turn when it has fewer than 400 users; the name set next
    // makes each copy distinct.
    UserRecord u = users[static_cast<size_t>(i) % users.size()];
    u.name.assign("Gast " + std::to_string(i));
    // Keeps the six characters of month, day and their hyphens and sets the year to 88, as in
    // "01-04-88".
    u.birthDate.assign(DateText(0).substr(0, 6) + "88");
    u.firstDate.assign(DateText(1));
    // Clears the flags taken over from the copied record, so that all users are treated alike.
    u.attribute = 0;
    bytes += std::string(reinterpret_cast<const char*>(&u), sizeof u);
  }
  e2e::WriteFile(bbs.Path("RA/MSGBASE/users.bbs"), bytes);
  // Only the greetings run; birthdays go to the Hudson area 1, new users to JAM area 3.
  EditConfig(bbs.Path("TAVIK/tavik!ra.cf1"), [](SetupConfig& c) {
    for (int bit : {20, 21, 22, 24}) SetOption(c, bit, false);
    c.MessageAreas[2] = 1;
    c.MessageAreas[4] = 0;
  });
  std::filesystem::create_directories(bbs.Path("NODE2"));
  std::filesystem::create_symlink(bbs.Path("TAVIK/tavik!ra"), bbs.Path("NODE2/tavik!ra"));
  // The second line gets its own copy of the configuration, so the copy has to come after
  // EditConfig to carry the same options.
  std::filesystem::copy_file(bbs.Path("TAVIK/tavik!ra.cf1"), bbs.Path("NODE2/tavik!ra.cf1"));

  pid_t one = StartLine(bbs, bbs.Path("TAVIK")), two = StartLine(bbs, bbs.Path("NODE2"));
  int status1 = 0, status2 = 0;
  // Waiting begins only after both processes have been started; waiting for the first before
  // starting the second would make them run one after the other.
  waitpid(one, &status1, 0);
  waitpid(two, &status2, 0);
  std::string log1 = e2e::ReadFile(bbs.Path("TAVIK/run.log")), log2 = e2e::ReadFile(bbs.Path("NODE2/run.log"));
  ASSERT_TRUE(WIFEXITED(status1) && WEXITSTATUS(status1) == 0) << log1;
  ASSERT_TRUE(WIFEXITED(status2) && WEXITSTATUS(status2) == 0) << log2;
  EXPECT_FALSE(Contains(log1 + log2, "gesperrt")) << log1 << log2;

  // Hudson: counters, index files and headers agree; texts follow one another.
  std::string info = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGINFO.BBS"));
  std::string hdr = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGHDR.BBS"));
  std::string idx = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGIDX.BBS"));
  std::string toIdx = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGTOIDX.BBS"));
  std::string txt = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGTXT.BBS"));
  const size_t total = 2 * kUsers;
  auto counters = At<HudsonInfo>(info, 0);
  EXPECT_EQ(counters.highMsg, total);
  EXPECT_EQ(counters.totalMsgs, total);
  EXPECT_EQ(counters.totalOnBoard[0], total);
  ASSERT_EQ(hdr.size(), total * sizeof(HudsonHeader));
  ASSERT_EQ(idx.size(), total * sizeof(HudsonIndex));
  // 36 bytes a record: a length byte and 35 characters for the name.
  ASSERT_EQ(toIdx.size(), total * 36);
  std::map<std::string, int> hudsonCount;
  uint32_t nextBlock = 0;
  for (size_t i = 0; i < total; ++i) {
    auto h = At<HudsonHeader>(hdr, i * sizeof(HudsonHeader));
    EXPECT_EQ(h.msgNum, i + 1);
    EXPECT_EQ(At<HudsonIndex>(idx, i * 3).msgNum, static_cast<int16_t>(i + 1));
    EXPECT_EQ(At<String<35>>(toIdx, i * 36).str(), h.whoTo.str());
    // Each text must begin where the one before it ended: if the first message takes two blocks,
    // the second has to start at block 2. Interleaved writes from the two lines would leave a gap
    // or an overlap.
    EXPECT_EQ(h.startBlock, nextBlock);
    nextBlock += h.numBlocks;
    auto first = At<String<255>>(txt, h.startBlock * 256u);
    EXPECT_TRUE(first.view().starts_with("\x01PID: ")) << i;
    ++hudsonCount[h.whoTo.str()];
  }
  EXPECT_EQ(txt.size(), nextBlock * 256u);
  EXPECT_EQ(hudsonCount.size(), static_cast<size_t>(kUsers));
  // One message from each line.
  for (const auto& [name, count] : hudsonCount) EXPECT_EQ(count, 2) << name;

  // JAM: one header per index record, numbers in order, texts back to back.
  std::string jhr = e2e::ReadFile(bbs.Path("RA/JAM/NEUUSER.JHR"));
  std::string jdx = e2e::ReadFile(bbs.Path("RA/JAM/NEUUSER.JDX"));
  std::string jdt = e2e::ReadFile(bbs.Path("RA/JAM/NEUUSER.JDT"));
  auto base = At<JamBaseHeader>(jhr, 0);
  EXPECT_EQ(base.activeMsgs, total);
  // Two lines have posted 800 messages, so the counter has to rise once for each run and not once
  // for each message.
  EXPECT_EQ(base.modCounter, 2u);
  ASSERT_EQ(jdx.size(), total * 8);
  std::map<std::string, int> jamCount;
  std::set<std::string> attachments;
  // The first message header follows the base header, which takes 1024 bytes.
  uint32_t nextText = 0, nextHeader = 1024;
  for (size_t i = 0; i < total; ++i) {
    auto entry = At<JamIndexRecord>(jdx, i * 8);
    EXPECT_EQ(entry.hdrOffset, nextHeader) << i;
    auto h = At<JamMessageHeader>(jhr, entry.hdrOffset);
    // The signature contains a zero byte, so both strings are built with an explicit length of 4;
    // otherwise the comparison would stop at "JAM".
    ASSERT_EQ(std::string(h.signature, 4), std::string("JAM\0", 4)) << i;
    EXPECT_EQ(h.messageNumber, i + 1);
    EXPECT_EQ(h.offset, nextText);
    nextText += h.txtLen;
    // A message header is 76 fixed bytes followed by its subfields. With 100 bytes of subfields
    // the first one ends at 1200, where the next index record must point.
    nextHeader += 76 + h.subfieldLen;
    // Walks the subfields up to the end given by subfieldLen. Each has an 8-byte header and datLen
    // bytes of data, so the step at the end of the loop leads to the next subfield header.
    for (size_t p = entry.hdrOffset + 76; p < entry.hdrOffset + 76 + h.subfieldLen;) {
      auto sub = At<JamSubfieldHeader>(jhr, p);
      std::string data = jhr.substr(p + 8, sub.datLen);
      if (sub.loId == kJamReceiverName) ++jamCount[data];
      if (sub.loId == kJamAttachedFile) attachments.insert(data);
      p += 8 + sub.datLen;
    }
  }
  // The file must end right after the last header, so nothing stray was appended.
  EXPECT_EQ(jhr.size(), nextHeader);
  EXPECT_EQ(jdt.size(), nextText);
  EXPECT_EQ(jamCount.size(), static_cast<size_t>(kUsers));
  for (const auto& [name, count] : jamCount) EXPECT_EQ(count, 2) << name;
  // Both lines started in the same second or not: every greeting has its own directory.
  EXPECT_EQ(attachments.size(), total);
}

// The level notices of the sample go to its Hudson area: every placeholder
// of the sysop's templates must have become a value.
TEST(MessagingRun, SampleLevelNoticesHaveEveryPlaceholderFilled) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  e2e::RunResult r = bbs.Run("-E");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string hdr = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGHDR.BBS"));
  std::string txt = e2e::ReadFile(bbs.Path("RA/MSGBASE/MSGTXT.BBS"));
  std::set<std::string> subjects;
  for (size_t at = 0; at + sizeof(HudsonHeader) <= hdr.size(); at += sizeof(HudsonHeader)) {
    auto h = At<HudsonHeader>(hdr, at);
    std::string text;
    // The blocks are joined before the search, so a placeholder split between two of them is still
    // found.
    for (uint32_t b = h.startBlock; b < h.startBlock + h.numBlocks; ++b) text += At<String<255>>(txt, b * 256u).str();
    EXPECT_FALSE(Contains(text, "%")) << text;
    subjects.insert(h.subject.str());
  }
  // Raised and lowered users both: the three templates were used.
  EXPECT_GE(subjects.size(), 2u) << r.output;
}

}  // namespace
