# The restart test runs a small program that restarts itself.
add_executable(zorv_restart_probe ${CMAKE_CURRENT_SOURCE_DIR}/runtime/restart_probe/main.cpp)
target_link_libraries(zorv_restart_probe PRIVATE zorv)
zorv_warnings(zorv_restart_probe)
add_dependencies(zorv_tests_runtime zorv_restart_probe)
target_compile_definitions(zorv_tests_runtime PRIVATE ZORV_RESTART_PROBE="$<TARGET_FILE:zorv_restart_probe>")
