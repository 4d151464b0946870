#pragma once
// Builds a QuickTime VR panorama movie (version 2 layout, one panorama node) from the temporary
// tile movies the export driver wrote and from the node's parameter record.
//
// The movie holds, in this order: the QuickTime VR track ('qtvr': the VR world in its sample
// description, the node information as its one sample), the panorama track ('pano': the panorama
// sample atom container), and copies of the preview, image and hot-spot video tracks (disabled,
// so players show the node rather than the tiles). The QuickTime VR track refers to the panorama
// track ('pano'); the panorama track refers to the image track and the preview ('imgt', indexes 1
// and 2) and to the hot-spot track ('hott'). The movie is assembled in a work file beside the
// output (the output's name with ".MV~") and saved into the output by flattening; the work file is
// deleted in every case. The output is replaced only by a complete movie that reads back: a
// failure leaves whatever was at its name as it was, and leaves no file where there was none.
// Everything inside the atoms is big-endian, floats in IEEE single precision.
//
// Panorama types: 2 vertical cylinder ('vcyl': the pan direction runs down the image), 3
// horizontal cylinder ('hcyl'), 4 cube.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/QtMovie.h"
#include "platform/QtMovieCodecs.h"
#include "publish/QtvrMovieParameters.h"

enum QtvrPanoramaType : int32_t {
  kQtvrVerticalCylinder = 2,
  kQtvrHorizontalCylinder = 3,
  kQtvrCube = 4,
};

// What the writer learns while it copies the tracks, written into the panorama sample.
struct QtvrTrackInfo {
  int32_t panoramaType = 0;
  int32_t imageFrameWidth = 0;
  int32_t imageFrameHeight = 0;
  int32_t imageReferenceIndex = 0;
  int32_t hotSpotFrameWidth = 0;
  int32_t hotSpotFrameHeight = 0;
  int32_t hotSpotReferenceIndex = 0;
  int32_t previewFrameWidth = 0;
  int32_t previewFrameHeight = 0;
  int32_t previewReferenceIndex = 0;
};

// Entries: each returns a QuickTime result (0 success). The hot-spot and preview files may be null
// or name nothing; the tiles file is required.
plat::QtError WriteQtvrCylinderMovie(const QtvrMovieParameters& block, const plat::QtFileSpec& tiles,
                                     const plat::QtFileSpec* hotSpots, const plat::QtFileSpec* preview,
                                     const plat::QtFileSpec& output);
plat::QtError WriteQtvrHorizontalCylinderMovie(const QtvrMovieParameters& block, const plat::QtFileSpec& tiles,
                                               const plat::QtFileSpec* hotSpots, const plat::QtFileSpec* preview,
                                               const plat::QtFileSpec& output);
plat::QtError WriteQtvrPanoramaMovie(const QtvrMovieParameters& block, const plat::QtFileSpec& tiles,
                                     const plat::QtFileSpec* hotSpots, const plat::QtFileSpec* preview,
                                     const plat::QtFileSpec& output);
plat::QtError WriteQtvrMovie(const QtvrMovieParameters& block, int32_t type, const plat::QtFileSpec& tiles,
                             const plat::QtFileSpec* hotSpots, const plat::QtFileSpec* preview,
                             const plat::QtFileSpec& output);

// Writers that tile the images themselves instead of copying tile movies: one image for the
// cylinders, six cube faces in the order of the cube's tiles (front, right, back, left, top,
// bottom). Each image is cut into the block's tile columns and rows (the faces of a cube overlapping
// by one pixel); a side the tiles do not cover exactly is refused (kQtParamErr). The image tiles are
// compressed with the block's codec type and quality, the preview's as JPEG at low quality, the
// hot-spot values uncompressed; every tile lasts the node duration divided by the number of tiles
// of its track. The hot-spot and preview lists are empty or hold one image per image.
plat::QtError WriteQtvrMovieFromPixMaps(const QtvrMovieParameters& block, int32_t type,
                                        const std::vector<plat::QtPixMap>& images,
                                        const std::vector<plat::QtPixMap>& hotSpots,
                                        const std::vector<plat::QtPixMap>& previews, const plat::QtFileSpec& output);
plat::QtError WriteQtvrCylinderMovieFromPixMaps(const QtvrMovieParameters& block, const plat::QtPixMap& image,
                                                const plat::QtPixMap* hotSpots, const plat::QtPixMap* preview,
                                                const plat::QtFileSpec& output);
plat::QtError WriteQtvrHorizontalCylinderMovieFromPixMaps(const QtvrMovieParameters& block,
                                                          const plat::QtPixMap& image, const plat::QtPixMap* hotSpots,
                                                          const plat::QtPixMap* preview,
                                                          const plat::QtFileSpec& output);
plat::QtError WriteQtvrPanoramaMovieFromPixMaps(const QtvrMovieParameters& block,
                                                const std::array<plat::QtPixMap, 6>& faces,
                                                const std::array<plat::QtPixMap, 6>* hotSpots,
                                                const std::array<plat::QtPixMap, 6>* previews,
                                                const plat::QtFileSpec& output);
// The same from image files, read through the image loaders. A list is used when its first file has
// a name; a file that cannot be read gives kQtParamErr.
plat::QtError WriteQtvrMovieFromFiles(const QtvrMovieParameters& block, int32_t type,
                                      const std::vector<plat::QtFileSpec>& images,
                                      const std::vector<plat::QtFileSpec>& hotSpots,
                                      const std::vector<plat::QtFileSpec>& previews, const plat::QtFileSpec& output);
plat::QtError WriteQtvrCylinderMovieFromFiles(const QtvrMovieParameters& block, const plat::QtFileSpec& image,
                                              const plat::QtFileSpec* hotSpots, const plat::QtFileSpec* preview,
                                              const plat::QtFileSpec& output);
plat::QtError WriteQtvrHorizontalCylinderMovieFromFiles(const QtvrMovieParameters& block,
                                                        const plat::QtFileSpec& image,
                                                        const plat::QtFileSpec* hotSpots,
                                                        const plat::QtFileSpec* preview,
                                                        const plat::QtFileSpec& output);
plat::QtError WriteQtvrPanoramaMovieFromFiles(const QtvrMovieParameters& block,
                                              const std::array<plat::QtFileSpec, 6>& faces,
                                              const std::array<plat::QtFileSpec, 6>* hotSpots,
                                              const std::array<plat::QtFileSpec, 6>* previews,
                                              const plat::QtFileSpec& output);

// The version 1 panorama movie: the image track and the hot-spot track copied from their tile
// movies, then a panorama track ('STpn') whose one sample ('pHdr') and 152-byte description give
// the view limits and the tiling, angles in 16.16 fixed point. The block is used as given. The
// output is written beside its name and renamed over it when complete, so a failure leaves an
// earlier file of that name as it was.
plat::QtError WriteQtvr1PanoramaMovie(const QtvrMovieParameters& block, const plat::QtFileSpec& tiles,
                                      const plat::QtFileSpec* hotSpots, const plat::QtFileSpec& output);
// The 16.16 fixed-point form of an angle (the value x 65536 plus 0.5, truncated toward zero).
int32_t QtvrFixedAngle(float degrees);

// The steps, for the driver and the tests.

// Creates a new movie file for temporary use at `wanted`, never over an existing file: when the name
// is taken, a free name beside it (the name with six random characters before its extension) is
// used instead. `used` receives the file actually created.
plat::QtError CreateFreshMovieFile(const plat::QtFileSpec& wanted, plat::QtFileSpec* used, int16_t* fileRef,
                                   std::unique_ptr<plat::QtMovie>* movie);

// The work file's specification: the output's with ".MV~" appended, the name cut to keep it within
// 255 bytes.
plat::QtFileSpec MakeTempMovieSpec(const plat::QtFileSpec& output);
// The field of view (degrees) at which a window of that height shows the image of focal f (pixels)
// at the given zoom.
double FieldOfViewForZoom(double focal, int32_t windowHeight, double zoom);
// Completes a copy of the block from what the copied tracks are: duration, full turn, image tilts
// of cylinders, fields of view.
void AdjustQtvrViewLimits(QtvrMovieParameters& block, const QtvrTrackInfo& info);
// One 32-byte entry of the cube faces atom: orientation quaternion (w, x, y, z), centre (x, y),
// aspect, skew, in that order.
struct QtvrCubicFace {
  float w, x, y, z, centreX, centreY, aspect, skew;
};
QtvrCubicFace FillQtvrCubicFace(double axisX, double axisY, double axisZ, double angle, int32_t columns, int32_t rows,
                                int32_t column, int32_t row);
// The panorama sample container for an adjusted block; null on an error (in *error).
plat::QtError WriteQtvrPanoSampleAtom(const QtvrMovieParameters& block, const QtvrTrackInfo& info,
                                      std::vector<uint8_t>* sample);
// Copies the first video track of a movie file into `target` as a new disabled track of time
// scale 3600 whose samples share `totalDuration` equally; a sample count of 0 counts them first.
plat::QtError CopyMovieVideoTrack(const plat::QtFileSpec& file, plat::QtMovie* target, int32_t totalDuration,
                                  int32_t sampleCount, int32_t* frameWidth, int32_t* frameHeight,
                                  plat::QtTrack** newTrack);
// The user-data item 'ctyp'.
plat::QtError SetMovieControllerType(plat::QtMovie* movie, plat::QtOSType type);
// The eight annotation texts as user-data text items, the empty ones left out.
plat::QtError AddQtvrAnnotations(plat::QtMovie* movie, const QtvrMovieParameters& block);
// Writes the output from the movie: through a QuickTime VR flattener when one is installed,
// otherwise by flattening the movie itself.
plat::QtError SaveFlattenedMovie(plat::QtMovie* movie, uint8_t previewFlags, int16_t previewResolution,
                                 const plat::QtFileSpec& output);
