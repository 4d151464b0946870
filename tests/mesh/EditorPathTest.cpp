// Extrusion of faces along a path.
#include <cmath>

#include "mesh/MeshQueries.h"
#include "tests/mesh/EditorTestUtil.h"

namespace mesh_test {
namespace {

// Sweeps faces along a path of points and checks where the caps end up, how they are turned and
// which faces carry flagA afterwards. Each row builds a flat scene, collects the faces and a path
// made by this helper, and returns the editor's status. The checks then find the caps, as the last
// face of the mesh or by the height of their centroid, and compare them within a small tolerance.
// The path gives steps rather than places: a face centred at (0.5, 0.5, 0) is swept from where it
// is, although the path starts at the origin.
CtbCollection<CtbVect3<double>> Path(std::initializer_list<CtbVect3<double>> points) {
  CtbCollection<CtbVect3<double>> path;
  for (const auto& p : points) path.Append(p);
  return path;
}

// The turned caps carry rounding errors from the rotation, so each coordinate may differ by 1e-9.
// A failure prints the whole point.
void ExpectNear(const CtbVect3<double>& actual, const CtbVect3<double>& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << Point(actual);
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << Point(actual);
  EXPECT_NEAR(actual.z, expected.z, 1e-9) << Point(actual);
}

CtbVect3<double> Centroid(const CtbFace* f) {
  CtbVect3<double> c;
  f->GetCentroid(c);
  return c;
}

int FlaggedFaces(CtbTopoMesh& mesh) {
  int count = 0;
  for (CtbFace* f : mesh.Faces()) count += f->flagA != 0 ? 1 : 0;
  return count;
}

// Sine and cosine of 45 degrees, the two equal parts of a unit normal halfway between x and z.
const double kHalfRoot = std::sqrt(0.5);

// Along a path of n points an outline of four corners gives 4n vertices, 4n + 4(n - 1) edges and
// 4(n - 1) walls plus the cap. Two points make 8, 12, 5 and three make 12, 20, 9.
std::vector<EditorScenario> PathRows() {
  return {
      {"StraightUpAlongTheNormal", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[0]});
         auto path = Path({{0, 0, 0}, {0, 0, 1}});
         return e.ExtrudeFacesAlongPath(faces, path);
       },
       kMeshEditDone, 8, 12, 5,
       [](Scene& s) {
         // The cap is the last face in the mesh's list once the sweep is done.
         CtbFace* cap = LastFace(s.mesh);
         ExpectNear(Normal(cap), {0, 0, 1});
         ExpectNear(Centroid(cap), {0.5, 0.5, 1});
         // The scene's own vertices stay behind as the base, and the cap stands on new ones.
         for (int i = 0; i < 4; ++i) EXPECT_EQ(s.v[static_cast<std::size_t>(i)]->z, 0);
         EXPECT_EQ(FlaggedFaces(s.mesh), 0);
       }},
      {"SidewaysPathTurnsTheCapHalfway", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[0]});
         // The path leaves at a right angle to the normal. The cap turns by half of that, 45
         // degrees, and the base outline turns too: s.v[0] is expected at x = 0.5 - 0.3536 =
         // 0.1464 and z = 0.3536.
         auto path = Path({{0, 0, 0}, {1, 0, 0}});
         return e.ExtrudeFacesAlongPath(faces, path);
       },
       kMeshEditDone, 8, 12, 5,
       [](Scene& s) {
         CtbFace* cap = LastFace(s.mesh);
         ExpectNear(Normal(cap), {kHalfRoot, 0, kHalfRoot});
         ExpectNear(Centroid(cap), {1.5, 0.5, 0});
         // The corner (0, 0, 0) turned about the centre's y axis, then moved by (1, 0, 0).
         ExpectNear(s.v[0]->Position(), {0.5 - 0.5 * kHalfRoot, 0, 0.5 * kHalfRoot});
       }},
      {"RightAngleTurnMitresTheCap", [](Scene& s) { BuildGrid(s, 1, 1); },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[0]});
         auto path = Path({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}});
         return e.ExtrudeFacesAlongPath(faces, path);
       },
       kMeshEditDone, 12, 20, 9,
       [](Scene& s) {
         CtbFace* cap = LastFace(s.mesh);
         ExpectNear(Normal(cap), {kHalfRoot, 0, kHalfRoot});
         ExpectNear(Centroid(cap), {1.5, 0.5, 1});
         // The first step follows the normal, so unlike in the sideways row the base is not
         // turned.
         for (int i = 0; i < 4; ++i) EXPECT_EQ(s.v[static_cast<std::size_t>(i)]->z, 0);
       }},
      {"FacesApartSweptEachOnItsOwn",
       [](Scene& s) {
         BuildFaces(s, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 1, 0}},
                    {{0, 1, 2, 3}, {4, 5, 6, 7}});
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[0], s.f[1]});
         auto path = Path({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
         return e.ExtrudeFacesAlongPath(faces, path);
       },
       kMeshEditDone, 24, 40, 18,
       [](Scene& s) {
         int caps = 0;
         for (CtbFace* f : s.mesh.Faces()) {
           // Wall centroids lie at z = 0.5 and 1.5, so height 2 picks out the caps alone.
           if (Centroid(f).z == 2) {
             ++caps;
             ExpectNear(Normal(f), {0, 0, 1});
           }
         }
         EXPECT_EQ(caps, 2);
       }},
      {"OnePointPathRefused",
       [](Scene& s) {
         BuildGrid(s, 2, 1);
         s.mesh.SetFaceFlagA(1, 1);
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[0]});
         // A single point gives no step to sweep along.
         auto path = Path({{0, 0, 0}});
         return e.ExtrudeFacesAlongPath(faces, path);
       },
       kMeshEditBadArgument, 6, 7, 2, nullptr},
      {"CapsTakeTheFirstFacesFlag",
       [](Scene& s) {
         BuildGrid(s, 3, 1);
         s.mesh.SetFaceFlagA(0, 1);
         // Face 2 is flagged but not swept, to show what happens to flags outside the swept set.
         s.mesh.SetFaceFlagA(2, 1);
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[0], s.f[1]});
         auto path = Path({{0, 0, 0}, {0, 0, 1}});
         return e.ExtrudeFacesAlongPath(faces, path);
       },
       kMeshEditDone, 14, 22, 9,
       [](Scene& s) {
         EXPECT_EQ(FlaggedFaces(s.mesh), 2);
         // Holds in both directions: the cap of the unflagged face 1 gains the flag of face 0, the
         // first in the list, and face 2, still at z = 0, has lost its own.
         for (CtbFace* f : s.mesh.Faces()) EXPECT_EQ(f->flagA != 0, Centroid(f).z == 1) << Point(Centroid(f));
         EXPECT_EQ(EulerCharacteristic(s.mesh), 1);
       }},
      {"UnflaggedFirstFaceLeavesNoFlag",
       [](Scene& s) {
         BuildGrid(s, 3, 1);
         s.mesh.SetFaceFlagA(1, 1);
         // The flags sit on the second swept face and on one left alone. Face 0 comes first and
         // has none, so no face is flagged at the end.
         s.mesh.SetFaceFlagA(2, 1);
       },
       [](Scene& s, CtbTopoMeshEditor& e) {
         auto faces = Collect({s.f[0], s.f[1]});
         auto path = Path({{0, 0, 0}, {0, 0, 1}});
         return e.ExtrudeFacesAlongPath(faces, path);
       },
       kMeshEditDone, 14, 22, 9, [](Scene& s) { EXPECT_EQ(FlaggedFaces(s.mesh), 0); }},
  };
}

// Runs each row of the table as a test of its own, named by RowName.
class PathTable : public MeshTest, public testing::WithParamInterface<EditorScenario> {};
TEST_P(PathTable, Row) { RunScenario(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Editor, PathTable, testing::ValuesIn(PathRows()), RowName);

}  // namespace
}  // namespace mesh_test
