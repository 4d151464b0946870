#pragma once
// The project file's elements of the panorama and the 3D scene, made from the database: a stitch
// becomes a "MOSAIC" (links, reference and further camera frames, output settings, horizon, hot
// spots, render area), the world space an "RSYS", a scene camera a project "CFRM", a ruler a
// "RULER", a scene group a "SOBJ" tree with its properties, transform and mesh.
//
// As for the photo elements, each save step creates its element through the parent's typed operation
// and answers it, or null when the object cannot be written (which fails the save). Texts go into the
// elements as they are: the XML writer escapes every value once, so a hot-spot description "a<b&c"
// reads back as "a<b&c".
#include "core/CtbString.h"

class CsgTransformProperty;
class CsgTransformed;
class CsgWorldSpace;
class CsgCamera;
class CsgRuler;
class CsgDefaultMaterial;
class CsgTexturableColorMaterial;
class CtbDatabase;
class CtbHotSpot;
class CtbQuiltorRenderParams;
class CtbStitch;
class CxmlElement;
class CtbmlCameraFrame;
class CtbmlHotSpot;
class CtbmlMaterial;
class CtbmlMosaic;
class CtbmlPanorama;
class CtbmlProject;
class CtbmlReferenceSystem;
class CtbmlRuler;
class CtbmlSceneObject;
class CtbmlTransform;

class CtbPanoramaElementMapping {
 public:
  // The "MOSAIC" of a stitch with every hot spot of the database; the output path is written
  // relative to `documentPath`.
  static CtbmlMosaic* SaveStitch(const CtbStitch& stitch, const CtbDatabase& database,
                                 const CtbString& documentPath, CtbmlProject& project);
  static CtbmlPanorama* SaveRenderParams(const CtbQuiltorRenderParams& params, const CtbString& documentPath,
                                         CtbmlMosaic& mosaic);
  static CtbmlHotSpot* SaveHotSpot(const CtbHotSpot& hotSpot, CtbmlMosaic& mosaic);

  // The world space's references name scene locators (their database locators are written) or, as
  // a world space read from a file holds them, database locators; the element stops at the first
  // reference that names neither.
  static CtbmlReferenceSystem* SaveWorldSpace(const CsgWorldSpace& space, const CtbDatabase& database,
                                              CtbmlProject& project);
  // A material: its colour, or the texture map of the file `textureFile` (relative to
  // `documentPath`; none when empty) when the colour carries a texture.
  static CtbmlMaterial* SaveMaterial(const CsgTexturableColorMaterial& material, const CtbString& textureFile,
                                     const CtbString& documentPath, CtbmlProject& project);
  // The default material, mid grey.
  static CtbmlMaterial* SaveDefaultMaterial(const CsgDefaultMaterial& material, CtbmlProject& project);
  // A root scene camera without image plane.
  static CtbmlCameraFrame* SaveSceneCamera(const CsgCamera& camera, CtbmlProject& project);
  // A root ruler: its name, its transform and its two points in its own coordinates.
  static CtbmlRuler* SaveRuler(const CsgRuler& ruler, CtbmlProject& project);
  // A group and its subtree under the project or a "SOBJ"; any other node writes nothing and answers
  // true. False when a mesh cannot be written. `flags` are the writer's save flags.
  static bool SaveSceneObject(CsgTransformed& node, CxmlElement& parent, int defaultMaterialSerial, int flags);
  // The eight components, in the order "T", "R", "S", "SP", "SPC", "RP", "RPC", "RA".
  static void SaveTransform(const CsgTransformProperty& transform, CtbmlTransform& element);
};
