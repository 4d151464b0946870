// The wizard's road from photographs to a panorama, driven without windows: the document is made,
// the photographs are loaded through it as the load page loads them (placed in the load grid for a
// mosaic or a scanned document), the stitch run of the load page stitches, equalises and renders
// the preview, the save page's final render follows (cropped to its covered area while automatic
// cropping is on), and each output is written the way the save page writes it: a ".jpg" image, a
// ".mov" panorama movie, or a ".tbs" project (the stitched project, which names the photographs
// where they are).
//
//   wizard_flow_tool [--type row|multirow|document] [--columns C] [--width W] --out FILE
//                    [--out FILE]... PHOTO...
//
// --type is the project type (a panorama of one row by default). For the grid types the photos fill
// the three-by-three load grid row by row, C to a row (by default the widest rectangle of at most
// three columns they fill). --width resamples the panorama to W pixels across (its aspect kept).
// Standard output, one line each (an interface that other checks parse):
//   stage <load|stitch|equalise|render|save> seconds <s>
//   output <path> <width> <height>
//   result <code> seconds <total>
// The stage and output lines come as each stage ends; the result line is always the last. Progress
// notices go to standard error, and so does one line telling what failed. Result codes, also the
// exit status: 0 done, 1 cancelled, 2 nothing was stitched, 3 a photograph could not be loaded,
// 4 an output could not be written, 5 bad arguments (a grid the photos do not fill is one). Outputs
// are written only when every one of them could be: each is made in a private folder beside its
// target and moved into place at the end.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <optional>
#include <sstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevSaveJob.h"
#include "app/CbrevStitchRun.h"
#include "app/CbrevStitchWatcher.h"
#include "core/CtbBuiltInMessages.h"
#include "core/CtbNotifier.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "kernel/CtbKernelNotifiers.h"
#include "platform/PlatFiles.h"

namespace {

enum Result : int { kDone = 0, kCancelled = 1, kNothingStitched = 2, kUnloadable = 3, kUnwritable = 4, kBadArguments = 5 };

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Passes the kernels' status texts and prompts to standard error; keeps the last prompt, which
// tells why a photograph was skipped.
class NoticePrinter : public CtbSubscriber {
 public:
  NoticePrinter() {
    Subscribe(kCtbProgressDomain, 1);
    Subscribe(kCtbMessagePromptDomain);
  }
  void Notify(CtbNotifier* notifier) override {
    if (auto* status = dynamic_cast<CtbStatusNotifier*>(notifier)) {
      for (const CtbString* text : {&status->m_text, &status->m_text2})
        if (!text->IsEmpty()) std::fprintf(stderr, "  %s\n", text->ToStdString().c_str());
    } else if (auto* prompt = dynamic_cast<CtbMessagePromptNotifier*>(notifier)) {
      lastPrompt = prompt->m_text.ToStdString();
      std::fprintf(stderr, "  %s\n", lastPrompt.c_str());
    }
  }
  std::string lastPrompt;
};

std::string Extension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string ext = path.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One output: written first under a private name beside the target (in a private folder, or for a
// project, whose file names the photographs relative to its folder, as a hidden file in the same
// folder), moved over it at the end.
struct Output {
  std::string target;
  std::string folder;
  std::string file;
  std::string Staged() const { return file.empty() ? folder + "/" + NameOf(target) : file; }
};

void RemoveStaging(const Output& output) {
  if (!output.file.empty()) std::remove(output.file.c_str());
  if (output.folder.empty()) return;
  if (DIR* dir = opendir(output.folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") std::remove((output.folder + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(output.folder.c_str());
}

int CountPlaced(CqlkKernel& kernel) {
  CtbStitch* stitch = kernel.GetSelectedStitch();
  int placed = 0;
  if (stitch)
    for (CtbMapIterator<CtbShot*> it = stitch->GetShotIterator(); !it.IsDone(); it.Next())
      placed += it.Current()->GetGroup() != 0 ? 1 : 0;
  return placed;
}

int Finish(int code, Clock::time_point start, const std::string& failure) {
  if (!failure.empty()) std::fprintf(stderr, "wizard_flow_tool: %s\n", failure.c_str());
  std::printf("result %d seconds %.3f\n", code, Seconds(start));
  std::fflush(stdout);
  return code;
}

void Stage(const char* name, Clock::time_point from) {
  std::printf("stage %s seconds %.3f\n", name, Seconds(from));
  std::fflush(stdout);
}

// The columns of the widest grid of at most three by three that `count` photos fill as a
// rectangle; 0 when there is none.
int DefaultColumns(int count) {
  for (int columns = CbrevLoadGrid::kSide; columns >= 1; --columns)
    if (count % columns == 0 && count / columns <= CbrevLoadGrid::kSide) return columns;
  return 0;
}

// The engine writes notes of its work to standard output, where this tool's lines go: while it
// stitches they are kept and passed to standard error.
class NotesToErrors {
 public:
  NotesToErrors() : saved_(std::cout.rdbuf(notes_.rdbuf())) {}
  ~NotesToErrors() {
    std::cout.rdbuf(saved_);
    if (!notes_.str().empty()) std::fprintf(stderr, "  stitching notes: %s\n", notes_.str().c_str());
  }
  NotesToErrors(const NotesToErrors&) = delete;
  NotesToErrors& operator=(const NotesToErrors&) = delete;

 private:
  std::ostringstream notes_;
  std::streambuf* saved_;
};

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  int projectType = CbrevDoc::kPanorama;
  int width = 0;
  int columns = 0;
  std::vector<Output> outputs;
  std::list<CtbString> photos;
  std::string usageProblem;
  auto readCount = [&](const char* text, const char* what, int& value) {
    const auto parsed = std::from_chars(text, text + std::strlen(text), value);
    if (parsed.ec != std::errc() || *parsed.ptr != '\0' || value < 1) usageProblem = std::string("bad ") + what + " " + text;
  };
  for (int k = 1; k < argc && usageProblem.empty(); ++k) {
    const std::string a = argv[k];
    if (a == "--type" && k + 1 < argc) {
      const std::string type = argv[++k];
      if (type == "row")
        projectType = CbrevDoc::kPanorama;
      else if (type == "multirow")
        projectType = CbrevDoc::kMosaic;
      else if (type == "document")
        projectType = CbrevDoc::kDocument;
      else
        usageProblem = "unknown project type " + type;
    } else if (a == "--width" && k + 1 < argc) {
      readCount(argv[++k], "width", width);
    } else if (a == "--columns" && k + 1 < argc) {
      readCount(argv[++k], "columns", columns);
    } else if (a == "--out" && k + 1 < argc) {
      const std::string path = argv[++k];
      const std::string ext = Extension(path);
      if (ext != ".jpg" && ext != ".jpeg" && ext != ".mov" && ext != ".tbs")
        usageProblem = "an output must end in .jpg, .mov or .tbs: " + path;
      outputs.push_back({path, {}, {}});
    } else if (a.size() > 1 && a[0] == '-') {
      usageProblem = "unknown option " + a;
    } else {
      photos.push_back(CtbString(a));
    }
  }
  if (usageProblem.empty() && outputs.empty()) usageProblem = "no --out file given";
  if (usageProblem.empty() && photos.empty()) usageProblem = "no photos given";
  const bool grid = projectType != CbrevDoc::kPanorama;
  if (usageProblem.empty() && grid) {
    if (columns == 0) columns = DefaultColumns(int(photos.size()));
    if (columns == 0 || columns > CbrevLoadGrid::kSide || photos.size() > size_t(columns * CbrevLoadGrid::kSide))
      usageProblem = "the photos do not fit in a grid of three by three";
  }
  if (!usageProblem.empty()) {
    std::fprintf(stderr,
                 "usage: wizard_flow_tool [--type row|multirow|document] [--columns C] [--width W] --out FILE "
                 "[--out FILE]... PHOTO...\n");
    return Finish(kBadArguments, start, usageProblem);
  }

  RegisterDefaultMessages();
  NoticePrinter notices;
  CbrevDoc doc;
  CqlkKernel& kernel = doc.GetKernel();
  doc.projectType = projectType;
  CbrevRenderReceiver preview(doc, CbrevRenderReceiver::kPreview);
  CbrevSaveJob save(doc);

  // Load page.
  Clock::time_point stage = Clock::now();
  std::fprintf(stderr, "Loading %zu photos\n", photos.size());
  kernel.LoadImages(photos, 0, false);
  const int loaded = kernel.GetDatabase()->GetShotIterator().Count();
  Stage("load", stage);
  if (loaded != int(photos.size())) {
    const std::string why = notices.lastPrompt.empty() ? "a photograph could not be loaded" : notices.lastPrompt;
    return Finish(kUnloadable, start, why);
  }

  // The load page's check before the stitch: one row, or the photos placed in the grid.
  CqlShotPairList pairs;
  if (grid) {
    std::vector<int> ids;
    for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
      ids.push_back(it.GetKey());
    CbrevLoadGrid slots;
    slots.PlaceInRows(ids, columns);
    if (slots.PrepareStitch(doc, pairs, [] { return true; }) != CbrevLoadGrid::Check::kReady)
      return Finish(kBadArguments, start, "Please make sure your images define a square or a rectangle.");
  } else {
    CbrevLoadGrid::PrepareOneRow(doc, pairs);
  }

  // Progress page: the load page's stitch run.
  CbrevStitchRun run(doc);
  CbrevStitchWatcher watcher(doc);
  // No view follows the stitch: it need not wait to animate each shot placed.
  kernel.SetAnimationFrameMilliseconds(0);
  stage = Clock::now();
  std::fprintf(stderr, "Stitching\n");
  run.Prepare();
  int stitched = CbrevStitchRun::kFailed;
  {
    NotesToErrors notes;
    stitched = run.Stitch(pairs);
  }
  const int placed = CountPlaced(kernel);
  Stage("stitch", stage);
  if (watcher.HasStopped())
    return Finish(kNothingStitched, start, "nothing was stitched: the photographs do not make one row");
  if (stitched == CbrevStitchRun::kCancelled) return Finish(kCancelled, start, "the stitch was cancelled");
  if (stitched == CbrevStitchRun::kFailed || placed == 0 || (loaded > 1 && placed < 2))
    return Finish(kNothingStitched, start, "nothing was stitched: the photographs do not overlap");

  stage = Clock::now();
  std::fprintf(stderr, "Equalising\n");
  run.Equalize();
  Stage("equalise", stage);

  // The publish page's preview, then the save page's final render.
  stage = Clock::now();
  std::fprintf(stderr, "Rendering\n");
  if (!run.RenderPreview() || !preview.HasImage() || !save.RenderFinal())
    return Finish(kNothingStitched, start, "the panorama could not be rendered");
  if (width > 0 && !save.ScaleToWidth(width)) return Finish(kNothingStitched, start, "the panorama could not be resized");
  const CtbImageT<CtbColor>& panorama = *save.GetImage();
  Stage("render", stage);

  stage = Clock::now();
  std::fprintf(stderr, "Saving\n");
  std::string failure;
  for (Output& output : outputs) {
    const std::string ext = Extension(output.target);
    // A project is staged as a hidden file beside its target: ".<name>-XXXXXX".
    std::string hidden(".");
    hidden += NameOf(output.target);
    hidden += '-';
    const std::optional<std::string> staging = ext == ".tbs" ? plat::MakeTempFile(FolderOf(output.target), hidden)
                                                             : plat::MakeTempFolder(FolderOf(output.target), ".wizard-");
    if (!staging) {
      failure = "cannot write beside " + output.target;
      break;
    }
    (ext == ".tbs" ? output.file : output.folder) = *staging;
    bool written = false;
    if (ext == ".mov")
      written = save.WriteMovie(CtbString(output.Staged()));
    else if (ext == ".tbs")
      written = save.WriteProject(CtbString(output.Staged()));
    else
      written = save.WriteJpeg(CtbString(output.Staged()));
    if (!written) {
      failure = "cannot write " + output.target;
      break;
    }
  }
  if (failure.empty()) {
    for (const Output& output : outputs)
      if (std::rename(output.Staged().c_str(), output.target.c_str()) != 0) failure = "cannot write " + output.target;
  }
  for (const Output& output : outputs) RemoveStaging(output);
  if (!failure.empty()) return Finish(kUnwritable, start, failure);
  Stage("save", stage);
  for (const Output& output : outputs)
    std::printf("output %s %d %d\n", output.target.c_str(), panorama.GetWidth(), panorama.GetHeight());
  return Finish(kDone, start, std::string());
}
