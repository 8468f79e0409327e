#pragma once
// The sound track of a movie file held in memory (MP4, MPEG, AVI or Ogg),
// decoded with libavcodec as a sound decoder of the mixer: its own pass
// over the file, apart from the pictures', so the mixer's thread decodes
// it while the main thread decodes frames.
#include <memory>

#include "platform/sound_decoder.h"

namespace platform {

// A decoder of the file's sound track; nothing when it has none that
// decodes.
std::unique_ptr<SoundDecoder> OpenMovieTrackDecoder(const SoundBytes& bytes);

} // namespace platform
