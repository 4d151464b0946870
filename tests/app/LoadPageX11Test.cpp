// The load page of one row on a virtual X server, driven through the X server alone: velquin-host
// starts the wizard with three overlapping views of a real photograph; after the panorama button
// the load page shows them in its strip; Add opens the file window, which Escape closes; a folder
// dragged from another program (the X drag-and-drop protocol, raw Xlib) adds its two photos but
// not its sub-folder's; "Process >" leads to the progress page, where Escape asks whether to quit
// while the stitch runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/CbrevResources.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiResources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/XServerTest.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Screenshot;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class LoadPageOnX : public apptest::AppTest {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram({"xvfb-run", "xdotool", "xwininfo", "import", "convert"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    tools = testsupport::ToolsDir();
    bin = tools + "/../bin";
    if (!testsupport::HaveProgram(bin + "/velquin-host") || !testsupport::HaveProgram(bin + "/velquin"))
      GTEST_SKIP() << "the wizard's programs are not built";
    if (!testsupport::HaveProgram(tools + "/xdnd_drop_probe") || !testsupport::HaveProgram(bin + "/wizard_flow_tool_views"))
      GTEST_SKIP() << "the test tools are not built";
    const char* photo = std::getenv("VELQUIN_SAMPLE_PHOTO");
    source = photo ? photo : "/usr/share/backgrounds/mate/nature/Dune.jpg";
    if (!fs::exists(source)) GTEST_SKIP() << "the sample photograph " << source << " is missing";
  }

  // `count` views of the sample photograph in the folder, their paths in order.
  std::vector<std::string> Views(const std::string& into, int count) {
    fs::create_directories(into);
    int status = -1;
    const std::string list = testsupport::RunCommand(Quoted(bin + "/wizard_flow_tool_views") + " " + Quoted(source) +
                                                         " " + Quoted(into) + " " + std::to_string(count),
                                                     &status);
    std::vector<std::string> paths;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) paths.push_back(line);
    EXPECT_EQ(status, 0) << list;
    return paths;
  }

  // The header picture of the page is on the screenshot. The pictures of the pages differ little:
  // (92, 36) is in the progress page's sun and the sky of the others.
  static void ExpectBanner(const Screenshot& s, int bitmap, const std::string& what) {
    std::unique_ptr<plat::GdiBitmap> banner = plat::LoadBitmapResource(bitmap, false);
    ASSERT_NE(banner, nullptr);
    for (const auto& [x, y] : {std::pair{5, 5}, std::pair{92, 36}, std::pair{100, 90}, std::pair{590, 100}}) {
      const uint32_t p = banner->Pixel(x, y);
      EXPECT_EQ(s.At(x, y), CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF)) << what << " " << x << "," << y;
    }
  }

  std::string tools, bin, source;
};

TEST_F(LoadPageOnX, TheStripShowsTheCommandLinePhotosTakesADroppedFolderAndProcessStartsTheStitch) {
  // Five views of one row: the first three on the command line, the last two dropped, so that the
  // five make one panorama. (The same photo loaded twice makes a row that cannot be assembled: the
  // stitch would stop with its message instead of running on.)
  const std::vector<std::string> views = Views(folder.File("views"), 5);
  ASSERT_EQ(views.size(), 5u);
  const std::vector<std::string> photos(views.begin(), views.begin() + 3);
  // The folder to drop: two photos, and a sub-folder whose photo stays out.
  const std::string trip = folder.File("My trip");
  fs::create_directories(trip + "/sub");
  fs::copy_file(views[3], trip + "/one.jpg");
  fs::copy_file(views[4], trip + "/two.jpg");
  fs::copy_file(views[0], trip + "/sub/three.jpg");
  const std::string shots = tools + "/screenshots";
  fs::create_directories(shots);
  const std::string loaded = shots + "/load_page_photos.png", dropped = shots + "/load_page_dropped.png",
                    progress = shots + "/load_page_progress.png", chooser = shots + "/load_page_add.png",
                    question = shots + "/load_page_question.png";
  const std::string uri = "file://" + folder.File("My%20trip");

  // Process: the first page button from the right, 4 pixels above the bottom.
  const std::string script =
      testsupport::ScriptWaits() + "export VELQUIN_CONFIG_DIR=" + Quoted(folder.File("config")) + "\n" +
      Quoted(bin + "/velquin-host") + " " +
      Quoted(photos[0]) + " " + Quoted(photos[1]) + " " + Quoted(photos[2]) + " > " + Quoted(folder.File("host.txt")) +
      " 2>&1 & pid=$!\n"
      "for i in $(seq 1200); do kill -0 $pid 2>/dev/null || break\n"
      "  W=$(xdotool search --name '^Velquin$' 2>/dev/null | head -1)\n"
      "  [ -n \"$W\" ] && xwininfo -id $W 2>/dev/null | grep -q IsViewable && break; sleep 0.1; done\n"
      "sleep 0.5\n"
      "echo window $W\n"
      "xdotool mousemove --window $W 150 265 && sleep 0.2 && xdotool click 1\n"
      // Until the three thumbnails stand on the strip's ground.
      "until_unlike $W 570 390 68 170 178 170 288 170\n"
      "import -window $W " + Quoted(loaded) + "\n"
      // Add: the file window made of the program's widgets, closed again with Escape.
      "xdotool mousemove --window $W 561 431 && sleep 0.2 && xdotool click 1\n"
      "for i in $(seq 300); do F=$(xdotool search --onlyvisible --name '^Load Images$' 2>/dev/null | head -1)\n"
      "  [ -n \"$F\" ] && break; sleep 0.1; done\n"
      "echo chooser $F\n"
      "sleep 1; import -window $F " + Quoted(chooser) + "\n"
      "xdotool windowfocus --sync $F 2>/dev/null; xdotool key Escape\n"
      "for i in $(seq 300); do xdotool search --onlyvisible --name '^Load Images$' >/dev/null 2>&1 || break; sleep 0.1; done\n"
      "xdotool search --onlyvisible --name '^Load Images$' >/dev/null 2>&1 || echo closed 1\n"
      "xdotool mousemove --window $W 580 10\n"
      "for i in 1 2 3; do " + Quoted(tools + "/xdnd_drop_probe") + " source $W " + Quoted(uri) +
      " > " + Quoted(folder.File("drag.txt")) + " 2>&1 && break; sleep 1; done\n"
      "cat " + Quoted(folder.File("drag.txt")) + "\n"
      // Until the two dropped photos stand beside them; then a moment for anything that should
      // not come.
      "until_unlike $W 570 390 68 170 178 170 288 170 398 170 508 170\n"
      "sleep 1\n"
      "import -window $W " + Quoted(dropped) + "\n"
      // The stitch of five small photos takes about a second in an optimised build: Escape goes
      // right after the click, and reaches the wizard while the stitch runs.
      "xdotool mousemove --window $W 561 464 && sleep 0.2 && xdotool click 1\n"
      "xdotool windowfocus --sync $W 2>/dev/null; xdotool key Escape\n"
      "for i in $(seq 1200); do B=$(xdotool search --onlyvisible --name '^Velquin$' | grep -v \"^$W$\" | head -1)\n"
      "  [ -n \"$B\" ] && break; sleep 0.1; done\n"
      "echo question $B\n"
      // The question holds the stitch where it was: the progress page is still shown behind it,
      // and the question is painted over it (it shows black until its first paint). The page is
      // taken as the screen shows it (-screen): a window's own image holds nothing where another
      // window covers it, and the server gives that part as black.
      "until_painted $B 4 4\n"
      "eval $(xdotool getwindowgeometry --shell $W); WX=$X; WY=$Y\n"
      "eval $(xdotool getwindowgeometry --shell $B); echo box $((X - WX)) $((Y - WY))\n"
      "import -window $B " + Quoted(question) + "\n"
      "import -screen -window $W " + Quoted(progress) + "\n"
      "kill $pid 2>/dev/null; wait $pid 2>/dev/null; echo ended\n";
  const std::string file = folder.Write("user.sh", script);
  const std::string output = testsupport::RunCommand(testsupport::XvfbRun() + "bash " + Quoted(file) + " 2>&1");
  std::map<std::string, std::string> v = testsupport::LineValues(output);
  ASSERT_FALSE(v["window"].empty()) << output << testsupport::ReadFileBytes(folder.File("host.txt"));
  // Add opened the file window, and Escape closed it.
  EXPECT_FALSE(v["chooser"].empty()) << output;
  EXPECT_EQ(v["closed"], "1") << output;
  // The drag was accepted and the drop taken.
  EXPECT_EQ(v["status"], "1") << output;
  EXPECT_EQ(v["finished"], "1") << output;

  RegisterWizardResources();
  // The strip (content left and top (4, 114), 592 wide, down to 416) lists the thumbnails in one
  // row, 96 pixels wide each with its name below, 110 pixels apart from x = 20.
  const auto count = [](const Screenshot& s, int left, int top, int right, int bottom) {
    const CtbColor ground = s.At(570, 390);
    return s.Count(left, top, right, bottom, [&](const CtbColor& c) { return !(c == ground); });
  };
  const Screenshot page = testsupport::ReadScreenshot(loaded);
  ASSERT_EQ(page.width, 600);
  ExpectBanner(page, 150, "the load page");
  EXPECT_GT(count(page, 20, 128, 336, 218), 3 * 90 * 80) << "the three photos (screenshot " << loaded << ")";
  EXPECT_LT(count(page, 345, 128, 570, 218), 50) << "nothing more (screenshot " << loaded << ")";
  const Screenshot after = testsupport::ReadScreenshot(dropped);
  EXPECT_GT(count(after, 20, 128, 336, 218), 3 * 90 * 80) << "the three photos (screenshot " << dropped << ")";
  EXPECT_GT(count(after, 345, 128, 560, 218), 2 * 90 * 80) << "the two dropped photos (screenshot " << dropped << ")";
  EXPECT_LT(count(after, 6, 230, 570, 390), 50) << "not the sub-folder's (screenshot " << dropped << ")";
  // The wizard still listens to the display while it stitches: Escape asks whether to quit, with
  // the progress page behind the question.
  EXPECT_FALSE(v["question"].empty()) << "no quit question during the stitch\n"
                                      << output << testsupport::ReadFileBytes(folder.File("host.txt"));
  const Screenshot stitching = testsupport::ReadScreenshot(progress);
  ExpectBanner(stitching, 152, "the progress page behind the question (screenshot " + progress + ")");
  // The question paints while the stitch waits for its answer: its face, not the black of a window
  // that was never painted, the same face as the page's ground beside the preview.
  const Screenshot box = testsupport::ReadScreenshot(question);
  ASSERT_GT(box.width, 8) << "screenshot " << question;
  EXPECT_EQ(box.At(4, 4), stitching.At(2, 290)) << "the quit question is painted (screenshot " << question << ")";
  // The page's screenshot shows the question where it stands over the page, as painted, and the
  // page around it (no black block over the preview and its frame).
  ASSERT_FALSE(v["box"].empty()) << output;
  const testsupport::Box at = testsupport::BoxAfter(output, "box");
  ASSERT_TRUE(at.x >= 0 && at.y >= 0 && at.x + box.width <= stitching.width && at.y + box.height <= stitching.height)
      << output;
  int differing = 0;
  for (int y = 0; y < box.height; ++y)
    for (int x = 0; x < box.width; ++x) differing += !(stitching.At(at.x + x, at.y + y) == box.At(x, y));
  EXPECT_EQ(differing, 0) << "the question over the page (screenshots " << progress << ", " << question << ")";
}

}  // namespace
