#pragma once
// Cutting the shared connection under a running program, as a database
// that goes away would.

#include "bancoteste.h"

#include "db/estado.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

// Takes the shared connection away under the program's feet: on PostgreSQL
// an administrator ends its server process; on SQLite it is closed.
inline bool DerrubarConexao(BancoTeste& banco)
{
    if (!banco.ehPostgres()) {
        Global().Conexao.fechar();
        return true;
    }
    const QString pid = banco.valor(QStringLiteral("SELECT pg_backend_pid()")).toString();
    if (pid.isEmpty())
        return false;
    const QString nome = QStringLiteral("kivo_teste_admin");
    bool ok = false;
    {
        QSqlDatabase adm = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), nome);
        adm.setDatabaseName(banco.nomeDsn()); // Qt adds "DSN=" itself
        if (adm.open()) {
            QSqlQuery q(adm);
            ok = q.exec(QStringLiteral("SELECT pg_terminate_backend(") + pid + u')') && q.next();
            // The server process takes a moment to go.
            for (int i = 0; ok && i < 250; ++i) {
                QSqlQuery w(adm);
                if (w.exec(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ") + pid) && w.next()
                    && w.value(0).toInt() == 0)
                    break;
                QThread::msleep(20);
            }
            adm.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

