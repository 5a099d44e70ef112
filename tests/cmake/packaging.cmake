# The packaging files as the tools of each system read them: the Linux
# desktop entry, manual page and icons (desktop-file-validate, man), and the
# resources compiled into carrelune.exe (wrestool). The packages themselves
# are built and installed by .ci/steps/linux-packages.sh and
# windows-packages.sh, which need root or Wine and take a minute each.
# Skipped (status 77) where a tool is missing, failed instead with CI=true.

find_package(Python3 COMPONENTS Interpreter)

function(carrelune_add_packaging_test name)
  if(Python3_Interpreter_FOUND)
    add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tests/packaging/${name}_test.py
             ${ARGN})
  else()
    add_test(NAME ${name} COMMAND sh -c
             "echo '${name}: SKIPPED: could not run: python3 not found'; [ \"$CI\" = true ] && exit 1; exit 77")
  endif()
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120 LABELS packaging)
endfunction()

foreach(pair desktop-file-validate=desktop-file-utils man=man-db)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 program)
  list(GET pair 1 package)
  find_program(carrelune_tool_${program} ${program})
  if(NOT carrelune_tool_${program})
    message(STATUS "carrelune: linux_desktop_files will be skipped, not installed: ${program} (${package})")
  endif()
endforeach()
carrelune_add_packaging_test(linux_desktop_files ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/packaging)

find_program(carrelune_wrestool wrestool)
if(NOT carrelune_wrestool)
  message(STATUS "carrelune: windows_resources will be skipped, not installed: wrestool (icoutils)")
endif()
carrelune_add_packaging_test(windows_resources ${PROJECT_BINARY_DIR}/windows/carrelune.exe ${PROJECT_VERSION})
