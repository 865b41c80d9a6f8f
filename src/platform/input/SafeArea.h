#pragma once
// The display's safe area: how much of each screen edge a notch, rounded corners or a gesture bar
// take, in window pixels. SDL 2.26 has no call for it; on Android the activity reads the window's
// insets (display cutout and system gesture areas) and hands them over through
// StormCityActivity.nativeSetSafeInsets whenever they change. Elsewhere the platform tells
// nothing and the insets are zero (the UI still keeps its own minimum margin, UiLayout.h).

#include "platform/input/Input.h"

namespace sc {

// The latest insets the platform reported; zero where it reports none. Any thread may report;
// the frame reads them on the main thread (SdlInput::newFrame).
EdgeInsets platformSafeInsets();

}  // namespace sc
