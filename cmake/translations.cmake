# Qt ships no Greek for its own widget texts (file, colour and message
# dialogs, context menus); the program keeps its own catalogue as a Linguist
# source and compiles it with lrelease (Debian qt6-l10n-tools). The compiled
# file sits in the build tree's translations/ beside the program, where the
# program looks first, and is installed with the other data.
find_package(Qt6LinguistTools QUIET)
if(TARGET Qt6::lrelease)
  set(VORBELLE_LRELEASE Qt6::lrelease)
else()
  find_program(VORBELLE_LRELEASE NAMES lrelease-qt6 lrelease
               HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} REQUIRED)
endif()

set(VORBELLE_QT_TS ${CMAKE_SOURCE_DIR}/resources/translations/qtbase_el.ts)
set(VORBELLE_QT_QM ${CMAKE_BINARY_DIR}/translations/qtbase_el.qm)
add_custom_command(OUTPUT ${VORBELLE_QT_QM}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/translations
  COMMAND ${VORBELLE_LRELEASE} -silent -nounfinished ${VORBELLE_QT_TS} -qm ${VORBELLE_QT_QM}
  DEPENDS ${VORBELLE_QT_TS}
  COMMENT "Compiling Qt's texts in Greek")
add_custom_target(qt_translations ALL DEPENDS ${VORBELLE_QT_QM})
add_dependencies(vorbelle qt_translations)
