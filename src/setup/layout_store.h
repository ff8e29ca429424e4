// The layouts of the statistics and last-callers lists in the layout file,
// loaded into and stored from the setup's layout buffer, one record each.
#pragma once

// Reads record `slot` into the layout buffer: a record beyond the end of the
// file, or no file at all, is an empty layout. False (after the file's
// report) when the file is there but cannot be opened; the buffer is then
// unchanged.
bool LoadLayoutSlot(int slot);

// True when the layout file can be written (it need not exist yet); the
// file's report otherwise.
bool LayoutFileIsWritable();

// Writes the layout buffer as record `slot`, the other records untouched; a
// shorter file is extended with zero records first. False (after the
// report) when the file cannot be opened.
bool StoreLayoutSlot(int slot);

// Before a copy into `slot`: the slot's record as stored now counts as
// loaded. False (after the report) when the file cannot be opened.
bool NoteStoredLayout(int slot);

// The store of the editor: like StoreLayoutSlot, but a record that another
// setup stored since this one loaded it (other than the buffer) is not
// overwritten: kStoredByAnother, and the stored record is kept aside for
// the sysop's answer.
enum class LayoutStore { kStored, kNotOpened, kStoredByAnother };
LayoutStore StoreLayoutUnlessStoredElsewhere(int slot);
// Theirs: the record kept aside into the buffer, as loaded.
void TakeStoredLayout();
// Mine: the record kept aside counts as loaded, so the next store overwrites it.
void OverrideStoredLayout();
