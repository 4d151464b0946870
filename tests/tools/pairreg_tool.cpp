// Registers two overlapping images the way the automatic stitch registers one pair of shots, and
// prints what each step found. The scenario tests drive it on rendered views of a known scene.
//
//   pairreg_tool <first image> <second image> <focal length in pixels>
//
// Both images should have the same size; the pyramid depth follows the first image's area.
// Output lines, each a key followed by values:
//   levels <B>
//   candidates <count of rough homographies that passed the corner-mask check>
//   candidate_mask <inside> <marked> <accepted 0/1>
//   pass1 <score of the mode-2 pass>
//   pass2 <score of the mode-1 pass>
//   homography <h11 h12 h13 h21 h22 h23 h31 h32 h33>   (level-0 pixels, first image into second)
//   score <final score>
//   inliers <count>
//   rotation <yaw> <pitch> <roll>   (degrees: the second camera turned from the first; 0 0 0 when
//                                    the pair was not registered)
//   corner_mask <inside> <marked> <accepted 0/1>   (the final homography)
// Exit status: 0 registered, 1 not registered, 2 an image could not be loaded, 3 bad arguments.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "image/io/CtbImageLoaderRegistry.h"
#include "tests/support/PairRegistrationChain.h"

namespace {

bool ParseDouble(const char* text, double& value) {
  const char* end = text + std::strlen(text);
  const auto result = std::from_chars(text, end, value);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

int main(int argc, char** argv) {
  double focal = 0;
  if (argc != 4 || !ParseDouble(argv[3], focal) || !(focal > 0)) {
    std::fprintf(stderr, "usage: pairreg_tool <first image> <second image> <focal length in pixels>\n");
    return 3;
  }
  CtbImageLoaderRegistry registry;
  std::unique_ptr<CtbImage> first(registry.Load(argv[1]));
  std::unique_ptr<CtbImage> second(registry.Load(argv[2]));
  for (int k = 0; k < 2; ++k) {
    const CtbImage* image = k == 0 ? first.get() : second.get();
    if (!image || image->IsEmpty()) {
      std::fprintf(stderr, "pairreg_tool: cannot load %s\n", argv[1 + k]);
      return 2;
    }
  }

  const int levels = testsupport::StitchLevelCount(first->GetWidth(), first->GetHeight());
  int nextId = 0;
  testsupport::ChainShot a = testsupport::PrepareChainShot(*first, levels, nextId);
  testsupport::ChainShot b = testsupport::PrepareChainShot(*second, levels, nextId);
  testsupport::ChainSettings settings;
  settings.focal = focal;
  const testsupport::ChainResult r = testsupport::RegisterChainPair(a, b, settings);

  std::printf("levels %d\n", levels);
  std::printf("candidates %d\n", r.candidates);
  std::printf("candidate_mask %d %d %d\n", r.candidateInside, r.candidateMarked,
              testsupport::MaskAccepts(r.candidateInside, r.candidateMarked) ? 1 : 0);
  std::printf("pass1 %.6f\n", r.firstScore);
  std::printf("pass2 %.6f\n", r.secondScore);
  std::printf("homography");
  for (double e : r.homography.m) std::printf(" %.10g", e);
  std::printf("\n");
  std::printf("score %.6f\n", r.candidateFound && r.firstScore > 0.7 ? r.secondScore : r.firstScore);
  std::printf("inliers %d\n", r.inliers);
  std::printf("rotation %.4f %.4f %.4f\n", r.yaw, r.pitch, r.roll);
  std::printf("corner_mask %d %d %d\n", r.finalInside, r.finalMarked,
              testsupport::MaskAccepts(r.finalInside, r.finalMarked) ? 1 : 0);
  return r.registered ? 0 : 1;
}
