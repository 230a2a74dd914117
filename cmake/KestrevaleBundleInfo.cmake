# kestrevale_bundle_info(TARGET <target> PREFIX <resource prefix>)
#
# Compiles the build's information list into <target> as the Qt resource
# <PREFIX>/BundleInfo.json. The values are read from the caller's variables of the same names
# (normally the cache variables of the top-level CMakeLists.txt); an empty value is left out
# of the list, which the application reads as "not set".
#
#   CFBundleShortVersionString    PROJECT_VERSION
#   CFBundleVersion               KESTREVALE_BUILD_NUMBER
#   SUPublicEDKey                 KESTREVALE_UPDATE_PUBLIC_KEY
#   KESTREVALE_*                  the six configuration settings, under their own names

# Escapes <value> as the inside of a JSON string.
function(_kestrevale_json_escape out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  # Control characters may not appear raw in JSON text. (CMake strings cannot hold NUL.)
  foreach(code RANGE 1 31)
    string(ASCII ${code} character)
    if(value MATCHES "[${character}]")
      math(EXPR hex "${code}" OUTPUT_FORMAT HEXADECIMAL)
      string(SUBSTRING "${hex}" 2 -1 hex)
      string(LENGTH "${hex}" length)
      if(length EQUAL 1)
        set(hex "0${hex}")
      endif()
      string(REPLACE "${character}" "\\u00${hex}" value "${value}")
    endif()
  endforeach()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

function(kestrevale_bundle_info)
  cmake_parse_arguments(ARG "" "TARGET;PREFIX" "" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_PREFIX)
    message(FATAL_ERROR "kestrevale_bundle_info needs TARGET and PREFIX")
  endif()

  set(keys
    CFBundleShortVersionString CFBundleVersion SUPublicEDKey
    KESTREVALE_SUPABASE_URL KESTREVALE_SUPABASE_ANON_KEY KESTREVALE_CONTROL_PLANE_URL
    KESTREVALE_DEEP_LINK_SCHEME KESTREVALE_UI_TEST_MODE KESTREVALE_UI_TEST_SCENARIO)
  set(CFBundleShortVersionString_source PROJECT_VERSION)
  set(CFBundleVersion_source KESTREVALE_BUILD_NUMBER)
  set(SUPublicEDKey_source KESTREVALE_UPDATE_PUBLIC_KEY)

  set(members "")
  set(written "")
  foreach(key IN LISTS keys)
    if(DEFINED ${key}_source)
      set(source ${${key}_source})
    else()
      set(source ${key})
    endif()
    set(value "${${source}}")
    if(value STREQUAL "")
      continue()
    endif()
    _kestrevale_json_escape(escaped "${value}")
    if(NOT members STREQUAL "")
      string(APPEND members ",\n")
    endif()
    string(APPEND members "  \"${key}\": \"${escaped}\"")
    list(APPEND written ${key})
  endforeach()
  if(members STREQUAL "")
    set(KESTREVALE_BUNDLE_INFO_JSON "{}")
  else()
    set(KESTREVALE_BUNDLE_INFO_JSON "{\n${members}\n}")
  endif()

  # Read every value back so a quoting mistake fails the configure step, not the running app.
  foreach(key IN LISTS written)
    if(DEFINED ${key}_source)
      set(source ${${key}_source})
    else()
      set(source ${key})
    endif()
    string(JSON read_back ERROR_VARIABLE error GET "${KESTREVALE_BUNDLE_INFO_JSON}" "${key}")
    if(error OR NOT read_back STREQUAL "${${source}}")
      message(FATAL_ERROR "The value of ${source} cannot be written to the bundle information: ${error}")
    endif()
  endforeach()

  set(directory ${CMAKE_CURRENT_BINARY_DIR}/${ARG_TARGET}_bundle_info)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/BundleInfo.json.in
                 ${directory}/BundleInfo.json @ONLY)
  qt_add_resources(${ARG_TARGET} ${ARG_TARGET}_bundle_info
    PREFIX ${ARG_PREFIX}
    BASE ${directory}
    FILES ${directory}/BundleInfo.json)
endfunction()
