# The framework as our own host tools use it: VST3 hosting on, and audio files of
# every common kind readable. Compiled once into a static library that the tools
# and host-level tests share.
# There are no mingw builds of FLAC and Vorbis: the Windows tools take WAV and AIFF only.
if(WIN32)
    set(VESMIRE_HOST_CODECS 0)
else()
    set(VESMIRE_HOST_CODECS 1)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VESMIRE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
endif()

add_library(VesmireHostJuce STATIC)
target_sources(VesmireHostJuce PRIVATE "${CMAKE_CURRENT_LIST_DIR}/VesmireHostJuce.cpp")
target_link_libraries(VesmireHostJuce
    PRIVATE
        juce::juce_audio_utils
    PUBLIC
        VesmireJuceSettings
        VesmireSystemLibraries
        $<$<BOOL:${VESMIRE_HOST_CODECS}>:PkgConfig::VESMIRE_CODECS>
        juce::juce_recommended_config_flags)
target_compile_definitions(VesmireHostJuce PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_USE_FLAC=${VESMIRE_HOST_CODECS}
    JUCE_USE_OGGVORBIS=${VESMIRE_HOST_CODECS})
target_compile_definitions(VesmireHostJuce INTERFACE $<TARGET_PROPERTY:VesmireHostJuce,COMPILE_DEFINITIONS>)
target_include_directories(VesmireHostJuce INTERFACE $<TARGET_PROPERTY:VesmireHostJuce,INCLUDE_DIRECTORIES>)
