# The headless game driver: runs RunGame in-process on the offscreen
# platform with a fake clock and scripted input (tests, zorvtool run).
file(GLOB_RECURSE TESTDRIVER_SOURCES CONFIGURE_DEPENDS testdriver/*.cpp)
add_library(zorv_testdriver STATIC ${TESTDRIVER_SOURCES} testdriver/test_driver.h)
target_link_libraries(zorv_testdriver PUBLIC zorv PRIVATE zorv_gamekit)
zorv_warnings(zorv_testdriver)
target_link_libraries(zorvtool PRIVATE zorv_testdriver)
