/*
 * Samples animation clips at a given time and looks up nodes, clips and model files by name.
 * Clip::sample and Clip::rootTranslation both go through valueAt, which gets the surrounding keys
 * from keyAt and then holds, mixes or slerps them. Loading by name only settles which path to read
 * and hands it to the load that takes a file.
 */
#include "platform/model/Model.h"

#include "platform/data/Registry.h"
#include "platform/data/SceneFiles.h"

#include <algorithm>

namespace sc::model {

namespace {

// The keys around `t`: index of the one before (or at) it and how far towards the next, 0..1.
std::pair<size_t, float> keyAt(const std::vector<float>& times, float t) {
    if (times.size() < 2 || t <= times.front()) return {0, 0.0f};
    if (t >= times.back()) return {times.size() - 1, 0.0f};
    // The returns above leave only times between the first and last key, so k and k + 1 both
    // exist. With keys at 0, 1 and 3 and t = 1.5, k is 1 and the fraction is 0.5 / 2 = 0.25.
    const size_t k = size_t(std::upper_bound(times.begin(), times.end(), t) - times.begin()) - 1;
    const float span = times[k + 1] - times[k];
    return {k, span > 0 ? (t - times[k]) / span : 0.0f};
}

Vec4 valueAt(const Channel& c, float t) {
    const auto [k, f] = keyAt(c.times, t);
    if (f <= 0 || c.step || k + 1 >= c.values.size()) return c.values[k];
    const Vec4& a = c.values[k];
    const Vec4& b = c.values[k + 1];
    if (c.path == ChannelPath::Rotation) {
        // Keys are stored as (x, y, z, w) but Quat takes w first, so the parts are reordered here
        // and put back in the return.
        const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), f);
        return {q.x, q.y, q.z, q.w};
    }
    return a + (b - a) * f;
}

}  // namespace

void Clip::sample(float time, std::vector<NodePose>& poses) const {
    for (const Channel& c : channels) {
        // The cast turns a negative node into a huge index, so this one test skips both ends of
        // the range.
        if (size_t(c.node) >= poses.size()) continue;
        const Vec4 v = valueAt(c, time);
        NodePose& p = poses[size_t(c.node)];
        switch (c.path) {
            case ChannelPath::Translation: p.translation = Vec3(v); break;
            case ChannelPath::Rotation: p.rotation = glm::normalize(Quat(v.w, v.x, v.y, v.z)); break;
            case ChannelPath::Scale: p.scale = Vec3(v); break;
        }
    }
}

Vec3 Clip::rootTranslation(float time, const Vec3& rest) const {
    for (const Channel& c : channels)
        if (c.node == rootNode && c.path == ChannelPath::Translation) return Vec3(valueAt(c, time));
    return rest;
}

int Model::findNode(std::string_view name) const {
    for (size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].name == name) return int(i);
    return -1;
}

// The pointer leads into clips_, so it is good only while the model lives.
const Clip* Model::findClip(std::string_view name) const {
    for (const Clip& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

std::shared_ptr<const Model> Model::load(const AssetLibrary& library, std::string_view name) {
    // One folder level is allowed ("vehicles/car"); each part is checked as an asset name.
    std::string folder = "models";
    std::string_view file = name;
    if (const size_t slash = name.find('/'); slash != std::string_view::npos) {
        const std::string_view sub = name.substr(0, slash);
        library.file("models", sub, "");  // throws for a bad folder name
        folder += "/" + std::string(sub);
        file = name.substr(slash + 1);
    }
    const std::filesystem::path glb = library.file(folder, file, ".glb");
    const std::filesystem::path gltf = library.file(folder, file, ".gltf");
    // With an error code, exists returns false on a failed lookup instead of throwing, so that
    // case ends in the DataError below. The .glb wins when both files are there.
    std::error_code ec;
    if (std::filesystem::exists(glb, ec)) return load(std::string(name), glb);
    if (std::filesystem::exists(gltf, ec)) return load(std::string(name), gltf);
    throw DataError("no model '" + std::string(name) + "' (" + glb.string() + " or .gltf)");
}

}  // namespace sc::model
