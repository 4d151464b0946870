// What render-and-save writes besides the pixels: the output file names, the overwrite and
// writability check, the camera file, the cube-face preview images, the cap mask, and the staging
// of every output of one render.
//
// Staging: each output of a saving render is written under a hidden unique name beside its final
// name, and all of them are moved over their final names only once the whole render has succeeded.
// A failed or cancelled render therefore removes what it wrote and leaves the user's earlier files
// as they were; a render never deletes an existing output before it has a new one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CtbMessageServer.h"
#include "core/CtbPath.h"
#include "database/CtbCameraDevice.h"
#include "database/CtbDatabase.h"
#include "database/CtbHotSpot.h"
#include "database/CtbShot.h"
#include "database/CtbStitch.h"
#include "image/CtbImage.h"
#include "image/CtbPixelConversion.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "kernel/CtbKernelNotifiers.h"
#include "markup/CxmlDocument.h"
#include "markup/CxmlElement.h"
#include "markup/CxmlFormatter.h"
#include "platform/PlatEnvironment.h"
#include "platform/PlatReplacingFile.h"
#include "project/CtbMarkupConversions.h"
#include "mosaic/CmosKernel.h"
#include "mosaic/CmosRenderNotifiers.h"
#include "stitch/CtbPanoramaConversion.h"

void CopyRenderSettings(CtbQuiltorRenderParams& to, const CtbQuiltorRenderParams& from);

namespace {
constexpr int32_t kNotWritableText = 5000059;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kDefaultFilmbackWidth = 36.0;

std::string Number(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}

std::string Number(int value) { return std::to_string(value); }

// The message with its "%s" replaced by the argument, without using either as a format.
CtbString FillIn(const CtbString& text, const CtbString& argument) {
  const int at = text.Find(CtbString("%s"));
  if (at < 0) return text;
  return text.Left(at) + argument + text.Mid(at + 2);
}

bool Exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

bool EqualNoCase(const std::string& a, const char* b) {
  const std::string other(b);
  if (a.size() != other.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(other[i]))) return false;
  return true;
}

// Gives an existing file a second, hidden name beside it and answers that name (empty on failure).
// The file keeps its own name when the folder takes hard links; otherwise it is renamed.
std::string KeepAside(const std::string& target) {
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string pattern = folder + "." + name + "-kept-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) return std::string();
    ::close(fd);
    const std::string kept(buffer.data());
    // link() will not replace the placeholder, so it goes first; a name taken in between is retried.
    ::unlink(kept.c_str());
    if (::link(target.c_str(), kept.c_str()) == 0) return kept;
    if (errno == EEXIST) continue;
    if (std::rename(target.c_str(), kept.c_str()) == 0) return kept;
    return std::string();
  }
  return std::string();
}

const char* FaceLetter(int face) {
  static constexpr const char* kLetters[] = {"f", "r", "b", "l", "u", "d"};
  return face >= 2 && face <= 7 ? kLetters[face - 2] : "";
}
}  // namespace

// Names.

CtbString CmosKernel::BuildOutputFileName(const CtbQuiltorRenderParams& record, int kind, int face) const {
  if (record.outputBaseName.IsEmpty()) return CtbString();
  // No folder means the project's folder; without a project there is nowhere to write.
  CtbString name = record.outputFolder.IsEmpty() ? ProjectFolder() : record.outputFolder;
  if (name.IsEmpty()) return CtbString();
  const char16_t last = name[name.GetLength() - 1];
  if (last != u'/' && last != u'\\') name += CtbPath::SeparatorFor(name);
  name += record.outputBaseName;
  if (kind == kImageFile && record.projection == CqlRenderingData::kCube && face >= 2 && face <= 7 &&
      (record.cubeFaceNaming == CtbQuiltorRenderParams::kFaceLetters ||
       record.cubeFaceNaming == CtbQuiltorRenderParams::kFaceDigits))
    name += CtbString(CtbQuiltorRenderParams::CubeFaceSuffix(face, record.cubeFaceNaming));
  if (record.appendExtension && (kind == kMainFile || kind == kImageFile)) {
    const int format = record.outputFormat;
    const char* imageExtension = CtbQuiltorRenderParams::ImageFileExtension(record.imageFileType);
    if (format == kFormatCylindricalQtvr || format == kFormatCubicQtvr)
      name += CtbString(".mov");
    else if (format == kFormatShockwave)
      name += CtbString(".w3d");
    else if (format == kFormatVrml)
      name += CtbString(kind == kMainFile ? ".wrl" : imageExtension);
    else if (format >= kFormatPlanar && format <= kFormatClosedCylinder)
      name += CtbString(imageExtension);
  }
  if (kind == kCameraFile) name += CtbString(".cam");
  return name;
}

bool CmosKernel::CheckOutputWritable(const CtbString& path, bool* askedBefore) {
  const std::string native = path.ToStdString();
  if (Exists(native) && (askedBefore == nullptr || !*askedBefore)) {
    CtbPromptOverwriteFileNotifier question(path);
    Publish(&question);
    if (!question.answer) return false;
    if (askedBefore != nullptr) *askedBefore = true;
  }
  // The new file is made beside the old one and renamed over it: the folder must take new files,
  // and an existing output must be a file that may be replaced.
  std::string folder = CtbPath::GetDirectory(path).ToStdString();
  if (folder.empty()) folder = ".";
  struct stat info;
  const bool folderWritable = ::access(folder.c_str(), W_OK | X_OK) == 0;
  const bool replaceable = ::stat(native.c_str(), &info) != 0 || (S_ISREG(info.st_mode) && ::access(native.c_str(), W_OK) == 0);
  if (folderWritable && replaceable) return true;
  CtbMessagePromptNotifier message(FillIn(CtbMessageServer::GetInstance().GetMessage(kNotWritableText), path),
                                   plat::kPromptIconExclamation, plat::kPromptButtonsOk);
  Publish(&message);
  return false;
}

namespace {

// Whether `path` is `folder` or lies below it (both absolute, by text).
bool IsWithin(const std::string& path, std::string folder) {
  if (folder.empty() || folder == "/") return false;
  if (folder.back() != '/') folder += '/';
  return path.compare(0, folder.size(), folder) == 0 || path + "/" == folder;
}

}  // namespace

bool CmosKernel::ConfirmOutputFolder(const CtbString& folder) {
  // No folder is the project's own.
  if (folder.IsEmpty()) return true;
  CtbString full;
  if (!CtbPath::GetFullPath(folder, full)) return false;
  std::string path = full.ToStdString();
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string project = CtbPath::GetDirectory(CtbPath::MakeAbsolute(GetDatabase()->GetName())).ToStdString();
  const std::string home = plat::EnvironmentValue("HOME");
  if (IsWithin(path, project) || IsWithin(path, home) || IsWithin(path, plat::TempFolder())) return true;
  CtbMessagePromptNotifier question(
      CtbString("The panorama would be written in ") + full +
          CtbString(", outside the project's folder and your own. Write it there?"),
      plat::kPromptIconQuestion, plat::kPromptButtonsYesNo);
  Publish(&question);
  return question.m_answer == plat::kPromptAnswerYes;
}

// Staging.

CtbString CmosKernel::StagedName(const CtbString& finalName, const char* requiredExtension) {
  const std::string target = finalName.ToStdString();
  const size_t slash = target.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  std::string stem = name;
  std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  if (requiredExtension != nullptr && !EqualNoCase(extension, requiredExtension))
    extension = requiredExtension;  // the whole final name stays in the stem
  else
    stem = name.substr(0, name.size() - extension.size());
  std::string pattern = folder + "." + stem + "-XXXXXX" + extension;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemps(buffer.data(), static_cast<int>(extension.size()));
  if (fd < 0) return CtbString();
  ::close(fd);
  const std::string staged(buffer.data());
  m_staged.emplace_back(staged, target);
  return CtbString(staged);
}

bool CmosKernel::MoveStagedOutput(const std::string& staged, const std::string& target) {
  // The staged file takes the mode of the file it replaces (a new file's mode when there is none).
  return plat::MoveFileOver(staged, target).empty();
}

// The staged outputs replace the final ones all together or not at all: each existing final file
// first gets a second name (a hard link, or a rename where links are refused), so when one move
// fails, the outputs already moved are put back as they were and those that did not exist before
// are removed. The second names go once every output is in place.
bool CmosKernel::CommitStagedOutputs() {
  struct Replaced {
    std::string target;
    std::string kept;  // the earlier file's second name; empty when there was none
    bool moved = false;
  };
  std::vector<Replaced> done;
  bool ok = true;
  for (size_t i = 0; ok && i < m_staged.size(); ++i) {
    const auto& [staged, target] = m_staged[i];
    Replaced entry{target, std::string(), false};
    if (Exists(target)) {
      entry.kept = KeepAside(target);
      ok = !entry.kept.empty();
    }
    if (ok) {
      entry.moved = MoveStagedOutput(staged, target);
      ok = entry.moved;
    }
    if (!entry.moved && !entry.kept.empty()) {
      // The earlier file is still in place (linked) or goes back there (renamed aside).
      if (Exists(target))
        ::unlink(entry.kept.c_str());
      else
        std::rename(entry.kept.c_str(), target.c_str());
      entry.kept.clear();
    }
    done.push_back(entry);
  }
  if (!ok) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
      if (!it->moved) continue;
      if (it->kept.empty())
        ::unlink(it->target.c_str());
      else
        std::rename(it->kept.c_str(), it->target.c_str());  // a failure keeps the earlier file under its second name
    }
    for (const auto& [staged, target] : m_staged) ::unlink(staged.c_str());
  } else {
    for (const Replaced& entry : done)
      if (!entry.kept.empty()) ::unlink(entry.kept.c_str());
  }
  m_staged.clear();
  return ok;
}

void CmosKernel::DiscardStagedOutputs() {
  for (const auto& [staged, target] : m_staged) ::unlink(staged.c_str());
  m_staged.clear();
}

// The camera file.

void CmosKernel::FillCameraFileView(CxmlElement* project, int id, int width, int height, int projection) {
  double filmbackWidth = kDefaultFilmbackWidth;
  const CtbStitch* stitch = GetSelectedStitch();
  CtbDatabase* database = GetDatabase();
  if (stitch != nullptr && !stitch->members.empty()) {
    const CtbShot* shot = stitch->members.begin()->second;
    if (const CtbCameraDevice* device = database->GetCameraDevice(shot->GetCamera().GetCameraDeviceId()))
      filmbackWidth = device->GetFilmbackWidth();
  }
  double fovx;
  if (projection == CqlRenderingData::kCylinder || projection == CqlRenderingData::kSphere)
    fovx = 360.0;
  else if (projection == CqlRenderingData::kCube)
    fovx = 90.0;
  else
    fovx = 2.0 * std::atan(width * 0.5 / m_render.camera.focal) * kDegreesPerRadian;
  CxmlElement* info = project->AddChild("CINF");
  info->AddAttribute("i", Number(id));
  info->AddAttribute("sw", Number(width));
  info->AddAttribute("sh", Number(height));
  info->AddAttribute("fbw", Number(filmbackWidth));
  info->AddAttribute("fbh", Number(width != 0 ? height * filmbackWidth / width : 0.0));
  info->AddAttribute("fovx", Number(fovx));
  info->AddAttribute("fovs", "1");
}

bool CmosKernel::WriteCameraFile() {
  CtbStitch* stitch = GetSelectedStitch();
  if (stitch == nullptr) return true;
  const CtbQuiltorRenderParams& record = m_render;
  if (m_closedCylinder && record.outputFormat == kFormatCylindrical) {
    m_cylinderWidth = record.width;
    m_cylinderHeight = record.height;
    return true;
  }
  const CtbString cameraPath = BuildOutputFileName(record, kCameraFile, 2);
  if (cameraPath.IsEmpty()) return false;
  const bool capsPass = m_closedCylinder && record.outputFormat == kFormatCubical;
  CxmlDocument document;
  CxmlElement* project = document.CreateRoot("TBML");
  // Every text goes in as the markup's UTF-8; the file holds what ISO-8859-1 lacks as references.
  project->AddAttribute("path", markup_conversions::MarkupText(
                                    CtbPath::ToPortableDirectory(CtbPath::GetDirectory(cameraPath), false) +
                                    CtbPath::GetFileName(cameraPath)));
  project->AddAttribute("app", markup_conversions::MarkupText(GetDatabase()->GetApplicationName()));
  int mainId = 1;
  if (capsPass) {
    FillCameraFileView(project, 1, m_cylinderWidth, m_cylinderHeight, CqlRenderingData::kCylinder);
    CxmlElement* shot = project->AddChild("SHOT");
    shot->AddAttribute("ci", "1");
    shot->AddAttribute("w", Number(m_cylinderWidth));
    shot->AddAttribute("h", Number(m_cylinderHeight));
    CtbQuiltorRenderParams cylinder;
    CopyRenderSettings(cylinder, record);
    cylinder.outputFormat = kFormatCylindrical;
    cylinder.projection = CqlRenderingData::kCylinder;
    CxmlElement* plane = shot->AddChild("IPLN");
    plane->AddAttribute("k", "3");
    if (HasCapRatio(stitch, 1)) plane->AddAttribute("g", Number(double(stitch->capRatio)));
    plane->AddAttribute("img", markup_conversions::MarkupText(
                                   CtbPath::GetFileName(BuildOutputFileName(cylinder, kImageFile, 2))));
    mainId = 2;
  }
  FillCameraFileView(project, mainId, record.width, record.height, record.projection);
  CxmlElement* shot = project->AddChild("SHOT");
  shot->AddAttribute("ci", Number(mainId));
  shot->AddAttribute("w", Number(record.width));
  shot->AddAttribute("h", Number(record.height));
  const bool cube = record.projection == CqlRenderingData::kCube;
  int planeKind = 1;
  if (capsPass)
    planeKind = 4;
  else if (cube)
    planeKind = 2;
  else if (record.projection == CqlRenderingData::kSphere)
    planeKind = 5;
  else if (record.projection == CqlRenderingData::kCylinder)
    planeKind = 3;
  CxmlElement* plane = shot->AddChild("IPLN");
  plane->AddAttribute("k", Number(planeKind));
  if (cube && HasCapRatio(stitch, 2)) plane->AddAttribute("g", Number(double(stitch->capRatio)));
  std::string image = markup_conversions::MarkupText(CtbPath::GetFileName(BuildOutputFileName(record, kImageFile, 0)));
  if (cube) {
    const bool digits = record.cubeFaceNaming == CtbQuiltorRenderParams::kFaceDigits;
    const char* pattern = capsPass ? (digits ? "[56]" : "_[ud]") : (digits ? "[123456]" : "_[flbrud]");
    const std::string extension =
        record.appendExtension ? CtbQuiltorRenderParams::ImageFileExtension(record.imageFileType) : "";
    image.insert(image.size() - extension.size(), pattern);
  }
  plane->AddAttribute("img", image);

  const CtbString staged = StagedName(cameraPath);
  if (staged.IsEmpty()) return false;
  std::ofstream output(staged.ToStdString(), std::ios::binary | std::ios::trunc);
  if (!output) return false;
  WriteXmlDocument(output, document);
  output.close();
  return !output.fail();
}

// The VRML world.

void CmosKernel::WriteVrmlWorld() {
  static constexpr const char* kFields[] = {"frontUrl", "rightUrl", "backUrl", "leftUrl", "topUrl", "bottomUrl"};
  const CtbString worldName = BuildOutputFileName(m_render, kMainFile, 2);
  const CtbString staged = worldName.IsEmpty() ? CtbString() : StagedName(worldName);
  if (staged.IsEmpty()) throw std::runtime_error("the world file cannot be created");
  std::ofstream world(staged.ToStdString(), std::ios::binary | std::ios::trunc);
  if (!world) throw std::runtime_error("the world file cannot be opened");
  world << "#VRML V2.0 utf8\n" << std::flush << "\n" << std::flush << "DEF Panorama Background {\n" << std::flush;
  for (int face = 2; face <= 7; ++face) {
    const std::string file = CtbPath::GetFileName(BuildOutputFileName(m_render, kImageFile, face)).ToStdString();
    world << '\t' << kFields[face - 2] << " \"" << file << "\"\n" << std::flush;
  }
  world << "}\n" << std::flush;
  world.close();
  if (world.fail()) throw std::runtime_error("the world file could not be written");
}

// Cube faces from files.

int CmosKernel::DetectCubeFaceFiles(const CtbString& path) {
  const CtbString title = CtbPath::GetFileTitle(path);
  if (title.IsEmpty()) return 0;
  const char16_t last = title[title.GetLength() - 1];
  int naming = 0;
  if (last >= u'1' && last <= u'6')
    naming = 1;
  else if (title.GetLength() >= 2 && title[title.GetLength() - 2] == u'_')
    naming = 2;
  if (naming == 0) return 0;
  for (int face = 2; face <= 7; ++face) {
    FILE* file = std::fopen(MakeCubeFaceFileName(path, naming, face).ToStdString().c_str(), "rb");
    if (file == nullptr) return 0;
    std::fclose(file);
  }
  return naming;
}

CtbString CmosKernel::MakeCubeFaceFileName(const CtbString& path, int naming, int face) {
  CtbString drive, directory, name, extension;
  CtbPath::Split(path, drive, directory, name, extension);
  if (name.IsEmpty()) return path;
  const CtbString mark = naming == 1 ? CtbString(std::to_string(face - 1)) : CtbString(FaceLetter(face));
  return drive + directory + name.Left(name.GetLength() - 1) + mark + extension;
}

bool CmosKernel::LoadCubeFaceImages(const CtbString& path, CubeFaceSlots& slots, int* naming, bool forQuickTime) {
  const int found = DetectCubeFaceFiles(path);
  if (naming != nullptr) *naming = found;
  CtbImageLoaderRegistry& loaders = CtbImageLoaderRegistry::Shared();
  if (found != 0) {
    for (int face = 2; face <= 7; ++face) {
      slots[face - 2].reset(loaders.Load(MakeCubeFaceFileName(path, found, face).ToStdString().c_str()));
      if (slots[face - 2] == nullptr) return false;
    }
  } else {
    std::unique_ptr<CtbImage> panorama(loaders.Load(path.ToStdString().c_str()));
    if (panorama == nullptr) return false;
    CtbColorImage colour(*panorama);
    CtbCubeFaceImages faces;
    if (!EquirectToCubeFaces(colour, faces, true)) return false;
    static constexpr int kSlotOfOutput[] = {0, 3, 2, 1, 4, 5};
    for (int i = 0; i < 6; ++i) slots[kSlotOfOutput[i]] = std::move(faces[i]);
  }
  if (forQuickTime) {
    for (auto& slot : slots) {
      CtbImage* image = slot.release();
      ConvertPixelType(&image, kPixelRGBA);
      slot.reset(image);
      if (slot == nullptr) return false;
      slot->FlipVertical();
    }
    std::swap(slots[0], slots[2]);
    std::swap(slots[1], slots[3]);
    for (int i = 4; i <= 5; ++i) slots[i].reset(slots[i]->Transform(4));
  }
  return true;
}

// Hot spots and the cap mask.

bool CmosKernel::HasHotSpots() const {
  CtbDatabase* database = GetDatabase();
  for (auto it = database->GetContourIterator(); !it.IsDone(); it.Next())
    if (dynamic_cast<const CtbHotSpot*>(it.Current()) != nullptr) return true;
  return false;
}

void CmosKernel::FlipImageRows(CtbImage& image) { image.FlipVertical(); }

void CmosKernel::MaskCapToDisc() {
  CtbImage* image = m_render.outputImage;
  if (image == nullptr) return;
  const int n = image->GetWidth();
  const int c = n / 2;
  const int64_t limit = int64_t(c + 1) * (c + 1);
  const int pixelBytes = image->GetChannelCount() * image->GetBitsPerChannel() / 8;
  auto* bits = static_cast<unsigned char*>(image->GetBits());
  for (int y = 0; y < image->GetHeight(); ++y) {
    unsigned char* row = bits + int64_t(y) * image->GetRowBytes();
    for (int x = 0; x < n; ++x) {
      const int64_t dx = x - c, dy = y - c;
      if (dx * dx + dy * dy > limit) std::fill_n(row + int64_t(x) * pixelBytes, pixelBytes, 0);
    }
  }
}
