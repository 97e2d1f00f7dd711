#pragma once
// What the tests that interrupt and race the command-line runner share:
// running its test build (lote_teste.cpp), the users and data every run
// logs in with, and the content of the tables a run writes, in an order
// that does not depend on how the rows got there.

#include "../jobs/apoiotrabalhos.h"

#include "db/codificador.h"
#include "jobs/importacao.h"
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

struct Cenario {
    QStringList argumentos; // --tipo and its options
    QString log;
    QStringList linhas;
    QStringList fixture;    // statements run on the fresh database
};

// Eight lines per kind (the stop and resume tests, the simulation's), with occurrences at lines 3 and 4 (where every
// stop lands) and after them, and rows written before and after.
inline Cenario cenario(const QString& tipo)
{
    Cenario c;
    c.argumentos = QStringList{QStringLiteral("--tipo"), tipo};
    if (tipo == u"pontos-avulso") {
        c.log = ArquivosLog::PontosAvulso;
        c.linhas = QStringList{"555#1#10#2024-05-20#20#", "999#9#1#2024-05-20#1#", "998#9#2#2024-05-20#1#",
                               "555#1#4#20-20-2024#1#",   "555#1#30#2024-05-21#20#", "1#2#3",
                               "555#1#40#2024-05-22#20#", "997#9#3#2024-05-20#1#"};
    } else if (tipo == u"pontos") {
        c.log = ArquivosLog::Pontos;
        c.fixture = QStringList{
            "INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, DT_VD, NR_ECF, CD_CLI, ST_VD) VALUES "
            "(1, 12, 1, '2008-11-05', 47, 1, 0), (1, 12, 2, '2008-11-06', 48, 1, 0), (1, 12, 3, '2008-11-07', 49, 1, 0)",
            "INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT) VALUES "
            "(1, 12, 1, 1, 10, 12.34), (1, 12, 1, 2, 11, 50), (1, 12, 2, 1, 10, 25), (1, 12, 3, 1, 10, 99.99)"};
        c.linhas = QStringList{"12#0#555#5/11#0#47", "12#0#999#5/11#0#48", "12#0#555#5/11#0#99", "12#0#555#xx#0#48",
                               "12#0#555#6/11#0#48", "12#0#555",           "12#0#555#7/11#0#49", "12#0#998#5/11#0#47"};
    } else if (tipo == u"fidelidade") {
        c.log = ArquivosLog::Fidelidade;
        const QString resto = QStringLiteral("#A#RUA A#CENTRO#FLORIANÓPOLIS#SC#88010-001#48#32251234#48##x@y.com#F#20/05/1980");
        const QString longe = QStringLiteral("#A#RUA B#CENTRO#LONGE#XX#88010-001#48#32251234#48##x@y.com#M#");
        c.linhas = QStringList{"0627814000000012340#ANA#" + resto,   "0627814000000012350#BIA#" + longe,
                               "0627814000000012360#CAIO#" + longe,  "0627814000000012370#DITO#" + longe,
                               "0627814000000012380#EVA#" + resto,   "555#MARIA SOUZA#" + resto,
                               "0627814000000012390#FABIO#" + resto, "0627814000000012400#GIL#" + longe};
    } else if (tipo == u"fidelidade-parcial") {
        c.log = ArquivosLog::Fidelidade;
        c.fixture = QStringList{"INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, 400, 'JOSE', '11144477735')",
                                "INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, 400, '777', 2)"};
        c.linhas = QStringList{"0627814000000012340#ANA##A",          "0627814000000012350#BIA#111.444.777-35#A",
                               "0627814000000012360#CAIO#111.444.777-35#B", "0627814000000012370#DITO#111.444.777-35#A",
                               "0627814000000012380#EVA##B",           "555#MARIA SOUZA##A",
                               "0627814000000012390#FABIO##A",         "0627814000000012400#GIL#111.444.777-35#A"};
    } else if (tipo == u"mensagens") {
        c.log = ArquivosLog::Mensagem;
        c.fixture = QStringList{
            "INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, 50, 'EMPRESA', '555'), (1, 601, 'UM', '1'), "
            "(1, 602, 'DOIS', '2'), (1, 603, 'TRES', '3')",
            "INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 7, 50)",
            "INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 7, 601, '1'), (1, 7, 602, '2'), "
            "(1, 7, 603, '3')"};
        // Member 601 gets a second message after the stop: appended.
        c.linhas = QStringList{"555#1#Bom dia", "555#91#x", "555#92#x", "999#1#x",
                               "555#2#Ligar",   "555#93#x", "555#1#Passar no RH", "555#94#x"};
    } else {
        c.log = ArquivosLog::Convenio;
        // With the dismissal of the members the file does not list
        // (member 1005, not listed, is dismissed at the end).
        c.argumentos << QStringLiteral("--desativar");
        c.fixture = QStringList{
            "INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES (1, 100, 'EMPRESA', '83451276000113', 5), "
            "(1, 1005, 'AUSENTE', '2', 5)",
            "INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA, STS_CRED) VALUES (1, 10, 1005, '99', 0)",
            "INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 1)",
            "INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)"};
        const QString a = QStringLiteral("83451276000113#");
        const QString b = QStringLiteral("11222333000181#");
        c.linhas = QStringList{a + "ANA#1#0#100,00#0#1", b + "BIA#2#0#100,00#0#1", b + "CAIO#3#0#100,00#0#1",
                               b + "DITO#4#0#100,00#0#1", a + "EVA#5#0#150,00#0#1", a + "FABIO#6#0#200,00#0#1",
                               b + "GIL#7#0#100,00#0#1",  a + "HUGO#8#0#100,00#0#1"};
    }
    return c;
}
