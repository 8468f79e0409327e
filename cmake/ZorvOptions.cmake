# Compiler options of our own code. Sanitizer and fuzzer builds apply to
# everything so that the instrumented library matches its callers.
function(zorv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra
    -finput-charset=UTF-8 -fexec-charset=UTF-8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# mold links a test executable in a fraction of the default linker's time;
# without it the default linker does the same work.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold ZORV_HAVE_MOLD)
if(ZORV_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

if(ZORV_SANITIZE)
  # -O1, as sanitizer builds usually are: several times faster than -O0, so
  # the suite and the fuzz targets cover more in their time, with stack
  # traces that stay readable.
  add_compile_options(-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZORV_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(ZORV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ZORV_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
