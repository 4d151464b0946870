// The whole wizard as a user meets it, on a virtual X server: velquin-host starts the wizard with
// real overlapping photographs (views cut from one photograph as a camera turning on a tripod sees
// them), and the test drives it through the X server alone (xdotool clicks and keys where the
// pages put their buttons, screenshots read back through ImageMagick; nothing is called in the
// programs). A page is recognised by its header picture. The files the wizard writes are read by
// independent tools: ImageMagick, ffprobe and ffmpeg (which decodes the movie), xmllint, and the
// project tool, which opens the project again. The screenshots of every page are kept in the tests'
// screenshots folder.
//
// A page whose source is not in the tree yet cannot be driven: the run stops there and is reported
// as skipped, naming the page; once the page is in the tree, anything short of the expected page on
// the screen is a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/CbrevResources.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "platform/GdiBitmap.h"
#include "platform/GdiDC.h"
#include "platform/GdiResources.h"
#include "platform/PlatMessagePrompter.h"
#include "platform/WindowPrompter.h"
#include "stitch/StitchStatus.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/HandHeldViews.h"
#include "tests/support/XServerTest.h"
#include "ui/CtkDialog.h"
#include "ui/Ctx2DDraw.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Box;
using testsupport::Screenshot;

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Polls `done` every 100 ms until it holds or `seconds` have passed; whether it held.
bool WaitUntil(const std::function<bool()>& done, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Generous limits: the test programs are built with the sanitizers and CI machines are small and
// busy.
constexpr double kWindowSeconds = 60;
constexpr double kStitchSeconds = 900;

// The wizard's window: 600 x 480, its pages' shared frame.
constexpr int kWidth = 600;
constexpr int kHeight = 480;
constexpr int kContentLeft = 4;
constexpr int kContentTop = 114;
constexpr int kContentWidth = kWidth - 8;
// The page buttons at the bottom right: position 1 is the rightmost, each further one 74 pixels to
// the left; 70 x 23 pixels, 4 above the bottom edge.
constexpr int PageButtonX(int position) { return kWidth - 74 * position + 35; }
constexpr int kPageButtonY = kHeight - 4 - 23 / 2 - 1;

// The pages, by the header picture each shows.
enum Page { kUnknownPage = 0, kWelcome = 149, kLoadRow = 150, kProgress = 152, kPublish = 153, kSave = 154 };

std::string PageName(int page) {
  switch (page) {
    case kWelcome: return "the Welcome page";
    case kLoadRow: return "the load page for one row";
    case kProgress: return "the Progress page";
    case kPublish: return "the Publish page";
    case kSave: return "the Save page";
    default: return "no page";
  }
}

// A virtual X server for one test: xvfb-run runs a keeper that writes the display's name and
// authority file and then waits until it is told to stop (or its test is gone).
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const testsupport::TempFolder& folder) : folder_(folder) {}
  ~VirtualDisplay() { Stop(); }

  // Tests started together may pick the same free display number: the one that loses tries again.
  bool Start() {
    const std::string keeper = folder_.Write(
        "keeper.sh", "echo \"$DISPLAY $XAUTHORITY\" > " + Quoted(folder_.File("display.txt")) +
                         "\nwhile [ ! -e " + Quoted(folder_.File("stop")) + " ] && kill -0 " +
                         std::to_string(getpid()) + " 2>/dev/null; do sleep 0.2; done\n");
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Each test starts its search for a free display at a number of its own, so that tests started
      // together rarely race for one (the loser's server can take the winner's socket with it).
      const std::string first = std::to_string(100 + (getpid() * 7 + attempt * 131) % 800);
      const std::string pid = testsupport::RunCommand("xvfb-run -n " + first + " -a -s '-screen 0 1024x768x24 -noreset' bash " +
                                                      Quoted(keeper) +
                                                      " > " + Quoted(folder_.File("xvfb.txt")) + " 2>&1 & echo $!");
      pid_ = std::atoi(pid.c_str());
      const bool started = WaitUntil(
          [&] {
            std::istringstream in(testsupport::ReadFileBytes(folder_.File("display.txt")));
            return static_cast<bool>(in >> display_ >> authority_) || ::kill(pid_, 0) != 0;
          },
          kWindowSeconds);
      // The display counts only once a client can open it.
      int status = 1;
      if (started && !display_.empty()) Run("xdotool getdisplaygeometry > /dev/null 2>&1", &status);
      if (status == 0) return true;
      display_.clear();
      std::remove(folder_.File("display.txt").c_str());
      Stop();
    }
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    folder_.Write("stop", "");
    WaitUntil([&] { return ::kill(pid_, 0) != 0; }, 20);
    std::remove(folder_.File("stop").c_str());
    pid_ = 0;
  }

  // Runs shell commands on this display.
  std::string Run(const std::string& command, int* status = nullptr) const {
    return testsupport::RunCommand("export DISPLAY=" + display_ + " XAUTHORITY=" + Quoted(authority_) + "; " + command,
                                   status);
  }

 private:
  const testsupport::TempFolder& folder_;
  int pid_ = 0;
  std::string display_;
  std::string authority_;
};

// The header pictures, for telling the pages apart.
class Headers {
 public:
  Headers() {
    RegisterWizardResources();
    for (int id : {kWelcome, kLoadRow, kProgress, kPublish, kSave}) pictures_[id] = plat::LoadBitmapResource(id, false);
  }

  // The page whose header picture the screenshot shows. The heading and the text drawn over the
  // picture (from x = 170 to 570) are left out.
  int PageOf(const Screenshot& s) const {
    if (s.width != kWidth || s.height != kHeight) return kUnknownPage;
    for (const auto& [id, picture] : pictures_) {
      if (!picture) continue;
      int same = 0, all = 0;
      for (int y = 0; y < 110; y += 2)
        for (int x = 0; x < kWidth; x += 2) {
          if (x >= 168 && x < 572) continue;
          const uint32_t p = picture->Pixel(x, y);
          same += s.At(x, y) == CtbColor((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
          ++all;
        }
      if (same * 50 >= all * 49) return id;
    }
    return kUnknownPage;
  }

 private:
  std::map<int, std::unique_ptr<plat::GdiBitmap>> pictures_;
};

// Whether two screenshots agree over a rectangle.
bool SameIn(const Screenshot& a, const Screenshot& b, const Box& r) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = r.y; y < r.y + r.height; ++y)
    for (int x = r.x; x < r.x + r.width; ++x)
      if (!(a.At(x, y) == b.At(x, y))) return false;
  return true;
}

// How many pixels of a rectangle are not the colour.
int OtherThan(const Screenshot& s, const Box& r, const CtbColor& colour) {
  return s.Count(r.x, r.y, r.x + r.width, r.y + r.height, [&](const CtbColor& c) { return !(c == colour); });
}

// The one-row strip lists the thumbnails in one row, 96 pixels wide each, 110 pixels apart from
// x = 20: how many of its first five places hold a thumbnail on the strip's ground.
int StripThumbnails(const Screenshot& s, const CtbColor& ground) {
  int n = 0;
  for (int slot = 0; slot < 5; ++slot) n += OtherThan(s, Box{20 + 110 * slot, 128, 96, 90}, ground) > 40 * 30;
  return n;
}

// The strip is painted with `count` thumbnails: nothing but them differs from its ground.
bool StripPainted(const Screenshot& s, const CtbColor& ground, int count) {
  return StripThumbnails(s, ground) == count &&
         OtherThan(s, Box{20 + 110 * count, 128, 556 - 110 * count, 90}, ground) < 50 &&
         OtherThan(s, Box{10, 240, 560, 150}, ground) < 50;
}

// A push button is painted: its frame and its text stand out from the ground beside it (taken 2
// pixels left of it), where a button left blank shows nothing but that ground.
bool ButtonPainted(const Screenshot& s, const Box& button) {
  const CtbColor ground = s.At(button.x - 2, button.y + button.height / 2);
  int ink = 0;
  for (int y = button.y; y < button.y + button.height; ++y)
    for (int x = button.x + 4; x < button.x + button.width - 4; ++x) {
      const CtbColor c = s.At(x, y);
      ink += c.red + c.green + c.blue < 3 * 110;
    }
  return OtherThan(s, button, ground) > 150 && ink > 20;
}

// The same for a page button (position as PageButtonX counts).
bool PageButtonPainted(const Screenshot& s, int position) {
  return ButtonPainted(s, Box{kWidth - 74 * position, kHeight - 4 - 23, 70, 23});
}

// The first and last columns of a rectangle where text is painted (dark pixels); -1, -1 for none.
std::pair<int, int> InkColumns(const Screenshot& s, const Box& r) {
  int first = -1, last = -1;
  for (int x = r.x; x < r.x + r.width; ++x)
    for (int y = r.y; y < r.y + r.height; ++y) {
      const CtbColor c = s.At(x, y);
      if (c.red + c.green + c.blue < 3 * 110) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  return {first, last};
}

// The width of a text in the pages' standard font, measured off screen.
int TextWidth(const char* text) {
  plat::GdiDC dc;
  Ctx2DDraw draw;
  draw.SetTarget(&dc);
  draw.SetStandardFont(0);
  const int width = draw.GetTextExtent(text).cx;
  draw.SetTarget(nullptr);
  return width;
}

class WizardEndToEnd : public apptest::AppTest {
 protected:
  void SetUp() override {
    const std::string missing = testsupport::MissingProgram(
        {"xvfb-run", "xdotool", "xwininfo", "import", "convert", "identify", "ffprobe", "ffmpeg", "xmllint"});
    if (!missing.empty()) GTEST_SKIP() << missing << " is not installed";
    tools = testsupport::ToolsDir();
    bin = tools + "/../bin";
    if (!testsupport::HaveProgram(bin + "/velquin-host") || !testsupport::HaveProgram(bin + "/velquin"))
      GTEST_SKIP() << "the wizard's programs are not built";
    const char* photo = std::getenv("VELQUIN_SAMPLE_PHOTO");
    source = photo ? photo : "/usr/share/backgrounds/mate/nature/Dune.jpg";
    if (!fs::exists(source)) GTEST_SKIP() << "the sample photograph " << source << " is missing";
    shots = tools + "/screenshots";
    fs::create_directories(shots);
    work = folder.File("work");
    fs::create_directories(work);
    display = std::make_unique<VirtualDisplay>(folder);
    ASSERT_TRUE(display->Start()) << testsupport::ReadFileBytes(folder.File("xvfb.txt"));
  }

  // A host still running is ended; the wizard ends with its display.
  void TearDown() override {
    const int host = std::atoi(testsupport::ReadFileBytes(folder.File("host.pid")).c_str());
    if (host > 0 && ::kill(host, 0) == 0) {
      ::kill(host, SIGTERM);
      WaitUntil([&] { return ::kill(host, 0) != 0; }, 20);
    }
    display.reset();
  }

  // Views cut from the sample photograph, as a camera turning about its vertical axis sees them.
  std::vector<std::string> Photos(int count) {
    const std::string views = folder.File("views");
    fs::create_directories(views);
    int status = -1;
    const std::string list = testsupport::RunCommand(Quoted(bin + "/wizard_flow_tool_views") + " " +
                                                         Quoted(source) + " " + Quoted(views) + " " +
                                                         std::to_string(count),
                                                     &status);
    std::vector<std::string> photos;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) photos.push_back(line);
    EXPECT_EQ(status, 0) << list;
    EXPECT_EQ(photos.size(), static_cast<size_t>(count)) << list;
    return photos;
  }

  // Photos taken by hand, as JPEG files.
  std::vector<std::string> HandHeldPhotos(const testsupport::HandHeldViews& settings) {
    const std::vector<std::unique_ptr<CtbImageT<CtbColor>>> views = testsupport::MakeHandHeldViews(settings);
    const std::string folderOfViews = folder.File("views");
    fs::create_directories(folderOfViews);
    std::vector<std::string> photos;
    for (size_t k = 0; k < views.size(); ++k) {
      const std::string path = folderOfViews + "/hand" + std::to_string(k + 1) + ".jpg";
      EXPECT_TRUE(views[k] && CtbJPGSaver(92).Save(views[k].get(), path)) << path;
      photos.push_back(path);
    }
    return photos;
  }

  // Starts the host with the photos, in the work folder, with its own settings and home folder;
  // waits for the wizard's window.
  void StartWizard(const std::vector<std::string>& photos) {
    fs::create_directories(folder.File("home"));
    // The cylinder view draws through the server's OpenGL.
    std::string command = "cd " + Quoted(work) + "\nexport VELQUIN_CONFIG_DIR=" + Quoted(folder.File("config")) +
                          "\nexport HOME=" + Quoted(folder.File("home")) +
                          "\nexport XDG_CONFIG_HOME=" + Quoted(folder.File("home/.config")) +
                          "\nexport XDG_DATA_HOME=" + Quoted(folder.File("data")) + "\n" +
                          testsupport::WithoutLeakCheck() + Quoted(bin + "/velquin-host");
    for (const std::string& p : photos) command += " " + Quoted(p);
    command += " > " + Quoted(folder.File("host.txt")) + " 2>&1 & pid=$!\necho $pid > " +
               Quoted(folder.File("host.pid")) + "\nwait $pid\necho $? > " + Quoted(folder.File("status.txt")) + "\n";
    display->Run("bash " + Quoted(folder.Write("host.sh", command)) + " > /dev/null 2>&1 &");
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (const std::string& w : Windows("^Velquin$"))
            if (SizeOf(w) == std::pair{kWidth, kHeight}) {
              wizard = w;
              return true;
            }
          return false;
        },
        kWindowSeconds))
        << HostOutput();
  }

  // The visible top-level windows whose names match.
  std::vector<std::string> Windows(const std::string& name) const {
    std::vector<std::string> ids;
    std::istringstream in(display->Run("xdotool search --onlyvisible --name " + Quoted(name) + " 2>/dev/null"));
    for (std::string id; in >> id;) ids.push_back(id);
    return ids;
  }

  std::pair<int, int> SizeOf(const std::string& window) const {
    std::pair<int, int> size{0, 0};
    std::istringstream in(display->Run("xwininfo -id " + window + " 2>/dev/null | sed -n "
                                       "'s/^  Width: //p; s/^  Height: //p'"));
    in >> size.first >> size.second;
    return size;
  }

  // Without a window id, import would wait for a click on the screen: nothing is taken. It may
  // wait so as well for a window that goes while it looks for it (its program ended): it is given
  // a minute.
  Screenshot Shoot(const std::string& window, const std::string& png) const {
    if (window.empty()) return Screenshot{};
    display->Run("timeout 60 import -window " + window + " " + Quoted(png) + " 2>/dev/null");
    return testsupport::ReadScreenshot(png);
  }

  // The wizard's window as it is now, read as raw pixels (one ImageMagick run, not three; given a
  // minute, as a shot is).
  Screenshot Now() const {
    Screenshot s;
    if (wizard.empty()) return s;
    display->Run("timeout 60 import -window " + wizard + " -depth 8 rgb:" + Quoted(folder.File("now.rgb")) +
                 " 2>/dev/null");
    s.rgb = testsupport::ReadFileBytes(folder.File("now.rgb"));
    if (s.rgb.size() == size_t(3) * kWidth * kHeight) {
      s.width = kWidth;
      s.height = kHeight;
    }
    return s;
  }

  // Waits for the page to show and for its painting to settle (two screenshots alike), keeps that
  // screenshot as `name` and gives it.
  // A page that keeps changing (the Progress page) is taken as soon as it shows.
  Screenshot WaitForPage(int page, const std::string& name, double seconds = kWindowSeconds, bool settle = true) {
    Screenshot s;
    int shown = kUnknownPage;
    const bool reached = WaitUntil(
        [&] {
          Screenshot next = Now();
          shown = headers.PageOf(next);
          const bool settled = shown == page && (!settle || SameIn(next, s, Box{0, 0, kWidth, kHeight}));
          s = std::move(next);
          return settled;
        },
        seconds);
    const std::string kept = Keep(name);
    EXPECT_TRUE(reached) << "waited for " << PageName(page) << ", the wizard shows " << PageName(shown)
                         << " (screenshot " << kept << ")\n"
                         << HostOutput();
    return s;
  }

  // Copies the last screenshot of the wizard into the screenshots folder.
  std::string Keep(const std::string& name) const {
    const std::string kept = shots + "/" + name;
    testsupport::RunCommand("convert -size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -depth 8 rgb:" +
                            Quoted(folder.File("now.rgb")) + " " + Quoted(kept));
    return kept;
  }

  // A click; on the wizard's window the pointer then moves off to the banner, so that no tooltip
  // or hover stays.
  void Click(const std::string& window, int x, int y) const {
    std::string command = "xdotool mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) +
                          " && sleep 0.1 && xdotool click 1";
    if (window == wizard) command += " && sleep 0.1 && xdotool mousemove --window " + window + " 20 20";
    display->Run(command);
  }
  void Key(const std::string& window, const std::string& key) const {
    display->Run("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool key " + key);
  }

  // The message box of that text that shows now; empty when none comes.
  std::string WaitForBox(const std::string& text, int icon, int buttons, double seconds = kWindowSeconds) const {
    const plat::WindowPrompter::Layout box = plat::WindowPrompter::Measure(text, icon, buttons);
    std::string found;
    WaitUntil(
        [&] {
          for (const std::string& w : Windows("^Velquin$"))
            if (w != wizard && SizeOf(w) == std::pair{box.width, box.height}) found = w;
          return !found.empty();
        },
        seconds);
    return found;
  }

  // Waits for a message box of the text's size, clicks its button (0 the first) and waits for it
  // to go; false when no such box came.
  bool Answer(const std::string& text, int icon, int buttons, int button, double seconds = kWindowSeconds) {
    const plat::WindowPrompter::Layout box = plat::WindowPrompter::Measure(text, icon, buttons);
    const std::string found = WaitForBox(text, icon, buttons, seconds);
    if (found.empty()) return false;
    // The box painted, then the answer.
    WaitUntil([&] { return OtherThan(Shoot(found, folder.File("box.png")), Box{0, 0, box.width, box.height},
                                     CtbColor(0, 0, 0)) > 0; },
              kWindowSeconds);
    const plat::GdiBox& b = box.buttons.at(static_cast<size_t>(button));
    Click(found, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
    return WaitUntil([&] { return SizeOf(found).first == 0; }, kWindowSeconds);
  }

  // Another dialog than the wizard and its message boxes (tooltips are small and have no name);
  // empty when there is none.
  std::string OtherDialog() const {
    for (const std::string& w : Windows(".")) {
      std::string name = display->Run("xdotool getwindowname " + w + " 2>/dev/null");
      while (!name.empty() && name.back() == '\n') name.pop_back();
      if (name != "Velquin" && name != "Velquin host" && SizeOf(w).first >= 300) return w;
    }
    return {};
  }

  // Waits for the file dialog, types the name into its name box (which has the focus) and
  // confirms with Return.
  bool SaveAs(const std::string& name, double seconds) {
    std::string dialog;
    if (!WaitUntil([&] { return !(dialog = OtherDialog()).empty(); }, seconds)) return false;
    WaitUntil([&] { return OtherThan(Shoot(dialog, folder.File("dialog.png")), Box{0, 0, 100, 100},
                                     CtbColor(0, 0, 0)) > 0; },
              kWindowSeconds);
    display->Run("xdotool windowfocus --sync " + dialog + " 2>/dev/null; xdotool type --delay 30 " + Quoted(name) +
                 " && xdotool key Return");
    return WaitUntil([&] { return SizeOf(dialog).first == 0; }, kWindowSeconds);
  }

  // Waits for the host (and so the wizard) to end; its status, or -1 when it did not end.
  int WaitForEnd() {
    int status = -1;
    WaitUntil(
        [&] {
          std::istringstream in(testsupport::ReadFileBytes(folder.File("status.txt")));
          return static_cast<bool>(in >> status);
        },
        kWindowSeconds);
    return status;
  }

  std::string HostOutput() const { return "host and wizard said:\n" + testsupport::ReadFileBytes(folder.File("host.txt")); }

  // The files of the work folder.
  std::set<std::string> Written() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work)) names.insert(entry.path().filename().string());
    return names;
  }

  // A window's close box. Without a window manager, the request that a manager's close box sends.
  virtual void CloseBox(const std::string& window) const {
    display->Run(Quoted(tools + "/x11_close_request") + " " + window + " 2>/dev/null");
  }
  virtual bool Managed() const { return false; }

  // The windows among `windows` in the order they are stacked, the lowest first: as the window
  // manager keeps its clients when one runs, else as the server keeps the root's children.
  std::vector<std::string> Stacking(const std::vector<std::string>& windows) const {
    std::vector<unsigned long> ids;
    if (Managed()) {
      std::string list = display->Run("xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null");
      const size_t hash = list.find('#');
      list = hash == std::string::npos ? std::string() : list.substr(hash + 1);
      std::replace(list.begin(), list.end(), ',', ' ');
      std::istringstream in(list);
      for (std::string id; in >> id;) ids.push_back(std::stoul(id, nullptr, 0));
    } else {
      // Listed the topmost first.
      std::istringstream in(
          display->Run("xwininfo -root -children 2>/dev/null | sed -n 's/^ *\\(0x[0-9a-f]*\\) .*/\\1/p'"));
      for (std::string id; in >> id;) ids.insert(ids.begin(), std::stoul(id, nullptr, 0));
    }
    std::vector<std::string> stacked;
    for (const unsigned long id : ids)
      for (const std::string& w : windows)
        if (std::stoul(w) == id) stacked.push_back(w);
    return stacked;
  }
  static std::string Names(const std::vector<std::string>& windows, const std::vector<std::string>& names,
                           const std::vector<std::string>& order) {
    std::string text;
    for (const std::string& w : order)
      for (size_t i = 0; i < windows.size(); ++i)
        if (windows[i] == w) text += (text.empty() ? "" : ", ") + names[i];
    return text.empty() ? "none of them" : text;
  }

  // The host's close box brings the wizard's windows to the front in their order from the bottom
  // (the host first), the topmost active where a window manager runs; the wizard's close box and Yes
  // to the quit question then end them all, with nothing written.
  void CloseBoxesBringUpAndQuit(const std::string& host, const std::vector<std::string>& order,
                                const std::vector<std::string>& names) {
    std::vector<std::string> stacked;
    CloseBox(host);
    EXPECT_TRUE(WaitUntil([&] { return (stacked = Stacking(order)) == order; }, kWindowSeconds))
        << "after the host's close box, stacked from the bottom: " << Names(order, names, stacked) << "\n"
        << HostOutput();
    if (Managed()) {
      std::string active;
      EXPECT_TRUE(WaitUntil([&] { return (active = display->Run("xdotool getactivewindow 2>/dev/null")) ==
                                         order.back() + "\n"; },
                            kWindowSeconds))
          << "after the host's close box, the active window is " << active << names.back() << " is "
          << order.back();
    }

    CloseBox(wizard);
    ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0))
        << "no quit question\n" << HostOutput();
    EXPECT_EQ(WaitForEnd(), 0) << "the wizard did not end\n" << HostOutput();
    EXPECT_TRUE(Written().empty());
  }

  // Load Images open over the wizard, as a user meets it: it stays above the wizard, and the
  // wizard above its host, when the host is clicked or was brought in front; the host's close box
  // brings the wizard and Load Images to the front, Load Images above (and, with a window manager,
  // taking the keyboard). The wizard's own close box and Yes to the quit question then end Load
  // Images and the wizard, with nothing added or written.
  void LoadImagesOverTheWizard() {
    if (!Managed() && !testsupport::HaveProgram(tools + "/x11_close_request"))
      GTEST_SKIP() << "x11_close_request is not built";
    const std::vector<std::string> photos = Photos(2);
    ASSERT_EQ(photos.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(StartWizard(photos));
    WaitForPage(kWelcome, "files_1_welcome.png");
    const std::vector<std::string> hosts = Windows("^Velquin host$");
    ASSERT_EQ(hosts.size(), 1u) << HostOutput();
    const std::string host = hosts[0];
    Click(wizard, kWidth / 4, 265);
    WaitForPage(kLoadRow, "files_2_load.png");
    // Add, above Process.
    Click(wizard, kWidth - 74 + 35, 480 - 37 - 23 + 11);
    std::vector<std::string> chooser;
    ASSERT_TRUE(WaitUntil([&] { return !(chooser = Windows("^Load Images$")).empty(); }, kWindowSeconds))
        << "no file window for Add\n" << HostOutput();
    const std::string files = chooser[0];
    const std::vector<std::string> order = {host, wizard, files};
    const std::vector<std::string> names = {"the host", "the wizard", "Load Images"};
    std::vector<std::string> stacked;
    const auto inOrder = [&] { return (stacked = Stacking(order)) == order; };
    EXPECT_TRUE(WaitUntil(inOrder, kWindowSeconds)) << "stacked from the bottom: " << Names(order, names, stacked);

    // A click on the host, beside the file window.
    Click(host, 8, 280);
    EXPECT_TRUE(WaitUntil(inOrder, kWindowSeconds))
        << "after a click on the host, stacked from the bottom: " << Names(order, names, stacked);
    // Without a window manager, a program may put the host in front of them.
    if (!Managed()) display->Run("xdotool windowraise " + host + " 2>/dev/null");

    CloseBoxesBringUpAndQuit(host, order, names);
  }

  // A message box over the preferences, as a user meets it: "Please enter a number." for letters
  // typed in the focal field. The host's close box brings the wizard, the preferences and the box to
  // the front in that order, the box active (with a window manager); the wizard's close box and
  // Yes to the quit question then end the box, the preferences and the wizard, with nothing
  // written.
  void MessageBoxOverThePreferences() {
    if (!Managed() && !testsupport::HaveProgram(tools + "/x11_close_request"))
      GTEST_SKIP() << "x11_close_request is not built";
    const std::vector<std::string> photos = Photos(2);
    ASSERT_EQ(photos.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(StartWizard(photos));
    WaitForPage(kWelcome, "box_1_welcome.png");
    const std::vector<std::string> hosts = Windows("^Velquin host$");
    ASSERT_EQ(hosts.size(), 1u) << HostOutput();
    const std::string host = hosts[0];
    Click(wizard, kWidth / 4, 265);
    WaitForPage(kLoadRow, "box_2_load.png");
    display->Run("xdotool windowfocus --sync " + wizard + " 2>/dev/null; xdotool keydown shift key v o r n keyup shift");
    std::vector<std::string> found;
    ASSERT_TRUE(WaitUntil([&] { return !(found = Windows("^Preferences$")).empty(); }, kWindowSeconds))
        << "no preferences after the hidden sequence\n" << HostOutput();
    const std::string preferences = found[0];
    // Letters after the focal length, then Return.
    Click(preferences, CtkDialog::UnitsToPixelsX(96 + 24), CtkDialog::UnitsToPixelsY(99 + 7));
    display->Run("xdotool windowfocus --sync " + preferences + " 2>/dev/null; xdotool type mm && xdotool key Return");
    const std::string text = "Please enter a number.";
    const std::string box = WaitForBox(text, plat::kPromptIconExclamation, plat::kPromptButtonsOk);
    ASSERT_FALSE(box.empty()) << "no message box for the focal length\n" << HostOutput();
    const std::vector<std::string> order = {host, wizard, preferences, box};
    const std::vector<std::string> names = {"the host", "the wizard", "the preferences", "the message box"};

    // The host clicked (without a window manager, raised), then its close box.
    Click(host, 8, 280);
    if (!Managed()) display->Run("xdotool windowraise " + host + " 2>/dev/null");
    CloseBoxesBringUpAndQuit(host, order, names);
  }

  // The page's source, which must be in the tree for the run to go on to it.
  static bool PageBuilt(const std::string& file) {
    return fs::exists(std::string(VELQUIN_SOURCE_DIR) + "/app/pages/" + file);
  }

  std::string tools, bin, source, shots, work;
  std::unique_ptr<VirtualDisplay> display;
  Headers headers;
  std::string wizard;
};

// Until a page is in the tree the run ends there, reported as skipped with the page named.
// The wizard is quit first, and must end well.
#define REQUIRE_PAGE(file, name)                                                                         \
  if (!PageBuilt(file)) {                                                                               \
    Key(wizard, "Escape");                                                                              \
    ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation,                  \
                       plat::kPromptButtonsYesNo, 0));                                                  \
    ASSERT_EQ(WaitForEnd(), 0) << HostOutput();                                                         \
    GTEST_SKIP() << name << " is not built yet: the run stops before it";                              \
  }

TEST_F(WizardEndToEnd, PhotosBecomeASavedPanoramaAMovieAndAProjectThroughTheMouseAlone) {
  const std::vector<std::string> photos = Photos(5);
  ASSERT_EQ(photos.size(), 5u);
  ASSERT_NO_FATAL_FAILURE(StartWizard(photos));

  // Welcome: the panorama, one row of photos.
  WaitForPage(kWelcome, "wizard_1_welcome.png");
  REQUIRE_PAGE("CbrevPageLoadMonoBand.cpp", "The load page for one row");
  Click(wizard, kWidth / 4, 265);

  // Load: the command line's photos are in the strip; Process.
  const Box strip{kContentLeft + 2, kContentTop + 2, kContentWidth - 4, 480 - 37 - kContentTop - 23 - 4 - 4};
  Screenshot load = WaitForPage(kLoadRow, "wizard_2_load.png");
  const CtbColor stripGround = load.At(strip.x + strip.width - 3, strip.y + strip.height - 3);
  EXPECT_GT(OtherThan(load, strip, stripGround), 5 * 40 * 30) << "the five photos' thumbnails";
  Click(wizard, PageButtonX(1), kPageButtonY);

  // Progress: the stitch runs; a screenshot once its preview shows.
  WaitForPage(kProgress, "wizard_3_progress.png", kWindowSeconds, false);
  const Box preview{kContentLeft + 3, kContentTop + 23, kContentWidth - 6, 136};
  Screenshot progress = Now();
  WaitUntil(
      [&] {
        progress = Now();
        if (headers.PageOf(progress) != kProgress || Windows("^Velquin$").size() > 1) return true;
        if (OtherThan(progress, preview, progress.At(preview.x + 2, preview.y + 2)) > 2000) {
          Keep("wizard_3_progress.png");
          return true;
        }
        return false;
      },
      kStitchSeconds);

  ASSERT_EQ(Windows("^Velquin$").size(), 1u) << "a message box stopped the stitch\n" << HostOutput();

  // Publish: the stitched panorama, flat.
  REQUIRE_PAGE("CbrevPagePublish.cpp", "The Publish page");
  const Screenshot flat = WaitForPage(kPublish, "wizard_4_publish.png", kStitchSeconds);
  const Box view{kContentLeft + 3, kContentTop + 3, kContentWidth - 6, 250};
  EXPECT_GT(OtherThan(flat, view, flat.At(view.x, view.y + view.height - 1)), 20000) << "the panorama is shown";
  // Flip: turned by 180 degrees; flipped again, as it was. The flat view keeps its zoom but not
  // its scroll position through a new image: Reset Zoom (fit the height, centred) shows both the
  // same way.
  const int buttonsY = kContentTop + 250 + 13 + 4 + 4 + 10;
  const int kFlip = kWidth - 96 + 10, kResetZoom = kWidth - 48 + 10, kViewSwitch = kWidth - 120 + 10;
  Click(wizard, kResetZoom, buttonsY);
  Screenshot fitted = flat;
  WaitUntil([&] { return SameIn(fitted, fitted = Now(), view); }, kWindowSeconds);
  Click(wizard, kFlip, buttonsY);
  EXPECT_TRUE(WaitUntil([&] { return !SameIn(Now(), fitted, view); }, kWindowSeconds))
      << "the first flip turns the panorama";
  Keep("wizard_4_publish_flipped.png");
  Click(wizard, kFlip, buttonsY);
  Click(wizard, kResetZoom, buttonsY);
  EXPECT_TRUE(WaitUntil([&] { return SameIn(Now(), fitted, view); }, kWindowSeconds))
      << "the second flip turns it back (screenshot " << Keep("wizard_4_publish_flipped_twice.png") << ")";
  // The cylinder view, then the flat view again.
  const Screenshot flatAgain = Now();
  Click(wizard, kViewSwitch, buttonsY);
  EXPECT_TRUE(WaitUntil([&] { return !SameIn(Now(), flatAgain, view); }, kWindowSeconds)) << "the cylinder view shows";
  Keep("wizard_4_publish_cylinder.png");
  Click(wizard, kViewSwitch, buttonsY);
  EXPECT_TRUE(WaitUntil([&] { return SameIn(Now(), flatAgain, view); }, kWindowSeconds))
      << "the flat view is back (screenshot " << Keep("wizard_4_publish_back.png") << ")";
  Click(wizard, PageButtonX(1), kPageButtonY);

  // Save: a JPEG at web resolution, then a movie, then the project.
  REQUIRE_PAGE("CbrevPageSave.cpp", "The Save page");
  const Screenshot save = WaitForPage(kSave, "wizard_5_save.png");
  const int q = kContentWidth / 4;
  // The labels, laid out while the page was hidden and fitted to their text then, show it whole:
  // painted from their left edge across the text's width. The quality edit follows its label; the
  // file size labels stand centred under the slider's ends.
  {
    const int quality = TextWidth("Quality:"), small = TextWidth("small file"), large = TextWidth("large file");
    const int editX = kWidth / 12 + quality + 2 + 4;
    struct Label {
      const char* text;
      int left, top, width;
    };
    for (const Label& l : {Label{"Quality:", kWidth / 12, 262, quality},
                           Label{"small file", editX - (small + 2) / 2, 311, small},
                           Label{"large file", editX + 124 - (large + 2) / 2, 311, large},
                           Label{"Estimated file size:", kWidth / 2 + 10, 260, TextWidth("Estimated file size:")},
                           Label{"Download time:", kWidth / 2 + 10, 280, TextWidth("Download time:")}}) {
      const auto [first, last] = InkColumns(save, Box{l.left, l.top, l.width + 2, 16});
      EXPECT_TRUE(first >= l.left && first <= l.left + 3 && last >= l.left + l.width - 4)
          << "\"" << l.text << "\" is " << l.width << " pixels wide from x = " << l.left << ", painted from " << first
          << " to " << last << " (screenshot wizard_5_save.png)";
    }
    // The movie switch, centred under the web button: its box and its whole sentence.
    const int sentence = TextWidth("Output a QuickTime panorama file instead of JPEG");
    const auto [first, last] = InkColumns(save, Box{q - sentence / 2 - 30, 210, sentence + 60, 16});
    EXPECT_TRUE(first >= 0 && first <= q - sentence / 2 && last >= q + sentence / 2)
        << "the movie switch's sentence is " << sentence << " pixels wide, centred on " << q << ", painted from "
        << first << " to " << last << " (screenshot wizard_5_save.png)";
  }
  Click(wizard, q, 160);
  Click(wizard, PageButtonX(1), kPageButtonY);
  // The first save opens beside the photos: the JPEG goes to the work folder by its whole path.
  ASSERT_TRUE(SaveAs(work + "/panorama.jpg", kStitchSeconds)) << "no file dialog for the JPEG\n" << HostOutput();
  ASSERT_TRUE(Answer("File saved successfully.", plat::kPromptIconExclamation, plat::kPromptButtonsOk, 0))
      << "the JPEG was not saved\n" << HostOutput();
  // The message box gone, the Save button that started it is painted, though the pointer is not
  // over it.
  Screenshot saved;
  EXPECT_TRUE(WaitUntil([&] { return PageButtonPainted(saved = Now(), 1); }, kWindowSeconds))
      << "the Save button after the message (screenshot " << Keep("wizard_5_save_saved.png") << ")";
  const Screenshot before = Now();
  Click(wizard, q, 217);
  EXPECT_TRUE(WaitUntil([&] { return !SameIn(Now(), before, Box{q - 150, 205, 300, 24}); }, kWindowSeconds))
      << "the movie box is checked";
  Keep("wizard_5_save_movie.png");
  Click(wizard, PageButtonX(1), kPageButtonY);
  // The second save opens where the first saved: a bare name lands in the work folder, and so does
  // the project, whose name is typed without its extension.
  ASSERT_TRUE(SaveAs("panorama.mov", kStitchSeconds)) << "no file dialog for the movie\n" << HostOutput();
  ASSERT_TRUE(Answer("File saved successfully.", plat::kPromptIconExclamation, plat::kPromptButtonsOk, 0))
      << "the movie was not saved\n" << HostOutput();
  EXPECT_TRUE(WaitUntil([&] { return PageButtonPainted(saved = Now(), 1); }, kWindowSeconds))
      << "the Save button after the second message (screenshot " << Keep("wizard_5_save_movie_saved.png") << ")";
  Click(wizard, PageButtonX(2), kPageButtonY);
  ASSERT_TRUE(SaveAs("row-project", kWindowSeconds)) << "no file dialog for the project\n" << HostOutput();
  ASSERT_TRUE(Answer("File saved successfully.", plat::kPromptIconExclamation, plat::kPromptButtonsOk, 0))
      << "the project was not saved\n" << HostOutput();

  // Quit, with the mouse.
  Click(wizard, kContentLeft + 35, kPageButtonY);
  ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0));
  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
  EXPECT_EQ(Written(), (std::set<std::string>{"panorama.jpg", "panorama.mov", "row-project.tbs"}));

  // The JPEG: the web render, 250 pixels high at most (cropped to what the photos cover), wider
  // than high.
  std::istringstream jpeg(testsupport::RunCommand("identify -format '%m %w %h' " + Quoted(work + "/panorama.jpg")));
  std::string format;
  int width = 0, height = 0;
  jpeg >> format >> width >> height;
  EXPECT_EQ(format, "JPEG");
  EXPECT_GT(height, 150);
  EXPECT_LE(height, 250 + 20);
  EXPECT_GT(width, 2 * height);
  // The movie: Motion-JPEG that ffmpeg decodes whole.
  const std::string movie = testsupport::RunCommand(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=codec_name,nb_read_frames "
      "-of default=noprint_wrappers=1 " + Quoted(work + "/panorama.mov") + " 2>&1");
  EXPECT_TRUE(testsupport::HasLine(movie, "codec_name=mjpeg")) << movie;
  EXPECT_EQ(movie.find("nb_read_frames=0"), std::string::npos) << movie;
  int decode = -1;
  const std::string errors =
      testsupport::RunCommand("ffmpeg -v error -i " + Quoted(work + "/panorama.mov") + " -f null - 2>&1", &decode);
  EXPECT_EQ(decode, 0) << errors;
  EXPECT_EQ(errors, "");
  // The project: well-formed XML that opens again with every shot.
  int lint = -1;
  const std::string lintErrors =
      testsupport::RunCommand("xmllint --noout " + Quoted(work + "/row-project.tbs") + " 2>&1", &lint);
  EXPECT_EQ(lint, 0) << lintErrors;
  int opened = -1;
  const std::string summary =
      testsupport::RunCommand(Quoted(tools + "/project_tool") + " " + Quoted(work + "/row-project.tbs") + " 2>&1", &opened);
  EXPECT_EQ(opened, 0) << summary;
  EXPECT_TRUE(testsupport::HasLineStarting(summary, "project shots 5 stitches 1 ")) << summary;
  EXPECT_EQ(summary.find("missing"), std::string::npos) << summary;
}

TEST_F(WizardEndToEnd, QuitDuringTheStitchEndsTheWizardWithNothingWritten) {
  const std::vector<std::string> photos = Photos(5);
  ASSERT_EQ(photos.size(), 5u);
  ASSERT_NO_FATAL_FAILURE(StartWizard(photos));
  WaitForPage(kWelcome, "wizard_quit_1_welcome.png");
  REQUIRE_PAGE("CbrevPageLoadMonoBand.cpp", "The load page for one row");
  Click(wizard, kWidth / 4, 265);
  WaitForPage(kLoadRow, "wizard_quit_2_load.png");
  Click(wizard, PageButtonX(1), kPageButtonY);

  // Quit and Help are disabled while the stitch runs; Escape is the way to quit there.
  WaitForPage(kProgress, "wizard_quit_3_progress.png", kWindowSeconds, false);
  Key(wizard, "Escape");
  const plat::WindowPrompter::Layout box = plat::WindowPrompter::Measure(
      "Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo);
  ASSERT_TRUE(WaitUntil(
      [&] {
        for (const std::string& w : Windows("^Velquin$"))
          if (w != wizard && SizeOf(w) == std::pair{box.width, box.height}) return true;
        return false;
      },
      kWindowSeconds))
      << "no quit question\n" << HostOutput();
  // The question is asked over the running stitch: the Progress page is still shown.
  EXPECT_EQ(headers.PageOf(Now()), kProgress) << "screenshot " << Keep("wizard_quit_4_question.png");
  ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0));

  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
  EXPECT_TRUE(Written().empty());
  std::set<std::string> views;
  for (const auto& entry : fs::directory_iterator(folder.File("views"))) views.insert(entry.path().string());
  EXPECT_EQ(views, std::set<std::string>(photos.begin(), photos.end()));
}

// A row is stitched only where its photographs join: with the one between two of them left out
// (those two then do not overlap), the stitch places them along the row all the same, and the
// wizard says that the panorama could not be assembled and goes back to the load page with the
// photographs, as for any row it cannot assemble; the whole row goes on to the Publish page, and so
// does a row taken by hand, each of its five photos tilted and rolled a little, and one whose
// stitch fails some links on the way and makes them another way (a view without features of its
// own). Nothing of the steps that failed is printed.
struct RowRun {
  const char* name;
  std::vector<int> views;  // of the views cut along a row, 1 the first
  bool joins;
  bool byHand = false;     // five views of 3000 x 2000 taken by hand (`hand`), else four from a tripod
  testsupport::HandHeldViews hand = {};
};

void PrintTo(const RowRun& run, std::ostream* os) { *os << run.name; }

class WizardRows : public WizardEndToEnd, public testing::WithParamInterface<RowRun> {};

TEST_P(WizardRows, AreStitchedOnlyWhereThePhotosJoin) {
  const RowRun& run = GetParam();
  const std::string name = std::string("row_") + run.name;
  const std::vector<std::string> photos = run.byHand ? HandHeldPhotos(run.hand) : Photos(4);
  ASSERT_EQ(photos.size(), run.byHand ? 5u : 4u);
  std::vector<std::string> given;
  for (int k : run.views) given.push_back(photos.at(size_t(k - 1)));
  ASSERT_NO_FATAL_FAILURE(StartWizard(given));
  WaitForPage(kWelcome, name + "_1_welcome.png");
  REQUIRE_PAGE("CbrevPageLoadMonoBand.cpp", "The load page for one row");
  Click(wizard, kWidth / 4, 265);
  WaitForPage(kLoadRow, name + "_2_load.png");
  Click(wizard, PageButtonX(1), kPageButtonY);

  const std::string message =
      "This panorama could not be assembled. Please check that you have loaded the images in the right order.";
  // The stitch ends with the message, or on the Publish page.
  int shown = kUnknownPage;
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (!WaitForBox(message, plat::kPromptIconExclamation, plat::kPromptButtonsOk, 0).empty()) return true;
        shown = headers.PageOf(Now());
        return shown == kPublish;
      },
      kStitchSeconds))
      << "neither the message nor the Publish page came (screenshot " << Keep(name + "_3_stitched.png") << ")\n"
      << HostOutput();
  if (run.joins) {
    EXPECT_EQ(shown, kPublish) << "a message stopped the stitch of a row that joins\n" << HostOutput();
    REQUIRE_PAGE("CbrevPagePublish.cpp", "The Publish page");
    WaitForPage(kPublish, name + "_3_publish.png", kStitchSeconds);
  } else {
    ASSERT_NE(shown, kPublish) << "the row was assembled where two photos do not join (screenshot "
                               << Keep(name + "_3_publish.png") << ")";
    ASSERT_TRUE(Answer(message, plat::kPromptIconExclamation, plat::kPromptButtonsOk, 0)) << HostOutput();
    // Back on the load page, with the three photos on its strip.
    const Screenshot load = WaitForPage(kLoadRow, name + "_3_load_again.png");
    EXPECT_TRUE(StripPainted(load, load.At(570, 390), int(given.size())))
        << "the photos are kept (screenshot " << name << "_3_load_again.png)";
  }
  EXPECT_EQ(Windows("^Velquin$").size(), 1u) << HostOutput();

  Key(wizard, "Escape");
  ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0));
  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
  EXPECT_TRUE(Written().empty());
  // The steps of the stitch that failed on the way are no news to the user, who met the outcome on
  // the pages: nothing of them is printed ("UNSPECIFIED FAILURE" was, for each).
  EXPECT_TRUE(StitchStatusesOfTrace(testsupport::ReadFileBytes(folder.File("host.txt"))).empty()) << HostOutput();
}

INSTANTIATE_TEST_SUITE_P(Table, WizardRows,
                         testing::Values(RowRun{"WithAGap", {1, 2, 4}, false}, RowRun{"Whole", {1, 2, 3, 4}, true},
                                         // A dune, the pitch drifting 4 degrees along the row.
                                         RowRun{"TakenByHand", {1, 2, 3, 4, 5}, true, true,
                                                {.driftDegrees = 4, .seed = 9}},
                                         RowRun{"TakenByHandWithAViewWithoutFeatures", {1, 2, 3, 4, 5}, true, true,
                                                {.scene = "LadyBird.jpg", .overlap = 0.35, .seed = 2}}),
                         [](const testing::TestParamInfo<RowRun>& info) { return std::string(info.param.name); });

// The load page for one row as a new user meets it. The photos reach the wizard whatever their
// names (one looks like an option, one starts as the command line's own "file=" does), and the
// hidden sequence, typed as soon as the page shows, opens the preferences.
TEST_F(WizardEndToEnd, TheLoadPageShowsEveryCommandLinePhotoAndHearsTheHiddenSequence) {
  const std::vector<std::string> photos = Photos(3);
  ASSERT_EQ(photos.size(), 3u);
  const std::string views = folder.File("views");
  fs::rename(photos[0], views + "/-p1.jpg");
  fs::rename(photos[1], views + "/file=p2.jpg");
  ASSERT_NO_FATAL_FAILURE(StartWizard({views + "/-p1.jpg", views + "/file=p2.jpg", photos[2]}));
  WaitForPage(kWelcome, "load_row_1_welcome.png");
  Click(wizard, kWidth / 4, 265);

  const Screenshot load = WaitForPage(kLoadRow, "load_row_2_load.png");
  const CtbColor ground = load.At(570, 390);
  EXPECT_TRUE(StripPainted(load, ground, 3)) << "the three photos of the command line (screenshot load_row_2_load.png)\n"
                                << HostOutput();

  // The sequence, typed as a user does as soon as the page shows: Shift held over the four letters.
  display->Run("xdotool windowfocus --sync " + wizard + " 2>/dev/null; xdotool keydown shift key v o r n keyup shift");
  std::vector<std::string> preferences;
  EXPECT_TRUE(WaitUntil([&] { return !(preferences = Windows("^Preferences$")).empty(); }, kWindowSeconds))
      << "no preferences after the hidden sequence\n" << HostOutput();
  if (!preferences.empty()) {
    Key(preferences[0], "Escape");
    EXPECT_TRUE(WaitUntil([&] { return Windows("^Preferences$").empty(); }, kWindowSeconds));
  }

  Key(wizard, "Escape");
  ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0));
  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
}

// Add with the file window keeps every thumbnail on the strip, and Remove then takes the selected
// one out. The strip and the Add button are drawn again at once when the photo is added, before
// the wizard repaints what the file window covered: that repaint leaves them as they are.
TEST_F(WizardEndToEnd, AddWithTheFileWindowKeepsEveryThumbnailAndRemoveTakesOneOut) {
  const std::vector<std::string> photos = Photos(4);
  ASSERT_EQ(photos.size(), 4u);
  const std::string added = photos[3];
  ASSERT_NO_FATAL_FAILURE(StartWizard({photos[0], photos[1], photos[2]}));
  WaitForPage(kWelcome, "add_row_1_welcome.png");
  Click(wizard, kWidth / 4, 265);
  const Screenshot load = WaitForPage(kLoadRow, "add_row_2_load.png");
  const CtbColor ground = load.At(570, 390);
  ASSERT_TRUE(StripPainted(load, ground, 3));

  // Add: the file window; the photo's path typed into its name box, then Return.
  const Box addButton{kWidth - 74, 480 - 37 - 23, 70, 23};
  Click(wizard, addButton.x + 35, addButton.y + 11);
  ASSERT_TRUE(SaveAs(added, kWindowSeconds)) << "no file window for Add\n" << HostOutput();
  // The Add button, which keeps the focus, is painted with its focus frame.
  Screenshot after;
  const bool four =
      WaitUntil([&] { return StripPainted(after = Now(), ground, 4) && ButtonPainted(after, addButton); }, kWindowSeconds);
  EXPECT_TRUE(four) << StripThumbnails(after, ground) << " thumbnails after Add (screenshot "
                    << Keep("load_row_3_added.png") << ")\n" << HostOutput();

  // A click on the second thumbnail selects it; Remove takes it out. The strip does not lay itself
  // out again: the others keep their places, and the second place shows the strip's ground.
  Click(wizard, 20 + 110 + 48, 170);
  Click(wizard, kWidth - 148 + 35, addButton.y + 11);
  const auto removed = [&](const Screenshot& s) {
    int kept = 0;
    for (int slot : {0, 2, 3}) kept += OtherThan(s, Box{20 + 110 * slot, 128, 96, 90}, ground) > 40 * 30;
    return kept == 3 && OtherThan(s, Box{20 + 110, 128, 96, 90}, ground) < 50 &&
           OtherThan(s, Box{20 + 110 * 4, 128, 556 - 110 * 4, 90}, ground) < 50 &&
           OtherThan(s, Box{10, 240, 560, 150}, ground) < 50;
  };
  EXPECT_TRUE(WaitUntil([&] { return removed(after = Now()); }, kWindowSeconds))
      << StripThumbnails(after, ground) << " places of five hold a thumbnail after Remove (screenshot "
      << Keep("load_row_4_removed.png") << ")\n" << HostOutput();

  // Quit, with the mouse (the Remove button, disabled now, kept the keyboard's focus).
  Click(wizard, kContentLeft + 35, kPageButtonY);
  ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0));
  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
}

TEST_F(WizardEndToEnd, LoadImagesStaysOverTheWizardAndTheWizardsCloseBoxEndsBoth) {
  LoadImagesOverTheWizard();
}

TEST_F(WizardEndToEnd, TheHostsCloseBoxBringsAMessageBoxInFrontAndTheWizardsCloseBoxEndsIt) {
  MessageBoxOverThePreferences();
}

// The wizard is a dialog of one size: the window manager is told so, and a size forced on its
// window from outside all the same leaves the page painted as it was, from the window's corner.
TEST_F(WizardEndToEnd, AResizedWizardKeepsItsPagePaintedAtItsCorner) {
  const std::vector<std::string> photos = Photos(2);
  ASSERT_NO_FATAL_FAILURE(StartWizard(photos));
  const Screenshot welcome = WaitForPage(kWelcome, "resize_1_welcome.png");
  const std::string hints = display->Run("xprop -id " + wizard + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: 600 by 480"), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: 600 by 480"), std::string::npos) << hints;

  const Box page{0, 0, kWidth, kHeight};
  const auto sized = [&](int width, int height) {
    display->Run("xdotool windowsize " + wizard + " " + std::to_string(width) + " " + std::to_string(height));
    return WaitUntil([&] { return SizeOf(wizard) == std::pair{width, height}; }, kWindowSeconds);
  };
  ASSERT_TRUE(sized(700, 560));
  Screenshot larger;
  EXPECT_TRUE(WaitUntil(
      [&] {
        larger = Shoot(wizard, folder.File("larger.png"));
        if (larger.width != 700 || larger.height != 560) return false;
        for (int y = 0; y < kHeight; ++y)
          if (larger.rgb.compare(size_t(3) * 700 * y, size_t(3) * kWidth, welcome.rgb, size_t(3) * kWidth * y,
                                 size_t(3) * kWidth) != 0)
            return false;
        return true;
      },
      kWindowSeconds))
      << "the page as it was, at the corner of the larger window (screenshot "
      << (testsupport::RunCommand("cp " + Quoted(folder.File("larger.png")) + " " + Quoted(shots + "/resize_2_larger.png")),
          shots + "/resize_2_larger.png")
      << ")";
  ASSERT_TRUE(sized(kWidth, kHeight));
  Screenshot back;
  EXPECT_TRUE(WaitUntil([&] { return SameIn(back = Now(), welcome, page); }, kWindowSeconds))
      << "the page as it was (screenshot " << Keep("resize_3_back.png") << ")";
  // The page still answers: the panorama button leads to the load page.
  Click(wizard, kWidth / 4, 265);
  WaitForPage(kLoadRow, "resize_4_load.png");
  Key(wizard, "Escape");
  ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0));
  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
}

// A photo cut short dropped on the load page from another program: the drag's source hears that
// the drop is over, and that it was taken, before the message about the photo shows, and ends;
// answering the message then leaves the wizard working.
TEST_F(WizardEndToEnd, ADropOfAPhotoThatDoesNotLoadIsFinishedBeforeItsMessageAndTheWizardOutlivesItsSource) {
  const std::vector<std::string> photos = Photos(2);
  ASSERT_EQ(photos.size(), 2u);
  const std::string whole = testsupport::ReadFileBytes(photos[1]);
  const std::string cut = folder.Write("cut.jpg", whole.substr(0, whole.size() / 2));
  ASSERT_NO_FATAL_FAILURE(StartWizard({photos[0]}));
  WaitForPage(kWelcome, "drop_1_welcome.png");
  Click(wizard, kWidth / 4, 265);
  WaitForPage(kLoadRow, "drop_2_load.png");
  // The source ends once it has heard that the drop is over, or once it gives up waiting for that
  // (after 10 seconds).
  const std::string said = folder.File("source.txt");
  display->Run("(" + Quoted(tools + "/xdnd_drop_probe") + " source " + wizard + " " + Quoted("file://" + cut) +
               "; echo ended) > " + Quoted(said) + " 2>&1 &");
  const std::string message = "An error occurred while loading image file cut.jpg";
  ASSERT_FALSE(WaitForBox(message, plat::kPromptIconInformation, plat::kPromptButtonsOk).empty())
      << "no message for the photo\n" << HostOutput();
  ASSERT_TRUE(WaitUntil([&] { return testsupport::HasLine(testsupport::ReadFileBytes(said), "ended"); },
                        kWindowSeconds));
  const std::string source = testsupport::ReadFileBytes(said);
  EXPECT_TRUE(testsupport::HasLine(source, "finished 1")) << source;
  // No window showed between the drop and its finish: the message came after it.
  EXPECT_TRUE(testsupport::HasLine(source, "shown-before-finish 0")) << source;
  ASSERT_TRUE(Answer(message, plat::kPromptIconInformation, plat::kPromptButtonsOk, 0)) << HostOutput();
  WaitForPage(kLoadRow, "drop_3_answered.png");
  Key(wizard, "Escape");
  ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0))
      << HostOutput();
  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
}

// ---- Under a window manager ----

// The wizard on a desktop: the same virtual X server with a real window manager (openbox, with its
// own home and settings), which frames, places, moves and stacks the windows, and closes them from
// their close box (Alt+F4 here).
class WizardUnderAWindowManager : public WizardEndToEnd {
 protected:
  void SetUp() override {
    if (!testsupport::HaveProgram("openbox") || !testsupport::HaveProgram("xprop"))
      GTEST_SKIP() << "openbox or xprop is not installed";
    WizardEndToEnd::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string home = folder.File("wm-home");
    fs::create_directories(home);
    display->Run("HOME=" + Quoted(home) + " XDG_CONFIG_HOME=" + Quoted(home + "/.config") + " XDG_CACHE_HOME=" +
                 Quoted(home + "/.cache") + " XDG_DATA_HOME=" + Quoted(home + "/.local/share") +
                 " openbox --sm-disable > " + Quoted(folder.File("openbox.txt")) + " 2>&1 & echo $! > " +
                 Quoted(folder.File("openbox.pid")));
    // The manager is up once it names its check window on the root.
    ASSERT_TRUE(WaitUntil(
        [&] {
          return display->Run("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id #") !=
                 std::string::npos;
        },
        kWindowSeconds))
        << testsupport::ReadFileBytes(folder.File("openbox.txt"));
    // The first key typed on the server changes the keyboard's map (the keys now come from the
    // test's virtual keyboard), and the manager then lets go of every key it binds and takes them
    // again one by one: an Alt+F4 typed meanwhile reaches the active window instead of the
    // manager, and nothing closes. On a busy machine the first close box missed so (the host's
    // staying active). A key that nothing binds goes first, and the tests start once the manager
    // has answered requests sent after it (one desktop more, and back), by when it holds its keys
    // again (the requests go on the key's own connection, after it).
    std::vector<int> desktops;
    ASSERT_TRUE(WaitUntil([&] { return !(desktops = PropertyNumbers("-root", "_NET_NUMBER_OF_DESKTOPS", 1)).empty(); },
                          kWindowSeconds))
        << testsupport::ReadFileBytes(folder.File("openbox.txt"));
    std::string key = "key shift ";
    for (const int count : {desktops[0] + 1, desktops[0]}) {
      // Asked again until it is done: the manager may not yet say that it takes such requests.
      ASSERT_TRUE(WaitUntil(
          [&] {
            display->Run("xdotool " + key + "set_num_desktops " + std::to_string(count) + " 2>/dev/null");
            key.clear();
            return PropertyNumbers("-root", "_NET_NUMBER_OF_DESKTOPS", 1) == std::vector{count};
          },
          kWindowSeconds))
          << "the window manager did not answer\n" << testsupport::ReadFileBytes(folder.File("openbox.txt"));
    }
  }
  void TearDown() override {
    WizardEndToEnd::TearDown();
    const int manager = std::atoi(testsupport::ReadFileBytes(folder.File("openbox.pid")).c_str());
    if (manager > 0 && ::kill(manager, 0) == 0) ::kill(manager, SIGTERM);
  }

  // Where a window's client area stands on the screen, as the server says.
  Box Placed(const std::string& window) const {
    const std::string info = display->Run("xwininfo -id " + window + " 2>/dev/null");
    const auto number = [&](const char* field) { return std::atoi(testsupport::FieldOf(info, field).c_str()); };
    return Box{number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height")};
  }
  static std::string Text(const Box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
  }
  // The first `count` numbers of a property as xprop prints it ("NAME(CARDINAL) = 1, 2, 3"); empty
  // when the property is not set or holds fewer. `where`: "-root", or "-id WINDOW".
  std::vector<int> PropertyNumbers(const std::string& where, const std::string& property, size_t count) const {
    const std::string line = display->Run("xprop " + where + " " + property + " 2>/dev/null");
    const size_t equals = line.find('=');
    if (equals == std::string::npos) return {};
    std::string text = line.substr(equals + 1);
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream in(text);
    std::vector<int> numbers;
    for (int n = 0; numbers.size() < count && in >> n;) numbers.push_back(n);
    return numbers.size() == count ? numbers : std::vector<int>{};
  }
  // The desktop's work area, as the window manager sets it on the root window (the whole screen
  // when it does not).
  Box WorkArea() const {
    const std::vector<int> n = PropertyNumbers("-root", "_NET_WORKAREA", 4);
    return n.empty() ? Box{0, 0, 1024, 768} : Box{n[0], n[1], n[2], n[3]};
  }
  // How far the window manager's frame reaches past a window's client area on each side.
  struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
  };
  Extents FrameExtents(const std::string& window) const {
    const std::vector<int> n = PropertyNumbers("-id " + window, "_NET_FRAME_EXTENTS", 4);
    return n.empty() ? Extents{} : Extents{n[0], n[1], n[2], n[3]};
  }
  // The window manager's frame around a window, as the server has it: the ancestor of the window
  // that is a child of the root.
  Box Frame(const std::string& window) const {
    std::string id = window;
    for (int depth = 0; depth < 8; ++depth) {
      const std::string tree = display->Run("xwininfo -children -id " + id + " 2>/dev/null");
      std::istringstream in(testsupport::FieldOf(tree, "Parent window id"));
      std::string parent;
      in >> parent;
      if (parent.empty() || tree.find("Parent window id: " + parent + " (the root window)") != std::string::npos)
        break;
      id = parent;
    }
    return Placed(id);
  }
  // The window stands centred over the wizard's client area (to a pixel: halves are rounded down),
  // pushed back as little as needed to lie whole on the work area with its frame.
  void ExpectOverTheWizard(const std::string& window, const std::string& what) const {
    const Box w = Placed(wizard), d = Placed(window), area = WorkArea();
    const Extents f = FrameExtents(window);
    const int x = std::max(area.x + f.left, std::min(w.x + (w.width - d.width) / 2,
                                                    area.x + area.width - f.right - d.width));
    const int y = std::max(area.y + f.top, std::min(w.y + (w.height - d.height) / 2,
                                                   area.y + area.height - f.bottom - d.height));
    EXPECT_LE(std::abs(d.x - x), 1) << what << " at " << Text(d) << ", the wizard at " << Text(w);
    EXPECT_LE(std::abs(d.y - y), 1) << what << " at " << Text(d) << ", the wizard at " << Text(w);
  }
  // Moves the wizard's window so that its client area's corner comes near a point of the screen;
  // true once it has moved.
  bool MoveWizard(int x, int y) const {
    const Box before = Placed(wizard);
    // Not --sync: the window manager's frame keeps the client area from the very point asked for.
  display->Run("xdotool windowmove " + wizard + " " + std::to_string(x) + " " + std::to_string(y) + " 2>/dev/null");
    return WaitUntil([&] { const Box now = Placed(wizard); return now.x != before.x || now.y != before.y; },
                     kWindowSeconds);
  }
  // The window manager's close of a window (its close box's keyboard equivalent).
  void CloseBox(const std::string& window) const override {
    display->Run("xdotool windowactivate --sync " + window + " 2>/dev/null; xdotool key alt+F4");
  }
  bool Managed() const override { return true; }
  std::string ActiveWindow() const {
    std::string id = display->Run("xdotool getactivewindow 2>/dev/null");
    while (!id.empty() && id.back() == '\n') id.pop_back();
    return id;
  }
  // The program's windows shown now (the popups among them: they have no frame and no name).
  std::set<std::string> ShownWindows() const {
    std::set<std::string> ids;
    std::istringstream in(display->Run("xdotool search --onlyvisible --classname '^velquin$' 2>/dev/null"));
    for (std::string id; in >> id;) ids.insert(id);
    return ids;
  }
};

TEST_F(WizardUnderAWindowManager, DialogsOpenOverTheWizardHaveOneSizeAndTheHostsCloseBoxBringsItBack) {
  const std::vector<std::string> photos = Photos(2);
  ASSERT_EQ(photos.size(), 2u);
  ASSERT_NO_FATAL_FAILURE(StartWizard(photos));
  WaitForPage(kWelcome, "wm_1_welcome.png");
  const std::string host = [&] {
    const std::vector<std::string> hosts = Windows("^Velquin host$");
    return hosts.empty() ? std::string() : hosts.front();
  }();
  ASSERT_FALSE(host.empty()) << HostOutput();

  // The wizard in the top-left corner of the screen, its title bar still on it; the quit question
  // opens over it.
  ASSERT_TRUE(MoveWizard(0, 30)) << "the wizard did not move";
  Key(wizard, "Escape");
  const std::string question = "Are you sure you want to quit?";
  std::string box = WaitForBox(question, plat::kPromptIconInformation, plat::kPromptButtonsYesNo);
  ASSERT_FALSE(box.empty()) << "no quit question\n" << HostOutput();
  ExpectOverTheWizard(box, "the quit question");
  // One size only: the window manager offers no resizing.
  const plat::WindowPrompter::Layout layout =
      plat::WindowPrompter::Measure(question, plat::kPromptIconInformation, plat::kPromptButtonsYesNo);
  const std::string size = std::to_string(layout.width) + " by " + std::to_string(layout.height);
  const std::string hints = display->Run("xprop -id " + box + " WM_NORMAL_HINTS");
  EXPECT_NE(hints.find("minimum size: " + size), std::string::npos) << hints;
  EXPECT_NE(hints.find("maximum size: " + size), std::string::npos) << hints;
  // Its close box answers No: the box goes and the wizard stays.
  CloseBox(box);
  EXPECT_TRUE(WaitUntil([&] { return SizeOf(box).first == 0; }, kWindowSeconds)) << "the question stayed";
  EXPECT_EQ(Windows("^Velquin$"), std::vector<std::string>{wizard}) << HostOutput();

  // The host's close box does not end the wizard: it brings the wizard's window to the front, even
  // from the task bar.
  display->Run("xdotool windowminimize " + wizard + " 2>/dev/null");
  EXPECT_TRUE(WaitUntil([&] { return Windows("^Velquin$").empty(); }, kWindowSeconds)) << "the wizard not minimised";
  CloseBox(host);
  EXPECT_TRUE(WaitUntil([&] { return ActiveWindow() == wizard; }, kWindowSeconds))
      << "the active window is " << ActiveWindow() << ", the wizard's is " << wizard << "\n" << HostOutput();
  EXPECT_EQ(Windows("^Velquin host$"), std::vector<std::string>{host});
  WaitForPage(kWelcome, "wm_2_welcome_again.png");

  // The panorama, then << New with the mouse, and the panorama again: the button clicked last has
  // the keyboard, and the hidden sequence still opens the preferences.
  Click(wizard, kWidth / 4, 265);
  WaitForPage(kLoadRow, "wm_3_load.png");
  Click(wizard, PageButtonX(2), kPageButtonY);
  WaitForPage(kWelcome, "wm_4_new.png");
  Click(wizard, kWidth / 4, 265);
  WaitForPage(kLoadRow, "wm_5_load_again.png");
  display->Run("xdotool windowfocus --sync " + wizard + " 2>/dev/null; xdotool keydown shift key v o r n keyup shift");
  std::vector<std::string> preferences;
  EXPECT_TRUE(WaitUntil([&] { return !(preferences = Windows("^Preferences$")).empty(); }, kWindowSeconds))
      << "no preferences after the hidden sequence\n" << HostOutput();
  if (!preferences.empty()) {
    ExpectOverTheWizard(preferences[0], "the preferences");
    Key(preferences[0], "Escape");
    EXPECT_TRUE(WaitUntil([&] { return Windows("^Preferences$").empty(); }, kWindowSeconds));
  }

  // Add: the file window opens over the wizard, wherever the wizard stands, with its frame on the
  // work area. Taller than the wizard, it is pushed down from the top when the wizard's title bar
  // touches the top of the work area, and up from the bottom when the wizard stands low.
  const Box area = WorkArea();
  for (const auto& [x, y] : {std::pair{200, area.y + FrameExtents(wizard).top}, std::pair{400, 260}}) {
    ASSERT_TRUE(MoveWizard(x, y)) << "the wizard did not move to " << x << "," << y;
    Click(wizard, kWidth - 74 + 35, 480 - 37 - 23 + 11);
    std::vector<std::string> chooser;
    ASSERT_TRUE(WaitUntil([&] { return !(chooser = Windows("^Load Images$")).empty(); }, kWindowSeconds))
        << "no file window for Add\n" << HostOutput();
    const Box frame = Frame(chooser[0]);
    EXPECT_GE(frame.y, area.y) << "the Load Images window's title bar is off the work area: its frame at "
                               << Text(frame) << ", the wizard at " << Text(Placed(wizard));
    EXPECT_LE(frame.y + frame.height, area.y + area.height) << "its frame at " << Text(frame);
    ExpectOverTheWizard(chooser[0], "the Load Images window");
    Key(chooser[0], "Escape");
    EXPECT_TRUE(WaitUntil([&] { return Windows("^Load Images$").empty(); }, kWindowSeconds));
  }

  Key(wizard, "Escape");
  ASSERT_TRUE(Answer(question, plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0));
  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
}

TEST_F(WizardUnderAWindowManager, LoadImagesStaysOverTheWizardAndTheWizardsCloseBoxEndsBoth) {
  LoadImagesOverTheWizard();
}

TEST_F(WizardUnderAWindowManager, TheHostsCloseBoxBringsAMessageBoxInFrontAndTheWizardsCloseBoxEndsIt) {
  MessageBoxOverThePreferences();
}

TEST_F(WizardUnderAWindowManager, AnOpenListClosesWhenTheWizardMovesAndSaveAsOpensOverIt) {
  const std::vector<std::string> photos = Photos(3);
  ASSERT_EQ(photos.size(), 3u);
  ASSERT_NO_FATAL_FAILURE(StartWizard(photos));
  WaitForPage(kWelcome, "wm_list_1_welcome.png");
  Click(wizard, kWidth / 4, 265);
  WaitForPage(kLoadRow, "wm_list_2_load.png");
  Click(wizard, PageButtonX(1), kPageButtonY);
  WaitForPage(kPublish, "wm_list_3_publish.png", kStitchSeconds);
  ASSERT_EQ(Windows("^Velquin$").size(), 1u) << "a message box stopped the stitch\n" << HostOutput();
  Click(wizard, PageButtonX(1), kPageButtonY);
  WaitForPage(kSave, "wm_list_4_save.png");

  // The quality presets dropped down, then the wizard dragged by its title bar: the list goes.
  const int editX = kWidth / 12 + TextWidth("Quality:") + 2 + 4;
  const std::set<std::string> before = ShownWindows();
  Click(wizard, editX + 124 - 8, 270);
  // A window of its own that opens under the box, from its left edge.
  std::string list;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const Box w = Placed(wizard);
        for (const std::string& id : ShownWindows()) {
          const Box b = Placed(id);
          if (!before.count(id) && std::abs(b.x - (w.x + editX + 44)) <= 2 && std::abs(b.y - (w.y + 280)) <= 2)
            list = id;
        }
        return !list.empty();
      },
      kWindowSeconds))
      << "no list dropped down\n" << HostOutput();
  Keep("wm_list_5_dropped.png");
  const Box at = Placed(wizard);
  const auto to = [&](int dx, int dy) { return std::to_string(at.x + dx) + " " + std::to_string(at.y + dy); };
  display->Run("xdotool mousemove " + to(200, -8) + "; sleep 0.3; xdotool mousedown 1; sleep 0.3; xdotool mousemove " +
               to(220, 12) + "; sleep 0.3; xdotool mousemove " + to(260, 52) + "; sleep 0.3; xdotool mouseup 1");
  ASSERT_TRUE(WaitUntil([&] { return Placed(wizard).x != at.x; }, kWindowSeconds))
      << "the drag did not move the wizard from " << Text(at);
  EXPECT_TRUE(WaitUntil([&] { return !ShownWindows().count(list); }, kWindowSeconds))
      << "the list stayed where it was\n" << HostOutput();

  // Save: the Save As window opens over the wizard where it stands now; Escape closes it.
  Click(wizard, PageButtonX(1), kPageButtonY);
  std::string saveAs;
  ASSERT_TRUE(WaitUntil([&] { return !(saveAs = OtherDialog()).empty(); }, kWindowSeconds))
      << "no Save As window\n" << HostOutput();
  ExpectOverTheWizard(saveAs, "the Save As window");
  Key(saveAs, "Escape");
  EXPECT_TRUE(WaitUntil([&] { return SizeOf(saveAs).first == 0; }, kWindowSeconds));

  Key(wizard, "Escape");
  ASSERT_TRUE(Answer("Are you sure you want to quit?", plat::kPromptIconInformation, plat::kPromptButtonsYesNo, 0));
  EXPECT_EQ(WaitForEnd(), 0) << HostOutput();
  EXPECT_TRUE(Written().empty());
}

}  // namespace
