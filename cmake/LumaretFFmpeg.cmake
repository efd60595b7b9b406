# The media libraries, looked up once through pkg-config.
#   Lumaret::avcodec, Lumaret::avformat, Lumaret::avutil, Lumaret::avfilter,
#   Lumaret::swscale, Lumaret::swresample, Lumaret::avdevice, Lumaret::postproc
#   Lumaret::vips (the C library; GLib comes with it)
# The minimum versions are those of FFmpeg 5.1, whose channel-layout and FIFO
# calls the code uses.
# With LUMARET_LAZY_MEDIA_LIBS (on by default on x86-64) the FFmpeg libraries
# and libvips are linked through stand-ins that open them at their first call
# (cmake/LumaretLazyLibrary.cmake): starting the program does not load them
# and the many libraries they pull in, only a transcode, a probe or a
# thumbnail does.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
include(LumaretLazyLibrary)

# Not under a sanitizer: its run is about our memory, the stand-ins are not
# instrumented, and its leak check stumbles over libraries opened this way.
set(lazy_default OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND NOT LUMARET_SANITIZE)
  set(lazy_default ON)
endif()
option(LUMARET_LAZY_MEDIA_LIBS "Open the FFmpeg libraries and libvips at their first call, not at start" ${lazy_default})
if(LUMARET_LAZY_MEDIA_LIBS)
  enable_language(ASM)
endif()

# Lumaret::<name> for the pkg-config module's imported target: the target as it
# is, or the same with lib<name> replaced by its lazily opened stand-in.
function(lumaret_media_target name)
  set(pc PkgConfig::LUMARET_PC_${name})
  if(NOT LUMARET_LAZY_MEDIA_LIBS)
    add_library(Lumaret::${name} ALIAS ${pc})
    return()
  endif()
  get_target_property(links ${pc} INTERFACE_LINK_LIBRARIES)
  set(kept "")
  set(found "")
  foreach(lib IN LISTS links)
    if(lib MATCHES "/lib${name}\\.so$")
      set(found "${lib}")
    else()
      list(APPEND kept "${lib}")
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "no lib${name}.so among ${links}")
  endif()
  lumaret_lazy_library(${name} "${found}")
  add_library(Lumaret::${name} INTERFACE IMPORTED GLOBAL)
  foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_OPTIONS)
    get_target_property(value ${pc} ${property})
    if(value)
      set_property(TARGET Lumaret::${name} PROPERTY ${property} "${value}")
    endif()
  endforeach()
  set_property(TARGET Lumaret::${name} PROPERTY INTERFACE_LINK_LIBRARIES lumaret_lazy_${name} ${kept})
endfunction()

set(LUMARET_FFMPEG_MODULES
    avcodec>=59 avformat>=59 avutil>=57 avfilter>=8
    swscale>=6 swresample>=4 avdevice>=59 postproc>=56)

foreach(entry IN LISTS LUMARET_FFMPEG_MODULES)
  string(REGEX REPLACE ">=.*$" "" name ${entry})
  pkg_check_modules(LUMARET_PC_${name} REQUIRED IMPORTED_TARGET GLOBAL lib${entry})
  lumaret_media_target(${name})
endforeach()

pkg_check_modules(LUMARET_PC_vips REQUIRED IMPORTED_TARGET GLOBAL vips)
lumaret_media_target(vips)
