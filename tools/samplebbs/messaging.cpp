// Message areas, an empty Hudson base, the sysop's message templates, the
// attachment for new users and the level rules.
#include <cstring>
#include <filesystem>

#include "core/cp437.h"
#include "core/helpers.h"
#include "levels/level_rules.h"
#include "messaging/hudson_writer.h"
#include "messaging/message_writer.h"
#include "samplebbs/samplebbs.h"

namespace {

template <class T>
std::string BytesOf(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

struct SampleArea {
  uint16_t number;
  const char* name;
  uint8_t type;
  uint8_t attribute;
  uint8_t addressIndex;
  const char* jamBase;
};

// Area numbers leave a gap, so that only messages.rdx finds the level area.
const SampleArea kAreas[] = {
    {1, "Allgemeines", 0, 0, 0, ""},
    {2, "Geburtstage", 0, kAreaJam, 0, "C:\\RA\\JAM\\GEBURT"},
    {3, "Neue User", 0, kAreaJam | kAreaFileAttaches, 0, "C:\\RA\\JAM\\NEUUSER"},
    {4, "Sysop intern", 0, 0, 0, ""},
    {5, "Netmail", kAreaNetmail, kAreaJam | kAreaFileAttaches, 1, "C:\\RA\\JAM\\NETMAIL"},
    {12, "Level-Infos", 0, 0, 0, ""},
};

void WriteAreas(SampleBbs& bbs) {
  std::string records, index;
  // messages.rdx: record n - 1 holds where area n lies in messages.ra, from 1.
  uint16_t positions[12] = {};
  uint16_t position = 0;
  for (const SampleArea& a : kAreas) {
    positions[a.number - 1] = ++position;
    MessageAreaRecord r{};
    r.areaNum = a.number;
    r.name.assign(cp437::FromUtf8(a.name));
    r.type = a.type;
    r.attribute = a.attribute;
    r.addressIndex = a.addressIndex;
    r.jamBase.assign(a.jamBase);
    records += BytesOf(r);
  }
  for (uint16_t p : positions) index += BytesOf(p);
  WriteHostFile(bbs.raDir + "/MESSAGES.RA", records);
  WriteHostFile(bbs.raDir + "/MESSAGES.RDX", index);
}

void WriteEmptyHudsonBase(SampleBbs& bbs) {
  HudsonInfo info{};
  WriteHostFile(bbs.msgBaseDir + "/MSGINFO.BBS", &info, sizeof info);
  for (const char* name : {"MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"})
    WriteHostFile(bbs.msgBaseDir + "/" + name, std::string_view());
  // The JAM bases are created by the first message.
  std::filesystem::create_directories(bbs.raDir + "/JAM");
}

std::string DosText(std::string_view utf8) {
  std::string out;
  for (char c : cp437::FromUtf8(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A placeholder begins its word and has four characters at least: "(%UPK"
// or a bare "%UP" would reach the user as it is.
void WriteTemplates(SampleBbs& bbs) {
  struct Template {
    const char* name;
    const char* text;
  } templates[] = {
      {"birthday.msg",
       "Hallo %NAME,\n\n"
       "das ganze Team der %BOX wünscht Dir alles Gute zu Deinem %AGE. Geburtstag! "
       "Wir freuen uns, dass Du schon %CALLS mal bei uns angerufen hast, und hoffen, "
       "Dich noch oft in der Box zu sehen.\n\n\n"
       "Happy birthday, %NAME! All of us at %BOX wish you a great day.\n\n\n"
       "Viele Grüße / Best wishes\n%SYSOP\n"},
      {"newuser.msg",
       "Hallo %NAME,\n\n"
       "herzlich willkommen in der %BOX! Schön, dass Du Dich gestern eingetragen hast. "
       "Als neuer User hast Du Level %LEVEL. Wenn Du ein paar Mal anrufst und Dich an den "
       "Diskussionen beteiligst, gibt es bald mehr Zeit und mehr Downloads.\n\n\n"
       "Welcome to %BOX! Please read the bulletins and say hello in the main area.\n\n\n"
       "Auf der Platte sind noch %FC: MB frei.\n\n"
       "Gruß, %SYSOP\n"},
      {"update.msg",
       "Hallo %NAME,\n\n"
       "Du hast jetzt %CALLS Anrufe, %MSGS Nachrichten und %UPK KB Uploads auf dem Konto, "
       "hochgeladene Dateien: %UP. Dafür gibt es ab sofort Level %LEVEL. Vielen Dank für Deine Mitarbeit!\n\n\n"
       "Your security level has been raised to %LEVEL. Thank you!\n\n"
       "%SYSOP\n"},
      {"d_update.msg",
       "Hallo %NAME,\n\n"
       "in den letzten %DAYS Tagen hast Du %D_CALLS mal angerufen, %D_MSGS Nachrichten "
       "geschrieben und %D_UP Dateien mit %D_UPK KB hochgeladen. Das belohnen wir mit Level %LEVEL.\n\n\n"
       "For your activity during the last %DAYS days you now have level %LEVEL.\n\n\n"
       "%SYSOP\n"},
      {"downgra.msg",
       "Hallo %NAME,\n\n"
       "leider warst Du in den letzten %DAYS Tagen kaum aktiv: nur %D_CALLS Anrufe und %D_MSGS "
       "Nachrichten. Deshalb wurde Dein Level auf %LEVEL gesenkt. Ruf einfach wieder öfter an!\n\n\n"
       "Your level was lowered to %LEVEL because of low activity.\n\n"
       "%SYSOP\n"},
  };
  for (const Template& t : templates) WriteHostFile(bbs.msgTextDir + "/" + t.name, DosText(t.text));
}

// Paragraphs are long source lines: their line end joins the next line, so a
// blank line between paragraphs takes two empty lines in the template.

// A one-file archive, stored without compression.
std::string StoredZip(const std::string& name, const std::string& data) {
  uint32_t crc = Crc32Block(data.data(), data.size()) ^ 0xFFFFFFFFu;
  auto u16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  auto u32 = [&](uint32_t v) { return u16(static_cast<uint16_t>(v)) + u16(static_cast<uint16_t>(v >> 16)); };
  const uint32_t size = static_cast<uint32_t>(data.size());
  const uint16_t dosTime = 0x6000, dosDate = 0x5A21;
  std::string local = u32(0x04034b50) + u16(10) + u16(0) + u16(0) + u16(dosTime) + u16(dosDate) + u32(crc) +
                      u32(size) + u32(size) + u16(static_cast<uint16_t>(name.size())) + u16(0) + name + data;
  std::string central = u32(0x02014b50) + u16(10) + u16(10) + u16(0) + u16(0) + u16(dosTime) + u16(dosDate) +
                        u32(crc) + u32(size) + u32(size) + u16(static_cast<uint16_t>(name.size())) + u16(0) +
                        u16(0) + u16(0) + u16(0) + u32(0) + u32(0) + name;
  std::string end = u32(0x06054b50) + u16(0) + u16(0) + u16(1) + u16(1) +
                    u32(static_cast<uint32_t>(central.size())) + u32(static_cast<uint32_t>(local.size())) + u16(0);
  return local + central + end;
}

void WriteAttachment(SampleBbs& bbs) {
  std::string text = DosText(
      "Willkommen in der Nordlicht BBS!\n\n"
      "In diesem Archiv findest Du die Regeln der Box, die Liste der Message-Areas\n"
      "und die Telefonnummern der Nodes.\n\n"
      "1. Ein Anruf pro Tag und Node ist genug.\n"
      "2. Uploads werden vom Sysop geprüft und dann gutgeschrieben.\n"
      "3. Bitte benutze Deinen echten Namen.\n");
  WriteHostFile(bbs.tavikDir + "/WELCOME.ZIP", StoredZip("LIESMICH.TXT", text));
}

LevelRule NewRule(uint16_t level) {
  LevelRule r;
  std::memset(&r, 0, sizeof r);
  r.level = level;
  return r;
}

void WriteLevelRules(SampleBbs& bbs) {
  // New users (10) who called a few times become regulars (20).
  LevelRule regular = NewRule(20);
  regular.oldLevel = 10;
  regular.absCalls = 15;
  regular.absMsgs = 10;
  regular.downLevel = 20;  // never lowered by this rule
  // New users who never come back are deleted after half a year.
  LevelRule newcomers = NewRule(10);
  newcomers.deleteDays = 180;
  // Active regulars become members (50) for their calls and uploads of the
  // last month; members who keep less than a tenth of it drop back.
  LevelRule active = NewRule(50);
  active.oldLevel = 20;
  active.cost = 50;
  active.windowDays = 30;
  active.windowCalls = 20;
  active.windowFiles = 5;
  active.windowKilobytes = 2000;
  active.downLevel = 20;
  active.hysteresis = 10;
  // Regulars who have not called for a year are deleted.
  LevelRule away = NewRule(20);
  away.deleteDays = 365;
  std::string rules = BytesOf(regular) + BytesOf(newcomers) + BytesOf(active) + BytesOf(away);
  WriteHostFile(bbs.tavikDir + "/tavik!ra.lvl", rules);
}

void WriteAddresses(SampleBbs& bbs) {
  const NetAddress addresses[10] = {{2, 2454, 130, 0}, {2, 2454, 130, 1}, {21, 100, 7, 0}};
  std::memcpy(bbs.configRa.data() + 1178, addresses, sizeof addresses);
}

void ConfigureMessages(SampleBbs& bbs) {
  SetupConfig& c = bbs.config;
  const char* subjects[] = {"Neuer Level", "Level gesenkt", "Alles Gute zum Geburtstag!",
                            "Willkommen in der Box", "Neue User von gestern"};
  for (int i = 0; i < 5; ++i) c.MessageSubjects[i].assign(cp437::FromUtf8(subjects[i]));
  const uint16_t areas[] = {12, 0, 2, 3, 4, 0};
  for (int i = 0; i < 6; ++i) c.MessageAreas[i] = areas[i];
  c.MessageAddressing = 1;
  c.SystemPaths[4].assign("C:\\TAVIK\\WELCOME.ZIP");
  for (int bit : {22, 23, 25, 26}) SetBit(c.OptionBits, bit, 1);
}

void Messaging(SampleBbs& bbs) {
  WriteAreas(bbs);
  WriteEmptyHudsonBase(bbs);
  WriteTemplates(bbs);
  WriteAttachment(bbs);
  WriteLevelRules(bbs);
  WriteAddresses(bbs);
  ConfigureMessages(bbs);
}

static RegisterGenerator reg(30, "messaging", Messaging);

}  // namespace
