# marvolet_library(NAME DEPS ...): a static library NAME from every .cpp and .h directly in the
# calling folder (not recursive), linked to DEPS.
function(marvolet_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# marvolet_tests(DIR [QT] DEPS ...): one test executable per DIR/*_test.cpp.
# Plain tests use gtest_main; QT tests get a main that creates a QApplication (offscreen by default).
function(marvolet_tests dir)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    string(REPLACE "/" "_" prefix ${dir})
    set(target ${prefix}_${base})
    add_executable(${target} ${src})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARG_QT)
      target_link_libraries(${target} PRIVATE ${ARG_DEPS} marvolet_testsupport_qt GTest::gtest GTest::gmock)
    else()
      target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
    endif()
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MARVOLET_AUDIO=sim;MARVOLET_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;TMPDIR=${MARVOLET_TEST_TMPDIR};XDG_RUNTIME_DIR=${MARVOLET_TEST_RUNTIME}"
                 LABELS ${prefix}
                 FIXTURES_REQUIRED marvolet_temp_root
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# marvolet_benches(DEPS ...): one Google Benchmark executable bench_<name> per <name>_bench.cpp in
# the calling folder, linked to DEPS.
function(marvolet_benches)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_bench.cpp)
  foreach(src ${benches})
    get_filename_component(base ${src} NAME_WE)
    add_executable(bench_${base} ${src})
    target_include_directories(bench_${base} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(bench_${base} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  endforeach()
endfunction()
