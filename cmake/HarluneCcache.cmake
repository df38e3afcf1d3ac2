# ccache, when present, for the main build and the fuzz build. JUCE's sources use __DATE__
# (time_macros); paths are hashed relative to the source folder, and the build folder is left out
# of the hash (debug information would otherwise tie cached objects to it), so two clones or
# build folders share the cache.
find_program(HARLUNE_CCACHE ccache)
if(HARLUNE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=time_macros;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;${HARLUNE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
endif()
