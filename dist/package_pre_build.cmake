# Run by cpack after it has installed the package's files into its staging folder and before it packs them
# (CPACK_PRE_BUILD_SCRIPTS): the package's dependencies and its time.
include(${CMAKE_CURRENT_LIST_DIR}/debian_depends.cmake)

# Every folder 0755: the install makes the parents of its files under the builder's umask, while it gives
# the files themselves their modes whatever the umask.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
    if(IS_DIRECTORY "${file}" AND NOT IS_SYMLINK "${file}")
        file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
            WORLD_EXECUTE)
    endif()
endforeach()

# The dependencies: the packages of the libraries the programs link (dpkg-shlibdeps on every ELF file), merged
# with the ones the game opens at run time, each package named once (dpkg-shlibdeps can find one, libgl1, for
# a library linked and the project names it too, for the library SDL opens).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
set(programs)
foreach(file IN LISTS staged)
    if(NOT IS_SYMLINK "${file}")
        file(READ "${file}" magic LIMIT 4 HEX)
        if(magic STREQUAL "7f454c46")
            list(APPEND programs "${file}")
        endif()
    endif()
endforeach()
set(found)
if(programs)
    # dpkg-shlibdeps wants a debian/control beside it, and DEBIAN/ to resolve $ORIGIN.
    file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/debian/control" "")
    file(MAKE_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}/DEBIAN")
    execute_process(COMMAND dpkg-shlibdeps --ignore-missing-info -O ${programs}
        WORKING_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}" OUTPUT_VARIABLE shlibs ERROR_VARIABLE shlibsErrors
        RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REMOVE_RECURSE "${CPACK_TEMPORARY_DIRECTORY}/debian" "${CPACK_TEMPORARY_DIRECTORY}/DEBIAN")
    if(failed)
        message(FATAL_ERROR "dpkg-shlibdeps failed: ${shlibsErrors}")
    endif()
    string(REGEX REPLACE "^.*Depends=" "" found "${shlibs}")
endif()
pinclimb_merge_depends(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_PINCLIMB_RUNTIME_DEPENDS}" "${found}")

# The time of every member of the archives and of their compression: the last commit's, so that the same
# sources give the same package byte for byte (CPack reads SOURCE_DATE_EPOCH); the release date's outside a
# git checkout of these sources; a SOURCE_DATE_EPOCH the builder set is kept.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "${CPACK_PINCLIMB_RELEASE_EPOCH}")
    execute_process(COMMAND git -C "${CPACK_PINCLIMB_SOURCE_DIR}" rev-parse --show-toplevel
        OUTPUT_VARIABLE top RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${CPACK_PINCLIMB_SOURCE_DIR}" source)
    if(NOT failed AND IS_DIRECTORY "${top}")
        file(REAL_PATH "${top}" top)
        if(top STREQUAL source)
            execute_process(COMMAND git -C "${source}" log -1 --format=%ct
                OUTPUT_VARIABLE committed RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
            if(NOT failed AND committed MATCHES "^[0-9]+$")
                set(epoch "${committed}")
            endif()
        endif()
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
