#pragma once
// Force-included into every source file of the library above the platform
// seam (see the root CMakeLists.txt). It includes nothing, so each file
// includes what it uses, and it makes the calls that would bypass
// platform/ and files/ compile errors wherever they appear after it:
// opening, reading or writing files, running a shell or a program, reading
// the clock or the environment, changing the working directory and ending
// the process. Use the platform:: and file-layer operations instead; a
// "… is unavailable: the platform seam …" error means the seam was about to
// erode.
//
// The declarations repeat the C library's own, with the attribute added;
// the library's declarations that follow merge with them, so the standard
// headers still compile in any order (a `#pragma GCC poison` would also
// hit those headers). File streams and FILE itself cannot be marked this
// way: without the calls above, a FILE is of no use, and tests/layers
// refuses <fstream> in these folders.

#define ZORV_SEAM_CLOSED(instead) __attribute__((__unavailable__("the platform seam: " instead)))

extern "C" {
struct _IO_FILE;
struct tm;

_IO_FILE* fopen(const char*, const char*) ZORV_SEAM_CLOSED("read data through files/, plain files through platform::");
_IO_FILE* freopen(const char*, const char*, _IO_FILE*) ZORV_SEAM_CLOSED("use platform:: file operations");
_IO_FILE* fdopen(int, const char*) noexcept ZORV_SEAM_CLOSED("use platform:: file operations");
_IO_FILE* tmpfile() ZORV_SEAM_CLOSED("use platform:: file operations");
_IO_FILE* popen(const char*, const char*) ZORV_SEAM_CLOSED("no shell is ever used");
decltype(sizeof 0) fread(void*, decltype(sizeof 0), decltype(sizeof 0), _IO_FILE*)
    ZORV_SEAM_CLOSED("read data through files/, plain files through platform::");
// gcc knows fwrite as a built-in over an untyped stream.
#ifndef __clang__
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wbuiltin-declaration-mismatch"
#endif
decltype(sizeof 0) fwrite(const void*, decltype(sizeof 0), decltype(sizeof 0), _IO_FILE*)
    ZORV_SEAM_CLOSED("write through platform::WritePlainFileAtomic and the file layer");
#ifndef __clang__
#pragma GCC diagnostic pop
#endif
int open(const char*, int, ...) ZORV_SEAM_CLOSED("read data through files/, plain files through platform::");
int system(const char*) ZORV_SEAM_CLOSED("no shell is ever used");
char* getenv(const char*) noexcept ZORV_SEAM_CLOSED("use platform::GetEnvironmentVariable");
char* secure_getenv(const char*) noexcept ZORV_SEAM_CLOSED("use platform::GetEnvironmentVariable");
int chdir(const char*) noexcept ZORV_SEAM_CLOSED("the working directory changes only at start-up, in platform::");
long time(long*) noexcept ZORV_SEAM_CLOSED("read the clock through platform/clock.h");
struct tm* localtime(const long*) noexcept ZORV_SEAM_CLOSED("read the date through platform/clock.h");
[[noreturn]] void exit(int) noexcept ZORV_SEAM_CLOSED("end through platform::ExitProcess");
[[noreturn]] void abort() noexcept ZORV_SEAM_CLOSED("report the fault; the program never aborts on bad input");
}

#undef ZORV_SEAM_CLOSED
