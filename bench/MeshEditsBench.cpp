// Topological edits over whole grids of 10,000, 100,000 and 1,000,000 quads: each edit touches a
// bounded neighbourhood per face, so the time per face (the per_face counter, in seconds) should stay
// flat as the grid grows.
//
// Memory the system hands out for the first time costs much more per byte, when it is first written,
// than memory the process reuses (on a virtual machine tens of microseconds a page), and only the
// larger grids need memory new to the process. So that every size measures the edit itself, freed
// memory stays with the process and each size runs its edit once untimed before the timed run; the
// untimed run's time per face is reported as first_per_face (at the larger sizes it includes that
// first-touch cost, which grows with the bytes a mesh takes).
//
// Figures of 14-15 December 2026 (Release build; per_face in microseconds of CPU time, one timed run
// each). The machine was shared with seven other engineers' builds and tests: the load average stood
// at 26 to 33 on 8 cores during both runs, so timings at the larger sizes carry the other processes'
// use of the shared cache and memory bus, and vary by tens of percent from run to run.
//
//   edit                      before: 10k   100k    1M    after: 10k   100k    1M
//   ExtrudeAllFacesAsOneBlock         2.94   2.91   3.31         3.41   4.85   3.34
//   ExtrudeEachFace                   3.71   3.34  10.59         2.37   5.02   8.73
//   MergeAllFaces                    12.54  15.20  30.76        12.38  11.20  16.54
//   ChamferEveryOtherVertex          11.44  17.10  20.48         8.22  19.07  31.35
//   DeleteEveryOtherFace              0.21   0.25   0.23         0.36   0.43   0.54
//   ConnectDiagonalOfEachFace         1.85   1.95   2.10         2.22   3.38   2.69
//
// Instructions per face (counted under callgrind, one run of the edit) stay flat where the time does
// not: merging 29,200 at 10k, 30,900 at 100k and 34,500 at 1M (55,400 and 61,700 at 10k and 100k
// before: the common edge of two faces was found in time quadratic in their outlines, and clearing a
// face's flag built a list per corner; what still grows is probably the sort of each merged outline's
// edges and the number of merge rounds, one more each time the grid doubles), extruding each face
// 24,700, 24,600 and 24,600, chamfering 59,600 and 60,000 at 10k and 100k. What grows with the grid is
// the cost of reaching the records: a 10k grid's records (about 8 MB) largely fit in the processor's
// caches, a 1M grid's take some 800 MB, and the outline of a merged face runs through a row of records
// per grid row it spans.
//
// Checked again on 15 December 2026 (load average 5 to 25; per_face the best of several runs, since
// single runs at one size vary by up to two times on the shared machine): of the first table's rows and
// the mirroring, appending, flipping, subdividing and triangulating rows, none counts more
// instructions per face at 100k than at 10k but merging (+5%) and chamfering (+2%), and the timed runs
// take no page faults. A simulated 32 MB last-level
// cache misses 54, 58 and 61 times per face at 10k, 100k and 1M when extruding each face (flat: what
// varies in its timings is the other processes' use of the cache and memory bus), but 16, 94 and 131
// times when merging (the outlines above). Flipping, appending and mirroring found each texture
// coordinate's copy through a hash table as large as the mesh, a cache miss per corner at 1M; texture
// coordinates now come from a record pool and are found by record number. FlipAllFaces: 0.79, 0.98
// and 2.1 to 2.6 before, 0.68, 0.80 and 0.80 after; AppendToItself 0.60, 0.78 and 0.85 before, 0.60,
// 0.66 and 0.73 after. With the machine nearly idle (load average 1.4 to 2.4, one run each, after):
// ExtrudeEachFace 2.15, 2.38 and 2.49; ChamferEveryOtherVertex 5.92, 6.90 and 7.72; MergeAllFaces
// 2.91, 5.76 and 7.99; MirrorIntoItself 0.70, 0.66 and 0.63; AppendToItself 0.58, 0.66 and 0.65;
// FlipAllFaces 0.70, 0.73 and 0.77.
//
// Merging all faces, 15 December 2026 (same build; load average 27 to 31 on 8 cores, per_face the best
// of three runs, before and after taken in turn). Merging pair by pair, each merge walked the outlines
// of both faces several times (neighbours, shared run, detaching, the face factory, texture
// coordinates, flags with a turn round every corner, normals, creases), and the faces of the later
// rounds have outlines through records spread over the whole mesh. The merges are now played on a
// compact copy of the set's loops (sides numbered two to an edge, merged faces through a union-find)
// and, where the outcome is sure (alike flags and materials, every merge a plain join along one run,
// one face at the end), the faces are taken out, the edges inside deleted and the last merge's face
// made once; any other set still merges pair by pair. Callgrind, the merge alone, per face: 29,100
// and 30,800 instructions at 10k and 100k before, 3,910, 3,840 and 3,710 at 10k, 100k and 1M after;
// simulated 32 MB last-level cache misses 1.3 and 90 before, 2.0, 20 and 32 after. What still grows
// is the memory: a 10k grid sits in the cache after it is built, a larger one is read from memory in
// each pass over the set. At 1M, two thirds of the misses come from the checks before any merge: the
// connectivity test walks the set depth first through neighbour lists (12 of the 32), and the
// neighbour and outline walk goes over every face's loop (10); the copy of the loops takes 4, and
// growing its arrays 3.
//
//   edit                      before: 10k   100k    1M    after: 10k   100k    1M
//   MergeAllFaces                     7.75   7.86  14.42         1.33   1.45   1.99
//
// Chamfering every other vertex (its corner merges now take the at-once path): 57,500 and 57,900
// instructions per face at 10k and 100k (59,100 at 10k before), but simulated 32 MB last-level cache
// misses 9.7 and 69 per face. Most of them are in the edge splits and the cuts round each vertex, and
// two fifths are writes: the chamfer more than doubles the mesh, and the new records, their corner
// texture coordinates and flag walks round every new corner land in memory the cache has not held.
// Splitting each vertex's spokes as they are taken (while no spoke joins two listed vertices) was
// tried and kept every result, but the grid's vertex list puts two neighbours among the first three
// listed, so it changed nothing here and was not kept.
//
// Bevels, loop bridges and welds, and joining a chain of edges, 15 December 2026 (same build and
// measure; load average 9 to 11 on 8 cores). The loop rows give the cost per corner of the longer
// loop, the chain row per chain edge. Before, bevels looked selected elements up in growing lists,
// loop partners were found by a scan of the whole longer loop each, and a chain was joined an edge at
// a time with both faces rebuilt each time; the old code was not run at 1M (hours at that rate), nor
// the chain at 100k. What still grows in the chain row is the sort that checks the rebuilt faces'
// outlines for repeated edges.
//
//   edit                        before: 10k    100k     1M    after: 10k   100k    1M
//   BevelEveryFourthGridLine           32.18  439.24     -           6.10   5.14   5.55
//   BridgeUnequalLoops                 29.18  373.13     -           2.85   3.00   3.79
//   WeldUnequalLoops                   28.67  374.42     -           2.65   3.55   3.46
//   JoinLongEdgeChain                 572.13     -       -           0.25   0.38   0.51
//
// Welding two facing polygons, subdividing a thousand flagged faces and selecting the smooth region of
// a bumpy grid, 15 December 2026 (same build and measure; load average 17 to 20 on 8 cores). The weld
// row gives the cost per corner pair, the subdivision row per subdivided face. Before, a face weld
// compared every corner of one face with every corner of the other (the old code was not run at 1M),
// and each erosion and dilation pass of the smooth region went over the whole region and the whole
// mesh (erosion runs all 100 passes once any face leaves). A flagged subdivision still scans every
// face's flag and, when done, writes the stamp into every edge and vertex of the mesh, as the mesh's
// deletion walks expect after it: that is what grows in its row (the "after" figures were taken
// with only the split elements' marks written back, a change not kept).
//
//   edit                             before: 10k    100k     1M    after: 10k   100k    1M
//   WeldFacingPolygons                      39.72  1102.75    -           0.50   0.73   1.15
//   SubdivideThousandFlaggedFaces           12.45    26.92  87.94         9.40  21.22  26.60
//   SelectSmoothRegionOfBumpyGrid           11.17    28.85  37.97         0.97   1.44   1.58
//
// Cutting along a winding chain and the flagged subdivision again, 15 December 2026 (same build; the
// load average stood at 18 to 38 on 8 cores, so the timings are the best of four runs and vary by tens
// of percent). The subdivision walked the edge and vertex lists through the view without gaps, which
// first closed the gaps its own removals left and entered again the place of every element after the
// first gap; it now writes the stamp into the lists as they stand (the next reader of a whole list
// closes the gaps). Instructions per subdivided face (callgrind, one edit): 45,500 and 86,500 at 10k
// and 100k before, 40,200 and 46,400 after.
//
//   edit                             before: 10k    100k     1M    after: 10k   100k    1M
//   SubdivideThousandFlaggedFaces            9.92    22.82  66.82        13.18  21.91  39.95
//
// (At 10k the instructions fell; the difference in time there is the load.) What still grows in that
// row is the stamp written into every edge and vertex and the scan of every face's flag for the
// flagged ones: whole-mesh passes of a few instructions per element, which stay as long as the
// records' marks and flags are plain fields that any code reads and writes.
//
// The cut counts the same instructions per face at 10k and 100k (76,900 and 77,100), so what grows in
// its row is the cost of reaching the records: a simulated 32 MB last-level cache almost never misses
// on a read at 10k but 62 times per face at 100k (13 and 33 times on writes), 43% of the reads in the
// deletion of the chain vertices at the end, 37% in cutting the two sides, the rest in the checks and
// walks before. Each of these passes runs along the whole chain, and the two sides of a chain vertex
// are cut at opposite ends of the walk, so once the grid's records outgrow the cache each chain
// vertex's neighbourhood comes from memory several times.
//
// Merging a handful of faces (a cut or a chamfer merges round each of its vertices) goes pair by pair
// again: the compact copy's tables had made each small merge dearer (the winding-chain cut 8.0 ->
// 15 us per face at 10k, about 45 % more instructions in its merges). Nearly idle machine (load 1.3
// to 2.5), 15 December 2026, the chamfer and the cut run without the merge row before them:
// MergeAllFaces 1.01, 1.12 and 1.81;
// ChamferEveryOtherVertex 6.12, 7.01 and 8.20; CutAlongWindingChain 8.00, 8.84 and 9.45;
// SubdivideThousandFlaggedFaces 5.6, 15.9 and 30.5. Run after MergeAllFaces in one process, the
// chamfer and the cut take 10 to 14 us per face at every size (the merge of a 1M grid at once leaves
// the process's memory in a state that later grids pay for; the pair-by-pair merge did not).
//
// Merging all faces and the flagged subdivision, 15 December 2026 (same build; load average 10 to 17
// on 8 cores, so timings vary by tens of percent from run to run). The connectivity test before a
// merge flooded the set through a list of neighbours and a vector per face, and the merge's checks
// walked each face's loop through a vector made for it and copied every face's material ids. The flood
// now runs on one stack of faces (a face stacked once, when it is unmarked) and the checks read the
// loops and ids in place. Callgrind, the merge alone, per face: 3,890 and 3,830 instructions at 10k and
// 100k before, 1,830 and 1,770 after (the connectivity test alone 1,270 and 103 at 100k); the chamfer
// and the cut, whose corner merges test connectivity too, 58,900 and 78,900 instructions per face at
// 10k before, 54,600 and 73,200 after. MergeAllFaces per face, best of seven runs each, before and after
// taken in turn (five of the after runs with the new flood alone): 1.01, 1.12 and 1.63 before, 0.92,
// 0.99 and 1.08 after. The chamfer's and the cut's timings moved less than the load made them vary.
//
// The flagged subdivision counts 40,300 instructions per subdivided face at 10k and 46,100 at 100k; the
// difference is its two passes over the whole mesh, and so is most of what grows from 100k to 1M:
// finding the flagged faces reads every face's flag (flags are plain fields that any code writes, so no
// list of flagged faces can be kept), and every edge and vertex of the mesh ends with the new stamp
// (marks are plain fields too, read by the deletion walks and by any caller). Timed apart at 1M, reading
// the flags takes 7 to 12 ms and writing the stamps 8 to 11 ms, at the rate memory delivers them (a
// prefetch a few elements ahead changed nothing); at 100k the two take 1.7 ms. The rest grows from 10k
// to 100k (10.5 ms for the 10k grid even with the caches flushed after building it, 18 to 28 ms at
// 100k) and then stays, probably because at 10k one face in ten is flagged, so neighbouring flagged
// faces share cache lines and pages, while at 100k and 1M each flagged face's neighbourhood is reached
// alone.
//
// Extruding all faces as one block, and the chamfer and the cut after the merge row, 15 December 2026 (same
// build; load average 4 to 19 on 8 cores, the timing core shared with other builds). Extruding as one block
// counts 16,060, 15,780 and 15,660 instructions per face at 10k, 100k and 1M (callgrind, the edit alone)
// and takes next to no page faults in its timed run at 100k and 1M. In ten runs alone it took 1.4 to 1.8 us
// per face at 10k and 100k (2.8 once, with 0.014 page faults per face) and 1.5 to 3.3 at 1M, six of those
// under 1.9 and the others minutes apart from them at the same load; with the machine at its busiest 2.9,
// 3.2 and 4.5. A 1M grid's records come from memory in each of the edit's passes (the connectivity flood,
// the selection, the vertex normals, the copies, the deletion of the inner edges), a 10k grid's from the
// caches, so other programs' use of the memory bus shows at 1M first. Nothing in the edit grows with the
// grid.
//
// The chamfer and the cut pay nothing for running after the merge of a 1M grid. In eight runs after it the
// chamfer took 6.5, 7.9 and 9.2 us per face at 10k, 100k and 1M (medians; single runs 5.7 to 17.8, 6.0 to
// 13.1 and 7.9 to 18.6), in seven runs without it 10.2, 11.9 and 11.5 (5.8 to 14.1, 6.7 to 15.0, 8.7 to
// 19.2); the cut 8.5, 9.7 and 11.7 in six runs after it, 11.8, 10.9 and 12.1 in five without. In both
// orders a fresh grid's faces and vertices lie one pool block after another in list order, and the chamfer
// spreads its new edges alike (at 100k about 130,000 of its 400,000 edges lie more than 64 KiB from the one
// before them in list order). What the order does change is memory new to the process: the chamfer's timed
// run takes about 0.025 page faults per face when it runs first in the process (the first run leaves a
// little less memory with the process than the next one needs) and none after the merge. A fault costs tens
// of microseconds on this machine; faults_per_face shows them. In the whole run only ExtrudeEachFace at 1M
// took any (0.025 per face).
//
// Instructions per face of every row, 15 December 2026 (same build; callgrind counting only the row's
// edit, the untimed first run and the timed one, halved, so the counts hold whatever the load). Each row
// counts per what its cost is given per: per corner of the longer loop in the loop rows, per chain edge,
// per corner pair, and per subdivided face in the flagged subdivision, with its count per mesh face
// below it. A dash: not counted at that size.
//
//   edit                                10k      100k        1M
//   ExtrudeAllFacesAsOneBlock         16,040    15,800    15,700
//   ExtrudeEachFace                   24,630    24,540         -
//   MergeAllFaces                      6,974     6,984     6,985
//   ChamferEveryOtherVertex           54,630    54,880         -
//   DeleteEveryOtherFace               1,505     1,493     1,475
//   ConnectDiagonalOfEachFace         11,130    11,150    11,220
//   CutAlongWindingChain              71,740    71,870         -
//   MirrorIntoItself                   7,686     7,559     7,486
//   AppendToItself                     7,896     7,783     7,709
//   FlipAllFaces                       9,362     9,142     9,086
//   SubdivideAllFaces                 40,570    40,430         -
//   TriangulateEachFace                6,532     6,528     6,522
//   DeleteEvenVertices                 4,861     4,840     4,821
//   WeldRowsTogether                   2,984     2,981     2,985
//   BevelEveryFourthGridLine          23,130    23,240         -
//   BridgeUnequalLoops                19,310    21,600    23,670
//   WeldUnequalLoops                  17,560    20,650    22,800
//   JoinLongEdgeChain                  2,617     2,574     2,485
//   WeldFacingPolygons                 4,437     5,235     5,658
//   SubdivideThousandFlaggedFaces     40,060    46,250    73,280
//     per mesh face                    4,006       463        73
//   SelectSmoothRegionOfBumpyGrid      2,910     2,957     3,016
//
// Four rows count more per face as the size grows; every other row stays within 4 % above its 10k figure
// at each larger size (and up to 5 % below). In three of the four what grows is a search by order. The
// loop bridge and weld find each cell their nearest-vertex search reads by a binary search of the loop's
// vertices sorted by cell (NearestUntaken::Visit, a step more each time the loop doubles): 9,830, 11,910
// and 13,820 instructions per corner at 10k, 100k and 1M in Visit alone, the same step for each tenfold
// (and the sort of the vertices by cell, 540, 720 and 930 in the weld), all of the bridge's growth and
// most of the weld's. The rest of the weld's, the same at 100k and 1M, is the edge pool: the two loops'
// 175,000 (1,750,000) edges fill their pool blocks exactly, so each of the weld's edge splits opens a
// block for its new edge and a later release closes it again (a heap block, its chunk entries and the set
// of blocks with free records each time), 820 instructions per corner; at 10k the last block has room.
// That cost goes with the loop's length modulo the block size, not with its length. The facing-polygon
// weld sorts the second polygon's corners, builds its tree of boxes by median splits and walks the tree
// down from every corner of the first: from 10k to 1M the sort adds 360 instructions per corner pair, the
// splits 265 and the walks 648, about half of each by 100k. The flagged subdivision's whole-mesh passes
// count the same per mesh face at every size, 25 instructions for the stamp written into every edge and
// vertex and 6 for the scan of every face's flag; the rest, about 39,800 instructions per subdivided face
// at 10k and 42,300 at 1M, grows a little as well: at 10k ten flagged faces share each block of the record
// pool, at 1M each has blocks of its own, so more of its releases and allocations open or close a block's
// free list (an ordered insertion into or removal from the pool's set of blocks with free records).
//
// The loop searches then found a cell's vertices through a hash table of the occupied cells instead (and
// group the vertices by cell in one counting pass, without the sort): from 10k to 100k the bridge's whole
// nearest-vertex search (NearestUntaken::Find with everything it calls) now counts 4.9 % more per corner
// (its Visit alone grew 21 % before), and the grouping 3.5 % less. Wall time, one run each on one core at
// load 4 to 6: the bridge 0.98, 1.39 and 2.33 us per corner at 10k, 100k and 1M, the weld 0.84, 1.42 and
// 2.04 (at 1M, as elsewhere, what is left is memory traffic).
// Counted again after that change (callgrind, the bridge's edit alone, both runs, halved), the whole
// loop bridge takes 107.8 and 1,098 million instructions at 10k and 100k: 1.8 % more per corner at the
// larger size.
//
// The facing-polygon weld then found its closest corner pair by walking boxes round runs of four
// consecutive corners of both loops together, built in loop order (no sort, no median splits); the
// median tree answers only when a loop's order jumps about so much that the walk would take more than
// 24 steps per corner of the two loops (a step per pair of corners compared, four per pair of boxes;
// here it takes 4 to 8). Instructions per corner pair (callgrind, the weld
// alone, as above) and per_face in microseconds (one core, load average 16 to 18, best of three runs,
// before and after taken in turn), 15 December 2026:
//
//   WeldFacingPolygons          before: 10k    100k     1M    after: 10k    100k     1M
//   instructions                       4,462   5,236  5,654         2,805   2,897  2,744
//   per_face                            0.43    0.70   0.91          0.24    0.40   0.59
//
// The search alone counts 604, 603 and 603 instructions per corner pair after, about 2,260, 2,940 and
// 3,510 before; the rest of the weld counts 2,200, 2,290 and 2,140.
//
// The record pool, 15 December 2026 (same build; callgrind counting only the row's edit, both runs,
// halved). An emptied pool block now stays as the spare while other blocks hold records, so a count
// going back and forth across a block's end no longer takes a heap block and gives it back each time;
// and the blocks with a free record are keys of a trie of 64-way nodes by address instead of an
// ordered set, so a block entering or leaving costs the same few steps at any mesh size and no heap
// allocation. The order records are handed out in is the same. Instructions per corner (weld) and per
// subdivided face:
//
//   edit                               before: 10k    100k      1M    after: 10k    100k      1M
//   WeldUnequalLoops                           9,015  10,107  10,423         9,016   9,364      -
//   SubdivideThousandFlaggedFaces             40,189  46,369  73,207        40,149  46,278  71,589
//
// (Counted here with the weld's own function as the only one collected, hence lower weld figures than
// in the table above.) In the flagged subdivision the set's insertions and removals had cost 407
// instructions per subdivided face at 10k and 2,370 at 1M; the facing-polygon weld, counted with its
// old search, counts the same (4,462 and 5,236 at 10k and 100k before, 4,428 and 5,236 after).
// Whole runs at 10k (grid made, edit run twice, grid released) count 0.1 to 0.5 % fewer instructions
// after in the extrusion, deletion and chamfer rows, 0.25 % more in the merge row.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "bench/MeshGrid.h"
#include "core/CtbCollection.h"
#include "mesh/CtbFace.h"
#include "mesh/CtbTopoMesh.h"
#include "mesh/CtbTopoMeshCreator.h"
#include "mesh/CtbTopoMeshEditor.h"
#include "mesh/CtbVertex.h"

namespace {

// Page faults the process has taken so far (each costs the timed code the kernel's work on it).
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Runs the edit on a fresh mesh per iteration; only the edit is timed. The untimed first run leaves
// the memory the edit needs with the process. `faces` is the count the cost is given per. The page
// faults the timed edits take are reported per face (faults_per_face): memory the process had not
// touched before, which a timed run should hardly need.
template <class Make, class Edit>
void RunOnFreshMesh(benchmark::State& state, int faces, Make make, Edit edit) {
  double firstSeconds = 0;
  {
    std::unique_ptr<CtbTopoMesh> mesh = make();
    const auto start = std::chrono::steady_clock::now();
    edit(*mesh);
    firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(mesh->GetFaceCount());
  }
  long timedFaults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CtbTopoMesh> mesh = make();
    const long faultsBefore = PageFaults();
    state.ResumeTiming();
    edit(*mesh);
    benchmark::DoNotOptimize(mesh->GetFaceCount());
    state.PauseTiming();
    timedFaults += PageFaults() - faultsBefore;
    mesh.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(faces);
  state.counters["per_face"] =
      benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["first_per_face"] = benchmark::Counter(firstSeconds / faces);
  state.counters["faults_per_face"] =
      benchmark::Counter(static_cast<double>(timedFaults) / faces, benchmark::Counter::kAvgIterations);
}

// The same on a fresh grid of the benchmark's size.
template <class Edit>
void RunOnGrid(benchmark::State& state, Edit edit) {
  const int faces = static_cast<int>(state.range(0));
  RunOnFreshMesh(state, faces, [faces] { return MakeGrid(faces); }, edit);
}

void BM_ExtrudeAllFacesAsOneBlock(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor(&mesh).ExtrudeFaces(&all, nullptr, 0.5);
  });
}

void BM_ExtrudeEachFace(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    const CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor editor(&mesh);
    for (CtbFace* f : all) editor.ExtrudeFace(f, CtbVect3<double>(0, 0, 0.5));
  });
}

void BM_MergeAllFaces(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor(&mesh).MergeFaces(&all);
  });
}

void BM_ChamferEveryOtherVertex(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    CtbCollection<CtbVertex*> chosen;
    int k = 0;
    for (CtbVertex* v : mesh.Vertices()) {
      if (k++ % 2 == 0) chosen.Append(v);
    }
    CtbTopoMeshEditor(&mesh).ChamferVertices(chosen, 0.25);
  });
}

void BM_DeleteEveryOtherFace(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    const CtbCollection<CtbFace*> all(mesh.Faces());
    ++mesh.visitStamp;
    for (int k = 0; k < all.Count(); k += 2) mesh.DeleteFace(all.GetAt(k));
  });
}

void BM_ConnectDiagonalOfEachFace(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    const CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor editor(&mesh);
    CtbCollection<CtbVertex*> corners;
    for (CtbFace* f : all) {
      corners.Clear();
      f->CollectVertices(corners);
      editor.ConnectVertices(corners.GetAt(0), corners.GetAt(2));
    }
  });
}

// The grid's vertices by position: column i, row j at [j * (columns + 1) + i].
struct GridIndex {
  int columns = 0;
  int rows = 0;
  std::vector<CtbVertex*> at;
  CtbVertex* At(int i, int j) const { return at[static_cast<std::size_t>(j * (columns + 1) + i)]; }
};

GridIndex IndexGrid(CtbTopoMesh& mesh, int faces) {
  GridIndex grid;
  grid.columns = static_cast<int>(std::sqrt(static_cast<double>(faces)));
  grid.rows = faces / grid.columns;
  grid.at.assign(static_cast<std::size_t>((grid.columns + 1) * (grid.rows + 1)), nullptr);
  for (CtbVertex* v : mesh.Vertices()) {
    grid.at[static_cast<std::size_t>(static_cast<int>(v->y) * (grid.columns + 1) + static_cast<int>(v->x))] = v;
  }
  return grid;
}

// A chain winding through the grid from its left side: along every other grid line, turning one
// column short of the sides, up to the last such line, which runs out to a side. It holds about half
// as many edges as the grid has faces.
CtbCollection<CtbEdge*> WindingChain(CtbTopoMesh& mesh, const GridIndex& grid) {
  std::vector<int> lines;
  for (int j = 1; j < grid.rows; j += 2) lines.push_back(j);
  CtbCollection<CtbEdge*> chain;
  const auto join = [&](int i0, int j0, int i1, int j1) { chain.Append(mesh.FindEdge(grid.At(i0, j0), grid.At(i1, j1))); };
  const int right = grid.columns - 1;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const int j = lines[k];
    const bool last = k + 1 == lines.size();
    if (k % 2 == 0) {
      const int from = k == 0 ? 0 : 1;
      const int to = last ? grid.columns : right;
      for (int i = from; i < to; ++i) join(i, j, i + 1, j);
      if (!last) {
        join(right, j, right, j + 1);
        join(right, j + 1, right, j + 2);
      }
    } else {
      const int to = last ? 0 : 1;
      for (int i = right; i > to; --i) join(i, j, i - 1, j);
      if (!last) {
        join(1, j, 1, j + 1);
        join(1, j + 1, 1, j + 2);
      }
    }
  }
  return chain;
}

void BM_CutAlongWindingChain(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  RunOnGrid(state, [faces](CtbTopoMesh& mesh) {
    CtbCollection<CtbEdge*> chain = WindingChain(mesh, IndexGrid(mesh, faces));
    if (CtbTopoMeshEditor(&mesh).CutAlongEdges(chain, 0.1) != kMeshEditDone) std::abort();
  });
}

void BM_MirrorIntoItself(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    CtbTopoMeshCreator(&mesh).MirrorMesh(&mesh, CtbVect3<double>(-1, 0, 0), CtbVect3<double>(1, 0, 0));
  });
}

void BM_AppendToItself(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) { CtbTopoMeshEditor(&mesh).AppendMesh(&mesh); });
}

void BM_FlipAllFaces(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) { CtbTopoMeshEditor(&mesh).FlipAllFaces(); });
}

void BM_SubdivideAllFaces(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) { CtbTopoMeshEditor(&mesh).SubdivideFaces(false); });
}

void BM_TriangulateEachFace(benchmark::State& state) {
  RunOnGrid(state, [](CtbTopoMesh& mesh) {
    const CtbCollection<CtbFace*> all(mesh.Faces());
    CtbTopoMeshEditor editor(&mesh);
    for (CtbFace* f : all) editor.TriangulateFace(f, mesh.FaceStore(), mesh.EdgeStore());
  });
}

// Every grid vertex at an even column and row, with its faces: each face has one such corner.
void BM_DeleteEvenVertices(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  RunOnGrid(state, [faces](CtbTopoMesh& mesh) {
    const GridIndex grid = IndexGrid(mesh, faces);
    ++mesh.visitStamp;
    for (int j = 0; j <= grid.rows; j += 2) {
      for (int i = 0; i <= grid.columns; i += 2) mesh.DeleteVertex(grid.At(i, j));
    }
  });
}

// The grid cut into rows of quads with vertices of their own, sewn back together vertex by vertex.
void BM_WeldRowsTogether(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  const int columns = static_cast<int>(std::sqrt(static_cast<double>(faces)));
  const int rows = faces / columns;
  // Vertex i of the top and of the bottom side of each row.
  std::vector<std::vector<CtbVertex*>> top, bottom;
  const auto makeRows = [&] {
    auto mesh = std::make_unique<CtbTopoMesh>();
    CtbTopoMeshCreator creator(mesh.get());
    top.assign(static_cast<std::size_t>(rows), {});
    bottom.assign(static_cast<std::size_t>(rows), {});
    for (int j = 0; j < rows; ++j) {
      std::vector<CtbVertex*>& low = bottom[static_cast<std::size_t>(j)];
      std::vector<CtbVertex*>& high = top[static_cast<std::size_t>(j)];
      for (int i = 0; i <= columns; ++i) {
        low.push_back(new CtbVertex(i, j, 0));
        high.push_back(new CtbVertex(i, j + 1, 0));
      }
      for (int i = 0; i < columns; ++i) {
        CtbCollection<CtbVertex*> loop;
        for (CtbVertex* v : {low[i], low[i + 1], high[i + 1], high[i]}) loop.Append(v);
        creator.MakeFace(loop);
      }
    }
    return mesh;
  };
  const auto weld = [&](CtbTopoMesh& mesh) {
    CtbTopoMeshEditor editor(&mesh);
    for (int j = 1; j < rows; ++j) {
      for (int i = 0; i <= columns; ++i) {
        editor.WeldVertices(top[static_cast<std::size_t>(j - 1)][i], bottom[static_cast<std::size_t>(j)][i], nullptr);
      }
    }
  };
  RunOnFreshMesh(state, faces, makeRows, weld);
}

// Every edge of every fourth grid line across the grid (a quarter as many edges as faces), bevelled
// once: the faces along the lines are cut again and the lines' vertices merged round.
void BM_BevelEveryFourthGridLine(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  RunOnGrid(state, [faces](CtbTopoMesh& mesh) {
    const GridIndex grid = IndexGrid(mesh, faces);
    CtbCollection<CtbEdge*> lines;
    for (int j = 2; j < grid.rows; j += 4) {
      for (int i = 0; i < grid.columns; ++i) lines.Append(mesh.FindEdge(grid.At(i, j), grid.At(i + 1, j)));
    }
    if (CtbTopoMeshEditor(&mesh).BevelEdges(lines, 0.5, 1) != kMeshEditDone) std::abort();
  });
}

// Two facing polygons, one with as many corners as the benchmark's size and one with three quarters
// as many: the corners of the shorter each find their partner on the longer, then the band between
// them is made (bridge) or their corners are welded pairwise (weld). The cost is given per band face.
struct TwoLoops {
  std::unique_ptr<CtbTopoMesh> mesh;
  CtbCollection<CtbVertex*> longer, shorter;
};

TwoLoops MakeTwoLoops(int corners) {
  TwoLoops loops;
  loops.mesh = std::make_unique<CtbTopoMesh>();
  const int shorterCorners = corners * 3 / 4;
  const double pi = std::acos(-1.0);
  for (int i = 0; i < corners; ++i) {
    const double angle = 2 * pi * i / corners;
    loops.longer.Append(new CtbVertex(std::cos(angle), std::sin(angle), 0));
  }
  for (int i = 0; i < shorterCorners; ++i) {
    const double angle = -2 * pi * i / shorterCorners + 0.3 / shorterCorners;
    loops.shorter.Append(new CtbVertex(std::cos(angle), std::sin(angle), 1));
  }
  CtbTopoMeshCreator creator(loops.mesh.get());
  CtbCollection<CtbVertex*> a(loops.longer), b(loops.shorter);
  if (creator.MakeFace(a) == nullptr || creator.MakeFace(b) == nullptr) std::abort();
  return loops;
}

// Times `join` (a bridge or a weld) of the two loops on fresh meshes.
template <typename Join>
void RunOnTwoLoops(benchmark::State& state, Join join) {
  const int corners = static_cast<int>(state.range(0));
  TwoLoops loops;
  RunOnFreshMesh(
      state, corners,
      [&] {
        loops = MakeTwoLoops(corners);
        return std::move(loops.mesh);
      },
      [&](CtbTopoMesh& mesh) {
        CtbTopoMeshEditor editor(&mesh);
        if (join(editor, loops) != kMeshEditDone) std::abort();
      });
}

void BM_BridgeUnequalLoops(benchmark::State& state) {
  RunOnTwoLoops(state, [](CtbTopoMeshEditor& editor, TwoLoops& loops) {
    return editor.BridgeLoops(loops.longer, loops.shorter);
  });
}

void BM_WeldUnequalLoops(benchmark::State& state) {
  RunOnTwoLoops(state, [](CtbTopoMeshEditor& editor, TwoLoops& loops) {
    return editor.WeldLoops(loops.longer, loops.shorter, 0);
  });
}

// Two faces sharing a chain of as many edges as the benchmark's size, joined into one edge. The cost
// is given per chain edge.
void BM_JoinLongEdgeChain(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  CtbCollection<CtbEdge*> chain;
  RunOnFreshMesh(
      state, length,
      [&] {
        auto mesh = std::make_unique<CtbTopoMesh>();
        std::vector<CtbVertex*> line;
        for (int i = 0; i <= length; ++i) line.push_back(new CtbVertex(i, 0.01 * (i % 3), 0));
        CtbCollection<CtbVertex*> above, below;
        for (int i = length; i >= 0; --i) above.Append(line[static_cast<std::size_t>(i)]);
        above.Append(new CtbVertex(length / 2.0, length, 0));
        for (CtbVertex* v : line) below.Append(v);
        below.Append(new CtbVertex(length / 2.0, -length, 0));
        CtbTopoMeshCreator creator(mesh.get());
        if (creator.MakeFace(above) == nullptr || creator.MakeFace(below) == nullptr) std::abort();
        chain.Clear();
        for (int i = 0; i < length; ++i) chain.Append(mesh->FindEdge(line[i], line[i + 1]));
        return mesh;
      },
      [&](CtbTopoMesh& mesh) {
        if (CtbTopoMeshEditor(&mesh).JoinEdgeChain(chain) != kMeshEditDone || mesh.GetEdgeCount() != 5) std::abort();
      });
}

// Two facing polygons of as many corners as the benchmark's size, welded corner to corner: the
// closest pair of corners starts the walk round both. The cost is given per corner pair.
void BM_WeldFacingPolygons(benchmark::State& state) {
  const int corners = static_cast<int>(state.range(0));
  RunOnFreshMesh(
      state, corners,
      [corners] {
        auto mesh = std::make_unique<CtbTopoMesh>();
        const double pi = std::acos(-1.0);
        CtbCollection<CtbVertex*> lower, upper;
        for (int i = 0; i < corners; ++i) {
          const double angle = 2 * pi * i / corners;
          lower.Append(new CtbVertex(std::cos(angle), std::sin(angle), 0));
          // The upper polygon runs the other way round, turned by a third of a corner's angle.
          const double turned = -2 * pi * (i + 1.0 / 3) / corners;
          upper.Append(new CtbVertex(std::cos(turned), std::sin(turned), 1));
        }
        CtbTopoMeshCreator creator(mesh.get());
        if (creator.MakeFace(lower) == nullptr || creator.MakeFace(upper) == nullptr) std::abort();
        return mesh;
      },
      [](CtbTopoMesh& mesh) {
        CtbTopoMeshEditor editor(&mesh);
        if (editor.WeldFaces(mesh.GetFace(0), mesh.GetFace(1)) != kMeshEditDone) std::abort();
      });
}

// A thousand faces spread over the grid, flagged and subdivided: the cost is given per subdivided
// face, so what grows with the grid around them shows. The edit reads every face's flag and stamps
// every edge and vertex of the mesh, so it also has a cost per mesh face (per_mesh_face and
// first_per_mesh_face), which is what stays flat as the grid grows.
void BM_SubdivideThousandFlaggedFaces(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  constexpr int kFlagged = 1000;
  int meshFaces = 0;
  RunOnFreshMesh(
      state, kFlagged,
      [faces, &meshFaces] {
        std::unique_ptr<CtbTopoMesh> mesh = MakeGrid(faces);
        meshFaces = mesh->GetFaceCount();
        const int step = meshFaces / kFlagged;
        for (int k = 0; k < kFlagged; ++k) mesh->SetFaceFlagA(k * step, 1);
        return mesh;
      },
      [](CtbTopoMesh& mesh) { CtbTopoMeshEditor(&mesh).SubdivideFaces(true); });
  state.counters["per_mesh_face"] =
      benchmark::Counter(meshFaces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["first_per_mesh_face"] =
      benchmark::Counter(state.counters["first_per_face"].value * kFlagged / meshFaces);
}

// A grid with one vertex in twenty raised: the faces round a raised vertex turn away, so the smooth
// region around a flat seed face has holes and ragged borders for the erosion and dilation to work on.
void BM_SelectSmoothRegionOfBumpyGrid(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  RunOnFreshMesh(
      state, faces,
      [faces] {
        std::unique_ptr<CtbTopoMesh> mesh = MakeGrid(faces);
        std::uint32_t random = 12345;
        for (CtbVertex* v : mesh->Vertices()) {
          random = random * 1664525u + 1013904223u;
          if ((random >> 16) % 20 == 0) v->z = 0.5;
        }
        return mesh;
      },
      [](CtbTopoMesh& mesh) {
        CtbFace* seed = nullptr;
        for (CtbFace* f : mesh.Faces()) {
          CtbVect3<double> n;
          f->ComputeNormal(n);
          if (n.x == 0 && n.y == 0) {
            seed = f;
            break;
          }
        }
        CtbCollection<CtbFace*> out;
        mesh.SelectSmoothRegion(seed, 0.01, out);
        benchmark::DoNotOptimize(out.Count());
      });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->Complexity();
}

}  // namespace

BENCHMARK(BM_ExtrudeAllFacesAsOneBlock)->Apply(Sizes);
BENCHMARK(BM_ExtrudeEachFace)->Apply(Sizes);
BENCHMARK(BM_MergeAllFaces)->Apply(Sizes);
BENCHMARK(BM_ChamferEveryOtherVertex)->Apply(Sizes);
BENCHMARK(BM_DeleteEveryOtherFace)->Apply(Sizes);
BENCHMARK(BM_ConnectDiagonalOfEachFace)->Apply(Sizes);
BENCHMARK(BM_CutAlongWindingChain)->Apply(Sizes);
BENCHMARK(BM_MirrorIntoItself)->Apply(Sizes);
BENCHMARK(BM_AppendToItself)->Apply(Sizes);
BENCHMARK(BM_FlipAllFaces)->Apply(Sizes);
BENCHMARK(BM_SubdivideAllFaces)->Apply(Sizes);
BENCHMARK(BM_TriangulateEachFace)->Apply(Sizes);
BENCHMARK(BM_DeleteEvenVertices)->Apply(Sizes);
BENCHMARK(BM_WeldRowsTogether)->Apply(Sizes);
BENCHMARK(BM_BevelEveryFourthGridLine)->Apply(Sizes);
BENCHMARK(BM_BridgeUnequalLoops)->Apply(Sizes);
BENCHMARK(BM_WeldUnequalLoops)->Apply(Sizes);
BENCHMARK(BM_JoinLongEdgeChain)->Apply(Sizes);
BENCHMARK(BM_WeldFacingPolygons)->Apply(Sizes);
BENCHMARK(BM_SubdivideThousandFlaggedFaces)->Apply(Sizes);
BENCHMARK(BM_SelectSmoothRegionOfBumpyGrid)->Apply(Sizes);

int main(int argc, char** argv) {
  // Freed memory stays in the process's heap: no trimming, and no large block mapped on its own.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, -1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
