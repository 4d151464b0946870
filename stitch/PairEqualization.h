#pragma once
// Pair equalization functions: how one shot's tones are pulled towards each overlapping neighbour's.
//
// Measuring compares the luminance histograms of the two shots over their common area and matches
// their cumulative forms, which gives a tone curve from the shot's levels to the neighbour's; the top
// levels are kept as they are (they are mostly clipped highlights) and the curve is smoothed with a
// running mean. The function also records the shot's extent along the direction towards the
// neighbour, so that the correction can fade in across the shot.
//
// Applying mixes the corrections of all of a shot's functions at a pixel, each weighted by how far
// the pixel lies towards its neighbour (0 on the line through the reference point, 1 at the far
// side, negative behind), then blends that with the uncorrected colour by the shot's equalization
// factor. With a single function the weights cancel, so the correction is full on the neighbour's
// side of the reference line and absent behind it.
#include "core/CtbComputationProgress_Itf.h"
#include "geometry/CtbMatrix33.h"
#include "image/CtbImage.h"
#include "image/CtbPixelTypes.h"
#include "stitch/CtbIndexTable.h"

// Results of MeasurePairEqualization.
enum PairEqualizationResult : int {
  kPairEqualizationDone = 0,
  kPairEqualizationCancelled = 1,
  kPairEqualizationFailed = 2,  // no function: images that differ, too little overlap, no direction
};

// Corrects one colour pixel at (x, y) of the shot by its pair-equalization table (null: unchanged)
// with factor `a` (1 full correction, 0 none). When a reference size is given (not -1, -1) the
// position is first rescaled from that size to each function's own reference size. Functions with
// no measured extent are skipped.
void ApplyPairEqualization(const CtbIndexTableMap* tables, CtbColor& pixel, float a, int x, int y, int width = -1,
                           int height = -1);
// The same for 16-bit channels: the corrections of the two 8-bit levels around each channel's value
// are interpolated by its low byte.
void ApplyPairEqualization16(const CtbIndexTableMap* tables, CtbColor16& pixel, float a, int x, int y,
                             int width = -1, int height = -1);
// Grey and RGBA samples have no correction.
inline void ApplyPairEqualization(const CtbIndexTableMap*, CtbGrayT<unsigned char>&, float, int, int, int = -1,
                                  int = -1) {}
inline void ApplyPairEqualization(const CtbIndexTableMap*, CtbRGBA&, float, int, int, int = -1, int = -1) {}
inline void ApplyPairEqualization16(const CtbIndexTableMap*, CtbGrayT<unsigned short>&, float, int, int, int = -1,
                                    int = -1) {}
inline void ApplyPairEqualization16(const CtbIndexTableMap*, CtbRGBA16&, float, int, int, int = -1, int = -1) {}

// Measures the function that corrects A towards B. `bToA` maps B's pixel positions onto A's. The
// images must share pixel type and size (8-bit or 16-bit grey, colour or RGBA; 16-bit levels are
// taken at 8-bit scale). B is sampled every `step` pixels inside the margins, and a sample counts
// when its image in A also lies strictly inside them. `function` comes with its table length set;
// on success its table, reference point, extent, direction and reference size are written (on
// failure or cancellation it is left partly written and must be discarded). `progress` may be null.
int MeasurePairEqualization(const CtbImage& a, const CtbImage& b, const CtbMatrix33& bToA, CtbIndexTable& function,
                            int step, int xMargin, int yMargin, CtbComputationProgress_Itf* progress);
