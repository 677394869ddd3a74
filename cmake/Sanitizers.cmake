# VELTO_SANITIZE builds every target of this tree (core, tools, tests, shell)
# with the named sanitizers: "address,undefined" or "thread". Empty = none.
# Third-party libraries come from Debian and stay uninstrumented.
set(VELTO_SANITIZE "" CACHE STRING "Sanitizers for every target: address,undefined | thread | empty")

if(VELTO_SANITIZE)
  string(REPLACE "," ";" _velto_sanitizers "${VELTO_SANITIZE}")
  foreach(s IN LISTS _velto_sanitizers)
    if(NOT s MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "VELTO_SANITIZE: unknown sanitizer '${s}' (address, undefined, thread)")
    endif()
  endforeach()
  if("thread" IN_LIST _velto_sanitizers AND "address" IN_LIST _velto_sanitizers)
    message(FATAL_ERROR "VELTO_SANITIZE: thread and address cannot be combined")
  endif()
  # Frame pointers keep the reports' stacks whole; no recovery, so a finding
  # ends the test process with a non-zero status and the test fails.
  set(_velto_sanitize_flags -fsanitize=${VELTO_SANITIZE} -fno-omit-frame-pointer)
  if("undefined" IN_LIST _velto_sanitizers)
    list(APPEND _velto_sanitize_flags -fno-sanitize-recover=all)
  endif()
  # GCC's flow analysis sees through the instrumentation and reports
  # maybe-uninitialized in libstdc++ headers (<regex>) that the plain build
  # does not; its manual warns against -Werror with sanitizers for this one.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND _velto_sanitize_flags -Wno-maybe-uninitialized)
  endif()
  add_compile_options(${_velto_sanitize_flags})
  add_link_options(-fsanitize=${VELTO_SANITIZE})
  message(STATUS "Sanitizers: ${VELTO_SANITIZE}")
endif()
