#pragma once
// The movie export settings as three records, each a mirror of some "QT-" and "TB-Annotation"
// preferences: the QuickTime VR node (view limits, window, tiling, imaging qualities), the preview
// and the annotation texts. Load copies every field from a preferences record; Store writes every
// field back.
#include <cstdint>

#include "core/CtbString.h"

class CtbPreferences;

class CqtParametersQTVR {
 public:
  virtual ~CqtParametersQTVR() = default;
  void Load(const CtbPreferences& preferences);
  void Store(CtbPreferences& preferences) const;

  int32_t renderQualityStatic = 3;
  int32_t renderQualityMotion = 2;
  double panMinimum = -180;
  double panMaximum = 180;
  double panDefault = 0;
  double tiltMinimum = -90;
  double tiltMaximum = 90;
  double tiltDefault = 0;
  double fovMinimum = 5;
  double fovMaximum = 120;
  double fovDefault = 45;
  bool optimalMinFov = false;
  bool optimalDefFov = false;
  double fovMinZoom = 2;
  double fovDefZoom = 1;
  int32_t windowWidth = 640;
  int32_t windowHeight = 480;
  int32_t tileColumns = 1;
  int32_t tileRows = 1;
  bool autoTiling = false;
  int32_t autoTileSize = 400;
};

class CqtParametersPreview {
 public:
  virtual ~CqtParametersPreview() = default;
  void Load(const CtbPreferences& preferences);
  void Store(CtbPreferences& preferences) const;

  bool makePreview = true;
  // 0: rendered from the panorama; 1: an image the caller supplies.
  int32_t source = 0;
  CtbString file;
  int32_t size = 90;
  bool blur = true;
  bool grey = true;
};

class CqtParametersAnnotations {
 public:
  virtual ~CqtParametersAnnotations() = default;
  void Load(const CtbPreferences& preferences);
  void Store(CtbPreferences& preferences) const;

  CtbString artist;
  CtbString author;
  CtbString copyright;
  CtbString creationDate;
  CtbString description;
  CtbString fullName;
  CtbString software;
  CtbString urlLink;
};
