# The Windows build, cross-compiled with MinGW-w64 (cmake/mingw-w64-x86_64.cmake).
# tools/windows/deps.sh builds the static libraries it needs into ZT_WINDOWS_DEPS.
set(ZT_WINDOWS_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH
    "Static libraries built for MinGW: libpng, libjpeg, GoogleTest, musl's maths")
if(NOT EXISTS "${ZT_WINDOWS_DEPS}/lib/libmuslm.a")
    message(FATAL_ERROR "No libraries for MinGW in ${ZT_WINDOWS_DEPS}: run tools/windows/deps.sh first")
endif()

list(APPEND CMAKE_FIND_ROOT_PATH "${ZT_WINDOWS_DEPS}")
# The framework's CMake package is the build machine's own, outside the MinGW root.
if(NOT JUCE_DIR)
    file(GLOB ZT_JUCE_CONFIG "/usr/lib/*/cmake/JUCE-*/JUCEConfig.cmake")
    if(ZT_JUCE_CONFIG)
        list(GET ZT_JUCE_CONFIG 0 ZT_JUCE_CONFIG)
        get_filename_component(JUCE_DIR "${ZT_JUCE_CONFIG}" DIRECTORY)
        set(JUCE_DIR "${JUCE_DIR}" CACHE PATH "The framework's CMake package")
    endif()
endif()
include_directories(SYSTEM "${ZT_WINDOWS_DEPS}/include")

option(ZT_WINDOWS_MUSL_MATHS "Link musl's maths routines instead of MinGW's" ON)
set(ZT_MATHS_LIBRARY "")
if(ZT_WINDOWS_MUSL_MATHS)
    set(ZT_MATHS_LIBRARY -lmuslm)
    # MinGW's math.h defines tanhf, expf and powf inline as calls to the double
    # functions; without this the float routines below are never called.
    add_compile_definitions(__CRT__NO_INLINE)
endif()

# Every binary is self-contained: it imports Windows system DLLs only. Release
# binaries ship without symbols.
add_link_options(-static -static-libgcc -static-libstdc++ $<$<CONFIG:Release>:-s>)

# After every object and static library on each link line, ahead of MinGW's
# own libraries: the framework's image codecs, then musl's maths routines,
# which take the place of MinGW's (several times slower per call).
set(CMAKE_CXX_STANDARD_LIBRARIES
    "-L\"${ZT_WINDOWS_DEPS}/lib\" -lpng16 -ljpeg -lz ${ZT_MATHS_LIBRARY} ${CMAKE_CXX_STANDARD_LIBRARIES}")
