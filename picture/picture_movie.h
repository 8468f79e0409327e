#pragma once
// The movie side of a picture: the platform movie that a movie file's
// image carries, started by a show, steered by the movie effects, polled
// by the frame update and put back after a read-back or a reload.
#include <cstdint>

#include "picture/game_screen_picture.h"

// The picture effects that steer a movie (the effect command's types).
enum class MovieEffect : int32_t { Speed = 18, Seek = 19, Volume = 20 };

// The platform volume (hundredths of a decibel below full) of a movie at
// `percent` under a BGM master volume of `master` percent: 100 under 100
// is 10000, 50 under 100 is 8750.
int32_t MovieVolume(int32_t percent, int32_t master);

// Effects 18-20 on the picture's movie with the effect's first value;
// false, nothing done, for any other type. The picture effect command's
// dispatch hands these types here.
bool ApplyMovieEffect(Game_ScreenPicture& picture, int32_t type, int32_t value);

// A show restarts the movie its image carries from the beginning.
void RestartMovie(Game_ScreenPicture& picture);

// One frame of the picture's movie: settings waiting after a read-back or
// a reload go to the platform; a movie's position and state are polled,
// and a looping movie that has just ended starts again from 0.
void UpdateMovie(Game_ScreenPicture& picture);

// PV_MOVIE_POSITION: a stopped movie within 24 ms of its end answers its
// length. PV_MOVIE_LENGTH: frames times frame time, limited to int32.
int32_t MoviePositionValue(const Game_ScreenPicture& picture);
int32_t MovieLengthValue(const Game_ScreenPicture& picture);
