# Organisation settings: the record, its store and the repository projects.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OrgConfigNames.h ${CMAKE_CURRENT_LIST_DIR}/OrgConfigNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrgConfigJson.h ${CMAKE_CURRENT_LIST_DIR}/OrgConfigJson.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldView.h
  ${CMAKE_CURRENT_LIST_DIR}/HarnessConfig.h
  ${CMAKE_CURRENT_LIST_DIR}/InvestmentConfig.h
  ${CMAKE_CURRENT_LIST_DIR}/IssueWorkflow.h
  ${CMAKE_CURRENT_LIST_DIR}/LeavePolicy.h
  ${CMAKE_CURRENT_LIST_DIR}/Measurable.h
  ${CMAKE_CURRENT_LIST_DIR}/MetricGoals.h
  ${CMAKE_CURRENT_LIST_DIR}/RecapCadence.h
  ${CMAKE_CURRENT_LIST_DIR}/WorkWeek.h
  ${CMAKE_CURRENT_LIST_DIR}/OrgConfigParts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepoProject.h ${CMAKE_CURRENT_LIST_DIR}/RepoProject.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrgConfig.h ${CMAKE_CURRENT_LIST_DIR}/OrgConfig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrgConfigStore.h ${CMAKE_CURRENT_LIST_DIR}/OrgConfigStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrgConfigOperations.cpp)
