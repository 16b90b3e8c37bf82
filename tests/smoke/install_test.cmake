# Installs the build into a fresh prefix and checks what the desktop needs: the program, its
# desktop entry and its 32 x 32 icon, each where the desktop looks for it.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch folder> -P install_test.cmake
foreach(var BUILD_DIR PREFIX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(program ${PREFIX}/bin/lvbench)
set(entry ${PREFIX}/share/applications/lvbench.desktop)
set(icon ${PREFIX}/share/icons/hicolor/32x32/apps/lvbench.png)
foreach(file ${program} ${entry} ${icon})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND test -x ${program} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "not executable: ${program}")
endif()

# The entry: the keys the desktop reads, and valid by the desktop entry rules where the checker is.
file(STRINGS ${entry} lines)
foreach(key "Type=Application" "Name=lvbench" "Exec=lvbench" "Icon=lvbench" "Categories=Development;")
  list(FIND lines "${key}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${entry} lacks the line ${key}")
  endif()
endforeach()
list(FILTER lines INCLUDE REGEX "^Comment=.+")
if(NOT lines)
  message(FATAL_ERROR "${entry} has no Comment")
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${entry} RESULT_VARIABLE result OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(NOT result EQUAL 0 OR output)
    message(FATAL_ERROR "desktop-file-validate ${entry}:\n${output}")
  endif()
endif()

# The icon: a PNG (its signature, then the IHDR chunk) of 32 x 32 pixels.
file(READ ${icon} header LIMIT 24 HEX)
if(NOT header MATCHES "^89504e470d0a1a0a0000000d49484452")
  message(FATAL_ERROR "not a PNG file: ${icon}")
endif()
string(SUBSTRING ${header} 32 16 size)
if(NOT size STREQUAL "0000002000000020")
  message(FATAL_ERROR "${icon} is not 32 x 32 pixels (width and height ${size})")
endif()

file(REMOVE_RECURSE ${PREFIX})
message(STATUS "installed and checked: ${program}, ${entry}, ${icon}")
