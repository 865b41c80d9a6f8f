#pragma once
// 2D textures: RGBA8 pixels, top row first. A PNG file (assets/textures/<name>.png), or an image
// inside a model file, is checked when it is loaded and decoded only when the renderer first
// needs its pixels, so headless runs never pay for decoding. Built-in textures: "White" (1 × 1) and "Noise" (128 × 128 tiling value
// noise, for effects such as the hero's aura).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sc::render {

class Texture {
public:
    // A texture from pixels in memory (width × height × 4 bytes, top row first).
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba);
    // Checks that `file` is an image it can decode and reads its size; throws sc::DataError
    // naming the file when not.
    static std::shared_ptr<Texture> fromFile(std::string name, const std::filesystem::path& file);
    // A texture from an encoded PNG or JPEG image in memory (as a model file holds them): its size
    // is read now, its pixels decoded when first needed. Throws sc::DataError naming `where` when
    // the bytes are not an image it can decode.
    static std::shared_ptr<Texture> fromEncoded(std::string name, std::vector<uint8_t> encoded, const std::string& where);
    // "White" or "Noise"; null for other names.
    static std::shared_ptr<Texture> builtIn(std::string_view name);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool repeat = true;  // wrap (true) or clamp at the edges

    // The pixels, decoded on first use. A file that has become unreadable since it was checked
    // gives a mid-grey image of the same size; `error()` then says why.
    const std::vector<uint8_t>& pixels() const;
    const std::string& error() const { return error_; }

private:
    Texture() = default;
    std::string name_;
    int width_ = 0;
    int height_ = 0;
    std::filesystem::path file_;            // empty for textures made in memory
    mutable std::vector<uint8_t> encoded_;  // the image before decoding, for textures from encoded bytes (freed once decoded)
    std::string where_;                     // what to name in a decoding error of those
    mutable bool decoded_ = false;
    mutable std::vector<uint8_t> pixels_;
    mutable std::string error_;
};

using TextureRef = std::shared_ptr<const Texture>;

}  // namespace sc::render
