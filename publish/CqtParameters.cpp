#include "publish/CqtParameters.h"

#include "kernel/CtbPreferences.h"

void CqtParametersQTVR::Load(const CtbPreferences& p) {
  renderQualityStatic = p.GetRenderQualityStatic();
  renderQualityMotion = p.GetRenderQualityMotion();
  panMinimum = p.GetPanMinimum();
  panMaximum = p.GetPanMaximum();
  panDefault = p.GetPanDefault();
  tiltMinimum = p.GetTiltMinimum();
  tiltMaximum = p.GetTiltMaximum();
  tiltDefault = p.GetTiltDefault();
  fovMinimum = p.GetFovMinimum();
  fovMaximum = p.GetFovMaximum();
  fovDefault = p.GetFovDefault();
  optimalMinFov = p.GetOptimalMinFov();
  optimalDefFov = p.GetOptimalDefFov();
  fovMinZoom = p.GetFovMinZoom();
  fovDefZoom = p.GetFovDefZoom();
  windowWidth = p.GetWindowsWidth();
  windowHeight = p.GetWindowsHeight();
  tileColumns = p.GetTileWidth();
  tileRows = p.GetTileHeight();
  autoTiling = p.GetAutoTiling();
  autoTileSize = p.GetAutoTileSize();
}

void CqtParametersQTVR::Store(CtbPreferences& p) const {
  p.SetRenderQualityStatic(renderQualityStatic);
  p.SetRenderQualityMotion(renderQualityMotion);
  p.SetPanMinimum(panMinimum);
  p.SetPanMaximum(panMaximum);
  p.SetPanDefault(panDefault);
  p.SetTiltMinimum(tiltMinimum);
  p.SetTiltMaximum(tiltMaximum);
  p.SetTiltDefault(tiltDefault);
  p.SetFovMinimum(fovMinimum);
  p.SetFovMaximum(fovMaximum);
  p.SetFovDefault(fovDefault);
  p.SetOptimalMinFov(optimalMinFov);
  p.SetOptimalDefFov(optimalDefFov);
  p.SetFovMinZoom(fovMinZoom);
  p.SetFovDefZoom(fovDefZoom);
  p.SetWindowsWidth(windowWidth);
  p.SetWindowsHeight(windowHeight);
  p.SetTileWidth(tileColumns);
  p.SetTileHeight(tileRows);
  p.SetAutoTiling(autoTiling);
  p.SetAutoTileSize(autoTileSize);
}

void CqtParametersPreview::Load(const CtbPreferences& p) {
  makePreview = p.GetMakePreview();
  source = p.GetPreviewSource();
  file = p.GetPreviewFile();
  size = p.GetPreviewSize();
  blur = p.GetBlurPreview();
  grey = p.GetGrayPreview();
}

void CqtParametersPreview::Store(CtbPreferences& p) const {
  p.SetMakePreview(makePreview);
  p.SetPreviewSource(source);
  p.SetPreviewFile(file);
  p.SetPreviewSize(size);
  p.SetBlurPreview(blur);
  p.SetGrayPreview(grey);
}

void CqtParametersAnnotations::Load(const CtbPreferences& p) {
  artist = p.GetAnnotationArtist();
  author = p.GetAnnotationAuthor();
  copyright = p.GetAnnotationCopyright();
  creationDate = p.GetAnnotationCreationDate();
  description = p.GetAnnotationDescription();
  fullName = p.GetAnnotationFullName();
  software = p.GetAnnotationSoftware();
  urlLink = p.GetAnnotationURLLink();
}

void CqtParametersAnnotations::Store(CtbPreferences& p) const {
  p.SetAnnotationArtist(artist);
  p.SetAnnotationAuthor(author);
  p.SetAnnotationCopyright(copyright);
  p.SetAnnotationCreationDate(creationDate);
  p.SetAnnotationDescription(description);
  p.SetAnnotationFullName(fullName);
  p.SetAnnotationSoftware(software);
  p.SetAnnotationURLLink(urlLink);
}
