# FileReplaceTest.TheProgramFlushesEveryNewFileBeforeItReplacesTheOldOne
# traces the built program with strace; without it the test is skipped,
# except with CI=true, where that fails. ctest shows no output of a skipped
# test, so configure says it here.
find_program(carrelune_strace strace)
if(NOT carrelune_strace)
  message(STATUS "carrelune: the flush-order test will be skipped, not installed: strace (strace)")
endif()
