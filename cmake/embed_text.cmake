# Run as a build step (cmake -P): writes OUTPUT, a C++ header that defines the
# character array NAME holding the text of INPUT, so that a program carries a
# copy of a data file that always equals the file it was built from.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
set(body "")
set(at 0)
while(at LESS digits)
  string(SUBSTRING "${hex}" ${at} 64 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
  string(APPEND body "    \"${chunk}\"\n")
  math(EXPR at "${at} + 64")
endwhile()
if(body STREQUAL "")
  set(body "    \"\"\n")
endif()
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Made by the build from ${source}: edit that file, not this one.\n"
  "#pragma once\n\n"
  "constexpr char ${NAME}[] =\n${body};\n")
