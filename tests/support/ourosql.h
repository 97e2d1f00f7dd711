#pragma once
// SQL Server statements checked without a server: read by the T-SQL grammar
// of tools/tsql/verificar-tsql.mjs, and compared with the reference files
// kept beside the tests (tests/auto/<area>/ouro/<nome>.sql).

#include <QString>
#include <QStringList>

// Runs each command through the T-SQL grammar. Returns one text per
// statement that failed (the command, the part of it that failed and the
// reason); empty when every statement was read. Node.js or the
// node-sql-parser package missing fails the running test:
// scripts/instalar-dependencias.sh installs both.
QStringList VerificarTsql(const QStringList& comandos);

// The reference file format: each command followed by a line "GO"; in a
// command a backslash is written "\\", a carriage return "\r", and a line
// that reads "GO" is written "\GO".
QString TextoOuro(const QStringList& comandos);
QStringList LerTextoOuro(const QString& texto);

// Compares `comandos` with pastaOuro/<nome>.sql. The commands are always
// written to pastaSaida/<nome>.sql; on a difference the differing commands
// are printed and the result is false. With KIVO_ATUALIZAR_OURO=1 the
// reference file is written instead and the result is true.
bool CompararOuroEm(const QString& pastaOuro, const QString& pastaSaida, const QString& nome, const QStringList& comandos);

#if defined(KIVO_OURO_FONTES) && defined(KIVO_OURO_SAIDA)
// The reference files of the test's own area (kivo_add_test defines where
// they are and where the commands of a run go).
inline bool CompararOuro(const QString& nomeArquivo, const QStringList& comandos)
{
    return CompararOuroEm(QStringLiteral(KIVO_OURO_FONTES), QStringLiteral(KIVO_OURO_SAIDA), nomeArquivo, comandos);
}
#endif
