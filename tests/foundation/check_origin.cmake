# cmake -DORIGIN=<value> -P check_origin.cmake: fails exactly when the origin is refused.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/CheckOrigin.cmake)
mirelune_check_origin(MIRELUNE_BACKEND_URL "${ORIGIN}")
