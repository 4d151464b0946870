#pragma once
// Our QuickTime movie services: movies, tracks, media and their samples, track references, user
// data, and the movie files that hold them, written in the QuickTime file format so that other
// players read them.
//
// The model follows QuickTime's: a movie owns tracks, a track owns one media, a media holds samples
// (data, duration, sample description) in its own time scale and is placed into its track by an
// edit. Samples added to a new movie stay in memory until the movie is written; a movie read from
// a file reads its samples from that file when asked. A sample copied by reference from a movie read
// from a file stays in that file (kept open while the copy lives) until the copy is written, when its
// bytes go from file to file without passing through memory.
//
// On disk a movie is 'ftyp' ('qt  '), then the sample data ('mdat') and the movie resource
// ('moov'), in either order. Every sample is one chunk, so the sample tables stay simple: sizes
// in 'stsz', one offset per sample in 'stco' (or 'co64' for files past 4 GB), a run-length table of
// durations in 'stts' and one 'stsc' entry per run of samples sharing a description. Files are
// written beside their final name and renamed over it once complete.
//
// Movie services can be switched off for the process (QtSetMovieServicesEnabled(false), or the
// environment variable VELQUIN_NO_QUICKTIME set to anything but "0"): QtEnterMovies then fails and
// callers behave as when QuickTime is not installed.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/QtMovieAtoms.h"

namespace plat {

// Media types and the creation flags of movie files.
constexpr QtOSType kQtVideoMediaType = QtFourCC("vide");
constexpr uint32_t kQtCreateDeleteCurrentFile = 0x80000000u;
constexpr uint32_t kQtCreateDontCreateResFile = 0x10000000u;
// Flattening flags.
constexpr uint32_t kQtFlattenAddMovieToDataFork = 0x01;
constexpr uint32_t kQtFlattenDontInterleave = 0x08;
constexpr uint32_t kQtFlattenMovieResourceFirst = 0x40;
// Play hint asking for high-quality playback (kept on the movie; nothing plays here).
constexpr uint32_t kQtPlayHintHighQuality = 256;

// Switches the movie services on or off for the whole process (tests of the unavailable case).
void QtSetMovieServicesEnabled(bool enabled);
// Whether movie services can start: enabled and not turned off through the environment.
bool QtMovieServicesAvailable();
// Starts and stops the movie services. QtEnterMovies answers kQtNotAvailable when they are off.
QtError QtEnterMovies();
void QtExitMovies();
// The result of the last movie call that failed or succeeded (0).
QtError QtGetMoviesError();

// A file specification: the path of a file that may not exist yet.
struct QtFileSpec {
  std::string path;
  // The last path component.
  std::string Name() const;
};
// Makes a specification. 0 when the file exists, kQtFileNotFound when it does not but its folder
// does, kQtBadName for an empty path or a name over 255 bytes, kQtFileNotFound too when the
// folder is missing (so that callers treat it like any missing file and fail when writing).
QtError QtMakeFileSpec(const std::string& path, QtFileSpec* spec);
bool QtFileExists(const QtFileSpec& spec);
QtError QtDeleteMovieFile(const QtFileSpec& spec);

// A sample description: its format and the bytes after the 16-byte common header. The data
// reference index is filled in by the media when a sample is added.
struct QtSampleDescription {
  QtOSType format = 0;
  std::vector<uint8_t> body;
  bool operator==(const QtSampleDescription&) const = default;
};

class QtMovie;

class QtMedia {
 public:
  QtOSType GetType() const { return type_; }
  int32_t GetTimeScale() const { return timeScale_; }
  // Sum of the sample durations, in the media's time scale.
  int64_t GetDuration() const;
  int32_t GetSampleCount() const { return int32_t(samples_.size()); }

  QtError BeginEdits();
  QtError EndEdits();
  // Adds one sample (data, duration, description) at the end; outside a media edit the result is
  // an error, as it is for an empty sample or a duration below 1. `sampleTime` receives its start.
  QtError AddSample(const void* data, size_t size, int32_t duration, const QtSampleDescription& description,
                    int64_t* sampleTime = nullptr);
  // The same, taking the bytes over instead of copying them.
  QtError AddSample(std::vector<uint8_t>&& data, int32_t duration, const QtSampleDescription& description,
                    int64_t* sampleTime = nullptr);
  // Adds the sample of `source` (a media of another movie) that covers `sourceTime`, with its
  // description and the given duration. Bytes that lie in the source's file are not read: the new
  // sample refers to them there and they are copied when this movie is written; bytes the source
  // holds in memory are copied now. `sourceDuration` receives the source sample's duration.
  QtError AddSampleReference(const QtMedia& source, int64_t sourceTime, int32_t duration,
                             int32_t* sourceDuration = nullptr, int64_t* sampleTime = nullptr);
  // The sample that covers `time`: its bytes, its description and its duration (and its start).
  QtError GetSample(int64_t time, std::vector<uint8_t>* data, QtSampleDescription* description,
                    int32_t* duration, int64_t* sampleTime = nullptr) const;
  // The start of the first sample after `time`; -1 when no sample follows.
  int64_t GetNextInterestingTime(int64_t time) const;
  // The descriptions in order (1-based in the file).
  const std::vector<QtSampleDescription>& GetDescriptions() const { return descriptions_; }

 private:
  friend class QtMovie;
  friend class QtTrack;
  // Where a sample's bytes are: one of the movie's blocks, or one of the files it reads from.
  static constexpr int32_t kInMemory = -1;
  struct Sample {
    uint64_t offset = 0;  // the movie's block number, or the position in its file
    int32_t file = kInMemory;  // kInMemory, or the index of the movie's open file
    uint32_t size = 0;
    int32_t duration = 0;
    int32_t description = 0;  // 0-based
    int64_t start = 0;
  };
  QtMedia(QtMovie* movie, QtOSType type, int32_t timeScale) : movie_(movie), type_(type), timeScale_(timeScale) {}
  int32_t FindSample(int64_t time) const;
  // The index of the description (added when new), 0-based.
  int32_t DescriptionIndex(const QtSampleDescription& description);
  void AppendSample(Sample sample, int64_t* sampleTime);

  QtMovie* movie_;
  QtOSType type_;
  int32_t timeScale_;
  bool editing_ = false;
  std::vector<Sample> samples_;
  std::vector<QtSampleDescription> descriptions_;
};

class QtTrack {
 public:
  int32_t GetId() const { return id_; }
  // Width and height in 16.16 fixed point.
  int32_t GetWidthFixed() const { return width_; }
  int32_t GetHeightFixed() const { return height_; }
  int16_t GetVolume() const { return volume_; }
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  QtMedia* GetMedia() const { return media_.get(); }

  // Makes the track's media (one per track).
  QtError NewMedia(QtOSType type, int32_t timeScale, QtMedia** media);
  // Places the media part [mediaTime, mediaTime + mediaDuration) at trackTime (only 0: after what
  // is there) at the given rate (only 1.0 is played back as written).
  QtError InsertMedia(int64_t trackTime, int64_t mediaTime, int64_t mediaDuration, double rate);
  // Adds a reference of that type to another track of the same movie; `index` receives its 1-based
  // position among this track's references of that type. Referring twice to one track gives the
  // index it already has.
  QtError AddReference(const QtTrack* referenced, QtOSType type, int32_t* index);
  // The referenced track ids of one type, in index order.
  std::vector<int32_t> GetReferences(QtOSType type) const;
  // The track's length in the movie's time scale (its edits).
  int64_t GetDuration() const;

 private:
  friend class QtMovie;
  struct Edit {
    int64_t mediaTime = 0;
    int64_t mediaDuration = 0;
    double rate = 1.0;
  };
  QtTrack(QtMovie* movie, int32_t id, int32_t width, int32_t height, int16_t volume)
      : movie_(movie), id_(id), width_(width), height_(height), volume_(volume) {}

  QtMovie* movie_;
  int32_t id_;
  int32_t width_;
  int32_t height_;
  int16_t volume_;
  bool enabled_ = true;
  std::unique_ptr<QtMedia> media_;
  std::vector<Edit> edits_;
  // Reference types in the order first used, each with its track ids.
  std::vector<std::pair<QtOSType, std::vector<int32_t>>> references_;
};

class QtMovie {
 public:
  QtMovie();
  ~QtMovie();
  QtMovie(const QtMovie&) = delete;
  QtMovie& operator=(const QtMovie&) = delete;

  int32_t GetTimeScale() const { return timeScale_; }
  void SetTimeScale(int32_t scale);
  void SetPlayHints(uint32_t hints) { playHints_ = hints; }
  uint32_t GetPlayHints() const { return playHints_; }
  // The longest track, in the movie's time scale.
  int64_t GetDuration() const;

  // A new track; width and height in 16.16 fixed point, volume 8.8 (0x100 full).
  QtError NewTrack(int32_t widthFixed, int32_t heightFixed, int16_t volume, QtTrack** track);
  int32_t GetTrackCount() const { return int32_t(tracks_.size()); }
  // 1-based, in creation order; null out of range.
  QtTrack* GetTrack(int32_t index) const;
  // The first track whose media has that type, or null.
  QtTrack* GetFirstTrackOfType(QtOSType mediaType) const;

  // User data: a whole item of a type (replacing one there) and QuickTime text items (index 1 is the
  // first text of that type; an existing index is replaced).
  void SetUserDataItem(QtOSType type, const std::vector<uint8_t>& bytes);
  QtError AddUserDataText(QtOSType type, const std::string& text, int32_t index, int16_t regionCode);
  // The raw bytes of an item, or null.
  const std::vector<uint8_t>* GetUserDataItem(QtOSType type) const;

  // The movie as a complete file: 'ftyp', then 'moov' before 'mdat' when movieFirst, else after.
  // The file at `path` is replaced only once the new one is complete.
  QtError WriteFile(const std::string& path, bool movieFirst) const;
  // The same contents written to an open file, from its current position; kQtIOErr when a write
  // fails.
  QtError WriteContents(int fd, bool movieFirst) const;

 private:
  friend class QtMedia;
  friend class QtTrack;
  friend QtError QtNewMovieFromFile(int16_t fileRef, std::unique_ptr<QtMovie>* movie);
  // Sample bytes of this movie: from memory for samples added here, from their file for samples
  // read from one.
  bool ReadSampleBytes(const QtMedia::Sample& sample, std::vector<uint8_t>* out) const;
  // The index of a file in this movie's list of open files, added when new.
  int32_t FileIndex(const std::shared_ptr<std::FILE>& file);
  // Keeps a sample's bytes in memory and answers where (the block's number).
  uint64_t StoreSampleBytes(std::vector<uint8_t>&& data);
  std::vector<uint8_t> BuildMovieResource(const std::vector<std::vector<uint64_t>>& offsets, bool wide) const;
  bool Load(std::FILE* file, const std::string& path);

  int32_t timeScale_ = 600;
  uint32_t playHints_ = 0;
  std::vector<std::unique_ptr<QtTrack>> tracks_;
  int32_t nextTrackId_ = 1;
  std::vector<std::pair<QtOSType, std::vector<uint8_t>>> userData_;
  // Samples added to this movie, one block each (a sample's offset is its block's number).
  std::vector<std::vector<uint8_t>> blocks_;
  // The files samples are read from: the movie's own file when it was read from one (index 0), and
  // the files of samples copied by reference. Shared with the movies they came from.
  std::vector<std::shared_ptr<std::FILE>> files_;
};

// Movie files. A file reference is a small positive number naming an open file.
// Creates (or, with kQtCreateDeleteCurrentFile, replaces) an empty movie file and a new empty movie
// meant to be stored into it. Without that flag an existing file gives kQtDuplicateFile.
QtError QtCreateMovieFile(const QtFileSpec& spec, QtOSType creator, int16_t script, uint32_t flags,
                          int16_t* fileRef, std::unique_ptr<QtMovie>* movie);
// Opens an existing movie file for reading.
QtError QtOpenMovieFile(const QtFileSpec& spec, int16_t* fileRef);
// Reads the movie of an open file; its samples are read from the file as they are asked for, so
// the file stays open while the movie lives.
QtError QtNewMovieFromFile(int16_t fileRef, std::unique_ptr<QtMovie>* movie);
// Writes the movie into the open file (the whole file is rewritten); the resource id is kept for
// the call's shape: only -1, the data fork, exists here.
QtError QtAddMovieToStorage(QtMovie* movie, int16_t fileRef, int16_t resourceId);
QtError QtCloseMovieFile(int16_t fileRef);
// Writes a self-contained copy of the movie to a new file and answers the movie read back from it
// (null, and the error in QtGetMoviesError, on failure). The copy is written beside `spec` and read
// back before it takes its place: on any failure a file at `spec` is left as it was and no new
// file is left.
std::unique_ptr<QtMovie> QtFlattenMovieData(QtMovie* movie, uint32_t flattenFlags, const QtFileSpec& spec,
                                            QtOSType creator, int16_t script, uint32_t createFlags);

}  // namespace plat
