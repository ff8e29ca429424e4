// The fields of the configuration record, for saves that put onto the stored
// record only what this process changed, and for the box that names a field
// two processes changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/record_fields.h"
#include "core/setup_config.h"

// Option bytes are a field per bit; the run state (stamp, day flags) is
// written by every save from the saving process. Names UTF-8, for the
// conflict box.
using ConfigField = RecordField;

// Every byte of the record belongs to exactly one field (an option byte to
// its eight bit fields).
std::span<const ConfigField> ConfigFields();

// Puts onto `merged` (the stored record) every field other than the run
// state where `mine` differs from `loaded`. Returns the fields the stored
// record changed too, to another value than `mine`; `merged` is then only
// partly merged and not to be written.
std::vector<int> MergeChangedSettings(const SetupConfig& loaded, const SetupConfig& mine, SetupConfig& merged);

// Copies field `field` from `from` into `to`.
void CopyConfigField(int field, const SetupConfig& from, SetupConfig& to);
