/*
 * Provides the analytics used when there is no service, with two helpers: one turns a dependency
 * status into text, the other writes an event to an optional trace. The null implementation
 * answers each check with Available from a thread of its own and keeps that thread until
 * destruction.
 */
#include "platform/analytics/Analytics.h"

#include "platform/core/Trace.h"

#include <utility>

namespace sc {

std::string_view dependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdating: return "UnavailableUpdating";
        case DependencyStatus::UnavailableUpdaterequired: return "UnavailableUpdaterequired";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";  // a value outside the enumeration
}

void traceEvent(Trace* trace, std::string_view name) {
    if (trace) trace->record("event", Json{{"name", std::string(name)}});
}

NullAnalytics::NullAnalytics(Trace* trace)
    : trace_(trace), app_(std::make_shared<AnalyticsApp>(AnalyticsApp{std::string(kDefaultAppName)})) {}

NullAnalytics::~NullAnalytics() {
    // Blocks until each continuation has returned; destroying a std::thread that is still joinable
    // would terminate the program.
    for (std::thread& check : checks_) check.join();
}

void NullAnalytics::checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
    // The continuation is moved into the thread's closure, so it outlives the caller's argument.
    checks_.emplace_back([continuation = std::move(continuation)] { continuation(DependencyStatus::Available); });
}

void NullAnalytics::logEvent(std::string_view name) { traceEvent(trace_, name); }

}  // namespace sc
