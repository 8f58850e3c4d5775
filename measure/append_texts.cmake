# Puts the texts of one plug-in (TEXTS, lines of "id=text") in front of the
# Localize.ini of every language folder under FOLDER, which holds the texts the
# plug-ins share: the first line of an id wins, so a plug-in's own text of an id
# the shared file also has is the one it shows.
file(READ "${TEXTS}" texts)
if(NOT texts MATCHES "\n$")
  string(APPEND texts "\n")
endif()
file(GLOB localized "${FOLDER}/*/Settings/Localize.ini")
foreach(file IN LISTS localized)
  file(READ "${file}" text)
  file(WRITE "${file}" "${texts}${text}")
endforeach()
