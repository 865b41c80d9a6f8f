#include "platform/input/SafeArea.h"

#include <atomic>

#if defined(__ANDROID__)
#include <jni.h>
#endif

namespace sc {

namespace {

// Written on Android's UI thread, read on the game's: one atomic per edge, pixels. The activity
// sends all four together and they change only on a rotation or a cutout mode switch, so a frame
// that reads half of a change draws one frame with a mixed margin at worst.
struct ReportedInsets {
    std::atomic<int> left{0}, top{0}, right{0}, bottom{0};
};

ReportedInsets& reported() {
    static ReportedInsets insets;  // the activity's channel: there is one display
    return insets;
}

}  // namespace

EdgeInsets platformSafeInsets() {
    const ReportedInsets& r = reported();
    return EdgeInsets{float(r.left.load(std::memory_order_relaxed)), float(r.top.load(std::memory_order_relaxed)),
                      float(r.right.load(std::memory_order_relaxed)), float(r.bottom.load(std::memory_order_relaxed))};
}

}  // namespace sc

#if defined(__ANDROID__)
// Called by org.stormcity.game.StormCityActivity with the window's insets in pixels.
extern "C" JNIEXPORT void JNICALL Java_org_stormcity_game_StormCityActivity_nativeSetSafeInsets(JNIEnv*, jclass, jint left,
                                                                                               jint top, jint right,
                                                                                               jint bottom) {
    auto clampPixels = [](jint v) { return v < 0 ? 0 : v > 4096 ? 4096 : int(v); };
    sc::ReportedInsets& r = sc::reported();
    r.left.store(clampPixels(left), std::memory_order_relaxed);
    r.top.store(clampPixels(top), std::memory_order_relaxed);
    r.right.store(clampPixels(right), std::memory_order_relaxed);
    r.bottom.store(clampPixels(bottom), std::memory_order_relaxed);
}
#endif
