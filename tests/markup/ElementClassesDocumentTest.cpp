// The project-markup document: its root project and id maps, indexed access past the end of every
// kind of list, the mesh's check of face numbers, and a document holding every tag with values off
// their defaults, checked by xmllint.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "ElementClassesSample.h"
#include "ElementClassesTestSupport.h"
#include "markup/CxmlFormatter.h"
#include "tests/support/TempFolder.h"

namespace {

using elementtests::Written;

// Collects the whole file in memory, so that a test can compare it as one string or store it for
// xmllint.
std::string WrittenDocument(const CxmlDocument& document) {
  std::ostringstream out;
  CxmlFormatter formatter(out, false);
  formatter.WriteDocument(document);
  return out.str();
}

// Nothing is set on the project, so the version and application in the expected text are what a
// new project writes by itself. With no children the root closes as an empty tag.
TEST(ElementClassesDocument, CreateProjectMakesTheRootOnce) {
  CtbmlDocument document;
  EXPECT_EQ(document.GetProject(), nullptr);
  EXPECT_EQ(document.GetDtdName(), "");
  CtbmlProject* project = document.CreateProject();
  EXPECT_EQ(document.GetProject(), project);
  EXPECT_EQ(document.GetRoot(), project);
  EXPECT_EQ(WrittenDocument(document),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n"
            "<TBML v=\"1.2.1\" app=\"TAMBLOR\"/>\n");

  // A second project is neither root nor project: it is the caller's.
  std::unique_ptr<CtbmlProject> stray(document.CreateProject());
  // The unique_ptr above deletes the second project, since the document does not take it over; the
  // first must not be deleted that way.
  EXPECT_NE(stray.get(), project);
  EXPECT_EQ(document.GetProject(), project);
  EXPECT_EQ(document.GetRoot(), project);
}

// Ids are looked up in one map per kind of element, so the number 7 can name a shot and a locator
// at once. Registering an id again replaces the entry, and an id or kind not registered gives
// null.
TEST(ElementClassesDocument, IdMapsKeepTheLastRegisteredAndStaySeparate) {
  CtbmlDocument document;
  CtbmlProject* project = document.CreateProject();
  CtbmlShot* first = project->AddShot();
  CtbmlShot* second = project->AddShot();
  CtbmlLocator* locator = project->AddLocator();
  document.RegisterShot(7, first);
  document.RegisterShot(7, second);
  document.RegisterLocator(7, locator);
  // Keys are unsigned, so -1 and 4294967295 are the same id. One locator may also stand under two
  // ids.
  document.RegisterLocator(static_cast<uint32_t>(-1), locator);
  EXPECT_EQ(document.FindShot(7), second);
  EXPECT_EQ(document.FindLocator(7), locator);
  EXPECT_EQ(document.FindLocator(4294967295u), locator);
  EXPECT_EQ(document.FindShot(8), nullptr);
  EXPECT_EQ(document.FindReferenceSystem(7), nullptr);
  // Registering is separate from building the tree: the shot that lost its place in the map is
  // still a child of the project.
  EXPECT_EQ(project->GetShotCount(), 2);  // both stay in the tree

  CtbmlReferenceSystem* system = project->AddReferenceSystem();
  CtbmlCameraInfo* camera = project->AddCameraInfo();
  CtbmlMaterial* material = project->AddMaterial();
  // Builds the image plane that the next statement fetches with GetImagePlane, so the two cannot
  // be swapped.
  CtbmlContourMask* contour =
      second->CreateImagePlane()->AddImageFrame()->AddContourMask();
  CtbmlPairEqualizationFunc* pair =
      second->GetImagePlane()->CreateEqualizationFunction()->AddPairEqualizationFunc();
  // The same id goes into five maps with five different elements; each lookup must return its own,
  // and the shot map, which was not given a 1, must stay without one.
  document.RegisterReferenceSystem(1, system);
  document.RegisterCameraInfo(1, camera);
  document.RegisterMaterial(1, material);
  document.RegisterContourMask(1, contour);
  document.RegisterPairEqualizationFunc(1, pair);
  EXPECT_EQ(document.FindReferenceSystem(1), system);
  EXPECT_EQ(document.FindCameraInfo(1), camera);
  EXPECT_EQ(document.FindMaterial(1), material);
  EXPECT_EQ(document.FindContourMask(1), contour);
  EXPECT_EQ(document.FindPairEqualizationFunc(1), pair);
  EXPECT_EQ(document.FindShot(1), nullptr);
}

// A label and a deferred call. The call has to be deferred because the exception is expected
// inside the test body, not while the table is being built.
struct PastTheEndCase {
  const char* name;
  std::function<void()> access;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, the
// struct with its std::function would be shown as raw bytes.
void PrintTo(const PastTheEndCase& c, std::ostream* os) { *os << c.name; }

class ElementClassesPastTheEnd : public testing::TestWithParam<PastTheEndCase> {};

// Expects std::out_of_range itself or a type derived from it. The closure also builds the element
// and fills it, so everything it does runs within this check.
TEST_P(ElementClassesPastTheEnd, ThrowsOutOfRange) {
  EXPECT_THROW(GetParam().access(), std::out_of_range);
}

// Turns a lambda on an element into a call without arguments. Callers name Element explicitly,
// because it cannot be deduced from a lambda through std::function. The element is made anew
// inside each call, so rows share no state and the table itself creates no elements.
template <class Element>
std::function<void()> Access(std::function<void(Element&)> access) {
  return [access] {
    Element element;
    access(element);
  };
}

// Most rows ask an empty list for entry 0. The rows that add an entry first test the edge just
// behind it, or a negative index where the list is not empty.
const PastTheEndCase kPastTheEnd[] = {
    {"ProjectLocator", Access<CtbmlProject>([](CtbmlProject& p) { p.GetLocator(0); })},
    {"ProjectRulerAfterOne", Access<CtbmlProject>([](CtbmlProject& p) {
       p.AddRuler();
       // Indexes start at 0, so after one ruler the count, 1, is the first index past the end.
       p.GetRuler(static_cast<unsigned>(p.GetRulerCount()));
     })},
    {"ProjectSceneObject", Access<CtbmlProject>([](CtbmlProject& p) { p.GetSceneObject(0); })},
    {"ShotCameraFrame", Access<CtbmlShot>([](CtbmlShot& s) { s.GetCameraFrame(0); })},
    {"CameraInfoConstraint",
     Access<CtbmlCameraInfo>([](CtbmlCameraInfo& c) { c.GetCameraConstraint(0); })},
    {"ReferenceAxis", Access<CtbmlReferenceSystem>([](CtbmlReferenceSystem& r) {
       r.GetReferenceAxis(0);
     })},
    {"TextureMapShotNumber", Access<CtbmlTextureMap>([](CtbmlTextureMap& t) {
       // The argument is a shot number and the next one an index: the list holds the single value
       // 1 at index 0, so index 1 is past the end.
       t.AddSl(1);
       t.GetSl(1);
     })},
    {"LookupTableValue", Access<CtbmlLookupTable>([](CtbmlLookupTable& t) { t.GetValue(0); })},
    {"PairLookupTable",
     Access<CtbmlPairEqualizationFunc>([](CtbmlPairEqualizationFunc& p) { p.GetLookupTable(0); })},
    {"EqualisationPair", Access<CtbmlEqualizationFunction>([](CtbmlEqualizationFunction& e) {
       e.GetPairEqualizationFunc(0);
     })},
    {"ImagePlaneFrame", Access<CtbmlImagePlane>([](CtbmlImagePlane& p) { p.GetImageFrame(0); })},
    {"ImageFrameMarker", Access<CtbmlImageFrame>([](CtbmlImageFrame& f) { f.GetMarker(0); })},
    {"ImageFrameContour", Access<CtbmlImageFrame>([](CtbmlImageFrame& f) { f.GetContourMask(0); })},
    {"ContourVertex", Access<CtbmlContourMask>([](CtbmlContourMask& c) { c.GetVertex(0); })},
    {"MosaicShotNumber", Access<CtbmlMosaic>([](CtbmlMosaic& m) { m.GetShotList(0); })},
    {"MosaicStitching", Access<CtbmlMosaic>([](CtbmlMosaic& m) { m.GetStitching(0); })},
    {"MosaicCameraFrame", Access<CtbmlMosaic>([](CtbmlMosaic& m) { m.GetCameraFrame(0); })},
    {"MosaicHotSpot", Access<CtbmlMosaic>([](CtbmlMosaic& m) { m.GetHotSpot(0); })},
    {"RulerVertex", Access<CtbmlRuler>([](CtbmlRuler& r) { r.GetVertex(0); })},
    {"SceneObjectChild",
     Access<CtbmlSceneObject>([](CtbmlSceneObject& s) { s.GetSceneObject(0); })},
    {"PreferencesBinaryObject",
     Access<CtbmlPreferences>([](CtbmlPreferences& p) { p.GetBinaryObject(0); })},
    {"PreferencesColour",
     Access<CtbmlPreferences>([](CtbmlPreferences& p) { p.GetColorValue(0); })},
    {"MeshFace", Access<CtbmlMesh>([](CtbmlMesh& m) { m.GetFace(0); })},
    {"MeshNegativeVertex", Access<CtbmlMesh>([](CtbmlMesh& m) {
       // With a vertex present, the failure must come from the negative index and not from an
       // empty list.
       m.AddVertex();
       m.GetVertex(-1);
     })},
    {"FaceVertexNumber", Access<CtbmlFace>([](CtbmlFace& f) {
       f.AddVertexIndex(1);
       f.GetVertexIndex(1);
     })},
    {"FaceNegativeTextureNumber",
     Access<CtbmlFace>([](CtbmlFace& f) { f.GetTextureCoordinateIndex(-1); })},
    {"MaterialGroupFace", Access<CtbmlMaterialGroup>([](CtbmlMaterialGroup& g) {
       // The stored face number is 2 but the count is 1, which keeps value and index from being
       // confused.
       g.AddFaceIndex(2);
       g.GetFaceIndex(g.GetFaceIndexCount());
     })},
    {"SharpEdgeVertex", Access<CtbmlSharpEdge>([](CtbmlSharpEdge& e) { e.GetVertexIndex(0); })},
    {"PlaneRelationLocator",
     Access<CtbmlPlaneRelation>([](CtbmlPlaneRelation& p) { p.GetLocatorNumber(0); })},
    {"ConstraintTimeRange",
     Access<CtbmlCameraConstraint>([](CtbmlCameraConstraint& c) { c.GetTimeRange(0); })},
};

INSTANTIATE_TEST_SUITE_P(Cases, ElementClassesPastTheEnd, testing::ValuesIn(kPastTheEnd),
                         [](const testing::TestParamInfo<PastTheEndCase>& info) {
                           // Test names accept letters, digits and underscores, and must differ
                           // from row to row.
                           return std::string(info.param.name);
                         });

// A face holds numbers that count from 1 into the mesh's lists. It is usable when its vertex
// numbers all lie within the list, and when normal and texture numbers do too, provided there are
// as many of them as vertex numbers.
TEST(ElementClassesMesh, FacesNamingEntriesOutsideTheListsAreNotUsable) {
  CtbmlMesh mesh;
  // Three vertices, two texture coordinates and one normal: the valid numbers are 1 to 3, 1 to 2
  // and just 1.
  for (int i = 0; i < 3; ++i) mesh.AddVertex();
  for (int i = 0; i < 2; ++i) mesh.AddTextureCoordinate();
  mesh.AddNormal();
  struct Case {
    const char* name;
    // The order in the rows is vertex, normal, texture numbers.
    std::vector<int> v, n, t;
    bool usable;
  };
  // A texture or normal list of another length than the vertex list is left out of the check. So a
  // lone texture number 9 does no harm, while 1 2 3 has the matching length and fails, as there is
  // no third texture coordinate.
  const Case cases[] = {
      {"plain", {1, 2, 3}, {}, {}, true},
      {"withEverything", {3, 2, 1}, {1, 1, 1}, {1, 2, 2}, true},
      {"vertexZero", {0, 1, 2}, {}, {}, false},
      {"vertexNegative", {1, -2, 3}, {}, {}, false},
      {"vertexPastTheEnd", {1, 2, 4}, {}, {}, false},
      {"textureNumberPastTheEnd", {1, 2, 3}, {}, {1, 2, 3}, false},
      {"textureListShorterIsIgnored", {1, 2, 3}, {}, {9}, true},
      {"normalZero", {1, 2, 3}, {1, 0, 1}, {}, false},
      {"normalListLongerIsIgnored", {1, 2, 3}, {5, 5, 5, 5}, {}, true},
  };
  for (const Case& c : cases) {
    // The faces pile up in one mesh, so the new one is at count minus one. The third row, whose
    // first vertex number is 0, therefore ends up as face 2, which the last check reads.
    CtbmlFace* face = mesh.AddFace();
    for (int i : c.v) face->AddVertexIndex(i);
    for (int i : c.n) face->AddNormalIndex(i);
    for (int i : c.t) face->AddTextureCoordinateIndex(i);
    EXPECT_EQ(mesh.IsFaceUsable(mesh.GetFaceCount() - 1), c.usable) << c.name;
  }
  // An index outside the face list answers false here, where the getters tested above throw.
  EXPECT_FALSE(mesh.IsFaceUsable(-1));
  EXPECT_FALSE(mesh.IsFaceUsable(mesh.GetFaceCount()));
  // The numbers themselves are kept and written as given.
  EXPECT_EQ(mesh.GetFace(2)->GetVertexIndex(0), 0);
}

// The sample with every tag, written as the project writer writes it.
class ElementClassesEveryTag : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running. The document is filled before it is
  // written, and the text is stored because xmllint is given a path.
  void SetUp() override {
    if (!testsupport::HaveProgram("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    elementtests::FillEveryTag(document_);
    written_ = WrittenDocument(document_);
    path_ = folder_.Write("every.tbs", written_);
  }

  // The expression goes to the shell between single quotes, so it may contain double quotes but no
  // single ones. Error output is merged in, so that a failure message shows what xmllint said.
  std::string XPath(const std::string& expression) {
    // Starts as a failure, so a command that leaves it unset does not count as passed.
    int status = 1;
    const std::string out =
        testsupport::RunCommand("xmllint --xpath '" + expression + "' " + path_ + " 2>&1", &status);
    // An EXPECT and not an ASSERT, because ASSERT macros return without a value and this function
    // has to return a string.
    EXPECT_EQ(status, 0) << expression << ": " << out;
    // xmllint ends what it prints with a line feed of its own.
    return !out.empty() && out.back() == '\n' ? out.substr(0, out.size() - 1) : out;
  }

  // GoogleTest builds a new fixture object for each test, so FillEveryTag gets an empty document
  // every time.
  CtbmlDocument document_;
  std::string written_;
  testsupport::TempFolder folder_;
  std::string path_;
};

// With --noout a well-formed file prints nothing; checking the output as well catches warnings
// that leave the exit status at 0.
TEST_F(ElementClassesEveryTag, XmllintAcceptsIt) {
  int status = 1;
  const std::string out = testsupport::RunCommand("xmllint --noout " + path_ + " 2>&1", &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_EQ(out, "");
}

// XPath counts come back as text, so a missing tag shows as the string 0.
TEST_F(ElementClassesEveryTag, HoldsEveryTag) {
  for (const std::string& tag : elementtests::EveryTag())
    EXPECT_NE(XPath("count(//" + tag + ")"), "0") << tag;
}

// Checks the values set in FillEveryTag as an independent XML reader sees them, with entities
// already resolved. Changing a value there means changing its row here.
TEST_F(ElementClassesEveryTag, AttributeTexts) {
  struct Case {
    const char* what;
    const char* expression;
    const char* expected;
  };
  // XPath string() takes the first match in document order and gives an empty string for a missing
  // attribute. That is why the rows about empty values use count() with a condition instead: it
  // tells an attribute written empty from one not written.
  const Case cases[] = {
      {"version", "string(/TBML/@v)", "1.2.1"},
      {"application", "string(/TBML/@app)", "Velquin"},
      {"unsigned -1", "string(/TBML/@wrs)", "4294967295"},
      {"signed duration", "string(//CCSTR/TRNG/@d)", "-1"},
      {"real rounded to hundredths", "string(//M[1]/@x)", "12.35"},
      {"real rounded halves up", "string(//M[1]/@y)", "-0.12"},
      {"real to thousandths", "string(//SHOT/@row)", "2.001"},
      {"real rounding to zero still written", "string(//SHOT/@col)", "0"},
      {"real six digits", "string(//EQPR/@dy)", "0.123457"},
      {"real exponent form", "string(//EQPR/@dx)", "1.2e-07"},
      {"real unrounded six digits", "string(//CFRM[@n=\"shot camera\"]/@fovx)", "0.333333"},
      {"tiny real", "string(//XF/RP/@x)", "1e-09"},
      {"normal", "string(//N/@z)", "-0.707"},
      {"texture coordinate", "string(//TC[2]/@u)", "0.1235"},
      {"list with a range", "string(//MOSAIC/@sl)", "1-4 7"},
      {"compressed face list", "string(//MG/@f)", "1-3 5"},
      {"plain list", "string(//F/@v)", "1 2 3"},
      {"plain list of repeats", "string(//F/@n)", "1 1 1"},
      {"locator list", "string(//PREL/@ll)", "3-5 9"},
      {"texture shots", "string(//MAP/@sl)", "5-7 9"},
      {"keyword projection", "string(//IPLN/@k)", "cyl"},
      {"keyword orientation", "string(//SHOT/@vup)", "r180"},
      {"keyword face", "string(//IFRM/@f)", "u"},
      {"keyword status", "string(//CINF/@pps)", "i"},
      {"keyword format", "string(//PAN/@pf)", "sph"},
      {"keyword channel", "string(//LUT[1]/@c)", "g"},
      {"keyword render area", "string(//RDA/@k)", "sph"},
      {"empty axis text", "count(//RAXIS[@a=\"\"])", "1"},
      {"empty contour type", "count(//CTR[@t=\"\"])", "0"},
      {"empty string value", "count(//VSTR[@v=\"\"])", "1"},
      {"colour byte", "string(//VCLR/@b)", "255"},
      {"bool false", "string(//HZ/@ef)", "0"},
      {"reserved characters in a name", "string(//SHOT/@n)", "Tom & Jerry's <\"best\"> shot"},
      {"reserved characters in an address", "string(//URL/@a)", "http://example.org/?a=1&b=2"},
      {"lookup table lines", "string(//LUT[1])", "\n  0   7 255 \n"},
      {"long lookup table lines", "string(//LUT[2])",
       "\n  0  13  26  39  52  65  78  91 104 117 130 143 156 169 182 195 \n208 221 234 247 \n"},
  };
  for (const Case& c : cases) EXPECT_EQ(XPath(c.expression), c.expected) << c.what;
}

TEST_F(ElementClassesEveryTag, OmittedAndKeptElements) {
  // The shot's second marker holds an area; the first a pattern.
  EXPECT_EQ(XPath("count(//M[1]/TKP)"), "1");
  // Also shows that the area's rectangle is written when just its right side was set.
  EXPECT_EQ(XPath("count(//M[2]/TKA/RECT)"), "1");
  // Default transform components stand nowhere; every non-default one of the XF is written.
  EXPECT_EQ(XPath("count(//SOBJ/XF/*)"), "8");
  // The preferences hold a boolean of their own; the path counts the one attached directly to a
  // scene object.
  EXPECT_EQ(XPath("count(//SOBJ/VBOOL)"), "1");
}

}  // namespace
