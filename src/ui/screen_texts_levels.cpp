// The texts of the level manager (boxes 13 and 24, help lines 177 to 191).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

void AddLevelTexts(TextArray& texts) { (void)texts; }

}  // namespace screen_texts
