# Encodes one text model (IN) into the binary ONNX file OUT with protoc against the schema PROTO.
get_filename_component(_dir "${PROTO}" DIRECTORY)
execute_process(COMMAND "${PROTOC}" --encode=onnx.ModelProto "-I${_dir}" "${PROTO}"
  INPUT_FILE "${IN}" OUTPUT_FILE "${OUT}.tmp" RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  file(REMOVE "${OUT}.tmp")
  message(FATAL_ERROR "protoc could not encode ${IN}")
endif()
file(RENAME "${OUT}.tmp" "${OUT}")
