# The headless import and export sources, laser edition, built again with
# coverage instrumentation for the fuzz targets of fuzz/hpgl and fuzz/csv.
if(NOT TARGET qv_exchange_fuzzed)
  file(GLOB QV_EXCHANGE_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/exchange/*.cpp)
  list(FILTER QV_EXCHANGE_FUZZ_SOURCES EXCLUDE REGEX "/(Dlg|gui)[^/]*\\.cpp$")
  add_library(qv_exchange_fuzzed STATIC ${QV_EXCHANGE_FUZZ_SOURCES})
  target_include_directories(qv_exchange_fuzzed PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(qv_exchange_fuzzed PUBLIC QV_EDITION_TOOL=0)
  target_link_libraries(qv_exchange_fuzzed PUBLIC qv_model_laser qv_dxf qv_wx vado tova)
  target_compile_options(qv_exchange_fuzzed PRIVATE -g -fsanitize=fuzzer-no-link,address,undefined)
endif()
