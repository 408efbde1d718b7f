dovrin_add_test(storage_userdata_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/UserRecordsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserRecordsStoredFormTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UserDatabaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HiddenStoreTest.cpp
  LIBS Qt6::Test)
target_compile_definitions(storage_userdata_tests PRIVATE DOVRIN_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
