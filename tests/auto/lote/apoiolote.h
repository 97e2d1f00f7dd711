#pragma once
// What the tests that interrupt and race the command-line runner share:
// running its test build (lote_teste.cpp), the users and data every run
// logs in with, and the content of the tables a run writes, in an order
// that does not depend on how the rows got there.

#include "../jobs/apoiotrabalhos.h"

#include "db/codificador.h"
#include "support/bancoteste.h"

#include <QMap>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <unistd.h>

struct ResultadoLote {
    int codigo = -1;  // -2: killed (by itself, at the point it was told)
    QString saida;
    QString erro;
};

inline QString ProgramaLoteTeste()
{
    return QStringLiteral(KIVO_LOTE_TESTE);
}

// The runner without a terminal, with KIVO_SENHA=1234 and `ambiente` on
// top of this process's environment (KIVO_DIR, KIVO_APP_DIR, ODBCINI).
inline void IniciarLote(QProcess& p, const QStringList& argumentos, const QMap<QString, QString>& ambiente = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIVO_SENHA"), QStringLiteral("1234"));
    env.remove(QStringLiteral("KIVO_TESTE_PONTO"));
    env.remove(QStringLiteral("KIVO_TESTE_BARREIRA"));
    for (auto it = ambiente.begin(); it != ambiente.end(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] { ::setsid(); });
    p.start(ProgramaLoteTeste(), argumentos);
}

inline ResultadoLote TerminarLote(QProcess& p)
{
    ResultadoLote r;
    if (!p.waitForStarted(30000) || !p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.erro = QStringLiteral("o programa não terminou: ") + p.errorString();
        return r;
    }
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.saida = QString::fromUtf8(p.readAllStandardOutput());
    r.erro = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline ResultadoLote RodarLote(const QStringList& argumentos, const QMap<QString, QString>& ambiente = {})
{
    QProcess p;
    IniciarLote(p, argumentos, ambiente);
    return TerminarLote(p);
}

// Users 7 (password 1234), branch 504 in a group, customer 321 with card
// 555 / control 1, a sale of branch 12 with one item.
inline bool PrepararBaseLote(BancoTeste& db)
{
    return db.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (7, 'JOAO DA SILVA', '%1')")
                           .arg(Codifica(QStringLiteral("1234")).replace(u'\'', QStringLiteral("''"))))
        && db.executar(QStringLiteral("INSERT INTO PRC_GRP_ECON_PRC_FILIAL (CD_EMP, CD_FILIAL, CD_GRP_ECON) VALUES (1, 504, 1)"))
        && db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 321, 'MARIA')"))
        && db.executar(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, 321, '555', 1)"))
        && db.executar(QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (8327, 'FLORIANÓPOLIS', 'SC')"));
}

// A killed client's session goes on until the server notices it is gone,
// and finishes what it had been sent (a commit on its way) first.
inline void EsperarSessoesEncerradas(BancoTeste& db)
{
    if (!db.ehPostgres())
        return;
    for (int i = 0; i < 500; ++i) {
        if (db.valor(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                    "AND pid <> pg_backend_pid()"))
                .toInt()
            == 0)
            return;
        QThread::msleep(20);
    }
}

// The rows of `tabela` as text, one line per row in sorted order.
inline QStringList LinhasTabela(BancoTeste& db, const QString& sql)
{
    QStringList r;
    for (const QVariantList& linha : db.linhas(sql)) {
        QStringList valores;
        for (const QVariant& v : linha)
            valores << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        r << valores.join(u'|');
    }
    std::sort(r.begin(), r.end());
    return r;
}

// Every table an import writes, as LinhasTabela.
inline QStringList TabelasDaImportacao(BancoTeste& db)
{
    QStringList r;
    for (const char* t : {"RC_CLI", "RC_CLI_CONV_RC_CLI", "RC_CLI_FIDELI_CARTAO", "RC_CLI_FIDELI_CARTAO_SOLIC",
                          "RC_CLI_FIDELI_PONTOS_CREDITO", "PDV_VD", "PDV_VD_IT_FIDELI_CARTAO", "WEB_CONV_DEMITE_RC_CLI"}) {
        r << QStringLiteral("== ") + QString::fromLatin1(t);
        r << LinhasTabela(db, QStringLiteral("SELECT * FROM ") + QString::fromLatin1(t));
    }
    // Dismissal batches without their time of filing.
    r << QStringLiteral("== WEB_CONV_DEMITE")
      << LinhasTabela(db, QStringLiteral("SELECT CD_CONV_DEMITE, CD_EMP, CD_CONV FROM WEB_CONV_DEMITE"))
      << QStringLiteral("== WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU")
      << LinhasTabela(db, QStringLiteral("SELECT * FROM WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU"));
    return r;
}
