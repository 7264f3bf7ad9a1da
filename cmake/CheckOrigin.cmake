# An origin must be https; plain http is accepted only on loopback, for local runs and tests.
function(mirelune_check_origin name value)
  if(value MATCHES "^https://[^/?#]+$")
    return()
  endif()
  if(value MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\]):[0-9]+$")
    return()
  endif()
  message(FATAL_ERROR
    "${name}=\"${value}\" is not an accepted origin: use https://host[:port] without a path "
    "or trailing slash (http:// is allowed only for 127.0.0.1, localhost or [::1] with a port)")
endfunction()
