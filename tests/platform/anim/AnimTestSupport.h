#pragma once
// Helpers for the animation tests: graphs written by a test or copied from the game's assets,
// and small maths on joints.

#include "support/GameFixture.h"

#include "platform/anim/Animator.h"
#include "platform/core/Math.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace sc::test {

inline void writeGraph(TempAssets& assets, const std::string& name, const std::string& json) {
    std::filesystem::create_directories(assets.root() / "anim");
    assets.rawFile("anim/" + name + ".json", json);
}

// Angle in degrees between two rotations.
inline float angleBetween(const Quat& a, const Quat& b) {
    const float d = std::min(1.0f, std::abs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return glm::degrees(2.0f * std::acos(d));
}

inline int countContaining(const std::vector<std::string>& texts, const std::string& part) {
    int n = 0;
    for (const auto& t : texts)
        if (t.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace sc::test
