// What both writers share with the area code: the current writer, addresses,
// MSGID serials and the message time stamp.
#include "core/dates.h"
#include "core/helpers.h"
#include "messaging/message_writer.h"
#include "platform/os.h"

MessageWriter* CurrentWriter = nullptr;

std::string AddressText(const NetAddress& a) {
  std::string text = WordToStr(a.zone) + ":" + WordToStr(a.net) + "/" + WordToStr(a.node);
  if (a.point != 0) text += "." + WordToStr(a.point);
  return text;
}

std::string EightHexDigits(uint32_t value, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = digits[value & 15];
  return text;
}

namespace {

bool serialTaken = false;
uint32_t lastSerial = 0;

}  // namespace

// A MSGID must be unique for its address: messages written within one second
// would share the clock's serial, so only the run's first one takes it.
std::string MsgIdSerial() {
  lastSerial = serialTaken ? lastSerial + 1 : static_cast<uint32_t>(UnixNow()) - 0x30000000u;
  serialTaken = true;
  return EightHexDigits(lastSerial, false);
}

void RestartMsgIdSerials() { serialTaken = false; }

MessageDateTime CurrentMessageDateTime() {
  os::ClockReading now = os::CurrentClock().Now();
  MessageDateTime when;
  when.dateTime.date = {static_cast<int16_t>(now.year), static_cast<int16_t>(now.month),
                        static_cast<int16_t>(now.day), static_cast<int16_t>(now.dayOfWeek)};
  when.dateTime.hour = static_cast<int16_t>(now.hour);
  when.dateTime.minute = static_cast<int16_t>(now.minute);
  when.dateTime.second = static_cast<int16_t>(now.second);
  when.hundredths = static_cast<int16_t>(now.hundredths);
  return when;
}
