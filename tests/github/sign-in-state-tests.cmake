dovrin_add_test(github_auth_tests KEYCHAIN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ViewerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TokenKeychainTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AuthStoreTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PersonalAccountsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BundleMoveTest.cpp
  LIBS dovrin_github_sim_fixture dovrin_test_support)
