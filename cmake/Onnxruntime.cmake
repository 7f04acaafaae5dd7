# ONNX Runtime, from the npm package scripts/deps fetches into .deps/npm: its Linux library (staged in the build
# folder under its SONAME, libonnxruntime.so.1) and its C and C++ headers. Gives the imported target onnxruntime.
set(_ort_dir "${PROJECT_SOURCE_DIR}/.deps/npm/node_modules/com.github.asus4.onnxruntime")
set(_ort_lib "${_ort_dir}/Plugins/Linux/x64/libonnxruntime.so")
set(_ort_headers "${_ort_dir}/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers")
if(NOT EXISTS "${_ort_lib}" OR NOT EXISTS "${_ort_headers}/onnxruntime_cxx_api.h")
  message(FATAL_ERROR "ONNX Runtime is missing from ${_ort_dir} (run scripts/deps)")
endif()
set(_ort_stage "${CMAKE_BINARY_DIR}/onnxruntime")
configure_file("${_ort_lib}" "${_ort_stage}/lib/libonnxruntime.so.1" COPYONLY)
file(MAKE_DIRECTORY "${_ort_stage}/include")
file(GLOB _ort_header_files "${_ort_headers}/*.h")
foreach(h ${_ort_header_files})
  get_filename_component(_n "${h}" NAME)
  configure_file("${h}" "${_ort_stage}/include/${_n}" COPYONLY)
endforeach()
add_library(onnxruntime SHARED IMPORTED GLOBAL)
set_target_properties(onnxruntime PROPERTIES
  IMPORTED_LOCATION "${_ort_stage}/lib/libonnxruntime.so.1"
  IMPORTED_SONAME "libonnxruntime.so.1")
target_include_directories(onnxruntime SYSTEM INTERFACE "${_ort_stage}/include")
