#pragma once
// The check that a stitched row truly joins its photographs. The progress page's assembly check
// looks only at how the shots were placed, and the one-row stitch places every photograph beside the
// last along one axis: photographs of a grid given as one row, or a row with a photograph missing
// between two that do not overlap, pass it while the row repeats the scene or joins unrelated parts
// of it. Here each pair of the selected stitch that it lays over each other is compared where they
// overlap: points over the first shot are carried through the two cameras into the second, and the
// grey values the two shots show there must correlate. Pairs whose overlap is too plain to tell (sky,
// an empty page) pass.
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

  // Pairs overlapping by less than this fraction are not compared (as in the assembly check).
  static constexpr double kLeastOverlap = 0.1;
  // Neighbours of one scene correlate at 0.95 and more after resampling and compression (the gain
  // and offset of an exposure change do not count); photographs joined where they show different
  // parts of a scene fall to 0.6 and below, even where soft textures look alike.
  static constexpr double kLeastCorrelation = 0.7;

 private:
  // The correlation of the grey values that shots a and b show at the points of a's grid that b
  // also shows; 1 when it cannot be told.
  double Correlation(const CtbMosaic& mosaic, int a, int b);

  CqlkKernel& m_kernel;
};
