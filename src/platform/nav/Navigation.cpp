#include "platform/nav/Navigation.h"

#include "platform/core/Log.h"
#include "platform/files/Files.h"
#include "platform/nav/AgentState.h"
#include "platform/nav/NavMeshAgent.h"
#include "platform/nav/NavTiles.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numeric>
#include <sstream>

namespace sc::nav {

namespace {

// Node pool of one path search. A search across the whole city visits a few thousand polygons;
// a search that runs out gives a partial path.
constexpr int kSearchNodes = 16384;
// Longest polygon route a query returns (Detour's corridor of polygons).
constexpr int kMaxPathPolys = 4096;
// dtCrowd gives each agent a corridor of 256 polygons; a longer route is cut and the crowd
// plans the rest when the agent nears the cut.
constexpr int kCrowdCorridorPolys = 255;
// Crowd slots at first; doubled whenever they run out.
constexpr int kFirstCrowdCapacity = 64;
// The crowd's neighbour grid is sized for agents up to this radius (metres), and an agent moves
// as if it were at most this wide: the crowd's neighbour search grows with the square of the
// radius (at 10 km one game second took most of a minute).
constexpr float kCrowdMaxRadius = 2.0f;
// An agent counts as arrived this close (metres) beyond its stopping distance.
constexpr float kArriveSlack = 0.001f;
// Below this horizontal speed (m/s) an agent keeps its heading: it does not spin on the spot.
constexpr float kTurnMinSpeed = 0.1f;
// An object this far (metres) from where its agent put it was moved from outside.
constexpr float kMovedFromOutside = 1e-4f;

constexpr float kSnapExtents[3] = {Navigation::kSnapHorizontal, Navigation::kSnapVertical, Navigation::kSnapHorizontal};

struct CrowdDeleter {
    void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// Area bits → Detour polygon flags: every polygon's flags are the bit of its area (1 << area).
dtQueryFilter areaFilter(int areaMask) {
    dtQueryFilter f;
    f.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(areaMask) & 0xFFFFu));
    f.setExcludeFlags(0);
    return f;
}

const float* ptr(const Vec3& v) { return &v.x; }
Vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

enum class Plan { None,
                  Complete,
                  Partial };

}  // namespace

// ---- Fingerprint ---------------------------------------------------------------------------------

uint64_t NavInput::fingerprint(const NavBuildSettings& settings) const {
    Fnv64 h;
    h.addText("stormcity-nav-input-1");
    h.addValue(uint64_t(vertices.size()));
    h.addBytes(vertices.data(), vertices.size() * sizeof(float));
    h.addValue(uint64_t(triangles.size()));
    h.addBytes(triangles.data(), triangles.size() * sizeof(int));
    for (float v : {settings.cellSize, settings.cellHeight, settings.agentHeight, settings.agentRadius,
                    settings.agentMaxClimb, settings.agentMaxSlope, settings.tileSize})
        h.addValue(v);
    // The built tiles depend on Detour's data format too.
    h.addValue(int32_t(DT_NAVMESH_VERSION));
    return h.value();
}

// ---- The world's navigation ------------------------------------------------------------------------

struct Navigation::Impl {
    Impl(Log& l, std::optional<std::filesystem::path> dir, std::filesystem::path shipped)
        : log(l), cacheDir(std::move(dir)), shippedDir(std::move(shipped)) {}

    Log& log;
    std::optional<std::filesystem::path> cacheDir;
    std::filesystem::path shippedDir;  // empty: none

    // Destroyed in reverse: the crowd and the query refer to the mesh.
    NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
    int crowdCapacity = 0;
    // Island of every polygon (polygons joined by links share one), by tile slot then polygon.
    std::vector<int> islandBase;  // first entry of each tile slot in `islands`, -1 for empty slots
    std::vector<int> islands;
    int tiles = 0;
    bool fromCache = false;
    uint64_t generation = 0;

    std::vector<std::unique_ptr<AgentState>> agents;
    // Bumped by everything that moves agents or changes paths; remaining-path caches compare it.
    uint64_t stamp = 1;

    // ---- Mesh ----
    void setMesh(NavMeshPtr m, int tileCount, bool cached);
    void dropMesh();
    void computeIslands();
    int islandOf(dtPolyRef ref) const;

    // ---- Queries ----
    bool snap(const Vec3& p, const dtQueryFilter& f, dtPolyRef& ref, float* out) const;
    Plan plan(dtPolyRef startRef, const float* startPos, const Vec3& to, const dtQueryFilter& f,
              std::vector<dtPolyRef>& polys, float* endPos) const;
    void straighten(const float* startPos, const float* endPos, const dtPolyRef* polys, int count,
                    std::vector<Vec3>& corners) const;

    // ---- Agents ----
    dtCrowdAgentParams paramsOf(const AgentState& s) const;
    void makeCrowd(int capacity);
    bool place(AgentState& s, const Vec3& onMesh, dtPolyRef ref);
    void tryPlace(AgentState& s);
    void unplace(AgentState& s);
    void followObject(AgentState& s);
    bool replan(AgentState& s, const Vec3& target);
    void moveAgentTo(AgentState& s, dtPolyRef ref, const float* p);
    void arrive(AgentState& s);
    void writeObject(AgentState& s);
    bool held(const AgentState& s) const;
    void refreshRemaining(const AgentState& s) const;
    void step(float dt);
    AgentState* find(const NavMeshAgent& a) const;
};

// ---- Mesh ----------------------------------------------------------------------------------------

void Navigation::Impl::setMesh(NavMeshPtr m, int tileCount, bool cached) {
    // Agents leave the old mesh where they stand and join the new one, keeping their destinations.
    for (auto& s : agents) unplace(*s);
    crowd.reset();
    query.reset();
    mesh = std::move(m);
    tiles = tileCount;
    fromCache = cached;
    ++generation;
    ++stamp;
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kSearchNodes))) {
        query.reset();
        log.error("Navigation: the path search could not be set up (out of memory)");
    }
    computeIslands();
    makeCrowd(std::max(kFirstCrowdCapacity, int(agents.size()) * 2));
    for (auto& s : agents) tryPlace(*s);
}

void Navigation::Impl::dropMesh() {
    for (auto& s : agents) {
        unplace(*s);
        s->hasPath = false;
        s->arrived = false;
        s->status = NavMeshPathStatus::PathInvalid;
    }
    crowd.reset();
    crowdCapacity = 0;
    query.reset();
    mesh.reset();
    islands.clear();
    islandBase.clear();
    tiles = 0;
    fromCache = false;
    ++generation;
    ++stamp;
}

void Navigation::Impl::computeIslands() {
    islands.clear();
    islandBase.assign(size_t(mesh->getMaxTiles()), -1);
    const dtNavMesh& m = *mesh;
    int total = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* t = m.getTile(i);
        if (!t || !t->header) continue;
        islandBase[size_t(i)] = total;
        total += t->header->polyCount;
    }
    std::vector<int> parent(static_cast<size_t>(total));
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int x) {
        while (parent[size_t(x)] != x) x = parent[size_t(x)] = parent[size_t(parent[size_t(x)])];
        return x;
    };
    islands.assign(size_t(total), 0);
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* t = m.getTile(i);
        if (!t || !t->header) continue;
        for (int p = 0; p < t->header->polyCount; ++p) {
            const dtPoly& poly = t->polys[p];
            for (unsigned l = poly.firstLink; l != DT_NULL_LINK; l = t->links[l].next) {
                const int other = islandOf(t->links[l].ref);
                if (other < 0) continue;
                const int a = root(islandBase[size_t(i)] + p), b = root(other);
                if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
            }
        }
    }
    for (int x = 0; x < total; ++x) islands[size_t(x)] = root(x);
}

// The slot in `islands` of a polygon (before the islands are joined), or -1.
int Navigation::Impl::islandOf(dtPolyRef ref) const {
    if (!mesh || !ref) return -1;
    unsigned salt = 0, it = 0, ip = 0;
    mesh->decodePolyId(ref, salt, it, ip);
    if (it >= islandBase.size() || islandBase[it] < 0) return -1;
    const int slot = islandBase[it] + int(ip);
    return slot < int(islands.size()) ? slot : -1;
}

// ---- Queries -------------------------------------------------------------------------------------

bool Navigation::Impl::snap(const Vec3& p, const dtQueryFilter& f, dtPolyRef& ref, float* out) const {
    ref = 0;
    if (!query || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    const dtStatus st = query->findNearestPoly(ptr(p), kSnapExtents, &f, &ref, out);
    return dtStatusSucceed(st) && ref != 0;
}

Plan Navigation::Impl::plan(dtPolyRef startRef, const float* startPos, const Vec3& to, const dtQueryFilter& f,
                            std::vector<dtPolyRef>& polys, float* endPos) const {
    dtPolyRef endRef = 0;
    if (!startRef || !snap(to, f, endRef, endPos)) return Plan::None;
    // Polygons on two islands are never joined: no search needed (and none that would comb the
    // whole start island before giving up).
    const int a = islandOf(startRef), b = islandOf(endRef);
    if (a < 0 || b < 0 || islands[size_t(a)] != islands[size_t(b)]) return Plan::None;
    polys.resize(kMaxPathPolys);
    int count = 0;
    const dtStatus st = query->findPath(startRef, endRef, startPos, endPos, &f, polys.data(), &count, kMaxPathPolys);
    if (dtStatusFailed(st) || count <= 0) return Plan::None;
    polys.resize(size_t(count));
    if (polys.back() == endRef) return Plan::Complete;
    // Not reached: either the area mask cuts the island (no path), or the search gave up.
    if (!dtStatusDetail(st, DT_OUT_OF_NODES) && !dtStatusDetail(st, DT_BUFFER_TOO_SMALL)) return Plan::None;
    float nearest[3];
    if (dtStatusFailed(query->closestPointOnPoly(polys.back(), endPos, nearest, nullptr))) return Plan::None;
    dtVcopy(endPos, nearest);
    return Plan::Partial;
}

void Navigation::Impl::straighten(const float* startPos, const float* endPos, const dtPolyRef* polys, int count,
                                  std::vector<Vec3>& corners) const {
    corners.clear();
    if (!query || count <= 0) return;
    const int maxCorners = count + 2;
    std::vector<float> pts(size_t(maxCorners) * 3);
    int n = 0;
    if (dtStatusFailed(query->findStraightPath(startPos, endPos, polys, count, pts.data(), nullptr, nullptr, &n,
                                               maxCorners)))
        return;
    corners.reserve(size_t(n) + 1);
    for (int i = 0; i < n; ++i) corners.push_back(vec(&pts[size_t(i) * 3]));
    // Start and end both belong to a path, also when they coincide.
    if (corners.size() == 1) corners.push_back(corners.front());
}

// ---- Agents --------------------------------------------------------------------------------------

dtCrowdAgentParams Navigation::Impl::paramsOf(const AgentState& s) const {
    const NavMeshAgent& a = *s.agent;
    dtCrowdAgentParams p{};
    // A zero radius would divide by zero in the crowd's slow-down near the goal.
    p.radius = std::max(a.radius, 0.01f);
    if (!(p.radius <= kCrowdMaxRadius)) {
        if (!s.radiusWarned) {
            s.radiusWarned = true;
            std::ostringstream said;
            said << "NavMeshAgent on '" << a.gameObject().path() << "': radius " << a.radius
                 << " m is more than the navigation takes; it moves as if it were " << kCrowdMaxRadius << " m";
            log.warning(said.str());
        }
        p.radius = kCrowdMaxRadius;
    }
    p.height = std::max(a.height, 0.01f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                    DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    p.obstacleAvoidanceType = 3;  // the crowd's finest sampling
    p.queryFilterType = 0;        // every area
    p.userData = nullptr;
    return p;
}

void Navigation::Impl::makeCrowd(int capacity) {
    crowd.reset();
    crowdCapacity = 0;
    if (!mesh) return;
    crowd.reset(dtAllocCrowd());
    if (!crowd || !crowd->init(capacity, kCrowdMaxRadius, mesh.get())) {
        crowd.reset();
        log.error("Navigation: the crowd of agents could not be set up (out of memory)");
        return;
    }
    crowdCapacity = capacity;
}

// Joins the crowd at `onMesh` (a point on polygon `ref`).
bool Navigation::Impl::place(AgentState& s, const Vec3& onMesh, dtPolyRef ref) {
    if (!crowd) return false;
    const dtCrowdAgentParams params = paramsOf(s);
    int idx = crowd->addAgent(ptr(onMesh), &params);
    if (idx < 0) {
        // Full: a crowd twice the size, every placed agent moved over with its state.
        struct Moved {
            AgentState* s;
            Vec3 pos, vel;
        };
        std::vector<Moved> moved;
        for (auto& o : agents)
            if (o->crowdIndex >= 0) {
                const dtCrowdAgent* ag = crowd->getAgent(o->crowdIndex);
                moved.push_back({o.get(), vec(ag->npos), vec(ag->vel)});
                o->crowdIndex = -1;
            }
        makeCrowd(std::max(crowdCapacity, kFirstCrowdCapacity) * 2);
        if (!crowd) return false;
        for (const Moved& m : moved) {
            const dtCrowdAgentParams p = paramsOf(*m.s);
            m.s->crowdIndex = crowd->addAgent(ptr(m.pos), &p);
            if (m.s->crowdIndex < 0) continue;
            dtVcopy(crowd->getEditableAgent(m.s->crowdIndex)->vel, ptr(m.vel));
            if (m.s->hasPath) replan(*m.s, m.s->requested);
        }
        idx = crowd->addAgent(ptr(onMesh), &params);
        if (idx < 0) return false;
    }
    s.crowdIndex = idx;
    dtCrowdAgent* ag = crowd->getEditableAgent(idx);
    // The crowd snaps with its own, smaller box; ours found the polygon already.
    ag->corridor.reset(ref, ptr(onMesh));
    dtVcopy(ag->npos, ptr(onMesh));
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    writeObject(s);
    if (s.hasPath && !replan(s, s.requested)) agentResetPath(s);
    ++stamp;
    return true;
}

void Navigation::Impl::tryPlace(AgentState& s) {
    if (s.crowdIndex >= 0 || !crowd) return;
    const Vec3 at = s.agent->transform().position() - Vec3(0, s.agent->baseOffset, 0);
    dtPolyRef ref = 0;
    float onMesh[3];
    if (!snap(at, areaFilter(kAllAreas), ref, onMesh)) return;
    place(s, vec(onMesh), ref);
}

void Navigation::Impl::unplace(AgentState& s) {
    if (s.crowdIndex >= 0 && crowd) crowd->removeAgent(s.crowdIndex);
    s.crowdIndex = -1;
    s.wrotePosition = false;
    ++stamp;
}

// Puts a placed agent at `p` on polygon `ref`, at rest.
void Navigation::Impl::moveAgentTo(AgentState& s, dtPolyRef ref, const float* p) {
    dtCrowdAgent* ag = crowd->getEditableAgent(s.crowdIndex);
    ag->corridor.reset(ref, p);
    ag->boundary.reset();
    dtVcopy(ag->npos, p);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    ag->ncorners = 0;
    ag->topologyOptTime = 0;
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ++stamp;
}

// An object moved from outside takes its agent along; the agent goes on to its destination
// from there. Moved off the mesh, it leaves the crowd until it is back near the mesh.
void Navigation::Impl::followObject(AgentState& s) {
    if (s.crowdIndex < 0 || !s.wrotePosition || !s.agent->updatePosition) return;
    const Vec3 now = s.agent->transform().position();
    if (glm::distance(now, s.lastWritten) <= kMovedFromOutside) return;
    dtPolyRef ref = 0;
    float onMesh[3];
    if (!snap(now - Vec3(0, s.agent->baseOffset, 0), areaFilter(kAllAreas), ref, onMesh)) {
        unplace(s);
        return;
    }
    moveAgentTo(s, ref, onMesh);
    // The object stays exactly where it was put until the agent moves it.
    s.lastWritten = now;
    if (s.hasPath && !replan(s, s.requested)) agentResetPath(s);
}

// Plans from where a placed agent stands to `target` and hands the route to the crowd at once,
// so the path and its remaining distance are known in the same frame.
bool Navigation::Impl::replan(AgentState& s, const Vec3& target) {
    if (s.crowdIndex < 0 || !crowd || !query) return false;
    dtCrowdAgent* ag = crowd->getEditableAgent(s.crowdIndex);
    const dtQueryFilter f = areaFilter(kAllAreas);
    std::vector<dtPolyRef> polys;
    float endPos[3];
    const Plan result = plan(ag->corridor.getFirstPoly(), ag->npos, target, f, polys, endPos);
    if (result == Plan::None) return false;
    const int corridorCount = std::min(int(polys.size()), kCrowdCorridorPolys);
    ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
    ag->corridor.setCorridor(endPos, polys.data(), corridorCount);
    ag->boundary.reset();
    ag->partial = result == Plan::Partial;
    // The move request the crowd would have made, already answered; a cut corridor makes the
    // crowd plan the rest near its end (its last polygon is not the target's).
    ag->targetRef = polys.back();
    dtVcopy(ag->targetPos, endPos);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->targetReplanTime = 0;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    s.hasPath = true;
    s.arrived = false;
    s.requested = target;
    s.destination = vec(endPos);
    s.status = result == Plan::Partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    ++stamp;
    return true;
}

void Navigation::Impl::arrive(AgentState& s) {
    s.arrived = true;
    dtCrowdAgent* ag = crowd->getEditableAgent(s.crowdIndex);
    if (s.agent->stoppingDistance <= 0) {
        // Close enough to finish the step exactly on the destination.
        ag->corridor.movePosition(ptr(s.destination), query.get(), crowd->getFilter(0));
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    ++stamp;
}

void Navigation::Impl::writeObject(AgentState& s) {
    NavMeshAgent& a = *s.agent;
    if (!a.updatePosition || s.crowdIndex < 0) return;
    const dtCrowdAgent* ag = crowd->getAgent(s.crowdIndex);
    Transform& t = a.transform();
    t.setPosition(vec(ag->npos) + Vec3(0, a.baseOffset, 0));
    s.lastWritten = t.position();  // as the transform holds it (a parent may round it)
    s.wrotePosition = true;
}

bool Navigation::Impl::held(const AgentState& s) const {
    return !s.hasPath || s.arrived || s.stopped || s.agent->speed <= 0;
}

void Navigation::Impl::refreshRemaining(const AgentState& s) const {
    if (s.remainingStamp == stamp) return;
    s.remainingStamp = stamp;
    s.remaining.clear();
    s.remainingLength = 0;
    if (!s.hasPath || s.crowdIndex < 0 || !crowd) return;
    const dtCrowdAgent* ag = crowd->getAgent(s.crowdIndex);
    const dtPathCorridor& c = ag->corridor;
    straighten(ag->npos, c.getTarget(), c.getPath(), c.getPathCount(), s.remaining.corners);
    if (s.remaining.corners.empty()) return;
    // A corridor cut short of a long route: the rest is counted as the straight line on.
    if (c.getLastPoly() != ag->targetRef && s.remaining.corners.back() != s.destination)
        s.remaining.corners.push_back(s.destination);
    for (size_t i = 1; i < s.remaining.corners.size(); ++i)
        s.remainingLength += glm::distance(s.remaining.corners[i - 1], s.remaining.corners[i]);
    s.remaining.status = s.status;
}

void Navigation::Impl::step(float dt) {
    ++stamp;
    if (!mesh || !crowd) return;
    for (auto& s : agents) {
        tryPlace(*s);
        followObject(*s);
    }
    if (!(dt > 0)) return;

    // Before the crowd moves anyone: top speeds, braking and arrivals.
    for (auto& sp : agents) {
        AgentState& s = *sp;
        if (s.crowdIndex < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(s.crowdIndex);
        dtCrowdAgentParams params = paramsOf(s);
        if (!held(s)) {
            refreshRemaining(s);
            const float d = s.remainingLength;
            const float stop = std::max(s.agent->stoppingDistance, 0.0f);
            const float speedNow = dtVlen(ag->vel);
            if (d - stop <= std::max(kArriveSlack, speedNow * dt)) {
                arrive(s);  // this frame's move would reach (or pass) the stopping point
            } else {
                // Brake to rest at the stopping point: v = sqrt(2·a·d).
                float v = params.maxSpeed;
                if (params.maxAcceleration > 0) v = std::min(v, std::sqrt(2.0f * params.maxAcceleration * (d - stop)));
                // The crowd slows down by itself within two radii of the end (in proportion to the
                // distance left, a crawl); braking is ours, so that scale is undone.
                const int cornersLeft = int(s.remaining.corners.size()) - 1;
                if (cornersLeft <= DT_CROWDAGENT_MAX_CORNERS) {
                    const float slowDown = params.radius * 2.0f;
                    const float scale = std::min(dtVdist2D(ag->npos, ptr(s.destination)), slowDown) / slowDown;
                    v /= std::max(scale, 0.05f);
                }
                params.maxSpeed = v;
            }
        }
        if (held(s)) {
            params.maxSpeed = 0;
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->dvel, 0, 0, 0);
        }
        crowd->updateAgentParameters(s.crowdIndex, &params);
    }

    crowd->update(dt, nullptr);
    ++stamp;

    for (auto& sp : agents) {
        AgentState& s = *sp;
        if (s.crowdIndex < 0) continue;
        dtCrowdAgent* ag = crowd->getEditableAgent(s.crowdIndex);
        if (held(s)) {
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->nvel, 0, 0, 0);
        } else {
            // Separation and avoidance may pick a little more than the top speed; never report it.
            const float top = std::max(s.agent->speed, 0.0f), now = dtVlen(ag->vel);
            if (now > top) dtVscale(ag->vel, ag->vel, top / now);
            refreshRemaining(s);
            if (s.remainingLength - std::max(s.agent->stoppingDistance, 0.0f) <= kArriveSlack) arrive(s);
        }
        writeObject(s);
        NavMeshAgent& a = *s.agent;
        const Vec2 flat(ag->vel[0], ag->vel[2]);
        if (a.updateRotation && glm::length(flat) > kTurnMinSpeed) {
            Transform& t = a.transform();
            const Vec3 f = t.forward();
            const float yaw = glm::degrees(std::atan2(f.x, f.z));
            const float want = glm::degrees(std::atan2(flat.x, flat.y));
            const float turn = std::remainder(want - yaw, 360.0f);
            const float most = std::max(a.angularSpeed, 0.0f) * dt;
            t.setRotation(math::euler({0, yaw + std::clamp(turn, -most, most), 0}));
        }
    }
    ++stamp;
}

AgentState* Navigation::Impl::find(const NavMeshAgent& a) const {
    for (auto& s : agents)
        if (s->agent == &a) return s.get();
    return nullptr;
}

// ---- What NavMeshAgent forwards ---------------------------------------------------------------------

bool agentSetDestination(AgentState& s, const Vec3& target) {
    Navigation::Impl& n = *s.owner;
    n.tryPlace(s);
    n.followObject(s);
    if (n.replan(s, target)) return true;
    agentResetPath(s);
    return false;
}

void agentResetPath(AgentState& s) {
    Navigation::Impl& n = *s.owner;
    s.hasPath = false;
    s.arrived = false;
    s.status = NavMeshPathStatus::PathInvalid;
    if (s.crowdIndex >= 0 && n.crowd) {
        n.crowd->resetMoveTarget(s.crowdIndex);
        dtCrowdAgent* ag = n.crowd->getEditableAgent(s.crowdIndex);
        ag->corridor.reset(ag->corridor.getFirstPoly(), ag->npos);
        dtVset(ag->vel, 0, 0, 0);
    }
    ++n.stamp;
}

bool agentWarp(AgentState& s, const Vec3& p) {
    Navigation::Impl& n = *s.owner;
    dtPolyRef ref = 0;
    float onMesh[3];
    if (!n.crowd || !n.snap(p, areaFilter(kAllAreas), ref, onMesh)) return false;
    agentResetPath(s);
    if (s.crowdIndex < 0) return n.place(s, vec(onMesh), ref);
    n.moveAgentTo(s, ref, onMesh);
    n.writeObject(s);
    return true;
}

float agentRemainingDistance(const AgentState& s) {
    s.owner->refreshRemaining(s);
    return s.remainingLength;
}

const NavMeshPath& agentPath(const AgentState& s) {
    s.owner->refreshRemaining(s);
    return s.remaining;
}

Vec3 agentVelocity(const AgentState& s) {
    const Navigation::Impl& n = *s.owner;
    if (s.crowdIndex < 0 || !n.crowd) return {0, 0, 0};
    return vec(n.crowd->getAgent(s.crowdIndex)->vel);
}

void agentSpeedChanged(AgentState& s) {
    Navigation::Impl& n = *s.owner;
    if (s.crowdIndex < 0 || !n.crowd) return;
    dtCrowdAgent* ag = n.crowd->getEditableAgent(s.crowdIndex);
    const float top = std::max(s.agent->speed, 0.0f);
    const float now = dtVlen(ag->vel);
    if (now > top) dtVscale(ag->vel, ag->vel, now > 0 ? top / now : 0.0f);
}

void agentDetach(AgentState& s) {
    if (s.owner && s.agent) {
        NavMeshAgent* a = s.agent;
        Navigation::Impl& n = *s.owner;
        n.unplace(s);
        a->setState(nullptr);
        std::erase_if(n.agents, [&](const std::unique_ptr<AgentState>& p) { return p.get() == &s; });
    }
}

// ---- Navigation ------------------------------------------------------------------------------------

Navigation::Navigation(Log& log, std::optional<std::filesystem::path> cacheDir, std::filesystem::path shippedDir)
    : impl_(std::make_unique<Impl>(log, std::move(cacheDir), std::move(shippedDir))) {}

Navigation::~Navigation() {
    for (auto& s : impl_->agents) s->agent->setState(nullptr);
    impl_->agents.clear();
}

bool Navigation::build(const NavInput& input, const NavBuildSettings& settings, const std::string& cacheFile,
                       std::string* error) {
    const auto started = std::chrono::steady_clock::now();
    auto fail = [&](const std::string& why) {
        if (error) *error = "navigation mesh: " + why;
        return false;
    };
    if (std::string why = validateInput(input, settings); !why.empty()) return fail(why);
    const size_t triangleCount = input.triangles.size() / 3;
    const uint64_t fingerprint = input.fingerprint(settings);

    std::filesystem::path cachePath, shippedPath;
    if (!cacheFile.empty()) {
        if (isPlainFileName(cacheFile)) {
            if (impl_->cacheDir) cachePath = *impl_->cacheDir / cacheFile;
            if (!impl_->shippedDir.empty()) shippedPath = impl_->shippedDir / cacheFile;
        } else {
            impl_->log.warning("Navigation cache name '" + cacheFile +
                               "' is not a plain file name (letters, digits, '.', '-', '_'); the mesh is built and "
                               "not saved");
        }
    }

    // The cache that came with the game, then the one this game wrote; a shipped cache of other
    // geometry is passed over quietly (the game's own copy may match).
    for (const std::filesystem::path* candidate : {&shippedPath, &cachePath}) {
        if (candidate->empty() || !files::exists(*candidate)) continue;
        CacheLoad loaded = loadCache(*candidate, fingerprint);
        if (loaded.mesh) {
            const int tiles = loaded.tiles;
            impl_->setMesh(std::move(loaded.mesh), tiles, true);
            impl_->log.info("Navigation mesh loaded from " + candidate->string() + ": " +
                            std::to_string(triangleCount) + " triangles, " + std::to_string(tiles) + " tiles in " +
                            std::to_string(int(std::lround(millisecondsSince(started)))) + " ms");
            return true;
        }
        if (!loaded.problem.empty())
            impl_->log.warning("Navigation cache " + candidate->string() + " is unusable (" + loaded.problem +
                               (candidate == &cachePath || cachePath.empty() ? "); building the mesh again" : ")"));
    }

    TileBuild built = buildTiles(input, settings);
    if (!built.mesh) return fail(built.problem);
    const int tiles = built.tiles;
    impl_->setMesh(std::move(built.mesh), tiles, false);
    const double ms = millisecondsSince(started);
    if (!cachePath.empty()) {
        std::error_code made;
        std::filesystem::create_directories(cachePath.parent_path().empty() ? "." : cachePath.parent_path(), made);
        if (std::string why = made ? made.message() : saveCache(cachePath, fingerprint, *impl_->mesh); !why.empty())
            impl_->log.warning("Navigation cache " + cachePath.string() + " could not be written (" + why +
                               "); the mesh stays in memory only");
    }
    impl_->log.info("Navigation mesh built from " + std::to_string(triangleCount) + " triangles: " +
                    std::to_string(tiles) + " tiles in " + std::to_string(int(std::lround(ms))) + " ms");
    return true;
}

bool Navigation::hasMesh() const { return impl_->mesh != nullptr; }
void Navigation::clear() {
    if (impl_->mesh) impl_->dropMesh();
}
bool Navigation::loadedFromCache() const { return impl_->fromCache; }
int Navigation::tileCount() const { return impl_->tiles; }
uint64_t Navigation::meshGeneration() const { return impl_->generation; }
const dtNavMesh* Navigation::detourMesh() const { return impl_->mesh.get(); }

bool Navigation::calculatePath(const Vec3& from, const Vec3& to, int areaMask, NavMeshPath& path) const {
    path.clear();
    const dtQueryFilter f = areaFilter(areaMask);
    dtPolyRef startRef = 0;
    float startPos[3];
    if (!impl_->snap(from, f, startRef, startPos)) return false;
    std::vector<dtPolyRef> polys;
    float endPos[3];
    const Plan result = impl_->plan(startRef, startPos, to, f, polys, endPos);
    if (result == Plan::None) return false;
    impl_->straighten(startPos, endPos, polys.data(), int(polys.size()), path.corners);
    if (path.corners.empty()) return false;
    path.status = result == Plan::Partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
    return true;
}

std::optional<Vec3> Navigation::samplePosition(const Vec3& p, float maxDistance) const {
    if (!impl_->query || !(maxDistance >= 0) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return std::nullopt;
    const float r = std::min(maxDistance, 1e6f);
    const float extents[3] = {r, r, r};
    const dtQueryFilter f = areaFilter(kAllAreas);
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(impl_->query->findNearestPoly(ptr(p), extents, &f, &ref, nearest)) || !ref) return std::nullopt;
    if (dtVdist(nearest, ptr(p)) > maxDistance) return std::nullopt;
    return vec(nearest);
}

void Navigation::step(float dt) { impl_->step(dt); }

void Navigation::add(NavMeshAgent& agent) {
    if (agent.state() || impl_->find(agent)) return;
    auto s = std::make_unique<AgentState>();
    s->agent = &agent;
    s->owner = impl_.get();
    AgentState& ref = *s;
    impl_->agents.push_back(std::move(s));
    agent.setState(&ref);
    impl_->tryPlace(ref);
}

void Navigation::remove(NavMeshAgent& agent) {
    if (AgentState* s = impl_->find(agent)) agentDetach(*s);
}

}  // namespace sc::nav
