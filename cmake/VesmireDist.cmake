# Collects each finished plug-in product under VESMIRE_DIST_DIR after it is built.
foreach(format IN ITEMS VST3 LV2)
    if(TARGET Vesmire_${format})
        string(TOLOWER ${format} extension)
        set(product "${VESMIRE_DIST_DIR}/Vesmire.${extension}")
        add_custom_command(TARGET Vesmire_${format} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E rm -rf "${product}"
            COMMAND ${CMAKE_COMMAND} -E copy_directory
                "$<GENEX_EVAL:$<TARGET_PROPERTY:Vesmire_${format},JUCE_PLUGIN_ARTEFACT_FILE>>" "${product}"
            VERBATIM)
    endif()
endforeach()

if(TARGET Vesmire_Standalone)
    add_custom_command(TARGET Vesmire_Standalone POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${VESMIRE_DIST_DIR}"
        COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:Vesmire_Standalone>" "${VESMIRE_DIST_DIR}/"
        VERBATIM)
endif()
