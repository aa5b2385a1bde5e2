# The build tree stages the same layout that `cmake --install` produces, so a
# fresh build runs without installing:
#   stage/bin/                      pellamy, pellamy-cli
#   stage/libexec/pellamy/          pellamy-engine, realesrgan-ncnn-vulkan  (executables folder)
#   stage/share/pellamy/            upscaler/models/, engine-data/         (resources folder)
set(PELLAMY_STAGE "${CMAKE_BINARY_DIR}/stage")
set(PELLAMY_STAGE_BIN "${PELLAMY_STAGE}/bin")
set(PELLAMY_STAGE_LIBEXEC "${PELLAMY_STAGE}/libexec/pellamy")
set(PELLAMY_STAGE_SHARE "${PELLAMY_STAGE}/share/pellamy")
set(PELLAMY_INSTALL_LIBEXEC "${CMAKE_INSTALL_LIBEXECDIR}/pellamy")
set(PELLAMY_INSTALL_SHARE "${CMAKE_INSTALL_DATADIR}/pellamy")
file(MAKE_DIRECTORY "${PELLAMY_STAGE_BIN}" "${PELLAMY_STAGE_LIBEXEC}"
     "${PELLAMY_STAGE_SHARE}/upscaler/models" "${PELLAMY_STAGE_SHARE}/engine-data")

# A program the player runs: staged in bin/, installed into bin/.
function(pellamy_user_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PELLAMY_STAGE_BIN}")
    install(TARGETS ${target} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
endfunction()

# A program that Pellamy runs: staged and installed into the executables folder.
function(pellamy_helper_program target)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PELLAMY_STAGE_LIBEXEC}")
    install(TARGETS ${target} RUNTIME DESTINATION "${PELLAMY_INSTALL_LIBEXEC}")
endfunction()

# Third-party files fetched by scripts/setup.sh.
# Copied at configure time; a missing file is reported, not fatal, so that the
# program still builds and shows its "missing part" message when run.
function(pellamy_stage_file source destdir installdir)
    if(EXISTS "${source}")
        file(COPY "${source}" DESTINATION "${destdir}" USE_SOURCE_PERMISSIONS)
        install(FILES "${source}" DESTINATION "${installdir}"
                PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                            WORLD_READ WORLD_EXECUTE)
    else()
        message(WARNING "Not staged (missing): ${source}. Run scripts/setup.sh.")
    endif()
endfunction()

if(PELLAMY_UPSCALER_DIR)
    pellamy_stage_file("${PELLAMY_UPSCALER_DIR}/realesrgan-ncnn-vulkan"
                       "${PELLAMY_STAGE_LIBEXEC}" "${PELLAMY_INSTALL_LIBEXEC}")
    foreach(model realesr-animevideov3-x2.param realesr-animevideov3-x2.bin
                  realesrgan-x4plus.param realesrgan-x4plus.bin)
        pellamy_stage_file("${PELLAMY_UPSCALER_DIR}/models/${model}"
                           "${PELLAMY_STAGE_SHARE}/upscaler/models"
                           "${PELLAMY_INSTALL_SHARE}/upscaler/models")
    endforeach()
else()
    message(WARNING "PELLAMY_UPSCALER_DIR is not set: the upscaler is not staged")
endif()
