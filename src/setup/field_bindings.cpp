/*
 * Turns the binding number of a menu item into the bytes it stands for, in the configuration, the
 * edited user, the web settings, the edited level rule or the layout buffer. TargetOf resolves the
 * fixed numbers in its switch; numbers from 128 up index a list that RegisterBinding fills. That
 * list holds record, offset and size rather than pointers and grows only at its end, so a number
 * once handed out keeps its meaning for the whole run.
 */
#include "setup/field_bindings.h"

#include <cstddef>
#include <vector>

#include "core/setup_config.h"
#include "setup/level_list.h"
#include "setup/menu_items.h"
#include "setup/web_settings_edit.h"
#include "userbase/user_record.h"

uint8_t LayoutBuffer[kLayoutBufferSize];

namespace {

template <typename Record>
BindingTarget Span(Record& record, size_t offset, size_t size) {
  return {reinterpret_cast<uint8_t*>(&record) + offset, size};
}

// Bindings numbered by RegisterBinding, from here on.
constexpr int kFirstRegistered = 128;

std::vector<BindingPlace>& Registered() {
  // A function's static is built on the first call, so RegisterBinding also works from another
  // file's static initialiser, whatever order those run in.
  static std::vector<BindingPlace> places;
  return places;
}

BindingTarget TargetOfRegistered(int binding) {
  const std::vector<BindingPlace>& places = Registered();
  size_t n = static_cast<size_t>(binding - kFirstRegistered);
  // Numbers below 128 that the switch does not know, 0 among them, end here with an empty target.
  // 130 would be the third place registered.
  if (binding < kFirstRegistered || n >= places.size()) return {};
  const BindingPlace& place = places[n];
  switch (place.record) {
    case BoundRecord::kConfig: return Span(Config, place.offset, place.size);
    case BoundRecord::kUser: return Span(CurrentUser, place.offset, place.size);
    case BoundRecord::kWebSettings: return Span(WebEdit, place.offset, place.size);
  }
  return {};
}

#define USER(field, size) Span(CurrentUser, offsetof(UserRecord, field), size)
#define CONFIG(field, size) Span(Config, offsetof(SetupConfig, field), size)

}  // namespace

BindingTarget TargetOf(int binding) {
  switch (binding) {
    case kBindUserName: return USER(name, 36);
    case kBindUserLocation: return USER(location, 26);
    case kBindUserOrganisation: return USER(organisation, 4 * 51);
    case kBindUserHandle: return USER(handle, 36);
    case kBindUserComment: return USER(comment, 81);
    case kBindUserPassword: return USER(passwordCrc, 4);
    case kBindUserLastTime: return USER(lastTime, 6);
    case kBindUserLastDate: return USER(lastDate, 9);
    case kBindUserAttributes: return USER(attribute, 2);
    case kBindUserFlags: return USER(flags, 4);
    case kBindUserPasswordChange: return USER(lastPwdChange, 1);
    case kBindUserGroup: return USER(group, 2);
    case kBindUserForward: return USER(forwardTo, 36);
    case kBindUserProtocol: return USER(defaultProtocol, 1);
    case kBindUserFileGroup: return USER(fileGroup, 2);
    case kBindUserMessageGroup: return USER(msgGroup, 2);
    case kBindChoices: return CONFIG(SortOrder, 4);
    case kBindGlobalLevels: return CONFIG(GlobalMinLevel, 6);
    case kBindFlagConditions: return CONFIG(GlobalSelectFlags, 3 * sizeof(FlagCondition));
    case kBindGlobalAttributes: return CONFIG(GlobalAttributeChange, 4);
    case kBindEnterPrompt: return CONFIG(EnterPrompt, sizeof Config.EnterPrompt);
    case kBindSampleUser: return CONFIG(SampleUserFlags, 6);
    case kBindEditorLines: return CONFIG(EditorTitleLine1, 3 * sizeof(ColouredLine<80>));
    case kBindBarColours: return CONFIG(BarColours, sizeof Config.BarColours);
    case kBindFrameTemplate: return CONFIG(FrameTemplate, sizeof Config.FrameTemplate);
    case kBindTitleMarkers: return CONFIG(TitleMarkers, sizeof Config.TitleMarkers);
    case kBindColourPatterns: return CONFIG(ColourPatterns, sizeof Config.ColourPatterns);
    // The pointer is asked for anew at each call, so a target should not be kept once another rule
    // may be in hand.
    case kBindLevelRule: return {reinterpret_cast<uint8_t*>(EditedLevelRule()), sizeof(LevelRule)};
    // The three layout bindings share one buffer: 1920 bytes, the single byte after them, and the
    // last 9 bytes, since 2273 + 9 is kLayoutBufferSize.
    case kBindLayoutLines: return {LayoutBuffer, 1920};
    case kBindLayoutLength: return {LayoutBuffer + 1920, 1};
    case kBindLayoutName: return {LayoutBuffer + 2273, 9};
    default: return TargetOfRegistered(binding);
  }
}

namespace {
// A menu item names its binding in one byte.
constexpr size_t kRegisteredRoom = 256 - kFirstRegistered;
bool registeredFull = false;
}  // namespace

int RegisterBinding(BindingPlace place) {
  std::vector<BindingPlace>& places = Registered();
  for (size_t n = 0; n < places.size(); ++n)
    if (places[n].record == place.record && places[n].offset == place.offset && places[n].size == place.size)
      return kFirstRegistered + static_cast<int>(n);
  // A number past the byte would wrap round to another field's binding.
  if (places.size() == kRegisteredRoom) {
    // Set when a new place is refused, not when the 128th is taken, and never cleared again.
    registeredFull = true;
    return 0;
  }
  places.push_back(place);
  // The first place gets 128, the 128th gets 255.
  return kFirstRegistered + static_cast<int>(places.size()) - 1;
}

bool RegisteredBindingsOverflowed() { return registeredFull; }
