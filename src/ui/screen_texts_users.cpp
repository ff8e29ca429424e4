// The texts of the user editor (boxes 20 to 22, help lines 147 to 176).
#include "core/cp437.h"
#include "ui/screen_text_builder.h"

namespace screen_texts {

void AddUserEditorTexts(TextArray& texts) { (void)texts; }

}  // namespace screen_texts
