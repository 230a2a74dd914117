# Installs the desktop component into a scratch prefix and checks that the entry registers our
# URL scheme with a command line that passes the URL on.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --component desktop --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(entry ${PREFIX}/share/applications/kestrevale.desktop)
if(NOT EXISTS ${entry})
  message(FATAL_ERROR "${entry} was not installed")
endif()
file(STRINGS ${entry} lines)
foreach(expected "[Desktop Entry]" "Type=Application" "Exec=kestrevale %u"
                 "MimeType=x-scheme-handler/${SCHEME};")
  list(FIND lines "${expected}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${entry} lacks the line \"${expected}\"")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
