/*
 * Holds the loaded and the active web settings as two separate copies.
 */
#include "core/web_settings.h"

WebSettings LoadedWebSettings;

namespace {
WebSettings active;
}

const WebSettings& ActiveWebSettings() { return active; }

void SetActiveWebSettings(const WebSettings& settings) { active = settings; }
