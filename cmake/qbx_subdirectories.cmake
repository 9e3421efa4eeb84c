# qbx_add_subdirectories(): adds every direct subfolder of the calling folder that holds a
# CMakeLists.txt, in name order; nested folders are added by their parent. A folder of parts that
# grows by one subfolder per part (objects, system objects, test areas) then needs no list.
function(qbx_add_subdirectories)
  file(GLOB dirs LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT dirs)
  foreach(dir ${dirs})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
