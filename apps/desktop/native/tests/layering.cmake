# cmake -DNATIVE=<apps/desktop/native> -P layering.cmake
# The desktop's layers: no core area includes the Linux layer (linux/) or the door's fakes
# (door/), which only the program and qz-probe link; the facility interfaces (platform/*.hpp)
# include no area at all, only each other and the shared libraries. Names every offending line.
file(GLOB_RECURSE sources RELATIVE ${NATIVE} ${NATIVE}/*.cpp ${NATIVE}/*.hpp)
# main.cpp is the program itself, built with linux/.
list(FILTER sources EXCLUDE REGEX "^(linux|door|tests)/|^main\\.cpp$")
set(faults)
foreach(source IN LISTS sources)
    file(STRINGS ${NATIVE}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*" "\\1" header "${line}")
        if(header MATCHES "^(linux|door)/")
            list(APPEND faults "${source} includes ${header}, which no core area may")
        elseif(source MATCHES "^platform/" AND NOT header MATCHES "^platform/" AND EXISTS ${NATIVE}/${header})
            list(APPEND faults "${source} includes ${header}: a facility interface includes no area")
        endif()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
