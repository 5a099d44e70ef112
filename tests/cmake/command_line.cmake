# What the command-line tests of the real program need to know about it:
# the version it must print and, in a GTK build, where its module is, so
# that a test can lay the program out as an installation does.
target_compile_definitions(carrelune_tests PRIVATE CARRELUNE_EXPECTED_VERSION="${PROJECT_VERSION}")
if(TARGET carrelune_gtk)
  target_compile_definitions(carrelune_tests PRIVATE CARRELUNE_GTK_MODULE="$<TARGET_FILE:carrelune_gtk>")
endif()
