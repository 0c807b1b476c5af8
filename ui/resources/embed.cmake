# Writes the bytes of INPUT into OUTPUT as the C++ array LogoBitmap.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE ${OUTPUT} "#include \"ui/resources.h\"\nconst unsigned char LogoBitmap[] = {${bytes}};\nconst std::size_t LogoBitmapSize = ${size};\n")
