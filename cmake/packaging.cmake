# What an installation and the packages hold: the icon, drawn at build time
# from packaging/icon, the Windows program's resources, the install layout
# and, in cmake/cpack.cmake, the packages themselves. Included by the top
# CMakeLists.txt once the program's targets exist.

set(carrelune_packaging ${PROJECT_SOURCE_DIR}/packaging)
# Who answers for the packages; a placeholder address until the project has
# a mailing list of its own.
set(CARRELUNE_MAINTAINER "The Carrelune authors <carrelune@example.org>")
set(carrelune_generated ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${carrelune_generated})

# The date of this version's entry in CHANGELOG.md ("## 1.0.0 (2026-12-22)")
# dates the manual page and the Debian changelog, so that the same source
# makes the same files on every build.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md carrelune_release_heading
     REGEX "^## ${PROJECT_VERSION} \\([0-9]+-[0-9][0-9]-[0-9][0-9]\\)")
if(NOT carrelune_release_heading MATCHES "\\(([0-9]+)-([0-9][0-9])-([0-9][0-9])\\)")
  message(FATAL_ERROR "CHANGELOG.md has no heading '## ${PROJECT_VERSION} (YYYY-MM-DD)' for this version")
endif()
set(CARRELUNE_RELEASE_DATE "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")
set(carrelune_release_year ${CMAKE_MATCH_1})
# Seconds since 1970 at midnight UTC of that day (days from the civil date,
# the usual algorithm with years starting in March), for string(TIMESTAMP)
# to name its weekday. "1${month} - 100" reads "08" as 8, not as octal.
set(carrelune_y ${CMAKE_MATCH_1})
math(EXPR carrelune_m "1${CMAKE_MATCH_2} - 100")
math(EXPR carrelune_d "1${CMAKE_MATCH_3} - 100")
if(carrelune_m LESS_EQUAL 2)
  math(EXPR carrelune_y "${carrelune_y} - 1")
  math(EXPR carrelune_m "${carrelune_m} + 9")
else()
  math(EXPR carrelune_m "${carrelune_m} - 3")
endif()
math(EXPR carrelune_era "${carrelune_y} / 400")
math(EXPR carrelune_yoe "${carrelune_y} - ${carrelune_era} * 400")
math(EXPR carrelune_doy "(153 * ${carrelune_m} + 2) / 5 + ${carrelune_d} - 1")
math(EXPR carrelune_doe "${carrelune_yoe} * 365 + ${carrelune_yoe} / 4 - ${carrelune_yoe} / 100 + ${carrelune_doy}")
math(EXPR carrelune_release_epoch "(${carrelune_era} * 146097 + ${carrelune_doe} - 719468) * 86400")
set(carrelune_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${carrelune_release_epoch})
string(TIMESTAMP carrelune_release_rfc2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${carrelune_saved_epoch}")

# --- The icon --------------------------------------------------------------
# Drawn by a script of the project with Python's standard library alone:
# the Windows icon file and the hicolor PNG and SVG files.
find_package(Python3 COMPONENTS Interpreter)
set(carrelune_icon_sizes 16 24 32 48 256)
set(carrelune_icons ${carrelune_generated}/icons)
set(CARRELUNE_ICON_FILE ${carrelune_icons}/carrelune.ico)
set(carrelune_icon_outputs ${CARRELUNE_ICON_FILE} ${carrelune_icons}/hicolor/scalable/apps/carrelune.svg)
foreach(size ${carrelune_icon_sizes})
  list(APPEND carrelune_icon_outputs ${carrelune_icons}/hicolor/${size}x${size}/apps/carrelune.png)
endforeach()
if(Python3_Interpreter_FOUND)
  add_custom_command(OUTPUT ${carrelune_icon_outputs}
    COMMAND ${Python3_EXECUTABLE} -B ${carrelune_packaging}/icon/make_icons.py
            ${carrelune_packaging}/icon/carrelune-icon.txt ${carrelune_icons}
    DEPENDS ${carrelune_packaging}/icon/make_icons.py ${carrelune_packaging}/icon/carrelune-icon.txt
    COMMENT "Drawing the icon: carrelune.ico, hicolor PNG and SVG")
  add_custom_target(carrelune_icons ALL DEPENDS ${carrelune_icon_outputs})
  add_dependencies(carrelune carrelune_icons)
  set(carrelune_have_icons ON)
elseif(WIN32)
  message(WARNING "python3 not found: carrelune.exe is built without its icon, which "
                  "packaging/icon/make_icons.py draws (Debian package python3)")
  set(carrelune_have_icons OFF)
else()
  message(STATUS "carrelune: python3 not found: the icons are neither drawn nor installed")
  set(carrelune_have_icons OFF)
endif()

# --- The Windows program's resources ---------------------------------------
if(WIN32)
  enable_language(RC)
  set(CARRELUNE_VERSION_QUAD ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CARRELUNE_MANIFEST_ARCH amd64)
  else()
    set(CARRELUNE_MANIFEST_ARCH x86)
  endif()
  # No accent, so that the resource script needs no code page.
  set(CARRELUNE_FILE_DESCRIPTION "Carrelune : convertit une image BMP en grille de nonogramme")
  if(carrelune_have_icons)
    set(CARRELUNE_ICON_RESOURCE "1 ICON \"${CARRELUNE_ICON_FILE}\"")
  else()
    set(CARRELUNE_ICON_RESOURCE "// No icon: python3 was not found to draw it.")
  endif()
  set(CARRELUNE_MANIFEST_FILE ${carrelune_generated}/carrelune.manifest)
  configure_file(${carrelune_packaging}/windows/carrelune.manifest.in ${CARRELUNE_MANIFEST_FILE} @ONLY)
  configure_file(${carrelune_packaging}/windows/carrelune.rc.in ${carrelune_generated}/carrelune.rc @ONLY)
  target_sources(carrelune PRIVATE ${carrelune_generated}/carrelune.rc)
  if(NOT CMAKE_VERSION VERSION_LESS 3.18)
    # The resources are compiled again when the icon is drawn anew.
    set(carrelune_resource_inputs ${CARRELUNE_MANIFEST_FILE})
    if(carrelune_have_icons)
      list(APPEND carrelune_resource_inputs ${CARRELUNE_ICON_FILE})
    endif()
    set_source_files_properties(${carrelune_generated}/carrelune.rc TARGET_DIRECTORY carrelune
      PROPERTIES OBJECT_DEPENDS "${carrelune_resource_inputs}")
  endif()
  if(MSVC)
    # The manifest comes from the resource script, as with MinGW; the
    # linker must not add a second one.
    target_link_options(carrelune PRIVATE /MANIFEST:NO)
  endif()
endif()

# The copyright file and changelog.gz of the .deb, made from LICENSE and
# from this version's entry in CHANGELOG.md.
function(carrelune_debian_docs)
  if(NOT CARRELUNE_GZIP)
    return()
  endif()
  set(folder ${carrelune_generated}/debian)
  file(MAKE_DIRECTORY ${folder})

  # LICENSE after its title and copyright lines, in the copyright file's
  # form: each line indented by one space, a blank line as " .".
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE licence_lines)
  set(licence "")
  set(started OFF)
  foreach(line IN LISTS licence_lines)
    if(line MATCHES "^Permission ")
      set(started ON)
    endif()
    if(started)
      if(line STREQUAL "")
        string(APPEND licence " .\n")
      else()
        string(APPEND licence " ${line}\n")
      endif()
    endif()
  endforeach()
  file(WRITE ${folder}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: Carrelune\n\n"
    "Files: *\n"
    "Copyright: ${carrelune_release_year} the Carrelune authors\n"
    "License: Expat\n${licence}")

  # The lines of this version's entry: "- " items become "  * ", their
  # indented continuations "    ", and a plain paragraph an item of its own.
  file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog_lines)
  set(entry "")
  set(inside OFF)
  foreach(line IN LISTS changelog_lines)
    if(line MATCHES "^## ")
      if(inside)
        break()
      endif()
      if(line MATCHES "^## ${PROJECT_VERSION} ")
        set(inside ON)
      endif()
    elseif(inside AND line MATCHES "^- (.*)")
      string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
    elseif(inside AND line MATCHES "^  +(.*)")
      string(APPEND entry "    ${CMAKE_MATCH_1}\n")
    elseif(inside AND NOT line STREQUAL "")
      string(APPEND entry "  * ${line}\n")
    endif()
  endforeach()
  file(WRITE ${folder}/changelog
    "carrelune (${PROJECT_VERSION}) stable; urgency=medium\n\n${entry}\n"
    " -- ${CARRELUNE_MAINTAINER}  ${carrelune_release_rfc2822}\n")
  execute_process(COMMAND ${CARRELUNE_GZIP} -9nc ${folder}/changelog
                  OUTPUT_FILE ${folder}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${folder}/copyright ${folder}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
          COMPONENT debian EXCLUDE_FROM_ALL)
endfunction()

# --- Install layout ----------------------------------------------------------
include(GNUInstallDirs)
if(WIN32)
  # One folder: the program, its README and its licence, as text files
  # that Notepad opens.
  install(TARGETS carrelune RUNTIME DESTINATION . COMPONENT carrelune)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt COMPONENT carrelune)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt COMPONENT carrelune)
else()
  # The program looks for its GTK module in ../lib/carrelune beside itself,
  # so this path is fixed, not the system's multiarch library folder.
  set(carrelune_module_dir lib/carrelune)
  install(TARGETS carrelune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT carrelune)
  if(TARGET carrelune_gtk)
    install(TARGETS carrelune_gtk LIBRARY DESTINATION ${carrelune_module_dir} COMPONENT carrelune)
  endif()
  install(FILES ${carrelune_packaging}/linux/carrelune.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT carrelune)
  if(carrelune_have_icons)
    install(DIRECTORY ${carrelune_icons}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT carrelune)
  endif()

  # Manual pages and the Debian changelog are installed compressed, as
  # man and the Debian tools expect; gzip -n keeps no date in them.
  # The English page in man1, the French one in fr/man1, where man finds it
  # for a French locale; both named carrelune.1.
  find_program(CARRELUNE_GZIP gzip)
  foreach(language en fr)
    if(language STREQUAL "en")
      set(carrelune_manual_in ${carrelune_packaging}/linux/carrelune.1.in)
      set(carrelune_manual ${carrelune_generated}/carrelune.1)
      set(carrelune_manual_dir ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      set(carrelune_manual_in ${carrelune_packaging}/linux/carrelune.${language}.1.in)
      set(carrelune_manual ${carrelune_generated}/${language}/carrelune.1)
      set(carrelune_manual_dir ${CMAKE_INSTALL_MANDIR}/${language}/man1)
    endif()
    configure_file(${carrelune_manual_in} ${carrelune_manual} @ONLY)
    if(CARRELUNE_GZIP)
      execute_process(COMMAND ${CARRELUNE_GZIP} -9nc ${carrelune_manual}
                      OUTPUT_FILE ${carrelune_manual}.gz COMMAND_ERROR_IS_FATAL ANY)
      set(carrelune_manual ${carrelune_manual}.gz)
    endif()
    install(FILES ${carrelune_manual} DESTINATION ${carrelune_manual_dir} COMPONENT carrelune)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT carrelune)

  # The licence and the changelog as they are, except in the .deb, which
  # holds them in Debian's form (copyright, changelog.gz): the component
  # "debian" is installed only when asked for by name.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
  carrelune_debian_docs()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/cpack.cmake)
