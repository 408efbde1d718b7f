# Organisation settings: the record and its coding, the store over the user database, the named
# setting changes and the repository projects.
dovrin_add_test(org_config_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrgConfigTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgConfigStoredFormTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgConfigStoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsOperationsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RepoProjectsTest.cpp
  LIBS Qt6::Test)
target_compile_definitions(org_config_tests PRIVATE DOVRIN_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
