#pragma once
// The analytics SDK as the game uses it: an asynchronous dependency check at start-up, the default
// app instance, and named events without parameters. Desktop builds ship a local stand-in
// (LocalAnalytics) and a null one; a phone build puts the vendor's SDK behind the same interface.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sc {

class Trace;

// Outcome of the dependency check; only Available (0) counts as success.
enum class DependencyStatus : int {
    Available = 0,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdating,
    UnavailableUpdaterequired,
    UnavailableOther,
};

// The enumerator's name, e.g. "UnavailableMissing".
std::string_view dependencyStatusName(DependencyStatus status);

// The SDK's default app instance.
struct AnalyticsApp {
    std::string name;
};

// The name of the default app of both desktop stand-ins.
inline constexpr std::string_view kDefaultAppName = "[DEFAULT]";

// All members are called from the main thread, except defaultApp(), which is also safe from the
// check's continuation.
class Analytics {
public:
    // An implementation joins its worker threads here, after flushing the events logged before and
    // running every pending continuation.
    virtual ~Analytics() = default;

    // Starts the check and returns at once. The continuation runs later on a worker thread, exactly
    // once, with the outcome; at the latest before the destructor returns. It must not throw.
    virtual void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) = 0;
    virtual std::shared_ptr<AnalyticsApp> defaultApp() = 0;
    // Never reports a failure to the caller.
    virtual void logEvent(std::string_view name) = 0;
};

// No analytics service: the check succeeds (on a worker thread) and events only go to the trace.
class NullAnalytics final : public Analytics {
public:
    explicit NullAnalytics(Trace* trace = nullptr);  // `trace` may be null
    ~NullAnalytics() override;

    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
    std::shared_ptr<AnalyticsApp> defaultApp() override { return app_; }
    void logEvent(std::string_view name) override;

private:
    Trace* trace_;  // may be null
    const std::shared_ptr<AnalyticsApp> app_;
    std::vector<std::thread> checks_;  // one short-lived thread per check, joined at destruction
};

// Writes the trace record of one logged event (kind "event", field "name"); `trace` may be null.
void traceEvent(Trace* trace, std::string_view name);

}  // namespace sc
