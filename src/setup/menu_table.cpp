// The setup program's screens. Each block is one menu: its drawing steps (the
// first is the menu's anchor), its header, its entries in the order the bar
// walks them, and the steps that run when it is left. Positions are 0-based
// screen columns and rows (boxes: 1-based), as on a 25-row screen; the tall
// shift of a box moves its menu down on a 50-row screen.
//
// A screen written as rows brings its texts along: each entry its label,
// drawn where its bar is, and its help line; the box its title and headings.
// The other screens' texts are in ui/screen_texts*.cpp, their help lines
// counted from the header's help base.
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "setup/field_bindings.h"
#include "setup/menu_items.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;
using screen_texts::TitleBlanks;

// Menus 0 to 2 make up the opening screen, menu 3 is the user editor. The order of calls matters
// in all these functions: OpenAtStart, Mark, Name and JumpTo work on the item added last, so they
// must come before the next item is added.
void AddBaseMenus(MenuBuilder& t) {
  // Menus 0 to 2: the screen, the logo, the main menu.
  t.push_back(Picture(0, 0, 0, 0, 0, ClearTo(0)));
  t.OpenAtStart();
  t.push_back(Picture(1, 1, 6, 14, 16));
  t.OpenAtStart();
  t.push_back(Box(2, 0, 3, 3, 72, 10, 7));
  t.OpenAtStart();
  t.BoxText("Main Menu", TitleBlanks::kHard);
  t.Label(5, 4, "[Userbase]"_cp);
  t.Label(20, 4, "[Statistics]"_cp);
  t.Label(41, 4, "[Maintenance]"_cp);
  t.Label(61, 4, "[Tavik!RA]"_cp);
  t.push_back(Header(kOpenMenu, 28));  // Esc opens the exit flow
  t.OpenAtStart();
  // The braces hold the bar's column, row and width: here column 5, row 6, as wide as the 11
  // characters of "User Editor".
  t.Row(OpenMenuEntry(3, {5, 6, 11}), "User Editor"_cp, "User editor with online sorting and searching functions"_cp);
  // Belongs to the row just above; a row put in between would take the landmark.
  t.Mark(Landmark::kUserEditorEntry);
  t.Row(OpenMenuEntry(4, {5, 7, 11}), "User Global"_cp, "Change settings of a group of users"_cp);
  t.Row(OpenMenuEntry(5, {5, 8, 11}), "User Sorter"_cp, "Sort and pack the userbase"_cp);
  t.Row(OpenMenuEntry(6, {5, 10, 11}, 0, ClearTo(0)), "Setup"_cp, "Change layout of the User Editor"_cp);
  // The no-break spaces are part of the text and not the same character as a blank, so an editor
  // that evens out white space would change the stored text.
  t.Row(OpenMenuEntry(8, {20, 6, 15}), "Lastcallers"_cp, "Define the\u00a0layout\u00a0of\u00a0your lastcallers"_cp);
  t.Row(OpenMenuEntry(9, {20, 7, 15}), "User Statistics"_cp,
        "Define the\u00a0layout\u00a0of\u00a0your User Statistics"_cp);
  t.Row(OpenMenuEntry(10, {20, 8, 15}), "File\u00a0Statistics"_cp, "Define the layout of your File Statistics"_cp);
  t.Row(OpenMenuEntry(11, {20, 10, 15}, 0, ClearTo(0)), "Setup"_cp, "Set up the Statistics"_cp);
  t.Row(OpenMenuEntry(13, {41, 6, 13}), "Level Manager"_cp,
        "Reward a user for his upload activities with a better security level"_cp);
  t.Row(OpenMenuEntry(14, {41, 7, 13}), "Messages"_cp, "Send messages to users on certain events"_cp);
  t.Row(OpenMenuEntry(15, {41, 8, 13}), "Event"_cp, "What to do on the daily event"_cp);
  t.Row(OpenMenuEntry(16, {61, 6, 11}), "Directories"_cp, "Directories of all files needed"_cp);
  t.Row(Entry(kAutoConfig, {61, 7, 11}, 0), "Auto\u00a0Config"_cp,
        "Read the config.ra file (needs RA environment variable)"_cp);
  t.Row(OpenMenuEntry(17, {61, 8, 11}), "Web"_cp, "Die Listen als Webseiten und JSON-Dateien"_cp);
  t.Row(OpenMenuEntry(18, {61, 10, 11}), "Setup"_cp, "Set\u00a0up\u00a0the\u00a0Menu style"_cp);

  // Menu 3: the user editor's list.
  t.push_back(Picture(3, 3, 0, 1));
  t.push_back(Step(kBuildUserIndex));
  t.push_back(Header(kSkip, 0));
  // The target is added further down; the name is resolved when the table is finished.
  t.JumpTo("leave the user list");
  t.push_back(Entry(kUserList, {0, 0, 0}, 0, 20, 1));  // edits in menu 20, its redraw base
  // Then ends the header's entries, so these steps do not count among them. Esc lands here, by the
  // name given on the next line, and only afterwards on the step back; with the name one item
  // later, the quit in user mode would be skipped.
  t.Then(Step(kQuitIfUserMode));
  t.Name("leave the user list");
  t.Then(BackStep(1));
}

constexpr int kLastcallersSlot = 42;

void AddLastcallers(MenuBuilder& t) {
  // One binding serves all check boxes of this screen, and each picks its bit by number: bits 4 to
  // 7 for the rows on the left, 32 to 40 for the flags on the right.
  const Binding options = Bind(&SetupConfig::OptionBits);
  t.push_back(Box(8, 0, 6, 4, 65, 18));
  t.BoxText("Lastcallers", TitleBlanks::kHard);
  t.Label(32, 6, "[Flags:]"_cp);
  t.push_back(Header(kBack, 1));
  t.Row(CheckBox({8, 8, 12}, options, 4), "Locale"_cp, "Locale Calls in die Liste"_cp);
  t.Row(CheckBox({8, 9, 12}, options, 5), "Sysop"_cp, "Sysop in die Liste"_cp);
  t.Row(CheckBox({8, 10, 12}, options, 6), "Versteckte"_cp, "Versteckte User in die Liste"_cp);
  t.Row(CheckBox({8, 11, 12}, options, 7), "Log"_cp,
        "Lastcaller aus dem Log-File ermitteln [nur dann %F möglich]"_cp);
  t.Row(Entry(kEditLayout, {8, 13, 12}, 0, 30, kLastcallersSlot, ClearTo(0x0F)), "Layout"_cp,
        "Layout der Liste selber malen"_cp);
  t.Row(TextLike(kTextField, {8, 15, 7}, Bind(&SetupConfig::LocalConnectText), 0, 8), "Local :"_cp,
        "Für Locale Connects statt der BPS-Rate"_cp);
  const char* const groups[] = {"2.Gruppe :", "3.Gruppe :", "4.Gruppe :"};
  // The count starts at the second group: element 0 is labelled "2.Gruppe" and stands at row 17,
  // element 2 is "4.Gruppe" at row 19.
  for (int group = 0; group < 3; ++group)
    t.Row(NumberField(kWordField, {8, 17 + group, 10}, Bind(&SetupConfig::GroupLevels), group,
                      {.digits = 5, .editColour = 0x0F}),
          cp437::FromUtf8(groups[group]), "User-Level, ab der man zu dieser Gruppe gehört"_cp);
  const char* const flags[] = {"New User", "Upload", "Download", "Sent Mail", "Read Mail",
                               "Paged", "Chatted", "Online-Games", "Lost Carrier"};
  // Name, row and bit go by the same index: flag 2, "Download", is at row 10 and toggles bit 34.
  // Reordering the names alone would tie them to other bits of the configuration.
  for (int flag = 0; flag < 9; ++flag)
    t.Row(CheckBox({32, 8 + flag, 14}, options, 32 + flag), cp437::FromUtf8(flags[flag]), "Zeige Flag"_cp);
  for (int text = 0; text < 3; ++text)
    t.Row(TextLike(kPathField, {48, 13 + text, 4}, Bind(&SetupConfig::LogEventTexts), text, 12), "Log:"_cp,
          "Log-Eintrag"_cp);
}

void AddMessages(MenuBuilder& t) {
  const Binding subjects = Bind(&SetupConfig::MessageSubjects), areas = Bind(&SetupConfig::MessageAreas);
  // Takes a screen row and an index into MessageSubjects; the area helper does the same for
  // MessageAreas, so passing both the same element pairs a message's two fields.
  auto subject = [&](int row, int element) {
    t.Row(TextLike(kTextField, {3, row, 9}, subjects, element, 50), "Subject :"_cp, "Grund der Nachricht"_cp);
  };
  auto area = [&](int row, int element) {
    t.Row(NumberField(kWordField, {3, row, 14}, areas, element, {.digits = 4, .range = 1}), "Message-Area :"_cp,
          "Area, in der die Messi landet"_cp);
  };
  t.push_back(Box(14, 0, 1, 2, 78, 22, 16));
  t.BoxText("Messages", TitleBlanks::kHard);
  t.Label(3, 6, "[Level Upgrade/Downgrade Message]"_cp);
  t.Label(3, 11, "[Birthday Message]"_cp);
  t.Label(3, 15, "[New User Message]"_cp);
  t.Label(3, 20, "[Message to Sysop]"_cp);
  t.push_back(Header(kBack, 1));
  // Both buttons write choice 3 and differ only in the value, 1 or 2, so picking one replaces the
  // other.
  t.Row(ChoiceButton({3, 3, 12}, kBindChoices, 3, 1), "Name"_cp, "Nachricht an User unter seinem Namen"_cp);
  t.Row(ChoiceButton({3, 4, 12}, kBindChoices, 3, 2), "Handle"_cp, "Nachricht an User unter seinem Handle"_cp);
  // Level up and level down share the level change's area.
  subject(7, 0);
  // Element 1 of MessageAreas therefore has no field on this screen.
  subject(8, 1);
  area(9, 0);
  subject(12, 2);
  area(13, 2);
  subject(16, 3);
  area(17, 3);
  t.Row(TextLike(kPathField, {3, 18, 8}, Bind(&SetupConfig::SystemPaths), 4, 66), "Attach :"_cp,
        "Datei (mit Pfad), die als File-Attach an Neu-User verschickt wird"_cp);
  subject(21, 4);
  area(22, 4);
}

void AddEvent(MenuBuilder& t) {
  const Binding options = Bind(&SetupConfig::OptionBits);
  // Box rows count from 1 and bar rows from 0: the top edge given as 4 is screen row 3, so the
  // first entry at row 5 has one free row above it.
  t.push_back(Box(15, 0, 10, 4, 50, 13, 10));
  t.BoxText("Event [Parameter: -E]", TitleBlanks::kHard);
  t.push_back(Header(kBack, 1));
  t.Row(CheckBox({12, 5, 26}, options, 20), "Statistiken"_cp, "Beim Event Statistiken erstellen"_cp);
  t.Row(CheckBox({12, 6, 26}, options, 21), "Auslastungsgraph"_cp, "Auslastungsgraph erstellen"_cp);
  t.Row(CheckBox({12, 8, 26}, options, 22), "Automatischer Levelupdater"_cp,
        "Userlevel beim Event automatisch Updaten"_cp);
  t.Row(CheckBox({12, 9, 26}, options, 23), "Nachricht bei neuem Level"_cp,
        "Nachricht an User, die einen besseren oder schlechteren Level bekommen haben"_cp);
  t.Row(CheckBox({12, 11, 26}, options, 24), "Userbase Sortieren"_cp,
        "Userbase Sortieren [Für Stats der letzten x Tage: Statt RAUSER benutzen !]"_cp);
  t.Row(CheckBox({12, 13, 26}, options, 25), "Geburtstagsgruß"_cp, "Geburtstagsgrüße verschicken"_cp);
  t.Row(CheckBox({12, 14, 26}, options, 26), "Neuuserbegrüßung"_cp, "Neuuser mit Nachricht begrüßen"_cp);
}

void AddDirectories(MenuBuilder& t) {
  const Binding paths = Bind(&SetupConfig::SystemPaths);
  t.push_back(Box(16, 0, 1, 5, 79, 9, 10));
  t.BoxText("Directories", TitleBlanks::kHard);
  // The index is dropped before the paths can be edited; the user editor's menu has its own step
  // that builds it again.
  t.push_back(Step(kDropUserIndex));
  // Esc: read the system files again, then back.
  t.push_back(Header(kSkip, 0));
  t.JumpTo("re-read the system files");
  t.Row(TextLike(kPathField, {3, 6, 8}, paths, 0, 66), "System :"_cp, "Systempfad mit config.ra und files.ra"_cp);
  t.Row(TextLike(kPathField, {3, 7, 8}, paths, 1, 66), "Ansi   :"_cp, "Pfad für Ansis und Asciis"_cp);
  t.Row(TextLike(kPathField, {3, 8, 8}, paths, 2, 66), "Avatar :"_cp, "Pfad für Avatar"_cp);
  t.Row(TextLike(kPathField, {3, 9, 8}, paths, 3, 66), "Rip    :"_cp, "Pfad für Rip"_cp);
  // Element 5 and not 4: path 4 is the "Attach :" field of the Messages screen.
  t.Row(TextLike(kPathField, {3, 11, 8}, paths, 5, 66), "MsgText:"_cp, "Pfad für vorgefertigte Nachrichten"_cp);
  // Esc jumps to this step, so the files are read from the edited paths before the step back runs.
  t.Then(Step(kReadSystem));
  t.Name("re-read the system files");
  t.Then(BackStep(1));
}

// The settings of tavik!ra.ini; host paths and a URL, kept as typed.
void AddWeb(MenuBuilder& t) {
  t.push_back(Box(17, 0, 1, 5, 79, 9, 10));
  t.BoxText("Web", TitleBlanks::kHard);
  t.Label(3, 10, "[Blinkende Zeichen]"_cp);
  t.push_back(Header(kBack, 1));
  t.Row(TextLike(kTextField, {3, 6, 8}, Bind(&WebSettingsEdit::htmlDirectory), 0, 66), "HTML   :"_cp,
        "Verzeichnis für die Listen als Webseiten [leer: keine Webseiten]"_cp);
  t.Row(TextLike(kTextField, {3, 7, 8}, Bind(&WebSettingsEdit::jsonDirectory), 0, 66), "JSON   :"_cp,
        "Verzeichnis für die Listen als JSON-Dateien [leer: keine JSON-Dateien]"_cp);
  t.Row(TextLike(kTextField, {3, 8, 8}, Bind(&WebSettingsEdit::fontUrl), 0, 66), "Font   :"_cp,
        "URL der PC-Schrift für die Webseiten [leer: Monospace-Schrift des Browsers]"_cp);
  const Binding bright = Bind(&WebSettingsEdit::bright);
  // The two buttons share the member bright and store kWebBlink or kWebIce in it, so choosing one
  // undoes the other.
  t.Row(ChoiceButton({3, 11, 12}, bright, 0, kWebBlink), "Blinken"_cp, "Blinkende Zeichen blinken auch im Browser"_cp);
  t.Row(ChoiceButton({20, 11, 15}, bright, 0, kWebIce), "iCE-Farben"_cp,
        "Helle Hintergrundfarben statt Blinken [iCE]"_cp);
}

void AddExitFlow(MenuBuilder& t) {
  // Menu 28.
  t.push_back(Picture(28, 3, 20, 7));
  t.Mark(Landmark::kExitDialog);
  // Must stand before the quit: with a changed configuration the flow goes to menu 29 and its
  // question, otherwise it falls through to the next step.
  t.push_back(IfChangedStep(kConfigRecord, 29));
  t.push_back(Step(kQuit));
  // Menu 29.
  t.push_back(Box(29, 29, 20, 7, 24, 4));
  t.push_back(Header(kBack, 1, true));
  // The label is empty because this box is given no BoxText; a label here would be recorded as a
  // fault.
  t.Row(Entry(kSaveAndQuit, {22, 8, 3}, 0), "", kSaveHelp);
  t.Row(Entry(kQuit, {36, 8, 2}, 0), "", kLeaveHelp);
}

// The call order sets the item numbers, but jumps survive a reordering, as their names are
// resolved only in Finish. A single builder goes through all the calls, so a menu still open at
// the end of one function is closed by the next menu or by Finish.
BuiltTable BuildTable() {
  MenuBuilder t;
  AddBaseMenus(t);
  AddGlobalChangeMenus(t);
  AddUserEditorLayoutMenu(t);
  AddLastcallers(t);
  AddStatisticsMenus(t);
  AddLevelManagerMenu(t);
  AddMessages(t);
  AddEvent(t);
  AddDirectories(t);
  AddWeb(t);
  AddMenuStyleMenu(t);
  AddUserEditorMenus(t);
  AddLevelRuleMenu(t);
  AddStatisticsLayoutEditor(t);
  AddLayoutSaveQuestion(t);
  AddExitFlow(t);
  AddLastcallersLayoutEditor(t);
  AddBinDialog(t);
  AddLayoutLegends(t);
  return t.Finish();
}

const BuiltTable& Built() {
  // Built on the first call and kept unchanged until the program ends, which is why the functions
  // below can hand out spans and views into it.
  static const BuiltTable table = BuildTable();
  return table;
}

}  // namespace

// Item 0 is an empty placeholder, so an index into the span is the same item number that jumps and
// landmarks use.
std::span<const MenuItem> MenuTable() { return Built().items; }

int LandmarkItem(Landmark landmark) { return Built().landmarks[static_cast<int>(landmark)]; }

// Kept in the order of the OpenAtStart calls, beginning with the cleared screen, the logo, the
// main menu's box and its header.
std::span<const int> StartItems() { return Built().startItems; }

std::string_view EntryLabel(int n) {
  const std::vector<std::string>& labels = Built().labels;
  // An empty view stands for a number out of range as well as for an item without a label, so a
  // caller cannot tell the two apart.
  if (n < 0 || static_cast<size_t>(n) >= labels.size()) return {};
  return labels[static_cast<size_t>(n)];
}

// Building goes on after a fault, so the table exists even when this list is not empty; a caller
// has to look here to learn of it.
std::span<const std::string> MenuTableFaults() { return Built().faults; }
