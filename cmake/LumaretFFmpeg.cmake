# The media libraries, looked up once through pkg-config.
#   Lumaret::avcodec, Lumaret::avformat, Lumaret::avutil, Lumaret::avfilter,
#   Lumaret::swscale, Lumaret::swresample, Lumaret::avdevice, Lumaret::postproc
#   Lumaret::vips (the C library; GLib comes with it)
# The minimum versions are those of FFmpeg 5.1, whose channel-layout and FIFO
# calls the code uses.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)

set(LUMARET_FFMPEG_MODULES
    avcodec>=59 avformat>=59 avutil>=57 avfilter>=8
    swscale>=6 swresample>=4 avdevice>=59 postproc>=56)

foreach(entry IN LISTS LUMARET_FFMPEG_MODULES)
  string(REGEX REPLACE ">=.*$" "" name ${entry})
  pkg_check_modules(LUMARET_PC_${name} REQUIRED IMPORTED_TARGET GLOBAL lib${entry})
  add_library(Lumaret::${name} ALIAS PkgConfig::LUMARET_PC_${name})
endforeach()

pkg_check_modules(LUMARET_PC_vips REQUIRED IMPORTED_TARGET GLOBAL vips)
add_library(Lumaret::vips ALIAS PkgConfig::LUMARET_PC_vips)
