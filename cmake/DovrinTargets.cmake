# Warnings for our own code only; Qt and other libraries come in as system headers.
# Only GCC's build fails on them: clang (the fuzz build) knows other warnings and reports others.
function(dovrin_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Werror)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wnon-virtual-dtor)
  endif()
endfunction()

# Core modules must never see Qt Widgets. Bare names (<QWidget>) are not on its include path at all;
# module-qualified ones (<QtWidgets/QWidget>) would be found through Qt's base include folder, so a
# folder of stubs that each stop the build is put in front of it.
function(dovrin_forbid_widgets target)
  set(poison "${CMAKE_BINARY_DIR}/no-widgets")
  set(real "")
  foreach(dir ${Qt6Widgets_INCLUDE_DIRS})
    if(IS_DIRECTORY "${dir}" AND EXISTS "${dir}/qwidget.h")
      set(real "${dir}")
    endif()
  endforeach()
  if(NOT real)
    get_target_property(dirs Qt6::Widgets INTERFACE_INCLUDE_DIRECTORIES)
    foreach(dir ${dirs})
      if(EXISTS "${dir}/qwidget.h")
        set(real "${dir}")
      endif()
    endforeach()
  endif()
  if(NOT real)
    message(FATAL_ERROR "Qt Widgets headers not found; cannot fence them off from ${target}")
  endif()
  if(NOT EXISTS "${poison}/QtWidgets/.done")
    file(GLOB headers RELATIVE "${real}" "${real}/*")
    foreach(h ${headers})
      if(NOT IS_DIRECTORY "${real}/${h}")
        file(WRITE "${poison}/QtWidgets/${h}" "#error \"a core module must not use Qt Widgets: move this code to its views module\"\n")
      endif()
    endforeach()
    file(WRITE "${poison}/QtWidgets/.done" "")
  endif()
  target_include_directories(${target} BEFORE PRIVATE "${poison}")
endfunction()

# A test executable of a module's tests; LIBS names the modules under test (and helpers), so a
# test sees only what it asks for. KEYCHAIN runs it inside a private D-Bus session with an
# unlocked keyring; WIDGETS gives it a QApplication.
function(dovrin_add_test name)
  cmake_parse_arguments(T "KEYCHAIN;WIDGETS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  dovrin_warnings(${name})
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE dovrin_test_main_widgets)
  else()
    target_link_libraries(${name} PRIVATE dovrin_test_main)
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  set(cmd $<TARGET_FILE:${name}>)
  if(T_KEYCHAIN)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-keyring ${cmd})
  else()
    add_test(NAME ${name} COMMAND ${cmd})
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DOVRIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};DOVRIN_GITHUB_SIM=${PROJECT_SOURCE_DIR}/tools/github-sim"
    TIMEOUT 300)
  if(DOVRIN_ASAN)
    # Leaks inside other libraries' own frames only (tests/lsan.supp names them); ours still fail.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  endif()
endfunction()
