// The wizard's flow as a program: its lines on standard output, its failures and its status, the
// files it writes (checked with ImageMagick, ffprobe and xmllint) and the ones it must leave alone.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/CbrevRegistry.h"
#include "image/io/CtbJpegSaver.h"
#include "platform/PlatRegistry.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CloudySky.h"
#include "tests/support/MoviePanRange.h"
#include "tests/support/ScannedSheet.h"
#include "tests/support/SyntheticScene.h"

namespace {

using apptest::AppTest;

// The folder of the test tools: VELQUIN_TOOLS_DIR from the environment, else the build's own.
std::string ToolsDir() {
  const char* dir = std::getenv("VELQUIN_TOOLS_DIR");
  return dir ? dir : VELQUIN_TOOLS_DIR;
}

// The product's programs, the wizard's road without windows among them: the build's bin folder.
std::string ProgramsDir() { return ToolsDir() + "/../bin"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class WizardFlowToolTest : public AppTest {
 protected:
  // Runs the tool with its settings in the test's folder; standard output is returned.
  std::string Run(const std::string& arguments, int& status) {
    const std::string tool = ProgramsDir() + "/wizard_flow_tool";
    const std::string command = "VELQUIN_CONFIG_DIR='" + folder.File("config") + "' XDG_DATA_HOME='" +
                                folder.File("config/data") + "' '" + tool + "' " + arguments +
                                " 2>'" + folder.File("stderr") + "'";
    std::string out = testsupport::RunCommand(command, &status);
    return out;
  }
  std::string Errors() { return testsupport::ReadFileBytes(folder.File("stderr")); }
};

struct BadArguments {
  const char* name;
  const char* arguments;
  const char* message;
};

class WizardFlowToolArguments : public WizardFlowToolTest, public testing::WithParamInterface<BadArguments> {};

TEST_P(WizardFlowToolArguments, EndWithStatusFiveAndOneLineSaying) {
  int status = 0;
  const std::vector<std::string> lines = Lines(Run(GetParam().arguments, status));
  EXPECT_EQ(status, 5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("result 5 seconds ", 0), 0u) << lines[0];
  EXPECT_NE(Errors().find(GetParam().message), std::string::npos) << Errors();
}

INSTANTIATE_TEST_SUITE_P(Table, WizardFlowToolArguments,
                         testing::Values(BadArguments{"NoPhotos", "--out x.jpg", "no photos given"},
                                         BadArguments{"NoOutput", "a.jpg", "no --out file given"},
                                         BadArguments{"OutputKind", "--out x.png a.jpg", "must end in .jpg"},
                                         BadArguments{"Type", "--type ring --out x.jpg a.jpg", "unknown project type"},
                                         BadArguments{"Width", "--width 0 --out x.jpg a.jpg", "bad width"},
                                         // Wider than any JPEG, and taller than any render can make.
                                         BadArguments{"WidthAboveTheLargestJpeg", "--width 65501 --out x.jpg a.jpg b.jpg",
                                                      "bad width 65501 (1 to 65500)"},
                                         BadArguments{"HeightAboveTheLargestRender",
                                                      "--height 65536 --out x.jpg a.jpg b.jpg",
                                                      "bad height 65536 (16 to 4459)"},
                                         BadArguments{"HeightBelowTheSmallest", "--height 15 --out x.jpg a.jpg b.jpg",
                                                      "bad height 15"},
                                         BadArguments{"Columns", "--columns x --out x.jpg a.jpg", "bad columns"},
                                         BadArguments{"FiveInNoRectangle",
                                                      "--type multirow --out x.jpg a.jpg b.jpg c.jpg d.jpg e.jpg",
                                                      "do not fit in a grid"},
                                         BadArguments{"TooManyRows", "--type document --columns 1 --out x.jpg a b c d",
                                                      "do not fit in a grid"}),
                         [](const testing::TestParamInfo<BadArguments>& info) { return std::string(info.param.name); });

// Asked for, the usage is the answer: on standard output, nothing said wrong, status 0.
TEST_F(WizardFlowToolTest, HelpPrintsTheUsageAndEndsWithZero) {
  for (const char* arguments : {"--help", "--out x.jpg --help a.jpg"}) {
    SCOPED_TRACE(arguments);
    int status = -1;
    const std::vector<std::string> lines = Lines(Run(arguments, status));
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("usage: wizard_flow_tool [--type row|multirow|document] ", 0), 0u) << lines[0];
    EXPECT_EQ(Errors(), "");
  }
}

// The tool loads as the load page does: the size most photos share is kept, and the one line that
// says why it stopped names the photo of another size, though it came first.
TEST_F(WizardFlowToolTest, APhotographOfAnotherSizeIsNamed) {
  const std::string small = Photo("a-small.ppm", 48, 32);
  const std::string photos = " '" + small + "' '" + Photo("b.ppm", 96, 64) + "' '" + Photo("c.ppm", 96, 64) + "'";
  int status = 0;
  const std::vector<std::string> lines = Lines(Run("--out '" + folder.File("p.jpg") + "'" + photos, status));
  EXPECT_EQ(status, 3);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(Errors().find("wizard_flow_tool: Warning : only images of the same size will be loaded (a-small.ppm)\n"),
            std::string::npos)
      << Errors();
  EXPECT_TRUE(testsupport::ReadFileBytes(folder.File("p.jpg")).empty());
}

TEST_F(WizardFlowToolTest, DamagedPhotographStopsAfterLoadingAndWritesNothing) {
  const std::string good = Photo("good.ppm", 64, 48);
  const std::string damaged = folder.Write("damaged.jpg", "\xff\xd8\xff\xe0 not much of a picture");
  const std::string out = folder.File("panorama.jpg");
  int status = 0;
  const std::vector<std::string> lines = Lines(Run("--out '" + out + "' '" + good + "' '" + damaged + "'", status));
  EXPECT_EQ(status, 3);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("stage load seconds ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("result 3 seconds ", 0), 0u) << lines[1];
  EXPECT_NE(Errors().find("wizard_flow_tool: An error occurred while loading image file damaged.jpg"),
            std::string::npos)
      << Errors();
  EXPECT_TRUE(testsupport::ReadFileBytes(out).empty());
}

// Status 2 says why nothing was stitched, and only what is known: that no two photographs could be
// matched when the stitch joined none of them, whether they overlap or not; that they could not be
// assembled when it joined some. Never that they do not overlap: a plain sky overlapping by 30 %
// gives the matching nothing to hold on to. The telephoto pairs are narrow views of a synthetic world,
// sharp at their scale (a telephoto lens of 4.6 or 3.7 degrees across), whose focal length the camera
// solve does not find today; should it find it, the pair is stitched and the case holds all the same.
struct OverlapCase {
  const char* name;
  enum Scene { kUnrelated, kTelephoto, kPlainSky } scene;
  double focal;  // pixels, for 640 x 480 views turned 70 % of a view apart
  bool matched;  // whether the stitch can join the two
};

void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }

class WizardFlowToolOverlap : public WizardFlowToolTest, public testing::WithParamInterface<OverlapCase> {};

TEST_P(WizardFlowToolOverlap, SaysOnlyWhatIsKnownOfWhyNothingWasStitched) {
  const OverlapCase& c = GetParam();
  std::string photos;
  for (int k = 0; k < 2; ++k) {
    std::unique_ptr<CtbImageT<CtbColor>> image;
    testsupport::SceneCamera view;
    const double across = 2 * std::atan(320 / c.focal) * 180 / 3.141592653589793;
    view.WithSize(640, 480).WithTurn(0.7 * across * k, 0.0, 0.0);
    view.focal = c.focal;
    if (c.scene == OverlapCase::kTelephoto) {
      const testsupport::SyntheticWorld world(5, int(2 * 3.141592653589793 * c.focal));
      image = world.RenderColour(view);
    } else if (c.scene == OverlapCase::kPlainSky) {
      // A cloudless sky that brightens towards the horizon, and the sensor's noise.
      image = testsupport::CloudySky(1, 0).Render(view, 3, uint64_t(k + 1));
    } else {
      image = std::make_unique<CtbImageT<CtbColor>>(640, 480, true);
      uint32_t state = uint32_t(k + 1);
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          state = state * 1103515245u + 12345u;
          CtbColor& p = image->Row(y)[x];
          p.blue = uint8_t(state >> 16);
          p.green = uint8_t(state >> 8);
          p.red = uint8_t(state >> 24);
        }
    }
    const std::string path = folder.File("view-" + std::to_string(k + 1) + ".jpg");
    ASSERT_TRUE(CtbJPGSaver(92).Save(image.get(), path));
    photos += " '" + path + "'";
  }
  int status = 0;
  const std::vector<std::string> lines = Lines(Run("--out '" + folder.File("p.jpg") + "'" + photos, status));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("result " + std::to_string(status) + " seconds ", 0), 0u) << lines.back();
  const std::string said = Errors();
  EXPECT_EQ(said.find("do not overlap"), std::string::npos) << said;
  const bool saysUnmatched =
      said.find("wizard_flow_tool: nothing was stitched: no two photographs could be matched") != std::string::npos;
  if (!c.matched) {
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(saysUnmatched) << said;
    return;
  }
  EXPECT_FALSE(saysUnmatched) << said;
  if (status != 0) {
    EXPECT_EQ(status, 2);
    EXPECT_NE(said.find("wizard_flow_tool: This panorama could not be assembled. Please check that you have loaded "
                        "the images in the right order."),
              std::string::npos)
        << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, WizardFlowToolOverlap,
    testing::Values(OverlapCase{"TwoUnrelatedPictures", OverlapCase::kUnrelated, 700, false},
                    OverlapCase{"TwoViewsOfAPlainSkyOverlappingBy30Percent", OverlapCase::kPlainSky, 700, false},
                    OverlapCase{"TwoTelephotoViewsOf8000Pixels", OverlapCase::kTelephoto, 8000, true},
                    OverlapCase{"TwoTelephotoViewsOf10000Pixels", OverlapCase::kTelephoto, 10000, true}),
    [](const testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

// scripts/run without photographs needs its sample photograph: a missing one is said at once,
// before anything is installed or built.
TEST(SampleRun, AMissingSamplePhotoIsSaid) {
  testsupport::TempFolder folder;
  int status = 0;
  const std::string out = testsupport::RunCommand(
      "env -u DISPLAY VELQUIN_SAMPLE_PHOTO=" + folder.File("none.jpg") + " VELQUIN_BUILD_DIR=" + folder.File("build") + " '" +
          VELQUIN_SOURCE_DIR + "/scripts/run' 2>&1",
      &status);
  EXPECT_EQ(status, 1) << out;
  EXPECT_EQ(out, "scripts/run: the sample photo " + folder.File("none.jpg") +
                     " is missing or cannot be read (set VELQUIN_SAMPLE_PHOTO to a photograph)\n");
  EXPECT_TRUE(testsupport::ReadFileBytes(folder.File("build")).empty());
}

// --- Runs that stitch: real photographs, views of one of the system's backgrounds ---

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Every file under a folder (one level of sub-folders) with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = folder + "/" + name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        files[name + "/"] = "";
        for (const auto& [inner, bytes] : Snapshot(path)) files[name + "/" + inner] = bytes;
      } else {
        files[name] = S_ISLNK(st.st_mode) ? "link" : testsupport::ReadFileBytes(path);
      }
    }
    closedir(dir);
  }
  return files;
}

constexpr const char* kSource = "/usr/share/backgrounds/mate/nature/Dune.jpg";

class StitchingRuns : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    views_ = new testsupport::TempFolder();
    MakeViews("row", 3, 1);
    MakeViews("grid", 3, 2);
    MakeScans("scans");
  }
  static void TearDownTestSuite() {
    delete views_;
    views_ = nullptr;
  }
  static void MakeViews(const std::string& name, int count, int rows) {
    ::mkdir(views_->File(name).c_str(), 0755);
    int status = 0;
    testsupport::RunCommand(Quoted(ProgramsDir() + "/wizard_flow_tool_views") + " " + kSource + " " +
                                Quoted(views_->File(name)) + " " + std::to_string(count) + " " + std::to_string(rows),
                            &status);
    ASSERT_EQ(status, 0);
  }

  // A sheet scanned in six parts, three across and two down, as view-1.jpg ... (row by row).
  static void MakeScans(const std::string& name) {
    ::mkdir(views_->File(name).c_str(), 0755);
    testsupport::ScannedSheetSettings settings;
    settings.width = 600;
    settings.height = 420;
    const testsupport::ScannedSheet sheet = testsupport::ScanSheet(settings);
    ASSERT_EQ(sheet.scans.size(), 6u);
    for (size_t k = 0; k < sheet.scans.size(); ++k)
      ASSERT_TRUE(CtbJPGSaver(92).Save(sheet.scans[k].get(), views_->File(name + "/view-" + std::to_string(k + 1) + ".jpg")));
  }

  void SetUp() override {
    if (::access(kSource, R_OK) != 0) GTEST_SKIP() << kSource << " missing";
    // The photographs are copied into the test's own folder, where the outputs go too.
    for (const char* set : {"row", "grid", "scans"}) {
      ::mkdir(folder.File(set).c_str(), 0755);
      for (const auto& [name, bytes] : Snapshot(views_->File(set))) folder.Write(std::string(set) + "/" + name, bytes);
    }
    // The user's settings, which a run must neither read nor change: a render height of 77.
    ::mkdir(folder.File("config").c_str(), 0755);
    plat::RegistryStore user(folder.File("config/registry"));
    user.OpenKey(GetWizardProductKey().ToStdString(), true);
    plat::RegistryValue height;
    height.type = plat::RegistryType::kDword;
    height.bytes = {77, 0, 0, 0};
    user.SetValue(GetWizardProductKey().ToStdString(), "Render Height", height);
    settings = testsupport::ReadFileBytes(folder.File("config/registry"));
    ASSERT_FALSE(settings.empty());
  }

  // The photographs of a set, from the first: "row" holds 3 in one row, "grid" 6 in two rows,
  // "scans" the 6 scans of a sheet in two rows.
  std::string Photos(const std::string& set, int count) const {
    std::string list;
    for (int k = 1; k <= count; ++k) list += " " + Quoted(folder.File(set + "/view-" + std::to_string(k) + ".jpg"));
    return list;
  }

  struct Outcome {
    int status = -1;
    std::vector<std::string> lines;
    std::string errors;
    // The lines of standard error the tool itself wrote.
    std::vector<std::string> failures;
  };

  // Runs the tool in the test's folder; `umask` is the file-creation mask it runs under.
  Outcome Run(const std::string& arguments, const char* umask = "022") {
    Outcome outcome;
    const std::string command = "cd " + Quoted(folder.Path()) + " && umask " + umask + " && VELQUIN_CONFIG_DIR=" +
                                Quoted(folder.File("config")) + " XDG_DATA_HOME=" + Quoted(folder.File("config/data")) +
                                " " + Quoted(ProgramsDir() + "/wizard_flow_tool") + " " + arguments + " 2>" +
                                Quoted(folder.File("stderr"));
    outcome.lines = Lines(testsupport::RunCommand(command, &outcome.status));
    outcome.errors = testsupport::ReadFileBytes(folder.File("stderr"));
    for (const std::string& line : Lines(outcome.errors))
      if (line.rfind("wizard_flow_tool: ", 0) == 0) outcome.failures.push_back(line);
    ::unlink(folder.File("stderr").c_str());
    return outcome;
  }

  // The "output" line of a path: its width and height.
  static std::pair<int, int> OutputSize(const Outcome& outcome, const std::string& path) {
    for (const std::string& line : outcome.lines) {
      std::istringstream in(line);
      std::string word, named;
      int w = 0, h = 0;
      if (in >> word >> named >> w >> h && word == "output" && named == path) return {w, h};
    }
    return {0, 0};
  }

  static std::string Probe(const std::string& command) { return testsupport::RunCommand(command + " 2>&1"); }


  testsupport::TempFolder folder;
  std::string settings;
  static testsupport::TempFolder* views_;
};

testsupport::TempFolder* StitchingRuns::views_ = nullptr;

// A bad case: its status, its one line saying why, nothing written, the photographs and the user's
// settings as they were.
struct BadCase {
  const char* name;
  // Made before the run in the test's folder: "dir:NAME" a folder, "link:NAME=TARGET" a link,
  // "cut:NAME=PHOTO" the first half of a photograph, "zeros:NAME=PHOTO" its first 90 % followed by
  // 1 MiB of zeros (a copy whose end was never written).
  std::vector<std::string> setup;
  const char* arguments;  // "{row}" the row's photographs, "{grid}" the grid's
  int status;
  const char* says;
};

class ToolBadCases : public StitchingRuns, public testing::WithParamInterface<BadCase> {};

TEST_P(ToolBadCases, EndWithTheirStatusOneLineAndNothingWritten) {
  const BadCase& c = GetParam();
  for (const std::string& step : c.setup) {
    const size_t colon = step.find(':'), equals = step.find('=');
    const std::string kind = step.substr(0, colon);
    const std::string name = step.substr(colon + 1, equals == std::string::npos ? std::string::npos : equals - colon - 1);
    const std::string target = equals == std::string::npos ? "" : step.substr(equals + 1);
    if (kind == "dir") {
      ASSERT_EQ(::mkdir(folder.File(name).c_str(), 0755), 0);
    }
    if (kind == "link") {
      ASSERT_EQ(::symlink(folder.File(target).c_str(), folder.File(name).c_str()), 0);
    }
    if (kind == "cut") {
      const std::string bytes = testsupport::ReadFileBytes(folder.File(target));
      folder.Write(name, bytes.substr(0, bytes.size() / 2));
    }
    if (kind == "zeros") {
      const std::string bytes = testsupport::ReadFileBytes(folder.File(target));
      folder.Write(name, bytes.substr(0, bytes.size() * 9 / 10) + std::string(size_t(1) << 20, '\0'));
    }
  }
  std::string arguments = c.arguments;
  for (const auto& [key, set, count] : {std::tuple<std::string, std::string, int>{"{row}", "row", 3},
                                        std::tuple<std::string, std::string, int>{"{grid}", "grid", 6}})
    if (const size_t at = arguments.find(key); at != std::string::npos) arguments.replace(at, key.size(), Photos(set, count));
  const std::map<std::string, std::string> before = Snapshot(folder.Path());
  const Outcome outcome = Run(arguments);
  EXPECT_EQ(outcome.status, c.status) << outcome.errors;
  ASSERT_EQ(outcome.failures.size(), 1u) << outcome.errors;
  EXPECT_NE(outcome.failures[0].find(c.says), std::string::npos) << outcome.failures[0];
  ASSERT_FALSE(outcome.lines.empty());
  EXPECT_EQ(outcome.lines.back().rfind("result " + std::to_string(c.status) + " seconds ", 0), 0u) << outcome.lines.back();
  // Nothing written, nothing left behind, the photographs and the settings untouched.
  EXPECT_EQ(Snapshot(folder.Path()), before);
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("config/registry")), settings);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ToolBadCases,
    testing::Values(
        BadCase{"AnOutputIsAFolder", {"dir:b.jpg"}, "--out a.jpg --out b.jpg {row}", 4, "cannot write b.jpg: it is a folder"},
        BadCase{"AnOutputsFolderIsMissing", {}, "--out a.jpg --out none/b.jpg {row}", 4,
                "cannot write none/b.jpg: folder none: No such file or directory"},
        BadCase{"AnOutputIsAPhotograph", {}, "--out row/view-1.jpg {row}", 5, "is the photograph"},
        BadCase{"AnOutputIsAPhotographByAnotherPath", {"dir:sub"}, "--out sub/../row/view-2.jpg {row}", 5,
                "is the photograph"},
        BadCase{"AnOutputIsAPhotographThroughALink", {"link:p.jpg=row/view-3.jpg"}, "--out a.mov --out p.jpg {row}", 5,
                "is the photograph"},
        BadCase{"TwoOutputsNameOneFile", {}, "--out a.jpg --out ./a.jpg {row}", 5, "two outputs name one file"},
        BadCase{"AMovieOfAScannedDocument", {}, "--type document --out d.jpg --out d.mov {grid}", 5,
                "a scanned document is not written as a movie"},
        BadCase{"OnePhotograph", {}, "--out a.jpg row/view-1.jpg", 5, "one photograph is not enough"},
        // As wide as a JPEG may be, but far taller than an image can be made for this panorama.
        BadCase{"AWidthThePanoramaCannotTake", {}, "--width 65500 --out a.jpg {row}", 5,
                "the width 65500 is too large for this panorama"},
        // Two rows given as one: the row stitch lays them end to end, joining photographs of
        // different parts of the scene.
        BadCase{"TwoRowsGivenAsOne", {}, "--out a.jpg --out a.tbs {grid}", 2, "could not be assembled"},
        // Laid flat, the views of a turning camera disagree by some ten pixels where they overlap.
        BadCase{"ATurningCamerasViewsAsAScannedDocument", {}, "--type document --out a.jpg {grid}", 2,
                "do not show the same scene where they join"},
        BadCase{"ATruncatedPhotograph", {"cut:cut.jpg=row/view-2.jpg"}, "--out a.jpg row/view-1.jpg cut.jpg", 3,
                "An error occurred while loading image file cut.jpg"},
        BadCase{"APhotographFilledWithZerosWhereItsCopyStopped", {"zeros:cut.jpg=row/view-2.jpg"},
                "--out a.jpg row/view-1.jpg cut.jpg", 3, "An error occurred while loading image file cut.jpg"},
        BadCase{"AMissingPhotograph", {}, "--out a.jpg row/view-1.jpg row/none.jpg", 3, "none.jpg"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(StitchingRuns, ARowGivesItsJpegMovieAndProjectAndLeavesTheSettingsAlone) {
  const Outcome outcome = Run("--out p.jpg --out p.mov --out p.tbs" + Photos("row", 3));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(outcome.failures.empty()) << outcome.errors;
  const auto [w, h] = OutputSize(outcome, "p.jpg");
  // The document's own render height (250), not the user's 77: the final render is twice as tall,
  // less what the crop takes.
  EXPECT_GT(h, 2 * 77);
  EXPECT_LE(h, 2 * 250);
  EXPECT_EQ(Probe("identify -format '%m %w %h %Q' " + Quoted(folder.File("p.jpg"))),
            "JPEG " + std::to_string(w) + " " + std::to_string(h) + " 50");
  const std::string movie = Probe("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name "
                                  "-of default=noprint_wrappers=1 " + Quoted(folder.File("p.mov")));
  EXPECT_TRUE(testsupport::HasLine(movie, "codec_name=mjpeg")) << movie;
  // The cropped row's movie turns only over the part the picture covers.
  const double range = testsupport::MoviePanRange(folder.File("p.mov"));
  EXPECT_GT(range, 10.0);
  EXPECT_LT(range, 300.0);
  int lint = 0;
  testsupport::RunCommand("xmllint --noout " + Quoted(folder.File("p.tbs")) + " 2>&1", &lint);
  EXPECT_EQ(lint, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("config/registry")), settings);
}

// A photograph whose file lost its end marker holds every pixel (it decodes as the original): the
// run takes it as it takes the others.
TEST_F(StitchingRuns, APhotographWithoutItsEndMarkerIsTaken) {
  const std::string bytes = testsupport::ReadFileBytes(folder.File("row/view-2.jpg"));
  ASSERT_EQ(bytes.rfind("\xFF\xD9"), bytes.size() - 2);
  folder.Write("ending.jpg", bytes.substr(0, bytes.size() - 2));
  const Outcome outcome = Run("--out a.jpg " + Quoted(folder.File("row/view-1.jpg")) + " ending.jpg " +
                              Quoted(folder.File("row/view-3.jpg")));
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_TRUE(outcome.failures.empty()) << outcome.errors;
  EXPECT_GT(OutputSize(outcome, "a.jpg").first, 0);
}

TEST_F(StitchingRuns, TheSavePagesChoicesAreOptionsAndAPrintRunsMovieIsTheWebOne) {
  const Outcome web = Run("--height 100 --quality 90 --out w.jpg --out w.mov" + Photos("row", 3));
  ASSERT_EQ(web.status, 0) << web.errors;
  EXPECT_LE(OutputSize(web, "w.jpg").second, 2 * 100);
  EXPECT_NE(Probe("identify -format '%Q' " + Quoted(folder.File("w.jpg"))), "50");
  EXPECT_EQ(Probe("identify -format '%Q' " + Quoted(folder.File("w.jpg"))), "90");
  const Outcome print = Run("--height 100 --resolution print --out p.jpg --out p.mov" + Photos("row", 3));
  ASSERT_EQ(print.status, 0) << print.errors;
  // The print image keeps the photographs' own resolution, at quality 100; the movie is the web one.
  EXPECT_GT(OutputSize(print, "p.jpg").first, OutputSize(web, "w.jpg").first);
  EXPECT_EQ(Probe("identify -format '%Q' " + Quoted(folder.File("p.jpg"))), "100");
  EXPECT_EQ(OutputSize(print, "p.mov"), OutputSize(web, "w.mov"));
  EXPECT_LT(testsupport::MoviePanRange(folder.File("w.mov")), 300.0);
  EXPECT_DOUBLE_EQ(testsupport::MoviePanRange(folder.File("p.mov")), testsupport::MoviePanRange(folder.File("w.mov")));
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("config/registry")), settings);
}

struct GridCase {
  const char* name;
  const char* type;
  const char* set = "grid";  // of six photographs, three across and two down
};

class GridRuns : public StitchingRuns, public testing::WithParamInterface<GridCase> {};

TEST_P(GridRuns, GiveTheirJpegAndProject) {
  const Outcome outcome =
      Run(std::string("--type ") + GetParam().type + " --out g.jpg --out g.tbs" + Photos(GetParam().set, 6));
  ASSERT_EQ(outcome.status, 0) << outcome.errors;
  // Every photograph placed: the links tried and made another way on the way are no failure.
  EXPECT_EQ(outcome.errors.find("stitching note"), std::string::npos) << outcome.errors;
  EXPECT_EQ(outcome.errors.find("FAILURE"), std::string::npos) << outcome.errors;
  const auto [w, h] = OutputSize(outcome, "g.jpg");
  EXPECT_GT(w, h);  // three photographs across, two down
  EXPECT_EQ(Probe("identify -format '%m %w %h' " + Quoted(folder.File("g.jpg"))),
            "JPEG " + std::to_string(w) + " " + std::to_string(h));
  int lint = 0;
  testsupport::RunCommand("xmllint --noout " + Quoted(folder.File("g.tbs")) + " 2>&1", &lint);
  EXPECT_EQ(lint, 0);
}

// A scanned document is made of scans: the views of a turning camera laid flat disagree by some
// ten pixels where they overlap, and are not assembled as a document.
INSTANTIATE_TEST_SUITE_P(Table, GridRuns,
                         testing::Values(GridCase{"Multirow", "multirow"}, GridCase{"Document", "document", "scans"}),
                         [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// With high definition the photographs keep their own size, and the web picture is asked for at
// 600 pixels a row: these photographs (360 pixels tall) give less, and the web picture is made at
// their resolution, as the print is, never enlarged beyond it.
struct HighDefinitionCase {
  const char* name;
  const char* type;
  const char* set;  // "row" of 3 photographs, or "grid" of 6 in two rows
  int count;
};

class HighDefinitionRuns : public StitchingRuns, public testing::WithParamInterface<HighDefinitionCase> {};

TEST_P(HighDefinitionRuns, NeverMakeTheWebPictureLargerThanThePrint) {
  const HighDefinitionCase& c = GetParam();
  const std::string photos = std::string(" --type ") + c.type + Photos(c.set, c.count);
  const Outcome web = Run("--hd --out w.jpg" + photos);
  ASSERT_EQ(web.status, 0) << web.errors;
  const Outcome print = Run("--hd --resolution print --out p.jpg" + photos);
  ASSERT_EQ(print.status, 0) << print.errors;
  const auto [webWidth, webHeight] = OutputSize(web, "w.jpg");
  const auto [printWidth, printHeight] = OutputSize(print, "p.jpg");
  ASSERT_GT(printHeight, 0);
  EXPECT_LE(webWidth, printWidth);
  EXPECT_LE(webHeight, printHeight);
  // At the photographs' resolution: the same picture, at the web's JPEG quality.
  EXPECT_GE(webHeight, printHeight - 2);
  EXPECT_EQ(Probe("identify -format '%w %h %Q' " + Quoted(folder.File("w.jpg"))),
            std::to_string(webWidth) + " " + std::to_string(webHeight) + " 50");
}

INSTANTIATE_TEST_SUITE_P(Table, HighDefinitionRuns,
                         testing::Values(HighDefinitionCase{"Mosaic", "multirow", "grid", 6},
                                         HighDefinitionCase{"Row", "row", "row", 3}),
                         [](const testing::TestParamInfo<HighDefinitionCase>& info) {
                           return std::string(info.param.name);
                         });

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// The "path" attribute of a project file's root element.
std::string SavedPath(const std::string& project) {
  const std::string text = testsupport::ReadFileBytes(project);
  const size_t root = text.find("<TBML");
  const size_t at = root == std::string::npos ? root : text.find(" path=\"", root);
  if (at == std::string::npos) return "";
  const size_t end = text.find('"', at + 7);
  return text.substr(at + 7, end - at - 7);
}

// What a user keeps comes back as saved: new outputs take the mode the user's mask gives, replaced
// ones keep theirs, and the project names itself where it is, so it reopens with its photographs
// and saves again byte for byte.
TEST_F(StitchingRuns, OutputsKeepTheUsersModesAndTheProjectReopensAsSaved) {
  const Outcome made = Run("--out p.jpg --out p.mov --out p.tbs" + Photos("row", 3), "027");
  ASSERT_EQ(made.status, 0) << made.errors;
  for (const char* name : {"p.jpg", "p.mov", "p.tbs"}) EXPECT_EQ(ModeOf(folder.File(name)), 0640u) << name;
  const std::map<std::string, unsigned> kept = {{"p.jpg", 0604u}, {"p.mov", 0644u}, {"p.tbs", 0600u}};
  for (const auto& [name, mode] : kept) ASSERT_EQ(::chmod(folder.File(name).c_str(), mode), 0);
  const Outcome again = Run("--out p.jpg --out p.mov --out p.tbs" + Photos("row", 3), "077");
  ASSERT_EQ(again.status, 0) << again.errors;
  for (const auto& [name, mode] : kept) EXPECT_EQ(ModeOf(folder.File(name)), mode) << name;
  // Nothing is left beside the outputs.
  std::set<std::string> names;
  for (const auto& [name, bytes] : Snapshot(folder.Path()))
    if (name.find('/') >= name.size() - 1) names.insert(name);  // the folder's own entries
  EXPECT_EQ(names, (std::set<std::string>{"config/", "grid/", "p.jpg", "p.mov", "p.tbs", "row/", "scans/"}));

  EXPECT_EQ(SavedPath(folder.File("p.tbs")), folder.File("p.tbs"));
  const std::string tool = Quoted(ToolsDir() + "/project_tool");
  int status = -1;
  const std::string summary =
      testsupport::RunCommand("cd " + Quoted(folder.Path()) + " && " + tool + " p.tbs q.tbs 2>&1", &status);
  ASSERT_EQ(status, 0) << summary;
  const std::vector<std::string> projects = testsupport::ValuesOf(summary, "project");
  ASSERT_EQ(projects.size(), 1u) << summary;
  EXPECT_EQ(projects[0].rfind("shots 3 stitches 1 ", 0), 0u) << summary;
  EXPECT_NE(projects[0].find(" modified 0"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("missing image"), std::string::npos) << summary;
  EXPECT_EQ(SavedPath(folder.File("q.tbs")), folder.File("q.tbs"));
  const std::string saved = testsupport::ReadFileBytes(folder.File("q.tbs"));
  testsupport::RunCommand(tool + " " + Quoted(folder.File("q.tbs")) + " " + Quoted(folder.File("q.tbs")), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(testsupport::ReadFileBytes(folder.File("q.tbs")), saved);
}

// Photographs of noise, like none of the views, as the views' size of JPEG files in the test's
// folder: stranger-1.jpg, stranger-2.jpg and so on.
class RunsWithStrangers : public StitchingRuns {
 protected:
  void AddStrangers(int count) {
    for (int seed = 1; seed <= count; ++seed) {
      CtbImageT<CtbColor> noise(480, 360, true);
      unsigned state = unsigned(seed);
      for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 480; ++x) {
          state = state * 1103515245u + 12345u;
          CtbColor& p = noise.Row(y)[x];
          p.blue = uint8_t(state >> 16);
          p.green = uint8_t(state >> 8);
          p.red = uint8_t(state >> 24);
        }
      CtbJPGSaver saver(90);
      ASSERT_TRUE(saver.Save(&noise, folder.File("stranger-" + std::to_string(seed) + ".jpg")));
    }
  }
};

// Photographs of a scanned document (or a mosaic) that overlap none of the others are left out:
// the panorama of the rest is written, the status says some were left out and standard error
// names them.
class GridsWithStrangers : public RunsWithStrangers, public testing::WithParamInterface<GridCase> {};

TEST_P(GridsWithStrangers, NameThePhotographsLeftOutWithTheirOwnStatus) {
  AddStrangers(2);
  const Outcome outcome = Run(std::string("--type ") + GetParam().type + " --columns 2 --out p.jpg" + Photos("row", 2) +
                              " stranger-1.jpg stranger-2.jpg");
  EXPECT_EQ(outcome.status, 6) << outcome.errors;
  ASSERT_EQ(outcome.failures.size(), 1u) << outcome.errors;
  EXPECT_NE(outcome.failures[0].find("2 of 4 photographs were left out of the panorama: stranger-1.jpg, stranger-2.jpg"),
            std::string::npos)
      << outcome.failures[0];
  EXPECT_EQ(outcome.lines.back().rfind("result 6 seconds ", 0), 0u);
  EXPECT_GT(OutputSize(outcome, "p.jpg").first, 0);
  EXPECT_FALSE(testsupport::ReadFileBytes(folder.File("p.jpg")).empty());
}

INSTANTIATE_TEST_SUITE_P(Table, GridsWithStrangers,
                         testing::Values(GridCase{"Multirow", "multirow"}, GridCase{"Document", "document"}),
                         [](const testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// A row with a photograph of another scene is refused as the wizard refuses it, whether the stitch
// leaves the stranger out (a gap in the row) or lays it beside the views, and nothing is written.
TEST_F(RunsWithStrangers, ARowWithAPhotographOfAnotherSceneIsRefused) {
  AddStrangers(1);
  const std::map<std::string, std::string> before = Snapshot(folder.Path());
  const Outcome outcome = Run("--out p.jpg --out p.tbs" + Photos("row", 3) + " stranger-1.jpg");
  EXPECT_EQ(outcome.status, 2) << outcome.errors;
  ASSERT_EQ(outcome.failures.size(), 1u) << outcome.errors;
  EXPECT_EQ(outcome.failures[0].rfind("wizard_flow_tool: This panorama could not be assembled. Please check that you have "
                                      "loaded the images in the right order.",
                                      0),
            0u)
      << outcome.failures[0];
  ASSERT_FALSE(outcome.lines.empty());
  EXPECT_EQ(outcome.lines.back().rfind("result 2 seconds ", 0), 0u);
  EXPECT_EQ(Snapshot(folder.Path()), before);
}

}  // namespace
