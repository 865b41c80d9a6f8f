package org.stormcity.game;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity: SDL's activity with the game's libraries. SDL loads them in this order
 * and then calls SDL_main in libmain.so (src/app/main.cpp).
 */
public class StormCityActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "SDL2_mixer", "main"};
    }
}
