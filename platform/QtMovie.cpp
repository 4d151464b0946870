/*
 * Builds QuickTime movies in memory, writes them out as atom files and reads such files back. A
 * QtMovie owns its tracks, a track has at most one media and a list of edits, and a media lists
 * samples whose bytes lie either in the movie's memory blocks or in a file it holds open. Writing
 * lays the samples out one after another and builds the movie resource around their offsets;
 * loading rebuilds the same structures from the tables and leaves the sample bytes on disk. Media
 * must be created before samples, samples added between BeginEdits and EndEdits, and InsertMedia
 * called once the samples exist. File reference numbers live in a locked table, and the last error
 * is kept per thread.
 */
#include "platform/QtMovie.h"
#include "platform/PlatReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

// Atomic because the switch can be flipped in one thread while another asks whether the services
// are available.
std::atomic<bool> g_servicesEnabled{true};
// One value per thread, so a failure in one thread does not show up in another thread's
// QtGetMoviesError.
thread_local QtError g_lastError = kQtNoError;

// Records the result and hands it back, so a function can end with return Fail(...). Success goes
// through here as well, which clears an older error.
QtError Fail(QtError error) {
  g_lastError = error;
  return error;
}

// The largest value of a 32-bit size field. It bounds a single sample, and decides when the data
// atom needs its long header and when the offset table needs 64-bit entries.
constexpr uint64_t kMaxAtomSize = 0xFFFFFFFFull;
// Mac epoch (1904) seconds are left 0: the files carry no dates.
constexpr int32_t kIdentityMatrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

// Open movie files by reference number.
struct OpenFile {
  // The name is what is registered, not an open descriptor; whoever uses the reference number
  // opens the file again by this path.
  std::string path;
  // True for files registered by QtCreateMovieFile, false for those from QtOpenMovieFile.
  // QtAddMovieToStorage refuses a reference without it.
  bool writable = false;
};
// Guards both the table and the counter for the next number; hold it for any access to either.
std::mutex g_filesMutex;
std::map<int16_t, OpenFile> g_files;
// Starts at 1 because 0 is what callers receive when no file could be registered.
int16_t g_nextFileRef = 1;

// Hands out numbers from 1 to 32767 in a circle, passing over those still in use: after 32767
// comes 1 again. Going round instead of reusing the lowest free number keeps a number just closed
// from coming back at once. Returns 0 when all 32767 are taken.
int16_t RegisterFile(const std::string& path, bool writable) {
  std::lock_guard<std::mutex> lock(g_filesMutex);
  for (int tries = 0; tries < 32767; ++tries) {
    int16_t ref = g_nextFileRef;
    g_nextFileRef = g_nextFileRef == 32767 ? 1 : int16_t(g_nextFileRef + 1);
    if (!g_files.count(ref)) {
      g_files[ref] = OpenFile{path, writable};
      return ref;
    }
  }
  return 0;
}

// Copies the entry out under the lock, so the caller can work with it afterwards even if another
// thread closes the reference. `file` is left untouched when the number is unknown.
bool LookUpFile(int16_t ref, OpenFile* file) {
  std::lock_guard<std::mutex> lock(g_filesMutex);
  auto it = g_files.find(ref);
  if (it == g_files.end()) return false;
  *file = it->second;
  return true;
}

// A single write may take fewer bytes than asked, so this goes on from where the last one stopped
// until nothing is left. A call interrupted by a signal is simply repeated. On false, part of the
// data may already be in the file.
bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Copies `size` bytes at `offset` of one file to the current position of another: inside the
// kernel where the file systems allow it, else through `buffer`.
bool CopyFileBytes(int from, uint64_t offset, uint64_t size, int to, std::vector<uint8_t>& buffer) {
  // copy_file_range moves this offset forward itself, so when the kernel gives up halfway the
  // buffered loop carries on at the right byte with what is left of `size`.
  off_t position = off_t(offset);
  bool direct = true;
  while (size > 0) {
    if (direct) {
      const ssize_t n = ::copy_file_range(from, &position, to, nullptr, size, 0);
      if (n > 0) {
        size -= uint64_t(n);
        continue;
      }
      if (n == 0) return false;  // the file ends before the sample
      if (errno == EINTR) continue;
      // These errors mean that the kernel cannot copy between this pair of files, not that the
      // data is bad, so the copy goes on through the buffer. Other errors end it.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF &&
          errno != EPERM)
        return false;
      // Once refused, the kernel copy is not tried again for the rest of this range.
      direct = false;
    }
    // At most 1 MiB at a time, so a large sample does not need a buffer of its own size. The
    // caller passes the same buffer for one sample after another, which saves allocations.
    buffer.resize(size_t(std::min<uint64_t>(size, 1u << 20)));
    // pread takes its own position and leaves the descriptor's alone, which matters because
    // several movies can share one open file.
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), position);
    if (n < 0 && errno == EINTR) continue;
    // A read of 0 bytes counts as a failure too: the source ended before the whole sample was
    // copied.
    if (n <= 0 || !WriteAll(to, buffer.data(), size_t(n))) return false;
    position += n;
    size -= uint64_t(n);
  }
  return true;
}

// The nine entries in file order. In QuickTime matrices the last column is 2.30 fixed point and
// the others 16.16, so 0x10000 and 0x40000000 both stand for 1.0.
void WriteMatrix(QtByteWriter& out) {
  for (int32_t v : kIdentityMatrix) out.I32(v);
}

// A media's duration scaled into another time scale, rounded up so nothing is cut.
int64_t Rescale(int64_t value, int32_t from, int32_t to) {
  // Equal scales need no arithmetic, and a scale of 0 or less would make the division below
  // meaningless, so the value comes back unchanged.
  if (from <= 0 || from == to) return value;
  // Adding from - 1 before the division rounds up. 150 units at 600 a second in a scale of 30:
  // (150 * 30 + 599) / 600 = 8, where the exact value is 7.5.
  return (value * to + from - 1) / from;
}

}  // namespace

void QtSetMovieServicesEnabled(bool enabled) { g_servicesEnabled = enabled; }

// Both switches must agree: the one set in the program and the environment variable. The variable
// turns the services off unless it is unset, empty or exactly "0". It is read again at each call,
// so a change takes effect at once.
bool QtMovieServicesAvailable() {
  if (!g_servicesEnabled) return false;
  const char* off = std::getenv("VELQUIN_NO_QUICKTIME");
  return off == nullptr || off[0] == '\0' || std::strcmp(off, "0") == 0;
}

// Opens nothing; it reports whether the services are available and leaves the answer as this
// thread's last error.
QtError QtEnterMovies() { return Fail(QtMovieServicesAvailable() ? kQtNoError : kQtNotAvailable); }

void QtExitMovies() {}

QtError QtGetMoviesError() { return g_lastError; }

// The part after the last slash, or the whole path when it has none. A path that ends in a slash
// gives an empty name.
std::string QtFileSpec::Name() const {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Checks a path and stores it. The result is returned directly and does not become the thread's
// last error.
QtError QtMakeFileSpec(const std::string& path, QtFileSpec* spec) {
  spec->path.clear();
  if (path.empty() || path.back() == '/') return kQtBadName;
  QtFileSpec made{path};
  // Counted in bytes, and for the last component alone; the length of the directories before it is
  // not limited here.
  if (made.Name().size() > 255) return kQtBadName;
  // Filled in before the file is looked up, so that kQtFileNotFound still leaves a usable spec:
  // that is the normal case for a file about to be created.
  spec->path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? kQtBadName : kQtNoError;
  return kQtFileNotFound;
}

// True for regular files and links to them; a directory or a device of that name counts as not
// existing.
bool QtFileExists(const QtFileSpec& spec) {
  struct stat st {};
  return !spec.path.empty() && ::stat(spec.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

QtError QtDeleteMovieFile(const QtFileSpec& spec) {
  if (spec.path.empty()) return kQtBadName;
  if (::unlink(spec.path.c_str()) == 0) return kQtNoError;
  return errno == ENOENT ? kQtFileNotFound : kQtIOErr;
}

// ---------------------------------------------------------------------------------------------
// Media

int64_t QtMedia::GetDuration() const {
  // Samples follow one another without gaps, so the end of the last one is the length of the
  // media, in the media's own time scale.
  return samples_.empty() ? 0 : samples_.back().start + samples_.back().duration;
}

QtError QtMedia::BeginEdits() {
  // Both ways of adding samples are refused while this flag is off. Calls do not nest: one
  // EndEdits closes the media whatever the number of BeginEdits before it.
  editing_ = true;
  return Fail(kQtNoError);
}

QtError QtMedia::EndEdits() {
  editing_ = false;
  return Fail(kQtNoError);
}

// Copies the caller's bytes into a vector and passes them to the overload below, which makes the
// other checks. A null pointer is refused here even with a size of 0, since the copy would be
// built from it.
QtError QtMedia::AddSample(const void* data, size_t size, int32_t duration, const QtSampleDescription& description,
                           int64_t* sampleTime) {
  if (data == nullptr) return Fail(kQtParamErr);
  const auto* p = static_cast<const uint8_t*>(data);
  return AddSample(std::vector<uint8_t>(p, p + size), duration, description, sampleTime);
}

// Takes over the bytes as a new memory block of the movie and appends a sample that points to it.
// Outside an edit session, or with no data or a duration below 1, nothing is stored.
QtError QtMedia::AddSample(std::vector<uint8_t>&& data, int32_t duration, const QtSampleDescription& description,
                           int64_t* sampleTime) {
  // Taken before the move below, after which `data` can no longer be asked for its size.
  const size_t size = data.size();
  if (!editing_ || size == 0 || size > kMaxAtomSize || duration < 1) return Fail(kQtParamErr);
  Sample sample;
  sample.description = DescriptionIndex(description);
  // For a sample in memory, `offset` is the index of its block, not a byte position.
  // ReadSampleBytes and WriteContents tell the two meanings apart by `file`.
  sample.offset = movie_->StoreSampleBytes(std::move(data));
  sample.file = kInMemory;
  sample.size = uint32_t(size);
  sample.duration = duration;
  AppendSample(sample, sampleTime);
  return Fail(kQtNoError);
}

// Adds the source's sample that covers `sourceTime`, whole even when the time falls in its middle,
// with a duration of the caller's choice. A sample that lies in a file is shared without reading
// it; one in memory is copied. A media cannot take references to its own samples.
QtError QtMedia::AddSampleReference(const QtMedia& source, int64_t sourceTime, int32_t duration,
                                    int32_t* sourceDuration, int64_t* sampleTime) {
  const int32_t index = source.FindSample(sourceTime);
  if (index < 0 || &source == this) return Fail(kQtParamErr);
  const Sample& from = source.samples_[size_t(index)];
  // Set as soon as the sample is found, so the caller may have it even when the adding then fails.
  if (sourceDuration) *sourceDuration = from.duration;
  // A memory block belongs to the source's movie and may go away with it, so the bytes are copied
  // into this movie and added as an ordinary sample.
  if (from.file == kInMemory) {
    std::vector<uint8_t> bytes;
    if (!source.movie_->ReadSampleBytes(from, &bytes)) return Fail(kQtIOErr);
    return AddSample(std::move(bytes), duration, source.descriptions_[size_t(from.description)], sampleTime);
  }
  if (!editing_ || from.size == 0 || duration < 1) return Fail(kQtParamErr);
  Sample sample;
  sample.description = DescriptionIndex(source.descriptions_[size_t(from.description)]);
  sample.offset = from.offset;
  // Sharing the open file keeps it open for this movie too, so the source movie can be destroyed
  // and the sample stays readable.
  sample.file = movie_->FileIndex(source.movie_->files_[size_t(from.file)]);
  sample.size = from.size;
  sample.duration = duration;
  AppendSample(sample, sampleTime);
  return Fail(kQtNoError);
}

// Equal descriptions share one entry. The index is 0-based here; the file's tables count the same
// entries from 1. Entries are appended at the end, so indices already stored in samples stay
// right.
int32_t QtMedia::DescriptionIndex(const QtSampleDescription& description) {
  for (size_t i = 0; i < descriptions_.size(); ++i)
    if (descriptions_[i] == description) return int32_t(i);
  descriptions_.push_back(description);
  return int32_t(descriptions_.size() - 1);
}

void QtMedia::AppendSample(Sample sample, int64_t* sampleTime) {
  // Must come before the push: GetDuration reads the last sample, which is then still the previous
  // one. After it, the new sample would be measured against itself.
  sample.start = GetDuration();
  samples_.push_back(sample);
  if (sampleTime) *sampleTime = sample.start;
}

// Index of the sample that covers `time`, or -1 outside the media. The search finds the first
// sample starting after `time`, and the one before it is the answer. With durations 10 and 20 the
// starts are 0 and 10: time 9 gives 0, time 10 gives 1, time 30 gives -1.
int32_t QtMedia::FindSample(int64_t time) const {
  if (time < 0 || samples_.empty() || time >= GetDuration()) return -1;
  auto it = std::upper_bound(samples_.begin(), samples_.end(), time,
                             [](int64_t t, const Sample& s) { return t < s.start; });
  return int32_t(it - samples_.begin()) - 1;
}

// The time may lie anywhere within the sample; `sampleTime` tells where it really begins. Each
// output may be null when it is not wanted.
QtError QtMedia::GetSample(int64_t time, std::vector<uint8_t>* data, QtSampleDescription* description,
                           int32_t* duration, int64_t* sampleTime) const {
  int32_t index = FindSample(time);
  if (index < 0) return Fail(kQtParamErr);
  const Sample& sample = samples_[index];
  // The read comes first, as it is the one step that can still fail: on kQtIOErr the other outputs
  // are unchanged.
  if (data && !movie_->ReadSampleBytes(sample, data)) return Fail(kQtIOErr);
  if (description) *description = descriptions_[sample.description];
  if (duration) *duration = sample.duration;
  if (sampleTime) *sampleTime = sample.start;
  return Fail(kQtNoError);
}

// Start of the first sample that begins strictly after `time`, or -1 when there is none. Passing
// each result back in steps through the samples; starting from -1 gives the first one, at 0.
int64_t QtMedia::GetNextInterestingTime(int64_t time) const {
  auto it = std::upper_bound(samples_.begin(), samples_.end(), time,
                             [](int64_t t, const Sample& s) { return t < s.start; });
  return it == samples_.end() ? -1 : it->start;
}

// ---------------------------------------------------------------------------------------------
// Tracks

QtError QtTrack::NewMedia(QtOSType type, int32_t timeScale, QtMedia** media) {
  if (media) *media = nullptr;
  if (media_ || timeScale <= 0) return Fail(kQtParamErr);
  media_.reset(new QtMedia(movie_, type, timeScale));
  if (media) *media = media_.get();
  return Fail(kQtNoError);
}

// Appends an edit that plays a stretch of the media, given in media units. The stretch must lie
// within the samples already added, so this comes after AddSample. Edits are kept in the order of
// the calls.
QtError QtTrack::InsertMedia(int64_t trackTime, int64_t mediaTime, int64_t mediaDuration, double rate) {
  if (!media_ || trackTime < 0 || mediaTime < 0 || mediaDuration <= 0 || rate <= 0.0 ||
      mediaTime + mediaDuration > media_->GetDuration())
    return Fail(kQtParamErr);
  edits_.push_back(Edit{mediaTime, mediaDuration, rate});
  return Fail(kQtNoError);
}

// Gives the 1-based place of the referenced track among this track's references of that type.
// Referring to the same track twice adds nothing and returns the first place again. The track must
// belong to the same movie, as an ID means nothing in another one.
QtError QtTrack::AddReference(const QtTrack* referenced, QtOSType type, int32_t* index) {
  if (index) *index = 0;
  if (referenced == nullptr || referenced->movie_ != movie_ || referenced == this) return Fail(kQtParamErr);
  auto list = std::find_if(references_.begin(), references_.end(), [&](const auto& r) { return r.first == type; });
  if (list == references_.end()) {
    references_.push_back({type, {}});
    // The push may have moved the list, so the iterator is taken anew; the same holds for the IDs
    // below.
    list = references_.end() - 1;
  }
  auto& ids = list->second;
  auto found = std::find(ids.begin(), ids.end(), referenced->id_);
  if (found == ids.end()) {
    ids.push_back(referenced->id_);
    found = ids.end() - 1;
  }
  if (index) *index = int32_t(found - ids.begin()) + 1;
  return Fail(kQtNoError);
}

// Track IDs, not indices, in the order that AddReference numbered them; empty when there are none
// of this type.
std::vector<int32_t> QtTrack::GetReferences(QtOSType type) const {
  for (const auto& r : references_)
    if (r.first == type) return r.second;
  return {};
}

// Length in the movie's time scale, added up edit by edit. Each edit is rounded on its own exactly
// as BuildMovieResource does for the edit list, so the track header agrees with the sum of its
// entries. An edit of 300 units at rate 2.0 lasts 150; from a scale of 600 to 30 that makes 8.
int64_t QtTrack::GetDuration() const {
  if (!media_) return 0;
  int64_t total = 0;
  for (const Edit& edit : edits_)
    total += Rescale(int64_t(double(edit.mediaDuration) / edit.rate + 0.5), media_->timeScale_, movie_->timeScale_);
  return total;
}

// ---------------------------------------------------------------------------------------------
// Movies

QtMovie::QtMovie() = default;

QtMovie::~QtMovie() = default;

// Zero and negative values are ignored, since durations are divided and multiplied by this. Edits
// are kept in media units, so a change here needs no conversion of what is already stored.
void QtMovie::SetTimeScale(int32_t scale) {
  if (scale > 0) timeScale_ = scale;
}

// The tracks play side by side, so the longest one sets the length; 0 without tracks.
int64_t QtMovie::GetDuration() const {
  int64_t longest = 0;
  for (const auto& track : tracks_) longest = std::max(longest, track->GetDuration());
  return longest;
}

QtError QtMovie::NewTrack(int32_t widthFixed, int32_t heightFixed, int16_t volume, QtTrack** track) {
  if (track) *track = nullptr;
  if (widthFixed < 0 || heightFixed < 0) return Fail(kQtParamErr);
  // The movie owns the track through a smart pointer, so the address given out stays the same when
  // the list grows.
  tracks_.emplace_back(new QtTrack(this, nextTrackId_++, widthFixed, heightFixed, volume));
  if (track) *track = tracks_.back().get();
  return Fail(kQtNoError);
}

// Counts from 1, unlike the list behind it; an index out of range gives null.
QtTrack* QtMovie::GetTrack(int32_t index) const {
  if (index < 1 || index > int32_t(tracks_.size())) return nullptr;
  return tracks_[index - 1].get();
}

// Tracks whose media has not been made yet are passed over.
QtTrack* QtMovie::GetFirstTrackOfType(QtOSType mediaType) const {
  for (const auto& track : tracks_)
    if (track->media_ && track->media_->type_ == mediaType) return track.get();
  return nullptr;
}

// Replaces the item of this type where it stands, or adds one at the end, so items keep their
// order in the file.
void QtMovie::SetUserDataItem(QtOSType type, const std::vector<uint8_t>& bytes) {
  for (auto& item : userData_)
    if (item.first == type) {
      item.second = bytes;
      return;
    }
  userData_.push_back({type, bytes});
}

QtError QtMovie::AddUserDataText(QtOSType type, const std::string& text, int32_t index, int16_t regionCode) {
  // The length goes into a 16-bit field, hence the limit of 65535 bytes.
  if (index != 1 || text.size() > 0xFFFF) return Fail(kQtParamErr);
  // One text per type here: the international text entry is its 16-bit length, its 16-bit region
  // (language) code and the bytes.
  QtByteWriter entry;
  // A text of 3 bytes makes an entry of 7: two for the length, two for the region, then the text.
  entry.U16(uint16_t(text.size()));
  entry.I16(regionCode);
  entry.Bytes(text.data(), text.size());
  SetUserDataItem(type, entry.Data());
  return Fail(kQtNoError);
}

// Points into the movie's own list, or is null when the type is absent. Do not keep it across a
// call that sets user data, which may move or replace the bytes.
const std::vector<uint8_t>* QtMovie::GetUserDataItem(QtOSType type) const {
  for (const auto& item : userData_)
    if (item.first == type) return &item.second;
  return nullptr;
}

// Returns the block's index, which becomes the sample's offset. Blocks are appended, so earlier
// indices keep their meaning.
uint64_t QtMovie::StoreSampleBytes(std::vector<uint8_t>&& data) {
  blocks_.push_back(std::move(data));
  return blocks_.size() - 1;
}

bool QtMovie::ReadSampleBytes(const QtMedia::Sample& sample, std::vector<uint8_t>* out) const {
  if (sample.file == QtMedia::kInMemory) {
    // The sizes are compared as well, so a sample that does not match its block is reported as a
    // read error.
    if (sample.offset >= blocks_.size() || blocks_[sample.offset].size() != sample.size) return false;
    out->assign(blocks_[sample.offset].begin(), blocks_[sample.offset].end());
    return true;
  }
  if (size_t(sample.file) >= files_.size()) return false;
  out->resize(sample.size);
  // Reads at a given position without moving the file's own, so movies that share the file do not
  // disturb one another. A short read counts as failure.
  return ::pread(fileno(files_[size_t(sample.file)].get()), out->data(), sample.size, off_t(sample.offset)) ==
         ssize_t(sample.size);
}

// Files are told apart by their shared handle, not by name. Holding the pointer in the list is
// what keeps the file open for this movie's samples.
int32_t QtMovie::FileIndex(const std::shared_ptr<std::FILE>& file) {
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i] == file) return int32_t(i);
  files_.push_back(file);
  return int32_t(files_.size() - 1);
}

// Builds the whole 'moov' atom in memory. `offsets` holds, per track and in sample order, the
// absolute file position of each sample; `wide` picks 64-bit entries for them. WriteContents calls
// it more than once, as the size of the result can itself move the data. Atoms are nested, so an
// inner one must be ended before the one around it.
std::vector<uint8_t> QtMovie::BuildMovieResource(const std::vector<std::vector<uint64_t>>& offsets, bool wide) const {
  QtByteWriter out;
  size_t moov = out.BeginAtom(QtFourCC("moov"));

  size_t mvhd = out.BeginAtom(QtFourCC("mvhd"));
  out.U32(0);  // version, flags
  out.U32(0);  // creation
  out.U32(0);  // modification
  out.I32(timeScale_);
  out.U32(uint32_t(GetDuration()));
  out.U32(0x00010000);  // rate 1.0
  out.U16(0x0100);      // volume 1.0
  out.Zeros(10);
  WriteMatrix(out);
  out.Zeros(6 * 4);  // preview time, preview duration, poster, selection time and duration, current time
  // The ID the next new track would get; readers of the format expect it here at the end of the
  // movie header.
  out.I32(nextTrackId_);
  out.EndAtom(mvhd);

  for (size_t t = 0; t < tracks_.size(); ++t) {
    const QtTrack& track = *tracks_[t];
    const QtMedia* media = track.media_.get();
    size_t trak = out.BeginAtom(QtFourCC("trak"));

    size_t tkhd = out.BeginAtom(QtFourCC("tkhd"));
    // Flags: enabled 1, in movie 2, in preview 4.
    out.U32(track.enabled_ ? 0x7 : 0x6);
    // Creation and modification times, left 0 as in the movie header.
    out.U32(0);
    out.U32(0);
    out.I32(track.id_);
    out.U32(0);
    out.U32(uint32_t(track.GetDuration()));
    out.Zeros(8);
    out.U16(0);  // layer
    out.U16(0);  // alternate group
    out.I16(track.volume_);
    out.U16(0);
    WriteMatrix(out);
    // Width and height go out as they were given to NewTrack or read by Load, without conversion.
    out.I32(track.width_);
    out.I32(track.height_);
    out.EndAtom(tkhd);

    // Without a media there is no time scale to convert the edits from.
    if (!track.edits_.empty() && media) {
      size_t edts = out.BeginAtom(QtFourCC("edts"));
      size_t elst = out.BeginAtom(QtFourCC("elst"));
      out.U32(0);
      out.U32(uint32_t(track.edits_.size()));
      for (const auto& edit : track.edits_) {
        // Length of the edit in movie time, then its start in media time, then its rate. The first
        // must be computed as in QtTrack::GetDuration, or the entries would not add up to the
        // track's length.
        out.U32(uint32_t(Rescale(int64_t(double(edit.mediaDuration) / edit.rate + 0.5), media->timeScale_,
                                 timeScale_)));
        out.U32(uint32_t(edit.mediaTime));
        out.Fixed(edit.rate);
      }
      out.EndAtom(elst);
      out.EndAtom(edts);
    }

    if (!track.references_.empty()) {
      size_t tref = out.BeginAtom(QtFourCC("tref"));
      // One inner atom for each type, holding track IDs. Their order matters: the indices returned
      // by AddReference count along it.
      for (const auto& [type, ids] : track.references_) {
        size_t entry = out.BeginAtom(type);
        for (int32_t id : ids) out.I32(id);
        out.EndAtom(entry);
      }
      out.EndAtom(tref);
    }

    if (media) {
      size_t mdia = out.BeginAtom(QtFourCC("mdia"));
      size_t mdhd = out.BeginAtom(QtFourCC("mdhd"));
      out.U32(0);
      out.U32(0);
      out.U32(0);
      out.I32(media->timeScale_);
      // In the media's own scale, unlike the track header above, which uses the movie's.
      out.U32(uint32_t(media->GetDuration()));
      out.U16(0);  // language: English
      out.U16(0);  // quality
      out.EndAtom(mdhd);

      const bool video = media->type_ == kQtVideoMediaType;
      size_t hdlr = out.BeginAtom(QtFourCC("hdlr"));
      out.U32(0);
      out.U32(QtFourCC("mhlr"));
      out.U32(media->type_);
      out.U32(0);
      out.U32(0);
      out.U32(0);
      std::string name = video ? "Video Media Handler" : QtFourCCText(media->type_) + " Media Handler";
      // The name is a counted string: one length byte, then the characters with no ending zero.
      out.U8(uint8_t(name.size()));
      out.Bytes(name.data(), name.size());
      out.EndAtom(hdlr);

      size_t minf = out.BeginAtom(QtFourCC("minf"));
      if (video) {
        size_t vmhd = out.BeginAtom(QtFourCC("vmhd"));
        out.U32(1);         // version 0, flags 1 ("no lean ahead")
        out.U16(0x40);      // graphics mode: copy
        out.Zeros(6);       // opcolor
        out.EndAtom(vmhd);
      } else {
        // Media other than video get the generic header instead of the video one.
        size_t gmhd = out.BeginAtom(QtFourCC("gmhd"));
        size_t gmin = out.BeginAtom(QtFourCC("gmin"));
        out.U32(0);
        out.U16(0x40);
        out.U16(0x8000);
        out.U16(0x8000);
        out.U16(0x8000);
        out.U16(0);  // balance
        out.U16(0);
        out.EndAtom(gmin);
        out.EndAtom(gmhd);
      }
      // A second 'hdlr', here inside 'minf': it names the handler that fetches the data, while the
      // first names the one for the media type.
      size_t dhlr = out.BeginAtom(QtFourCC("hdlr"));
      out.U32(0);
      out.U32(QtFourCC("dhlr"));
      out.U32(QtFourCC("alis"));
      out.U32(0);
      out.U32(0);
      out.U32(0);
      std::string dataName = "Alias Data Handler";
      out.U8(uint8_t(dataName.size()));
      out.Bytes(dataName.data(), dataName.size());
      out.EndAtom(dhlr);
      size_t dinf = out.BeginAtom(QtFourCC("dinf"));
      size_t dref = out.BeginAtom(QtFourCC("dref"));
      out.U32(0);
      out.U32(1);
      size_t alis = out.BeginAtom(QtFourCC("alis"));
      out.U32(1);  // flags: the data is in this file
      out.EndAtom(alis);
      out.EndAtom(dref);
      out.EndAtom(dinf);

      size_t stbl = out.BeginAtom(QtFourCC("stbl"));
      size_t stsd = out.BeginAtom(QtFourCC("stsd"));
      out.U32(0);
      out.U32(uint32_t(media->descriptions_.size()));
      for (const auto& description : media->descriptions_) {
        size_t entry = out.BeginAtom(description.format);
        // Each entry is its size and format, 6 reserved bytes, a 2-byte data reference index and
        // the body. That makes 16 bytes before the body, the figure Load subtracts.
        out.Zeros(6);
        out.U16(1);  // data reference index: the one 'alis' entry
        out.Bytes(description.body);
        out.EndAtom(entry);
      }
      out.EndAtom(stsd);

      const auto& samples = media->samples_;
      size_t stts = out.BeginAtom(QtFourCC("stts"));
      out.U32(0);
      // The number of runs is known once they are written, so its place is noted and patched
      // afterwards.
      size_t countAt = out.Size();
      out.U32(0);
      uint32_t runs = 0;
      // Neighbours with equal durations become one entry of count and duration: 10, 10, 20 gives
      // (2, 10) and (1, 20).
      for (size_t i = 0; i < samples.size();) {
        size_t j = i;
        while (j < samples.size() && samples[j].duration == samples[i].duration) ++j;
        out.U32(uint32_t(j - i));
        out.I32(samples[i].duration);
        ++runs;
        i = j;
      }
      out.PatchU32(countAt, runs);
      out.EndAtom(stts);

      size_t stsc = out.BeginAtom(QtFourCC("stsc"));
      out.U32(0);
      countAt = out.Size();
      out.U32(0);
      runs = 0;
      for (size_t i = 0; i < samples.size(); ++i) {
        // An entry holds until the next one begins, so one is needed just where the description
        // changes. Descriptions 0, 0, 1 give (1, 1, 1) and (3, 1, 2), both chunk and description
        // counted from 1.
        if (i > 0 && samples[i].description == samples[i - 1].description) continue;
        out.U32(uint32_t(i + 1));  // first chunk: one sample per chunk
        out.U32(1);
        out.U32(uint32_t(samples[i].description + 1));
        ++runs;
      }
      out.PatchU32(countAt, runs);
      out.EndAtom(stsc);

      size_t stsz = out.BeginAtom(QtFourCC("stsz"));
      out.U32(0);
      out.U32(0);  // sizes differ: listed
      out.U32(uint32_t(samples.size()));
      for (const auto& sample : samples) out.U32(sample.size);
      out.EndAtom(stsz);

      // With one sample per chunk, this table of chunk offsets has one entry per sample.
      size_t stco = out.BeginAtom(QtFourCC(wide ? "co64" : "stco"));
      out.U32(0);
      out.U32(uint32_t(samples.size()));
      for (size_t i = 0; i < samples.size(); ++i) {
        // `offsets` must hold an entry for every sample of every track that has a media;
        // WriteContents builds it in that shape.
        uint64_t offset = offsets[t][i];
        if (wide)
          out.U64(offset);
        else
          out.U32(uint32_t(offset));
      }
      out.EndAtom(stco);
      out.EndAtom(stbl);
      out.EndAtom(minf);
      out.EndAtom(mdia);
    }
    out.EndAtom(trak);
  }

  if (!userData_.empty()) {
    size_t udta = out.BeginAtom(QtFourCC("udta"));
    for (const auto& [type, bytes] : userData_) {
      size_t item = out.BeginAtom(type);
      out.Bytes(bytes);
      out.EndAtom(item);
    }
    out.U32(0);  // the list's terminator
    out.EndAtom(udta);
  }
  out.EndAtom(moov);
  return std::move(out.Data());
}

QtError QtMovie::WriteFile(const std::string& path, bool movieFirst) const {
  // The movie may be reading samples from the very file it is written to, so the new contents go
  // through a replacing file and not straight over the old one.
  ReplacingFile file(path);
  if (!file.IsOpen()) return Fail(kQtIOErr);
  const QtError error = WriteContents(file.Descriptor(), movieFirst);
  // Commit is told whether the writing went well, and its answer decides the result: good contents
  // still give an error when they could not be put in place.
  return Fail(file.Commit(error == kQtNoError) ? kQtNoError : kQtIOErr);
}

QtError QtMovie::WriteContents(int fd, bool movieFirst) const {
  // Sample data, track after track, and where each sample lands relative to the data's start.
  uint64_t dataBytes = 0;
  // One list per track, left empty for a track without media, so that index t means the same track
  // here and in BuildMovieResource.
  std::vector<std::vector<uint64_t>> relative(tracks_.size());
  for (size_t t = 0; t < tracks_.size(); ++t) {
    if (!tracks_[t]->media_) continue;
    for (const auto& sample : tracks_[t]->media_->samples_) {
      relative[t].push_back(dataBytes);
      dataBytes += sample.size;
    }
  }
  QtByteWriter head;
  size_t ftyp = head.BeginAtom(QtFourCC("ftyp"));
  head.U32(QtFourCC("qt  "));
  head.U32(0x20050300);
  head.U32(QtFourCC("qt  "));
  head.EndAtom(ftyp);

  // An 'mdat' past 4 GB takes the 64-bit size form (16-byte header).
  const bool bigData = dataBytes + 8 > kMaxAtomSize;
  // The 8 added in the test above is the short header, which the atom's size includes: 0xFFFFFFF7
  // bytes of data still fit the 32-bit form, one more does not.
  const uint64_t mdatHeader = bigData ? 16 : 8;
  // Turns positions within the data into positions in the file, for a given start of the data.
  auto place = [&](uint64_t dataStart) {
    std::vector<std::vector<uint64_t>> absolute = relative;
    for (auto& list : absolute)
      for (auto& offset : list) offset += dataStart;
    return absolute;
  };
  std::vector<uint8_t> moov;
  uint64_t dataStart = 0;
  bool wide = false;
  // With the movie first, its size shifts the data, and the shift can push offsets past 32 bits,
  // which makes the movie bigger again. The first pass yields a size, the second decides on `wide`
  // with that size counted in. With the movie last, both passes give the same result.
  for (int pass = 0; pass < 2; ++pass) {
    // The resource's size does not depend on the offsets' values, only on their width.
    uint64_t probeStart = movieFirst ? head.Size() + moov.size() + mdatHeader : head.Size() + mdatHeader;
    wide = probeStart + dataBytes > kMaxAtomSize;
    dataStart = probeStart;
    moov = BuildMovieResource(place(dataStart), wide);
  }
  if (movieFirst) {
    // The second pass may have switched to wide offsets and so changed the size; the start is
    // computed again from the resource as it now is. This last build changes values, not the size,
    // so the offsets hold.
    dataStart = head.Size() + moov.size() + mdatHeader;
    moov = BuildMovieResource(place(dataStart), wide);
  }

  bool ok = WriteAll(fd, head.Data().data(), head.Size());
  if (ok && movieFirst) ok = WriteAll(fd, moov.data(), moov.size());
  QtByteWriter mdat;
  if (bigData) {
    // A size of 1 announces that the real size follows the type as 64 bits; it counts the 16
    // header bytes too.
    mdat.U32(1);
    mdat.U32(QtFourCC("mdat"));
    mdat.U64(dataBytes + 16);
  } else {
    mdat.U32(uint32_t(dataBytes + 8));
    mdat.U32(QtFourCC("mdat"));
  }
  if (ok) ok = WriteAll(fd, mdat.Data().data(), mdat.Size());
  std::vector<uint8_t> buffer;
  // Must visit tracks and samples in the same order as the loop that filled `relative`, and write
  // exactly sample.size bytes for each, or the offsets already written would point elsewhere.
  for (size_t t = 0; ok && t < tracks_.size(); ++t) {
    if (!tracks_[t]->media_) continue;
    for (const auto& sample : tracks_[t]->media_->samples_) {
      // Samples kept in memory are written from their blocks; the others go from their file to
      // this one directly.
      if (sample.file == QtMedia::kInMemory) {
        ok = sample.offset < blocks_.size() && blocks_[sample.offset].size() == sample.size &&
             WriteAll(fd, blocks_[sample.offset].data(), sample.size);
      } else {
        ok = size_t(sample.file) < files_.size() &&
             CopyFileBytes(fileno(files_[size_t(sample.file)].get()), sample.offset, sample.size, fd, buffer);
      }
      // Leaves the inner loop; the outer one stops on its own condition.
      if (!ok) break;
    }
  }
  if (ok && !movieFirst) ok = WriteAll(fd, moov.data(), moov.size());
  return Fail(ok ? kQtNoError : kQtIOErr);
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Where an atom's contents lie in the buffer, its header left out. Positions count from the start
// of the buffer, not of the enclosing atom, so they can be passed straight back to ListAtoms.
struct AtomSpan {
  QtOSType type = 0;
  uint64_t start = 0;  // of the contents
  uint64_t size = 0;   // of the contents
};

// The atoms directly inside [begin, end) of a buffer.
bool ListAtoms(const std::vector<uint8_t>& buffer, uint64_t begin, uint64_t end, std::vector<AtomSpan>* atoms) {
  atoms->clear();
  uint64_t pos = begin;
  // Fewer than 8 bytes left over cannot hold a header and are ignored, as the zero that closes a
  // user data list needs.
  while (pos + 8 <= end) {
    QtByteReader in(buffer.data() + pos, size_t(end - pos));
    uint64_t size = in.U32();
    QtOSType type = in.U32();
    uint64_t header = 8;
    // A size of 1 means that a 64-bit size follows the type; 0 means that the atom reaches to the
    // end of its parent.
    if (size == 1) {
      size = in.U64();
      header = 16;
    } else if (size == 0) {
      size = end - pos;
    }
    // Compared with the room left rather than added to `pos`, as a huge 64-bit size would wrap
    // around. A size of at least the header also guarantees that the loop moves on.
    if (in.Failed() || size < header || size > end - pos) return false;
    atoms->push_back(AtomSpan{type, pos + header, size - header});
    pos += size;
  }
  return true;
}

// The first atom of the type, or null. The pointer goes into the given list and is good while that
// list is unchanged.
const AtomSpan* FindAtom(const std::vector<AtomSpan>& atoms, QtOSType type) {
  for (const auto& atom : atoms)
    if (atom.type == type) return &atom;
  return nullptr;
}

// 256 MiB. The movie resource is read into memory whole, so a larger one is refused before its
// buffer is made.
constexpr uint64_t kMaxMovieResource = 256ull << 20;
// Every sample read is kept (its place, size, duration and start: some 40 bytes while loading), so
// the samples a movie may claim are bounded by its file: four bytes of file a sample, what a listed
// size takes in the sample-size table, and a few million in all. A constant sample size needs no
// table, so a small one would let each track claim a sample for every few bytes of the whole file,
// and tracks may all claim the same bytes; no frame is that small (sound's one-byte samples are
// the case, and this reader takes video), so such a size is refused.
constexpr uint64_t kFileBytesPerSample = 4;
// 4,194,304 samples. A 1 MiB file may claim 262,144 at four bytes each; from 16 MiB on, this limit
// is the lower one.
constexpr uint64_t kMaxMovieSamples = uint64_t{1} << 22;
constexpr uint32_t kMinConstantSampleSize = 16;

}  // namespace

// Fills a newly made movie from an open file. On false the movie may be half filled and should be
// dropped, and `file` still belongs to the caller; on true the movie owns it and closes it. Sample
// bytes are not read, but their places are checked against the file's size.
bool QtMovie::Load(std::FILE* file, const std::string& path) {
  (void)path;
  // Find the movie resource among the top-level atoms.
  struct stat st {};
  if (::fstat(fileno(file), &st) != 0) return false;
  const uint64_t fileSize = uint64_t(st.st_size);
  uint64_t pos = 0;
  std::vector<uint8_t> moov;
  while (pos + 8 <= fileSize) {
    uint8_t header[16];
    // The last atom may be shorter than a long header, so 8 bytes are enough here; the rest of
    // `header` is then not filled in.
    if (::pread(fileno(file), header, 16 <= fileSize - pos ? 16 : 8, off_t(pos)) < 8) return false;
    QtByteReader in(header, 16);
    uint64_t size = in.U32();
    QtOSType type = in.U32();
    uint64_t headerBytes = 8;
    if (size == 1) {
      // Makes sure that the 64-bit size was really read before it is used.
      if (fileSize - pos < 16) return false;
      size = in.U64();
      headerBytes = 16;
    } else if (size == 0) {
      size = fileSize - pos;
    }
    // The size includes the header, so this also keeps the walk moving forward.
    if (size < headerBytes || size > fileSize - pos) return false;
    // The first movie resource is taken and the search ends; atoms before it, such as the sample
    // data, are stepped over by size alone.
    if (type == QtFourCC("moov")) {
      if (size - headerBytes > kMaxMovieResource) return false;
      moov.resize(size_t(size - headerBytes));
      if (::pread(fileno(file), moov.data(), moov.size(), off_t(pos + headerBytes)) != ssize_t(moov.size()))
        return false;
      break;
    }
    pos += size;
  }
  if (moov.empty()) return false;

  std::vector<AtomSpan> top;
  if (!ListAtoms(moov, 0, moov.size(), &top)) return false;
  const AtomSpan* mvhd = FindAtom(top, QtFourCC("mvhd"));
  if (!mvhd) return false;
  {
    QtByteReader in(moov.data() + mvhd->start, size_t(mvhd->size));
    // Version and flags, then the two dates, as BuildMovieResource writes them. The stored
    // duration is not read, since GetDuration works it out from the tracks.
    in.Skip(12);
    int32_t scale = int32_t(in.U32());
    if (in.Failed() || scale <= 0) return false;
    timeScale_ = scale;
  }
  std::map<int32_t, QtTrack*> byId;
  // References name tracks by ID and may point to one further on in the file, so they wait until
  // the tracks have been read.
  std::vector<std::pair<QtTrack*, std::vector<std::pair<QtOSType, std::vector<int32_t>>>>> pendingRefs;
  // What the tracks read so far leave of the movie's samples.
  uint64_t samplesLeft = std::min(kMaxMovieSamples, fileSize / kFileBytesPerSample);
  for (const auto& atom : top) {
    // User data that does not parse is dropped and the movie still loads, while a broken track
    // refuses the whole file.
    if (atom.type == QtFourCC("udta")) {
      std::vector<AtomSpan> items;
      // A trailing 32-bit zero ends the list; ListAtoms stops before it.
      if (!ListAtoms(moov, atom.start, atom.start + atom.size, &items)) continue;
      // Items of the same type are all kept; GetUserDataItem finds the first.
      for (const auto& item : items)
        userData_.push_back({item.type, std::vector<uint8_t>(moov.begin() + item.start,
                                                             moov.begin() + item.start + item.size)});
      continue;
    }
    if (atom.type != QtFourCC("trak")) continue;
    std::vector<AtomSpan> trak;
    if (!ListAtoms(moov, atom.start, atom.start + atom.size, &trak)) return false;
    const AtomSpan* tkhd = FindAtom(trak, QtFourCC("tkhd"));
    if (!tkhd) return false;
    QtByteReader th(moov.data() + tkhd->start, size_t(tkhd->size));
    uint32_t flags = th.U32() & 0xFFFFFF;
    th.Skip(8);
    int32_t id = int32_t(th.U32());
    // Reserved field, duration, 8 reserved bytes, layer and alternate group. The duration is
    // worked out from the edits instead.
    th.Skip(4 + 4 + 8 + 2 + 2);
    int16_t volume = int16_t(th.U16());
    th.Skip(2 + 36);
    int32_t width = int32_t(th.U32());
    int32_t height = int32_t(th.U32());
    // IDs must be positive and unique, as `byId` and the references rely on them.
    if (th.Failed() || id <= 0 || byId.count(id)) return false;
    auto* track = new QtTrack(this, id, width, height, volume);
    // The movie takes ownership straight away, so a later return false does not lose the track;
    // `byId` merely borrows the pointer.
    tracks_.emplace_back(track);
    track->enabled_ = (flags & 1) != 0;
    byId[id] = track;
    nextTrackId_ = std::max(nextTrackId_, id + 1);

    if (const AtomSpan* tref = FindAtom(trak, QtFourCC("tref"))) {
      std::vector<AtomSpan> kinds;
      if (!ListAtoms(moov, tref->start, tref->start + tref->size, &kinds)) return false;
      std::vector<std::pair<QtOSType, std::vector<int32_t>>> refs;
      for (const auto& kind : kinds) {
        QtByteReader in(moov.data() + kind.start, size_t(kind.size));
        std::vector<int32_t> ids;
        for (uint64_t i = 0; i < kind.size / 4; ++i) ids.push_back(int32_t(in.U32()));
        refs.push_back({kind.type, ids});
      }
      pendingRefs.push_back({track, refs});
    }

    const AtomSpan* mdiaSpan = FindAtom(trak, QtFourCC("mdia"));
    // A track without media stays in the movie, but its edits are not read, as they would have no
    // media to refer to.
    if (!mdiaSpan) continue;
    std::vector<AtomSpan> mdia;
    if (!ListAtoms(moov, mdiaSpan->start, mdiaSpan->start + mdiaSpan->size, &mdia)) return false;
    const AtomSpan* mdhd = FindAtom(mdia, QtFourCC("mdhd"));
    const AtomSpan* hdlr = FindAtom(mdia, QtFourCC("hdlr"));
    const AtomSpan* minfSpan = FindAtom(mdia, QtFourCC("minf"));
    if (!mdhd || !hdlr || !minfSpan) return false;
    QtByteReader mh(moov.data() + mdhd->start, size_t(mdhd->size));
    mh.Skip(12);
    int32_t mediaScale = int32_t(mh.U32());
    QtByteReader hh(moov.data() + hdlr->start, size_t(hdlr->size));
    // Version and flags, then the component type; the next word is the media type that
    // BuildMovieResource wrote.
    hh.Skip(8);
    QtOSType mediaType = hh.U32();
    if (mh.Failed() || hh.Failed() || mediaScale <= 0) return false;
    track->media_.reset(new QtMedia(this, mediaType, mediaScale));
    QtMedia& media = *track->media_;

    std::vector<AtomSpan> minf;
    if (!ListAtoms(moov, minfSpan->start, minfSpan->start + minfSpan->size, &minf)) return false;
    const AtomSpan* stblSpan = FindAtom(minf, QtFourCC("stbl"));
    if (!stblSpan) return false;
    std::vector<AtomSpan> stbl;
    if (!ListAtoms(moov, stblSpan->start, stblSpan->start + stblSpan->size, &stbl)) return false;
    const AtomSpan* stsd = FindAtom(stbl, QtFourCC("stsd"));
    const AtomSpan* stts = FindAtom(stbl, QtFourCC("stts"));
    const AtomSpan* stsc = FindAtom(stbl, QtFourCC("stsc"));
    const AtomSpan* stsz = FindAtom(stbl, QtFourCC("stsz"));
    const AtomSpan* stco = FindAtom(stbl, QtFourCC("stco"));
    const AtomSpan* co64 = FindAtom(stbl, QtFourCC("co64"));
    if (!stsd || !stts || !stsc || !stsz || (!stco && !co64)) return false;

    // Every count is checked against the bytes its table holds before anything is made for it, so
    // a few bytes claiming millions of entries are refused at once.
    QtByteReader sd(moov.data() + stsd->start, size_t(stsd->size));
    sd.Skip(4);
    uint32_t descriptionCount = sd.U32();
    if (sd.Failed() || descriptionCount > sd.Remaining() / 16) return false;
    for (uint32_t i = 0; i < descriptionCount; ++i) {
      uint32_t size = sd.U32();
      QtOSType format = sd.U32();
      // The size and format are already read, so size - 8 bytes of the entry remain. An entry of
      // 86 bytes has 16 ahead of its body and so a body of 70.
      if (sd.Failed() || size < 16 || size - 8 > sd.Remaining()) return false;
      sd.Skip(8);
      QtSampleDescription description{format, {}};
      description.body.resize(size - 16);
      for (auto& b : description.body) b = sd.U8();
      media.descriptions_.push_back(std::move(description));
    }

    QtByteReader sz(moov.data() + stsz->start, size_t(stsz->size));
    sz.Skip(4);
    uint32_t constantSize = sz.U32();
    uint32_t sampleCount = sz.U32();
    if (sz.Failed()) return false;
    // A table holds four bytes a sample; a constant size needs that many bytes of data per sample.
    if (constantSize == 0 ? sampleCount > sz.Remaining() / 4 : uint64_t(sampleCount) * constantSize > fileSize)
      return false;
    if ((constantSize != 0 && constantSize < kMinConstantSampleSize) || sampleCount > samplesLeft) return false;
    // One allowance serves the whole movie, so several tracks cannot each claim the full number.
    samplesLeft -= sampleCount;
    // Filled with the constant size, or with zeros that the table then replaces.
    std::vector<uint32_t> sizes(sampleCount, constantSize);
    if (constantSize == 0)
      for (auto& s : sizes) s = sz.U32();

    QtByteReader tt(moov.data() + stts->start, size_t(stts->size));
    tt.Skip(4);
    uint32_t runs = tt.U32();
    if (tt.Failed() || runs > tt.Remaining() / 8) return false;
    std::vector<int32_t> durations;
    durations.reserve(sampleCount);
    for (uint32_t r = 0; r < runs; ++r) {
      uint32_t count = tt.U32();
      int32_t duration = int32_t(tt.U32());
      // The list never grows past sampleCount, so the subtraction cannot wrap, and a run claiming
      // too much is refused before memory is filled for it.
      if (count > sampleCount - durations.size()) return false;
      durations.insert(durations.end(), count, duration);
    }

    // When a track has both tables, the 64-bit one is used.
    QtByteReader co(moov.data() + (co64 ? co64->start : stco->start), size_t(co64 ? co64->size : stco->size));
    co.Skip(4);
    uint32_t chunkCount = co.U32();
    if (co.Failed() || chunkCount > co.Remaining() / (co64 ? 8 : 4)) return false;
    std::vector<uint64_t> chunks(chunkCount);
    for (auto& c : chunks) c = co64 ? co.U64() : co.U32();

    QtByteReader sc(moov.data() + stsc->start, size_t(stsc->size));
    sc.Skip(4);
    uint32_t entries = sc.U32();
    if (sc.Failed() || entries > sc.Remaining() / 12) return false;
    struct Run {
      uint32_t firstChunk, perChunk, description;
    };
    std::vector<Run> table(entries);
    // Braces make the three reads happen from left to right; as arguments in parentheses their
    // order would be open and the fields could be swapped.
    for (auto& run : table) run = Run{sc.U32(), sc.U32(), sc.U32()};
    // Checks the readers together after the loops above, and that the duration runs cover the
    // samples exactly.
    if (sz.Failed() || tt.Failed() || co.Failed() || sc.Failed() || durations.size() != sampleCount) return false;
    // The runs start at chunk 1 and follow one another.
    for (size_t r = 0; r < table.size(); ++r)
      if (r == 0 ? table[r].firstChunk != 1 : table[r].firstChunk <= table[r - 1].firstChunk) return false;

    // One walk of the chunks, the run moving on as its chunks end; a run of empty chunks takes no
    // samples and is passed over with its chunks.
    size_t sample = 0;
    int64_t start = 0;
    // Index of the run that holds for the chunk being visited. With runs starting at chunks 1 (two
    // samples each) and 3 (one each), four chunks hold 2, 2, 1 and 1 samples.
    size_t current = 0;
    media.samples_.reserve(sampleCount);
    for (uint32_t chunk = 1; chunk <= chunkCount && sample < sampleCount; ++chunk) {
      while (current + 1 < table.size() && table[current + 1].firstChunk <= chunk) ++current;
      // Reached only with samples and chunks to place; a track without samples may have an empty
      // table.
      if (table.empty()) return false;
      const Run& run = table[current];
      if (run.perChunk == 0) {
        // Straight to the next run's first chunk.
        if (current + 1 >= table.size()) break;
        // One short of the target, because the loop adds 1. This jumps over a long stretch of
        // empty chunks in one step.
        chunk = table[current + 1].firstChunk - 1;
        continue;
      }
      // The file counts descriptions from 1, the media from 0.
      if (run.description < 1 || run.description > media.descriptions_.size()) return false;
      uint64_t offset = chunks[chunk - 1];
      for (uint32_t k = 0; k < run.perChunk && sample < sampleCount; ++k, ++sample) {
        // Testing the offset first keeps fileSize - offset from wrapping. A duration below 1 would
        // stop the start times from rising, which the search in FindSample depends on.
        if (offset > fileSize || sizes[sample] > fileSize - offset || durations[sample] < 1) return false;
        QtMedia::Sample s;
        s.offset = offset;
        // The movie's one file, put into `files_` at the very end of loading.
        s.file = 0;
        s.size = sizes[sample];
        s.duration = durations[sample];
        s.description = int32_t(run.description - 1);
        s.start = start;
        start += s.duration;
        // Samples of one chunk lie directly one after another; just the chunk's own start is in
        // the table.
        offset += s.size;
        media.samples_.push_back(s);
      }
    }
    // The chunks ran out before the samples did.
    if (sample != sampleCount) return false;

    if (const AtomSpan* edtsSpan = FindAtom(trak, QtFourCC("edts"))) {
      std::vector<AtomSpan> edts;
      if (ListAtoms(moov, edtsSpan->start, edtsSpan->start + edtsSpan->size, &edts))
        if (const AtomSpan* elst = FindAtom(edts, QtFourCC("elst"))) {
          QtByteReader el(moov.data() + elst->start, size_t(elst->size));
          el.Skip(4);
          uint32_t count = el.U32();
          // Reading ends at the first entry that is cut short, has a negative media time or a rate
          // of 0 or less; the edits before it are kept. At most 4096 are taken.
          for (uint32_t i = 0; i < count && !el.Failed() && i < 4096; ++i) {
            int64_t trackDuration = el.U32();
            int32_t mediaTime = int32_t(el.U32());
            // The rate is 16.16 fixed point: 0x18000 is 98304 / 65536 = 1.5.
            double rate = int32_t(el.U32()) / 65536.0;
            if (el.Failed() || mediaTime < 0 || rate <= 0) break;
            track->edits_.push_back(
                QtTrack::Edit{mediaTime, Rescale(int64_t(trackDuration * rate), timeScale_, mediaScale), rate});
          }
        }
    } else if (!media.samples_.empty()) {
      // Without an edit list the track plays its whole media once at normal speed.
      track->edits_.push_back(QtTrack::Edit{0, media.GetDuration(), 1.0});
    }
  }
  for (auto& [track, refs] : pendingRefs) {
    // IDs of tracks that are not in the file are left out. AddReference also drops repeats and a
    // track's reference to itself, so a place in the list can differ from the one in the file.
    for (auto& [type, ids] : refs)
      for (int32_t id : ids)
        if (byId.count(id)) {
          int32_t index = 0;
          track->AddReference(byId[id], type, &index);
        }
  }
  // Takes ownership at the last moment, when nothing can fail any more: on the earlier returns the
  // caller closes the file itself, and closing it twice must not happen.
  files_.assign(1, std::shared_ptr<std::FILE>(file, std::fclose));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Movie files

QtError QtCreateMovieFile(const QtFileSpec& spec, QtOSType, int16_t, uint32_t flags, int16_t* fileRef,
                          std::unique_ptr<QtMovie>* movie) {
  if (fileRef) *fileRef = 0;
  if (movie) movie->reset();
  if (!QtMovieServicesAvailable()) return Fail(kQtNotAvailable);
  if (spec.path.empty()) return Fail(kQtBadName);
  int openFlags = O_WRONLY | O_CREAT | O_CLOEXEC;
  // Either an existing file is emptied, or its existence is an error. O_EXCL makes the check and
  // the creation one step, so a file appearing in between is not overwritten.
  openFlags |= (flags & kQtCreateDeleteCurrentFile) ? O_TRUNC : O_EXCL;
  int fd = ::open(spec.path.c_str(), openFlags, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return Fail(kQtDuplicateFile);
    return Fail(errno == ENOENT ? kQtFileNotFound : kQtIOErr);
  }
  ::close(fd);
  int16_t ref = RegisterFile(spec.path, true);
  if (ref == 0) return Fail(kQtIOErr);
  if (fileRef) *fileRef = ref;
  if (movie) movie->reset(new QtMovie());
  return Fail(kQtNoError);
}

// Registers the path for reading and holds nothing open. Whether the file is a movie shows in
// QtNewMovieFromFile.
QtError QtOpenMovieFile(const QtFileSpec& spec, int16_t* fileRef) {
  if (fileRef) *fileRef = 0;
  if (!QtMovieServicesAvailable()) return Fail(kQtNotAvailable);
  if (!QtFileExists(spec)) return Fail(kQtFileNotFound);
  int16_t ref = RegisterFile(spec.path, false);
  if (ref == 0) return Fail(kQtIOErr);
  if (fileRef) *fileRef = ref;
  return Fail(kQtNoError);
}

// Opens a stream of its own for the movie, so the reference may be closed while the movie lives
// on. Unlike the optional outputs elsewhere, `movie` must not be null.
QtError QtNewMovieFromFile(int16_t fileRef, std::unique_ptr<QtMovie>* movie) {
  movie->reset();
  OpenFile file;
  if (!LookUpFile(fileRef, &file)) return Fail(kQtParamErr);
  std::FILE* stream = std::fopen(file.path.c_str(), "rbe");
  if (!stream) return Fail(kQtFileNotFound);
  auto made = std::make_unique<QtMovie>();
  if (!made->Load(stream, file.path)) {
    // A failed load has not taken the stream over, so it is closed here.
    std::fclose(stream);
    return Fail(kQtInvalidMovie);
  }
  *movie = std::move(made);
  // Set after loading, since the AddReference calls in Load leave results of their own in the last
  // error.
  return Fail(kQtNoError);
}

QtError QtAddMovieToStorage(QtMovie* movie, int16_t fileRef, int16_t) {
  OpenFile file;
  if (!movie || !LookUpFile(fileRef, &file) || !file.writable) return Fail(kQtParamErr);
  // Rewrites the whole file by name, with the movie resource after the data.
  return movie->WriteFile(file.path, false);
}

// Forgets the number; movies already read from the file are not affected. An unknown or already
// closed number gives kQtParamErr.
QtError QtCloseMovieFile(int16_t fileRef) {
  std::lock_guard<std::mutex> lock(g_filesMutex);
  return Fail(g_files.erase(fileRef) ? kQtNoError : kQtParamErr);
}

// Writes a self-contained copy of the movie and returns it as a new movie that reads from the
// copy. Null on failure, with the reason in QtGetMoviesError. The movie passed in is not changed.
std::unique_ptr<QtMovie> QtFlattenMovieData(QtMovie* movie, uint32_t flattenFlags, const QtFileSpec& spec,
                                            QtOSType creator, int16_t script, uint32_t createFlags) {
  if (!movie || !QtMovieServicesAvailable()) {
    Fail(movie ? kQtNotAvailable : kQtParamErr);
    return nullptr;
  }
  // Asked before anything is written, so an unwanted overwrite costs no copying.
  if (!(createFlags & kQtCreateDeleteCurrentFile) && QtFileExists(spec)) {
    Fail(kQtDuplicateFile);
    return nullptr;
  }
  (void)creator;
  (void)script;
  // The copy is made beside its target and read back from there: only a complete file that reads
  // as a movie replaces what the target held.
  ReplacingFile file(spec.path);
  if (!file.IsOpen()) {
    Fail(kQtIOErr);
    return nullptr;
  }
  // WriteContents has already recorded its error, so null is enough here.
  if (movie->WriteContents(file.Descriptor(), (flattenFlags & kQtFlattenMovieResourceFirst) != 0) != kQtNoError)
    return nullptr;
  int16_t ref = 0;
  if (QtOpenMovieFile(QtFileSpec{file.TemporaryPath()}, &ref) != kQtNoError) return nullptr;
  std::unique_ptr<QtMovie> flattened;
  QtNewMovieFromFile(ref, &flattened);
  // Must be read before the reference is closed, because QtCloseMovieFile records its own result
  // over it.
  const QtError readError = QtGetMoviesError();
  QtCloseMovieFile(ref);
  if (!flattened || readError != kQtNoError) {
    Fail(readError != kQtNoError ? readError : kQtInvalidMovie);
    return nullptr;
  }
  // The movie read back keeps its file open, so it reads on from the file now at the target.
  if (!file.Commit()) {
    Fail(kQtIOErr);
    return nullptr;
  }
  // Clears what the calls above left behind, so the caller sees success for the operation as a
  // whole.
  Fail(kQtNoError);
  return flattened;
}

}  // namespace plat
