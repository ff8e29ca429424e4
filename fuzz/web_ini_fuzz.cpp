// tavik!ra.ini as the reader and the setup's writer see it: the first byte
// picks a key and the length of its new value, which follows; the rest is the
// file.
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/web_ini.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool SameReading(const WebIniReading& a, const WebIniReading& b) {
  if (a.problems.size() != b.problems.size()) return false;
  for (size_t n = 0; n < a.problems.size(); ++n)
    if (a.problems[n].line != b.problems[n].line || a.problems[n].damage != b.problems[n].damage ||
        a.problems[n].key != b.problems[n].key)
      return false;
  for (WebKey key : kWebKeys)
    if (WebValueOf(a.settings, key) != WebValueOf(b.settings, key)) return false;
  return true;
}

// What the setup's fields can hold: printable ASCII, the blanks around it trimmed.
std::string FieldValue(std::string_view bytes, WebKey key) {
  if (key == WebKey::kBright) return !bytes.empty() && (bytes[0] & 1) ? "ice" : "blink";
  std::string value;
  for (char c : bytes) value += static_cast<char>(c >= 0x20 && c < 0x7F ? c : 'x');
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// Every line of `before` is in `after`, in order, unchanged but for the value
// after its "="; at most three lines are new (a blank one, "[web]", the key).
bool KeepsOtherLines(const WebIni& before, const WebIni& after) {
  auto keyPart = [](const std::string& text) { return text.substr(0, text.find('=')); };
  size_t at = 0, inserted = 0;
  for (const WebIniLine& line : before.lines) {
    while (at < after.lines.size() && after.lines[at].text != line.text &&
           !(line.text.find('=') != std::string::npos && keyPart(after.lines[at].text) == keyPart(line.text))) {
      ++at;
      ++inserted;
    }
    if (at == after.lines.size()) return false;
    ++at;
  }
  return inserted + (after.lines.size() - at) <= 3;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  WebKey key = kWebKeys[data[0] % 4];
  size_t valueLength = data[0] / 4 < size - 1 ? data[0] / 4 : size - 1;
  std::string_view value(reinterpret_cast<const char*>(data) + 1, valueLength);
  std::string_view file(reinterpret_cast<const char*>(data) + 1 + valueLength, size - 1 - valueLength);

  WebIni ini = SplitWebIni(file);
  Require(SerialiseWebIni(ini) == file);
  WebIniReading reading = ReadWebIni(ini);
  Require(SameReading(ReadWebIni(SplitWebIni(SerialiseWebIni(ini))), reading));

  std::string wanted = FieldValue(value, key);
  WebIni changed = ini;
  SetWebIniValue(changed, key, wanted);
  WebIniReading after = ReadWebIni(SplitWebIni(SerialiseWebIni(changed)));
  Require(WebValueOf(after.settings, key) == wanted);
  for (WebKey other : kWebKeys)
    if (other != key) Require(WebValueOf(after.settings, other) == WebValueOf(reading.settings, other));
  Require(KeepsOtherLines(ini, changed));
  return 0;
}
