#pragma once

// QuickTime movies of the recorded frames: H.264 (libx264 through libavcodec) in the "mov"
// container, 60 frames a second whatever the recording's time step, frame i at i/60 s.
// Runs synchronously on the calling thread; the movie is complete on disk before the done
// report.

#include "video/frame_writers.h"

#include <string>

// width × height is the record size; an odd side is padded by one repeated pixel column or
// row, as 4:2:0 pictures need even sides. Frames that cannot be read are left out; frames of
// another size are scaled to the record size; alpha is dropped over black. A stop request ends
// the movie after the frame just written. False, with any earlier file kept, when there is
// nothing to write, no H.264 encoder, or the file cannot be written.
bool appleVideoWriteMovie(const recordFrameList& frames, int width, int height, const std::string& path,
                          appleVideoRecordProtocol* target);

// The movie's picture size for a record size: each side raised to even.
int evenMovieSide(int side);
