# The Linux program's terminal prompt typed at in a pseudo-terminal (file
# names completed with Tab, the history, answers), and read through pipes
# as before: tests/e2e/terminal_e2e.py. It needs python3 only; without it
# the test says so and is skipped, and with CI=true it fails instead.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  # -B: no bytecode cache beside the scripts in the source tree.
  add_test(NAME terminal_e2e COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tests/e2e/terminal_e2e.py
           $<TARGET_FILE:carrelune>)
else()
  message(STATUS "carrelune: terminal_e2e will be skipped, not installed: python3 (python3)")
  add_test(NAME terminal_e2e COMMAND sh -c
           "echo 'terminal_e2e: SKIPPED: could not run: python3 not found'; [ \"$CI\" = true ] && exit 1; exit 77")
endif()
set_tests_properties(terminal_e2e PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS "e2e;terminal")
