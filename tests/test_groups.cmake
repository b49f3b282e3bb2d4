# Which test executable a test file builds into: one per folder for the core
# tests and one per folder for the tests of windows and Qt stand-ins, which link
# the gui library and run under the offscreen platform. One executable per file
# spent most of the build linking.
#
# Run as a script (cmake -P tests/test_groups.cmake) it prints "group<TAB>file"
# for every test file, for scripts/check_test_groups.py.
function(morvane_test_group rel out_group out_gui)
  set(gui OFF)
  if(rel MATCHES "^platform/(ui|os|report|richtext)/" OR rel MATCHES "_(gui|window)_test\\.cpp$")
    set(gui ON)
  endif()
  # The letter's breaking of long words is core, and replays its fuzz corpus in the sanitizer build.
  if(rel STREQUAL "platform/richtext/long_words_test.cpp")
    set(gui OFF)
  endif()
  get_filename_component(dir "${rel}" DIRECTORY)
  string(REPLACE "/" "_" group "${dir}")
  if(group STREQUAL "")
    set(group "morvane")
  endif()
  if(gui)
    string(APPEND group "_gui_tests")
  else()
    string(APPEND group "_tests")
  endif()
  set(${out_group} ${group} PARENT_SCOPE)
  set(${out_gui} ${gui} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  file(GLOB_RECURSE test_files RELATIVE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
  list(SORT test_files)
  foreach(rel ${test_files})
    morvane_test_group(${rel} group gui)
    message(NOTICE "${group}\t${rel}")
  endforeach()
endif()
