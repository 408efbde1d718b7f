# Organisation, person, team, pull request, issue and snapshot records, and the organisation
# store (refreshes against a fake fetch and against the simulated GitHub).
dovrin_add_test(org_store_tests KEYCHAIN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrgRecordsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SnapshotCacheFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgStoreTest.cpp
  LIBS dovrin_github_sim_fixture Qt6::Test)
target_compile_definitions(org_store_tests PRIVATE DOVRIN_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
