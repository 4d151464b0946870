// Angular distances along the links of a mosaic, and the end shots of its chain of stitched shots.
//
// A link is weighted by the angle (degrees) between the third columns of the two shots' rotations;
// the distance between two shots is the smallest sum of weights along a chain of links. The ends
// are the shots from which no link leads further away from the first shot.
#include <algorithm>
#include <cmath>

#include "stitch/CqlStitchingComputationAuto.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Rotations turn world directions into camera axes; the third column is R (0, 0, 1).
CtbVect3<double> ThirdColumn(const CtbMatrix33& r) { return r.Column(2); }

}  // namespace

double CqlStitchingComputationAuto::AngleBetweenVectors(const CtbVect3<double>& u, const CtbVect3<double>& v) {
  const double d = u.x * v.x + u.y * v.y + u.z * v.z;
  if (d == 0) return kPi / 2;
  const double n2 = (u.x * u.x + u.y * u.y + u.z * u.z) * (v.x * v.x + v.y * v.y + v.z * v.z);
  const double c = d / std::sqrt(n2);
  if (c < 0.7) return std::acos(std::max(c, -1.0));
  // Near parallel vectors: the sine of the angle is more accurate than its cosine.
  const double cx = u.y * v.z - u.z * v.y, cy = u.z * v.x - u.x * v.z, cz = u.x * v.y - u.y * v.x;
  return std::asin(std::min(std::sqrt((cx * cx + cy * cy + cz * cz) / n2), 1.0));
}

void CqlStitchingComputationAuto::ComputeAngularDistances(const CtbMosaic& mosaic, CqlAngularDistanceTable& table) {
  std::vector<int32_t> ids;
  for (const auto& shot : mosaic) ids.push_back(shot.first);

  // Direct links: the angle between the two shots' third columns; -1 for no link.
  for (int32_t i : ids) {
    for (int32_t j : ids) {
      if (i == j) {
        table[i][i] = 0.0;
      } else if (mosaic.IsLinked(i, j)) {
        const double w = AngleBetweenVectors(ThirdColumn(mosaic.GetCamera(i).rotation),
                                             ThirdColumn(mosaic.GetCamera(j).rotation)) *
                         kDegreesPerRadian;
        table[j][i] = w;
        table[i][j] = w;
      } else {
        table[j][i] = -1.0;
        table[i][j] = -1.0;
      }
    }
  }

  // A shortest-path search from every source over the table, which it updates in place: an entry
  // set by an earlier source is the length of a real chain, so later sources may walk it. An entry
  // of 0 between two shots counts as no link.
  struct Candidate {
    int32_t shot;
    double distance;
  };
  std::vector<Candidate> candidates;
  std::map<int32_t, bool> visited;
  for (const auto& [s, row] : table) {
    for (const auto& entry : table) visited[entry.first] = false;
    visited[s] = true;
    candidates.clear();
    for (const auto& [e, distance] : table[s])
      if (distance > 0) candidates.push_back({e, distance});
    while (!candidates.empty()) {
      auto nearest = candidates.begin();
      for (auto it = candidates.begin(); it != candidates.end(); ++it)
        if (it->distance < nearest->distance) nearest = it;
      const int32_t g = nearest->shot;
      const double delta = nearest->distance;
      visited[g] = true;
      table[g][s] = delta;
      table[s][g] = delta;
      candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                      [g](const Candidate& c) { return c.shot == g; }),
                       candidates.end());
      for (const auto& [e, distance] : table[g])
        if (!visited[e] && distance > 0) candidates.push_back({e, delta + distance});
    }
  }
}

void CqlStitchingComputationAuto::FindEndShots(const CtbMosaic& mosaic, CqlAngularDistanceTable& table,
                                               CqlEndShotList& ends) {
  ComputeAngularDistances(mosaic, table);
  if (mosaic.GetShotCount() == 0) return;
  const int stitched = mosaic.CountStitched();
  auto first = mosaic.begin();
  if (stitched == 1) {
    ends.push_back((*first).first);
    return;
  }
  if (stitched == 2) {
    ends.push_back((*first).first);
    ++first;
    ends.push_back((*first).first);
    return;
  }

  // Walk away from the first shot: a shot from which no link leads further from it is an end.
  const size_t before = ends.size();
  const int32_t e = table.begin()->first;
  std::vector<int32_t> work;
  for (const auto& [g, row] : table)
    if (mosaic.IsLinked(e, g)) work.push_back(g);
  auto inWork = [&work](int32_t id) { return std::find(work.begin(), work.end(), id) != work.end(); };
  auto inEnds = [&ends, before](int32_t id) {
    return std::find(ends.begin() + ptrdiff_t(before), ends.end(), id) != ends.end();
  };
  const auto& fromFirst = table[e];
  while (!work.empty()) {
    const int32_t x = work.front();
    work.erase(work.begin());
    bool far = true;
    for (const auto& [b, row] : table) {
      if (!mosaic.IsLinked(x, b)) continue;
      if (fromFirst.at(b) > fromFirst.at(x)) {
        far = false;
        if (!inWork(b) && !inEnds(b)) work.push_back(b);
      }
    }
    if (far) ends.push_back(x);
  }

  // The first shot is an end too when none of its linked shots lies further from the first end.
  bool firstIsEnd = true;
  if (ends.size() > before) {
    const int32_t f = ends[before];
    for (const auto& [a, row] : table)
      if (mosaic.IsLinked(e, a) && row.at(f) > table[e][f]) firstIsEnd = false;
  }
  if (firstIsEnd) ends.push_back(e);
}
