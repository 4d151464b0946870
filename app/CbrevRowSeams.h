#pragma once
// The check that a stitch truly joins its photographs. The progress page's assembly check looks
// only at how the shots of a row were placed, and the one-row stitch places every photograph beside
// the last along one axis: photographs of a grid given as one row, or a row with a photograph missing
// between two that do not overlap, pass it while the row repeats the scene or joins unrelated parts
// of it; a mosaic's stitch may lay a view over neighbours it does not share a scene with. Here each
// pair of the selected stitch that it lays over each other is compared where they overlap: points
// over the first shot are carried through the two cameras into the second, and the grey values the
// two shots show there must correlate. The same holds for a scanned document, whose flat cameras
// (a focal length so long that the rays are all but parallel) carry the points as they do any other.
// A shot of several that overlaps none of the others is joined to nothing: it was placed on links
// that its own overlaps do not bear out.
//
// Each pair is judged by what its own pictures allow. The shots are compared at about a hundred
// points across, each the mean of the pixels it stands for, so that little of the sensor's noise is
// left; what is left, estimated from each shot's fine detail, caps the correlation that two views
// of one scene can reach, and the bar is a fraction of that cap. A pair whose overlap shows less of
// the scene than of its noise (a plain sky, an empty page) is too plain to tell, and passes.
//
// The shots are read as the stitch read them: through the kernel's shot images, in the pixel frame of
// each shot's camera (the working size the kernel keeps them at), two at a time; no photograph file
// is opened again.
#include <optional>
#include <utility>

class CqlkKernel;
class CtbMosaic;

class CbrevRowSeams {
 public:
  explicit CbrevRowSeams(CqlkKernel& kernel) : m_kernel(kernel) {}

  // The shot ids of the first pair the selected stitch joins where they do not show the same scene
  // (the lower id first); nullopt when every pair agrees.
  std::optional<std::pair<int, int>> FirstUnjoinedPair();
  // The first shot of a stitch of several that overlaps none of the others by kLeastJoin of its
  // area; nullopt when each does.
  std::optional<int> FirstLoneShot();

  // How well two shots of the selected stitch agree where it lays them over each other.
  struct Agreement {
    double correlation = 1;  // of the grey values they show at the same points, their smooth shading left out
    double least = 0;        // the correlation they must reach to show the same scene
    bool plain = true;       // too plain (or too small an overlap) to tell: they pass
    bool Joins() const { return plain || correlation >= least; }
  };
  Agreement Compare(int a, int b);

  // Pairs overlapping by less than this fraction are not compared (as in the assembly check).
  static constexpr double kLeastOverlap = 0.1;
  // A shot overlapping each of the others by less than this fraction is joined to none of them: two
  // shots the stitch linked share corners matched across their overlap, far more than this.
  static constexpr double kLeastJoin = 0.02;
  // The share of the most that two noisy views of one scene can correlate at which a pair passes.
  // Without noise, neighbours of one scene correlate at 0.95 and more after resampling and compression
  // (the gain and offset of an exposure change do not count); photographs joined where they show
  // different parts of a scene fall to 0.6 and below, even where soft textures look alike.
  static constexpr double kLeastCorrelation = 0.7;

 private:
  Agreement Compare(const CtbMosaic& mosaic, int a, int b);

  CqlkKernel& m_kernel;
};
