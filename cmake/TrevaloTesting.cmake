# Test conventions, shared by every area:
#   tests/<area>/*_test.cpp      -> <area>_tests,     label <area>
#   tests/<area>/*_gui_test.cpp  -> <area>_gui_tests, labels <area>;gui
#   tests/<area>/support/*.cpp   -> <area>_test_support, linked by both
# Helpers for every area are in tests/support (trevalo_test_main, which
# every test binary links) and, for the ones that need the framework,
# tests/support/framework (trevalo_test_framework_support).
# GUI binaries are listed at test time, when xvfb-run has started a display.
# Every test process runs in a fresh temporary writable folder (TestMain.cpp).
find_package(GTest REQUIRED)
include(GoogleTest)

# Compiles the target's files with the test header the test main was
# compiled with (tests/CMakeLists.txt).
function(trevalo_test_pch target)
  target_precompile_headers(${target} REUSE_FROM trevalo_test_main)
endfunction()

function(trevalo_add_area_tests area)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _gui CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_gui_test.cpp)
  file(GLOB _helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  set(_plain ${_all})
  if(_gui)
    list(REMOVE_ITEM _plain ${_gui})
  endif()
  # The helpers are built once, as <area>_test_support, which another
  # area's tests may link too (LIBS <area>_test_support); their headers are
  # found by name.
  set(_libs ${ARG_LIBS})
  if(_helpers)
    add_library(${area}_test_support STATIC ${_helpers})
    target_link_libraries(${area}_test_support PUBLIC ${ARG_LIBS} trevalo_test_main GTest::gmock)
    target_include_directories(${area}_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
    trevalo_test_pch(${area}_test_support)
    list(APPEND _libs ${area}_test_support)
  endif()
  if(_plain)
    add_executable(${area}_tests ${_plain})
    target_link_libraries(${area}_tests PRIVATE ${_libs} trevalo_test_main GTest::gmock)
    trevalo_test_pch(${area}_tests)
    # Named functions in the redraw traces a failing test prints.
    set_target_properties(${area}_tests PROPERTIES ENABLE_EXPORTS ON)
    gtest_discover_tests(${area}_tests
      PROPERTIES LABELS "${area}" TIMEOUT 120
      DISCOVERY_TIMEOUT 60)
  endif()
  if(_gui)
    add_executable(${area}_gui_tests ${_gui})
    target_link_libraries(${area}_gui_tests PRIVATE ${_libs} trevalo_test_main GTest::gmock)
    trevalo_test_pch(${area}_gui_tests)
    # gtest_discover_tests flattens a list-valued LABELS property, so the
    # second label comes from a directory of its own (directory labels add up).
    # Each GUI test process draws on a virtual screen of its own (TestMain),
    # since windows on a shared screen without a window manager open over
    # each other and a covered window reads back another's pixels: so the
    # GUI tests run side by side like the others. Under a sanitizer, whose
    # programs run many times slower, they take turns as well: several of
    # them at once, each a program drawing in software, miss the times the
    # tests allow.
    set(_turns "")
    if(TREVALO_SANITIZE)
      set(_turns "RESOURCE_LOCK gui ")
    endif()
    set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${area}_gui_labels)
    file(WRITE ${_dir}/CMakeLists.txt
      "set_property(DIRECTORY PROPERTY LABELS gui)\n"
      "gtest_discover_tests(${area}_gui_tests PROPERTIES LABELS ${area} TIMEOUT 180 ${_turns}"
      "ENVIRONMENT TREVALO_TEST_OWN_SCREEN=1 DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)\n")
    add_subdirectory(${_dir} ${_dir}-build)
  endif()
endfunction()

# The runtime of the sanitizer the build is made with, which a program
# started with a library preloaded must have ahead of it (ProgramWindow).
set(TREVALO_SANITIZER_RUNTIME "")
if(TREVALO_SANITIZE)
  if(TREVALO_SANITIZE STREQUAL "address")
    set(_runtime libasan.so)
  else()
    set(_runtime libtsan.so)
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_runtime}
                  OUTPUT_VARIABLE _runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_runtime_path}" OR NOT EXISTS "${_runtime_path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} knows no ${_runtime} (it said \"${_runtime_path}\")")
  endif()
  file(REAL_PATH "${_runtime_path}" TREVALO_SANITIZER_RUNTIME)
endif()

# A GUI test binary that talks to a window through Xlib and the X test
# extension (tests/support/ProgramWindow): clicks, drags and keys reach the
# window as from a mouse and a keyboard.
function(trevalo_window_input_test target)
  pkg_check_modules(XTST REQUIRED IMPORTED_TARGET xtst)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ProgramWindow.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(${target} PRIVATE PkgConfig::X11 PkgConfig::XTST)
  if(TREVALO_SANITIZER_RUNTIME)
    target_compile_definitions(${target} PRIVATE TREVALO_SANITIZER_RUNTIME="${TREVALO_SANITIZER_RUNTIME}")
  endif()
endfunction()

# A GUI test binary that starts the real program and talks to its window
# (trevalo_window_input_test).
function(trevalo_program_test target)
  if(NOT TARGET ${target} OR NOT TARGET trevalo)
    return()
  endif()
  trevalo_window_input_test(${target})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/ProgramDatabase.cpp
                                   ${PROJECT_SOURCE_DIR}/tests/support/ProgramSettings.cpp
                                   ${PROJECT_SOURCE_DIR}/tests/support/ProgramTrace.cpp)
  target_link_libraries(${target} PRIVATE PkgConfig::SQLITE3)
  target_compile_definitions(${target} PRIVATE TREVALO_BINARY="$<TARGET_FILE:trevalo>")
  add_dependencies(${target} trevalo)
  # A slow disk the program can be started on (SlowWrites).
  if(TARGET trevalo_slow_writes)
    target_compile_definitions(${target} PRIVATE TREVALO_SLOW_WRITES_LIBRARY="$<TARGET_FILE:trevalo_slow_writes>")
    add_dependencies(${target} trevalo_slow_writes)
  endif()
endfunction()
