#include "publish/QtvrMovieWriter.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "image/CtbImage.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "platform/QtMovieCodecs.h"
#include "publish/QtvrTiles.h"

using namespace plat;

namespace {

constexpr int32_t kVrTimeScale = 3600;
constexpr double kDegreesPerRadian = 57.29577951308200;
constexpr double kRadiansPerHalfDegree = 0.008726646259971667;
constexpr QtOSType kCreator = QtFourCC("TVOD");
constexpr int16_t kCurrentScript = -2;
constexpr int16_t kSystemScript = -1;
constexpr uint32_t kCreateFlags = kQtCreateDeleteCurrentFile | kQtCreateDontCreateResFile;
constexpr uint32_t kFlattenFlags = kQtFlattenAddMovieToDataFork | kQtFlattenDontInterleave | kQtFlattenMovieResourceFirst;
constexpr QtError kQtFlattenFailed = -20;
constexpr QtError kQtReadOnlyErr = -38;
constexpr int16_t kRegionCode = 0;

bool Present(const QtFileSpec* spec) { return spec != nullptr && !spec->Name().empty() && QtFileExists(*spec); }

std::vector<uint8_t> StringAtomData(const std::string& text) {
  QtByteWriter out;
  out.U16(1);  // string usage
  out.U16(uint16_t(std::min<size_t>(text.size(), 0xFFFF)));
  out.Bytes(text.data(), std::min<size_t>(text.size(), 0xFFFF));
  return std::move(out.Data());
}

// Adds a 'vrsg' string atom with an id of QuickTime's choosing and answers that id (0 on failure).
QtError AddQtvrStringAtom(QtAtomContainer& container, QtAtom parent, const std::string& text, int32_t* id) {
  *id = 0;
  std::vector<uint8_t> data = StringAtomData(text);
  QtAtom atom = -1;
  QtError error = container.InsertChild(parent, QtFourCC("vrsg"), 0, 1, data.data(), int32_t(data.size()), &atom);
  if (error == kQtNoError) *id = container.GetAtomId(atom);
  return error;
}

QtError Insert(QtAtomContainer& container, QtAtom parent, QtOSType type, int32_t id, int16_t index,
               const QtByteWriter& data, QtAtom* atom = nullptr) {
  return container.InsertChild(parent, type, id, index, data.Data().data(), int32_t(data.Size()), atom);
}

void BuildQtvrWorldAndNodeInfo(const QtvrMovieParameters& block, QtAtomContainer& world, QtAtomContainer& node,
                               QtError* error) {
  *error = kQtNoError;
  // World header, with the optional world name atom added first.
  int32_t worldNameId = 0;
  if (block.worldName) AddQtvrStringAtom(world, kQtParentIsContainer, *block.worldName, &worldNameId);
  QtByteWriter vrsc;
  vrsc.U16(2);
  vrsc.U16(0);
  vrsc.I32(worldNameId);
  vrsc.U32(1);  // default node id
  vrsc.U32(0);  // flags
  vrsc.U32(0);
  vrsc.U32(0);
  if ((*error = Insert(world, kQtParentIsContainer, QtFourCC("vrsc"), 1, 1, vrsc)) != kQtNoError) return;

  QtAtom imaging = -1;
  if ((*error = world.InsertChild(kQtParentIsContainer, QtFourCC("imgp"), 1, 1, nullptr, 0, &imaging)) != kQtNoError)
    return;
  struct Mode {
    int32_t mode, quality, directDraw;
  };
  const Mode modes[2] = {{2, block.motionImagingQuality, 1}, {1, block.staticImagingQuality, 0}};
  for (int i = 0; i < 2; ++i) {
    QtByteWriter impn;
    impn.U16(2);
    impn.U16(0);
    impn.I32(modes[i].mode);
    impn.U32(7);  // valid flags
    impn.U32(2);  // full correction
    impn.I32(modes[i].quality);
    impn.I32(modes[i].directDraw);
    impn.Zeros(6 * 4 + 2 * 4);
    if ((*error = Insert(world, imaging, QtFourCC("impn"), 0, int16_t(i + 1), impn)) != kQtNoError) return;
  }

  QtAtom nodeParent = -1, nodeId = -1;
  if ((*error = world.InsertChild(kQtParentIsContainer, QtFourCC("vrnp"), 1, 1, nullptr, 0, &nodeParent)) !=
      kQtNoError)
    return;
  if ((*error = world.InsertChild(nodeParent, QtFourCC("vrni"), 1, 1, nullptr, 0, &nodeId)) != kQtNoError) return;
  QtByteWriter nloc;
  nloc.U16(2);
  nloc.U16(0);
  nloc.U32(QtFourCC("pano"));
  nloc.U32(0);
  nloc.U32(0);
  nloc.U32(0);
  nloc.U32(0);
  if ((*error = Insert(world, nodeId, QtFourCC("nloc"), 1, 1, nloc)) != kQtNoError) return;

  int32_t nodeNameId = 0;
  if (block.nodeName) AddQtvrStringAtom(node, kQtParentIsContainer, *block.nodeName, &nodeNameId);
  QtByteWriter ndhd;
  ndhd.U16(2);
  ndhd.U16(0);
  ndhd.U32(QtFourCC("pano"));
  ndhd.U32(1);
  ndhd.I32(nodeNameId);
  ndhd.U32(0);
  ndhd.U32(0);
  ndhd.U32(0);
  *error = Insert(node, kQtParentIsContainer, QtFourCC("ndhd"), 1, 1, ndhd);
}

QtError AddQtvrHotSpot(QtAtomContainer& node, QtAtom parent, const QtvrHotSpotRecord& record) {
  QtAtom hots = -1;
  QtError error = node.InsertChild(parent, QtFourCC("hots"), record.id, 0, nullptr, 0, &hots);
  if (error != kQtNoError) return error;
  int32_t nameId = 0;
  if ((error = AddQtvrStringAtom(node, hots, record.name, &nameId)) != kQtNoError) return error;
  const bool url = !record.link.empty();
  QtByteWriter hsin;
  hsin.U16(2);
  hsin.U16(0);
  hsin.U32(QtFourCC(url ? "url " : "undf"));
  hsin.I32(nameId);
  hsin.U32(0);                   // comment atom id
  hsin.Zeros(3 * 4);             // cursor ids
  for (int i = 0; i < 5; ++i) hsin.F32(0.0f);  // best pan, tilt, field of view, view centre
  hsin.Zeros(4 * 2);             // rectangle
  hsin.U32(0);                   // flags
  hsin.Zeros(2 * 4);
  if ((error = Insert(node, hots, QtFourCC("hsin"), 1, 1, hsin)) != kQtNoError) return error;
  if (url)
    error = node.InsertChild(hots, QtFourCC("url "), 1, 1, record.link.data(), int32_t(record.link.size()));
  return error;
}

QtError AddQtvrHotSpots(QtAtomContainer& node, const QtvrMovieParameters& block) {
  if (!block.hotSpots) return kQtNoError;
  QtAtom parent = -1;
  QtError error = node.InsertChild(kQtParentIsContainer, QtFourCC("hspa"), 1, 1, nullptr, 0, &parent);
  for (size_t i = 0; error == kQtNoError && i < block.hotSpots->size(); ++i)
    error = AddQtvrHotSpot(node, parent, (*block.hotSpots)[i]);
  return error;
}

QtError AddQtvrTrack(const QtvrMovieParameters& block, int32_t duration, QtMovie* movie, QtTrack** track) {
  QtError error = movie->NewTrack(block.windowWidth << 16, block.windowHeight << 16, 0x100, track);
  if (error != kQtNoError) return error;
  QtMedia* media = nullptr;
  if ((error = (*track)->NewMedia(QtFourCC("qtvr"), kVrTimeScale, &media)) != kQtNoError) return error;
  movie->SetTimeScale(kVrTimeScale);
  QtAtomContainer world, node;
  BuildQtvrWorldAndNodeInfo(block, world, node, &error);
  if (error != kQtNoError) return error;
  if ((error = AddQtvrHotSpots(node, block)) != kQtNoError) return error;
  QtSampleDescription description{QtFourCC("qtvr"), world.Serialize()};
  std::vector<uint8_t> sample = node.Serialize();
  media->BeginEdits();
  error = media->AddSample(sample.data(), sample.size(), duration, description);
  media->EndEdits();
  if (error != kQtNoError) return error;
  return (*track)->InsertMedia(0, 0, media->GetDuration(), 1.0);
}

int32_t CountTrackSamples(const QtMedia& media) {
  int32_t count = 0;
  for (int64_t time = 0, previous = -1; time >= 0 && time != previous;) {
    ++count;
    previous = time;
    time = media.GetNextInterestingTime(time);
  }
  return media.GetSampleCount() == 0 ? 0 : count;
}

// The preview, image and hot-spot tracks of a movie, made one way or another: copied from tile
// movies, or tiled from images. Each maker adds them to the movie in that order, the image track
// required and the others when their source is there, and fills their frame sizes in the info.
struct QtvrSourceTracks {
  QtTrack* preview = nullptr;
  QtTrack* image = nullptr;
  QtTrack* hotSpots = nullptr;
};
using QtvrTrackMaker = std::function<QtError(const QtvrMovieParameters& block, QtMovie* movie, QtvrTrackInfo* info,
                                             QtvrSourceTracks* tracks)>;

QtError AddQtvrPanoTracksWith(const QtvrMovieParameters& given, int32_t type, QtMovie* movie, QtTrack* qtvrTrack,
                              const QtvrTrackMaker& makeTracks) {
  QtvrMovieParameters block = given;
  QtvrTrackInfo info;
  info.panoramaType = type;
  QtTrack* panoTrack = nullptr;
  QtError error = movie->NewTrack(block.windowWidth << 16, block.windowHeight << 16, 0, &panoTrack);
  if (error != kQtNoError) return error;
  QtMedia* panoMedia = nullptr;
  if ((error = panoTrack->NewMedia(QtFourCC("pano"), kVrTimeScale, &panoMedia)) != kQtNoError) return error;

  QtvrSourceTracks tracks;
  if ((error = makeTracks(block, movie, &info, &tracks)) != kQtNoError) return error;
  if (!tracks.image) return kQtParamErr;

  int32_t index = 0;
  if ((error = qtvrTrack->AddReference(panoTrack, QtFourCC("pano"), &index)) != kQtNoError) return error;
  if ((error = panoTrack->AddReference(tracks.image, QtFourCC("imgt"), &info.imageReferenceIndex)) != kQtNoError)
    return error;
  if (tracks.hotSpots &&
      (error = panoTrack->AddReference(tracks.hotSpots, QtFourCC("hott"), &info.hotSpotReferenceIndex)) != kQtNoError)
    return error;
  if (tracks.preview &&
      (error = panoTrack->AddReference(tracks.preview, QtFourCC("imgt"), &info.previewReferenceIndex)) != kQtNoError)
    return error;

  AdjustQtvrViewLimits(block, info);
  std::vector<uint8_t> sample;
  if ((error = WriteQtvrPanoSampleAtom(block, info, &sample)) != kQtNoError) return error;
  panoMedia->BeginEdits();
  error = panoMedia->AddSample(sample.data(), sample.size(), block.nodeDuration, QtSampleDescription{});
  panoMedia->EndEdits();
  if (error != kQtNoError) return error;
  return panoTrack->InsertMedia(0, 0, panoMedia->GetDuration(), 1.0);
}

// Copies the tracks from the temporary tile movies.
QtvrTrackMaker CopiedTracks(const QtFileSpec& tiles, const QtFileSpec* hotSpots, const QtFileSpec* preview) {
  return [&tiles, hotSpots, preview](const QtvrMovieParameters& block, QtMovie* movie, QtvrTrackInfo* info,
                                     QtvrSourceTracks* tracks) {
    QtError error = kQtNoError;
    if (Present(preview) &&
        (error = CopyMovieVideoTrack(*preview, movie, block.nodeDuration, 0, &info->previewFrameWidth,
                                     &info->previewFrameHeight, &tracks->preview)) != kQtNoError)
      return error;
    if ((error = CopyMovieVideoTrack(tiles, movie, block.nodeDuration, 0, &info->imageFrameWidth,
                                     &info->imageFrameHeight, &tracks->image)) != kQtNoError)
      return error;
    if (Present(hotSpots))
      error = CopyMovieVideoTrack(*hotSpots, movie, block.nodeDuration, 0, &info->hotSpotFrameWidth,
                                  &info->hotSpotFrameHeight, &tracks->hotSpots);
    return error;
  };
}

// The common body of the version 2 writers: the work movie beside the output, the VR track, the
// panorama track with its sources, the controller type, the annotations, and the flattened output.
QtError WriteQtvrMovieWith(const QtvrMovieParameters& block, int32_t type, const QtFileSpec& output,
                           const QtvrTrackMaker& makeTracks) {
  QtFileSpec work;
  int16_t ref = 0;
  std::unique_ptr<QtMovie> movie;
  QtError error = CreateFreshMovieFile(MakeTempMovieSpec(output), &work, &ref, &movie);
  const bool workCreated = error == kQtNoError;
  if (error == kQtNoError) {
    QtTrack* qtvrTrack = nullptr;
    error = AddQtvrTrack(block, block.nodeDuration < 1 ? 7200 : block.nodeDuration, movie.get(), &qtvrTrack);
    if (error == kQtNoError) error = AddQtvrPanoTracksWith(block, type, movie.get(), qtvrTrack, makeTracks);
    if (error == kQtNoError) error = SetMovieControllerType(movie.get(), QtFourCC("qtvr"));
    if (error == kQtNoError) {
      AddQtvrAnnotations(movie.get(), block);  // a failed annotation is not worth the movie
      error = SaveFlattenedMovie(movie.get(), block.flattenedPreviewFlags, block.flattenedPreviewResolution, output);
    }
  }
  if (ref != 0) QtCloseMovieFile(ref);
  movie.reset();
  if (workCreated) QtDeleteMovieFile(work);
  return error;
}

}  // namespace

QtError CreateFreshMovieFile(const QtFileSpec& wanted, QtFileSpec* used, int16_t* fileRef,
                             std::unique_ptr<QtMovie>* movie) {
  *used = wanted;
  QtError error = QtCreateMovieFile(wanted, kCreator, kCurrentScript, kQtCreateDontCreateResFile, fileRef, movie);
  if (error != kQtDuplicateFile) return error;
  std::string name = wanted.Name();
  std::string folder = wanted.path.substr(0, wanted.path.size() - name.size());
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  if (stem.size() + extension.size() + 7 > 255) stem.resize(255 - extension.size() - 7);
  std::string pattern = folder + stem + "-XXXXXX" + extension;
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = ::mkstemps(buffer.data(), int(extension.size()));
  if (fd < 0) return kQtIOErr;
  ::close(fd);
  used->path = buffer.data();
  error = QtCreateMovieFile(*used, kCreator, kCurrentScript, kCreateFlags, fileRef, movie);
  if (error != kQtNoError) QtDeleteMovieFile(*used);
  return error;
}

QtFileSpec MakeTempMovieSpec(const QtFileSpec& output) {
  std::string name = output.Name();
  std::string folder = output.path.substr(0, output.path.size() - name.size());
  constexpr size_t kSuffix = 4;
  if (name.size() + kSuffix > 255) {
    name.resize(255 - kSuffix);
    // Keep the cut name valid UTF-8.
    while (!name.empty() && (uint8_t(name.back()) & 0x80) != 0) name.pop_back();
  }
  return QtFileSpec{folder + name + ".MV~"};
}

double FieldOfViewForZoom(double focal, int32_t windowHeight, double zoom) {
  return 2.0 * std::atan(((windowHeight - 1) * 0.5) / (focal * zoom)) * kDegreesPerRadian;
}

void AdjustQtvrViewLimits(QtvrMovieParameters& block, const QtvrTrackInfo& info) {
  if (block.nodeDuration < 1) block.nodeDuration = 7200;
  if (block.imageMinimumPan == block.imageMaximumPan) {
    block.imageMinimumPan = 0;
    block.imageMaximumPan = 360;
    block.fullTurn = 1;
  }
  const int32_t columns = block.imageTileColumns;
  const int32_t rows = block.imageTileRows;
  if (info.panoramaType == kQtvrVerticalCylinder || info.panoramaType == kQtvrHorizontalCylinder) {
    const bool vertical = info.panoramaType == kQtvrVerticalCylinder;
    double v = vertical ? double(info.imageFrameHeight) * rows : double(info.imageFrameWidth) * columns;
    if (!block.fullTurn) v -= 1;
    const double w = vertical ? double(info.imageFrameWidth) * columns : double(info.imageFrameHeight) * rows;
    double focal;
    if (block.imageMinimumTilt != block.imageMaximumTilt) {
      focal = (w - 1) / (std::tan(block.imageMaximumTilt / kDegreesPerRadian) -
                         std::tan(block.imageMinimumTilt / kDegreesPerRadian));
    } else {
      focal = v / (double(block.imageMaximumPan) - block.imageMinimumPan) * kDegreesPerRadian;
      block.imageMaximumTilt = float(std::atan((w - 1) / (2 * focal)) * kDegreesPerRadian);
      block.imageMinimumTilt = -block.imageMaximumTilt;
    }
    const float range = block.imageMaximumTilt - block.imageMinimumTilt;
    if (block.maximumFieldOfView <= 0 || block.maximumFieldOfView > range) block.maximumFieldOfView = range;
    if (block.minimumFieldOfView <= 0)
      block.minimumFieldOfView = float(FieldOfViewForZoom(focal, block.windowHeight, block.minimumPixelZooming));
    if (block.minimumFieldOfView > block.maximumFieldOfView) block.minimumFieldOfView = block.maximumFieldOfView;
    if (block.defaultFieldOfView == 0)
      block.defaultFieldOfView = float(FieldOfViewForZoom(focal, block.windowHeight, block.defaultPixelZooming));
  } else if (info.panoramaType == kQtvrCube) {
    if (block.imageMinimumTilt == block.imageMaximumTilt) {
      block.imageMinimumTilt = -90;
      block.imageMaximumTilt = 90;
    }
    const float range = std::min(block.imageMaximumTilt - block.imageMinimumTilt, 170.1f);
    if (block.maximumFieldOfView > 0) {
      if (block.maximumFieldOfView > range) block.maximumFieldOfView = range;
    } else {
      block.maximumFieldOfView = range;
      if (range > 120) block.maximumFieldOfView = 120;
    }
    const double focal = (double(rows) * info.imageFrameHeight - 1) * 0.5;
    if (block.minimumFieldOfView <= 0)
      block.minimumFieldOfView = float(FieldOfViewForZoom(focal, block.windowHeight, block.minimumPixelZooming));
    if (block.minimumFieldOfView > block.maximumFieldOfView) block.minimumFieldOfView = block.maximumFieldOfView;
    if (block.defaultFieldOfView <= 0)
      block.defaultFieldOfView = float(FieldOfViewForZoom(focal, block.windowHeight, block.defaultPixelZooming));
  }
  if (block.defaultFieldOfView > block.maximumFieldOfView) block.defaultFieldOfView = block.maximumFieldOfView;
  if (block.defaultFieldOfView < block.minimumFieldOfView) block.defaultFieldOfView = block.minimumFieldOfView;
}

QtvrCubicFace FillQtvrCubicFace(double axisX, double axisY, double axisZ, double angle, int32_t columns, int32_t rows,
                                int32_t column, int32_t row) {
  const double s = std::sqrt(double(rows));
  const double half = angle * kRadiansPerHalfDegree;
  double sine = std::sin(half);
  double cosine = std::cos(half);
  if (std::fabs(sine) < 1e-8) sine = 0;
  if (std::fabs(cosine) < 1e-8) cosine = 0;
  const double length = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
  QtvrCubicFace face{};
  face.w = float(s * cosine);
  if (length > 0) {
    face.x = float(axisX / length * sine * s);
    face.y = float(axisY / length * sine * s);
    face.z = float(axisZ / length * sine * s);
  }
  face.centreX = float(double(2 * column - columns + 1) * rows / columns);
  face.centreY = float(rows - 2 * row - 1);
  face.aspect = 1.0f;
  face.skew = 0.0f;
  return face;
}

QtError WriteQtvrPanoSampleAtom(const QtvrMovieParameters& block, const QtvrTrackInfo& info,
                                std::vector<uint8_t>* sample) {
  sample->clear();
  const bool cube = info.panoramaType == kQtvrCube;
  const int32_t columns = block.imageTileColumns;
  const int32_t rows = block.imageTileRows;
  const int32_t framesX = cube ? columns * 4 : columns;
  QtAtomContainer container;
  QtByteWriter pdat;
  pdat.U16(2);
  pdat.U16(0);
  pdat.I32(info.imageReferenceIndex);
  pdat.I32(info.hotSpotReferenceIndex);
  pdat.F32(block.imageMinimumPan);
  pdat.F32(block.imageMaximumPan);
  pdat.F32(cube ? std::max(block.imageMinimumTilt, -45.0f) : block.imageMinimumTilt);
  pdat.F32(cube ? std::min(block.imageMaximumTilt, 45.0f) : block.imageMaximumTilt);
  pdat.F32(block.minimumFieldOfView);
  pdat.F32(cube ? std::min(block.maximumFieldOfView, 90.0f) : block.maximumFieldOfView);
  pdat.F32(block.defaultPan);
  pdat.F32(block.defaultTilt);
  pdat.F32(block.defaultFieldOfView);
  pdat.I32(info.imageFrameWidth * framesX);
  pdat.I32(info.imageFrameHeight * rows);
  pdat.U16(uint16_t(framesX));
  pdat.U16(uint16_t(rows));
  pdat.I32(info.hotSpotFrameWidth * framesX);
  pdat.I32(info.hotSpotFrameHeight * rows);
  pdat.U16(uint16_t(framesX));
  pdat.U16(uint16_t(rows));
  pdat.U32(cube || info.panoramaType == kQtvrHorizontalCylinder ? 1 : 0);
  pdat.U32(cube ? QtFourCC("cube") : info.panoramaType == kQtvrHorizontalCylinder ? QtFourCC("hcyl") : QtFourCC("vcyl"));
  pdat.U32(0);
  QtError error = Insert(container, kQtParentIsContainer, QtFourCC("pdat"), 1, 1, pdat);
  if (error != kQtNoError) return error;

  if (info.previewReferenceIndex != 0) {
    QtByteWriter tref;
    tref.U32(QtFourCC("imgt"));
    tref.U16(0x8000);
    tref.I32(info.previewReferenceIndex);
    if ((error = Insert(container, kQtParentIsContainer, QtFourCC("tref"), 1, 1, tref)) != kQtNoError) return error;
  }
  if (cube) {
    QtByteWriter cuvw;
    for (float v : {block.minimumPanConstraint, block.maximumPanConstraint, block.minimumTiltConstraint,
                    block.maximumTiltConstraint, block.minimumFieldOfView, block.maximumFieldOfView, block.defaultPan,
                    block.defaultTilt, block.defaultFieldOfView})
      cuvw.F32(v);
    if ((error = Insert(container, kQtParentIsContainer, QtFourCC("cuvw"), 1, 1, cuvw)) != kQtNoError) return error;
    struct Axis {
      double x, y, z, angle;
    };
    constexpr Axis kFaces[6] = {{0, 1, 0, 0},   {0, 1, 0, -90}, {0, 1, 0, -180},
                                {0, 1, 0, -270}, {1, 0, 0, 90},  {1, 0, 0, -90}};
    QtByteWriter cufa;
    for (const Axis& axis : kFaces)
      for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column) {
          QtvrCubicFace face = FillQtvrCubicFace(axis.x, axis.y, axis.z, axis.angle, columns, rows, column, row);
          for (float v : {face.w, face.x, face.y, face.z, face.centreX, face.centreY, face.aspect, face.skew})
            cufa.F32(v);
        }
    if ((error = Insert(container, kQtParentIsContainer, QtFourCC("cufa"), 1, 1, cufa)) != kQtNoError) return error;
  }
  QtByteWriter pcon, tcon, fcon;
  pcon.F32(block.minimumPanConstraint);
  pcon.F32(block.maximumPanConstraint);
  tcon.F32(block.minimumTiltConstraint);
  tcon.F32(block.maximumTiltConstraint);
  fcon.F32(block.minimumFieldOfView);
  fcon.F32(block.maximumFieldOfView);
  if ((error = Insert(container, kQtParentIsContainer, QtFourCC("pcon"), 1, 1, pcon)) != kQtNoError) return error;
  if ((error = Insert(container, kQtParentIsContainer, QtFourCC("tcon"), 1, 1, tcon)) != kQtNoError) return error;
  if ((error = Insert(container, kQtParentIsContainer, QtFourCC("fcon"), 1, 1, fcon)) != kQtNoError) return error;
  *sample = container.Serialize();
  return kQtNoError;
}

QtError CopyMovieVideoTrack(const QtFileSpec& file, QtMovie* target, int32_t totalDuration, int32_t sampleCount,
                            int32_t* frameWidth, int32_t* frameHeight, QtTrack** newTrack) {
  *frameWidth = *frameHeight = 0;
  *newTrack = nullptr;
  int16_t ref = 0;
  QtError error = QtOpenMovieFile(file, &ref);
  if (error != kQtNoError) return error;
  std::unique_ptr<QtMovie> source;
  error = QtNewMovieFromFile(ref, &source);
  QtCloseMovieFile(ref);
  if (error != kQtNoError) return error;
  source->SetPlayHints(kQtPlayHintHighQuality);
  QtTrack* sourceTrack = source->GetFirstTrackOfType(kQtVideoMediaType);
  if (!sourceTrack || !sourceTrack->GetMedia()) return kQtParamErr;
  const QtMedia& sourceMedia = *sourceTrack->GetMedia();
  *frameWidth = sourceTrack->GetWidthFixed() >> 16;
  *frameHeight = sourceTrack->GetHeightFixed() >> 16;
  QtTrack* track = nullptr;
  if ((error = target->NewTrack(sourceTrack->GetWidthFixed(), sourceTrack->GetHeightFixed(), 0, &track)) != kQtNoError)
    return error;
  QtMedia* media = nullptr;
  if ((error = track->NewMedia(sourceMedia.GetType(), kVrTimeScale, &media)) != kQtNoError) return error;
  if (sampleCount == 0) sampleCount = CountTrackSamples(sourceMedia);
  if (sampleCount <= 0 || totalDuration / sampleCount < 1) return kQtParamErr;
  const int32_t duration = totalDuration / sampleCount;
  media->BeginEdits();
  // The samples stay where they are in the tile movie's file until the movie is written.
  int64_t time = 0;
  for (int32_t i = 0; i < sampleCount && error == kQtNoError; ++i) {
    int32_t sourceDuration = 0;
    error = media->AddSampleReference(sourceMedia, time, duration, &sourceDuration);
    time += sourceDuration;
  }
  media->EndEdits();
  if (error != kQtNoError) return error;
  if ((error = track->InsertMedia(0, 0, media->GetDuration(), 1.0)) != kQtNoError) return error;
  track->SetEnabled(false);
  *newTrack = track;
  return kQtNoError;
}

QtError SetMovieControllerType(QtMovie* movie, QtOSType type) {
  if (!movie) return kQtParamErr;
  movie->SetUserDataItem(QtFourCC("ctyp"), {uint8_t(type >> 24), uint8_t(type >> 16), uint8_t(type >> 8), uint8_t(type)});
  return kQtNoError;
}

QtError AddQtvrAnnotations(QtMovie* movie, const QtvrMovieParameters& block) {
  static constexpr QtOSType kTypes[kQtvrAnnotationCount] = {
      QtFourCC("\xA9" "ART"), QtFourCC("\xA9" "aut"), QtFourCC("\xA9" "cpy"), QtFourCC("\xA9" "day"),
      QtFourCC("\xA9" "des"), QtFourCC("\xA9" "nam"), QtFourCC("\xA9" "swr"), QtFourCC("\xA9" "url")};
  QtError result = kQtNoError;
  for (int i = 0; i < kQtvrAnnotationCount; ++i) {
    std::string text = block.GetAnnotation(QtvrAnnotation(i));
    if (text.empty()) continue;
    QtError error = movie->AddUserDataText(kTypes[i], text, 1, kRegionCode);
    if (error != kQtNoError && result == kQtNoError) result = error;
  }
  return result;
}

QtError SaveFlattenedMovie(QtMovie* movie, uint8_t previewFlags, int16_t previewResolution, const QtFileSpec& output) {
  // A QuickTime VR flattener ('spit' / 'MooV' / 'vrwe') is never installed here, so the preview
  // flags and resolution it would take have no reader; the movie is flattened by itself.
  (void)previewFlags;
  (void)previewResolution;
  if (QtFindNextComponent(0, QtFourCC("spit"), QtFourCC("MooV"), QtFourCC("vrwe")) != 0) return kQtNotAvailable;
  // The output is written beside its name, read back, and only then renamed over it: a failed
  // attempt leaves whatever was at the output's name as it was and adds nothing there, so nothing
  // at that name is ever deleted.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<QtMovie> flattened =
        QtFlattenMovieData(movie, kFlattenFlags, output, kCreator, kSystemScript, kCreateFlags);
    if (flattened && QtGetMoviesError() != kQtReadOnlyErr) return kQtNoError;
    if (attempt == 1) {
      QtError error = QtGetMoviesError();
      return error != kQtNoError ? error : kQtFlattenFailed;
    }
  }
  return kQtFlattenFailed;
}

QtError WriteQtvrMovie(const QtvrMovieParameters& block, int32_t type, const QtFileSpec& tiles,
                       const QtFileSpec* hotSpots, const QtFileSpec* preview, const QtFileSpec& output) {
  return WriteQtvrMovieWith(block, type, output, CopiedTracks(tiles, hotSpots, preview));
}

QtError WriteQtvrCylinderMovie(const QtvrMovieParameters& block, const QtFileSpec& tiles, const QtFileSpec* hotSpots,
                               const QtFileSpec* preview, const QtFileSpec& output) {
  return WriteQtvrMovie(block, kQtvrVerticalCylinder, tiles, hotSpots, preview, output);
}

QtError WriteQtvrHorizontalCylinderMovie(const QtvrMovieParameters& block, const QtFileSpec& tiles,
                                         const QtFileSpec* hotSpots, const QtFileSpec* preview,
                                         const QtFileSpec& output) {
  return WriteQtvrMovie(block, kQtvrHorizontalCylinder, tiles, hotSpots, preview, output);
}

QtError WriteQtvrPanoramaMovie(const QtvrMovieParameters& block, const QtFileSpec& tiles, const QtFileSpec* hotSpots,
                               const QtFileSpec* preview, const QtFileSpec& output) {
  return WriteQtvrMovie(block, kQtvrCube, tiles, hotSpots, preview, output);
}

// Writers that tile the images themselves.

namespace {

constexpr QtOSType kPreviewCodec = kQtJpegCodecType;
constexpr int32_t kPreviewQuality = 256;
// Hot-spot values must survive exactly, so they are stored uncompressed as 8-bit values.
constexpr QtOSType kHotSpotCodec = kQtRawCodecType;
constexpr int32_t kHotSpotQuality = 1024;
constexpr int16_t kHotSpotDepth = 8;

int32_t AtLeastOne(int32_t value) { return value < 1 ? 1 : value; }

// The tile size and the step between tiles along one side of `count` tiles. Cube faces overlap by
// one pixel; a side the tiles do not cover exactly is refused.
bool TileSide(int32_t size, int32_t count, bool overlap, int32_t* tile, int32_t* step) {
  if (size < 1) return false;
  if (overlap) {
    if ((size + count - 1) % count != 0) return false;
    *tile = (size + count - 1) / count;
    *step = count == 1 ? *tile : *tile - 1;
    if (*step < 1) return false;
  } else {
    if (size % count != 0) return false;
    *tile = *step = size / count;
  }
  return *tile <= 32767;
}

// A new disabled video track of time scale 3600 holding the tiles of the images (all of one size),
// image by image, rows from the top and columns from the left, together lasting `totalDuration`.
QtError AddTiledTrack(QtMovie* movie, const std::vector<QtPixMap>& images, int32_t columns, int32_t rows,
                      bool overlap, QtOSType codecType, int32_t quality, int16_t depth, int32_t totalDuration,
                      int32_t* frameWidth, int32_t* frameHeight, QtTrack** newTrack) {
  *newTrack = nullptr;
  if (images.empty()) return kQtParamErr;
  const int32_t width = images.front().width;
  const int32_t height = images.front().height;
  for (const QtPixMap& image : images)
    if (!image.rows || image.width != width || image.height != height) return kQtParamErr;
  int32_t tileWidth = 0, tileHeight = 0, stepX = 0, stepY = 0;
  if (!TileSide(width, columns, overlap, &tileWidth, &stepX) || !TileSide(height, rows, overlap, &tileHeight, &stepY))
    return kQtParamErr;
  const int64_t count = int64_t(images.size()) * columns * rows;
  if (count > totalDuration) return kQtParamErr;
  const int32_t duration = int32_t(totalDuration / count);

  std::vector<QtvrTile> tiles;
  tiles.reserve(size_t(count));
  for (int32_t image = 0; image < int32_t(images.size()); ++image)
    for (int32_t row = 0; row < rows; ++row)
      for (int32_t column = 0; column < columns; ++column)
        tiles.push_back(QtvrTile{image, QtLongRect{row * stepY, column * stepX, row * stepY + tileHeight,
                                                   column * stepX + tileWidth}});

  QtTrack* track = nullptr;
  QtError error = movie->NewTrack(tileWidth << 16, tileHeight << 16, 0, &track);
  if (error != kQtNoError) return error;
  QtMedia* media = nullptr;
  if ((error = track->NewMedia(kQtVideoMediaType, kVrTimeScale, &media)) != kQtNoError) return error;
  if ((error = media->BeginEdits()) != kQtNoError) return error;
  error = AddCompressedTiles(media, images, tiles, codecType, quality, depth, duration);
  media->EndEdits();
  if (error != kQtNoError) return error;
  if ((error = track->InsertMedia(0, 0, media->GetDuration(), 1.0)) != kQtNoError) return error;
  track->SetEnabled(false);
  *frameWidth = tileWidth;
  *frameHeight = tileHeight;
  *newTrack = track;
  return kQtNoError;
}

size_t ImagesOfType(int32_t type) { return type == kQtvrCube ? 6 : 1; }

QtvrTrackMaker TiledTracks(const std::vector<QtPixMap>& images, const std::vector<QtPixMap>& hotSpots,
                           const std::vector<QtPixMap>& previews, bool overlap) {
  return [&images, &hotSpots, &previews, overlap](const QtvrMovieParameters& block, QtMovie* movie,
                                                  QtvrTrackInfo* info, QtvrSourceTracks* tracks) {
    const int32_t columns = AtLeastOne(block.imageTileColumns);
    const int32_t rows = AtLeastOne(block.imageTileRows);
    QtError error = kQtNoError;
    if (!previews.empty() &&
        (error = AddTiledTrack(movie, previews, columns, rows, overlap, kPreviewCodec, kPreviewQuality, 0,
                               block.nodeDuration, &info->previewFrameWidth, &info->previewFrameHeight,
                               &tracks->preview)) != kQtNoError)
      return error;
    if ((error = AddTiledTrack(movie, images, columns, rows, overlap, QtOSType(block.imageCodecType),
                               block.imageCodecQuality, 0, block.nodeDuration, &info->imageFrameWidth,
                               &info->imageFrameHeight, &tracks->image)) != kQtNoError)
      return error;
    if (!hotSpots.empty())
      error = AddTiledTrack(movie, hotSpots, columns, rows, overlap, kHotSpotCodec, kHotSpotQuality, kHotSpotDepth,
                            block.nodeDuration, &info->hotSpotFrameWidth, &info->hotSpotFrameHeight,
                            &tracks->hotSpots);
    return error;
  };
}

// A loaded image in a layout the compressors read (8-bit grey, BGR or BGRA), with its row table.
struct LoadedImage {
  std::unique_ptr<CtbImage> image;
  std::vector<const uint8_t*> rows;
  QtPixMap PixMap() const {
    const PixelTypeId type = image->GetPixelType();
    const uint32_t format = type == kPixelGray8 ? kQtPixelFormat8 : type == kPixelColor ? kQtPixelFormat24
                                                                                          : kQtPixelFormatBGRA;
    return QtPixMap{rows.data(), image->GetWidth(), image->GetHeight(), format};
  }
};

QtError LoadImageFile(const QtFileSpec& file, LoadedImage* loaded) {
  if (file.Name().empty() || !QtFileExists(file)) return kQtParamErr;
  std::unique_ptr<CtbImage> image(CtbImageLoaderRegistry::Shared().Load(file.path.c_str()));
  if (!image || image->IsEmpty()) return kQtParamErr;
  const PixelTypeId type = image->GetPixelType();
  if (type != kPixelGray8 && type != kPixelColor && type != kPixelRGBA) {
    // Deeper pixels are brought down to 8-bit colour, or grey when they are grey.
    if (type == kPixelGray16 || type == kPixelFloat)
      image.reset(new CtbImageT<CtbGrayT<unsigned char>>(*image));
    else
      image.reset(new CtbImageT<CtbColor>(*image));
    if (image->IsEmpty()) return kQtParamErr;
  }
  unsigned char** table = image->GetRows();
  loaded->rows.assign(table, table + image->GetHeight());
  loaded->image = std::move(image);
  return kQtNoError;
}

// A file list is used when its first file has a name.
bool Usable(const std::vector<QtFileSpec>& files) { return !files.empty() && !files.front().Name().empty(); }

QtError LoadImageFiles(const std::vector<QtFileSpec>& files, std::vector<LoadedImage>* loaded,
                       std::vector<QtPixMap>* pixMaps) {
  loaded->resize(files.size());
  pixMaps->clear();
  for (size_t i = 0; i < files.size(); ++i) {
    QtError error = LoadImageFile(files[i], &(*loaded)[i]);
    if (error != kQtNoError) return error;
    pixMaps->push_back((*loaded)[i].PixMap());
  }
  return kQtNoError;
}

}  // namespace

QtError WriteQtvrMovieFromPixMaps(const QtvrMovieParameters& block, int32_t type, const std::vector<QtPixMap>& images,
                                  const std::vector<QtPixMap>& hotSpots, const std::vector<QtPixMap>& previews,
                                  const QtFileSpec& output) {
  if (type != kQtvrVerticalCylinder && type != kQtvrHorizontalCylinder && type != kQtvrCube) return kQtParamErr;
  const size_t count = ImagesOfType(type);
  if (images.size() != count || (!hotSpots.empty() && hotSpots.size() != count) ||
      (!previews.empty() && previews.size() != count))
    return kQtParamErr;
  return WriteQtvrMovieWith(block, type, output, TiledTracks(images, hotSpots, previews, type == kQtvrCube));
}

QtError WriteQtvrMovieFromFiles(const QtvrMovieParameters& block, int32_t type, const std::vector<QtFileSpec>& images,
                                const std::vector<QtFileSpec>& hotSpots, const std::vector<QtFileSpec>& previews,
                                const QtFileSpec& output) {
  if (!Usable(images)) return kQtParamErr;
  std::vector<LoadedImage> loaded[3];
  std::vector<QtPixMap> pixMaps[3];
  QtError error = LoadImageFiles(images, &loaded[0], &pixMaps[0]);
  if (error == kQtNoError && Usable(hotSpots)) error = LoadImageFiles(hotSpots, &loaded[1], &pixMaps[1]);
  if (error == kQtNoError && Usable(previews)) error = LoadImageFiles(previews, &loaded[2], &pixMaps[2]);
  if (error != kQtNoError) return error;
  return WriteQtvrMovieFromPixMaps(block, type, pixMaps[0], pixMaps[1], pixMaps[2], output);
}

namespace {

std::vector<QtPixMap> One(const QtPixMap* image) { return image ? std::vector<QtPixMap>{*image} : std::vector<QtPixMap>{}; }
std::vector<QtFileSpec> One(const QtFileSpec* file) {
  return file ? std::vector<QtFileSpec>{*file} : std::vector<QtFileSpec>{};
}
template <class T>
std::vector<T> Six(const std::array<T, 6>* faces) {
  return faces ? std::vector<T>(faces->begin(), faces->end()) : std::vector<T>{};
}

}  // namespace

QtError WriteQtvrCylinderMovieFromPixMaps(const QtvrMovieParameters& block, const QtPixMap& image,
                                          const QtPixMap* hotSpots, const QtPixMap* preview, const QtFileSpec& output) {
  return WriteQtvrMovieFromPixMaps(block, kQtvrVerticalCylinder, {image}, One(hotSpots), One(preview), output);
}

QtError WriteQtvrHorizontalCylinderMovieFromPixMaps(const QtvrMovieParameters& block, const QtPixMap& image,
                                                    const QtPixMap* hotSpots, const QtPixMap* preview,
                                                    const QtFileSpec& output) {
  return WriteQtvrMovieFromPixMaps(block, kQtvrHorizontalCylinder, {image}, One(hotSpots), One(preview), output);
}

QtError WriteQtvrPanoramaMovieFromPixMaps(const QtvrMovieParameters& block, const std::array<QtPixMap, 6>& faces,
                                          const std::array<QtPixMap, 6>* hotSpots,
                                          const std::array<QtPixMap, 6>* previews, const QtFileSpec& output) {
  return WriteQtvrMovieFromPixMaps(block, kQtvrCube, Six(&faces), Six(hotSpots), Six(previews), output);
}

QtError WriteQtvrCylinderMovieFromFiles(const QtvrMovieParameters& block, const QtFileSpec& image,
                                        const QtFileSpec* hotSpots, const QtFileSpec* preview,
                                        const QtFileSpec& output) {
  return WriteQtvrMovieFromFiles(block, kQtvrVerticalCylinder, {image}, One(hotSpots), One(preview), output);
}

QtError WriteQtvrHorizontalCylinderMovieFromFiles(const QtvrMovieParameters& block, const QtFileSpec& image,
                                                  const QtFileSpec* hotSpots, const QtFileSpec* preview,
                                                  const QtFileSpec& output) {
  return WriteQtvrMovieFromFiles(block, kQtvrHorizontalCylinder, {image}, One(hotSpots), One(preview), output);
}

QtError WriteQtvrPanoramaMovieFromFiles(const QtvrMovieParameters& block, const std::array<QtFileSpec, 6>& faces,
                                        const std::array<QtFileSpec, 6>* hotSpots,
                                        const std::array<QtFileSpec, 6>* previews, const QtFileSpec& output) {
  return WriteQtvrMovieFromFiles(block, kQtvrCube, Six(&faces), Six(hotSpots), Six(previews), output);
}
