dovrin_add_test(github_client_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ClientTestSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/ClientTestValues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClientTestPages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClientTestGraphQL.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClientTestREST.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClientTestLogging.cpp
  LIBS dovrin_github_sim_fixture dovrin_test_support)
