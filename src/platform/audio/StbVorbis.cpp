// The Ogg Vorbis decoder, compiled once here from the single-file library; AudioClip.cpp
// includes only its declarations. (libstb.a also carries it, but the build links no libstb.)
#include <stb/stb_vorbis.h>
