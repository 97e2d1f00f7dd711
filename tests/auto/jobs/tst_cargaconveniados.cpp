// Member import: the two layouts, the agreement look-up, conflicting
// registration numbers, the customer look-ups, the correction and creation
// of members with their cards, and the dismissal of absent members.

#include "apoiotrabalhos.h"

#include "db/configuracao.h"
#include "db/cp1252.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/registros.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/cartaofidelidade.h"
#include "jobs/desativacao.h"
#include "jobs/diario.h"
#include "jobs/buscaconveniado.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "jobs/layoutconveniado.h"
#include "jobs/matricula.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"
#include "jobs/gravacaoconveniado.h"
#include "support/ourosql.h"
#include "support/trabalhosqlserver.h"

#include <QDate>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>

namespace {

class PainelGrade : public PainelTeste {
public:
    void limparGrade() override { grade.clear(); }
    void adicionarLinhaGrade(const QStringList& celulas, CorLinhaGrade cor) override
    {
        grade << celulas;
        cores << cor;
    }
    int linhasGrade() const override { return int(grade.size()); }
    void mostrarPainelInconsistencia() override { painelMostrado = true; }
    QList<QStringList> grade;
    QList<CorLinhaGrade> cores;
    bool painelMostrado = false;
};

// The grid panel that also hears the run's summary.
class PainelResumo : public PainelGrade, public AcompanhamentoExecucao {
public:
    void execucaoEncerrada(const ResumoExecucao& r) override { resumo = r; }
    ResumoExecucao resumo;
};

const QString CnpjA = QStringLiteral("83451276000113"); // agreement 10
const QString CnpjB = QStringLiteral("47921358000110"); // agreement 20

// The journal's statements name the file's folder and the time of the
// run: written fixed, so that a run compares with the reference file.
QStringList ComandosDoDiarioFixos(QStringList comandos)
{
    static const QRegularExpression momento(QStringLiteral("'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d'"));
    static const QRegularExpression caminho(QStringLiteral("'[^']*/(conv\\d+\\.txt)'"));
    comandos.replaceInStrings(momento, QStringLiteral("'2026-12-15 10:30:00'"));
    comandos.replaceInStrings(caminho, QStringLiteral("'/entrada/\\1'"));
    return comandos;
}

// What SQL Server answers a member run before its lines: the clock, and
// agreement 10 (CnpjA) with the card production flag given.
void responderConvenio(SqlServerSimulado& sim, bool produzCartao)
{
    sim.responderValor(QStringLiteral("^SELECT GETDATE\\(\\)$"), QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    sim.responder(QStringLiteral("From RC_CLI_CONV INNER JOIN"),
                  {QStringLiteral("CD_CONV"), QStringLiteral("CD_CID"), QStringLiteral("CD_PRECO_CLAS_CLIENTE"),
                   QStringLiteral("CD_REGI"), QStringLiteral("FLAG_PRODUZIR_CARTAO")},
                  {{10, 5, QVariant(), 4, produzCartao ? 1 : 0}});
}

QString cartaoRegistro(const QString& controle)
{
    return MontarCartaoFidelidade(controle, QStringLiteral("00")).numero;
}

} // namespace

class TestCargaConveniados : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;
    int m_recusas = 0;

    bool preparar(const QString& produto, bool produzCartao = true)
    {
        if (!PrepararBancoTrabalho(m_db, produto))
            return false;
        PermissaoDesativarAusentes() = [] { return true; };
        // The dismissal rules are checked with the guard on mass dismissal
        // off: their small agreements lose most of their members on
        // purpose. The guard has tests of its own.
        if (!GravarIni(Ini::SecaoOutros, Ini::LimiteDesativacao, QStringLiteral("100"), m_db.arquivoIni()))
            return false;
        // Two agreements; their companies are customers 100 and 200.
        return m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID, CD_PRECO_CLAS_CLIENTE, CD_REGI) "
                                            "VALUES (1, 100, 'METALURGICA', '%1', 5, 3, 4)").arg(CnpjA))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) "
                                            "VALUES (1, 200, 'COOPERATIVA', '%1', 9)").arg(CnpjB))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, DS_CONV, FLAG_PRODUZIR_CARTAO) "
                                            "VALUES (1, 10, 100, 'A', %1), (1, 20, 200, 'B', 0)").arg(produzCartao ? 1 : 0))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100), (1, 20, 200)"));
    }

    bool cliente(qint64 codigo, const QString& nome, const QString& cpf = QStringLiteral("99999999999"))
    {
        return m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, ESP_CLI, STS_CRED, CD_PRECO_CLAS_CLIENTE) "
                                            "VALUES (1, %1, '%2', '%3', 0, 0, 1)").arg(codigo).arg(nome, cpf));
    }

    bool membro(qint64 codigo, qint64 convenio, const QString& matricula, double credito = 300, int situacao = 0,
                double debito = 0)
    {
        return m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, VLR_DEB, VLR_CRED, MATRICULA, STS_CRED) "
                                            "VALUES (1, %1, %2, %3, %4, '%5', %6)")
                                 .arg(convenio).arg(codigo).arg(debito).arg(credito).arg(matricula).arg(situacao));
    }

    QString log() const { return CaminhoLog(m_db, ArquivosLog::Convenio); }

    // A line of the occurrence log as the first file (conv1.txt) writes it.
    static QString linhaLog(const QString& cnpj, int linha, const QString& ocorrencia)
    {
        return cnpj + u'\t' + QString::number(linha) + u'\t' + ocorrencia + QStringLiteral("\tconv1.txt");
    }

    // The files conv1.txt, conv2.txt... of one run of the member import.
    EntradaTrabalho entrada(const QList<QStringList>& arquivos, const OpcoesImportacao& opcoes = {})
    {
        EntradaTrabalho e{TipoImportacao::Conveniados, PastaEntrada(m_db), {}, opcoes};
        for (int i = 0; i < arquivos.size(); ++i)
            e.arquivos.append({QStringLiteral("conv%1.txt").arg(i + 1), arquivos[i]});
        return e;
    }

    void rodarArquivos(const QList<QStringList>& arquivos, const OpcoesImportacao& opcoes, EstadoExecucao& estado, PainelGrade& painel)
    {
        RodarTrabalho(entrada(arquivos, opcoes), painel, estado);
    }

    void rodar(const QStringList& linhas, const OpcoesImportacao& opcoes = {})
    {
        EstadoExecucao estado;
        PainelGrade painel;
        rodarArquivos({linhas}, opcoes, estado, painel);
    }

    double numero(const QString& sql) { return ValorNumerico(m_db.valor(sql)); }
    QString texto(const QString& sql) { return m_db.valor(sql).toString(); }

private slots:
    void cleanup()
    {
        PermissaoDesativarAusentes() = PermissaoPadraoDesativacao;
        m_db.destruir();
    }

    void preenchimentoMatricula_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("matricula");
        QTest::newRow("curta") << "123" << "00000123";
        QTest::newRow("longa fica com os ultimos 8") << "1234567890" << "34567890";
        QTest::newRow("brancos em volta") << "  42 " << "00000042";
        QTest::newRow("letras") << "ab12" << "0000ab12";
        QTest::newRow("vazia") << "" << "00000000";
    }
    void preenchimentoMatricula()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, matricula);
        QCOMPARE(PreencherMatricula(entrada), matricula);
    }

    // The index-friendly condition answers exactly as the padded comparison
    // for every stored form: shorter, longer, letters, zeros, blanks, null.
    void condicaoMatriculaIgualAoPreenchimento_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("procurada");
        const char* procuradas[] = {"123", "00000123", "1234567890", "ab12", "AB12", "0", "", "00000000", "10000000", "00ABC"};
        for (const QString& p : ProdutosTeste())
            for (const char* m : procuradas)
                QTest::addRow("%s '%s'", qPrintable(p), m) << p << PreencherMatricula(QString::fromUtf8(m));
    }
    void condicaoMatriculaIgualAoPreenchimento()
    {
        QFETCH(QString, produto);
        QFETCH(QString, procurada);
        QVERIFY(preparar(produto));
        const QStringList guardadas = {QStringLiteral("123"), QStringLiteral("0123"), QStringLiteral("00000123"),
                                       QStringLiteral("000000123"), QStringLiteral("1234567890"), QStringLiteral("34567890"),
                                       QStringLiteral("AB12"), QStringLiteral("ab12"), QStringLiteral("0000Ab12"),
                                       QStringLiteral("0"), QStringLiteral(""), QStringLiteral("00000000"),
                                       QStringLiteral("000000000"), QStringLiteral("10000000"), QStringLiteral("1"),
                                       QStringLiteral("123 "), QStringLiteral(" 123"), QStringLiteral("ABC"),
                                       QStringLiteral("000abc")};
        for (int i = 0; i < guardadas.size(); ++i)
            QVERIFY(membro(1000 + i, 10, guardadas[i]));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 10, 999, NULL)")));

        const Dialeto& d = Global().Conexao.dialeto();
        const auto codigos = [&](const ComandoSql& condicao) {
            Registros rs;
            const bool ok = ConsultarSql(ComandoSql(QStringLiteral("SELECT CD_CLI FROM RC_CLI_CONV_RC_CLI WHERE ")) + condicao
                                             + ComandoSql(QStringLiteral(" ORDER BY CD_CLI")),
                                         rs);
            QStringList r;
            if (!ok)
                r << QStringLiteral("falhou");
            for (; !rs.eof(); rs.proximo())
                r << rs.campo(0).toString();
            return r;
        };
        const QStringList esperado =
            codigos(d.textoIgual(d.preencherZerosEsquerda(QStringLiteral("MATRICULA"), 8), ValorSql::texto(procurada)));
        const QStringList obtido = codigos(CondicaoMatricula(QStringLiteral("MATRICULA"), procurada));
        QCOMPARE(obtido, esperado);
        QVERIFY(!obtido.contains(QStringLiteral("falhou")));
    }

    void layouts_data()
    {
        QTest::addColumn<bool>("virgula");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("ocorrencia");
        QTest::addColumn<QString>("matricula");
        QTest::addColumn<double>("limite");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<qint64>("plano");
        const QString virgula23 = QStringList(23, QStringLiteral("x")).join(u',');
        const auto ardeo = [](const QString& matricula, const QString& limite) {
            QStringList c(24, QString());
            c[2] = QStringLiteral("6392730000000001000");
            c[3] = QStringLiteral(" MARIA ");
            c[8] = matricula;
            c[13] = QStringLiteral("529.982.247-25");
            c[14] = limite;
            c[23] = QStringLiteral("83.451.276/0001-13");
            return c.join(u',');
        };
        QTest::newRow("cerquilha") << false << "83.451.276/0001-13#ANA#123#1#500,50#529.982.247-25#12abc"
                                   << "" << "00000123" << 500.5 << "52998224725" << qint64(12);
        QTest::newRow("cerquilha seis campos") << false << "1#2#3#4#5#6" << OcorrenciaLayout::DadosInsuficientes << ""
                                               << 0.0 << "" << qint64(0);
        QTest::newRow("cerquilha linha vazia") << false << "" << OcorrenciaLayout::DadosInsuficientes << "" << 0.0 << ""
                                               << qint64(0);
        QTest::newRow("cerquilha cpf curto") << false << "83451276000113#ANA#1234567890#1#1,00#123#x" << "" << "34567890" << 1.0
                                             << "00000000000" << qint64(0);
        QTest::newRow("cerquilha limite sem numero") << false << "1#ANA#1#1#abc#123#1" << OcorrenciaLayout::LimiteNaoInformado
                                                     << "" << 0.0 << "" << qint64(0);
        QTest::newRow("virgula 23 campos") << true << virgula23 << OcorrenciaLayout::DadosInsuficientes << "" << 0.0 << ""
                                           << qint64(0);
        QTest::newRow("virgula limite com ponto") << true << ardeo(QStringLiteral("M-77"), QStringLiteral(" 150.50 ")) << ""
                                                  << "00000077" << 150.5 << "52998224725" << qint64(1);
        QTest::newRow("virgula sem matricula") << true << ardeo(QStringLiteral("ABC"), QStringLiteral("150.50"))
                                               << OcorrenciaLayout::MatriculaNaoInformada << "" << 0.0 << "" << qint64(0);
        QTest::newRow("virgula limite zero") << true << ardeo(QStringLiteral("7"), QStringLiteral("0.00"))
                                             << OcorrenciaLayout::LimiteNaoInformado << "" << 0.0 << "" << qint64(0);
        QTest::newRow("virgula limite sem numero") << true << ardeo(QStringLiteral("7"), QStringLiteral("abc"))
                                                   << OcorrenciaLayout::LimiteNaoInformado << "" << 0.0 << "" << qint64(0);
    }
    void layouts()
    {
        QFETCH(bool, virgula);
        QFETCH(QString, linha);
        QFETCH(QString, ocorrencia);
        const LayoutConveniado layout = virgula ? LayoutConveniado::Virgula : LayoutConveniado::Cerquilha;
        RegistroConveniado r;
        QCOMPARE(LerRegistroConveniado(linha.split(SeparadorLayout(layout)), layout, r), ocorrencia);
        if (!ocorrencia.isEmpty())
            return;
        QFETCH(QString, matricula);
        QFETCH(double, limite);
        QFETCH(QString, cpf);
        QFETCH(qint64, plano);
        QCOMPARE(r.cnpj, CnpjA);
        QCOMPARE(r.matricula, matricula);
        QCOMPARE(r.limite, limite);
        QCOMPARE(r.cpf, cpf);
        QCOMPARE(r.planoVenda, plano);
    }

    // A new member: customer, link and card in one go, and the card request
    // of an agreement that produces cards.
    void novoMembro_data() { AdicionarProdutos(); }
    void novoMembro()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (77, 'BLUMENAU', 'SC')")));
        rodar({QStringLiteral("83.451.276/0001-13#JOSÉ D'ÁVILA#123#0#500,50#529.982.247-25#3")});
        QVERIFY(!QFile::exists(log()));
        QVERIFY(op.dialogos.isEmpty());

        const QList<QVariantList> c = m_db.linhas(QStringLiteral(
            "SELECT CD_CLI, RZ_CLI, NM_FANT, CGC_CPF, INSC_MUNI, CD_CID, MATRICULA, ESP_CLI, CD_PRECO_CLAS_CLIENTE, CD_REGI, "
            "VLR_CRED, CD_PLANO_VENDA, CD_TP_CLI, CD_USU, NR_CARTAO_ANTIGO, CD_CID_COB FROM RC_CLI WHERE CD_CLI > 200"));
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0][0].toLongLong(), 201);
        QCOMPARE(c[0][1].toString(), RetiraCaracteresEspeciais(QStringLiteral("JOSÉ D'ÁVILA")));
        QCOMPARE(c[0][2].toString(), c[0][1].toString());
        QCOMPARE(c[0][3].toString(), QStringLiteral("52998224725"));
        QCOMPARE(c[0][4].toString(), QStringLiteral("ISENTO"));
        QCOMPARE(c[0][5].toLongLong(), 5); // the "#" layout has no city: the company's
        QCOMPARE(c[0][6].toString(), QStringLiteral("00000123"));
        QCOMPARE(c[0][7].toLongLong(), 2);
        QCOMPARE(c[0][8].toLongLong(), 3);
        QCOMPARE(c[0][9].toLongLong(), 4);
        QCOMPARE(ValorNumerico(c[0][10]), 500.5);
        QCOMPARE(c[0][11].toLongLong(), 3);
        QCOMPARE(c[0][12].toLongLong(), 2);
        QCOMPARE(c[0][13].toLongLong(), 7);
        QVERIFY(c[0][14].toString().isEmpty()); // a card of value 0 is no old card
        QCOMPARE(c[0][15].toLongLong(), 5);

        const QList<QVariantList> v = m_db.linhas(QStringLiteral(
            "SELECT CD_CONV, VLR_DEB, VLR_CRED, MATRICULA, STS_CRED, CD_USU_ALT, CD_PLANO_VENDA FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 201"));
        QCOMPARE(v.size(), 1);
        QCOMPARE(v[0][0].toLongLong(), 10);
        QCOMPARE(ValorNumerico(v[0][1]), 0.0);
        QCOMPARE(ValorNumerico(v[0][2]), 500.5);
        QCOMPARE(v[0][3].toString(), QStringLiteral("00000123"));
        QCOMPARE(v[0][4].toLongLong(), 0);
        QCOMPARE(v[0][5].toLongLong(), 7);
        QCOMPARE(v[0][6].toLongLong(), 3);

        // The first card of an empty card table: control part 0000000001.
        const QString cartao = cartaoRegistro(QStringLiteral("0000000001"));
        QCOMPARE(cartao.size(), 19);
        QCOMPARE(cartao.left(18), QStringLiteral("639273000000000100"));
        QCOMPARE(cartao.right(1), QString::number(CalculaDigitoCartao(QStringLiteral("6392730000000001"))));
        const QList<QVariantList> k = m_db.linhas(QStringLiteral(
            "SELECT CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO, CD_USU FROM RC_CLI_FIDELI_CARTAO"));
        QCOMPARE(k.size(), 1);
        QCOMPARE(k[0][0].toLongLong(), 201);
        QCOMPARE(k[0][1].toString(), cartao);
        QCOMPARE(k[0][2].toLongLong(), 1);
        const QList<QVariantList> s = m_db.linhas(QStringLiteral(
            "SELECT CD_EMP, CD_CLI, CD_MOT, NR_CARTAO, STS_SOLIC, CD_USU FROM RC_CLI_FIDELI_CARTAO_SOLIC"));
        QCOMPARE(s.size(), 1);
        QCOMPARE(s[0][1].toLongLong(), 201);
        QCOMPARE(s[0][3].toString(), cartao);
        QCOMPARE(s[0][5].toLongLong(), 7);
    }

    // Card mode: the line's card gives the control part and the suffix; the
    // comma layout gives the city and the old card number.
    void novoMembroModoCartaoVirgula_data() { AdicionarProdutos(); }
    void novoMembroModoCartaoVirgula()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto, false));
        OperadorTeste op;
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (77, 'BLUMENAU', 'SC')")));
        QStringList c(24, QString());
        c[2] = QStringLiteral("1234560000000123459");
        c[3] = QStringLiteral(" ANA PAULA ");
        c[8] = QStringLiteral("555");
        c[9] = QStringLiteral(" RUA XV ");
        c[10] = QStringLiteral("CENTRO");
        c[11] = QStringLiteral("blumenau");
        c[12] = QStringLiteral("sc");
        c[13] = QStringLiteral("11144477735");
        c[14] = QStringLiteral("150.50");
        c[17] = QStringLiteral("3333-4444");
        c[23] = CnpjA;
        OpcoesImportacao o;
        o.importarCartaoTerceiros = true;
        o.modoCartao = true;
        rodar({c.join(u',')}, o);
        QVERIFY(!QFile::exists(log()));
        const QList<QVariantList> r = m_db.linhas(QStringLiteral(
            "SELECT CD_CID, END_CLI, BAIRRO, TEL, NR_CARTAO_ANTIGO, VLR_CRED, CD_PLANO_VENDA, RZ_CLI FROM RC_CLI WHERE CD_CLI = 201"));
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0][0].toLongLong(), 77);
        QCOMPARE(r[0][1].toString(), QStringLiteral("RUA XV"));
        QCOMPARE(r[0][2].toString(), QStringLiteral("CENTRO"));
        QCOMPARE(r[0][3].toString(), QStringLiteral("3333-4444"));
        QCOMPARE(r[0][4].toString(), QStringLiteral("1234560000000123459"));
        QCOMPARE(ValorNumerico(r[0][5]), 150.5);
        QCOMPARE(r[0][6].toLongLong(), 1);
        QCOMPARE(r[0][7].toString(), QStringLiteral("ANA PAULA"));
        // The customer record is shared with the loyalty loads, which repeat
        // the contact in the billing columns and write sex, birth date and
        // the credit-customer flag: a member gets none of that, those
        // columns keep the table's defaults.
        const QList<QVariantList> padrao = m_db.linhas(QStringLiteral(
            "SELECT TEL_COB, END_COB, BAIRRO_COB, SEXO_CLI, DT_NASC, FLAG_CLIENTE_CREDIARIO, ESP_CLI FROM RC_CLI WHERE CD_CLI = 201"));
        QCOMPARE(padrao.size(), 1);
        for (int i = 0; i < 5; ++i)
            QVERIFY2(EhNulo(padrao[0][i]), qPrintable(QString::number(i)));
        QCOMPARE(padrao[0][5].toLongLong(), 0);
        QCOMPARE(padrao[0][6].toLongLong(), 2);
        const QString esperado = QStringLiteral("639273000000012345")
            + QString::number(CalculaDigitoCartao(QStringLiteral("6392730000000123")));
        QCOMPARE(texto(QStringLiteral("SELECT NR_CARTAO FROM RC_CLI_FIDELI_CARTAO WHERE CD_CLI = 201")), esperado);
        QCOMPARE(numero(QStringLiteral("SELECT NR_CONTROLE_CARTAO FROM RC_CLI_FIDELI_CARTAO WHERE CD_CLI = 201")), 123.0);
        // This agreement produces no cards.
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_FIDELI_CARTAO_SOLIC")), 0);
    }

    // The card insert fails (its number is taken): the customer and the link
    // go with it, and nothing else names the customer.
    void cartaoFalhoDesfazCliente_data() { AdicionarProdutos(); }
    void cartaoFalhoDesfazCliente()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente(300, QStringLiteral("OUTRO")));
        // The next control part is 6, whose number a card of control 5 holds.
        QVERIFY(InserirCartao(m_db, 300, cartaoRegistro(QStringLiteral("0000000006")), 5));
        OpcoesImportacao o;
        o.desativar = true;
        rodar({QStringLiteral("83451276000113#NOVO MEMBRO#9#0#100,00#52998224725#1")}, o);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI = 301")), 0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI")), 0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_FIDELI_CARTAO_SOLIC")), 0);
        QCOMPARE(LinhasLog(log()),
                 QStringList{QStringLiteral("83451276000113\t1\t   Erro no cadastro do cartão fidelidade.\tconv1.txt")});
        // The failed line is the last: nothing is dismissed.
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 0);
        QVERIFY(op.dialogos.isEmpty());
    }

    // Unknown CNPJ: a look-up and an occurrence for every line; blank lines
    // count. The log's bytes, header included.
    void convenioNaoEncontradoBytes_data() { AdicionarProdutos(); }
    void convenioNaoEncontradoBytes()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        rodar({QStringLiteral("99.999.999/0001-99#A#1#0#1,00#1#1"), QString(),
               QStringLiteral("99999999000199#B#2#0#1,00#1#1"), QStringLiteral("0001234#C#3#0#1,00#1#1"),
               QStringLiteral("#D#4#0#1,00#1#1"), QStringLiteral("83451276000113#E#5")});
        const QByteArray esperado = CodificarCp1252(
            QStringLiteral("CNPJ        \tLinha\tOcorrência                \tNome do arquivo\r\n"
                           "99999999000199\t1\t    Convenio não encontrado.\tconv1.txt\r\n"
                           "\t2\t       Quantidade de dados insuficiênte para importação.\tconv1.txt\r\n"
                           "99999999000199\t3\t    Convenio não encontrado.\tconv1.txt\r\n"
                           "00000000001234\t4\t    Convenio não encontrado.\tconv1.txt\r\n"
                           "\t5\tNão foi possivel encontrar os dados do convenio no arquivo.\tconv1.txt\r\n"
                           "\t6\t       Quantidade de dados insuficiênte para importação.\tconv1.txt\r\n"));
        QCOMPARE(LerBytes(log()), esperado);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 2);
    }

    // A registration number another person holds: grid rows, nothing
    // written, nothing logged. The same name in other letter case is the
    // same person.
    void conflitoMatricula_data() { AdicionarProdutos(); }
    void conflitoMatricula()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente(500, QStringLiteral("FULANO DE TAL")));
        QVERIFY(membro(500, 10, QStringLiteral("123")));
        QVERIFY(cliente(501, QStringLiteral("BELTRANO")));
        QVERIFY(membro(501, 10, QStringLiteral("00000123")));
        EstadoExecucao estado;
        PainelGrade painel;
        OpcoesImportacao o;
        o.desativar = true;
        rodarArquivos({{QStringLiteral("83451276000113#OUTRO NOME#0123#0#900,00#52998224725#1"),
                        QStringLiteral("83451276000113#fulano de tal#123#0#900,00#52998224725#1")}},
                      o, estado, painel);
        const QList<QStringList> grade = {
            {QStringLiteral(" "), QStringLiteral("Existente no sistema"), QStringLiteral("00000123"), QStringLiteral("500"), QStringLiteral("FULANO DE TAL")},
            {QStringLiteral(" "), QStringLiteral("Existente no sistema"), QStringLiteral("00000123"), QStringLiteral("501"), QStringLiteral("BELTRANO")},
            {QStringLiteral(" "), QStringLiteral("Tentativa de importação"), QStringLiteral("00000123"), QString(), QStringLiteral("OUTRO NOME")},
            // The second line's name matches 500 (letter case aside), so
            // only BELTRANO holds its number under another name.
            {QStringLiteral(" "), QStringLiteral("Existente no sistema"), QStringLiteral("00000123"), QStringLiteral("501"), QStringLiteral("BELTRANO")},
            {QStringLiteral(" "), QStringLiteral("Tentativa de importação"), QStringLiteral("00000123"), QString(), QStringLiteral("fulano de tal")}};
        // The holders of a number come in no defined order; the attempt follows them.
        QVERIFY(painel.grade.size() >= 2);
        std::sort(painel.grade.begin(), painel.grade.begin() + 2,
                  [](const QStringList& a, const QStringList& b) { return a.value(3) < b.value(3); });
        QCOMPARE(painel.grade, grade);
        QCOMPARE(painel.cores, (QList<CorLinhaGrade>{CorLinhaGrade::Existente, CorLinhaGrade::Existente, CorLinhaGrade::Tentativa,
                                                     CorLinhaGrade::Existente, CorLinhaGrade::Tentativa}));
        QVERIFY(painel.painelMostrado);
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
        QVERIFY(!QFile::exists(log()));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 4);
        QCOMPARE(numero(QStringLiteral("SELECT VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 500")), 300.0);
        // No member was recorded: no dismissal.
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), 0);
    }

    // Registration mode: by registration number and name within the
    // agreement, else by CPF (never the placeholder of a short CPF), else new.
    void buscaModoMatricula_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<qint64>("cliente");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, const char* linha, qint64 cliente) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << QString::fromUtf8(linha) << cliente;
            };
            caso("matricula e nome", "83451276000113#MARIA SILVA#123#0#777,00#1#1", 500);
            caso("matricula longa e nome em minusculas", "83451276000113#maria silva#9900000123#0#777,00#1#1", 500);
            caso("pelo cpf", "83451276000113#JOANA#999#0#777,00#111.444.777-35#1", 600);
            caso("cpf curto nunca busca", "83451276000113#JOANA#999#0#777,00#123#1", 701);
            caso("nenhum", "83451276000113#JOANA#999#0#777,00#39053344705#1", 701);
        }
    }
    void buscaModoMatricula()
    {
        QFETCH(QString, produto);
        QFETCH(QString, linha);
        QFETCH(qint64, cliente);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente_(500, QStringLiteral("MARIA SILVA"), QStringLiteral("52998224725")));
        QVERIFY(membro(500, 10, QStringLiteral("123")));
        QVERIFY(cliente_(600, QStringLiteral("JOANA SOUZA"), QStringLiteral("11144477735")));
        QVERIFY(cliente_(700, QStringLiteral("SEM CPF"), QStringLiteral("00000000000")));
        OpcoesImportacao o;
        o.corrigirVinculo = true;
        rodar({linha}, o);
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
        // The corrected or created member's link to agreement 10 carries the line's limit.
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CONV = 10 AND VLR_CRED = 777")), 1);
        QCOMPARE(numero(QStringLiteral("SELECT CD_CLI FROM RC_CLI_CONV_RC_CLI WHERE CD_CONV = 10 AND VLR_CRED = 777")), double(cliente));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), cliente == 701 ? 6 : 5);
    }

    // Without "Corrigir vinculo" an existing member is not changed; with
    // "Desativar" its link gets the larger of its limit and the line's.
    void existenteSemCorrecao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("desativar");
        QTest::addColumn<QString>("limite");
        QTest::addColumn<double>("credito");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s sem desativar", qPrintable(p)) << p << false << "900,00" << 300.0;
            QTest::addRow("%s desativar limite menor", qPrintable(p)) << p << true << "200,00" << 300.0;
            QTest::addRow("%s desativar limite maior", qPrintable(p)) << p << true << "450,25" << 450.25;
        }
    }
    void existenteSemCorrecao()
    {
        QFETCH(QString, produto);
        QFETCH(bool, desativar);
        QFETCH(QString, limite);
        QFETCH(double, credito);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente_(500, QStringLiteral("MARIA SILVA"), QStringLiteral("52998224725")));
        QVERIFY(membro(500, 10, QStringLiteral("00000123"), 300));
        OpcoesImportacao o;
        o.desativar = desativar;
        rodar({QStringLiteral("83451276000113#MARIA SILVA#123#0#%1#11144477735#4").arg(limite)}, o);
        QVERIFY(!QFile::exists(log()));
        QCOMPARE(numero(QStringLiteral("SELECT VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 500")), credito);
        QCOMPARE(texto(QStringLiteral("SELECT CGC_CPF FROM RC_CLI WHERE CD_CLI = 500")), QStringLiteral("52998224725"));
        QCOMPARE(numero(QStringLiteral("SELECT ESP_CLI FROM RC_CLI WHERE CD_CLI = 500")), 0.0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 3);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 500")), 0.0);
    }

    // The correction's rules for members dismissed from or active in an
    // agreement, and the card request of a member moved to an agreement
    // that produces cards.
    void correcao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<qint64>("convenioAtual");
        QTest::addColumn<int>("situacao");
        QTest::addColumn<int>("diasVenda"); // -1: no sale
        QTest::addColumn<QString>("ocorrencia");
        QTest::addColumn<bool>("pedido");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, qint64 conv, int sts, int dias, const char* occ, bool pedido) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << conv << sts << dias << QString::fromUtf8(occ) << pedido;
            };
            caso("demitido de outro sem venda", 20, 1, -1, "", true);
            caso("demitido de outro venda antiga", 20, 1, 50, "", true);
            caso("demitido de outro venda recente", 20, 1, 10,
                 "Cliente 500 demitido do convênio 20, mas com venda em menos de 40 dias.", false);
            caso("demitido deste", 10, 1, -1, "Cliente 500 demitido deste mesmo convênio 10. Faça a readimissão pelo site", false);
            caso("ativo em outro", 20, 0, -1, "Cliente 500 já vinculado ao convênio 20.", false);
            caso("ativo neste", 10, 0, -1, "", false);
        }
    }
    void correcao()
    {
        QFETCH(QString, produto);
        QFETCH(qint64, convenioAtual);
        QFETCH(int, situacao);
        QFETCH(int, diasVenda);
        QFETCH(QString, ocorrencia);
        QFETCH(bool, pedido);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente_(500, QStringLiteral("MARIA SILVA"), QStringLiteral("52998224725")));
        QVERIFY(membro(500, convenioAtual, QStringLiteral("00000123"), 300, situacao, 45.5));
        QVERIFY(InserirCartao(m_db, 500, QStringLiteral("6392730000000042001"), 42));
        if (diasVenda >= 0)
            QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_VD_CONV (CD_EMP, CD_FILIAL, CD_VD, CD_CONV, CD_CLI, DT_VD) "
                                                 "VALUES (1, 1, 1, %1, 500, '%2')")
                                      .arg(convenioAtual)
                                      .arg(QDate::currentDate().addDays(-diasVenda).toString(Qt::ISODate))));
        OpcoesImportacao o;
        o.corrigirVinculo = true;
        // Found by CPF when the member belongs to agreement 20.
        const qint64 recusados = Global().Conexao.comandosRecusados();
        rodar({QStringLiteral("83451276000113#MARIA SILVA#123#0#800,00#529.982.247-25#6")}, o);
        // The look-ups read ahead (the recent sale among them) are taken by
        // the server: a refused one would only be hidden by the line's own.
        QCOMPARE(Global().Conexao.comandosRecusados(), recusados);

        const QList<QVariantList> antes = m_db.linhas(QStringLiteral(
            "SELECT CD_CONV, VLR_DEB, VLR_CRED, STS_CRED, CD_PLANO_VENDA FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 500 ORDER BY CD_CONV"));
        if (!ocorrencia.isEmpty()) {
            QCOMPARE(LinhasLog(log()), QStringList{linhaLog(CnpjA, 1, ocorrencia)});
            QCOMPARE(antes.size(), 1);
            QCOMPARE(ValorNumerico(antes[0][2]), 300.0);
            QCOMPARE(numero(QStringLiteral("SELECT ESP_CLI FROM RC_CLI WHERE CD_CLI = 500")), 0.0);
        } else {
            QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
            // The link to agreement 10 carries the line; an old link stays.
            QCOMPARE(antes.size(), convenioAtual == 10 ? 1 : 2);
            const QVariantList& novo = antes[0];
            QCOMPARE(novo[0].toLongLong(), 10);
            QCOMPARE(ValorNumerico(novo[1]), 45.5); // the debit read from the member's link is kept
            QCOMPARE(ValorNumerico(novo[2]), 800.0);
            QCOMPARE(novo[3].toLongLong(), 0);
            QCOMPARE(novo[4].toLongLong(), 6);
            QCOMPARE(numero(QStringLiteral("SELECT ESP_CLI FROM RC_CLI WHERE CD_CLI = 500")), 2.0);
            QCOMPARE(numero(QStringLiteral("SELECT CD_PRECO_CLAS_CLIENTE FROM RC_CLI WHERE CD_CLI = 500")), 3.0);
            QCOMPARE(numero(QStringLiteral("SELECT CD_REGI FROM RC_CLI WHERE CD_CLI = 500")), 4.0);
            QVERIFY(!m_db.valor(QStringLiteral("SELECT DT_ULT_ALT FROM RC_CLI WHERE CD_CLI = 500")).isNull());
        }
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_FIDELI_CARTAO_SOLIC")), pedido ? 1 : 0);
        if (pedido)
            QCOMPARE(texto(QStringLiteral("SELECT NR_CARTAO FROM RC_CLI_FIDELI_CARTAO_SOLIC")), QStringLiteral("6392730000000042001"));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 3);
    }

    // Names as the folding stores them: the member's own record is no
    // conflict, whatever accents, "ç", apostrophes, hyphens, slashes, blanks
    // or letter case the line writes, and the registration look-up finds
    // it; a name that really differs is a conflict and finds nobody.
    void nomesComparados_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QVariant>("guardado"); // null: a record without a name
        QTest::addColumn<QString>("daLinha");
        QTest::addColumn<bool>("conflito");
        QTest::addColumn<bool>("achado");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, const QVariant& guardado, const char* linha, bool conflito, bool achado) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << guardado << QString::fromUtf8(linha) << conflito << achado;
            };
            caso("acentos e apostrofo", QStringLiteral("JOSE CARLOS D AVILA"), "JOSÉ CARLOS D'ÁVILA", false, true);
            caso("cedilha e minusculas", QStringLiteral("MARIA DA CONCEICAO"), "Maria da Conceição", false, true);
            caso("hifen e brancos", QStringLiteral("ANA PAULA SOUZA"), "  ANA-PAULA   SOUZA ", false, true);
            caso("barra", QStringLiteral("JOAO PEDRO"), "JOÃO/PEDRO", false, true);
            caso("guardado sem dobrar", QStringLiteral("JOSÉ  D'ÁVILA"), "JOSE D AVILA", false, true);
            caso("nome abreviado", QStringLiteral("PATRICIA GOMES RIBEIRO"), "PATRICIA G RIBEIRO", true, false);
            caso("nome por extenso", QStringLiteral("PATRICIA G RIBEIRO"), "PATRICIA GOMES RIBEIRO", true, false);
            caso("parte do nome guardado", QStringLiteral("MARIA SILVA SANTOS"), "MARIA SILVA", true, true);
            caso("registro sem nome", QVariant(), "MARIA", false, false);
            caso("linha sem nome", QStringLiteral("MARIA SILVA"), " - ", false, true);
        }
    }
    void nomesComparados()
    {
        QFETCH(QString, produto);
        QFETCH(QVariant, guardado);
        QFETCH(QString, daLinha);
        QFETCH(bool, conflito);
        QFETCH(bool, achado);
        QVERIFY(preparar(produto));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, 500, %1, '1')")
                                  .arg(guardado.isNull() ? QStringLiteral("NULL") : TextoSql(guardado.toString()))));
        QVERIFY(membro(500, 10, QStringLiteral("123")));
        Registros conflitos;
        Registros titulares;
        bool falhou = true;
        QCOMPARE(VerificarMatriculaExiste(10, QStringLiteral("00000123"), daLinha, conflitos, &falhou, &titulares), conflito);
        QVERIFY(!falhou);
        QCOMPARE(titulares.contagem(), 1);
        const ResultadoBusca cliente = BuscarCodigoCliente(false, 10, QString(), QStringLiteral("00000123"), daLinha, CpfNaoInformado);
        QVERIFY(!cliente.falhou());
        QCOMPARE(cliente.inteiro(), achado ? 500 : 0);
    }

    // The partner's monthly file imported twice with "Desativar": the second
    // run finds every member the first one created, puts nobody in the grid
    // and dismisses nobody, in both layouts and both ways of finding a
    // member. The member the file does not list is dismissed by the first.
    void mesmoArquivoDuasVezes_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("virgula");
        QTest::addColumn<bool>("cartao");
        for (const QString& p : ProdutosTeste())
            for (const bool virgula : {false, true})
                for (const bool cartao : {false, true})
                    QTest::addRow("%s %s %s", qPrintable(p), virgula ? "virgula" : "cerquilha", cartao ? "cartao" : "matricula")
                        << p << virgula << cartao;
    }
    void mesmoArquivoDuasVezes()
    {
        QFETCH(QString, produto);
        QFETCH(bool, virgula);
        QFETCH(bool, cartao);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente_(501, QStringLiteral("AUSENTE"), QStringLiteral("1")));
        QVERIFY(membro(501, 10, QStringLiteral("501")));
        const QStringList nomes{QStringLiteral("JOSÉ CARLOS D'ÁVILA"), QStringLiteral("Maria da Conceição"),
                                QStringLiteral("ANA-PAULA  SOUZA "), QStringLiteral("JOÃO/PEDRO LIMA"),
                                QStringLiteral("SEBASTIÃO GONÇALVES")};
        QStringList linhas;
        for (int i = 0; i < nomes.size(); ++i) {
            // A short CPF is never looked up: only the name and number, or
            // the card, can find the member again.
            const QString matricula = QString::number(700 + i);
            const QString numeroCartao = QStringLiteral("77700000000%1").arg(700 + i);
            if (virgula) {
                QStringList c(24, QString());
                c[2] = numeroCartao;
                c[3] = nomes[i];
                c[8] = matricula;
                c[13] = QStringLiteral("123");
                c[14] = QStringLiteral("150.50");
                c[23] = CnpjA;
                linhas << c.join(u',');
            } else {
                linhas << QStringLiteral("%1#%2#%3#%4#150,50#123#1").arg(CnpjA, nomes[i], matricula, numeroCartao);
            }
        }
        OpcoesImportacao o;
        o.desativar = true;
        o.importarCartaoTerceiros = virgula;
        o.modoCartao = cartao;
        for (int vez = 1; vez <= 2; ++vez) {
            EstadoExecucao estado;
            PainelGrade painel;
            rodarArquivos({linhas}, o, estado, painel);
            QVERIFY2(painel.grade.isEmpty(), qPrintable(QStringLiteral("vez %1: %2").arg(vez).arg(painel.grade.value(0).join(u'|'))));
            QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 3 + int(nomes.size()));
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CONV = 10 AND STS_CRED = 0")), int(nomes.size()));
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI > 200 AND STS_CRED = 0")), int(nomes.size()));
            QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE"), QStringLiteral("CD_CONV = 10")), vez);
        }
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 501")), 1.0);
        QCOMPARE(m_db.linhas(QStringLiteral("SELECT CD_CLI FROM WEB_CONV_DEMITE_RC_CLI")), (QList<QVariantList>{{501}}));
        QVERIFY(op.dialogos.isEmpty());
        // Nothing of the runs is left beside the journal.
        for (const QString& t : {EstadoImportacao::TabelaContexto, EstadoImportacao::TabelaPresenca})
            QCOMPARE(m_db.contar(t), 0);
    }

    // A member the file lists is spared whatever then happens to its line:
    // a conflict in the grid, an occurrence, a short line, a correction or a
    // card request the database refuses. The line after it is good, so the
    // deactivation runs, and the member nobody lists is dismissed.
    void listadoNuncaDemitido_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("linha");
        QTest::addColumn<bool>("cartao");
        QTest::addColumn<QString>("recusa"); // table and condition of a refused write, "tabela|condição"
        QTest::addColumn<qint64>("poupado");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, const char* linha, bool cartao, const char* recusa, qint64 poupado) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << QString::fromUtf8(linha) << cartao << QString::fromUtf8(recusa)
                                                            << poupado;
            };
            caso("conflito na grade", "83451276000113#OUTRA PESSOA#500#0#100,00#1#1", false, "", 500);
            caso("conflito na grade pelo cartao", "83451276000113#OUTRA PESSOA#500#6392730000000500001#100,00#1#1", true, "", 500);
            caso("limite que nao e numero", "83451276000113#MEMBRO 500#500#0#abc#1#1", false, "", 500);
            caso("limite que nao e numero pelo cartao", "83451276000113#MEMBRO 500#9#6392730000000500001#abc#1#1", true, "", 500);
            caso("linha curta", "83451276000113#MEMBRO 500#500", false, "", 500);
            caso("correcao recusada", "83451276000113#MEMBRO 500#500#0#100,00#52998224725#1", false,
                 "RC_CLI|NEW.ESP_CLI = 2 AND NEW.CD_CLI = 500", 500);
            caso("pedido de cartao recusado", "83451276000113#NOVO MEMBRO#900#0#100,00#1#1", false,
                 "RC_CLI_FIDELI_CARTAO_SOLIC|NEW.CD_CLI > 0", 511);
        }
    }
    void listadoNuncaDemitido()
    {
        QFETCH(QString, produto);
        QFETCH(QString, linha);
        QFETCH(bool, cartao);
        QFETCH(QString, recusa);
        QFETCH(qint64, poupado);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        op.respostas = {QStringLiteral("CANCELAR"), QStringLiteral("CANCELAR")};
        for (qint64 c : {500, 501, 510})
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
        for (qint64 c : {500, 501, 510})
            QVERIFY(membro(c, 10, QString::number(c)));
        QVERIFY(InserirCartao(m_db, 500, QStringLiteral("6392730000000500001"), 500));
        QVERIFY(InserirCartao(m_db, 510, QStringLiteral("6392730000000510001"), 510));
        if (!recusa.isEmpty()) {
            const QStringList r = recusa.split(u'|');
            QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_teste"), r[0], r[1],
                                    r[0] == u"RC_CLI" ? QStringLiteral("UPDATE") : QStringLiteral("INSERT")));
        }
        OpcoesImportacao o;
        o.desativar = true;
        o.corrigirVinculo = true;
        o.modoCartao = cartao;
        rodar({linha, QStringLiteral("83451276000113#MEMBRO 510#510#6392730000000510001#100,00#1#1")}, o);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = %1").arg(poupado)), 0.0);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = %1").arg(poupado)), 0.0);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 501")), 1.0);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE_RC_CLI"), QStringLiteral("CD_CLI = 501")), 1);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE_RC_CLI"), QStringLiteral("CD_CLI = %1").arg(poupado)), 0);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 510")), 0.0);
    }

    // A blank registration field lists nobody by number: a member stored
    // without a registration, whom nothing else lists, is dismissed.
    void matriculaEmBrancoNaoPoupa_data() { AdicionarProdutos(); }
    void matriculaEmBrancoNaoPoupa()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        for (qint64 c : {502, 510})
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
        QVERIFY(membro(502, 10, QString()));
        QVERIFY(membro(510, 10, QStringLiteral("510")));
        OpcoesImportacao o;
        o.desativar = true;
        EstadoExecucao estado;
        PainelGrade painel;
        rodarArquivos({{QStringLiteral("83451276000113#OUTRA PESSOA#  #0#100,00#1#1"),
                        QStringLiteral("83451276000113#MEMBRO 510#510#0#100,00#1#1")}},
                      o, estado, painel);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 502")), 1.0);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 510")), 0.0);
    }

    // A presence row the database refuses stops the run on its line, and a
    // file that stops before its end dismisses nobody.
    void presencaRecusadaPara_data() { AdicionarProdutos(); }
    void presencaRecusadaPara()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        for (qint64 c : {500, 501, 510})
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
        for (qint64 c : {500, 501, 510})
            QVERIFY(membro(c, 10, QString::number(c)));
        QVERIFY(EstadoImportacao::preparar());
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_presenca"), EstadoImportacao::TabelaPresenca, QStringLiteral("NEW.CD_CLI = 500")));
        OpcoesImportacao o;
        o.desativar = true;
        EstadoExecucao estado;
        PainelGrade painel;
        rodarArquivos({{QStringLiteral("83451276000113#MEMBRO 510#510#0#100,00#1#1"),
                        QStringLiteral("83451276000113#MEMBRO 500#500#0#100,00#1#1"),
                        QStringLiteral("83451276000113#MEMBRO 510#510#0#100,00#1#1")}},
                      o, estado, painel);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(!painel.infos.contains(TextoProcessoConcluido()));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("STS_CRED = 1")), 0);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 0);
    }

    // A correction writes what the line gives and keeps what it does not:
    // an empty or short CPF (the placeholder), an empty or wordy sale plan,
    // an empty registration (the member found by CPF), an empty card in the
    // comma layout.
    void correcaoGuardaOQueFalta_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("virgula");
        QTest::addColumn<QString>("matricula");
        QTest::addColumn<QString>("cpf");
        QTest::addColumn<QString>("plano");
        QTest::addColumn<QString>("cartao");
        // What the records hold after the correction.
        QTest::addColumn<QString>("cpfFinal");
        QTest::addColumn<qint64>("planoFinal");
        QTest::addColumn<QString>("matriculaFinal");
        QTest::addColumn<QString>("cartaoFinal");
        const QString cpf = QStringLiteral("52998224725");
        const QString outro = QStringLiteral("11144477735");
        const QString cartao = QStringLiteral("1111222233334444");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, bool v, const char* mat, const QString& c, const char* plano, const char* car,
                                  const QString& cpfFinal, qint64 planoFinal, const char* matFinal, const QString& cartaoFinal) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << v << QString::fromUtf8(mat) << c << QString::fromUtf8(plano)
                                                            << QString::fromUtf8(car) << cpfFinal << planoFinal
                                                            << QString::fromUtf8(matFinal) << cartaoFinal;
            };
            caso("tudo informado", false, "123", outro, "6", "", outro, 6, "00000123", cartao);
            caso("cpf vazio", false, "123", QString(), "6", "", cpf, 6, "00000123", cartao);
            caso("cpf curto", false, "123", QStringLiteral("123.456"), "6", "", cpf, 6, "00000123", cartao);
            caso("plano vazio", false, "123", outro, "", "", outro, 4, "00000123", cartao);
            caso("plano sem numero", false, "123", outro, "abc", "", outro, 4, "00000123", cartao);
            caso("matricula vazia", false, "", cpf, "6", "", cpf, 6, "123", cartao);
            caso("nome vazio", false, "123", QString(), "6", "", cpf, 6, "00000123", cartao);
            caso("virgula cartao vazio", true, "123", outro, "", "", outro, 1, "00000123", cartao);
            caso("virgula cartao informado", true, "123", outro, "", "5555666677778888", outro, 1, "00000123",
                 QStringLiteral("5555666677778888"));
        }
    }
    void correcaoGuardaOQueFalta()
    {
        QFETCH(QString, produto);
        QFETCH(bool, virgula);
        QFETCH(QString, matricula);
        QFETCH(QString, cpf);
        QFETCH(QString, plano);
        QFETCH(QString, cartao);
        QFETCH(QString, cpfFinal);
        QFETCH(qint64, planoFinal);
        QFETCH(QString, matriculaFinal);
        QFETCH(QString, cartaoFinal);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, NM_FANT, CGC_CPF, ESP_CLI, CD_PLANO_VENDA, NR_CARTAO_ANTIGO) "
                                             "VALUES (1, 500, 'MARIA SILVA', 'MARIA SILVA', '52998224725', 0, 4, '1111222233334444')")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, VLR_CRED, MATRICULA, STS_CRED, CD_PLANO_VENDA) "
                                             "VALUES (1, 10, 500, 300, '123', 0, 4)")));
        QString linha;
        if (virgula) {
            QStringList c(24, QString());
            c[2] = cartao;
            c[3] = QStringLiteral("MARIA SILVA");
            c[8] = matricula;
            c[13] = cpf;
            c[14] = QStringLiteral("800.00");
            c[23] = CnpjA;
            linha = c.join(u',');
        } else {
            // The name the line gives, or none: the correction never
            // writes the name, and an empty one finds the member all the same.
            const QString nome = QString::fromLatin1(QTest::currentDataTag()).endsWith(u"nome vazio") ? QString() : QStringLiteral("MARIA SILVA");
            linha = QStringLiteral("%1#%2#%3#%4#800,00#%5#%6").arg(CnpjA, nome, matricula, cartao, cpf, plano);
        }
        OpcoesImportacao o;
        o.corrigirVinculo = true;
        o.importarCartaoTerceiros = virgula;
        rodar({linha}, o);
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
        QVERIFY(op.dialogos.isEmpty());
        const QList<QVariantList> c = m_db.linhas(QStringLiteral("SELECT CGC_CPF, CD_PLANO_VENDA, NR_CARTAO_ANTIGO, ESP_CLI, RZ_CLI, NM_FANT FROM RC_CLI WHERE CD_CLI = 500"));
        QCOMPARE(c[0][0].toString(), cpfFinal);
        QCOMPARE(c[0][1].toLongLong(), planoFinal);
        QCOMPARE(c[0][2].toString(), cartaoFinal);
        QCOMPARE(c[0][3].toLongLong(), 2); // the correction ran
        QCOMPARE(c[0][4].toString(), QStringLiteral("MARIA SILVA"));
        QCOMPARE(c[0][5].toString(), QStringLiteral("MARIA SILVA"));
        const QList<QVariantList> v = m_db.linhas(QStringLiteral("SELECT MATRICULA, CD_PLANO_VENDA, VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 500"));
        QCOMPARE(v.size(), 1);
        QCOMPARE(v[0][0].toString(), matriculaFinal);
        QCOMPARE(v[0][1].toLongLong(), planoFinal);
        QCOMPARE(ValorNumerico(v[0][2]), 800.0);
    }

    // An import resumed after it stopped ends as one that never stopped:
    // the members listed before the stop are spared, the one nobody lists
    // is dismissed in one batch, and the occurrence of the first line read
    // after the stop names the CNPJ read before it. Stops on the short
    // line itself (its presence row refused) and at the end of the file
    // (the dismissal batch refused).
    void retomadaTerminaIgual_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("parada"); // "", "linha", "fim"
        for (const QString& p : ProdutosTeste())
            for (const char* parada : {"", "linha", "fim"})
                QTest::addRow("%s %s", qPrintable(p), *parada ? parada : "sem parada") << p << QString::fromLatin1(parada);
    }
    void retomadaTerminaIgual()
    {
        QFETCH(QString, produto);
        QFETCH(QString, parada);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        for (qint64 c : {500, 501, 502, 510})
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
        for (qint64 c : {500, 501, 502, 510})
            QVERIFY(membro(c, 10, QString::number(c)));
        DiarioImportacao diario;
        QVERIFY(diario.preparar());
        if (parada == u"linha")
            QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_parada"), EstadoImportacao::TabelaPresenca, QStringLiteral("NEW.LINHA = 2")));
        else if (parada == u"fim")
            QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_parada"), QStringLiteral("WEB_CONV_DEMITE"), QStringLiteral("NEW.CD_CONV = 10")));
        OpcoesImportacao o;
        o.desativar = true;
        o.diario = true;
        o.decidirRepeticao = [](const QString&, const SituacaoDiario&) { return DecisaoRepeticao::Retomar; };
        const QList<QStringList> arquivo{{QStringLiteral("83451276000113#MEMBRO 500#500#0#100,00#1#1"),
                                          QStringLiteral("83451276000113#MEMBRO 502#502"),
                                          QStringLiteral("83451276000113#NOVO#900#0#100,00#1#1"),
                                          QStringLiteral("83451276000113#MEMBRO 510#510#0#100,00#1#1")}};
        {
            EstadoExecucao estado;
            PainelGrade painel;
            rodarArquivos(arquivo, o, estado, painel);
        }
        if (!parada.isEmpty()) {
            QCOMPARE(op.dialogos.size(), 1);
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("STS_CRED = 1")), 0);
            QVERIFY(AceitarGravacao(m_db, QStringLiteral("recusa_parada"),
                                    parada == u"linha" ? EstadoImportacao::TabelaPresenca : QStringLiteral("WEB_CONV_DEMITE")));
            EstadoExecucao estado;
            PainelGrade painel;
            rodarArquivos(arquivo, o, estado, painel);
            QCOMPARE(op.dialogos.size(), 1);
        }
        QCOMPARE(op.dialogos.size(), parada.isEmpty() ? 0 : 1);
        QCOMPARE(m_db.linhas(QStringLiteral("SELECT CD_CLI FROM RC_CLI WHERE STS_CRED = 1")), (QList<QVariantList>{{501}}));
        QCOMPARE(m_db.linhas(QStringLiteral("SELECT CD_CLI FROM RC_CLI_CONV_RC_CLI WHERE STS_CRED = 1")), (QList<QVariantList>{{501}}));
        QCOMPARE(m_db.linhas(QStringLiteral("SELECT CD_CLI FROM WEB_CONV_DEMITE_RC_CLI")), (QList<QVariantList>{{501}}));
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 1);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("RZ_CLI = 'NOVO'")), 1);
        QCOMPARE(LinhasLog(log()), QStringList{linhaLog(CnpjA, 2, OcorrenciaLayout::DadosInsuficientes)});
        QCOMPARE(m_db.valor(QStringLiteral("SELECT SITUACAO FROM KIVO_IMPORTACAO")).toString(), Diario::Concluido);
        for (const QString& t : {EstadoImportacao::TabelaContexto, EstadoImportacao::TabelaPresenca})
            QCOMPARE(m_db.contar(t), 0);
    }

    // Lines share a transaction. When one fails, the database undoes the
    // lines of its group and the frame runs them again: the grid shows the
    // conflict of a line run twice once, and what the lines carry is where
    // they left it, so the resume's first line (a short one) names the
    // CNPJ of the line before it.
    void grupoRefeito_data() { AdicionarProdutos(); }
    void grupoRefeito()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        for (qint64 c : {500, 600})
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
        QVERIFY(membro(500, 10, QStringLiteral("500")));
        QVERIFY(membro(600, 20, QStringLiteral("600")));
        DiarioImportacao diario;
        QVERIFY(diario.preparar());
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_linha"), EstadoImportacao::TabelaPresenca, QStringLiteral("NEW.LINHA = 3")));
        OpcoesImportacao o;
        o.desativar = true;
        o.diario = true;
        o.decidirRepeticao = [](const QString&, const SituacaoDiario&) { return DecisaoRepeticao::Retomar; };
        const QList<QStringList> arquivo{{QStringLiteral("83451276000113#OUTRA PESSOA#500#0#100,00#1#1"),
                                          QStringLiteral("47921358000110#MEMBRO 600#600#0#100,00#1#1"),
                                          QStringLiteral("47921358000110#MEMBRO 600#600"),
                                          QStringLiteral("47921358000110#MEMBRO 600#600#0#100,00#1#1")}};
        {
            EstadoExecucao estado;
            PainelGrade painel;
            rodarArquivos(arquivo, o, estado, painel);
            QCOMPARE(op.dialogos.size(), 1);
            QCOMPARE(painel.grade.size(), 2);
            QCOMPARE(painel.grade[1].value(1), QStringLiteral("Tentativa de importação"));
        }
        QCOMPARE(m_db.valor(QStringLiteral("SELECT ULTIMA_LINHA FROM KIVO_IMPORTACAO")).toInt(), 2);
        QVERIFY(AceitarGravacao(m_db, QStringLiteral("recusa_linha"), EstadoImportacao::TabelaPresenca));
        EstadoExecucao estado;
        PainelGrade painel;
        rodarArquivos(arquivo, o, estado, painel);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(painel.grade.isEmpty());
        QCOMPARE(LinhasLog(log()), QStringList{linhaLog(CnpjB, 3, OcorrenciaLayout::DadosInsuficientes)});
        QCOMPARE(m_db.valor(QStringLiteral("SELECT SITUACAO FROM KIVO_IMPORTACAO")).toString(), Diario::Concluido);
    }

    // Lines of one group that depend on what an earlier line of the group
    // wrote: on a server the group's look-ups are read ahead, and a line
    // must still see the member, CPF, number or card an earlier line just
    // created. Every case ends as on SQLite, where each line looks up alone.
    void mesmoGrupo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("modoCartao");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<int>("clientes");    // customers the file creates
        QTest::addColumn<int>("gradeLinhas"); // rows of the inconsistency grid
        const QString cpf = QStringLiteral("52998224725");
        const QString cartao = QStringLiteral("1234560000000123459");
        struct Caso {
            const char* nome;
            bool modoCartao;
            QStringList linhas;
            int clientes;
            int grade;
        };
        const QList<Caso> casos{
            {"mesmo conveniado duas vezes", false,
             {CnpjA + QStringLiteral("#ANA#300#0#100,00#") + cpf + QStringLiteral("#1"),
              CnpjA + QStringLiteral("#ANA#300#0#200,00#") + cpf + QStringLiteral("#1")},
             1, 0},
            {"mesmo CPF com outra matricula", false,
             {CnpjA + QStringLiteral("#ANA#300#0#100,00#") + cpf + QStringLiteral("#1"),
              CnpjA + QStringLiteral("#ANA PAULA#301#0#100,00#") + cpf + QStringLiteral("#1")},
             1, 0},
            {"matricula criada pela linha anterior", false,
             {CnpjA + QStringLiteral("#ANA#300#0#100,00#") + cpf + QStringLiteral("#1"),
              CnpjA + QStringLiteral("#BRUNO#300#0#100,00#11144477735#1")},
             1, 2},
            {"mesmo cartao duas vezes", true,
             {CnpjA + QStringLiteral("#ANA#300#") + cartao + QStringLiteral("#100,00#") + cpf + QStringLiteral("#1"),
              CnpjA + QStringLiteral("#ANA#301#") + cartao + QStringLiteral("#100,00#11144477735#1")},
             1, 0},
        };
        for (const QString produto : {QStringLiteral("SQLITE"), QStringLiteral("POSTGRESQL")})
            for (const Caso& c : casos)
                QTest::addRow("%s %s", qPrintable(produto), c.nome) << produto << c.modoCartao << c.linhas << c.clientes << c.grade;
    }
    void mesmoGrupo()
    {
        QFETCH(QString, produto);
        QFETCH(bool, modoCartao);
        QFETCH(QStringList, linhas);
        QFETCH(int, clientes);
        QFETCH(int, gradeLinhas);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        OpcoesImportacao o;
        o.modoCartao = modoCartao;
        o.desativar = true;
        EstadoExecucao estado;
        PainelGrade painel;
        rodarArquivos({linhas}, o, estado, painel);
        QVERIFY(op.dialogos.isEmpty());
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI > 200")), clientes);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI")), clientes);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_FIDELI_CARTAO")), clientes);
        QCOMPARE(int(painel.grade.size()), gradeLinhas);
        // Listed by the file: nobody it named is dismissed.
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), 0);
    }

    // A group that goes from one agreement to another and back: on a
    // server the holders of each line's number are read ahead under its own
    // agreement, and a line refused for its data still lists the holders of
    // its number, so the file's dismissal spares them.
    void duasEmpresasNoGrupo_data() { AdicionarProdutos(); }
    void duasEmpresasNoGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente_(500, QStringLiteral("ANA"), QStringLiteral("52998224725")));
        QVERIFY(cliente_(600, QStringLiteral("BIA"), QStringLiteral("11144477735")));
        QVERIFY(cliente_(700, QStringLiteral("CAIO"), QStringLiteral("39053344705")));
        QVERIFY(cliente_(800, QStringLiteral("DINO"), QStringLiteral("86288366757")));
        // Number 123 is ANA's in agreement 10 and BIA's in agreement 20.
        QVERIFY(membro(500, 10, QStringLiteral("00000123"), 300));
        QVERIFY(membro(600, 20, QStringLiteral("00000123"), 300));
        QVERIFY(membro(700, 20, QStringLiteral("00000124"), 300));
        QVERIFY(membro(800, 20, QStringLiteral("00000125"), 300));
        OpcoesImportacao o;
        o.desativar = true;
        EstadoExecucao estado;
        PainelGrade painel;
        const qint64 recusados = Global().Conexao.comandosRecusados();
        rodarArquivos({{CnpjA + QStringLiteral("#ANA#123#0#400,00#52998224725#1"),
                        CnpjB + QStringLiteral("#BIA#123#0#450,00#11144477735#1"),
                        CnpjB + QStringLiteral("#CAIO#124"),
                        CnpjA + QStringLiteral("#ANA#123#0#410,00#52998224725#1"),
                        CnpjB + QStringLiteral("#BIA#123#0#460,00#11144477735#1")}},
                      o, estado, painel);
        QCOMPARE(Global().Conexao.comandosRecusados(), recusados);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(int(painel.grade.size()), 0);
        QCOMPARE(LinhasLog(log()), QStringList{linhaLog(CnpjB, 3, OcorrenciaLayout::DadosInsuficientes)});
        QCOMPARE(numero(QStringLiteral("SELECT VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 500")), 410.0);
        QCOMPARE(numero(QStringLiteral("SELECT VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 600")), 460.0);
        // Agreement 20, the file's last: CAIO is listed by his refused
        // line, DINO by none.
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), 1);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 800")), 1.0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI > 800")), 0);
    }

    // Existing members' credit limits in one group: on a server they wait
    // for the group's commit. The same member twice keeps the larger limit
    // as line by line (the second line sees the first one's 400 and leaves
    // it); a limit the database refuses stays as it was and troubles only
    // its own line, the group's other member gets its limit.
    void creditoNoGrupo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<bool>("recusa"); // the database refuses member 500's new limit
        QTest::addColumn<double>("credito500");
        QTest::addColumn<int>("dialogos");
        QTest::addColumn<QList<int>>("recusadas"); // the lines whose limit the log reports refused
        const QString ana = CnpjA + QStringLiteral("#ANA#123#0#%1#52998224725#1");
        const QString bia = CnpjA + QStringLiteral("#BIA#124#0#450,00#11144477735#1");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s mesmo conveniado duas vezes", qPrintable(p))
                << p << QStringList{ana.arg(QStringLiteral("400,00")), ana.arg(QStringLiteral("350,00")), bia} << false << 400.0 << 0
                << QList<int>{};
            QTest::addRow("%s limite recusado", qPrintable(p))
                << p << QStringList{ana.arg(QStringLiteral("400,00")), bia} << true << 300.0 << 1 << QList<int>{1};
            // The second line finds the first one's change held for the
            // commit, and has it written first.
            QTest::addRow("%s limite recusado duas vezes no grupo", qPrintable(p))
                << p << QStringList{ana.arg(QStringLiteral("400,00")), ana.arg(QStringLiteral("350,00")), bia} << true << 300.0 << 2
                << QList<int>{1, 2};
        }
    }
    void creditoNoGrupo()
    {
        QFETCH(QString, produto);
        QFETCH(QStringList, linhas);
        QFETCH(bool, recusa);
        QFETCH(double, credito500);
        QFETCH(int, dialogos);
        QFETCH(QList<int>, recusadas);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente_(500, QStringLiteral("ANA"), QStringLiteral("52998224725")));
        QVERIFY(cliente_(600, QStringLiteral("BIA"), QStringLiteral("11144477735")));
        QVERIFY(membro(500, 10, QStringLiteral("00000123"), 300));
        QVERIFY(membro(600, 10, QStringLiteral("00000124"), 300));
        if (recusa)
            QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_credito"), QStringLiteral("RC_CLI_CONV_RC_CLI"),
                                    QStringLiteral("NEW.CD_CLI = 500 AND NEW.VLR_CRED <> OLD.VLR_CRED"), QStringLiteral("UPDATE")));
        OpcoesImportacao o;
        o.desativar = true;
        rodar(linhas, o);
        QCOMPARE(int(op.dialogos.size()), dialogos);
        // A refused limit is reported as every refused write of the link
        // is, and its line is not counted among those written.
        QStringList esperado;
        for (const int n : std::as_const(recusadas))
            esperado << linhaLog(CnpjA, n, OcorrenciaGravacao::ErroVinculoCorrecao);
        QCOMPARE(LinhasLog(log()), esperado);
        QCOMPARE(DesfechosConfirmados().desfechos.value(Desfecho::ConveniadoSemAlteracao), qint64(linhas.size() - recusadas.size()));
        QCOMPARE(numero(QStringLiteral("SELECT VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 500")), credito500);
        QCOMPARE(numero(QStringLiteral("SELECT VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 600")), 450.0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), 0);
    }

    // A file that dismisses writes each listed member's credit limit (the
    // larger one) and the user; a link that already holds both is left
    // untouched. Each line is written at once, so that a refusal of any
    // UPDATE of the link tells whether the line wrote it.
    void creditoIgualNaoRegrava_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QVariant>("creditoGuardado");
        QTest::addColumn<QVariant>("usuarioGuardado");
        QTest::addColumn<QString>("creditoArquivo");
        QTest::addColumn<bool>("escreve");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s igual", qPrintable(p)) << p << QVariant(300.0) << QVariant(42) << "100,00" << false;
            QTest::addRow("%s mesmo limite do arquivo", qPrintable(p)) << p << QVariant(300.0) << QVariant(42) << "300,00" << false;
            QTest::addRow("%s outro usuario", qPrintable(p)) << p << QVariant(300.0) << QVariant(7) << "100,00" << true;
            QTest::addRow("%s sem usuario", qPrintable(p)) << p << QVariant(300.0) << QVariant() << "100,00" << true;
            QTest::addRow("%s limite maior no arquivo", qPrintable(p)) << p << QVariant(300.0) << QVariant(42) << "300,50" << true;
            QTest::addRow("%s sem limite", qPrintable(p)) << p << QVariant() << QVariant(42) << "100,00" << true;
        }
    }
    void creditoIgualNaoRegrava()
    {
        QFETCH(QString, produto);
        QFETCH(QVariant, creditoGuardado);
        QFETCH(QVariant, usuarioGuardado);
        QFETCH(QString, creditoArquivo);
        QFETCH(bool, escreve);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        Global().CodigoUsuario = 42;
        Global().Conexao.definirLinhasPorTransacao(1);
        const auto restaurar = qScopeGuard([] { Global().Conexao.definirLinhasPorTransacao(LinhasPorTransacaoPadrao); });
        QVERIFY(cliente_(500, QStringLiteral("ANA"), QStringLiteral("52998224725")));
        QVERIFY(membro(500, 10, QStringLiteral("00000123")));
        const auto sqlOuNulo = [](const QVariant& v) { return v.isValid() ? v.toString() : QStringLiteral("NULL"); };
        QVERIFY(m_db.executar(QStringLiteral("UPDATE RC_CLI_CONV_RC_CLI SET VLR_CRED = %1, CD_USU_ALT = %2 WHERE CD_CLI = 500")
                                  .arg(sqlOuNulo(creditoGuardado), sqlOuNulo(usuarioGuardado))));
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_vinculo"), QStringLiteral("RC_CLI_CONV_RC_CLI"),
                                QStringLiteral("NEW.CD_CLI = 500"), QStringLiteral("UPDATE")));
        OpcoesImportacao o;
        o.desativar = true;
        rodar({CnpjA + QStringLiteral("#ANA#123#0#%1#52998224725#1").arg(creditoArquivo)}, o);
        const QStringList recusa{linhaLog(CnpjA, 1, OcorrenciaGravacao::ErroVinculoCorrecao)};
        QCOMPARE(LinhasLog(log()), escreve ? recusa : QStringList{});
        QCOMPARE(DesfechosConfirmados().desfechos.value(Desfecho::ConveniadoSemAlteracao), escreve ? 0 : 1);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), 0);
    }

    // Corrections in one group: on a server their link and record changes
    // wait for the group's commit. A later line meets what an earlier one
    // corrected as if that line had been written alone (the same member
    // again, or a CPF the correction gave or took away), and a refused
    // change reports only its own line.
    void correcaoNoGrupo_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("tabelaRecusada");
        QTest::addColumn<QString>("recusa");
        QTest::addColumn<QStringList>("ocorrencias"); // line number and occurrence
        QTest::addColumn<QString>("cpf500");
        QTest::addColumn<double>("credito500");
        QTest::addColumn<QString>("cpf600");
        QTest::addColumn<int>("clientesNovos");
        const QString ana = CnpjA + QStringLiteral("#ANA#123#0#%1#%2#1");
        const QString bia = CnpjA + QStringLiteral("#BIA#124#0#450,00#39053344705#1");
        const QString outro = CnpjA + QStringLiteral("#JOAO#999#0#100,00#%1#1");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s mesmo conveniado duas vezes", qPrintable(p))
                << p << QStringList{ana.arg(QStringLiteral("400,00"), QStringLiteral("11144477735")),
                                    ana.arg(QStringLiteral("500,00"), QStringLiteral("86288366757")), bia}
                << QString() << QString() << QStringList{} << QStringLiteral("86288366757") << 500.0
                << QStringLiteral("39053344705") << 0;
            // Alone, the second line finds member 500 by the CPF the first
            // one gave it, and corrects it instead of creating a customer.
            QTest::addRow("%s cpf corrigido lido depois", qPrintable(p))
                << p << QStringList{ana.arg(QStringLiteral("400,00"), QStringLiteral("11144477735")),
                                    outro.arg(QStringLiteral("11144477735")), bia}
                << QString() << QString() << QStringList{} << QStringLiteral("11144477735") << 100.0
                << QStringLiteral("39053344705") << 0;
            // ... and no longer finds it by the CPF the first one took away.
            QTest::addRow("%s cpf antigo lido depois", qPrintable(p))
                << p << QStringList{ana.arg(QStringLiteral("400,00"), QStringLiteral("11144477735")),
                                    outro.arg(QStringLiteral("52998224725")), bia}
                << QString() << QString() << QStringList{} << QStringLiteral("11144477735") << 400.0
                << QStringLiteral("39053344705") << 1;
            QTest::addRow("%s vinculo recusado", qPrintable(p))
                << p << QStringList{ana.arg(QStringLiteral("400,00"), QStringLiteral("11144477735")), bia}
                << QStringLiteral("RC_CLI_CONV_RC_CLI") << QStringLiteral("NEW.CD_CLI = 500")
                << QStringList{QStringLiteral("1\t") + OcorrenciaGravacao::ErroVinculoCorrecao} << QStringLiteral("52998224725")
                << 300.0 << QStringLiteral("39053344705") << 0;
            // The record refused, its link stays as it was.
            QTest::addRow("%s cliente recusado", qPrintable(p))
                << p << QStringList{ana.arg(QStringLiteral("400,00"), QStringLiteral("11144477735")), bia}
                << QStringLiteral("RC_CLI") << QStringLiteral("NEW.CD_CLI = 500 AND NEW.CGC_CPF <> OLD.CGC_CPF")
                << QStringList{QStringLiteral("1\t") + OcorrenciaGravacao::ErroClienteCorrecao} << QStringLiteral("52998224725")
                << 300.0 << QStringLiteral("39053344705") << 0;
        }
    }
    void correcaoNoGrupo()
    {
        QFETCH(QString, produto);
        QFETCH(QStringList, linhas);
        QFETCH(QString, tabelaRecusada);
        QFETCH(QString, recusa);
        QFETCH(QStringList, ocorrencias);
        QFETCH(QString, cpf500);
        QFETCH(double, credito500);
        QFETCH(QString, cpf600);
        QFETCH(int, clientesNovos);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente_(500, QStringLiteral("ANA"), QStringLiteral("52998224725")));
        QVERIFY(cliente_(600, QStringLiteral("BIA"), QStringLiteral("99999999999")));
        QVERIFY(membro(500, 10, QStringLiteral("00000123"), 300));
        QVERIFY(membro(600, 10, QStringLiteral("00000124"), 300));
        const int antes = m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("1 = 1"));
        if (!recusa.isEmpty())
            QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_correcao"), tabelaRecusada, recusa, QStringLiteral("UPDATE")));
        OpcoesImportacao o;
        o.corrigirVinculo = true;
        const qint64 recusados = Global().Conexao.comandosRecusados();
        rodar(linhas, o);
        // Without a refusal the group's held changes are taken at once,
        // not undone and run again.
        if (recusa.isEmpty())
            QCOMPARE(Global().Conexao.comandosRecusados(), recusados);
        QStringList esperado;
        for (const QString& oc : std::as_const(ocorrencias))
            esperado << CnpjA + u'\t' + oc + QStringLiteral("\tconv1.txt");
        QCOMPARE(LinhasLog(log()), esperado);
        QCOMPARE(m_db.linhas(QStringLiteral("SELECT CGC_CPF FROM RC_CLI WHERE CD_CLI = 500"))[0][0].toString(), cpf500);
        QCOMPARE(numero(QStringLiteral("SELECT VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 500")), credito500);
        // The rest of the group is written, refusal or not.
        QCOMPARE(m_db.linhas(QStringLiteral("SELECT CGC_CPF FROM RC_CLI WHERE CD_CLI = 600"))[0][0].toString(), cpf600);
        QCOMPARE(numero(QStringLiteral("SELECT VLR_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 600")), 450.0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI"), QStringLiteral("1 = 1")) - antes, clientesNovos);
    }

    // New members with and without a partner's card in one group: on a
    // server their customer rows go in INSERTs grouped by the columns
    // written, and each still gets its own card digits, or none.
    void cartaoDeParceiroAlternado_data() { AdicionarProdutos(); }
    void cartaoDeParceiroAlternado()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        rodar({CnpjA + QStringLiteral("#ANA#301#1111110000000001119#100,00#52998224725#1"),
               CnpjA + QStringLiteral("#BRUNO#302#0#100,00#11144477735#1"),
               CnpjA + QStringLiteral("#CARLA#303#2222220000000002229#100,00#1#1"),
               CnpjA + QStringLiteral("#DANI#304##100,00#1#1")});
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
        const QList<QVariantList> r =
            m_db.linhas(QStringLiteral("SELECT CD_CLI, RZ_CLI, NR_CARTAO_ANTIGO, MATRICULA FROM RC_CLI WHERE CD_CLI > 200 ORDER BY CD_CLI"));
        QCOMPARE(r.size(), 4);
        const QStringList nomes{QStringLiteral("ANA"), QStringLiteral("BRUNO"), QStringLiteral("CARLA"), QStringLiteral("DANI")};
        const QStringList cartoes{QStringLiteral("1111110000000001119"), QString(), QStringLiteral("2222220000000002229"), QString()};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(r[i][0].toLongLong(), 201 + i);
            QCOMPARE(r[i][1].toString(), nomes[i]);
            QCOMPARE(EhNulo(r[i][2]) ? QString() : r[i][2].toString(), cartoes[i]);
            QCOMPARE(r[i][3].toString(), QStringLiteral("00000%1").arg(301 + i));
        }
    }

    // A new member whose creation is undone gives its keys back: the next
    // one takes the same customer code and card control part, as when each
    // key is read from the table (on a server they are counted for the
    // group).
    void chavesDevolvidas_data() { AdicionarProdutos(); }
    void chavesDevolvidas()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_cliente"), QStringLiteral("RC_CLI"), QStringLiteral("NEW.RZ_CLI = 'RECUSADO'")));
        rodar({CnpjA + QStringLiteral("#ANA#301#0#100,00#52998224725#1"),
               CnpjA + QStringLiteral("#RECUSADO#302#0#100,00#11144477735#1"),
               CnpjA + QStringLiteral("#CARLA#303#0#100,00#1#1")});
        QCOMPARE(LinhasLog(log()), QStringList{linhaLog(CnpjA, 2, OcorrenciaGravacao::ErroCliente)});
        const QList<QVariantList> r = m_db.linhas(QStringLiteral(
            "SELECT C.CD_CLI, C.RZ_CLI, K.NR_CARTAO FROM RC_CLI C INNER JOIN RC_CLI_FIDELI_CARTAO K ON K.CD_CLI = C.CD_CLI ORDER BY C.CD_CLI"));
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0][0].toLongLong(), 201);
        QCOMPARE(r[0][2].toString(), cartaoRegistro(QStringLiteral("0000000001")));
        QCOMPARE(r[1][0].toLongLong(), 202);
        QCOMPARE(r[1][1].toString(), QStringLiteral("CARLA"));
        QCOMPARE(r[1][2].toString(), cartaoRegistro(QStringLiteral("0000000002")));
    }

    // One card request of the group refused by the database: on a server
    // the requests go in one INSERT with the group's commit, so the whole
    // group is undone and run again writing each row at once. Only that
    // line gets the occurrence; the members made by the group exist once,
    // with the codes and cards they get line by line.
    void solicitacaoRecusadaNoGrupo_data() { AdicionarProdutos(); }
    void solicitacaoRecusadaNoGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_pedido"), QStringLiteral("RC_CLI_FIDELI_CARTAO_SOLIC"),
                                QStringLiteral("NEW.CD_CLI = 202")));
        OpcoesImportacao o;
        o.desativar = true;
        rodar({CnpjA + QStringLiteral("#ANA#301#0#100,00#52998224725#1"),
               CnpjA + QStringLiteral("#BRUNO#302#0#100,00#11144477735#1"),
               CnpjA + QStringLiteral("#CARLA#303#0#100,00#1#1")},
              o);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(LinhasLog(log()), QStringList{linhaLog(CnpjA, 2, OcorrenciaGravacao::ErroSolicitacao)});
        const QList<QVariantList> r = m_db.linhas(QStringLiteral(
            "SELECT C.CD_CLI, C.RZ_CLI, K.NR_CONTROLE_CARTAO FROM RC_CLI C INNER JOIN RC_CLI_FIDELI_CARTAO K ON K.CD_CLI = C.CD_CLI"
            " ORDER BY C.CD_CLI"));
        QCOMPARE(r.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(r[i][0].toLongLong(), 201 + i);
            QCOMPARE(r[i][2].toLongLong(), 1 + i);
        }
        QList<qint64> pedidos;
        for (const QVariantList& l : m_db.linhas(QStringLiteral("SELECT CD_CLI FROM RC_CLI_FIDELI_CARTAO_SOLIC ORDER BY CD_CLI")))
            pedidos << l.value(0).toLongLong();
        QCOMPARE(pedidos, (QList<qint64>{201, 203}));
        // The line whose request failed is no written last line, but every
        // member stays listed: with the last line written, nobody of the
        // agreement is dismissed.
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), 0);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 1);
    }

    // The dismissal of the last agreement's absent members.
    void desativacao_data() { AdicionarProdutos(); }
    void desativacao()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        Global().CodigoUsuario = 42;
        // 500 listed; 501 absent; 502 absent and in an earlier batch; 503
        // listed under agreement 20; 600 a member of agreement 20 only.
        for (qint64 c : {500, 501, 502, 503, 600})
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
        QVERIFY(membro(500, 10, QStringLiteral("500")));
        QVERIFY(membro(501, 10, QStringLiteral("501")));
        QVERIFY(membro(502, 10, QStringLiteral("502")));
        QVERIFY(membro(503, 10, QStringLiteral("503")));
        QVERIFY(membro(503, 20, QStringLiteral("503")));
        QVERIFY(membro(600, 20, QStringLiteral("600")));
        // 505 and 504 absent, made in that order: the summary lists by code.
        for (qint64 c : {505, 504}) {
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
            QVERIFY(membro(c, 10, QString::number(c)));
        }
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO WEB_CONV_DEMITE (CD_EMP, CD_CONV) VALUES (1, 10)")));
        const qint64 anterior = qint64(numero(QStringLiteral("SELECT MAX(CD_CONV_DEMITE) FROM WEB_CONV_DEMITE")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO WEB_CONV_DEMITE_RC_CLI (CD_CONV_DEMITE, CD_EMP, CD_CLI) VALUES (%1, 1, 502)").arg(anterior)));
        OpcoesImportacao o;
        o.desativar = true;
        rodar({QStringLiteral("47921358000110#MEMBRO 503#503#0#100,00#1#1"), QStringLiteral("83451276000113#MEMBRO 500#500#0#100,00#1#1")}, o);
        QVERIFY(!QFile::exists(log()));
        QVERIFY(op.mensagens.isEmpty());

        const auto sts = [&](qint64 c) { return qint64(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = %1").arg(c))); };
        const auto classe = [&](qint64 c) { return qint64(numero(QStringLiteral("SELECT CD_PRECO_CLAS_CLIENTE FROM RC_CLI WHERE CD_CLI = %1").arg(c))); };
        const auto stsVinculo = [&](qint64 c, qint64 conv) {
            return qint64(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = %1 AND CD_CONV = %2").arg(c).arg(conv)));
        };
        QCOMPARE(sts(500), 0);
        QCOMPARE(stsVinculo(500, 10), 0);
        QCOMPARE(sts(501), 1);
        QCOMPARE(classe(501), 2);
        QCOMPARE(stsVinculo(501, 10), 1);
        QCOMPARE(sts(502), 1);
        QCOMPARE(stsVinculo(502, 10), 1);
        QCOMPARE(sts(503), 0);
        QCOMPARE(classe(503), 1);
        QCOMPARE(stsVinculo(503, 10), 1);
        QCOMPARE(stsVinculo(503, 20), 0);
        // Only the last agreement is dismissed.
        QCOMPARE(sts(600), 0);
        QCOMPARE(stsVinculo(600, 20), 0);

        const QList<QVariantList> lotes = m_db.linhas(QStringLiteral(
            "SELECT CD_CONV_DEMITE, CD_CONV, DT_CAD, DT_DISP FROM WEB_CONV_DEMITE WHERE CD_CONV_DEMITE > %1").arg(anterior));
        QCOMPARE(lotes.size(), 1);
        QCOMPARE(lotes[0][1].toLongLong(), 10);
        QVERIFY(!lotes[0][2].isNull() && !lotes[0][3].isNull());
        const qint64 lote = lotes[0][0].toLongLong();
        const QList<QVariantList> listados =
            m_db.linhas(QStringLiteral("SELECT CD_CLI FROM WEB_CONV_DEMITE_RC_CLI WHERE CD_CONV_DEMITE = %1 ORDER BY CD_CLI").arg(lote));
        QCOMPARE(listados, (QList<QVariantList>{{501}, {504}, {505}}));
        QList<qint64> resumo;
        for (const ConveniadoDesativado& d : DesfechosConfirmados().desativados)
            resumo << d.codigo;
        QCOMPARE(resumo, (QList<qint64>{501, 502, 503, 504, 505}));
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE_RC_CLI"), QStringLiteral("CD_CLI = 502")), 1);
        QCOMPARE(m_db.linhas(QStringLiteral("SELECT CD_CONV_DEMITE, CD_USU_CONV FROM WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU")).size(), 1);
        QCOMPARE(numero(QStringLiteral("SELECT CD_USU_CONV FROM WEB_CONV_DEMITE_WEB_CONV_USU_GLB_USU WHERE CD_CONV_DEMITE = %1").arg(lote)), 42.0);
    }

    // No dismissal after a blank or failed last line, nor for a user without
    // the right; a refused file's presence table does not trouble the next.
    void condicoesDesativacao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("ultima");
        QTest::addColumn<bool>("permitido");
        QTest::addColumn<bool>("dispensa");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s linha boa", qPrintable(p)) << p << "83451276000113#MEMBRO 500#500#0#100,00#1#1" << true << true;
            QTest::addRow("%s ultima em branco", qPrintable(p)) << p << "" << true << false;
            QTest::addRow("%s ultima falha", qPrintable(p)) << p << "11111111000111#X#1#0#1,00#1#1" << true << false;
            QTest::addRow("%s ultima curta", qPrintable(p)) << p << "83451276000113#X" << true << false;
            QTest::addRow("%s sem direito", qPrintable(p)) << p << "83451276000113#MEMBRO 500#500#0#100,00#1#1" << false << false;
        }
    }
    void condicoesDesativacao()
    {
        QFETCH(QString, produto);
        QFETCH(QString, ultima);
        QFETCH(bool, permitido);
        QFETCH(bool, dispensa);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        for (qint64 c : {500, 501})
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
        QVERIFY(membro(500, 10, QStringLiteral("500")));
        QVERIFY(membro(501, 10, QStringLiteral("501")));
        PermissaoDesativarAusentes() = [permitido] { return permitido; };
        OpcoesImportacao o;
        o.desativar = true;
        rodar({QStringLiteral("83451276000113#MEMBRO 500#500#0#100,00#1#1"), ultima}, o);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 501")), dispensa ? 1.0 : 0.0);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 501")), dispensa ? 1.0 : 0.0);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), dispensa ? 1 : 0);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE_RC_CLI")), dispensa ? 1 : 0);
        if (!permitido) {
            QCOMPARE(op.mensagens.size(), 1);
            QCOMPARE(op.mensagens[0].tipo, TipoMensagem::Inconsistencia);
            QCOMPARE(op.mensagens[0].texto, QStringLiteral("Usuário não habilitado a efetuar este procedimento."));
        } else {
            QVERIFY(op.mensagens.isEmpty());
        }
        QVERIFY(op.dialogos.isEmpty());
    }

    // The first file's dismissal is refused and leaves its presence table;
    // the second file starts a table of its own, so a member only the first
    // file listed is dismissed by the second.
    void tabelaDeixadaPorRecusa_data() { AdicionarProdutos(); }
    void tabelaDeixadaPorRecusa()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        for (qint64 c : {500, 501})
            QVERIFY(cliente_(c, QStringLiteral("MEMBRO %1").arg(c), QStringLiteral("0000000%1").arg(c)));
        QVERIFY(membro(500, 10, QStringLiteral("500")));
        QVERIFY(membro(501, 10, QStringLiteral("501")));
        int chamadas = 0;
        PermissaoDesativarAusentes() = [&chamadas] { return ++chamadas > 1; };
        OpcoesImportacao o;
        o.desativar = true;
        EstadoExecucao estado;
        PainelGrade painel;
        rodarArquivos({{QStringLiteral("83451276000113#MEMBRO 501#501#0#100,00#1#1")},
                       {QStringLiteral("83451276000113#MEMBRO 500#500#0#100,00#1#1")}},
                      o, estado, painel);
        QCOMPARE(chamadas, 2);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(op.mensagens.size(), 1);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 500")), 0.0);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 501")), 1.0);
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // A line past the length limit is an occurrence of its own; the lines
    // after it load, and as the last line it prevents the dismissal.
    void linhaLonga_data() { AdicionarProdutos(); }
    void linhaLonga()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(cliente_(501, QStringLiteral("AUSENTE"), QStringLiteral("1")));
        QVERIFY(membro(501, 10, QStringLiteral("501")));
        OpcoesImportacao o;
        o.desativar = true;
        rodar({QStringLiteral("83451276000113#NOVO#1#0#10,00#1#1"), QString(2 * 1024 * 1024, u'x')}, o);
        QCOMPARE(LinhasLog(log()), QStringList{linhaLog(CnpjA, 2, TextoLinhaLonga())});
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CONV = 10")), 2);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = 501")), 0.0);
        QVERIFY(op.dialogos.isEmpty());
    }

    // The whole job under the SQL Server dialect, with the import journal:
    // a new member of an agreement that produces cards, then the dismissal
    // of the absent ones, read from the presence the journal's entry keeps.
    void sqlServer()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        OperadorTeste op;
        Global().CodigoUsuario = 1;
        OpcoesImportacao o;
        o.desativar = true;
        o.diario = true;
        PainelGrade painel;
        const QStringList comandos = RodarNoSqlServer(
            entrada({{QStringLiteral("83451276000113#ANA#77#0#10,00#1#1"),
                      QStringLiteral("83.451.276/0001-13#Zé D'Ávila#123#0#500,50#529.982.247-25#3")}},
                    o),
            [](SqlServerSimulado& sim) {
                responderConvenio(sim, true);
                sim.responderValor(QStringLiteral("Max\\(ID\\) as UltCod FROM KIVO_IMPORTACAO$"), 11);
                sim.responderValor(QStringLiteral("MAX\\(CD_CLI\\)"), 200);
                sim.responderValor(QStringLiteral("MAX\\(NR_CONTROLE_CARTAO\\)"), 6);
                sim.responderValor(QStringLiteral("MAX\\(CD_CONV_DEMITE\\)"), 31);
                // The first line's registration is held by someone else.
                sim.responder(QStringLiteral("^Select A.CD_CLI, B.RZ_CLI, .* IN \\('00000077'"),
                              {QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("MATRICULA")},
                              {{150, QStringLiteral("OUTRA PESSOA"), QStringLiteral("00000077")}});
                // The same, read ahead for the group's lines with the CPFs
                // (nobody holds the second line's number or CPF): the stored
                // forms of both numbers in one list, 0 the first line's own.
                sim.responder(QStringLiteral("^SELECT K.KIVO_N, A.CD_CLI, B.RZ_CLI, .* FROM \\(VALUES \\(0,'00000077'\\)"),
                              {QStringLiteral("KIVO_N"), QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("MATRICULA")},
                              {{0, 150, QStringLiteral("OUTRA PESSOA"), QStringLiteral("00000077")}});
                sim.responder(QStringLiteral("^SELECT 0 AS KIVO_N, CD_CLI FROM RC_CLI WHERE CGC_CPF"),
                              {QStringLiteral("KIVO_N"), QStringLiteral("CD_CLI")}, {});
                sim.responder(QStringLiteral("^SELECT 0 AS KIVO_N, C.CD_CONV"),
                              {QStringLiteral("KIVO_N"), QStringLiteral("CD_CONV"), QStringLiteral("VLR_DEB"), QStringLiteral("VLR_CRED"),
                               QStringLiteral("STS_CRED")},
                              {});
            },
            painel);
        {
            const QStringList falhas = VerificarTsql(ComandosSemTransacao(comandos));
            QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
        }
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
        QVERIFY(op.dialogos.isEmpty());
        // The next control part is 7.
        QCOMPARE(cartaoRegistro(QStringLiteral("0000000007")), QStringLiteral("6392730000000007007"));
        QVERIFY(CompararOuro(QStringLiteral("conveniados"), ComandosDoDiarioFixos(comandos)));
    }

    // Corrections under the SQL Server dialect: two members found by their
    // registration, the second twice; on a server their changes go with
    // the group's commit, one UPDATE per table and shape.
    void sqlServerCorrecao()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        OperadorTeste op;
        Global().CodigoUsuario = 1;
        OpcoesImportacao o;
        o.corrigirVinculo = true;
        o.diario = true;
        PainelGrade painel;
        const QStringList comandos = RodarNoSqlServer(
            entrada({{QStringLiteral("83451276000113#ANA#123#0#400,00#11144477735#1"),
                      QStringLiteral("83451276000113#BIA#124#0#450,00#39053344705#2"),
                      QStringLiteral("83451276000113#BIA#124#0#460,00#39053344705#2")}},
                    o),
            [](SqlServerSimulado& sim) {
                responderConvenio(sim, true);
                sim.responder(QStringLiteral("^SELECT K.KIVO_N, A.CD_CLI, B.RZ_CLI, .* FROM \\(VALUES \\(0,'00000123'\\)"),
                              {QStringLiteral("KIVO_N"), QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("MATRICULA")},
                              {{0, 500, QStringLiteral("ANA"), QStringLiteral("00000123")},
                               {6, 600, QStringLiteral("BIA"), QStringLiteral("00000124")}});
                sim.responder(QStringLiteral("^SELECT 0 AS KIVO_N, C.CD_CONV"),
                              {QStringLiteral("KIVO_N"), QStringLiteral("CD_CONV"), QStringLiteral("VLR_DEB"), QStringLiteral("VLR_CRED"),
                               QStringLiteral("STS_CRED")},
                              {{0, 10, 0, 300, 0}, {1, 20, 0, 300, 1}});
                // BIA, dismissed from agreement 20, moves to 10, which makes
                // cards: her recent sales and her card are read ahead.
                sim.responder(QStringLiteral("^SELECT K.KIVO_N, V.CD_EMP FROM"), {QStringLiteral("KIVO_N"), QStringLiteral("CD_EMP")}, {});
                sim.responder(QStringLiteral("^SELECT K.KIVO_N, C.NR_CARTAO FROM"), {QStringLiteral("KIVO_N"), QStringLiteral("NR_CARTAO")},
                              {{0, QStringLiteral("6392730000000042001")}});
                sim.responder(QStringLiteral("^SELECT 0 AS KIVO_N, CD_CLI FROM RC_CLI_CONV_RC_CLI"),
                              {QStringLiteral("KIVO_N"), QStringLiteral("CD_CLI")}, {{0, 500}, {1, 600}});
                // The third line looks its member up again once the group's
                // changes are written.
                sim.responder(QStringLiteral("^Select A.CD_CLI, B.RZ_CLI, .* IN \\('00000124'"),
                              {QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("MATRICULA")},
                              {{600, QStringLiteral("BIA"), QStringLiteral("00000124")}});
                sim.responder(QStringLiteral("^Select C.CD_CONV"),
                              {QStringLiteral("CD_CONV"), QStringLiteral("VLR_DEB"), QStringLiteral("VLR_CRED"), QStringLiteral("STS_CRED")},
                              {{10, 0, 450, 0}});
                sim.responderValor(QStringLiteral("^Select CD_CLI From RC_CLI_CONV_RC_CLI Where"), 600);
            },
            painel);
        {
            const QStringList falhas = VerificarTsql(ComandosSemTransacao(comandos));
            QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
        }
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
        QVERIFY(op.dialogos.isEmpty());
        QVERIFY(CompararOuro(QStringLiteral("conveniados-correcao"), ComandosDoDiarioFixos(comandos)));
    }

    // A file that dismisses gives each member it finds the larger credit
    // limit: a link the line read as this agreement's, holding that limit
    // and this user, gets no statement at all (each line on its own, the
    // statement is sent at once). Any doubt sends it, and its own
    // condition decides.
    void creditoGuardadoSemComando_data()
    {
        QTest::addColumn<QVariantList>("vinculo"); // CD_CONV, VLR_CRED as stored, CD_USU_ALT
        QTest::addColumn<QString>("creditoArquivo");
        QTest::addColumn<bool>("enviado");
        QTest::addRow("igual") << QVariantList{10, 300.0, 1} << "100,00" << false;
        QTest::addRow("limite do arquivo igual") << QVariantList{10, 300.0, 1} << "300,00" << false;
        QTest::addRow("limite maior no arquivo") << QVariantList{10, 300.0, 1} << "300,01" << true;
        QTest::addRow("outro usuario") << QVariantList{10, 300.0, 7} << "100,00" << true;
        QTest::addRow("sem usuario") << QVariantList{10, 300.0, QVariant()} << "100,00" << true;
        QTest::addRow("sem limite") << QVariantList{10, QVariant(), 1} << "0,00" << true;
        QTest::addRow("vinculo de outro convenio") << QVariantList{20, 300.0, 1} << "100,00" << true;
    }
    void creditoGuardadoSemComando()
    {
        QFETCH(QVariantList, vinculo);
        QFETCH(QString, creditoArquivo);
        QFETCH(bool, enviado);
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        OperadorTeste op;
        Global().CodigoUsuario = 1;
        Global().Conexao.definirLinhasPorTransacao(1);
        const auto restaurar = qScopeGuard([] { Global().Conexao.definirLinhasPorTransacao(LinhasPorTransacaoPadrao); });
        OpcoesImportacao o;
        o.desativar = true;
        PainelGrade painel;
        const QStringList comandos = RodarNoSqlServer(
            entrada({{CnpjA + QStringLiteral("#ANA#123#0#%1#52998224725#1").arg(creditoArquivo)}}, o),
            [&vinculo](SqlServerSimulado& sim) {
                responderConvenio(sim, false);
                sim.responderValor(QStringLiteral("MAX\\(CD_CONV_DEMITE\\)"), 31);
                sim.responder(QStringLiteral("^Select A.CD_CLI, B.RZ_CLI, .* IN \\('00000123'"),
                              {QStringLiteral("CD_CLI"), QStringLiteral("RZ_CLI"), QStringLiteral("MATRICULA")},
                              {{500, QStringLiteral("ANA"), QStringLiteral("00000123")}});
                sim.responder(QStringLiteral("Select C.CD_CONV, "),
                              {QStringLiteral("CD_CONV"), QStringLiteral("VLR_DEB"), QStringLiteral("VLR_CRED"), QStringLiteral("STS_CRED"),
                               QStringLiteral("CD_USU_ALT")},
                              {{vinculo[0], 0, vinculo[1], 0, vinculo[2]}});
            },
            painel);
        {
            const QStringList falhas = VerificarTsql(ComandosSemTransacao(comandos));
            QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
        }
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
        QVERIFY(op.dialogos.isEmpty());
        const QStringList credito = comandos.filter(QRegularExpression(QStringLiteral("^UPDATE RC_CLI_CONV_RC_CLI SET VLR_CRED = ")));
        QCOMPARE(credito.size(), enviado ? 1 : 0);
        // Whoever the file found stays: the dismissal is of the others.
        QCOMPARE(comandos.filter(QStringLiteral("INSERT INTO WEB_CONV_DEMITE (")).size(), 1);
    }

    // Chosen as a deadlock's victim while it writes the new member's link:
    // the line is undone and run again, no occurrence is written, and the
    // line run again is no gap in the file (the absent members are still
    // dismissed at its end).
    void impasseRodaDeNovo()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        OperadorTeste op;
        Global().CodigoUsuario = 1;
        OpcoesImportacao o;
        o.desativar = true;
        PainelGrade painel;
        const QStringList comandos = RodarNoSqlServer(
            entrada({{QStringLiteral("83.451.276/0001-13#ANA#123#0#500,50#529.982.247-25#3")}}, o),
            [](SqlServerSimulado& sim) {
                responderConvenio(sim, false);
                sim.responderValor(QStringLiteral("MAX\\(CD_CLI\\)"), 200);
                sim.responderValor(QStringLiteral("MAX\\(NR_CONTROLE_CARTAO\\)"), 6);
                sim.responderValor(QStringLiteral("MAX\\(CD_CONV_DEMITE\\)"), 31);
                sim.recusar(QStringLiteral("^Insert Into RC_CLI_CONV_RC_CLI\\("),
                            QStringLiteral("Transaction (Process ID 52) was deadlocked on lock resources with another process and "
                                           "has been chosen as the deadlock victim. Rerun the transaction."),
                            1);
            },
            painel);
        QVERIFY(op.dialogos.isEmpty());
        QVERIFY2(!QFile::exists(log()), qPrintable(LinhasLog(log()).join(u'\n')));
        QCOMPARE(comandos.filter(QRegularExpression(QStringLiteral("^Insert Into RC_CLI\\("))).size(), 2);
        QCOMPARE(comandos.filter(QRegularExpression(QStringLiteral("^Insert Into RC_CLI_CONV_RC_CLI\\("))).size(), 2);
        const qsizetype primeiro = comandos.indexOf(QRegularExpression(QStringLiteral("Insert Into RC_CLI_CONV_RC_CLI\\(.*")));
        QVERIFY(primeiro >= 0 && comandos.indexOf(QStringLiteral("ROLLBACK TRANSACTION"), primeiro) > primeiro);
        QCOMPARE(comandos.filter(QStringLiteral("INSERT INTO WEB_CONV_DEMITE (")).size(), 1);
    }

    // The guard on mass dismissal. Agreement 10 has ten active members and
    // one dismissed long ago; the file lists seven of the ten, with a new
    // credit limit: three (30%) would be dismissed.
    void guardaDesativacao_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("limite"); // the KIVO2.INI value; null: no key
        QTest::addColumn<bool>("confirmar");
        QTest::addColumn<QList<bool>>("respostas");
        QTest::addColumn<bool>("pergunta");
        QTest::addColumn<bool>("desativou");
        QTest::addColumn<int>("decisao");
        QTest::addColumn<double>("limiteUsado");
        QTest::addColumn<bool>("invalido");
        const int abaixo = int(DecisaoGuarda::AbaixoDoLimite);
        const int confirmada = int(DecisaoGuarda::Confirmada);
        const int naoConfirmada = int(DecisaoGuarda::NaoConfirmada);
        for (const QString& p : ProdutosTeste()) {
            const auto linha = [&](const char* nome) -> QTestData& { return QTest::addRow("%s %s", qPrintable(p), nome) << p; };
            linha("padrao, Nao") << QString() << false << QList<bool>{false} << true << false << naoConfirmada << 20.0 << false;
            linha("padrao, Sim") << QString() << false << QList<bool>{true} << true << true << confirmada << 20.0 << false;
            linha("chave vazia") << QStringLiteral("") << false << QList<bool>{} << true << false << naoConfirmada << 20.0 << false;
            linha("confirmada pela opcao") << QString() << true << QList<bool>{} << false << true << confirmada << 20.0 << false;
            linha("100 desliga") << QStringLiteral("100") << false << QList<bool>{} << false << true << abaixo << 100.0 << false;
            linha("no limite") << QStringLiteral("30%") << false << QList<bool>{} << false << true << abaixo << 30.0 << false;
            linha("acima por pouco") << QStringLiteral("29,5") << false << QList<bool>{} << true << false << naoConfirmada << 29.5 << false;
            linha("40 acima") << QStringLiteral("40.0") << false << QList<bool>{} << false << true << abaixo << 40.0 << false;
            linha("ilegivel") << QStringLiteral("2O") << false << QList<bool>{} << true << false << naoConfirmada << 20.0 << true;
            linha("negativo") << QStringLiteral("-5") << false << QList<bool>{} << true << false << naoConfirmada << 20.0 << true;
            linha("acima de 100") << QStringLiteral("150") << false << QList<bool>{} << true << false << naoConfirmada << 20.0 << true;
        }
    }
    void guardaDesativacao()
    {
        QFETCH(QString, produto);
        QFETCH(QString, limite);
        QFETCH(bool, confirmar);
        QFETCH(QList<bool>, respostas);
        QFETCH(bool, pergunta);
        QFETCH(bool, desativou);
        QFETCH(int, decisao);
        QFETCH(double, limiteUsado);
        QFETCH(bool, invalido);
        QVERIFY(preparar(produto));
        if (limite.isNull()) {
            // No key at all, as in every KIVO2.INI written before it.
            QFile ini(m_db.arquivoIni());
            QVERIFY(ini.open(QIODevice::ReadOnly));
            QByteArray conteudo = ini.readAll();
            ini.close();
            conteudo.replace("Limite Desativacao=100\r\n", "").replace("Limite Desativacao=100\n", "");
            QVERIFY(!conteudo.contains("Limite Desativacao"));
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(conteudo);
            ini.close();
        } else {
            QVERIFY(GravarIni(Ini::SecaoOutros, Ini::LimiteDesativacao, limite, m_db.arquivoIni()));
        }
        OperadorTeste op;
        op.respostasPerguntas = respostas;
        QStringList linhas;
        for (qint64 c = 501; c <= 511; ++c) {
            QVERIFY(cliente(c, QStringLiteral("MEMBRO %1").arg(c)));
            QVERIFY(membro(c, 10, QString::number(c), 300, c == 511 ? 1 : 0));
            if (c <= 507)
                linhas << QStringLiteral("83451276000113#MEMBRO %1#%1#0#450,00#1#1").arg(c);
        }
        OpcoesImportacao o;
        o.desativar = true;
        o.confirmarDesativacao = confirmar;
        EstadoExecucao estado;
        PainelResumo painel;
        rodarArquivos({linhas}, o, estado, painel);

        QCOMPARE(op.perguntas.size(), pergunta ? 1 : 0);
        if (pergunta) {
            const QString texto = op.perguntas.first();
            QVERIFY2(texto.startsWith(QStringLiteral("O arquivo conv1.txt não lista 3 dos 10 conveniados ativos do convênio 10 - A (30%).\r\n"
                                                     "O limite para desativar sem confirmação é %1 (Limite Desativacao no KIVO2.INI).")
                                          .arg(TextoPercentual(limiteUsado))),
                     qPrintable(texto));
            QVERIFY2(texto.endsWith(QStringLiteral("\r\n\r\nDesativar esses 3 conveniados?")), qPrintable(texto));
            QCOMPARE(texto.contains(QStringLiteral("inválido")), invalido);
        }
        QVERIFY(op.dialogos.isEmpty());
        QVERIFY(op.mensagens.isEmpty());

        // What the guard reports, for the summaries.
        QCOMPARE(painel.resumo.desativacoes.size(), 1);
        const GuardaDesativacao& g = painel.resumo.desativacoes.first();
        QCOMPARE(g.arquivo, QStringLiteral("conv1.txt"));
        QCOMPARE(g.convenio, 10);
        QCOMPARE(g.nomeConvenio, QStringLiteral("A"));
        QCOMPARE(g.ativos, 10);
        QCOMPARE(g.aDesativar, 3);
        QCOMPARE(g.percentual, 30.0);
        QCOMPARE(g.limite.percentual, limiteUsado);
        QCOMPARE(g.limite.invalido.has_value(), invalido);
        QCOMPARE(int(g.decisao), decisao);
        QCOMPARE(g.desativou, desativou);

        // The members absent from the file, and nobody else.
        for (qint64 c = 501; c <= 510; ++c) {
            const int esperado = c >= 508 && desativou ? 1 : 0;
            QCOMPARE(qint64(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI WHERE CD_CLI = %1").arg(c))), esperado);
            QCOMPARE(qint64(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = %1").arg(c))), esperado);
        }
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), desativou ? 1 : 0);
        // The batch lists the member dismissed long ago too, as it was in no
        // batch before.
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE_RC_CLI")), desativou ? 4 : 0);
        // Everything else the file did is written either way.
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("VLR_CRED = 450 AND CD_CONV = 10")), 7);
        // And the file's list is gone with it: nothing is left to dismiss with later.
        QCOMPARE(m_db.contar(EstadoImportacao::TabelaPresenca), 0);
        QVERIFY(painel.infos.contains(QStringLiteral("Processo concluído.")));
    }

    // The guard weighs each file's dismissal against the members of the
    // agreement it dismisses, not against the file: the second file lists
    // all ten members of agreement 10 and one of the two of agreement 20,
    // whose members its last line makes the ones to dismiss.
    void guardaPorConvenio_data() { AdicionarProdutos(); }
    void guardaPorConvenio()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        QVERIFY(GravarIni(Ini::SecaoOutros, Ini::LimiteDesativacao, QStringLiteral("20"), m_db.arquivoIni()));
        OperadorTeste op;
        QStringList todos;
        for (qint64 c = 501; c <= 510; ++c) {
            QVERIFY(cliente(c, QStringLiteral("MEMBRO %1").arg(c)));
            QVERIFY(membro(c, 10, QString::number(c)));
            todos << QStringLiteral("83451276000113#MEMBRO %1#%1#0#100,00#1#1").arg(c);
        }
        for (qint64 c : {601, 602}) {
            QVERIFY(cliente(c, QStringLiteral("MEMBRO %1").arg(c)));
            QVERIFY(membro(c, 20, QString::number(c)));
        }
        OpcoesImportacao o;
        o.desativar = true;
        EstadoExecucao estado;
        PainelResumo painel;
        rodarArquivos({todos.mid(0, 9), todos + QStringList{QStringLiteral("47921358000110#MEMBRO 601#601#0#100,00#1#1")}}, o,
                      estado, painel);

        QCOMPARE(op.perguntas.size(), 1);
        QVERIFY2(op.perguntas.first().startsWith(
                     QStringLiteral("O arquivo conv2.txt não lista 1 dos 2 conveniados ativos do convênio 20 - B (50%).")),
                 qPrintable(op.perguntas.first()));
        const QList<GuardaDesativacao>& d = painel.resumo.desativacoes;
        QCOMPARE(d.size(), 2);
        QCOMPARE(d[0].arquivo, QStringLiteral("conv1.txt"));
        QCOMPARE(d[0].convenio, 10);
        QCOMPARE(d[0].ativos, 10);
        QCOMPARE(d[0].aDesativar, 1);
        QCOMPARE(d[0].decisao, DecisaoGuarda::AbaixoDoLimite);
        QVERIFY(d[0].desativou);
        QCOMPARE(d[1].arquivo, QStringLiteral("conv2.txt"));
        QCOMPARE(d[1].convenio, 20);
        QCOMPARE(d[1].ativos, 2);
        QCOMPARE(d[1].aDesativar, 1);
        QCOMPARE(d[1].decisao, DecisaoGuarda::NaoConfirmada);
        QVERIFY(!d[1].desativou);
        QCOMPARE(numero(QStringLiteral("SELECT STS_CRED FROM RC_CLI_CONV_RC_CLI WHERE CD_CLI = 510")), 1.0);
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CONV = 20 AND STS_CRED = 1")), 0);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 1);
    }

    // How the key's text reads as a percentage.
    void percentualLimite_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("esperado"); // -1: not a percentage
        QTest::newRow("inteiro") << QStringLiteral("20") << 20.0;
        QTest::newRow("brancos e %") << QStringLiteral(" 15 % ") << 15.0;
        QTest::newRow("virgula") << QStringLiteral("12,5") << 12.5;
        QTest::newRow("ponto") << QStringLiteral("12.5") << 12.5;
        QTest::newRow("zero") << QStringLiteral("0") << 0.0;
        QTest::newRow("cem") << QStringLiteral("100") << 100.0;
        QTest::newRow("acima de cem") << QStringLiteral("100,5") << -1.0;
        QTest::newRow("negativo") << QStringLiteral("-1") << -1.0;
        QTest::newRow("letra") << QStringLiteral("2O") << -1.0;
        QTest::newRow("texto") << QStringLiteral("vinte") << -1.0;
        QTest::newRow("dois numeros") << QStringLiteral("20 30") << -1.0;
    }
    void percentualLimite()
    {
        QFETCH(QString, texto);
        QFETCH(double, esperado);
        const std::optional<double> lido = LerPercentualLimite(texto);
        QCOMPARE(lido.has_value(), esperado >= 0);
        if (lido)
            QCOMPARE(*lido, esperado);
    }

private:
    bool cliente_(qint64 codigo, const QString& nome, const QString& cpf) { return cliente(codigo, nome, cpf); }
};

QTEST_GUILESS_MAIN(TestCargaConveniados)
#include "tst_cargaconveniados.moc"
