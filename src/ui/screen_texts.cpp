// The encoded texts of the screens: box contents (box text encoding),
// pictures and help lines (picture encoding), each ending in byte 28.
// The boxes are written with ui/screen_text_builder.h; the screens that have
// files of their own add theirs at the end.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "ui/screen.h"
#include "ui/screen_text_builder.h"

namespace {

using namespace screen_texts;

constexpr char kLineEnd = 24, kBlankRun = 25, kCharRun = 26, kEnd = 28;

// Picture bytes of one row of art: a foreground byte where the colour
// changes, runs of blanks and of repeated characters packed.
void EncodePictureRow(std::string& out, std::string_view art, int (*colourAt)(int row, int column),
                      int row, int& colour) {
  for (size_t i = 0; i < art.size();) {
    char c = art[i];
    size_t run = 1;
    while (i + run < art.size() && art[i + run] == c && run < 256) ++run;
    if (c == ' ') {
      // On the black background the foreground of a blank does not matter.
      if (run >= 2) {
        out += kBlankRun;
        out += static_cast<char>(run - 1);
      } else {
        out += ' ';
      }
      i += run;
      continue;
    }
    // The colour lives in the caller and carries over from row to row, so a foreground byte is
    // written just where a visible glyph differs in colour from the one before it.
    int wanted = colourAt(row, static_cast<int>(i));
    if (wanted != colour) {
      out += static_cast<char>(wanted);
      colour = wanted;
    }
    // A run stops where the colour changes.
    size_t same = 1;
    while (same < run && colourAt(row, static_cast<int>(i + same)) == wanted) ++same;
    // A packed run costs three bytes, so one or two equal glyphs are shorter written out. The five
    // blocks that open the logo become 26, 4 and the block.
    if (same >= 3) {
      out += kCharRun;
      out += static_cast<char>(same - 1);
      out += c;
    } else {
      out.append(same, c);
    }
    // Advances by the part written; the rest of a run in another colour is taken up by the next
    // pass.
    i += same;
  }
}

int LogoColour(int row, int column) {
  // Tested before the column, so that the rule crosses column 28 without turning to colour 14.
  if (row >= 5) return row == 5 ? 1 : 7;  // the rule and the line below it
  if (column == 28) return 14;             // the "!"
  return row < 2 ? 15 : row == 2 ? 11 : 3;
}

std::string BuildLogo() {
  const std::string kArt[] = {
      "█████  ███  █   █ ███ █   █ █ ████   ███ "_cp.str(),
      "  █   █   █ █   █  █  █  █  █ █   █ █   █"_cp.str(),
      "  █   █████ █   █  █  ███   █ ████  █████"_cp.str(),
      "  █   █   █  █ █   █  █  █    █  █  █   █"_cp.str(),
      "  █   █   █   █   ███ █   █ █ █   █ █   █"_cp.str(),
      "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp.str(),
      "      Statistik · Userbase · Setup"_cp.str(),
  };
  std::string out;
  out += '\x10';  // black background
  // Matches no colour, so the first glyph writes its foreground byte.
  int colour = -1;
  // The bound must match the number of rows in kArt. Line ends go between rows, so none follows
  // the last.
  for (int row = 0; row < 7; ++row) {
    if (row > 0) out += kLineEnd;
    EncodePictureRow(out, kArt[row], LogoColour, row, colour);
  }
  out += kEnd;
  return out;
}

// ---------------------------------------------------------------- the boxes

BoxContent MainMenu() {
  // Position 3, 3 puts EncodeBox's text column at 5 and its start row at 2: the labels of the
  // first column need no leading blanks, and two line ends lead to row 4. The title is a view that
  // outlives this function, so it has to stay a plain literal and not a _cp temporary.
  return {3, 3, "Main Menu", TitleBlanks::kHard, {
      {4, 5, "[Userbase]"_cp}, {4, 20, "[Statistics]"_cp}, {4, 41, "[Maintenance]"_cp}, {4, 61, "[Tavik!RA]"_cp},
      {6, 5, "User Editor"_cp}, {6, 20, "Lastcallers"_cp}, {6, 41, "Level Manager"_cp}, {6, 61, "Directories"_cp},
      {7, 5, "User Global"_cp}, {7, 20, "User Statistics"_cp}, {7, 41, "Messages"_cp},
      {7, 61, "Auto\u00a0Config"_cp},
      {8, 5, "User Sorter"_cp}, {8, 20, "File\u00a0Statistics"_cp}, {8, 41, "Event"_cp},
      {10, 5, "Setup"_cp}, {10, 20, "Setup"_cp}, {10, 61, "Setup"_cp},
  }};
}

BoxContent Lastcallers() {
  // Listed by topic, not by row; EncodeBox sorts, so row 13 comes out as Layout at 8, Paged at 34
  // and Log: at 48.
  return {6, 4, "Lastcallers", TitleBlanks::kHard, {
      {6, 32, "[Flags:]"_cp},
      {8, 10, "Locale"_cp}, {9, 10, "Sysop"_cp}, {10, 10, "Versteckte"_cp}, {11, 10, "Log"_cp},
      {13, 8, "Layout"_cp},
      {15, 8, "Local :"_cp},
      {17, 8, "2.Gruppe :"_cp}, {18, 8, "3.Gruppe :"_cp}, {19, 8, "4.Gruppe :"_cp},
      {8, 34, "New User"_cp}, {9, 34, "Upload"_cp}, {10, 34, "Download"_cp}, {11, 34, "Sent Mail"_cp},
      {12, 34, "Read Mail"_cp}, {13, 34, "Paged"_cp}, {14, 34, "Chatted"_cp}, {15, 34, "Online-Games"_cp},
      {16, 34, "Lost Carrier"_cp},
      {13, 48, "Log:"_cp}, {14, 48, "Log:"_cp}, {15, 48, "Log:"_cp},
  }};
}

BoxContent Messages() {
  return {1, 2, "Messages", TitleBlanks::kHard, {
      {3, 5, "Name"_cp}, {4, 5, "Handle"_cp},
      {6, 3, "[Level Upgrade/Downgrade Message]"_cp},
      {7, 3, "Subject :"_cp}, {8, 3, "Subject :"_cp}, {9, 3, "Message-Area :"_cp},
      {11, 3, "[Birthday Message]"_cp},
      {12, 3, "Subject :"_cp}, {13, 3, "Message-Area :"_cp},
      {15, 3, "[New User Message]"_cp},
      {16, 3, "Subject :"_cp}, {17, 3, "Message-Area :"_cp}, {18, 3, "Attach :"_cp},
      {20, 3, "[Message to Sysop]"_cp},
      {21, 3, "Subject :"_cp}, {22, 3, "Message-Area :"_cp},
  }};
}

BoxContent Event() {
  // Titles are copied without bracket handling, so these brackets are shown, whereas in a label
  // they would switch the pattern.
  return {10, 4, "Event [Parameter: -E]", TitleBlanks::kHard, {
      {5, 14, "Statistiken"_cp}, {6, 14, "Auslastungsgraph"_cp},
      {8, 14, "Automatischer Levelupdater"_cp}, {9, 14, "Nachricht bei neuem Level"_cp},
      {11, 14, "Userbase Sortieren"_cp},
      {13, 14, "Geburtstagsgruß"_cp}, {14, 14, "Neuuserbegrüßung"_cp},
  }};
}

BoxContent Directories() {
  // Padding inside the literals brings the colons to column 10; AppendLabel packs the longer
  // stretches into blank runs.
  return {1, 5, "Directories", TitleBlanks::kHard, {
      {6, 3, "System :"_cp}, {7, 3, "Ansi   :"_cp}, {8, 3, "Avatar :"_cp}, {9, 3, "Rip    :"_cp},
      {11, 3, "MsgText:"_cp},
  }};
}

BoxContent SaveChanges() {
  return {20, 7, "Save changes ?", TitleBlanks::kHard, {{8, 22, "YES"_cp}, {8, 36, "NO"_cp}}};
}

// The error window: an empty box with its title on the top edge.
BoxContent DiskAccess() { return {1, 1, "Plattenzugriff", TitleBlanks::kHard, {}}; }

// The legend under the editors of coloured lines (rows 20 to 23): the keys
// of a character set's 11 characters, the palette, the keypad's keys.
std::string BuildColourLegend() {
  std::string out;
  auto text = [&](int colour, std::string_view t) {
    out += static_cast<char>(colour);
    out += t;
  };
  auto keys = [&](std::string_view labels) {
    for (size_t i = 0; i < labels.size(); ++i) {
      out += labels[i];
      if (i + 1 < labels.size()) out += ' ';
    }
  };
  out += '\x10';  // black background
  text(7, "F-K ");
  out += '\x0f';
  keys("12345678901");
  text(7, "   F:");
  out += kBlankRun;  // the rest of the row: whatever stood there goes
  // The 4 cells of F-K, 21 of keys and 5 of the F: label make 30, and this run of 50 fills the row
  // to 80.
  out += static_cast<char>(49);
  out += kLineEnd;
  out += kBlankRun;
  // This count byte has the same value as kEnd, so the end of a text can't be found by searching
  // for the first 28: a reader must take a run's count along with its code.
  out += static_cast<char>(28);  // 29 blanks
  text(7, "old");
  out += kBlankRun;
  out += static_cast<char>(2);
  // Each sample is three cells in its own foreground: 29 + 3 + 3 + 15 * 3 = 80 cells.
  for (int k = 1; k <= 15; ++k) {
    out += static_cast<char>(k);
    out += "▒█▒"_cp.str();
  }
  out += kLineEnd;
  text(7, "Num ");
  out += '\x0f';
  keys("79130+46285");
  text(7, "   B:");
  out += kBlankRun;
  out += static_cast<char>(49);
  out += kLineEnd;
  out += '\x08';
  out += kCharRun;
  out += static_cast<char>(79);
  out += static_cast<char>(0xC4);
  out += kEnd;
  return out;
}

// One dark-grey dot: the exit flow's mark on the screen.
std::string Dot() { return "\x08\xfa\x1c"; }

std::string Empty() { return std::string(1, kEnd); }

struct TextTable {
  TextArray texts;

  TextTable() {
    // Must run first: indexes that no later step sets then still hold a valid text, while the
    // steps below overwrite theirs.
    for (std::string& t : texts) t = Empty();
    texts[1] = BuildLogo();
    texts[2] = EncodeBox(MainMenu());
    texts[3] = Dot();
    texts[26] = BuildColourLegend();
    texts[8] = EncodeBox(Lastcallers());
    texts[14] = EncodeBox(Messages());
    texts[15] = EncodeBox(Event());
    texts[16] = EncodeBox(Directories());
    texts[28] = EncodeBox(DiskAccess());
    texts[29] = EncodeBox(SaveChanges());
    // Lines take consecutive indexes in list order, here 40 to 53, so a line inserted in the
    // middle moves the ones after it to other indexes.
    SetHelp(40, {
        "User editor with online sorting and searching functions"_cp,
        "Change settings of a group of users"_cp,
        "Sort and pack the userbase"_cp,
        "Change layout of the User Editor"_cp,
        "Define the\u00a0layout\u00a0of\u00a0your lastcallers"_cp,
        "Define the\u00a0layout\u00a0of\u00a0your User Statistics"_cp,
        "Define the layout of your File Statistics"_cp,
        "Set up the Statistics"_cp,
        "Reward a user for his upload activities with a better security level"_cp,
        "Send messages to users on certain events"_cp,
        "What to do on the daily event"_cp,
        "Directories of all files needed"_cp,
        "Read the config.ra file (needs RA environment variable)"_cp,
        "Set\u00a0up\u00a0the\u00a0Menu style"_cp,
    });
    SetHelp(78, {
        "Locale Calls in die Liste"_cp,
        "Sysop in die Liste"_cp,
        "Versteckte User in die Liste"_cp,
        "Lastcaller aus dem Log-File ermitteln [nur dann %F möglich]"_cp,
        "Layout der Liste selber malen"_cp,
        "Für Locale Connects statt der BPS-Rate"_cp,
        "User-Level, ab der man zu dieser Gruppe gehört"_cp,
        "Zeige Flag"_cp,
        "Log-Eintrag"_cp,
    });
    // These five end at 116, right before the next block: a sixth would be overwritten by the line
    // at 117.
    SetHelp(112, {
        "Nachricht an User unter seinem Namen"_cp,
        "Nachricht an User unter seinem Handle"_cp,
        "Grund der Nachricht"_cp,
        "Area, in der die Messi landet"_cp,
        "Datei (mit Pfad), die als File-Attach an Neu-User verschickt wird"_cp,
    });
    SetHelp(117, {
        "Beim Event Statistiken erstellen"_cp,
        "Auslastungsgraph erstellen"_cp,
        "Userlevel beim Event automatisch Updaten"_cp,
        "Nachricht an User, die einen besseren oder schlechteren Level bekommen haben"_cp,
        "Userbase Sortieren [Für Stats der letzten x Tage: Statt RAUSER benutzen !]"_cp,
        "Geburtstagsgrüße verschicken"_cp,
        "Neuuser mit Nachricht begrüßen"_cp,
    });
    SetHelp(127, {
        "Systempfad mit config.ra und files.ra"_cp,
        "Pfad für Ansis und Asciis"_cp,
        "Pfad für Avatar"_cp,
        "Pfad für Rip"_cp,
        "Pfad für vorgefertigte Nachrichten"_cp,
    });
    SetHelp(197, {"Save and exit"_cp, "Exit without saving"_cp});
    // Where one of these functions sets an index already used above, the later text wins.
    AddUserEditorTexts(texts);
    AddGlobalChangeTexts(texts);
    AddStatisticsTexts(texts);
    AddMenuStyleTexts(texts);
    AddLevelTexts(texts);
    AddLayoutTexts(texts);
  }

  // The member hides the function of the same name in screen_texts, so the call has to be
  // qualified.
  void SetHelp(int base, std::initializer_list<std::string_view> lines) { screen_texts::SetHelp(texts, base, lines); }
};

const TextTable& Texts() {
  // Built by the first call and const from then on, so views handed out by ScreenText stay valid
  // until static destruction. That first call must not come from another static initialiser: the
  // layout texts read kPositionMeaning, a string that may not be constructed yet.
  static const TextTable table;
  return table;
}

}  // namespace

std::string_view ScreenText(int index) {
  // A negative or too large index gives a lone end byte, like an entry left empty, so
  // ScreenTextIsEmpty reports it as empty too.
  if (index < 0 || index >= kScreenTextCount) return "\x1c";
  return Texts().texts[static_cast<size_t>(index)];
}

bool ScreenTextIsEmpty(int index) { return ScreenText(index).size() <= 1; }
