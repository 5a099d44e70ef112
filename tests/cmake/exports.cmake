# The exports of --export read by their real readers: pbnsolve, built in
# the test from its source beside the checkout (../shared/peers/pbnsolve)
# with libxml2, and Simon Tatham's Pattern (sgt-pattern) under Xvfb. Each
# skips (status 77) saying why when something it needs is missing, except
# with CI=true, where that fails.
find_package(Python3 COMPONENTS Interpreter)
set(carrelune_pbnsolve_source ${PROJECT_SOURCE_DIR}/../shared/peers/pbnsolve)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(carrelune_libxml2 QUIET libxml-2.0)
endif()
if(NOT EXISTS ${carrelune_pbnsolve_source}/src/Makefile)
  message(STATUS "carrelune: pbnsolve_reads_exports will be skipped: no pbnsolve source in ../shared/peers/pbnsolve")
elseif(NOT carrelune_libxml2_FOUND)
  message(STATUS "carrelune: pbnsolve_reads_exports will be skipped, not installed: libxml-2.0 (libxml2-dev)")
endif()
find_program(carrelune_sgt_pattern sgt-pattern PATHS /usr/games)
if(NOT carrelune_sgt_pattern)
  message(STATUS "carrelune: pattern_opens_exports will be skipped, not installed: sgt-pattern (sgt-puzzles)")
endif()
if(Python3_Interpreter_FOUND)
  add_test(NAME pbnsolve_reads_exports
           COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tests/interop/exports_test.py pbnsolve
                   $<TARGET_FILE:carrelune> ${carrelune_pbnsolve_source} ${CMAKE_CURRENT_BINARY_DIR}/exports-pbnsolve)
  add_test(NAME pattern_opens_exports
           COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tests/interop/exports_test.py pattern
                   $<TARGET_FILE:carrelune> ${CMAKE_CURRENT_BINARY_DIR}/exports-pattern)
else()
  foreach(name pbnsolve_reads_exports pattern_opens_exports)
    add_test(NAME ${name} COMMAND sh -c
             "echo '${name}: SKIPPED: could not run: python3 not found'; [ \"$CI\" = true ] && exit 1; exit 77")
  endforeach()
endif()
set_tests_properties(pbnsolve_reads_exports pattern_opens_exports PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                     LABELS interop)
