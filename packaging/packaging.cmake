# Install rules and archives: the usual prefix layout for cmake --install and the .tar.gz archives, and a
# flat folder for the console's menu (program, launcher, icon and data/ side by side) as a separate archive.
include(GNUInstallDirs)

set(jr_pack_dir ${CMAKE_CURRENT_LIST_DIR})
set(jr_data_dir ${CMAKE_INSTALL_FULL_DATADIR}/jiverocket/data)
set(jr_doc_dir ${CMAKE_INSTALL_DOCDIR})

# The demo looks for data/ in the current folder, beside itself, and last in the folder installed here.
target_compile_definitions(shell PRIVATE JR_DATA_DIR="${jr_data_dir}")

set(jr_programs jiverocket)
if(TARGET jiverocket-capture)
  list(APPEND jr_programs jiverocket-capture)
endif()

# The man page names the folder the program actually searches.
set(JR_MAN_DATA_DIR ${jr_data_dir})
configure_file(${jr_pack_dir}/jiverocket.6 ${CMAKE_BINARY_DIR}/packaging/jiverocket.6 @ONLY)

install(TARGETS ${jr_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT demo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/jiverocket/data COMPONENT demo)
install(FILES ${CMAKE_BINARY_DIR}/packaging/jiverocket.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT demo)
set(jr_licence_files ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/assets/LICENSES.md ${jr_pack_dir}/README.txt)
install(FILES ${jr_licence_files} DESTINATION ${jr_doc_dir} COMPONENT demo)
# The content's own licence texts and source lists, in the folders assets/LICENSES.md names.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${jr_doc_dir}/assets COMPONENT demo
  FILES_MATCHING PATTERN "LICENSES.md" PATTERN "OFL.txt"
  REGEX "^${CMAKE_SOURCE_DIR}/assets/LICENSES.md$" EXCLUDE)

# The console layout: the menu starts jiverocket.gpe, which changes to its own folder, where data/ lies.
# Left out of a plain install; only the console archive asks for it.
set(jr_console jiverocket)
install(TARGETS jiverocket RUNTIME DESTINATION ${jr_console} COMPONENT console EXCLUDE_FROM_ALL)
install(PROGRAMS ${jr_pack_dir}/jiverocket.gpe DESTINATION ${jr_console} COMPONENT console EXCLUDE_FROM_ALL)
# The console build's folder has a README of its own: what the static ARMv4T program has been run on, the
# devices it is meant for and what is not verified.
set(jr_console_docs ${jr_licence_files})
if(JR_CONSOLE)
  list(REMOVE_ITEM jr_console_docs ${jr_pack_dir}/README.txt)
  install(FILES ${jr_pack_dir}/README-console.txt DESTINATION ${jr_console} RENAME README.txt
    COMPONENT console EXCLUDE_FROM_ALL)
endif()
install(FILES ${jr_pack_dir}/jiverocket.png ${jr_console_docs} ${CMAKE_SOURCE_DIR}/assets/font/OFL.txt
  DESTINATION ${jr_console}
  COMPONENT console EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${jr_console}/data COMPONENT console EXCLUDE_FROM_ALL)

# Archive names carry the machine: the armel cross build reports its processor as plain "arm".
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(jr_arch armel)
  set(jr_console_name gp2x)
else()
  set(jr_arch ${CMAKE_SYSTEM_PROCESSOR})
  set(jr_console_name console-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_PACKAGE_NAME jiverocket)
set(CPACK_PACKAGE_VENDOR "Jive Rocket")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME jiverocket-${PROJECT_VERSION}-linux-${jr_arch})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
include(CPack)

# cpack --config CPackConsoleConfig.cmake: the console folder alone, as a zip for the memory card.
set(JR_CONSOLE_FILE_NAME jiverocket-${PROJECT_VERSION}-${jr_console_name})
configure_file(${jr_pack_dir}/CPackConsoleConfig.cmake.in ${CMAKE_BINARY_DIR}/CPackConsoleConfig.cmake @ONLY)
