# The row decoration of hidden items, offscreen.
dovrin_add_test(storage_hidden_view_tests WIDGETS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HideableRowTest.cpp
  LIBS Qt6::Test)
