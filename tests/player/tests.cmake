# The desktop tests start the real player on private X and Wayland servers.
add_dependencies(zorv_tests_player zorv-player)
