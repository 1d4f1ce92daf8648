# Writes the .def file of one host library from its header in frame/host:
# every function declared in the header's extern "C" block, so the import
# library (and the module's imports) are exactly what the header declares.
#   cmake -DHEADER=frame/host/tsykrn32.h -DLIBRARY=TSYKRN32 -DOUTPUT=TSYKRN32.def -P host_def.cmake
file(STRINGS "${HEADER}" lines)
set(in_block FALSE)
set(statement "")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "//.*$" "" line "${line}")
  if(line MATCHES "^extern \"C\" {")
    set(in_block TRUE)
  elseif(in_block AND line MATCHES "^}")
    set(in_block FALSE)
  elseif(in_block)
    string(APPEND statement " ${line}")
    if(statement MATCHES ";")
      # The name is the identifier before the first parenthesis.
      if(NOT statement MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ \t]*\\(")
        message(FATAL_ERROR "${HEADER}: no function in '${statement}'")
      endif()
      list(APPEND names "${CMAKE_MATCH_1}")
      set(statement "")
    endif()
  endif()
endforeach()
if(NOT names)
  message(FATAL_ERROR "${HEADER}: no functions declared")
endif()
list(SORT names)
get_filename_component(header_name "${HEADER}" NAME)
set(text "; Generated from frame/host/${header_name}: the functions of ${LIBRARY}.DLL.\nLIBRARY ${LIBRARY}.DLL\nEXPORTS\n")
foreach(name IN LISTS names)
  string(APPEND text "    ${name}\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")

# With FORWARD set (the path of a second .def), also the .def of a DLL of
# that name whose every function forwards to TSYHOST.DLL, the one DLL that
# implements the kernel and user-interface services.
if(DEFINED FORWARD)
  set(text "; Generated from frame/host/${header_name}: ${LIBRARY}.DLL forwarding to TSYHOST.DLL.\nLIBRARY ${LIBRARY}.DLL\nEXPORTS\n")
  foreach(name IN LISTS names)
    string(APPEND text "    ${name} = TSYHOST.${name}\n")
  endforeach()
  file(WRITE "${FORWARD}.tmp" "${text}")
  file(RENAME "${FORWARD}.tmp" "${FORWARD}")
endif()
