#pragma once
// Saves the project database as a project file: builds a fresh markup document whose "TBML" root
// receives one element per database object saved (locators, reference systems, camera devices,
// shots, stitches, materials, then rulers, scene cameras and scene objects in entity order), writes
// it without indentation, and writes the images of textured materials into a folder beside the file,
// named after the file's title followed by "_TX".
//
// A save never destroys the previous project: the document is written into a new file beside the
// target, every write, the flush and the close are checked, and only a complete file is renamed over
// the target. Any failure (the folder cannot take the file, an object cannot be written, the disk is
// full) answers false and leaves the target as it was, byte for byte. Textures are switched over to
// the files just written only once the project file is in place.
//
// A material's name becomes its texture's file name reduced to one safe component of the texture
// folder (no separator, no "." or "..", no control character) and made unique among the textures of
// the save, so no texture is written outside the folder and no two materials share a file.
#include <iosfwd>
#include <set>
#include <vector>

#include "core/CtbString.h"

class CsgFileTexture;
class CtbDatabase;
class CtbmlDocument;

class CtbProjectWriter {
 public:
  // What a save writes (a bit set; -1 writes everything). Reference systems are written whatever
  // the flags.
  static constexpr int kLocators = 0x01;
  static constexpr int kPhotos = 0x02;       // camera devices, shots and stitches
  static constexpr int kImageFrames = 0x04;  // markers and contour masks of shots
  static constexpr int kScene = 0x08;        // rulers, scene cameras and scene objects
  static constexpr int kMaterials = 0x10;    // materials, and the material groups of meshes
  static constexpr int kMeshNormals = 0x20;  // normals of meshes
  static constexpr int kEverything = -1;
  // Image types of texture files.
  enum ImageType { kJpeg = 1, kPng = 2, kPnm = 3, kTga = 4, kTiff = 5, kPic = 6 };

  // A texture and the file its image was just written to.
  struct TextureSwitch {
    CsgFileTexture* texture;
    CtbString path;
  };

  // Writes the database to the project file at `path` (native). With `copy` false, each material
  // texture written is switched over to its new file once the project file is in place; a copy
  // leaves every texture on its file. True when the whole file was written and put in place.
  //
  // A file the project reader would refuse for its size is not written: the save fails and the
  // older file stays. `why`, when given, receives what made a save fail when it was not the file
  // system (a file too large to be read again, an object that cannot be written); it stays empty
  // when the file could not be written. `fileError`, when given, receives why the file could not
  // be made or put in place ("cannot write /a/trip.tbs: Permission denied"), empty otherwise.
  static bool SaveProjectFile(CtbDatabase& database, const CtbString& path, int imageType, int flags, bool copy,
                              CtbString* why = nullptr, CtbString* fileError = nullptr);

  // The document of a save, built into an empty document; the texture images are written as it is
  // built, and the textures to switch over are added to `switches`. False when an object cannot be
  // written.
  static bool BuildDocument(CtbDatabase& database, const CtbString& path, int imageType, int flags,
                            CtbmlDocument& document, std::vector<TextureSwitch>& switches);
  // Writes the document without indentation; false when the stream failed.
  static bool WriteDocument(const CtbmlDocument& document, std::ostream& output);

  // Writes the texture's image into `folder` (created when missing) under the file-name component
  // of the material's name with the image type's extension; the path written, or the empty text
  // when there is no image, the type is unknown or the saver failed. `taken` holds the names (in
  // lower case) already given in this save, and receives the new one.
  static CtbString WriteMaterialTexture(CsgFileTexture& texture, const CtbString& folder,
                                        const CtbString& materialName, int imageType,
                                        std::set<CtbString>& taken);
  // The material name as one safe file-name component: separators, control characters and the
  // characters Windows refuses become '_', a leading '.' too (so neither "." nor ".." nor a hidden
  // name remains); an empty result becomes "material". At most 100 characters.
  static CtbString TextureFileComponent(const CtbString& materialName);
};
