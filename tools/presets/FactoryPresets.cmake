find_package(PkgConfig REQUIRED)
pkg_check_modules(VESMIRE_LILV REQUIRED IMPORTED_TARGET lilv-0)

set(VESMIRE_PRESET_TOOL_SOURCES
    presets/main.cpp
    presets/PresetTable.cpp
    presets/Lv2PresetWriter.cpp
    render/HostedPlugin.cpp
    render/CommandLine.cpp
    render/OutputFormat.cpp
    common/ParameterSetting.cpp)
add_executable(vesmire-presets ${VESMIRE_PRESET_TOOL_SOURCES})
target_include_directories(vesmire-presets PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_LIST_DIR}/..")
target_link_libraries(vesmire-presets PRIVATE VesmireHostJuce PkgConfig::VESMIRE_LILV)
vesmire_enable_warnings(presets/main.cpp presets/PresetTable.cpp presets/Lv2PresetWriter.cpp)

set(VESMIRE_PRESET_TABLE "${CMAKE_SOURCE_DIR}/resources/factory-presets.json")
set(VESMIRE_PRESET_FOLDER "${CMAKE_BINARY_DIR}/presets")
set(VESMIRE_BUILT_LV2 "$<GENEX_EVAL:$<TARGET_PROPERTY:Vesmire_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(VESMIRE_PRESETS_STAMP "${CMAKE_BINARY_DIR}/presets.stamp")

# Runs again whenever a plug-in or the table changes. The LV2 manifest lists the presets,
# so the bundle's description is rewritten after them; then the bundle and the presets
# are collected in dist/ (a sanitizer tree builds no LV2 and never gets here).
add_custom_command(OUTPUT "${VESMIRE_PRESETS_STAMP}"
    COMMAND vesmire-presets "${VESMIRE_PRESET_TABLE}" --vst3 "${VESMIRE_BUILT_VST3}" --vst3-out "${VESMIRE_PRESET_FOLDER}"
        --lv2 "${VESMIRE_BUILT_LV2}" --lv2-out "${VESMIRE_BUILT_LV2}/presets.ttl"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/lv2/describe_bundle.py"
        "${VESMIRE_LV2_FRAMEWORK_TTL}" "${VESMIRE_BUILT_LV2}" "$<TARGET_FILE_NAME:VesmireLv2Adapter>"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${VESMIRE_DIST_DIR}/Vesmire.lv2" "${VESMIRE_DIST_DIR}/../presets"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${VESMIRE_BUILT_LV2}" "${VESMIRE_DIST_DIR}/Vesmire.lv2"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${VESMIRE_PRESET_FOLDER}" "${VESMIRE_DIST_DIR}/../presets"
    COMMAND ${CMAKE_COMMAND} -E touch "${VESMIRE_PRESETS_STAMP}"
    DEPENDS vesmire-presets "${VESMIRE_PRESET_TABLE}" "${CMAKE_SOURCE_DIR}/lv2/describe_bundle.py"
        Vesmire_VST3 Vesmire_LV2 "$<TARGET_FILE:Vesmire_VST3>" "$<TARGET_FILE:Vesmire_LV2>" "$<TARGET_FILE:VesmireLv2Adapter>"
    COMMENT "Making the factory presets"
    VERBATIM)
add_custom_target(vesmire_factory_presets ALL DEPENDS "${VESMIRE_PRESETS_STAMP}")
