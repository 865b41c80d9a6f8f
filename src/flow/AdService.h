#pragma once
// The ad service as the menu and the cut-scene reach it.

#include "ads/Ad_Plugins.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

#include <string>
#include <string_view>

namespace sc::flow {

// Ad_Plugins::Instance. The menu scene holds the service object, which then lives for the whole
// run, so in play it is always there. A run started past the menu (the --scene option) has
// none: the placement `what` is then skipped with an error line instead of calling into nothing.
inline Ad_Plugins* adService(const Component& caller, std::string_view what) {
    Ad_Plugins* ads = Ad_Plugins::Instance.get();
    if (!ads)
        caller.world().log().error("no ad service in this run (it lives in the menu scene): " + std::string(what) +
                                   " skipped by " + caller.gameObject().path());
    return ads;
}

}  // namespace sc::flow
