# Installing into a prefix (cmake --install BUILD --prefix DIR): the program,
# its help file, and what the desktop needs to list it, show its icon and offer
# it under "Open with".
include(GNUInstallDirs)

set(VORBELLE_APP_ID org.vorbelle.Vorbelle)
set(VORBELLE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/vorbelle)

# The program finds its installed help file from its own folder, so the two
# folders keep their places relative to each other whatever the prefix; it
# tells its version on the command line, as the metainfo file's release does.
file(RELATIVE_PATH VORBELLE_DATA_FROM_BIN
     ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/vorbelle)
target_compile_definitions(vorbelle_ui PRIVATE
  VORBELLE_DATA_FROM_BIN="${VORBELLE_DATA_FROM_BIN}"
  VORBELLE_VERSION="${PROJECT_VERSION}")

# The icon is drawn by the same code as the window icon.
set(VORBELLE_ICON_SIZES 16 22 24 32 48 64 128 256)
add_executable(write_app_icons tools/write_app_icons.cpp)
target_link_libraries(write_app_icons PRIVATE vorbelle_ui)
set(VORBELLE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(VORBELLE_ICON_FILES)
foreach(size ${VORBELLE_ICON_SIZES})
  list(APPEND VORBELLE_ICON_FILES ${VORBELLE_ICON_DIR}/hicolor/${size}x${size}/apps/${VORBELLE_APP_ID}.png)
endforeach()
add_custom_command(OUTPUT ${VORBELLE_ICON_FILES}
  # No Qt application runs in the writer; a sanitizer tree must not fail the
  # build on what Qt keeps until exit.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:write_app_icons> ${VORBELLE_ICON_DIR} ${VORBELLE_APP_ID} ${VORBELLE_ICON_SIZES}
  DEPENDS write_app_icons
  COMMENT "Drawing the program icon")
add_custom_target(app_icons ALL DEPENDS ${VORBELLE_ICON_FILES})

install(TARGETS vorbelle vorbelle-tiles RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES resources/vrb.hlp DESTINATION ${VORBELLE_DATA_DIR})
install(FILES ${VORBELLE_QT_QM} DESTINATION ${VORBELLE_DATA_DIR}/translations)
install(FILES resources/${VORBELLE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/${VORBELLE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/${VORBELLE_APP_ID}.mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${VORBELLE_APP_ID}.xml)
install(DIRECTORY ${VORBELLE_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# A package's own triggers refresh these caches; a plain install into a prefix
# does it here, so that "Open with" knows the program at once.
install(CODE "set(vorbelle_datadir \"${CMAKE_INSTALL_DATADIR}\")")
install(CODE [[
  if("$ENV{DESTDIR}" STREQUAL "")
    if(NOT IS_ABSOLUTE "${vorbelle_datadir}")
      set(vorbelle_datadir "${CMAKE_INSTALL_PREFIX}/${vorbelle_datadir}")
    endif()
    find_program(vorbelle_update_mime update-mime-database)
    find_program(vorbelle_update_desktop update-desktop-database)
    if(vorbelle_update_mime)
      execute_process(COMMAND "${vorbelle_update_mime}" "${vorbelle_datadir}/mime")
    endif()
    if(vorbelle_update_desktop)
      execute_process(COMMAND "${vorbelle_update_desktop}" -q "${vorbelle_datadir}/applications")
    endif()
  endif()
]])
