# The geometric-effects benchmark measures OpenCV's GaussianBlur beside our
# warps as its yardstick, so that one program (built with the benchmarks
# only) needs OpenCV's headers. The bench targets are made later in the top
# CMakeLists, hence the deferred call.
function(morvane_library_warps_bench_opencv)
  if(TARGET bench_library_warps)
    target_include_directories(bench_library_warps SYSTEM PRIVATE ${MORVANE_OPENCV_INCLUDE})
  endif()
endfunction()
cmake_language(DEFER CALL morvane_library_warps_bench_opencv)
