# The game as a web page, built with emscripten (make web): the game's sources of the desktop build with
# the web back end's units in place of the desktop's, linked with the libraries scripts/build-web-libs.sh
# builds into WEB_LIBS. The page is index.html with the program's pinclimb.js, pinclimb.wasm and
# pinclimb.data (the shipped data, at /share/pinclimb inside the program's file system).
set(WEB_LIBS "" CACHE PATH "Prefix of the libraries built by scripts/build-web-libs.sh")
if(NOT EXISTS "${WEB_LIBS}/lib/libSDL2.a")
    message(FATAL_ERROR "WEB_LIBS must name the prefix scripts/build-web-libs.sh printed (got \"${WEB_LIBS}\")")
endif()

# The units that differ on the web, each in place of its desktop twin.
set(WEB_REPLACED
    engine/eng_banner.cpp engine/eng_banner_web.cpp
    engine/eng_file_watch.cpp engine/eng_file_watch_web.cpp
    engine/eng_number_text.cpp engine/eng_number_text_web.cpp
    engine/eng_rename.cpp engine/eng_rename_web.cpp
    engine/eng_sdl_context.cpp engine/eng_sdl_context_web.cpp
    engine/eng_sdl_mixer_library.cpp engine/eng_sdl_mixer_linked.cpp
    engine/eng_threads.cpp engine/eng_threads_web.cpp)
set(WEB_SOURCES ${CORE_SOURCES} ${SDL_COMMON_SOURCES} ${SDL_MIXER_SOURCES})
list(LENGTH WEB_REPLACED replaced_count)
math(EXPR last_pair "${replaced_count} - 1")
foreach(i RANGE 0 ${last_pair} 2)
    math(EXPR j "${i} + 1")
    list(GET WEB_REPLACED ${i} desktop_unit)
    list(GET WEB_REPLACED ${j} web_unit)
    list(FIND WEB_SOURCES ${desktop_unit} at)
    if(at LESS 0)
        message(FATAL_ERROR "web.cmake: ${desktop_unit} is no longer in the source lists")
    endif()
    list(REMOVE_AT WEB_SOURCES ${at})
    list(APPEND WEB_SOURCES ${web_unit})
endforeach()
list(APPEND WEB_SOURCES engine/eng_web_backend.cpp engine/eng_web_gl.cpp frame/main.cpp
    frame/pinclimb_web_main.cpp)

# The host's header-only libraries (toml++, CLI11, stb), each by its own folder: /usr/include as a whole
# would bring the host's C library headers in.
set(HOST_INCLUDE ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${HOST_INCLUDE})
foreach(folder toml++ CLI stb)
    if(NOT EXISTS /usr/include/${folder})
        message(FATAL_ERROR "/usr/include/${folder} is missing; run scripts/install-deps.sh web")
    endif()
    file(CREATE_LINK /usr/include/${folder} ${HOST_INCLUDE}/${folder} SYMBOLIC)
endforeach()

# The font with the outlines of the printable ASCII characters only, all the game draws: the whole font
# would be a fifth of the wasm. The glyphs, and so the atlas the game bakes from them, are the same.
find_program(WEB_PYTHON python3 REQUIRED)
set(WEB_FONT_FILE ${CMAKE_BINARY_DIR}/font-ascii.ttf)
add_custom_command(OUTPUT ${WEB_FONT_FILE}
    COMMAND ${WEB_PYTHON} ${CMAKE_SOURCE_DIR}/scripts/font-subset.py ${FONT_FILE} ${WEB_FONT_FILE}
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/font-subset.py ${FONT_FILE} VERBATIM)
set_source_files_properties(engine/eng_font_data.cpp PROPERTIES
    COMPILE_DEFINITIONS "PINCLIMB_FONT_FILE=\"${WEB_FONT_FILE}\"" OBJECT_DEPENDS ${WEB_FONT_FILE})
list(APPEND WEB_SOURCES ${WEB_FONT_FILE})

add_executable(pinclimb ${WEB_SOURCES})
# emscripten's optimiser, run at the link, needs acorn, which Debian installs as a Node.js module of its own:
# the link finds it whether the build was started by scripts/build-web.sh or by cmake --build.
set(WEB_NODE_PATH "$ENV{NODE_PATH}")
if(NOT WEB_NODE_PATH)
    set(WEB_NODE_PATH /usr/share/nodejs)
endif()
set_target_properties(pinclimb PROPERTIES SUFFIX .js CXX_LINKER_LAUNCHER "env;NODE_PATH=${WEB_NODE_PATH}")
target_include_directories(pinclimb PRIVATE ${CMAKE_SOURCE_DIR})
# System folders, as on the desktop: their headers' warnings are not the game's.
target_include_directories(pinclimb SYSTEM PRIVATE ${WEB_LIBS}/include/SDL2 ${WEB_LIBS}/include ${HOST_INCLUDE}
    ${HOST_INCLUDE}/stb)
# The watch that refuses every file keeps the fields of the desktop's class it has no use for.
set_source_files_properties(engine/eng_file_watch_web.cpp PROPERTIES COMPILE_OPTIONS -Wno-unused-private-field)
# No floating-point from_chars in emscripten's C++ library: toml++ reads floats with its stream instead.
target_compile_definitions(pinclimb PRIVATE TOML_FLOAT_CHARCONV=0)
set_source_files_properties(frame/main.cpp PROPERTIES COMPILE_DEFINITIONS "PINCLIMB_DATA_FROM_BIN=\"../share/pinclimb/\"")
# emscripten's own SDL port is neither wanted nor to be had offline: the libraries are linked by path
# (-lSDL2_mixer would be mapped to the port).
target_compile_options(pinclimb PRIVATE -sUSE_SDL=0)
# Built for size, over the whole program at the link (the page's download is the wasm; the frame's time
# goes to the browser's WebGL): -Oz after the build type's -O3, and link-time optimisation.
target_compile_options(pinclimb PRIVATE -Oz -flto)
target_link_options(pinclimb PRIVATE -Oz -flto)
# emscripten's smaller allocator in place of dlmalloc.
target_link_options(pinclimb PRIVATE -sMALLOC=emmalloc)
# The files the assembler embeds stay object code: in LTO's bitcode their symbols become functions to the
# linker.
set_source_files_properties(engine/eng_font_data.cpp table/pin_table_data.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
target_link_libraries(pinclimb PRIVATE ${WEB_LIBS}/lib/libSDL2_mixer.a ${WEB_LIBS}/lib/libSDL2.a
    ${WEB_LIBS}/lib/libbox2d.a ${WEB_LIBS}/lib/libpng16.a ${WEB_LIBS}/lib/libz.a)
set(WEB_STORAGE_JS ${CMAKE_SOURCE_DIR}/engine/eng_web_storage.js)
# A setting's list read from a file keeps its $ names away from the shell.
set(WEB_LIBRARY_FUNCS ${CMAKE_BINARY_DIR}/library-funcs.json)
file(WRITE ${WEB_LIBRARY_FUNCS} "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
# LEGACY_GL_EMULATION: the fixed-function pipeline the game draws with, over WebGL. SDL's audio needs
# autoResumeAudioContext and dynCall, which nothing else pulls in.
target_link_options(pinclimb PRIVATE -sUSE_SDL=0 -sLEGACY_GL_EMULATION=1 -sALLOW_MEMORY_GROWTH=1
    -sENVIRONMENT=web "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_LIBRARY_FUNCS}"
    "-sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString]" -lidbfs.js
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@/share/pinclimb" "SHELL:--pre-js ${WEB_STORAGE_JS}")
set_property(TARGET pinclimb APPEND PROPERTY LINK_DEPENDS ${WEB_STORAGE_JS})

# The page around the program.
set(WEB_PAGE_FILES index.html pinclimb-page.js manifest.webmanifest sw.js)
foreach(file ${WEB_PAGE_FILES})
    configure_file(${CMAKE_SOURCE_DIR}/web/${file} ${CMAKE_BINARY_DIR}/${file} COPYONLY)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/dist/icons/io.github.pinclimb.Pinclimb_256.png ${CMAKE_BINARY_DIR}/icon.png
    COPYONLY)

# The page's test build, test/pinclimb.js (.wasm, .data) beside the page: the same objects and one unit
# more, the hooks the page's tests drive (tools/web_test_hooks); the shipped pinclimb.js has none of them.
add_executable(pinclimb-test $<TARGET_OBJECTS:pinclimb> tools/web_test_hooks.cpp)
set_target_properties(pinclimb-test PROPERTIES OUTPUT_NAME pinclimb RUNTIME_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR}/test)
foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_OPTIONS LINK_LIBRARIES LINK_DEPENDS SUFFIX
        CXX_LINKER_LAUNCHER)
    get_target_property(value pinclimb ${property})
    if(value)
        set_property(TARGET pinclimb-test PROPERTY ${property} "${value}")
    endif()
endforeach()
target_include_directories(pinclimb-test PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(pinclimb-test SYSTEM PRIVATE ${WEB_LIBS}/include)
