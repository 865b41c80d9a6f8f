/*
 * Simulates two ad networks whose time moves only when tick() passes it in. Both put delayed work
 * in a LocalClock; tick() takes what is due and runs it on the calling thread, where a seeded draw
 * decides whether a load gets an ad. The primary then hands the outcome to its EventThread, which
 * also delivers its show and close events, while the secondary calls its listeners inside tick().
 * Full-screen ads of both networks compete for the one place on the shared AdScreen. Queued work
 * can keep handles and cores alive, so shutdown() and the secondary's destructor drop it.
 */
#include "platform/ads/LocalAds.h"

#include "platform/ads/AdEvent.h"
#include "platform/core/MainThreadQueue.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <utility>

namespace sc::ads {

// ---- EventThread ----------------------------------------------------------------------------------

EventThread::EventThread() : thread_([this] { run(); }) {}

EventThread::~EventThread() { stop(); }

// Callable from any thread, the event thread included, because run() does not hold the lock while
// work runs. Work posted from inside other work goes to the back of the queue.
void EventThread::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

bool EventThread::waitIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The running_ test matters because run() takes work off the queue before executing it: an
    // empty queue alone does not mean idle. A stop also ends the wait, so a waiter does not sit
    // out the full limit.
    return idle_.wait_for(lock, limit, [this] { return (queue_.empty() && !running_) || stopping_; });
}

void EventThread::stop() {
    {
        std::lock_guard lock(mutex_);
        // A repeated stop after the join ends here, so an explicit shutdown followed by the
        // destructor is harmless.
        if (stopping_ && !thread_.joinable()) return;
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_one();
    idle_.notify_all();
    // Work on the event thread may itself call stop(); a thread cannot join itself, so the join is
    // left out in that case.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

// The thread's loop. thread_ is the last member declared, so the mutex, conditions, queue and
// flags already exist when this starts. The lock is held except while a piece of work runs.
void EventThread::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        std::function<void()> work = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        // Work may call post() or anything else that takes this mutex, which would deadlock if it
        // were still held here.
        lock.unlock();
        work();
        work = nullptr;  // captured handles go here, outside the lock
        lock.lock();
        running_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

namespace detail {

// The time a network counts and the work due at later ticks, with the seeded fill sequence.
struct LocalClock {
    // `order` separates works due at the same moment, so they run in the order they were queued.
    struct Due {
        double at;
        uint64_t order;
        std::function<void()> work;
    };

    std::mutex mutex;
    double now = 0;
    uint64_t nextOrder = 0;
    uint64_t rng;
    std::vector<Due> due;

    explicit LocalClock(uint64_t seed) : rng(seed) {}

    // The delay counts from the last tick, not from the moment of the call: with the last tick at
    // 3.0, a delay of 1 is due at the first tick that reaches 4.0. A negative delay counts as 0.
    // Work added while a tick runs its batch waits for the next tick even with delay 0, because
    // the batch has already been taken out.
    void after(double seconds, std::function<void()> work) {
        std::lock_guard lock(mutex);
        due.push_back({now + std::max(0.0, seconds), nextOrder++, std::move(work)});
    }

    // The work whose time has come, oldest first.
    std::vector<std::function<void()>> advance(double unscaledNow) {
        std::vector<Due> ready;
        {
            std::lock_guard lock(mutex);
            now = unscaledNow;
            // Work still waiting moves to the front and due work to the back, so the tail can be
            // moved out and erased in one piece. With now at 4.0, entries at 5.0 and 4.0 split
            // into one that stays and one that is ready.
            auto split = std::stable_partition(due.begin(), due.end(),
                                               [this](const Due& d) { return d.at > now + 1e-9; });
            ready.assign(std::make_move_iterator(split), std::make_move_iterator(due.end()));
            due.erase(split, due.end());
        }
        std::sort(ready.begin(), ready.end(),
                  [](const Due& a, const Due& b) { return a.at != b.at ? a.at < b.at : a.order < b.order; });
        std::vector<std::function<void()>> out;
        out.reserve(ready.size());
        // The work is returned rather than run here because it calls after() and fills(), and both
        // lock this clock's mutex.
        for (Due& d : ready) out.push_back(std::move(d.work));
        return out;
    }

    // Whether the next load gets an ad: splitmix64 steps, the same on every machine.
    bool fills(double fillRate) {
        std::lock_guard lock(mutex);
        // Each call moves the sequence on by one step, whatever the rate. The order of the calls
        // therefore decides which load gets which draw, and an added or removed call shifts the
        // later outcomes of the run.
        uint64_t z = (rng += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The upper 53 bits, scaled by 2 to the power of -53, give a number from 0 up to but not
        // including 1. With the strict comparison a rate of 1 always fills and a rate of 0 never
        // does; at 0.25 a draw of 0.2 fills and 0.25 does not.
        return double(z >> 11) * 0x1.0p-53 < fillRate;
    }
};

// State shared by the primary network and the ads it creates. Ads hold it by shared pointer, so it
// can outlive LocalPrimaryAds; the queue and the screen are only referenced and must outlive its
// use.
struct LocalPrimaryCore {
    LocalPrimaryCore(MainThreadQueue& q, AdScreen& s, LocalNetworkSettings st, uint64_t seed)
        : mainThread(q), screen(s), settings(st), clock(seed) {}

    MainThreadQueue& mainThread;
    AdScreen& screen;
    LocalNetworkSettings settings;
    LocalClock clock;
    EventThread events;
    std::atomic<uint64_t> nextId = 1;
    std::atomic<unsigned> creativeTurn = 0;

    // A load: after the delay, on the event thread, with an ad or with no fill.
    void load(std::function<void(bool filled)> done) {
        clock.after(settings.loadDelaySeconds, [this, done = std::move(done)] {
            // Drawn on the ticking thread before the hand-over, so the draws follow the order in
            // which loads fall due and do not depend on how the event thread is scheduled.
            const bool filled = clock.fills(settings.fillRate);
            events.post([done, filled] { done(filled); });
        });
    }
    // An event raised on the event thread.
    void raise(std::function<void()> event) { events.post(std::move(event)); }

    std::string interstitialCreative() {
        static constexpr const char* kPictures[] = {"interstitial_hero.png", "interstitial_hammer.png"};
        // The turn is shared by the network's interstitials: turns 0, 1, 2 give hero, hammer,
        // hero. It advances when a show asks for a picture, before the screen has accepted the ad.
        return kPictures[creativeTurn++ % 2];
    }
};

}  // namespace detail

namespace {

using detail::LocalPrimaryCore;

AdError noFill() { return AdError{3, "No fill: the house network had no ad for this request."}; }
AdError alreadyShowing() { return AdError{4, "Another full-screen ad is on screen."}; }

// Load state shared by the primary's handles. Guarded by its own lock: loads end on the event
// thread while the game asks from the main thread.
class LocalHandle {
public:
    LocalHandle(std::shared_ptr<LocalPrimaryCore> core, std::string unitId)
        : core_(std::move(core)), unitId_(std::move(unitId)), id_(core_->nextId++) {}

protected:
    // A load moves any state to Loading and ends in Loaded or Failed; spend() moves Loaded to
    // Spent, and only another load leads out of there. Destruction is a separate flag that
    // overrides the state and is not taken back.
    enum class State { Idle,
                       Loading,
                       Loaded,
                       Failed,
                       Spent };

    bool isLoadedNow() const {
        std::lock_guard lock(mutex_);
        return state_ == State::Loaded && !destroyed_;
    }
    // Starts a load unless destroyed; `onEnd` runs on the event thread with the outcome.
    void startLoad(std::function<void(bool)> onEnd = {}) {
        uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            if (destroyed_) return;
            // A new load gives up an ad that was already loaded: the handle reports not loaded
            // until the new outcome arrives.
            state_ = State::Loading;
            generation = ++loads_;
        }
        // `keep` owns the handle until the load has ended, which is what makes the raw `this` here
        // and in `onEnd` valid if the game lets go of its pointer meanwhile.
        core_->load([this, keep = keepAlive(), generation, onEnd = std::move(onEnd)](bool filled) {
            {
                std::lock_guard lock(mutex_);
                // With two loads in a row the generations are 1 and 2 and loads_ is 2, so the
                // first completion leaves here without touching the state or calling `onEnd`, and
                // the second decides.
                if (destroyed_ || generation != loads_) return;  // a later load replaced this one
                state_ = filled ? State::Loaded : State::Failed;
            }
            // Called after the lock is released, since the banner's callback asks destroyedNow(),
            // which takes the same mutex.
            if (onEnd) onEnd(filled);
        });
    }
    // Takes the loaded ad off the shelf for a show; false when there was none.
    bool spend() {
        // Test and change happen under one lock, so two simultaneous shows cannot both take the
        // same ad.
        std::lock_guard lock(mutex_);
        if (state_ != State::Loaded || destroyed_) return false;
        state_ = State::Spent;
        return true;
    }
    void markDestroyed() {
        std::lock_guard lock(mutex_);
        destroyed_ = true;
    }
    bool destroyedNow() const {
        std::lock_guard lock(mutex_);
        return destroyed_;
    }
    // Returns an owning pointer to the concrete handle. The implementations use
    // shared_from_this(), so a handle must be created by make_shared and must not start a load in
    // its constructor.
    virtual std::shared_ptr<const void> keepAlive() = 0;

    std::shared_ptr<LocalPrimaryCore> core_;
    const std::string unitId_;
    const uint64_t id_;

private:
    mutable std::mutex mutex_;
    State state_ = State::Idle;
    bool destroyed_ = false;
    uint64_t loads_ = 0;  // guarded by mutex_ when read in a completion
};

class LocalBanner final : public BannerView, public LocalHandle, public std::enable_shared_from_this<LocalBanner> {
public:
    LocalBanner(std::shared_ptr<LocalPrimaryCore> core, std::string unitId, BannerSize size, AdPosition position)
        : LocalHandle(std::move(core), std::move(unitId)), size_(size), position_(position) {}

    void loadAd(const AdRequest&) override {
        startLoad([this](bool filled) {
            if (!filled) return;
            std::lock_guard lock(screenMutex_);
            // A reload of a banner that is already on screen leaves it as it is, so the screen
            // does not get a second entry with the same id.
            if (destroyedNow() || onScreen_) return;
            onScreen_ = true;
            core_->screen.showBanner(ScreenBanner{
                id_, size_, position_, size_ == BannerSize::SmartBanner ? "banner_top.png" : "banner_rect.png",
                "primary"});
        });
    }
    void destroy() override {
        // The mark has to come before screenMutex_ is taken. If a load's end holds that mutex
        // first, it may show the banner and the code below then hides it; if destroy gets it
        // first, the load's end sees the mark and shows nothing.
        markDestroyed();
        std::lock_guard lock(screenMutex_);
        if (onScreen_) core_->screen.hideBanner(id_);
        onScreen_ = false;
    }

private:
    std::shared_ptr<const void> keepAlive() override { return shared_from_this(); }
    BannerSize size_;
    AdPosition position_;
    std::mutex screenMutex_;  // one of load-end and destroy changes the screen at a time
    bool onScreen_ = false;
};

class LocalInterstitial final : public InterstitialAd,
                                public LocalHandle,
                                public std::enable_shared_from_this<LocalInterstitial> {
public:
    using LocalHandle::LocalHandle;

    void loadAd(const AdRequest&) override { startLoad(); }
    bool isLoaded() const override { return isLoadedNow(); }
    void show() override {
        // Without a loaded ad the call does nothing and raises no event.
        if (!spend()) return;
        FullScreenAd ad{id_, "interstitial", unitId_, core_->interstitialCreative(), "primary"};
        // The close callback runs on whichever thread closes the ad, so it only passes the event
        // on to the event thread. It owns the handle, which keeps the handlers reachable while the
        // ad is on screen.
        core_->screen.present(ad, [core = core_, self = shared_from_this()] {
            core->raise([self] { self->closed_.raise(); });
        });
    }
    // Blocks later shows and discards a load in progress. An ad already on screen stays there and
    // still raises its closed event.
    void destroy() override { markDestroyed(); }
    void addClosedHandler(AdHandler handler) override { closed_.add(std::move(handler)); }

private:
    std::shared_ptr<const void> keepAlive() override { return shared_from_this(); }
    AdEvent<> closed_;
};

class LocalRewarded final : public RewardedAd, public LocalHandle, public std::enable_shared_from_this<LocalRewarded> {
public:
    using LocalHandle::LocalHandle;

    void loadAd(const AdRequest&) override { startLoad(); }
    void show() override {
        if (!spend()) return;
        // The empty callback means that closing this ad reports nothing through the handle.
        core_->screen.present(FullScreenAd{id_, "rewarded", unitId_, "rewarded_hero.png", "primary"}, [] {});
    }

private:
    std::shared_ptr<const void> keepAlive() override { return shared_from_this(); }
};

// Exists only after a successful load, so it carries no load state, just a flag that allows a
// single show.
class LocalRewardedInterstitial final : public RewardedInterstitialAd,
                                        public std::enable_shared_from_this<LocalRewardedInterstitial> {
public:
    LocalRewardedInterstitial(std::shared_ptr<LocalPrimaryCore> core, std::string unitId)
        : core_(std::move(core)), unitId_(std::move(unitId)), id_(core_->nextId++) {}

    void show(RewardHandler onReward) override {
        auto self = shared_from_this();
        // exchange() returns the previous value, so of several simultaneous calls exactly one sees
        // false and goes on to the screen.
        if (shown_.exchange(true)) {
            core_->raise([self] { self->presentFailed_.raise(AdError{1, "This ad has been shown already."}); });
            return;
        }
        const bool presented = core_->screen.present(
            FullScreenAd{id_, "rewardedInterstitial", unitId_, "rewarded_hero.png", "primary"},
            [core = core_, self, onReward] {
                // Reward and dismissal travel as one piece of work, so the reward handler has
                // finished before the dismissed event is raised. Both wait for the close; showing
                // alone earns nothing.
                core->raise([self, onReward] {
                    if (onReward) onReward(Reward{"coins", 10});
                    self->dismissed_.raise();
                });
            });
        if (presented) core_->raise([self] { self->presented_.raise(); });
        else core_->raise([self] { self->presentFailed_.raise(alreadyShowing()); });
    }
    void addPresentedHandler(AdHandler h) override { presented_.add(std::move(h)); }
    void addDismissedHandler(AdHandler h) override { dismissed_.add(std::move(h)); }
    void addPresentFailedHandler(AdErrorHandler h) override { presentFailed_.add(std::move(h)); }

private:
    std::shared_ptr<LocalPrimaryCore> core_;
    std::string unitId_;
    uint64_t id_;
    std::atomic<bool> shown_ = false;
    AdEvent<> presented_;
    AdEvent<> dismissed_;
    AdEvent<const AdError&> presentFailed_;
};

// Like the rewarded interstitial it is created already loaded and can be shown once, but it can
// also be destroyed and it reports an impression and its earnings.
class LocalAppOpen final : public AppOpenAd, public std::enable_shared_from_this<LocalAppOpen> {
public:
    LocalAppOpen(std::shared_ptr<LocalPrimaryCore> core, std::string unitId, ScreenOrientation orientation)
        : core_(std::move(core)), unitId_(std::move(unitId)), orientation_(orientation), id_(core_->nextId++) {}

    void show() override {
        auto self = shared_from_this();
        // A destroyed ad fails before the exchange. Failures are raised on the event thread like
        // the other events, so no handler runs inside show().
        if (destroyed_ || shown_.exchange(true)) {
            core_->raise([self] { self->presentFailed_.raise(AdError{1, "This ad has been shown or destroyed."}); });
            return;
        }
        const bool presented = core_->screen.present(
            FullScreenAd{id_, "appOpen", unitId_, "appopen_hero.png", "primary",
                         orientation_ == ScreenOrientation::Portrait},
            [core = core_, self] { core->raise([self] { self->dismissed_.raise(); }); });
        if (!presented) {
            core_->raise([self] { self->presentFailed_.raise(alreadyShowing()); });
            return;
        }
        // One piece of work keeps these three events in this order with nothing between them. The
        // amount counts millionths: 1200 / 1,000,000 = 0.0012.
        core_->raise([self] {
            self->presented_.raise();
            self->impression_.raise();
            // The house network "earns" a fixed amount per impression: 0.0012 USD.
            self->paid_.raise(AdValue{"USD", 1200});
        });
    }
    // Only prevents a later show; an ad on screen stays until it is closed and still raises its
    // dismissal.
    void destroy() override { destroyed_ = true; }
    void addDismissedHandler(AdHandler h) override { dismissed_.add(std::move(h)); }
    void addPresentFailedHandler(AdErrorHandler h) override { presentFailed_.add(std::move(h)); }
    void addPresentedHandler(AdHandler h) override { presented_.add(std::move(h)); }
    void addImpressionHandler(AdHandler h) override { impression_.add(std::move(h)); }
    void addPaidHandler(AdValueHandler h) override { paid_.add(std::move(h)); }

private:
    std::shared_ptr<LocalPrimaryCore> core_;
    std::string unitId_;
    ScreenOrientation orientation_;
    uint64_t id_;
    std::atomic<bool> destroyed_ = false;
    std::atomic<bool> shown_ = false;
    AdEvent<> dismissed_;
    AdEvent<const AdError&> presentFailed_;
    AdEvent<> presented_;
    AdEvent<> impression_;
    AdEvent<const AdValue&> paid_;
};

}  // namespace

// ---- LocalPrimaryAds ------------------------------------------------------------------------------

LocalPrimaryAds::LocalPrimaryAds(MainThreadQueue& mainThread, AdScreen& screen, LocalNetworkSettings settings,
                                 uint64_t seed)
    : core_(std::make_shared<LocalPrimaryCore>(mainThread, screen, settings, seed)) {}

LocalPrimaryAds::~LocalPrimaryAds() { shutdown(); }

void LocalPrimaryAds::tick(double unscaledNow) {
    // advance() has released the clock's lock by now, so the work can draw its fill and queue new
    // loads.
    for (auto& work : core_->clock.advance(unscaledNow)) work();
}

bool LocalPrimaryAds::waitIdle(std::chrono::milliseconds limit) { return core_->events.waitIdle(limit); }

void LocalPrimaryAds::shutdown() {
    // The event thread goes first: once it has been joined, its handlers cannot queue another load
    // behind the clearing below.
    core_->events.stop();
    std::lock_guard lock(core_->clock.mutex);
    // A waiting load can own a handle that owns the core, which owns this list. Clearing it breaks
    // that circle so the memory can be released.
    core_->clock.due.clear();
}

std::shared_ptr<BannerView> LocalPrimaryAds::createBanner(const std::string& unitId, BannerSize size,
                                                          AdPosition position) {
    return std::make_shared<LocalBanner>(core_, unitId, size, position);
}

std::shared_ptr<InterstitialAd> LocalPrimaryAds::createInterstitial(const std::string& unitId) {
    return std::make_shared<LocalInterstitial>(core_, unitId);
}

std::shared_ptr<RewardedAd> LocalPrimaryAds::createRewarded(const std::string& unitId) {
    return std::make_shared<LocalRewarded>(core_, unitId);
}

// The ad object, and with it the id, is created only when the load fills. The callback runs on the
// event thread with either an ad and no error, or a null ad and the no-fill error.
void LocalPrimaryAds::loadRewardedInterstitial(const std::string& unitId, const AdRequest&,
                                               RewardedInterstitialLoaded onLoaded) {
    core_->load([core = core_, unitId, onLoaded = std::move(onLoaded)](bool filled) {
        if (!onLoaded) return;
        if (filled) onLoaded(std::make_shared<LocalRewardedInterstitial>(core, unitId), std::nullopt);
        else onLoaded(nullptr, noFill());
    });
}

// The orientation is carried through the delay because the ad that needs it does not exist before
// the load has filled.
void LocalPrimaryAds::loadAppOpen(const std::string& unitId, ScreenOrientation orientation, const AdRequest&,
                                  AppOpenLoaded onLoaded) {
    core_->load([core = core_, unitId, orientation, onLoaded = std::move(onLoaded)](bool filled) {
        if (!onLoaded) return;
        if (filled) onLoaded(std::make_shared<LocalAppOpen>(core, unitId, orientation), std::nullopt);
        else onLoaded(nullptr, noFill());
    });
}

// Needs no load, so neither the delay nor the fill rate applies. The callback is told of a normal
// close by an absent error, and of a refused opening by the already-showing error; both arrive on
// the event thread.
void LocalPrimaryAds::openAdInspector(InspectorClosed onClosed) {
    auto core = core_;
    const bool presented = core->screen.present(
        FullScreenAd{core->nextId++, "inspector", "", "", "primary"},
        [core, onClosed] { core->raise([onClosed] { if (onClosed) onClosed(std::nullopt); }); });
    if (!presented) core->raise([onClosed] { if (onClosed) onClosed(alreadyShowing()); });
}

void LocalPrimaryAds::runOnMainThread(std::function<void()> action) { core_->mainThread.post(std::move(action)); }

// ---- LocalSecondaryAds ----------------------------------------------------------------------------

namespace detail {

// The secondary's shared state. It has no event thread, and its mutex guards the ad flags
// separately from the clock's own lock.
struct LocalSecondaryCore {
    LocalSecondaryCore(AdScreen& s, LocalNetworkSettings st, uint64_t seed) : screen(s), settings(st), clock(seed) {}

    AdScreen& screen;
    LocalNetworkSettings settings;
    LocalClock clock;
    std::atomic<uint64_t> nextId = 1u << 30;  // apart from the primary's, for the overlay
    std::mutex mutex;
    bool initialized = false;
    // A flag, not a count: two filled loads of one unit before a show still give one ad. A load
    // that fails leaves a waiting ad in place.
    std::map<std::string, bool> loaded;  // per ad unit: an ad waits to be shown
};

}  // namespace detail

LocalSecondaryAds::LocalSecondaryAds(AdScreen& screen, LocalNetworkSettings settings, uint64_t seed)
    : core_(std::make_shared<detail::LocalSecondaryCore>(screen, settings, seed)) {}

LocalSecondaryAds::~LocalSecondaryAds() {
    // Reports still due hold the network's state; they go with it.
    std::lock_guard lock(core_->clock.mutex);
    core_->clock.due.clear();
}

void LocalSecondaryAds::tick(double unscaledNow) {
    // Listener callbacks run inside this loop, on the caller's thread.
    for (auto& work : core_->clock.advance(unscaledNow)) work();
}

void LocalSecondaryAds::initialize(const std::string&, bool, std::weak_ptr<InitializationListener> listener) {
    // The weak pointer is locked only at delivery, so a waiting initialisation does not keep its
    // listener alive.
    core_->clock.after(core_->settings.loadDelaySeconds, [core = core_, listener] {
        {
            std::lock_guard lock(core->mutex);
            core->initialized = true;
        }
        if (auto l = listener.lock()) l->onInitializationComplete();
    });
}

void LocalSecondaryAds::load(const std::string& unitId, std::weak_ptr<LoadListener> listener) {
    core_->clock.after(core_->settings.loadDelaySeconds, [core = core_, unitId, listener] {
        // Drawn even when the listener has gone, so a vanished listener does not shift the fill
        // sequence.
        const bool filled = core->clock.fills(core->settings.fillRate);
        if (filled) {
            std::lock_guard lock(core->mutex);
            // Set before the listener hears of it, and with the lock released again, so that a
            // listener may call show() straight from onAdLoaded and find the ad.
            core->loaded[unitId] = true;
        }
        auto l = listener.lock();
        if (!l) return;
        if (filled) l->onAdLoaded(unitId);
        else l->onAdFailedToLoad(unitId, LoadError::NoFill, "No house ad to fill ad unit " + unitId);
    });
}

void LocalSecondaryAds::show(const std::string& unitId, std::weak_ptr<ShowListener> listener) {
    auto core = core_;
    bool had = false;
    {
        std::lock_guard lock(core->mutex);
        // Reading and clearing under one lock gives the ad to one show only. A unit that was never
        // loaded gets a new entry with false and so counts as not ready. The ad is used up even if
        // the screen then turns it down.
        had = core->loaded[unitId];
        core->loaded[unitId] = false;
    }
    // Every answer comes at a later tick, never inside the call, as the network's SDK does it.
    auto report = [core, listener](std::function<void(ShowListener&)> call) {
        // Delay 0 means due at the last tick's time, so the next tick delivers it. It holds for
        // calls made inside a tick too, as that tick's batch is already fixed.
        core->clock.after(0, [listener, call] {
            if (auto l = listener.lock()) call(*l);
        });
    };
    if (!had) {
        report([unitId](ShowListener& l) {
            l.onShowFailure(unitId, ShowError::NotReady, "No ad loaded for ad unit " + unitId);
        });
        return;
    }
    const bool presented = core->screen.present(
        FullScreenAd{core->nextId++, "interstitial", unitId, "darvo_interstitial.png", "secondary"},
        [report, unitId] { report([unitId](ShowListener& l) { l.onShowComplete(unitId, ShowCompletion::Completed); }); });
    // When show and close happen on one thread, the start report is queued first and has the lower
    // order number, so it precedes the completion even if both fall due at the same tick.
    if (presented) report([unitId](ShowListener& l) { l.onShowStart(unitId); });
    else report([unitId](ShowListener& l) {
        l.onShowFailure(unitId, ShowError::AlreadyShowing, "Another ad is on screen");
    });
}

}  // namespace sc::ads
