// The stitch test tool on photographs written to files: views of the synthetic world with lens
// distortion, a different exposure each and noise, read back through the loaders; its output is read
// in the documented format and judged against the views' true turns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "tests/stitch/AutoStitchRig.h"
#include "tests/support/TempFolder.h"

namespace {

using autostitchtest::Scene;

std::string ToolPath() {
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  return std::string(dir ? dir : VELQUIN_TOOLS_DIR) + "/autostitch_tool";
}

struct ShotLine {
  int index = -1;
  std::string file;
  int placed = -1;
  double yaw = 0, pitch = 0, roll = 0, focal = 0, k1 = 0;
  int group = -1;
  double rotation[9] = {};
};

struct ToolOutput {
  std::vector<ShotLine> shots;
  int result = -1;
  double seconds = -1;
  int renderWidth = -1, renderHeight = -1;
  std::vector<std::string> unparsed;
};

// Reads the output line by line in its exact format; a line that does not match is kept aside.
ToolOutput Parse(const std::string& text) {
  static const std::regex shot(
      R"(shot (\d+) (\S+) placed ([01]) yaw (\S+) pitch (\S+) roll (\S+) focal (\S+) k1 (\S+) group (\d+))");
  static const std::regex rotation(R"(rotation(?: (\S+)){9})");
  static const std::regex result(R"(result (\d+) seconds (\S+))");
  static const std::regex render(R"(render (\d+) (\d+) seconds (\S+))");
  ToolOutput out;
  std::istringstream lines(text);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, m, shot)) {
      ShotLine s;
      s.index = std::stoi(m[1]);
      s.file = m[2];
      s.placed = std::stoi(m[3]);
      s.yaw = std::stod(m[4]);
      s.pitch = std::stod(m[5]);
      s.roll = std::stod(m[6]);
      s.focal = std::stod(m[7]);
      s.k1 = std::stod(m[8]);
      s.group = std::stoi(m[9]);
      out.shots.push_back(s);
    } else if (std::regex_match(line, rotation) && !out.shots.empty()) {
      std::istringstream in(line.substr(8));
      for (double& e : out.shots.back().rotation) in >> e;
    } else if (std::regex_match(line, m, result)) {
      out.result = std::stoi(m[1]);
      out.seconds = std::stod(m[2]);
    } else if (std::regex_match(line, m, render)) {
      out.renderWidth = std::stoi(m[1]);
      out.renderHeight = std::stoi(m[2]);
    } else {
      out.unparsed.push_back(line);
    }
  }
  return out;
}

// Photographs of a row: barrel distortion, exposures a little apart, noise, saved as JPEG files.
std::vector<std::string> WritePhotographs(const Scene& scene, const testsupport::TempFolder& folder) {
  const testsupport::SyntheticWorld world(21, Scene::kTexelsAround);
  testsupport::SceneRandom random(77);
  std::vector<std::string> files;
  CtbJPGSaver saver(92);
  for (size_t k = 0; k < scene.views.size(); ++k) {
    auto image = world.RenderColour(scene.views[k]);
    for (int y = 0; y < image->GetHeight(); ++y)
      for (int x = 0; x < image->GetWidth(); ++x) {
        CtbColor& p = image->Row(y)[x];
        auto noisy = [&](unsigned char v) {
          return (unsigned char)std::lround(std::fmin(255.0, std::fmax(0.0, v + random.Uniform(-3, 3))));
        };
        p = CtbColor(noisy(p.red), noisy(p.green), noisy(p.blue));
      }
    files.push_back(folder.File("photo" + std::to_string(k) + ".jpg"));
    EXPECT_TRUE(saver.Save(image.get(), files.back()));
  }
  return files;
}

Scene RowOfPhotographs() {
  Scene scene = autostitchtest::SmallScene();
  const double tones[4][2] = {{1.0, 1.0}, {0.85, 1.1}, {1.1, 0.92}, {0.95, 1.05}};
  for (int k = 0; k < 4; ++k) {
    testsupport::SceneCamera view = scene.View(34.0 * k, k % 2 ? 1.5 : -1.0, k == 2 ? 1.2 : -0.4);
    view.k = -0.03;
    view.WithTone(tones[k][0], tones[k][1]);
    scene.Add(view);
  }
  return scene;
}

TEST(AutoStitchTool, PrintsEveryShotsCameraAndTheResultInItsFormat) {
  const Scene scene = RowOfPhotographs();
  testsupport::TempFolder folder;
  const std::vector<std::string> files = WritePhotographs(scene, folder);
  std::string command = ToolPath() + " --focal " + std::to_string(scene.focal * 0.97);
  for (const std::string& f : files) command += " " + f;
  int status = -1;
  const std::string text = testsupport::RunCommand(command, &status);
  ASSERT_EQ(status, 0) << text;
  const ToolOutput out = Parse(text);
  EXPECT_TRUE(out.unparsed.empty()) << text;
  ASSERT_EQ(out.shots.size(), files.size()) << text;
  EXPECT_EQ(out.result, 9);
  EXPECT_GT(out.seconds, 0);
  for (size_t k = 0; k < files.size(); ++k) {
    const ShotLine& s = out.shots[k];
    EXPECT_EQ(s.index, int(k));
    EXPECT_EQ(s.file, files[k]);
    EXPECT_EQ(s.placed, 1) << text;
    EXPECT_GT(s.group, 0);
    EXPECT_NEAR(s.focal, scene.focal, 0.02 * scene.focal) << text;
    // The printed angles and the printed rotation describe one camera.
    CtbMatrix33 printed;
    std::copy(s.rotation, s.rotation + 9, printed.m);
    testsupport::SceneCamera turned;
    turned.WithTurn(s.yaw, s.pitch, s.roll);
    CtbMatrix33 fromAngles;
    turned.Rotation().CopyTo(fromAngles);
    EXPECT_LT(testsupport::RotationGapDegrees(printed, fromAngles), 1e-4) << k;
  }
  // The turns between neighbours are the scene's.
  for (size_t k = 0; k + 1 < files.size(); ++k) {
    CtbMatrix33 a, b;
    std::copy(out.shots[k].rotation, out.shots[k].rotation + 9, a.m);
    std::copy(out.shots[k + 1].rotation, out.shots[k + 1].rotation + 9, b.m);
    const CtbMatrix33 found = b * a.Transpose();
    const CtbMatrix33 truth = testsupport::RelativeRotation(scene.views[k], scene.views[k + 1]);
    EXPECT_LT(testsupport::RotationGapDegrees(found, truth), 0.25) << k << "\n" << text;
    EXPECT_NEAR(out.shots[k + 1].yaw - out.shots[k].yaw, 34, 0.5);
  }
}

// Whether a rectangle of an 8-bit image holds anything but black.
bool HasPicture(CtbImage& image, int x0, int y0, int x1, int y1) {
  const int channels = image.GetChannelCount();
  unsigned char** rows = image.GetRows();
  for (int y = y0; y < y1; ++y)
    for (int x = x0 * channels; x < x1 * channels; ++x)
      if (rows[y][x] > 10) return true;
  return false;
}

class AutoStitchToolRender : public testing::TestWithParam<std::string> {};

// Every projection renders the area the photos cover: the saved picture has the printed size, holds
// both photos, reaches its four edges, and a sphere or cylinder is far smaller than the full turn.
TEST_P(AutoStitchToolRender, SavesThePanoramaOfTheAreaThePhotosCover) {
  Scene scene = RowOfPhotographs();
  scene.views.resize(2);
  scene.worldOf.resize(2);
  testsupport::TempFolder folder;
  const std::vector<std::string> files = WritePhotographs(scene, folder);
  const std::string output = folder.File("panorama.jpg");
  const std::string command = ToolPath() + " --focal " + std::to_string(scene.focal) + " --render " + output +
                              " --projection " + GetParam() + " " + files[0] + " " + files[1];
  int status = -1;
  const std::string text = testsupport::RunCommand(command, &status);
  ASSERT_EQ(status, 0) << text;
  const ToolOutput out = Parse(text);
  EXPECT_TRUE(out.unparsed.empty()) << text;
  ASSERT_GT(out.renderWidth, scene.width) << text;
  EXPECT_GT(out.renderHeight, scene.height / 2) << text;
  if (GetParam() != "plane") {
    // Two photos 34 degrees apart, each about 60 degrees wide and 47 high: about a quarter of the
    // turn across, a quarter of the half turn down.
    const double turn = 2 * 3.14159265358979323846 * scene.focal;
    EXPECT_LT(out.renderWidth, turn * 0.35) << text;
    EXPECT_LT(out.renderHeight, turn * 0.2) << text;
  }
  CtbImageLoaderRegistry registry;
  std::unique_ptr<CtbImage> saved(registry.Load(output.c_str()));
  ASSERT_TRUE(saved);
  const int w = saved->GetWidth(), h = saved->GetHeight();
  EXPECT_EQ(w, out.renderWidth);
  EXPECT_EQ(h, out.renderHeight);
  EXPECT_TRUE(HasPicture(*saved, 0, 0, 4, h)) << "left edge";
  EXPECT_TRUE(HasPicture(*saved, w - 4, 0, w, h)) << "right edge";
  EXPECT_TRUE(HasPicture(*saved, 0, 0, w, 4)) << "top edge";
  EXPECT_TRUE(HasPicture(*saved, 0, h - 4, w, h)) << "bottom edge";
}

INSTANTIATE_TEST_SUITE_P(Projections, AutoStitchToolRender, testing::Values("plane", "sphere", "cylinder"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(AutoStitchTool, RefusesBadArgumentsAndFilesItCannotLoad) {
  testsupport::TempFolder folder;
  int status = -1;
  testsupport::RunCommand(ToolPath() + " --focal 700 " + folder.File("none.jpg") + " 2>/dev/null", &status);
  EXPECT_EQ(status, 2);
  for (const std::string args : {"", "a.jpg", "--focal x a.jpg", "--focal 0 a.jpg", "--focal 700",
                                 "--focal 700 --projection cube a.jpg", "--focal 700 --bogus a.jpg"}) {
    testsupport::RunCommand(ToolPath() + " " + args + " 2>/dev/null", &status);
    EXPECT_EQ(status, 3) << args;
  }
}

}  // namespace
