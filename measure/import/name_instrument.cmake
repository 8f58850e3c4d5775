# Names INSTRUMENT as the instrument of every target file under FOLDER.
file(GLOB_RECURSE targets "${FOLDER}/Target*.txt")
foreach(target IN LISTS targets)
  file(READ "${target}" text)
  string(REGEX REPLACE "INSTRUMENTATION \"[^\"\n]*\"" "INSTRUMENTATION \"${INSTRUMENT}\"" text "${text}")
  file(WRITE "${target}" "${text}")
endforeach()
