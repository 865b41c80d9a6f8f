#pragma once
// The career bot: plays the game from the main menu to the end of the career as a player with a
// touch screen would. Each frame, in the input phase, it looks at what is on the screen (the
// buttons a finger could press now, the texts shown, where the hero, the camera, the route line,
// the mission's marker and the gangsters are) and answers only with touches: taps on buttons,
// a thumb on the floating joystick and a finger dragged on the camera pad. It never calls into
// the game's components, never moves anything and never writes a preference.
//
// It waits for what it sees, never for a time: each thing it waits for has a time-out (in
// unscaled seconds), and a run that times out ends with the reason it gave up.
//
// With `disrupt` it also presses pause at seeded random moments and then Resume, Restart or Home
// (the soak's way of shaking the career), and plays on from wherever that leaves it.

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sc {
class World;
class GameObject;
namespace ui {
class Button;
struct UiElement;
}  // namespace ui
}  // namespace sc

namespace sc::bot {

struct BotOptions {
    bool disrupt = false;        // pause, then resume, restart or go home, at seeded random moments
    uint64_t seed = 1;           // the disruptions' generator (the same seed, the same moments)
    double meanDisruptGap = 40;  // unscaled seconds between disruptions on average
    double giveUpAfter = 180;    // unscaled seconds without progress before the bot gives up
};

struct BotSummary {
    int missions = 0;    // mission-complete panels seen
    int shots = 0;       // hammer throws, bolts and sky strikes fired
    int kills = 0;       // gangsters seen falling
    int heroDeaths = 0;  // the game keeps no health for the hero: nothing ever kills him
    int taps = 0;        // buttons tapped
    int pauses = 0, resumes = 0, restarts = 0, homes = 0;
    double seconds = 0;  // unscaled seconds from the bot's first frame to its end
    double metres = 0;   // distance the hero covered on the bot's orders
};

class CareerBot {
public:
    explicit CareerBot(World& world, BotOptions options = {});
    ~CareerBot();
    CareerBot(const CareerBot&) = delete;
    CareerBot& operator=(const CareerBot&) = delete;

    // Looks and touches; call once a frame in the input phase, after Input::newFrame and
    // before the UI's pointer pass.
    void frame();

    // The career is over: the last mission's completion was followed by no countdown.
    bool won() const { return won_; }
    // Why the bot gave up, when it did.
    const std::optional<std::string>& failure() const { return failure_; }
    bool finished() const { return won_ || failure_.has_value(); }

    const BotSummary& summary() const { return summary_; }
    // One line: "career won: missions 4, time 523.4 s, shots 41, deaths 18 gangsters 0 hero, ...".
    std::string summaryLine() const;

private:
    struct Seen;
    void look(Seen& seen);
    void act(Seen& seen);
    void menu(Seen& seen);
    void training(Seen& seen);
    void gameplay(Seen& seen);
    void fight(Seen& seen, GameObject& enemy);
    void disrupt(Seen& seen);

    // Touches.
    bool tap(Seen& seen, ui::Button* button);
    void thumb(Vec2 stick);                                                // the joystick's deflection, +x right, +y up; 0: lift
    void lookTowards(Seen& seen, const Vec3& point, float pitchBias = 0);  // turn the view on a point
    void lookAlong(Seen& seen, float heading, float pitch);
    void liftCameraFinger();
    void liftAll();

    // Movement, with unsticking.
    void walkTo(Seen& seen, const Vec3& point, float arrive = 0.8f);
    void flyTo(Seen& seen, const Vec3& point);
    void standStill();

    // What the bot now waits for; `detail` (a distance, a count) is said when it gives up.
    void waitFor(const std::string& what, const std::string& detail = "");
    void progress();
    bool ready(double& at) const;

    World& world_;
    BotOptions options_;
    uint64_t rng_;
    std::optional<std::string> failure_;
    bool won_ = false;
    BotSummary summary_;
    double started_ = -1;

    // What the bot waits for and since when (unscaled seconds).
    std::string waitingFor_, waitingDetail_;
    double waitingSince_ = 0;  // the last progress
    double goalSince_ = 0;     // the start of this wait

    // What it last saw round the scene, and when it looks again (unscaled s).
    Ref<GameObject> hero_, camera_, marker_;
    std::vector<Ref<GameObject>> enemies_;
    double nextGlance_ = 0;

    // Touch state.
    bool thumbDown_ = false;
    Vec2 thumbHome_{250, 520};
    bool padDown_ = false;
    Vec2 padFinger_{0, 0};
    Vec2 padHome_{0, 0};
    double nextTap_ = 0;

    // What the bot remembers, as a player would.
    int scene_ = -1;
    Ref<GameObject> sceneMark_;  // the scene's camera, to tell a reload of the same scene
    bool sceneMarked_ = false;
    bool chosenCareer_ = false;
    bool flying_ = false;  // it pressed FLY and has not pressed it again
    std::string task_;     // the training task on screen
    double taskSince_ = 0;
    bool completeShown_ = false;    // the mission-complete panel or the briefing is up
    bool completePanelUp_ = false;  // the mission-complete panel is up
    double completeHidAt_ = -1;     // when it went away (unscaled)
    bool timerSeenAfterComplete_ = false;
    std::vector<const GameObject*> fallen_;  // gangsters already counted as killed
    double nextAttack_ = 0, nextHammer_ = 0, hammerThrownAt_ = -1;
    double nextJump_ = 0, nextFlyPress_ = 0, nextKick_ = 0, nextExit_ = 0;
    // Unsticking: where the hero was when last checked, and a way round while it lasts.
    Vec3 lastCheck_{0};
    double lastCheckAt_ = 0;
    int stuckCount_ = 0;
    double detourUntil_ = 0;
    float detourTurn_ = 0;
    Vec3 lastHero_{0};
    bool lastHeroValid_ = false;
    // Disruptions.
    double nextDisrupt_ = 0;
    bool paused_ = false;
    double pausedAt_ = 0;
};

}  // namespace sc::bot
