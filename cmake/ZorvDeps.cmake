# Every outside library the runtime calls, found through pkg-config.
# scripts/install-deps installs the Debian packages that provide them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(ZORV_PKG REQUIRED IMPORTED_TARGET
  sdl2 glesv2 egl libpng libjpeg libtiff-4 zlib freetype2 fontconfig
  libcurl vorbisfile vorbis opusfile sndfile samplerate fluidsynth ogg x11
  libavformat libavcodec libavutil libswscale libswresample)
add_library(zorv_deps INTERFACE)
target_link_libraries(zorv_deps INTERFACE PkgConfig::ZORV_PKG Threads::Threads ${CMAKE_DL_LIBS})
# The Vorbis and Theora encoders only write fixtures, the demo's music and
# its movies (gamekit).
pkg_check_modules(ZORV_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis theoraenc)

find_package(GTest REQUIRED)
if(ZORV_BENCH)
  find_package(benchmark REQUIRED)
endif()
