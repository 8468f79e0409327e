# The system message catalogue: its C++ tables are generated from the data
# file at build time; the generator stops the build on a broken entry.
set(ZORV_CATALOGUE_DATA ${CMAKE_SOURCE_DIR}/messages/catalogue.jsonl)
set(ZORV_CATALOGUE_GENERATOR ${CMAKE_SOURCE_DIR}/messages/gen_catalogue.py)
set(ZORV_CATALOGUE_TABLES ${CMAKE_BINARY_DIR}/generated/messages/catalogue_tables.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/messages)
add_custom_command(
  OUTPUT ${ZORV_CATALOGUE_TABLES}
  COMMAND ${Python3_EXECUTABLE} ${ZORV_CATALOGUE_GENERATOR} ${ZORV_CATALOGUE_DATA} ${ZORV_CATALOGUE_TABLES}
  DEPENDS ${ZORV_CATALOGUE_DATA} ${ZORV_CATALOGUE_GENERATOR}
  COMMENT "Generating the system message catalogue tables"
  VERBATIM)
target_sources(zorv PRIVATE ${ZORV_CATALOGUE_TABLES})
