# Checks that every project include points down the layers. The compiler
# already keeps widgets out of the pure library; this keeps its folders in
# order too, so that machine/ never reaches for a job's text and job/ never
# for the window.
#   -DROOT=<source tree>
cmake_policy(VERSION 3.25)
# A rule: a folder's files (not those below it, unless named) and the include
# prefixes they must not use.
set(rules
  "core|machine/ job/ ui/ form/ app/ sim/ prep/"
  "machine|job/ ui/ form/ app/ sim/ prep/"
  "job|ui/unit2.h ui/widgets/ form/ app/ sim/ prep/"
  "ui|ui/unit2.h ui/widgets/ form/ job/ app/ sim/ prep/"
  "ui/widgets|ui/unit2.h form/ job/ machine/ app/ sim/ prep/"
  "form|app/ sim/ prep/")
# The window's header and the real platform are the window's own, not the pure ui's.
set(exempt ui/unit2.h ui/platform.cpp)

set(faults "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" rule "${rule}")
  list(GET rule 0 folder)
  list(GET rule 1 banned)
  separate_arguments(banned)
  file(GLOB files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  if(NOT files)
    message(FATAL_ERROR "no sources in ${folder}/: the rules no longer fit the tree")
  endif()
  foreach(f IN LISTS files)
    if(f IN_LIST exempt)
      continue()
    endif()
    file(STRINGS "${ROOT}/${f}" includes REGEX "^#include \"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]*)\".*" "\\1" target "${line}")
      foreach(b IN LISTS banned)
        string(FIND "${target}" "${b}" at)
        if(at EQUAL 0)
          string(APPEND faults "  ${f} includes ${target}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes that point up the layers:\n${faults}")
endif()
