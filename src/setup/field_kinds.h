// How each kind of field item shows its value beside its label and how it is
// edited: numbers, texts, paths, times, dates, flags, flag conditions, the
// password, check boxes, tri-state boxes, choice buttons and cycle fields.
#pragma once

#include <string>

#include "setup/drawing_state.h"
#include "setup/menu_items.h"

// Each kind is one row in field_kinds.cpp: where its value lies, how it
// shows, how it is edited and what Enter and Space do with it.

// Fields a form's Up and Down step into: the kinds edited on their line and
// the coloured lines.
bool IsFieldKind(int kind);
// Marks that Space toggles: check boxes, tri-state boxes, choice buttons.
bool IsToggleKind(int kind);
// Fields that Enter steps through their values.
bool IsCycleKind(int kind);

// Bytes of the binding an item reads and writes: false when it names no
// place or reaches past its binding (such an item shows and edits nothing).
bool FieldFits(const MenuItem& item);

// The column a field's value starts at: the bar's for marks and for
// coloured lines shown on their bar, else one right of the bar.
int ValueColumn(const MenuItem& item);

// The value as text, as the field shows it (empty for kinds that show none).
std::string FieldValueText(const MenuItem& item);

// Writes the values of all items of the header, at their rows on this screen.
void ShowMenuValues(int header);

// Enter on a field of kinds 10 to 27: the edit loop at the item's row (its
// `y` already moved for a tall screen); Esc leaves the value as it was.
void EditField(const MenuItem& item);
// Enter or Space on a check box, tri-state box or choice button; Enter on a
// cycle field. `header`: the menu whose values a choice redraws.
void ToggleField(const MenuItem& item, int header);
// The editor of coloured lines and colour strings, handed in by the engine
// that owns it (it edits on the places these kinds define).
using ColourLineEditor = void (*)(const MenuItem& item, DrawingState& drawing);
// Enter on an item of any field kind: its edit, its colour editor or its
// toggle. False when the item is no field.
bool EnterField(const MenuItem& item, int header, DrawingState& drawing, ColourLineEditor editColours);
