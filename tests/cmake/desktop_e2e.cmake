# End-to-end tests of the desktop programs in real windows on an X server of
# their own (Xvfb), driven with xdotool: carrelune.exe under Wine, and the
# Linux program with its GTK dialogs. Each compares the files it gets with
# those of the Linux program run with its terminal dialogs, and keeps
# screenshots in tests/e2e-output/<test>/ of the build folder.
#
# A test whose tools or program are missing exits with status 77 and says
# why, which ctest reports as skipped; with CI=true it fails instead. ctest
# shows no output of a skipped test, so the configure step also names each
# test that will be skipped and what it lacks.

set(carrelune_e2e_skip_status 77)
set(carrelune_e2e_dir ${PROJECT_SOURCE_DIR}/tests/e2e)
set(carrelune_e2e_output ${CMAKE_CURRENT_BINARY_DIR}/e2e-output)
# The cross build in src/platform puts the Windows program here when the
# MinGW-w64 compiler was found; the Wine test says so when it is missing.
set(carrelune_windows_exe ${PROJECT_BINARY_DIR}/windows/carrelune.exe)

find_package(Python3 COMPONENTS Interpreter)

# Warns at configure time about what a test will lack; tools are given as
# program=Debian-package pairs.
function(carrelune_report_e2e_needs name)
  set(missing "")
  foreach(pair ${ARGN})
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 program)
    list(GET pair 1 package)
    find_program(carrelune_tool_${program} ${program})
    if(NOT carrelune_tool_${program})
      list(APPEND missing "${program} (${package})")
    endif()
  endforeach()
  if(NOT Python3_Interpreter_FOUND)
    list(APPEND missing "python3 (python3)")
  endif()
  if(missing)
    list(JOIN missing ", " missing)
    message(STATUS "carrelune: ${name} will be skipped, not installed: ${missing}")
  endif()
endfunction()

function(carrelune_add_e2e_test name timeout)
  if(Python3_Interpreter_FOUND)
    # -B: no bytecode cache beside the scripts in the source tree.
    add_test(NAME ${name} COMMAND ${Python3_EXECUTABLE} -B ${carrelune_e2e_dir}/${name}.py ${ARGN}
             ${carrelune_e2e_output}/${name})
  else()
    add_test(NAME ${name} COMMAND sh -c
             "echo '${name}: SKIPPED: could not run: python3 not found'; [ \"$CI\" = true ] && exit 1; exit ${carrelune_e2e_skip_status}")
  endif()
  set_tests_properties(${name} PROPERTIES
    SKIP_RETURN_CODE ${carrelune_e2e_skip_status}
    TIMEOUT ${timeout}
    LABELS "e2e;desktop")
endfunction()

set(carrelune_x11_tools Xvfb=xvfb xdotool=xdotool import=imagemagick)

if(TARGET carrelune_windows)
  carrelune_report_e2e_needs(wine_e2e ${carrelune_x11_tools} wine=wine,wine64 wineserver=wine)
else()
  message(STATUS "carrelune: wine_e2e will be skipped: carrelune.exe is not built")
endif()
carrelune_add_e2e_test(wine_e2e 480 ${carrelune_windows_exe} $<TARGET_FILE:carrelune>)

get_property(carrelune_linux_dialogs GLOBAL PROPERTY carrelune_linux_dialogs)
if(carrelune_linux_dialogs STREQUAL "gtk")
  carrelune_report_e2e_needs(gtk_e2e ${carrelune_x11_tools} xprop=x11-utils)
else()
  message(STATUS "carrelune: gtk_e2e will be skipped: the Linux program is built without GTK")
endif()
carrelune_add_e2e_test(gtk_e2e 300 $<TARGET_FILE:carrelune> ${carrelune_linux_dialogs})

# carrelune.exe under Wine on the PNG Suite and the test's own PNG pictures:
# the cells of every picture, and the refusals (tests/e2e/wine_png.py).
set(carrelune_pngsuite ${PROJECT_SOURCE_DIR}/../shared/pngsuite)
if(TARGET carrelune_windows)
  carrelune_report_e2e_needs(wine_png Xvfb=xvfb xdotool=xdotool wine=wine,wine64 wineserver=wine)
  if(NOT EXISTS ${carrelune_pngsuite}/basn0g01.png)
    message(STATUS "carrelune: wine_png will be skipped: the PNG Suite is not in ${carrelune_pngsuite}")
  endif()
else()
  message(STATUS "carrelune: wine_png will be skipped: carrelune.exe is not built")
endif()
# It writes its own pictures with Pillow: run it with a python3 that has
# it, the one CMake found or the system's own (a virtual environment's may
# lack Debian's modules).
carrelune_python_with(carrelune_wine_png_python PIL)
if(carrelune_wine_png_python)
  set(Python3_EXECUTABLE_kept ${Python3_EXECUTABLE})
  set(Python3_EXECUTABLE ${carrelune_wine_png_python})
  carrelune_add_e2e_test(wine_png 900 ${carrelune_windows_exe} $<TARGET_FILE:carrelune> ${carrelune_pngsuite})
  set(Python3_EXECUTABLE ${Python3_EXECUTABLE_kept})
else()
  message(STATUS "carrelune: wine_png will be skipped: no python3 with Pillow (python3-pil)")
  carrelune_add_e2e_test(wine_png 900 ${carrelune_windows_exe} $<TARGET_FILE:carrelune> ${carrelune_pngsuite})
endif()
