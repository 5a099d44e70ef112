# The worker threads of the Windows program (its own implementation, on the
# system's threads) under Wine: tests/windows/workers_check.cpp, cross-built
# with carrelune.exe. Skipped (status 77) without the cross build or Wine;
# with CI=true it fails instead.
set(carrelune_workers_check_exe ${PROJECT_BINARY_DIR}/windows/carrelune_workers_check.exe)
find_program(carrelune_tool_wine wine)
if(NOT TARGET carrelune_windows)
  message(STATUS "carrelune: windows_workers will be skipped: carrelune.exe is not built")
elseif(NOT carrelune_tool_wine)
  message(STATUS "carrelune: windows_workers will be skipped, not installed: wine (wine, wine64)")
endif()
add_test(NAME windows_workers COMMAND sh ${PROJECT_SOURCE_DIR}/tests/windows/run_workers_check.sh
         ${carrelune_workers_check_exe} ${CMAKE_CURRENT_BINARY_DIR}/wine-workers)
set_tests_properties(windows_workers PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "windows")

# The makers' modes of carrelune.exe under Wine, their output redirected:
# the same bytes and statuses as the Linux program's.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  add_test(NAME windows_modes
           COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tests/windows/modes_check.py
                   ${PROJECT_BINARY_DIR}/windows/carrelune.exe $<TARGET_FILE:carrelune>
                   ${CMAKE_CURRENT_BINARY_DIR}/wine-modes)
  set_tests_properties(windows_modes PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS "windows")
endif()
