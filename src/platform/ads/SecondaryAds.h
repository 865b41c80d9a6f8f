#pragma once
// The second ad network, which serves the game interstitials only, by role: initialise, load an ad
// unit, show an ad unit, each with a listener. No SDK exists on Linux; NullAds, ScriptedAds and
// TracedAds implement this interface here, and an Android build puts the vendor's SDK behind it.
//
// Listeners are passed as std::weak_ptr: the game component that listens can be destroyed with its
// scene while a report is on its way, and a gone listener is simply not called. Implementations
// lock the pointer right before each callback. Callbacks arrive as the network delivers them (for
// the implementations here: on the main thread); the game's listeners touch only their own fields.
// The game calls the network from the main thread only.

#include <memory>
#include <string>
#include <string_view>

namespace sc::ads {

// Why initialisation failed. The game logs the kind's name.
enum class InitializationError { Unknown,
                                 InternalError,
                                 InvalidArgument,
                                 AdBlockerDetected };

// Why a load failed.
enum class LoadError { Unknown,
                       InitializeFailed,
                       InternalError,
                       InvalidArgument,
                       NoFill,
                       Timeout };

// Why a show failed.
enum class ShowError {
    Unknown,
    NotInitialized,
    NotReady,  // nothing loaded for the ad unit
    VideoPlayerError,
    InvalidArgument,
    NoConnection,
    AlreadyShowing,
    InternalError,
    Timeout,
};

// How a shown ad ended.
enum class ShowCompletion { Completed,
                            Skipped,
                            Unknown };

constexpr std::string_view name(InitializationError error) {
    switch (error) {
        case InitializationError::Unknown: return "UNKNOWN";
        case InitializationError::InternalError: return "INTERNAL_ERROR";
        case InitializationError::InvalidArgument: return "INVALID_ARGUMENT";
        case InitializationError::AdBlockerDetected: return "AD_BLOCKER_DETECTED";
    }
    return "UNKNOWN";
}

constexpr std::string_view name(LoadError error) {
    switch (error) {
        case LoadError::Unknown: return "UNKNOWN";
        case LoadError::InitializeFailed: return "INITIALIZE_FAILED";
        case LoadError::InternalError: return "INTERNAL_ERROR";
        case LoadError::InvalidArgument: return "INVALID_ARGUMENT";
        case LoadError::NoFill: return "NO_FILL";
        case LoadError::Timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

constexpr std::string_view name(ShowError error) {
    switch (error) {
        case ShowError::Unknown: return "UNKNOWN";
        case ShowError::NotInitialized: return "NOT_INITIALIZED";
        case ShowError::NotReady: return "NOT_READY";
        case ShowError::VideoPlayerError: return "VIDEO_PLAYER_ERROR";
        case ShowError::InvalidArgument: return "INVALID_ARGUMENT";
        case ShowError::NoConnection: return "NO_CONNECTION";
        case ShowError::AlreadyShowing: return "ALREADY_SHOWING";
        case ShowError::InternalError: return "INTERNAL_ERROR";
        case ShowError::Timeout: return "TIMEOUT";
    }
    return "UNKNOWN";
}

constexpr std::string_view name(ShowCompletion completion) {
    switch (completion) {
        case ShowCompletion::Completed: return "COMPLETED";
        case ShowCompletion::Skipped: return "SKIPPED";
        case ShowCompletion::Unknown: return "UNKNOWN";
    }
    return "UNKNOWN";
}

class InitializationListener {
public:
    virtual ~InitializationListener() = default;
    virtual void onInitializationComplete() = 0;
    virtual void onInitializationFailed(InitializationError error, const std::string& message) = 0;
};

class LoadListener {
public:
    virtual ~LoadListener() = default;
    virtual void onAdLoaded(const std::string& unitId) = 0;
    virtual void onAdFailedToLoad(const std::string& unitId, LoadError error, const std::string& message) = 0;
};

class ShowListener {
public:
    virtual ~ShowListener() = default;
    virtual void onShowFailure(const std::string& unitId, ShowError error, const std::string& message) = 0;
    virtual void onShowStart(const std::string& unitId) = 0;
    virtual void onShowClick(const std::string& unitId) = 0;
    virtual void onShowComplete(const std::string& unitId, ShowCompletion completion) = 0;
};

class SecondaryAdsSdk {
public:
    virtual ~SecondaryAdsSdk() = default;

    // `testMode` asks the network for test ads that earn nothing.
    virtual void initialize(const std::string& gameId, bool testMode,
                            std::weak_ptr<InitializationListener> listener) = 0;
    virtual void load(const std::string& unitId, std::weak_ptr<LoadListener> listener) = 0;
    virtual void show(const std::string& unitId, std::weak_ptr<ShowListener> listener) = 0;
};

}  // namespace sc::ads
