# Adds the texts of one plug-in (TEXTS, lines of "id=text") to the Localize.ini of
# every language folder under FOLDER, which holds the texts the plug-ins share.
file(READ "${TEXTS}" texts)
file(GLOB localized "${FOLDER}/*/Settings/Localize.ini")
foreach(file IN LISTS localized)
  file(READ "${file}" text)
  if(NOT text MATCHES "\n$")
    string(APPEND text "\n")
  endif()
  file(WRITE "${file}" "${text}${texts}")
endforeach()
