// The simulated robot's camera: a synthetic scene (a background colour and coloured round blobs
// that a scenario places and moves) rendered into camera frame vectors, and the colour detection
// hardware that marks the detection plane from the colour tables Chromix applied.
//
// Frame layout (services/values/ofbk_image.h): layer 1 (format 19) holds luminance and the two
// colour bands of each row, layer 3 (format 20) the detection plane of the same size. The plane's
// last row is the tag row: word 0 the low 16 bits of the frame number, word 1 the pixel counts of
// channels 4-7 and word 2 those of channels 0-3, one byte each (pixels / 16, at most 255).
//
// Detection: channel i marks a pixel when its colour table row for the pixel's luminance (row =
// luminance / 8) has lower1 <= band 1 <= upper1 and lower2 <= band 2 <= upper2. A channel without
// an applied table marks nothing.
//
// View: the camera sits in the head. Blob positions are those seen with the head at rest (j1 and
// j2 at 0); the head's pan (j2, positive to the left) and tilt (j1, positive up) shift the scene
// by whole pixels, rounded to the nearest: x + pan / kPanPerPixel, y + tilt / kTiltPerPixel. The
// field of view is 52 degrees (907571 microradians) across the 88 columns and across the 60 image
// rows, so a blob kPanPerPixel to the right of the image centre is one column right of column 44.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "host/scenario/colour.h"

namespace host::robot {

// A pixel's luminance and two colour bands, as a scenario writes a colour.
using CameraColour = scenario::Colour;
inline constexpr CameraColour kBlack{16, 128, 128};  // the background at start

struct CameraBlob {
  int x = 0, y = 0;  // centre, in pixels
  int radius = 0;    // pixels within radius (Euclidean) belong to the blob
  CameraColour colour = kBlack;
};

class Camera {
 public:
  static constexpr int kWidth = 88;
  static constexpr int kHeight = 61;  // 60 image rows and the tag row
  static constexpr int kChannels = 8;
  static constexpr double kFieldOfViewUrad = 907571.2;
  static constexpr double kPanPerPixel = kFieldOfViewUrad / kWidth;          // microradians
  static constexpr double kTiltPerPixel = kFieldOfViewUrad / (kHeight - 1);  // microradians

  void SetBackground(const CameraColour& colour) { background_ = colour; }
  void PlaceBlob(int id, const CameraBlob& blob) { blobs_[id] = blob; }
  bool MoveBlob(int id, int x, int y);
  void RemoveBlob(int id) { blobs_.erase(id); }
  void ClearBlobs() { blobs_.clear(); }
  // The head angles (microradians) the next frames are rendered from.
  void SetView(int32_t tiltUrad, int32_t panUrad);

  // Takes the records of a colour table vector (OCdtVectorData) that Chromix applied: each record
  // in use sets the table of every channel in its mask. Refuses a vector that does not fit.
  bool ApplyTables(const void* vector, size_t size);

  // Bytes of one frame vector.
  static size_t FrameBytes();
  // Renders the scene as seen at frameNumber into a frame vector of FrameBytes() bytes.
  void Render(int32_t frameNumber, uint8_t* vector) const;

  // The colour of one pixel of the scene (blobs later in id order cover earlier ones), as seen
  // from the current view.
  CameraColour PixelAt(int x, int y) const;

 private:
  bool Matches(int channel, const CameraColour& c) const;
  // The detection plane's bits for a pixel of the colour.
  uint8_t DetectionBits(const CameraColour& c) const;
  // The columns first..last of row y that the blob covers, as seen from the view; false for none.
  bool Span(const CameraBlob& blob, int y, int* first, int* last) const;
  // False when the blob covers no pixel of the image, as seen from the view.
  bool InView(const CameraBlob& blob) const;

  CameraColour background_ = kBlack;
  int shiftX_ = 0, shiftY_ = 0;  // the view's shift of the scene, in pixels
  std::map<int, CameraBlob> blobs_;
  bool tableSet_[kChannels] = {};
  uint32_t tables_[kChannels][32] = {};
};

}  // namespace host::robot
