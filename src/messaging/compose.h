// Messages made from the sysop's templates: placeholders filled from the
// current user, the text re-flowed into lines of about 74 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "userbase/user_record.h"

inline constexpr size_t kTemplateSize = 4000;

struct MessageTemplate {
  uint8_t bytes[kTemplateSize];
  size_t count = 0;
};

// Values the caller adds to the user's own.
struct PlaceholderContext {
  uint16_t days = 0;
  struct ActivityWindowSums sums {};
};

// MessageTextDir + name, first 4000 bytes; false (after the report) when it cannot be opened.
bool ReadTemplate(std::string_view name, MessageTemplate& out);

std::string ExpandPlaceholder(std::string_view word, const PlaceholderContext& context);

// Starts a message in CurrentWriter and writes the template's text into it.
void ComposeMessage(const uint8_t* text, size_t count, const PlaceholderContext& context);
inline void ComposeMessage(const MessageTemplate& t, const PlaceholderContext& context) {
  ComposeMessage(t.bytes, t.count, context);
}
