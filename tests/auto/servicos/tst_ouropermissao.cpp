// Permission checks and a supervisor's authorization under the SQL Server
// dialect, on a scripted database: every statement they send is compared
// with the reference file kept beside this test and read by the T-SQL
// grammar, and the supervisor's password is looked for in every statement
// and in the query log.

#include "support/bancoteste.h"
#include "support/operadorteste.h"
#include "support/ourosql.h"
#include "support/sqlserversimulado.h"

#include "db/codificador.h"
#include "db/configuracao.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/logsistema.h"
#include "db/sql.h"
#include "services/permissao.h"

#include <QFile>
#include <QTest>

#include <utility>

namespace {

using Respostas = QList<std::pair<QString, QVariant>>;

const QString Importacao = QStringLiteral("FRM_IMP_CONVENIADO");
const QString Desativacao = QStringLiteral("IMPORTAÇÃO - DESATIVAR O CONVENIADO CASO NÃO SEJA LOCALIZADO NO SISTEMA");
const QDateTime Agora(QDate(2024, 5, 20), QTime(14, 30, 5));
// Quoted on its way into the audit row like any other text.
const QString Estacao = QStringLiteral("ESTACAO D'AGUA 03");

// The supervisor at GLB_AUTR_CONC: each attempt is typed and confirmed as
// "&Ok" does it; a refusal shows its box and leaves the dialog open for the
// next attempt, an authorization closes it.
class OperadorSupervisor : public OperadorTeste {
public:
    bool pedirAutorizacao(const DadosAutorizacao& dados) override
    {
        autorizacoes.append(dados);
        for (const auto& [codigo, senha] : std::as_const(tentativas)) {
            const ResultadoAutorizacao r = conferirAutorizacao(dados, codigo, senha);
            resultados << r;
            if (r == ResultadoAutorizacao::Autorizada)
                return true;
            const TipoMensagem tipo = tipoMensagemAutorizacao(r);
            mostrarMensagem(tipo, mensagemAutorizacao(r), TituloMensagem(tipo));
        }
        return false;
    }
    QStringList textos() const
    {
        QStringList r;
        for (const auto& m : mensagens)
            r << m.titulo + QStringLiteral(": ") + m.texto;
        return r;
    }

    QList<std::pair<QString, QString>> tentativas; // code and password, as typed
    QList<ResultadoAutorizacao> resultados;
};

// The version text changes with every release; the reference files keep a
// mark in its place.
QStringList semVersao(const QStringList& comandos)
{
    const VersaoAplicacao v = Versao();
    const QString versao = TextoSql(textoVersaoAuditoria(v.maior, v.menor, v.revisao));
    QStringList r;
    for (const QString& c : comandos)
        r << QString(c).replace(versao, QStringLiteral("'<VERSAO>'"));
    return r;
}

void conferir(const QString& nome, const QStringList& comandos)
{
    QVERIFY(CompararOuro(nome, semVersao(comandos)));
    const QStringList falhas = VerificarTsql(ComandosSemTransacao(comandos));
    QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(QStringLiteral("\n"))));
}

} // namespace

Q_DECLARE_METATYPE(Respostas)

class TestOuroPermissao : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;

private slots:
    void init()
    {
        // Only the configuration and the application's folder are used: the
        // statements go to the script.
        QVERIFY2(m_db.criar(QStringLiteral("SQLITE"), false), qPrintable(m_db.erro()));
        Global().CodigoUsuario = 7;
        Global().CodigoFilial = 504;
        DefinirNomeComputador([] { return Estacao; });
        DefinirRelogioLogSistema([] { return Agora; });
    }
    void cleanup()
    {
        DefinirNomeComputador({});
        DefinirRelogioLogSistema({});
        Global().CodigoUsuario = 0;
        Global().CodigoFilial = 0;
        m_db.destruir();
    }

    // A user who is not the administrator, checked on the deactivation and
    // on a window action: a procedure met for the first time (registered
    // and linked to its window), a known one, and a window right refused.
    void verificar_data()
    {
        QTest::addColumn<QString>("ouro");
        QTest::addColumn<int>("acao");
        QTest::addColumn<QString>("nmForm");
        QTest::addColumn<int>("cdProcd");
        QTest::addColumn<QString>("dsProcd");
        QTest::addColumn<Respostas>("respostas");
        QTest::addColumn<bool>("esperado");
        QTest::addColumn<QString>("mensagem");

        QTest::newRow("procedimento novo negado")
            << QStringLiteral("permissao-procedimento-novo") << 6 << Importacao << 252 << Desativacao
            << Respostas{{QStringLiteral("From GLB_FRMS Where"), 10}} << false << QString();
        QTest::newRow("procedimento conhecido concedido")
            << QStringLiteral("permissao-procedimento-conhecido") << 6 << QStringLiteral("frm_d'agua ") << 254
            << QStringLiteral("CONFERIR O PREÇO D'ÁGUA")
            << Respostas{{QStringLiteral("From GLB_PROCD_OUTR Where CD_OUTR_PROCD = 254"), 254},
                         {QStringLiteral("From GLB_FRMS Where NM_FRM = 'FRM_D''AGUA '"), 12},
                         {QStringLiteral("From GLB_PROCD_OUTR_GLB_FRMS Where CD_FRM = 12 AND CD_OUTR_PROCD = 254"), 12},
                         {QStringLiteral("GLB_USU_GRP.CD_USU = 7 AND GLB_GRP_USU_AUTR.CD_PROCD = 254"), 1}}
            << true << QString();
        QTest::newRow("janela negada")
            << QStringLiteral("permissao-janela") << 1 << QStringLiteral(" FRM_D'AGUA") << 0 << QString()
            << Respostas{} << false << QStringLiteral("Advertência: Usuário não autorizado.");
    }

    void verificar()
    {
        QFETCH(QString, ouro);
        QFETCH(int, acao);
        QFETCH(QString, nmForm);
        QFETCH(int, cdProcd);
        QFETCH(QString, dsProcd);
        QFETCH(Respostas, respostas);
        QFETCH(bool, esperado);
        QFETCH(QString, mensagem);
        OperadorSupervisor op;
        SqlServerSimulado sim;
        for (const auto& [padrao, valor] : std::as_const(respostas))
            sim.responderValor(padrao, valor);

        QCOMPARE(VerificarPermissao(7, acao, nmForm, cdProcd, dsProcd, false, 0, 1), esperado);
        QCOMPARE(op.textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        QVERIFY(op.autorizacoes.isEmpty());
        QVERIFY(op.dialogos.isEmpty());
        conferir(ouro, sim.comandos);
    }

    // The logged-in user lacks the deactivation; the supervisor types a
    // wrong password, then the right one in other letter case. The check
    // made for the supervisor audits under the logged-in user, and the
    // authorization row takes the next key, the supervisor and the cash
    // register. Neither password, nor the stored one, is sent or logged.
    void autorizacao()
    {
        const QString errada = QStringLiteral("Sol-Nascente#4");
        const QString certa = QStringLiteral("LUA-cheia#7");
        const QString armazenada = Codifica(QStringLiteral("lua-CHEIA#7"));
        QFile::remove(ArquivoLogSistema(Agora.date()));
        QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), m_db.arquivoIni()));

        OperadorSupervisor op;
        op.tentativas = {{QStringLiteral("042"), errada}, {QStringLiteral("042"), certa}};
        SqlServerSimulado sim;
        sim.responderValor(QStringLiteral("From GLB_PROCD_OUTR Where CD_OUTR_PROCD = 252"), 252);
        sim.responderValor(QStringLiteral("From GLB_FRMS Where NM_FRM = 'FRM_IMP_CONVENIADO'"), 10);
        sim.responderValor(QStringLiteral("From GLB_PROCD_OUTR_GLB_FRMS Where CD_FRM = 10 AND CD_OUTR_PROCD = 252"), 10);
        sim.responderValor(QStringLiteral("GLB_USU_GRP.CD_USU = 42 AND GLB_GRP_USU_AUTR.CD_PROCD = 252"), 2);
        sim.responder(QStringLiteral("From GLB_USU Where GLB_USU.CD_USU = 42"),
                      {QStringLiteral("CD_USU"), QStringLiteral("NM_USU"), QStringLiteral("SENHA")},
                      {{42, QStringLiteral("JOANA D'ARC"), armazenada}});
        sim.responderValor(QStringLiteral("FROM GLB_AUTR_CONC"), 41);

        const bool resposta = VerificarPermissao(7, 6, Importacao, 252, Desativacao, true, 3);
        GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("0"), m_db.arquivoIni());
        QVERIFY(resposta);
        QCOMPARE(op.resultados, (QList<ResultadoAutorizacao>{ResultadoAutorizacao::SenhaInvalida, ResultadoAutorizacao::Autorizada}));
        QCOMPARE(op.textos(), QStringList{QStringLiteral("Informação: Senha inválida!")});
        conferir(QStringLiteral("autorizacao"), sim.comandos);

        QFile log(ArquivoLogSistema(Agora.date()));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        const QString texto = QString::fromLatin1(log.readAll());
        // The log was written: the supervisor's look-up and the row are in it.
        QVERIFY(texto.contains(QStringLiteral("GLB_USU.SENHA From GLB_USU Where GLB_USU.CD_USU = 42")));
        QVERIFY(texto.contains(QStringLiteral("Insert Into GLB_AUTR_CONC")));
        for (const QString& segredo : {errada, certa, armazenada}) {
            for (const QString& c : std::as_const(sim.comandos))
                QVERIFY2(!c.contains(segredo, Qt::CaseInsensitive), qPrintable(c));
            QVERIFY2(!texto.contains(segredo, Qt::CaseInsensitive), qPrintable(segredo));
            QVERIFY(!Global().UltimoSql.contains(segredo, Qt::CaseInsensitive));
        }
    }
};

QTEST_GUILESS_MAIN(TestOuroPermissao)
#include "tst_ouropermissao.moc"
