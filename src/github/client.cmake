# The GitHub client: the API value, its errors and budgets, and the hosts.
target_sources(dovrin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/APIError.cpp ${CMAKE_CURRENT_LIST_DIR}/APIError.h
  ${CMAKE_CURRENT_LIST_DIR}/Connections.h
  ${CMAKE_CURRENT_LIST_DIR}/GitHubAPI.cpp ${CMAKE_CURRENT_LIST_DIR}/GitHubAPI.h
  ${CMAKE_CURRENT_LIST_DIR}/GitHubHosts.cpp ${CMAKE_CURRENT_LIST_DIR}/GitHubHosts.h
  ${CMAKE_CURRENT_LIST_DIR}/RateLimit.cpp ${CMAKE_CURRENT_LIST_DIR}/RateLimit.h)
