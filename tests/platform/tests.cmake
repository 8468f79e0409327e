# The platform demo runs headless for its 120 frames and exits 0.
add_test(NAME platform.PlatformDemoHeadless COMMAND zorv-player --platform-demo)
set_tests_properties(platform.PlatformDemoHeadless PROPERTIES
  ENVIRONMENT "${ZORV_TEST_ENV}" LABELS "unit;platform" TIMEOUT 60)
