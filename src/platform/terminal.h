// The terminal side of the PC console: keys as the BIOS reports them and the
// cell buffer drawn with ANSI sequences. The translations are pure so they can
// be tested without a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os.h"

struct TermKey;

namespace os::terminal {

// Turns what a terminal sends into PC keys, for one kind of terminal ($TERM).
class KeyDecoder {
 public:
  explicit KeyDecoder(std::string_view term);
  ~KeyDecoder();
  KeyDecoder(const KeyDecoder&) = delete;
  KeyDecoder& operator=(const KeyDecoder&) = delete;

  // False when no decoder could be made: no key ever comes out.
  bool Valid() const { return keys_ != nullptr; }
  // Bytes Push takes now; Decode makes room.
  size_t Room() const;
  // Takes what fits of `bytes`; returns how many it took.
  size_t Push(std::string_view bytes);
  // Appends the keys of what was pushed. True when bytes are left that may
  // begin a longer sequence: once WaitMilliseconds() passed without more,
  // decode again with `force`, and they count as they stand (a lone Esc) or
  // are dropped (a sequence cut short).
  bool Decode(bool force, std::vector<KeyPress>* keys);
  int WaitMilliseconds() const;
  void SetWaitMilliseconds(int milliseconds);

 private:
  // Where Filter stands: in text, in a UTF-8 character, after ESC O, in
  // ESC [ ... until its final byte, in the rest of one not to pass on, or in
  // the bytes of a mouse click.
  enum class Scan { kText, kUtf8, kSs3, kCsi, kSkipCsi, kSkipBytes };
  void Filter(unsigned char byte, std::string& out);
  void FilterText(unsigned char byte, std::string& out);
  void FinishCsi(unsigned char final, std::string& out);
  void StartUnit(int escapes, Scan scan);
  void EmitUnit(std::string& out);
  void DropUnit();
  void AppendKeys(const void* libraryKey, std::vector<KeyPress>* keys);
  void ForceRest(std::vector<KeyPress>* keys);

  TermKey* keys_ = nullptr;
  bool linuxConsole_ = false, rxvt_ = false;
  Scan scan_ = Scan::kText;
  int escapes_ = 0;            // Escs not passed on yet: they go with what follows
  std::string held_;           // a sequence or character begun, until it is whole
  int prefix_ = 0;             // Escs before it
  int utf8Left_ = 0;           // bytes the held UTF-8 character still needs
  int skipLeft_ = 0;           // bytes of a mouse click still to skip
  bool intermediate_ = false;  // the held ESC [ has an intermediate byte
  bool afterString_ = false;   // a DCS or OSC string came; its terminator's "\" may follow
};

// Feeds `bytes` to the decoder and appends the keys; `complete`: nothing more
// follows, so a sequence begun counts as it stands.
void DecodeInto(KeyDecoder& decoder, std::string_view bytes, bool complete,
                std::vector<KeyPress>* keys);
// The keys of all of `bytes` as a terminal of kind `term` sent them.
std::vector<KeyPress> DecodeKeys(std::string_view bytes, std::string_view term);

// The ANSI text that brings the terminal from `previous` (nullptr: unknown
// contents) to `cells`, clipped to the terminal's size, with the cursor placed.
// Cursor shape 0 hides it, 1..4 is an underline, 5..8 a block.
std::string RenderCells(const Cell* cells, const Cell* previous, int rows, int terminalRows,
                        int terminalColumns, int cursorRow, int cursorColumn, int cursorShape);

// The terminal itself (standard input and output). `pendingStop` tells
// whether a stop signal is waiting to be handled; a key read then ends at once.
void EnterFullScreen();
// Puts the terminal back as it was found; safe to call any number of times,
// also from exit hooks.
void LeaveFullScreen();
bool KeyWaiting(int (*pendingStop)());
// {0, 0} when a stop signal is pending; Esc when there is no input.
KeyPress ReadKey(int (*pendingStop)());
// The terminal's input has ended (its line is gone): every read from now on
// would answer at once.
bool InputEnded();
void Present(const Cell* cells, int rows, int cursorRow, int cursorColumn, int cursorShape);
void Bell();
int Rows();
// How long an Esc waits for the rest of a sequence before it counts alone.
void SetEscapeWait(int milliseconds);

}  // namespace os::terminal
