// How one source sample enters the accumulators: layer modes, overlays, depths and channel counts.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/stitch/RenderTestScene.h"

namespace {

using namespace rendertest;

// A one-pixel accumulation set with `channels` channels.
struct Target {
  // The Target owns the planes and acc holds only raw pointers to them, so acc is usable just as
  // long as the Target lives. Entries from the constructor's n upwards stay null, so Channel(c)
  // needs c below n.
  std::unique_ptr<CtbImageFloat> channels[4];
  // The tests compare absolute sums and weights, which works only if every plane starts at zero.
  std::unique_ptr<CtbImageFloat> weights{new CtbImageFloat(1, 1, true)};
  std::unique_ptr<CtbGreyImage> layers{new CtbGreyImage(1, 1, true)};
  CqlAccumulators acc;
  explicit Target(int n) {
    acc.channelCount = n;
    for (int c = 0; c < n; ++c) {
      channels[c] = std::make_unique<CtbImageFloat>(1, 1, true);
      acc.channels[c] = channels[c].get();
    }
    acc.weights = weights.get();
    acc.layers = layers.get();
  }
  float Channel(int c) const { return channels[c]->Row(0)[0].value; }
  float Weight() const { return weights->Row(0)[0].value; }
  int Layer() const { return layers->Row(0)[0].value; }
};

// With the same value in all 16 pixels, the result does not depend on where in the image the
// sample falls or how it is interpolated.
template <class P>
std::unique_ptr<CtbImageT<P>> Uniform(const P& value) {
  auto image = std::make_unique<CtbImageT<P>>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) image->Row(y)[x] = value;
  return image;
}

// Channels hold the sample times its weight. With weight 2, red 100 becomes 200, green 50 becomes
// 100, blue 200 becomes 400, and the luminance 29.9 + 29.35 + 22.8 = 82.05 becomes 164.1 in the
// fourth channel.
TEST(WarperSample, ColourIntoFourChannelsFillsAlphaWithTheLuminance) {
  Computation c;
  Target t(4);
  const auto image = Uniform(CtbColor(100, 50, 200));
  // The last four arguments are the channel count, the bit depth of the output, the weight and the
  // layer mode. In these tests mode 0 is normal content, 1 is content with an overlay, 2 is
  // priority content and 3 is background.
  c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, image.get(), nullptr, t.acc, nullptr, 1.0f, 4, 8, 2.0f, 0);
  EXPECT_FLOAT_EQ(t.Channel(0), 200);
  EXPECT_FLOAT_EQ(t.Channel(1), 100);
  EXPECT_FLOAT_EQ(t.Channel(2), 400);
  EXPECT_NEAR(t.Channel(3), 2 * (0.299 * 100 + 0.587 * 50 + 0.114 * 200), 1e-3);
  EXPECT_FLOAT_EQ(t.Weight(), 2);
  EXPECT_EQ(t.Layer(), 1);
}

TEST(WarperSample, EightBitSamplesEnterSixteenBitOutputsScaled) {
  Computation c;
  Target t(1);
  const auto image = Uniform(CtbGrayT<unsigned char>(10));
  c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, image.get(), nullptr, t.acc, nullptr, 1.0f, 1, 16, 0.5f, 0);
  // The step from 8 to 16 bits multiplies by 256, so the sum is 10 * 0.5 * 256 = 1280. The weight
  // stays unscaled at 0.5, and sum over weight gives 2560, the level in 16-bit terms.
  EXPECT_FLOAT_EQ(t.Channel(0), 10 * 0.5f * 256);
  EXPECT_FLOAT_EQ(t.Weight(), 0.5f);
}

struct OverlayCase {
  const char* name;
  unsigned char alpha;
  bool opaque;
};

class WarperOverlayTest : public ::testing::TestWithParam<OverlayCase> {};

// The overlay switches rather than blends: the channel holds either the overlay's 200 or the
// image's 10. Blending at alpha 128 would give about 105 and fail both expectations.
TEST_P(WarperOverlayTest, AnOverlayIsOpaqueFromAlpha128) {
  Computation c;
  Target t(3);
  const auto image = Uniform(CtbColor(10, 10, 10));
  const auto overlay = Uniform(CtbRGBA(200, 200, 200, GetParam().alpha));
  c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, image.get(), overlay.get(), t.acc, nullptr, 1.0f, 3, 8, 1.0f, 1);
  EXPECT_FLOAT_EQ(t.Channel(0), GetParam().opaque ? 200 : 10);
  // An opaque overlay pixel is marked as layer 2, the same mark priority content gets; a
  // transparent one leaves the shot's own pixel as normal content, layer 1.
  EXPECT_EQ(t.Layer(), GetParam().opaque ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Alphas, WarperOverlayTest,
                         ::testing::Values(OverlayCase{"Alpha127", 127, false}, OverlayCase{"Alpha128", 128, true},
                                           OverlayCase{"Alpha255", 255, true}, OverlayCase{"Alpha0", 0, false}),
                         [](const ::testing::TestParamInfo<OverlayCase>& info) { return std::string(info.param.name); });

TEST(WarperSample, BackgroundNeverOverwritesAndIsWipedByNormalContent) {
  Computation c;
  const auto grey = Uniform(CtbGrayT<unsigned char>(100));
  const auto other = Uniform(CtbGrayT<unsigned char>(30));
  // Normal content first: background adds nothing.
  {
    Target t(1);
    c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, grey.get(), nullptr, t.acc, nullptr, 1.0f, 1, 8, 1.0f, 0);
    c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, other.get(), nullptr, t.acc, nullptr, 1.0f, 1, 8, 1.0f, 3);
    // Had the background been added, the sum would be 100 + 30 = 130.
    EXPECT_FLOAT_EQ(t.Channel(0), 100);
    EXPECT_EQ(t.Layer(), 1);
  }
  // Priority content first: background adds nothing either, nor does normal content.
  {
    Target t(1);
    c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, grey.get(), nullptr, t.acc, nullptr, 1.0f, 1, 8, 1.0f, 2);
    c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, other.get(), nullptr, t.acc, nullptr, 1.0f, 1, 8, 1.0f, 3);
    c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, other.get(), nullptr, t.acc, nullptr, 1.0f, 1, 8, 1.0f, 0);
    // Two weaker samples follow the priority one, so a sum of 130 or 160 would show that one or
    // both had leaked in.
    EXPECT_FLOAT_EQ(t.Channel(0), 100);
    EXPECT_EQ(t.Layer(), 2);
  }
  // Background first: a later normal shot wipes it.
  {
    Target t(1);
    c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, other.get(), nullptr, t.acc, nullptr, 1.0f, 1, 8, 1.0f, 3);
    EXPECT_EQ(t.Layer(), 3);
    c.CqlWarperSphere::AccumulateSample(1, 1, 0, 0, grey.get(), nullptr, t.acc, nullptr, 1.0f, 1, 8, 1.0f, 0);
    EXPECT_FLOAT_EQ(t.Channel(0), 100);
    // The weight must restart together with the sum. If the background's weight stayed, the total
    // would be 2 and the normalised pixel would come out too dark.
    EXPECT_FLOAT_EQ(t.Weight(), 1);
    EXPECT_EQ(t.Layer(), 1);
  }
}

// A one-shot render of a plane output that looks straight at a 64 x 48 shot, with a mask.
struct MaskedRender {
  Computation computation;
  Scene scene;
  CqlRenderingData request;
  // Sets up the scene and the mask, then renders at once, so a test only has to read Mask(). Every
  // pixel of the shot's mask gets the same value.
  explicit MaskedRender(unsigned char maskValue) {
    testsupport::SceneCamera view;
    view.WithSize(64, 48);
    view.focal = 60;
    scene.Add(1, view, computation);
    auto mask = std::make_unique<CtbGreyImage>(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) mask->Row(y)[x] = maskValue;
    computation.SetShotMask(1, std::move(mask));
    request.projection = CqlRenderingData::kPlane;
    request.width = 64;
    request.height = 48;
    // The output has the shot's own camera and size, so output pixel (x, y) looks at shot pixel
    // (x, y) and the border checks can use the same coordinates.
    request.camera = testsupport::CameraParametersOf(view);
    // Passing true asks for the output mask as well, which Mask() reads.
    request.CreateOutputImage(true);
    // The ASSERT macros return from the function and cannot be used in a constructor, so a failed
    // render is only recorded here and the test goes on to read the mask.
    EXPECT_TRUE(computation.RenderAndFilter(scene.mosaic, request, nullptr));
    EXPECT_EQ(computation.maskAcquires, computation.maskReleases);
  }
  int Mask(int x, int y) { return static_cast<CtbGreyImage*>(request.maskImage)->Row(y)[x]; }
};

// The shot's mask is a switch: only 255 hides a pixel. A value of 254 still gives full coverage of
// 255 in the output, not a fraction.
TEST(WarperSample, AMaskOf255HidesTheShotAndTheImageBorderWeighsNothing) {
  MaskedRender hidden(255);
  MaskedRender seen(254);
  MaskedRender open(0);
  EXPECT_EQ(hidden.Mask(30, 20), 0);
  EXPECT_EQ(seen.Mask(30, 20), 255);
  EXPECT_EQ(open.Mask(30, 20), 255);
  // The left column and top row lie on the image border: weight zero, so nothing is covered.
  EXPECT_EQ(open.Mask(0, 20), 0);
  EXPECT_EQ(open.Mask(30, 0), 0);
  // One column further in, the weight is already above zero, and coverage is complete however
  // small that weight is.
  EXPECT_EQ(open.Mask(1, 20), 255);
}

}  // namespace

namespace {

// A tone table that lifts every level by 40, measured towards +x from the shot's left edge.
std::unique_ptr<CtbIndexTableMap> LiftingTables() {
  auto table = std::make_unique<CtbIndexTable>(256, true);
  // The cap keeps the result a valid 8-bit level: 100 becomes 140, while everything from 215 up
  // ends at 255.
  for (uint32_t i = 0; i < 256; ++i) (*table)[i] = std::min<int32_t>(255, int32_t(i) + 40);
  table->length = 64;
  // The measuring line starts halfway down the left edge, at (0, 24), and its length of 64 spans
  // the full width of the shot.
  table->referencePoint = CtbVect2<double>(0, 24);
  table->direction = CtbVect2<double>(1, 0);
  table->referenceWidth = 64;
  table->referenceHeight = 48;
  auto tables = std::make_unique<CtbIndexTableMap>();
  tables->Set(2, std::move(table));
  return tables;
}

// The factor scales the table's lift, so 0, 0.5 and 1 should raise the mean green level by about
// 0, 20 and 40.
TEST(WarperSample, ColourSamplesTakeTheShotsPairEqualizationByItsFactor) {
  long lifted[3] = {0, 0, 0};
  const float factors[3] = {0.0f, 0.5f, 1.0f};
  for (int k = 0; k < 3; ++k) {
    Computation computation;
    testsupport::SceneCamera view;
    view.WithSize(64, 48);
    view.focal = 60;
    computation.SetShotImage(1, World().RenderColour(view));
    CtbMosaic mosaic;
    const auto tables = LiftingTables();
    mosaic.AddShot(64, 48, 1, 0, 1, tables.get(), factors[k], 1, testsupport::CameraParametersOf(view));
    CqlRenderingData request;
    request.projection = CqlRenderingData::kPlane;
    request.width = 64;
    request.height = 48;
    request.camera = testsupport::CameraParametersOf(view);
    request.CreateOutputImage(false);
    ASSERT_TRUE(computation.RenderAndFilter(mosaic, request, nullptr));
    // The request uses the shot's own camera, so the unequalized picture lines up with the output
    // pixel by pixel and the difference is the lift alone.
    const auto original = World().RenderColour(view);
    // A margin of 5 pixels keeps the image border, where samples weigh nothing, out of the mean.
    // That leaves 38 rows of 54 columns, 2052 pixels.
    for (int y = 5; y < 43; ++y)
      for (int x = 5; x < 59; ++x)
        lifted[k] += static_cast<CtbImageT<CtbColor>*>(request.outputImage)->Row(y)[x].green - original->Row(y)[x].green;
  }
  const long pixels = 38 * 54;
  EXPECT_NEAR(double(lifted[0]) / pixels, 0, 1.0);
  // Levels above 215 are lifted by less than 40 because of the cap, which can pull the mean down;
  // the tolerance is wider here than for factor 0.
  EXPECT_NEAR(double(lifted[1]) / pixels, 20, 3.0);
  EXPECT_NEAR(double(lifted[2]) / pixels, 40, 3.0);
}

}  // namespace
