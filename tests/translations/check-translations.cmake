# Runs lupdate over the sources into a copy of the English translation and fails when a text of
# the sources has no finished English yet, or the translation keeps a text the sources no longer
# use. The fix for either: `cmake --build build --target velmo_lupdate`, then translate.
file(COPY_FILE ${TS} ${WORK}/velmo_en.ts)
execute_process(
  COMMAND ${LUPDATE} -locations none -source-language zh_CN -target-language en ${SOURCES}
          -ts ${WORK}/velmo_en.ts
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed")
endif()
# lupdate names the place of what it could not follow ("src/x.cpp:12: ..."): such a text may
# be filed under a wrong context, where the program never finds its translation.
if(errors MATCHES "[Ww]arning|[Ee]rror|\\.(cpp|h):[0-9]+:")
  message(FATAL_ERROR "lupdate did not understand every text of the sources (see above)")
endif()
file(READ ${WORK}/velmo_en.ts updated)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"(unfinished|vanished|obsolete)\""
       stale "${updated}")
if(stale)
  string(REPLACE ";" "\n" stale "${stale}")
  message(FATAL_ERROR "translations/velmo_en.ts is not up to date with the sources:\n${stale}")
endif()
