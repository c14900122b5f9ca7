# Writes a file's bytes as a C++ source file: the array NAME and its length NAME_Size.
# Usage: cmake -DINPUT=FILE -DOUTPUT=FILE.cpp -DNAME=IDENTIFIER -P embed_file.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
get_filename_component(source "${INPUT}" NAME)
file(WRITE "${OUTPUT}"
  "// Generated from data/${source} by data/embed_file.cmake.\n"
  "#include <cstddef>\n#include <cstdint>\n"
  "extern const uint8_t ${NAME}[];\nextern const size_t ${NAME}_Size;\n"
  "const uint8_t ${NAME}[] = {\n${bytes}};\n"
  "const size_t ${NAME}_Size = ${size};\n")
