#include "project/CtbProjectWriter.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <string>

#include "core/CtbPath.h"
#include "database/CtbDatabase.h"
#include "image/io/CtbImageSaver.h"
#include "image/io/CtbJpegSaver.h"
#include "image/io/CtbPicSaver.h"
#include "image/io/CtbPngSaver.h"
#include "image/io/CtbPnmSaver.h"
#include "image/io/CtbTgaSaver.h"
#include "image/io/CtbTiffSaver.h"
#include "markup/CtbmlDocument.h"
#include "markup/CtbmlProject.h"
#include "markup/CtbmlReferenceSystem.h"
#include "markup/CxmlFormatter.h"
#include "markup/CxmlParser.h"
#include "project/CtbMarkupConversions.h"
#include "project/CtbPanoramaElementMapping.h"
#include "project/CtbPhotoElementMapping.h"
#include "project/CtbmlParser.h"
#include "scene/CsgCamera.h"
#include "scene/CsgMaterial.h"
#include "scene/CsgRuler.h"
#include "scene/CsgTexture.h"
#include "scene/CsgTransformed.h"
#include "scene/CsgWorldSpace.h"

using namespace markup_conversions;

namespace {

constexpr int kMaxComponentLength = 100;

// What one save builds: the database, the document's project and the paths the elements refer to.
struct SaveState {
  CtbDatabase& database;
  CtbmlProject& project;
  const CtbString& path;
  CtbString directory;
  CtbString title;
  int imageType;
  int flags;
  std::vector<CtbProjectWriter::TextureSwitch>& switches;
  int defaultMaterialSerial = 0;
  // Texture file names given in this save, in lower case.
  std::set<CtbString> textureNames;
};

bool SaveReferenceSystems(SaveState& state) {
  for (auto entities = state.database.GetEntityIterator(); !entities.IsDone(); entities.Next()) {
    const auto* space = dynamic_cast<const CsgWorldSpace*>(entities.Current());
    if (space == nullptr || !space->HasValidReferences()) continue;
    CtbPanoramaElementMapping::SaveWorldSpace(*space, state.database, state.project);
    state.project.SetWrs(space->id);
  }
  for (auto manips = state.database.GetMonoCalibrationManipIterator(); !manips.IsDone(); manips.Next()) {
    if (manips.Current() == nullptr) continue;
    const auto* element = CtbPhotoElementMapping::SaveMonoCalibrationManip(*manips.Current(), state.project);
    state.project.SetWrs(element->GetId());
  }
  return true;
}

bool SavePhotos(SaveState& state) {
  for (auto devices = state.database.GetCameraDeviceIterator(); !devices.IsDone(); devices.Next()) {
    if (devices.Current() != nullptr)
      CtbPhotoElementMapping::SaveCameraDevice(*devices.Current(), state.database, state.project);
  }
  const bool imageFrames = (state.flags & CtbProjectWriter::kImageFrames) != 0;
  for (auto shots = state.database.GetShotIterator(); !shots.IsDone(); shots.Next()) {
    if (shots.Current() == nullptr) continue;
    if (CtbPhotoElementMapping::SaveShot(*shots.Current(), state.database, state.path, imageFrames,
                                         state.project) == nullptr) {
      return false;
    }
  }
  for (auto stitches = state.database.GetStitchIterator(); !stitches.IsDone(); stitches.Next()) {
    if (stitches.Current() != nullptr)
      CtbPanoramaElementMapping::SaveStitch(*stitches.Current(), state.database, state.path, state.project);
  }
  return true;
}

bool SaveMaterials(SaveState& state) {
  CtbString folder = state.directory;
  folder += state.title;
  folder += "_TX";
  for (auto entities = state.database.GetEntityIterator(); !entities.IsDone(); entities.Next()) {
    CtbEntity* entity = entities.Current();
    if (entity == nullptr || !entity->TestFlag(CtbEntity::kFlagWriteMaterialAndMesh)) continue;
    if (const auto* material = dynamic_cast<const CsgTexturableColorMaterial*>(entity)) {
      CtbString textureFile;
      if (material->GetTexturableColor().IsTextured()) {
        // A textured colour must carry a file texture: anything else has no file to write.
        auto* texture = dynamic_cast<CsgFileTexture*>(material->GetTexturableColor().GetTexture());
        if (texture == nullptr) return false;
        textureFile = CtbProjectWriter::WriteMaterialTexture(*texture, folder, material->GetName(), state.imageType,
                                                             state.textureNames);
        if (!textureFile.IsEmpty())
          state.switches.push_back({texture, textureFile});
        else
          textureFile = texture->GetFileName();  // its picture is missing: the file it names is kept

      }
      CtbPanoramaElementMapping::SaveMaterial(*material, textureFile, state.path, state.project);
    } else if (const auto* fallback = dynamic_cast<const CsgDefaultMaterial*>(entity)) {
      CtbPanoramaElementMapping::SaveDefaultMaterial(*fallback, state.project);
      state.defaultMaterialSerial = SerialOf(fallback->id);
    }
  }
  return true;
}

bool SaveScene(SaveState& state) {
  for (auto entities = state.database.GetEntityIterator(); !entities.IsDone(); entities.Next()) {
    auto* node = dynamic_cast<CsgTransformed*>(entities.Current());
    if (node == nullptr || !node->TestFlag(CtbEntity::kFlagWriteMaterialAndMesh) || !node->IsRoot()) continue;
    // A ruler is a mesh node too: it is written as a ruler, never as a scene object.
    if (const auto* ruler = dynamic_cast<const CsgRuler*>(node)) {
      CtbPanoramaElementMapping::SaveRuler(*ruler, state.project);
      continue;
    }
    if (const auto* camera = dynamic_cast<const CsgCamera*>(node)) {
      if (!camera->HasImagePlane()) CtbPanoramaElementMapping::SaveSceneCamera(*camera, state.project);
      continue;
    }
    if (!CtbPanoramaElementMapping::SaveSceneObject(*node, state.project, state.defaultMaterialSerial,
                                                    state.flags)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CtbProjectWriter::BuildDocument(CtbDatabase& database, const CtbString& given, int imageType, int flags,
                                     CtbmlDocument& document, std::vector<TextureSwitch>& switches) {
  // Files are named relative to where the project really is, not to the current folder.
  const CtbString path = CtbPath::MakeAbsolute(given);
  CtbmlProject* project = document.CreateProject();
  if (project == nullptr || document.GetProject() != project) return false;
  // While the elements are built, "path" holds the path as given, so that the files the elements
  // name are made relative to it.
  project->SetPath(MarkupText(path));
  SaveState state{database, *project, path, CtbPath::GetDirectory(path), CtbPath::GetFileTitle(path),
                  imageType, flags, switches, 0, {}};

  if ((flags & kLocators) != 0) {
    for (auto locators = database.GetLocatorIterator(); !locators.IsDone(); locators.Next()) {
      if (locators.Current() != nullptr) CtbPhotoElementMapping::SaveLocator(*locators.Current(), *project);
    }
  }
  if (!SaveReferenceSystems(state)) return false;
  if ((flags & kPhotos) != 0 && !SavePhotos(state)) return false;
  if ((flags & kMaterials) != 0 && !SaveMaterials(state)) return false;
  if ((flags & kScene) != 0 && !SaveScene(state)) return false;

  CtbString portable = CtbPath::ToPortableDirectory(state.directory, false);
  portable += CtbPath::GetFileName(path);
  project->SetPath(MarkupText(portable));
  project->SetApplication(MarkupText(database.GetApplicationName()));
  return true;
}

bool CtbProjectWriter::WriteDocument(const CtbmlDocument& document, std::ostream& output) {
  CxmlFormatter formatter(output, false);
  formatter.WriteDocument(document);
  output.flush();
  return static_cast<bool>(output);
}

bool CtbProjectWriter::SaveProjectFile(CtbDatabase& database, const CtbString& path, int imageType, int flags,
                                       bool copy, CtbString* why, CtbString* fileError) {
  const auto fail = [why](const char* reason) {
    if (why != nullptr) *why = CtbString(reason);
    return false;
  };
  if (why != nullptr) why->Empty();
  if (fileError != nullptr) fileError->Empty();
  if (path.IsEmpty()) {
    if (fileError != nullptr) *fileError = CtbString("cannot write the project: it has no file name");
    return false;
  }
  ReplacingFile file(path.ToStdString());
  // A file that cannot be made is the read-only case, said without a reason; a file made but not
  // completed (a full disk) says what went wrong.
  if (!file.IsOpen()) {
    if (fileError != nullptr) *fileError = CtbString(file.Error());
    return false;
  }
  std::vector<TextureSwitch> switches;
  std::string text;
  try {
    CtbmlDocument document;
    if (!BuildDocument(database, path, imageType, flags, document, switches))
      return fail("a part of the project could not be written");
    std::ostringstream output;
    if (!WriteDocument(document, output)) return false;
    text = std::move(output).str();
  } catch (const std::bad_alloc&) {
    return fail("there is not enough memory");
  }
  // What the reader would refuse is never written: the project could not be opened again.
  std::string beyond;
  if (!CxmlParser::FitsLimits(text, CtbmlParser().GetLimits(), beyond))
    return fail(("it would be too large to be opened again: " + beyond).c_str());
  errno = 0;
  const bool written = WriteAll(file.Stream(), text.data(), text.size());
  const int writeError = errno;
  if (!file.Commit(written)) {
    // The replacing file tells what failed in its own steps; a write of ours that failed is said here.
    std::string error = file.Error();
    if (error.empty())
      error = "cannot write " + file.Target() + (writeError != 0 ? ": " + std::string(std::strerror(writeError)) : "");
    if (why != nullptr) *why = CtbString(error);
    if (fileError != nullptr) *fileError = CtbString(error);
    return false;
  }
  // The project now names the new texture files: the textures follow, unless this was a copy.
  if (!copy) {
    for (const TextureSwitch& change : switches) {
      change.texture->SetFileName(change.path);
      change.texture->Release();
    }
  }
  return true;
}

CtbString CtbProjectWriter::WriteMaterialTexture(CsgFileTexture& texture, const CtbString& folder,
                                                 const CtbString& materialName, int imageType,
                                                 std::set<CtbString>& taken) {
  std::unique_ptr<CtbImageSaver> saver;
  const char* extension = nullptr;
  switch (imageType) {
    case kJpeg: saver = std::make_unique<CtbJPGSaver>(85, false, false, 0); extension = ".jpg"; break;
    case kPng: saver = std::make_unique<CtbPNGSaver>(6); extension = ".png"; break;
    case kPnm: saver = std::make_unique<CtbPNMSaver>(); extension = ".pnm"; break;
    case kTga: saver = std::make_unique<CtbTGASaver>(false); extension = ".tga"; break;
    case kTiff: saver = std::make_unique<CtbTIFFSaver>(0); extension = ".tif"; break;
    case kPic: saver = std::make_unique<CtbPICTSaver>(); extension = ".pic"; break;
    default: return CtbString();
  }
  const CtbImage* image = texture.GetImage();
  if (image == nullptr) return CtbString();
  CtbPath::CreateDirectories(folder);

  // The first of name, name_2, name_3 ... that no texture of this save took, whatever the case.
  const CtbString base = TextureFileComponent(materialName);
  CtbString name = base;
  for (int n = 2;; ++n) {
    CtbString key = name;
    key.MakeLower();
    if (taken.insert(key).second) break;
    name = base;
    name += CtbString("_") + CtbString(std::to_string(n));
  }
  CtbString path = folder;
  path += CtbPath::SeparatorFor(folder);
  path += name;
  path += extension;
  return saver->Save(image, path.ToStdString()) ? path : CtbString();
}

CtbString CtbProjectWriter::TextureFileComponent(const CtbString& materialName) {
  std::u16string name;
  for (char16_t unit : materialName.Units()) {
    if (static_cast<int>(name.size()) >= kMaxComponentLength) break;
    const bool refused = unit < 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\' || unit == u':' ||
                         unit == u'*' || unit == u'?' || unit == u'"' || unit == u'<' || unit == u'>' ||
                         unit == u'|';
    name += refused ? u'_' : unit;
  }
  // A leading dot would make "." or ".." or a hidden file of it.
  if (!name.empty() && name[0] == u'.') name[0] = u'_';
  // Trailing dots and blanks vanish from Windows names, which would merge two names into one.
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.back() = u'_';
  if (name.empty()) name = u"material";
  return CtbString(name);
}
