# Helpers shared by every folder of the tree.

# _qv_edition_dependent(<file> <out var>): TRUE when the file, or one of the
# tree's headers it includes (directly or not), mentions QV_EDITION_TOOL.
# Such a source differs between the editions and is compiled once for each;
# the others are compiled once for both. Every file read becomes a configure
# dependency, so adding the macro anywhere re-sorts the sources.
set(QV_INCLUDE_ROOTS ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/platform/vado ${CMAKE_SOURCE_DIR}/platform/tova)
function(_qv_edition_dependent file out)
  get_property(known GLOBAL PROPERTY "QV_EDITION_SCAN:${file}" SET)
  if(known)
    get_property(result GLOBAL PROPERTY "QV_EDITION_SCAN:${file}")
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  # Mark the file as seen first: include circles end here.
  set_property(GLOBAL PROPERTY "QV_EDITION_SCAN:${file}" FALSE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  set(result FALSE)
  if(text MATCHES "QV_EDITION_TOOL")
    set(result TRUE)
  else()
    get_filename_component(dir ${file} DIRECTORY)
    string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" includes "${text}")
    foreach(inc ${includes})
      string(REGEX REPLACE ".*\"([^\"]+)\"" "\\1" name "${inc}")
      foreach(root ${dir} ${QV_INCLUDE_ROOTS})
        if(EXISTS ${root}/${name} AND NOT IS_DIRECTORY ${root}/${name})
          get_filename_component(header ${root}/${name} ABSOLUTE)
          _qv_edition_dependent(${header} sub)
          if(sub)
            set(result TRUE)
          endif()
          break()
        endif()
      endforeach()
      if(result)
        break()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY "QV_EDITION_SCAN:${file}" ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# qv_check_listed(<pattern> <files...>): a folder's sources are chosen by
# the lists in its CMakeLists.txt, never by a name pattern. This check makes
# configuring fail when a file of the folder that matches the pattern (e.g.
# "*.cpp") is in none of the lists, so that a new file is never silently
# left out of a library or a test program.
function(qv_check_listed pattern)
  # Re-checked at every build, so that a new file is caught before the
  # configuration is run again for another reason (not in script mode,
  # where the tests run this check).
  set(again CONFIGURE_DEPENDS)
  if(CMAKE_SCRIPT_MODE_FILE)
    set(again "")
  endif()
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${again} ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
  foreach(f ${present})
    if(NOT f IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${f} is listed nowhere in "
                          "${CMAKE_CURRENT_LIST_FILE}: add it to the sources it belongs to")
    endif()
  endforeach()
endfunction()

# qv_check_listed_folders(<folder> <names...>): the same for the folders
# below <folder> that hold a CMakeLists.txt (plug-ins, tests, benchmarks).
function(qv_check_listed_folders folder)
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${folder} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*/CMakeLists.txt)
  foreach(f ${present})
    get_filename_component(name ${f} DIRECTORY)
    if(NOT name IN_LIST ARGN)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${name} is listed nowhere in "
                          "${CMAKE_CURRENT_LIST_FILE}: add it to the folders it belongs to")
    endif()
  endforeach()
endfunction()

# qv_share_sources(<name> <files...>): a folder's listed sources, made
# absolute, in the global property <name> for the targets elsewhere that
# build them again (the fuzz targets).
function(qv_share_sources name)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
  set_property(GLOBAL PROPERTY ${name} ${files})
endfunction()

# _qv_edition_libs(<out var> <edition> libs...): "name@" becomes name_<edition>.
function(_qv_edition_libs out ed)
  set(libs "")
  foreach(l ${ARGN})
    if(l MATCHES "^(.*)@$")
      list(APPEND libs ${CMAKE_MATCH_1}_${ed})
    else()
      list(APPEND libs ${l})
    endif()
  endforeach()
  set(${out} ${libs} PARENT_SCOPE)
endfunction()

# qv_edition_library(<name> SOURCES ... [LIBS ...] [INCLUDES ...] [WX_PCH])
# The library of one folder for both editions: <name>_laser (Quorvex) and
# <name>_tool (Vardelo, QV_EDITION_TOOL=1). LIBS ending in "@" are edition
# libraries and get the matching suffix, e.g. "qv_model@" links
# qv_model_laser or _tool. Sources that do not depend on the edition (see
# _qv_edition_dependent) are compiled once, into <name>_common, whose
# objects both editions' libraries take. WX_PCH precompiles the
# wxWidgets headers.
function(qv_edition_library name)
  cmake_parse_arguments(A "WX_PCH" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  set(common "")
  set(edition "")
  foreach(src ${A_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    _qv_edition_dependent(${abs} dependent)
    if(dependent)
      list(APPEND edition ${abs})
    else()
      list(APPEND common ${abs})
    endif()
  endforeach()
  set(plain_libs "")
  foreach(l ${A_LIBS})
    if(NOT l MATCHES "@$")
      list(APPEND plain_libs ${l})
    endif()
  endforeach()
  if(common)
    add_library(${name}_common OBJECT ${common})
    target_include_directories(${name}_common PUBLIC ${CMAKE_SOURCE_DIR} ${A_INCLUDES})
    target_link_libraries(${name}_common PUBLIC ${plain_libs})
    if(A_WX_PCH)
      qv_wx_pch(${name}_common)
    endif()
  endif()
  foreach(ed laser tool)
    set(t ${name}_${ed})
    add_library(${t} STATIC ${edition})
    if(common)
      target_sources(${t} PRIVATE $<TARGET_OBJECTS:${name}_common>)
    endif()
    target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR} ${A_INCLUDES})
    if(ed STREQUAL "tool")
      target_compile_definitions(${t} PUBLIC QV_EDITION_TOOL=1)
    else()
      target_compile_definitions(${t} PUBLIC QV_EDITION_TOOL=0)
    endif()
    _qv_edition_libs(libs ${ed} ${A_LIBS})
    target_link_libraries(${t} PUBLIC ${libs})
    if(A_WX_PCH AND edition)
      qv_wx_pch(${t})
    endif()
  endforeach()
endfunction()

# qv_library(<name> SOURCES ... [LIBS ...] [WX_PCH]): the library of a folder
# that exists for one edition or needs none.
function(qv_library name)
  cmake_parse_arguments(A "WX_PCH" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  if(A_WX_PCH)
    qv_wx_pch(${name})
  endif()
endfunction()

# The precompiled GoogleTest and wxWidgets headers that every test program
# shares. GCC takes it for a test whose own definitions do not touch these
# headers (the edition, folders); a test built with other flags would fail
# loudly (-Winvalid-pch with -Werror), not silently recompile.
function(_qv_test_pch)
  if(TARGET qv_test_pch)
    return()
  endif()
  # A program like the tests (-fPIE, not a library's -fPIC) that does
  # nothing but carry the precompiled headers.
  set(src ${CMAKE_BINARY_DIR}/qv_test_pch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Carries the test programs' precompiled headers.\nint main() { return 0; }\n")
  endif()
  add_executable(qv_test_pch ${src})
  set_target_properties(qv_test_pch PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(qv_test_pch PRIVATE qv_wx GTest::gtest)
  target_precompile_headers(qv_test_pch PRIVATE <gtest/gtest.h> <wx/wx.h>)
  _qv_test_code_options(qv_test_pch)
endfunction()

# The test programs' own code is compiled without optimisation: it runs
# once per test and briefly, while optimising the expanded test macros is
# most of what compiling a test source costs (the test sources are about
# three quarters of the build, and -O0 nearly halves them). The program's
# libraries and plug-ins they test keep the build type's optimisation. The
# shared precompiled header is made the same way (an optimisation level
# is part of what it must match).
#
# In the sanitizer build the test code is instrumented for the address
# sanitizer but not for the undefined-behaviour one: the program's
# libraries and plug-ins, whose code every test runs, keep both, while
# the checks on every access and every arithmetic step of the expanded test
# macros were about a third of what compiling a test source cost, the
# largest single part of the test command on a small machine.
function(_qv_test_code_options target)
  target_compile_options(${target} PRIVATE -O0)
  if(QV_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# _qv_gui_main(<edition>): tests/gui_main.cpp compiled once for the window
# test programs of the edition (qv_gui_main_laser, qv_gui_main_tool), as
# each of them would compile it: a program's code (-fPIE, not a library's
# -fPIC), the edition's definitions, on the shared precompiled header.
# Compiled into every program, it took a tenth of the test programs'
# compile time, most of it reading the precompiled header.
function(_qv_gui_main edition)
  if(TARGET qv_gui_main_${edition})
    return()
  endif()
  _qv_test_pch()
  add_library(qv_gui_main_${edition} OBJECT ${CMAKE_SOURCE_DIR}/tests/gui_main.cpp)
  set_target_properties(qv_gui_main_${edition} PROPERTIES UNITY_BUILD OFF POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(qv_gui_main_${edition} PRIVATE -fPIE)
  target_precompile_headers(qv_gui_main_${edition} REUSE_FROM qv_test_pch)
  _qv_test_code_options(qv_gui_main_${edition})
  target_include_directories(qv_gui_main_${edition} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(qv_gui_main_${edition} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                            QV_RUN_DIR="${QV_RUN_DIR}")
  target_link_libraries(qv_gui_main_${edition} PRIVATE qv_model_${edition} qv_wx GTest::gtest)
endfunction()

# _qv_program_folder(<variant> <folder>): tests/programFolderForTests.cpp
# compiled once for every test program that names the folder as its
# program folder (qv_program_folder_run: the staged run directory;
# qv_program_folder_testrun: the tests' one, qv_uses_plugin_test_copies).
# It needs none of the precompiled header, whose reading was most of its
# cost in every program.
function(_qv_program_folder variant folder)
  if(TARGET qv_program_folder_${variant})
    return()
  endif()
  add_library(qv_program_folder_${variant} OBJECT ${CMAKE_SOURCE_DIR}/tests/programFolderForTests.cpp)
  set_target_properties(qv_program_folder_${variant} PROPERTIES UNITY_BUILD OFF)
  target_compile_definitions(qv_program_folder_${variant} PRIVATE QV_TEST_PROGRAM_FOLDER="${folder}")
  target_link_libraries(qv_program_folder_${variant} PRIVATE qv_test_host)
endfunction()

# qv_add_test(<name> SOURCES ... LIBS ... [GUI] [TIMEOUT s])
# A GoogleTest program run by CTest from the staged run directory, which is
# also the folder its plug-ins and resources come from, in a home folder of
# its own (scripts/own-home.sh), never the user's. GUI tests
# are labelled "gui" and run under Xvfb; the others are labelled "headless".
# Test sources are compiled one by one (no unity batches: test files keep
# their own small helpers with the same names) on the shared precompiled
# headers.
function(qv_add_test name)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  # The programs find their plug-ins and resources beside themselves; a test
  # program that uses the model names the run directory as its folder.
  # It also gets the tests' shared host (tests/support).
  set(folder_objects "")
  if(A_LIBS MATCHES "qv_(model|output|exchange|document|app|canvas)")
    _qv_program_folder(run ${QV_RUN_DIR})
    set(folder_objects $<TARGET_OBJECTS:qv_program_folder_run>)
    list(PREPEND A_LIBS qv_test_host)
  endif()
  # The window tests' entry point is compiled once per edition for all of
  # them (_qv_gui_main), not once per program.
  set(gui_main ${CMAKE_SOURCE_DIR}/tests/gui_main.cpp)
  set(gui_main_objects "")
  if(gui_main IN_LIST A_SOURCES)
    list(REMOVE_ITEM A_SOURCES ${gui_main})
    if(A_LIBS MATCHES "_tool(;|$)")
      _qv_gui_main(tool)
      set(gui_main_objects $<TARGET_OBJECTS:qv_gui_main_tool>)
    else()
      _qv_gui_main(laser)
      set(gui_main_objects $<TARGET_OBJECTS:qv_gui_main_laser>)
    endif()
  endif()
  add_executable(${name} ${A_SOURCES} ${folder_objects} ${gui_main_objects})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  _qv_test_pch()
  target_precompile_headers(${name} REUSE_FROM qv_test_pch)
  _qv_test_code_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QV_RUN_DIR="${QV_RUN_DIR}")
  # Every test compiles with the toolkit's flags, which the shared
  # precompiled header was made with.
  if(A_GUI)
    target_link_libraries(${name} PRIVATE ${A_LIBS} qv_wx GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} qv_wx GTest::gtest_main)
  endif()
  if(A_GUI)
    # Each window test program on an X display of its own (with a window
    # manager unless QV_TEST_WM=none), so that programs run side by side
    # never cover each other's windows or take each other's focus.
    add_test(NAME ${name} COMMAND ${QV_OWN_DISPLAY} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${QV_OWN_HOME} $<TARGET_FILE:${name}>)
  endif()
  # A guard against a hang only, never a measure of speed: a loaded or
  # small machine (a CI runner with two cores running the programs side by
  # side) takes many times as long as a quiet one.
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 1800)
  endif()
  set(env "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=1"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
          # ThreadSanitizer (-DQV_TSAN=ON) judges what our code does: the
          # toolkit's libraries are not built with it, and their own threads
          # (GLib's, Pango's font loading) synchronise in ways it cannot see.
          "TSAN_OPTIONS=ignore_noninstrumented_modules=1:second_deadlock_stack=1")
  if(A_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
    set_property(GLOBAL APPEND PROPERTY QV_GUI_TESTS ${name})
  else()
    set_tests_properties(${name} PROPERTIES LABELS headless)
  endif()
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${QV_RUN_DIR} TIMEOUT ${A_TIMEOUT} ENVIRONMENT "${env}")
endfunction()

# _qv_plugin_libs_check(<target> libs...): a plug-in speaks to the host only
# through the plug-in interface, so of the tree's libraries it may link only
# the plug-ins' own support code, the toolkit and the platform libraries.
function(_qv_plugin_libs_check target)
  foreach(l ${ARGN})
    if(l MATCHES "^qv_" AND NOT l MATCHES "^qv_(plugin_support|plugin_interface|wx)$")
      message(FATAL_ERROR "plug-in ${target} may not link ${l}: plug-ins reach the host only through "
                          "plugins/pluginInterface.h and plugins/ioPluginInterface.h")
    endif()
  endforeach()
endfunction()

# The names an element plug-in of ours exports: the entry points the host
# resolves and vado_set_host_calls, by which it hands over its calls. The
# staged plug-ins export these and nothing else; the tests' copies add
# their test hooks (qv_plugin_...).
set(QV_PLUGIN_ENTRY_POINTS
    vado_get_ui_parameters vado_create_instance vado_delete_instance vado_mouse_event vado_select vado_get_save_data
    vado_set_parameters vado_set_loaded_data vado_recalculate vado_set_refresh_callback vado_trigger_input
    vado_get_char_output vado_set_char_input vado_set_tova_char_input vado_get_bin_value vado_release_bin_data
    vado_set_config_info vado_do_interaction vado_finish_interaction vado_continuous_stream vado_set_host_calls)

# qv_export_map(<file> <names...>): a linker version script that exports the
# names (patterns allowed) and makes every other symbol of the library local,
# whatever its objects and the static libraries linked into it (libvado,
# libtova, the standard library's and the toolkit's inline code) would
# export. Written only when it changes, so that configuring again relinks
# nothing.
function(qv_export_map file)
  list(JOIN ARGN ";\n    " names)
  file(CONFIGURE OUTPUT ${file} CONTENT "{\n  global:\n    ${names};\n  local: *;\n};\n")
endfunction()

# qv_link_exports(<target> <map file>): links the shared library with that
# version script, relinking it when the script changes.
function(qv_link_exports target map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

set(QV_PLUGIN_EXPORTS ${CMAKE_BINARY_DIR}/exports/elementPlugin.map)
qv_export_map(${QV_PLUGIN_EXPORTS} ${QV_PLUGIN_ENTRY_POINTS})
set(QV_PLUGIN_TEST_EXPORTS ${CMAKE_BINARY_DIR}/exports/elementPluginTestCopy.map)
qv_export_map(${QV_PLUGIN_TEST_EXPORTS} ${QV_PLUGIN_ENTRY_POINTS} qv_plugin_*)

# The names an IO plug-in (a device driver in "flowplugins") exports: the
# entry points the host resolves and the error texts' entry point. The
# staged simulated devices export these and nothing else; the tests' builds
# add their test controls (qv_simdev_...).
set(QV_IO_PLUGIN_ENTRY_POINTS
    tova_get_save_data tova_set_loaded_data tova_get_config_data tova_set_config_data tova_get_name
    tova_get_capabilities tova_get_input_flags tova_get_output_flags tova_create_instance tova_create_instance2
    tova_delete_instance tova_init tova_exit tova_read_pvalue tova_set_io_callback tova_set_digi_value
    tova_get_digi_value tova_set_num_value tova_get_num_value tova_set_char_value tova_get_char_value
    tova_set_bin_value tova_get_bin_value tova_release_bin_data tova_get_config_info_data tova_get_error_message)
set(QV_IO_PLUGIN_EXPORTS ${CMAKE_BINARY_DIR}/exports/ioPlugin.map)
qv_export_map(${QV_IO_PLUGIN_EXPORTS} ${QV_IO_PLUGIN_ENTRY_POINTS})
set(QV_IO_PLUGIN_TEST_EXPORTS ${CMAKE_BINARY_DIR}/exports/ioPluginTestBuild.map)
qv_export_map(${QV_IO_PLUGIN_TEST_EXPORTS} ${QV_IO_PLUGIN_ENTRY_POINTS} qv_simdev_*)

# _qv_plugin_library(<target> <file name> <folder> <map> <objects> libs...)
function(_qv_plugin_library target fileName folder map objects)
  add_library(${target} SHARED $<TARGET_OBJECTS:${objects}>)
  target_link_libraries(${target} PRIVATE qv_plugin_interface ${ARGN})
  qv_link_exports(${target} ${map})
  set_target_properties(${target} PROPERTIES
    LINKER_LANGUAGE CXX
    LIBRARY_OUTPUT_DIRECTORY ${folder}
    PREFIX "lib" OUTPUT_NAME ${fileName})
endfunction()

# qv_plugin(<name> <folder> SOURCES ... [LIBS ...]): a plug-in shared library
# staged into run/<folder>. It sees the plugins/ folder (the interface
# headers and the plug-ins' support code), not the host's headers. Its code
# is compiled once, with hidden visibility, and linked twice: into the
# staged library <name>, which exports the entry points alone, and, when
# tests are built, into the tests' copy <name>_test in the same folder of
# the tests' run directory (QV_PLUGIN_TEST_RUN_DIR), linked with the test
# build of the support code (qv_plugin_support_test), which adds the
# qv_plugin_ test hooks.
function(qv_plugin name folder)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  _qv_plugin_libs_check(${name} ${A_LIBS})
  add_library(${name}_code OBJECT ${A_SOURCES})
  target_link_libraries(${name}_code PRIVATE qv_plugin_interface ${A_LIBS})
  set_target_properties(${name}_code PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  _qv_plugin_library(${name} ${name} ${QV_RUN_DIR}/${folder} ${QV_PLUGIN_EXPORTS} ${name}_code ${A_LIBS})
  set_property(GLOBAL APPEND PROPERTY QV_STAGED_PLUGINS ${name})
  if(QV_TESTS)
    list(TRANSFORM A_LIBS REPLACE "^qv_plugin_support$" qv_plugin_support_test OUTPUT_VARIABLE test_libs)
    _qv_plugin_library(${name}_test ${name} ${QV_PLUGIN_TEST_RUN_DIR}/${folder} ${QV_PLUGIN_TEST_EXPORTS} ${name}_code
                       ${test_libs})
    set_property(GLOBAL APPEND PROPERTY QV_PLUGIN_TEST_COPIES ${name}_test)
  endif()
endfunction()

# qv_uses_plugin_test_copies(<test>...): the test programs load the tests'
# copies of our element plug-ins, which export the test hooks (forced
# failures, call transcripts): they name the tests' run directory as their
# program folder (tests/programFolderForTests.cpp) instead of the staged
# run directory, whose plug-ins have no hooks. Everything else of that
# directory is the staged one's, linked.
function(qv_uses_plugin_test_copies)
  get_property(copies GLOBAL PROPERTY QV_PLUGIN_TEST_COPIES)
  _qv_program_folder(testrun ${QV_PLUGIN_TEST_RUN_DIR})
  foreach(t ${ARGN})
    target_compile_definitions(${t} PRIVATE QV_TEST_PROGRAM_FOLDER="${QV_PLUGIN_TEST_RUN_DIR}")
    get_target_property(sources ${t} SOURCES)
    list(TRANSFORM sources REPLACE "qv_program_folder_run" "qv_program_folder_testrun")
    set_target_properties(${t} PROPERTIES SOURCES "${sources}")
    if(copies)
      add_dependencies(${t} ${copies})
    endif()
  endforeach()
endfunction()

# qv_bench(<name> SOURCES ... LIBS ...): a benchmark program in build/bench.
# A benchmark may restart itself onto the huge-page heap (qv_startup); the
# window benchmarks start on the ordinary heap, as the programs do.
function(qv_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} qv_startup)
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

# qv_fuzz_library(<name> SOURCES ... [LIBS ...] [TOOL]): sources built again,
# laser edition (tool edition with TOOL), with the fuzzer's coverage
# instrumentation.
function(qv_fuzz_library name)
  cmake_parse_arguments(A "TOOL" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(A_TOOL)
    target_compile_definitions(${name} PUBLIC QV_EDITION_TOOL=1)
  else()
    target_compile_definitions(${name} PUBLIC QV_EDITION_TOOL=0)
  endif()
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_compile_options(${name} PRIVATE -g -fsanitize=fuzzer-no-link,address,undefined)
endfunction()

# The precompiled wxWidgets header that every library asking for one shares.
# A header precompiled per library cost about 150 MB each in the sanitizer
# build, twenty times over: more disk than a build machine may have free.
# GCC takes the one header for libraries whose own definitions do not touch
# the toolkit's headers (the edition); -Winvalid-pch with -Werror fails a
# library built with other flags loudly instead of recompiling silently.
function(_qv_lib_pch)
  if(TARGET qv_lib_pch)
    return()
  endif()
  set(src ${CMAKE_BINARY_DIR}/qv_lib_pch.cpp)
  if(NOT EXISTS ${src})
    file(WRITE ${src} "// Carries the libraries' precompiled header.\n")
  endif()
  add_library(qv_lib_pch OBJECT ${src})
  set_target_properties(qv_lib_pch PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(qv_lib_pch PRIVATE qv_wx)
  target_precompile_headers(qv_lib_pch PRIVATE <wx/wx.h>)
endfunction()

# qv_wx_pch(<target>): compile a library on the shared precompiled
# wxWidgets header.
function(qv_wx_pch target)
  _qv_lib_pch()
  target_precompile_headers(${target} REUSE_FROM qv_lib_pch)
endfunction()

# _qv_targets_below(<dir> <out>): every target defined in the folder and
# the folders below it.
function(_qv_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _qv_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# qv_window_tests_target(): the target qv_window_tests builds the window
# test programs and everything they load from the run directory (the
# plug-ins, the tests' plug-in variants, the resources), and none of the
# headless test programs: what a run of the window tests in a second build
# type needs (scripts/test.sh runs them once against a Release build).
function(qv_window_tests_target)
  get_property(tests GLOBAL PROPERTY QV_GUI_TESTS)
  _qv_targets_below(${CMAKE_SOURCE_DIR} all)
  set(loaded)
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY" OR type STREQUAL "UTILITY")
      list(APPEND loaded ${t})
    endif()
  endforeach()
  add_custom_target(qv_window_tests)
  add_dependencies(qv_window_tests ${tests} ${loaded})
endfunction()
