#pragma once
// A watch over the city's traffic for long headless runs (--check-traffic): after every frame it
// looks at each vehicle that drives its route and keeps what went wrong, and at the end prints
// one report and says whether the traffic held up. Checked, each frame:
//   - no two driving vehicles inside each other (their boxes overlap on the ground by more than
//     kOverlapTolerance and at the same height);
//   - none stood still for more than kLongestIdle seconds of game time with no obstacle tracked
//     and not waiting at a junction's stop line;
//   - none below the street surface.
// The report also gives the picture of the run (distance driven, stops, longest wait behind an
// obstacle, junctions crossed and how many of those crossings gave way to crossing traffic), so
// runs at different frame steps can be set side by side.

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>

namespace sc {

class World;

class TrafficCheck {
public:
    static constexpr float kStreetY = -14.5f;          // m: the gameplay city's street surface
    static constexpr float kBelowTolerance = 0.05f;    // m
    static constexpr float kOverlapTolerance = 0.02f;  // m of overlap still taken as touching
    static constexpr double kLongestIdle = 30.0;       // s

    explicit TrafficCheck(World& world);
    ~TrafficCheck();
    TrafficCheck(const TrafficCheck&) = delete;
    TrafficCheck& operator=(const TrafficCheck&) = delete;

    // Looks at the traffic as it stands now (called after every frame once made).
    void look();

    bool passed() const { return overlaps_ == 0 && longestIdle_ <= kLongestIdle && lowest_ >= -kBelowTolerance; }
    // One block of lines: the run's figures and a verdict.
    void print(std::FILE* out) const;

    size_t overlaps() const { return overlaps_; }
    double longestWait() const { return longestWait_; }
    size_t junctionCrossings() const { return crossings_; }
    size_t junctionGiveWays() const { return gaveWay_; }
    double longestJunctionWait() const { return longestJunctionWait_; }

private:
    struct Track {
        float x = 0, y = 0, z = 0;
        double idleSince = -1;      // game time it stopped with nothing ahead; -1 while moving
        double waitSince = -1;      // game time it stopped behind an obstacle or at a stop line; -1 otherwise
        double junctionSince = -1;  // game time it stopped at a stop line; -1 otherwise
        bool stopped = false;
        bool inJunction = false;
        bool gaveWay = false;  // braked for crossing traffic since it last left a junction
    };

    World& world_;
    std::shared_ptr<TrafficCheck*> self_;  // the frame hook's way back; expires with the check
    std::unordered_map<const void*, Track> tracks_;
    size_t frames_ = 0;
    size_t vehiclesAtStart_ = 0;
    size_t vehiclesAtEnd_ = 0;
    size_t overlaps_ = 0;  // frames × pairs found inside each other
    std::string firstOverlap_;
    double longestIdle_ = 0;  // s
    std::string longestIdleWho_;
    double longestWait_ = 0;          // s behind an obstacle or at a stop line
    double longestJunctionWait_ = 0;  // s at a stop line
    float lowest_ = 0;                // m over the street of the lowest ground vehicle (negative: below)
    std::string lowestWho_;
    double driven_ = 0;  // m, all vehicles
    size_t stops_ = 0;
    size_t crossings_ = 0;  // junctions driven through and left
    size_t gaveWay_ = 0;    // of those, the ones where the vehicle braked for crossing traffic
};

}  // namespace sc
