# The CSV form against Python's csv module, through zorvtool.
add_test(NAME data.database_csv_roundtrip
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/database_csv_roundtrip.py $<TARGET_FILE:zorvtool>)
set_tests_properties(data.database_csv_roundtrip PROPERTIES LABELS "unit;data"
  ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;ZORV_HEADLESS=1")

# Our save files against a reader of the save format written apart from
# the program's, through zorvtool.
add_test(NAME data.check_save
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_save.py $<TARGET_FILE:zorvtool>)
# It plays the demo to its save: the GL driver's own allocations are not
# ours to free, as in every test that draws.
set_tests_properties(data.check_save PROPERTIES LABELS "unit;data"
  ENVIRONMENT "${ZORV_TEST_ENV}")
