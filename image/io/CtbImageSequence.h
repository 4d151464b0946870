#pragma once
// The frames of a film as images addressed by frame number. Frames come from the first video stream
// of an AVI file (through the platform's AVI reader) or from numbered image files named by a pattern
// such as "img####.tif" (fixed-width numbers) or "img*.tif" (numbers of any width), each read through
// the shared loader registry. A still image is a sequence of one frame.
//
// Every frame handed out is held by the global cache manager; the sequence remembers which cache id
// holds which frame, so going back and forth reloads only what the cache has evicted. Frames are
// converted to the accepted pixel types and, in field mode 1 or 2, de-interlaced to one video field.
//
// A sequence can deliver its frames reduced: each frame read from its file is resampled to the size
// asked for as soon as it is decoded, so that the cache keeps it at that size only and no more than
// the one decode in progress is ever held at full size. The sequence's width and height stay those
// of its files; a caller that wants the files' own pixels reads them itself (ReadFullFrame).
//
// Frame names are built by string operations: no part of a file or folder name is ever used as a
// printf format, so names holding '%' are safe. A pattern is turned into a name by replacing its
// first run of '#' (zero-padded to the run's length) or '*' with the frame number, or by picking the
// frame's character of a "[...]" list; a stored format ("img%04d.tif") is read the same way, with
// only "%d", "%Nd", "%0Nd" and "%%" taking part.
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/CtbString.h"
#include "image/io/CptbLoader.h"

class CtbCacheManager;
class CtbImage;
namespace plat {
class AviReader;
}

class CtbImageSequence {
public:
  CtbImageSequence();
  // With `workingSize`, the files open at the size it gives for the first file's own size, where
  // that is smaller (as SetDeliveredSize would set it): each frame is decoded at a reduced scale
  // not below it where its loader can (a JPEG's scaled decode), and none is held at its own size.
  CtbImageSequence(const CtbString& pattern, int first, int last, int step, int fieldMode,
                   int pixelTypes, const CtbLeastSize& workingSize = nullptr);
  CtbImageSequence(const CtbString& aviPath, int fieldMode, int pixelTypes);
  // Sequences are not copied: a copy is a sequence that is not open, and assignment changes nothing.
  CtbImageSequence(const CtbImageSequence& other);
  CtbImageSequence& operator=(const CtbImageSequence& other);
  virtual ~CtbImageSequence();

  // Whether the cache still holds frame n (which then becomes the most recently used).
  virtual bool IsImageCached(int frame);
  // Frame n, held by the cache manager (callers never delete it), or null.
  virtual CtbImage* GetImage(int frame);
  // Frame n as GetImage gives it, and held: the cache never evicts a held frame, so the image stays
  // valid until ReleaseFrame(n). Holds count: each GetFrame needs its ReleaseFrame.
  CtbImage* GetFrame(int frame);
  // Gives up one hold of frame n so that the cache may evict it again; false when none is held.
  bool ReleaseFrame(int frame);
  // Whether frame n, as its file was last read whole, holds pixels that the file does not (its
  // loader filled them in: a JPEG whose data ends early). Known from the read that gave the frame.
  bool MissesPixels(int frame) const { return m_missingPixels.count(frame) != 0; }
  // The w x h rectangle at (x, y) of frame n, held by the cache manager, or null.
  virtual CtbImage* GetImageRegion(int frame, int x, int y, int width, int height);
  virtual int GetWidth() { return m_width; }
  virtual int GetHeight() { return m_height; }
  virtual int GetFirstFrame() { return m_first; }
  virtual int GetLastFrame() { return m_last; }
  virtual int GetStep() { return m_step; }
  virtual bool IsUncached() { return false; }
  // 0 whole frames, 1 keep the even rows, 2 keep the odd rows. A change flushes the cached frames.
  virtual bool SetFieldMode(int mode);
  // Opens numbered files (or one still file when first equals last and the name is a file); 0 or -1.
  virtual int OpenNumbered(const CtbString& pattern, int first, int last, int step, int fieldMode);
  // Opens them as OpenNumbered does, at the size `workingSize` gives for the first file's own size
  // where that is smaller (as the constructor given one does); 0 or -1.
  int OpenNumberedAt(const CtbString& pattern, int first, int last, int step, int fieldMode,
                     const CtbLeastSize& workingSize);
  // Opens an AVI file's first video stream; 0 or -1.
  virtual int Open(const CtbString& aviPath, int fieldMode);
  // Forgets every cached frame (removing it from the cache unless someone locked it). True.
  virtual bool Flush();
  // Removes frame n from the cache; the sequence reloads it when asked again.
  virtual bool RemoveImage(int frame);

  // Frames are delivered at width x height (0 x 0, the default: at their own size). Frames the cache
  // holds at their own size are resampled where they are; any other frame held is flushed, to be
  // read again from its file when asked for.
  void SetDeliveredSize(int width, int height);
  // Whether frames are delivered at a size of their own (SetDeliveredSize).
  bool IsReduced() const { return m_deliveredWidth > 0 && m_deliveredHeight > 0; }
  // Frame n at the size of its file, converted and de-interlaced as GetImage would give it before
  // any reduction: a new image owned by the caller, read from the file again when the cache holds
  // the frame reduced. Null when it cannot be read.
  CtbImage* ReadFullFrame(int frame);

  // A sum of pixel-type ids the frames are converted to (3 by default). A change flushes.
  void SetPixelTypes(int pixelTypes);
  int GetPixelTypes() const { return m_pixelTypes; }
  int GetFieldMode() const { return m_fieldMode; }
  bool IsOpen() const { return m_open; }
  bool IsFromAvi() const { return m_fromAvi; }
  // The file name of frame n ("" when n is not a frame of the sequence).
  CtbString GetImageName(int frame) const;
  CtbString GetPattern() const { return m_pattern; }
  const CtbString& GetNameFormat() const { return m_nameFormat; }

  // 0, or -1 when not open. Resets every setting but the accepted pixel types.
  int Close();
  bool Reset();

  // One line: tab, width, tab, height, tab, f( "name" ), b( first last step ) and the field.
  friend std::ostream& operator<<(std::ostream& out, const CtbImageSequence& sequence);

private:
  // Frame n as read from its file (or film): at its own size, or, given `least`, decoded at a
  // reduced scale not below the size it asks for where the loader can (whole frames only: the
  // kept field of an interlaced frame is rows of its own size).
  CtbLoadedImage LoadFrame(int frame, const CtbLeastSize& least);
  CtbImage* ImageFromBitmap(const std::vector<unsigned char>& bitmap) const;
  CtbImage* CachedFrame(int frame);
  // Frame n read from its file (or film), converted and de-interlaced, at its own size, or as
  // LoadFrame reduces it given `least`; the file's own size in *fileWidth x *fileHeight.
  CtbImage* DecodeFrame(int frame, const CtbLeastSize& least = nullptr, int* fileWidth = nullptr,
                        int* fileHeight = nullptr);
  // Reduces a decoded frame to the delivered size and gives it to the cache as frame n.
  CtbImage* KeepFrame(int frame, CtbImage* decoded);
  void ClearRange();
  void ReleaseAvi();
  void ReleaseHold(int id);

  // Frame number -> id under which the cache manager holds its image.
  std::map<int, int> m_frames;
  // Frame number -> the cache ids locked for the callers of GetFrame, one entry per hold. A held
  // image may have left m_frames (a flush, a new field mode); it is removed once its last hold goes.
  std::map<int, std::vector<int>> m_holds;
  // The frames whose last whole read from their files lacked pixels.
  std::set<int> m_missingPixels;
  // Numbered: the pattern as a format ("img%04d.tif"); a single file or AVI file: its name.
  CtbString m_nameFormat;
  bool m_singleFile = false;
  // The name the sequence was opened with.
  CtbString m_pattern;
  int m_first = 0;
  int m_last = 0;
  int m_step = 1;
  int m_fieldMode = 0;
  int m_pixelTypes = 3;
  int m_width = 0;
  int m_height = 0;
  // The size frames are delivered at; 0 x 0 for their own.
  int m_deliveredWidth = 0;
  int m_deliveredHeight = 0;
  // The size the files open at, told the first file's own size (see the constructor); used once.
  CtbLeastSize m_openingSize;
  CtbCacheManager* m_cache;
  bool m_open = false;
  bool m_fromAvi = false;
  // The film's reader while an AVI sequence is open.
  std::unique_ptr<plat::AviReader> m_avi;
};

// The name of frame n: "" when n is outside [first, last], not first plus a multiple of step, or the
// pattern is empty or names no character for n in a "[...]" list.
CtbString MakeSequenceFrameName(int frame, const CtbString& pattern, int first, int last, int step);
// The pattern with its first run of '#' made "%0Nd" (N the run's length) or its first run of '*' made
// "%d"; '%' characters of the pattern itself become "%%". A pattern without '#' and '*' is returned
// unchanged.
CtbString SequencePatternToFormat(const CtbString& pattern);
// The pattern of the numbered sequence a path belongs to (its file name's last number as '#'s when
// zero-padded, else as '*'). With `scan`, the folder is listed to find the range of present frames
// around the path; without, first and last are the path's own number.
CtbString DetectNumberedSequence(const CtbString& path, int& first, int& last, bool scan);
CtbString DetectNumberedSequence(const CtbString& path);
// True when the file starts with "RIFF", four size bytes and "AVI".
bool IsAviFile(const CtbString& path);
