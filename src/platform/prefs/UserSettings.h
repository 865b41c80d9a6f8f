#pragma once
// The player's settings: camera sensitivity and vertical inversion, music and voice volumes,
// graphics quality and the frame-rate cap. They live in the preference store as integers under
// keys of their own (README, "Stored preferences"); this service owns their ranges and defaults,
// reads them at start, clamps what it finds there, saves one key per change and tells listeners.
//
// The store answers 0 for a key it has never seen, so every key is laid out with 0 meaning "the
// default": volumes are kept as the percentage they are turned DOWN from full, the graphics
// quality counts from 1 with 0 for the platform's choice, and the sensitivity's 0 (never a valid
// per-mille value) reads as 1×.
//
// Main thread only, like the store itself.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace sc {

class Prefs;
class Log;

// Stored values of the "GraphicsQuality" key (0: the platform's default).
enum class GraphicsQuality : int {
    Low = 1,     // no shadows, the 3D picture at 3/4 of the window's resolution
    Medium = 2,  // shadows on a 1024² map, full resolution
    High = 3,    // shadows on a 2048² map, full resolution
};

// What a fresh install gets: High on desktop machines, Medium on phones and tablets.
GraphicsQuality platformGraphicsDefault();
// "LOW", "MEDIUM", "HIGH".
std::string_view graphicsQualityName(GraphicsQuality quality);

class UserSettings {
public:
    enum class Setting { CameraSensitivity,
                         InvertLook,
                         MusicVolume,
                         VoiceVolume,
                         Graphics,
                         FrameCap };

    // The preference keys.
    static constexpr std::string_view kCameraSensitivityKey = "CameraSensitivity";  // per-mille, 250..2000
    static constexpr std::string_view kInvertLookKey = "InvertLook";                // 0 or 1
    static constexpr std::string_view kMusicAttenuationKey = "MusicAttenuation";    // percent below full, 0..100
    static constexpr std::string_view kVoiceAttenuationKey = "VoiceAttenuation";    // percent below full, 0..100
    static constexpr std::string_view kGraphicsQualityKey = "GraphicsQuality";      // 0 default, 1..3
    static constexpr std::string_view kFrameCapKey = "FrameCap";                    // 0 default, 30 or 60

    static constexpr float kMinCameraSensitivity = 0.25f;  // × the orbit camera's aiming speeds
    static constexpr float kMaxCameraSensitivity = 2.0f;
    static constexpr int kLowFrameCap = 30;   // frames per second
    static constexpr int kHighFrameCap = 60;  // frames per second, the default

    // Starts on the defaults; load() reads the store. `graphicsDefault` stands for a stored 0.
    UserSettings(Prefs& prefs, Log& log, GraphicsQuality graphicsDefault = platformGraphicsDefault());
    UserSettings(const UserSettings&) = delete;
    UserSettings& operator=(const UserSettings&) = delete;

    // Reads every key. A stored value outside its range is clamped (or, for the graphics
    // quality, replaced by the default) with ONE warning naming the key, once per run for that
    // value; the store is not written. Listeners hear of each setting whose value changed.
    void load();

    // ---- Values ---------------------------------------------------------------------------
    // The factor on the orbit camera's horizontal and vertical aiming speeds, 0.25..2.
    float cameraSensitivity() const { return float(sensitivityPerMille_) / 1000.0f; }
    // Whether a drag up on the camera pad looks down (the vertical aiming is negated).
    bool invertLook() const { return invertLook_; }
    int musicVolume() const { return musicVolume_; }  // percent, 0..100
    int voiceVolume() const { return voiceVolume_; }  // percent, 0..100
    GraphicsQuality graphicsQuality() const { return graphics_; }
    int frameCap() const { return frameCap_; }  // 30 or 60 frames per second
    // The shortest real time one frame of the windowed game may take, seconds.
    double frameSeconds() const { return 1.0 / double(frameCap_); }

    // ---- Changes: each clamps, and when the value changes saves its one key and tells the
    // listeners (in the order they subscribed) before returning --------------------------------
    void setCameraSensitivity(float factor);
    void setInvertLook(bool invert);
    void setMusicVolume(int percent);
    void setVoiceVolume(int percent);
    void setGraphicsQuality(GraphicsQuality quality);
    void setFrameCap(int framesPerSecond);  // the nearer of 30 and 60

    // ---- Listeners ------------------------------------------------------------------------
    using Listener = std::function<void(Setting)>;

    // Keeps a listener subscribed while it lives. Empty when default-made or moved from. It must
    // not outlive the settings.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { reset(); }
        void reset();
        explicit operator bool() const { return owner_ != nullptr; }

    private:
        friend class UserSettings;
        Subscription(UserSettings* owner, int id) : owner_(owner), id_(id) {}
        UserSettings* owner_ = nullptr;
        int id_ = 0;
    };

    // A listener may subscribe or unsubscribe others, or itself, while it is told.
    [[nodiscard]] Subscription subscribe(Listener listener);

private:
    // Reads `key`, keeps it within lo..hi (0 stands for `zeroMeans`), warns once when it had to.
    int readStored(std::string_view key, int lo, int hi, int zeroMeans, std::string_view unit);
    void save(std::string_view key, int storedValue, Setting changed);
    void notify(Setting changed);

    Prefs& prefs_;
    Log& log_;
    GraphicsQuality graphicsDefault_;
    int sensitivityPerMille_ = 1000;
    bool invertLook_ = false;
    int musicVolume_ = 100;
    int voiceVolume_ = 100;
    GraphicsQuality graphics_;
    int frameCap_ = kHighFrameCap;
    std::map<std::string, int, std::less<>> warned_;      // key → the bad stored value already reported
    std::map<int, std::shared_ptr<Listener>> listeners_;  // by subscription id, in subscribing order
    int nextId_ = 1;
};

}  // namespace sc
