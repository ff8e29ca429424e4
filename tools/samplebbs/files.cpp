// The file areas: files.ra in the RA directory and one header file per area
// in FILEBASE\HDR, uploaded by the callers the users generator wrote.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/helpers.h"
#include "samplebbs/samplebbs.h"
#include "statistics/file_records.h"
#include "userbase/user_record.h"

namespace {

// Who may see an area: the sample user (level 20, flag A1) sees the plain ones.
struct AreaKind {
  // UTF-8, and only a pointer: the text must outlive the AreaKind. FileAreas points it at a local
  // string.
  const char* name;
  // Becomes the area's listSecurity; the entries below that give only a name keep 10.
  uint16_t level = 10;
  // Bit masks for the area's list flags: setA and setB must be set, clearA must be clear. 0x01 is
  // the first flag of its group, such as A1.
  uint8_t setA = 0, clearA = 0, setB = 0;
  bool cdRom = false;
};

// The position in the table decides the area number, index 0 being area 1, so an entry inserted in
// between renumbers all later areas.
const std::vector<AreaKind>& AreaKinds() {
  static const std::vector<AreaKind> kinds = {
      {"Neueste Uploads"},
      {"DOS Utilities"},
      {"Windows 3.x Programme"},
      {"OS/2 Software"},
      {"Packer & Archivierer"},
      {"DFÜ-Programme & Terminals"},
      {"Mailer, Tosser & Points"},
      {"BBS-Software & Doors"},
      {"Spiele (Shareware)"},
      {"Grafik & Bildbearbeitung"},
      {"Sound, MIDI & Module"},
      {"Programmieren in C/C++"},
      {"Turbo Pascal & Units"},
      {"Assembler & Debugger"},
      {"Treiber & Hardware"},
      {"Virenschutz"},
      {"Textverarbeitung"},
      {"Datenbanken & Tabellen"},
      {"Fido Nodelisten", 10},
      {"Fido Infos & Regeln"},
      {"Amiga"},
      {"Atari ST"},
      {"Linux & Unix"},
      {"Amateurfunk"},
      {"Elektronik & Basteln"},
      {"Schule & Studium"},
      {"Demos & Intros"},
      {"ANSI & ASCII Art"},
      {"Bilder (GIF/JPG)"},
      {"Fonts & Drucker"},
      {"Sysop-Bereich", 250},
      {"Upload-Prüfung", 100},
      {"Beta-Tester", 20, 0, 0, 0x01},
      {"Erwachsene (18+)", 20, 0x02},
      {"Nur Gäste", 10, 0, 0x01},
      {"CD: Simtel MS-DOS", 20, 0, 0, 0, true},
      {"CD: Garbo Archiv", 20, 0, 0, 0, true},
      {"CD: Hobbes OS/2", 20, 0, 0, 0, true},
      {"CD: Shareware Gold", 20, 0, 0, 0, true},
      {"Diverses"},
  };
  return kinds;
}

// No stem is longer than the eight characters of a DOS name; FileName may add a number and then
// cuts back to eight.
const std::vector<std::string>& Stems() {
  static const std::vector<std::string> stems = {
      "PKZ", "ARJ", "LHA", "RAR", "UC2", "TELIX", "TERMINAT", "QMODEM", "FRONTDOR", "BINK",
      "SQUISH", "FASTECHO", "GOLDED", "TIMED", "XENIA", "RA", "DOORWAY", "LORD", "TW2002", "DOOM",
      "WOLF3D", "KEEN", "JAZZ", "SCREAM", "FASTTRAK", "IMPULSE", "PAINT", "GIFLITE", "CSHOW", "POVRAY",
      "TP7UTIL", "SWAG", "DJGPP", "WATCOM", "TASM", "A86", "DEBUG", "MOUSE", "CDROM", "SBPRO",
      "TBAV", "FPROT", "SCAN", "EDIT", "TED", "QEDIT", "DBASE", "CALC", "NODEDIFF", "NODELIST",
      "FIDOINFO", "POLICY", "AMIUTIL", "STUTIL", "SLACK", "HAMCALL", "ELEKTRO", "MATHE", "VOKABEL",
      "SECOND", "PANIC", "ANSIART", "ACIDVIEW", "FONTS", "PRINTER", "TOOLS", "UTIL", "MISC"};
  return stems;
}

// Repetition sets the weight: in an even pick, three files of twelve are ZIP and two are ARJ.
const std::vector<std::string>& Extensions() {
  static const std::vector<std::string> extensions = {"ZIP", "ZIP", "ZIP", "ARJ", "ARJ", "LZH",
                                                      "RAR", "EXE", "TXT", "GIF", "MOD", "DOC"};
  return extensions;
}

// The names the users generator wrote; the shared pools if there are none.
std::vector<std::string> UploaderNames(const SampleBbs& bbs) {
  std::vector<std::string> names;
  // A missing file is no error here: the first read fails, the list stays empty and the fallback
  // below fills it.
  std::ifstream in(bbs.msgBaseDir + "/" + std::string(kUsersFile), std::ios::binary);
  UserRecord user;
  // Reads record by record into the same object; an incomplete record at the end fails the read
  // and ends the loop.
  while (in.read(reinterpret_cast<char*>(&user), sizeof user))
    if (!user.name.empty()) names.push_back(user.name.str());
  if (names.empty())
    for (const std::string& first : FirstNames()) names.push_back(cp437::FromUtf8(first + " " + LastNames()[0]));
  return names;
}

// Uploaders from other systems, who have no account here.
std::string StrangerName(SampleBbs& bbs) {
  return cp437::FromUtf8(bbs.Pick(FirstNames()) + " " + bbs.Pick(LastNames()));
}

// Clears the whole record first, so that fields not set here, and any padding, reach the file as
// zeros. The name is converted to code page 437, where an umlaut takes one byte.
FileAreaRecord MakeArea(const AreaKind& kind, uint16_t number) {
  FileAreaRecord area;
  std::memset(&area, 0, sizeof area);
  area.areaNumber = number;
  area.name = cp437::FromUtf8(kind.name);
  area.attribute = kind.cdRom ? kFileAreaCdRom : 0;
  area.listSecurity = kind.level;
  area.listFlags.mustBeSet[0] = kind.setA;
  area.listFlags.mustBeSet[1] = kind.setB;
  area.listFlags.mustBeClear[0] = kind.clearA;
  return area;
}

// Areas beyond the table become further "Diverses" areas with the default rights.
AreaKind KindOfArea(int n) {
  const std::vector<AreaKind>& kinds = AreaKinds();
  if (n < static_cast<int>(kinds.size())) return kinds[static_cast<size_t>(n)];
  return AreaKind{"Diverses"};
}

// Only areas beyond the table get a number, which keeps their names distinct: the table has 40
// entries, so index 40 becomes "Diverses 41", matching its area number.
std::string AreaName(const AreaKind& kind, int n) {
  std::string name = kind.name;
  if (n >= static_cast<int>(AreaKinds().size())) name.append(" ").append(std::to_string(n + 1));
  return name;
}

// Draws until the name is new to taken, which FileAreas starts afresh for each area, so different
// areas may hold files of the same name.
std::string FileName(SampleBbs& bbs, std::set<std::string>& taken) {
  for (;;) {
    std::string base = bbs.Pick(Stems());
    if (bbs.Chance(0.7)) base += std::to_string(bbs.Uniform(1, 399));
    // Cut only after the number is added: TELIX and 123 make TELIX123, while TERMINAT and 57 stay
    // TERMINAT.
    base = base.substr(0, 8);
    std::string name = base + "." + bbs.Pick(Extensions());
    if (taken.insert(name).second) return name;
    if (taken.size() > 20000) return name;  // a huge area may repeat names
  }
}

// Log-uniform sizes: many small archives, a few big ones.
uint32_t FileSize(SampleBbs& bbs, bool cdRom) {
  // Even steps in the logarithm make each doubling of size equally likely. The middle of the range
  // is the geometric mean, so half of the ordinary files stay below about 110 KB although the
  // limit is 6 MB.
  double lowest = std::log(2000.0), highest = std::log(cdRom ? 30000000.0 : 6000000.0);
  double r = lowest + (highest - lowest) * bbs.Uniform(0, 1000000) / 1000000.0;
  return static_cast<uint32_t>(std::exp(r));
}

uint16_t Downloads(SampleBbs& bbs, int daysOld) {
  // Three classes: one file in twenty may reach 400, three in ten of the rest 60, the others 12.
  int ceiling = bbs.Chance(0.05) ? 400 : bbs.Chance(0.3) ? 60 : 12;
  // Older files have had more time to be fetched. The factor grows from 30/900 on the first day to
  // 1 at 870 days, so a draw of 60 counts as 2 for a file of today. Multiplying before dividing
  // keeps small values from vanishing.
  int value = bbs.Uniform(0, ceiling) * std::min(daysOld + 30, 900) / 900;
  return static_cast<uint16_t>(std::min(value + bbs.Uniform(0, 2), 65535));
}

// Packs date and time as DOS does, with the date in the upper half, so later days compare as
// larger numbers. For 4 March 1995 the date is 15 << 9 | 3 << 5 | 4 = 7780. Seconds are held in
// steps of two, hence 0 to 29. Years before 1980 do not fit this form.
uint32_t DosStamp(int32_t dayNumber, SampleBbs& bbs) {
  DateRec date = DateFromDayNumber(dayNumber);
  uint32_t packedDate = static_cast<uint32_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day);
  uint32_t packedTime = static_cast<uint32_t>((bbs.Uniform(0, 23) << 11) | (bbs.Uniform(0, 59) << 5) |
                                              bbs.Uniform(0, 29));
  return (packedDate << 16) | packedTime;
}

// Fills one header record. The record starts zeroed, so whatever the branches leave out, such as a
// missing uploader, is empty in the file. The age is drawn once and drives both the upload date
// and the downloads.
FileHeaderRecord MakeFile(SampleBbs& bbs, const std::vector<std::string>& uploaders, bool cdRom,
                          int32_t today, std::set<std::string>& taken) {
  FileHeaderRecord file;
  std::memset(&file, 0, sizeof file);
  file.name = FileName(bbs, taken);
  file.size = FileSize(bbs, cdRom);
  // Most uploads are recent; the archive reaches back eight years.
  int daysOld = bbs.Chance(0.3) ? bbs.Uniform(0, 60) : bbs.Uniform(0, 8 * 365);
  file.uploadStamp = DosStamp(today - daysOld, bbs);
  file.timesDownloaded = Downloads(bbs, daysOld);
  // Files on CD-ROM have no uploader. Of the others, 85 percent name a known user and 70 percent
  // of the remainder a stranger; about 4.5 percent stay without a name.
  if (cdRom) {
    file.uploader = "";
  } else if (bbs.Chance(0.85)) {
    file.uploader = bbs.Pick(uploaders);
  } else if (bbs.Chance(0.7)) {
    file.uploader = StrangerName(bbs);
  }
  // A few records are marked as gone or unchecked and do not count.
  if (bbs.Chance(0.02)) file.attribute = 1 << 0;
  // Assigns instead of adding a bit, so a record that hits both draws keeps only this one.
  if (bbs.Chance(0.01)) file.attribute = 1 << 3;
  return file;
}

// Some areas are busy, some nearly empty, so that the area lists have
// something to rank; the total stays areas x files.
std::vector<int> FilesPerArea(SampleBbs& bbs, int areaCount, int filesPerArea) {
  std::vector<int> weights, counts;
  int64_t weightSum = 0;
  for (int n = 0; n < areaCount; ++n) {
    // The lowest weight is 20, so with at least one area the sum is above zero and the division
    // below is defined.
    weights.push_back(bbs.Uniform(20, 180));
    weightSum += weights.back();
  }
  // 64 bits, because the total is multiplied by a weight before it is divided.
  int64_t total = static_cast<int64_t>(areaCount) * filesPerArea, given = 0;
  for (int n = 0; n < areaCount; ++n) {
    counts.push_back(static_cast<int>(total * weights[static_cast<size_t>(n)] / weightSum));
    given += counts.back();
  }
  // Rounding down loses less than one file per area; the lost ones go to the first areas. Weights
  // of 50 and 150 with 202 files give 50 and 151, and the last file makes the first area 51.
  for (int n = 0; given < total; n = (n + 1) % areaCount, ++given) ++counts[static_cast<size_t>(n)];
  return counts;
}

// Sets the sample user's rights, then goes through the areas, writing each header file as it is
// made and collecting the area records for FILES.RA at the end. The settings only change
// bbs.config in memory.
void FileAreas(SampleBbs& bbs) {
  SetupConfig& c = bbs.config;
  c.SampleUserLevel = 20;
  c.SampleUserFlags[0] = 0x01;  // A1, as config.ra gives new users
  SetBit(c.OptionBits, kOptExtensionRight, 1);
  SetBit(c.OptionBits, kOptCdRom, 0);  // CD-ROMs would take every place of the size lists
  SetBit(c.OptionBits, kOptEventStatistics, 1);

  std::vector<std::string> uploaders = UploaderNames(bbs);
  int32_t today = DayNumber(DateRec{static_cast<int16_t>(bbs.todayYear), static_cast<int16_t>(bbs.todayMonth),
                                    static_cast<int16_t>(bbs.todayDay), -1});
  std::string headerDir = bbs.fileBaseDir + "/HDR";
  // Has to come before the loop, since WriteHostFile creates no directories and ends the program
  // if it cannot open a file.
  std::filesystem::create_directories(headerDir);

  int areaCount = std::max(1, bbs.options.fileAreas);
  std::vector<int> fileCounts = FilesPerArea(bbs, areaCount, std::max(0, bbs.options.filesPerArea));
  std::vector<FileAreaRecord> areas;
  for (int n = 0; n < areaCount; ++n) {
    AreaKind kind = KindOfArea(n);
    std::string name = AreaName(kind, n);
    // kind.name now points into the local string, which must live until MakeArea has converted it.
    // The numbered names of extra areas exist nowhere else.
    kind.name = name.c_str();
    // Counts from 1 and ties the two files together: the record with number 7 belongs to FDB7.HDR.
    uint16_t number = static_cast<uint16_t>(n + 1);
    areas.push_back(MakeArea(kind, number));
    std::vector<FileHeaderRecord> files;
    std::set<std::string> taken;
    for (int f = 0; f < fileCounts[static_cast<size_t>(n)]; ++f)
      files.push_back(MakeFile(bbs, uploaders, kind.cdRom, today, taken));
    // An area without files still gets its header file, with a length of zero.
    WriteHostFile(headerDir + "/FDB" + std::to_string(number) + ".HDR", files.data(),
                  files.size() * sizeof(FileHeaderRecord));
  }
  WriteHostFile(bbs.raDir + "/FILES.RA", areas.data(), areas.size() * sizeof(FileAreaRecord));
}

// Runs before the callers generator at 50. For real uploader names it must come after the users
// generator; otherwise the made-up names are used.
RegisterGenerator reg(20, "files", FileAreas);

}  // namespace
