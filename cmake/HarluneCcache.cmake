# ccache, when present, for the main build and the fuzz build. JUCE's sources use __DATE__
# (time_macros); paths are hashed relative to the source folder, and the build folder is left out
# of the hash (debug information would otherwise tie cached objects to it), so two clones or
# build folders share the cache. The precompiled headers (HarluneLayers.cmake) are cached too:
# ccache hashes a precompiled header's contents instead of its macros and times (pch_defines,
# include_file_mtime, include_file_ctime), and GCC passes its name on in the preprocessed text
# (-fpch-preprocess, given to the targets that use one).
find_program(HARLUNE_CCACHE ccache)
if(HARLUNE_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=time_macros,pch_defines,include_file_mtime,include_file_ctime;CCACHE_BASEDIR=${CMAKE_SOURCE_DIR};CCACHE_NOHASHDIR=1;${HARLUNE_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
endif()
