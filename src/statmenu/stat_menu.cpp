#include "statmenu/stat_menu.h"

#include <cstring>
#include <string>
#include <utility>

#include "core/cp437.h"
#include "platform/failure_text.h"
#include "platform/os.h"
#include "display/display_page.h"

namespace statmenu {

namespace {

constexpr std::string_view kHotKeys = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kMainTitle =
    "  TAVIK!RA : Statistiken, Usereditor, Lastcaller und alles zum Selbermachen :-)";
constexpr uint16_t kWholeDay = 1439;
constexpr std::string_view kLayoutFileName = "tavik!ra.cf2";

// The first menu: the user statistics and those of the last days.
constexpr uint32_t kFirstMenuEnd = kUserLayoutFirst + kUserLists;
constexpr uint32_t kFileLayoutEnd = kFileLayoutFirst + kFileLists;
// The last-callers day files: today, yesterday, the day before, the best day.
constexpr char kDaySuffixes[4] = {'0', '1', '2', 'B'};
constexpr size_t kLastCallersNameLength = 7;
constexpr int kFirstGraphItem = 5;
constexpr int kFirstFileItem = 11;  // hot key A

struct LayoutSource {
  int handle = 0;
  int error = 0;  // a read error ends the run
};

// One of the pair, written beside its target and renamed over it once both
// are complete: RemoteAccess reads the former pair or the new one.
struct OutputFile {
  std::string name, temporaryPath;
  int handle = 0;
};

struct OutputPair {
  OutputFile menu, questionnaire;
};

void AppendLine(std::string& out, std::string_view line) {
  out += line;
  out += "\r\n";
}

void AppendLines(std::string& out, std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) AppendLine(out, line);
}

void AppendRecord(std::string& out, const MenuRecord& record) {
  out.append(reinterpret_cast<const char*>(&record), sizeof record);
}

// False beyond the end of the file (a partial record counts as none) or on an error.
bool ReadLayoutAt(LayoutSource& source, uint32_t record, LayoutConfig& layout) {
  if (source.error != 0) return false;
  os::Files& sys = os::CurrentFiles();
  std::memset(&layout, 0, sizeof layout);
  size_t got = 0;
  source.error = sys.Seek(source.handle, uint64_t{record} * sizeof layout);
  if (source.error == 0) source.error = sys.Read(source.handle, &layout, sizeof layout, &got);
  return source.error == 0 && got == sizeof layout;
}

void ReportLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  os::CurrentConsole().WritePlain(line);
}

// "Schreibfehler in NAME: Datenträger voll": the file, what failed and the
// host's cause, as TAVIK!RA's own report says it.
void ReportFileFailure(std::string_view what, std::string_view name) {
  std::string line = std::string(what) + " in " + std::string(name) + ": ";
  for (unsigned char c : os::FailureCauseText(os::CurrentFiles().LastFailureCause(), false))
    cp437::EncodeUtf8(line, cp437::kToUnicode[c]);
  ReportLine(line);
}

void CloseOutput(OutputFile& file) {
  if (file.handle != 0) os::CurrentFiles().Close(file.handle);
  file.handle = 0;
}

void DropOutput(OutputFile& file) {
  CloseOutput(file);
  if (!file.temporaryPath.empty()) os::CurrentFiles().Delete(file.temporaryPath);
  file.temporaryPath.clear();
}

// A menu without its questionnaire (or the other way round) is of no use to
// the BBS: a pair that could not be finished leaves the former pair.
void DropPair(OutputPair& pair) {
  DropOutput(pair.menu);
  DropOutput(pair.questionnaire);
}

// 0 or the operating system's error.
int CreateOutput(OutputFile& file, std::string name) {
  os::Files& sys = os::CurrentFiles();
  file.name = std::move(name);
  // A directory of that name would only turn the rename down at the end,
  // when the other file of the pair may be in its place already.
  os::DirEntry entry;
  if (sys.Find(file.name, &entry) && entry.isDirectory) return os::kAccessDenied;
  return sys.CreateTemporary(file.name, &file.handle, &file.temporaryPath);
}

int CreatePair(OutputPair& pair, const std::string& directory, std::string_view name) {
  std::string base = directory + std::string(name);
  if (int code = CreateOutput(pair.menu, base + ".mnu")) return code;
  return CreateOutput(pair.questionnaire, base + ".q-a");
}

int WriteAndFlush(OutputFile& file, const std::string& bytes) {
  os::Files& sys = os::CurrentFiles();
  if (int code = sys.Write(file.handle, bytes.data(), bytes.size())) return code;
  // A full disk may show only when the data reach it.
  if (sys.Sync(file.handle) != os::kOk) return os::kWriteError;
  int handle = file.handle;
  file.handle = 0;
  return sys.Close(handle) == os::kOk ? os::kOk : os::kWriteError;
}

int PutInPlace(OutputFile& file) {
  int code = os::CurrentFiles().Replace(file.temporaryPath, file.name);
  if (code == os::kOk) file.temporaryPath.clear();
  return code;
}

int WritePair(OutputPair& pair, const MenuPair& menu) {
  const std::string* failed = &pair.menu.name;
  int code = WriteAndFlush(pair.menu, menu.menu);
  if (code == 0) {
    failed = &pair.questionnaire.name;
    code = WriteAndFlush(pair.questionnaire, menu.questionnaire);
  }
  if (code == 0) code = PutInPlace(pair.questionnaire);
  if (code == 0) {
    failed = &pair.menu.name;
    code = PutInPlace(pair.menu);
  }
  if (code == 0 && os::CurrentFiles().SyncDirectoryOf(pair.menu.name) != os::kOk) code = os::kWriteError;
  if (code != 0) {
    ReportFileFailure("Schreibfehler", *failed);
    DropPair(pair);
    return code;
  }
  return 0;
}

void AddSwitchedOn(MenuPair& menu, LayoutSource& source, uint32_t first, uint32_t end,
                   int firstItem) {
  LayoutConfig layout;
  int item = firstItem;
  for (uint32_t record = first; record < end && ReadLayoutAt(source, record, layout); ++record)
    if (layout.ListLength != 0) AddItem(menu, item++, layout.OutputName);
}

void BuildFirstMenu(MenuPair& menu, LayoutSource& source) {
  BeginMenu(menu, "statz", {}, kMainTitle);
  AddSwitchedOn(menu, source, kUserLayoutFirst, kFirstMenuEnd, 1);
  EndMenu(menu);
}

// False when the layout file has no last-callers record.
bool BuildSecondMenu(MenuPair& menu, LayoutSource& source) {
  BeginMenu(menu, "statz2", std::string_view("\0", 1), {});
  LayoutConfig callers;
  bool hasCallers = ReadLayoutAt(source, kLastCallersLayout, callers);
  if (hasCallers) {
    std::string base(callers.OutputName.view().substr(0, kLastCallersNameLength));
    for (int day = 0; day < 4; ++day) AddItem(menu, 1 + day, base + kDaySuffixes[day]);
  }
  for (int line = 0; line < 3; ++line)
    AddItem(menu, kFirstGraphItem + line, "graph" + std::to_string(line + 1));
  AddSwitchedOn(menu, source, kFileLayoutFirst, kFileLayoutEnd, kFirstFileItem);
  EndMenu(menu);
  return hasCallers;
}

// Creates, fills and writes one pair. 0 or the exit code.
template <class Build>
int MakePair(const std::string& directory, std::string_view name, LayoutSource& source,
             Build build) {
  OutputPair pair;
  if (int code = CreatePair(pair, directory, name)) {
    DropPair(pair);
    return code;
  }
  MenuPair menu;
  build(menu);
  if (source.error != 0) {
    ReportFileFailure("Lesefehler", directory + std::string(kLayoutFileName));
    DropPair(pair);
    return source.error;
  }
  return WritePair(pair, menu);
}

std::string OpenProblem(std::string_view directory, int code) {
  std::string name = std::string(directory) + std::string(kLayoutFileName);
  std::string text;
  switch (code) {
    case os::kFileNotFound: text = "Datei " + name + " nicht gefunden"; break;
    case os::kPathNotFound: text = "Pfad " + std::string(directory) + " nicht vorhanden"; break;
    case os::kAccessDenied: text = "Zugriff auf " + name + " verweigert"; break;
    default: text = "Fehler " + std::to_string(code) + " bei " + name; break;
  }
  // The program looks in the working directory, which a sysop may not think of.
  if (directory.empty()) text += " - statmenu im Verzeichnis von tavik!ra starten";
  return "statmenu: " + text + "\n";
}

}  // namespace

char HotKeyOf(int item) {
  if (item < 1 || item > static_cast<int>(kHotKeys.size())) return 0;
  return kHotKeys[static_cast<size_t>(item - 1)];
}

MenuRecord MakeMenuRecord(uint8_t type, std::string_view hotKey, std::string_view text) {
  MenuRecord record;
  std::memset(&record, 0, sizeof record);
  record.ItemType = type;
  std::memset(record.FirstMask, 0xFF, sizeof record.FirstMask);
  std::memset(record.SecondMask, 0xFF, sizeof record.SecondMask);
  for (uint16_t& minutes : record.DayMinutes) minutes = kWholeDay;
  record.Data = ";";
  record.HotKey = hotKey;
  record.Text = text;
  return record;
}

void BeginMenu(MenuPair& pair, std::string_view name, std::string_view titleHotKey,
               std::string_view titleText) {
  pair.name = name;
  AppendRecord(pair.menu, MakeMenuRecord(kItemTitle, titleHotKey, titleText));
  AppendRecord(pair.menu, MakeMenuRecord(kItemQuestionnaire, "\x01", name));
  AppendRecord(pair.menu, MakeMenuRecord(kItemQuit, "Q", {}));
  AppendLine(pair.questionnaire, "menucmnd 5 " + pair.name);
  AppendLines(pair.questionnaire,
              {"", ":nochmal", "changecolor 11 0", "display \"||Statistic [?]=List [ENTER]=None >\"",
               "ask 1 1", "", "if 1 = \"\" then", "goto ende", "endif", ""});
}

void AddItem(MenuPair& pair, int item, std::string_view fileName) {
  std::string key(1, HotKeyOf(item));
  String<8> name;
  name = fileName;
  AppendRecord(pair.menu, MakeMenuRecord(kItemDisplay, key, name));
  AppendLines(pair.questionnaire,
              {"", "if 1 = \"" + key + "\" then", "menucmnd 5 " + name.str(), "endif"});
}

void EndMenu(MenuPair& pair) {
  AppendLines(pair.questionnaire, {"", "if 1 = \"?\" then", "menucmnd 5 " + pair.name, "endif",
                                   "", "goto nochmal", "", ":ENDE", "quit"});
}

int RunStatMenu(std::string_view directory, std::string* problem) {
  std::string dir(directory);
  LayoutSource source;
  if (int code = os::CurrentFiles().Open(dir + std::string(kLayoutFileName), os::kModeReadOnlyDenyNone,
                                    false, &source.handle)) {
    if (problem != nullptr) *problem = OpenProblem(directory, code);
    return code;
  }
  bool hasCallers = true;
  int code = MakePair(dir, "statz", source, [&](MenuPair& menu) { BuildFirstMenu(menu, source); });
  if (code == 0)
    code = MakePair(dir, "statz2", source,
                    [&](MenuPair& menu) { hasCallers = BuildSecondMenu(menu, source); });
  os::CurrentFiles().Close(source.handle);
  if (code == 0 && !hasCallers)
    ReportLine("Kein Lastcaller-Layout in tavik!ra.cf2: statz2 ohne Lastcaller-Listen");
  return code;
}

}  // namespace statmenu
