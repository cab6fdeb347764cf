# Install rules and packages: the usual prefix layout for cmake --install and the .tar.gz archives (under one
# folder, with a launcher, an info text and a screenshot at its top), the Debian games layout for the .deb,
# and a flat folder for the console's menu (program, launcher, icon and data/ side by side) as a zip.
include(GNUInstallDirs)

set(jr_pack_dir ${CMAKE_CURRENT_LIST_DIR})
set(jr_data_dir ${CMAKE_INSTALL_FULL_DATADIR}/jiverocket/data)
set(jr_doc_dir ${CMAKE_INSTALL_DOCDIR})
set(jr_out ${CMAKE_BINARY_DIR}/packaging)

# The demo looks for data/ in the current folder, beside itself (and in the archive's and the Debian
# package's layouts from there), and last in the folder installed here.
target_compile_definitions(shell PRIVATE JR_DATA_DIR="${jr_data_dir}")

set(jr_programs jiverocket)
if(TARGET jiverocket-capture)
  list(APPEND jr_programs jiverocket-capture)
endif()

# Archive names carry the machine: the armel cross build reports its processor as plain "arm".
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(jr_arch armel)
  set(jr_deb_arch armel)
  set(JR_RUNS_ON "32-bit ARM Linux (Debian's armel: ARMv5TE or later, soft float)")
else()
  set(jr_arch ${CMAKE_SYSTEM_PROCESSOR})
  set(jr_deb_arch amd64)
  set(JR_RUNS_ON "64-bit x86 Linux (x86-64)")
endif()
set(JR_ARCHIVE_NAME jiverocket-${PROJECT_VERSION}-linux-${jr_arch})
set(JR_DEB_MAINTAINER "the Jive Rocket developers <jiverocket@example.org>" CACHE STRING
  "Maintainer of the Debian package, as Name <address>")

# The man page names the folder the program actually searches; Debian wants it compressed, byte for byte
# the same on every run (gzip -n keeps no name or time).
set(JR_MAN_DATA_DIR ${jr_data_dir})
configure_file(${jr_pack_dir}/jiverocket.6 ${jr_out}/jiverocket.6 @ONLY)
# The release's date: in the texts, the software centres' description and (as RFC 2822) the changelog.
set(JR_RELEASE_DATE 2026-12-31)
set(JR_RELEASE_DATE_TEXT "31 December 2026")
configure_file(${jr_pack_dir}/info.txt.in ${jr_out}/README.txt @ONLY)
configure_file(${jr_pack_dir}/jiverocket.metainfo.xml.in ${jr_out}/org.example.jiverocket.metainfo.xml @ONLY)
configure_file(${jr_pack_dir}/file_id.diz.in ${jr_out}/file_id.diz @ONLY)
configure_file(${jr_pack_dir}/web-info.txt.in ${jr_out}/web-README.txt @ONLY)
configure_file(${jr_pack_dir}/changelog.in ${jr_out}/changelog @ONLY)
# The Debian copyright file carries the licence texts as its own paragraphs: each line indented by one
# space, an empty line written as " .".
function(jr_dep5_text file first_line out_var)
  file(STRINGS ${file} lines)
  list(SUBLIST lines ${first_line} -1 lines)
  set(text "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "( \\.\n)+$" "" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()
# LICENSE: the MIT text starts at "Permission is hereby granted" and ends before the note on the content.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE jr_licence_lines)
list(FIND jr_licence_lines "Permission is hereby granted, free of charge, to any person obtaining a copy" jr_first)
list(FIND jr_licence_lines "SOFTWARE." jr_last)
math(EXPR jr_count "${jr_last} - ${jr_first} + 1")
list(SUBLIST jr_licence_lines ${jr_first} ${jr_count} jr_expat)
string(REPLACE ";" "\n" jr_expat "${jr_expat}")
file(WRITE ${jr_out}/expat.txt "${jr_expat}\n")
jr_dep5_text(${jr_out}/expat.txt 0 JR_EXPAT_TEXT)
# The font's licence text, without the lines above it that name the font and its authors.
file(STRINGS ${CMAKE_SOURCE_DIR}/assets/font/OFL.txt jr_ofl_lines)
list(FIND jr_ofl_lines "-----------------------------------------------------------" jr_first)
jr_dep5_text(${CMAKE_SOURCE_DIR}/assets/font/OFL.txt ${jr_first} JR_OFL_TEXT)
configure_file(${jr_pack_dir}/copyright.in ${jr_out}/copyright @ONLY)
foreach(f jiverocket.6 changelog)
  execute_process(COMMAND gzip -9nc ${jr_out}/${f} OUTPUT_FILE ${jr_out}/${f}.gz RESULT_VARIABLE jr_gzip)
  if(NOT jr_gzip EQUAL 0)
    message(FATAL_ERROR "gzip ${jr_out}/${f} failed")
  endif()
endforeach()

# The prefix layout: cmake --install, and the archives.
install(TARGETS ${jr_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT demo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/jiverocket/data COMPONENT demo)
install(FILES ${jr_out}/jiverocket.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT demo)
set(jr_licence_files ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/assets/LICENSES.md ${jr_pack_dir}/README.txt)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/assets/LICENSES.md ${jr_out}/README.txt
  DESTINATION ${jr_doc_dir} COMPONENT demo)
# The content's own licence texts and source lists, in the folders assets/LICENSES.md names.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${jr_doc_dir}/assets COMPONENT demo
  FILES_MATCHING PATTERN "LICENSES.md" PATTERN "OFL.txt"
  REGEX "^${CMAKE_SOURCE_DIR}/assets/LICENSES.md$" EXCLUDE)

# The archive's top folder: the launcher, the info text, the short description, a screenshot at the demo's
# own size (its frame at 20 s, which tools/release.sh compares with the demo's) and the ten scenes. Only the
# archives ask for them; a plain install leaves its prefix as it was.
install(PROGRAMS ${jr_pack_dir}/launcher.sh DESTINATION . RENAME jiverocket COMPONENT archive EXCLUDE_FROM_ALL)
install(FILES ${jr_out}/README.txt ${jr_out}/file_id.diz DESTINATION . COMPONENT archive EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/docs/screenshot.png ${CMAKE_SOURCE_DIR}/docs/scenes.png DESTINATION .
  COMPONENT archive EXCLUDE_FROM_ALL)

# The Debian games layout, below /usr: programs in games/, data in share/games/jiverocket/data, which the
# program finds from its own folder; a menu entry with icons drawn from the demo (packaging/icon.sh).
install(TARGETS ${jr_programs} RUNTIME DESTINATION games COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION share/games/jiverocket/data COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${jr_out}/jiverocket.6.gz DESTINATION share/man/man6 COMPONENT deb EXCLUDE_FROM_ALL)
if(TARGET jiverocket-capture)
  # The capture program's page is the demo's own, whose CAPTURE section describes it.
  file(MAKE_DIRECTORY ${jr_out}/capture-man)
  execute_process(COMMAND gzip -9nc ${jr_pack_dir}/jiverocket-capture.6 OUTPUT_FILE ${jr_out}/capture-man/jiverocket-capture.6.gz)
  install(FILES ${jr_out}/capture-man/jiverocket-capture.6.gz DESTINATION share/man/man6 COMPONENT deb EXCLUDE_FROM_ALL)
endif()
install(FILES ${jr_out}/copyright ${jr_out}/changelog.gz DESTINATION share/doc/jiverocket
  COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${jr_pack_dir}/jiverocket.desktop DESTINATION share/applications COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${jr_out}/org.example.jiverocket.metainfo.xml DESTINATION share/metainfo COMPONENT deb EXCLUDE_FROM_ALL)
file(GLOB jr_icons ${jr_pack_dir}/icons/jiverocket-*.png)
foreach(icon ${jr_icons})
  string(REGEX MATCH "([0-9]+)\\.png$" size ${icon})
  set(size ${CMAKE_MATCH_1})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME jiverocket.png
    COMPONENT deb EXCLUDE_FROM_ALL)
endforeach()

# The console layout: the menu starts jiverocket.gpe, which changes to its own folder, where data/ lies.
# Left out of a plain install; only the console archive asks for it.
set(jr_console jiverocket)
install(TARGETS jiverocket RUNTIME DESTINATION ${jr_console} COMPONENT console EXCLUDE_FROM_ALL)
install(PROGRAMS ${jr_pack_dir}/jiverocket.gpe DESTINATION ${jr_console} COMPONENT console EXCLUDE_FROM_ALL)
# The later models' menus list a program from its .ini: its name, the launcher and the icon.
install(FILES ${jr_pack_dir}/jiverocket.ini DESTINATION ${jr_console} COMPONENT console EXCLUDE_FROM_ALL)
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

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(jr_console_name gp2x)
else()
  set(jr_console_name console-${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_PACKAGE_NAME jiverocket)
set(CPACK_PACKAGE_VENDOR "Jive Rocket")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_FILE_NAME ${JR_ARCHIVE_NAME})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
# The archive: the prefix layout and the top folder's files, under one folder named as the archive.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};jiverocket;demo;/;${CMAKE_BINARY_DIR};jiverocket;archive;/")
include(CPack)

# cpack --config CPackDebConfig.cmake: the Debian package, its dependencies read from the programs.
set(JR_DEB_ARCH ${jr_deb_arch})
configure_file(${jr_pack_dir}/CPackDebConfig.cmake.in ${CMAKE_BINARY_DIR}/CPackDebConfig.cmake @ONLY)

# cpack --config CPackConsoleConfig.cmake: the console folder alone, as a zip for the memory card.
set(JR_CONSOLE_FILE_NAME jiverocket-${PROJECT_VERSION}-${jr_console_name})
configure_file(${jr_pack_dir}/CPackConsoleConfig.cmake.in ${CMAKE_BINARY_DIR}/CPackConsoleConfig.cmake @ONLY)
