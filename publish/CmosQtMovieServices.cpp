#include "publish/CmosQtMovieServices.h"

#include "publish/CmosShockwaveSaver.h"
#include "publish/CqtPrefsKernel.h"
#include "publish/QtvrExporter.h"

namespace {
// A result for a writer that was never begun.
constexpr int kNotBegun = -50;
}  // namespace

CmosQtMovieServices::CmosQtMovieServices(CqtPrefsKernel& settings) : m_settings(settings) {}

CmosQtMovieServices::~CmosQtMovieServices() {
  if (m_cube) m_cube->WriteMovie(true, nullptr);
  if (m_shockwave) m_shockwave->MakeCubicPanoramaFinish(true);
}

bool CmosQtMovieServices::IsQuickTimeAvailable() const { return m_settings.IsQuickTimeAvailable(); }

CtbString CmosQtMovieServices::GetCodecDescription() {
  CtbString text;
  m_settings.GetCodecDescription(text);
  return text;
}

void CmosQtMovieServices::LoadMovieGroup() { m_settings.LoadMovieGroup(); }

int CmosQtMovieServices::ExportCylinderMovie(const CtbImage& panorama, const CtbImage* preview,
                                             const CtbImage* hotSpots, const CtbString& path, double minPan,
                                             double maxPan, double minTilt, double maxTilt,
                                             CtbMapIterator<CtbContour*>* contours) {
  QtvrExporter exporter;
  m_settings.FillExportParameters(exporter);
  return exporter.ExportCylinder(&panorama, preview, hotSpots, path, float(minPan), float(maxPan), float(minTilt),
                                 float(maxTilt), contours)
             ? 0
             : 1;
}

int CmosQtMovieServices::BeginCubeMovie(const CtbString& path, int faceSize, int previewFaceSize, bool withHotSpots) {
  if (m_cube) m_cube->WriteMovie(true, nullptr);
  m_cube = std::make_unique<QtvrExporter>();
  m_settings.FillExportParameters(*m_cube);
  return m_cube->BeginCube(path, faceSize, previewFaceSize, withHotSpots);
}

int CmosQtMovieServices::AddCubeMovieFace(const CtbImage& face, const CtbImage* previewFace,
                                          const CtbImage* hotSpotFace) {
  return m_cube ? m_cube->AddCubeFace(&face, previewFace, hotSpotFace) : kNotBegun;
}

int CmosQtMovieServices::FinishCubeMovie(bool cancelled, CtbMapIterator<CtbContour*>* contours) {
  if (!m_cube) return kNotBegun;
  const int result = m_cube->WriteMovie(cancelled, contours);
  m_cube.reset();
  return result;
}

int CmosQtMovieServices::BeginShockwaveCube(const CtbString& path, int quality) {
  if (m_shockwave) m_shockwave->MakeCubicPanoramaFinish(true);
  m_shockwave = std::make_unique<CmosShockwaveSaver>();
  return m_shockwave->MakeCubicPanoramaBegin(path, quality);
}

int CmosQtMovieServices::AddShockwaveFace(const CtbImage& face) {
  return m_shockwave ? m_shockwave->MakeCubicPanoramaAddImage(face) : kNotBegun;
}

int CmosQtMovieServices::FinishShockwaveCube(bool cancelled) {
  if (!m_shockwave) return kNotBegun;
  const int result = m_shockwave->MakeCubicPanoramaFinish(cancelled);
  m_shockwave.reset();
  return result;
}
