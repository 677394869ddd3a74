# Writes every page script into one C++ file as a raw string constant named
# after the file (ipc.js -> velto::page_scripts::ipc).
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")
set(body "// Generated from src/shell/page_scripts; do not edit.\n#include <string_view>\nnamespace velto::page_scripts {\n")
foreach(path IN LISTS SCRIPTS)
  get_filename_component(name ${path} NAME_WE)
  file(READ ${path} text)
  string(APPEND body "extern const std::string_view ${name};\nconst std::string_view ${name} = R\"velto_js(${text})velto_js\";\n")
endforeach()
string(APPEND body "} // namespace velto::page_scripts\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
