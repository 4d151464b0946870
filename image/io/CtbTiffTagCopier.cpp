#include "image/io/CtbTiffTagCopier.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/CtbImage.h"
#include "image/io/CtbImageFileSupport.h"
#include "image/io/CtbImageLoaderRegistry.h"
#include "image/io/CtbImageSaver.h"

namespace {

using Entries = std::vector<std::unique_ptr<CtbTiffTagEntry>>;

constexpr int kTypeCount = 13;
// Bytes of one item by type: BYTE, ASCII, SHORT, LONG, RATIONAL, SBYTE, UNDEFINED, SSHORT, SLONG,
// SRATIONAL, FLOAT, DOUBLE, IFD (a directory offset, as wide as a LONG).
constexpr int kItemBytes[kTypeCount + 1] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
// Bytes reversed together when an item changes byte order: a rational is two LONGs.
constexpr int kSwapBytes[kTypeCount + 1] = {0, 1, 1, 2, 4, 4, 1, 1, 2, 4, 4, 4, 8, 4};
constexpr int kTypeByte = 1;
constexpr int kTypeIfd = 13;

constexpr int64_t kEntryBytes = 12;
constexpr size_t kCopyBlock = 1024;

constexpr int kStripOffsetsTag = 273;
constexpr int kTileOffsetsTag = 324;
// Tags whose values are offsets into their own file, and the lengths that belong to such offsets:
// strips, free space, tiles, sub-directories, the old JPEG stream, the EXIF, GPS and interoperability
// directories. In another file they would point at unrelated bytes.
constexpr int kPointerTags[] = {kStripOffsetsTag, 279, 288, 289, kTileOffsetsTag, 325, 330, 513, 514,
                                34665, 34853, 40965};

// The preview: at most this many pixels a line for landscape images, lines for the others.
constexpr int kPreviewPixels = 800;
constexpr int kPreviewLines = 600;
constexpr char kRecordMagic[4] = {'P', 'K', 'T', 'S'};
constexpr size_t kRecordNameBytes = 32;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

int ItemBytes(int type) { return type >= 1 && type <= kTypeCount ? kItemBytes[type] : 0; }

int64_t ValueBytes(const CtbTiffTagEntry& entry) { return int64_t(entry.count) * ItemBytes(entry.type); }

// True when the entry's 4 value bytes are all there is to it: its value fits, it is a MakerNote
// (whose bytes are always kept as stored) or its type is unknown, so that nothing can be said of them.
bool KeptInline(const CtbTiffTagEntry& entry) {
  return entry.tag == CtbTiffTagCopier::kMakerNoteTag || ItemBytes(entry.type) == 0 || ValueBytes(entry) <= 4;
}

// An unsigned integer of n bytes: little-endian byte i weighs 256^i, big-endian 256^(n-1-i).
uint64_t Decode(const unsigned char* bytes, int n, bool bigEndian) {
  uint64_t value = 0;
  for (int i = 0; i < n; ++i) value |= uint64_t(bytes[i]) << (8 * (bigEndian ? n - 1 - i : i));
  return value;
}
void Encode(uint64_t value, unsigned char* bytes, int n, bool bigEndian) {
  for (int i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * (bigEndian ? n - 1 - i : i)));
}

bool ReadUnsigned(FILE* file, int n, bool bigEndian, uint64_t& value) {
  unsigned char bytes[8];
  if (!imageio::ReadExact(file, bytes, size_t(n))) return false;
  value = Decode(bytes, n, bigEndian);
  return true;
}
bool WriteUnsigned(FILE* file, uint64_t value, int n, bool bigEndian) {
  unsigned char bytes[8];
  Encode(value, bytes, n, bigEndian);
  return WriteAll(file, bytes, size_t(n));
}

// Reads the byte order, the number 42 and the first directory's offset, and moves there.
bool ReadHeader(FILE* file, int64_t fileSize, bool& bigEndian, uint32_t& firstDirectory) {
  if (fileSize <= 0 || fseeko(file, 0, SEEK_SET) != 0) return false;
  unsigned char order[2];
  if (!imageio::ReadExact(file, order, 2) || order[0] != order[1] || (order[0] != 'I' && order[0] != 'M'))
    return false;
  bigEndian = order[0] == 'M';
  uint64_t value;
  if (!ReadUnsigned(file, 2, bigEndian, value) || value != 42) return false;
  if (!ReadUnsigned(file, 4, bigEndian, value) || value < 8 || int64_t(value) + 2 > fileSize) return false;
  firstDirectory = uint32_t(value);
  return fseeko(file, firstDirectory, SEEK_SET) == 0;
}

// Appends the entries of the directory at the file position, each with its value.
bool ReadDirectory(FILE* file, int64_t fileSize, bool bigEndian, Entries& entries) {
  const int64_t start = ftello(file);
  uint64_t count;
  if (start < 0 || !ReadUnsigned(file, 2, bigEndian, count)) return false;
  if (start + 2 + int64_t(count) * kEntryBytes > fileSize) return false;
  for (uint64_t i = 0; i < count; ++i) {
    unsigned char raw[kEntryBytes];
    if (!imageio::ReadExact(file, raw, sizeof raw)) return false;
    auto entry = std::make_unique<CtbTiffTagEntry>();
    entry->tag = int(Decode(raw, 2, bigEndian));
    entry->type = int(Decode(raw + 2, 2, bigEndian));
    entry->count = uint32_t(Decode(raw + 4, 4, bigEndian));
    entry->bigEndian = bigEndian;
    entry->data.assign(raw + 8, raw + 12);
    if (!KeptInline(*entry)) {
      // The value is elsewhere in the file, and must lie wholly inside it.
      const int64_t offset = int64_t(Decode(raw + 8, 4, bigEndian));
      const int64_t bytes = ValueBytes(*entry);
      if (offset + bytes > fileSize) return false;
      const int64_t back = ftello(file);
      entry->data.resize(size_t(bytes));
      if (back < 0 || fseeko(file, offset, SEEK_SET) != 0 ||
          !imageio::ReadExact(file, entry->data.data(), entry->data.size()) || fseeko(file, back, SEEK_SET) != 0)
        return false;
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

// True for entries that cannot be carried into another file.
bool PointsIntoItsFile(const CtbTiffTagEntry& entry) {
  if (std::find(std::begin(kPointerTags), std::end(kPointerTags), entry.tag) != std::end(kPointerTags))
    return true;
  // The private directory's own pointer is replaced when the file is written.
  if (entry.type == kTypeIfd) return entry.tag != CtbTiffTagCopier::kPrivateDirectoryTag;
  if (ItemBytes(entry.type) == 0) return true;
  return entry.tag == CtbTiffTagCopier::kMakerNoteTag && ValueBytes(entry) > 4;
}

// The entry's value bytes in the wanted byte order, each item reversed as its type says when the
// entry came from a file of the other order.
std::vector<unsigned char> DataInOrder(const CtbTiffTagEntry& entry, bool bigEndian) {
  std::vector<unsigned char> data = entry.data;
  if (entry.bigEndian == bigEndian || ItemBytes(entry.type) == 0 || entry.tag == CtbTiffTagCopier::kMakerNoteTag)
    return data;
  const size_t unit = size_t(kSwapBytes[entry.type]);
  const size_t used = std::min(data.size(), size_t(ValueBytes(entry)));
  for (size_t i = 0; i + unit <= used; i += unit) std::reverse(data.begin() + i, data.begin() + i + unit);
  return data;
}

// True when every strip and tile the entries name starts before `directory`: the bytes the rewrite
// keeps in place.
bool ImageDataBefore(const Entries& entries, int64_t directory) {
  for (const auto& entry : entries) {
    if (entry->tag != kStripOffsetsTag && entry->tag != kTileOffsetsTag) continue;
    const int item = ItemBytes(entry->type);
    if (item != 2 && item != 4) return false;
    for (size_t i = 0; (i + 1) * item <= entry->data.size() && i < entry->count; ++i)
      if (int64_t(Decode(entry->data.data() + i * item, item, entry->bigEndian)) >= directory) return false;
  }
  return true;
}

void AppendRecord(std::vector<unsigned char>& out, const char* name, const std::vector<unsigned char>& payload) {
  unsigned char head[4 + 4 + kRecordNameBytes + 4 + 4 + 4] = {};
  std::memcpy(head, kRecordMagic, 4);
  Encode(1, head + 4, 4, true);
  std::strncpy(reinterpret_cast<char*>(head + 8), name, kRecordNameBytes);
  Encode(payload.size(), head + 8 + kRecordNameBytes + 8, 4, true);
  out.insert(out.end(), head, head + sizeof head);
  out.insert(out.end(), payload.begin(), payload.end());
}

std::vector<unsigned char> Int32Payload(uint32_t value, bool bigEndian) {
  std::vector<unsigned char> payload(4);
  Encode(value, payload.data(), 4, bigEndian);
  return payload;
}

// The four preview records of the image in `path`, counts in the file's byte order, samples 16-bit
// big-endian, each line's reds, then its greens, then its blues.
bool MakePreview(const std::string& path, bool bigEndian, std::vector<unsigned char>& records) {
  CtbImageLoaderRegistry registry;
  std::unique_ptr<CtbImage> image(registry.Load(path.c_str()));
  if (!image || image->IsEmpty()) return false;
  if (image->GetPixelType() != kPixelColor16) image.reset(imageio::ConvertedCopy(*image, kPixelColor16));
  if (!image || image->IsEmpty()) return false;
  int pixels = 0, lines = 0;
  CtbTiffTagCopier::PreviewSize(image->GetWidth(), image->GetHeight(), pixels, lines);
  std::unique_ptr<CtbImage> small(image->Resample(pixels, lines));
  if (!small) return false;
  auto& colour = static_cast<CtbImageT<CtbColor16>&>(*small);
  pixels = colour.GetWidth();
  lines = colour.GetHeight();

  std::vector<unsigned char> data(size_t(pixels) * size_t(lines) * 6);
  unsigned char* out = data.data();
  for (int y = 0; y < lines; ++y) {
    const CtbColor16* row = colour.Row(y);
    for (int x = 0; x < pixels; ++x, out += 2) Encode(row[x].red, out, 2, true);
    for (int x = 0; x < pixels; ++x, out += 2) Encode(row[x].green, out, 2, true);
    for (int x = 0; x < pixels; ++x, out += 2) Encode(row[x].blue, out, 2, true);
  }
  records.clear();
  AppendRecord(records, "low_res_size_in_bytes", Int32Payload(uint32_t(data.size()), bigEndian));
  AppendRecord(records, "low_res_num_of_lines", Int32Payload(uint32_t(lines), bigEndian));
  AppendRecord(records, "low_res_num_of_pixels_in_line", Int32Payload(uint32_t(pixels), bigEndian));
  AppendRecord(records, "low_res_data", data);
  return true;
}

// Copies the source's bytes from `from` up to `to` in blocks.
bool CopyBytes(FILE* source, int64_t from, int64_t to, FILE* destination) {
  if (fseeko(source, from, SEEK_SET) != 0) return false;
  unsigned char block[kCopyBlock];
  for (int64_t left = to - from; left > 0;) {
    const size_t n = size_t(std::min<int64_t>(left, kCopyBlock));
    if (!imageio::ReadExact(source, block, n) || !WriteAll(destination, block, n)) return false;
    left -= int64_t(n);
  }
  return true;
}

// Writes zeros up to `position` (values start on even offsets) and checks that it is reached.
bool PadTo(FILE* file, int64_t position) {
  const int64_t here = ftello(file);
  if (here < 0 || here > position || position - here > 1) return false;
  return here == position || WriteAll(file, "", 1);
}

int64_t Even(int64_t position) { return position + (position & 1); }

bool WriteEntryHead(FILE* file, const CtbTiffTagEntry& entry, bool bigEndian) {
  return WriteUnsigned(file, uint64_t(entry.tag), 2, bigEndian) &&
         WriteUnsigned(file, uint64_t(entry.type), 2, bigEndian) && WriteUnsigned(file, entry.count, 4, bigEndian);
}

}  // namespace

CtbTiffTagCopier::~CtbTiffTagCopier() = default;

bool CtbTiffTagCopier::ReadEntries(const CtbString& path, Entries& entries) {
  const std::string name = path.ToMultiByte();
  FilePtr file(fopen(name.c_str(), "rb"));
  if (!file) return false;
  const int64_t fileSize = imageio::FileSize(file.get());
  bool bigEndian = false;
  uint32_t first = 0;
  if (!ReadHeader(file.get(), fileSize, bigEndian, first)) return false;
  const size_t before = entries.size();
  bool ok = ReadDirectory(file.get(), fileSize, bigEndian, entries);
  int64_t privateDirectory = -1;
  for (size_t i = before; ok && i < entries.size(); ++i)
    if (entries[i]->tag == kPrivateDirectoryTag)
      privateDirectory = int64_t(Decode(entries[i]->data.data(), 4, entries[i]->bigEndian));
  uint64_t next;
  ok = ok && ReadUnsigned(file.get(), 4, bigEndian, next);
  if (ok && privateDirectory >= 0)
    ok = privateDirectory < fileSize && fseeko(file.get(), privateDirectory, SEEK_SET) == 0 &&
         ReadDirectory(file.get(), fileSize, bigEndian, entries);
  if (!ok) entries.clear();
  return ok;
}

bool CtbTiffTagCopier::ReadFile(const CtbString& path) { return ReadEntries(path, m_entries); }

bool CtbTiffTagCopier::MergeFile(const CtbString& path) {
  Entries other;
  if (!ReadEntries(path, other)) return false;
  for (auto& entry : other)
    if (!HasTag(entry->tag) && !PointsIntoItsFile(*entry)) m_entries.push_back(std::move(entry));
  return true;
}

bool CtbTiffTagCopier::HasTag(int tag) const { return FindTag(tag) != nullptr; }

CtbTiffTagEntry* CtbTiffTagCopier::FindTag(int tag) const {
  for (const auto& entry : m_entries)
    if (entry->tag == tag) return entry.get();
  return nullptr;
}

void CtbTiffTagCopier::RemoveTag(int tag) {
  auto it = std::find_if(m_entries.begin(), m_entries.end(), [tag](const auto& e) { return e->tag == tag; });
  if (it != m_entries.end()) m_entries.erase(it);
}

void CtbTiffTagCopier::FinishFile(const CtbString&, const CtbString&) {}

void CtbTiffTagCopier::PreviewSize(int width, int height, int& pixels, int& lines) {
  const double ratio = double(height) / double(width);
  if (ratio < 1) {
    pixels = std::min(width, kPreviewPixels);
    lines = int(pixels * ratio);
  } else {
    lines = std::min(height, kPreviewLines);
    pixels = int(lines / ratio);
  }
}

bool CtbTiffTagCopier::WriteFile(const CtbString& sourcePath, const CtbString& destinationPath) {
  const std::string sourceName = sourcePath.ToMultiByte();
  const std::string destinationName = destinationPath.ToMultiByte();
  FilePtr source(fopen(sourceName.c_str(), "rb"));
  if (!source) return false;
  const int64_t sourceSize = imageio::FileSize(source.get());
  bool big = false;
  uint32_t first = 0;
  uint64_t sourceEntryCount = 0;
  if (!ReadHeader(source.get(), sourceSize, big, first) || !ReadUnsigned(source.get(), 2, big, sourceEntryCount))
    return false;
  const CtbTiffTagEntry* privateData = FindTag(kPrivateDataTag);
  if (!privateData || !ImageDataBefore(m_entries, first)) return false;
  std::vector<unsigned char> preview;
  if (!MakePreview(sourceName, big, preview)) return false;

  // The collection loses the old directory pointer and any old preview; entry 2000 stays in it but
  // goes into the private directory.
  std::erase_if(m_entries, [](const auto& e) { return e->tag == kPrivateDirectoryTag || e->tag == kPreviewTag; });
  CtbTiffTagEntry directoryEntry{kPrivateDirectoryTag, kTypeIfd, 1, std::vector<unsigned char>(4), big};
  std::vector<const CtbTiffTagEntry*> main;
  for (const auto& entry : m_entries)
    if (entry->tag != kPrivateDataTag) main.push_back(entry.get());
  main.push_back(&directoryEntry);
  std::stable_sort(main.begin(), main.end(), [](const auto* a, const auto* b) { return a->tag < b->tag; });

  // Where everything goes: the main directory at the old one's place, then the values that do not
  // fit in their entries, then the private directory, the private data and the preview.
  std::vector<int64_t> offsets(main.size(), -1);
  int64_t cursor = int64_t(first) + 2 + kEntryBytes * int64_t(main.size()) + 4;
  for (size_t i = 0; i < main.size(); ++i) {
    if (KeptInline(*main[i])) continue;
    offsets[i] = cursor = Even(cursor);
    cursor += ValueBytes(*main[i]);
  }
  const int64_t privateDirectory = Even(cursor);
  Encode(uint64_t(privateDirectory), directoryEntry.data.data(), 4, big);
  const bool privateInline = KeptInline(*privateData);
  const int64_t privateDataOffset = privateDirectory + 2 + 2 * kEntryBytes + 4;
  const int64_t previewOffset = Even(privateDataOffset + (privateInline ? 0 : ValueBytes(*privateData)));
  const int64_t end = previewOffset + int64_t(preview.size()) + (sourceSize - first);
  if (end > int64_t{UINT32_MAX}) return false;

  ReplacingFile file(destinationName);
  if (!file.IsOpen()) return false;
  FILE* out = file.Stream();
  bool ok = CopyBytes(source.get(), 0, first, out) && WriteUnsigned(out, main.size(), 2, big);
  for (size_t i = 0; ok && i < main.size(); ++i) {
    ok = WriteEntryHead(out, *main[i], big);
    if (offsets[i] < 0) {
      const std::vector<unsigned char> value = DataInOrder(*main[i], big);
      ok = ok && WriteAll(out, value.data(), 4);
    } else {
      ok = ok && WriteUnsigned(out, uint64_t(offsets[i]), 4, big);
    }
  }
  ok = ok && WriteUnsigned(out, 0, 4, big);
  for (size_t i = 0; ok && i < main.size(); ++i) {
    if (offsets[i] < 0) continue;
    const std::vector<unsigned char> value = DataInOrder(*main[i], big);
    ok = PadTo(out, offsets[i]) && WriteAll(out, value.data(), value.size());
  }

  // The private directory: entry 2000 and the preview as entry 2002.
  const CtbTiffTagEntry previewEntry{kPreviewTag, kTypeByte, uint32_t(preview.size()), {}, big};
  const std::vector<unsigned char> privateValue = DataInOrder(*privateData, big);
  ok = ok && PadTo(out, privateDirectory) && WriteUnsigned(out, 2, 2, big) &&
       WriteEntryHead(out, *privateData, big) &&
       (privateInline ? WriteAll(out, privateValue.data(), 4)
                      : WriteUnsigned(out, uint64_t(privateDataOffset), 4, big)) &&
       WriteEntryHead(out, previewEntry, big) && WriteUnsigned(out, uint64_t(previewOffset), 4, big) &&
       WriteUnsigned(out, 0, 4, big);
  if (!privateInline) ok = ok && WriteAll(out, privateValue.data(), privateValue.size());
  ok = ok && PadTo(out, previewOffset) && WriteAll(out, preview.data(), preview.size());

  ok = ok && CopyBytes(source.get(), first, sourceSize, out);
  return file.Commit(ok);
}
