#pragma once
// Profile (INI) files with the semantics the management system's tools rely
// on: section and key names match without regard to case, a missing file,
// section or key reads as empty, values are cut at 999 characters, and a
// write creates what is missing while keeping every other line as it was.
// Files are read and written as single-byte Windows text (code page 1252).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

QString LerIni(const QString& secao, const QString& chave, const QString& arquivo);
// Returns false when the file could not be written (callers of the original
// routine ignore it, as the profile writer reported nothing).
// The file is replaced whole (db/arquivos.h): a failure leaves it as it was.
bool GravarIni(const QString& secao, const QString& chave, const QString& valor, const QString& arquivo);
// Several keys of one section in one rewrite, so that no reader (nor a
// kill) ever sees some of them changed and the others not.
bool GravarIniChaves(const QString& secao, const QList<QPair<QString, QString>>& valores, const QString& arquivo,
                     QString* erro = nullptr);

// The same reading and writing on a file's content held in memory: what a
// rewrite would put in the file, and what the reader would get back from it.
// Moves on with every configuration file this process writes, so what
// caches a key of it (the query-log switch) reads it again at once.
unsigned long long GeracaoIni();

QString LerIniDoConteudo(const QString& secao, const QString& chave, const QByteArray& conteudo);
QByteArray AlterarIni(const QByteArray& conteudo, const QString& secao, const QString& chave, const QString& valor);

// The folder that plays the role of the Windows directory: $KIVO_DIR when
// set, otherwise /etc/kivo. Without a trailing separator.
QString DiretorioWindows();

// The number at the start of a text, as the profile values are read
// ("12abc" is 12; empty or non-numeric is 0).
long long ValorNumericoInicial(const QString& texto);
