// The PC colour text screen as a cell buffer, and the drawing, window and
// input primitives every screen is built from. Coordinates are 0-based except
// for DrawBox.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/setup_config.h"
#include "platform/os.h"

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenMaxRows = 50;

// 80 x 50 cells; row r, column c is cell r * 80 + c.
extern os::Cell Screen[kScreenColumns * kScreenMaxRows];
int ScreenRows();  // 25, or 50 with TallScreen

struct KeyEvent {
  uint8_t character = 0;
  uint8_t scan = 0;
  uint8_t code = 0;
};

// Encoded texts of the screens (box texts and pictures), by index; each ends in byte 28.
// The first kScreenTextCount are written in ui; the menu table adds the texts
// its screens bring and gets the next index for each.
inline constexpr int kScreenTextCount = 207;
std::string_view ScreenText(int index);
bool ScreenTextIsEmpty(int index);  // nothing but the end byte
int AddScreenText(std::string encoded);
int ScreenTextTotal();  // the written ones and the added ones

void ClearScreen(uint8_t attribute);
// In the frame, title markers and colour patterns of `style`.
void DrawBox(const BoxStyle& style, int textIndex, int x, int y, int width, int height);  // 1-based x, y
void DrawBoxText(const BoxStyle& style, std::string_view text, int x, int y, int width, int height);
void DrawPicture(int textIndex, int column, int row);
void DrawPictureText(std::string_view picture, int column, int row);
void WriteChars(std::string_view text, int column, int row);
void WriteField(std::string_view text, int column, int row, int width);
void WriteColours(std::string_view colours, int column, int row);
void WriteColoursPadded(std::string_view colours, int column, int row, int width);
void PaintBar(int column, int row, int width, uint8_t attribute);
void SaveArea(int column, int row, int width, int height);
void RestoreArea();
void SetCursorShape(int n);
void PlaceCursor(int column, int row);
KeyEvent ReadKeyEvent();
// The next key, read while a bar lights `width` cells of `row`; the row's
// colours are as before once the key is there.
KeyEvent ReadKeyUnderBar(int column, int row, int width, uint8_t attribute);
bool PollKey();
// Called by every key read while it waits: the program's check that ends the
// run on a stop signal (ui cannot end a run itself). None by default.
void SetStopCheck(void (*check)());
// EditStep's flag byte, kept by its caller: the character class in bits 0
// to 2, what the caller asks for (replace on the first key, insert mode) and
// what the last key did.
enum EditFlag : uint8_t {
  kClassAny = 0,               // any character but control keys
  kClassAboveBlank = 1,
  kClassDigits = 2,
  kClassFlags = 3,             // "X" or "-"
  kClassConditions = 4,        // "X", "O" or "-"
  kClassWithFunctionKeys = 5,  // as kClassAny, plus F1 to F11
  kFlagAccepted = 1 << 3,
  kFlagReplaceFirst = 1 << 4,
  kFlagEmptied = 1 << 5,
  kFlagInsert = 1 << 6,
  kFlagDeleted = 1 << 7,
};
// `mask`: when not 0, every character of the text shows as it (a password).
void EditStep(std::string& text, int maxLength, int column, int row, int& cursor, KeyEvent& key,
              uint8_t& flags, uint8_t mask = 0);
void ShowFieldText(std::string_view text, int column, int row, int maxLength);
extern int MenuStepDirection;  // set by Up and Down in EditStep

bool ToggleBit(uint8_t* bits, int n);
uint8_t GetByteElement(const uint8_t* array, int i);
void SetByteElement(uint8_t* array, int i, uint8_t value);
uint16_t GetWordElement(const uint8_t* array, int i);  // little-endian, as in the records
void SetWordElement(uint8_t* array, int i, uint16_t value);
uint32_t GetLongElement(const uint8_t* array, int i);
void SetLongElement(uint8_t* array, int i, uint32_t value);
std::string GetStringElement(const uint8_t* array, int i, int size);
void SetStringElement(uint8_t* array, int i, int size, std::string_view text);

// A blank screen, an empty save stack, the whole screen as report window and
// the normal cursor: the screen of a fresh process (tests).
void ResetScreenState();

// Shows the cell buffer on the terminal (nothing without one), only the cells
// that changed since it last did. Drawing fills the buffer alone; the key reads
// present it, and so must whatever waits for something else (a lock, a pause).
void PresentScreen();
// The setup program's screen: the terminal's alternate screen while it
// runs. Once left, nothing is presented any more and the report is plain text.
void EnterFullScreen();
void LeaveFullScreen();
bool ScreenWasLeft();

// The batch report window: text written at the window's cursor, scrolling
// inside columns left..right and rows top..bottom (1-based, inclusive). A
// report line is presented as it is written: the sysop watches it come.
void SetOutputWindow(int left, int top, int right, int bottom);
void ConsoleWrite(std::string_view cp437);  // "\n" starts a new line
void ConsoleSetAttribute(uint8_t attribute);
void ConsoleClear();  // clears the window, cursor to its top left
