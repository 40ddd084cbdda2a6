# kiv_library(name SOURCES ... [LIBS ...]): one static library per folder.
function(kiv_library name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_LIBS})
endfunction()

# Tests and benchmarks find the software board of this build tree as the program finds any
# board: through the registry value "Location", in a registry file of their own
# (tests/support writes it; tests/support/SoftwareBoard.h points a test at it again).
set(KIV_TEST_REGISTRY ${CMAKE_BINARY_DIR}/tests/registry.ini)
function(kiv_use_test_board target)
  if(TARGET kivboard)
    add_dependencies(${target} kivboard)
  endif()
endfunction()

# kiv_test(name LABEL core|threaded|widget|integration [FIXTURES name] SOURCES ... [LIBS ...])
# LABEL picks which sanitizer runs take the test: "core" runs under ASan/UBSan,
# "threaded" under both ASan/UBSan and TSan.
function(kiv_test name)
  cmake_parse_arguments(K "" "LABEL;FIXTURES" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${K_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # A test without a main of its own (or kiv_test_qtcore_main / kiv_test_qtwidgets_main in LIBS)
  # gets gtest_main.
  target_link_libraries(${name} PRIVATE ${K_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  kiv_use_test_board(${name})
  if(NOT K_LABEL)
    set(K_LABEL core)
  endif()
  set(fixture_props)
  if(K_FIXTURES)
    set(fixture_props FIXTURES_REQUIRED ${K_FIXTURES})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS ${K_LABEL} ${fixture_props}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KIVOSTREAM_REGISTRY=${KIV_TEST_REGISTRY}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# kiv_bench(name SOURCES ... [LIBS ...]): a benchmark executable, bench_<name>.
function(kiv_bench name)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${K_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_${name} PRIVATE ${K_LIBS})
  kiv_use_test_board(bench_${name})
  target_compile_definitions(bench_${name} PRIVATE KIV_TEST_REGISTRY="${KIV_TEST_REGISTRY}")
endfunction()

# kiv_program_module(name ENTRY source LIBS ...): one of the program's own libraries loaded at
# run time for its table of calls (name.so, exporting only what name.map beside it lists). Built
# into the installed layout's place (lib/kivostream beside the program's folder), so the program
# run from the build tree finds it as it does when installed.
function(kiv_program_module name)
  cmake_parse_arguments(K "" "ENTRY" "LIBS" ${ARGN})
  set(map ${CMAKE_CURRENT_SOURCE_DIR}/${name}.map)
  add_library(${name} MODULE ${K_ENTRY})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${K_LIBS})
  target_link_options(${name} PRIVATE "LINKER:--version-script=${map}")
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/kivostream
    LINK_DEPENDS ${map}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  install(TARGETS ${name} LIBRARY DESTINATION lib/kivostream)
endfunction()
