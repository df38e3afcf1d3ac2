# JUCE's modules are compiled exactly once, into harlune_juce, with one configuration shared by
# every target of the tree. The module targets are linked privately (so their sources are not
# propagated into every consumer), and their include paths and definitions are re-exported.

set(HARLUNE_JUCE_MODULES
    juce_core
    juce_cryptography
    juce_events
    juce_data_structures
    juce_graphics
    juce_gui_basics
    juce_gui_extra
    juce_audio_basics
    juce_audio_devices
    juce_audio_formats
    juce_audio_processors
    juce_audio_utils
    juce_dsp)

# Debian's JUCE has its embedded codecs removed and includes the system headers, but links none
# of them.
pkg_check_modules(HARLUNE_CODECS REQUIRED IMPORTED_TARGET
    flac vorbisenc vorbisfile vorbis ogg zlib libpng libjpeg)

add_library(harlune_juce STATIC)

set(_harlune_juce_definitions
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_PLUGINHOST_VST3=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

foreach(_module IN LISTS HARLUNE_JUCE_MODULES)
    target_link_libraries(harlune_juce PRIVATE juce::${_module})
    target_include_directories(harlune_juce SYSTEM INTERFACE
        $<TARGET_PROPERTY:juce::${_module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(harlune_juce INTERFACE
        $<TARGET_PROPERTY:juce::${_module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

target_compile_definitions(harlune_juce PUBLIC ${_harlune_juce_definitions})

# The JACK back-end of the audio devices (JUCE loads libjack at run time; it needs JACK's headers,
# libjack-jackd2-dev, to build). JUCE_JACK is read only by the audio-device module's own source,
# so it is set there alone: the other module objects stay as they are.
find_path(HARLUNE_JACK_INCLUDE_DIR jack/jack.h)
if(HARLUNE_JACK_INCLUDE_DIR)
    get_target_property(_harlune_device_sources juce::juce_audio_devices INTERFACE_SOURCES)
    list(FILTER _harlune_device_sources INCLUDE REGEX "juce_audio_devices\\.cpp$")
    set_source_files_properties(${_harlune_device_sources}
        TARGET_DIRECTORY harlune_juce PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)
else()
    message(WARNING "jack/jack.h not found (libjack-jackd2-dev): the audio devices are built without JACK")
endif()
target_link_libraries(harlune_juce PUBLIC PkgConfig::HARLUNE_CODECS)
target_compile_options(harlune_juce PRIVATE -w)
if(HARLUNE_SANITIZE OR HARLUNE_SANITIZE_THREAD)
    # Instrumented, the framework's large modules dominate a cold build: juce_gui_basics.cpp alone
    # took 6 minutes at -O2 -g with AddressSanitizer and UndefinedBehaviorSanitizer and under 3
    # at -O1 -g1 (ThreadSanitizer: 2 minutes at -O2 -g, 1 at -O1 -g1), all measured side by side
    # on one loaded machine. Every access is still checked (-O1 removes fewer of them than -O2),
    # and line tables are all that reports need to name the framework's frames; only its local
    # variables are lost to a debugger.
    target_compile_options(harlune_juce PRIVATE -O1 -g1)
endif()
set_target_properties(harlune_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
