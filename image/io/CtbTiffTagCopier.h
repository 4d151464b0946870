#pragma once
// Reads the tags of TIFF files at the level of their image file directories, without decoding any
// image, and writes a TIFF file again with another set of tags. After a result has been saved as
// TIFF, render-and-save reads the result's tags, merges in those of the source photo that the result
// lacks (the photo's private directory, tag 34954, with its entries 2000 and 2002 among them), and
// rewrites the result: a main directory with the merged tags, a private directory holding the
// photo's entry 2000 and a new entry 2002, a low-resolution preview of the result as four named
// records ("low_res_size_in_bytes", "low_res_num_of_lines", "low_res_num_of_pixels_in_line",
// "low_res_data").
//
// Each entry keeps its data in the byte order of the file it came from and is swapped, item by item
// according to its type, when written to a file of the other order. Entries whose values point into
// their own file (image data offsets, EXIF, GPS and interoperability directories, sub-directories)
// cannot be moved into another file, so merging leaves them out. Value sizes are checked against
// the file's length before anything is read or allocated. The rewritten file is written beside its
// destination and renamed over it once complete; the directories' entries are written in ascending
// tag order with word-aligned values, as TIFF readers expect.
//
// The rewrite keeps the bytes before the result's first directory where they are and moves those
// after it, so it needs the image data before the directory, as our TIFF saver writes it; a file
// whose strips or tiles lie after its directory is refused.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/CtbString.h"

// One directory entry.
struct CtbTiffTagEntry {
  int tag = 0;
  int type = 0;
  uint32_t count = 0;
  // The 4 value bytes as stored when the value is inline (and always for a MakerNote), otherwise the
  // whole value; in the byte order of the file the entry came from.
  std::vector<unsigned char> data;
  bool bigEndian = false;
};

class CtbTiffTagCopier {
public:
  static constexpr int kPrivateDirectoryTag = 34954;
  static constexpr int kPrivateDataTag = 2000;
  static constexpr int kPreviewTag = 2002;
  static constexpr int kMakerNoteTag = 37500;

  CtbTiffTagCopier() = default;
  ~CtbTiffTagCopier();
  CtbTiffTagCopier(const CtbTiffTagCopier&) = delete;
  CtbTiffTagCopier& operator=(const CtbTiffTagCopier&) = delete;

  // Appends the entries of the file's first directory and, when it has a tag 34954, of the private
  // directory that tag points to. A directory that cannot be read empties the collection.
  bool ReadFile(const CtbString& path);
  // Reads a file the same way into a collection of its own, then appends each of its entries whose
  // tag this collection lacks, leaving out the entries whose values point into that file.
  bool MergeFile(const CtbString& path);

  bool HasTag(int tag) const;
  // The first entry with the tag, or null.
  CtbTiffTagEntry* FindTag(int tag) const;
  // Deletes the first entry with the tag.
  void RemoveTag(int tag);
  int GetEntryCount() const { return int(m_entries.size()); }
  const CtbTiffTagEntry& EntryAt(int index) const { return *m_entries[size_t(index)]; }

  // Writes `destination`: the bytes of `source` before its first directory, then a main directory of
  // the collection (without entries 34954, 2002 and 2000, which the collection loses or keeps for the
  // private directory) with a new entry 34954, the values, the private directory with entry 2000 and a
  // preview of the source as entry 2002, and last the rest of `source`. Fails without an entry 2000.
  bool WriteFile(const CtbString& source, const CtbString& destination);
  // Called by render-and-save after WriteFile; there is nothing more to do.
  void FinishFile(const CtbString& source, const CtbString& destination);

  // The preview size for an image of width x height: at most 800 pixels wide for landscape images,
  // at most 600 lines high otherwise, the shape kept by truncation.
  static void PreviewSize(int width, int height, int& pixels, int& lines);

private:
  using Entries = std::vector<std::unique_ptr<CtbTiffTagEntry>>;
  static bool ReadEntries(const CtbString& path, Entries& entries);

  Entries m_entries;  // in reading order
};
