# Fails when a source file of one layer includes a header of a folder that
# the layer does not link. Run as
#   cmake -DROOT=<source root> -DFOLDER=<layer folder> -DALLOWED=<folders,...>
#         [-DSTAMP=<file to touch on success>] -P check_layer_includes.cmake
# ALLOWED is the layer's own folder and every folder below it, joined by commas.
cmake_minimum_required(VERSION 3.25)
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB files "${ROOT}/${FOLDER}/*.h" "${ROOT}/${FOLDER}/*.cpp")
set(upward "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
    get_filename_component(folder "${header}" DIRECTORY)
    if(NOT folder IN_LIST allowed)
      file(RELATIVE_PATH name "${ROOT}" "${file}")
      string(APPEND upward "\n  ${name} includes ${header}")
    endif()
  endforeach()
endforeach()
if(upward)
  string(REPLACE ";" ", " uses "${allowed}")
  message(FATAL_ERROR "${FOLDER} may include only from ${uses}:${upward}")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "")
endif()
