#pragma once
// Reads a project file into the project database: parses it with the project parser, corrects for
// older format versions, and builds the database objects from the elements in an order that lets
// later objects find earlier ones (locators, reference systems, camera devices, scene cameras and
// shots, materials, their textures, the stitch, scene objects, rulers), through the same conversions
// the writer uses in the other direction, so that a project saved, read back and saved again gives
// the same file.
//
// Ids. Every serial of the file is shifted by the counter its kind had before the load, so a project
// read into a database that holds elements keeps them apart. Elements that carry an id (the world
// space included) are filed under it in a first pass; those without (id 0) get fresh ids in a second
// pass, after every explicit id is reserved. A shot's frame count in the file is its number of
// pyramid levels.
//
// Versions. A file below "1.1.1" counts vertical image coordinates from the bottom; its markers,
// principal points and camera devices are flipped as they are read.
//
// A mosaic's camera frames take their focal from the first camera device's image width; a project
// with no camera device yet (a mosaic saved before any photograph was added) keeps the default
// focal and reads the rest of each frame, so that every project the writer saves reads back.
//
// A project file is outside input. Every child and every number is checked before use: a missing
// child reads as the defaults, a reference to a missing shot fails the load with false, and nothing
// is read out of range.
#include <map>
#include <string>

#include "core/CtbString.h"

class CsgTransformed;
class CtbDatabase;
class CtbEntity;
class CxmlElement;

class CtbProjectReader {
 public:
  // Reads the file; `partMask` -1 reads everything, a mask with bit 0 only the materials and the
  // scene. Top-level scene objects go under `parent` (null: none). True when the whole file was
  // read. The database's handlers (create-shot, shot-loaded, display-message) are used when
  // installed.
  //
  // `foundTextures`, when given, keeps where each texture file the project records (by its
  // recorded text) was found, empty when nowhere: a second read of the same file with the same map
  // looks there and asks nobody again. A texture found nowhere keeps the file the project records.
  //
  // `why`, when given, says why a read failed, in words for the user ("line 3: ...", "the mosaic
  // lists shot 4, which the file does not hold"); it is emptied by one that succeeded.
  static bool LoadProjectFile(CtbDatabase& database, const CtbString& path, int partMask, CsgTransformed* parent,
                              std::map<std::u16string, CtbString>* foundTextures = nullptr, CtbString* why = nullptr);

  // Whether the last file read was of a version that counts image rows from the bottom.
  static bool IsOldFile();

  // The mesh factory of project files: a mesh node built from a "MESH" element, or null.
  static CtbEntity* CreateMeshNode(CxmlElement* element, int materialBase);
  // Makes it the factory of every database made from now on.
  static void InstallMeshFactory();
};
