# The platform demo runs headless for its 120 frames and exits 0.
add_test(NAME platform.PlatformDemoHeadless COMMAND zorv-player --platform-demo)
set_tests_properties(platform.PlatformDemoHeadless PROPERTIES
  ENVIRONMENT "${ZORV_TEST_ENV}" LABELS "unit;platform" TIMEOUT 60)

# A real X11 window on a private Xvfb that the check starts itself: the
# start-up queries made before the window exists, then the window's size
# and UTF-8 title read back from the X server.
add_executable(zorv_window_title_check ${CMAKE_CURRENT_LIST_DIR}/xvfb/window_title_check.cpp)
target_link_libraries(zorv_window_title_check PRIVATE zorv_testsupport)
zorv_warnings(zorv_window_title_check)
add_test(NAME platform.XvfbWindowTitle COMMAND zorv_window_title_check)
set_tests_properties(platform.XvfbWindowTitle PROPERTIES
  ENVIRONMENT "SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  LABELS "unit;platform" TIMEOUT 300)

# Font handles under LeakSanitizer (on in sanitizer builds only).
add_executable(zorv_font_leak_check ${CMAKE_CURRENT_LIST_DIR}/leak/font_leak_check.cpp)
target_link_libraries(zorv_font_leak_check PRIVATE zorv_testsupport)
zorv_warnings(zorv_font_leak_check)
add_test(NAME platform.FontLeakCheck COMMAND zorv_font_leak_check)
set_tests_properties(platform.FontLeakCheck PROPERTIES
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ZORV_HEADLESS=1;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;LSAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  LABELS "unit;platform" TIMEOUT 120)
