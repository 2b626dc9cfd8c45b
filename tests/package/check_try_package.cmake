# The zip to try Scribbet in, opened as a person would open it:
#   cmake -DZIP=<zip> -DOUT=<folder> -DOBJDUMP=<objdump> -DNAME=<top folder> -DFOLDERS=<demo folders>
#         -P check_try_package.cmake
# It unpacks into OUT and checks: one folder NAME holding exactly the player (tessaphon.exe,
# utf8api.dll), Scribbet in its components folder, START-HERE.txt, the licence and the demo
# tracks' folders; every program stripped; the texts in CR LF, START-HERE.txt with what a person
# needs to turn the component on. package_test then starts the unpacked player under Wine.
include(${CMAKE_CURRENT_LIST_DIR}/zip_checks.cmake)
zip_check_arguments(ZIP OUT OBJDUMP NAME)

unpack_zip()
set(top "${OUT}/${NAME}")

# Exactly these files, and nothing outside the one folder.
file(GLOB_RECURSE files RELATIVE "${OUT}" "${OUT}/*")
set(expected "${NAME}/LICENSE.txt;${NAME}/START-HERE.txt;${NAME}/components/scribbet.dll;${NAME}/tessaphon.exe;${NAME}/utf8api.dll")
set(listed "")
foreach(file ${files})
  set(demo FALSE)
  foreach(folder ${FOLDERS})
    string(FIND "${file}" "${NAME}/${folder}/" at)
    if(at EQUAL 0)
      set(demo TRUE)
    endif()
  endforeach()
  if(NOT demo)
    list(APPEND listed "${file}")
  endif()
endforeach()
list(SORT listed)
if(NOT listed STREQUAL expected)
  problem("the archive holds '${listed}' beside the demo folders, expected '${expected}'")
endif()
foreach(folder ${FOLDERS})
  if(NOT IS_DIRECTORY "${top}/${folder}")
    problem("the demo tracks' folder ${folder} is missing")
  endif()
endforeach()

foreach(program tessaphon.exe utf8api.dll components/scribbet.dll)
  check_stripped("${top}/${program}" ${program})
endforeach()
foreach(text START-HERE.txt LICENSE.txt)
  check_crlf("${top}/${text}" ${text})
endforeach()
check_says("${top}/START-HERE.txt" START-HERE.txt "tessaphon.exe" "components\\scribbet.dll"
           "Components > Scribbet" "Enable file writing (main on/off switch)" "c:\\nowplaying.txt"
           "View > Console")

if(problems)
  message(FATAL_ERROR "${ZIP}:${problems}")
endif()
message(STATUS "${ZIP}: a ready player in ${NAME}/, stripped")
