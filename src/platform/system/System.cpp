/*
 * Each request is noted first, in the trace or a flag, so headless runs can check it without
 * touching the desktop.
 */
#include "platform/system/System.h"

#include "platform/core/Trace.h"

#include <SDL.h>

namespace sc {

void DesktopSystem::openUrl(const std::string& address) {
    trace_.record("url", Json{{"address", address}});
    if (!headless_) SDL_OpenURL(address.c_str());
}

void DesktopSystem::setScreenNeverSleep() {
    neverSleep_ = true;
    if (!headless_) SDL_DisableScreenSaver();
}

}  // namespace sc
