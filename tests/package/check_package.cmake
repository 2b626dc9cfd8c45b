# The zip a user installs from, opened as they would open it:
#   cmake -DZIP=<zip> -DOUT=<folder> -DOBJDUMP=<objdump> -DWINDRES=<windres> -DVERSION=<x.y[.z]>
#         -DGUIDE=<docs/user-guide.md> -P check_package.cmake
# It unpacks into OUT and checks: exactly the four files; the DLL stripped, with its one export,
# only the expected DLLs imported and a version resource that carries VERSION; the texts in CR LF,
# README.txt with what a user needs to install the component and turn it on, the guide whole
# (every heading of GUIDE) and free of Markdown's marks.
include(${CMAKE_CURRENT_LIST_DIR}/zip_checks.cmake)
zip_check_arguments(ZIP OUT OBJDUMP WINDRES VERSION GUIDE)

# What is inside, before anything is unpacked.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${ZIP}" OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${ZIP} is not a readable archive")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" members "${listing}")
list(SORT members)
if(NOT members STREQUAL "LICENSE.txt;README.txt;scribbet.dll;user-guide.txt")
  problem("the archive holds '${members}', expected LICENSE.txt, README.txt, scribbet.dll and user-guide.txt at its top")
endif()

unpack_zip()
set(package_dll "${OUT}/scribbet.dll")

# One export, and no compiler runtime DLL (the check every build of the DLL passes).
set(TOOL ${OBJDUMP})
set(TOOL_ARGS -p)
set(KIND pe)
set(FILE "${package_dll}")
include(${CMAKE_CURRENT_LIST_DIR}/../loader/check_exports.cmake)

# Exactly these imports: what every Windows system has, and the host's UTF-8 window library,
# which the player ships. A new one is a new requirement on the user's machine.
set(expected_imports comctl32.dll kernel32.dll msvcrt.dll user32.dll utf8api.dll)
execute_process(COMMAND ${OBJDUMP} -p "${package_dll}" OUTPUT_VARIABLE headers)
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${headers}")
set(imports "")
foreach(line ${lines})
  string(REPLACE "DLL Name: " "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" name)
  list(APPEND imports ${name})
endforeach()
list(SORT imports)
if(NOT imports STREQUAL expected_imports)
  problem("the DLL imports '${imports}', expected '${expected_imports}'")
endif()

check_stripped("${package_dll}" "the DLL")

# The version resource, read back from the DLL by the resource compiler.
string(REPLACE "." ";" parts "${VERSION}")
list(APPEND parts 0 0 0)
list(SUBLIST parts 0 4 parts)
string(REPLACE ";" ", " numbers "${parts}")
execute_process(COMMAND ${WINDRES} -i "${package_dll}" -O rc OUTPUT_VARIABLE resources RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  problem("${WINDRES} cannot read the DLL's resources")
endif()
foreach(want "FILEVERSION ${numbers}" "PRODUCTVERSION ${numbers}" "FILETYPE 0x2"
             "VALUE \"FileVersion\", \"${VERSION}\"" "VALUE \"ProductVersion\", \"${VERSION}\""
             "VALUE \"ProductName\", \"Scribbet\"" "VALUE \"OriginalFilename\", \"scribbet.dll\"")
  string(FIND "${resources}" "${want}" at)
  if(at LESS 0)
    problem("the version resource lacks ${want}")
  endif()
endforeach()

# The texts: CR LF throughout, and what a user needs.
foreach(text README.txt user-guide.txt LICENSE.txt)
  check_crlf("${OUT}/${text}" ${text})
endforeach()
check_says("${OUT}/README.txt" README.txt "Scribbet ${VERSION}" "components folder"
           "Enable file writing (main on/off switch)" "Components > Scribbet" "c:\\nowplaying.txt"
           "beside tessaphon.exe" "user-guide.txt")
file(READ "${OUT}/README.txt" readme)
string(REGEX REPLACE "[ \r\n]+" " " readme "${readme}")
# A user with the zip has nothing else: no pointer to files they were not given.
foreach(unwanted "source repository" "docs/" ".md")
  string(FIND "${readme}" "${unwanted}" at)
  if(NOT at LESS 0)
    problem("README.txt points to '${unwanted}', which is not in the zip")
  endif()
endforeach()

# The guide as text: every heading of the Markdown on a line of its own, and none of the marks a
# plain editor would show as they are.
file(READ "${OUT}/user-guide.txt" guide_text)
string(REPLACE "\r" "" guide_text "${guide_text}")
file(STRINGS "${GUIDE}" headings REGEX "^#+ ")
foreach(heading ${headings})
  string(REGEX REPLACE "^#+ +" "" heading "${heading}")
  string(FIND "\n${guide_text}" "\n${heading}\n" at)
  if(at LESS 0)
    problem("user-guide.txt lacks the heading '${heading}'")
  endif()
endforeach()
foreach(mark "](" "**" "```" "|---" "\n#")
  string(FIND "${guide_text}" "${mark}" at)
  if(NOT at LESS 0)
    problem("user-guide.txt still has the Markdown mark '${mark}'")
  endif()
endforeach()
file(READ "${OUT}/LICENSE.txt" licence)
foreach(want "MIT License" "Copyright (c) 2026 The Scribbet developers")
  string(FIND "${licence}" "${want}" at)
  if(at LESS 0)
    problem("LICENSE.txt does not say '${want}'")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${ZIP}:${problems}")
endif()
message(STATUS "${ZIP}: four files; one export; imports ${imports}; stripped; version ${VERSION}")
