// VerificarPermissao and the supervisor's side of an authorization, on
// SQLite and PostgreSQL: the administrator who passes unchecked, the grant
// of every right, window rights only from groups in use, named procedures
// registered on first use and linked to their window, the audit row of
// every check, the request for an authorization, and the password that
// never leaves the comparison.
#include "support/bancoteste.h"
#include "support/operadorteste.h"
#include "support/permissoesteste.h"

#include "db/configuracao.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/logsistema.h"
#include "db/codificador.h"
#include "db/sql.h"
#include "services/login.h"
#include "services/permissao.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTest>

namespace {

// Notes whether the hourglass was ever asked for, and what the pointer was
// while an authorization was being asked.
class OperadorPermissao : public OperadorTeste {
public:
    // Remembers whether the hourglass was ever switched on, then forwards to the base class so
    // that its ocupado flag stays current for pedirAutorizacao and the checks after the call.
    void ponteiroOcupado(bool o) override
    {
        ficouOcupado = ficouOcupado || o;
        OperadorTeste::ponteiroOcupado(o);
    }
    // Takes a snapshot of the pointer state at the moment the request arrives, then lets the base
    // class record the request and give the answer the test queued in respostasAutorizacao.
    bool pedirAutorizacao(const DadosAutorizacao& dados) override
    {
        ocupadoAoPedir = ocupado;
        return OperadorTeste::pedirAutorizacao(dados);
    }
    // Joins each recorded message as "title: text", the form of the expected strings such as
    // "Advertência: Usuário não autorizado.".
    QStringList textos() const
    {
        QStringList r;
        for (const auto& m : mensagens)
            r << m.titulo + QStringLiteral(": ") + m.texto;
        return r;
    }
    bool ficouOcupado = false;
    // Starts true, so pedeAutorizacao passes its pointer check only if a request really arrived
    // while the pointer was normal.
    bool ocupadoAoPedir = true;
};

// One row of the verificar table, with fields in the order of VerificarPermissao's arguments
// followed by the three expectations; the texts are UTF-8 because messages carry accents.
struct Caso {
    const char* nome;
    int logado;
    int cdUsu;
    int acao;
    const char* nmForm;
    int cdProcd;
    const char* dsProcd;
    int soPrivilegio;
    bool ignoraPrivilegio;
    int mostraMensagem;
    bool esperado;
    bool audita;
    const char* mensagem; // "" for none
};

// Lists the audit rows as "CD_USU|ACAO_FRM" in key order, so a list comparison also checks the
// order in which the checks wrote them.
QStringList auditoria(BancoTeste& banco)
{
    QStringList r;
    for (const auto& l : banco.linhas(QStringLiteral("SELECT CD_USU, ACAO_FRM FROM GLB_USU_AUDITORIA ORDER BY CD_AUDITORIA")))
        r << l[0].toString() + u'|' + l[1].toString();
    return r;
}

// Lists the registered procedures as "code|description", sorted by code so that expected lists do
// not depend on insertion order.
QStringList procedimentos(BancoTeste& banco)
{
    QStringList r;
    for (const auto& l : banco.linhas(QStringLiteral("SELECT CD_OUTR_PROCD, DS_OUTR_PROCD FROM GLB_PROCD_OUTR ORDER BY CD_OUTR_PROCD")))
        r << l[0].toString() + u'|' + l[1].toString();
    return r;
}

// Lists the procedure-to-window links as "window|procedure", sorted by both columns.
QStringList ligacoes(BancoTeste& banco)
{
    QStringList r;
    for (const auto& l : banco.linhas(QStringLiteral("SELECT CD_FRM, CD_OUTR_PROCD FROM GLB_PROCD_OUTR_GLB_FRMS ORDER BY CD_FRM, CD_OUTR_PROCD")))
        r << l[0].toString() + u'|' + l[1].toString();
    return r;
}

const QString Importacao = QStringLiteral("FRM_IMP_CONVENIADO");

} // namespace

class TstPermissao : public QObject {
    Q_OBJECT
private:
    // Rebuilt for every case by abrir, so that messages, requests and pointer history of one case
    // never reach the next.
    std::unique_ptr<OperadorPermissao> m_op;
    // Kept across the cases of one product and released in cleanupTestCase; abrir replaces it when
    // the product changes or when a case altered it.
    std::unique_ptr<BancoTeste> m_banco;

    // The cases of one product share a database (made anew after a case
    // that changes its tables or its configuration): what the checks write
    // is undone in between.
    bool abrir(const QString& produto, int logado = Permissoes::Joao)
    {
        m_op = std::make_unique<OperadorPermissao>();
        // The logged-in user is cut to 16 bits on its way into the global state; every code used
        // in this file fits.
        Global().CodigoUsuario = qint16(logado);
        Global().CodigoFilial = 504;
        // Reuse is allowed only for the same product and untouched tables;
        // DesfazerEscritasPermissoes then removes what the previous case wrote, and its result
        // decides whether the case can go on.
        if (m_banco && m_banco->produto() == produto && !m_tabelasAlteradas)
            return DesfazerEscritasPermissoes(*m_banco);
        // Cleared before a new database is built, because the new one starts from the prepared
        // tables and configuration.
        m_tabelasAlteradas = false;
        m_banco = std::make_unique<BancoTeste>();
        if (!m_banco->criar(produto)) {
            qWarning("%s", qPrintable(m_banco->erro()));
            return false;
        }
        // Seeds the users, groups, windows and procedures the cases rely on; a failure here fails
        // the QVERIFY around abrir.
        return PrepararPermissoes(*m_banco);
    }
    // Set by a case that writes the administrator key or rebuilds a table, so that the next abrir
    // builds a fresh database instead of undoing writes.
    bool m_tabelasAlteradas = false;

private slots:
    // Only the operator and the globals are reset here; the database is left for the next case of
    // the same product.
    void cleanup()
    {
        m_op.reset();
        Global().CodigoUsuario = 0;
        Global().CodigoFilial = 0;
    }
    void cleanupTestCase() { m_banco.reset(); }

    void verificar_data();
    void verificar();
    void administrador_data();
    void administrador();
    void registroDoProcedimento_data();
    void registroDoProcedimento();
    void falhaNoRegistro_data() { AdicionarProdutos(); }
    void falhaNoRegistro();
    void colunasDaAuditoria_data();
    void colunasDaAuditoria();
    void textosViramLiterais_data() { AdicionarProdutos(); }
    void textosViramLiterais();
    void versaoDaAuditoria_data();
    void versaoDaAuditoria();
    void pedeAutorizacao_data();
    void pedeAutorizacao();
    void semJanelaNinguemAutoriza_data() { AdicionarProdutos(); }
    void semJanelaNinguemAutoriza();
    void conferirAutorizacao_data();
    void conferirAutorizacao();
    void autorizacaoDoDialogoAudita_data() { AdicionarProdutos(); }
    void autorizacaoDoDialogoAudita();
    void senhaNaoVaiAoLog_data() { AdicionarProdutos(); }
    void senhaNaoVaiAoLog();
};

void TstPermissao::verificar_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<int>("logado");
    QTest::addColumn<int>("cdUsu");
    QTest::addColumn<int>("acao");
    QTest::addColumn<QString>("nmForm");
    QTest::addColumn<int>("cdProcd");
    QTest::addColumn<QString>("dsProcd");
    QTest::addColumn<int>("soPrivilegio");
    QTest::addColumn<bool>("ignoraPrivilegio");
    QTest::addColumn<int>("mostraMensagem");
    QTest::addColumn<bool>("esperado");
    QTest::addColumn<bool>("audita");
    QTest::addColumn<QString>("mensagem");
    // Users 1 and 43 pass without any right (1 with no audit row and no pointer change),
    // grant-only checks (SoPrivilegio 1) write no audit row when refused, and a missing or blank
    // description is refused with its own message before any registration.
    static const Caso casos[] = {
        // name, logged in, CdUsu, Acao, NmForm, CdProcd, DsProcd, SoPrivilegio, IgnoraPrivilegio, MostraMensagem,
        // answer, audit row, message
        {"administrador passa sem direito", 1, 7, 1, "FRM_IMP_CONVENIADO", 0, "", 0, false, 1, true, false, ""},
        {"administrador passa em procedimento novo", 1, 7, 6, "FRM_IMP_CONVENIADO", 900, "NOVO", 0, false, 0, true, false, ""},
        {"administrador passa so privilegio", 1, 7, 0, "FRM_IMP_CONVENIADO", 0, "", 1, true, 0, true, false, ""},
        {"janela concedida", 7, 7, 0, "FRM_IMP_CONVENIADO", 0, "", 0, false, 0, true, true, ""},
        {"janela com brancos no nome", 7, 7, 0, "  FRM_IMP_CONVENIADO  ", 0, "", 0, false, 0, true, true, ""},
        {"janela negada sem mensagem", 7, 7, 1, "FRM_IMP_CONVENIADO", 0, "", 0, false, 0, false, true, ""},
        {"janela negada com mensagem", 7, 7, 1, "FRM_IMP_CONVENIADO", 0, "", 0, false, 1, false, true,
         "Advertência: Usuário não autorizado."},
        {"direito so em outra janela", 7, 7, 2, "FRM_IMP_CONVENIADO", 0, "", 0, false, 1, false, true,
         "Advertência: Usuário não autorizado."},
        {"outro usuario conferido", 7, 42, 3, "FRM_IMP_CONVENIADO", 0, "", 0, false, 0, true, true, ""},
        {"acao sem texto", 7, 7, 5, "FRM_IMP_CONVENIADO", 0, "", 0, false, 0, false, true, ""},
        {"TD_PRIV em janela", 43, 43, 4, "FRM_QUALQUER", 0, "", 0, false, 0, true, true, ""},
        {"TD_PRIV em procedimento novo", 43, 43, 6, "FRM_IMP_CONVENIADO", 900, "NOVO", 0, false, 0, true, true, ""},
        {"TD_PRIV ignorado em janela", 43, 43, 4, "FRM_IMP_CONVENIADO", 0, "", 0, true, 1, false, true,
         "Advertência: Usuário não autorizado."},
        {"TD_PRIV ignorado em procedimento", 43, 43, 6, "FRM_IMP_CONVENIADO", 252, "DESATIVAR", 0, true, 0, false, true, ""},
        {"so privilegio com TD_PRIV", 43, 43, 0, "FRM_IMP_CONVENIADO", 0, "", 1, false, 1, true, true, ""},
        {"so privilegio sem TD_PRIV", 7, 7, 0, "FRM_IMP_CONVENIADO", 0, "", 1, false, 1, false, false, ""},
        {"so privilegio ignorado", 43, 43, 0, "FRM_IMP_CONVENIADO", 0, "", 1, true, 1, false, false, ""},
        {"so privilegio de grupo fora de uso", 7, 45, 0, "FRM_IMP_CONVENIADO", 0, "", 1, false, 0, true, true, ""},
        {"grupo fora de uso nao da janela", 44, 44, 2, "FRM_IMP_CONVENIADO", 0, "", 0, false, 0, false, true, ""},
        {"grupo fora de uso da procedimento", 44, 44, 6, "FRM_IMP_CONVENIADO", 300, "PROCEDIMENTO EXISTENTE", 0, false, 0,
         true, true, ""},
        {"grupo fora de uso da TD_PRIV", 45, 45, 2, "FRM_IMP_CONVENIADO", 0, "", 0, false, 0, true, true, ""},
        {"procedimento concedido", 42, 42, 6, "FRM_IMP_CONVENIADO", 252, "DESATIVAR", 0, false, 0, true, true, ""},
        {"procedimento negado", 7, 7, 6, "FRM_IMP_CONVENIADO", 252, "DESATIVAR", 0, false, 1, false, true, ""},
        {"procedimento com TP_PROCD 0", 7, 7, 6, "FRM_IMP_CONVENIADO", 253, "OUTRO", 0, false, 0, false, true, ""},
        {"procedimento sem descricao", 7, 7, 6, "FRM_IMP_CONVENIADO", 252, "", 0, false, 0, false, true,
         "Advertência: Informe a descrição do procedimento."},
        {"procedimento so de brancos", 42, 42, 6, "FRM_IMP_CONVENIADO", 252, "   ", 0, false, 0, false, true,
         "Advertência: Informe a descrição do procedimento."},
    };
    // Every case is repeated for each product, named "product case".
    for (const QString& p : ProdutosTeste())
        for (const Caso& c : casos)
            QTest::addRow("%s %s", qPrintable(p), c.nome)
                << p << c.logado << c.cdUsu << c.acao << QString::fromUtf8(c.nmForm) << c.cdProcd << QString::fromUtf8(c.dsProcd)
                << c.soPrivilegio << c.ignoraPrivilegio << c.mostraMensagem << c.esperado << c.audita
                << QString::fromUtf8(c.mensagem);
}

void TstPermissao::verificar()
{
    QFETCH(QString, produto);
    QFETCH(int, logado);
    QFETCH(int, cdUsu);
    QFETCH(int, acao);
    QFETCH(QString, nmForm);
    QFETCH(int, cdProcd);
    QFETCH(QString, dsProcd);
    QFETCH(int, soPrivilegio);
    QFETCH(bool, ignoraPrivilegio);
    QFETCH(int, mostraMensagem);
    QFETCH(bool, esperado);
    QFETCH(bool, audita);
    QFETCH(QString, mensagem);
    QVERIFY(abrir(produto, logado));
    // Snapshot taken before the call so that the expected list after it can be derived from it.
    const QStringList antes = procedimentos(*m_banco);

    // Nobody to ask: the request for an authorization would answer yes.
    m_op->respostasAutorizacao = {true};
    // The sixth argument false means no authorization may be requested, so the answer comes from
    // the rights alone.
    const bool resposta = VerificarPermissao(cdUsu, acao, nmForm, cdProcd, dsProcd, false, 0, qint16(mostraMensagem),
                                             qint16(soPrivilegio), ignoraPrivilegio);
    QCOMPARE(resposta, esperado);
    QCOMPARE(m_op->textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
    QVERIFY(m_op->autorizacoes.isEmpty());
    QVERIFY(m_op->dialogos.isEmpty());
    // Whatever the answer, the pointer must be back to normal when the call returns.
    QVERIFY(!m_op->ocupado);
    // The administrator's checks do not even touch the pointer.
    QCOMPARE(m_op->ficouOcupado, logado != Permissoes::Admin);

    const QStringList linhas = auditoria(*m_banco);
    if (audita) {
        QCOMPARE(linhas.size(), 1);
        // The audit row carries the logged-in user, not the one checked: "outro usuario conferido"
        // is logged in as 7, checks 42 and expects a row starting "7|".
        QVERIFY2(linhas[0].startsWith(QString::number(logado) + u'|'), qPrintable(linhas[0]));
    } else {
        QVERIFY2(linhas.isEmpty(), qPrintable(linhas.join(u'\n')));
    }
    // Only a named procedure checked beyond the administrator and the
    // grant-only check registers anything, and only when it is new.
    QStringList depois = antes;
    // Predicts a registration for action 6 by a non-administrator outside a grant-only check, with
    // a non-blank description not yet listed; for example "TD_PRIV em procedimento novo" adds
    // "900|NOVO".
    if (acao == 6 && logado != Permissoes::Admin && soPrivilegio != 1 && !dsProcd.trimmed().isEmpty()
        && !antes.contains(QString::number(cdProcd) + u'|' + dsProcd)) {
        depois << QString::number(cdProcd) + u'|' + dsProcd;
        // Sorted by the numeric code to match the ORDER BY CD_OUTR_PROCD of procedimentos.
        std::sort(depois.begin(), depois.end(), [](const QString& a, const QString& b) {
            return a.section(u'|', 0, 0).toInt() < b.section(u'|', 0, 0).toInt();
        });
    }
    QCOMPARE(procedimentos(*m_banco), depois);
    // A check that writes no audit row is expected to link no procedure to a window either.
    if (!audita)
        QVERIFY(ligacoes(*m_banco).isEmpty());
}

void TstPermissao::administrador_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<bool>("gravarChave");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<int>("logado");
    QTest::addColumn<bool>("passaSemAuditoria");
    // The key "Usuario Administrador": absent or empty leaves user 1 as administrator, a number
    // names the administrator with leading zeros ignored ("007" is 7), and 0, a negative or a
    // non-number names nobody, not even user 1.
    for (const QString& p : ProdutosTeste()) {
        QTest::addRow("%s sem chave, usuario 1", qPrintable(p)) << p << false << "" << 1 << true;
        QTest::addRow("%s sem chave, usuario 7", qPrintable(p)) << p << false << "" << 7 << false;
        QTest::addRow("%s chave vazia, usuario 1", qPrintable(p)) << p << true << "" << 1 << true;
        QTest::addRow("%s chave 7, usuario 7", qPrintable(p)) << p << true << "7" << 7 << true;
        QTest::addRow("%s chave 007, usuario 7", qPrintable(p)) << p << true << "007" << 7 << true;
        QTest::addRow("%s chave 7, usuario 1", qPrintable(p)) << p << true << "7" << 1 << false;
        QTest::addRow("%s chave 0, usuario 1", qPrintable(p)) << p << true << "0" << 1 << false;
        QTest::addRow("%s chave 0, sem login", qPrintable(p)) << p << true << "0" << 0 << false;
        QTest::addRow("%s chave invalida, usuario 1", qPrintable(p)) << p << true << "ADMIN" << 1 << false;
        QTest::addRow("%s chave negativa, sem login", qPrintable(p)) << p << true << "-1" << 0 << false;
    }
}

void TstPermissao::administrador()
{
    QFETCH(QString, produto);
    QFETCH(bool, gravarChave);
    QFETCH(QString, valor);
    QFETCH(int, logado);
    QFETCH(bool, passaSemAuditoria);
    QVERIFY(abrir(produto, logado));
    // A database whose configuration names an administrator is not used
    // again: the next case may need the key absent.
    m_tabelasAlteradas = gravarChave;
    if (gravarChave)
        QVERIFY(GravarIni(Ini::SecaoOutros, QStringLiteral("Usuario Administrador"), valor, m_banco->arquivoIni()));
    // A right nobody holds, on a procedure nobody registered.
    const bool resposta = VerificarPermissao(logado, 6, Importacao, 900, QStringLiteral("PROCEDIMENTO NOVO"), true);
    // An administrator passes and leaves no trace: no audit row, no registration of 900, no
    // request.
    QCOMPARE(resposta, passaSemAuditoria);
    QCOMPARE(auditoria(*m_banco).isEmpty(), passaSemAuditoria);
    QCOMPARE(procedimentos(*m_banco).contains(QStringLiteral("900|PROCEDIMENTO NOVO")), !passaSemAuditoria);
    // Everyone else is asked for an authorization (answered "no").
    QCOMPARE(m_op->autorizacoes.isEmpty(), passaSemAuditoria);
}

void TstPermissao::registroDoProcedimento_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<int>("usuario");
    QTest::addColumn<QString>("nmForm");
    QTest::addColumn<int>("cdProcd");
    QTest::addColumn<QString>("dsProcd");
    QTest::addColumn<QStringList>("procedimentosEsperados");
    QTest::addColumn<QStringList>("ligacoesEsperadas");
    const QString d = Permissoes::Desativacao();
    for (const QString& p : ProdutosTeste()) {
        // FRM_IMP_CONVENIADO is expected as window 10, so a new procedure 252 is registered beside
        // the seeded 300 and linked as "10|252".
        QTest::addRow("%s novo, janela cadastrada", qPrintable(p))
            << p << 7 << Importacao << 252 << d << QStringList{QStringLiteral("252|") + d, QStringLiteral("300|PROCEDIMENTO EXISTENTE")}
            << QStringList{QStringLiteral("10|252")};
        // The window name is matched without regard to letter case.
        QTest::addRow("%s nome da janela em minusculas", qPrintable(p))
            << p << 7 << QStringLiteral("frm_imp_conveniado") << 252 << d
            << QStringList{QStringLiteral("252|") + d, QStringLiteral("300|PROCEDIMENTO EXISTENTE")} << QStringList{QStringLiteral("10|252")};
        // An unknown window still gets the procedure registered, but with no link.
        QTest::addRow("%s janela nao cadastrada", qPrintable(p))
            << p << 7 << QStringLiteral("FRM_INEXISTENTE") << 252 << d
            << QStringList{QStringLiteral("252|") + d, QStringLiteral("300|PROCEDIMENTO EXISTENTE")} << QStringList();
        // A known code keeps its stored description ("PROCEDIMENTO EXISTENTE"), yet gains the link
        // to this window.
        QTest::addRow("%s ja cadastrado com outra descricao", qPrintable(p))
            << p << 44 << Importacao << 300 << QStringLiteral("OUTRA DESCRICAO") << QStringList{QStringLiteral("300|PROCEDIMENTO EXISTENTE")}
            << QStringList{QStringLiteral("10|300")};
        QTest::addRow("%s por quem tem todos os direitos", qPrintable(p))
            << p << 43 << Importacao << 252 << d << QStringList{QStringLiteral("252|") + d, QStringLiteral("300|PROCEDIMENTO EXISTENTE")}
            << QStringList{QStringLiteral("10|252")};
    }
}

void TstPermissao::registroDoProcedimento()
{
    QFETCH(QString, produto);
    QFETCH(int, usuario);
    QFETCH(QString, nmForm);
    QFETCH(int, cdProcd);
    QFETCH(QString, dsProcd);
    QFETCH(QStringList, procedimentosEsperados);
    QFETCH(QStringList, ligacoesEsperadas);
    QVERIFY(abrir(produto, usuario));
    // The answer is not fixed by the data; the second call only has to repeat it.
    const bool primeira = VerificarPermissao(usuario, 6, nmForm, cdProcd, dsProcd);
    QCOMPARE(procedimentos(*m_banco), procedimentosEsperados);
    QCOMPARE(ligacoes(*m_banco), ligacoesEsperadas);
    // Asking again registers nothing more and answers the same.
    QCOMPARE(VerificarPermissao(usuario, 6, nmForm, cdProcd, dsProcd), primeira);
    QCOMPARE(procedimentos(*m_banco), procedimentosEsperados);
    QCOMPARE(ligacoes(*m_banco), ligacoesEsperadas);
    // One audit row for each of the two calls.
    QCOMPARE(auditoria(*m_banco).size(), 2);
    QVERIFY(m_op->dialogos.isEmpty());
}

void TstPermissao::falhaNoRegistro()
{
    // A registration the database refuses: the check answers no, even for a
    // user who holds every right, and nothing else is written.
    QFETCH(QString, produto);
    // Gerente holds every right, so only the refused registration can make the answer no.
    QVERIFY(abrir(produto, Permissoes::Gerente));
    // Marked because the table is replaced below and must not be reused by the next case.
    m_tabelasAlteradas = true;
    QVERIFY(m_banco->executar(QStringLiteral("DROP TABLE GLB_PROCD_OUTR")));
    // The CHECK refuses codes from 1000 up, so inserting procedure 5000 fails.
    QVERIFY(m_banco->executar(QStringLiteral(
        "CREATE TABLE GLB_PROCD_OUTR (CD_OUTR_PROCD INTEGER NOT NULL, DS_OUTR_PROCD VARCHAR(200), CHECK (CD_OUTR_PROCD < 1000))")));
    QVERIFY(!VerificarPermissao(Permissoes::Gerente, 6, Importacao, 5000, QStringLiteral("PROCEDIMENTO RECUSADO"), true));
    // The failed registration is reported with the description in an information box.
    QCOMPARE(m_op->textos(), QStringList{QStringLiteral("Informação: Não foi possível cadastrar o procedimento PROCEDIMENTO RECUSADO")});
    QVERIFY(m_op->dialogos.isEmpty());
    QVERIFY(m_op->autorizacoes.isEmpty());
    QVERIFY(!m_op->ocupado);
    QVERIFY(auditoria(*m_banco).isEmpty());
    QVERIFY(ligacoes(*m_banco).isEmpty());
}

void TstPermissao::colunasDaAuditoria_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<int>("acao");
    QTest::addColumn<QString>("nmForm");
    QTest::addColumn<QString>("dsProcd");
    QTest::addColumn<QString>("acaoFrm");
    // Action codes map to fixed texts: 0 "Abrir", 1 "Inclusão", 2 "Alteração", 3 "Pesquisa", 4
    // "Exclui", 5 none, and 6 the procedure's description.
    const QString d = Permissoes::Desativacao();
    for (const QString& p : ProdutosTeste()) {
        QTest::addRow("%s abrir", qPrintable(p)) << p << 0 << Importacao << "" << "FRM_IMP_CONVENIADO=> Abrir";
        QTest::addRow("%s inclusao", qPrintable(p)) << p << 1 << Importacao << "" << "FRM_IMP_CONVENIADO=> Inclusão";
        // The description "IGNORADA" passed with action 2 does not reach the row, because only
        // action 6 writes it.
        QTest::addRow("%s alteracao", qPrintable(p)) << p << 2 << Importacao << "IGNORADA" << "FRM_IMP_CONVENIADO=> Alteração";
        QTest::addRow("%s pesquisa", qPrintable(p)) << p << 3 << Importacao << "" << "FRM_IMP_CONVENIADO=> Pesquisa";
        QTest::addRow("%s exclui", qPrintable(p)) << p << 4 << Importacao << "" << "FRM_IMP_CONVENIADO=> Exclui";
        QTest::addRow("%s codigo sem texto", qPrintable(p)) << p << 5 << Importacao << "" << "FRM_IMP_CONVENIADO=> ";
        QTest::addRow("%s desativacao", qPrintable(p)) << p << 6 << Importacao << d << QStringLiteral("FRM_IMP_CONVENIADO=> ") + d;
        // Blanks around the window name and the description are trimmed before they are joined as
        // "window=> text".
        QTest::addRow("%s textos com brancos", qPrintable(p))
            << p << 6 << QStringLiteral("  FRM_IMP_CONVENIADO ") << QStringLiteral("  CONFERIR  ") << "FRM_IMP_CONVENIADO=> CONFERIR";
    }
}

void TstPermissao::colunasDaAuditoria()
{
    // The check is for the supervisor; the row names the logged-in user,
    // the computer, the system, its version and the branch.
    QFETCH(QString, produto);
    QFETCH(int, acao);
    QFETCH(QString, nmForm);
    QFETCH(QString, dsProcd);
    QFETCH(QString, acaoFrm);
    QVERIFY(abrir(produto, Permissoes::Joao));
    // The answer is not checked here; only the audit row it writes matters.
    VerificarPermissao(Permissoes::Supervisora, acao, nmForm, 252, dsProcd);
    const auto l = m_banco->linhas(
        QStringLiteral("SELECT CD_USU, ACAO_FRM, MAQUINA, SISTEMA, VERSAO, CD_FILIAL FROM GLB_USU_AUDITORIA"));
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0][0].toInt(), Permissoes::Joao);
    QCOMPARE(l[0][1].toString(), acaoFrm);
    // The machine column holds the host name passed through NomeProprio, or NULL when that gives
    // an empty text.
    const QString maquina = NomeProprio(QSysInfo::machineHostName());
    if (maquina.isEmpty())
        QVERIFY(l[0][2].isNull());
    else
        QCOMPARE(l[0][2].toString(), maquina);
    QCOMPARE(l[0][3].toString(), QStringLiteral("ImportaConveniado"));
    const VersaoAplicacao v = Versao();
    QCOMPARE(l[0][4].toString(), textoVersaoAuditoria(v.maior, v.menor, v.revisao));
    // 504 is the branch abrir puts in the global state.
    QCOMPARE(l[0][5].toInt(), 504);
}

void TstPermissao::textosViramLiterais()
{
    // Quotes in window names and descriptions are text, not SQL.
    QFETCH(QString, produto);
    QVERIFY(abrir(produto, Permissoes::Gerente));
    // The text closes a quote and appends a second statement, so it reaches the tables verbatim
    // only if it is treated as a literal.
    const QString perigosa = QStringLiteral("X'); DROP TABLE GLB_USU; --");
    QVERIFY(VerificarPermissao(Permissoes::Gerente, 6, QStringLiteral("FRM_D'AGUA"), 254, perigosa));
    QVERIFY(m_op->dialogos.isEmpty());
    QVERIFY(procedimentos(*m_banco).contains(QStringLiteral("254|") + perigosa));
    QCOMPARE(ligacoes(*m_banco), QStringList{QStringLiteral("12|254")});
    // Stored verbatim with the quote in the window name, and GLB_USU still holds the 8 seeded
    // users, so no extra statement ran.
    QCOMPARE(auditoria(*m_banco), QStringList{QStringLiteral("43|FRM_D'AGUA=> ") + perigosa});
    QCOMPARE(m_banco->contar(QStringLiteral("GLB_USU")), 8);

    // A window right looked up by a name with a quote.
    QVERIFY(!VerificarPermissao(Permissoes::Joao, 0, QStringLiteral("FRM_D'AGUA'; --"), 0, QString(), false, 0, 1));
    QVERIFY(m_op->dialogos.isEmpty());
}

void TstPermissao::versaoDaAuditoria_data()
{
    QTest::addColumn<int>("maior");
    QTest::addColumn<int>("menor");
    QTest::addColumn<int>("revisao");
    QTest::addColumn<QString>("texto");
    // Major and minor take two digits each; the revision is split into hundreds and remainder, the
    // remainder unpadded, as 345 gives "03.45", 5 gives "00.5" and 12345 gives "12.45".
    QTest::newRow("1.2 revisao 345") << 1 << 2 << 345 << "01.02.03.45";
    QTest::newRow("1.2 revisao 5") << 1 << 2 << 5 << "01.02.00.5";
    QTest::newRow("2.0 revisao 7") << 2 << 0 << 7 << "02.00.00.7";
    QTest::newRow("1.2 revisao 45") << 1 << 2 << 45 << "01.02.00.45";
    QTest::newRow("10.11 revisao 1234") << 10 << 11 << 1234 << "10.11.12.34";
    QTest::newRow("1.2 revisao 0") << 1 << 2 << 0 << "01.02.00.0";
    QTest::newRow("1.2 revisao 12345") << 1 << 2 << 12345 << "01.02.12.45";
}

void TstPermissao::versaoDaAuditoria()
{
    QFETCH(int, maior);
    QFETCH(int, menor);
    QFETCH(int, revisao);
    QFETCH(QString, texto);
    QCOMPARE(textoVersaoAuditoria(maior, menor, revisao), texto);
}

void TstPermissao::pedeAutorizacao_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<int>("usuario");
    QTest::addColumn<int>("acao");
    QTest::addColumn<bool>("respostaDoSupervisor");
    QTest::addColumn<bool>("pergunta");
    QTest::addColumn<bool>("esperado");
    // Only action 6 by a user lacking the right asks: 42 holds it, 43 has TD_PRIV, and window
    // action 2 is refused without asking even when the supervisor would say yes.
    for (const QString& p : ProdutosTeste()) {
        QTest::addRow("%s supervisor autoriza", qPrintable(p)) << p << 7 << 6 << true << true << true;
        QTest::addRow("%s supervisor nao autoriza", qPrintable(p)) << p << 7 << 6 << false << true << false;
        QTest::addRow("%s quem tem o direito nao pergunta", qPrintable(p)) << p << 42 << 6 << false << false << true;
        QTest::addRow("%s TD_PRIV nao pergunta", qPrintable(p)) << p << 43 << 6 << false << false << true;
        QTest::addRow("%s acao de janela nunca pergunta", qPrintable(p)) << p << 7 << 2 << true << false << false;
    }
}

void TstPermissao::pedeAutorizacao()
{
    QFETCH(QString, produto);
    QFETCH(int, usuario);
    QFETCH(int, acao);
    QFETCH(bool, respostaDoSupervisor);
    QFETCH(bool, pergunta);
    QFETCH(bool, esperado);
    QVERIFY(abrir(produto, usuario));
    m_op->respostasAutorizacao = {respostaDoSupervisor};
    // The sixth argument true allows the request, and 3 is the cash register handed on in the
    // request data.
    QCOMPARE(VerificarPermissao(usuario, acao, Importacao, 252, Permissoes::Desativacao(), true, 3), esperado);
    QCOMPARE(m_op->autorizacoes.size(), pergunta ? 1 : 0);
    if (pergunta) {
        const DadosAutorizacao& d = m_op->autorizacoes[0];
        QCOMPARE(d.CdProcd, 252);
        QCOMPARE(d.DsProcd, Permissoes::Desativacao());
        QCOMPARE(d.CodigodoCaixa, qint16(3));
        QCOMPARE(d.NmForm, Importacao);
        // The salesman and the discount are not passed to VerificarPermissao, so the request
        // carries 0 for both.
        QCOMPARE(d.CD_VEND, qint16(0));
        QCOMPARE(d.TX_DESC, 0.0);
        QCOMPARE(d.Acao, 6);
        // The operator answers with the normal pointer.
        QVERIFY(!m_op->ocupadoAoPedir);
    }
    QVERIFY(!m_op->ocupado);
    QVERIFY(m_op->mensagens.isEmpty());
}

void TstPermissao::semJanelaNinguemAutoriza()
{
    // The operator of a process without windows (the default one, on
    // stderr) has nobody to ask: the procedure is refused, not granted.
    QFETCH(QString, produto);
    QVERIFY(abrir(produto, Permissoes::Joao));
    // With no operator installed the default one has no window to ask, and the answer must be no.
    DefinirOperador(nullptr);
    const bool resposta = VerificarPermissao(Permissoes::Joao, 6, Importacao, 252, Permissoes::Desativacao(), true);
    // Put back at once so the cleanup and the next cases use the test's operator again.
    DefinirOperador(m_op.get());
    QVERIFY(!resposta);
    // A refusal writes no authorization row.
    QVERIFY(m_banco->linhas(QStringLiteral("SELECT CD_CTRL FROM GLB_AUTR_CONC")).isEmpty());
}

void TstPermissao::conferirAutorizacao_data()
{
    QTest::addColumn<QString>("produto");
    QTest::addColumn<int>("cdProcd");
    QTest::addColumn<int>("acao");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<int>("tpProcd");
    using R = ResultadoAutorizacao;
    for (const QString& p : ProdutosTeste()) {
        // A code that is empty, zero or not a number counts as not given, while a number with no
        // user ("999", or one too large for a code) counts as not registered.
        QTest::addRow("%s sem codigo", qPrintable(p)) << p << 252 << 6 << "" << "lua" << int(R::UsuarioNaoInformado) << -1;
        QTest::addRow("%s codigo zero", qPrintable(p)) << p << 252 << 6 << "000" << "lua" << int(R::UsuarioNaoInformado) << -1;
        QTest::addRow("%s codigo com letras", qPrintable(p)) << p << 252 << 6 << "4a" << "lua" << int(R::UsuarioNaoInformado) << -1;
        QTest::addRow("%s usuario inexistente", qPrintable(p)) << p << 252 << 6 << "999" << "lua" << int(R::UsuarioNaoCadastrado) << -1;
        QTest::addRow("%s codigo enorme", qPrintable(p)) << p << 252 << 6 << "99999999999" << "lua" << int(R::UsuarioNaoCadastrado) << -1;
        QTest::addRow("%s senha errada", qPrintable(p)) << p << 252 << 6 << "42" << "sol" << int(R::SenhaInvalida) << -1;
        QTest::addRow("%s senha vazia", qPrintable(p)) << p << 252 << 6 << "42" << "" << int(R::SenhaInvalida) << -1;
        QTest::addRow("%s senha de outro usuario", qPrintable(p)) << p << 252 << 6 << "42" << "1234" << int(R::SenhaInvalida) << -1;
        // Passwords are compared without regard to letter case ("lua", "LUA" and "Lua" all pass
        // for 42), and "042" reaches user 42.
        QTest::addRow("%s senha em minusculas", qPrintable(p)) << p << 252 << 6 << "042" << "lua" << int(R::Autorizada) << 1;
        QTest::addRow("%s senha em maiusculas", qPrintable(p)) << p << 252 << 6 << "42" << "LUA" << int(R::Autorizada) << 1;
        QTest::addRow("%s supervisor sem o direito", qPrintable(p)) << p << 252 << 6 << "7" << "1234" << int(R::NaoAutorizado) << -1;
        // TP_PROCD is 1 for a procedure authorization and 0 for a window action; -1 marks rows
        // where no authorization row is expected.
        QTest::addRow("%s acao de janela", qPrintable(p)) << p << 0 << 3 << "42" << "Lua" << int(R::Autorizada) << 0;
        // Procedure 9 also requires the supervisor to be an employee: 42 and 46 are refused for
        // it, 47 is authorized, and 46 still authorizes procedure 252.
        QTest::addRow("%s procedimento 9 sem funcionario", qPrintable(p)) << p << 9 << 6 << "42" << "lua" << int(R::NaoEhFuncionario) << -1;
        QTest::addRow("%s procedimento 9 sem desconto", qPrintable(p)) << p << 9 << 6 << "46" << "segredo42x" << int(R::NaoEhFuncionario) << -1;
        QTest::addRow("%s procedimento 9 com desconto", qPrintable(p)) << p << 9 << 6 << "47" << "fiscal" << int(R::Autorizada) << 1;
        QTest::addRow("%s desconto nao vale fora do 9", qPrintable(p)) << p << 252 << 6 << "46" << "SEGREDO42X" << int(R::Autorizada) << 1;
    }
}

void TstPermissao::conferirAutorizacao()
{
    QFETCH(QString, produto);
    QFETCH(int, cdProcd);
    QFETCH(int, acao);
    QFETCH(QString, codigo);
    QFETCH(QString, senha);
    QFETCH(int, resultado);
    QFETCH(int, tpProcd);
    QVERIFY(abrir(produto, Permissoes::Joao));
    // Seeded so that the new row must take key 42, one above the highest key 41 already there.
    QVERIFY(m_banco->executar(QStringLiteral("INSERT INTO GLB_AUTR_CONC (CD_CTRL, CD_PROCD) VALUES (41, 1)")));
    DadosAutorizacao dados;
    dados.CdProcd = cdProcd;
    dados.DsProcd = cdProcd == 9 ? QStringLiteral("DESCONTO DO VENDEDOR") : Permissoes::Desativacao();
    dados.NmForm = Importacao;
    dados.CodigodoCaixa = 5;
    dados.Acao = acao;
    QList<qint64> esperas;
    // Records the requested pauses instead of waiting, so a refusal can be checked without slowing
    // the test.
    DefinirEsperaLogin([&](std::chrono::milliseconds t) { esperas << t.count(); });
    const ResultadoAutorizacao r = ::conferirAutorizacao(dados, codigo, senha);
    DefinirEsperaLogin({});
    QCOMPARE(int(r), resultado);
    // A wrong password is answered as late as the login answers one.
    QCOMPARE(esperas, r == ResultadoAutorizacao::SenhaInvalida ? QList<qint64>{EsperaLoginRecusado.count()} : QList<qint64>{});
    QVERIFY(m_op->mensagens.isEmpty());
    QVERIFY(m_op->autorizacoes.isEmpty());

    // The seeded row 41 is left out, so only the row written by this call is read.
    const auto linhas = m_banco->linhas(QStringLiteral(
        "SELECT CD_CTRL, CD_PROCD, TP_PROCD, CD_USU_AUTR, DT_AUTR, HR_AUTR, CD_CX FROM GLB_AUTR_CONC WHERE CD_CTRL <> 41"));
    if (r != ResultadoAutorizacao::Autorizada) {
        QVERIFY(linhas.isEmpty());
        return;
    }
    QCOMPARE(linhas.size(), 1);
    const QVariantList& l = linhas[0];
    QCOMPARE(l[0].toInt(), 42);
    QCOMPARE(l[1].toInt(), cdProcd);
    QCOMPARE(l[2].toInt(), tpProcd);
    // CD_USU_AUTR is the typed code as a number, so "042" is stored as 42.
    QCOMPARE(l[3].toInt(), codigo.toInt());
    QCOMPARE(LerData(l[4].toString().left(10)), QDate::currentDate());
    // The time may come back as a QTime or as text whose last eight characters are "HH:mm:ss",
    // depending on the product.
    const QTime hora = l[5].typeId() == QMetaType::QTime ? l[5].toTime() : QTime::fromString(l[5].toString().right(8), QStringLiteral("HH:mm:ss"));
    QVERIFY2(hora.isValid(), qPrintable(l[5].toString()));
    // A gap below 120 s passes, and so does one above 86280 s (86400 − 120), which is the same gap
    // when the call and the check fall on either side of midnight.
    QVERIFY(qAbs(hora.secsTo(QTime::currentTime())) < 120 || qAbs(hora.secsTo(QTime::currentTime())) > 86280);
    QCOMPARE(l[6].toInt(), 5);
}

void TstPermissao::autorizacaoDoDialogoAudita()
{
    // The supervisor's check leaves its audit row under the logged-in user;
    // the supervisor is in the authorization row.
    QFETCH(QString, produto);
    QVERIFY(abrir(produto, Permissoes::Joao));
    DadosAutorizacao dados;
    dados.CdProcd = 252;
    dados.DsProcd = Permissoes::Desativacao();
    dados.NmForm = Importacao;
    // Without a cash register set, the row gets CD_CX 0, and on an empty table it gets key 1.
    QCOMPARE(::conferirAutorizacao(dados, QStringLiteral("42"), QStringLiteral("lua")), ResultadoAutorizacao::Autorizada);
    QCOMPARE(auditoria(*m_banco), QStringList{QStringLiteral("7|FRM_IMP_CONVENIADO=> ") + Permissoes::Desativacao()});
    const auto l = m_banco->linhas(QStringLiteral("SELECT CD_CTRL, CD_USU_AUTR, CD_CX FROM GLB_AUTR_CONC"));
    QCOMPARE(l.size(), 1);
    QCOMPARE(l[0][0].toInt(), 1);
    QCOMPARE(l[0][1].toInt(), 42);
    QCOMPARE(l[0][2].toInt(), 0);
}

void TstPermissao::senhaNaoVaiAoLog()
{
    // With the query log on, neither the typed password (right or wrong)
    // nor the stored one reaches the log, the last statement or a message.
    QFETCH(QString, produto);
    QVERIFY(abrir(produto, Permissoes::Joao));
    // The day's log is removed first, so every line read below was written by this case.
    QFile::remove(ArquivoLogSistema(QDate::currentDate()));
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), m_banco->arquivoIni()));
    DadosAutorizacao dados;
    dados.CdProcd = 252;
    dados.DsProcd = Permissoes::Desativacao();
    dados.NmForm = Importacao;
    const QString errada = QStringLiteral("SENHAERRADA77");
    QCOMPARE(::conferirAutorizacao(dados, QStringLiteral("46"), errada), ResultadoAutorizacao::SenhaInvalida);
    QVERIFY(!Global().UltimoSql.contains(errada, Qt::CaseInsensitive));
    QCOMPARE(::conferirAutorizacao(dados, QStringLiteral("46"), QStringLiteral("segredo42x")), ResultadoAutorizacao::Autorizada);
    QVERIFY(!Global().UltimoSql.contains(QStringLiteral("segredo42x"), Qt::CaseInsensitive));
    // Turned off again before reading, so later cases do not keep writing the log.
    GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("0"), m_banco->arquivoIni());

    QFile log(ArquivoLogSistema(QDate::currentDate()));
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QString texto = QString::fromLatin1(log.readAll());
    // The log was written: the user look-up and the authorization are there.
    QVERIFY(texto.contains(QStringLiteral("GLB_USU.SENHA From GLB_USU Where GLB_USU.CD_USU = 46")));
    QVERIFY(texto.contains(QStringLiteral("Insert Into GLB_AUTR_CONC")));
    // Both the typed forms and their encoded forms are looked for, ignoring letter case, so
    // neither "segredo42x" nor "SEGREDO42X" may appear in any form.
    for (const QString& segredo : {errada, QStringLiteral("SEGREDO42X"), Codifica(QStringLiteral("SEGREDO42X")), Codifica(QStringLiteral("segredo42x"))})
        QVERIFY2(!texto.contains(segredo, Qt::CaseInsensitive), qPrintable(segredo));
    // Calling conferirAutorizacao directly shows nothing, even for the wrong password.
    QVERIFY(m_op->mensagens.isEmpty());
}

QTEST_GUILESS_MAIN(TstPermissao)
#include "tst_permissao.moc"
