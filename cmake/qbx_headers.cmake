# qbx_public_headers(TARGET [PRIVATE] [TREE] ITEM...): the headers TARGET offers, each ITEM a folder
# (its headers, not those of its subfolders) or a header file, relative to the calling folder.
# After TREE, folders bring their subfolders' headers too.
#
# Headers are included by their path from the top of the tree ("runtime/comm/osubject.h"), yet no
# target sees the whole tree: each target gets its own folder build/include/TARGET holding links to
# just its headers under their tree paths, and that folder is the target's include directory. A
# file therefore reaches the headers of its own target and of the targets that target links, and
# nothing else: an include of anything more fails to build.
#
# The include directory is PUBLIC (INTERFACE for a header-only target, private for a program);
# PRIVATE keeps it to the target's own sources, for a library whose headers its users must not see.
# The links are remade at every configure; a header added or removed reruns the configure.
function(qbx_public_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_property(made GLOBAL PROPERTY qbx_header_roots)
  if(NOT root IN_LIST made)
    file(REMOVE_RECURSE ${root})
    set_property(GLOBAL APPEND PROPERTY qbx_header_roots ${root})
  endif()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()

  set(tree OFF)
  foreach(item ${ARGN})
    if(item STREQUAL "PRIVATE" OR item STREQUAL "TREE")
      if(item STREQUAL "PRIVATE")
        set(scope PRIVATE)
      else()
        set(tree ON)
      endif()
      continue()
    endif()
    get_filename_component(path ${item} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(IS_DIRECTORY ${path} AND tree)
      file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${path}/*.h)
    elseif(IS_DIRECTORY ${path})
      file(GLOB headers CONFIGURE_DEPENDS ${path}/*.h)
    elseif(EXISTS ${path})
      set(headers ${path})
    else()
      message(FATAL_ERROR "qbx_public_headers(${target}): no header or folder ${path}")
    endif()
    foreach(header ${headers})
      file(RELATIVE_PATH name ${CMAKE_SOURCE_DIR} ${header})
      get_filename_component(folder ${root}/${name} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${header} ${root}/${name} SYMBOLIC)
    endforeach()
  endforeach()

  file(MAKE_DIRECTORY ${root})
  target_include_directories(${target} ${scope} ${root})
endfunction()
