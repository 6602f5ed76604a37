# Run at build time (cmake -P): lists the page's build output and the window
# icon in a GResource description, then compiles it to C source and header.
# Inputs: ROOT, XML, SOURCE, HEADER, COMPILER.

if(NOT EXISTS "${ROOT}/dist/index.html")
  message(FATAL_ERROR "The page has not been built: ${ROOT}/dist/index.html is missing (run npm run build)")
endif()

function(xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE page_files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/dist/*")
list(SORT page_files)

set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n")
string(APPEND xml "  <gresource prefix=\"/com/brindleway/tickwell\">\n")
foreach(file IN LISTS page_files)
  string(REGEX REPLACE "^dist/" "page/" alias "${file}")
  xml_escape("${file}" file_xml)
  xml_escape("${alias}" alias_xml)
  string(APPEND xml "    <file alias=\"${alias_xml}\">${file_xml}</file>\n")
endforeach()
if(EXISTS "${ROOT}/config/icons/32x32.png")
  string(APPEND xml "    <file alias=\"icons/32x32.png\">config/icons/32x32.png</file>\n")
endif()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${XML}" "${xml}")

foreach(kind IN ITEMS source header)
  if(kind STREQUAL "source")
    set(target "${SOURCE}")
  else()
    set(target "${HEADER}")
  endif()
  execute_process(
    COMMAND "${COMPILER}" "--generate-${kind}" --manual-register --c-name=tickwell_page
            "--sourcedir=${ROOT}" "--target=${target}" "${XML}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "glib-compile-resources failed (${status}) for ${XML}")
  endif()
endforeach()
