#pragma once
// Statements with bound values run on SQLite through SQLite's own
// interface, on the connection Qt's driver opened.
//
// Qt's driver costs as much again as SQLite itself for the small look-ups
// and inserts a file runs per line: each bound value goes through a
// placeholder name made with QString::arg and a hash, each execution builds
// a record of fields, each row is cached as variants and copied out. Here a
// statement is prepared once per text and kept, its values are bound by
// position, and its rows come out as the driver would give them (whole
// numbers as qint64, reals as double, text as QString, a null as a null
// QString, a blob as QByteArray; columns named as the driver names them), so
// nothing above can tell the two apart. A failure comes back as the
// QSqlError the driver would have made, with the same texts and codes.
//
// Every statement kept must be finalized before the connection closes:
// SQLite refuses to close a connection with statements alive.

#include <QHash>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariant>

class Registros;
struct sqlite3;
struct sqlite3_stmt;

class ComandosSqlite {
public:
    ComandosSqlite() = default;
    ComandosSqlite(const ComandosSqlite&) = delete;
    ComandosSqlite& operator=(const ComandosSqlite&) = delete;
    ~ComandosSqlite();

    // The connection's handle, as Qt's driver hands it out (null when the
    // driver is not SQLite's or the connection is closed).
    static sqlite3* conexaoDe(const QVariant& handle);

    // Runs `texto` with `valores` bound in order on `conexao`. `tudo`: every
    // row is read into it; `valor`: the first column of the first row;
    // neither: the statement is run and its rows, if any, left unread. The
    // statement is reset before returning, so no read stays open (an open
    // read pins the write-ahead log). False with `erro` set on failure.
    bool executar(sqlite3* conexao, const QString& texto, const QVariantList& valores, Registros* tudo, QVariant* valor,
                  QSqlError& erro);

    // Finalizes every statement kept (before the connection closes, or when
    // a table they read may have changed).
    void esquecer();

private:
    sqlite3_stmt* preparado(sqlite3* conexao, const QString& texto, QSqlError& erro);
    void descartar(const QString& texto);

    sqlite3* m_conexao = nullptr;
    QHash<QString, sqlite3_stmt*> m_comandos;
};
