# Every CPack setting of the project, in one file. Included by
# cmake/packaging.cmake at configure time, and read again by cpack itself
# (CPACK_PROJECT_CONFIG_FILE) for each package it makes: the part at the
# end runs then, before anything is packed, to refuse a Linux package
# without its GTK module and to compute what the .deb depends on.
#
#   bash scripts/make-packages.sh                    .deb and .tar.gz on Linux,
#                                                    from a checkout, into build/
#   cpack --config build/CPackConfig.cmake           the same from a build
#                                                    folder, into that folder
#   cmake --build build --target package_windows     .zip and installer, from
#                                                    the MinGW-w64 cross build

if(DEFINED PROJECT_NAME)
  # --- Configure time -----------------------------------------------------
  set(CPACK_PACKAGE_NAME carrelune)
  set(CPACK_PACKAGE_VENDOR Quenholt)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_CONTACT "${CARRELUNE_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn a black-and-white picture into a nonogram")
  set(CPACK_PACKAGE_DESCRIPTION
"Carrelune makes a nonogram, a picture-logic puzzle, from a BMP or PNG picture:
every pixel becomes a cell, and the numbers beside each row and above each
column give the lengths of its runs of filled cells. It writes a printable
puzzle sheet, the solution sheet and a page for printing them, and tells
whether the puzzle has a single solution that logic alone finds.

The dialogs are GTK 3 windows when a display is there, and a terminal
prompt otherwise.")
  set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
  set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
  set(CPACK_STRIP_FILES ON)
  # The packages and CPack's work folder land in the build folder, wherever
  # cpack is started from (cpack -B puts them elsewhere).
  set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
  # Values reach cpack as written here, quotes and $ included.
  set(CPACK_VERBATIM_VARIABLES ON)
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_FILE})
  # For the part below, which cpack runs: only CPACK_ variables reach it.
  set(CPACK_CARRELUNE_BINARY_DIR ${PROJECT_BINARY_DIR})

  if(WIN32)
    set(CPACK_SYSTEM_NAME win64)
    set(CPACK_GENERATOR ZIP)
    find_program(CARRELUNE_MAKENSIS makensis)
    if(CARRELUNE_MAKENSIS)
      list(APPEND CPACK_GENERATOR NSIS)
    else()
      message(STATUS "carrelune: makensis not found: no Windows installer (Debian package nsis)")
    endif()
    # The installer: a 64-bit program in "Program Files\Carrelune", a
    # Start-menu entry, Carrelune in the "Open with" list of .bmp files, and
    # an uninstaller that takes all of it away again.
    set(CPACK_PACKAGE_INSTALL_DIRECTORY Carrelune)
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Carrelune)
    set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
    set(CPACK_NSIS_PACKAGE_NAME Carrelune)
    set(CPACK_NSIS_DISPLAY_NAME Carrelune)
    set(CPACK_PACKAGE_EXECUTABLES carrelune Carrelune)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_NSIS_INSTALLED_ICON_NAME carrelune.exe)
    if(carrelune_have_icons)
      set(CPACK_NSIS_MUI_ICON ${CARRELUNE_ICON_FILE})
      set(CPACK_NSIS_MUI_UNIICON ${CARRELUNE_ICON_FILE})
    endif()
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
    set(CPACK_NSIS_MODIFY_PATH OFF)
    foreach(script open-with open-with-uninstall)
      configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/${script}.nsh.in
                     ${PROJECT_BINARY_DIR}/packaging/${script}.nsh @ONLY)
    endforeach()
    set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!include \"${PROJECT_BINARY_DIR}/packaging/open-with.nsh\"")
    set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
        "!include \"${PROJECT_BINARY_DIR}/packaging/open-with-uninstall.nsh\"")
  else()
    set(CPACK_GENERATOR TGZ)
    find_program(CARRELUNE_DPKG_SHLIBDEPS dpkg-shlibdeps)
    find_program(CARRELUNE_DPKG_DEB dpkg-deb)
    if(CARRELUNE_DPKG_SHLIBDEPS AND CARRELUNE_DPKG_DEB AND CARRELUNE_GZIP)
      list(APPEND CPACK_GENERATOR DEB)
    else()
      message(STATUS "carrelune: dpkg-deb, dpkg-shlibdeps or gzip not found: no .deb (Debian package dpkg-dev)")
    endif()
    set(CPACK_CARRELUNE_GENERATORS ${CPACK_GENERATOR})
    # Whether the desktop package can be made: the menu entry and the
    # description promise GTK windows.
    if(TARGET carrelune_gtk)
      set(CPACK_CARRELUNE_HAS_GTK ON)
    else()
      set(CPACK_CARRELUNE_HAS_GTK OFF)
    endif()
    set(CPACK_CARRELUNE_SHLIBDEPS ${CARRELUNE_DPKG_SHLIBDEPS})
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CARRELUNE_MAINTAINER}")
  endif()
  include(CPack)

  if(NOT WIN32)
    # CPack writes its configuration before generator expressions are
    # known; the paths of the binaries are written beside it at generate
    # time for the part below.
    set(carrelune_module_file "")
    if(TARGET carrelune_gtk)
      set(carrelune_module_file $<TARGET_FILE:carrelune_gtk>)
    endif()
    file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/CPackBinaries.cmake CONTENT
"set(CPACK_CARRELUNE_PROGRAM \"$<TARGET_FILE:carrelune>\")
set(CPACK_CARRELUNE_MODULE \"${carrelune_module_file}\")
")
  endif()

  # The Windows packages from the cross build of the Linux build folder.
  if(TARGET carrelune_windows)
    add_custom_target(package_windows
      COMMAND ${CMAKE_CPACK_COMMAND} --config CPackConfig.cmake
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/windows
      COMMENT "Packing carrelune.exe: .zip and installer"
      VERBATIM)
    add_dependencies(package_windows carrelune_windows)
  endif()
  return()
endif()

# --- cpack time, once per generator ----------------------------------------
if(CPACK_GENERATOR MATCHES "^(DEB|TGZ)$")
  # The packages hold the menu entry, which starts the program without a
  # terminal: without the GTK module it could show nothing at all.
  if(NOT CPACK_CARRELUNE_HAS_GTK)
    message(FATAL_ERROR
      "carrelune: no GTK module in this build, and a Linux package without it is refused: its menu entry "
      "would start a program with no window. Install GTK 3's development files (Debian package libgtk-3-dev), "
      "configure the build again with CARRELUNE_GTK on, and build; or run scripts/make-packages.sh, which does "
      "all of it.")
  endif()
  # cpack reads this file without the project's policies: no IN_LIST.
  list(FIND CPACK_CARRELUNE_GENERATORS DEB deb_configured)
  if(deb_configured EQUAL -1)
    find_program(shlibdeps_now dpkg-shlibdeps)
    if(shlibdeps_now)
      message(WARNING "carrelune: no .deb: dpkg-dev was installed after this build was configured; "
                      "configure ${CPACK_CARRELUNE_BINARY_DIR} again to make the .deb too.")
    else()
      message(WARNING "carrelune: no .deb: dpkg-shlibdeps not found (Debian package dpkg-dev); install it "
                      "and configure the build again to make the .deb too.")
    endif()
  endif()
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  # Only what the packages need: the program, its module and documents, and
  # the licence and changelog in Debian's form (see cmake/packaging.cmake).
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CPACK_CARRELUNE_BINARY_DIR};carrelune;carrelune;/"
      "${CPACK_CARRELUNE_BINARY_DIR};carrelune;debian;/")
  # Depends from the program's libraries, Recommends from the GTK module's:
  # without GTK the program still runs, with its terminal dialogs.
  # dpkg-shlibdeps leaves out of Recommends what Depends already has.
  include(${CPACK_CARRELUNE_BINARY_DIR}/CPackBinaries.cmake)
  set(arguments -O -e${CPACK_CARRELUNE_PROGRAM})
  if(CPACK_CARRELUNE_MODULE)
    list(APPEND arguments -dRecommends -e${CPACK_CARRELUNE_MODULE})
  endif()
  # dpkg-shlibdeps wants to be run in a source package: give it an empty one.
  set(scratch ${CPACK_CARRELUNE_BINARY_DIR}/packaging/shlibdeps)
  file(MAKE_DIRECTORY ${scratch}/debian)
  file(TOUCH ${scratch}/debian/control)
  execute_process(COMMAND ${CPACK_CARRELUNE_SHLIBDEPS} ${arguments}
                  WORKING_DIRECTORY ${scratch} OUTPUT_VARIABLE substitutions
                  RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
  endif()
  if(substitutions MATCHES "shlibs:Depends=([^\n]*)")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
  endif()
  if(substitutions MATCHES "shlibs:Recommends=([^\n]*)")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
  endif()
  message(STATUS "carrelune: Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
  message(STATUS "carrelune: Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
elseif(CPACK_GENERATOR MATCHES "^(TGZ|ZIP|NSIS)$")
  # Everything but the Debian forms of the licence and the changelog.
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${CPACK_CARRELUNE_BINARY_DIR};carrelune;carrelune;/"
      "${CPACK_CARRELUNE_BINARY_DIR};carrelune;licence;/")
endif()
