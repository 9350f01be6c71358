# Instruments the whole build, JUCE included, so the sanitizers see every access.
if(VESMIRE_SANITIZE)
    add_compile_options(-fsanitize=${VESMIRE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g)
    add_link_options(-fsanitize=${VESMIRE_SANITIZE})
endif()
