#pragma once
// The readable form of one call into an ad SDK, shared by the trace decorators and the scripted
// test doubles so both describe a call the same way: {"op": "<call>", "unit": "<ad unit id>", ...}.

#include "platform/ads/PrimaryAds.h"
#include "platform/core/Trace.h"

#include <string_view>

namespace sc::ads {

inline Json adCall(std::string_view op) { return Json{{"op", op}}; }

// The unit id is kept even when empty: a banner shown before the remote configuration arrived
// really is requested with an empty id.
inline Json adCall(std::string_view op, std::string_view unitId) {
    return Json{{"op", op}, {"unit", unitId}};
}

inline Json adCall(std::string_view op, std::string_view unitId, const AdRequest& request) {
    Json call = adCall(op, unitId);
    call["keywords"] = request.keywords;
    return call;
}

inline Json createBannerCall(std::string_view unitId, BannerSize size, AdPosition position) {
    Json call = adCall("createBanner", unitId);
    call["size"] = name(size);
    call["position"] = name(position);
    return call;
}

inline Json loadAppOpenCall(std::string_view unitId, ScreenOrientation orientation,
                            const AdRequest& request) {
    Json call = adCall("loadAppOpen", unitId, request);
    call["orientation"] = name(orientation);
    return call;
}

inline Json initializeCall(std::string_view gameId, bool testMode) {
    return Json{{"op", "initialize"}, {"gameId", gameId}, {"testMode", testMode}};
}

}  // namespace sc::ads
