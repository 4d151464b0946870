// The automatic stitch of synthetic photographs (lens distortion, a different exposure per view, a
// little noise): 8 views of 1.2 MP (1280 x 960, about 60 degrees wide, 36 degrees apart along the
// horizon) and 24 views of 3 MP (2048 x 1536, a full turn every 15 degrees).
//
// Whole runs ("Whole"): the photos are JPEG files on disk; a run loads them, stitches them in the
// default mode, renders the area the placed photos cover on a sphere and saves it as a JPEG file, as
// the stitch tool does. The stitch alone ("Stitch"), the photos held decoded, in the one-row mode,
// each on one core and on all cores; 10 small views (640 x 480, 36 degrees apart) in both modes, and
// 2 small views half a turn apart in the default mode.
//
// Each reports its stages as counters (seconds of wall time): "load" the decoding of the photos (whole
// runs); "prepare" the shots' first pyramids, corners and wedges and their feature points; "score"
// the pair scoring; "link" the linking up to the last shot placed;
// "solve" from there to the end of the stitch (a ring closed by the last links, the final adjustment
// of every camera); "render" the render of the panorama and "save" its JPEG file (whole runs).
// "cpu" is the CPU time of the process during a run (every thread), in seconds, so that a run on a
// busy machine can be judged by its CPU cost as well as its wall time; "cpu:link" that of the
// linking, and "cpu:linkCaller" the part of it spent on the calling thread (what the linking does
// while the other threads wait shows there, however busy the machine); "cpu:prepare" that of the
// preparation (against its wall time, how well it spreads over the threads).
// Memory, per megapixel of the photos: "peakB/px" the process's peak resident memory during a run
// (the photos, held decoded as a loader would, included), "addedB/px" what the run adds over the
// memory resident before it (bytes per pixel both). "registrations": the candidate registrations the
// run made. The label of each run is a fingerprint of the cameras it solved (equal before and after a
// change that must not change any result).
//
// Whole runs also report, against the I/O floor measured in the same run ("floor": every photo
// decoded and one JPEG of the panorama encoded, on one thread, the best of three, in seconds):
// "xFloor" the whole run's wall time over the floor, "cpuXFloor" its CPU time over the floor, and
// each stage's wall time over the floor ("load/F", "prepare/F", ... "save/F"); and the peak resident
// memory of each stage in MB ("MB:load" ... "MB:save": the high-water mark started anew at each
// border between stages, so each covers its own stage's stretch). Stitch and whole runs report the
// largest seam error against the true cameras ("seamMax", pixels: over a grid of each view's pixels
// that a neighbour also shows, how far from the truth the solved cameras put the pixel in the
// neighbour) and the pair where it lies ("seamPair": 100 x the view's id + the neighbour's).
//
// Measured with the machine shared by several builds (load 45 to 50, so wall times about ten times a
// quiet machine's; compare CPU times and ratios between runs of one moment): the floor of the
// 24 x 3 MP full turn 0.49 s, of the 8 x 1.2 MP row 0.13 to 0.16 s. Full turn, all cores: 27.7
// CPU-seconds a run; stage wall times over the floor: link 38, prepare 10, render 9.4, score 3.0,
// load 2.6, solve 0.8, save 0.6; peak by stage (MB, the bench's own decoded views included): load
// 1062, prepare 1247, score 1187, link 1645, solve 1645, render 1153; seams at most 0.37 px (views
// 11 to 8); cameras 7fcf80106acf4f4c as before. Row of 8: seams at most 0.32 px, cameras
// c6168eb03c5a55d4 as before. The automatic-exposure row of 7 (AutoExposureRow): 7 placed without
// the camera's effects (cameras 282775449dfddda9). With them the walk over the scored pairs placed 4
// (1172 registrations): of pair 4-5's 791 candidates only 6 lie within 4 coarse pixels of the true
// overlap (11 of 991 without the effects), as the darkened, noisy edges where the views overlap give
// fewer wedges that correspond (25 against 32) and the texture check turns away a third of the
// true proposals (6 of 19, against 1 of 26), so piles of chance proposals fill the vote's 4 fullest
// bins. The left-out views are now placed through the groups of candidates that agree on the whole
// turn: 7 placed in both modes (1371 registrations in the default mode, seams at most 0.31 px; the
// one-row mode no longer places a view by its orientation alone, which lay 97 px off). TwoApart: 22
// registrations, nothing placed.
//
// Where the linking's time goes (the full turn on one core, sampled by the processor's clock): the
// correlation searches of the pair registrations, about two thirds of it (the warping of B into the
// searches' areas about as much as the scoring of the candidates), the sub-pixel refinement of the
// fine matches a sixth, the homography fits a tenth. The searches now score in full only the
// candidates whose bounds reach the best one, and a search whose area overlaps few others warps it
// into a small image of its own: a pair registration of 6 MP (PairRegistrationBench, one core) 23 to
// 31 ms of CPU before, 14 after; the automatic-exposure rows 30 to 40 % less CPU; the linking's share
// of the stitch on one core from 39 % to 28 % with the screening alone. Every fingerprint as before:
// rows of 8 d3981d2ce365813c (whole) and bdb71f36f10326f0 (stitch), full turn 0fcb13f0a9c4ddd8
// (whole) and 20cb551f071586fe (stitch), seams at most 0.026 and 0.018 px. Measured at load 23 to 57 (wall times and floors up to
// eight times a quiet machine's, CPU times up to twice; compare like with like).
//
// The linking of the full turn on one core (its own timers, load about 10): the registrations of
// the pairs' best candidates ahead of the links 0.68 s, the stitching of each placed shot to the
// placed shots it overlaps 2.2 s (the coarse-to-fine registrations 1.1, the level-0 registrations
// 0.6, the sub-pixel refinement 0.5), the adjustment of every camera once the ring closes 1.0 s
// (mostly on the calling thread whatever the number of threads: its trials follow one another).
// Registered ahead were the 48 best scored pairs, of which the linking took 23; now the pairs the
// linking takes when every link holds: 23 registered ahead for the full turn, all taken (65 to 57
// registrations in all for the row of 8), the registrations ahead 0.73 to 0.42 CPU-seconds on one
// core (load about 20). Every fingerprint as before.
//
// The partners of each new shot (the shots it covers by 15 %) are now registered at once, each on a
// registration object of its own, and their results taken in the order one after another would take
// them; the pool lets a call made inside a piece (the matching and refinement of each of those
// registrations, and of the candidates registered ahead) share the threads its siblings leave idle,
// where it ran alone on its thread before. Full turn on 4 cores (taskset -c 0-3), old and new binaries
// alternated at load 6 to 8: link 1.38 and 1.97 s of wall time before, 1.27 and 1.85 s after (6 to
// 8 % less), its CPU time unchanged (3.4 and 3.8 CPU-seconds both); at load 30 the runs differed by
// more than that either way. Every fingerprint as before, on one core as on all: full turn 0fcb13f0a9c4ddd8 /
// 54773fde50c784fd, row of 8 d3981d2ce365813c / af2fe7bbc0ebea49.
//
// A full turn of 24 x 3 MP taken on automatic exposure (the row's effects, 15 degrees apart): all 24
// placed, 48 registrations, seams at most 0.43 px (views 1 to 22, across the ring's closing). The
// seams grow with the lens's principal point off the image's middle, which the stitch takes as the
// middle: 5 px off (x) and 3 px (y) give 4.2 px (views 2 to 23), 30 and 20 px give 26 px, always
// between views three apart across the closing.
//
// How the pair scoring alone grows with the number of shots is PairScoringBench's.
//
// Measured on the development machine (8 cores, Release) at load 1 to 2: the whole run of 8 x 1.2 MP
// 0.48 to 0.54 s on all cores (link 0.15 to 0.17 s, prepare 0.14 to 0.16, render 0.08 to 0.10), of
// 24 x 3 MP 2.3 to 2.6 s (13 CPU-seconds; link 1.2 to 1.4 s, render 0.44 to 0.48, prepare 0.23 to
// 0.26). Shared with other builds (load 10 to 25) the same runs took up to twice as long.
//
// Whole runs also label a fingerprint of the rendered panorama's pixels ("panorama ..."), which a
// change that must not change any result keeps: row of 8 af2fe7bbc0ebea49, full turn
// 54773fde50c784fd, on one core as on all. Where the preparation's time went (the full turn, sampled
// by the processor's clock): the smoothing before the first pyramid about a third, the corner
// detection of the feature points and of the first pyramid a quarter, turning the photo grey and
// the float copy of the smoothing back to bytes a fifth, the kernel clearing the pages of the fresh
// work images a sixth; and the linking began by turning every photo grey again for its full
// pyramid. Now each photo is turned grey once: the full pyramid is made in the preparation from the
// same grey copy (while the cache's budget has room for it, as before), and the smoothing is rounded
// straight into bytes. The full turn on 4 cores (taskset -c 0-3), old and new binaries alternated
// on a machine at load 20 (wall times three to four times a quiet machine's, so compare CPU):
// 14.2 to 15.5 CPU-seconds a run before, 12.9 to 13.5 after; peak 797 MB before, 811 to 864 MB
// after (the full pyramids held from the preparation on instead of from the linking's start), one
// core 752 MB; the load (decoding the 24 photos over the cores) 0.68 to 0.78 s at that load, 0.19 s
// on a quiet machine, against a floor of 0.42 to 0.50 s that decodes them on one thread. The render
// is the other large stage: of its 2.5 to 3 CPU-seconds, the samples' strip walk about half, the
// distortion of the pixels mapped one by one at the photos' edges a fifth, the normalisation a
// twentieth, the replay of the progress reports (one a pixel, on the calling thread) a twentieth.
//
// The preparation on one core, part by part (the row of 8, Release, machine at load 15 to 33, so
// compare within one moment): the feature points' corner detection on the full-size grey copies
// about two thirds (the Harris response and the radius search of its suppression about half each),
// the corners of the first pyramid a fifth, the smoothing a tenth, the grey copy, pyramids and
// wedges the rest; on 4 cores the shots run side by side, one per piece (8 in one batch), so the
// stage scales with the cores while the shots outnumber them. The grey recursive filters now run
// 64 rows side by side where a group's lanes fit the second-level cache (16 before: each step of a
// recursion waits on the one before), in the processor's widest vectors (AVX2 or AVX-512 forms
// picked at load time, no fused multiply-adds), and turn rows into lanes and back four by four
// through vector transposes: the Harris response of the 8 photos at full size 0.13 to 0.16
// CPU-seconds before, 0.10 to 0.12 after; their smoothing 0.040 to 0.055 before, 0.033 to 0.040.
// The suppression's row maxima are made as its scan down the image reaches them, in a ring of the
// window's rows that stays in the cache (a whole image of them before, read back from memory for
// every pixel's column check and faulted in afresh for every detection), and its row test jumps
// from one passing pixel to the next: the radius searches and corner collections of the 8
// full-size responses 0.069 to 0.090 CPU-seconds before, 0.051 to 0.056 after. Both together, the
// whole run of the row at load 33 (old and new binaries alternated): the preparation on one core
// 0.50 to 0.54 s before, 0.34 to 0.41 after; every fingerprint as before.
//
// The render on one core and on four (RenderBench's covered rows, the same areas rendered from the
// true cameras; sampled by the processor's clock, one core): the strip walk of the samples 64 % of
// its CPU, the normalisation 9 %, the pixels mapped one by one at the photos' edges (their lens
// distortion included) 13 %, the replay of the reports 7 %, the probing 2 %. On four cores the work
// went to the pool shot by shot: for every stripe of the output (12 for the full turn, 4 for the
// row) and every shot, one round to probe the stripe's whole width and one to warp the shot's
// strips, then one to normalise the stripe: about 490 rounds a render of the full turn (37 000
// pieces) and 57 of the row, each ending at a barrier where the cores wait for the last piece and
// the calling thread replays the last strips' reports alone. Now a stripe takes two rounds whatever
// the number of shots: one probes chunks of eight columns of blocks for every shot, one warps each
// chunk for every shot in the shots' order and normalises it; the reports are replayed while the
// next stripe is warped (24 rounds for the full turn, 8 for the row). Both panoramas as before, on
// one core as on four. Measured at load 30 to 35 (the machine shared by eight builds, wall times of
// four threads several times a quiet machine's and unsteady, so compare like with like): at load
// 15, the full turn's render on four cores (taskset -c 0-3) 2.48 s of wall time and 3.34 CPU-seconds
// before, 1.86 s and 3.10 after; one core 3.29 s before, 3.20 after; the row's on four cores 0.45 s
// and 0.63 CPU-seconds before, 0.32 s and 0.53 after, one core 0.56 s before, 0.43 after. At load 30
// to 35 alternated runs of the two binaries no longer told them apart. Whole runs at load 25 (four
// cores): render 0.68 s of the row (one core 0.88 s), 3.0 s of the full turn; MB:render 194 and 716.
// Instructions (callgrind, the row's six renders on one core): 17.8 billion before, 13.9 after.
//
// Whole runs after the pool sharing, the partners registered at once, the faster smoothing and corner
// suppression and the render in chunks, on a nearly quiet machine (load 1.5 to 8, Release, 15
// December 2026): four cores (taskset -c 0-3) the row 7.2 x its floor (prepare 0.12 s, render 0.13,
// link 0.07, solve 0.05, score 0.05) and the full turn 6.8 x (link 1.07 to 1.31 s, render 0.64 to
// 0.78, prepare 0.52, score 0.26, solve 0.11 to 0.14; floor 0.39 to 0.42 s), peak 817 MB; all eight
// cores the row 5.3 and 6.0 x, the full turn 5.0 x. Seams 0.026 px (row) and 0.013 px (full turn);
// every fingerprint as before, one core as all cores.
//
// Whole runs after the pair scoring's own two-point fit, the Harris search's nested candidates, the
// render's bound at photo edges and normalisation in pieces, and the rays two at a time, on a quiet
// machine (load 1.2 to 2.7, Release, four cores taskset -c 2-5, 15 December 2026), three runs each: the
// row 5.71, 6.07 and 6.60 x its floor (floor 0.060 to 0.065 s; prepare 0.085 to 0.094, render 0.096 to
// 0.105, link 0.060 to 0.064, solve 0.046 to 0.052, score 0.030 to 0.033, load 0.028 to 0.031, save
// 0.022 to 0.025), the full turn 5.95, 6.14 and 6.27 x (floor 0.354 to 0.362 s; link 0.80 to 0.82,
// render 0.52 to 0.58, prepare 0.38 to 0.40, load 0.15 to 0.16, score 0.14 to 0.15, solve 0.076 to 0.080,
// save 0.058 to 0.063), peak 810 MB. The same morning, before: the row 6.46 to 7.1 x, the full turn 6.26
// to 6.69 x. On one thread the row's prepare went 0.31 to 0.23 s, its score 0.17 to 0.115 s, and a render
// of the row 0.37 to 0.31 s of processor time. Every fingerprint as before, one core as all cores.
//
// Whole runs after shot preparation kept its work memory from shot to shot (the corner detections' and
// the smoothing's), the texture check read each mask as one plane of bytes, and camera solving kept
// each group's walks between a lens search's trials, on a quiet machine (load 1.3 to 4.6, Release, four
// cores taskset -c 2-5, 15 December 2026), before and after taken in turn: the row 5.22 to 6.91 x its
// floor in twelve runs (median 5.71, seven under 6; the floor alone moved from 0.060 to 0.077 s between
// runs), against 5.97 to 6.66 before in four; prepare 0.076 to 0.090 s (0.089 to 0.092 before), score
// 0.025 to 0.027 (0.030 to 0.033), the other stages as before. The full turn 5.37 to 6.41 x in five runs
// (median 5.76), against 6.25 and 6.26 before taken in turn; prepare 0.31 to 0.40 s (0.46 to 0.49
// before), score 0.10 to 0.12 (0.16 to 0.17), peak 11.4 B/px, 860 MB (10.9, 820 MB before: the kept
// work memory, about 18 MB a piece at 3 MP). Every fingerprint as before, one core as all cores.
//
// Whole runs after the render's plain rows four pixels at a time (block clears by stores, the
// normalisation by pieces), the JPEG saver's bands over the cores, huge pages over image tails of half
// a huge page or more (blocks from 1 MiB mapped), the combined Deriche rows and the correlation
// search's screening and own warps in vectors; the floor now measured with the pool on one thread (the
// saver would otherwise spread the panorama's encoding); quiet machine (load about 1, Release,
// taskset -c 2-5, 15 December 2026), this morning's binary and the new one taken in turn: the row 4.33
// to 5.46 x its floor in five runs (median 5.24, all under 6) against 5.23 to 6.14 (median 6.10);
// stages (medians, s) load 0.029 -> 0.019, prepare 0.088 -> 0.080, score 0.026 -> 0.025, link 0.066 ->
// 0.061, solve 0.054 -> 0.050, render 0.108 -> 0.072, save 0.025 -> 0.012, their sum 0.396 -> 0.322.
// The full turn 5.13 to 5.65 x in three runs against 5.41 to 5.91 in four; render 0.62 -> 0.45 s, save
// 0.067 -> 0.028, prepare 0.38 -> 0.36, the sum of stages 2.30 -> 2.05 s; peak 923 MB (849 before: the
// huge pages over image tails). Every fingerprint as before. Faulting each new block in with one call
// (MADV_POPULATE_WRITE) cut page faults 25-fold but made the row's prepare, score and render slower on
// four threads (0.106 / 0.034 / 0.090 s against 0.089 / 0.027 / 0.078), so it was taken out.
//
// Memory at a fixed cache budget (BM_AutoStitchMemory): rows of 3-MP photos (2048 x 1536, 15
// degrees apart) of growing count, kept as JPEG files and decoded into the global cache when the
// stitch asks for them, as the application's loader does (an image the cache let go is read again).
// Range 0: photos; range 1: the cache's budget in MB (0: the default, 40 % of the machine's memory,
// which holds everything). Counters: "peakMB" the process's peak resident memory during the run,
// "peakB/px" and "addedB/px" as above, "cacheMB" the most the cache held (images and first pyramids,
// sampled whenever an image is asked for), "aboveCacheMB" the peak less the memory before the run
// and that most (the working memory the budget does not bound), "decodes" the images read. Set
// VELQUIN_BENCH_LARGE=1 to add 12 photos of 24 MP (6000 x 4000) under a 1-GB budget and under the
// default budget of a machine with 8 GB (3.2 GB); VELQUIN_BENCH_LARGE=2 adds a full turn of 50 photos
// of 24 MP under that default budget (several minutes, about 5 GB at the peak).
//
// Measured (Release, 8 cores, loaded machine), memory at a fixed budget:
//   3 MP rows, 64-MB budget: 8 photos peak 238 MB (added 4.5 B/px), 16 photos 238 MB (2.1 B/px),
//     32 photos 238 MB (1.0 B/px): the peak no longer grows with the count; the default budget,
//     which holds everything: 8 photos 12.4 B/px added, 32 photos 10.1 B/px (1.19 GB at the peak).
//   12 x 24 MP, 1-GB budget: peak 2.6 GB (cache 1.0 GB, 1.4 GB above it); at 3.2 GB: peak 3.3 GB.
//   50 x 24 MP (1.2 gigapixels), 3.2-GB budget: peak 5.06 GB (4.4 B/px; cache 3.27 GB, 1.64 GB
//     above it), 154 images read for 50 photos, all 50 placed, 117 s.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRowViews.h"
#include "bench/BenchSeams.h"
#include "bench/PixelFingerprint.h"
#include "bench/ProcessMemory.h"
#include "core/CtbCacheManager.h"
#include "core/CtbThreadPool.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbJpegLoader.h"
#include "image/io/CtbJpegSaver.h"
#include "stitch/CqlRenderingData.h"
#include "stitch/CqlStitchingComputationAuto.h"
#include "stitch/CtbMosaic.h"
#include "tests/support/CameraEffects.h"
#include "tests/support/CoveredAreaRender.h"
#include "tests/support/FakeImageSource.h"
#include "tests/support/SyntheticScene.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kPi = 3.14159265358979323846;

using benchmemory::ResetPeakMemory;
using benchmemory::StatusBytes;

// CPU seconds so far of the process (every thread), or of the calling thread alone.
double CpuSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double Between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A fingerprint of the solved cameras (every shot's focal length, distortion, rotation, principal
// point and group, bit for bit), shown as the run's label: a speed-up that changes no result keeps it.
std::string CameraFingerprint(const CtbMosaic& mosaic) {
  uint64_t hash = 1469598103934665603ull;
  auto add = [&](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t k = 0; k < size; ++k) hash = (hash ^ bytes[k]) * 1099511628211ull;
  };
  for (const auto& [id, shot] : mosaic) {
    const CtbCameraParameters& c = shot.camera;
    const double values[] = {c.focal, c.distortion, c.aspect, c.principalX, c.principalY};
    add(&id, sizeof(id));
    add(values, sizeof(values));
    add(c.rotation.m, sizeof(c.rotation.m));
    add(&shot.group, sizeof(shot.group));
  }
  char text[32];
  std::snprintf(text, sizeof(text), "cameras %016llx", static_cast<unsigned long long>(hash));
  return text;
}

// A fingerprint of a rendered panorama's pixels (its size and every pixel's bytes, padding left out),
// added to a whole run's label: a speed-up of the render must keep it.
std::string PanoramaLabel(CtbImage& image) {
  const uint64_t hash = benchfingerprint::PixelFingerprint(image);
  char text[32];
  std::snprintf(text, sizeof(text), "panorama %016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Times the stages of a run from what the computation does at their borders: the last shot prepared
// ends the first stage; the pairs scored end the second; the last shot placed ends the linking.
class BenchComputation : public CqlStitchingComputationAuto,
                         public CtbComputationProgressNone,
                         public testsupport::FakeImageSource {
public:
  enum Stage { kLoad, kPrepare, kScore, kLink, kSolve, kRender, kSave, kStages };
  static constexpr const char* kStageNames[kStages] = {"load", "prepare", "score", "link", "solve", "render", "save"};

  void OnShotPrepared(int32_t) override {
    prepared = Clock::now();
    preparedCpu = CpuSeconds();
    MarkMemory(kPrepare);
  }
  void OnPairsScored(int) override {
    scored = Clock::now();
    scoredCpu = CpuSeconds();
    scoredCallerCpu = CpuSeconds(RUSAGE_THREAD);
    MarkMemory(kScore);
  }
  void OnShotPlaced(int32_t, const CtbCameraParameters&) override {
    placed = Clock::now();
    placedCpu = CpuSeconds();
    placedCallerCpu = CpuSeconds(RUSAGE_THREAD);
    MarkMemory(kLink);
  }
  void Reset() {
    prepared = scored = placed = Clock::time_point();
    scoredCpu = placedCpu = scoredCallerCpu = placedCallerCpu = preparedCpu = 0;
    startCpu = CpuSeconds();
  }
  // The processor time of the linking, in seconds: every thread's, and the calling thread's alone
  // (the share of the linking that no other thread helps with shows in it); 0 when not reached.
  double LinkCpu() const { return placedCpu > scoredCpu && scoredCpu > 0 ? placedCpu - scoredCpu : 0; }
  double LinkCallerCpu() const { return LinkCpu() > 0 ? placedCallerCpu - scoredCallerCpu : 0; }
  // The processor time of the preparation (every thread): from the reset before the stitch to the
  // last shot prepared; 0 when not reached.
  double PrepareCpu() const { return preparedCpu > startCpu && startCpu > 0 ? preparedCpu - startCpu : 0; }
  // The run's stages, added to the sums of the counters.
  void AddStages(Clock::time_point start, Clock::time_point end, double& prepare, double& score, double& link,
                 double& solve) const {
    const Clock::time_point preparedAt = std::clamp(prepared, start, end);
    const Clock::time_point scoredAt = std::clamp(scored, preparedAt, end);
    const Clock::time_point linked = std::clamp(placed, scoredAt, end);
    prepare += Between(start, preparedAt);
    score += Between(preparedAt, scoredAt);
    link += Between(scoredAt, linked);
    solve += Between(linked, end);
  }
  // With memory tracked, the resident high-water mark since the last mark goes to `stage`, and a
  // new one starts: the peak of each stage (its stretch between two marks).
  void MarkMemory(Stage stage) {
    if (!trackMemory) return;
    stagePeaks[stage] = std::max(stagePeaks[stage], StatusBytes("VmHWM"));
    ResetPeakMemory();
  }

  Clock::time_point prepared, scored, placed;
  double scoredCpu = 0, placedCpu = 0, scoredCallerCpu = 0, placedCallerCpu = 0;
  double startCpu = 0, preparedCpu = 0;
  bool trackMemory = false;
  double stagePeaks[kStages] = {};
};

// Views of the synthetic world as a camera would take them: barrel distortion, each with its own
// exposure and tone curve, and noise of about two levels.
std::unique_ptr<CtbImageT<CtbColor>> Photograph(const testsupport::SyntheticWorld& world,
                                                const testsupport::SceneCamera& view, uint64_t seed) {
  auto image = world.RenderColour(view);
  testsupport::SceneRandom random(seed);
  for (int y = 0; y < image->GetHeight(); ++y) {
    CtbColor* row = image->Row(y);
    for (int x = 0; x < image->GetWidth(); ++x) {
      auto noisy = [&](unsigned char v) {
        const double n = (random.Uniform() + random.Uniform() + random.Uniform() - 1.5) * 2.8;
        return (unsigned char)std::lround(std::fmin(255.0, std::fmax(0.0, v + n)));
      };
      row[x] = CtbColor(noisy(row[x].red), noisy(row[x].green), noisy(row[x].blue));
    }
  }
  return image;
}

// Where the whole runs keep their photos and panoramas; removed when the benchmark ends.
const std::filesystem::path& WorkFolder() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "velquin-autostitch-XXXXXX").string();
      if (mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static Folder folder;
  return folder.path;
}

struct Views {
  BenchComputation computation;
  CqlShotOrientationMap shots;
  std::vector<testsupport::SceneCamera> truth;  // the views' true cameras, shot 1 first
  double focal = 0;
  double pixels = 0;
  std::string name;
  std::vector<std::string> files;  // the photos as JPEG files, once a whole run asked for them

  Views(const char* setName, int count, int width, int height, double step) : name(setName) {
    pixels = double(count) * width * height;
    focal = benchrow::Focal(width);
    const testsupport::SyntheticWorld world = benchrow::World(focal);
    for (int i = 0; i < count; ++i) {
      testsupport::SceneCamera view = benchrow::View(i, width, height, step, focal);
      view.WithTone(0.85 + 0.05 * (i % 4), 0.9 + 0.05 * (i % 3));
      truth.push_back(view);
      computation.SetShotImage(i + 1, Photograph(world, view, 100 + uint64_t(i)));
      shots[i + 1] = 0;
    }
  }

  // A row as a camera on automatic exposure takes it: each photo's own exposure (gains 0.75 to 1.25
  // from photo to photo), the lens's vignetting (the corners keep 55 % of the light), sensor noise of
  // 2 levels and JPEG files of quality 85; `step` degrees apart.
  Views(const char* setName, int count, int width, int height, double step, bool autoExposure) : name(setName) {
    pixels = double(count) * width * height;
    focal = benchrow::Focal(width);
    const testsupport::SyntheticWorld world = benchrow::World(focal);
    constexpr double kGains[] = {1.0, 1.25, 0.8, 1.15, 0.75, 1.2, 0.9, 1.25, 0.85, 1.1};
    for (int i = 0; i < count; ++i) {
      testsupport::SceneCamera view = benchrow::View(i, width, height, step, focal);
      truth.push_back(view);
      testsupport::CameraEffects effects;
      if (autoExposure) {
        effects.gain = kGains[i % 10];
        effects.vignetting = 0.45;
        effects.noise = 2;
        effects.seed = 100 + uint64_t(i);
        effects.jpegQuality = 85;
      }
      computation.SetShotImage(i + 1, testsupport::Photograph(world.RenderColour(view), effects));
      shots[i + 1] = 0;
    }
  }

  // The photos saved as a camera would (JPEG, quality 92).
  const std::vector<std::string>& Files() {
    if (!files.empty()) return files;
    CtbJPGSaver saver(92);
    for (const auto& [id, angle] : shots) {
      CtbImage* image = computation.AcquireShotImage(id, 0);
      const std::string path = (WorkFolder() / (name + "-" + std::to_string(id) + ".jpg")).string();
      if (image && saver.Save(image, path)) files.push_back(path);
      computation.ReleaseShotImage(image);
    }
    return files;
  }
};

Views& EightViews() {
  static Views* views = new Views("eight", 8, 1280, 960, 36);
  return *views;
}
Views& TwentyFourViews() {
  static Views* views = new Views("twentyfour", 24, 2048, 1536, 15);
  return *views;
}

// What the runs of one case measured: stage times and processor time summed over the runs, the
// memory high-water marks, and the last run's outcome.
struct RunFigures {
  double prepare = 0, score = 0, link = 0, solve = 0, cpu = 0, linkCpu = 0, linkCallerCpu = 0, peak = 0, added = 0;
  double prepareCpu = 0;
  int result = 0, stitched = 0, registrations = 0;
  benchseams::WorstSeam seam;  // of the last run

  void Report(benchmark::State& state, double pixels, double runs) const {
    state.counters["prepare"] = prepare / runs;
    state.counters["score"] = score / runs;
    state.counters["link"] = link / runs;
    state.counters["solve"] = solve / runs;
    state.counters["cpu"] = cpu / runs;
    state.counters["cpu:link"] = linkCpu / runs;
    state.counters["cpu:linkCaller"] = linkCallerCpu / runs;
    state.counters["cpu:prepare"] = prepareCpu / runs;
    state.counters["peakB/px"] = peak / pixels;
    state.counters["addedB/px"] = added / pixels;
    state.counters["stitched"] = stitched;
    state.counters["registrations"] = registrations;
    state.counters["result"] = result;
    state.counters["seamMax"] = seam.error;
    state.counters["seamPair"] = 100 * seam.from + seam.to;
    state.counters["threads"] = double(state.range(0) > 0 ? state.range(0) : CtbThreadPool::DefaultThreadCount());
  }
};

void RunStitch(benchmark::State& state, Views& views, bool sequential) {
  CtbThreadPool& pool = CtbThreadPool::Instance();
  pool.SetThreadCount(int(state.range(0)));
  RunFigures figures;
  for (auto _ : state) {
    const double before = StatusBytes("VmRSS");
    ResetPeakMemory();
    CtbMosaic mosaic;
    MatchMap coarse, fine;
    double focal = views.focal, distortion = 0;
    views.computation.Reset();
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    figures.result = views.computation.AutoStitch(mosaic, views.shots, coarse, fine, {}, sequential, focal, distortion);
    const auto end = Clock::now();
    figures.cpu += CpuSeconds() - cpuStart;
    const double high = StatusBytes("VmHWM");
    figures.peak = std::max(figures.peak, high);
    figures.added = std::max(figures.added, high - before);
    figures.stitched = mosaic.CountStitched();
    figures.registrations = views.computation.candidateRegistrationsRun;
    views.computation.AddStages(start, end, figures.prepare, figures.score, figures.link,
                                figures.solve);
    figures.linkCpu += views.computation.LinkCpu();
    figures.linkCallerCpu += views.computation.LinkCallerCpu();
    figures.prepareCpu += views.computation.PrepareCpu();
    state.SetLabel(CameraFingerprint(mosaic));
    figures.seam = benchseams::LargestSeamError(mosaic, views.truth);
  }
  pool.SetThreadCount(0);
  figures.Report(state, views.pixels, double(state.iterations()));
}

// The I/O floor of a whole run: every photo decoded and one JPEG of the panorama encoded, on one
// thread, the best of three (seconds).
double IoFloor(const std::vector<std::string>& files, const CtbImage& panorama, const std::string& path) {
  double best = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto start = Clock::now();
    for (const std::string& file : files) {
      CtbImageLoaderRegistry registry;
      std::unique_ptr<CtbImage> image(registry.Load(file.c_str()));
      benchmark::DoNotOptimize(image.get());
    }
    CtbJPGSaver().Save(&panorama, path);
    const double seconds = Between(start, Clock::now());
    if (attempt == 0 || seconds < best) best = seconds;
  }
  return best;
}

// A whole run as a user has it: the JPEG files loaded (over all cores), stitched in the default mode,
// the covered area of the sphere rendered and saved as a JPEG file.
void RunWhole(benchmark::State& state, Views& views) {
  CtbThreadPool& pool = CtbThreadPool::Instance();
  pool.SetThreadCount(int(state.range(0)));
  const std::vector<std::string> files = views.Files();
  if (files.size() != views.shots.size()) {
    state.SkipWithError("the photos could not be written");
    return;
  }
  const std::string panoramaPath = (WorkFolder() / (views.name + "-panorama.jpg")).string();
  BenchComputation computation;
  computation.trackMemory = true;
  RunFigures figures;
  double load = 0, render = 0, save = 0, whole = 0;
  int width = 0, height = 0;
  std::unique_ptr<CtbImage> panorama;
  for (auto _ : state) {
    for (const auto& [id, angle] : views.shots) computation.SetShotImage(id, nullptr);
    const double before = StatusBytes("VmRSS");
    ResetPeakMemory();
    const double cpuStart = CpuSeconds();
    const auto start = Clock::now();
    std::vector<std::unique_ptr<CtbImage>> images(files.size());
    pool.Run(int(files.size()), [&](int k) {
      CtbImageLoaderRegistry registry;
      images[size_t(k)].reset(registry.Load(files[size_t(k)].c_str()));
    });
    int k = 0;
    for (const auto& [id, angle] : views.shots) computation.SetShotImage(id, std::move(images[size_t(k++)]));
    const auto loaded = Clock::now();
    computation.MarkMemory(BenchComputation::kLoad);

    CtbMosaic mosaic;
    MatchMap coarse, fine;
    double focal = views.focal, distortion = 0;
    computation.Reset();
    figures.result = computation.AutoStitch(mosaic, views.shots, coarse, fine, {}, false, focal, distortion);
    const auto stitchedAt = Clock::now();
    computation.MarkMemory(BenchComputation::kSolve);

    CqlRenderingData request;
    bool rendered = testsupport::SetUpCoveredRender(mosaic, focal, CqlRenderingData::kSphere, request);
    if (rendered) {
      request.CreateOutputImage(true);
      rendered = request.outputImage && computation.RenderAndFilter(mosaic, request, nullptr);
    }
    const auto renderedAt = Clock::now();
    computation.MarkMemory(BenchComputation::kRender);
    CtbJPGSaver saver;
    const bool saved = rendered && saver.Save(request.outputImage, panoramaPath);
    const auto end = Clock::now();
    computation.MarkMemory(BenchComputation::kSave);
    figures.cpu += CpuSeconds() - cpuStart;
    if (!saved) {
      state.SkipWithError("the panorama could not be rendered or saved");
      break;
    }
    // The high-water mark started anew at every stage's border: the run's is the largest of theirs.
    const double high = *std::max_element(std::begin(computation.stagePeaks), std::end(computation.stagePeaks));
    figures.peak = std::max(figures.peak, high);
    figures.added = std::max(figures.added, high - before);
    figures.stitched = mosaic.CountStitched();
    figures.registrations = computation.candidateRegistrationsRun;
    figures.seam = benchseams::LargestSeamError(mosaic, views.truth);
    state.SetLabel(CameraFingerprint(mosaic) + " " + PanoramaLabel(*request.outputImage));
    width = request.outputImage->GetWidth();
    height = request.outputImage->GetHeight();
    // The last panorama, for the floor's encoding.
    panorama.reset(request.outputImage);
    request.outputImage = nullptr;
    request.ownsOutputImage = false;
    whole += Between(start, end);
    load += Between(start, loaded);
    computation.AddStages(loaded, stitchedAt, figures.prepare, figures.score, figures.link,
                          figures.solve);
    figures.linkCpu += computation.LinkCpu();
    figures.linkCallerCpu += computation.LinkCallerCpu();
    figures.prepareCpu += computation.PrepareCpu();
    render += Between(stitchedAt, renderedAt);
    save += Between(renderedAt, end);
  }
  const double n = double(std::max<int64_t>(1, state.iterations()));
  figures.Report(state, views.pixels, n);
  state.counters["load"] = load / n;
  state.counters["render"] = render / n;
  state.counters["save"] = save / n;
  state.counters["panoramaW"] = width;
  state.counters["panoramaH"] = height;
  for (int stage = 0; stage < BenchComputation::kStages; ++stage)
    state.counters[std::string("MB:") + BenchComputation::kStageNames[stage]] =
        computation.stagePeaks[stage] / (1024.0 * 1024.0);
  if (!panorama) {
    pool.SetThreadCount(0);
    return;
  }
  // The floor, measured now on this machine: what the run cannot do without, on one thread (the
  // JPEG saver would otherwise code the panorama's bands over every core).
  pool.SetThreadCount(1);
  const double floor = IoFloor(files, *panorama, panoramaPath);
  pool.SetThreadCount(0);
  state.counters["floor"] = floor;
  state.counters["xFloor"] = whole / n / floor;
  state.counters["cpuXFloor"] = figures.cpu / n / floor;
  for (const char* stage : BenchComputation::kStageNames) state.counters[std::string(stage) + "/F"] = state.counters[stage] / floor;
}

Views& TenSmallViews() {
  static Views* views = new Views("ten", 10, 640, 480, 36);
  return *views;
}
Views& TwoViewsApart() {
  static Views* views = new Views("two", 2, 640, 480, 180);
  return *views;
}

// The automatic-exposure row of 7 views 44 degrees apart (about a quarter of each view shared with
// the next), and the same views as the world shows them (no exposure, vignetting, noise or JPEG).
Views& AutoExposureRow(bool effects) {
  static Views* withEffects = new Views("exposure", 7, 1280, 960, 44, true);
  static Views* plain = new Views("plain", 7, 1280, 960, 44, false);
  return effects ? *withEffects : *plain;
}

void BM_AutoStitch_Whole_8x1_2MP(benchmark::State& state) { RunWhole(state, EightViews()); }
void BM_AutoStitch_Whole_24x3MP(benchmark::State& state) { RunWhole(state, TwentyFourViews()); }
void BM_AutoStitch_Stitch_8x1_2MP(benchmark::State& state) { RunStitch(state, EightViews(), true); }
void BM_AutoStitch_Stitch_24x3MP(benchmark::State& state) { RunStitch(state, TwentyFourViews(), true); }
// The default mode against the one-row mode on the same row of ten small photos, and the default
// mode on two photos that do not overlap (every candidate of their pair is a chance one).
void BM_AutoStitch_10Small(benchmark::State& state) { RunStitch(state, TenSmallViews(), state.range(1) == 1); }
void BM_AutoStitch_TwoApart(benchmark::State& state) { RunStitch(state, TwoViewsApart(), false); }
// Range 1: 1 one-row mode, 0 default mode; range 2: 1 with the camera's effects, 0 without.
void BM_AutoStitch_AutoExposureRow(benchmark::State& state) {
  RunStitch(state, AutoExposureRow(state.range(2) == 1), state.range(1) == 1);
}

// Range 0: threads (0 all cores); range 1 of the ten small views: 1 one-row mode, 0 default mode.
BENCHMARK(BM_AutoStitch_Whole_8x1_2MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AutoStitch_Whole_24x3MP)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AutoStitch_Stitch_8x1_2MP)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AutoStitch_Stitch_24x3MP)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AutoStitch_10Small)->Args({0, 1})->Args({0, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AutoStitch_TwoApart)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_AutoStitch_AutoExposureRow)
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// ---- Memory at a fixed cache budget ----

// Photos kept as JPEG files in a folder of their own and decoded into the global cache when asked
// for; an image stays in the cache, locked while the stitch holds it, until the budget evicts it.
class LoadingComputation : public CqlStitchingComputationAuto, public CtbComputationProgressNone {
public:
  ~LoadingComputation() override {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
  bool IsShotImageReady(int, int) override { return true; }
  CtbImage* AcquireShotImage(int shot, int) override {
    CtbCacheManager& cache = CtbCacheManager::Global();
    mostCached = std::max(mostCached, double(cache.GetTotal()));
    const auto known = cacheIds.find(shot);
    if (known != cacheIds.end() && cache.Lock(known->second)) return static_cast<CtbImage*>(cache.GetObject(known->second));
    const auto file = files.find(shot);
    if (file == files.end()) return nullptr;
    std::FILE* f = std::fopen(file->second.c_str(), "rb");
    if (!f) return nullptr;
    CtbImage* image = JPGLoader().Load(f);
    std::fclose(f);
    if (!image) return nullptr;
    ++decodes;
    cacheIds[shot] = cache.AddLocked(image);
    return image;
  }
  void AcquireShotOverlay(int, CtbImage*& overlay) override { overlay = nullptr; }
  int QueryShotImage(int, int, int) override { return 0; }
  void ReleaseShotImage(CtbImage* image) override {
    if (image) CtbCacheManager::Global().Unlock(image);
  }
  CtbImage* AcquireShotMask(int, int) override { return nullptr; }
  void ReleaseShotMask(CtbImage*) override {}

  std::string folder;
  std::map<int, std::string> files;
  std::map<int, int> cacheIds;
  int decodes = 0;
  double mostCached = 0;
};

struct SavedViews {
  LoadingComputation computation;
  CqlShotOrientationMap shots;
  double focal = 0;
  double pixels = 0;

  // `count` photos of a row, `step` degrees apart and `field` degrees wide, made over all cores and
  // saved as JPEG files.
  SavedViews(int count, int width, int height, double step, double field = 60) {
    pixels = double(count) * width * height;
    focal = (width / 2.0) / std::tan(field / 2 * kPi / 180);
    char pattern[] = "/tmp/velquin-bench-XXXXXX";
    if (const char* made = mkdtemp(pattern)) computation.folder = made;
    const testsupport::SyntheticWorld world(9, int(2 * kPi * focal));
    for (int i = 0; i < count; ++i) {
      computation.files[i + 1] = computation.folder + "/view" + std::to_string(i + 1) + ".jpg";
      shots[i + 1] = 0;
    }
    CtbThreadPool::Instance().Run(count, [&](int i) {
      testsupport::SceneCamera view;
      view.WithSize(width, height).WithTurn(step * i, i % 2 ? 1.5 : -1.0, i % 3 ? 0.5 : -0.7);
      view.focal = focal;
      view.k = -0.02;
      view.WithTone(0.85 + 0.05 * (i % 4), 0.9 + 0.05 * (i % 3));
      CtbJPGSaver(95).Save(Photograph(world, view, 100 + uint64_t(i)).get(), computation.files[i + 1]);
    });
  }
};

void RunMemory(benchmark::State& state, SavedViews& views) {
  CtbCacheManager& cache = CtbCacheManager::Global();
  const int percent = cache.GetMemoryPercent();
  const int64_t budgetMB = state.range(1);
  double peak = 0, added = 0, aboveCache = 0, cached = 0;
  int result = 0, stitched = 0, decodes = 0;
  for (auto _ : state) {
    // Every run starts from files: nothing of an earlier run stays decoded.
    views.computation.cacheIds.clear();
    cache.Flush();
    if (budgetMB > 0) cache.SetMemoryPercent(1, uint64_t(budgetMB) * 100 * 1024 * 1024);
    const double before = StatusBytes("VmRSS");
    ResetPeakMemory();
    CtbMosaic mosaic;
    MatchMap coarse, fine;
    double focal = views.focal, distortion = 0;
    views.computation.decodes = 0;
    views.computation.mostCached = 0;
    result = views.computation.AutoStitch(mosaic, views.shots, coarse, fine, {}, true, focal, distortion);
    const double high = StatusBytes("VmHWM");
    peak = std::max(peak, high);
    added = std::max(added, high - before);
    cached = std::max(cached, views.computation.mostCached);
    aboveCache = std::max(aboveCache, high - before - views.computation.mostCached);
    stitched = mosaic.CountStitched();
    decodes = views.computation.decodes;
    cache.Flush();
    cache.SetMemoryPercent(percent);
  }
  constexpr double kMB = 1024.0 * 1024.0;
  state.counters["peakMB"] = peak / kMB;
  state.counters["peakB/px"] = peak / views.pixels;
  state.counters["addedB/px"] = added / views.pixels;
  state.counters["cacheMB"] = cached / kMB;
  state.counters["aboveCacheMB"] = aboveCache / kMB;
  state.counters["budgetMB"] = double(budgetMB > 0 ? budgetMB : cache.GetBudget() / kMB);
  state.counters["decodes"] = decodes;
  state.counters["stitched"] = stitched;
  state.counters["result"] = result;
}

// The saved photos' folders go when the program ends.
SavedViews& ThreeMegapixelRow(int count) {
  static std::map<int, std::unique_ptr<SavedViews>> rows;
  std::unique_ptr<SavedViews>& views = rows[count];
  if (!views) views = std::make_unique<SavedViews>(count, 2048, 1536, 15);
  return *views;
}

void BM_AutoStitchMemory(benchmark::State& state) { RunMemory(state, ThreeMegapixelRow(int(state.range(0)))); }
void BM_AutoStitchMemory_12x24MP(benchmark::State& state) {
  static const auto views = std::make_unique<SavedViews>(12, 6000, 4000, 15);
  RunMemory(state, *views);
}
// A full turn of 50 photos of 24 MP, each 10 degrees wide (a long lens), 7.2 degrees apart.
void BM_AutoStitchMemory_50x24MP(benchmark::State& state) {
  static const auto views = std::make_unique<SavedViews>(50, 6000, 4000, 7.2, 10);
  RunMemory(state, *views);
}

// Photos, budget in MB (0 the default): the count grows at a budget smaller than what the photos
// and pyramids take; the default budget, which holds everything, for comparison.
BENCHMARK(BM_AutoStitchMemory)
    ->Args({8, 64})
    ->Args({16, 64})
    ->Args({32, 64})
    ->Args({8, 0})
    ->Args({32, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  const char* large = std::getenv("VELQUIN_BENCH_LARGE");
  const int level = large ? std::atoi(large) : 0;
  if (level >= 1)
    benchmark::RegisterBenchmark("BM_AutoStitchMemory_12x24MP", BM_AutoStitchMemory_12x24MP)
        ->Args({12, 1024})
        ->Args({12, 3277})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  if (level >= 2)
    benchmark::RegisterBenchmark("BM_AutoStitchMemory_50x24MP", BM_AutoStitchMemory_50x24MP)
        ->Args({50, 3277})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
