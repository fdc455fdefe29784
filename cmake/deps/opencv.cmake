# OpenCV core + imgproc for the imaging platform's spatial operations. Debian's
# -dev packages for these two modules ship no CMake package file, so the
# headers and libraries are found directly. Only src/platform/ includes them.
find_path(MORVANE_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(MORVANE_OPENCV_CORE opencv_core REQUIRED)
find_library(MORVANE_OPENCV_IMGPROC opencv_imgproc REQUIRED)
target_include_directories(morvane_objects SYSTEM PRIVATE ${MORVANE_OPENCV_INCLUDE})
target_link_libraries(morvane_objects PUBLIC ${MORVANE_OPENCV_IMGPROC} ${MORVANE_OPENCV_CORE})
target_link_libraries(morvane PRIVATE ${MORVANE_OPENCV_IMGPROC} ${MORVANE_OPENCV_CORE})
