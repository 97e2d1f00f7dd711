// Member messages: each line finds the agreement by CNPJ and the member by
// registration, and writes the message into the member's notes; the first
// message of a run replaces them, later ones are appended on new lines.

#include "apoiotrabalhos.h"

#include "db/configuracao.h"
#include "db/estado.h"
#include "db/sql.h"
#include "jobs/diario.h"
#include "jobs/execucao.h"
#include "jobs/importacao.h"
#include "jobs/matricula.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"
#include "support/ourosql.h"
#include "support/trabalhosqlserver.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QString Arquivo = QStringLiteral("mensagens.txt");

// The SQL Server comparison of a padded stored registration with the wanted
// one, as the server decides it: LEN ignores trailing blanks, REPLICATE of
// a negative count is null and CONCAT takes a null as empty, a null column
// pads to an empty text, "=" ignores trailing blanks and letter case.
bool comparacaoSqlServer(const QVariant& armazenada, const QString& procurada)
{
    const auto semBrancosFinais = [](QString t) {
        while (t.endsWith(u' '))
            t.chop(1);
        return t;
    };
    QString preenchida;
    if (!armazenada.isNull()) {
        const QString s = armazenada.toString();
        const qsizetype len = semBrancosFinais(s).size();
        preenchida = (len < 8 ? QString(8 - len, u'0') : QString()) + s;
    }
    return semBrancosFinais(preenchida).compare(semBrancosFinais(procurada), Qt::CaseInsensitive) == 0;
}

// The same server comparing the stored value itself with one listed form.
bool igualSqlServer(const QVariant& armazenada, const QString& forma)
{
    if (armazenada.isNull())
        return false;
    const auto semBrancosFinais = [](QString t) {
        while (t.endsWith(u' '))
            t.chop(1);
        return t;
    };
    return semBrancosFinais(armazenada.toString()).compare(semBrancosFinais(forma), Qt::CaseInsensitive) == 0;
}

bool formasNoSqlServer(const QVariant& armazenada, const QString& procurada)
{
    for (const QString& f : FormasMatricula(procurada))
        if (igualSqlServer(armazenada, f))
            return true;
    return false;
}

} // namespace

class TestCargaMensagens : public QObject {
    Q_OBJECT

private:
    BancoTeste m_db;

    // Agreement 7 of the company whose record (customer 50) holds the CNPJ
    // 555, with member 900 registered as 00000123, whose notes hold text
    // from before the run.
    bool preparar(const QString& produto)
    {
        if (!PrepararBancoTrabalho(m_db, produto))
            return false;
        return cliente(50, QStringLiteral("'555'")) && convenio(7, 50) && cliente(900) && membro(7, 900, QStringLiteral("'00000123'"))
            && m_db.executar(QStringLiteral("UPDATE RC_CLI SET OBS = 'de antes' WHERE CD_CLI = 900"));
    }

    bool cliente(qint64 codigo, const QString& cgc = QStringLiteral("NULL"))
    {
        return m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, %1, 'CLIENTE %1', %2)")
                                 .arg(codigo)
                                 .arg(cgc));
    }
    bool convenio(qint64 codigo, qint64 clienteEmpresa)
    {
        return m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, DS_CONV) VALUES (1, %1, %2, 'CONVENIO %1')")
                                 .arg(codigo)
                                 .arg(clienteEmpresa));
    }
    // `matricula` as an SQL literal (NULL allowed).
    bool membro(qint64 conv, qint64 codigo, const QString& matricula)
    {
        return m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, %1, %2, %3)")
                                 .arg(conv)
                                 .arg(codigo)
                                 .arg(matricula));
    }

    QString log() const { return CaminhoLog(m_db, ArquivosLog::Mensagem); }

    QVariant obs(qint64 cliente) { return m_db.valor(QStringLiteral("SELECT OBS FROM RC_CLI WHERE CD_CLI = %1").arg(cliente)); }

    void rodarArquivos(const QStringList& arquivos, EstadoExecucao& estado, PainelTeste& painel)
    {
        OpcoesImportacao opcoes;
        opcoes.pasta = PastaEntrada(m_db);
        opcoes.arquivos = arquivos;
        std::unique_ptr<TrabalhoImportacao> trabalho = CriarTrabalho(TipoImportacao::Mensagens);
        QVERIFY(trabalho);
        trabalho->executar(opcoes, estado, painel);
    }

    void rodar(const QStringList& linhas, EstadoExecucao& estado, PainelTeste& painel)
    {
        GravarEntrada(PastaEntrada(m_db), Arquivo, linhas);
        rodarArquivos({Arquivo}, estado, painel);
    }

    // How many rows the runs left beside the journal (members messaged and
    // carried values).
    int estadoDeixado()
    {
        return m_db.contar(EstadoImportacao::TabelaMensagem) + m_db.contar(EstadoImportacao::TabelaContexto);
    }

private slots:
    void cleanup() { m_db.destruir(); }

    // 555#123#Bom dia then 555#123#Ligar; the same file again gives the same
    // text, since a run's first message replaces the notes.
    void exemplo_data() { AdicionarProdutos(); }
    void exemplo()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        const QStringList linhas{QStringLiteral("555#123#Bom dia"), QStringLiteral("555#123#Ligar")};
        for (int vez = 1; vez <= 2; ++vez) {
            PainelTeste painel;
            EstadoExecucao estado;
            rodar(linhas, estado, painel);
            QCOMPARE(obs(900).toString(), QStringLiteral("Bom dia\r\nLigar"));
            QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
            QCOMPARE(painel.maximo, 1);
            QVERIFY(!QFile::exists(log()));
            QVERIFY(!estado.GerouLog);
            // Nothing of a run that ended is left for the next one.
            QCOMPARE(estadoDeixado(), 0);
        }
        QVERIFY(op.dialogos.isEmpty());
        // Only the member's notes changed.
        QVERIFY(obs(50).isNull());
    }

    // What the notes of member 900 hold after the lines, and what the log
    // says about them (CNPJ, line, occurrence; the file name is appended).
    void mensagens_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QStringList>("linhas");
        QTest::addColumn<QString>("obs");
        QTest::addColumn<QStringList>("ocorrencias");
        const QString insuficiente = QStringLiteral("Quantidade de dados insuficiênte para importação.");
        const QString semConvenio = QStringLiteral("Convenio não encontrado.");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, const QStringList& linhas, const QString& obs, const QStringList& ocorrencias) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << linhas << obs << ocorrencias;
            };
            caso("tres mensagens", {"555#123#Um", "555#00000123#Dois", "555#123#Tres"}, "Um\r\nDois\r\nTres", {});
            caso("apostrofo e acentos", {"555#123#Renovação do cartão: d'água"}, "Renovacao do cartao  d agua", {});
            // The message is the rest of the line, "#" included.
            caso("mensagem aparada, com cerquilha", {"555# 123 #  Oi  #resto"}, "Oi  #resto", {});
            caso("mensagem com varias cerquilhas", {"555#123#Pedido #45 ## entregue#"}, "Pedido #45 ## entregue#", {});
            caso("tabulacao fica na mensagem", {"555#123#\tOi "}, "\tOi", {});
            caso("cnpj pontuado", {"5-5.5#123#Oi"}, "Oi", {});
            caso("mensagem vazia", {"555#123#", "555#123#Oi"}, "\r\nOi", {});
            caso("linha vazia e dois campos", {"555#123#Oi", "", "555#123"}, "Oi",
                 {"555\t2\t" + insuficiente, "555\t3\t" + insuficiente});
            caso("dois campos antes de qualquer cnpj", {"555#123"}, "de antes", {"\t1\t" + insuficiente});
            caso("cnpj sem convenio duas vezes", {"777#123#Oi", "777#123#Oi"}, "de antes",
                 {"777\t1\t" + semConvenio, "777\t2\t" + semConvenio});
            // The CNPJ column of a short line is the last CNPJ read, found or not.
            caso("linha curta depois de cnpj sem convenio", {"555#123#Oi", "777#1#x", "5"}, "Oi",
                 {"777\t2\t" + semConvenio, "777\t3\t" + insuficiente});
            caso("convenio volta depois de outro cnpj", {"555#123#Um", "777#1#x", "555#123#Dois"}, "Um\r\nDois",
                 {"777\t2\t" + semConvenio});
            caso("sem cnpj na primeira linha", {"#123#Oi"}, "de antes",
                 {"\t1\tNão foi possivel encontrar os dados do convenio no arquivo."});
            caso("sem cnpj depois de outro", {"555#123#Um", "abc#123#Dois"}, "Um", {"\t2\t" + semConvenio});
            caso("matricula desconhecida", {"555#9#Oi"}, "de antes",
                 {"555\t1\tMatricula não encontrada no convênio informado. Matricula: 00000009"});
            caso("matricula com apostrofo", {"555#12'3#Oi"}, "de antes",
                 {"555\t1\tMatricula não encontrada no convênio informado. Matricula: 12'3"});
            caso("matricula vazia", {"555##Oi"}, "de antes",
                 {"555\t1\tMatricula não encontrada no convênio informado. Matricula: "});
        }
    }

    void mensagens()
    {
        QFETCH(QString, produto);
        QFETCH(QStringList, linhas);
        QFETCH(QString, obs);
        QFETCH(QStringList, ocorrencias);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar(linhas, estado, painel);
        QCOMPARE(this->obs(900).toString(), obs);
        QStringList esperado;
        for (const QString& o : ocorrencias)
            esperado << o + u'\t' + Arquivo;
        QCOMPARE(LinhasLog(log()), esperado);
        QCOMPARE(estado.GerouLogMensagem, !ocorrencias.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        QVERIFY(op.dialogos.isEmpty());
    }

    // The registration of the file against the one stored for member 900:
    // a number of the file is compared with at least eight digits, anything
    // else as typed; the stored one is padded with zeros to eight.
    void matriculas_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("armazenada"); // SQL literal
        QTest::addColumn<bool>("encontra");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, const char* arquivo, const char* armazenada, bool encontra) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << QString::fromUtf8(arquivo) << QString::fromUtf8(armazenada) << encontra;
            };
            caso("123 e 123", "123", "'123'", true);
            caso("123 e 00000123", "123", "'00000123'", true);
            caso("00000123 e 123", "00000123", "'123'", true);
            caso("zeros a mais no arquivo", "000000123", "'123'", true);
            caso("A123 e A123", "A123", "'A123'", false);
            caso("0000A123 e A123", "0000A123", "'A123'", true);
            caso("caixa ignorada", "0000a123", "'A123'", true);
            caso("longa e igual", "123456789", "'123456789'", true);
            caso("longa nao se corta", "123456789", "'23456789'", false);
            caso("apostrofo como digitado", "12'3", "'12''3'", false);
            caso("apostrofo completo", "000012'3", "'12''3'", true);
            caso("zero e vazia", "0", "''", true);
            caso("vazia nao acha nula", "", "NULL", false);
            caso("so zeros e nula", "00000000", "NULL", false);
            caso("numero com sinal e texto", "-123", "'-123'", false);
            caso("outro numero", "124", "'123'", false);
        }
    }

    void matriculas()
    {
        QFETCH(QString, produto);
        QFETCH(QString, arquivo);
        QFETCH(QString, armazenada);
        QFETCH(bool, encontra);
        QVERIFY(preparar(produto));
        QVERIFY(m_db.executar(QStringLiteral("UPDATE RC_CLI_CONV_RC_CLI SET MATRICULA = %1 WHERE CD_CLI = 900").arg(armazenada)));
        // Another agreement's member with the same registration is never found.
        QVERIFY(cliente(60, QStringLiteral("'666'")) && convenio(8, 60) && cliente(901));
        QVERIFY(membro(8, 901, armazenada));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("555#") + arquivo + QStringLiteral("#Oi")}, estado, painel);
        QCOMPARE(obs(900).toString(), encontra ? QStringLiteral("Oi") : QStringLiteral("de antes"));
        QVERIFY(obs(901).isNull());
        QCOMPARE(QFile::exists(log()), !encontra);
        QVERIFY(op.dialogos.isEmpty());
    }

    // Several members whose stored registrations all pad to the line's: the
    // least code gets the messages, as MIN(CD_CLI) gives it, whichever form
    // it holds; a group that reads its registrations ahead (on a server)
    // answers the same, also beside a registration with a letter, which is
    // read under the case rule, and a member whose notes another of its
    // lines already took.
    void menorCodigoDasFormas_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("formaMenor");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s menor sem zeros", qPrintable(p)) << p << QStringLiteral("'123'");
            QTest::addRow("%s menor com parte dos zeros", qPrintable(p)) << p << QStringLiteral("'000123'");
            QTest::addRow("%s menor com os oito", qPrintable(p)) << p << QStringLiteral("'00000123'");
        }
    }

    void menorCodigoDasFormas()
    {
        QFETCH(QString, produto);
        QFETCH(QString, formaMenor);
        QVERIFY(preparar(produto));
        // 900 holds 00000123; 905 and 899 another form each, 899 the least.
        QVERIFY(cliente(899) && cliente(905) && cliente(910));
        QVERIFY(membro(7, 905, QStringLiteral("'0123'")) && membro(7, 899, formaMenor));
        QVERIFY(membro(7, 910, QStringLiteral("'A77'")));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("555#00000a77#Um"), QStringLiteral("555#123#Dois"), QStringLiteral("555#0123#Tres"),
               QStringLiteral("555#00000A77#Quatro")},
              estado, painel);
        QCOMPARE(obs(899).toString(), QStringLiteral("Dois\r\nTres"));
        QCOMPARE(obs(900).toString(), QStringLiteral("de antes"));
        QVERIFY(obs(905).isNull());
        QCOMPARE(obs(910).toString(), QStringLiteral("Um\r\nQuatro"));
        QVERIFY(!QFile::exists(log()));
        QVERIFY(op.dialogos.isEmpty());
    }

    // The listed forms answer exactly as the stored value padded in the
    // statement would, on each product, and as SQL Server's own rules would.
    void formasIguaisAoPreenchimento_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QVariant>("armazenada");
        QTest::addColumn<QString>("procurada");
        for (const QString& p : ProdutosTeste()) {
            const auto caso = [&](const char* nome, const QVariant& armazenada, const char* procurada) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << armazenada << QString::fromUtf8(procurada);
            };
            const auto t = [](const char* s) { return QVariant(QString::fromUtf8(s)); };
            caso("curta", t("123"), "00000123");
            caso("ja com oito", t("00000123"), "00000123");
            caso("zeros em parte", t("000123"), "00000123");
            caso("outro numero", t("123"), "00000124");
            caso("nove caracteres", t("123456789"), "123456789");
            caso("nove contra os oito finais", t("123456789"), "23456789");
            caso("nove com zero na frente", t("012345678"), "12345678");
            caso("oito contra nove", t("12345678"), "012345678");
            caso("letras", t("A123"), "0000A123");
            caso("letras sem zeros", t("A123"), "A123");
            caso("letras em outra caixa", t("a123"), "0000A123");
            caso("zeros no meio", t("1000"), "00001000");
            caso("zeros no meio nao somem", t("1"), "00001000");
            caso("so zeros", t("0"), "00000000");
            caso("so zeros longa", t("000000000"), "00000000");
            caso("vazia", t(""), "00000000");
            caso("nula e oito zeros", QVariant(QMetaType(QMetaType::QString)), "00000000");
            caso("brancos na frente", t(" 123"), "0000 123");
            caso("branco no meio", t("12 3"), "000012 3");
            caso("procurada curta", t("123"), "123");
            caso("procurada curta com letra", t("M67681"), "M67681");
            caso("procurada curta e armazenada longa", t("123456789"), "1234567");
            caso("procurada curta e armazenada nula", QVariant(QMetaType(QMetaType::QString)), "123");
            caso("procurada curta e armazenada vazia", t(""), "0");
            caso("procurada curta com branco na frente", t(" 12"), " 12");
            caso("procurada vazia", t(""), "");
            caso("apostrofo", t("12'3"), "000012'3");
            caso("dezesseis caracteres", t("1234567890123456"), "1234567890123456");
        }
    }

    void formasIguaisAoPreenchimento()
    {
        QFETCH(QString, produto);
        QFETCH(QVariant, armazenada);
        QFETCH(QString, procurada);
        OperadorTeste op;
        QVERIFY(m_db.criar(produto));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 7, 900, %1)")
                                  .arg(armazenada.isNull() ? QStringLiteral("NULL") : TextoSql(armazenada.toString()))));
        const Dialeto& d = Global().Conexao.dialeto();
        const ComandoSql preenchida =
            d.textoIgual(d.preencherZerosEsquerda(QStringLiteral("MATRICULA"), 8), ValorSql::texto(procurada));
        const bool peloPreenchimento =
            ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CLI"), preenchida).valor()) > 0;
        const bool pelasFormas =
            ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CLI"),
                                         CondicaoMatricula(QStringLiteral("MATRICULA"), procurada)).valor())
            > 0;
        const bool pelasFormasNoSqlServer = formasNoSqlServer(armazenada, procurada);

        // A stored null pads to an empty text: an empty registration would
        // find the members without one. The list finds nobody instead.
        if (procurada.isEmpty() && armazenada.isNull()) {
            QVERIFY(peloPreenchimento);
            QVERIFY(!pelasFormas);
            return;
        }
        QCOMPARE(pelasFormas, peloPreenchimento);
        QCOMPARE(pelasFormasNoSqlServer, comparacaoSqlServer(armazenada, procurada));
        QCOMPARE(pelasFormas, comparacaoSqlServer(armazenada, procurada));
        QVERIFY(op.dialogos.isEmpty());
    }

    // Trailing blanks of a stored registration: SQL Server ignores them in
    // both forms; PostgreSQL and SQLite keep them in both, so there the
    // member is not found either way.
    void brancosFinais_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("armazenada");
        QTest::addColumn<QString>("procurada");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s curta", qPrintable(p)) << p << "123  " << "00000123";
            QTest::addRow("%s oito", qPrintable(p)) << p << "00000123 " << "00000123";
            QTest::addRow("%s so brancos", qPrintable(p)) << p << "   " << "00000000";
        }
    }

    void brancosFinais()
    {
        QFETCH(QString, produto);
        QFETCH(QString, armazenada);
        QFETCH(QString, procurada);
        OperadorTeste op;
        QVERIFY(m_db.criar(produto));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 7, 900, %1)")
                                  .arg(TextoSql(armazenada))));
        QVERIFY(formasNoSqlServer(armazenada, procurada));
        QVERIFY(comparacaoSqlServer(armazenada, procurada));
        const Dialeto& d = Global().Conexao.dialeto();
        const bool peloPreenchimento =
            ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CLI"),
                                         d.textoIgual(d.preencherZerosEsquerda(QStringLiteral("MATRICULA"), 8),
                                                      ValorSql::texto(procurada))).valor())
            > 0;
        const bool pelasFormas = ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CLI"),
                                                              CondicaoMatricula(QStringLiteral("MATRICULA"), procurada)).valor())
            > 0;
        QCOMPARE(pelasFormas, peloPreenchimento);
    }

    // Registrations of digits are compared with the plain IN, which the
    // index on (CD_EMP, CD_CONV, MATRICULA) serves on every product.
    // A registration with a letter is compared without regard to case; an
    // index of each product's own serves that comparison (NOCASE on SQLite,
    // the upper-cased registration on PostgreSQL), also in a database made
    // before the index (the connection adds it).
    void buscaPeloIndice_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("procurada");
        QTest::addColumn<bool>("baseAntiga");
        QTest::addColumn<qint64>("esperado");
        for (const QString& p : ProdutosTeste())
            QTest::newRow(qPrintable(p + QStringLiteral(" digitos"))) << p << QStringLiteral("00000123") << false << qint64(123);
        // A registration with a letter is compared without regard to case:
        // each product has an index of its own for it, which a database made
        // before it gets at the connection.
        for (const QString& p : ProdutosTeste()) {
            QTest::newRow(qPrintable(p + QStringLiteral(" letra"))) << p << QStringLiteral("m0000077") << false << qint64(5077);
            QTest::newRow(qPrintable(p + QStringLiteral(" letra, base sem o indice"))) << p << QStringLiteral("m0000077") << true
                                                                                       << qint64(5077);
        }
    }
    void buscaPeloIndice()
    {
        QFETCH(QString, produto);
        QFETCH(QString, procurada);
        QFETCH(bool, baseAntiga);
        QFETCH(qint64, esperado);
        OperadorTeste op;
        QVERIFY(m_db.criar(produto));
        if (baseAntiga) {
            QVERIFY(m_db.executar(m_db.ehPostgres() ? QStringLiteral("DROP INDEX IX_RC_CLI_CONV_RC_CLI_MATRICULA_UPPER")
                                                    : QStringLiteral("DROP INDEX IX_RC_CLI_CONV_RC_CLI_MATRICULA_NOCASE")));
            Global().Conexao.fechar();
            QVERIFY(Conectar(Global().Conexao));
        }
        // An agreement of many members, so the plan is the one a real one gets.
        QVERIFY(m_db.executar(
            m_db.ehPostgres()
                ? QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) "
                                 "SELECT 1, 7, n, LPAD(n::text, 8, '0') FROM generate_series(1, 5000) AS n")
                : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 5000) "
                                 "INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) "
                                 "SELECT 1, 7, n, substr('0000000' || n, -8, 8) FROM s")));
        // Some with a letter, as partners write them.
        QVERIFY(m_db.executar(
            m_db.ehPostgres()
                ? QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) "
                                 "SELECT 1, 7, 5000 + n, 'M' || LPAD(n::text, 7, '0') FROM generate_series(1, 500) AS n")
                : QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 500) "
                                 "INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) "
                                 "SELECT 1, 7, 5000 + n, 'M' || substr('000000' || n, -7, 7) FROM s")));
        QVERIFY(m_db.executar(QStringLiteral("ANALYZE")));
        const ComandoSql c = ComandoSql(QStringLiteral("CD_EMP = 1 AND CD_CONV = 7 AND "))
            + CondicaoMatricula(QStringLiteral("MATRICULA"), procurada);
        const QString select = QStringLiteral("SELECT MIN(CD_CLI) FROM RC_CLI_CONV_RC_CLI WHERE ") + c.literal();
        QStringList plano;
        if (m_db.ehPostgres()) {
            for (const QVariantList& l : m_db.linhas(QStringLiteral("EXPLAIN ") + select))
                plano << l.value(0).toString();
            bool matriculaNoIndice = false;
            for (const QString& l : std::as_const(plano))
                matriculaNoIndice = matriculaNoIndice || (l.contains(QStringLiteral("Index Cond")) && l.contains(QStringLiteral("matricula")));
            QVERIFY2(matriculaNoIndice, qPrintable(plano.join(u'\n')));
        } else {
            for (const QVariantList& l : m_db.linhas(QStringLiteral("EXPLAIN QUERY PLAN ") + select))
                plano << l.value(3).toString();
            QVERIFY2(plano.join(u'\n').contains(QStringLiteral("CD_EMP=? AND CD_CONV=? AND MATRICULA=?")), qPrintable(plano.join(u'\n')));
        }
        QCOMPARE(ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("MIN(CD_CLI)"), c).valor()),
                 double(esperado));
        QVERIFY(op.dialogos.isEmpty());
    }

    // The run's temporary table serves all its files: a member messaged in
    // the first file gets the second file's message appended.
    void doisArquivos_data() { AdicionarProdutos(); }
    void doisArquivos()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        GravarEntrada(PastaEntrada(m_db), QStringLiteral("a.txt"), {QStringLiteral("555#123#Um"), QStringLiteral("#1")});
        GravarEntrada(PastaEntrada(m_db), QStringLiteral("b.txt"), {QStringLiteral("555#123#Dois"), QStringLiteral("#1")});
        PainelTeste painel;
        EstadoExecucao estado;
        rodarArquivos({QStringLiteral("a.txt"), QStringLiteral("b.txt")}, estado, painel);
        QCOMPARE(obs(900).toString(), QStringLiteral("Um\r\nDois"));
        // The CNPJ of a short line is the last one of its own file.
        QCOMPARE(LinhasLog(log()), (QStringList{QStringLiteral("555\t2\tQuantidade de dados insuficiênte para importação.\ta.txt"),
                                                QStringLiteral("555\t2\tQuantidade de dados insuficiênte para importação.\tb.txt")}));
        QCOMPARE(painel.maximo, 2);
        QCOMPARE(painel.infos, (QStringList{QStringLiteral("Arquivo 0 de 2 Arq:a.txt"), QStringLiteral("Arquivo 1 de 2 Arq:b.txt"),
                                            QStringLiteral("Processo concluído.")}));
        QVERIFY(op.dialogos.isEmpty());
    }

    // A run that stops on a failure (its second file cannot be opened)
    // keeps the members it messaged; a new run without the journal starts
    // afresh, so its first message replaces the notes.
    void paradaNaFalha_data() { AdicionarProdutos(); }
    void paradaNaFalha()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        GravarEntrada(PastaEntrada(m_db), QStringLiteral("a.txt"), {QStringLiteral("555#123#Um")});
        PainelTeste painel;
        EstadoExecucao estado;
        rodarArquivos({QStringLiteral("a.txt"), QStringLiteral("nao-existe.txt")}, estado, painel);
        QCOMPARE(op.dialogos.size(), 1);
        QVERIFY(!painel.infos.contains(QStringLiteral("Processo concluído.")));
        QCOMPARE(obs(900).toString(), QStringLiteral("Um"));
        QCOMPARE(m_db.contar(EstadoImportacao::TabelaMensagem), 1);

        PainelTeste painel2;
        EstadoExecucao estado2;
        rodar({QStringLiteral("555#123#Dois"), QStringLiteral("555#123#Tres")}, estado2, painel2);
        QCOMPARE(op.dialogos.size(), 1);
        QCOMPARE(painel2.infos.last(), QStringLiteral("Processo concluído."));
        QCOMPARE(obs(900).toString(), QStringLiteral("Dois\r\nTres"));
        QCOMPARE(estadoDeixado(), 0);
    }

    // Rows left under entry 0 by some earlier run without the journal do
    // not make the next one append.
    void estadoQueSobrou_data() { AdicionarProdutos(); }
    void estadoQueSobrou()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        QVERIFY(EstadoImportacao::preparar());
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO %1 (ID, CD_EMP, CD_CLI) VALUES (0, 1, 900)").arg(EstadoImportacao::TabelaMensagem)));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("555#123#Oi")}, estado, painel);
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(obs(900).toString(), QStringLiteral("Oi"));
    }

    // An import that stopped and was resumed appends each member's later
    // messages as the uninterrupted one does, also when the stop came in
    // the run's second file and the first message was in the first. The
    // stop: the row that counts member 901 as messaged is refused once.
    void retomadaAcrescenta_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<bool>("doisArquivos");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s um arquivo", qPrintable(p)) << p << false;
            QTest::addRow("%s dois arquivos", qPrintable(p)) << p << true;
        }
    }
    void retomadaAcrescenta()
    {
        QFETCH(QString, produto);
        QFETCH(bool, doisArquivos);
        QVERIFY(preparar(produto));
        QVERIFY(cliente(901) && membro(7, 901, QStringLiteral("'00000124'")));
        OperadorTeste op;
        DiarioImportacao diario;
        QVERIFY(diario.preparar());
        QVERIFY(RecusarGravacao(m_db, QStringLiteral("recusa_mensagem"), EstadoImportacao::TabelaMensagem, QStringLiteral("NEW.CD_CLI = 901")));
        const QStringList a{QStringLiteral("555#123#Um"), QStringLiteral("555#123#Dois")};
        const QStringList b{QStringLiteral("555#124#A"), QStringLiteral("555#123#Tres"), QStringLiteral("#x"), QStringLiteral("555#124#B")};
        QStringList arquivos;
        if (doisArquivos) {
            GravarEntrada(PastaEntrada(m_db), QStringLiteral("a.txt"), a);
            GravarEntrada(PastaEntrada(m_db), QStringLiteral("b.txt"), b);
            arquivos = {QStringLiteral("a.txt"), QStringLiteral("b.txt")};
        } else {
            GravarEntrada(PastaEntrada(m_db), QStringLiteral("b.txt"), a + b);
            arquivos = {QStringLiteral("b.txt")};
        }
        OpcoesImportacao opcoes;
        opcoes.pasta = PastaEntrada(m_db);
        opcoes.arquivos = arquivos;
        opcoes.diario = true;
        opcoes.decidirRepeticao = [](const QString&, const SituacaoDiario&) { return DecisaoRepeticao::Retomar; };
        for (int vez = 1; vez <= 2; ++vez) {
            PainelTeste painel;
            EstadoExecucao estado;
            CriarTrabalho(TipoImportacao::Mensagens)->executar(opcoes, estado, painel);
            QCOMPARE(op.dialogos.size(), 1);
            if (vez == 1) {
                QCOMPARE(obs(900).toString(), QStringLiteral("Um\r\nDois"));
                QVERIFY(AceitarGravacao(m_db, QStringLiteral("recusa_mensagem"), EstadoImportacao::TabelaMensagem));
            }
        }
        QCOMPARE(obs(900).toString(), QStringLiteral("Um\r\nDois\r\nTres"));
        QCOMPARE(obs(901).toString(), QStringLiteral("A\r\nB"));
        // The short line names the CNPJ read before it.
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("555\t%1\tQuantidade de dados insuficiênte para importação.\tb.txt")
                                                   .arg(doisArquivos ? 3 : 5)});
        QCOMPARE(m_db.contar(QStringLiteral("KIVO_IMPORTACAO"), QStringLiteral("SITUACAO = 'CONCLUIDO'")), arquivos.size());
        QCOMPARE(estadoDeixado(), 0);
    }

    // The database refuses the notes: the operator is asked, the line is
    // logged, and the member counts as messaged, so the next message is
    // appended; notes that were null then take the message, not null.
    // Another member's messages in the same group land all the same, and
    // only the refused line has an occurrence.
    void alteracaoRecusada_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("antes"); // SQL literal
        QTest::addColumn<QString>("depois");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s com texto", qPrintable(p)) << p << "'de antes'" << "de antes\r\nDois";
            QTest::addRow("%s nula", qPrintable(p)) << p << "NULL" << "\r\nDois";
        }
    }

    void alteracaoRecusada()
    {
        QFETCH(QString, produto);
        QFETCH(QString, antes);
        QFETCH(QString, depois);
        QVERIFY(preparar(produto));
        QVERIFY(m_db.executar(QStringLiteral("UPDATE RC_CLI SET OBS = %1 WHERE CD_CLI = 900").arg(antes)));
        if (m_db.ehPostgres()) {
            QVERIFY(m_db.executar(QStringLiteral(
                "CREATE FUNCTION recusa_obs() RETURNS trigger AS $$ BEGIN IF NEW.OBS LIKE '%RECUSAR%' THEN "
                "RAISE EXCEPTION 'recusado'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql")));
            QVERIFY(m_db.executar(QStringLiteral(
                "CREATE TRIGGER recusa_obs BEFORE UPDATE ON RC_CLI FOR EACH ROW EXECUTE FUNCTION recusa_obs()")));
        } else {
            QVERIFY(m_db.executar(QStringLiteral("CREATE TRIGGER recusa_obs BEFORE UPDATE OF OBS ON RC_CLI "
                                                 "WHEN NEW.OBS LIKE '%RECUSAR%' BEGIN SELECT RAISE(ABORT, 'recusado'); END")));
        }
        QVERIFY(cliente(901) && membro(7, 901, QStringLiteral("'00000124'")));
        OperadorTeste op;
        op.respostas = {QStringLiteral("CANCELAR")};
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("555#123#RECUSAR"), QStringLiteral("555#124#Um"), QStringLiteral("555#123#Dois"),
               QStringLiteral("555#124#Dois")},
              estado, painel);
        QCOMPARE(op.dialogos.size(), 1);
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("555\t1\tErro no cadastro do mensagem do conveniado.\t") + Arquivo});
        QCOMPARE(obs(900).toString(), depois);
        QCOMPARE(obs(901).toString(), QStringLiteral("Um\r\nDois"));
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // The log's bytes: Windows-1252, tabs, CR LF, the header once.
    void bytesDoLog_data() { AdicionarProdutos(); }
    void bytesDoLog()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("#1#x"), QStringLiteral("555#1#x"), QStringLiteral(""), QStringLiteral("55.5#A'1#x"),
               QStringLiteral("777#1#x")},
              estado, painel);
        const QByteArray esperado = QByteArray("CNPJ        \tLinha\tOcorr\xeancia                \tNome do arquivo\r\n")
            + "\t1\tN\xe3o foi possivel encontrar os dados do convenio no arquivo.\tmensagens.txt\r\n"
              "555\t2\tMatricula n\xe3o encontrada no conv\xeanio informado. Matricula: 00000001\tmensagens.txt\r\n"
              "555\t3\tQuantidade de dados insufici\xeante para importa\xe7\xe3o.\tmensagens.txt\r\n"
              "555\t4\tMatricula n\xe3o encontrada no conv\xeanio informado. Matricula: A'1\tmensagens.txt\r\n"
              "777\t5\tConvenio n\xe3o encontrado.\tmensagens.txt\r\n";
        QCOMPARE(LerBytes(log()), esperado);
        QVERIFY(estado.GerouLog);
        QVERIFY(estado.GerouLogMensagem);
        QVERIFY(!estado.GerouLogConvenio);
        QCOMPARE(estado.ArquivoLog, log());
    }

    // The whole job under the SQL Server dialect, with the import journal:
    // the statements it sends, in order, compared with the reference file.
    // The agreement is looked up once for its two lines and once for each
    // line of a CNPJ without one; the first message of a member replaces
    // the notes, a later one is joined to them, also in the run's next file,
    // which takes over the members messaged under the first file's entry.
    // "mensagens": the group's look-ups read ahead get answers the job
    // cannot read, so each line looks up itself; "mensagens-adiante": they
    // answer, and the lines take what was read for the group (the
    // registration with a letter in a branch of its own, the others in one
    // list joined to the members).
    void sqlServer_data()
    {
        QTest::addColumn<bool>("adiante");
        QTest::newRow("mensagens") << false;
        QTest::newRow("mensagens-adiante") << true;
    }

    void sqlServer()
    {
        QFETCH(bool, adiante);
        QVERIFY(PrepararBancoTrabalho(m_db, QStringLiteral("SQLITE")));
        OperadorTeste op;
        OpcoesImportacao opcoes;
        opcoes.diario = true;
        PainelTeste painel;
        QStringList comandos = RodarNoSqlServer(
            {TipoImportacao::Mensagens,
             PastaEntrada(m_db),
             {{QStringLiteral("a.txt"),
               {QStringLiteral("555#123#Bom dia"), QStringLiteral("55.5#0000a1'2#Ligar já"), QStringLiteral("777#1#x"),
                QStringLiteral("777#1#x")}},
              {QStringLiteral("b.txt"), {QStringLiteral("555#123#Boa tarde")}}},
             opcoes},
            [adiante](SqlServerSimulado& sim) {
                if (adiante) {
                    sim.responder(QStringLiteral("^SELECT 0 AS KIVO_N, RC_CLI_CONV.CD_CONV FROM .*CGC_CPF = '555'"),
                                  {QStringLiteral("KIVO_N"), QStringLiteral("CD_CONV")}, {{0, 7}});
                    sim.responder(QStringLiteral("^SELECT K.KIVO_N, M.CD_CLI FROM \\(VALUES \\(0,7,'00000123'\\),"),
                                  {QStringLiteral("KIVO_N"), QStringLiteral("CD_CLI")}, {{5, 900}});
                    sim.responder(QStringLiteral("^SELECT 0 AS KIVO_N, MIN\\(CD_CLI\\) FROM RC_CLI_CONV_RC_CLI .*'0000A1''2'"),
                                  {QStringLiteral("KIVO_N"), QStringLiteral("MIN")}, {{0, 901}});
                    sim.responder(QStringLiteral("^SELECT K.KIVO_N, M.CD_CLI FROM \\(VALUES \\(0,12,1,900\\),\\(1,12,1,901\\)\\)"),
                                  {QStringLiteral("KIVO_N"), QStringLiteral("CD_CLI")}, {{1, 901}});
                    sim.responder(QStringLiteral("^SELECT K.KIVO_N, M.CD_CLI FROM \\(VALUES \\(0,13,1,900\\)\\)"),
                                  {QStringLiteral("KIVO_N"), QStringLiteral("CD_CLI")}, {{0, 900}});
                }
                sim.responder(QStringLiteral("From RC_CLI_CONV INNER JOIN RC_CLI .* Where RC_CLI.CGC_CPF = '555'$"),
                              {QStringLiteral("CD_CONV")}, {{7}});
                sim.responderValorUmaVez(QStringLiteral("Max\\(ID\\) as UltCod FROM KIVO_IMPORTACAO$"), 11);
                sim.responderValor(QStringLiteral("Max\\(ID\\) as UltCod FROM KIVO_IMPORTACAO$"), 12);
                sim.responderValor(QStringLiteral("From RC_CLI_CONV_RC_CLI .*IN \\('00000123'"), 900);
                sim.responderValor(QStringLiteral("From RC_CLI_CONV_RC_CLI .*IN \\('0000A1''2'"), 901);
                sim.responderValor(QStringLiteral("From KIVO_IMPORTACAO_MENSAGEM Where ID = 12 AND CD_EMP = 1 AND CD_CLI = 901$"), 901);
                sim.responderValor(QStringLiteral("From KIVO_IMPORTACAO_MENSAGEM Where ID = 13 AND CD_EMP = 1 AND CD_CLI = 900$"), 900);
            },
            painel);
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        {
            const QStringList falhas = VerificarTsql(ComandosSemTransacao(comandos));
            QVERIFY2(falhas.isEmpty(), qPrintable(falhas.join(u'\n')));
        }
        // The journal's statements name the files' folder and the time of the run.
        static const QRegularExpression momento(QStringLiteral("'\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d'"));
        static const QRegularExpression caminho(QStringLiteral("'[^']*/([ab]\\.txt)'"));
        comandos.replaceInStrings(momento, QStringLiteral("'2026-12-15 10:30:00'"));
        comandos.replaceInStrings(caminho, QStringLiteral("'/entrada/\\1'"));
        QVERIFY(CompararOuro(QString::fromLatin1(QTest::currentDataTag()), comandos));
        QVERIFY(op.dialogos.isEmpty());
    }

    // A line too long to be read is an occurrence of its own, under the
    // last CNPJ read; the lines around it go on.
    void linhaLonga_data() { AdicionarProdutos(); }
    void linhaLonga()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("555#123#Um"), QStringLiteral("555#123#") + QString(LeitorLinhas::LimiteLinha + 10, u'x'),
               QStringLiteral("555#123#Dois")},
              estado, painel);
        QVERIFY2(op.dialogos.isEmpty(), qPrintable(op.dialogos.value(0).detalhe + " | " + op.dialogos.value(0).ultimoSql.left(200)));
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("555\t2\t") + TextoLinhaLonga() + u'\t' + Arquivo});
        QCOMPARE(obs(900).toString(), QStringLiteral("Um\r\nDois"));
    }

    // What a field holds can neither be cut short on one product and kept
    // on another (a NUL: the registration "1234\0XYZ" delivered a message to
    // member 1234 on PostgreSQL) nor add a column to the log (a TAB).
    void camposEstranhos_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("matricula");
        QTest::addColumn<QString>("ocorrencia");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s nul", qPrintable(p)) << p << QString::fromUtf16(u"1234\0XYZ", 8)
                                                   << "\t1\tCampo 2 com caractere de controle 0x00: linha não importada\t" + Arquivo;
            QTest::addRow("%s escape", qPrintable(p)) << p << QStringLiteral("1234\x1B[2J")
                                                      << "\t1\tCampo 2 com caractere de controle 0x1B: linha não importada\t" + Arquivo;
            QTest::addRow("%s tab", qPrintable(p)) << p << QStringLiteral("12\t34")
                                                   << "555\t1\tMatricula não encontrada no convênio informado. Matricula: 12 34\t" + Arquivo;
        }
    }
    void camposEstranhos()
    {
        QFETCH(QString, produto);
        QFETCH(QString, matricula);
        QFETCH(QString, ocorrencia);
        QVERIFY(preparar(produto));
        QVERIFY(cliente(901) && membro(7, 901, QStringLiteral("'00001234'")));
        OperadorTeste op;
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("555#") + matricula + QStringLiteral("#Oi")}, estado, painel);
        QVERIFY2(op.dialogos.isEmpty(), qPrintable(op.dialogos.value(0).detalhe + " | " + op.dialogos.value(0).ultimoSql));
        QCOMPARE(LinhasLog(log()), QStringList{ocorrencia});
        QVERIFY(obs(901).isNull());
    }

    void formatoDaMatricula_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("matricula");
        QTest::newRow("curta") << "123" << "00000123";
        QTest::newRow("brancos") << "  123 " << "00000123";
        QTest::newRow("oito") << "12345678" << "12345678";
        QTest::newRow("longa fica inteira") << "1234567890" << "1234567890";
        QTest::newRow("zeros a mais") << "000000123" << "00000123";
        QTest::newRow("zero") << "0" << "00000000";
        QTest::newRow("longa demais para um numero") << "12345678901234567890" << "12345678901234567890";
        QTest::newRow("letra") << "A123" << "A123";
        QTest::newRow("sinal") << "-123" << "-123";
        QTest::newRow("decimal nao arredonda") << "12,5" << "12,5";
        QTest::newRow("expoente") << "1e3" << "1e3";
        QTest::newRow("tabulacao fica") << "123\t" << "123\t";
        QTest::newRow("vazia") << "" << "";
    }

    void formatoDaMatricula()
    {
        QFETCH(QString, campo);
        QFETCH(QString, matricula);
        QCOMPARE(MatriculaOitoDigitos(campo), matricula);
    }
};

QTEST_GUILESS_MAIN(TestCargaMensagens)
#include "tst_cargamensagens.moc"
