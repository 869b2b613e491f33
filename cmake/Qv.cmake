# Helpers shared by every folder of the tree.

# qv_edition_library(<name> SOURCES ... [LIBS ...] [INCLUDES ...])
# The same sources built twice: <name>_laser (Quorvex) and <name>_tool
# (Vardelo, QV_EDITION_TOOL=1). LIBS ending in "@" are edition libraries and
# get the matching suffix, e.g. "qv_model@" links qv_model_laser or _tool.
function(qv_edition_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  foreach(ed laser tool)
    set(t ${name}_${ed})
    add_library(${t} STATIC ${A_SOURCES})
    target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR} ${A_INCLUDES})
    if(ed STREQUAL "tool")
      target_compile_definitions(${t} PUBLIC QV_EDITION_TOOL=1)
    else()
      target_compile_definitions(${t} PUBLIC QV_EDITION_TOOL=0)
    endif()
    set(libs "")
    foreach(l ${A_LIBS})
      if(l MATCHES "^(.*)@$")
        list(APPEND libs ${CMAKE_MATCH_1}_${ed})
      else()
        list(APPEND libs ${l})
      endif()
    endforeach()
    target_link_libraries(${t} PUBLIC ${libs})
  endforeach()
endfunction()

# qv_add_test(<name> SOURCES ... LIBS ... [GUI] [TIMEOUT s])
# A GoogleTest program run by CTest from the staged run directory. GUI tests
# are labelled "gui" and run under Xvfb; the others are labelled "headless".
function(qv_add_test name)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QV_RUN_DIR="${QV_RUN_DIR}")
  if(A_GUI)
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  if(A_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
  else()
    set_tests_properties(${name} PROPERTIES LABELS headless)
  endif()
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${QV_RUN_DIR} TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# qv_plugin(<name> <folder> SOURCES ... [LIBS ...]): a plug-in shared library
# staged into run/<folder>.
function(qv_plugin name folder)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${QV_RUN_DIR}/${folder}
    PREFIX "lib")
endfunction()

# qv_bench(<name> SOURCES ... LIBS ...): a benchmark program in build/bench.
function(qv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# qv_fuzz(<name> SOURCES ... [LIBS ...]): a libFuzzer program in build/fuzz
# (configure with -DQV_FUZZ=ON and clang). LIBS are the instrumented
# libraries of qv_fuzz_library.
function(qv_fuzz name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_compile_options(${name} PRIVATE -g -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# qv_fuzz_library(<name> SOURCES ... [LIBS ...]): sources built again, laser
# edition, with the fuzzer's coverage instrumentation.
function(qv_fuzz_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC QV_EDITION_TOOL=0)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_compile_options(${name} PRIVATE -g -fsanitize=fuzzer-no-link,address,undefined)
endfunction()

# qv_wx_pch(<target>): precompile the wxWidgets headers for a target.
function(qv_wx_pch target)
  target_precompile_headers(${target} PRIVATE <wx/wx.h>)
endfunction()
