# The VST3 bundle as Vesmire ships it. The bundle's binary is a guard of our own (vst3/):
# it processes through the plug-in's audio entry itself, keeps a host that breaks the
# rules of processing from doing harm, and passes every other call on. The framework's
# library sits beside it under another name, and the guard loads it from there. Hosts see
# the same files, exports, factory and classes as before.
if(NOT TARGET Vesmire_VST3)
    return()
endif()

if(WIN32)
    set(VESMIRE_VST3_ARCH x86_64-win)
    set(VESMIRE_VST3_FRAMEWORK_LIBRARY VesmireFramework.dll)
else()
    set(VESMIRE_VST3_ARCH x86_64-linux)
    set(VESMIRE_VST3_FRAMEWORK_LIBRARY VesmireFramework.so)
endif()

set(VESMIRE_VST3_GUARD_SOURCES
    vst3/Exports.cpp
    vst3/FrameworkLibrary.cpp
    vst3/GuardedFactory.cpp
    vst3/ProcessGuard.cpp
    vst3/ValueChanges.cpp)

# The interface identifiers the guard answers to.
set(VESMIRE_VST3_SDK "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
set(VESMIRE_VST3_GUARD_SDK_SOURCES
    "${VESMIRE_VST3_SDK}/pluginterfaces/base/funknown.cpp"
    "${VESMIRE_VST3_SDK}/pluginterfaces/base/coreiids.cpp"
    "${VESMIRE_VST3_SDK}/public.sdk/source/vst/vstinitiids.cpp")

add_library(VesmireVst3Guard MODULE ${VESMIRE_VST3_GUARD_SOURCES} ${VESMIRE_VST3_GUARD_SDK_SOURCES})
set_source_files_properties(${VESMIRE_VST3_GUARD_SDK_SOURCES} DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTIES COMPILE_OPTIONS "-w")
get_target_property(vesmire_vst3_binary_name Vesmire_VST3 OUTPUT_NAME)
get_target_property(vesmire_vst3_binary_suffix Vesmire_VST3 SUFFIX)
set_target_properties(VesmireVst3Guard PROPERTIES
    OUTPUT_NAME "${vesmire_vst3_binary_name}"
    PREFIX ""
    SUFFIX "${vesmire_vst3_binary_suffix}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/vst3-guard")
target_include_directories(VesmireVst3Guard SYSTEM PRIVATE "${VESMIRE_VST3_SDK}")
target_include_directories(VesmireVst3Guard PRIVATE "${CMAKE_SOURCE_DIR}")
target_compile_definitions(VesmireVst3Guard PRIVATE "VESMIRE_FRAMEWORK_LIBRARY=\"${VESMIRE_VST3_FRAMEWORK_LIBRARY}\""
    $<$<NOT:$<CONFIG:Debug>>:RELEASE=1>)
target_compile_features(VesmireVst3Guard PRIVATE cxx_std_17)
target_link_libraries(VesmireVst3Guard PRIVATE ${CMAKE_DL_LIBS})
if(VESMIRE_SANITIZE MATCHES "thread")
    # ThreadSanitizer's runtime cannot be shared: both libraries find it in the program that
    # loads them, which the framework's --no-undefined would refuse.
    get_target_property(vesmire_vst3_link_options Vesmire_VST3 LINK_OPTIONS)
    list(REMOVE_ITEM vesmire_vst3_link_options "-Wl,--no-undefined")
    set_target_properties(Vesmire_VST3 PROPERTIES LINK_OPTIONS "${vesmire_vst3_link_options}")
elseif(NOT WIN32)
    target_link_options(VesmireVst3Guard PRIVATE -Wl,--no-undefined)
endif()
vesmire_enable_warnings(${VESMIRE_VST3_GUARD_SOURCES})
add_dependencies(Vesmire_VST3 VesmireVst3Guard)

set(VESMIRE_VST3_BINARY_DIR "$<GENEX_EVAL:$<TARGET_PROPERTY:Vesmire_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>/Contents/${VESMIRE_VST3_ARCH}")

# The framework links its library under the bundle's binary name: it moves aside, and the
# guard takes its place. Touched, so the build sees both as new as their inputs.
add_custom_command(TARGET Vesmire_VST3 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E rename "$<TARGET_FILE:Vesmire_VST3>" "${VESMIRE_VST3_BINARY_DIR}/${VESMIRE_VST3_FRAMEWORK_LIBRARY}"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:VesmireVst3Guard>" "$<TARGET_FILE:Vesmire_VST3>"
    COMMAND ${CMAKE_COMMAND} -E touch "$<TARGET_FILE:Vesmire_VST3>" "${VESMIRE_VST3_BINARY_DIR}/${VESMIRE_VST3_FRAMEWORK_LIBRARY}"
    VERBATIM)

# A guard built on its own goes into a bundle that already holds the framework's library.
add_custom_command(TARGET VesmireVst3Guard POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DGUARD=$<TARGET_FILE:VesmireVst3Guard> -DBINARY_DIR=${VESMIRE_VST3_BINARY_DIR}
        -DBINARY_NAME=$<TARGET_FILE_NAME:VesmireVst3Guard> -DFRAMEWORK=${VESMIRE_VST3_FRAMEWORK_LIBRARY}
        -P "${CMAKE_CURRENT_LIST_DIR}/VesmireVst3PlaceGuard.cmake"
    VERBATIM)
