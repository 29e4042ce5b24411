# Included by the program's build: builds the fuzz targets with clang into <build>/fuzz (a project
# of its own, fuzz/CMakeLists.txt) and runs each briefly over its seed corpus as a test. New
# inputs the short runs find go to a scratch folder in the build tree, never into the source tree.

include(ExternalProject)

cmake_host_system_information(RESULT kavio_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(kavio_fuzz_generator)
if(CMAKE_GENERATOR MATCHES "Ninja")
  set(kavio_fuzz_generator -G Ninja)
endif()
ExternalProject_Add(kavio_fuzz
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  BINARY_DIR ${CMAKE_BINARY_DIR}/fuzz
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${KAVIO_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --parallel ${kavio_cores}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  # The targets depend on every core source; the inner build tracks them itself.
  BUILD_BYPRODUCTS ${CMAKE_BINARY_DIR}/fuzz/ini_fuzz)

foreach(name ini details codepage api tool exchange)
  set(scratch ${CMAKE_BINARY_DIR}/fuzz/scratch/${name})
  # New inputs land in the first folder; the seeds are only read. A bounded number of runs as
  # well as a time, so a slow machine does not stretch the test.
  add_test(NAME fuzz_${name}
           COMMAND ${CMAKE_BINARY_DIR}/fuzz/${name}_fuzz -max_total_time=5 -runs=200000 -max_len=8192
                   -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                   -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/findings-${name}-
                   ${scratch} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 120)
  file(MAKE_DIRECTORY ${scratch})
endforeach()
