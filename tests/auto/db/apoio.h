#pragma once
// Small fixtures shared by the tests of the data-access layer.

#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include "db/configuracao.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/logsistema.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <functional>

inline QByteArray LerBytes(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

inline bool GravarBytes(const QString& caminho, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// An operator that can change the world while the error dialog is open
// (create the missing column, fix the configuration...) before answering,
// as the person at the keyboard would before pressing "Repetir".
class OperadorComAcao : public OperadorTeste {
public:
    std::function<void(const DadosErroDialogo&)> aoAbrirDialogo;
    QString dialogoErro(const DadosErroDialogo& dados) override
    {
        if (aoAbrirDialogo)
            aoAbrirDialogo(dados);
        return OperadorTeste::dialogoErro(dados);
    }
};

// A database without the management schema, for the helpers themselves.
inline QString MotivoFalhaBanco(const BancoTeste& banco)
{
    // Conectar hands its failure to the error dialog, which clears it.
    QString motivo = banco.erro();
    if (auto* op = dynamic_cast<OperadorTeste*>(&Operador()); op && !op->dialogos.isEmpty())
        motivo += u' ' + op->dialogos.last().detalhe;
    return motivo;
}
#define CRIAR_BANCO(banco, produto) \
    QVERIFY2((banco).criar((produto), false), qPrintable(MotivoFalhaBanco(banco)))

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

// Turns the query log on or off in the configuration the connection was
// opened with.
inline bool LigarLogConsulta(const QString& valor)
{
    return GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, valor, Global().ArquivoIni);
}

// Entries of every query log file of the application's folder.
inline int EntradasLogConsulta()
{
    int n = 0;
    const QDir pasta(PastaAplicacao() + QStringLiteral("/Logs"));
    for (const QString& nome : pasta.entryList({QStringLiteral("*.log")}, QDir::Files))
        n += int(LerBytes(pasta.filePath(nome)).count(QByteArray(100, '-') + "\r\n"));
    return n;
}
