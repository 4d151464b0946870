#pragma once
// Image points matched between two images by equal ids: an ordered map from a point id to its
// position in pixels.
#include <map>

#include "core/CtbVect2.h"

using PointMap = std::map<int, CtbVect2<double>>;
