#pragma once
// The local stand-in for the analytics service: events go to the trace at once and to a SQLite event
// store, table `events(id, time, name)`, written by a background thread so the main thread never
// waits for the disk.
//
// Store faults: the writer thread never writes the Log (that belongs to the main thread). A store
// that cannot be opened or written at start-up makes the dependency check complete with a status
// other than Available. A store that fails later (disk full, locked for too long) is disabled too:
// the failed batch and every later event reach the trace only, and a check that completes after
// the failure reports it. Either way the first failure is kept as one message that names the file
// and the fault, for the main thread to take with takeStoreError(); if nobody has taken it, the
// destructor writes it as one warning.

#include "platform/analytics/Analytics.h"
#include "platform/prefs/Sqlite.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sc {

class Log;

class LocalAnalytics final : public Analytics {
public:
    // How long the writer waits for another process that holds the store locked.
    static constexpr std::chrono::milliseconds kDefaultLockWait{5000};

    // Starts the writer thread, which opens (and if needed creates) `storeFile` and its folder.
    // `log` is written from the main thread only (the destructor); `trace` may be null.
    LocalAnalytics(std::filesystem::path storeFile, Log& log, Trace* trace,
                   std::chrono::milliseconds lockWait = kDefaultLockWait);
    // Writes every event logged so far, runs pending continuations, joins the writer.
    ~LocalAnalytics() override;
    LocalAnalytics(const LocalAnalytics&) = delete;
    LocalAnalytics& operator=(const LocalAnalytics&) = delete;

    // Available once the store has been opened and a write transaction taken on it.
    void checkAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) override;
    std::shared_ptr<AnalyticsApp> defaultApp() override { return app_; }
    // Records the event in the trace now and queues it for the store.
    void logEvent(std::string_view name) override;

    // The first store failure in words, once; nothing while the store works or after it was taken.
    std::optional<std::string> takeStoreError();

private:
    struct Event {
        double unixTime;  // wall-clock time of logEvent, seconds since 1970-01-01 UTC
        std::string name;
    };
    using Continuation = std::function<void(DependencyStatus)>;

    // Writer thread only.
    void run();
    void openStore();
    void writeEvents(const std::vector<Event>& events);
    void disableStore(DependencyStatus status, std::string message);
    std::string lostEvents(std::size_t count) const;  // the start of a message on a failed batch

    const std::filesystem::path storeFile_;
    const std::chrono::milliseconds lockWait_;
    Log& log_;
    Trace* trace_;  // may be null
    const std::shared_ptr<AnalyticsApp> app_;

    // Shared by the main and writer threads, guarded by mutex_.
    std::mutex mutex_;
    std::condition_variable wake_;  // signalled when work is queued or stopping_ is set
    std::vector<Event> queuedEvents_;
    std::vector<Continuation> queuedChecks_;
    bool stopping_ = false;
    bool storeFailed_ = false;               // a failure has happened (its message may be taken already)
    std::optional<std::string> storeError_;  // the first failure's message until taken

    // Writer thread only.
    std::optional<sqlite::Database> db_;       // empty while the store is disabled
    std::optional<sqlite::Statement> insert_;  // INSERT INTO events, parameters ?1 time, ?2 name
    DependencyStatus status_ = DependencyStatus::Available;

    std::thread writer_;  // declared last: it starts once everything above exists
};

}  // namespace sc
