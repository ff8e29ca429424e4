// The texts of the menu style screen (box 18, help lines 137 to 146).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

void AddMenuStyleTexts(TextArray& texts) { (void)texts; }

}  // namespace screen_texts
