#pragma once
// The automatic stitching: a set of shots stitched without help. It finds which shots overlap by
// scoring every pair on corner features, links them in score order through the basic computation's
// placement, stitching and camera solving, closes the ring of a 360-degree panorama and adjusts all
// cameras together. Progress goes out through four callbacks that the mosaic kernel overrides.
//
// The class derives virtually from the basic computation, which it shares with the manual one in the
// mosaic kernel. CqlAutoStitchData is the working data of one shot during one run.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry/CtbCameraParameters.h"
#include "geometry/CtbDisto1Camera.h"
#include "geometry/CtbMatrix33.h"
#include "geometry/ImageMatching.h"
#include "geometry/PointMap.h"
#include "geometry/WedgeCorner.h"
#include "image/CtbImage.h"
#include "image/CtbPyramid.h"
#include "stitch/CqlCachedPyramid.h"
#include "stitch/CqlStitchingComputationBasic.h"
#include "stitch/CtbMosaic.h"
#include "stitch/StitchPointMaps.h"

struct GreyFilterWork;
class CqlTurnSearchShot;
struct CqlTurnSearchResult;

// The wedge of a corner: apex, edge points, edge lines, bisector point, bisector and opening.
using CtbCornerWedge = WedgeCorner;
// A shot's wedges by corner id, ascending.
using CqlWedgeMap = std::map<int32_t, CtbCornerWedge>;
// Candidate homographies of a pair (from the first shot's coarse pixels into the second's), best
// first once scored.
using CqlCandidateList = std::vector<CtbMatrix33>;
// Shot id -> orientation angle in degrees (0, 90, 180 or -90).
using CqlShotOrientationMap = std::map<int32_t, int>;
// Ordered pairs (first shot, second shot).
using CqlShotPairList = std::vector<std::pair<int32_t, int32_t>>;
// Shot id -> camera.
using CqlCameraMap = std::map<int32_t, CtbCameraParameters>;
// Shot id -> shot id -> angular distance in degrees along links; -1 when no chain of links joins
// the two, 0 for a shot with itself.
using CqlAngularDistanceTable = std::map<int32_t, std::map<int32_t, double>>;
// End shots, in the order found.
using CqlEndShotList = std::vector<int32_t>;
using CqlGreyImage = CtbImageT<CtbGrayT<unsigned char>>;

// The working data of one shot during one automatic stitch. Corner positions are in pixels of the
// first pyramid's coarsest level.
//
// The first pyramid is held through the memory-budgeted cache (made again from the shot's image when
// the cache let it go). The full pyramid serves only to make the feature points: it is made from the
// shot's image for that and let go at once, its size kept.
class CqlAutoStitchData {
public:
  CqlAutoStitchData() = default;
  CqlAutoStitchData(const CqlAutoStitchData&) = delete;
  CqlAutoStitchData& operator=(const CqlAutoStitchData&) = delete;
  // Frees the pyramid and every candidate homography.
  virtual ~CqlAutoStitchData();

  ShotPointMap primaryCorners;    // strength threshold 200, by corner id
  ShotPointMap secondaryCorners;  // strength threshold 300, by corner id
  ShotPointMap coarsePoints;      // coarse feature points of the shot
  ShotPointMap finePoints;        // fine feature points; placements add theirs
  CqlCachedPyramid firstPyramid;             // from the smoothed grey image; may be none
  int imageWidth = 0;                        // the shot image's size, once its full pyramid was made;
  int imageHeight = 0;                       // 0 while not
  CqlWedgeMap wedges;                        // the wedge of every primary corner
  std::map<int32_t, bool> tried;             // shot id -> a link was attempted in this pass
  std::map<int32_t, CqlCandidateList> pairResults;  // other shot id -> candidate homographies
  int nextPointId = -1;                      // first free point id for placements; -1 not yet set
};

// The data of every shot of a run, by shot id.
using CqlAutoStitchDataMap = std::map<int32_t, std::unique_ptr<CqlAutoStitchData>>;

// One scored ordered pair of shots.
struct ScoredPair {
  double score = 0;
  int32_t first = 0;
  int32_t second = 0;
};

// Every scored pair of one run, ascending by score; entries of equal score keep their insertion
// order (a new one goes after the others of its score). Read from the highest score down.
class ScoredPairSet {
public:
  using const_iterator = std::vector<ScoredPair>::const_iterator;
  using const_reverse_iterator = std::vector<ScoredPair>::const_reverse_iterator;

  void Insert(double score, int32_t first, int32_t second);
  void Clear() { entries_.clear(); }
  int Size() const { return int(entries_.size()); }
  bool Empty() const { return entries_.empty(); }

  // Ascending by score.
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  // From the highest score down; among equal scores the entry inserted last comes first.
  const_reverse_iterator HighestFirst() const { return entries_.rbegin(); }
  const_reverse_iterator LowestLast() const { return entries_.rend(); }

  // Score of the (k + 1)-th highest entry, or -1.0 when there are k entries or fewer.
  double ScoreBelowTop(int k) const;
  // The linking threshold of a run over shotCount shots: ScoreBelowTop(5 * size / shotCount).
  double LinkingThreshold(int shotCount) const;
  // The first entry (first, second), in exactly that order, walking from the highest score down;
  // null when there is none.
  const ScoredPair* Find(int32_t first, int32_t second) const;

private:
  std::vector<ScoredPair> entries_;
};

// A 2-D histogram of points over [x0, x1) x [y0, y1) in nx by ny bins; the bin of column ix and
// row iy is ix * ny + iy. Each bin keeps its count and the sums of the coordinates voted into it.
class CtbHistogram2D {
public:
  CtbHistogram2D(double x0, double x1, int nx, double y0, double y1, int ny);
  virtual ~CtbHistogram2D() = default;

  // One vote; a point outside a range votes in the nearest edge bin and the answer is false. A
  // point with a non-finite coordinate is not counted at all (false).
  bool Add(double x, double y);
  // The fullest bin (the first one in index order among equals): its count and the mean of its
  // points. True when no other bin reaches that count.
  bool Peak(int& count, double& meanX, double& meanY) const;

  double x0, x1;
  double y0, y1;
  int nx, ny;
  double dx, dy;
  int binCount;
  std::vector<int> counts;
  std::vector<std::pair<double, double>> sums;
  int total = 0;
};

// Wedge derivations, in this order after a fit: bisector and opening (the edge points may swap so
// that turning from the first edge by the opening, the way atan2 grows, reaches the second); the
// two edge lines; the point 10 pixels from the apex along the bisector.
void ComputeWedgeAngles(CtbCornerWedge& wedge);
void ComputeWedgeLines(CtbCornerWedge& wedge);
void ComputeBisectorPoint(CtbCornerWedge& wedge);
// Fits the wedge of a corner found at (x, y) on level B - 2 of a shot's first pyramid, moves it to
// level B - 1 (apex and edge points halved) and derives its angles, lines and bisector point. False,
// the wedge not to be used, when the fit failed.
bool FitCoarseWedge(const CqlGreyImage& level, double x, double y, int halfWindow, CtbCornerWedge& wedge);

// Debugging marks: an 11-pixel cross of `value` centred on a point (clipped), and a white cross on
// every point of a range.
void MarkCross(CqlGreyImage& image, const CtbVect2<double>& point, unsigned char value);
void MarkCrosses(CqlGreyImage& image, ShotPointMap::const_iterator first, ShotPointMap::const_iterator last);

class CqlStitchingComputationAuto : public virtual CqlStitchingComputationBasic {
public:
  CqlStitchingComputationAuto() = default;
  ~CqlStitchingComputationAuto() override;

  // --- Callbacks (the mosaic kernel overrides the first four) ---

  // A shot's features are ready.
  virtual void OnShotPrepared(int32_t shot);
  // A shot was placed or re-placed; the camera is its camera in the mosaic.
  virtual void OnShotPlaced(int32_t shot, const CtbCameraParameters& camera);
  // New cameras for every shot of the mosaic; final after a ring link or a forced closing, not
  // final after the last adjustment.
  virtual void OnCamerasAdjusted(const CqlCameraMap& cameras, bool final);
  // May the ring be closed by force?
  virtual bool AskForceClose();
  // The pairs of shots are scored (`scoredPairs` entries, zeros included); the linking starts.
  virtual void OnPairsScored(int scoredPairs);

  // Focal lengths at and above this are the scanned-document mode: no ring is closed, and a pair's
  // candidates that agree with one registered already are not registered again.
  static constexpr double kDocumentFocal = 99999.9;

  // --- Fields of a run (set when AutoStitch starts; kept between runs) ---

  MatchMap matchMap;                                 // correspondences of the stitched shots
  PointIdSet placedPoints;                           // those of matchMap a placement made (below)
  const CqlShotOrientationMap* shotMap = nullptr;    // the caller's shots; borrowed for a run
  int levelCountA = -1;                              // levels of a shot's full pyramid
  int levelCountB = -1;                              // levels of a shot's first pyramid
  double* focal = nullptr;                           // the caller's focal length
  double* distortion = nullptr;                      // the caller's distortion
  double equalizationFactor = 0.75;                  // given to every shot the run adds
  bool adjusted = false;                             // set by a successful adjustment

  // --- Automatic stitching ---

  // Stitches the shots of `shots` into `mosaic` (normally empty). Answers 1 cancelled, 2 failed (no
  // shots, or memory ran out: nothing is handed back, every image is given back, the mosaic keeps
  // what was placed), 8 done with the ring closed, 9 done with the ring open.
  int AutoStitch(CtbMosaic& mosaic, const CqlShotOrientationMap& shots, MatchMap& coarsePointsOut,
                 MatchMap& finePointsOut, const CqlShotPairList& allowedPairs, bool sequential,
                 double& focalLength, double& distortionValue);
  // Makes the full pyramid and the coarse and fine points of a shot when missing.
  bool PrepareShotData(CqlAutoStitchData& data, int32_t shot, int levelCount);
  // The shot's position in the shot map (entries with a smaller id); the map's size when absent.
  int GetShotIndex(int32_t shot) const;
  // The first point id of a shot's features: its position times a million, or, in a run of more
  // shots than that leaves 32-bit ids for, times the share of the ids that each position has.
  int32_t FirstPointId(int32_t shot) const;
  // The first id for new points of a shot (placements, turn-search links): past its fine points,
  // and never below the range of ids its corners are given, so that a shot without corners does
  // not take the ids of the first shot's.
  int FirstFreePointId(int32_t shot, const ShotPointMap& finePoints) const;
  // Mean Euler angles of the relative rotations between linked neighbours in id order.
  bool AverageRelativeRotation(const CtbMosaic& mosaic, double& alpha, double& beta, double& gamma) const;
  // Level counts of the full (A) and first (B) pyramids for a first shot of width x height.
  static void ChooseLevelCounts(int width, int height, int& levelCountFull, int& levelCountFirst);
  // Recursive smoothing of a grey image in place (in the work memory `work` when given).
  static void PreSmooth(CqlGreyImage& grey, GreyFilterWork* work = nullptr);
  // How far in from each side (pixels) PreSmooth's values still fall short of the scene's by a
  // hundredth or more: it counts the pixels past the image as black.
  static int PreSmoothFallOff();
  // Writes a placement's new points into the shot's fine points and its correspondences into the
  // match map, their ids into placedPoints. Made from the cameras of the moment, not from the
  // pictures, they hold the shot where it was put but would tell every later lens search the lens it
  // was put with (on narrow views, the run's first guess: four or five times too short), so the
  // adjustments do not score them.
  void RecordPlacement(int32_t shot, CqlAutoStitchData& data, const ShotPointMap& newPoints,
                       const MatchMap& partnerPoints);

  // Steps of AutoStitch. The sink is asked through ContinueRun, which after a stop answers false
  // without asking again. PrepareFirstPyramids makes every shot's first pyramid, corners and
  // wedges, and its feature points (false when stopped), one shot per piece over all cores;
  // PrepareShotData hands each shot's feature points on, with the progress their making reported,
  // when first asked. PlaceByOrientation places a shot of a one-row panorama from its neighbour's turn
  // (the turn search's near the mean turn, or else the mean turn refined on cylinders);
  // ForceCloseWanted and ForceClose close the ring between two ends by force.
  bool ContinueRun();
  bool PrepareFirstPyramids(CqlAutoStitchDataMap& data, int& cornerCounter);
  // A first pyramid from the shot's grey copy (which it takes): smoothed, then levelCount levels.
  static std::unique_ptr<CtbPyramid> MakeFirstPyramid(std::unique_ptr<CqlGreyImage> grey, int levelCount,
                                                      GreyFilterWork* work = nullptr);
  // Locks the first pyramids of `shots` for use on any thread, making again those the cache let go
  // (their images asked for on this thread, the pyramids made over all cores); each pyramid locked
  // goes into `locked`, which unlocks it. A shot without
  // data, pyramid or image is left out.
  void LockFirstPyramids(CqlAutoStitchDataMap& data, const std::vector<int32_t>& shots, CqlLockedPyramids& locked);
  // How many shots of `bytesPerShot` to work on at once: as many as there are threads, fewer when
  // they would take more than half the cache's budget, at least one.
  static int ShotsAtOnce(int64_t bytesPerShot);
  bool PlaceByOrientation(CtbMosaic& mosaic, int32_t shot, CqlAutoStitchDataMap& data);
  // The turn from placed shot `from` to `shot` (R_shot R_from^T) that their pixels show (the turn
  // search, run once in the run), when it stands and lies near `mean`, the turn the row's linked
  // neighbours give; the shot is `width` x `height`. False otherwise.
  bool TurnNearMean(CqlAutoStitchDataMap& data, int32_t from, int32_t shot, const CtbMatrix33& mean, int width,
                    int height, CtbMatrix33& turn);
  // Adds a shot at `camera` and links it to the placed shots it overlaps by a grid of points of its
  // own (PlaceShot), which the adjustments then hold; false, the shot gone again, when it overlaps
  // none enough.
  bool HoldShotAt(CtbMosaic& mosaic, int32_t shot, CqlAutoStitchData& data, const CtbCameraParameters& camera);
  bool ForceCloseWanted(CtbMosaic& mosaic, int32_t firstEnd, int32_t secondEnd);
  bool ForceClose(CtbMosaic& mosaic, CqlAutoStitchDataMap& data, int32_t firstEnd, int32_t secondEnd);
  // The run's focal length and distortion become those of the mosaic's first shot.
  void TakeLensFromFirstShot(const CtbMosaic& mosaic);
  bool runStopped = false;  // the sink asked this run to stop
  // Shot id -> (answer, progress reported) of features made ahead and not yet asked for.
  std::map<int32_t, std::pair<bool, std::vector<int>>> featuresMadeAhead;

  // --- Pair scoring ---

  // Scores every pair of shots of `data` (level: the coarse level of the first pyramids, where the
  // corners are; the shots' cameras are taken at that level, focal length and principal point of
  // level 0 scaled down). Pairs run on all cores; progress questions come on the calling thread in
  // the one-thread order. Answers 0 when done, 1 when the progress sink asked to stop (at once, also
  // in the middle of a pair's vote).
  int ScorePairs(ScoredPairSet& scoredPairs, CqlAutoStitchDataMap& data, const CqlShotPairList& allowedPairs,
                 double focalLength, double distortionValue, int level, bool sequential);
  // Score of one ordered pair (i, j); fills i's candidate homographies for j, best first. Positions,
  // the mask and camera i (no rotation) are in pixels of the scored level. Answers 0 when the
  // progress sink asked to stop.
  double ScorePair(const CqlWedgeMap& wedgesI, const CqlWedgeMap& wedgesJ, int angleI, int angleJ,
                   const CqlGreyImage& maskJ, const PointMap& texturePointsI, const CtbDisto1Camera& cameraI,
                   CqlCandidateList& candidates);
  // Which candidates of a scored pair (i, j) belong to the vote that scored it, j's scored level
  // being width x height: the pair's score counts the proposals that sent i's centre into the
  // vote's fullest bin, and each candidate was one proposal. The best candidate belongs, and every
  // other that lands within a bin (along each axis) of the mean landing of the fullest bin of the
  // vote's range (proposals beyond it left out); the others proposed another overlap than the vote
  // stands for (on shots that do not overlap, the hundreds of chance proposals). All belong when
  // none landed in the range.
  static std::vector<bool> CandidatesInTheVote(const CqlCandidateList& candidates, int width, int height);
  // The vote taken bin by bin: each candidate's round (0 for the candidates in the vote, 1 for those of
  // the fullest bin of the votes left, and so on up to `binCount` - 1), or -1 when it lands in none of
  // those bins. All are 0 when none landed in the range.
  static std::vector<int> RankCandidatesByVote(const CqlCandidateList& candidates, int width, int height,
                                               int binCount);
  // Whether a candidate of a pair of placed shots (reference pixels at a level `scale` times smaller
  // than full size, to the other shot's pixels there) sends the middle of the reference's
  // refWidth x refHeight image in a direction, seen from the other camera, within `toleranceDegrees`
  // of the one the two cameras give it.
  static bool CandidateAgreesWithPlacement(const CtbMatrix33& candidate, double scale, const CtbCameraParameters& ref,
                                           const CtbCameraParameters& other, int refWidth, int refHeight,
                                           double toleranceDegrees);

  // --- Pair linking and ring closing ---

  // Registers a scored pair and stitches its new shot into the mosaic: the candidates of the first
  // bins of the pair's vote (the fullest first, the next only when none of those links).
  bool LinkPair(CtbMosaic& mosaic, std::pair<int32_t, int32_t> pair, CqlAutoStitchDataMap& data);
  // The pair's reference shot (the one holding a candidate list for the other) and the other; false
  // when neither holds one.
  bool ChooseLinkReference(std::pair<int32_t, int32_t> pair, CqlAutoStitchDataMap& data, int32_t& ref,
                           int32_t& other);
  // RankCandidatesByVote of ref's candidates for other, on other's scored level.
  std::vector<int> RankPairCandidates(int32_t ref, int32_t other, CqlAutoStitchDataMap& data, int binCount);
  // The rank of ref's candidates for other by the groups that agree (AgreeingCandidateGroups on
  // other's scored level): the largest group 0, the next 1, and so on up to `groupCount` - 1, -1
  // for the others; RankPairCandidates when no two candidates agree.
  std::vector<int> RankPairCandidatesByAgreement(int32_t ref, int32_t other, CqlAutoStitchDataMap& data,
                                                 int groupCount);
  // Registers the candidates whose rank is 0 to binCount - 1, bin by bin, until one links; the
  // others are passed over (registered by a later call that takes their bin).
  bool LinkRankedCandidates(CtbMosaic& mosaic, int32_t ref, int32_t other, CqlAutoStitchDataMap& data,
                            const std::vector<int>& rank, int binCount);
  // When the walk over the scored pairs leaves shots out: the groups of agreeing candidates
  // (AgreeingCandidateGroups) of the pairs that would add one (one shot stitched, the other not; any
  // pair while none is), the largest first over every such pair, the few largest of each pair, until
  // one links; `newShot` is the shot it added. A group of a pair is tried once in a run.
  bool LinkLeftOutShot(CtbMosaic& mosaic, CqlAutoStitchDataMap& data, const ScoredPairSet& scoredPairs,
                       int32_t& newShot);
  std::set<std::tuple<int32_t, int32_t, int>> leftOutGroupsTried;
  // Per pair of shots (the smaller id first), the candidates of the run that registered but whose
  // link did not hold (LinkRegisteredPair refused it); once there are kMostRefusedLinks of them,
  // the pair's candidates link nothing more in the run.
  std::map<std::pair<int32_t, int32_t>, int> refusedLinks;
  // Groups of a pair's candidates that agree on the turn (each sends the middle of the other shot's
  // width x height scored level, and a point between it and the corner, within a small reach of where
  // the others do), the largest first; candidates that agree with no other are in none.
  static std::vector<std::vector<size_t>> AgreeingCandidateGroups(const CqlCandidateList& candidates, int width,
                                                                  int height);
  // LinkPair, then a global adjustment of every camera.
  bool LinkPairAndAdjust(CtbMosaic& mosaic, std::pair<int32_t, int32_t> pair, CqlAutoStitchDataMap& data);
  // Tries a link between the ends of the chain of stitched shots; newShot is -1 when final.
  bool TryCloseRing(CtbMosaic& mosaic, CqlAutoStitchDataMap& data, int32_t newShot, bool final,
                    const ScoredPairSet& scoredPairs, double threshold);
  // Registration acceptance: at least 6 matched points.
  static bool AcceptMatchCount(const CtbMatchStatistics& statistics, double user);
  // Links a pair whose registration gave `matches` (the other shot's positions of the reference
  // shot's secondary corners): solves one shot against the other and stitches it. On failure every
  // shot it added leaves the mosaic and every camera it changed is restored.
  bool LinkRegisteredPair(CtbMosaic& mosaic, int32_t ref, int32_t other, const ShotPointMap& matches,
                          CqlAutoStitchDataMap& data);
  // Whether the shot's links close a cycle around the full turn: its stitching linked it to two
  // shots that the other links join the long way round, a cycle that winds once about the axis the
  // cameras turn about (found from every stitched camera, so a camera held sideways or tilted turns
  // about its true axis). Views that see the axis's pole take no part. The stitching of a new shot
  // links it with every shot it overlaps, so the last shot of a full turn closes the ring itself.
  bool LinkClosedRing(const CtbMosaic& mosaic, int32_t shot);
  // What follows a ring link: a global adjustment, the run's lens taken from the first shot, and
  // every camera reported.
  void AdjustAfterRingLink(CtbMosaic& mosaic);
  // A candidate's two registration passes, kept for the run: a pair tried again (in a later pass or
  // as a ring link) is linked from what its candidates gave the first time.
  struct CandidateRegistration {
    bool done = false;
    bool registered = false;
    bool passedOver = false;  // done without a registration: its bin was not taken then
    bool nearCopy = false;    // done without a registration: it agrees with one registered (documents)
    ShotPointMap matches;  // the other shot's positions of the reference shot's secondary corners
  };
  // Registers, over all cores, the best candidate of each pair that the linking will take when every
  // link is made through its pair's best candidate (at most `count` pairs), ahead of the links that
  // will ask for them.
  void RegisterBestCandidatesAhead(CqlAutoStitchDataMap& data, const ScoredPairSet& scoredPairs, int count);
  // (reference shot, other shot) -> one record per candidate, in list order.
  std::map<std::pair<int32_t, int32_t>, std::vector<CandidateRegistration>> candidateRegistrations;
  // Candidate registrations run since the run started (counted on the calling thread).
  int candidateRegistrationsRun = 0;

  // --- Linking the placed shots that overlap ---

  // Once the walk has placed its shots and the ring closing has run: every pair of placed shots of
  // one group that overlaps by a fifth or more (either shot covering that share of the other) and
  // has no link is registered at full size from the turn the cameras give it, and linked when the
  // registration holds; those that still have no link go to the turn search. No camera is turned.
  // True when a link was added. The run's final adjustment, over every link, follows in either case.
  bool LinkOverlappingPlacedPairs(CtbMosaic& mosaic, CqlAutoStitchDataMap& data);
  // The placed pairs (a, b) that no registration linked: each is linked by a grid of points of a
  // where the turn of b from a refined by their pixels from the one their cameras give (RefineTurn)
  // stands and stays close to it. The progress is asked after each pair. True when a link was added.
  bool LinkPlacedPairsByTurnSearch(CtbMosaic& mosaic, CqlAutoStitchDataMap& data,
                                   const std::vector<std::pair<int32_t, int32_t>>& pairs);

  // --- Checking the placed pairs ---

  // After the final adjustment: every pair of placed shots of one group that shares matched points
  // must see them meet through the solved cameras (CqlPlacedPairCheck.cpp). Shots are left out,
  // the one whose leaving settles most first, until every pair agrees, and the mosaic adjusted again
  // each time. False when a quarter of the shots were left out and pairs still disagree, or when the
  // run was stopped: nothing placed can then be trusted.
  bool LeaveOutContradictedShots(CtbMosaic& mosaic);
  // The matches without the shot's own and without the points of its features anywhere.
  MatchMap MatchesWithout(const MatchMap& matches, int32_t shot) const;
  // The cameras, groups and links of a mosaic, to put back after a trial.
  struct MosaicState {
    std::map<int32_t, CtbCameraParameters> cameras;
    std::map<int32_t, int> groups;
    std::vector<std::pair<int32_t, int32_t>> links;
  };
  static MosaicState SaveMosaicState(const CtbMosaic& mosaic);
  static void RestoreMosaicState(CtbMosaic& mosaic, const MosaicState& state);
  // Every group but the one of the most shots left out (the lowest group among equals).
  void KeepLargestGroup(CtbMosaic& mosaic);

  // --- Placing a left-out shot by its pixels ---

  // When no pair's corners place a shot: the turn from each placed shot found by comparing the two
  // shots' pixels over their overlap (SearchTurn), every pair of a left-out and a placed shot once
  // in a run, over all cores, the sink asked after each pair. The shot of the clearest turn found is
  // placed there: registered at full size with every placed shot it overlaps when its features bear
  // the turn out, else held at the turn found by points of its own (a sky without features) when the
  // turn is clear enough.
  // False when no turn places a shot; `newShot` is the shot placed.
  bool PlaceLeftOutShotByTurnSearch(CtbMosaic& mosaic, CqlAutoStitchDataMap& data, int32_t& newShot);
  // A turn search runs through the lens of the moment, and the points that hold a shot at the turn
  // found are made through it: they fit that lens and no other. Until the run's first adjustment
  // the lens is the caller's first guess, a fifth off and more for a camera whose lens is not
  // known; where the shots held by turns close rounds (a mosaic of rows), their points cannot agree
  // at any other lens, and the adjustments keep the guess. So the lens is first searched on the
  // corners the placed shots matched, when some pair of them shares enough, and taken when it lies
  // clearly off the guess; otherwise every camera stays as it was. One pair's corners may tell it
  // wrong (the strip where two views of a level row overlap told a 3 x 3 mosaic's lens 8 % short, as
  // near the guess as that): when more pairs tell it later, it is searched again.
  // More pairs' corners tell the lens than did when the shots of heldThroughLens were held at turns
  // found through the lens of then: the lens is searched on the corners' matches alone, and when it
  // lies clearly off that one those shots go (with the shots placed by turns from them and any that
  // their going cuts off from the largest group), the turns searched so far are forgotten, and the
  // rest take the lens told; the shots gone are placed again through it as any shot left out.
  void PlaceHeldShotsAgainIfTheLensMoved(CtbMosaic& mosaic, CqlAutoStitchDataMap& data);
  // The shots held at a turn found through the lens of the moment since the lens was last searched.
  std::set<int32_t> heldThroughLens;
  void SearchLensBeforeTurnSearches(CtbMosaic& mosaic, CqlAutoStitchDataMap& data);
  // The pairs of placed shots that share enough matched corners (not a placement's points) to tell
  // the lens.
  int TellingCornerPairs(const CtbMosaic& mosaic) const;
  int lensToldByPairs = 0;  // the telling pairs at the last search of SearchLensBeforeTurnSearches
  // Places `shot` at the turn `found` from placed shot `from`; false, the mosaic as it was, when
  // neither its registration nor the turn's clearness holds it there.
  bool PlaceShotAtTurn(CtbMosaic& mosaic, CqlAutoStitchDataMap& data, int32_t from, int32_t shot,
                       const CqlTurnSearchResult& found);
  // Whether a turn found stands: its correlation high enough and clearly above that of any turn
  // elsewhere, and above that of the turns some pixels from it along its flattest direction (a
  // ridge pins nothing along it).
  static bool TurnSearchStands(const CqlTurnSearchResult& found);
  // Makes the search pyramids of those of `shots` that have none yet (in turnSearchShots), over all
  // cores, each from the first level of its pyramid small enough for the search's finest.
  void PrepareTurnSearchShots(CqlAutoStitchDataMap& data, const std::vector<int32_t>& shots);
  // The search pyramid of a shot of width x height from its first pyramid: from the first level no
  // wider than the search's finest, the pixels that the pre-smoothing darkened along its sides
  // taking the value of the nearest pixel within. Null when the pyramid has no level.
  static std::shared_ptr<const CqlTurnSearchShot> TurnSearchShotOf(const CtbPyramid& firstPyramid, int width,
                                                                   int height);
  // The search pyramids of the shots left out at the last search (a placed shot's goes once it has
  // been searched against every shot left out), and the searches run, kept for the run.
  std::map<int32_t, std::shared_ptr<const CqlTurnSearchShot>> turnSearchShots;
  std::map<std::pair<int32_t, int32_t>, std::shared_ptr<const CqlTurnSearchResult>> turnSearches;
  // (placed shot, left-out shot) whose turn placed nothing; not tried again in the run.
  std::set<std::pair<int32_t, int32_t>> turnPlacementsRefused;
  // Each shot the turn search placed, with the shot its turn was found from: a shot left out takes
  // those placed from it with it, as nothing but that turn holds them.
  std::map<int32_t, int32_t> placedByTurnFrom;

  // --- Angular distances and end shots ---

  // Shortest angular distance (degrees) along links between every two shots of the mosaic.
  static void ComputeAngularDistances(const CtbMosaic& mosaic, CqlAngularDistanceTable& table);
  // Fills the table and appends the ends of the chain of stitched shots.
  static void FindEndShots(const CtbMosaic& mosaic, CqlAngularDistanceTable& table, CqlEndShotList& ends);
  // Angle between two vectors, radians in [0, pi].
  static double AngleBetweenVectors(const CtbVect3<double>& u, const CtbVect3<double>& v);

  // --- Levelling the mosaic layout ---

  // A view rotation that levels the horizon, turned by the orientation type (0 none, 1 and 2 a
  // quarter turn either way, 3 a half turn); `rotation` changes only when one is found.
  void ComputeMosaicLayout(const CtbMosaic& mosaic, CtbMatrix33& rotation, int orientationType,
                           bool documentMode);

  // --- Cylindrical pair refinement ---

  // The shot's image projected onto a cylinder with the run's focal length and distortion; null
  // when the shot has no image or no run has given a focal length.
  std::unique_ptr<CtbImageT<CtbColor>> WarpToCylinder(int32_t shot);
  // Refines the relative pan, tilt and roll (radians) of two shots by registering their
  // cylindrical images: the turn with R_b = EulerToMatrixZYX(tilt, pan, roll) R_a. The angles
  // change only when the fit is good enough, and not before a run has chosen its level counts.
  // A one-row run refines so the turn of a shot it places from its neighbour's.
  void RefinePairOnCylinders(int32_t a, int32_t b, double& pan, double& tilt, double& roll);
};
