# The resampling benchmark measures OpenCV's own Lanczos resize in the same
# run as its yardstick, and reads a texture script from data/. Benchmark targets are made after these files are
# read, so the link is added once the whole project has been configured.
function(morvane_link_resample_yardstick)
  if(TARGET bench_resample)
    target_include_directories(bench_resample SYSTEM PRIVATE ${MORVANE_OPENCV_INCLUDE})
    target_link_libraries(bench_resample PRIVATE ${MORVANE_OPENCV_IMGPROC} ${MORVANE_OPENCV_CORE})
    target_compile_definitions(bench_resample PRIVATE MORVANE_BENCH_DATA="${PROJECT_SOURCE_DIR}/data")
  endif()
endfunction()
cmake_language(DEFER CALL morvane_link_resample_yardstick)
