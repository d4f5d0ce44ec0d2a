# Layers the compiler enforces.
#
# Every folder of the program is one library (a "layer"), and a layer's
# sources are compiled so that only its own files and those of the layers
# below it exist for them: an include that points up or sideways does not
# compile, whatever its spelling ("form/x.h", <form/x.h>, "../form/x.h",
# "./../form/x.h").
#
# How. Each layer gets a mirror of the source tree in the build tree,
# build/layers/<part>/, holding its own files and the files of the parts it
# may see, and nothing else. The folders of a mirror are real folders; each
# file in them is a symbolic link to the source file. The layer's sources are
# compiled through their links in the mirror, and the mirror is the layer's
# only project include directory. The compiler looks up a quoted include
# first beside the including file, by the path it opened that file with, so
# "../form/x.h" in build/layers/job/job/x.cpp means build/layers/job/form/x.h,
# which is not there, and "form/x.h" or <form/x.h> through the include
# directory finds nothing either. (Links to whole folders would not do: the
# system resolves ".." after a linked folder from the folder it points to,
# which is the source tree. Nor would copies: an edit must reach the build.)
#
# A part is a set of source files named by globs per folder, so that a file
# added to (or moved out of) a folder changes its part at the next build; the
# mirrors follow. Every header of a part is also compiled once in its own
# layer (a generated file that includes them all), so that a header that no
# source of the layer includes is held to the same rule.
#
# Compiler messages and debug information name files by their mirror path
# (build/layers/job/job/x.cpp); the link leads to the source. The tests and
# benchmarks are no layer: they include from the source tree itself.

set(QV_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)

# qv_part(<part> <glob>... [EXCLUDE <file>...] [ADD <file>...])
# The files of a part, as paths relative to the source root: those the globs
# match, without EXCLUDE, with ADD (single files that belong here rather than
# with their folder).
function(qv_part part)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE;ADD")
  set(globs "")
  foreach(g IN LISTS arg_UNPARSED_ARGUMENTS)
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${g})
  endforeach()
  file(GLOB files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${globs})
  if(arg_EXCLUDE)
    list(REMOVE_ITEM files ${arg_EXCLUDE})
  endif()
  list(APPEND files ${arg_ADD})
  if(NOT files)
    message(FATAL_ERROR "the part ${part} has no files")
  endif()
  set_property(GLOBAL PROPERTY QV_PART_${part} ${files})
endfunction()

# The mirror <dir> of the given files: a link per file, and no other file
# (links of files that left are removed).
function(qv_mirror dir)
  set(wanted "")
  foreach(f IN LISTS ARGN)
    set(link ${dir}/${f})
    list(APPEND wanted ${link})
    if(NOT IS_SYMLINK ${link})
      get_filename_component(folder ${link} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${f} ${link} SYMBOLIC)
    endif()
  endforeach()
  file(GLOB_RECURSE present LIST_DIRECTORIES false ${dir}/*)
  foreach(f IN LISTS present)
    if(NOT f IN_LIST wanted)
      file(REMOVE ${f})
    endif()
  endforeach()
endfunction()

# qv_layer(<target> PART <part> [SEES <part>...] [EXCLUDE <file>...]
#          [LINK <library>...])
# The static library of a part: its sources (without EXCLUDE, a program's
# entry) compiled through the mirror of its own part and the parts it SEES.
# It links the layers of the parts it sees, which must be made before it, and
# LINK (Qt modules and the like). A SEES list names every part the layer may
# include from, not only the nearest: the mirror holds exactly these.
function(qv_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PART" "SEES;EXCLUDE;LINK")
  set(mirror ${QV_LAYERS_DIR}/${arg_PART})
  get_property(own GLOBAL PROPERTY QV_PART_${arg_PART})
  set(visible ${own})
  set(below "")
  foreach(part IN LISTS arg_SEES)
    get_property(files GLOBAL PROPERTY QV_PART_${part})
    get_property(layer GLOBAL PROPERTY QV_LAYER_${part})
    if(NOT layer)
      message(FATAL_ERROR "${target} sees ${part}, which has no layer yet")
    endif()
    list(APPEND visible ${files})
    list(APPEND below ${layer})
  endforeach()
  qv_mirror(${mirror} ${visible})

  set(sources "")
  set(includes "")
  foreach(f IN LISTS own)
    if(f IN_LIST arg_EXCLUDE)
      continue()
    endif()
    list(APPEND sources ${mirror}/${f})
    if(f MATCHES "\\.h$")
      string(APPEND includes "#include \"${f}\"\n")
    endif()
  endforeach()
  # Every header of the part, compiled as the layer compiles (written only
  # when the list changes, so that a new configure rebuilds nothing).
  set(headers_cpp ${PROJECT_BINARY_DIR}/layer_headers/${arg_PART}.cpp)
  file(CONFIGURE OUTPUT ${headers_cpp} @ONLY CONTENT
       "// Generated: every header of the ${arg_PART} layer, so that each compiles within it.\n${includes}")

  add_library(${target} STATIC ${sources} ${headers_cpp})
  target_include_directories(${target} PRIVATE ${mirror})
  target_link_libraries(${target} PUBLIC ${below} ${arg_LINK})
  set_property(GLOBAL PROPERTY QV_LAYER_${arg_PART} ${target})
endfunction()

# qv_layer_program(<target> PART <part> <file>...)
# A program whose entry lives in a part's folder: compiled through that
# part's mirror, linked to its layer.
function(qv_layer_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "PART" "")
  get_property(layer GLOBAL PROPERTY QV_LAYER_${arg_PART})
  set(sources "")
  foreach(f IN LISTS arg_UNPARSED_ARGUMENTS)
    list(APPEND sources ${QV_LAYERS_DIR}/${arg_PART}/${f})
  endforeach()
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${QV_LAYERS_DIR}/${arg_PART})
  target_link_libraries(${target} PRIVATE ${layer})
endfunction()
