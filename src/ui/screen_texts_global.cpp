// The texts of the global user change and the sorter (boxes 4 and 5, help lines 58 to 71).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

void AddGlobalChangeTexts(TextArray& texts) { (void)texts; }

}  // namespace screen_texts
