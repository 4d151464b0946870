// The wizard's road from photographs to a panorama, driven without windows: the document is made,
// the photographs are loaded through it as the load page loads them (placed in the load grid for a
// mosaic or a scanned document), the stitch run of the load page stitches, equalises and renders
// the preview, the save page's final render follows (cropped to its covered area while automatic
// cropping is on), and each output is written the way the save page writes it: a ".jpg" image, a
// ".mov" panorama movie, or a ".tbs" project (the stitched project, which names the photographs
// where they are).
//
//   wizard_flow_tool [--type row|multirow|document] [--columns C] [--width W] [--height H]
//                    [--resolution web|print] [--quality Q] [--hd] --out FILE [--out FILE]... PHOTO...
//   wizard_flow_tool --help
//
// --type is the project type (a panorama of one row by default). For the grid types the photos fill
// the three-by-three load grid row by row, C to a row (by default the widest rectangle of at most
// three columns they fill). --width resamples the panorama to W pixels across (its aspect kept; at
// most 65500, the largest side of a JPEG, and only as wide as keeps its height within that and the
// image size limit: a wider one is a bad argument, known after the render).
// The save page's choices, each with the document's default: --height the render height (250, or
// 600 with --hd; 16 to 4459, as the preferences dialog takes), --resolution the final render's (web by default; print renders at the photographs'
// own resolution and writes its JPEG at quality 100), --quality the JPEG quality 0 to 100 (50), --hd
// high definition (the photographs stitched at their full size). A movie is written as the save
// page writes it: from the web render, whatever the resolution, and never for a scanned document.
// The user's wizard settings are neither read nor changed.
// Standard output, one line each (an interface that other checks parse):
//   stage <load|stitch|equalise|render|save> seconds <s>
//   output <path> <width> <height>
//   scaled <factor>
//   result <code> seconds <total>
// The stage and output lines come as each stage ends; the result line is always the last. A print
// that a whole panorama at the photographs' own resolution would make larger than an image (or a
// JPEG's side) can be is scaled down to fit, never cut: the scaled line, after the render stage,
// gives the factor (below 1), and standard error says why. Progress
// notices go to standard error, and so does one line telling what failed. Result codes, also the
// exit status: 0 done, 1 cancelled, 2 nothing was stitched (no two photographs could be matched, or
// those matched could not be assembled; also: the photographs do not make the row asked for: the stitch
// placed them otherwise or left one out; or the stitch joined two that do not show the same scene, or
// placed one overlapping none of the others; standard error says which), 3 a photograph could not
// be loaded (or is damaged), 4 an output could not be
// written, 5 bad arguments (a grid the photos do not fill, one photo alone, an output that names a
// photo or another output, a movie of a scanned document), 6 a mosaic or a scanned document done
// without some photographs (the panorama is written; standard error names the photographs left
// out; a row without some is not done, 2). Every output's folder and
// name are checked before the photographs are loaded, and outputs are written only when every one
// of them could be: each image and movie is made in a private place beside its target, and at the end
// the projects are saved at their targets and the rest moved into place, all or none. A new output
// gets the mode the user's file-creation mask gives; a replaced one keeps its mode. --help prints
// the usage on standard output and ends with 0, running nothing (no result line).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CbrevDoc.h"
#include "app/CbrevLoadGrid.h"
#include "app/CbrevRegistry.h"
#include "app/CbrevRenderReceiver.h"
#include "app/CbrevSaveJob.h"
#include "app/CbrevStitchRun.h"
#include "app/CbrevStitchWatcher.h"
#include "core/CtbBuiltInMessages.h"
#include "core/CtbMessageServer.h"
#include "core/CtbNotifier.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "kernel/CtbKernelNotifiers.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatFiles.h"
#include "platform/PlatRegistry.h"
#include "platform/PlatReplacingFile.h"
#include "stitch/StitchStatus.h"

namespace {

enum Result : int {
  kDone = 0,
  kCancelled = 1,
  kNothingStitched = 2,
  kUnloadable = 3,
  kUnwritable = 4,
  kBadArguments = 5,
  kSomeLeftOut = 6,
};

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

// A prompt of several lines (a warning, then the files it is about) as the one line that says why
// the tool stopped: "warning (first, second)".
std::string OneLine(const std::string& text) {
  const size_t end = text.find('\n');
  if (end == std::string::npos) return text;
  std::string line = text.substr(0, end) + " (";
  for (size_t from = end + 1, next = 0; from <= text.size(); from = next + 1) {
    next = std::min(text.find('\n', from), text.size());
    line += text.substr(from, next - from) + (next < text.size() ? ", " : ")");
  }
  return line;
}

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

void RemoveFolder(const std::string& folder) {
  if (folder.empty()) return;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") std::remove((folder + "/" + name).c_str());
    }
    closedir(dir);
  }
  rmdir(folder.c_str());
}

// One output. An image or a movie is written first in a private folder beside its target and moved
// over it at the end. A project names itself and its photographs by where it is saved, so it is
// saved at its target itself, at the end (the save replaces the file whole, or leaves it). A file
// the target replaces is kept under a second private name until every output is in place, so that
// a failure part-way puts it back.
struct Output {
  std::string target;
  std::string folder;
  std::string kept;
  bool placed = false;
  bool SavedInPlace() const { return Extension(target) == ".tbs"; }
  std::string Staged() const { return folder + "/" + NameOf(target); }
};

void RemoveStaging(const Output& output) {
  if (!output.kept.empty()) std::remove(output.kept.c_str());
  RemoveFolder(output.folder);
}

// Saves the projects at their targets and moves every staged output over its target, or, when one
// cannot be saved or moved, puts back what was there before and answers why. A moved output takes
// the mode of the file it replaces, or a new file's mode. `saveProject` saves a project at its
// target and answers why it could not (empty when it could).
std::optional<std::string> CommitOutputs(std::vector<Output>& outputs,
                                         const std::function<std::string(const std::string&)>& saveProject) {
  auto failed = [](const Output& output, int error) {
    return "cannot write " + output.target + ": " + std::strerror(error) + " (no output was written)";
  };
  for (Output& output : outputs) {
    struct stat st {};
    if (::stat(output.target.c_str(), &st) != 0) continue;
    // A hard link to the file about to be replaced, hidden beside it.
    std::string hidden(".");
    hidden += NameOf(output.target);
    hidden += "-kept-";
    const std::optional<std::string> kept = plat::MakeTempFile(FolderOf(output.target), hidden);
    if (!kept) return failed(output, errno);
    std::remove(kept->c_str());
    if (::link(output.target.c_str(), kept->c_str()) != 0) return failed(output, errno);
    output.kept = *kept;
  }
  auto putBack = [&outputs]() {
    for (Output& done : outputs) {
      if (!done.placed) continue;
      if (!done.kept.empty())
        std::rename(done.kept.c_str(), done.target.c_str());
      else
        std::remove(done.target.c_str());
      done.placed = false;
    }
  };
  // The projects first: their save is the one that can fail for what they hold.
  for (Output& output : outputs) {
    if (!output.SavedInPlace()) continue;
    if (const std::string why = saveProject(output.target); !why.empty()) {
      putBack();
      return "cannot write " + output.target + ": " + why + " (no output was written)";
    }
    output.placed = true;
  }
  for (Output& output : outputs) {
    if (output.SavedInPlace()) continue;
    const std::string why = plat::MoveFileOver(output.Staged(), output.target);
    if (why.empty()) {
      output.placed = true;
      continue;
    }
    putBack();
    return why + " (no output was written)";
  }
  return std::nullopt;
}

// Why an output cannot be written where it is asked for, or nullopt: its folder must exist and take
// new files, and the name must not be a folder.
std::optional<std::string> OutputProblem(const std::string& target) {
  const std::string folder = FolderOf(target);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return "cannot write " + target + ": folder " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "cannot write " + target + ": " + folder + " is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot write " + target + ": folder " + folder + ": " + std::strerror(errno);
  if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "cannot write " + target + ": it is a folder";
  return std::nullopt;
}

// Whether two paths name one existing file, through any path or link.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Two outputs that will be one file: the same path once made absolute, or one existing file.
bool SameOutput(const std::string& a, const std::string& b) {
  const std::optional<std::string> fa = plat::FullPath(a), fb = plat::FullPath(b);
  return (fa && fb && *fa == *fb) || SameFile(a, b);
}

// The photographs the stitch left out, by file name, in loading order.
std::vector<std::string> LeftOut(CqlkKernel& kernel) {
  CtbStitch* stitch = kernel.GetSelectedStitch();
  std::vector<std::string> names;
  for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next()) {
    CtbShot* shot = it.Current();
    if (!stitch || !stitch->ContainsShot(shot) || shot->GetGroup() == 0)
      names.push_back(NameOf(shot->GetImageFile().ToStdString()));
  }
  return names;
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

// The engine's trace of the stitch's steps that failed, kept while it stitches. Most steps that
// fail are links tried and then made another way, so a run that places every photograph says
// nothing of them; one that does not says on standard error what each failure the trace names
// meant, in words, once each with how often (an unspecified failure says nothing and is left out).
class StitchingNotes {
 public:
  StitchingNotes() : trace_(std::in_place) {}

  // The trace ends; what it kept stays.
  void Stop() {
    if (trace_) text_ = trace_->Text();
    trace_.reset();
  }
  void Print() const {
    std::vector<std::pair<std::string, int>> notes;
    for (StitchStatus status : StitchStatusesOfTrace(text_)) {
      const std::string words = StitchStatusWords(status);
      if (words.empty()) continue;
      auto note = std::find_if(notes.begin(), notes.end(), [&](const auto& n) { return n.first == words; });
      if (note == notes.end()) notes.emplace_back(words, 1);
      else ++note->second;
    }
    for (const auto& [words, count] : notes)
      std::fprintf(stderr, "  stitching note: %s%s\n", words.c_str(),
                   count > 1 ? (" (" + std::to_string(count) + " times)").c_str() : "");
  }

 private:
  std::optional<StitchTrace> trace_;
  std::string text_;
};

// The wizard's settings for this run only: a store in a private folder that is gone at the end, so
// that the user's settings are neither read nor written.
class PrivateSettings {
 public:
  PrivateSettings() {
    if (const std::optional<std::string> folder = plat::MakeTempFolder(plat::TempFolder(), "velquin-wizard-")) {
      folder_ = *folder;
      store_ = std::make_unique<plat::RegistryStore>(folder_ + "/registry");
      SetWizardRegistryStore(store_.get());
    }
  }
  ~PrivateSettings() {
    SetWizardRegistryStore(nullptr);
    RemoveFolder(folder_);
  }
  PrivateSettings(const PrivateSettings&) = delete;
  PrivateSettings& operator=(const PrivateSettings&) = delete;
  bool Ready() const { return store_ != nullptr; }

 private:
  std::string folder_;
  std::unique_ptr<plat::RegistryStore> store_;
};

struct Options {
  int projectType = CbrevDoc::kPanorama;
  int width = 0;
  int height = 0;
  int columns = 0;
  int quality = 50;
  bool print = false;
  bool highDefinition = false;
  std::vector<Output> outputs;
  std::list<CtbString> photos;
  bool help = false;
};

// Every image the tool writes is a JPEG (the picture, and the movie's samples), whose sides are at
// most 65500 pixels.
constexpr int kLargestJpegSide = 65500;

// Why the rendered panorama cannot be resampled to `width` pixels across, its aspect kept (empty
// when it can): the image must be one the image library can make and a JPEG can hold.
std::string WidthProblem(const CtbImageT<CtbColor>* image, int width) {
  if (image == nullptr || image->GetWidth() <= 0) return std::string();
  const double factor = double(width) / image->GetWidth();
  const int64_t height = std::max<int64_t>(1, std::llround(image->GetHeight() * factor));
  if (height <= kLargestJpegSide && ImageBufferFits(kPixelColor, width, height)) return std::string();
  return "the width " + std::to_string(width) + " is too large for this panorama: it would be " +
         std::to_string(height) + " pixels tall";
}

constexpr const char* kUsage =
    "usage: wizard_flow_tool [--type row|multirow|document] [--columns C] [--width W] [--height H] "
    "[--resolution web|print] [--quality Q] [--hd] --out FILE [--out FILE]... PHOTO...\n";

// Reads the arguments; the problem with them, or an empty text.
std::string ReadArguments(int argc, char** argv, Options& options, bool& usageMistake) {
  std::string problem;
  auto readNumber = [&](const char* text, const char* what, int& value, int lowest, int highest) {
    const auto parsed = std::from_chars(text, text + std::strlen(text), value);
    if (parsed.ec != std::errc() || *parsed.ptr != '\0' || value < lowest || value > highest)
      problem = std::string("bad ") + what + " " + text + " (" + std::to_string(lowest) + " to " +
                std::to_string(highest) + ")";
  };
  for (int k = 1; k < argc && problem.empty(); ++k) {
    const std::string a = argv[k];
    const bool hasValue = k + 1 < argc;
    if (a == "--type" && hasValue) {
      const std::string type = argv[++k];
      if (type == "row")
        options.projectType = CbrevDoc::kPanorama;
      else if (type == "multirow")
        options.projectType = CbrevDoc::kMosaic;
      else if (type == "document")
        options.projectType = CbrevDoc::kDocument;
      else
        problem = "unknown project type " + type;
    } else if (a == "--width" && hasValue) {
      readNumber(argv[++k], "width", options.width, 1, kLargestJpegSide);
    } else if (a == "--height" && hasValue) {
      // The heights the preferences dialog takes.
      readNumber(argv[++k], "height", options.height, CbrevDoc::kMinimumRenderHeight, CbrevDoc::kMaximumRenderHeight);
    } else if (a == "--columns" && hasValue) {
      readNumber(argv[++k], "columns", options.columns, 1, 1 << 16);
    } else if (a == "--quality" && hasValue) {
      readNumber(argv[++k], "quality", options.quality, 0, 100);
    } else if (a == "--resolution" && hasValue) {
      const std::string resolution = argv[++k];
      if (resolution == "web" || resolution == "print")
        options.print = resolution == "print";
      else
        problem = "unknown resolution " + resolution + " (web or print)";
    } else if (a == "--help") {
      options.help = true;
      return std::string();
    } else if (a == "--hd") {
      options.highDefinition = true;
    } else if (a == "--out" && hasValue) {
      const std::string path = argv[++k];
      const std::string ext = Extension(path);
      if (ext != ".jpg" && ext != ".jpeg" && ext != ".mov" && ext != ".tbs")
        problem = "an output must end in .jpg, .mov or .tbs: " + path;
      Output output;
      output.target = path;
      options.outputs.push_back(output);
    } else if (a.size() > 1 && a[0] == '-') {
      problem = "unknown option " + a;
    } else {
      options.photos.push_back(CtbString(a));
    }
  }
  usageMistake = true;
  if (!problem.empty()) return problem;
  if (options.outputs.empty()) return "no --out file given";
  if (options.photos.empty()) return "no photos given";
  usageMistake = false;
  if (options.photos.size() == 1) return "one photograph is not enough: a panorama needs two or more that overlap";
  if (options.projectType != CbrevDoc::kPanorama) {
    if (options.columns == 0) options.columns = DefaultColumns(int(options.photos.size()));
    if (options.columns == 0 || options.columns > CbrevLoadGrid::kSide ||
        options.photos.size() > size_t(options.columns * CbrevLoadGrid::kSide))
      return "the photos do not fit in a grid of three by three";
  }
  for (size_t i = 0; i < options.outputs.size(); ++i) {
    const std::string& target = options.outputs[i].target;
    if (Extension(target) == ".mov" && options.projectType == CbrevDoc::kDocument)
      return "a scanned document is not written as a movie: " + target;
    for (size_t j = 0; j < i; ++j)
      if (SameOutput(target, options.outputs[j].target))
        return "two outputs name one file: " + options.outputs[j].target + " and " + target;
    for (const CtbString& photo : options.photos)
      if (SameFile(target, photo.ToStdString()))
        return "the output " + target + " is the photograph " + photo.ToStdString();
  }
  return std::string();
}

int Run(const Options& given, Clock::time_point start) {
  Options options = given;
  // Every output's place, before any work.
  for (const Output& output : options.outputs)
    if (const std::optional<std::string> problem = OutputProblem(output.target))
      return Finish(kUnwritable, start, *problem);

  PrivateSettings settings;
  if (!settings.Ready()) return Finish(kUnwritable, start, "cannot make a private settings folder in " + plat::TempFolder());
  RegisterDefaultMessages();
  NoticePrinter notices;
  CbrevDoc doc;
  CqlkKernel& kernel = doc.GetKernel();
  doc.projectType = options.projectType;
  doc.SetHighDefinition(options.highDefinition);
  if (options.height > 0) (options.highDefinition ? doc.highDefinitionHeight : doc.renderHeight) = options.height;
  doc.jpegQuality = options.quality;
  const bool grid = options.projectType != CbrevDoc::kPanorama;
  CbrevRenderReceiver preview(doc, CbrevRenderReceiver::kPreview);
  CbrevSaveJob save(doc);
  CbrevSaveJob webSave(doc);

  // Load page. The kernel refuses a damaged photograph as one that does not open at all.
  Clock::time_point stage = Clock::now();
  std::fprintf(stderr, "Loading %zu photos\n", options.photos.size());
  kernel.LoadImages(options.photos, 0, false);
  const int loaded = kernel.GetDatabase()->GetShotIterator().Count();
  Stage("load", stage);
  if (loaded != int(options.photos.size())) {
    const std::string why = notices.lastPrompt.empty() ? "a photograph could not be loaded" : OneLine(notices.lastPrompt);
    return Finish(kUnloadable, start, why);
  }

  // The load page's check before the stitch: one row, or the photos placed in the grid.
  CqlShotPairList pairs;
  if (grid) {
    std::vector<int> ids;
    for (CtbMapIterator<CtbShot*> it = kernel.GetDatabase()->GetShotIterator(); !it.IsDone(); it.Next())
      ids.push_back(it.GetKey());
    CbrevLoadGrid slots;
    slots.PlaceInRows(ids, options.columns);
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
  StitchingNotes notes;
  stitched = run.Stitch(pairs);
  notes.Stop();
  const int placed = run.PlacedShots();
  if (stitched != CbrevStitchRun::kDone || placed < loaded || watcher.HasStopped()) notes.Print();
  Stage("stitch", stage);
  // The progress page's assembly check, made on every shot placed, stopped the stitch.
  if (watcher.HasStopped())
    return Finish(kNothingStitched, start,
                  CtbMessageServer::GetInstance().GetMessage(CbrevStitchWatcher::kCannotAssembleMessage).ToStdString());
  if (stitched == CbrevStitchRun::kCancelled) return Finish(kCancelled, start, "the stitch was cancelled");
  // The stitch must also join photographs that show the same scene, and a row must hold them all.
  if (stitched == CbrevStitchRun::kNotAssembled) {
    const auto name = [&kernel](int id) {
      const CtbShot* shot = kernel.GetDatabase()->GetShot(id);
      return shot ? NameOf(shot->GetImageFile().ToStdString()) : std::string("?");
    };
    std::string why;
    if (const std::optional<std::pair<int, int>> pair = run.GetUnjoinedPair())
      why = " (" + name(pair->first) + " and " + name(pair->second) + " do not show the same scene where they join)";
    else if (const std::optional<int> lone = run.GetLoneShot())
      why = " (" + name(*lone) + " is placed where it overlaps none of the others)";
    else if (!run.GetLeftOutShots().empty()) {
      std::string names;
      for (int id : run.GetLeftOutShots()) names += (names.empty() ? "" : ", ") + name(id);
      why = " (the row leaves out " + names + ")";
    }
    return Finish(kNothingStitched, start,
                  CtbMessageServer::GetInstance().GetMessage(CbrevStitchWatcher::kCannotAssembleMessage).ToStdString() +
                      why);
  }
  if (stitched == CbrevStitchRun::kFailed || placed < 2) {
    // Photographs the stitch joined do overlap, though it could not make a panorama of them.
    if (run.JoinedAnyPair())
      return Finish(kNothingStitched, start,
                    CtbMessageServer::GetInstance().GetMessage(CbrevStitchWatcher::kCannotAssembleMessage).ToStdString());
    // Whether the others overlap is not known: photographs that do, but show too little to match
    // (a plain sky, a blank wall), end here as well as those that do not.
    return Finish(kNothingStitched, start, "nothing was stitched: no two photographs could be matched");
  }

  stage = Clock::now();
  std::fprintf(stderr, "Equalising\n");
  run.Equalize();
  Stage("equalise", stage);

  // The publish page's preview, then the save page's final render: at web resolution for a movie,
  // and at the resolution asked for the other outputs.
  bool wantsMovie = false, wantsOther = false;
  for (const Output& output : options.outputs) (Extension(output.target) == ".mov" ? wantsMovie : wantsOther) = true;
  stage = Clock::now();
  std::fprintf(stderr, "Rendering\n");
  if (!run.RenderPreview() || !preview.HasImage())
    return Finish(kNothingStitched, start, "the panorama could not be rendered");
  CbrevSaveJob& movieSave = options.print ? webSave : save;
  // The final render, resampled to the width asked for: the status and the reason it failed, or none.
  const auto renderFinal = [&](CbrevSaveJob& job) -> std::optional<std::pair<int, std::string>> {
    if (!job.RenderFinal()) return std::make_pair(int(kNothingStitched), std::string("the panorama could not be rendered"));
    if (options.width <= 0) return std::nullopt;
    // A width that this panorama cannot take is the arguments' fault, known once its aspect is.
    const std::string tooLarge = WidthProblem(job.GetImage(), options.width);
    if (!tooLarge.empty()) return std::make_pair(int(kBadArguments), tooLarge);
    if (!job.ScaleToWidth(options.width))
      return std::make_pair(int(kNothingStitched), std::string("the panorama could not be rendered"));
    return std::nullopt;
  };
  // The JPEG and project get a render of their own unless the movie's serves them. Nothing is
  // rendered after the last render: it lets the photos go before its crop is copied.
  const bool ownRenderForOthers = wantsOther && (options.print || !wantsMovie);
  if (wantsMovie) {
    doc.renderResolution = CbrevDoc::kWebResolution;
    movieSave.SetReleasePhotosBeforeCrop(!ownRenderForOthers);
    if (const auto failed = renderFinal(movieSave)) return Finish(failed->first, start, failed->second);
  }
  doc.renderResolution = options.print ? CbrevDoc::kPrintResolution : CbrevDoc::kWebResolution;
  if (ownRenderForOthers) {
    save.SetReleasePhotosBeforeCrop(true);
    if (const auto failed = renderFinal(save)) return Finish(failed->first, start, failed->second);
  }
  Stage("render", stage);
  if (options.print && doc.printScaleDown < 1.0) {
    std::fprintf(stderr, "  the print is scaled to %.1f %% of the photographs' resolution: whole, it would be larger "
                 "than an image or a JPEG can be\n", 100 * doc.printScaleDown);
    std::printf("scaled %.4f\n", doc.printScaleDown);
    std::fflush(stdout);
  }

  stage = Clock::now();
  std::fprintf(stderr, "Saving\n");
  std::string failure;
  std::vector<Output>& outputs = options.outputs;
  for (Output& output : outputs) {
    if (output.SavedInPlace()) continue;
    const std::optional<std::string> staging = plat::MakeTempFolder(FolderOf(output.target), ".wizard-");
    if (!staging) {
      failure = "cannot write beside " + output.target + ": " + std::strerror(errno);
      break;
    }
    output.folder = *staging;
    const bool written = Extension(output.target) == ".mov" ? movieSave.WriteMovie(CtbString(output.Staged()))
                                                             : save.WriteJpeg(CtbString(output.Staged()));
    if (!written) {
      failure = "cannot write " + output.target;
      break;
    }
  }
  if (failure.empty()) {
    const auto saveProject = [&save, &notices](const std::string& target) {
      notices.lastPrompt.clear();
      if (save.WriteProject(CtbString(target))) return std::string();
      // The kernel's prompt says why.
      return notices.lastPrompt.empty() ? std::string("the project could not be saved") : notices.lastPrompt;
    };
    if (const std::optional<std::string> failed = CommitOutputs(outputs, saveProject)) failure = *failed;
  }
  for (const Output& output : outputs) RemoveStaging(output);
  if (!failure.empty()) return Finish(kUnwritable, start, failure);
  Stage("save", stage);
  for (const Output& output : outputs) {
    const CtbImageT<CtbColor>* image = (Extension(output.target) == ".mov" ? movieSave : save).GetImage();
    if (!image) image = movieSave.GetImage();
    std::printf("output %s %d %d\n", output.target.c_str(), image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
  }
  if (placed < loaded) {
    std::string names;
    for (const std::string& name : LeftOut(kernel)) names += (names.empty() ? "" : ", ") + name;
    return Finish(kSomeLeftOut, start,
                  std::to_string(loaded - placed) + " of " + std::to_string(loaded) +
                      " photographs were left out of the panorama: " + names);
  }
  return Finish(kDone, start, std::string());
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point start = Clock::now();
  Options options;
  bool usageMistake = false;
  const std::string problem = ReadArguments(argc, argv, options, usageMistake);
  if (options.help) {
    std::printf("%s", kUsage);
    return kDone;
  }
  if (!problem.empty()) {
    // The usage goes with a mistake in the options themselves, not with photographs or outputs
    // that cannot make a panorama.
    if (usageMistake) std::fprintf(stderr, "%s", kUsage);
    return Finish(kBadArguments, start, problem);
  }
  return Run(options, start);
}
