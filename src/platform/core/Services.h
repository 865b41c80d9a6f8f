#pragma once
// The platform services a world hands to its components. The one who builds the world (the
// app, a test fixture, a benchmark) owns them; every pointer must outlive the world.

#include <string>

namespace sc {

class Log;
class Trace;
class Prefs;
class Analytics;
class System;
class MainThreadQueue;
class Input;
class Audio;
class UserSettings;
namespace physics {
class PhysicsWorld;
}
namespace nav {
class Navigation;
}
namespace render {
class RenderScene;
}
namespace web {
class WebClient;
}
namespace ads {
class PrimaryAdsSdk;
class SecondaryAdsSdk;
}  // namespace ads

struct Services {
    Log* log = nullptr;                            // required
    Trace* trace = nullptr;                        // required (a NullTrace when not tracing)
    Prefs* prefs = nullptr;                        // required
    Analytics* analytics = nullptr;                // required
    System* system = nullptr;                      // required
    ads::PrimaryAdsSdk* primaryAds = nullptr;      // required (a null SDK when no network)
    ads::SecondaryAdsSdk* secondaryAds = nullptr;  // required
    MainThreadQueue* mainThread = nullptr;         // required
    Input* input = nullptr;                        // required
    Audio* audio = nullptr;                        // required (a silent device when there is no sound card)
    physics::PhysicsWorld* physics = nullptr;      // optional: worlds without it have no rigid bodies or casts
    nav::Navigation* navigation = nullptr;         // optional: worlds without it have no navigation mesh
    UserSettings* settings = nullptr;              // the player's settings; null in bare worlds (some runtime tests)
    render::RenderScene* renderScene = nullptr;    // optional: what the renderer draws; worlds without it draw nothing
    web::WebClient* web = nullptr;                 // optional: worlds without it never hear back from a download
    std::string adConfigUrl;                       // the ad configuration's address for this run; empty: the build's
};

}  // namespace sc
