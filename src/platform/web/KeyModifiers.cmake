# Writes the page script's modifier bits from the C++ header that is their home:
#   cmake -DHEADER=KeyModifiers.h -DOUTPUT=KeyModifiers.js -P KeyModifiers.cmake
# The script gets a JavaScript library object, OxuModifierBits, with one entry a bit.
file(STRINGS ${HEADER} lines REGEX "^inline constexpr int [A-Za-z]+ = [0-9]+;")
set(entries "")
set(names "")
foreach(line IN LISTS lines)
    string(REGEX REPLACE "^inline constexpr int ([A-Za-z]+) = ([0-9]+);.*" "\\1" name "${line}")
    string(REGEX REPLACE "^inline constexpr int ([A-Za-z]+) = ([0-9]+);.*" "\\2" value "${line}")
    string(APPEND entries "    ${name}: ${value},\n")
    list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT names STREQUAL "alt;altGraph;ctrl;meta;shift")
    message(FATAL_ERROR "${HEADER}: expected the bits alt, altGraph, ctrl, meta and shift, found '${names}'")
endif()
file(WRITE ${OUTPUT}.new
    "// Written by the build from KeyModifiers.h, the bits' one home: do not edit.\n"
    "mergeInto(LibraryManager.library, {\n  $OxuModifierBits: {\n${entries}  },\n});\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
