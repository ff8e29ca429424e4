// The encoded texts of the screens: box contents (box text encoding),
// pictures and help lines (picture encoding), each ending in byte 28.
//
// A box is written here as what it shows: its title and its labels at the
// screen row and column where they stand when the box is drawn at the
// position given with it. Labels in [brackets] are drawn in the "Topic"
// colour pattern, the rest in "Text". U+00A0 is the blank that keeps a word
// together (byte 255): the gradient runs on across it.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "ui/screen.h"

namespace {

constexpr char kPatternTitle = 12, kPatternTopic = 13, kPatternText = 14;
constexpr char kLineEnd = 24, kBlankRun = 25, kCharRun = 26, kEnd = 28, kMarker = 29, kHardBlank = 30;

struct Label {
  // Copies: the literals the screens are written with are temporaries.
  Label(int r, int c, std::string_view t) : row(r), column(c), text(t) {}
  int row, column;   // 0-based screen position with the box at its place
  std::string text;  // code page 437
};

// How the words of a title are joined on the box's top edge.
enum class TitleBlanks { kHard, kEdge };

struct BoxContent {
  int x, y;  // the box's 1-based position the labels are placed for
  std::string_view title;
  TitleBlanks blanks;
  std::vector<Label> labels;
};

void AppendBlanks(std::string& out, int n) {
  if (n == 1) out += ' ';
  while (n >= 2) {
    int run = std::min(n, 256);
    out += kBlankRun;
    out += static_cast<char>(run - 1);
    n -= run;
    if (n == 1) {
      out += ' ';
      n = 0;
    }
  }
}

// One label's characters from the current pattern on; returns the cells it takes.
int AppendLabel(std::string& out, std::string_view text, char& pattern) {
  int cells = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == '[' || c == ']') {
      char wanted = c == '[' ? kPatternTopic : kPatternText;
      if (pattern != wanted) out += wanted;
      pattern = wanted;
      continue;
    }
    ++cells;
    if (c == ' ') {
      size_t n = 1;
      while (i + n < text.size() && text[i + n] == ' ') ++n;
      AppendBlanks(out, static_cast<int>(n));
      cells += static_cast<int>(n) - 1;
      i += n - 1;
    } else if (c < 32) {
      // Glyph bytes below blank would be read as codes: drawn as a run of one.
      out += kCharRun;
      out += '\0';
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return cells;
}

std::string EncodeBox(const BoxContent& box) {
  std::string out;
  out += kPatternTitle;
  if (!box.title.empty()) {
    out += kMarker;
    out += kMarker;
    for (char c : box.title) out += c == ' ' ? (box.blanks == TitleBlanks::kHard ? kHardBlank : ' ') : c;
    out += kMarker;
    out += kMarker;
  }
  std::vector<Label> labels = box.labels;
  std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  const int topRow = box.y - 1;
  const int textColumn = box.x == 0 ? 0 : box.x - 1 + 3;
  int row = topRow;
  int column = 0;
  char pattern = kPatternTitle;
  for (const Label& label : labels) {
    while (row < label.row) {
      out += kLineEnd;
      ++row;
      column = textColumn;
    }
    if (pattern != kPatternText && label.text.substr(0, 1) != "[") {
      out += kPatternText;
      pattern = kPatternText;
    }
    AppendBlanks(out, label.column - column);
    column = label.column + AppendLabel(out, label.text, pattern);
  }
  out += kEnd;
  return out;
}

// A help line: bright white on the black bottom row.
std::string Help(std::string_view text) {
  std::string out(1, '\x0f');
  out += text;
  out += kEnd;
  return out;
}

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
    int wanted = colourAt(row, static_cast<int>(i));
    if (wanted != colour) {
      out += static_cast<char>(wanted);
      colour = wanted;
    }
    // A run stops where the colour changes.
    size_t same = 1;
    while (same < run && colourAt(row, static_cast<int>(i + same)) == wanted) ++same;
    if (same >= 3) {
      out += kCharRun;
      out += static_cast<char>(same - 1);
      out += c;
    } else {
      out.append(same, c);
    }
    i += same;
  }
}

int LogoColour(int row, int column) {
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
  int colour = -1;
  for (int row = 0; row < 7; ++row) {
    if (row > 0) out += kLineEnd;
    EncodePictureRow(out, kArt[row], LogoColour, row, colour);
  }
  out += kEnd;
  return out;
}

// ---------------------------------------------------------------- the boxes

BoxContent MainMenu() {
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
  return {10, 4, "Event [Parameter: -E]", TitleBlanks::kHard, {
      {5, 14, "Statistiken"_cp}, {6, 14, "Auslastungsgraph"_cp},
      {8, 14, "Automatischer Levelupdater"_cp}, {9, 14, "Nachricht bei neuem Level"_cp},
      {11, 14, "Userbase Sortieren"_cp},
      {13, 14, "Geburtstagsgruß"_cp}, {14, 14, "Neuuserbegrüßung"_cp},
  }};
}

BoxContent Directories() {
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

// One dark-grey dot: the exit flow's mark on the screen.
std::string Dot() { return "\x08\xfa\x1c"; }

std::string Empty() { return std::string(1, kEnd); }

struct TextTable {
  std::array<std::string, kScreenTextCount> texts;

  TextTable() {
    for (std::string& t : texts) t = Empty();
    texts[1] = BuildLogo();
    texts[2] = EncodeBox(MainMenu());
    texts[3] = Dot();
    texts[8] = EncodeBox(Lastcallers());
    texts[14] = EncodeBox(Messages());
    texts[15] = EncodeBox(Event());
    texts[16] = EncodeBox(Directories());
    texts[28] = EncodeBox(DiskAccess());
    texts[29] = EncodeBox(SaveChanges());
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
  }

  void SetHelp(int base, std::initializer_list<std::string_view> lines) {
    int i = base;
    for (std::string_view line : lines) texts[static_cast<size_t>(i++)] = Help(line);
  }
};

const TextTable& Texts() {
  static const TextTable table;
  return table;
}

}  // namespace

std::string_view ScreenText(int index) {
  if (index < 0 || index >= kScreenTextCount) return "\x1c";
  return Texts().texts[static_cast<size_t>(index)];
}

bool ScreenTextIsEmpty(int index) { return ScreenText(index).size() <= 1; }
