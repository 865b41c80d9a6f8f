#pragma once
// Every analytics event name the game logs, in one place so the call sites in the menus, the
// cut-scenes, the training and the missions use identical names. Events carry no parameters.

#include <string>
#include <string_view>

namespace sc::analyticsevents {

inline constexpr std::string_view kMenuStart = "MenuStartNew";
inline constexpr std::string_view kMenuEnd = "MenuEndNew";
inline constexpr std::string_view kCutSceneStart = "VorunMainCutSceneStartNew";
inline constexpr std::string_view kCutSceneWatched40 = "CS_W40New";    // 40 s into a cut-scene
inline constexpr std::string_view kCutSceneWatched90 = "CS_W90New";    // 90 s
inline constexpr std::string_view kCutSceneWatched140 = "CS_W140New";  // 140 s
inline constexpr std::string_view kCutSceneEnd = "VorunMainCutSceneEndNew";
inline constexpr std::string_view kCutSceneSkip = "CS_SkipNew";
inline constexpr std::string_view kTutorialStart = "VorunTutorialStartNew";
inline constexpr std::string_view kTutorialCompleted = "VorunTutorialCompletedNew";
inline constexpr std::string_view kMissionCutSceneStart = "CS_Mission1StartNew";  // same for every mission
inline constexpr std::string_view kMissionCutSceneEnd = "CS_Mission1EndNew";
inline constexpr std::string_view kMissionLocationReachedPrefix = "MissionlocationReachedNew";
inline constexpr std::string_view kMissionCompletedPrefix = "MissionCompletedNew";

// "MissionlocationReachedNew" and the number, e.g. "MissionlocationReachedNew-1" in the first
// mission (the caller passes the current mission's zero-based index minus one).
inline std::string missionLocationReached(int number) {
    return std::string(kMissionLocationReachedPrefix) + std::to_string(number);
}

// "MissionCompletedNew" and the completed mission's zero-based index.
inline std::string missionCompleted(int missionIndex) {
    return std::string(kMissionCompletedPrefix) + std::to_string(missionIndex);
}

}  // namespace sc::analyticsevents
