package org.stormcity.game;

import android.graphics.Insets;
import android.os.Build;
import android.os.Bundle;
import android.view.DisplayCutout;
import android.view.View;
import android.view.WindowInsets;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's activity with the game's libraries. SDL loads them in this order
 * and then calls SDL_main in libmain.so (src/app/main.cpp).
 *
 * It also tells the game how much of each screen edge a notch, rounded corners or the gesture
 * bar take (src/platform/input/SafeArea.h), so that the on-screen buttons keep clear of them.
 */
public class StormCityActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "SDL2_mixer", "main"};
    }

    // Pixels along each edge of the window; implemented in src/platform/input/SafeArea.cpp.
    private static native void nativeSetSafeInsets(int left, int top, int right, int bottom);

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        super.onCreate(savedInstanceState);
        if (Build.VERSION.SDK_INT < Build.VERSION_CODES.P) return;  // no cutouts to report before Android 9
        View root = getWindow().getDecorView();
        root.setOnApplyWindowInsetsListener((view, insets) -> {
            reportSafeInsets(insets);
            return view.onApplyWindowInsets(insets);
        });
    }

    private static void reportSafeInsets(WindowInsets insets) {
        int left = 0, top = 0, right = 0, bottom = 0;
        DisplayCutout cutout = insets.getDisplayCutout();
        if (cutout != null) {
            left = cutout.getSafeInsetLeft();
            top = cutout.getSafeInsetTop();
            right = cutout.getSafeInsetRight();
            bottom = cutout.getSafeInsetBottom();
        }
        if (Build.VERSION.SDK_INT >= Build.VERSION_CODES.Q) {
            // Where a swipe belongs to the system (the gesture bar): a button there would fight it.
            Insets gestures = insets.getMandatorySystemGestureInsets();
            left = Math.max(left, gestures.left);
            top = Math.max(top, gestures.top);
            right = Math.max(right, gestures.right);
            bottom = Math.max(bottom, gestures.bottom);
        }
        try {
            nativeSetSafeInsets(left, top, right, bottom);
        } catch (UnsatisfiedLinkError e) {
            // The game's library is not loaded yet; the next inset change reports again.
        }
    }
}
