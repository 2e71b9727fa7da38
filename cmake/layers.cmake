# One static library per folder. A layer links the layers it builds on and
# may include headers from them alone: its build fails on an include from
# any other folder, and on a reference to a symbol that only a higher layer
# defines, so that dependencies only run downward.

set(QUILVANE_INCLUDE_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake)
set(QUILVANE_LINK_CHECK ${CMAKE_CURRENT_LIST_DIR}/link_check.cpp)

# quilvane_layer(<target> <folder> [<lower layer target>...])
function(quilvane_layer target folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARGN})

  set(allowed ${folder})
  foreach(lower IN LISTS ARGN)
    get_property(below GLOBAL PROPERTY QUILVANE_LAYER_FOLDERS_${lower})
    list(APPEND allowed ${below})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY QUILVANE_LAYER_FOLDERS_${target} ${allowed})

  string(REPLACE ";" "," allowed "${allowed}")
  set(stamp ${PROJECT_BINARY_DIR}/layer_includes/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DFOLDER=${folder} -DALLOWED=${allowed}
            -DSTAMP=${stamp} -P ${QUILVANE_INCLUDE_CHECK}
    DEPENDS ${sources} ${headers} ${QUILVANE_INCLUDE_CHECK}
    COMMENT "Checking the includes of ${folder}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)

  # Every object of the library, not only those a program asks for, must
  # link against the lower layers alone.
  add_executable(${target}_links ${QUILVANE_LINK_CHECK})
  target_link_libraries(${target}_links PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
endfunction()
