# The compiler and linker flags Debian builds its packages with, as
# dpkg-buildflags gives them: fortified functions, the stack protector, a
# read-only relocation table bound at start-up (relro, bindnow), and source
# paths recorded relative to the project so that a rebuild gives the same
# bytes. For a cross build they are the target architecture's
# (DEBIAN_ARCHITECTURE, set by the toolchain file).
#
# DEB_BUILD_MAINT_OPTIONS in the environment is honoured as dpkg-buildflags
# honours it; without it every hardening feature is asked for
# (hardening=+all), which adds bindnow to Debian's defaults. So are
# DEB_CXXFLAGS_APPEND and the like.
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  message(WARNING "dpkg-buildflags not found (Debian: apt-get install "
    "dpkg-dev): building without Debian's hardening flags.")
  return()
endif()

set(debian_flags_environment)
if(DEFINED ENV{DEB_BUILD_MAINT_OPTIONS})
  list(APPEND debian_flags_environment
    "DEB_BUILD_MAINT_OPTIONS=$ENV{DEB_BUILD_MAINT_OPTIONS}")
else()
  list(APPEND debian_flags_environment DEB_BUILD_MAINT_OPTIONS=hardening=+all)
endif()
if(CMAKE_CROSSCOMPILING AND DEBIAN_ARCHITECTURE)
  list(APPEND debian_flags_environment DEB_HOST_ARCH=${DEBIAN_ARCHITECTURE})
endif()

foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ${debian_flags_environment}
      ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE debian_${kind} OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} ended with ${status}")
  endif()
endforeach()
string(APPEND CMAKE_CXX_FLAGS " ${debian_CPPFLAGS} ${debian_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${debian_LDFLAGS}")
message(STATUS "Debian build flags: ${debian_CPPFLAGS} ${debian_CXXFLAGS} "
  "${debian_LDFLAGS}")
