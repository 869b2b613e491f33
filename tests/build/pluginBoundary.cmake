cmake_minimum_required(VERSION 3.25)
# Reads the build's compile commands and fails for every plug-in source
# (plugins/, and the test plug-ins of tests/plugins and tests/devices, in
# unity batches or one by one) that is compiled with the tree's root or a
# host folder as an include folder: such a plug-in could include the host's
# class declarations instead of the plug-in headers.
# The folders are matched literally: a checkout under "c++" or "v1.2" must
# not turn its path into a pattern.
function(escape_for_regex text out)
  string(REGEX REPLACE "([][+.*()^$?|\\\\{}])" "\\\\\\1" escaped "${text}")
  set(${out} "${escaped}" PARENT_SCOPE)
endfunction()
escape_for_regex("${SOURCE_DIR}" source_rx)
escape_for_regex("${BINARY_DIR}" binary_rx)
file(READ ${COMPILE_COMMANDS} commands)
string(JSON count LENGTH "${commands}")
set(plugins 0)
set(offenders "")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON file GET "${commands}" ${i} file)
  if(NOT file MATCHES "^(${source_rx}|${binary_rx})/plugins/" AND NOT file MATCHES "/CMakeFiles/(tp|tio)_[a-z]+\\.dir/"
     AND NOT file MATCHES "/tests/(plugins/brokenPlugin\\.c|devices/.*simdevice)")
    continue()
  endif()
  math(EXPR plugins "${plugins} + 1")
  string(JSON command GET "${commands}" ${i} command)
  foreach(folder "" /model /app /canvas /document /output /exchange /edition)
    if("${command} " MATCHES " -I${source_rx}${folder} ")
      list(APPEND offenders "${file} (-I${SOURCE_DIR}${folder})")
    endif()
  endforeach()
endforeach()
if(plugins EQUAL 0)
  message(FATAL_ERROR "no plug-in source in ${COMPILE_COMMANDS}")
endif()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "plug-in sources that see the host's headers:\n  ${text}")
endif()
message(STATUS "${plugins} plug-in sources see only the plug-in headers")
