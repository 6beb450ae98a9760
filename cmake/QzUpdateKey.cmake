# QZ_UPDATE_PUBKEY: the key that verifies update packages, as Base64 of a minisign public-key
# file (a comment line, then "Ed", the 8-byte key id and the 32-byte Ed25519 key in Base64).
# Empty: the build has no key and refuses every update. A malformed key would only show when
# the first update is refused in the field, so configuring stops here instead.

set(QZ_UPDATE_PUBKEY "" CACHE STRING "Update verification key: a minisign public-key file, Base64 (empty: no key)")

# Decodes strict Base64 text into hex digits; FATAL_ERROR with `what` when it is not Base64.
function(qz_base64_hex text what out)
    string(LENGTH "${text}" n)
    math(EXPR rest "${n} % 4")
    if(n EQUAL 0 OR NOT rest EQUAL 0 OR NOT text MATCHES "^[A-Za-z0-9+/]+(==?)?$")
        message(FATAL_ERROR "QZ_UPDATE_PUBKEY: ${what} is not Base64")
    endif()
    set(in "${CMAKE_BINARY_DIR}/qz_update_key.b64")
    set(decoded "${CMAKE_BINARY_DIR}/qz_update_key.bin")
    file(WRITE "${in}" "${text}")
    execute_process(COMMAND base64 -d INPUT_FILE "${in}" OUTPUT_FILE "${decoded}" RESULT_VARIABLE rc ERROR_QUIET)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "QZ_UPDATE_PUBKEY: ${what} is not Base64")
    endif()
    file(READ "${decoded}" hex HEX)
    file(REMOVE "${in}" "${decoded}")
    set(${out} "${hex}" PARENT_SCOPE)
endfunction()

if(NOT QZ_UPDATE_PUBKEY STREQUAL "")
    qz_base64_hex("${QZ_UPDATE_PUBKEY}" "the setting" file_hex)
    # The file's text: printable ASCII lines only, so it can be matched as text.
    if(NOT file_hex MATCHES "^([2-7][0-9a-f]|0a)+$")
        message(FATAL_ERROR "QZ_UPDATE_PUBKEY: not a minisign public-key file (not text)")
    endif()
    # Decoded hex → text: each byte is printable ASCII here, so a lookup of the hex pair works.
    set(text "")
    string(LENGTH "${file_hex}" hex_len)
    math(EXPR last "${hex_len} - 2")
    foreach(i RANGE 0 ${last} 2)
        string(SUBSTRING "${file_hex}" ${i} 2 pair)
        if(pair STREQUAL "0a")
            string(APPEND text "\n")
        else()
            math(EXPR code "0x${pair}")
            string(ASCII ${code} ch)
            string(APPEND text "${ch}")
        endif()
    endforeach()
    if(NOT text MATCHES "^untrusted comment: [^\n]*\n([A-Za-z0-9+/=]+)\n?$")
        message(FATAL_ERROR "QZ_UPDATE_PUBKEY: not a minisign public-key file (two lines: comment, key)")
    endif()
    qz_base64_hex("${CMAKE_MATCH_1}" "the key line" key_hex)
    string(LENGTH "${key_hex}" key_len)
    # 2 + 8 + 32 bytes, starting with the algorithm "Ed".
    if(NOT key_len EQUAL 84 OR NOT key_hex MATCHES "^4564")
        message(FATAL_ERROR "QZ_UPDATE_PUBKEY: the key line is not an Ed25519 minisign key")
    endif()
endif()
