// The movie reader as the export reads back its own files: the movie of the input opened, then
// every sample of every track fetched through its time, its bytes read from the file.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/QtMovie.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace plat;
  const std::string& path = fuzzinput::InputFile().Write(data, size);
  if (QtEnterMovies() != kQtNoError) return 0;
  QtFileSpec spec;
  QtMakeFileSpec(path, &spec);
  int16_t ref = 0;
  if (QtOpenMovieFile(spec, &ref) != kQtNoError) return 0;
  std::unique_ptr<QtMovie> movie;
  if (QtNewMovieFromFile(ref, &movie) == kQtNoError && movie) {
    movie->GetDuration();
    // Every sample read is kept in memory: a movie holds no more of them than its file has room
    // for (four bytes a sample, what a listed size takes), whatever its tables claim.
    int64_t samples = 0;
    for (int32_t t = 1; t <= movie->GetTrackCount(); ++t)
      if (const QtMedia* media = movie->GetTrack(t)->GetMedia()) samples += media->GetSampleCount();
    if (samples > int64_t(size / 4)) std::abort();
    for (int32_t t = 1; t <= movie->GetTrackCount(); ++t) {
      const QtTrack* track = movie->GetTrack(t);
      track->GetDuration();
      const QtMedia* media = track->GetMedia();
      if (!media) continue;
      // At most a few thousand samples: enough to reach every branch without slowing the run.
      int64_t time = 0;
      for (int k = 0; k < 4096 && time >= 0; ++k) {
        std::vector<uint8_t> bytes;
        QtSampleDescription description;
        int32_t duration = 0;
        if (media->GetSample(time, &bytes, &description, &duration) != kQtNoError) break;
        time = media->GetNextInterestingTime(time);
      }
    }
  }
  movie.reset();
  QtCloseMovieFile(ref);
  return 0;
}
