// Merging a set of faces gives what merging it pair by pair gives: a table of sets (whole grids,
// grown regions, rough and bumpy meshes, flags and materials alike and mixed, closed boxes) each
// merged with MergeFaces on one copy of a mesh and pair by pair through MergeTwoFaces, in the order
// MergeFaces takes, on an identical copy.
#include <deque>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// The pair-by-pair form: the first face waiting is merged with the last of its lightest neighbours
// still in the set (a face's weight is the number of faces of the set it was made from), and the
// merged face waits at the end. Faces are told apart by number, never by a released face's address.
void MergePairByPair(CtbTopoMesh& mesh, const std::vector<CtbFace*>& set) {
  CtbTopoMeshEditor editor(&mesh);
  std::vector<CtbFace*> faceOf;
  std::vector<long> weight;
  std::vector<bool> waiting;
  std::map<const CtbFace*, int> inSet;
  std::deque<int> queue;
  int waitingCount = 0;
  const auto add = [&](CtbFace* f, long w) {
    inSet[f] = static_cast<int>(faceOf.size());
    queue.push_back(static_cast<int>(faceOf.size()));
    faceOf.push_back(f);
    weight.push_back(w);
    waiting.push_back(true);
    ++waitingCount;
  };
  for (CtbFace* f : set) add(f, 1);
  while (waitingCount >= 2) {
    while (!waiting[static_cast<std::size_t>(queue.front())]) queue.pop_front();
    const int g = queue.front();
    queue.pop_front();
    waiting[static_cast<std::size_t>(g)] = false;
    --waitingCount;
    CtbCollection<CtbFace*> around;
    faceOf[static_cast<std::size_t>(g)]->CollectNeighbourFaces(around);
    int h = -1;
    long lightest = 0;
    for (CtbFace* candidate : around) {
      const auto found = inSet.find(candidate);
      if (found == inSet.end() || found->second == g) continue;
      const long w = weight[static_cast<std::size_t>(found->second)];
      if (h < 0 || w <= lightest) {
        h = found->second;
        lightest = w;
      }
    }
    inSet.erase(faceOf[static_cast<std::size_t>(g)]);
    if (h < 0) continue;
    if (waiting[static_cast<std::size_t>(h)]) {
      waiting[static_cast<std::size_t>(h)] = false;
      --waitingCount;
    }
    inSet.erase(faceOf[static_cast<std::size_t>(h)]);
    const int before = mesh.GetFaceCount();
    const int status = editor.MergeTwoFaces(faceOf[static_cast<std::size_t>(g)], faceOf[static_cast<std::size_t>(h)]);
    if (status != kMeshEditDone || mesh.GetFaceCount() != before - 1) continue;
    add(mesh.LastFace(), weight[static_cast<std::size_t>(g)] + lightest);
  }
}

// The dump, and for each vertex its recorded half-edge and the order of the half-edges pointing to
// it, as edge numbers and sides.
std::string State(const CtbTopoMesh& mesh) {
  std::map<const CtbHalfEdge*, std::string> side;
  int index = 0;
  for (const CtbEdge* e : mesh.Edges()) {
    side[e->halfEdge] = std::to_string(index) + "a";
    side[e->halfEdge->twin] = std::to_string(index++) + "b";
  }
  std::ostringstream text;
  text << Dump(mesh);
  for (const CtbVertex* v : mesh.Vertices()) {
    text << (v->halfEdge != nullptr ? side[v->halfEdge] : "-") << ":";
    for (const CtbHalfEdge* h : v->halfEdges) text << " " << side[h];
    text << "\n";
  }
  return text.str();
}

struct MergeSetRow {
  const char* name;
  int columns, rows;
  // Roughening steps: edges split and faces cut in two at random.
  int rough;
  bool bumps;
  enum Flags { kNone, kAll, kEveryThird } flags;
  // Every fifth face gets a second material.
  bool mixedMaterials;
  // The set: the whole grid (0) or a region grown from a random face to about this many faces.
  int region;
  bool shuffled;
  // A ragged region leaves out a neighbour in four as it grows: holes, notches, outlines that touch.
  bool ragged;
  unsigned seed;
};

void PrintTo(const MergeSetRow& row, std::ostream* os) { *os << row.name; }

// The grid of the row, roughened, bumped, flagged and painted the same way for the same row.
void BuildRowMesh(Scene& s, const MergeSetRow& row) {
  BuildGrid(s, row.columns, row.rows);
  std::mt19937 random(row.seed);
  if (row.bumps) {
    for (CtbVertex* v : s.v) {
      if (random() % 5 == 0) v->z = 0.25 * static_cast<double>(random() % 4);
    }
  }
  CtbTopoMeshEditor editor(&s.mesh);
  for (int step = 0; step < row.rough; ++step) {
    if (random() % 2 == 0) {
      editor.SplitEdge(s.mesh.GetEdge(static_cast<int>(random() % static_cast<unsigned>(s.mesh.GetEdgeCount()))),
                       0.25f + 0.125f * static_cast<float>(random() % 4));
    } else {
      CtbCollection<CtbVertex*> corners;
      s.mesh.GetFace(static_cast<int>(random() % static_cast<unsigned>(s.mesh.GetFaceCount())))->CollectVertices(corners);
      if (corners.Count() >= 4) editor.ConnectVertices(corners.GetAt(0), corners.GetAt(2));
    }
  }
  for (int k = 0; k < s.mesh.GetFaceCount(); ++k) {
    if (row.flags == MergeSetRow::kAll || (row.flags == MergeSetRow::kEveryThird && k % 3 == 0)) {
      s.mesh.SetFaceFlagA(k, 1);
    }
    if (row.mixedMaterials && k % 5 == 0) s.mesh.GetFace(k)->AddMaterial(2);
  }
}

// The row's set, as places in the face list.
std::vector<int> RowSet(CtbTopoMesh& mesh, const MergeSetRow& row) {
  std::vector<int> places;
  if (row.region == 0) {
    for (int k = 0; k < mesh.GetFaceCount(); ++k) places.push_back(k);
    return places;
  }
  std::mt19937 random(row.seed + 1);
  std::map<const CtbFace*, int> placeOf;
  for (int k = 0; k < mesh.GetFaceCount(); ++k) placeOf[mesh.GetFace(k)] = k;
  std::vector<bool> taken(static_cast<std::size_t>(mesh.GetFaceCount()), false);
  const int seed = static_cast<int>(random() % static_cast<unsigned>(mesh.GetFaceCount()));
  places.push_back(seed);
  taken[static_cast<std::size_t>(seed)] = true;
  for (std::size_t k = 0; k < places.size() && static_cast<int>(places.size()) < row.region; ++k) {
    CtbCollection<CtbFace*> around;
    mesh.GetFace(places[k])->CollectNeighbourFaces(around);
    for (CtbFace* f : around) {
      const int place = placeOf[f];
      if (taken[static_cast<std::size_t>(place)] || (row.ragged && random() % 4 == 0)) continue;
      taken[static_cast<std::size_t>(place)] = true;
      places.push_back(place);
    }
  }
  if (row.shuffled) std::shuffle(places.begin(), places.end(), random);
  return places;
}

class MergeSetTable : public testing::TestWithParam<MergeSetRow> {};

TEST_P(MergeSetTable, MergesAsPairByPair) {
  const MergeSetRow& row = GetParam();
  Scene merged, paired;
  BuildRowMesh(merged, row);
  BuildRowMesh(paired, row);
  ASSERT_EQ(State(merged.mesh), State(paired.mesh));
  const std::vector<int> places = RowSet(merged.mesh, row);
  CtbCollection<CtbFace*> set;
  std::vector<CtbFace*> pairedSet;
  for (int place : places) {
    set.Append(merged.mesh.GetFace(place));
    pairedSet.push_back(paired.mesh.GetFace(place));
  }

  const int status = CtbTopoMeshEditor(&merged.mesh).MergeFaces(&set);
  if (status == kMeshEditDone) MergePairByPair(paired.mesh, pairedSet);
  EXPECT_EQ(State(merged.mesh), State(paired.mesh)) << "status " << status;
  EXPECT_EQ(CheckMeshInvariants(merged.mesh), "");
  EXPECT_EQ(LeftMarked(merged.mesh), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sets, MergeSetTable,
    testing::Values(
        MergeSetRow{"SmallGrid", 3, 2, 0, false, MergeSetRow::kNone, false, 0, false, false, 1},
        MergeSetRow{"OddGrid", 7, 5, 0, false, MergeSetRow::kNone, false, 0, false, false, 2},
        MergeSetRow{"LargeGrid", 41, 37, 0, false, MergeSetRow::kNone, false, 0, false, false, 3},
        MergeSetRow{"BumpyGridCreases", 17, 13, 0, true, MergeSetRow::kNone, false, 0, false, false, 4},
        MergeSetRow{"AllFlagged", 12, 9, 0, false, MergeSetRow::kAll, false, 0, false, false, 5},
        MergeSetRow{"SomeFlagged", 12, 9, 0, false, MergeSetRow::kEveryThird, false, 0, false, false, 6},
        MergeSetRow{"SecondMaterialOnSome", 12, 9, 0, false, MergeSetRow::kNone, true, 0, false, false, 7},
        MergeSetRow{"RoughGrid", 20, 16, 150, false, MergeSetRow::kNone, false, 0, false, false, 8},
        MergeSetRow{"RoughBumpyFlaggedGrid", 20, 16, 150, true, MergeSetRow::kAll, false, 0, false, false, 9},
        MergeSetRow{"RegionInsideGrid", 24, 20, 0, false, MergeSetRow::kNone, false, 120, false, false, 10},
        MergeSetRow{"ShuffledRegion", 24, 20, 0, true, MergeSetRow::kNone, false, 150, true, false, 11},
        MergeSetRow{"RegionWithFlaggedNeighbours", 24, 20, 0, false, MergeSetRow::kEveryThird, false, 60, true, false, 12},
        MergeSetRow{"RoughRegion", 24, 20, 200, true, MergeSetRow::kNone, false, 180, false, false, 13},
        MergeSetRow{"RoughShuffledRegion", 24, 20, 200, false, MergeSetRow::kNone, false, 90, true, false, 14},
        MergeSetRow{"RaggedRegion", 30, 30, 0, false, MergeSetRow::kNone, false, 400, true, true, 15},
        MergeSetRow{"RaggedRoughRegion", 30, 30, 300, true, MergeSetRow::kNone, false, 400, false, true, 16},
        MergeSetRow{"RaggedSmallRegion", 12, 12, 0, false, MergeSetRow::kNone, false, 30, false, true, 17},
        MergeSetRow{"RaggedRoughSmallRegion", 12, 12, 60, false, MergeSetRow::kNone, false, 30, true, true, 18}),
    [](const testing::TestParamInfo<MergeSetRow>& info) { return std::string(info.param.name); });

// A closed box: its faces but one merge into a face whose whole outline borders the one left out,
// which the face factory refuses; all of its faces leave no outline at all.
TEST(MergeSetOnBox, MergesAsPairByPair) {
  for (int leftOut : {-1, 0, 7, 23}) {
    CtbTopoMesh merged, paired;
    ASSERT_TRUE(CtbTopoMeshCreator(&merged).MakeSubdividedCube(2, 2, 2, 2));
    ASSERT_TRUE(CtbTopoMeshCreator(&paired).MakeSubdividedCube(2, 2, 2, 2));
    CtbCollection<CtbFace*> set;
    std::vector<CtbFace*> pairedSet;
    for (int k = 0; k < merged.GetFaceCount(); ++k) {
      if (k == leftOut) continue;
      set.Append(merged.GetFace(k));
      pairedSet.push_back(paired.GetFace(k));
    }
    const int status = CtbTopoMeshEditor(&merged).MergeFaces(&set);
    if (status == kMeshEditDone) MergePairByPair(paired, pairedSet);
    EXPECT_EQ(State(merged), State(paired)) << "left out " << leftOut << ", status " << status;
    EXPECT_EQ(LeftMarked(merged), "");
  }
}

}  // namespace
}  // namespace mesh_test
