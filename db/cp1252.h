#pragma once
// Windows-1252, the single-byte character set of the partners' files, of the
// occurrence logs and of the configuration file. Qt 6 no longer ships this
// codec without ICU glue, and Latin-1 differs from it in 0x80..0x9F (euro
// sign, typographic quotes, dashes), which do appear in files typed on Windows.

#include <QByteArray>
#include <QString>

QString DecodificarCp1252(const QByteArray& bytes);
// Characters that the code page lacks become "?".
QByteArray CodificarCp1252(const QString& texto);
