#include "ads/Firebase_Plugin.h"

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Ref.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"

#include <string>

void Firebase_Plugin::Start() {
    sc::MainThreadQueue* mainThread = &world().mainThread();
    sc::Analytics* analytics = &world().analytics();
    sc::Log* log = &world().log();
    world().analytics().checkAndFixDependenciesAsync(
        [self = sc::Ref<Firebase_Plugin>(this), mainThread, analytics, log](sc::DependencyStatus status) {
            // Runs on a worker thread; the component and the log belong to the main thread.
            mainThread->post([self, analytics, log, status] {
                if (status == sc::DependencyStatus::Available) {
                    if (Firebase_Plugin* plugin = self.get()) plugin->app = analytics->defaultApp();
                    return;
                }
                log->error("Could not resolve all Firebase dependencies: " +
                           std::string(sc::dependencyStatusName(status)));
            });
        });
}

void Firebase_Plugin::bind(sc::TypeBinder<Firebase_Plugin>&) {
    // `app` is the SDK's own object, never scene data; the component has no operations.
}
