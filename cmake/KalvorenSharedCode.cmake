# Lets a tool, test or benchmark use the shared-code library the way JUCE's own format
# wrappers do: the same include paths and definitions, without compiling the JUCE
# modules a second time.
function(kalvoren_use_shared_code target)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Kalvoren,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Kalvoren,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Kalvoren)
endfunction()
