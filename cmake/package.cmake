# The zip a Windows user installs from: scribbet.dll stripped of its symbols, a short README.txt,
# the user guide as plain text and the licence, as build/<preset>/dist/scribbet-<version>.zip; and
# the zip to try it in (below).
# Every Windows build makes it (so its test runs in the mingw preset); ./run package makes it from
# the release preset.
set(SCRIBBET_PACKAGE_NAME scribbet-${PROJECT_VERSION})
set(SCRIBBET_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/dist/${SCRIBBET_PACKAGE_NAME}.zip)
set(package_stage ${CMAKE_BINARY_DIR}/package-stage)
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "no strip for the package (binutils-mingw-w64-i686)")
endif()

# Texts for Windows users get CR LF, so every editor shows their lines.
configure_file(${CMAKE_SOURCE_DIR}/packaging/README.txt.in ${CMAKE_BINARY_DIR}/package-texts/README.txt @ONLY
               NEWLINE_STYLE WIN32)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/package-texts/LICENSE.txt @ONLY NEWLINE_STYLE WIN32)
# The guide is made from its Markdown at build time, so the zip's copy never falls behind.
set(package_guide ${CMAKE_BINARY_DIR}/package-texts/user-guide.txt)
add_custom_command(
  OUTPUT ${package_guide}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/docs/user-guide.md -DOUT=${package_guide} -P
          ${CMAKE_SOURCE_DIR}/packaging/guide_to_text.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/user-guide.md ${CMAKE_SOURCE_DIR}/packaging/guide_to_text.cmake
  COMMENT "The user guide as text for the zip"
  VERBATIM)

# The build tree's DLL keeps its debugging symbols; only the copy in the zip is stripped.
add_custom_command(
  OUTPUT ${SCRIBBET_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_stage} ${SCRIBBET_PACKAGE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${package_stage} ${CMAKE_BINARY_DIR}/dist
  COMMAND ${CMAKE_STRIP} --strip-all -o ${package_stage}/scribbet.dll $<TARGET_FILE:scribbet>
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/package-texts/README.txt ${package_guide}
          ${CMAKE_BINARY_DIR}/package-texts/LICENSE.txt ${package_stage}
  COMMAND ${CMAKE_COMMAND} -E chdir ${package_stage} ${CMAKE_COMMAND} -E tar cf ${SCRIBBET_PACKAGE_ZIP} --format=zip
          scribbet.dll README.txt user-guide.txt LICENSE.txt
  DEPENDS scribbet ${CMAKE_BINARY_DIR}/package-texts/README.txt ${package_guide}
          ${CMAKE_BINARY_DIR}/package-texts/LICENSE.txt
  COMMENT "Packaging ${SCRIBBET_PACKAGE_NAME}.zip"
  VERBATIM)
add_custom_target(scribbet_package ALL DEPENDS ${SCRIBBET_PACKAGE_ZIP})

# The zip to try Scribbet in at once: a folder that is a ready player, the test host with its
# window library and Scribbet in its components folder, all stripped, beside a short START-HERE.txt,
# the licence and the demo tracks' folders (every folder of examples/, whole, beside the program),
# as build/<preset>/dist/scribbet-<version>-try.zip.
set(SCRIBBET_TRY_NAME scribbet-${PROJECT_VERSION}-try)
set(SCRIBBET_TRY_ZIP ${CMAKE_BINARY_DIR}/dist/${SCRIBBET_TRY_NAME}.zip)
set(try_stage ${CMAKE_BINARY_DIR}/try-stage)
set(try_top ${try_stage}/${SCRIBBET_TRY_NAME})
file(GLOB examples_entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*)
set(SCRIBBET_TRY_FOLDERS "")
set(try_folder_files "")
set(try_folder_copies "")
set(SCRIBBET_TRY_FOLDERS_TEXT "")
foreach(entry ${examples_entries})
  if(IS_DIRECTORY ${entry})
    get_filename_component(folder ${entry} NAME)
    list(APPEND SCRIBBET_TRY_FOLDERS ${folder})
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${entry}/*)
    list(APPEND try_folder_files ${files})
    list(APPEND try_folder_copies COMMAND ${CMAKE_COMMAND} -E copy_directory ${entry} ${try_top}/${folder})
    # configure_file gives the template's own lines CR LF, not the line breaks of what it puts in.
    string(APPEND SCRIBBET_TRY_FOLDERS_TEXT "  ${folder}\\ (a demo tracks' folder)\r\n")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/START-HERE.txt.in ${CMAKE_BINARY_DIR}/package-texts/START-HERE.txt @ONLY
               NEWLINE_STYLE WIN32)
add_custom_command(
  OUTPUT ${SCRIBBET_TRY_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${try_stage} ${SCRIBBET_TRY_ZIP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${try_top}/components ${CMAKE_BINARY_DIR}/dist
  COMMAND ${CMAKE_STRIP} --strip-all -o ${try_top}/tessaphon.exe $<TARGET_FILE:tessaphon>
  COMMAND ${CMAKE_STRIP} --strip-all -o ${try_top}/utf8api.dll $<TARGET_FILE:utf8api>
  COMMAND ${CMAKE_STRIP} --strip-all -o ${try_top}/components/scribbet.dll $<TARGET_FILE:scribbet>
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/package-texts/START-HERE.txt
          ${CMAKE_BINARY_DIR}/package-texts/LICENSE.txt ${try_top}
  ${try_folder_copies}
  COMMAND ${CMAKE_COMMAND} -E chdir ${try_stage} ${CMAKE_COMMAND} -E tar cf ${SCRIBBET_TRY_ZIP} --format=zip
          ${SCRIBBET_TRY_NAME}
  DEPENDS scribbet tessaphon utf8api ${CMAKE_BINARY_DIR}/package-texts/START-HERE.txt
          ${CMAKE_BINARY_DIR}/package-texts/LICENSE.txt ${try_folder_files}
  COMMENT "Packaging ${SCRIBBET_TRY_NAME}.zip"
  VERBATIM)
add_custom_target(scribbet_try_package ALL DEPENDS ${SCRIBBET_TRY_ZIP})
