#pragma once
// Point sets of the stitching computations. A shot's points are keyed by point id, positions in
// pixels of the shot's image (origin at the top-left corner). An id present in the point maps of two
// shots is one scene point seen in both: these shared ids are the correspondences cameras are
// solved from.
#include <cstdint>
#include <map>
#include <set>

#include "core/CtbVect2.h"

using ShotPointMap = std::map<int32_t, CtbVect2<double>>;
using MatchMap = std::map<int32_t, ShotPointMap>;
using PointIdSet = std::set<int32_t>;
