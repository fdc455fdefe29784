# bench_library_filters measures OpenCV's own Gaussian blur in the same run
# as its yardstick, so that one benchmark program sees OpenCV's headers (the
# libraries already come through morvane_objects). The target is made after
# this file is read, hence the deferred call.
function(morvane_bench_library_filters_opencv)
  if(TARGET bench_library_filters)
    target_include_directories(bench_library_filters SYSTEM PRIVATE ${MORVANE_OPENCV_INCLUDE})
  endif()
endfunction()
cmake_language(DEFER CALL morvane_bench_library_filters_opencv)
