/*
 * Builds a complete WAVE file in memory as a byte string and, on request, writes it to disk. The
 * bytes depend only on the arguments, so a test can work out size and samples beforehand. Numbers
 * are copied in the machine's own byte order, which is what RIFF expects on a little-endian
 * machine.
 */
#pragma once
// Tiny WAVE files with a known number of samples, written by the tests themselves.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace sc::test {

enum class WavSamples { U8,
                        S16,
                        F32 };

// A RIFF WAVE file of `frames` frames; samples follow a fixed saw pattern.
inline std::string wavBytes(int channels, int rate, int frames, WavSamples kind = WavSamples::S16) {
    const int bytesPer = kind == WavSamples::U8 ? 1 : kind == WavSamples::S16 ? 2
                                                                              : 4;
    const uint16_t format = kind == WavSamples::F32 ? 3 : 1;
    const uint32_t dataBytes = uint32_t(frames) * uint32_t(channels) * uint32_t(bytesPer);
    std::string out;
    auto u32 = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 100 stereo S16 frames give 400 data bytes,
    // 436 here and a file of 444.
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(format);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * bytesPer));
    u16(uint16_t(channels * bytesPer));
    u16(uint16_t(bytesPer * 8));
    out += "data";
    u32(dataBytes);
    for (int i = 0; i < frames * channels; ++i) {
        const int saw = (i * 37) % 2000 - 1000;  // -1000 .. 999
        if (kind == WavSamples::U8) {
            // Eight-bit samples are unsigned around 128; saw / 8 spans -125 to 124, so the bytes
            // run from 3 to 252 and don't wrap.
            out.push_back(char(uint8_t(128 + saw / 8)));
        } else if (kind == WavSamples::S16) {
            u16(uint16_t(int16_t(saw)));
        } else {
            const float f = float(saw) / 32768.0f;
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            u32(bits);
        }
    }
    return out;
}

inline void writeWav(const std::filesystem::path& file, int channels, int rate, int frames,
                     WavSamples kind = WavSamples::S16) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << wavBytes(channels, rate, frames, kind);
}

}  // namespace sc::test
