#pragma once
// The sound track of a movie shown as an image, played through a stream
// input of the mixer (platform/sound.h). The movie steers it from the main
// thread as its own clock moves: play, pause, speed, seek, gain. Frames are
// decoded and converted to the mix rate in the mixer's thread, under the
// track's own lock, which the main thread holds only to change a setting.
#include <cstdint>
#include <memory>

#include "platform/sound_decoder.h"

namespace platform {

class MovieSound {
public:
    // The sound track of the movie in `bytes`, held at 0; nothing when
    // there is none that decodes or the mixer takes no more inputs.
    static std::unique_ptr<MovieSound> Open(const SoundBytes& bytes);
    // Takes the input out of the mixer: no frame of it plays afterwards.
    ~MovieSound();
    MovieSound(const MovieSound&) = delete;
    MovieSound& operator=(const MovieSound&) = delete;

    // Plays on from the current position; speed 1.0 is the track's own
    // rate (pitch moves with it), 0 or less holds it.
    void Play(double speed);
    void Pause();
    void SetSpeed(double speed);
    void Seek(int64_t positionUs);
    void SetGain(double gain);
    // Puts the track back at the picture's position when it has drifted
    // more than a fifth of a second from it (a sound device's clock runs
    // apart from the platform clock).
    void Follow(int64_t positionUs);

    int64_t PositionUs() const;
    int64_t LengthUs() const;

private:
    struct Track;
    MovieSound(std::shared_ptr<Track> track, int stream);

    std::shared_ptr<Track> track_;
    int stream_;
};

} // namespace platform
