/*
 * Poses a model's nodes from its animation clips, following the state of the Animator on the same
 * object. Each change of state puts a layer on a stack; LateUpdate advances the layers, blends
 * their samples over the rest pose, writes the node transforms, derives rootVelocity_ from the
 * root's travel and then lets the AimIK components adjust the result. FixedUpdate poses the legs
 * again for a physics step, relying on the layers, weights and poseTime_ that LateUpdate left. The
 * Animator has to update earlier in the frame, or the state and times read here are a frame old.
 */
#include "platform/anim/ClipPose.h"

#include "platform/anim/AimIK.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/Registry.h"
#include "platform/model/ModelInstance.h"

#include <algorithm>
#include <cmath>

namespace sc::anim {

namespace {
// currentClip returns a reference, so the empty answer needs a string that outlives the call.
const std::string kNone;
}

// The last layer belongs to the newest state. Its name is reported even when the model has no such
// clip.
const std::string& ClipPose::currentClip() const { return layers_.empty() ? kNone : layers_.back().clipName; }

void ClipPose::Start() { resolve(); }

// One attempt only: resolved_ is set before the search, so a failure is logged once and not every
// frame. Failure leaves instance_ null, which later calls, FixedUpdate and rise() all test.
bool ClipPose::resolve() {
    if (resolved_) return instance_ && animator_;
    resolved_ = true;
    animator_ = getComponent<Animator>();
    instance_ = model ? model.get() : getComponentInChildren<model::ModelInstance>();
    if (!instance_ || !instance_->model || !animator_) {
        world().log().warning("ClipPose on '" + gameObject().path() + "': " +
                              (!animator_ ? "no Animator beside it" : "no model to pose"));
        instance_ = nullptr;
        return false;
    }
    // Collects every node that some clip moves, once each. Blending all of them, not just those of
    // the current clip, brings a node moved only by an earlier clip back to its rest pose.
    for (const model::Clip& c : instance_->model->clips())
        for (const model::Channel& ch : c.channels)
            if (std::find(animated_.begin(), animated_.end(), ch.node) == animated_.end()) animated_.push_back(ch.node);
    // A node is a leg joint when "LeftUpLeg" or "RightUpLeg" is it or above it.
    const std::vector<model::ModelNode>& nodes = instance_->model->nodes();
    for (int n : animated_)
        for (int a = n; a >= 0; a = nodes[size_t(a)].parent)
            if (nodes[size_t(a)].name == "LeftUpLeg" || nodes[size_t(a)].name == "RightUpLeg") {
                legs_.push_back(n);
                break;
            }
    return true;
}

// Maps a running time into the clip. With a duration of 2, time 5 gives 1 when looping and 2, the
// last pose, when not. A missing clip or zero duration gives 0, which also keeps fmod from
// dividing by zero.
float ClipPose::wrapped(const Layer& l, float time) const {
    if (!l.clip || l.clip->duration <= 0) return 0;
    if (!l.loop) return std::min(time, l.clip->duration);
    return std::fmod(std::max(time, 0.0f), l.clip->duration);
}

void ClipPose::LateUpdate() {
    if (!resolve()) return;
    const model::Model& m = *instance_->model;
    const AnimatorController* graph = animator_->controller.get();
    const float dt = deltaTime();
    // Cleared ahead of the returns below, so a frame without a usable state does not keep
    // reporting the previous velocity.
    rootVelocity_ = Vec3(0);
    if (!graph || graph->states().empty()) return;
    const int state = graph->findState(animator_->currentStateHash());
    if (state < 0) return;
    const StateDef& def = graph->states()[size_t(state)];

    // Follow the animator: a new layer on top at each change of state.
    std::vector<float> before(layers_.size());
    // before[i] must stay paired with layers_[i], so each push and erase below is made on both
    // vectors.
    for (size_t i = 0; i < layers_.size(); ++i) before[i] = layers_[i].time;
    if (layers_.empty() || layers_.back().state != state) {
        Layer l;
        l.state = state;
        l.clipName = def.motion.empty() ? def.name : def.motion;
        l.clip = m.findClip(l.clipName);
        l.loop = def.loop;
        l.rises = l.clip && std::find(riseClips.begin(), riseClips.end(), l.clipName) != riseClips.end();
        l.time = animator_->stateTime();
        // A transition brings its own blend length; a direct jump uses blendTime. The very first
        // layer gets 0 and so shows at full weight at once, having nothing to blend from.
        l.duration = animator_->isInTransition() ? animator_->transitionDuration() : (layers_.empty() ? 0.0f : blendTime);
        l.weight = l.duration > 0 ? 0.0f : 1.0f;
        // The layer is added even without a clip. Sampling skips it, so the layers beneath show
        // until its weight reaches 1; then they are dropped and the rest pose remains.
        if (!l.clip && std::find(warned_.begin(), warned_.end(), l.clipName) == warned_.end()) {
            warned_.push_back(l.clipName);
            world().log().warning("ClipPose on '" + gameObject().path() + "': the model '" + m.name() + "' has no clip '" +
                                  l.clipName + "'");
        }
        layers_.push_back(std::move(l));
        // Recording the starting time as the earlier time gives a new layer zero root travel in
        // its first frame, even if the state is already some way in.
        before.push_back(layers_.back().time);
    } else {
        layers_.back().time = animator_->stateTime();
    }
    // The layers left behind play on at the animator's pace.
    for (size_t i = 0; i + 1 < layers_.size(); ++i) layers_[i].time += dt * animator_->speed;
    // The blend clock runs on dt, not scaled by the animator's speed: 0.05 s into a 0.2 s blend
    // gives a weight of 0.25.
    for (Layer& l : layers_) {
        l.entered += dt;
        l.weight = l.duration > 0 ? std::clamp(l.entered / l.duration, 0.0f, 1.0f) : 1.0f;
    }
    Layer& top = layers_.back();
    // The Animator's own progress takes precedence for the top layer, keeping both in step. Lower
    // layers whose blends were interrupted keep their own clocks.
    if (animator_->isInTransition()) top.weight = animator_->transitionProgress();
    // Once the top layer is at full weight nothing below it shows.
    size_t firstShown = layers_.size() - 1;
    while (firstShown > 0 && layers_[firstShown].weight < 1.0f) --firstShown;
    // With weights 1, 1 and 0.4 the search stops at index 1, so only layer 0 is removed.
    if (firstShown > 0) {
        layers_.erase(layers_.begin(), layers_.begin() + std::ptrdiff_t(firstShown));
        before.erase(before.begin(), before.begin() + std::ptrdiff_t(firstShown));
    }

    // Sample each layer from the rest pose and blend upwards.
    std::vector<model::NodePose>& rest = rest_;
    std::vector<model::NodePose>& blended = blended_;
    std::vector<model::NodePose>& layer = layer_;
    if (rest.size() != m.nodes().size()) {
        rest.resize(m.nodes().size());
        for (size_t i = 0; i < rest.size(); ++i) rest[i] = m.nodes()[i].rest;
    }
    blended = rest;
    Vec3 travel(0);  // root's horizontal travel this frame, model space
    for (size_t li = 0; li < layers_.size(); ++li) {
        const Layer& l = layers_[li];
        if (!l.clip) continue;
        layer = rest;
        l.clip->sample(wrapped(l, l.time), layer);
        // Root motion: the travel from the time before to now, through the loop's end if it wrapped.
        Vec3 d(0);
        if (rootMotion && l.clip->rootNode >= 0) {
            const Vec3 restRoot = rest[size_t(l.clip->rootNode)].translation;
            const float thenTime = before[li];
            const Vec3 now = l.clip->rootTranslation(wrapped(l, l.time), restRoot);
            const Vec3 then = l.clip->rootTranslation(wrapped(l, thenTime), restRoot);
            d = now - then;
            // For a 1 s loop whose root travels 1 unit, going from 0.9 to 1.1 samples 0.9 and then
            // 0.1, a difference of -0.8. Adding the loop's travel of 1 gives the true step of 0.2.
            if (l.loop && l.clip->duration > 0 &&
                std::floor(l.time / l.clip->duration) > std::floor(thenTime / l.clip->duration))
                d += l.clip->rootTravel;
            d.y = 0;
            model::NodePose& root = layer[size_t(l.clip->rootNode)];
            // The horizontal motion leaves through rootVelocity_, so it is taken out of the pose;
            // otherwise it would count twice. Clips listed in riseClips also have their height
            // held at its starting value, and rise() reports the height left out.
            root.translation.x = restRoot.x;
            root.translation.z = restRoot.z;
            if (l.rises) root.translation.y = l.clip->rootTranslation(0, restRoot).y;
        }
        // The lowest layer always counts in full, so the rest pose does not show through when its
        // own blend is unfinished. Travel uses the same weights: 0.02 below and 0.04 above at 0.25
        // gives 0.025.
        const float w = li == 0 ? 1.0f : l.weight;
        travel = glm::mix(travel, d, w);
        for (int n : animated_) {
            model::NodePose& b = blended[size_t(n)];
            const model::NodePose& s = layer[size_t(n)];
            b.translation = glm::mix(b.translation, s.translation, w);
            b.rotation = glm::slerp(b.rotation, s.rotation, w);
            b.scale = glm::mix(b.scale, s.scale, w);
        }
    }
    for (int n : animated_) {
        Transform* t = instance_->node(n);
        if (!t) continue;
        const model::NodePose& p = blended[size_t(n)];
        t->setLocalPosition(p.translation);
        t->setLocalRotation(p.rotation);
        t->setLocalScale(p.scale);
    }
    // The root joint's parent space carries the travel into the world.
    if (dt > 0 && glm::length2(travel) > 0) {
        const int rootNode = layers_.back().clip ? layers_.back().clip->rootNode : -1;
        const Transform* root = instance_->node(rootNode);
        // Root translation is expressed in its parent's space, hence the parent's matrix; the
        // model's own transform stands in when there is no root or parent. The zero fourth
        // component below applies rotation and scale but no position.
        const Transform& frame = root && root->parent() ? *root->parent() : instance_->transform();
        Vec3 v = frame.localToWorld() * Vec4(travel / dt, 0);
        // Flattened again because a tilted frame can turn horizontal travel partly vertical.
        v.y = 0;
        rootVelocity_ = v;
    }
    poseTime_ = world().clock().time;
    // Runs after the transforms are written, since the loop above would overwrite any adjustment
    // made earlier.
    for (AimIK* ik : gameObject().getComponents<AimIK>()) ik->solve(dt);
}

// Greatest height of the root's translation keys above its height at time 0: a start of 1.0 and a
// highest key of 1.6 give 0.6. The result is 0 if the clip is not in riseClips, is absent or has
// no root node, or before resolve() has succeeded.
float ClipPose::rise(std::string_view name) const {
    if (!instance_ || std::find(riseClips.begin(), riseClips.end(), name) == riseClips.end()) return 0;
    const model::Clip* clip = instance_->model->findClip(name);
    if (!clip || clip->rootNode < 0) return 0;
    const Vec3 rest = instance_->model->nodes()[size_t(clip->rootNode)].rest.translation;
    const float start = clip->rootTranslation(0, rest).y;
    float top = start;
    for (const model::Channel& ch : clip->channels)
        if (ch.node == clip->rootNode && ch.path == model::ChannelPath::Translation)
            for (const Vec4& key : ch.values) top = std::max(top, key.y);
    return top - start;
}

void ClipPose::FixedUpdate() {
    // A physics step meets its contacts where things are at its start: the legs (with what they
    // carry) are put where the clips have got to by then, from the last frame's pose on, with
    // the last frame's blend weights.
    if (!legsFollowPhysicsSteps || !instance_ || !animator_ || layers_.empty() || legs_.empty()) return;
    const double stepStart = world().clock().fixedTime - Clock::kFixedStep;
    // With a 0.02 s step, a fixedTime of 10.03 and a pose made at 10.00, the step starts at 10.01,
    // so the lead is 0.01 s times the speed. Subtracting in double before narrowing keeps small
    // differences exact at large clock values.
    const float lead = float(stepStart - poseTime_) * animator_->speed;
    std::vector<model::NodePose>& blended = blended_;
    std::vector<model::NodePose>& layer = layer_;
    if (rest_.empty()) return;
    blended = rest_;
    for (size_t li = 0; li < layers_.size(); ++li) {
        const Layer& l = layers_[li];
        if (!l.clip) continue;
        layer = rest_;
        // The lead is added for this sample only and the layer's time is left alone, so the next
        // LateUpdate carries on undisturbed. The shared buffers may be overwritten because
        // LateUpdate refills them.
        l.clip->sample(wrapped(l, l.time + lead), layer);
        const float w = li == 0 ? 1.0f : l.weight;
        for (int n : legs_) {
            model::NodePose& b = blended[size_t(n)];
            const model::NodePose& p = layer[size_t(n)];
            b.translation = glm::mix(b.translation, p.translation, w);
            b.rotation = glm::slerp(b.rotation, p.rotation, w);
            b.scale = glm::mix(b.scale, p.scale, w);
        }
    }
    // Only leg joints are written; the other nodes keep the pose of the last frame.
    for (int n : legs_)
        if (Transform* t = instance_->node(n)) {
            t->setLocalPosition(blended[size_t(n)].translation);
            t->setLocalRotation(blended[size_t(n)].rotation);
            t->setLocalScale(blended[size_t(n)].scale);
        }
}

void ClipPose::bind(TypeBinder<ClipPose>& b) {
    b.field("model", &ClipPose::model)
        .field("blendTime", &ClipPose::blendTime)
        .field("rootMotion", &ClipPose::rootMotion)
        .field("legsFollowPhysicsSteps", &ClipPose::legsFollowPhysicsSteps)
        .field("riseClips", &ClipPose::riseClips);
}

}  // namespace sc::anim
