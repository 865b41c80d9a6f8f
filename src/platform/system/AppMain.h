#pragma once
// Included by the file that defines main(). On Android SDL's activity calls SDL_main in
// libmain.so: SDL_main.h renames main() to it. Elsewhere it changes nothing.

#if defined(__ANDROID__)
#include <SDL_main.h>
#endif
