#pragma once
// Plays a model's animation clips by the Animator's states: listed after the Animator on the same
// object, every LateUpdate it poses the joints of a ModelInstance (its own or the first one below
// it) with the clip named by the current state's "motion" (the state's name when the graph gives
// none), at the state's time (looping with the state, else held at the clip's end). A change of
// state cross-fades from the pose shown so far over the animator's transition, or over
// `blendTime` for a jump by play(). Aim IK components on the same object turn the joints after.
//
// Root motion: the root joint's horizontal travel in a clip ("Hips", or the skin's first joint)
// is taken out of the pose, so the body stays over its object, and is offered as a velocity
// instead (rootVelocity) for the locomotion to move the object by. Its height stays in the pose.
// A state whose clip the model lacks holds the last pose, with one warning per clip name.

#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include "platform/model/Model.h"

#include <string>
#include <string_view>
#include <vector>

namespace sc {
template <class T>
class TypeBinder;
namespace model {
class ModelInstance;
struct Clip;
}  // namespace model
}  // namespace sc

namespace sc::anim {

class Animator;

class ClipPose : public Component {
public:
    Ref<model::ModelInstance> model;  // null: the first ModelInstance on this object or below it
    float blendTime = 0.15f;          // s, the cross-fade of a state change without a transition
    bool rootMotion = true;           // false: the root joint moves as the clip says
    // The legs (the joints from "LeftUpLeg" and "RightUpLeg" down) are posed again before each
    // physics step, as of the step's own time, so that a trigger on a leg (the hero's kick) is
    // where the leg is at every step, whatever the frame step. The rest keeps the frame's pose.
    bool legsFollowPhysicsSteps = false;
    // Clips whose root joint's rise is root motion too (a standing jump): the root's height over
    // its first key leaves the pose, so the body stays over its object, and the highest it gets
    // is the clip's rise() for the locomotion to lift the object by.
    std::vector<std::string> riseClips;

    // m, how high the root of clip `name` rises over its first key, when it is one of
    // `riseClips`; 0 otherwise, or before the model is found.
    float rise(std::string_view name) const;

    // The clip in front and its time (s).
    const std::string& currentClip() const;
    float clipTime() const { return layers_.empty() ? 0.0f : layers_.back().time; }
    // World-space horizontal velocity (m/s) the clips' root motion gave over the last frame.
    Vec3 rootVelocity() const { return rootVelocity_; }
    // Whether a clip is in front with root motion on: its travel (none when its root joint does
    // not move) is what moves the object.
    bool playsRootMotion() const { return rootMotion && !layers_.empty() && layers_.back().clip; }

    void Start() override;
    void LateUpdate() override;
    void FixedUpdate() override;

    static void bind(TypeBinder<ClipPose>& b);

private:
    struct Layer {
        int state = -1;
        const model::Clip* clip = nullptr;
        std::string clipName;
        bool loop = true;
        bool rises = false;  // one of riseClips
        float time = 0;      // s in the clip (unwrapped)
        float weight = 1;    // over the layers below
        float entered = 0;   // s since it started
        float duration = 0;  // s the blend towards it takes (0: at once)
    };

    bool resolve();
    float wrapped(const Layer& l, float time) const;  // s in the clip at layer time `time`

    bool resolved_ = false;
    model::ModelInstance* instance_ = nullptr;
    Animator* animator_ = nullptr;
    std::vector<int> animated_;  // node indices some clip moves
    std::vector<int> legs_;      // animated node indices of the legs (legsFollowPhysicsSteps)
    double poseTime_ = 0;        // s of game time of the last frame's pose
    std::vector<Layer> layers_;  // oldest first; the last follows the animator
    std::vector<std::string> warned_;
    Vec3 rootVelocity_{0, 0, 0};
    std::vector<model::NodePose> rest_, blended_, layer_;  // kept between frames: no allocation a frame
};

}  // namespace sc::anim
