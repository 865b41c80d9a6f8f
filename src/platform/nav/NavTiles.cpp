/*
 * Turns triangles into a Detour navigation mesh made of square tiles, and saves or reloads that
 * mesh as a cache file. buildTiles lays a grid over the geometry, sorts the triangles into tiles,
 * runs buildTile on several threads and then adds the results to one mesh on the calling thread.
 * It expects input that validateInput has accepted, since it divides by the settings and follows
 * the indices unchecked. saveCache stores the tiles with a fingerprint and a checksum, and
 * loadCache tests both and the layout of the tiles before adding them to a mesh.
 */
#include "platform/nav/NavTiles.h"

#include "platform/files/Files.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <optional>
#include <thread>
#include <unistd.h>

namespace sc::nav {

// Tiles added with DT_TILE_FREE_DATA are freed along with the mesh, so its owner has nothing else
// to release.
void NavMeshDeleter::operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }

namespace {

// Recast tuning that is not an agent property (RecastDemo's proven values).
constexpr float kMaxEdgeLength = 12.0f;          // metres: longer polygon edges are split
constexpr float kMaxSimplificationError = 1.3f;  // cells: how far a contour may stray from the voxels
constexpr int kMinRegionCells = 8 * 8;           // regions smaller than this (cells) are dropped: specks
constexpr int kMergeRegionCells = 20 * 20;       // regions smaller than this merge into a neighbour
constexpr float kDetailSampleCells = 6.0f;       // cells between height samples of the detail mesh
constexpr float kDetailMaxErrorCells = 1.0f;     // cell heights the detail mesh may stray from the surface
constexpr int kMaxPolyVerts = DT_VERTS_PER_POLYGON;
// Polygon references are 32 bits: 10 salt bits at least, the rest shared by tiles and polygons.
constexpr int kRefBits = 22;
// At most 16384 tiles. Such a grid leaves 22 - 14 = 8 bits for polygons, which is 256 in a tile.
constexpr int kMaxTileBits = 14;
constexpr unsigned short kWalkableFlags = 1;  // area 0 ("walkable") as a flag bit, see Navigation.cpp
constexpr size_t kMaxCacheBytes = size_t(1) << 30;

// The free function is a template argument, so the pointers carry no extra state and the many
// early returns in buildTile release whatever was allocated so far.
template <class T, void (*Free)(T*)>
struct RcDeleter {
    void operator()(T* p) const { Free(p); }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, RcDeleter<rcHeightfield, rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, RcDeleter<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, RcDeleter<rcContourSet, rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, RcDeleter<rcPolyMesh, rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, RcDeleter<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

bool finite(float v) { return std::isfinite(v); }

// The smallest number of bits whose power of two is at least v: 1 gives 0, 4 gives 2 and 5 gives
// 3.
int ceilLog2(unsigned v) {
    int bits = 0;
    while ((1u << bits) < v) ++bits;
    return bits;
}

// The tile grid over the input's bounds, and the per-tile Recast configuration they share.
struct Grid {
    float bmin[3], bmax[3];
    int tileCells = 0;         // cells along a tile edge
    float tileWorld = 0;       // metres along a tile edge
    int width = 0, depth = 0;  // tiles along x and z
    rcConfig base{};
};

Grid makeGrid(const NavInput& in, const NavBuildSettings& s) {
    Grid g;
    rcCalcBounds(in.vertices.data(), int(in.vertices.size() / 3), g.bmin, g.bmax);
    // The tile size is rounded to whole cells and the metres are worked out again from them, so
    // that tile edges fall on cell edges. A 10 m tile of 0.3 m cells is 33 cells, and really 9.9 m
    // wide.
    g.tileCells = std::max(8, int(std::lround(s.tileSize / s.cellSize)));
    g.tileWorld = float(g.tileCells) * s.cellSize;
    // Rounded up so the last tile covers the remainder: 30 m of ground in 9.9 m tiles takes 4.
    // Geometry with no extent along an axis still gets one tile.
    g.width = std::max(1, int(std::ceil((g.bmax[0] - g.bmin[0]) / g.tileWorld)));
    g.depth = std::max(1, int(std::ceil((g.bmax[2] - g.bmin[2]) / g.tileWorld)));
    rcConfig& c = g.base;
    c.cs = s.cellSize;
    c.ch = s.cellHeight;
    c.walkableSlopeAngle = s.agentMaxSlope;
    // Height and radius round up and climb rounds down, so the voxels are never more lenient than
    // the settings. With 0.3 m cell heights an agent 2 m tall needs 7 cells, and a climb of 0.5 m
    // becomes 1 cell.
    c.walkableHeight = int(std::ceil(s.agentHeight / s.cellHeight));
    c.walkableClimb = int(std::floor(s.agentMaxClimb / s.cellHeight));
    c.walkableRadius = int(std::ceil(s.agentRadius / s.cellSize));
    c.maxEdgeLen = int(kMaxEdgeLength / s.cellSize);
    c.maxSimplificationError = kMaxSimplificationError;
    c.minRegionArea = kMinRegionCells;
    c.mergeRegionArea = kMergeRegionCells;
    c.maxVertsPerPoly = kMaxPolyVerts;
    c.tileSize = g.tileCells;
    // Each tile sees this far into its neighbours, so that walls near an edge are eroded alike.
    c.borderSize = c.walkableRadius + 3;
    // The border lies on both sides: 33 cells with a walkable radius of 2 have a border of 5 and
    // make a field 43 cells wide.
    c.width = c.tileSize + c.borderSize * 2;
    c.height = c.tileSize + c.borderSize * 2;
    c.detailSampleDist = s.cellSize * kDetailSampleCells;
    c.detailSampleMaxError = s.cellHeight * kDetailMaxErrorCells;
    return g;
}

// Null data with an empty problem means a tile with nothing to walk on, which is no error; a
// problem makes buildTiles give up the whole mesh.
struct TileData {
    unsigned char* data = nullptr;  // dtAlloc'ed; null for a tile without polygons
    int size = 0;
    std::string problem;
};

// One tile through the whole Recast pipeline: rasterise, filter, regions, contours, polygons,
// detail; then Detour's tile data.
TileData buildTile(const NavInput& in, const NavBuildSettings& s, const Grid& g, int tx, int tz,
                   const std::vector<int>& tris) {
    TileData out;
    if (tris.empty()) return out;
    auto failed = [&](const char* step) {
        out.problem = "tile " + std::to_string(tx) + "," + std::to_string(tz) + ": " + step + " failed (out of memory)";
        return out;
    };
    // The false turns off Recast's logging and timers. The context is local, so tiles built on
    // different threads share none.
    rcContext ctx(false);
    rcConfig c = g.base;
    const float border = float(c.borderSize) * c.cs;
    // The box is the tile widened by the border along x and z. With 10 m tiles and a border of 1.5
    // m, tile 1 spans 8.5 m to 21.5 m from the grid's origin. Height is not tiled, so y keeps the
    // full bounds.
    c.bmin[0] = g.bmin[0] + float(tx) * g.tileWorld - border;
    c.bmin[1] = g.bmin[1];
    c.bmin[2] = g.bmin[2] + float(tz) * g.tileWorld - border;
    c.bmax[0] = g.bmin[0] + float(tx + 1) * g.tileWorld + border;
    c.bmax[1] = g.bmax[1];
    c.bmax[2] = g.bmin[2] + float(tz + 1) * g.tileWorld + border;

    const float* verts = in.vertices.data();
    const int nv = int(in.vertices.size() / 3);
    std::vector<int> idx;
    idx.reserve(tris.size() * 3);
    // Only the index triples are picked out; they still refer to the shared vertex list, so
    // nothing is renumbered or copied per tile but the indices.
    for (int t : tris) idx.insert(idx.end(), in.triangles.begin() + t * 3, in.triangles.begin() + t * 3 + 3);
    const int nt = int(tris.size());
    std::vector<unsigned char> areas(size_t(nt), RC_NULL_AREA);

    HeightfieldPtr hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, c.width, c.height, c.bmin, c.bmax, c.cs, c.ch))
        return failed("heightfield");
    // Up-facing triangles no steeper than the slope limit are ground; the rest only block.
    rcMarkWalkableTriangles(&ctx, c.walkableSlopeAngle, verts, nv, idx.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, idx.data(), areas.data(), nt, *hf, c.walkableClimb))
        return failed("rasterising");
    // Kerbs and steps an agent can climb stay walkable; ledges and low ceilings do not.
    rcFilterLowHangingWalkableObstacles(&ctx, c.walkableClimb, *hf);
    // These two filters take walkability away, so they run after the one above, which can grant
    // it; spans it has just made walkable are judged here as well.
    rcFilterLedgeSpans(&ctx, c.walkableHeight, c.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, c.walkableHeight, *hf);

    CompactPtr chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, c.walkableHeight, c.walkableClimb, *hf, *chf))
        return failed("compact heightfield");
    // The compact form replaces the heightfield from here on. Freeing it early limits the memory
    // held while several tiles are built at once.
    hf.reset();
    // Shrinks the ground by the agent's radius, so that paths can treat the agent as a point. It
    // has to come before the distance field and the regions, which are computed from the area that
    // is left.
    if (!rcErodeWalkableArea(&ctx, c.walkableRadius, *chf)) return failed("erosion");
    // Watershed regions: the best polygons for open streets and squares.
    if (!rcBuildDistanceField(&ctx, *chf)) return failed("distance field");
    // Passing the border size keeps the border cells out of the regions: they have shaped the
    // erosion, but the polygons must end at the tile's own edge to meet the neighbour's.
    if (!rcBuildRegions(&ctx, *chf, c.borderSize, c.minRegionArea, c.mergeRegionArea)) return failed("regions");

    ContoursPtr cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, c.maxSimplificationError, c.maxEdgeLen, *cset))
        return failed("contours");
    // Nothing walkable in this tile: an empty result, not a failure.
    if (cset->nconts == 0) return out;
    PolyMeshPtr pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, c.maxVertsPerPoly, *pmesh)) return failed("polygon mesh");
    DetailPtr dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, c.detailSampleDist, c.detailSampleMaxError, *dmesh))
        return failed("detail mesh");
    // The detail mesh was the last step to read heights from the compact field, and the contours
    // were used up by the polygon mesh.
    chf.reset();
    cset.reset();
    if (pmesh->npolys == 0) return out;
    // Detour stores vertex indices in 16 bits and refuses this many. Testing first gives the real
    // reason, where the step below would report a lack of memory.
    if (pmesh->nverts >= 0xffff) {
        out.problem = "tile " + std::to_string(tx) + "," + std::to_string(tz) +
                      " has too many vertices for Detour; use a smaller tileSize";
        return out;
    }
    // A voxel's top lies up to one cell height above the surface it stands for (a level floor
    // exactly one cell above): half a cell down puts the mesh within half a cell of the ground.
    const float settle = c.ch * 0.5f;
    // Polygon vertices are whole cells counted from bmin, so moving the bounds moves them; detail
    // vertices are plain positions and are shifted one by one. With 0.2 m cell heights both go
    // down by 0.1 m. Shifting one without the other would part the polygons from their detail
    // surface.
    pmesh->bmin[1] -= settle;
    pmesh->bmax[1] -= settle;
    for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[i * 3 + 1] -= settle;
    for (int i = 0; i < pmesh->npolys; ++i) {
        // Recast's own walkable number is replaced by area 0, whose flag bit (1 << 0) is
        // kWalkableFlags.
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
        pmesh->flags[i] = kWalkableFlags;
    }

    // Zeroed first, so the off-mesh connection fields that are not set below stay empty; checkTile
    // counts on that.
    dtNavMeshCreateParams p{};
    p.verts = pmesh->verts;
    p.vertCount = pmesh->nverts;
    p.polys = pmesh->polys;
    p.polyAreas = pmesh->areas;
    p.polyFlags = pmesh->flags;
    p.polyCount = pmesh->npolys;
    p.nvp = pmesh->nvp;
    p.detailMeshes = dmesh->meshes;
    p.detailVerts = dmesh->verts;
    p.detailVertsCount = dmesh->nverts;
    p.detailTris = dmesh->tris;
    p.detailTriCount = dmesh->ntris;
    // Detour wants these in metres, unlike the cell counts Recast was given.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    p.tileX = tx;
    // Detour calls the second grid axis y; here it runs along world z.
    p.tileY = tz;
    p.tileLayer = 0;
    rcVcopy(p.bmin, pmesh->bmin);
    rcVcopy(p.bmax, pmesh->bmax);
    p.cs = c.cs;
    p.ch = c.ch;
    p.buildBvTree = true;
    // Packs the arrays into one new dtAlloc'ed block, so the Recast meshes may be freed on return
    // while the block lives on.
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
        out.data = nullptr;
        return failed("Detour tile data");
    }
    return out;
}

// Checks tile data read from a file before Detour trusts it: the layout its counts imply, and
// every index inside its arrays.
std::string checkTile(const unsigned char* data, size_t size, int maxPolys) {
    if (size < sizeof(dtMeshHeader)) return "shorter than a tile header";
    dtMeshHeader h;
    std::memcpy(&h, data, sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC) return "not Detour tile data";
    if (h.version != DT_NAVMESH_VERSION) return "tile data of another Detour version";
    const int counts[] = {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount,
                          h.detailVertCount, h.detailTriCount, h.bvNodeCount, h.offMeshConCount};
    // The upper limit also keeps the 64-bit size sums below from overflowing.
    for (int n : counts)
        if (n < 0 || n > (1 << 24)) return "a count out of range";
    // A polygon's index has to fit the bits that the mesh's references leave for it, so the limit
    // comes from the mesh parameters.
    if (h.polyCount > maxPolys || h.vertCount >= 0xffff) return "more polygons or vertices than the mesh allows";
    // buildTile adds no off-mesh connections, so their base equals the polygon count, and there is
    // one detail mesh for each polygon.
    if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount || h.detailMeshCount != h.polyCount)
        return "parts this game never builds";
    for (float v : {h.bmin[0], h.bmin[1], h.bmin[2], h.bmax[0], h.bmax[1], h.bmax[2], h.bvQuantFactor,
                    h.walkableHeight, h.walkableRadius, h.walkableClimb})
        if (!finite(v)) return "a bound that is not a number";
    // Rounds up to a multiple of 4, as Detour pads its arrays: 5 becomes 8, and 8 stays 8.
    auto a4 = [](uint64_t n) { return (n + 3) & ~uint64_t(3); };
    const uint64_t headerSize = a4(sizeof(dtMeshHeader));
    const uint64_t vertsSize = a4(sizeof(float) * 3 * uint64_t(h.vertCount));
    const uint64_t polysSize = a4(sizeof(dtPoly) * uint64_t(h.polyCount));
    const uint64_t linksSize = a4(sizeof(dtLink) * uint64_t(h.maxLinkCount));
    const uint64_t detailMeshesSize = a4(sizeof(dtPolyDetail) * uint64_t(h.detailMeshCount));
    const uint64_t detailVertsSize = a4(sizeof(float) * 3 * uint64_t(h.detailVertCount));
    const uint64_t detailTrisSize = a4(4 * uint64_t(h.detailTriCount));
    const uint64_t bvSize = a4(sizeof(dtBVNode) * uint64_t(h.bvNodeCount));
    // The addends stand in the order of the arrays in the block, and the pointers below step
    // through the same order. Exact equality is asked for, so neither missing nor surplus bytes
    // pass.
    const uint64_t expected = headerSize + vertsSize + polysSize + linksSize + detailMeshesSize + detailVertsSize +
                              detailTrisSize + bvSize;
    if (expected != size) return "a size that does not match its counts";

    const unsigned char* p = data + headerSize;
    const auto* verts = reinterpret_cast<const float*>(p);
    p += vertsSize;
    const auto* polys = reinterpret_cast<const dtPoly*>(p);
    // The link array is stepped over unread, because Detour fills it anew when the tile is added.
    p += polysSize + linksSize;
    const auto* details = reinterpret_cast<const dtPolyDetail*>(p);
    p += detailMeshesSize;
    const auto* detailVerts = reinterpret_cast<const float*>(p);
    p += detailVertsSize;
    const unsigned char* detailTris = p;
    p += detailTrisSize;
    const auto* bv = reinterpret_cast<const dtBVNode*>(p);

    for (int i = 0; i < h.vertCount * 3; ++i)
        if (!finite(verts[i])) return "a vertex that is not a number";
    for (int i = 0; i < h.detailVertCount * 3; ++i)
        if (!finite(detailVerts[i])) return "a detail vertex that is not a number";
    for (int i = 0; i < h.polyCount; ++i) {
        const dtPoly& poly = polys[i];
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON) return "a polygon of a bad size";
        if (poly.getType() != DT_POLYTYPE_GROUND) return "a polygon of an unknown kind";
        for (int j = 0; j < poly.vertCount; ++j) {
            if (poly.verts[j] >= h.vertCount) return "a polygon corner outside the vertices";
            // A neighbour is stored as its index plus one, with 0 for none, so a value equal to
            // polyCount is still valid. With DT_EXT_LINK set it names a side of the tile instead.
            const unsigned short nei = poly.neis[j];
            if (!(nei & DT_EXT_LINK) && nei > h.polyCount) return "a polygon neighbour outside the tile";
        }
        const dtPolyDetail& d = details[i];
        // Summed in 64 bits, as a huge base could wrap round in 32 and appear to fit.
        if (uint64_t(d.vertBase) + d.vertCount > uint64_t(h.detailVertCount) ||
            uint64_t(d.triBase) + d.triCount > uint64_t(h.detailTriCount))
            return "a detail mesh outside its arrays";
        // Triangles take four bytes: three corners, then edge flags that are not tested here.
        // Corner numbers below poly.vertCount mean the polygon's own corners, and higher ones its
        // extra detail vertices. A polygon of 4 corners with 2 detail vertices allows 0 to 5.
        for (unsigned t = 0; t < d.triCount; ++t)
            for (int k = 0; k < 3; ++k)
                if (detailTris[(d.triBase + t) * 4 + unsigned(k)] >= poly.vertCount + d.vertCount)
                    return "a detail triangle corner outside its vertices";
    }
    for (int i = 0; i < h.bvNodeCount; ++i) {
        // A leaf holds a polygon index; an inner node holds, as a negative number, how many nodes
        // to skip when its box is missed.
        const int n = bv[i].i;
        if (n >= 0 ? n >= h.polyCount : -n > h.bvNodeCount) return "a bounding-volume node out of range";
    }
    return "";
}

// Reads little pieces of a byte buffer, remembering whether it ran past the end.
class Reader {
public:
    // The buffer is held by reference and must outlive the reader. `end` may lie before the
    // buffer's end, which is how loadCache keeps the trailing checksum out of the tile data.
    Reader(const std::vector<unsigned char>& bytes, size_t end) : bytes_(bytes), end_(end) {}
    template <class T>
    bool read(T& v) {
        // Comparing what is left, rather than pos_ + size, cannot overflow, since pos_ never
        // passes end_.
        if (end_ - pos_ < sizeof(T)) return false;
        std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    // Returns a pointer into the buffer, not a copy, or null without moving on when fewer than n
    // bytes are left.
    const unsigned char* take(size_t n) {
        if (end_ - pos_ < n) return nullptr;
        const unsigned char* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    size_t pos() const { return pos_; }

private:
    const std::vector<unsigned char>& bytes_;
    size_t end_;
    size_t pos_ = 0;
};

constexpr char kMagic[8] = {'S', 'C', 'N', 'A', 'V', 'M', 'S', 'H'};

// Appends the value's bytes as they lie in memory, in the machine's byte order, and Reader::read
// copies them back the same way. The sequence of put calls in saveCache is therefore the file
// format: loadCache must read the same types in the same order, and a change needs a new
// kCacheVersion.
template <class T>
void put(std::vector<unsigned char>& out, const T& v) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

// Returns the first problem found, or an empty string. The order counts: makeGrid divides by the
// cell size and turns the results into ints, so it runs only once the vertices and settings have
// been checked.
std::string validateInput(const NavInput& in, const NavBuildSettings& s) {
    if (in.vertices.size() % 3 != 0) return "the vertex list is not a list of x, y, z triples";
    if (in.triangles.size() % 3 != 0) return "the triangle list is not a list of index triples";
    if (in.triangles.empty()) return "there are no triangles to build from";
    if (in.vertices.size() / 3 >= size_t(INT32_MAX) || in.triangles.size() >= size_t(INT32_MAX))
        return "too many vertices or triangles";
    for (size_t i = 0; i < in.vertices.size(); ++i)
        if (!finite(in.vertices[i])) return "vertex " + std::to_string(i / 3) + " is not a number";
    const int nv = int(in.vertices.size() / 3);
    for (size_t i = 0; i < in.triangles.size(); ++i)
        if (in.triangles[i] < 0 || in.triangles[i] >= nv)
            return "triangle " + std::to_string(i / 3) + " names vertex " + std::to_string(in.triangles[i]) +
                   " of " + std::to_string(nv);
    // The finite test is needed beside the comparison, because NaN <= 0 is false and would slip
    // through.
    auto bad = [](float v) { return !finite(v) || v <= 0; };
    if (bad(s.cellSize) || bad(s.cellHeight)) return "cellSize and cellHeight must be above 0";
    if (bad(s.agentHeight)) return "agentHeight must be above 0";
    if (!finite(s.agentRadius) || s.agentRadius < 0 || !finite(s.agentMaxClimb) || s.agentMaxClimb < 0)
        return "agentRadius and agentMaxClimb must not be below 0";
    if (!finite(s.agentMaxSlope) || s.agentMaxSlope < 0 || s.agentMaxSlope > 90)
        return "agentMaxSlope must be between 0 and 90 degrees";
    if (!finite(s.tileSize) || s.tileSize < s.cellSize * 8) return "tileSize must be at least 8 cells";
    if (s.tileSize / s.cellSize > 4096) return "tileSize is too many cells (at most 4096 per tile edge)";
    const Grid g = makeGrid(in, s);
    // Multiplied in 64 bits, as two large sides could overflow an int. A grid of 128 x 128 is
    // exactly the 16384 allowed, while 200 x 100 is refused.
    const int64_t tiles = int64_t(g.width) * g.depth;
    if (tiles > (int64_t(1) << kMaxTileBits))
        return "the geometry needs " + std::to_string(g.width) + " x " + std::to_string(g.depth) + " tiles of " +
               std::to_string(g.tileWorld) + " m, more than " + std::to_string(1 << kMaxTileBits) +
               "; use a larger tileSize";
    return "";
}

// Accepts letters, digits, dots, dashes and underscores, up to 128 characters. No slash passes and
// the first character cannot be a dot, so neither a folder nor ".." can be named.
bool isPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' ||
               ch == '-' || ch == '_';
    });
}

// Fails with a problem and a null mesh. Geometry with nothing walkable is not a failure: it gives
// a mesh whose tile count is 0.
TileBuild buildTiles(const NavInput& in, const NavBuildSettings& s) {
    TileBuild result;
    const Grid g = makeGrid(in, s);
    const int tileCount = g.width * g.depth;

    // Each triangle goes to every tile whose area (with its border) its bounds touch.
    std::vector<std::vector<int>> binned(static_cast<size_t>(tileCount));
    const float border = float(g.base.borderSize) * s.cellSize;
    const int triCount = int(in.triangles.size() / 3);
    for (int t = 0; t < triCount; ++t) {
        // Index 0 is x and index 1 is z; height plays no part in choosing a tile.
        float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        for (int k = 0; k < 3; ++k) {
            const float* v = &in.vertices[size_t(in.triangles[size_t(t) * 3 + size_t(k)]) * 3];
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[1] = std::min(lo[1], v[2]);
            hi[1] = std::max(hi[1], v[2]);
        }
        // With 10 m tiles and a border of 1.5 m, a triangle from 8 m to 9 m reaches from 6.5 m to
        // 10.5 m and so goes to tiles 0 and 1. The border can push the ends off the grid, hence
        // the clamp.
        auto cell = [&](float w, float origin, int count) {
            return std::clamp(int(std::floor((w - origin) / g.tileWorld)), 0, count - 1);
        };
        const int x0 = cell(lo[0] - border, g.bmin[0], g.width), x1 = cell(hi[0] + border, g.bmin[0], g.width);
        const int z0 = cell(lo[1] - border, g.bmin[2], g.depth), z1 = cell(hi[1] + border, g.bmin[2], g.depth);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) binned[size_t(z * g.width + x)].push_back(t);
    }

    // Sized before the threads start and not resized, so workers can write to their own slots
    // without a lock.
    std::vector<TileData> tiles(static_cast<size_t>(tileCount));
    std::atomic<int> next{0};
    auto work = [&] {
        // The atomic counter hands out each index once. Workers take a new tile as they finish
        // one, which evens out costly and empty tiles.
        for (int i = next++; i < tileCount; i = next++) {
            // An exception leaving a thread's function would end the program, so running out of
            // memory is recorded as the tile's problem instead.
            try {
                tiles[size_t(i)] = buildTile(in, s, g, i % g.width, i / g.width, binned[size_t(i)]);
            } catch (const std::bad_alloc&) {
                tiles[size_t(i)].problem = "out of memory";
            }
        }
    };
    // hardware_concurrency may return 0, which the clamp raises to 1. The calling thread is one of
    // the workers, so one thread fewer is started: 4 workers mean 3 new threads.
    const int workers = std::clamp(int(std::thread::hardware_concurrency()), 1, std::min(8, tileCount));
    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();

    // Frees the tiles the mesh has not taken over; those it has are null by then, and dtFree
    // ignores null.
    auto freeAll = [&] {
        for (TileData& t : tiles) dtFree(t.data);
    };
    // Checked in tile order after the join, so the tile reported does not depend on which thread
    // finished first.
    for (const TileData& t : tiles)
        if (!t.problem.empty()) {
            result.problem = t.problem;
            freeAll();
            return result;
        }

    const int tileBits = ceilLog2(unsigned(tileCount));
    dtNavMeshParams params{};
    rcVcopy(params.orig, g.bmin);
    params.tileWidth = g.tileWorld;
    params.tileHeight = g.tileWorld;
    // For 20 tiles, 5 bits give room for 32. The 17 bits left of 22 are capped at 16, so a tile
    // may hold 65536 polygons.
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << std::min(kRefBits - tileBits, 16);
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        freeAll();
        result.problem = "Detour could not set up the mesh (out of memory)";
        return result;
    }
    for (TileData& t : tiles) {
        if (!t.data) continue;
        if (dtStatusFailed(mesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            freeAll();  // the failed tile is still ours; the added ones belong to the mesh
            result.problem = "Detour refused a tile (too many polygons for the mesh)";
            return result;
        }
        // The mesh owns the block now; clearing the pointer keeps freeAll from freeing it a second
        // time if a later tile is refused.
        t.data = nullptr;
        ++result.tiles;
    }
    result.mesh = std::move(mesh);
    return result;
}

// There are three outcomes: a mesh, a problem to report, or neither, when the file was made from
// other geometry or settings and a new build is due.
CacheLoad loadCache(const std::filesystem::path& file, uint64_t fingerprint) {
    CacheLoad out;
    // A shipped cache may sit inside a package: read through the game's file service.
    std::string why;
    std::optional<std::vector<unsigned char>> read = files::read(file, &why);
    if (!read || read->size() > kMaxCacheBytes) {
        out.problem = read ? "it is over 1 GiB" : "it " + why;
        return out;
    }
    const std::vector<unsigned char> bytes = std::move(*read);

    char magic[8];
    uint32_t version = 0, detourVersion = 0;
    // The magic and the versions are judged before the checksum, so a file of another format is
    // reported as that and not as corrupt.
    Reader head(bytes, bytes.size());
    if (!head.read(magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        out.problem = "not a navigation cache file";
        return out;
    }
    if (!head.read(version) || version != kCacheVersion) {
        out.problem =
            "format version " + std::to_string(version) + ", this game reads " + std::to_string(kCacheVersion);
        return out;
    }
    if (!head.read(detourVersion) || detourVersion != uint32_t(DT_NAVMESH_VERSION)) {
        out.problem = "tiles of Detour data version " + std::to_string(detourVersion) + ", this game uses " +
                      std::to_string(DT_NAVMESH_VERSION);
        return out;
    }
    if (bytes.size() < head.pos() + sizeof(uint64_t)) {
        out.problem = "cut short after " + std::to_string(bytes.size()) + " bytes";
        return out;
    }
    // The last 8 bytes are the checksum of everything before them. The size test above keeps this
    // subtraction from wrapping round.
    const size_t body = bytes.size() - sizeof(uint64_t);
    uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + body, sizeof stored);
    Fnv64 sum;
    sum.addBytes(bytes.data(), body);
    if (sum.value() != stored) {
        out.problem = "its checksum does not match: the file is cut short or corrupt";
        return out;
    }

    Reader r(bytes, body);
    // Steps over what `head` has already read: 8 bytes of magic and two 4-byte versions, 16 in
    // all.
    r.take(sizeof(kMagic) + 2 * sizeof(uint32_t));
    uint64_t madeFrom = 0;
    dtNavMeshParams params{};
    uint32_t tileCount = 0;
    if (!r.read(madeFrom) || !r.read(params.orig) || !r.read(params.tileWidth) || !r.read(params.tileHeight) ||
        !r.read(params.maxTiles) || !r.read(params.maxPolys) || !r.read(tileCount)) {
        out.problem = "its header is cut short";
        return out;
    }
    if (madeFrom != fingerprint) return out;  // sound, but of other geometry or settings: rebuilt quietly
    // A checksum shows that the bytes are as written, not that the numbers make sense. init
    // allocates by maxTiles, so the limits are tested before it, and !(x > 0) also turns away NaN.
    if (!finite(params.orig[0]) || !finite(params.orig[1]) || !finite(params.orig[2]) ||
        !(params.tileWidth > 0) || !(params.tileHeight > 0) || !finite(params.tileWidth) ||
        !finite(params.tileHeight) || params.maxTiles < 1 || params.maxTiles > (1 << kMaxTileBits) ||
        params.maxPolys < 1 || params.maxPolys > (1 << 16) || int64_t(tileCount) > params.maxTiles) {
        out.problem = "mesh parameters out of range";
        return out;
    }
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params))) {
        out.problem = "Detour could not set up the mesh";
        return out;
    }
    for (uint32_t i = 0; i < tileCount; ++i) {
        uint32_t size = 0;
        const unsigned char* src = r.read(size) ? r.take(size) : nullptr;
        if (!src) {
            out.problem = "tile " + std::to_string(i) + " is cut short";
            return out;
        }
        if (std::string why = checkTile(src, size, params.maxPolys); !why.empty()) {
            out.problem = "tile " + std::to_string(i) + ": " + why;
            return out;
        }
        // The tile needs a block of its own: Detour writes links into it and later releases it
        // with dtFree, while `bytes` is const and gone on return.
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) {
            out.problem = "out of memory";
            return out;
        }
        std::memcpy(data, src, size);
        if (dtStatusFailed(mesh->addTile(data, int(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            // A refused tile stays with the caller, while those added before it are freed with
            // `mesh`.
            dtFree(data);
            out.problem = "tile " + std::to_string(i) + " does not fit the mesh (a repeated or misplaced tile)";
            return out;
        }
    }
    // Leftover bytes mean that the tile count and the contents disagree, so the file is refused
    // even though its tiles could be read.
    if (r.pos() != body) {
        out.problem = "bytes after the last tile";
        return out;
    }
    out.tiles = int(tileCount);
    out.mesh = std::move(mesh);
    return out;
}

// Returns an empty string on success, otherwise the reason. Failures after the temporary file is
// opened remove it and leave an existing cache as it was.
std::string saveCache(const std::filesystem::path& file, uint64_t fingerprint, const dtNavMesh& mesh) {
    // Starts with the magic (and room for the header) so the vector is never empty when grown:
    // g++ 12 at -O2 warns falsely about growing an empty one.
    std::vector<unsigned char> bytes(std::begin(kMagic), std::end(kMagic));
    bytes.reserve(4096);
    put(bytes, kCacheVersion);
    put(bytes, uint32_t(DT_NAVMESH_VERSION));
    put(bytes, fingerprint);
    const dtNavMeshParams* params = mesh.getParams();
    put(bytes, params->orig);
    put(bytes, params->tileWidth);
    put(bytes, params->tileHeight);
    put(bytes, params->maxTiles);
    put(bytes, params->maxPolys);
    // Slots are rounded up to a power of two and may be empty, so the filled ones are counted
    // first. The loop below must skip by the same test, or the count would not match the tiles
    // written.
    uint32_t tileCount = 0;
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh.getTile(i); t && t->header && t->dataSize > 0) ++tileCount;
    put(bytes, tileCount);
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* t = mesh.getTile(i);
        if (!t || !t->header || t->dataSize <= 0) continue;
        put(bytes, uint32_t(t->dataSize));
        bytes.insert(bytes.end(), t->data, t->data + t->dataSize);
    }
    // Taken once everything else is in the buffer, magic and header included, so that it covers
    // the same range loadCache sums.
    Fnv64 sum;
    sum.addBytes(bytes.data(), bytes.size());
    put(bytes, sum.value());

    // Written beside the target, flushed to the disk, then renamed over it in one step. The
    // temporary name is this process's own: two runs saving at once never share one.
    const std::filesystem::path temp = file.string() + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return std::strerror(errno);
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so the loop goes on from `done`. A signal
        // arriving before anything was written gives EINTR and is simply tried again.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? std::strerror(errno) : "nothing written";
            ::close(fd);
            ::unlink(temp.c_str());
            return why;
        }
        done += size_t(n);
    }
    const bool synced = ::fsync(fd) == 0;
    // Saved right away, because the close that follows may overwrite errno.
    const std::string syncError = synced ? "" : std::strerror(errno);
    // close can report a write error that had not shown before, so its result decides, along with
    // fsync's, whether the file may replace the old one.
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        const std::string why = synced ? std::strerror(errno) : syncError;
        ::unlink(temp.c_str());
        return why;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return why;
    }
    return "";
}

}  // namespace sc::nav
