# What the settings rows and menu items are, and the settings list models: no widgets.
dovrin_add_test(org_settings_core_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SettingsPaneRowsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsPaneModelsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgMenuItemsTest.cpp
  LIBS Qt6::Test)
# Organisation settings views, driven offscreen as a user would.
dovrin_add_test(org_settings_view_tests WIDGETS
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrgMenusTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RepoProjectsEditorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrgSettingsPageTest.cpp
  LIBS Qt6::Test)
