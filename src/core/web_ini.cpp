/*
 * Reads the [web] settings out of ini text and changes them while leaving the other lines as they
 * were typed. SplitWebIni cuts the bytes into lines that keep their own line ends, and
 * SerialiseWebIni joins them again. Reading and editing both go through ForEachMeaning, which
 * carries the current section from line to line and lets MeaningOf classify each one, so they
 * agree on which lines count. ReadWebIni gathers settings and problems; SetWebIniValue rewrites or
 * adds a key. Nothing here opens a file.
 */
#include "core/web_ini.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// CR is not a blank: one left inside a line survives Trim and counts as a control byte.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the same bytes; MeaningOf relies on that when it computes offsets from
// the two data pointers.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// ASCII letters only, so the bytes of UTF-8 characters stay as they are.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool HasControlByte(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return false;
    // Keeps the payload bits of the lead byte. For C3 BC, extra is 1, the mask 0x1F, and cp goes
    // from 3 to (3 << 6) | 0x3C = 0xFC.
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size()) return false;
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr std::array<char32_t, 4> kLeast = {0, 0x80, 0x800, 0x10000};
    // kLeast is the smallest code point that needs this many bytes: C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// What one line is, as the reader sees it.
enum class LineKind { kSkip, kSection, kKeyValue, kDamaged };
struct LineMeaning {
  LineKind kind = LineKind::kSkip;
  std::string section;            // kSection: the name, in lower case
  std::string key;                // kKeyValue (lower case) or kDamaged (as typed, may be empty)
  std::string_view value;         // kKeyValue
  size_t valueStart = 0;          // kKeyValue: where the value's bytes begin in the line's text
  WebIniDamage damage{};          // kDamaged
};

std::optional<WebKey> KeyNamed(std::string_view lowerName) {
  for (WebKey key : kWebKeys)
    if (WebKeyName(key) == lowerName) return key;
  return std::nullopt;
}

// `inWeb`: the line stands in a [web] section; elsewhere only section
// headers count, as the other sections are not ours to judge.
LineMeaning MeaningOf(std::string_view text, bool firstLine, bool inWeb) {
  LineMeaning m;
  size_t offset = firstLine && text.substr(0, kBom.size()) == kBom ? kBom.size() : 0;
  std::string_view body = text.substr(offset);
  std::string_view trimmed = Trim(body);
  auto damaged = [&](WebIniDamage damage, std::string key = {}) {
    // Outside [web] the line stays kSkip, so damage in other sections is never reported.
    if (inWeb) {
      m.kind = LineKind::kDamaged;
      m.damage = damage;
      m.key = std::move(key);
    }
    return m;
  };
  // Tested before anything else, so an overlong comment in [web] is damage too, and an overlong
  // header does not change the section.
  if (text.size() > kWebIniMaxLineBytes) return damaged(WebIniDamage::kTooLong);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') return m;
  if (trimmed.front() == '[' && trimmed.back() == ']' && trimmed.size() >= 2) {
    m.kind = LineKind::kSection;
    m.section = Lower(Trim(trimmed.substr(1, trimmed.size() - 2)));
    return m;
  }
  if (!inWeb) return m;
  size_t equals = trimmed.find('=');
  std::string typedKey(equals == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(0, equals)));
  // The typed key goes into the problem only if it is valid UTF-8 itself; otherwise the problem
  // carries an empty key.
  if (HasControlByte(trimmed)) return damaged(WebIniDamage::kControlByte, IsUtf8(typedKey) ? typedKey : "");
  if (!IsUtf8(trimmed)) return damaged(WebIniDamage::kNotUtf8, IsUtf8(typedKey) ? typedKey : "");
  if (equals == std::string_view::npos || typedKey.empty()) return damaged(WebIniDamage::kNotKeyValue);
  if (!KeyNamed(Lower(typedKey))) return damaged(WebIniDamage::kUnknownKey, typedKey);
  m.kind = LineKind::kKeyValue;
  m.key = Lower(typedKey);
  // Counted from the start of the untrimmed text, since SetWebIniValue cuts there. In "  html =
  // C:\web", trimmed starts at 2 and equals is 5, so afterEquals is 8 and, with one blank skipped,
  // valueStart 9.
  size_t afterEquals = static_cast<size_t>(trimmed.data() - text.data()) + equals + 1;
  std::string_view rest = text.substr(afterEquals);
  size_t lead = 0;
  while (lead < rest.size() && IsBlank(rest[lead])) ++lead;
  m.valueStart = afterEquals + lead;
  m.value = Trim(rest);
  return m;
}

// Walks the lines with the section each stands in.
template <typename Visit>
void ForEachMeaning(const WebIni& ini, Visit visit) {
  bool inWeb = false;
  for (size_t n = 0; n < ini.lines.size(); ++n) {
    LineMeaning m = MeaningOf(ini.lines[n].text, n == 0, inWeb);
    // Updated before the visit, so a header is visited with the state it starts. Several [web]
    // sections all count.
    if (m.kind == LineKind::kSection) inWeb = m.section == "web";
    visit(n, m, inWeb);
  }
}

// The first complete line end decides for added lines. The view may point into ini.lines, so
// InsertLine copies it before the vector moves its elements.
std::string_view NewLineOf(const WebIni& ini) {
  for (const WebIniLine& line : ini.lines)
    if (line.end.size() > 0 && line.end.back() == '\n') return line.end;
  return "\n";
}

std::string KeyLine(WebKey key, std::string_view value) {
  std::string line(WebKeyName(key));
  line += value.empty() ? " =" : " = ";
  line += value;
  return line;
}

// The line after which a new key goes: the last one of the first [web]
// section that is not blank; none without a [web] section.
std::optional<size_t> EndOfFirstWebSection(const WebIni& ini) {
  // For "[web]", "html = x", "", "[other]" the result is 1, so the new key lands above the blank
  // line. Any next header ends the search, even a second [web].
  std::optional<size_t> header, last;
  bool done = false;
  ForEachMeaning(ini, [&](size_t n, const LineMeaning& m, bool inWeb) {
    if (done) return;
    if (m.kind == LineKind::kSection) {
      if (header) {
        done = true;
        return;
      }
      // With nothing but blank lines below it, the header itself is the answer.
      if (inWeb) header = last = n;
      return;
    }
    if (header && !Trim(ini.lines[n].text).empty()) last = n;
  });
  return last;
}

void InsertLine(WebIni& ini, size_t at, std::string text) {
  std::string_view newline = NewLineOf(ini);
  if (at > 0) {
    // A last line without a line end would run together with the new one. A lone CR is completed
    // to CRLF.
    std::string& before = ini.lines[at - 1].end;
    if (before == "\r") before = "\r\n";
    if (before.empty()) before = newline;
  }
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), {std::move(text), std::string(newline)});
}

}  // namespace

std::string_view WebKeyName(WebKey key) {
  switch (key) {
    case WebKey::kHtml: return "html";
    case WebKey::kJson: return "json";
    case WebKey::kFont: return "font";
    case WebKey::kBright: return "bright";
  }
  return {};
}

// Text plus end of all lines gives the input back byte for byte. "a\r\nb" becomes "a" with CRLF
// and "b" with an empty end; a final line feed adds no empty line.
WebIni SplitWebIni(std::string_view bytes) {
  WebIni ini;
  while (!bytes.empty()) {
    size_t newline = bytes.find('\n');
    WebIniLine line;
    if (newline == std::string_view::npos) {
      // A CR that ends the file is the start of a line end, as it will be
      // once a line is added after it.
      bool cr = bytes.back() == '\r';
      line.text = std::string(bytes.substr(0, bytes.size() - (cr ? 1 : 0)));
      if (cr) line.end = "\r";
      bytes = {};
    } else {
      bool crlf = newline > 0 && bytes[newline - 1] == '\r';
      line.text = std::string(bytes.substr(0, crlf ? newline - 1 : newline));
      line.end = crlf ? "\r\n" : "\n";
      bytes.remove_prefix(newline + 1);
    }
    ini.lines.push_back(std::move(line));
  }
  return ini;
}

std::string SerialiseWebIni(const WebIni& ini) {
  std::string bytes;
  for (const WebIniLine& line : ini.lines) bytes += line.text + line.end;
  return bytes;
}

WebIniReading ReadWebIni(const WebIni& ini) {
  WebIniReading reading;
  struct Seen {
    bool set = false, conflicting = false;
    std::string value;
  };
  std::array<Seen, std::size(kWebKeys)> seen;
  ForEachMeaning(ini, [&](size_t n, const LineMeaning& m, bool) {
    int line = static_cast<int>(n) + 1;
    if (m.kind == LineKind::kDamaged) reading.problems.push_back({line, m.damage, m.key});
    if (m.kind != LineKind::kKeyValue) return;
    // MeaningOf gives kKeyValue only for known keys, so KeyNamed finds one. The enumerators must
    // stay below the size of kWebKeys, as they index the array.
    Seen& s = seen[static_cast<size_t>(*KeyNamed(m.key))];
    if (!s.set) {
      s.set = true;
      // The first value is kept for comparison. Repeating it is no problem; with a, a, b, c only
      // the third line is reported.
      s.value = std::string(m.value);
    } else if (s.value != m.value && !s.conflicting) {
      // Two values for one key: which the sysop meant is a guess, and a
      // guessed directory could be the wrong one to write pages into.
      s.conflicting = true;
      reading.problems.push_back({line, WebIniDamage::kDuplicateKey, m.key});
    }
  });
  // A key with conflicting values reads as empty, just like one that is not set.
  auto value = [&](WebKey key) -> std::string {
    const Seen& s = seen[static_cast<size_t>(key)];
    return s.set && !s.conflicting ? s.value : std::string();
  };
  reading.settings.htmlDirectory = value(WebKey::kHtml);
  reading.settings.jsonDirectory = value(WebKey::kJson);
  reading.settings.fontUrl = value(WebKey::kFont);
  std::string bright = Lower(value(WebKey::kBright));
  if (bright == "ice") {
    reading.settings.bright = BrightMode::kIce;
  } else if (!bright.empty() && bright != "blink") {
    // Reported at the line that set it.
    ForEachMeaning(ini, [&](size_t n, const LineMeaning& m, bool) {
      if (m.kind == LineKind::kKeyValue && m.key == "bright")
        reading.problems.push_back({static_cast<int>(n) + 1, WebIniDamage::kUnknownBright, "bright"});
    });
  }
  // The pass for bright appends its problems after those of the first pass, so line order has to
  // be restored.
  std::stable_sort(reading.problems.begin(), reading.problems.end(),
                   [](const WebIniProblem& a, const WebIniProblem& b) { return a.line < b.line; });
  return reading;
}

std::string WebValueOf(const WebSettings& settings, WebKey key) {
  switch (key) {
    case WebKey::kHtml: return settings.htmlDirectory;
    case WebKey::kJson: return settings.jsonDirectory;
    case WebKey::kFont: return settings.fontUrl;
    case WebKey::kBright: return settings.bright == BrightMode::kIce ? "ice" : "blink";
  }
  return {};
}

void SetWebIniValue(WebIni& ini, WebKey key, std::string_view value) {
  value = Trim(value);
  bool found = false;
  std::vector<std::pair<size_t, size_t>> edits;  // line, where its value begins
  // Lines are collected first and edited afterwards, as the views in a LineMeaning point into the
  // text being replaced. Every line with the key gets the value, so duplicates agree afterwards.
  ForEachMeaning(ini, [&](size_t n, const LineMeaning& m, bool) {
    if (m.kind == LineKind::kKeyValue && m.key == WebKeyName(key)) edits.emplace_back(n, m.valueStart);
  });
  for (auto [n, start] : edits) {
    std::string& text = ini.lines[n].text;
    // "key =" with no blank after the "=" keeps its form when the value stays empty.
    std::string prefix = text.substr(0, start);
    if (value.empty()) {
      while (!prefix.empty() && IsBlank(prefix.back())) prefix.pop_back();
    } else if (prefix.back() == '=' && start == text.size()) {
      // "html=" becomes "html= x", while "html=old" becomes "html=x" because its value starts
      // before the end of the text.
      prefix += ' ';
    }
    text = prefix + std::string(value);
    found = true;
  }
  if (found) return;
  if (std::optional<size_t> last = EndOfFirstWebSection(ini)) {
    InsertLine(ini, *last + 1, KeyLine(key, value));
    return;
  }
  // Without a [web] section one is added at the end, set off by an empty line unless the text is
  // empty or already ends in a blank one.
  if (!ini.lines.empty() && !Trim(ini.lines.back().text).empty()) InsertLine(ini, ini.lines.size(), "");
  InsertLine(ini, ini.lines.size(), "[web]");
  InsertLine(ini, ini.lines.size(), KeyLine(key, value));
}

void PutChangedWebSettings(WebIni& ini, const WebSettings& loaded, const WebSettings& mine) {
  // Compares the values as text and touches only keys that differ, so what ini holds for the
  // others stays. For a changed key, mine replaces whatever ini has.
  for (WebKey key : kWebKeys)
    if (WebValueOf(loaded, key) != WebValueOf(mine, key)) SetWebIniValue(ini, key, WebValueOf(mine, key));
}
