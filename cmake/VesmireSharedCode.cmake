# Lets a test or tool link the plug-in's shared code and see the framework's
# headers and settings exactly as the plug-in was compiled with them.
function(vesmire_link_shared_code target)
    target_link_libraries(${target} PRIVATE Vesmire)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Vesmire,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Vesmire,COMPILE_DEFINITIONS>)
endfunction()
