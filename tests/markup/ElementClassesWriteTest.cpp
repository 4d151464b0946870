// How each element class writes itself: which attributes are due (defaults are left out, required
// ones always written), the value forms (rounding, unsigned integers, keywords, lists), keyword
// texts read back as codes with their fallbacks, elements left out when they hold only defaults,
// and a second Create on a single child, which attaches and writes a second child while the slot
// keeps the first. One table; each case builds one element and states its written text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ElementClassesTestSupport.h"
#include "markup/CtbmlBinaryObject.h"
#include "markup/CtbmlCameraConstraint.h"
#include "markup/CtbmlCameraFrame.h"
#include "markup/CtbmlCameraInfo.h"
#include "markup/CtbmlColor.h"
#include "markup/CtbmlContourMask.h"
#include "markup/CtbmlEqualizationFunction.h"
#include "markup/CtbmlHotSpot.h"
#include "markup/CtbmlImagePlane.h"
#include "markup/CtbmlLocator.h"
#include "markup/CtbmlLookupTable.h"
#include "markup/CtbmlMarker.h"
#include "markup/CtbmlMaskPlane.h"
#include "markup/CtbmlMaterial.h"
#include "markup/CtbmlMesh.h"
#include "markup/CtbmlMosaic.h"
#include "markup/CtbmlPanorama.h"
#include "markup/CtbmlPlaneRelation.h"
#include "markup/CtbmlPosition.h"
#include "markup/CtbmlPreferences.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlRectangle.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CtbmlRuler.h"
#include "markup/CtbmlSceneObject.h"
#include "markup/CtbmlShot.h"
#include "markup/CtbmlTimeRange.h"
#include "markup/CtbmlTracking.h"
#include "markup/CtbmlTransform.h"
#include "markup/CtbmlVertex.h"

namespace {

using elementtests::Build;
using elementtests::ElementBuilder;
using elementtests::Written;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct WriteCase {
  const char* name;
  ElementBuilder build;
  const char* expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ElementClassesWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ElementClassesWrite, WritesExactly) {
  const auto element = GetParam().build();
  EXPECT_EQ(Written(*element), GetParam().expected);
}

const WriteCase kCases[] = {
    // Project root.
    {"ProjectDefaults", Build<CtbmlProject>(), "<TBML v=\"1.2.1\" app=\"TAMBLOR\"/>\n"},
    {"ProjectEmptyPathAndWrsMinusOne", Build<CtbmlProject>([](CtbmlProject& p) {
       p.SetPath("");
       p.SetWrs(-1);
     }),
     "<TBML v=\"1.2.1\" app=\"TAMBLOR\" wrs=\"4294967295\"/>\n"},
    {"ProjectGenericAttributeAfterTyped", Build<CtbmlProject>([](CtbmlProject& p) {
       p.AddAttribute("zz", "kept");
       p.SetPath("a/b.tbs");
       p.SetApplication("Velquin");
     }),
     "<TBML v=\"1.2.1\" app=\"Velquin\" path=\"a/b.tbs\" zz=\"kept\"/>\n"},
    {"ProjectChildrenInCreationOrder", Build<CtbmlProject>([](CtbmlProject& p) {
       p.AddShot();
       p.AddLocator();
       p.AddShot();
     }),
     "<TBML v=\"1.2.1\" app=\"TAMBLOR\">\n<SHOT w=\"0\" h=\"0\"/>\n<L/>\n<SHOT w=\"0\" h=\"0\"/>\n"
     "</TBML>\n"},
    {"ProjectSecondMosaic", Build<CtbmlProject>([](CtbmlProject& p) {
       CtbmlMosaic* first = p.CreateMosaic();
       CtbmlMosaic* second = p.CreateMosaic();
       EXPECT_NE(first, second);
       EXPECT_EQ(p.GetMosaic(), first);
       second->SetName("two");
     }),
     "<TBML v=\"1.2.1\" app=\"TAMBLOR\">\n<MOSAIC/>\n<MOSAIC n=\"two\"/>\n</TBML>\n"},
    {"ProjectSecondPreferences", Build<CtbmlProject>([](CtbmlProject& p) {
       CtbmlPreferences* first = p.CreatePreferences();
       p.CreatePreferences()->AddIntegerValue();
       EXPECT_EQ(p.GetPreferences(), first);
       EXPECT_EQ(first->GetIntegerValueCount(), 0);
     }),
     "<TBML v=\"1.2.1\" app=\"TAMBLOR\">\n<PREFS/>\n<PREFS>\n<VINT n=\"\" v=\"0\"/>\n</PREFS>\n"
     "</TBML>\n"},

    // Cameras.
    {"CameraInfoDefaults", Build<CtbmlCameraInfo>(), "<CINF sw=\"0\" sh=\"0\"/>\n"},
    {"CameraInfoStatusKeywords", Build<CtbmlCameraInfo>([](CtbmlCameraInfo& c) {
       c.SetFovStatus(1);
       c.SetFilmBackStatus(2);
       c.SetDistortionStatus(CtbmlCameraInfo::StringToDistortionStatus("v"));
       c.SetPrincipalPointStatus(CtbmlCameraInfo::StringToPrincipalPointStatus("i"));
     }),
     "<CINF sw=\"0\" sh=\"0\" fbs=\"c\" fovs=\"k\" ds=\"v\" pps=\"i\"/>\n"},
    {"CameraInfoUnknownStatusReadsAsZero", Build<CtbmlCameraInfo>([](CtbmlCameraInfo& c) {
       c.SetFilmBackStatus(CtbmlCameraInfo::StringToFilmBackStatus("K"));
       c.SetFovStatus(CtbmlCameraInfo::StringToFovStatus("c"));
       EXPECT_EQ(c.GetFilmBackStatus(), 0);
     }),
     "<CINF sw=\"0\" sh=\"0\" fbs=\"\"/>\n"},
    {"CameraInfoEveryValue", Build<CtbmlCameraInfo>([](CtbmlCameraInfo& c) {
       c.SetId(12);
       c.SetName("Cam");
       c.SetSw(3000);
       c.SetSh(2000);
       c.SetFilmBackWidth(36);
       c.SetFilmBackHeight(24);
       c.SetFovX(65.5);
       c.SetRd(-0.125);
       c.SetHd(0);
       c.SetPrincipalPointX(0.5);
       c.SetPrincipalPointY(0.25);
       c.SetAspectRatio(1.5);
     }),
     "<CINF i=\"12\" n=\"Cam\" sw=\"3000\" sh=\"2000\" fbw=\"36\" fovx=\"65.5\" rd=\"-0.125\" "
     "hd=\"0\" ppy=\"0.25\" a=\"1.5\"/>\n"},
    {"CameraFrameDefaults", Build<CtbmlCameraFrame>(), "<CFRM fovx=\"0\"/>\n"},
    {"CameraFrameEveryValue", Build<CtbmlCameraFrame>([](CtbmlCameraFrame& f) {
       f.SetName("c");
       f.SetTime(4);
       f.SetCf(true);
       f.SetFovX(1.0 / 3.0);
       f.SetRd(0.01);
       f.SetHd(2);
       f.SetPr(1.1);
       f.SetPrincipalPointX(0.4);
       f.SetPrincipalPointY(0.6);
     }),
     "<CFRM n=\"c\" t=\"4\" cf=\"1\" fovx=\"0.333333\" rd=\"0.01\" hd=\"2\" pr=\"1.1\" ppx=\"0.4\" "
     "ppy=\"0.6\"/>\n"},
    {"CameraFrameSecondRotation", Build<CtbmlCameraFrame>([](CtbmlCameraFrame& f) {
       CtbmlRotation* first = f.CreateRotation();
       first->SetY(90);
       f.CreateRotation()->SetX(1);
       EXPECT_EQ(f.GetRotation(), first);
       EXPECT_EQ(f.GetTranslation(), nullptr);
     }),
     "<CFRM fovx=\"0\">\n<R y=\"90\"/>\n<R x=\"1\"/>\n</CFRM>\n"},
    {"CameraFrameZeroTranslationLeftOut", Build<CtbmlCameraFrame>([](CtbmlCameraFrame& f) {
       f.CreateTranslation();
     }),
     "<CFRM fovx=\"0\"/>\n"},

    // Locators and reference systems.
    {"LocatorDefaults", Build<CtbmlLocator>(), "<L/>\n"},
    {"LocatorEveryValue", Build<CtbmlLocator>([](CtbmlLocator& l) {
       l.SetId(3);
       l.SetName("corner");
       l.SetU(CtbmlLocator::StringToU("k"));
       l.SetA(true);
       l.SetD(false);
     }),
     "<L i=\"3\" n=\"corner\" u=\"k\" a=\"1\" d=\"0\"/>\n"},
    {"LocatorUnknownTypeReadsAsDefault", Build<CtbmlLocator>([](CtbmlLocator& l) {
       l.SetU(CtbmlLocator::StringToU("P"));
       EXPECT_EQ(l.GetU(), 3);
     }),
     "<L/>\n"},
    {"LocatorSecondPosition", Build<CtbmlLocator>([](CtbmlLocator& l) {
       CtbmlPosition* first = l.CreatePosition();
       l.CreatePosition()->SetZ(2);
       l.CreateColor()->SetRed(255);
       EXPECT_EQ(l.GetPosition(), first);
     }),
     "<L>\n<P x=\"0\" y=\"0\" z=\"0\"/>\n<P x=\"0\" y=\"0\" z=\"2\"/>\n"
     "<C r=\"255\" g=\"0\" b=\"0\"/>\n"
     "</L>\n"},
    {"ReferenceSystemDefaults", Build<CtbmlReferenceSystem>(), "<RSYS/>\n"},
    {"ReferenceSystemSecondDistance", Build<CtbmlReferenceSystem>([](CtbmlReferenceSystem& r) {
       r.SetId(2);
       r.SetName("world");
       r.SetOriginLocatorId(5);
       CtbmlReferenceDistance* first = r.CreateReferenceDistance();
       r.AddReferenceAxis()->SetAxis(1);
       r.CreateReferenceDistance()->SetDistance(2.5);
       EXPECT_EQ(r.GetReferenceDistance(), first);
     }),
     "<RSYS i=\"2\" n=\"world\" l0=\"5\">\n<RDST l1=\"0\" l2=\"0\"/>\n<RAXIS a=\"x\"/>\n"
     "<RDST d=\"2.5\" l1=\"0\" l2=\"0\"/>\n</RSYS>\n"},
    {"ReferenceAxisDefaultsWriteEmptyAxis", Build<CtbmlReferenceAxis>(), "<RAXIS a=\"\"/>\n"},
    {"ReferenceAxisCapitalYReadsAsZero", Build<CtbmlReferenceAxis>([](CtbmlReferenceAxis& a) {
       a.SetAxis(CtbmlReferenceAxis::StringToAxis("Y"));
       a.SetLocator1Id(3);
       a.SetLocator3Id(-1);
     }),
     "<RAXIS a=\"\" l1=\"3\" l3=\"4294967295\"/>\n"},
    {"ReferenceAxisEveryValue", Build<CtbmlReferenceAxis>([](CtbmlReferenceAxis& a) {
       a.SetAxis(CtbmlReferenceAxis::StringToAxis("z"));
       a.SetLocator1Id(1);
       a.SetLocator2Id(2);
       a.SetLocator3Id(3);
     }),
     "<RAXIS a=\"z\" l1=\"1\" l2=\"2\" l3=\"3\"/>\n"},
    {"ReferenceDistanceDefaults", Build<CtbmlReferenceDistance>(), "<RDST l1=\"0\" l2=\"0\"/>\n"},
    {"ReferenceDistanceJustAboveOne", Build<CtbmlReferenceDistance>([](CtbmlReferenceDistance& d) {
       d.SetDistance(1.0000001);
       d.SetLocator1Id(7);
       d.SetLocator2Id(8);
     }),
     "<RDST d=\"1\" l1=\"7\" l2=\"8\"/>\n"},

    // Materials.
    {"MaterialDefaults", Build<CtbmlMaterial>(), "<MTL/>\n"},
    {"MaterialOpacity", Build<CtbmlMaterial>([](CtbmlMaterial& m) {
       m.SetA(0.5);
       m.SetId(9);
       m.SetName("wood");
     }),
     "<MTL i=\"9\" n=\"wood\" a=\"0.5\"/>\n"},
    {"MaterialMapThenColorKeepsTheMap", Build<CtbmlMaterial>([](CtbmlMaterial& m) {
       EXPECT_EQ(m.GetKind(), 2);
       CtbmlTextureMap* map = m.CreateTextureMap();
       m.CreateColor();
       EXPECT_EQ(m.GetKind(), 1);
       EXPECT_EQ(m.GetTextureMap(), map);
       EXPECT_EQ(m.GetColor(), nullptr);
     }),
     "<MTL>\n<MAP img=\"\"/>\n<C r=\"0\" g=\"0\" b=\"0\"/>\n</MTL>\n"},
    {"MaterialSecondColor", Build<CtbmlMaterial>([](CtbmlMaterial& m) {
       CtbmlColor* first = m.CreateColor();
       m.CreateColor()->SetGreen(9);
       m.CreateTextureMap();
       EXPECT_EQ(m.GetKind(), 0);
       EXPECT_EQ(m.GetColor(), first);
       EXPECT_EQ(m.GetTextureMap(), nullptr);
     }),
     "<MTL>\n<C r=\"0\" g=\"0\" b=\"0\"/>\n<C r=\"0\" g=\"9\" b=\"0\"/>\n"
     "<MAP img=\"\"/>\n</MTL>\n"},
    {"TextureMapDefaults", Build<CtbmlTextureMap>(), "<MAP img=\"\"/>\n"},
    {"TextureMapShotListCompressed", Build<CtbmlTextureMap>([](CtbmlTextureMap& t) {
       t.SetImageFile("tex/wall.jpg");
       for (int n : {5, 6, 7, 9}) t.AddSl(n);
       EXPECT_EQ(t.GetSlCount(), 4);
       EXPECT_EQ(t.GetSl(3), 9);
     }),
     "<MAP img=\"tex/wall.jpg\" sl=\"5-7 9\"/>\n"},

    // Shots.
    {"ShotDefaults", Build<CtbmlShot>(), "<SHOT w=\"0\" h=\"0\"/>\n"},
    {"ShotEveryValue", Build<CtbmlShot>([](CtbmlShot& s) {
       s.SetId(4);
       s.SetName("IMG_1");
       s.SetCameraInfoId(2);
       s.SetWidth(640);
       s.SetHeight(480);
       s.SetOrientation(CtbmlShot::StringToOrientation("r90ccw"));
       s.SetZ(0.75);
       s.SetTf(false);
       s.SetRow(2.0006);
       s.SetColumn(2.0004);
     }),
     "<SHOT i=\"4\" n=\"IMG_1\" ci=\"2\" w=\"640\" h=\"480\" vup=\"r90ccw\" z=\"0.75\" tf=\"0\" "
     "row=\"2.001\" col=\"2\"/>\n"},
    {"ShotRowBelowTheRoundingStepStillWritten", Build<CtbmlShot>([](CtbmlShot& s) {
       s.SetRow(0.0004);
     }),
     "<SHOT w=\"0\" h=\"0\" row=\"0\"/>\n"},
    {"ShotOrientationOutsideTheTable", Build<CtbmlShot>([](CtbmlShot& s) {
       s.SetOrientation(5);
     }),
     "<SHOT w=\"0\" h=\"0\" vup=\"\"/>\n"},
    {"ShotCapitalOrientationReadsAsDefault", Build<CtbmlShot>([](CtbmlShot& s) {
       s.SetOrientation(CtbmlShot::StringToOrientation("R90CW"));
     }),
     "<SHOT w=\"0\" h=\"0\"/>\n"},
    {"ShotSecondImagePlane", Build<CtbmlShot>([](CtbmlShot& s) {
       CtbmlImagePlane* first = s.CreateImagePlane();
       s.CreateImagePlane()->SetImageFile("b.jpg");
       EXPECT_EQ(s.GetImagePlane(), first);
     }),
     "<SHOT w=\"0\" h=\"0\">\n<IPLN/>\n<IPLN img=\"b.jpg\"/>\n</SHOT>\n"},
    {"ShotDefaultMaskPlaneLeftOut", Build<CtbmlShot>([](CtbmlShot& s) {
       s.CreateMaskPlane();
       s.CreateTimeRange();
     }),
     "<SHOT w=\"0\" h=\"0\">\n<TRNG t=\"0\"/>\n</SHOT>\n"},
    {"ShotMaskPlaneWithUnknownContentKept", Build<CtbmlShot>([](CtbmlShot& s) {
       CtbmlMaskPlane* plane = s.CreateMaskPlane();
       plane->AddAttribute("foo", "1");
       plane->AddChild("Keep");
     }),
     "<SHOT w=\"0\" h=\"0\">\n<MPLN foo=\"1\">\n<Keep/>\n</MPLN>\n</SHOT>\n"},

    // Time ranges, positions and colours.
    {"TimeRangeDefaults", Build<CtbmlTimeRange>(), "<TRNG t=\"0\"/>\n"},
    {"TimeRangeEveryValue", Build<CtbmlTimeRange>([](CtbmlTimeRange& t) {
       t.SetTime(10);
       t.SetDuration(25);
     }),
     "<TRNG t=\"10\" d=\"25\"/>\n"},
    {"TimeRangeNegativeDurationSigned", Build<CtbmlTimeRange>([](CtbmlTimeRange& t) {
       t.SetTime(-3);
       t.SetDuration(-1);
     }),
     "<TRNG t=\"-3\" d=\"-1\"/>\n"},
    {"PositionDefaults", Build<CtbmlPosition>(), "<P x=\"0\" y=\"0\" z=\"0\"/>\n"},
    {"ColorGreyAndFull", Build<CtbmlColor>([](CtbmlColor& c) {
       c.SetRed(128);
       c.SetGreen(128);
       c.SetBlue(255);
     }),
     "<C r=\"128\" g=\"128\" b=\"255\"/>\n"},

    // Image planes and frames.
    {"ImagePlaneDefaults", Build<CtbmlImagePlane>(), "<IPLN/>\n"},
    {"ImagePlaneEveryValue", Build<CtbmlImagePlane>([](CtbmlImagePlane& p) {
       p.SetProjection(CtbmlImagePlane::StringToProjection("ccyl"));
       p.SetImageFile("seq/frame####.png");
       p.SetBegin(1);
       p.SetEnd(-1);
       p.SetStep(2);
       p.SetIm(CtbmlImagePlane::StringToIm("o"));
       p.SetG(0.999);
     }),
     "<IPLN k=\"ccyl\" img=\"seq/frame####.png\" b=\"1\" e=\"4294967295\" s=\"2\" im=\"o\" "
     "g=\"1\"/>\n"},
    {"ImagePlaneNaNGammaAndCapitalCube", Build<CtbmlImagePlane>([](CtbmlImagePlane& p) {
       p.SetG(kNaN);
       p.SetProjection(CtbmlImagePlane::StringToProjection("CUBE"));
     }),
     "<IPLN/>\n"},
    {"ImagePlaneSecondEqualisation", Build<CtbmlImagePlane>([](CtbmlImagePlane& p) {
       CtbmlEqualizationFunction* first = p.CreateEqualizationFunction();
       p.AddImageFrame();
       p.CreateEqualizationFunction()->SetB(2);
       EXPECT_EQ(p.GetEqualizationFunction(), first);
     }),
     "<IPLN>\n<EQLZ/>\n<IFRM/>\n<EQLZ b=\"2\"/>\n</IPLN>\n"},
    {"ImageFrameFaceKeyword", Build<CtbmlImageFrame>([](CtbmlImageFrame& f) {
       f.SetFace(3);
       f.SetTime(2);
       f.SetRl(1);
     }),
     "<IFRM t=\"2\" f=\"r\" rl=\"1\"/>\n"},
    {"ImageFrameFaceZeroWritesEmpty", Build<CtbmlImageFrame>([](CtbmlImageFrame& f) {
       f.SetFace(0);
     }),
     "<IFRM f=\"\"/>\n"},

    // Markers and rectangles.
    {"MarkerDefaults", Build<CtbmlMarker>(), "<M x=\"0\" y=\"0\"/>\n"},
    {"MarkerEveryValue", Build<CtbmlMarker>([](CtbmlMarker& m) {
       m.SetId(17);
       m.SetKind(CtbmlMarker::StringToKind("f"));
       m.SetX(12.3456);
       m.SetY(-0.125);
       m.SetRe(0.004);
       m.SetTt(12.345);
       m.SetTrackingMode(CtbmlMarker::StringToTrackingMode("bd"));
       m.SetCf(false);
       m.SetCs(0.5);
     }),
     "<M i=\"17\" k=\"f\" x=\"12.35\" y=\"-0.12\" re=\"0\" tt=\"12.345\" tm=\"bd\" cf=\"0\" "
     "cs=\"0.5\"/>\n"},
    {"MarkerNaNsUnknownKindAndKindZero", Build<CtbmlMarker>([](CtbmlMarker& m) {
       m.SetRe(kNaN);
       m.SetTt(kNaN);
       m.SetCs(kNaN);
       EXPECT_EQ(CtbmlMarker::StringToKind("x"), 6);
       m.SetKind(0);
     }),
     "<M k=\"\" x=\"0\" y=\"0\"/>\n"},
    {"MarkerAreaThenPatternKeepsTheArea", Build<CtbmlMarker>([](CtbmlMarker& m) {
       CtbmlTrackingArea* area = m.CreateTrackingArea();
       m.CreateTrackingPattern();
       EXPECT_EQ(m.GetTrackingKind(), 1);
       EXPECT_EQ(m.GetTrackingArea(), area);
       EXPECT_EQ(m.GetTrackingPattern(), nullptr);
     }),
     "<M x=\"0\" y=\"0\">\n<TKA/>\n<TKP/>\n</M>\n"},
    {"RectangleDefaults", Build<CtbmlRectangle>(), "<RECT l=\"0\" r=\"0\" t=\"0\" b=\"0\"/>\n"},
    {"TrackingPatternWithRectangle", Build<CtbmlTrackingPattern>([](CtbmlTrackingPattern& p) {
       p.CreateRectangle()->SetRight(10.5);
     }),
     "<TKP>\n<RECT l=\"0\" r=\"10.5\" t=\"0\" b=\"0\"/>\n</TKP>\n"},
    {"TrackingPatternO", Build<CtbmlTrackingPattern>([](CtbmlTrackingPattern& p) { p.SetO(9); }),
     "<TKP o=\"9\"/>\n"},
    {"TrackingAreaSecondRectangle", Build<CtbmlTrackingArea>([](CtbmlTrackingArea& a) {
       CtbmlRectangle* first = a.CreateRectangle();
       a.CreateRectangle()->SetTop(1);
       a.SetO(14);
       EXPECT_EQ(a.GetRectangle(), first);
     }),
     "<TKA o=\"14\">\n<RECT l=\"0\" r=\"0\" t=\"0\" b=\"0\"/>\n"
     "<RECT l=\"0\" r=\"0\" t=\"1\" b=\"0\"/>\n"
     "</TKA>\n"},

    // Contours, vertices, hot spots and addresses.
    {"ContourDefaults", Build<CtbmlContourMask>(), "<CTR i=\"0\" t=\"\"/>\n"},
    {"ContourEveryValue", Build<CtbmlContourMask>([](CtbmlContourMask& c) {
       c.SetId(8);
       c.SetName("sky");
       c.SetType(CtbmlContourMask::StringToType("p3d"));
       c.SetV(true);
       c.AddVertex()->SetX(1.5);
     }),
     "<CTR i=\"8\" n=\"sky\" t=\"p3d\" v=\"1\">\n<V x=\"1.5\" y=\"0\" z=\"0\"/>\n</CTR>\n"},
    {"ContourUnknownTypeReadsAsZero", Build<CtbmlContourMask>([](CtbmlContourMask& c) {
       c.SetType(CtbmlContourMask::StringToType("poly"));
     }),
     "<CTR i=\"0\" t=\"\"/>\n"},
    {"VertexUnrounded", Build<CtbmlVertex>([](CtbmlVertex& v) { v.SetZ(0.123456789); }),
     "<V x=\"0\" y=\"0\" z=\"0.123457\"/>\n"},
    {"HotSpotDefaults", Build<CtbmlHotSpot>(), "<HS/>\n"},
    {"HotSpotNaNViewAndUnknownTarget", Build<CtbmlHotSpot>([](CtbmlHotSpot& h) {
       h.SetPan(kNaN);
       h.SetTilt(kNaN);
       h.SetFov(kNaN);
       h.SetTarget(CtbmlHotSpot::StringToTarget("blank"));
     }),
     "<HS/>\n"},
    {"HotSpotEveryValue", Build<CtbmlHotSpot>([](CtbmlHotSpot& h) {
       h.SetD("door");
       h.SetTarget(CtbmlHotSpot::StringToTarget("play"));
       h.SetTargetName("next");
       h.SetQt(true);
       h.SetC(true);
       h.SetPan(10);
       h.SetTilt(-5);
       h.SetFov(60);
     }),
     "<HS d=\"door\" tg=\"play\" tn=\"next\" qt=\"1\" c=\"1\" p=\"10\" t=\"-5\" f=\"60\"/>\n"},
    {"HotSpotSecondAddress", Build<CtbmlHotSpot>([](CtbmlHotSpot& h) {
       CtbmlURLAddress* first = h.CreateURLAddress();
       h.CreateContourMask();
       h.CreateURLAddress()->SetType(3);
       EXPECT_EQ(h.GetURLAddress(), first);
     }),
     "<HS>\n<URL t=\"\"/>\n<CTR i=\"0\" t=\"\"/>\n<URL t=\"ftp\"/>\n</HS>\n"},
    {"AddressWithText", Build<CtbmlURLAddress>([](CtbmlURLAddress& u) {
       u.SetType(CtbmlURLAddress::StringToType("mail"));
       u.SetAddress("someone@example.org");
     }),
     "<URL t=\"mail\" a=\"someone@example.org\"/>\n"},

    // Equalisation.
    {"EqualisationDefaults", Build<CtbmlEqualizationFunction>(), "<EQLZ/>\n"},
    {"EqualisationB", Build<CtbmlEqualizationFunction>([](CtbmlEqualizationFunction& e) {
       e.SetB(0.25);
     }),
     "<EQLZ b=\"0.25\"/>\n"},
    {"EqualisationNaNB", Build<CtbmlEqualizationFunction>([](CtbmlEqualizationFunction& e) {
       e.SetB(kNaN);
     }),
     "<EQLZ/>\n"},
    {"PairDefaults", Build<CtbmlPairEqualizationFunc>(),
     "<EQPR i=\"0\" ml=\"-1\" w=\"0\" h=\"0\" x=\"0\" y=\"0\" dx=\"0\" dy=\"0\"/>\n"},
    {"PairRounding", Build<CtbmlPairEqualizationFunc>([](CtbmlPairEqualizationFunc& p) {
       p.SetId(3);
       p.SetMl(0.125);
       p.SetWidth(64);
       p.SetHeight(48);
       p.SetX(1.234);
       p.SetY(-0.125);
       p.SetDx(0.000000123456789);
       p.SetDy(0.123456789);
     }),
     "<EQPR i=\"3\" ml=\"0.13\" w=\"64\" h=\"48\" x=\"1.23\" y=\"-0.12\" dx=\"1.2e-07\" "
     "dy=\"0.123457\"/>\n"},
    {"LookupTableEmptyOnDefaultChannelLeftOut", Build<CtbmlLookupTable>(), ""},
    {"LookupTableEmptyOnRedChannel", Build<CtbmlLookupTable>([](CtbmlLookupTable& t) {
       t.SetChannel(CtbmlLookupTable::StringToChannel("r"));
     }),
     "<LUT c=\"r\"/>\n"},
    {"LookupTableUnknownChannelReadsAsDefault", Build<CtbmlLookupTable>([](CtbmlLookupTable& t) {
       t.SetChannel(CtbmlLookupTable::StringToChannel("R"));
       t.AddValue(1);
     }),
     "<LUT>\n  1 \n</LUT>\n"},
    {"LookupTableThreeValues", Build<CtbmlLookupTable>([](CtbmlLookupTable& t) {
       for (int v : {0, 7, 255}) t.AddValue(static_cast<uint8_t>(v));
     }),
     "<LUT>\n  0   7 255 \n</LUT>\n"},

    // Mosaics, render areas and horizons.
    {"MosaicDefaults", Build<CtbmlMosaic>(), "<MOSAIC/>\n"},
    {"MosaicEveryValue", Build<CtbmlMosaic>([](CtbmlMosaic& m) {
       m.SetName("pano");
       m.SetCameraInfoId(2);
       for (int n : {1, 2, 3, 4, 7}) m.SetShotList(n);
       m.SetGcu(1.001);
       m.SetGcl(0.5);
     }),
     "<MOSAIC n=\"pano\" ci=\"2\" sl=\"1-4 7\" gcu=\"1\" gcl=\"0.5\"/>\n"},
    {"MosaicNaNGain", Build<CtbmlMosaic>([](CtbmlMosaic& m) { m.SetGcu(kNaN); }), "<MOSAIC/>\n"},
    {"MosaicSecondRenderArea", Build<CtbmlMosaic>([](CtbmlMosaic& m) {
       m.AddStitching();
       CtbmlRenderArea* first = m.CreateRenderArea();
       m.CreateRenderArea()->SetWidth(5);
       m.CreatePanorama();
       EXPECT_EQ(m.GetRenderArea(), first);
     }),
     "<MOSAIC>\n<STITCH s1=\"0\"/>\n<RDA w=\"0\" h=\"0\"/>\n<RDA w=\"5\" h=\"0\"/>\n"
     "<PAN vw=\"0\" vh=\"0\"/>\n</MOSAIC>\n"},
    {"RenderAreaDefaults", Build<CtbmlRenderArea>(), "<RDA w=\"0\" h=\"0\"/>\n"},
    {"RenderAreaSphere", Build<CtbmlRenderArea>([](CtbmlRenderArea& r) {
       r.SetProjection(CtbmlRenderArea::StringToProjection("sph"));
       r.CreateRectangle()->SetBottom(3);
     }),
     "<RDA w=\"0\" h=\"0\" k=\"sph\">\n<RECT l=\"0\" r=\"0\" t=\"0\" b=\"3\"/>\n</RDA>\n"},
    {"RenderAreaCubeReadsAsDefault", Build<CtbmlRenderArea>([](CtbmlRenderArea& r) {
       r.SetProjection(CtbmlRenderArea::StringToProjection("cube"));
     }),
     "<RDA w=\"0\" h=\"0\"/>\n"},
    {"HorizonDefaultsLeftOut", Build<CtbmlHorizon>(), ""},
    {"HorizonZeroRotationLeftOut", Build<CtbmlHorizon>([](CtbmlHorizon& h) { h.CreateRotation(); }),
     ""},
    {"HorizonSecondRotationWritten", Build<CtbmlHorizon>([](CtbmlHorizon& h) {
       h.CreateRotation();
       h.CreateRotation()->SetZ(4);
     }),
     "<HZ>\n<R z=\"4\"/>\n</HZ>\n"},
    {"HorizonEfFalse", Build<CtbmlHorizon>([](CtbmlHorizon& h) { h.SetEf(false); }),
     "<HZ ef=\"0\"/>\n"},
    {"HorizonWithRotation", Build<CtbmlHorizon>([](CtbmlHorizon& h) {
       h.CreateRotation()->SetX(5);
     }),
     "<HZ>\n<R x=\"5\"/>\n</HZ>\n"},

    // Panorama output and stitchings.
    {"PanoramaDefaults", Build<CtbmlPanorama>(), "<PAN vw=\"0\" vh=\"0\"/>\n"},
    {"PanoramaEveryValue", Build<CtbmlPanorama>([](CtbmlPanorama& p) {
       p.SetPanoramaFormat(CtbmlPanorama::StringToPanoramaFormat("qt5"));
       p.SetImageFormat(CtbmlPanorama::StringToImageFormat("tif"));
       p.SetSf(CtbmlPanorama::StringToSf("most"));
       p.SetRenderMode(CtbmlPanorama::StringToRenderMode("blnd"));
       p.SetPath("out/pano");
       p.SetFx(false);
       p.SetVw(4000);
       p.SetVh(1000);
       p.SetCx(CtbmlPanorama::StringToCx("num"));
       p.SetWidth(2000);
       p.SetHeight(500);
       p.SetCam(true);
     }),
     "<PAN pf=\"qt5\" if=\"tif\" sf=\"most\" rm=\"blnd\" path=\"out/pano\" fx=\"0\" vw=\"4000\" "
     "vh=\"1000\" cx=\"num\" w=\"2000\" h=\"500\" cam=\"1\"/>\n"},
    {"PanoramaFormatOutsideTheTable", Build<CtbmlPanorama>([](CtbmlPanorama& p) {
       p.SetPanoramaFormat(10);
     }),
     "<PAN pf=\"\" vw=\"0\" vh=\"0\"/>\n"},
    {"PanoramaUnknownKeywordsReadAsDefaults", Build<CtbmlPanorama>([](CtbmlPanorama& p) {
       EXPECT_EQ(CtbmlPanorama::StringToPanoramaFormat(""), 9);
       p.SetPanoramaFormat(CtbmlPanorama::StringToPanoramaFormat("PLN"));
       p.SetSf(CtbmlPanorama::StringToSf("Most"));
       p.SetRenderMode(CtbmlPanorama::StringToRenderMode(" warp"));
       p.SetImageFormat(CtbmlPanorama::StringToImageFormat("jpeg"));
       p.SetCx(CtbmlPanorama::StringToCx("NUM"));
       p.SetWidth(320);
     }),
     "<PAN vw=\"0\" vh=\"0\" w=\"320\"/>\n"},
    {"StitchingDefaults", Build<CtbmlStitching>(), "<STITCH s1=\"0\"/>\n"},
    {"StitchingLinked", Build<CtbmlStitching>([](CtbmlStitching& s) {
       s.SetShot1Id(2);
       s.SetShot2Id(5);
     }),
     "<STITCH s1=\"2\" s2=\"5\"/>\n"},

    // Scene objects, rulers and transforms.
    {"RulerDefaults", Build<CtbmlRuler>(), "<RULER/>\n"},
    {"RulerSecondTransform", Build<CtbmlRuler>([](CtbmlRuler& r) {
       r.SetName("tape");
       CtbmlTransform* first = r.CreateTransform();
       first->CreateTranslation()->SetX(1);
       r.CreateTransform()->CreateTranslation()->SetX(2);
       r.AddVertex();
       EXPECT_EQ(r.GetTransform(), first);
     }),
     "<RULER n=\"tape\">\n<XF>\n<T x=\"1\"/>\n</XF>\n<XF>\n<T x=\"2\"/>\n</XF>\n"
     "<V x=\"0\" y=\"0\" z=\"0\"/>\n</RULER>\n"},
    {"TransformEmptyLeftOut", Build<CtbmlTransform>(), ""},
    {"TransformAllDefaultLeftOut", Build<CtbmlTransform>([](CtbmlTransform& t) {
       t.CreateTranslation();
       t.CreateRotation();
       t.CreateScaling();
       t.CreateScalingPivot();
       t.CreateScalingCompensation();
       t.CreateRotationPivot();
       t.CreateRotationCompensation();
       t.CreateRotationAxis();
     }),
     ""},
    {"TransformDefaultComponentsLeftOutInside", Build<CtbmlTransform>([](CtbmlTransform& t) {
       t.CreateTranslation();
       t.CreateRotation()->SetY(90);
       CtbmlScaling* scaling = t.CreateScaling();
       scaling->SetX(1);
       scaling->SetY(2);
       t.CreateScalingPivot()->SetZ(-0.0);
       t.CreateRotationPivot()->SetX(1e-9);
       t.CreateRotationAxis()->SetZ(45);
     }),
     "<XF>\n<R y=\"90\"/>\n<S y=\"2\"/>\n<RP x=\"1e-09\"/>\n<RA z=\"45\"/>\n</XF>\n"},
    {"TransformCompensationsWritten", Build<CtbmlTransform>([](CtbmlTransform& t) {
       t.CreateRotationCompensation()->SetX(3);
       t.CreateScalingCompensation()->SetY(4);
     }),
     "<XF>\n<RPC x=\"3\"/>\n<SPC y=\"4\"/>\n</XF>\n"},
    {"SceneObjectPropertiesAsPlainChildren", Build<CtbmlSceneObject>([](CtbmlSceneObject& s) {
       s.SetName("group");
       auto* property = new CtbmlIntegerValue();
       property->SetName("k");
       property->SetValue(3);
       s.AddChild(property);
       s.AddSceneObject();
       EXPECT_EQ(s.GetSceneObjectCount(), 1);
     }),
     "<SOBJ n=\"group\">\n<VINT n=\"k\" v=\"3\"/>\n<SOBJ/>\n</SOBJ>\n"},
    {"SceneObjectSecondMesh", Build<CtbmlSceneObject>([](CtbmlSceneObject& s) {
       CtbmlMesh* first = s.CreateMesh();
       s.CreateMesh()->SetMaterialId(2);
       EXPECT_EQ(s.GetMesh(), first);
     }),
     "<SOBJ>\n<MESH/>\n<MESH m=\"2\"/>\n</SOBJ>\n"},

    // Meshes.
    {"FaceWithoutNormalsOrTextures", Build<CtbmlFace>([](CtbmlFace& f) {
       for (int v : {1, 2, 3}) f.AddVertexIndex(v);
     }),
     "<F v=\"1 2 3\" n=\"\"/>\n"},
    {"FaceWithTextureCoordinates", Build<CtbmlFace>([](CtbmlFace& f) {
       for (int v : {1, 2, 3}) f.AddVertexIndex(v);
       for (int t : {4, 5, 6}) f.AddTextureCoordinateIndex(t);
     }),
     "<F v=\"1 2 3\" n=\"\" t=\"4 5 6\"/>\n"},
    {"SharpEdgeEmptyLeftOut", Build<CtbmlSharpEdge>(), ""},
    {"SharpEdgeOneNumber", Build<CtbmlSharpEdge>([](CtbmlSharpEdge& e) { e.AddVertexIndex(4); }),
     "<SE v=\"4\"/>\n"},
    {"MaterialGroupCompressed", Build<CtbmlMaterialGroup>([](CtbmlMaterialGroup& g) {
       g.SetMaterialId(7);
       for (int f : {1, 2, 3, 5}) g.AddFaceIndex(f);
     }),
     "<MG m=\"7\" f=\"1-3 5\"/>\n"},
    {"MaterialGroupRunOfTwo", Build<CtbmlMaterialGroup>([](CtbmlMaterialGroup& g) {
       g.AddFaceIndex(4);
       g.AddFaceIndex(5);
     }),
     "<MG m=\"0\" f=\"4 5\"/>\n"},
    {"MeshDefaults", Build<CtbmlMesh>(), "<MESH/>\n"},
    {"NormalToThreeDecimals", Build<CtbmlNormal>([](CtbmlNormal& n) {
       n.SetX(0.70710678);
       n.SetZ(-0.70710678);
     }),
     "<N x=\"0.707\" y=\"0\" z=\"-0.707\"/>\n"},
    {"TextureCoordinateToFourDecimals",
     Build<CtbmlTextureCoordinate>([](CtbmlTextureCoordinate& t) {
       t.SetU(0.123456);
       t.SetV(1);
     }),
     "<TC u=\"0.1235\" v=\"1\"/>\n"},

    // Plane relations, camera constraints and mask planes.
    {"PlaneRelationDefaults", Build<CtbmlPlaneRelation>(), "<PREL a=\"\"/>\n"},
    {"PlaneRelationEveryValue", Build<CtbmlPlaneRelation>([](CtbmlPlaneRelation& p) {
       p.SetName("floor");
       p.SetReferenceSystemId(2);
       p.SetAxis(CtbmlPlaneRelation::StringToAxis("z"));
       p.SetIs(CtbmlPlaneRelation::StringToIs("k"));
       p.SetV(1.5);
       for (int n : {3, 4, 5, 9}) p.AddLocatorNumber(n);
       p.SetEf(false);
     }),
     "<PREL n=\"floor\" rs=\"2\" a=\"z\" is=\"k\" v=\"1.5\" ll=\"3-5 9\" ef=\"0\"/>\n"},
    {"PlaneRelationUnknownStatusAndRunOfTwo", Build<CtbmlPlaneRelation>([](CtbmlPlaneRelation& p) {
       p.SetIs(CtbmlPlaneRelation::StringToIs("word"));
       p.AddLocatorNumber(3);
       p.AddLocatorNumber(4);
     }),
     "<PREL a=\"\" ll=\"3 4\"/>\n"},
    {"CameraConstraintDefaults", Build<CtbmlCameraConstraint>(), "<CCSTR/>\n"},
    {"CameraConstraintEveryValue", Build<CtbmlCameraConstraint>([](CtbmlCameraConstraint& c) {
       c.SetName("pan only");
       c.SetKind(CtbmlCameraConstraint::StringToKind("pan"));
       c.SetIs(CtbmlCameraConstraint::StringToIs("e"));
       c.SetFovX(45.5);
       c.SetAxis(2);
       c.SetEf(false);
       for (int i = 0; i < 3; ++i) c.AddTimeRange()->SetTime(i);
     }),
     "<CCSTR n=\"pan only\" k=\"pan\" is=\"e\" fovx=\"45.5\" a=\"y\" ef=\"0\">\n<TRNG t=\"0\"/>\n"
     "<TRNG t=\"1\"/>\n<TRNG t=\"2\"/>\n</CCSTR>\n"},
    {"CameraConstraintUnknownKeywords", Build<CtbmlCameraConstraint>([](CtbmlCameraConstraint& c) {
       c.SetKind(CtbmlCameraConstraint::StringToKind("PAN"));
       c.SetAxis(CtbmlCameraConstraint::StringToAxis("w"));
     }),
     "<CCSTR/>\n"},
    {"MaskPlaneDefaultsLeftOut", Build<CtbmlMaskPlane>(), ""},
    {"MaskPlaneUnknownAttributeKept", Build<CtbmlMaskPlane>([](CtbmlMaskPlane& m) {
       m.AddAttribute("kept", "yes");
     }),
     "<MPLN kept=\"yes\"/>\n"},
    {"MaskPlaneValueAlone", Build<CtbmlMaskPlane>([](CtbmlMaskPlane& m) { m.SetValue(true); }),
     "<MPLN v=\"1\"/>\n"},
    {"MaskPlaneChannelZero", Build<CtbmlMaskPlane>([](CtbmlMaskPlane& m) { m.SetChannel(0); }),
     "<MPLN c=\"\"/>\n"},
    {"MaskPlaneEveryValue", Build<CtbmlMaskPlane>([](CtbmlMaskPlane& m) {
       m.SetImageFile("mask.png");
       m.SetBegin(1);
       m.SetEnd(9);
       m.SetStep(2);
       m.SetIm(CtbmlMaskPlane::StringToIm("e"));
       m.SetValue(true);
       m.SetChannel(CtbmlMaskPlane::StringToChannel("a"));
       EXPECT_EQ(CtbmlMaskPlane::StringToChannel("alpha"), 2);
     }),
     "<MPLN img=\"mask.png\" b=\"1\" e=\"9\" s=\"2\" im=\"e\" v=\"1\" c=\"a\"/>\n"},

    // Preference values.
    {"PreferencesEmpty", Build<CtbmlPreferences>(), "<PREFS/>\n"},
    {"PreferencesValuesInAdditionOrder", Build<CtbmlPreferences>([](CtbmlPreferences& p) {
       CtbmlStringValue* text = p.AddStringValue();
       text->SetName("Folder");
       CtbmlIntegerValue* number = p.AddIntegerValue();
       number->SetName("Quality");
       number->SetValue(-90);
       CtbmlBooleanValue* flag = p.AddBooleanValue();
       flag->SetName("Crop");
       flag->SetValue(true);
       CtbmlRealValue* real = p.AddRealValue();
       real->SetName("Focal");
       real->SetValue(1.0 / 3.0);
       CtbmlColorValue* colour = p.AddColorValue();
       colour->SetName("Back");
       colour->SetRed(1);
       colour->SetGreen(2);
       colour->SetBlue(255);
       p.AddBinaryObject()->SetName("Codec");
     }),
     "<PREFS>\n<VSTR n=\"Folder\" v=\"\"/>\n<VINT n=\"Quality\" v=\"-90\"/>\n"
     "<VBOOL n=\"Crop\" v=\"1\"/>\n<VREAL n=\"Focal\" v=\"0.333333\"/>\n"
     "<VCLR n=\"Back\" r=\"1\" g=\"2\" b=\"255\"/>\n</PREFS>\n"},
    {"BinaryObjectWithDataButSizeZeroLeftOut", Build<CtbmlBinaryObject>([](CtbmlBinaryObject& b) {
       const uint8_t bytes[] = {1, 2, 3};
       b.SetData(bytes, 3);
       b.SetSize(0);
     }),
     ""},

    // Texts holding the characters the markup reserves.
    {"ReservedCharactersEscapedInValues", Build<CtbmlStringValue>([](CtbmlStringValue& s) {
       s.SetName("a&b<c>d\"e");
       s.SetValue("C:\\x & y");
     }),
     "<VSTR n=\"a&amp;b&lt;c&gt;d&quot;e\" v=\"C:\\x &amp; y\"/>\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ElementClassesWrite, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
