# The layer rule of docs/architecture.md over every include of the tree,
# and the checker's own verdicts on small trees made for it.
add_test(NAME layers.includes
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_layers.py ${CMAKE_SOURCE_DIR})
add_test(NAME layers.checker
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/check_layers_test.py
          ${CMAKE_CURRENT_LIST_DIR}/check_layers.py)
set_tests_properties(layers.includes layers.checker PROPERTIES LABELS "unit;layers")
