# Limits what a Linux plug-in module exports to the entry points listed in its version
# script. Everything else (the engine, the artwork, the C++ runtime's templates) stays
# private, so that two modules in one host, another format's or another version's, never
# bind to each other's code. Windows modules export only what is marked for export anyway.
function(kalvoren_export_only target versionScript)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${versionScript})

    if(NOT WIN32)
        target_link_options(${target} PRIVATE
            -Wl,--version-script=${versionScript}
            -Wl,--exclude-libs,ALL
            -Wl,-Bsymbolic)
    endif()
endfunction()
