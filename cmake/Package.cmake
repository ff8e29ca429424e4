# The Debian package: `scripts/package` builds for /usr and runs CPack on
# the installation above. What Debian wants beyond `cmake --install` (the
# copyright file, the changelog in its format, stripped programs, compressed
# documents) is made in the staging directory by cmake/PackageStaging.cmake.

set(TAVIKRA_MAINTAINER "TAVIK!RA developers <tavikra@example.org>" CACHE STRING
    "Maintainer of the Debian package and of its changelog entries: a name and a mail address")

# The systemd units and the crontab that docs/running-on-a-board.md shows.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavikra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Any build packages for /usr, whatever prefix it was configured with.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${TAVIKRA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVIKRA_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maintenance, statistics and setup for RemoteAccess BBSes")
set(CPACK_PACKAGE_DESCRIPTION [[
Native Linux programs that work on a RemoteAccess board's own data files,
byte for byte, while the board runs on in its DOS emulator on the same host.

tavikra (also installed as tavik!ra, the name the board's batch files use)
runs the batch tasks unattended from cron or a systemd timer: the
last-caller lists, the user and file statistics, the usage graph and the
daily event (sorting and packing the user base, the level update, birthday
and new-user greetings). Started on a terminal it is the full-screen setup
program for the configuration, the list layouts, the levels and the users.

doormenu and statmenu write the door and statistics menus; samplebbs makes
a sample installation to try everything on.]])

# Read by cmake/PackageStaging.cmake, which runs inside CPack: only CPACK_
# variables reach it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/PackageStaging.cmake)
set(CPACK_TAVIKRA_SOURCE_DIR ${CMAKE_SOURCE_DIR})
set(CPACK_TAVIKRA_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_TAVIKRA_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TAVIKRA_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_TAVIKRA_STRIP ${CMAKE_STRIP})
set(CPACK_TAVIKRA_MAINTAINER "${TAVIKRA_MAINTAINER}")

include(CPack)

# What scripts/package builds: the installed programs, not the tests.
add_custom_target(package_programs)
add_dependencies(package_programs tavikra ${tavik_programs})
if(TARGET manual_pages)
  add_dependencies(package_programs manual_pages)
endif()

# The package's tests check what scripts/package makes for this source, built
# once per test run by the fixture below into build's package/. Without
# dpkg's tools the fixture makes nothing and the tests skip, or fail under
# TAVIKRA_REQUIRE_TOOLS as the script does.
add_test(NAME package.build
         COMMAND sh -c "if [ \"$TAVIKRA_REQUIRE_TOOLS\" != 1 ] && ! command -v dpkg-shlibdeps >/dev/null; then echo 'no dpkg-shlibdeps: no package'; exit 0; fi; exec \"$0\" \"$1\" \"$2\""
                 ${CMAKE_SOURCE_DIR}/scripts/package ${CMAKE_BINARY_DIR}/package/build ${CMAKE_BINARY_DIR}/package)
set_tests_properties(package.build PROPERTIES FIXTURES_SETUP tavikra_package TIMEOUT 1200
                     ENVIRONMENT "CMAKE_BUILD_PARALLEL_LEVEL=2")
add_executable(package_tests ${CMAKE_SOURCE_DIR}/tests/package_e2e_test.cpp)
target_link_libraries(package_tests PRIVATE core GTest::gtest_main)
target_compile_definitions(package_tests PRIVATE TAVIKRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
set_target_properties(package_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(package_tests DISCOVERY_TIMEOUT 60
  PROPERTIES ENVIRONMENT "TAVIKRA_BIN=${CMAKE_BINARY_DIR}/bin" FIXTURES_REQUIRED tavikra_package)
