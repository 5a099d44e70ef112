# Pictures written by ImageMagick read by the program, and the program's
# sheets read back by ImageMagick. Skipped (status 77) without ImageMagick or
# python3, except with CI=true, where that fails.
find_package(Python3 COMPONENTS Interpreter)
find_program(carrelune_convert convert)
if(NOT carrelune_convert)
  message(STATUS "carrelune: imagemagick_interop will be skipped, not installed: convert (imagemagick)")
endif()
if(Python3_Interpreter_FOUND)
  add_test(NAME imagemagick_interop
           COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tests/interop/imagemagick_test.py
                   $<TARGET_FILE:carrelune>)
else()
  add_test(NAME imagemagick_interop COMMAND sh -c
           "echo 'imagemagick_interop: SKIPPED: could not run: python3 not found'; [ \"$CI\" = true ] && exit 1; exit 77")
endif()
set_tests_properties(imagemagick_interop PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS interop)
