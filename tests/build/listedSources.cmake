cmake_minimum_required(VERSION 3.25)
# Runs qv_check_listed in a scratch folder holding kept.cpp, new.cpp and
# notes.txt, with the list given in LISTED.
include(${QV_CMAKE_DIR}/Qv.cmake)
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
foreach(f kept.cpp new.cpp notes.txt)
  file(WRITE ${FOLDER}/${f} "")
endforeach()
set(CMAKE_CURRENT_SOURCE_DIR ${FOLDER})
qv_check_listed("*.cpp" ${LISTED})
message(STATUS "every source listed")
