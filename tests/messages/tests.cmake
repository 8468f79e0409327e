# Catalogue checks that run outside the gtest executable: the generator's
# refusals, the keys the sources look up, and the zorvtool command.
add_test(NAME messages.catalogue_generator
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/gen_catalogue_test.py
          ${CMAKE_SOURCE_DIR}/messages/gen_catalogue.py)
add_test(NAME messages.catalogue_keys_used
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/catalogue_keys_used.py
          ${CMAKE_SOURCE_DIR}/messages/catalogue.jsonl ${CMAKE_SOURCE_DIR})
add_test(NAME messages.catalogue_keys_used_fixtures
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/catalogue_keys_used_test.py
          ${CMAKE_CURRENT_LIST_DIR}/catalogue_keys_used.py ${CMAKE_SOURCE_DIR}/messages/catalogue.jsonl)
add_test(NAME messages.catalogue_zorvtool_message
  COMMAND zorvtool message --lang 1 エラー)
set_tests_properties(messages.catalogue_zorvtool_message PROPERTIES PASS_REGULAR_EXPRESSION "^Error\n$")
add_test(NAME messages.catalogue_zorvtool_message_japanese
  COMMAND zorvtool message --lang 0 "Game.iniに書き込めませんでした。\\r\\nアクセス権限などをご確認下さい。")
set_tests_properties(messages.catalogue_zorvtool_message_japanese PROPERTIES
  PASS_REGULAR_EXPRESSION "^Game.iniに書き込めませんでした。\r\nアクセス権限などをご確認下さい。\n$")
set_tests_properties(messages.catalogue_generator messages.catalogue_keys_used
  messages.catalogue_keys_used_fixtures messages.catalogue_zorvtool_message
  messages.catalogue_zorvtool_message_japanese PROPERTIES LABELS "unit;messages")
