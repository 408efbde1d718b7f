# Organisation settings: the record and its coding, the store over the user database, the named
# setting changes and the repository projects.
dovrin_add_test(org_config_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrgConfigTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgConfigStoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsOperationsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RepoProjectsTest.cpp
  LIBS Qt6::Test)
