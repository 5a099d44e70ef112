# PNG pictures through the whole program: the PNG Suite (../shared/pngsuite)
# against cells worked out by pypng, and pictures saved by Pillow,
# ImageMagick and netpbm against the same drawing as a 1-bit BMP. They need
# a python3 that has pypng and Pillow: the one CMake found, or the system's
# own (a python3 of a virtual environment may lack Debian's modules).
# Skipped (status 77) without them, except with CI=true, where that fails.
carrelune_python_with(carrelune_png_python "png, PIL")
set(carrelune_pngsuite ${PROJECT_SOURCE_DIR}/../shared/pngsuite)
if(NOT carrelune_png_python)
  message(STATUS "carrelune: png_suite and png_programs will be skipped: no python3 with pypng and Pillow "
                 "(python3-png, python3-pil)")
  foreach(name png_suite png_programs)
    add_test(NAME ${name} COMMAND sh -c
             "echo '${name}: SKIPPED: could not run: no python3 with pypng and Pillow (python3-png, python3-pil)'; [ \"$CI\" = true ] && exit 1; exit 77")
  endforeach()
else()
  if(NOT EXISTS ${carrelune_pngsuite})
    message(STATUS "carrelune: png_suite will be skipped: no PNG Suite in ../shared/pngsuite")
  endif()
  add_test(NAME png_suite COMMAND ${carrelune_png_python} -B ${PROJECT_SOURCE_DIR}/tests/interop/png_test.py
                                  suite $<TARGET_FILE:carrelune> ${carrelune_pngsuite})
  add_test(NAME png_programs COMMAND ${carrelune_png_python} -B ${PROJECT_SOURCE_DIR}/tests/interop/png_test.py
                                     programs $<TARGET_FILE:carrelune>)
endif()
set_tests_properties(png_suite png_programs PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS interop)
