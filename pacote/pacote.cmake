# The Debian package: `cpack -G DEB` in the build folder, after a build,
# gives importa-conveniado_<version>_amd64.deb.
#
#   /usr/bin/                              the three programs
#   /usr/share/importa-conveniado/schema   the schemas (kivo-criar-demo reads them there)
#   /usr/share/importa-conveniado/exemplos the example files of each kind
#   /usr/share/doc/importa-conveniado/     README, copyright, changelog, and
#                                          exemplos/ with the systemd units
#   /usr/share/man/man1/                   the manual pages (Portuguese)
#   /usr/share/applications, icons         the menu entry and its icon
#   /etc/kivo/KIVO2.INI.exemplo            a commented sample, a conffile; the
#                                          package never ships KIVO2.INI itself,
#                                          so a site's configuration is never
#                                          replaced or removed (not even by purge)
#
# lintian (Debian 12) on the package: no error, and one warning, kept on
# purpose:
#   W: national-encoding [usr/share/importa-conveniado/exemplos/*.txt]
#      The examples are Windows-1252 with CR LF line ends because that is
#      what partners send and what the programs read; a UTF-8 copy would no
#      longer be an example of a partner's file.
# With --pedantic it also informs (I:) of hardening-no-bindnow and
# hardening-no-fortify-functions (the programs are built with the project's
# own flags), binary-has-unneeded-section .comment, and
# package-contains-documentation-outside-usr-share-doc for the examples and
# the schema's data README, which the programs and the README point to
# where they are.
# .ci/run builds the package, runs lintian and fails on any error.

include(GNUInstallDirs)

set(KIVO_MANTENEDOR "Equipe do Importa conveniado <importa-conveniado@kivo.com.br>"
    CACHE STRING "Maintainer field of the Debian package")
set(KIVO_PASTA_DADOS ${CMAKE_INSTALL_DATADIR}/importa-conveniado)
set(KIVO_PASTA_DOC ${CMAKE_INSTALL_DATADIR}/doc/importa-conveniado)
# Whatever the builder's umask, the package's folders are 0755.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Dates in the pages and the changelog follow SOURCE_DATE_EPOCH when it is
# set, so the same sources give the same package.
string(TIMESTAMP KIVO_DATA_MANUAL "%Y-%m-%d" UTC)
string(TIMESTAMP KIVO_DATA_CHANGELOG "%a, %d %b %Y %H:%M:%S +0000" UTC)

set(KIVO_PACOTE_FONTES ${CMAKE_SOURCE_DIR}/pacote)
set(KIVO_PACOTE_SAIDA ${CMAKE_BINARY_DIR}/pacote)

# Manual pages and the changelog, compressed as Debian wants them.
set(KIVO_MANUAIS importa-conveniado-lote kivo-criar-demo)
if(TARGET importa-conveniado)
    list(APPEND KIVO_MANUAIS importa-conveniado)
endif()
set(KIVO_ARQUIVOS_COMPRIMIDOS)
foreach(pagina ${KIVO_MANUAIS})
    configure_file(${KIVO_PACOTE_FONTES}/man/${pagina}.1 ${KIVO_PACOTE_SAIDA}/man/${pagina}.1 @ONLY)
    add_custom_command(OUTPUT ${KIVO_PACOTE_SAIDA}/man/${pagina}.1.gz
        COMMAND gzip -9nc ${KIVO_PACOTE_SAIDA}/man/${pagina}.1 > ${KIVO_PACOTE_SAIDA}/man/${pagina}.1.gz
        DEPENDS ${KIVO_PACOTE_SAIDA}/man/${pagina}.1
        VERBATIM)
    list(APPEND KIVO_ARQUIVOS_COMPRIMIDOS ${KIVO_PACOTE_SAIDA}/man/${pagina}.1.gz)
    install(FILES ${KIVO_PACOTE_SAIDA}/man/${pagina}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${KIVO_PACOTE_FONTES}/changelog.in ${KIVO_PACOTE_SAIDA}/changelog @ONLY)
add_custom_command(OUTPUT ${KIVO_PACOTE_SAIDA}/changelog.gz
    COMMAND gzip -9nc ${KIVO_PACOTE_SAIDA}/changelog > ${KIVO_PACOTE_SAIDA}/changelog.gz
    DEPENDS ${KIVO_PACOTE_SAIDA}/changelog
    VERBATIM)
list(APPEND KIVO_ARQUIVOS_COMPRIMIDOS ${KIVO_PACOTE_SAIDA}/changelog.gz)
add_custom_target(kivo_pacote_arquivos ALL DEPENDS ${KIVO_ARQUIVOS_COMPRIMIDOS})

# Programs.
install(TARGETS importa-conveniado-lote kivo-criar-demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET importa-conveniado)
    install(TARGETS importa-conveniado RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${KIVO_PACOTE_FONTES}/importa-conveniado.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${KIVO_PACOTE_FONTES}/importa-conveniado.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# Data the programs read, and the examples.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/schema/ DESTINATION ${KIVO_PASTA_DADOS}/schema
    PATTERN "*.js" EXCLUDE)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${KIVO_PASTA_DADOS}/exemplos
    FILES_MATCHING PATTERN "*.txt" PATTERN "README.md")

# Documentation.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${KIVO_PACOTE_FONTES}/copyright ${KIVO_PACOTE_SAIDA}/changelog.gz
    DESTINATION ${KIVO_PASTA_DOC})
install(FILES "${KIVO_PACOTE_FONTES}/systemd/importa-conveniado-pasta@.service"
              "${KIVO_PACOTE_FONTES}/systemd/importa-conveniado-pasta@.timer"
    DESTINATION ${KIVO_PASTA_DOC}/exemplos)

# The sample configuration. Absolute: /etc whatever the prefix.
install(FILES ${KIVO_PACOTE_FONTES}/KIVO2.INI.exemplo DESTINATION /etc/kivo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME importa-conveniado)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Importa conveniado")
set(CPACK_PACKAGE_CONTACT ${KIVO_MANTENEDOR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "importação de arquivos de parceiros para a gestão de farmácias")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KIVO_MANTENEDOR})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The synopsis is the summary above; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Carrega no banco do sistema de gestão de farmácias os arquivos texto dos
parceiros: conveniados com vínculo de crédito e cartão fidelidade, clientes
fidelidade, pontos de vendas, pontos avulsos e mensagens de conveniados.
Cada linha que não pôde ser carregada vai, com o motivo, para um log de
ocorrências.
.
Traz a janela importa-conveniado, o importa-conveniado-lote para importar
sem janela (também uma pasta inteira, agendado pelo systemd) e o
kivo-criar-demo, que cria um banco SQLite de demonstração.")
# Libraries the programs link come from dpkg-shlibdeps; the Qt database
# drivers are plugins loaded at run time, which it cannot see.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-odbc")
# The ODBC drivers of the two servers a site may use (PostgreSQL, SQL Server).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-postgresql, tdsodbc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KIVO_PACOTE_FONTES}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)

# The menu entry, the manual pages and the systemd units as Debian's tools
# read them.
add_test(NAME pacote_arquivos COMMAND ${CMAKE_SOURCE_DIR}/pacote/verificar-arquivos.sh ${CMAKE_BINARY_DIR})
