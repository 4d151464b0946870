/*
 * Works out how far each shot's markers lie from where the shots together place them, and spreads
 * those offsets to the image border over a triangle mesh. The rays of one group's markers are
 * summed into a common direction, which projected back into each shot gives its target there.
 * Targets, then border points, become the mesh's vertices, and the displacements are keyed by the
 * same numbers. The meshes must therefore be built before the displacements, and both steps must
 * number the border points alike.
 */
#include "stitch/CqlRenderer.h"

#include <algorithm>
#include <new>

#include "geometry/CtbDelaunayTriangulation.h"
#include "geometry/CtbDisto1Camera.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CtbMosaic.h"
#include "stitch/DeformationMesh.h"

namespace {

// The offset given to the first target when the first three are on one line, so that the mesh
// starts from a proper triangle.
const double kCollinearNudgeX = 0.0001734659149;
// Differs from the X part, so a target on a diagonal leaves it too: for (0, 0), (1, 1), (2, 2) the
// cross product goes from 0 to about 0.00007.
const double kCollinearNudgeY = 0.00024310891;
// Border displacements are measured this far inside the image.
const double kBorderInset = 0.1;

CtbDelaunayVertex* NewVertex(CtbSimpleMemManager& allocator, double x, double y, int id) {
  void* memory = allocator.Allocate(sizeof(CtbDelaunayVertex));
  if (memory == nullptr) throw std::bad_alloc();
  return new (memory) CtbDelaunayVertex{x, y, id};
}

}  // namespace

// Returns false when the pool runs out, with no meshes kept and the displacements not yet touched;
// observations and targets stay filled.
bool CqlRenderer::PrepareDeformation(const CtbMosaic& mosaic, CqlRenderingData& request,
                                     const CqlMarkerLists& markers) {
  LoadMarkerObservations(markers, request.observations);
  ComputeMarkerTargets(mosaic, request.targets, request.observations);
  // The meshes live in the pool's memory, so the pointers go before it is freed; mesh pointers
  // kept from an earlier call are dead after this.
  request.meshes.clear();
  request.memManager.FreeAll();
  try {
    for (const auto [id, shot] : mosaic) {
      (void)shot;
      request.meshes[id] = BuildDeformationMesh(mosaic, request.targets, id, request.memManager);
    }
  } catch (const std::bad_alloc&) {
    request.meshes.clear();
    request.memManager.FreeAll();
    return false;
  }
  for (const auto [id, shot] : mosaic) {
    (void)shot;
    ComputeDisplacements(mosaic, request, id, markers);
  }
  return true;
}

// Turns the lists from shot-first to group-first; of two markers of one group in one shot, the
// later stays.
void CqlRenderer::LoadMarkerObservations(const CqlMarkerLists& markers, Observations& observations) {
  observations.clear();
  for (const auto& [shot, list] : markers)
    for (const CqlMarker& marker : list) observations[marker.group][shot] = marker.position;
}

void CqlRenderer::ComputeMarkerTargets(const CtbMosaic& mosaic, Targets& targets, const Observations& observations) {
  std::map<int, CtbDisto1Camera> cameras;
  for (const auto [id, shot] : mosaic) cameras.emplace(id, shot.camera.GetCamera());
  for (const auto& [group, seen] : observations) {
    CtbVect3<double> sum(0, 0, 0);
    for (const auto& [shot, point] : seen) {
      const auto camera = cameras.find(shot);
      if (camera != cameras.end()) sum = sum + CtbDisto1Camera::PixelToWorldRay(camera->second, point);
    }
    const double lengthSquared = sum.Dot(sum);
    // The sum is zero when none of the group's shots has a camera, or when the rays cancel out;
    // dividing would then fail, so no target is set.
    if (lengthSquared == 0) continue;
    // Dividing by the squared length leaves a length of 1/|sum|, not one: (0, 0, 2) becomes (0, 0,
    // 0.5).
    const CtbVect3<double> direction = sum * (1.0 / lengthSquared);
    for (const auto& [shot, point] : seen) {
      (void)point;
      const auto camera = cameras.find(shot);
      if (camera != cameras.end()) targets[shot][group] = camera->second.Project(direction);
    }
  }
}

CtbDelaunayTriangulation* CqlRenderer::BuildDeformationMesh(const CtbMosaic& mosaic, Targets& targets, int shot,
                                                           CtbSimpleMemManager& allocator) {
  void* memory = allocator.Allocate(sizeof(CtbDelaunayTriangulation));
  if (memory == nullptr) throw std::bad_alloc();
  auto* mesh = new (memory) CtbDelaunayTriangulation(&allocator);
  PointsById& points = targets[shot];
  if (points.size() >= 3) {
    auto it = points.begin();
    // A reference, unlike b and c: the nudge below changes the stored target, so the displacement
    // is later measured from the very point the mesh holds.
    CtbVect2<double>& a = it->second;
    const CtbVect2<double> b = (++it)->second;
    const CtbVect2<double> c = (++it)->second;
    if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) == 0) {
      a.x += kCollinearNudgeX;
      a.y += kCollinearNudgeY;
    }
  }
  int highest = 0;
  for (const auto& [group, point] : points) {
    mesh->Insert(NewVertex(allocator, point.x, point.y, group));
    highest = std::max(highest, group);
  }
  // Border ids follow the highest group, so the two never clash: groups 2 and 5 give border ids
  // from 6.
  int next = highest + 1;
  ForEachMeshBorderPoint(mosaic.GetImageWidth(shot), mosaic.GetImageHeight(shot),
                         [&](double x, double y) { mesh->Insert(NewVertex(allocator, x, y, next++)); });
  return mesh;
}

void CqlRenderer::ComputeDisplacements(const CtbMosaic& mosaic, CqlRenderingData& request, int shot,
                                       const CqlMarkerLists& markers) {
  PointsById& displacements = request.displacements[shot];
  displacements.clear();
  const PointsById& targets = request.targets[shot];
  const auto list = markers.find(shot);
  if (list != markers.end()) {
    for (const CqlMarker& marker : list->second) {
      const auto target = targets.find(marker.group);
      const CtbVect2<double> t = target != targets.end() ? target->second : CtbVect2<double>(0, 0);
      displacements[marker.group] = CtbVect2<double>(marker.position.x - t.x, marker.position.y - t.y);
    }
  }
  int highest = 0;
  for (const auto& [group, point] : targets) {
    (void)point;
    // Leaves the offsets set from the markers above as they are; only groups without one get zero.
    displacements.emplace(group, CtbVect2<double>(0, 0));
    highest = std::max(highest, group);
  }

  CtbDelaunayTriangulation* mesh = request.GetMesh(shot);
  if (mesh == nullptr) return;
  const int w = mosaic.GetImageWidth(shot), h = mosaic.GetImageHeight(shot);
  int id = highest + 1;
  ForEachMeshBorderPoint(w, h, [&](double x, double y) {
    // Counted before the early return, so a border point that falls in no triangle still uses up
    // its number and later ones keep matching the mesh.
    const int vertex = id++;
    // With a width of 100, x = 0 is looked up at 0.1 and x = 100 at 99.9.
    const CtbDelaunayVertex sample{std::clamp(x, kBorderInset, w - kBorderInset),
                                   std::clamp(y, kBorderInset, h - kBorderInset), -1};
    const CtbDelaunayTriangle* t = FindMeshTriangle(*mesh, sample);
    if (t == nullptr) return;
    CtbVect2<double> sum(0, 0);
    int count = 0;
    for (const CtbDelaunayVertex* v : t->vertices) {
      const auto d = displacements.find(v->index);
      if (d == displacements.end() || d->second.x == 0 || d->second.y == 0) continue;
      sum = CtbVect2<double>(sum.x + d->second.x, sum.y + d->second.y);
      ++count;
    }
    // Corners skipped above do not enter the divisor: (4, 2), (2, 6) and a zero corner give (3,
    // 4). Border points done earlier are in the same map and can count as corners, so the result
    // depends on the order of the walk.
    displacements[vertex] = count > 0 ? CtbVect2<double>(sum.x / count, sum.y / count) : CtbVect2<double>(0, 0);
    ++request.borderCounter;
  });
}
