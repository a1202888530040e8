#include "simulator/collision_index.h"

#include <algorithm>
#include <cmath>

#include "world/object_kinds.h"

namespace {

constexpr double kCellSize = 4.0;  // about one rock across: a 16-unit ray's box covers ~25 cells
// How far beside a ray's path a cell may lie and still be searched: far more than any rounding of
// the path's ends (about 1e-13 here), far less than a cell.
constexpr double kRayPathMargin = 1e-3;
// A geom whose box would fill more cells than this is cheaper to offer to every ray.
constexpr int kMaxCellsPerGeom = 64;
// A mesh's triangle buckets: about this many triangles a cell (a cell then spans a few of the
// terrain's cells, and a move's box meets a handful of them), at most this many cells a side.
constexpr double kTrianglesPerCell = 8.0;
constexpr int kMaxBucketSide = 8192;

// The cell holding coordinate v along one axis, clamped to the grid.
int CellOf(double v, double origin, double inverse_size, int count) {
  const double cell = (v - origin) * inverse_size;
  if (!(cell >= 0)) return 0;  // also for a coordinate that is not a number
  return cell >= count - 1 ? count - 1 : static_cast<int>(cell);
}

// The range of cells covered by [lo, hi] along one axis, clamped to the grid.
void CellRange(double lo, double hi, double origin, double size, int count, int& first, int& last) {
  const double inverse_size = 1.0 / size;
  first = CellOf(lo, origin, inverse_size, count);
  last = CellOf(hi, origin, inverse_size, count);
}

// The xy box of triangle t of a mesh geom: minx, maxx, miny, maxy.
void TriangleBox(dGeomID mesh, int t, double* box) {
  dVector3 v[3];
  dGeomTriMeshGetTriangle(mesh, t, &v[0], &v[1], &v[2]);
  box[0] = std::min({v[0][0], v[1][0], v[2][0]});
  box[1] = std::max({v[0][0], v[1][0], v[2][0]});
  box[2] = std::min({v[0][1], v[1][1], v[2][1]});
  box[3] = std::max({v[0][1], v[1][1], v[2][1]});
}

CollisionIndex::MeshBuckets BucketMeshTriangles(dGeomID mesh, int rank) {
  CollisionIndex::MeshBuckets buckets;
  buckets.rank = rank;
  const int count = dGeomTriMeshGetTriangleCount(mesh);
  dReal aabb[6];
  dGeomGetAABB(mesh, aabb);
  const double width = std::max(aabb[1] - aabb[0], 1e-9), depth = std::max(aabb[3] - aabb[2], 1e-9);
  // About kTrianglesPerCell triangles a cell, and no more cells than triangles.
  const double cells = std::max(1.0, static_cast<double>(count) / kTrianglesPerCell);
  buckets.cell_size = std::sqrt(width * depth / cells);
  if (!(buckets.cell_size > 0) || !std::isfinite(buckets.cell_size)) buckets.cell_size = std::max(width, depth);
  buckets.x0 = aabb[0];
  buckets.y0 = aabb[2];
  buckets.columns = std::max(1, std::min(kMaxBucketSide, static_cast<int>(std::floor(width / buckets.cell_size)) + 1));
  buckets.rows = std::max(1, std::min(kMaxBucketSide, static_cast<int>(std::floor(depth / buckets.cell_size)) + 1));
  const std::size_t cell_count = static_cast<std::size_t>(buckets.columns) * static_cast<std::size_t>(buckets.rows);
  // Two passes, counting then filling, so no list grows triangle by triangle.
  buckets.cell_start.assign(cell_count + 1, 0);
  auto for_each_cell = [&](int t, auto&& take) {
    double box[4];
    TriangleBox(mesh, t, box);
    int cx0, cx1, cy0, cy1;
    CellRange(box[0], box[1], buckets.x0, buckets.cell_size, buckets.columns, cx0, cx1);
    CellRange(box[2], box[3], buckets.y0, buckets.cell_size, buckets.rows, cy0, cy1);
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx) take(static_cast<std::size_t>(cy) * buckets.columns + cx);
  };
  for (int t = 0; t < count; ++t) for_each_cell(t, [&](std::size_t cell) { ++buckets.cell_start[cell + 1]; });
  for (std::size_t c = 0; c < cell_count; ++c) buckets.cell_start[c + 1] += buckets.cell_start[c];
  buckets.cell_triangles.resize(buckets.cell_start[cell_count]);
  std::vector<uint32_t> next(buckets.cell_start.begin(), buckets.cell_start.end() - 1);
  for (int t = 0; t < count; ++t)
    for_each_cell(t, [&](std::size_t cell) { buckets.cell_triangles[next[cell]++] = static_cast<uint32_t>(t); });
  return buckets;
}

}  // namespace

bool BoxesOverlap(const dReal* a, const dReal* b) {
  return !(a[0] > b[1] || a[1] < b[0] || a[2] > b[3] || a[3] < b[2] || a[4] > b[5] || a[5] < b[4]);
}

void BuildCollisionIndex(CollisionIndex* index_record, dSpaceID space) {
  *index_record = CollisionIndex{};
  CollisionIndex& index = *index_record;
  const unsigned world_bits = AllObjectKindBits();
  const int count = dSpaceGetNumGeoms(space);
  for (int k = 0; k < count; ++k) {
    dGeomID geom = dSpaceGetGeom(space, k);
    if ((dGeomGetCategoryBits(geom) & world_bits) == 0) continue;
    std::array<dReal, 6> box;
    dGeomGetAABB(geom, box.data());
    index.geoms.push_back(geom);
    index.bounds.push_back(box);
  }
  const int ranks = static_cast<int>(index.geoms.size());

  // The grid spans the small geoms only; a box that would cover too much of it is "large".
  double minx = 0, maxx = 0, miny = 0, maxy = 0;
  bool any = false;
  std::vector<bool> is_large(ranks, false);
  for (int r = 0; r < ranks; ++r) {
    const auto& b = index.bounds[r];
    const double cells = std::ceil((b[1] - b[0]) / kCellSize + 1) * std::ceil((b[3] - b[2]) / kCellSize + 1);
    if (!std::isfinite(cells) || cells > kMaxCellsPerGeom) {
      is_large[r] = true;
      index.large.push_back(r);
      continue;
    }
    minx = any ? std::min(minx, b[0]) : b[0];
    maxx = any ? std::max(maxx, b[1]) : b[1];
    miny = any ? std::min(miny, b[2]) : b[2];
    maxy = any ? std::max(maxy, b[3]) : b[3];
    any = true;
  }
  index.x0 = minx;
  index.y0 = miny;
  index.cell_size = kCellSize;
  index.columns = any ? static_cast<int>(std::floor((maxx - minx) / kCellSize)) + 1 : 1;
  index.rows = any ? static_cast<int>(std::floor((maxy - miny) / kCellSize)) + 1 : 1;

  std::vector<std::vector<int>> cells(static_cast<size_t>(index.columns) * index.rows);
  for (int r = 0; r < ranks; ++r) {
    if (is_large[r]) continue;
    const auto& b = index.bounds[r];
    int cx0, cx1, cy0, cy1;
    CellRange(b[0], b[1], index.x0, kCellSize, index.columns, cx0, cx1);
    CellRange(b[2], b[3], index.y0, kCellSize, index.rows, cy0, cy1);
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx) cells[static_cast<size_t>(cy) * index.columns + cx].push_back(r);
  }
  index.cell_start.push_back(0);
  for (const auto& cell : cells) {
    index.cell_ranks.insert(index.cell_ranks.end(), cell.begin(), cell.end());
    index.cell_start.push_back(static_cast<int>(index.cell_ranks.size()));
    dReal cell_top = -dInfinity;
    for (int r : cell) cell_top = std::max(cell_top, index.bounds[r][5]);
    index.cell_top.push_back(cell_top);
  }
  index.top = -dInfinity;
  for (const auto& b : index.bounds) index.top = std::max(index.top, b[5]);
  index.seen.assign(ranks, 0);

  for (int r = 0; r < ranks; ++r)
    if (dGeomGetClass(index.geoms[r]) == dTriMeshClass) index.meshes.push_back(BucketMeshTriangles(index.geoms[r], r));
}

namespace {

// The scratch of one query: the marks of the ranks already taken and the list being made.
struct QueryScratch {
  std::vector<uint32_t>& seen;
  uint32_t& query;
  std::vector<int>& candidates;
};

void StartQuery(const CollisionIndex& index, QueryScratch q) {
  q.candidates.clear();
  if (q.seen.size() != index.geoms.size()) {
    q.seen.assign(index.geoms.size(), 0u);
    q.query = 0;
  }
  if (++q.query == 0) {  // the stamp wrapped: forget every earlier query
    std::fill(q.seen.begin(), q.seen.end(), 0u);
    q.query = 1;
  }
}

bool BoxMeetsGrid(const CollisionIndex& index, const dReal* box) {
  return box[1] >= index.x0 && box[0] <= index.x0 + index.columns * index.cell_size && box[3] >= index.y0 &&
         box[2] <= index.y0 + index.rows * index.cell_size;
}

// Takes the ranks of cells cx0..cx1 of row cy whose boxes overlap `box`, each rank once.
void TakeCells(const CollisionIndex& index, QueryScratch q, const dReal* box, int cy, int cx0, int cx1) {
  for (int cx = cx0; cx <= cx1; ++cx) {
    const int cell = cy * index.columns + cx;
    if (box[4] > index.cell_top[cell]) continue;  // above all of the cell's boxes
    for (int k = index.cell_start[cell]; k < index.cell_start[cell + 1]; ++k) {
      const int rank = index.cell_ranks[k];
      if (q.seen[rank] == q.query) continue;
      q.seen[rank] = q.query;
      if (BoxesOverlap(box, index.bounds[rank].data())) q.candidates.push_back(rank);
    }
  }
}

void FinishQuery(const CollisionIndex& index, QueryScratch q, const dReal* box) {
  for (int rank : index.large)
    if (BoxesOverlap(box, index.bounds[rank].data())) q.candidates.push_back(rank);
  std::sort(q.candidates.begin(), q.candidates.end());
}

void Find(const CollisionIndex& index, QueryScratch q, const dReal* box) {
  StartQuery(index, q);
  if (BoxMeetsGrid(index, box)) {
    int cx0, cx1, cy0, cy1;
    CellRange(box[0], box[1], index.x0, index.cell_size, index.columns, cx0, cx1);
    CellRange(box[2], box[3], index.y0, index.cell_size, index.rows, cy0, cy1);
    for (int cy = cy0; cy <= cy1; ++cy) TakeCells(index, q, box, cy, cx0, cx1);
  }
  FinishQuery(index, q, box);
}

// As Find, but of each row of cells only those the ray's path crosses (within kRayPathMargin), not
// the whole of its box: a geom the ray meets holds the meeting point in its box, and that point
// lies on the path, so every pair that can give a contact is still offered, in the same order.
// The path runs between opposite corners of the ray's box: from its lowest x and y to its highest
// when `rising`, else from its lowest x and highest y.
void FindAlongRay(const CollisionIndex& index, QueryScratch q, const dReal* box, bool rising) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(box[i])) return Find(index, q, box);
  StartQuery(index, q);
  if (box[4] > index.top) return;  // above every world geom: nothing to offer
  if (BoxMeetsGrid(index, box)) {
    int cx0, cx1, cy0, cy1;
    CellRange(box[2], box[3], index.y0, index.cell_size, index.rows, cy0, cy1);
    const double x0 = box[0], width = box[1] - box[0];
    const double ya = rising ? box[2] : box[3], rise = rising ? box[3] - box[2] : box[2] - box[3];
    const bool level = std::fabs(rise) <= 1e-9;
    for (int cy = cy0; cy <= cy1; ++cy) {
      // The row's band, open past the grid's edges where CellOf clamps.
      const double lo = cy == 0 ? -HUGE_VAL : index.y0 + cy * index.cell_size - kRayPathMargin;
      const double hi = cy == index.rows - 1 ? HUGE_VAL : index.y0 + (cy + 1) * index.cell_size + kRayPathMargin;
      double t0 = 0, t1 = 1;
      if (!level) {
        const double ta = (lo - ya) / rise, tb = (hi - ya) / rise;
        t0 = std::max(0.0, std::min(ta, tb));
        t1 = std::min(1.0, std::max(ta, tb));
        if (t0 > t1) continue;
      }
      const double xlo = std::max(box[0], x0 + t0 * width - kRayPathMargin);
      const double xhi = std::min(box[1], x0 + t1 * width + kRayPathMargin);
      CellRange(xlo, xhi, index.x0, index.cell_size, index.columns, cx0, cx1);
      TakeCells(index, q, box, cy, cx0, cx1);
    }
  }
  FinishQuery(index, q, box);
}

}  // namespace

void FindRayCandidates(CollisionIndex* index, const dReal* box, bool rising) {
  FindAlongRay(*index, QueryScratch{index->seen, index->query, index->candidates}, box, rising);
}

void FindRayCandidates(const CollisionIndex& index, CandidateQuery* query, const dReal* box, bool rising) {
  FindAlongRay(index, QueryScratch{query->seen, query->query, query->candidates}, box, rising);
}

bool RayRises(dGeomID ray, const dReal* box) {
  // ODE makes a ray's box from its start and end, each coordinate taken as it is: the start lies
  // on the box's low x side exactly when the ray runs towards higher x (or along neither way,
  // where either diagonal is the path).
  const dReal* start = dGeomGetPosition(ray);
  return (start[0] == box[0]) == (start[1] == box[2]);
}

void FindCandidates(CollisionIndex* index, const dReal* box) {
  Find(*index, QueryScratch{index->seen, index->query, index->candidates}, box);
}

void FindCandidates(const CollisionIndex& index, CandidateQuery* query, const dReal* box) {
  Find(index, QueryScratch{query->seen, query->query, query->candidates}, box);
}
