#pragma once
// What the job tests share: a panel that records every label and progress
// change, input files written as a partner would send them, and the bytes
// of a log.

#include "db/cp1252.h"
#include "jobs/importacao.h"
#include "support/bancoteste.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

class PainelTeste : public PainelImportacao {
public:
    void definirInfo(const QString& texto) override
    {
        infos << texto;
        eventos << QStringLiteral("info:") + texto;
    }
    void definirLinha(const QString& texto) override { linhas << texto; }
    void definirProgressoMaximo(qint64 m) override
    {
        maximo = m;
        maximos << m;
        eventos << QStringLiteral("max:%1").arg(m);
    }
    void definirProgressoValor(qint64 v) override
    {
        valor = v;
        valores << v;
        eventos << QStringLiteral("val:%1").arg(v);
    }
    qint64 progressoValor() const override { return valor; }

    QStringList infos;
    QStringList linhas;
    QStringList eventos; // labels and progress, in the order they happened
    QList<qint64> maximos;
    QList<qint64> valores;
    qint64 maximo = -1;
    qint64 valor = 0;
};

// Writes `linhas` into pasta/nome as Windows-1252, each followed by CR LF.
inline QString GravarEntrada(const QString& pasta, const QString& nome, const QStringList& linhas)
{
    QDir().mkpath(pasta);
    const QString caminho = pasta + u'/' + nome;
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    for (const QString& l : linhas)
        f.write(CodificarCp1252(l) + "\r\n");
    return caminho;
}

inline QString GravarBytes(const QString& pasta, const QString& nome, const QByteArray& bytes)
{
    QDir().mkpath(pasta);
    const QString caminho = pasta + u'/' + nome;
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(bytes);
    return caminho;
}

inline QByteArray LerBytes(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The data lines of a log (header left out), decoded.
inline QStringList LinhasLog(const QString& caminho)
{
    const QByteArray b = LerBytes(caminho);
    if (b.isEmpty())
        return {};
    QStringList l = DecodificarCp1252(b).split(QStringLiteral("\r\n"));
    if (l.size() && l.last().isEmpty())
        l.removeLast();
    if (l.size())
        l.removeFirst();
    return l;
}

// A trigger that refuses the inserts (or updates) into `tabela` of the rows
// for which `condicao` holds (written with NEW.COLUNA), on either product:
// a write the database refuses, at the row a test chooses.
inline bool RecusarGravacao(BancoTeste& db, const QString& nome, const QString& tabela, const QString& condicao,
                            const QString& evento = QStringLiteral("INSERT"))
{
    if (db.ehPostgres())
        return db.executar(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger AS $$ BEGIN IF %2 THEN "
                                          "RAISE EXCEPTION 'recusado'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")
                               .arg(nome, condicao))
            && db.executar(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1()").arg(nome, evento, tabela));
    return db.executar(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 BEGIN SELECT RAISE(ABORT, 'recusado'); END")
                           .arg(nome, evento, tabela, condicao));
}

inline bool AceitarGravacao(BancoTeste& db, const QString& nome, const QString& tabela)
{
    if (db.ehPostgres())
        return db.executar(QStringLiteral("DROP TRIGGER %1 ON %2").arg(nome, tabela))
            && db.executar(QStringLiteral("DROP FUNCTION %1()").arg(nome));
    return db.executar(QStringLiteral("DROP TRIGGER %1").arg(nome));
}
