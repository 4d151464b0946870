#pragma once
// The mosaic kernel's movie services over this library: the movie settings of a CqtPrefsKernel, a
// QtvrExporter for each movie and a CmosShockwaveSaver for each 3D cube. The application kernel
// builds one beside its settings kernel and hands it to CmosKernel::SetMovieServices.
#include <memory>

#include "mosaic/CmosMovieServices_Itf.h"

class CmosShockwaveSaver;
class CqtPrefsKernel;
class QtvrExporter;

class CmosQtMovieServices : public CmosMovieServices_Itf {
 public:
  explicit CmosQtMovieServices(CqtPrefsKernel& settings);
  ~CmosQtMovieServices() override;
  CmosQtMovieServices(const CmosQtMovieServices&) = delete;
  CmosQtMovieServices& operator=(const CmosQtMovieServices&) = delete;

  bool IsQuickTimeAvailable() const override;
  CtbString GetCodecDescription() override;
  void LoadMovieGroup() override;
  int ExportCylinderMovie(const CtbImage& panorama, const CtbImage* preview, const CtbImage* hotSpots,
                          const CtbString& path, double minPan, double maxPan, double minTilt, double maxTilt,
                          CtbMapIterator<CtbContour*>* contours) override;
  int BeginCubeMovie(const CtbString& path, int faceSize, int previewFaceSize, bool withHotSpots) override;
  int AddCubeMovieFace(const CtbImage& face, const CtbImage* previewFace, const CtbImage* hotSpotFace) override;
  int FinishCubeMovie(bool cancelled, CtbMapIterator<CtbContour*>* contours) override;
  int BeginShockwaveCube(const CtbString& path, int quality) override;
  int AddShockwaveFace(const CtbImage& face) override;
  int FinishShockwaveCube(bool cancelled) override;

 private:
  CqtPrefsKernel& m_settings;
  std::unique_ptr<QtvrExporter> m_cube;
  std::unique_ptr<CmosShockwaveSaver> m_shockwave;
};
