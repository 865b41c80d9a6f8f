#pragma once
// System services: open an address in the browser or store, keep the screen awake, the
// kind of device, where the game keeps its files.

#include <string>
#include <utility>

namespace sc {

class Trace;

enum class DeviceType { Unknown,
                        Handheld,
                        Console,
                        Desktop };

class System {
public:
    virtual ~System() = default;
    // Opens `address` (a store page, a privacy policy) outside the game.
    virtual void openUrl(const std::string& address) = 0;
    // Keeps the screen from dimming and sleeping while the game runs.
    virtual void setScreenNeverSleep() = 0;
    virtual bool screenNeverSleeps() const = 0;
    virtual DeviceType deviceType() const = 0;
    // The game picks iOS ids on iOS and Android ids everywhere else.
    virtual bool isIos() const { return false; }
    // The folder of the player's stored data; empty when the stores are kept in memory only.
    virtual std::string persistentDataPath() const { return {}; }
};

// Records addresses in the trace ("url") and, unless headless, hands them to the desktop
// (through SDL, which runs the desktop's opener with the address as its one argument).
class DesktopSystem final : public System {
public:
    DesktopSystem(Trace& trace, bool headless, std::string dataPath = {})
        : trace_(trace), headless_(headless), dataPath_(std::move(dataPath)) {}

    void openUrl(const std::string& address) override;
    void setScreenNeverSleep() override;
    bool screenNeverSleeps() const override { return neverSleep_; }
    DeviceType deviceType() const override { return DeviceType::Desktop; }
    std::string persistentDataPath() const override { return dataPath_; }

private:
    Trace& trace_;
    bool headless_;
    std::string dataPath_;
    bool neverSleep_ = false;
};

}  // namespace sc
