/*
 * Gives textures their RGBA pixels, either at once from memory or built-in patterns, or later from
 * a PNG or JPEG. The two loaders read only the image header, so size and format errors throw at
 * load time, while the costly decoding waits for the first call of pixels(). That call keeps its
 * result for later ones, and on failure records an error and supplies a flat fill instead of
 * throwing.
 */
#include "platform/render/Texture.h"

#include "platform/data/Registry.h"
#include "platform/files/Files.h"

#include <cmath>
#include <limits>

// Private copy of the decoder: static functions, so another part of the program may use
// stb_image too without clashing symbols.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace sc::render {

namespace {
// stb_image keeps just the latest reason, so this has to be read right after the call that failed.
// The null check matters because a std::string cannot be built from a null pointer.
std::string failureReason() {
    const char* r = stbi_failure_reason();
    return r ? r : "unknown reason";
}
}  // namespace

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), decoded_(true), pixels_(std::move(rgba)) {
    // Tests pixels_, since rgba has already been moved from. The factors are widened before
    // multiplying so that large sizes cannot overflow int.
    if (width_ <= 0 || height_ <= 0 || pixels_.size() != size_t(width_) * size_t(height_) * 4)
        throw DataError("texture '" + name_ + "': " + std::to_string(pixels_.size()) + " bytes do not make " +
                        std::to_string(width_) + " x " + std::to_string(height_) + " RGBA pixels");
}

// The bytes read here serve the header check and are then dropped; pixels() reads the file again
// through file_.
std::shared_ptr<Texture> Texture::fromFile(std::string name, const std::filesystem::path& file) {
    std::string why;
    const std::optional<std::vector<unsigned char>> bytes = files::read(file, &why);
    if (!bytes) throw DataError(file.string() + ": the texture file " + why);
    // stb_image takes the length as an int, so a larger size would not survive the cast below.
    if (bytes->size() > size_t(std::numeric_limits<int>::max()))
        throw DataError(file.string() + ": the texture file is over 2 GiB");
    int w = 0, h = 0, channels = 0;
    const int ok = stbi_info_from_memory(bytes->data(), int(bytes->size()), &w, &h, &channels);
    if (!ok) throw DataError(file.string() + ": not a PNG image (" + failureReason() + ")");
    // At the limit the RGBA pixels take 16384 x 16384 x 4 bytes, exactly 1 GiB.
    if (w > 16384 || h > 16384) throw DataError(file.string() + ": the image is larger than 16384 pixels");
    std::shared_ptr<Texture> t(new Texture());
    t->name_ = std::move(name);
    t->width_ = w;
    t->height_ = h;
    t->file_ = file;
    return t;
}

// Unlike fromFile, this keeps the encoded bytes until pixels() decodes them, as there is no file
// to return to; `where` only names the source in errors.
std::shared_ptr<Texture> Texture::fromEncoded(std::string name, std::vector<uint8_t> encoded, const std::string& where) {
    int w = 0, h = 0, channels = 0;
    if (encoded.size() > size_t(INT32_MAX) ||
        !stbi_info_from_memory(encoded.data(), int(encoded.size()), &w, &h, &channels))
        throw DataError(where + ": not a PNG or JPEG image (" + failureReason() + ")");
    if (w > 16384 || h > 16384) throw DataError(where + ": the image is larger than 16384 pixels");
    std::shared_ptr<Texture> t(new Texture());
    t->name_ = std::move(name);
    t->width_ = w;
    t->height_ = h;
    t->encoded_ = std::move(encoded);
    t->where_ = where;
    return t;
}

const std::vector<uint8_t>& Texture::pixels() const {
    if (decoded_) return pixels_;
    // Set before the work, so a failed decode is not tried again and later calls return the fill.
    decoded_ = true;
    int w = 0, h = 0, channels = 0;
    std::string why;
    std::optional<std::vector<unsigned char>> bytes;
    if (encoded_.empty()) bytes = files::read(file_, &why);
    // Null only when the file could not be read, which the error text below relies on to pick its
    // reason.
    const std::vector<unsigned char>* source = encoded_.empty() ? (bytes ? &*bytes : nullptr) : &encoded_;
    stbi_uc* data = nullptr;
    // Checked under 2 GiB when it was loaded; a file grown past that since reads as unreadable.
    if (source && source->size() <= size_t(std::numeric_limits<int>::max()))
        data = stbi_load_from_memory(source->data(), int(source->size()), &w, &h, &channels, 4);
    const std::string where = encoded_.empty() ? file_.string() : where_;
    // width_ and height_ were fixed at load, so an image of another size is refused to keep
    // pixels_ at width_ x height_ x 4 bytes.
    if (data && w == width_ && h == height_) {
        pixels_.assign(data, data + size_t(w) * size_t(h) * 4);
    } else {
        error_ = where + ": " +
                 (data      ? std::string("the image changed size after it was loaded")
                  : !source ? "the texture file " + why
                            : failureReason());
        // 128 in all four channels: a half-transparent mid grey of the expected size.
        pixels_.assign(size_t(width_) * size_t(height_) * 4, 128);
    }
    stbi_image_free(data);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(encoded_);  // decoded once: the bytes are no longer needed
    return pixels_;
}

namespace {

// Tiling value noise: random values on a coarse lattice, smoothly interpolated, two octaves.
std::vector<uint8_t> noisePixels(int size) {
    // Hashes a lattice point to a repeatable value in 0..1; the unsigned arithmetic wraps by
    // definition.
    auto lattice = [](int x, int y, int period) {
        // Wraps negatives too: with period 8, -1 becomes 7 and 8 becomes 0, which makes the
        // opposite edges match.
        x = ((x % period) + period) % period;
        y = ((y % period) + period) % period;
        uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(period) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
    };
    auto octave = [&](float x, float y, int period) {
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        float fx = x - float(x0), fy = y - float(y0);
        // Eases the fraction so the slope is zero at lattice points and the cells show no creases.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const float a = lattice(x0, y0, period), b = lattice(x0 + 1, y0, period);
        const float c = lattice(x0, y0 + 1, period), d = lattice(x0 + 1, y0 + 1, period);
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    };
    std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float u = float(x) / float(size), v = float(y) / float(size);
            // Each frequency equals its period, so the pattern closes after one texture width. The
            // weights add up to 1, which keeps n within 0..1.
            const float n = 0.65f * octave(u * 8, v * 8, 8) + 0.35f * octave(u * 16, v * 16, 16);
            const auto g = uint8_t(std::lround(std::clamp(n, 0.0f, 1.0f) * 255));
            uint8_t* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = p[1] = p[2] = g;
            p[3] = 255;
        }
    return px;
}

}  // namespace

// Names match exactly, each call builds a new texture, and an unknown name gives null rather than
// an exception.
std::shared_ptr<Texture> Texture::builtIn(std::string_view name) {
    if (name == "White") return std::make_shared<Texture>("White", 1, 1, std::vector<uint8_t>{255, 255, 255, 255});
    if (name == "Noise") return std::make_shared<Texture>("Noise", 128, 128, noisePixels(128));
    return nullptr;
}

}  // namespace sc::render
