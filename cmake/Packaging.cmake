# What a desktop and a Debian system need besides the program: the AppStream
# metadata, the licence, and the .deb made by `cpack -G DEB` (scripts/package.sh)
# from the same install rules as `cmake --install`.

# The component id and the address its metadata points to: placeholders until
# the project has a public home, set here once for every file that names them.
set(STILLMARK_APP_ID "example.stillmark.Stillmark")
set(STILLMARK_HOMEPAGE "https://stillmark.example/")
set(STILLMARK_MAINTAINER
    "Os desenvolvedores do Stillmark <maintainers@users.noreply.c-seed-926adabe.example>")

configure_file(${PROJECT_SOURCE_DIR}/data/stillmark.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/data/${STILLMARK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/data/${STILLMARK_APP_ID}.metainfo.xml
    DESTINATION share/metainfo)

# Debian's copyright file is the licence in its machine-readable form: the
# header, then LICENSE's text from "Permission" on, each line indented and
# blank lines written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(FIND "${licence}" "Permission" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(READ ${PROJECT_SOURCE_DIR}/data/debian/copyright.in header)
string(REGEX REPLACE "^#[^\n]*\n" "" header "${header}")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/data/copyright CONTENT "${header}\nLicense: Expat\n ${licence}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/data/debian/copyright.in)

# Debian wants the changelog compressed, without a name or a time in the
# gzip header, so that the same sources give the same package.
set(changelog_gz ${PROJECT_BINARY_DIR}/data/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/data/debian/changelog > ${changelog_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/debian/changelog
    VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${changelog_gz})
install(FILES ${PROJECT_BINARY_DIR}/data/copyright ${changelog_gz}
    DESTINATION share/doc/stillmark)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stillmark)
set(CPACK_PACKAGE_VENDOR "Os desenvolvedores do Stillmark")
set(CPACK_PACKAGE_CONTACT "${STILLMARK_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "captura de tela com anotações, na área de notificação")
set(CPACK_PACKAGE_DESCRIPTION [=[
Ctrl+Shift+1 congela todas as telas; você arrasta uma área, marca com nove
ferramentas (retângulo, círculo, seta, linha, desenho livre, marca-texto,
texto, números e áreas ocultas) e Enter entrega a área, com as marcas, na
resolução total da tela: para a área de transferência, um arquivo PNG ou a
pasta das capturas. Funciona no X11 e em sessões Wayland, pelo portal do
desktop; o comando stillmark capture serve a scripts.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${STILLMARK_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The libraries it links come from dpkg-shlibdeps; what Qt loads at run time
# no link shows: the TIFF writer for the clipboard, Qt's own Portuguese texts
# (its dialogs) and, for Wayland sessions, the Wayland platform.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(runtime_depends qt6-image-formats-plugins qt6-translations-l10n)
if(STILLMARK_WAYLAND)
    list(APPEND runtime_depends qt6-wayland)
    # The portals freeze the screens there; wl-copy keeps what `stillmark
    # capture` copied once it ends.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-desktop-portal, wl-clipboard")
endif()
list(JOIN runtime_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
include(CPack)
