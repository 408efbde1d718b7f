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
  if(T_WIDGETS)
    dovrin_precompile(${name} tests_views)
  else()
    dovrin_precompile(${name} tests)
  endif()
  dovrin_unity(${name})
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
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${DOVRIN_SANITIZER_ENVIRONMENT})
  endif()
endfunction()

# Defines the imported target `alias` for the library pkg-config found under `prefix`: its static
# archive lib<name>.a with what that archive may need (pkg-config's --static list, those of it
# installed: the list names optional ones too, such as zlib for SQLite) where the archive is
# installed, the shared library otherwise.
function(dovrin_prefer_archive alias prefix name)
  find_library(${prefix}_ARCHIVE NAMES lib${name}.a HINTS ${${prefix}_LIBRARY_DIRS} NO_CACHE)
  add_library(${alias} INTERFACE IMPORTED GLOBAL)
  if(${prefix}_ARCHIVE)
    set(needs "")
    foreach(need IN LISTS ${prefix}_STATIC_LIBRARIES)
      if(NOT need STREQUAL name)
        find_library(${prefix}_NEEDS_${need} NAMES ${need} NO_CACHE)
        if(${prefix}_NEEDS_${need})
          list(APPEND needs ${need})
        endif()
      endif()
    endforeach()
    target_link_libraries(${alias} INTERFACE ${${prefix}_ARCHIVE} ${needs})
    target_include_directories(${alias} SYSTEM INTERFACE ${${prefix}_INCLUDE_DIRS})
    target_compile_options(${alias} INTERFACE ${${prefix}_CFLAGS_OTHER})
  else()
    target_link_libraries(${alias} INTERFACE PkgConfig::${prefix})
  endif()
endfunction()

# Precompiled headers: the Qt and standard headers that nearly every file includes, parsed once per
# kind of target instead of again in every file. Each kind has one small host target that builds
# the header and every target of that kind reuses it, so the build folder holds four of them, not
# one per target. Reuse needs the compile flags that shape a header to match the host's: GCC
# refuses a mismatched one (-Winvalid-pch, an error under -Werror), so a mistake here fails the
# build rather than quietly compiling everything the slow way.
#
# Only headers from outside the tree go in: the module include check reads each file's own
# includes, so it sees exactly what it saw before. The core kinds hold no Qt Widgets header, so a
# core module still cannot reach a widget through its precompiled header.
set(DOVRIN_PCH_CORE
  <algorithm> <array> <chrono> <cmath> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject>
  <QList> <QLocale> <QMap> <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList>
  <QTimeZone> <QTimer> <QUrl> <QUuid>)
# Every module stands on the foundation, which brings QCoro and Qt Concurrent; a test need not.
set(DOVRIN_PCH_MODULES <QCoro/QCoroTask>)
set(DOVRIN_PCH_VIEWS
  <QApplication> <QColor> <QComboBox> <QDialog> <QHBoxLayout> <QLabel> <QLineEdit> <QMenu>
  <QMouseEvent> <QPainter> <QPainterPath> <QPlainTextEdit> <QPushButton> <QScrollArea> <QToolButton>
  <QVBoxLayout> <QWidget> <QAbstractItemView> <QButtonGroup> <QCheckBox> <QContextMenuEvent> <QFormLayout>
  <QGridLayout> <QHelpEvent> <QKeyEvent> <QListView> <QMessageBox> <QScrollBar> <QStackedWidget>
  <QStyledItemDelegate> <QToolTip>)
set(DOVRIN_PCH_TESTS <gtest/gtest.h> <QCoreApplication> <QTemporaryDir>)

# `kind` is core (widget-free code), views, tests or tests_views.
function(dovrin_precompile target kind)
  set(host dovrin_pch_${kind})
  if(NOT TARGET ${host})
    set(headers ${DOVRIN_PCH_CORE})
    set(libs Qt6::Core)
    if(NOT kind MATCHES "tests")
      list(APPEND headers ${DOVRIN_PCH_MODULES})
      list(APPEND libs Qt6::Concurrent QCoro6::Core)
    endif()
    if(kind MATCHES "views")
      list(APPEND headers ${DOVRIN_PCH_VIEWS})
      list(APPEND libs Qt6::Widgets)
    endif()
    if(kind MATCHES "tests")
      list(APPEND headers ${DOVRIN_PCH_TESTS})
      list(APPEND libs GTest::gtest)
    endif()
    set(source "${CMAKE_BINARY_DIR}/pch/${kind}.cpp")
    if(NOT EXISTS "${source}")
      file(WRITE "${source}" "// The host of the ${kind} precompiled header; it compiles nothing of its own.\n")
    endif()
    add_library(${host} OBJECT "${source}")
    set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(${host} PRIVATE ${libs})
    target_compile_definitions(${host} PRIVATE QT_NO_KEYWORDS)
    dovrin_warnings(${host})
    if(kind STREQUAL "core")
      dovrin_forbid_widgets(${host})
    endif()
    target_precompile_headers(${host} PRIVATE ${headers})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

# Unity builds: a target's files compiled sixteen to a translation unit, so the headers they share
# (and the precompiled header) are read once per batch rather than once per file. DOVRIN_UNITY=OFF
# compiles every file alone, which also shows a file that leans on an include of its batch-mate.
option(DOVRIN_UNITY "Compile the modules and tests in batches (unity build)" ON)
include(${CMAKE_CURRENT_LIST_DIR}/DovrinUnityAlone.cmake)
function(dovrin_unity target)
  if(NOT DOVRIN_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  # GCC takes every file of a batch for a header and warns where a type of its anonymous namespace
  # appears inside another type (a coroutine's frame, a lambda's closure): true of headers, not of
  # a source file compiled once.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    file(RELATIVE_PATH shown "${PROJECT_SOURCE_DIR}" "${path}")
    if(shown IN_LIST DOVRIN_UNITY_ALONE)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
