# One folder, one library: every library's headers are included by their
# folder ("screen/entry.h"), and a target sees a folder only when it links
# that folder's library, directly or through the libraries it links. An
# include of a folder whose library a target does not link, such as one that
# runs upward, does not compile.
#
# lenslog_folder_headers(target folder) gives `target` and everything that
# links it the headers of `folder` (a path below the source tree, such as
# "engine" or "tools/lenslog_db"). Each folder has an include root of its own
# in the build tree that holds only a link to the folder.
function(lenslog_folder_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
