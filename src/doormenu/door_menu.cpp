/*
 * Builds the door's menu file from two configuration files: the first gives the two directories,
 * the second the layout records that become menu entries. A record's meaning lies in its position
 * alone, so the collecting functions share one LayoutReader and must run in the order of the
 * records. A read error stays in that reader and stops all further reading. The whole text is
 * built in memory and goes into a replacement file, which takes the former file's place only when
 * reading and writing have both succeeded.
 */
#include "doormenu/door_menu.h"

#include <cstddef>
#include <cstring>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "doormenu/door_files.h"
#include "platform/os.h"
#include "display/display_page.h"

namespace doormenu {

namespace {

constexpr std::string_view kConfigName = "tavik!ra.cf1";
constexpr std::string_view kLayoutName = "tavik!ra.cf2";
constexpr std::string_view kControlName = "doorstat.ctl";

// Only the system and the ANSI/ASCII directory are needed; an older, shorter
// record still holds them.
constexpr size_t kPathsEnd = offsetof(SetupConfig, SystemPaths) + 2 * sizeof(String<66>);

// Indexed by record position, 0 to 19. The texts are padded to 19 characters so that the # parts
// of the menu lines stand in one column.
constexpr std::string_view kUserTexts[20] = {
    "Best Callers       ", "Best Uploaders     ", "Best KB Uploaders  ", "Best Leechers      ",
    "Best KB Leechers   ", "Best Messiwriters  ", "Most Credits       ", "Oldest Users       ",
    "Longest Users here ", "Lamest Callers     ", "Lamest Leechers    ", "Lamest KB Leechers ",
    "Lamest Uploaders   ", "Lamest KB Uploaders", "Lamest Messiwriters", "Least  Credits     ",
    "Youngest Users     ", "New Useers here    ", "Longest not called ", "Birthday           "};

// Records 20 to 27; the last two are read and passed over.
constexpr std::string_view kRecentTexts[8] = {kUserTexts[0], kUserTexts[1], kUserTexts[2],
                                              kUserTexts[3], kUserTexts[4], kUserTexts[5], "", ""};

// Records 28 to 41; record 31 has no list.
constexpr std::string_view kFileTexts[14] = {
    "Most leeched Filez     ", "Newest Filez           ", "Biggest Filez          ", "",
    "Oldest Filez           ", "Smallest Filez         ", "Biggest Areas [Filez]  ",
    "Biggest Areas [KB]     ", "Most downloads [filez] ", "Most downloads [KB]    ",
    "Smallest Areas [Filez] ", "Smallest Areas [KB]    ", "Least downloads [filez]",
    "Least downloads [KB]   "};

// The first four go with kDaySuffixes by index, the last three are the graph lines;
// CollectSystemEntries relies on this order.
constexpr std::string_view kSystemTexts[7] = {
    "Lastcallers today       ", "Lastcallers yesterday   ", "Before yesterday        ",
    "Best day                ", "Daily Usage Graph Line 1", "Daily Usage Graph Line 2",
    "Daily Usage Graph Line 3"};

// The day files of the last-callers list are its name + one of these (today,
// yesterday, the day before, the best day).
constexpr char kDaySuffixes[4] = {'0', '1', '2', 'B'};
// Seven characters and the one-character suffix make the eight of a DOS file name.
constexpr size_t kLastCallersNameLength = 7;

struct LayoutReader {
  DoorFile file;
  int error = 0;  // the DOS error that ended the reading, 0 at the end of the file
};

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

// "C:\RA" becomes "C:\RA\". An empty path stays empty, as a lone backslash would mean the root
// directory; a path of 79 characters or more is left as it is.
std::string WithBackslash(std::string_view path) {
  std::string out(path);
  if (!out.empty() && out.back() != '\\' && out.size() < 79) out += '\\';
  return out;
}

// 0 stands for "no usable number": an empty text, anything but digits (a sign or a blank too), or
// a value above 65535.
int ParameterNumber(std::string_view text) {
  if (text.empty()) return 0;
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
    // Tested after each digit, so n cannot overflow however long the text is: it never grows past
    // 655359 before this line turns it down.
    if (n > 65535) return 0;
  }
  return n;
}

// False at the end of the file (a partial record counts as none) or on an error.
bool ReadNextLayout(LayoutReader& reader, LayoutConfig& layout) {
  // Once a read has failed, later calls do not touch the file, and the first error is the one
  // reported.
  if (reader.error != 0) return false;
  std::memset(&layout, 0, sizeof layout);
  size_t got = 0;
  reader.error = ReadRecordBytes(reader.file, &layout, &got);
  return reader.error == 0 && got == sizeof layout;
}

// Reads up to the table's size of records; a switched-on record whose table
// text is not empty becomes an entry.
void CollectEntries(LayoutReader& reader, const std::string_view* texts, size_t records,
                    EntryList& list) {
  LayoutConfig layout;
  // The count is tested before the read. The other way round, the loop would swallow record 20
  // after the 20 user records and shift every later table by one. Records that give no entry are
  // read all the same, to keep the position right.
  for (size_t position = 0; position < records && ReadNextLayout(reader, layout); ++position)
    if (layout.ListLength != 0 && !texts[position].empty())
      AddEntry(list, texts[position], layout.OutputName);
}

// 0, or the exit code after the report: 1 when the file is missing or too
// short to hold the directories, the error's number when reading it failed.
int ReadDoorPaths(const std::string& name, DoorPaths& paths) {
  DoorFile file;
  if (!OpenShared(file, name, kSetupConfigSize, kOpenExisting)) return 1;
  SetupConfig config;
  std::memset(&config, 0, sizeof config);
  size_t got = 0;
  int code = ReadRecordBytes(file, &config, &got);
  CloseFile(file);
  // A file shorter than the full record will do as long as both directories have arrived.
  if (code != 0 || got < kPathsEnd) {
    // A short file has no DOS error of its own: it is reported as a read error with the short-file
    // cause, while the function returns 1. For a real error, -1 lets the report ask for the latest
    // failure's cause.
    ReportFileErrorEnglish(file.name, code != 0 ? code : os::kReadError, 0, code != 0 ? -1 : os::kCauseShortFile);
    return code != 0 ? code : 1;
  }
  paths.systemDir = WithBackslash(config.SystemPaths[0]);
  paths.ansiDir = WithBackslash(config.SystemPaths[1]);
  return 0;
}

void AppendMainSection(std::string& out, const DoorPaths& paths) {
  // The second column must match the section names that BuildDoorControl writes, as GOSUB goes to
  // a section by its name.
  constexpr std::string_view kSubMenus[4][2] = {{"USER STATS       ", "STATS_U"},
                                                {"LAST WEEK'S STATS", "STATS_W"},
                                                {"FILE STATS       ", "STATS_F"},
                                                {"SYSTEM STATS     ", "STATS_S"}};
  // 5 entries are the four submenus and the "BACK 2 BBS" line; a change to the table needs a
  // change here.
  AppendSectionHead(out, paths, "STATS", 10, 5);
  for (const auto& [label, section] : kSubMenus)
    AppendLine(out, "MENU= " + std::string(label) + " #*GOSUB " + std::string(section));
  AppendLine(out, "MENU= BACK 2 BBS        #*QUIT");
  AppendSectionEnd(out, "ESC=*QUIT");
}

void AppendSection(std::string& out, const DoorPaths& paths, std::string_view section, int row,
                   const EntryList& list, std::string_view suffix) {
  // The number in the head is the count of the same list whose lines follow, so the two agree even
  // when entries were left out.
  AppendSectionHead(out, paths, section, row, list.count);
  AppendEntryLines(out, paths, list, suffix);
  AppendSectionEnd(out, "ESC=*RETURN");
}

// The last-callers lists of record 42 (when the file has it) and the graph lines.
bool CollectSystemEntries(LayoutReader& reader, EntryList& list) {
  LayoutConfig callers;
  bool hasCallers = ReadNextLayout(reader, callers);
  if (hasCallers) {
    // An output name "LASTCALL" is cut to "LASTCAL" and gives LASTCAL0, LASTCAL1, LASTCAL2 and
    // LASTCALB.
    std::string base(callers.OutputName.view().substr(0, kLastCallersNameLength));
    for (int day = 0; day < 4; ++day) AddEntry(list, kSystemTexts[day], base + kDaySuffixes[day]);
  }
  for (int line = 1; line <= 3; ++line)
    AddEntry(list, kSystemTexts[3 + line], "graph" + std::to_string(line));
  return hasCallers;
}

// The whole file; false when the layout file has no last-callers record.
bool BuildDoorControl(std::string& out, LayoutReader& reader, const DoorPaths& paths,
                      std::string_view suffix) {
  AppendMainSection(out, paths);
  // The three tables use up 20 + 8 + 14 = 42 records, numbers 0 to 41, which leaves the reader at
  // record 42 for CollectSystemEntries.
  EntryList users, recent, files, system;
  CollectEntries(reader, kUserTexts, 20, users);
  AppendSection(out, paths, "STATS_U", 1, users, suffix);
  CollectEntries(reader, kRecentTexts, 8, recent);
  AppendSection(out, paths, "STATS_W", 10, recent, suffix);
  CollectEntries(reader, kFileTexts, 14, files);
  AppendSection(out, paths, "STATS_F", 10, files, suffix);
  bool hasCallers = CollectSystemEntries(reader, system);
  AppendSection(out, paths, "STATS_S", 8, system, suffix);
  return hasCallers;
}

// Lines with umlauts are _cp literals because WriteScreenLine expects code page 437 and converts
// it itself.
void WriteOpeningLines() {
  WriteScreenLine("");
  WriteScreenLine("---> Menü Generator für Tavik! Doors <---"_cp);
  WriteScreenLine("");
  WriteScreenLine("Als Parameter kann die Zahl der vorhandenen Enter-Prompts angegeben werden");
  WriteScreenLine("Konfiguration für Tavik! Doors wird erstellt..."_cp);
}

void WriteClosingLines() {
  WriteScreenLine("Das Menü befindet sich in "_cp.str() + std::string(kControlName));
  WriteScreenLine("Der Pfad in den \"ANSI=\" Einträgen muß noch eingestellt werden"_cp);
}

// A control file the door cannot trust does not replace the former one.
int DropControlFile(Replacement& out, std::string_view failedName, int code) {
  DropReplacement(out);
  ReportFileErrorEnglish(failedName, code, 0);
  return code;
}

}  // namespace

std::string EnterSuffix(const std::vector<std::string>& arguments) {
  // Without an argument the number is 100. "5" gives " 1 RND 5 1"; "0" or "abc" gives no suffix at
  // all. The leading blank parts the suffix from the file name it is appended to.
  int n = arguments.empty() ? 100 : ParameterNumber(arguments[0]);
  if (n == 0) return {};
  return " 1 RND " + std::to_string(n) + " 1";
}

void AddEntry(EntryList& list, std::string_view text, std::string_view fileName) {
  // Entries beyond the array are left out without a report; count then stays at kMaxEntries.
  if (list.count >= kMaxEntries) return;
  MenuEntry& entry = list.entries[list.count++];
  entry.text = text;
  entry.fileName = fileName;
}

void AppendSectionHead(std::string& out, const DoorPaths& paths, std::string_view section,
                       int row, size_t entries) {
  std::string name(section);
  AppendLine(out, "[" + name + "]");
  AppendLine(out, "REGCOLOR=1");
  // systemDir must already end in a backslash: "C:\RA\" and STATS_U give "ANSI=C:\RA\STATS_U".
  AppendLine(out, "ANSI=" + paths.systemDir + name);
  AppendLine(out, "WINDOWX=25");
  AppendLine(out, "WINDOWY=" + std::to_string(row));
  // Must equal the number of MENU lines the caller appends before AppendSectionEnd.
  AppendLine(out, "ENTRIES=" + std::to_string(entries));
  AppendLine(out, "LIGHTFORE=15");
  AppendLine(out, "LIGHTBACK=1");
  AppendLine(out, "NORMFORE=2");
  AppendLine(out, "NORMBACK=0");
  // _cp makes each character one byte of code page 437; as plain UTF-8 each would take several
  // bytes in the file.
  AppendLine(out, "ANIMLEFT=█■∙·∙■"_cp);
  AppendLine(out, "ANIMRIGHT=█■∙·∙■"_cp);
  AppendLine(out, "ANIMSPEED=3");
}

void AppendEntryLines(std::string& out, const DoorPaths& paths, const EntryList& list,
                      std::string_view suffix) {
  for (size_t i = 0; i < list.count; ++i) {
    const MenuEntry& entry = list.entries[i];
    // With the directory "C:\DISPLAY\", the file name "BEST" and the default suffix, the part from
    // the # on reads "#C:\DISPLAY\BEST 1 RND 100 1". No file extension is added.
    std::string line = "MENU= " + entry.text.str() + " #" + paths.ansiDir + entry.fileName.str();
    line += suffix;
    AppendLine(out, line);
  }
}

void AppendSectionEnd(std::string& out, std::string_view escape) {
  AppendLine(out, escape);
  AppendLine(out, "[END]");
  AppendLine(out, "");
}

int RunDoorMenu(std::string_view directory, const std::vector<std::string>& arguments) {
  WriteOpeningLines();
  std::string suffix = EnterSuffix(arguments);
  // The file names are appended directly, so the directory must be empty or end in its separator.
  std::string dir(directory);
  DoorPaths paths;
  // Both input files are opened before the replacement is created: when one is missing, no
  // temporary file has been made yet.
  if (int code = ReadDoorPaths(dir + std::string(kConfigName), paths)) return code;
  LayoutReader reader;
  if (!OpenShared(reader.file, dir + std::string(kLayoutName), kLayoutRecordSize, kOpenExisting))
    return 1;
  Replacement out;
  if (!CreateReplacement(out, dir + std::string(kControlName))) {
    CloseFile(reader.file);
    return 1;
  }
  std::string text;
  bool hasCallers = BuildDoorControl(text, reader, paths, suffix);
  CloseFile(reader.file);
  // To CollectEntries a read error looks like the end of the file, so the text may be incomplete
  // and is checked here, before anything is written. The reader's name is still there after the
  // close.
  if (reader.error != 0) return DropControlFile(out, reader.file.name, reader.error);
  if (int code = WriteAllBytes(out.file, text)) return DropControlFile(out, out.file.name, code);
  // CommitReplacement has already cleaned up after its own failure; only the report is left to do.
  if (int code = CommitReplacement(out)) {
    ReportFileErrorEnglish(out.file.name, code, 0);
    return code;
  }
  // A missing last-callers record is no failure: the menu is in place, its STATS_S section has
  // just the three graph lines, and the exit code stays 0.
  if (!hasCallers)
    WriteScreenLine("Kein Lastcaller-Layout in tavik!ra.cf2: STATS_S ohne Lastcaller-Listen");
  WriteClosingLines();
  return 0;
}

}  // namespace doormenu
