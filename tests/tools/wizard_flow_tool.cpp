// The wizard's road from photographs to a panorama, driven without windows: the document is made,
// the photographs are loaded through it as the load page loads them, the automatic stitch runs,
// the stitch is equalised, the panorama is rendered at the final size the way the save page renders
// it (cropped to its covered area while automatic cropping is on), and each output is written:
// a ".jpg" image, a ".mov" panorama movie, or a ".tbs" project (the stitched project, which names the
// photographs where they are).
//
//   wizard_flow_tool [--type row|multirow|document] [--width W] --out FILE [--out FILE]... PHOTO...
//
// --type is the project type (a panorama of one row by default); --width resamples the rendered
// panorama to W pixels across (its aspect kept). Standard output, one line each (an interface that
// other checks parse):
//   stage <load|stitch|equalise|render|save> seconds <s>
//   output <path> <width> <height>
//   result <code> seconds <total>
// The stage and output lines come as each stage ends; the result line is always the last. Progress
// notices go to standard error, and so does one line telling what failed. Result codes, also the
// exit status: 0 done, 1 cancelled, 2 nothing was stitched, 3 a photograph could not be loaded,
// 4 an output could not be written, 5 bad arguments. Outputs are written only when every one of them
// could be: each is made in a private folder beside its target and moved into place at the end.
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
#include "core/CtbBuiltInMessages.h"
#include "core/CtbNotifier.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/io/CtbJpegSaver.h"
#include "kernel/CtbKernelNotifiers.h"
#include "kernel/CtbProgressKernel.h"
#include "platform/PlatFiles.h"
#include "stitch/AutomaticCrop.h"
#include "stitch/CtbMosaic.h"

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

// The automatic stitch of every loaded shot through the mosaic kernel, its notes (which the engine
// writes to standard output, where this tool's lines go) passed to standard error.
int StitchLoadedShots(CqlkKernel& kernel, bool oneRow) {
  CtbStitch* stitch = kernel.GetSelectedStitch();
  if (!stitch) return 2;
  std::ostringstream notes;
  std::streambuf* const out = std::cout.rdbuf(notes.rdbuf());
  const CqlShotPairList neighbours;
  const int result = kernel.CmosKernel::AutoStitch(stitch, oneRow ? 1 : 0, &neighbours);
  std::cout.rdbuf(out);
  if (!notes.str().empty()) std::fprintf(stderr, "  stitching notes: %s\n", notes.str().c_str());
  return result;
}

int CountPlaced(CqlkKernel& kernel) {
  CtbStitch* stitch = kernel.GetSelectedStitch();
  int placed = 0;
  if (stitch)
    for (CtbMapIterator<CtbShot*> it = stitch->GetShotIterator(); !it.IsDone(); it.Next())
      placed += it.Current()->GetGroup() != 0 ? 1 : 0;
  return placed;
}

// The largest rectangle of covered pixels, or the whole image when there is no mask.
std::unique_ptr<CtbImageT<CtbColor>> CropToCoverage(std::unique_ptr<CtbImageT<CtbColor>> image, const CtbImage* mask) {
  if (!mask || mask->GetPixelType() != kPixelGray8) return image;
  const CtbRect rect = FindCropRectangle(static_cast<const CtbCropMask&>(*mask), CtbPoint(-1, -1));
  if (rect.Width() <= 0 || rect.Height() <= 0) return image;
  std::unique_ptr<CtbImageT<CtbColor>> cropped(image->Crop(rect.left, rect.top, rect.Width(), rect.Height()));
  return cropped && !cropped->IsEmpty() ? std::move(cropped) : std::move(image);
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

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  int projectType = CbrevDoc::kPanorama;
  int width = 0;
  std::vector<Output> outputs;
  std::list<CtbString> photos;
  std::string usageProblem;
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
      const char* text = argv[++k];
      const auto parsed = std::from_chars(text, text + std::strlen(text), width);
      if (parsed.ec != std::errc() || *parsed.ptr != '\0' || width < 1) usageProblem = "bad width " + std::string(text);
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
  if (!usageProblem.empty()) {
    std::fprintf(stderr,
                 "usage: wizard_flow_tool [--type row|multirow|document] [--width W] --out FILE [--out FILE]... "
                 "PHOTO...\n");
    return Finish(kBadArguments, start, usageProblem);
  }

  RegisterDefaultMessages();
  NoticePrinter notices;
  CbrevDoc doc;
  CqlkKernel& kernel = doc.GetKernel();
  doc.projectType = projectType;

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

  // Progress page: the automatic stitch.
  stage = Clock::now();
  std::fprintf(stderr, "Stitching\n");
  kernel.NewStitch();
  CtbStitch* stitch = kernel.GetSelectedStitch();
  if (projectType == CbrevDoc::kDocument) kernel.SetMosaicMode(stitch, CmosKernel::kModeFlat);
  doc.closed = false;
  const int stitched = StitchLoadedShots(kernel, projectType == CbrevDoc::kPanorama);
  const int placed = CountPlaced(kernel);
  Stage("stitch", stage);
  if (stitched == 1) return Finish(kCancelled, start, "the stitch was cancelled");
  if (stitched == 2 || placed == 0 || (loaded > 1 && placed < 2))
    return Finish(kNothingStitched, start, "nothing was stitched: the photographs do not overlap");

  stage = Clock::now();
  std::fprintf(stderr, "Equalising\n");
  kernel.PostEqualizeStitch(stitch);
  Stage("equalise", stage);

  // Save page: the final render.
  stage = Clock::now();
  std::fprintf(stderr, "Rendering\n");
  const int rows = projectType == CbrevDoc::kPanorama ? 1 : std::max(1, doc.gridRows);
  if (!doc.RenderPreview(doc.GetRenderHeight() * rows, 1, true))
    return Finish(kNothingStitched, start, "the panorama could not be rendered");
  std::unique_ptr<CtbImageT<CtbColor>> panorama = doc.TakeRenderedImage();
  const std::unique_ptr<CtbImage> coverage = doc.TakeRenderedMask();
  if (doc.autoCrop) panorama = CropToCoverage(std::move(panorama), coverage.get());
  if (width > 0 && width != panorama->GetWidth()) {
    const int height = std::max(1, int(std::lround(double(panorama->GetHeight()) * width / panorama->GetWidth())));
    panorama.reset(panorama->Resample(width, height));
  }
  Stage("render", stage);

  stage = Clock::now();
  std::fprintf(stderr, "Saving\n");
  std::string failure;
  for (Output& output : outputs) {
    const std::string ext = Extension(output.target);
    const std::optional<std::string> staging =
        ext == ".tbs" ? plat::MakeTempFile(FolderOf(output.target), "." + NameOf(output.target) + "-")
                      : plat::MakeTempFolder(FolderOf(output.target), ".wizard-");
    if (!staging) {
      failure = "cannot write beside " + output.target;
      break;
    }
    (ext == ".tbs" ? output.file : output.folder) = *staging;
    bool written = false;
    if (ext == ".mov") {
      written = doc.ExportMovie(*panorama, CtbString(output.Staged()), -180, 180);
    } else if (ext == ".tbs") {
      written = doc.SaveProjectAsRecent(CtbString(output.Staged()));
    } else {
      CtbJPGSaver saver(doc.renderResolution == CbrevDoc::kPrintResolution ? 100 : doc.jpegQuality, false, false);
      written = saver.Save(panorama.get(), output.Staged());
    }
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
    std::printf("output %s %d %d\n", output.target.c_str(), panorama->GetWidth(), panorama->GetHeight());
  return Finish(kDone, start, std::string());
}
