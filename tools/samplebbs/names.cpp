// Pools of names and places for the sample installation (UTF-8; the
// generators store them as code page 437).
#include <string>
#include <vector>

#include "samplebbs/samplebbs.h"

namespace {

// Supplies the name and place pools that other generators draw from at random, through four
// accessors returning references to vectors that live as long as the program. The male and female
// first names are kept apart and joined on first use, so a caller can draw from the joint pool and
// still look a name up in the female part. A draw picks by index, so adding, removing or moving an
// entry changes the sample that a given seed produces. No pool may become empty, because a pick
// from zero entries has no valid index.
const std::vector<std::string> kMaleFirstNames = {
    "Andreas", "Bernd",   "Christian", "Dieter",  "Frank",   "Jürgen",  "Klaus",   "Michael", "Norbert",
    "Ralf",    "Stefan",  "Thomas",    "Uwe",     "Wolfgang", "Jörg",   "Matthias", "Markus", "Holger",
    "Sven",    "Torsten", "Oliver",    "Dirk",    "Heiko",   "Björn",   "Günther", "Lars",    "Kai",
    "Jens",    "Rüdiger", "Hans-Peter", "Karl-Heinz", "Detlef", "Volker", "Achim",  "Carsten", "Tobias",
    "John",    "David",   "Paul",      "Mark",    "Steven",  "Richard", "Gary",    "Kevin",   "Brian",
    "Andrew",  "Peter",   "Simon",     "Neil",    "Graham",  "Ian",     "Robert",  "James",   "William"};

// Keep these names out of the male pool: the user generator decides a caller's sex by looking the
// drawn name up here.
const std::vector<std::string> kFemaleFirstNames = {
    "Sabine", "Petra",  "Andrea",  "Claudia", "Susanne", "Monika", "Birgit", "Karin",  "Martina",
    "Anja",   "Silke",  "Heike",   "Katrin",  "Ute",     "Jutta",  "Sigrid", "Bärbel", "Dörte",
    "Nicole", "Tanja",  "Melanie", "Stefanie", "Kerstin", "Gabi",  "Ilse",   "Renate", "Jana",
    "Susan",  "Karen",  "Linda",   "Sarah",   "Emma",    "Helen",  "Julie",  "Alison", "Rachel"};

// A few entries, such as Frank and Thomas, are also first names, and some hold a space or an
// apostrophe, so a full name can have more than two words.
const std::vector<std::string> kLastNames = {
    "Müller",   "Schmidt",  "Schneider", "Fischer",   "Weber",    "Meyer",     "Wagner",   "Becker",
    "Schulz",   "Hoffmann", "Schäfer",   "Koch",      "Bauer",    "Richter",   "Klein",    "Wolf",
    "Schröder", "Neumann",  "Schwarz",   "Zimmermann", "Braun",   "Krüger",    "Hofmann",  "Hartmann",
    "Lange",    "Schmitt",  "Werner",    "Schmitz",   "Krause",   "Meier",     "Lehmann",  "Schmid",
    "Schulze",  "Maier",    "Köhler",    "Herrmann",  "König",    "Walter",    "Mayer",    "Huber",
    "Kaiser",   "Fuchs",    "Peters",    "Lang",      "Scholz",   "Möller",    "Weiß",     "Jung",
    "Hahn",     "Vogel",    "Friedrich", "Keller",    "Günther",  "Frank",     "Berger",   "Winkler",
    "Roth",     "Beck",     "Lorenz",    "Baumann",   "Franke",   "Albrecht",  "Schuster", "Simon",
    "Ludwig",   "Böhm",     "Winter",    "Kraus",     "Martin",   "Schumacher", "Krämer",  "Vogt",
    "Stein",    "Jäger",    "Otto",      "Sommer",    "Groß",     "Seidel",    "Heinrich", "Brandt",
    "Haas",     "Schreiber", "Graf",     "Dietrich",  "Ziegler",  "Kuhn",      "Kühn",     "Pohl",
    "Engel",    "Horn",     "Busch",     "Bergmann",  "Thomas",   "Voigt",     "Sauer",    "Arnold",
    "Smith",    "Jones",    "Taylor",    "Brown",     "Williams", "Wilson",    "Johnson",  "Davies",
    "Robinson", "Wright",   "Thompson",  "Evans",     "Walker",   "White",     "Roberts",  "Green",
    "Hall",     "Wood",     "Jackson",   "Clarke",    "O'Brien",  "McDonald",  "Van Dijk", "De Vries"};

// Stored in code page 437 as a user's location, so a new entry should use characters that page
// has.
const std::vector<std::string> kCities = {
    "Hamburg",   "Berlin",     "München",    "Köln",       "Frankfurt",  "Stuttgart",  "Düsseldorf",
    "Dortmund",  "Essen",      "Bremen",     "Hannover",   "Leipzig",    "Dresden",    "Nürnberg",
    "Duisburg",  "Bochum",     "Wuppertal",  "Bielefeld",  "Bonn",       "Münster",    "Karlsruhe",
    "Mannheim",  "Augsburg",   "Wiesbaden",  "Kiel",       "Lübeck",     "Rostock",    "Flensburg",
    "Osnabrück", "Oldenburg",  "Göttingen",  "Würzburg",   "Regensburg", "Freiburg",   "Ulm",
    "Kassel",    "Aachen",     "Saarbrücken", "Erfurt",    "Magdeburg",  "Chemnitz",   "Pinneberg",
    "Wien",      "Graz",       "Linz",       "Salzburg",   "Zürich",     "Basel",      "Bern",
    "London",    "Manchester", "Leeds",      "Glasgow",    "Bristol",    "New York",   "Chicago",
    "Amsterdam", "Rotterdam",  "Kopenhagen", "Stockholm"};

// Male names come first: indexes 0 to 53 are male and 54 to 89 female, so an even draw gives a
// female name in 36 of 90 cases.
std::vector<std::string> JoinFirstNames() {
  std::vector<std::string> all = kMaleFirstNames;
  all.insert(all.end(), kFemaleFirstNames.begin(), kFemaleFirstNames.end());
  return all;
}

}  // namespace

// The joint pool is built on the first call and kept. It copies the vectors above, so it must not
// be called from another file's static initialisers, which may run before those are filled.
const std::vector<std::string>& FirstNames() {
  static const std::vector<std::string> all = JoinFirstNames();
  return all;
}
const std::vector<std::string>& FemaleFirstNames() { return kFemaleFirstNames; }
const std::vector<std::string>& LastNames() { return kLastNames; }
const std::vector<std::string>& Cities() { return kCities; }
