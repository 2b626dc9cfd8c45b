# room_headers(target scope room folder): the target sees the headers of `folder` spelled
# "<room>/name.h", through a folder of the build tree that holds a link to that room alone. Only
# what links the target (for PUBLIC or INTERFACE) sees them, so including a header of a room whose
# library a target does not link fails to compile. Both sides of the house are walled this way.
function(room_headers target scope room folder)
  set(root ${CMAKE_CURRENT_BINARY_DIR}/rooms/${room})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${folder} ${root}/${room} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()
