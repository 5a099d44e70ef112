# Pictures written by ImageMagick read by the program, and the program's
# sheets read back by ImageMagick. Skipped (status 77) without ImageMagick or
# python3, except with CI=true, where that fails.
find_package(Python3 COMPONENTS Interpreter)
# ImageMagick is whichever of magick and convert says so when asked for its
# version (the test decides the same way when it runs).
set(carrelune_imagemagick "")
foreach(command magick convert)
  find_program(carrelune_${command}_program ${command})
  if(carrelune_${command}_program AND NOT carrelune_imagemagick)
    execute_process(COMMAND ${carrelune_${command}_program} -version OUTPUT_VARIABLE said ERROR_VARIABLE said
                    RESULT_VARIABLE status TIMEOUT 30)
    if(said MATCHES "^[^\n]*ImageMagick")
      set(carrelune_imagemagick ${carrelune_${command}_program})
    endif()
  endif()
endforeach()
if(NOT carrelune_imagemagick)
  message(STATUS "carrelune: imagemagick_interop will be skipped: no magick or convert that is ImageMagick (imagemagick)")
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
