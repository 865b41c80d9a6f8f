/*
 * Keeps the player's settings in memory, backed by integers in the preference store, and tells
 * subscribers which setting changed. load() reads the stored values, brings bad ones into range
 * and announces only the fields that differ from memory. The setters go the other way: limit the
 * argument, return if nothing changes, update the field, then let save() store the integer and
 * notify. Because the store answers 0 for a key never set, each setting is encoded so that 0 gives
 * its default.
 */
#include "platform/prefs/UserSettings.h"

#include "platform/core/Log.h"
#include "platform/prefs/Prefs.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace sc {

namespace {

// Sensitivity is stored in thousandths of the factor: 250 is 0.25, 1000 is 1.0 and 2000 is 2.0.
// Zero lies below the range, so it is free to mean "never set".
constexpr int kMinSensitivityPerMille = 250;
constexpr int kMaxSensitivityPerMille = 2000;
constexpr int kDefaultSensitivityPerMille = 1000;

// Compares doubled values to avoid a fraction: with caps of 30 and 60, 44 gives 88 < 90 and so 30,
// while 45 gives 90 and so 60. The wide parameter keeps the doubling of a huge stored int from
// overflowing.
int nearerFrameCap(long long fps) {
    // Half-way between the two caps goes to the higher one, the default.
    return fps * 2 < UserSettings::kLowFrameCap + UserSettings::kHighFrameCap ? UserSettings::kLowFrameCap
                                                                              : UserSettings::kHighFrameCap;
}

}  // namespace

GraphicsQuality platformGraphicsDefault() {
#ifdef __ANDROID__
    return GraphicsQuality::Medium;
#else
    return GraphicsQuality::High;
#endif
}

std::string_view graphicsQualityName(GraphicsQuality quality) {
    switch (quality) {
        case GraphicsQuality::Low: return "LOW";
        case GraphicsQuality::Medium: return "MEDIUM";
        case GraphicsQuality::High: return "HIGH";
    }
    // Reached only by a value outside the enumerators, which a cast from an integer can produce.
    return "HIGH";
}

// ---- Subscriptions ---------------------------------------------------------------------------

UserSettings::Subscription::Subscription(Subscription&& other) noexcept : owner_(other.owner_), id_(other.id_) {
    // The moved-from object must forget the owner, or its own reset() would erase the listener
    // that now belongs to this one.
    other.owner_ = nullptr;
}

UserSettings::Subscription& UserSettings::Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Drops the listener held so far before taking over the other's. The self-check above
        // keeps a self-assignment from unsubscribing.
        reset();
        owner_ = other.owner_;
        id_ = other.id_;
        other.owner_ = nullptr;
    }
    return *this;
}

// Safe to repeat, since a cleared owner makes the next call do nothing. While the owner is set,
// the UserSettings it points to must still exist.
void UserSettings::Subscription::reset() {
    if (owner_) owner_->listeners_.erase(id_);
    owner_ = nullptr;
}

UserSettings::Subscription UserSettings::subscribe(Listener listener) {
    // Ids count upwards and are not reused after an unsubscribe, so an id copied by notify()
    // cannot come to mean a newer listener.
    const int id = nextId_++;
    listeners_.emplace(id, std::make_shared<Listener>(std::move(listener)));
    return Subscription(this, id);
}

void UserSettings::notify(Setting changed) {
    // Listeners may come and go while they are told: walk a copy of the ids, skip the gone ones,
    // and hold each function while it runs (it may unsubscribe itself).
    std::vector<int> ids;
    ids.reserve(listeners_.size());
    // A listener added during the round is not in this copy, so it first hears of the next change.
    for (const auto& [id, fn] : listeners_) ids.push_back(id);
    for (int id : ids) {
        auto it = listeners_.find(id);
        if (it == listeners_.end()) continue;
        const std::shared_ptr<Listener> fn = it->second;
        (*fn)(changed);
    }
}

// ---- Loading ---------------------------------------------------------------------------------

UserSettings::UserSettings(Prefs& prefs, Log& log, GraphicsQuality graphicsDefault)
    : prefs_(prefs), log_(log), graphicsDefault_(graphicsDefault), graphics_(graphicsDefault) {}

// Returns a usable value for a stored integer without writing the correction back. A nonzero
// `zeroMeans` replaces a stored 0; otherwise 0 goes through the range check like other values. For
// sensitivity, 0 gives 1000, 1500 stays and 3000 gives 2000 with a warning.
int UserSettings::readStored(std::string_view key, int lo, int hi, int zeroMeans, std::string_view unit) {
    const int raw = prefs_.getInt(key);
    if (raw == 0 && zeroMeans != 0) return zeroMeans;
    if (raw >= lo && raw <= hi) return raw;
    const int used = std::clamp(raw, lo, hi);
    // Remembers the last bad value warned about per key, so loading again repeats the warning only
    // if the value has changed.
    auto seen = warned_.find(key);
    if (seen == warned_.end() || seen->second != raw) {
        warned_.insert_or_assign(std::string(key), raw);
        log_.warning("settings: preference \"" + std::string(key) + "\" holds " + std::to_string(raw) +
                     ", outside " + std::to_string(lo) + ".." + std::to_string(hi) + " " + std::string(unit) +
                     "; using " + std::to_string(used));
    }
    return used;
}

void UserSettings::load() {
    const int sensitivity = readStored(kCameraSensitivityKey, kMinSensitivityPerMille, kMaxSensitivityPerMille,
                                       kDefaultSensitivityPerMille, "per-mille");
    const bool invert = readStored(kInvertLookKey, 0, 1, 0, "(off, on)") == 1;
    // The store holds how far the volume is turned down, so an unset key means full volume: a
    // stored 30 is a volume of 70.
    const int music = 100 - readStored(kMusicAttenuationKey, 0, 100, 0, "percent");
    const int voice = 100 - readStored(kVoiceAttenuationKey, 0, 100, 0, "percent");

    // Neither of these two clamps into its range like a number: a quality past the last one is
    // no quality, and a frame rate is one of two.
    GraphicsQuality graphics = graphicsDefault_;
    if (const int raw = prefs_.getInt(kGraphicsQualityKey); raw >= 1 && raw <= 3) {
        graphics = GraphicsQuality(raw);
    } else if (raw != 0 && warned_[std::string(kGraphicsQualityKey)] != raw) {
        warned_[std::string(kGraphicsQualityKey)] = raw;
        log_.warning("settings: preference \"" + std::string(kGraphicsQualityKey) + "\" holds " + std::to_string(raw) +
                     ", not 1 (low), 2 (medium) or 3 (high); using " + std::string(graphicsQualityName(graphics)));
    }
    int frameCap = kHighFrameCap;
    if (const int raw = prefs_.getInt(kFrameCapKey); raw == kLowFrameCap || raw == kHighFrameCap) {
        frameCap = raw;
    } else if (raw != 0) {
        frameCap = nearerFrameCap(raw);
        if (warned_[std::string(kFrameCapKey)] != raw) {
            warned_[std::string(kFrameCapKey)] = raw;
            log_.warning("settings: preference \"" + std::string(kFrameCapKey) + "\" holds " + std::to_string(raw) +
                         ", not 30 or 60 frames per second; using " + std::to_string(frameCap));
        }
    }

    // Every field is updated before the first notification, so a listener that reads several
    // settings sees the whole loaded set, not a mix of old and new.
    std::vector<Setting> changed;
    auto take = [&changed](auto& field, auto value, Setting s) {
        if (field == value) return;
        field = value;
        changed.push_back(s);
    };
    take(sensitivityPerMille_, sensitivity, Setting::CameraSensitivity);
    take(invertLook_, invert, Setting::InvertLook);
    take(musicVolume_, music, Setting::MusicVolume);
    take(voiceVolume_, voice, Setting::VoiceVolume);
    take(graphics_, graphics, Setting::Graphics);
    take(frameCap_, frameCap, Setting::FrameCap);
    for (Setting s : changed) notify(s);
}

// ---- Changes ---------------------------------------------------------------------------------

void UserSettings::save(std::string_view key, int storedValue, Setting changed) {
    // The caller has already set its field, and the store is updated before listeners run, so both
    // hold the new value when they are told.
    prefs_.setInt(key, storedValue);
    notify(changed);
}

void UserSettings::setCameraSensitivity(float factor) {
    // NaN passes through clamp unchanged and has no meaningful rounding, so it leaves the setting
    // as it was.
    if (std::isnan(factor)) return;
    const float clamped = std::clamp(factor, kMinCameraSensitivity, kMaxCameraSensitivity);
    // Comparing rounded thousandths means a change too small to alter the stored number is
    // ignored: 0.3337 and 0.3341 both become 334.
    const int perMille = int(std::lround(clamped * 1000.0f));
    if (perMille == sensitivityPerMille_) return;
    sensitivityPerMille_ = perMille;
    save(kCameraSensitivityKey, perMille, Setting::CameraSensitivity);
}

void UserSettings::setInvertLook(bool invert) {
    if (invert == invertLook_) return;
    invertLook_ = invert;
    save(kInvertLookKey, invert ? 1 : 0, Setting::InvertLook);
}

void UserSettings::setMusicVolume(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == musicVolume_) return;
    musicVolume_ = percent;
    // Stores the complement that load() subtracts from 100 again.
    save(kMusicAttenuationKey, 100 - percent, Setting::MusicVolume);
}

void UserSettings::setVoiceVolume(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == voiceVolume_) return;
    voiceVolume_ = percent;
    save(kVoiceAttenuationKey, 100 - percent, Setting::VoiceVolume);
}

void UserSettings::setGraphicsQuality(GraphicsQuality quality) {
    // An out-of-range quality goes to the nearest end here, whereas load() replaces one with the
    // default.
    const int value = std::clamp(int(quality), int(GraphicsQuality::Low), int(GraphicsQuality::High));
    if (GraphicsQuality(value) == graphics_) return;
    graphics_ = GraphicsQuality(value);
    save(kGraphicsQualityKey, value, Setting::Graphics);
}

void UserSettings::setFrameCap(int framesPerSecond) {
    // Any number is accepted, but only one of the two caps is kept and stored.
    const int cap = nearerFrameCap(framesPerSecond);
    if (cap == frameCap_) return;
    frameCap_ = cap;
    save(kFrameCapKey, cap, Setting::FrameCap);
}

}  // namespace sc
