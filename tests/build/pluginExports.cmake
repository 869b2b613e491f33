cmake_minimum_required(VERSION 3.25)
# The plug-ins staged in the run directory, which both programs load, show
# the host their entry points and nothing else: no test hook, no C++ helper,
# no function of a static library linked into them (libtova, libvado), no
# instantiation of the standard library's or the toolkit's inline code.
# Lists each library's defined dynamic symbols (nm -D --defined-only) and
# fails for every name that is not an entry point of its folder's interface,
# and for a library that lacks the entry points the host requires.
#   NM        the nm program
#   RUN_DIR   the staged run directory
#   EXPECTED  the libraries the build stages there, separated by '|' (all
#             must be present)

# The element plug-ins' entry points ("priplugins", "addplugins",
# "postplugins", "inputplugins") and the host-call hand-over.
set(element_allowed
    vado_get_ui_parameters vado_create_instance vado_delete_instance vado_mouse_event vado_select vado_get_save_data
    vado_set_parameters vado_set_loaded_data vado_recalculate vado_set_refresh_callback vado_trigger_input
    vado_get_char_output vado_set_char_input vado_set_tova_char_input vado_get_bin_value vado_release_bin_data
    vado_set_config_info vado_do_interaction vado_finish_interaction vado_continuous_stream vado_set_host_calls)
set(element_required vado_get_ui_parameters vado_create_instance vado_delete_instance vado_select vado_get_save_data)
# The IO plug-ins' entry points ("flowplugins"), with the error texts' one.
set(io_allowed
    tova_get_save_data tova_set_loaded_data tova_get_config_data tova_set_config_data tova_get_name
    tova_get_capabilities tova_get_input_flags tova_get_output_flags tova_create_instance tova_create_instance2
    tova_delete_instance tova_init tova_exit tova_read_pvalue tova_set_io_callback tova_set_digi_value
    tova_get_digi_value tova_set_num_value tova_get_num_value tova_set_char_value tova_get_char_value
    tova_set_bin_value tova_get_bin_value tova_release_bin_data tova_get_config_info_data tova_get_error_message)
set(io_required tova_create_instance2 tova_delete_instance tova_get_config_info_data)

string(REPLACE "|" ";" EXPECTED "${EXPECTED}")
set(problems "")
set(checked 0)
foreach(file ${EXPECTED})
  if(NOT EXISTS "${file}")
    list(APPEND problems "${file}: not staged")
  endif()
endforeach()

foreach(folder priplugins addplugins postplugins inputplugins flowplugins)
  if(folder STREQUAL "flowplugins")
    set(allowed ${io_allowed})
    set(required ${io_required})
  else()
    set(allowed ${element_allowed})
    set(required ${element_required})
  endif()
  # Every file of the folder the programs would try, whatever its name.
  file(GLOB libraries LIST_DIRECTORIES false "${RUN_DIR}/${folder}/*")
  foreach(library ${libraries})
    math(EXPR checked "${checked} + 1")
    execute_process(COMMAND ${NM} -D --defined-only -P "${library}" RESULT_VARIABLE failed OUTPUT_VARIABLE listing
                    ERROR_VARIABLE errors)
    if(failed)
      list(APPEND problems "${library}: nm failed: ${errors}")
      continue()
    endif()
    # One symbol a line: name, type, value, size; a version after '@'.
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(names "")
    foreach(line ${lines})
      if(line MATCHES "^([^ @]+)(@[^ ]*)? ")
        list(APPEND names "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    set(extra "")
    foreach(name ${names})
      if(NOT name IN_LIST allowed)
        list(APPEND extra "${name}")
      endif()
    endforeach()
    list(LENGTH extra extraCount)
    if(extraCount GREATER 0)
      list(SUBLIST extra 0 20 shown)
      list(JOIN shown " " shownText)
      list(APPEND problems "${library}: exports ${extraCount} names beyond its entry points: ${shownText}")
    endif()
    set(missing "")
    foreach(name ${required})
      if(NOT name IN_LIST names)
        list(APPEND missing "${name}")
      endif()
    endforeach()
    if(folder STREQUAL "flowplugins")
      # nothing more: the IO interface has no alternatives
    elseif(NOT "vado_set_parameters" IN_LIST names AND NOT "vado_set_loaded_data" IN_LIST names)
      list(APPEND missing "vado_set_parameters or vado_set_loaded_data")
    endif()
    if(missing)
      list(JOIN missing ", " missingText)
      list(APPEND problems "${library}: lacks ${missingText}")
    endif()
  endforeach()
endforeach()

if(checked EQUAL 0)
  list(APPEND problems "no plug-in staged in ${RUN_DIR}")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "staged plug-ins:\n  ${text}")
endif()
message(STATUS "${checked} staged plug-ins export their entry points alone")
