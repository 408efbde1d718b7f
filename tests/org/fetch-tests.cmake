# The snapshot's GitHub side, against the simulated GitHub.
dovrin_add_test(org_fetch_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FetchTestSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/SnapshotQueriesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawRecordsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SnapshotMergeTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgQueriesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SnapshotFetchTest.cpp
  LIBS dovrin_github_sim_fixture)
