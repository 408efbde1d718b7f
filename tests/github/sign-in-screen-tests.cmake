# The device flow and the sign-in screen, against the simulated GitHub and scripted servers.
dovrin_add_test(github_deviceflow_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DeviceFlowTest.cpp
  LIBS dovrin_github_sim_fixture dovrin_test_support)
dovrin_add_test(github_signin_flow_tests KEYCHAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SignInFlowTest.cpp
  LIBS dovrin_github_sim_fixture dovrin_test_support)
dovrin_add_test(github_signin_tests KEYCHAIN WIDGETS
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SignInViewTest.cpp
  LIBS dovrin_github_sim_fixture dovrin_test_support Qt6::Test)
