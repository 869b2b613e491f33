cmake_minimum_required(VERSION 3.25)
# Runs the listed-sources check as a checkout at a short path and at a path
# of more than 200 characters would: the tree's cmake/Qv.cmake and the
# check's script are copied below each root, and the check runs there with
# its scratch folder beside them. CMake wraps a message at about 80 columns
# wherever a space falls, so what the check said is read with its line
# breaks folded back into the spaces they replaced; whether the expected
# words stay on one line must not decide the result.
#
# SOURCE_DIR: the tree; WORK: a folder of the build to put the long root in.
set(failures "")

function(run_check root listed out_code out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DQV_CMAKE_DIR=${root}/cmake -DFOLDER=${root}/b/scratch
                          "-DLISTED=${listed}" -P ${root}/tests/build/listedSources.cmake
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX REPLACE "[ \t]*\n[ \t]*" " " text "${out}${err}")
  set(${out_code} ${code} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

function(check_root root)
  file(REMOVE_RECURSE ${root})
  file(COPY ${SOURCE_DIR}/cmake/Qv.cmake DESTINATION ${root}/cmake)
  file(COPY ${SOURCE_DIR}/tests/build/listedSources.cmake DESTINATION ${root}/tests/build)
  string(LENGTH "${root}" length)

  # A file that no list names stops the check, and the message names it.
  run_check(${root} "kept.cpp" code text)
  string(FIND "${text}" "${root}/b/scratch/new.cpp is listed nowhere in ${root}/tests/build/listedSources.cmake"
         found)
  if(code EQUAL 0 OR found EQUAL -1)
    set(failures "${failures}\n  at ${length} characters, an unlisted file: exit ${code}, said: ${text}"
        PARENT_SCOPE)
  endif()

  # Every file listed: the check passes and names nothing.
  run_check(${root} "kept.cpp;new.cpp" code text)
  string(FIND "${text}" "listed nowhere" found)
  if(NOT code EQUAL 0 OR NOT found EQUAL -1 OR NOT text MATCHES "every source listed")
    set(failures "${failures}\n  at ${length} characters, every file listed: exit ${code}, said: ${text}"
        PARENT_SCOPE)
  endif()
  file(REMOVE_RECURSE ${root})
endfunction()

# A short root, as "/p" would be; /tmp is the shortest folder every machine
# lets a test write in.
string(RANDOM LENGTH 4 ALPHABET abcdefghijklmnopqrstuvwxyz tag)
check_root(/tmp/q${tag})

# A long root: the build folder's own path, made longer than 200 characters.
set(long ${WORK}/a-checkout-at-a-long-path)
string(LENGTH "${long}" length)
while(length LESS 210)
  string(APPEND long "/and-a-little-deeper")
  string(LENGTH "${long}" length)
endwhile()
check_root(${long})

if(failures)
  message(FATAL_ERROR "the listed-sources check depends on where the checkout lies:${failures}")
endif()
message(STATUS "the listed-sources check holds at a short and a long path")
