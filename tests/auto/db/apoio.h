#pragma once
// Small fixtures shared by the tests of the data-access layer.

#include "support/bancoteste.h"
#include "support/derrubarconexao.h"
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
