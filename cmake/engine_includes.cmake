# The engine folders include only platform/ headers of the services, each other's, and the
# standard library: a header of host/, the tools', the tests' or an outside library's in
# them stops the configure with the file and the line.
set(QUORVEX_ENGINE_FOLDERS app platform maths assets render audio)
set(QUORVEX_OUTSIDE_HEADERS "SDL|mpg123|png|soxr|EGL|GL/|X11|assimp|squish|lame|gtest|gmock|benchmark|stb")

function(quorvex_check_engine_includes)
  set(files)
  foreach(folder ${QUORVEX_ENGINE_FOLDERS})
    file(GLOB found ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    list(APPEND files ${found})
  endforeach()
  list(JOIN QUORVEX_ENGINE_FOLDERS "|" engine)
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
      if(line MATCHES "\"([^\"]+)\"" AND NOT CMAKE_MATCH_1 MATCHES "^(${engine})/")
        message(FATAL_ERROR "${file}: ${line}: the engine includes only platform/ and its own headers")
      elseif(line MATCHES "<(${QUORVEX_OUTSIDE_HEADERS})")
        message(FATAL_ERROR "${file}: ${line}: only host/ includes outside libraries")
      endif()
    endforeach()
  endforeach()
endfunction()
