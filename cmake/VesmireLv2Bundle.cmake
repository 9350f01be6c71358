# The LV2 bundle as Vesmire publishes it. Hosts keep no values for the parameters the
# framework's wrapper describes, so the bundle's binary is our small adapter (lv2/),
# which publishes them as control ports and hands the framework's library, loaded
# beside it, what the host sets. After the framework writes its description, ours
# replaces it (lv2/describe_bundle.py), keeping the framework's own files in
# lv2-framework-ttl/ so the description can be rewritten without a rebuild.
if(NOT TARGET Vesmire_LV2)
    return()
endif()

set(VESMIRE_LV2_ADAPTER_SOURCES
    lv2/Exports.cpp
    lv2/HostOptions.cpp
    lv2/HostTime.cpp
    lv2/InnerLibrary.cpp
    lv2/PortAdapter.cpp
    lv2/UiAdapter.cpp)

add_library(VesmireLv2Adapter MODULE ${VESMIRE_LV2_ADAPTER_SOURCES})
set_target_properties(VesmireLv2Adapter PROPERTIES
    OUTPUT_NAME VesmireLv2
    PREFIX lib
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/lv2-adapter")
target_include_directories(VesmireLv2Adapter PRIVATE "${CMAKE_SOURCE_DIR}")
target_compile_features(VesmireLv2Adapter PRIVATE cxx_std_17)
target_link_libraries(VesmireLv2Adapter PRIVATE ${CMAKE_DL_LIBS})
target_link_options(VesmireLv2Adapter PRIVATE -Wl,--no-undefined)
vesmire_enable_warnings(${VESMIRE_LV2_ADAPTER_SOURCES})
add_dependencies(Vesmire_LV2 VesmireLv2Adapter)

set(VESMIRE_LV2_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:Vesmire_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(VESMIRE_LV2_FRAMEWORK_TTL "${CMAKE_BINARY_DIR}/lv2-framework-ttl")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The adapter goes into the bundle whenever it is built, which need not relink the plug-in.
add_custom_command(TARGET VesmireLv2Adapter POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VESMIRE_LV2_BUNDLE}"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:VesmireLv2Adapter>" "${VESMIRE_LV2_BUNDLE}"
    VERBATIM)

add_custom_command(TARGET Vesmire_LV2 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VESMIRE_LV2_FRAMEWORK_TTL}"
    COMMAND ${CMAKE_COMMAND} -E copy "${VESMIRE_LV2_BUNDLE}/manifest.ttl" "${VESMIRE_LV2_BUNDLE}/dsp.ttl"
        "${VESMIRE_LV2_BUNDLE}/ui.ttl" "${VESMIRE_LV2_FRAMEWORK_TTL}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/lv2/describe_bundle.py"
        "${VESMIRE_LV2_FRAMEWORK_TTL}" "${VESMIRE_LV2_BUNDLE}" "$<TARGET_FILE_NAME:VesmireLv2Adapter>"
    VERBATIM)
