# Organisation settings views, driven offscreen as a user would.
dovrin_add_test(org_settings_view_tests WIDGETS
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsPaneRowsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgMenusTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RepoProjectsEditorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgSettingsPageTest.cpp
  LIBS Qt6::Test)
