#pragma once
// Profile (INI) files with the semantics the management system's tools rely
// on: section and key names match without regard to case, a missing file,
// section or key reads as empty, values are cut at 999 characters, and a
// write creates what is missing while keeping every other line as it was.
// Files are read and written as single-byte Windows text (code page 1252).

#include <QString>

QString LerIni(const QString& secao, const QString& chave, const QString& arquivo);
// Returns false when the file could not be written (callers of the original
// routine ignore it, as the profile writer reported nothing).
bool GravarIni(const QString& secao, const QString& chave, const QString& valor, const QString& arquivo);

// The folder that plays the role of the Windows directory: $KIVO_DIR when
// set, otherwise /etc/kivo. Without a trailing separator.
QString DiretorioWindows();

// The number at the start of a text, as the profile values are read
// ("12abc" is 12; empty or non-numeric is 0).
long long ValorNumericoInicial(const QString& texto);
