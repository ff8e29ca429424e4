// The texts of the user and file statistics screens and the statistics setup (boxes 9, 10, 11; help lines 87 to 111).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

void AddStatisticsTexts(TextArray& texts) { (void)texts; }

}  // namespace screen_texts
