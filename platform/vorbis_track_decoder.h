#pragma once
// The sound track of a movie: the first Vorbis stream of an Ogg file whose
// streams are interleaved with others (Theora pictures). vorbisfile opens
// such files but cannot seek in them, so this reads the pages itself over
// libogg and libvorbis, and seeks through an index of the track's pages.
#include <memory>

#include "platform/sound_decoder.h"

namespace platform {

// A decoder of the track; nothing when the bytes hold no Vorbis stream
// whose headers decode.
std::unique_ptr<SoundDecoder> OpenVorbisTrackDecoder(const SoundBytes& bytes);

} // namespace platform
