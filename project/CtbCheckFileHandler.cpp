#include "project/CtbCheckFileHandler.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "database/CtbShot.h"
#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbImageSequence.h"
#include "scene/CsgTexture.h"

namespace {

bool FileExists(const CtbString& path) { return !path.IsEmpty() && access(path.ToMultiByte(), F_OK) == 0; }

bool ShotHasImage(CtbShot& shot) { return shot.GetImage(CtbShot::kFirstFrame) != nullptr; }

// A shot keeps the size it is worked at, which may be a reduction of its picture (the wizard works
// at about 640 by 480): every camera value and marker of the shot is measured in that size.
// Reopening the picture gives the shot the picture's own size; the size held before is put back
// when it has the picture's proportions (within the rounding of the reduction), so that the
// cameras keep meaning what they meant. A picture of other proportions is another picture: it
// keeps its own size.
void Reopen(CtbShot& shot, const CtbString& path) {
  const int64_t heldWidth = shot.GetWidth();
  const int64_t heldHeight = shot.GetHeight();
  if (!shot.OpenImageSequence(path, shot.GetImagePlaneKind(), shot.GetFirstFrame(), shot.GetLastFrame(),
                              shot.GetFrameStep()))
    return;
  const int64_t width = shot.GetWidth();
  const int64_t height = shot.GetHeight();
  if (heldWidth <= 0 || heldHeight <= 0 || (heldWidth == width && heldHeight == height)) return;
  if (std::llabs(heldWidth * height - heldHeight * width) <= std::max(width, height))
    shot.SetImageSize(static_cast<int>(heldWidth), static_cast<int>(heldHeight));
}

}  // namespace

CtbShotCheckFileHandler::CtbShotCheckFileHandler(CtbElementNamed* shot)
    : CtbCheckFileHandler(shot), m_shot(dynamic_cast<CtbShot*>(shot)) {}

bool CtbShotCheckFileHandler::ReplaceFile(const CtbString& path) {
  if (m_shot == nullptr) return false;
  Reopen(*m_shot, path);
  return ShotHasImage(*m_shot);
}

int CtbShotCheckFileHandler::AnalyseReplacement(CtbString& path) {
  CtbString drive, directory, name, extension;
  CtbPath::Split(path, drive, directory, name, extension);
  const CtbString suffix = name.GetLength() > 2 ? name.Mid(name.GetLength() - 2) : name;
  const CtbString stem = name.Left(name.GetLength() - 1);
  const CtbString folder = drive + directory;

  static const char* const kLetterSuffixes[] = {"_f", "_b", "_l", "_r", "_u", "_d"};
  for (const char* letter : kLetterSuffixes) {
    if (suffix.EqualsNoCase(CtbString(letter))) {
      path = folder + stem + CtbString("[flbrud]") + extension;
      return CtbShot::kCubeFaces;
    }
  }
  static const char* const kNumberSuffixes[] = {" 6", " 5", " 4", " 3", " 2", " 1"};
  for (const char* number : kNumberSuffixes) {
    if (suffix != CtbString(number)) continue;
    bool all = true;
    for (int i = 1; i <= 6 && all; ++i) all = FileExists(folder + stem + CtbString().FormatInt(i) + extension);
    if (all) {
      path = folder + stem + CtbString("[143256]") + extension;
      return CtbShot::kCubeFaces;
    }
    break;
  }
  std::unique_ptr<CtbImage> image(CtbImageLoaderRegistry::Shared().Load(path.ToMultiByte()));
  return image != nullptr && image->GetWidth() == 2 * image->GetHeight() ? CtbShot::kSphere : CtbShot::kCylinder;
}

bool CtbShotCheckFileHandler::CheckFiles(const CtbString& fileName) {
  if (fileName.IsEmpty() || m_shot == nullptr) return true;
  const CtbString missing = MakeSequenceFrameName(m_shot->GetFirstFrame(), fileName, m_shot->GetFirstFrame(),
                                                  m_shot->GetLastFrame(), m_shot->GetFrameStep());
  CtbShotNotFoundNotifier notifier(missing);
  Publish(&notifier);
  if (!notifier.replaced) return true;
  CtbString path = notifier.fileName;
  const int kind = m_shot->GetImagePlaneKind() == CtbShot::kPlaneToo ? CtbShot::kPlaneToo : AnalyseReplacement(path);
  // A replacement of another kind (a single picture for a cube, say) is not applied.
  if (kind != m_shot->GetImagePlaneKind()) return true;
  Reopen(*m_shot, path);
  return !ShotHasImage(*m_shot);
}

CtbTextureCheckFileHandler::CtbTextureCheckFileHandler(CtbElementNamed* texture)
    : CtbCheckFileHandler(texture), m_texture(dynamic_cast<CsgFileTexture*>(texture)) {}

bool CtbTextureCheckFileHandler::ReplaceFile(const CtbString& path) {
  if (m_texture == nullptr) return false;
  m_texture->SetFileName(path);
  return m_texture->GetImage() != nullptr;
}

bool CtbTextureCheckFileHandler::CheckFiles(const CtbString& fileName) {
  if (fileName.IsEmpty() || m_texture == nullptr) return true;
  CtbFileNotFoundNotifier notifier(fileName);
  Publish(&notifier);
  if (!notifier.replaced) return true;
  m_texture->SetFileName(notifier.fileName);
  return m_texture->GetImage() == nullptr;
}

bool ResolveProjectPaths(CtbCheckFileHandler& handler, CtbDatabase& database, const CtbString& loadedPath,
                         const CtbString& savedPath, const CtbString& storedPath) {
  const CtbString name = CtbPath::GetFileName(CtbPath::ToNativePath(storedPath));
  const auto folderOf = [](const CtbString& path) { return CtbPath::ToNativePath(CtbPath::GetDirectory(path)); };
  if (CtbPath::IsAbsolute(storedPath) && handler.ReplaceFile(folderOf(storedPath) + name)) return true;
  if (handler.ReplaceFile(CtbPath::ResolveRelativePath(storedPath, loadedPath))) return true;
  // From here on the file is found somewhere else than where the project says it is: the project
  // then names it differently when saved again, so it counts as relocated.
  const CtbString tutorial =
      CtbPath::ResolveRelativeDirectory(CtbString("../Tutorial/"), CtbPath::GetApplicationDirectory());
  const bool elsewhere = handler.ReplaceFile(CtbPath::ResolveRelativePath(storedPath, savedPath)) ||
                         handler.ReplaceFile(folderOf(loadedPath) + name) ||
                         handler.ReplaceFile(folderOf(savedPath) + name) || handler.ReplaceFile(tutorial + name) ||
                         !handler.CheckFiles(name);
  if (elsewhere) database.SetFilesRelocated(true);
  return elsewhere;
}
