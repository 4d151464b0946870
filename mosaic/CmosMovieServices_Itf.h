#pragma once
// What render-and-save needs of the publishing side: the movie settings (whether movies can be
// written at all, the compressor's description, the movie group of the settings) and the three
// writers of a finished panorama, a cylindrical movie, a cubic movie fed face by face and a 3D cube
// fed face by face. The publishing library implements it over its settings kernel, movie exporter
// and cube saver; the mosaic kernel only holds the pointer it is given.
//
// Results are the movie services' codes: 0 success, -128 cancelled, -108 or -4960 out of memory,
// anything else a failed write. A writer that has begun and then fails or is abandoned leaves no
// file behind and keeps a movie that stood at the path before. A movie's path ends in ".mov" and is
// the file written; the path of a 3D cube is the file written as it stands.
#include <cstdint>

#include "core/CtbString.h"
#include "database/CtbMapIterator.h"

class CtbContour;
class CtbImage;

class CmosMovieServices_Itf {
 public:
  virtual ~CmosMovieServices_Itf() = default;

  virtual bool IsQuickTimeAvailable() const = 0;
  virtual CtbString GetCodecDescription() = 0;
  // Refreshes the movie settings from the preferences.
  virtual void LoadMovieGroup() = 0;

  // A cylindrical movie from a rendered panorama (8-bit colour, the pan running along its width).
  virtual int ExportCylinderMovie(const CtbImage& panorama, const CtbImage* preview, const CtbImage* hotSpots,
                                  const CtbString& path, double minPan, double maxPan, double minTilt,
                                  double maxTilt, CtbMapIterator<CtbContour*>* contours) = 0;

  // A cubic movie: begin, six faces in render order, then finish (or abandon with cancelled true).
  virtual int BeginCubeMovie(const CtbString& path, int faceSize, int previewFaceSize, bool withHotSpots) = 0;
  virtual int AddCubeMovieFace(const CtbImage& face, const CtbImage* previewFace, const CtbImage* hotSpotFace) = 0;
  virtual int FinishCubeMovie(bool cancelled, CtbMapIterator<CtbContour*>* contours) = 0;

  // A 3D cube file: begin with the file's quality, six faces, then finish (or abandon).
  virtual int BeginShockwaveCube(const CtbString& path, int quality) = 0;
  virtual int AddShockwaveFace(const CtbImage& face) = 0;
  virtual int FinishShockwaveCube(bool cancelled) = 0;
};
