/*
 * Rebuilds the index of the html directory from the pages lying there, not from what this run
 * knows. UpdateWebIndex takes the lock, writes the stylesheet if there is none, then lets PagesIn
 * read the start of each candidate file and ReadPageHead decide whether it is one of ours. The
 * entries go through IndexPage into one text that replaces the old index. Pages must be in place
 * before the call, and listing and writing must stay under the same lock, or a slower run could
 * put back an index without a newer page.
 */
#include "display/web_index.h"

#include <algorithm>

#include "core/file_access.h"
#include "core/replace_file.h"
#include "core/report.h"
#include "core/state.h"
#include "core/web_settings.h"
#include "display/web_page.h"
#include "platform/cp437.h"
#include "platform/os.h"
#include "platform/path_names.h"

namespace {

constexpr std::string_view kIndexName = "index.html";
constexpr std::string_view kStyleSheetName = "tavikra.css";
// The lock beside the index: every run that rebuilds it, one at a time.
constexpr std::string_view kLockName = ".index.lock";
// Another run holds the lock only while it lists the pages and writes the index.
constexpr int kLockWaitMilliseconds = 30000;
// A page's title and time stand in its first bytes.
constexpr size_t kHeadBytes = 4096;

// The 16 colours of the PC's text mode, in its order.
constexpr const char* kPcColours[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                        "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                        "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// The text between the first open mark and the next close mark. found is only ever set to false,
// so one flag, true at the start, can collect the outcome of several calls.
std::string Between(std::string_view text, std::string_view open, std::string_view close, bool& found) {
  size_t start = text.find(open);
  if (start == std::string_view::npos) return found = false, "";
  start += open.size();
  size_t end = text.find(close, start);
  if (end == std::string_view::npos) return found = false, "";
  return std::string(text.substr(start, end - start));
}

// Back from the four entities the pages write; anything else stays as it
// stands and is escaped again when it is shown.
std::string UnescapeHtml(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  // A single pass that does not read its own output: a title escaped twice loses one level and
  // still shows an entity as text. An entity cut off at the end does not match, as compare stops
  // at the text's end.
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    for (auto [entity, c] : kEntities) {
      if (text.compare(i, entity.size(), entity) == 0) {
        out += c;
        i += entity.size() - 1;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

// Checks the shape, not the calendar: 19 fixed places, then any number of digits, signs, colons or
// Z. What passes is long enough for ShownTime's cuts and holds no character that needs escaping,
// which IndexPage relies on.
bool IsIsoTime(std::string_view text) {
  static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:dd";
  if (text.size() < kShape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char want = i < kShape.size() ? kShape[i] : 'z';
    char c = text[i];
    bool ok = want == 'd' ? (c >= '0' && c <= '9')
              : want == 'z' ? ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == ':' || c == 'Z')
                            : c == want;
    if (!ok) return false;
  }
  return true;
}

// "14.03.2027 09:26" of "2027-03-14T09:26:53+01:00".
std::string ShownTime(std::string_view iso) {
  // Needs text that passed IsIsoTime, since substr throws when it starts beyond the end. Seconds
  // and offset are dropped: the time shown is the writer's local time.
  return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." +
         std::string(iso.substr(0, 4)) + " " + std::string(iso.substr(11, 5));
}

// A file name as a relative link: everything beyond letters, digits and
// . - _ in percent form, so no name is read as a scheme, a path or a query.
std::string LinkOf(std::string_view fileName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : fileName) {
    // Unsigned, so that b >> 4 stays within 0 to 15 for bytes above 0x7F too. A colon, 0x3A,
    // becomes %3A; a UTF-8 letter outside ASCII gives one escape per byte.
    uint8_t b = static_cast<uint8_t>(c);
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || c == '.' || c == '-' ||
        c == '_') {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

bool IsPageName(std::string_view name) {
  constexpr std::string_view kExtension = ".html";
  if (name.size() <= kExtension.size()) return false;
  if (!os::paths::EqualIgnoringAsciiCase(name.substr(name.size() - kExtension.size()), kExtension)) return false;
  return !os::paths::EqualIgnoringAsciiCase(name, kIndexName);
}

// An empty text stands for any failure; ReadPageHead refuses it, so an unreadable file is left out
// of the index.
std::string ReadHead(const std::string& path) {
  os::Files& files = os::CurrentFiles();
  int handle = 0;
  if (files.Open(path, os::kModeReadOnlyDenyNone, false, &handle) != 0) return "";
  std::string head(kHeadBytes, '\0');
  size_t got = 0;
  if (files.Read(handle, head.data(), head.size(), &got) != 0) got = 0;
  files.Close(handle);
  head.resize(got);
  return head;
}

std::vector<WebIndexEntry> PagesIn(const std::string& directory) {
  std::vector<WebIndexEntry> entries;
  std::vector<os::DirEntry> found;
  if (os::CurrentFiles().ListDirectory(directory, &found) != 0) return entries;
  for (const os::DirEntry& file : found) {
    if (file.isDirectory || !IsPageName(file.name)) continue;
    WebIndexEntry entry;
    if (!ReadPageHead(ReadHead(os::paths::Join(directory, file.name)), entry)) continue;
    entry.fileName = file.name;
    entries.push_back(entry);
  }
  // Sorting by the bytes of the name makes the index independent of the order in which the
  // directory lists its files.
  std::sort(entries.begin(), entries.end(),
            [](const WebIndexEntry& a, const WebIndexEntry& b) { return a.fileName < b.fileName; });
  return entries;
}

// Whole or not at all, as the pages are; a failure is reported.
void ReplaceWith(const std::string& path, const std::string& content) {
  ReplacementFile file;
  if (!OpenHostReplacementOrReport(file, path)) return;
  WriteBytes(file.file, content.data(), content.size());
  CommitReplacementOrReport(file);
}

// On true the caller holds an open, locked file and must unlock and close it; on false the reason
// is already reported and nothing stays open.
bool LockIndex(const std::string& directory, DosFile& lock) {
  std::string path = os::paths::Join(directory, kLockName);
  os::Files& files = os::CurrentFiles();
  int handle = 0;
  // Opened without truncating: it holds nothing, but another run holds it.
  int code = files.Open(path, os::kModeDenyNone, false, &handle);
  if (code != 0) code = files.Open(path, os::kModeDenyNone, true, &handle);
  if (code != 0) {
    ReportFileError(path, code);
    return false;
  }
  lock.handle = handle;
  lock.name = path;
  code = WaitForLock(lock, 0, os::kLockExclusive, kLockWaitMilliseconds);
  if (code == 0) return true;
  // The whole path: a web directory's name is often longer than a report's box.
  if (code == os::kLockViolation)
    WriteLine("  ! " + cp437::FromUtf8(path) + " bleibt gesperrt - Index nicht erneuert");
  else
    ReportFileError(path, code);
  CloseFile(lock);
  return false;
}

}  // namespace

bool ReadPageHead(std::string_view head, WebIndexEntry& entry) {
  if (head.substr(0, 15) != "<!DOCTYPE html>") return false;
  // Searching stops at the end of the head, so the page's own rows cannot pass for its title or
  // time. The whole head has to fit into kHeadBytes, or the page is not recognised.
  size_t end = head.find("</head>");
  if (end == std::string_view::npos) return false;
  head = head.substr(0, end);
  // This mark and the two below must match byte for byte what PutHtmlHead writes; a change on one
  // side alone drops our pages from the index.
  if (head.find("<meta name=\"generator\" content=\"TAVIK!RA\">") == std::string_view::npos) return false;
  bool found = true;
  std::string title = Between(head, "<title>", "</title>", found);
  std::string generated = Between(head, "<meta name=\"generated\" content=\"", "\">", found);
  if (!found) return false;
  // The entry is touched only after both marks were found. A time of the wrong shape costs the
  // page its time, not its entry.
  entry.title = UnescapeHtml(title);
  entry.generated = IsIsoTime(generated) ? generated : "";
  return true;
}

std::string IndexPage(const std::vector<WebIndexEntry>& entries) {
  // The board name is code page 437 and goes through HtmlText; the titles are UTF-8 already and
  // take HtmlEscapeUtf8.
  std::string name = BbsName.empty() ? "Listen" : HtmlText(BbsName);
  std::string page =
      "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\">"
      "<title>" + name + "</title><link rel=\"stylesheet\" href=\"tavikra.css\">" + FontFaceStyle() + "</head>"
      "<body class=\"index\"><h1>" + name + "</h1>\n<ul>\n";
  for (const WebIndexEntry& entry : entries) {
    page += "<li><a href=\"" + LinkOf(entry.fileName) + "\">" + HtmlEscapeUtf8(entry.title) + "</a>";
    if (!entry.generated.empty())
      page += " <time datetime=\"" + entry.generated + "\">" + ShownTime(entry.generated) + "</time>";
    page += "</li>\n";
  }
  return page + "</ul>\n</body></html>\n";
}

std::string StyleSheet() {
  std::string css =
      "/* The lists' pages: 80 columns of 8 x 16 pixels with a font of the PC's\n"
      "   cell (font-size 16px draws it 8 pixels wide), the PC's 16 colours. */\n"
      "body{background:#000;color:#AAAAAA;margin:8px}\n"
      ".screen{font-family:\"TAVIKRA PC\",monospace;font-size:16px;line-height:16px;white-space:pre;"
      "background:#000;color:#AAAAAA;margin:0;padding:0;letter-spacing:0;font-kerning:none;"
      "font-variant-ligatures:none;font-synthesis:none}\n"
      "/* Each run a box of exactly one row, so backgrounds meet without gaps. */\n"
      ".screen span{display:inline-block;vertical-align:top;height:16px}\n";
  // SpanClass builds the same names. With blinking on, backgrounds stop at b7; in ice mode they
  // reach b15, so one sheet serves both.
  for (int c = 0; c < 16; ++c) css += ".f" + std::to_string(c) + "{color:" + kPcColours[c] + "}\n";
  for (int c = 0; c < 16; ++c) css += ".b" + std::to_string(c) + "{background-color:" + kPcColours[c] + "}\n";
  css +=
      "/* Blink: hidden in the second half of each second, stopped after five,\n"
      "   visible again; none for readers who ask for less motion. */\n"
      ".blink{animation:tavikra-blink 1s step-end 5}\n"
      "@keyframes tavikra-blink{50%{color:transparent}}\n"
      "@media (prefers-reduced-motion:reduce){.blink{animation:none}}\n"
      ".index{font-family:\"TAVIKRA PC\",monospace;font-size:16px;line-height:24px}\n"
      ".index h1{font-size:16px;color:#FFFFFF}\n"
      ".index a{color:#55FFFF}\n"
      ".index time{color:#555555}\n";
  return css;
}

void UpdateWebIndex() {
  const std::string& directory = ActiveWebSettings().htmlDirectory;
  if (directory.empty() || !WebPagesWritten()) return;
  DosFile lock;
  if (!LockIndex(directory, lock)) return;
  // A sysop's own stylesheet stays.
  os::DirEntry existing;
  std::string styleSheet = os::paths::Join(directory, kStyleSheetName);
  if (!os::CurrentFiles().Find(styleSheet, &existing)) ReplaceWith(styleSheet, StyleSheet());
  // Listed only now that the lock is held: of two runs the later one finds the pages of both.
  ReplaceWith(os::paths::Join(directory, kIndexName), IndexPage(PagesIn(directory)));
  Unlock(lock, 0);
  CloseFile(lock);
}
