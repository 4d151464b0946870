#include "image/io/CtbImageSequence.h"

#include <dirent.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "core/CtbCacheManager.h"
#include "image/CtbDeinterlace.h"
#include "image/CtbImage.h"
#include "image/CtbPixelConversion.h"
#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "platform/PlatAviReader.h"

namespace {

using Text = std::u16string;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

Text Widen(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

// The decimal text of n, zero-padded to `width` characters (the sign counting), as printf's "%0Nd".
Text Decimal(int n, int width, bool zeroPad) {
  std::string digits = std::to_string(n < 0 ? -static_cast<long long>(n) : n);
  std::string sign = n < 0 ? "-" : "";
  int length = static_cast<int>(sign.size() + digits.size());
  if (length < width) {
    if (zeroPad) digits.insert(0, static_cast<size_t>(width - length), '0');
    else sign.insert(0, static_cast<size_t>(width - length), ' ');
  }
  return Widen(sign + digits);
}

// Reads a stored name format: "%%" is a '%', the first "%d", "%Nd" or "%0Nd" is the frame number, and
// every other '%' (and any later number directive) is kept as it stands.
Text FormatFrameNumber(const Text& format, int frame) {
  Text out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != u'%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == u'%') {
      out += u'%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool zeroPad = j < format.size() && format[j] == u'0';
    if (zeroPad) ++j;
    int width = 0;
    while (j < format.size() && IsDigit(format[j]) && width < 1000) width = width * 10 + (format[j++] - u'0');
    if (!used && j < format.size() && format[j] == u'd' && width < 1000) {
      out += Decimal(frame, width, zeroPad);
      used = true;
      i = j;
    } else {
      out += u'%';
    }
  }
  return out;
}

// The frame's character of a "[...]" list at `open`: the text before it, the character at index
// `frame` inside the brackets and the text after the matching ']'. Empty when the list has no such
// character or is not closed.
Text PickFromList(const Text& text, size_t open, int frame) {
  size_t close = text.find(u']', open + 1);
  if (close == Text::npos || frame < 0) return Text();
  size_t index = open + 1 + static_cast<size_t>(frame);
  if (index >= close) return Text();
  return text.substr(0, open) + text[index] + text.substr(close + 1);
}

bool OutsideSequence(int frame, int first, int last, int step) {
  if (frame < first || frame > last) return true;
  const long long distance = static_cast<long long>(frame) - first;
  return distance % (step < 1 ? 1 : step) != 0;
}

bool FileReadable(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The number of the digits starting at `at` (ending at the first non-digit); -1 when there is no
// digit there or the number is too large.
long long NumberAt(const std::string& text, size_t at, size_t* digits = nullptr) {
  size_t end = at;
  long long value = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
    value = value * 10 + (text[end] - '0');
    if (value > INT_MAX) return -1;
    ++end;
  }
  if (digits) *digits = end - at;
  return end == at ? -1 : value;
}

}  // namespace

CtbString SequencePatternToFormat(const CtbString& pattern) {
  const Text& text = pattern.Units();
  size_t start = text.find_first_of(u"*#");
  if (start == Text::npos) return pattern;
  size_t end = start;
  while (end < text.size() && text[end] == text[start]) ++end;
  // The pattern's own '%' characters stay characters of the name.
  auto escape = [](const Text& part) {
    Text out;
    for (char16_t c : part) {
      out += c;
      if (c == u'%') out += u'%';
    }
    return out;
  };
  Text run = text[start] == u'#' ? u"%0" + Widen(std::to_string(end - start)) + u"d" : Text(u"%d");
  return CtbString(escape(text.substr(0, start)) + run + escape(text.substr(end)));
}

CtbString MakeSequenceFrameName(int frame, const CtbString& pattern, int first, int last, int step) {
  if (pattern.IsEmpty() || OutsideSequence(frame, first, last, step)) return CtbString();
  Text text = pattern.Units();
  if (text.find_first_of(u"*#[") != Text::npos) text = SequencePatternToFormat(pattern).Units();
  size_t at = text.find_first_of(u"%[");
  if (at == Text::npos) return CtbString(text);
  if (text[at] == u'%') return CtbString(FormatFrameNumber(text, frame));
  return CtbString(PickFromList(text, at, frame));
}

CtbString DetectNumberedSequence(const CtbString& path, int& first, int& last, bool scan) {
  first = last = 0;
  const std::string full = path.ToStdString();
  // The last digit of the file name; a separator or the start first means there is no number.
  size_t end = full.size();
  while (end > 0 && !(full[end - 1] >= '0' && full[end - 1] <= '9')) {
    if (full[end - 1] == '/' || full[end - 1] == '\\') return path;
    --end;
  }
  if (end == 0) return path;
  size_t begin = end;
  while (begin > 0 && full[begin - 1] >= '0' && full[begin - 1] <= '9') --begin;
  const std::string run = full.substr(begin, end - begin);
  const bool fixedWidth = run.size() > 1 && run[0] == '0';
  const std::string patternText =
      full.substr(0, begin) + (fixedWidth ? std::string(run.size(), '#') : "*") + full.substr(end);
  const CtbString pattern(patternText);
  long long own = NumberAt(full, begin);
  if (!scan) {
    first = last = own < 0 ? 0 : static_cast<int>(own);
    return pattern;
  }

  const bool exists = Exists(full);
  if (exists && own >= 0) first = last = static_cast<int>(own);
  size_t slash = full.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : full.substr(0, slash == 0 ? 1 : slash);
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string prefix = full.substr(nameStart, begin - nameStart);
  const std::string suffix = full.substr(end);

  // The folder's files that the pattern names: '#' stands for any one character, '*' for any text.
  std::set<int> numbers;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() < prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      if (fixedWidth && name.size() != prefix.size() + run.size() + suffix.size()) continue;
      size_t digits = 0;
      long long value = NumberAt(name, prefix.size(), &digits);
      if (value < 0) continue;
      if (!fixedWidth && digits > 1 && name[prefix.size()] == '0') continue;
      numbers.insert(static_cast<int>(value));
    }
    closedir(dir);
  }
  last = numbers.empty() ? 0 : *numbers.rbegin();
  if (!exists && !numbers.empty()) first = *numbers.begin();
  // The range stops before the first missing number.
  for (long long k = static_cast<long long>(first) + 1; k <= last; ++k)
    if (!numbers.count(static_cast<int>(k))) {
      last = static_cast<int>(k - 1);
      break;
    }
  if (last < first) last = first;
  return pattern;
}

CtbString DetectNumberedSequence(const CtbString& path) {
  int first = 0, last = 0;
  return DetectNumberedSequence(path, first, last, false);
}

bool IsAviFile(const CtbString& path) {
  FILE* file = fopen(path.ToStdString().c_str(), "rb");
  if (!file) return false;
  unsigned char head[12];
  bool whole = fread(head, 1, sizeof head, file) == sizeof head;
  fclose(file);
  return whole && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "AVI", 3) == 0;
}

CtbImageSequence::CtbImageSequence() : m_cache(&CtbCacheManager::Global()) {}

CtbImageSequence::CtbImageSequence(const CtbString& pattern, int first, int last, int step,
                                   int fieldMode, int pixelTypes, const CtbLeastSize& workingSize)
    : CtbImageSequence() {
  m_pixelTypes = pixelTypes;
  OpenNumberedAt(pattern, first, last, step, fieldMode, workingSize);
}

CtbImageSequence::CtbImageSequence(const CtbString& aviPath, int fieldMode, int pixelTypes)
    : CtbImageSequence() {
  m_pixelTypes = pixelTypes;
  Open(aviPath, fieldMode);
}

CtbImageSequence::CtbImageSequence(const CtbImageSequence&) : CtbImageSequence() {}

CtbImageSequence& CtbImageSequence::operator=(const CtbImageSequence&) { return *this; }

CtbImageSequence::~CtbImageSequence() {
  if (m_open) Close();
  // Nobody can release these any more.
  for (auto& [frame, ids] : m_holds)
    for (int id : ids) ReleaseHold(id);
}

void CtbImageSequence::ClearRange() {
  m_nameFormat.Empty();
  m_pattern.Empty();
  m_first = m_last = 0;
  m_step = 1;
  m_width = m_height = 0;
  m_deliveredWidth = m_deliveredHeight = 0;
  m_fieldMode = 0;
}

void CtbImageSequence::ReleaseAvi() {
  if (m_avi) m_avi->Close();
}

CtbString CtbImageSequence::GetImageName(int frame) const {
  if (m_singleFile) return m_nameFormat;
  return MakeSequenceFrameName(frame, m_nameFormat, m_first, m_last, m_step);
}

CtbImage* CtbImageSequence::CachedFrame(int frame) {
  auto it = m_frames.find(frame);
  if (it == m_frames.end()) return nullptr;
  if (CtbImage* image = dynamic_cast<CtbImage*>(m_cache->GetObject(it->second))) return image;
  m_frames.erase(it);
  return nullptr;
}

bool CtbImageSequence::IsImageCached(int frame) {
  auto it = m_frames.find(frame);
  return it != m_frames.end() && m_cache->GetObject(it->second) != nullptr;
}

CtbImage* CtbImageSequence::ImageFromBitmap(const std::vector<unsigned char>& bitmap) const {
  if (bitmap.size() < 40) return nullptr;
  auto le32 = [&](size_t at) {
    return uint32_t(bitmap[at]) | uint32_t(bitmap[at + 1]) << 8 | uint32_t(bitmap[at + 2]) << 16 |
           uint32_t(bitmap[at + 3]) << 24;
  };
  const uint32_t headerSize = le32(0);
  const int32_t width = static_cast<int32_t>(le32(4));
  const int32_t storedHeight = static_cast<int32_t>(le32(8));
  const int bits = bitmap[14] | bitmap[15] << 8;
  uint32_t colours = le32(32);
  if (headerSize < 40 || width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN) return nullptr;
  const bool topDown = storedHeight < 0;
  const int64_t height = topDown ? -int64_t(storedHeight) : storedHeight;
  if (bits == 8 && colours > 256) return nullptr;
  const uint64_t rowBytes = plat::PackedRowBytes(width, bits);
  const uint64_t pixelsAt = uint64_t(headerSize) + (bits == 8 ? 4ull * colours : 0);
  if (pixelsAt + rowBytes * uint64_t(height) > bitmap.size()) return nullptr;

  PixelTypeId type = bits == 32 ? kPixelRGBA : kPixelColor;
  if (bits != 8 && bits != 24 && bits != 32) return nullptr;
  std::unique_ptr<CtbImage> image(imageio::MakeImage(type, width, height));
  if (!image) return nullptr;
  // The palette: the entries the bitmap carries, or the grey ramp when it carries none.
  unsigned char palette[256][3] = {};
  for (int i = 0; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = static_cast<unsigned char>(i);
  if (bits == 8 && colours > 0) {
    std::memset(palette, 0, sizeof palette);
    for (uint32_t i = 0; i < colours; ++i) std::memcpy(palette[i], &bitmap[headerSize + 4 * i], 3);
  }
  unsigned char** rows = image->GetRows();
  for (int64_t r = 0; r < height; ++r) {
    const unsigned char* src = bitmap.data() + pixelsAt + rowBytes * uint64_t(r);
    unsigned char* dst = rows[topDown ? r : height - 1 - r];
    if (bits == 8)
      for (int32_t x = 0; x < width; ++x) std::memcpy(dst + 3 * x, palette[src[x]], 3);
    else
      std::memcpy(dst, src, size_t(width) * size_t(bits / 8));
  }
  return image.release();
}

CtbLoadedImage CtbImageSequence::LoadFrame(int frame, const CtbLeastSize& least) {
  if (m_fromAvi) {
    std::vector<unsigned char> bitmap;
    if (!m_avi || !m_avi->GetFrame(frame, bitmap)) return {};
    CtbImage* image = ImageFromBitmap(bitmap);
    return image ? CtbLoadedImage{image, false, image->GetWidth(), image->GetHeight()} : CtbLoadedImage{};
  }
  const std::string name = GetImageName(frame).ToStdString();
  CtbImageLoaderRegistry& registry = CtbImageLoaderRegistry::Shared();
  const bool wholeFrames = m_fieldMode != 1 && m_fieldMode != 2;
  const CtbLoadedImage read =
      least && wholeFrames ? registry.ReadReduced(name.c_str(), least) : registry.ReadImage(name.c_str());
  if (read.pixelsMissing) m_missingPixels.insert(frame);
  else m_missingPixels.erase(frame);
  return read;
}

CtbImage* CtbImageSequence::DecodeFrame(int frame, const CtbLeastSize& least, int* fileWidth, int* fileHeight) {
  const CtbLoadedImage read = LoadFrame(frame, least);
  CtbImage* image = read.image;
  if (!image) return nullptr;
  if (!ConvertPixelType(&image, m_pixelTypes)) {
    delete image;
    return nullptr;
  }
  if (m_fieldMode == 1 || m_fieldMode == 2) Deinterlace(image, m_fieldMode == 1, true);
  if (fileWidth) *fileWidth = read.fileWidth;
  if (fileHeight) *fileHeight = read.fileHeight;
  return image;
}

CtbImage* CtbImageSequence::KeepFrame(int frame, CtbImage* decoded) {
  CtbImage* image = decoded;
  // Reduced before the cache sees it: the whole decode goes at once.
  if (IsReduced() && (image->GetWidth() != m_deliveredWidth || image->GetHeight() != m_deliveredHeight)) {
    std::unique_ptr<CtbImage> whole(image);
    image = whole->Resample(m_deliveredWidth, m_deliveredHeight);
    if (!image) return nullptr;
  }
  int id = m_cache->Add(image);
  if (id < 0) return nullptr;
  m_frames[frame] = id;
  return image;
}

CtbImage* CtbImageSequence::GetImage(int frame) {
  if (!m_open || m_nameFormat.IsEmpty() || OutsideSequence(frame, m_first, m_last, m_step))
    return nullptr;
  if (CtbImage* cached = CachedFrame(frame)) return cached;
  CtbLeastSize least;
  if (IsReduced()) {
    const int w = m_deliveredWidth, h = m_deliveredHeight;
    least = [w, h](int, int, int& leastWidth, int& leastHeight) {
      leastWidth = w;
      leastHeight = h;
    };
  }
  CtbImage* image = DecodeFrame(frame, least);
  return image ? KeepFrame(frame, image) : nullptr;
}

CtbImage* CtbImageSequence::GetFrame(int frame) {
  CtbImage* image = GetImage(frame);
  if (!image) return nullptr;
  const int id = m_frames[frame];
  if (!m_cache->Lock(id)) return nullptr;
  m_holds[frame].push_back(id);
  return image;
}

bool CtbImageSequence::ReleaseFrame(int frame) {
  auto held = m_holds.find(frame);
  if (held == m_holds.end()) return false;
  const int id = held->second.back();
  held->second.pop_back();
  if (held->second.empty()) m_holds.erase(held);
  ReleaseHold(id);
  return true;
}

// Unlocks one hold of the image under `id`; an image the sequence no longer serves (flushed while
// held, or left from an earlier opening) goes from the cache with its last hold.
void CtbImageSequence::ReleaseHold(int id) {
  CtbCachedObject* object = m_cache->GetObject(id);
  if (!object) return;
  m_cache->Unlock(object);
  bool served = false;
  for (const auto& [frame, servedId] : m_frames) served = served || servedId == id;
  if (!served && !m_cache->IsLocked(id)) m_cache->Remove(id);
}

CtbImage* CtbImageSequence::GetImageRegion(int frame, int x, int y, int width, int height) {
  if (!m_open) return nullptr;
  // The region is of the frame's own pixels, which a reduced frame in the cache no longer holds.
  if (m_fromAvi || (!IsReduced() && CachedFrame(frame))) {
    std::unique_ptr<CtbImage> whole;
    if (IsReduced()) whole.reset(ReadFullFrame(frame));
    CtbImage* image = whole ? whole.get() : IsReduced() ? nullptr : GetImage(frame);
    if (!image) return nullptr;
    CtbImage* region = image->Crop(x, y, width, height, nullptr);
    if (!region) return nullptr;
    m_cache->Add(region);
    return region;
  }
  if (!m_singleFile && OutsideSequence(frame, m_first, m_last, m_step)) return nullptr;
  CtbImage* region = CtbImageLoaderRegistry::Shared().LoadRegion(
      GetImageName(frame).ToStdString().c_str(), x, y, width, height);
  if (!region) return nullptr;
  if (!ConvertPixelType(&region, m_pixelTypes)) {
    delete region;
    return nullptr;
  }
  if (m_fieldMode == 1 || m_fieldMode == 2) {
    // The kept field is the same rows of the whole frame: an odd top row swaps even and odd.
    bool keepEven = m_fieldMode == 1;
    if (y % 2 != 0) keepEven = !keepEven;
    Deinterlace(region, keepEven, true);
  }
  m_cache->Add(region);
  return region;
}

CtbImage* CtbImageSequence::ReadFullFrame(int frame) {
  if (!m_open || m_nameFormat.IsEmpty() || OutsideSequence(frame, m_first, m_last, m_step))
    return nullptr;
  if (!IsReduced()) {
    CtbImage* image = GetImage(frame);
    return image ? image->Clone() : nullptr;
  }
  return DecodeFrame(frame);
}

void CtbImageSequence::SetDeliveredSize(int width, int height) {
  if (width <= 0 || height <= 0) width = height = 0;
  if (width == m_deliveredWidth && height == m_deliveredHeight) return;
  const bool fromOwnSize = !IsReduced();
  m_deliveredWidth = width;
  m_deliveredHeight = height;
  if (!fromOwnSize || !IsReduced()) {
    Flush();
    return;
  }
  // Frames held at their own size are reduced where they are, rather than read again; a frame
  // someone holds stays theirs until released, and the sequence serves a reduced one from now on.
  std::map<int, int> reduced;
  for (const auto& [frame, id] : m_frames) {
    auto* image = dynamic_cast<CtbImage*>(m_cache->GetObject(id));
    if (!image) continue;
    if (image->GetWidth() == width && image->GetHeight() == height) {
      reduced[frame] = id;
      continue;
    }
    if (!m_cache->Lock(id)) continue;
    CtbImage* smaller = image->Resample(width, height);
    m_cache->Unlock(image);
    m_cache->Remove(id);
    if (!smaller) continue;
    const int smallerId = m_cache->Add(smaller);
    if (smallerId >= 0) reduced[frame] = smallerId;
  }
  m_frames = std::move(reduced);
}

bool CtbImageSequence::SetFieldMode(int mode) {
  if (mode != m_fieldMode) {
    m_fieldMode = mode;
    Flush();
  }
  return true;
}

void CtbImageSequence::SetPixelTypes(int pixelTypes) {
  if (pixelTypes != m_pixelTypes) {
    m_pixelTypes = pixelTypes;
    Flush();
  }
}

bool CtbImageSequence::Flush() {
  for (const auto& [frame, id] : m_frames) m_cache->Remove(id);
  m_frames.clear();
  return true;
}

bool CtbImageSequence::RemoveImage(int frame) {
  auto it = m_frames.find(frame);
  if (it == m_frames.end()) return false;
  m_cache->Remove(it->second);
  return true;
}

int CtbImageSequence::OpenNumberedAt(const CtbString& pattern, int first, int last, int step, int fieldMode,
                                     const CtbLeastSize& workingSize) {
  m_openingSize = workingSize;
  const int opened = OpenNumbered(pattern, first, last, step, fieldMode);
  m_openingSize = nullptr;
  return opened;
}

int CtbImageSequence::OpenNumbered(const CtbString& pattern, int first, int last, int step,
                                   int fieldMode) {
  // The frames of what was open before are no frames of the new sequence.
  if (m_open) Close();
  if (pattern.IsEmpty()) {
    m_fromAvi = false;
    ClearRange();
    return -1;
  }
  m_singleFile = false;
  if (first == last && FileReadable(pattern.ToStdString())) {
    m_singleFile = true;
    m_nameFormat = pattern;
    m_pattern = pattern;
  } else if (pattern.FindOneOf(CtbString("*#[")) >= 0) {
    m_nameFormat = SequencePatternToFormat(pattern);
    m_pattern = pattern;
  } else {
    m_nameFormat.Empty();
    m_pattern = pattern;
  }
  m_last = last;
  m_fieldMode = fieldMode;
  m_first = first;
  m_step = step < 1 ? 1 : step;
  m_width = m_height = 0;
  m_fromAvi = false;
  m_open = true;

  int width = 0, height = 0;
  if (IsUncached()) {
    std::unique_ptr<CtbImage> probe(
        CtbImageLoaderRegistry::Shared().Load(GetImageName(first).ToStdString().c_str()));
    if (probe) width = probe->GetWidth(), height = probe->GetHeight();
  } else if (m_openingSize && !m_fromAvi) {
    // The first file is read at a scale near the size it opens at, which its own size gives.
    int fileWidth = 0, fileHeight = 0;
    CtbImage* decoded = DecodeFrame(first, m_openingSize, &fileWidth, &fileHeight);
    if (decoded) {
      int w = 0, h = 0;
      m_openingSize(fileWidth, fileHeight, w, h);
      if (w > 0 && h > 0 && int64_t(w) * h < int64_t(fileWidth) * fileHeight) {
        m_deliveredWidth = w;
        m_deliveredHeight = h;
      } else if (decoded->GetWidth() != fileWidth || decoded->GetHeight() != fileHeight) {
        // Asked for no less than its own size, yet decoded smaller: read whole, as without a size.
        delete decoded;
        decoded = DecodeFrame(first);
      }
    }
    if (CtbImage* image = decoded ? KeepFrame(first, decoded) : nullptr) {
      width = IsReduced() ? fileWidth : image->GetWidth();
      height = IsReduced() ? fileHeight : image->GetHeight();
    }
  } else if (CtbImage* image = GetImage(first)) {
    width = image->GetWidth();
    height = image->GetHeight();
  }
  if (width > 0 && height > 0) {
    m_width = width;
    m_height = height;
    return 0;
  }
  m_open = false;
  m_singleFile = false;
  Flush();
  ClearRange();
  return -1;
}

int CtbImageSequence::Open(const CtbString& aviPath, int fieldMode) {
  if (m_open) Close();
  m_fieldMode = fieldMode;
  if (!m_avi) m_avi = std::make_unique<plat::AviReader>();
  m_fromAvi = true;
  m_nameFormat = aviPath;
  if (aviPath.IsEmpty() || !m_avi->Open(aviPath.ToStdString())) {
    ReleaseAvi();
    ClearRange();
    return -1;
  }
  const plat::AviStreamInfo& info = m_avi->Info();
  // Frames become images as loaded files do: within the same pixel budget.
  if (!imageio::WithinPixelBudget(info.width, info.height)) {
    ReleaseAvi();
    ClearRange();
    return -1;
  }
  m_width = info.width;
  m_height = info.height;
  m_first = info.start;
  m_last = static_cast<int>(int64_t{info.start} + info.length - 1);
  m_step = 1;
  m_pattern = aviPath;
  m_nameFormat = aviPath;
  m_singleFile = false;
  m_open = true;
  return 0;
}

int CtbImageSequence::Close() {
  if (!m_open) return -1;
  Flush();
  ReleaseAvi();
  m_frames.clear();
  m_missingPixels.clear();
  m_open = false;
  Reset();
  return 0;
}

bool CtbImageSequence::Reset() {
  if (m_open) Close();
  m_fromAvi = false;
  m_singleFile = false;
  ClearRange();
  return true;
}

std::ostream& operator<<(std::ostream& out, const CtbImageSequence& sequence) {
  out << '\t' << sequence.m_width << '\t' << sequence.m_height << '\t' << "f( \""
      << sequence.m_nameFormat.ToStdString() << "\" )\t" << "b( " << sequence.m_first << ' '
      << sequence.m_last << ' ' << sequence.m_step << " )\t";
  if (sequence.m_fieldMode == 1) out << "-even\n";
  else if (sequence.m_fieldMode == 2) out << "-odd\n";
  else out << '\n';
  return out;
}
