#pragma once
// What the job tests share besides support/trabalhoteste.h (input files,
// runs, logs): a panel that records every label and progress change, and
// writes the database refuses.

#include "jobs/importacao.h"
#include "support/bancoteste.h"
#include "support/trabalhoteste.h"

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
