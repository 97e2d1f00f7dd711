// Loose points: one credit per line, found by old card number, current card
// number or control number; every refused line in LogCargaPontosAvulso.txt.

#include "apoiotrabalhos.h"

#include "db/estado.h"
#include "jobs/importacao.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include <QTest>

namespace {

// Runs the loose-points import job end to end against a test database, once for each database
// product. Each test inserts customers and cards, runs a file of '#'-separated lines through the
// job, and reads back the credits in RC_CLI_FIDELI_PONTOS_CREDITO, the last SQL statement, the
// occurrence log, the run state and the panel. A line's fields are card number, control number,
// points, date and reason. The cases cover which look-up finds the customer, how points and dates
// are parsed, which lines are refused and with what text, and that a refused line never stops the
// run. PrepararBancoTrabalho builds the database at the start of each test function and cleanup
// destroys it, so no rows carry over between tests.
struct Credito {
    qint64 cliente;
    double pontos;
    QString data;
    qint64 usuario;
    qint64 motivo;
};

} // namespace

class TestCargaPontosAvulso : public QObject {
    Q_OBJECT

private:
    // Test database, built by PrepararBancoTrabalho at the start of each test function and
    // destroyed by cleanup after it.
    BancoTeste m_db;

    // Path of this database's loose-points occurrence log. Tests check its content, or that it
    // does not exist when every line was credited.
    QString log() const { return CaminhoLog(m_db, ArquivosLog::PontosAvulso); }

    // Inserts a customer; the optional second argument is the old card number kept on the customer
    // itself, the first look-up tried.
    bool cliente(qint64 codigo, const QString& cartaoAntigo = QString()) { return InserirCliente(m_db, codigo, cartaoAntigo); }

    // Inserts a card for a customer with its current card number and its control number.
    bool cartao(qint64 codigo, const QString& numero, qint64 controle) { return InserirCartao(m_db, codigo, numero, controle); }

    // Runs the loose-points job over one input file, avulso.txt, holding the given lines, in the
    // database's input folder. The state and panel passed in are the ones the assertions read
    // afterwards.
    void rodar(const QStringList& linhas, EstadoExecucao& estado, PainelTeste& painel)
    {
        RodarTrabalho({TipoImportacao::PontosAvulso, PastaEntrada(m_db), {{QStringLiteral("avulso.txt"), linhas}}}, painel, estado);
    }

    QList<Credito> creditos()
    {
        // Reads the credits ordered by credit code, which the tests compare against the file's
        // order. Only the first 10 characters of DT_CAD are kept, so a stored time part does not
        // affect comparisons with yyyy-mm-dd.
        QList<Credito> r;
        for (const QVariantList& l : m_db.linhas(QStringLiteral(
                 "SELECT CD_CLI, QTDE_PONTOS, DT_CAD, CD_USU, CD_MT_PONTO FROM RC_CLI_FIDELI_PONTOS_CREDITO ORDER BY CD_CREDITO")))
            r.append({l[0].toLongLong(), l[1].toDouble(), l[2].toString().left(10), l[3].toLongLong(), l[4].toLongLong()});
        return r;
    }

private slots:
    // Runs after every test function, each data row included, so every row starts from an empty
    // database.
    void cleanup() { m_db.destruir(); }

    void exemploDoLayout_data() { AdicionarProdutos(); }
    void exemploDoLayout()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        // The line's card number does not match this card's number and no old card is set. The
        // customer can only be reached through control number 00000001, taken as 1.
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("6392730000000001001"), 1));
        PainelTeste painel;
        EstadoExecucao estado;
        // Fields: card, control, 25 points, a yyyy-mm-dd date and reason 20. The trailing '#'
        // leaves an empty sixth field.
        rodar({QStringLiteral("00000001#00000001#25#2024-05-20#20#")}, estado, painel);

        const QList<Credito> c = creditos();
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0].cliente, 321);
        QCOMPARE(c[0].pontos, 25.0);
        QCOMPARE(c[0].data, QStringLiteral("2024-05-20"));
        // The user code 7 is not one of the line's fields.
        QCOMPARE(c[0].usuario, 7);
        QCOMPARE(c[0].motivo, 20);
        // The company column of the credit holds 1.
        QCOMPARE(m_db.valor(QStringLiteral("SELECT CD_EMP FROM RC_CLI_FIDELI_PONTOS_CREDITO")).toInt(), 1);
        // A non-negative quantity goes with one blank in front.
        QVERIFY2(Global().UltimoSql.startsWith(QStringLiteral(
                     "Insert Into RC_CLI_FIDELI_PONTOS_CREDITO(CD_EMP,CD_CLI,QTDE_PONTOS,DT_CAD,CD_USU,CD_MT_PONTO) Values (1,321, 25,")),
                 qPrintable(Global().UltimoSql));
        // A run that credits every line leaves no log file and does not set GerouLog. It ends with
        // the completion message and shows no dialog.
        QVERIFY(!QFile::exists(log()));
        QVERIFY(!estado.GerouLog);
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        QVERIFY(op.dialogos.isEmpty());
    }

    // Old card number in RC_CLI, then current card number, then control
    // number; a field without digits is never looked up.
    void ordemDasBuscas_data()
    {
        // Each row gives the line's card and control fields and the customer expected; 0 means the
        // line is refused as "Cliente não encontrado".
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("cartao");
        QTest::addColumn<QString>("controle");
        QTest::addColumn<int>("cliente");
        for (const QString& p : ProdutosTeste()) {
            const auto linha = [&](const char* nome, const char* cartao, const char* controle, int cliente) {
                QTest::addRow("%s %s", qPrintable(p), nome) << p << QString::fromUtf8(cartao) << QString::fromUtf8(controle) << cliente;
            };
            // Setup below: 100 has old card 111; 200 has card 111 with control 5; 300 has card 222
            // with control 7; 400 has an empty old card and an empty card with control 9. Here 111
            // matches both 100's old card and 200's card, and 7 matches 300's control. The old
            // card wins.
            linha("antigo vence cartao e controle", "111", "7", 100);
            // 222 is 300's card and 5 is 200's control, so the card wins over the control.
            linha("cartao vence controle", "222", "5", 300);
            // Card 999 belongs to nobody, so control 5 finds 200.
            linha("so o controle", "999", "5", 200);
            // Only the digits of 1-1-1 are used, giving 111, which finds 100's old card first.
            linha("so os digitos do cartao", "1-1-1", "", 100);
            // ABC has no digits, so no card look-up runs, although one would match 400's empty
            // numbers. Control 0009 is taken as 9 and finds 400.
            linha("controle com zeros", "ABC", "0009", 400);
            linha("controle sem cartao", "", "7", 300);
            // An unknown card with an empty control field is refused: the empty control is not
            // looked up.
            linha("controle vazio", "999", "", 0);
            linha("cartao sem digitos nao acha cartao vazio", "ABC", "", 0);
            // A control field with no digits is not looked up, so with card 999 unknown the line
            // is refused.
            linha("controle sem digitos", "999", "X", 0);
        }
    }

    void ordemDasBuscas()
    {
        QFETCH(QString, produto);
        QFETCH(QString, cartao);
        QFETCH(QString, controle);
        QFETCH(int, cliente);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(this->cliente(100, QStringLiteral("111")));
        QVERIFY(this->cliente(200));
        QVERIFY(this->cartao(200, QStringLiteral("111"), 5));
        QVERIFY(this->cliente(300));
        QVERIFY(this->cartao(300, QStringLiteral("222"), 7));
        // Empty stored numbers, which an empty comparison would find.
        QVERIFY(this->cliente(400, QStringLiteral("")));
        QVERIFY(this->cartao(400, QStringLiteral(""), 9));
        PainelTeste painel;
        EstadoExecucao estado;
        // The line has no trailing '#' and a dd/mm/yyyy date; five fields are enough.
        rodar({cartao + u'#' + controle + QStringLiteral("#10#20/05/2024#3")}, estado, painel);

        const QList<Credito> c = creditos();
        if (cliente == 0) {
            QVERIFY(c.isEmpty());
            // The refused line is logged with its five fields as read, tab-separated, followed by
            // the occurrence text.
            QCOMPARE(LinhasLog(log()), QStringList{cartao + u'\t' + controle + QStringLiteral("\t10\t20/05/2024\t3\tCliente não encontrado")});
        } else {
            QCOMPARE(c.size(), 1);
            QCOMPARE(c[0].cliente, cliente);
            QVERIFY(!QFile::exists(log()));
        }
        // Look-ups that fail are swallowed; nothing reaches the operator.
        QVERIFY(op.dialogos.isEmpty());
    }

    // The lines of one group: on a server their cards and control numbers
    // are read ahead in one statement, and each line must still get the
    // customer its own look-ups would find (the same control number twice,
    // a control number that is also another line's card, leading zeros, a
    // control number nobody has, one too long to be a number).
    void buscasDoGrupo_data() { AdicionarProdutos(); }
    void buscasDoGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        // Setup: 100 has old card 5; 200 has card 777 with control 5; 300 has card 888 with
        // control 9.
        QVERIFY(cliente(100, QStringLiteral("5")));
        QVERIFY(cliente(200));
        QVERIFY(cartao(200, QStringLiteral("777"), 5));
        QVERIFY(cliente(300));
        QVERIFY(cartao(300, QStringLiteral("888"), 9));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("999#5#1#20/05/2024#3"), QStringLiteral("5#9#2#20/05/2024#3"), QStringLiteral("998#0009#3#20/05/2024#3"),
               QStringLiteral("997#6#4#20/05/2024#3"), QStringLiteral("888#5#5#20/05/2024#3"), QStringLiteral("996#5#6#20/05/2024#3"),
               QStringLiteral("995#1234567890123456789#7#20/05/2024#3")},
              estado, painel);
        QList<QPair<qint64, double>> lancados;
        for (const Credito& c : creditos())
            lancados << qMakePair(c.cliente, c.pontos);
        QCOMPARE(lancados, (QList<QPair<qint64, double>>{{200, 1}, {100, 2}, {300, 3}, {300, 5}, {200, 6}}));
        QCOMPARE(LinhasLog(log()), (QStringList{QStringLiteral("997\t6\t4\t20/05/2024\t3\tCliente não encontrado"),
                                               QStringLiteral("995\t1234567890123456789\t7\t20/05/2024\t3\tCliente não encontrado")}));
        QVERIFY(op.dialogos.isEmpty());
    }

    void quantidadeDePontos_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<double>("pontos");
        QTest::addColumn<QString>("literal");
        for (const QString& p : ProdutosTeste()) {
            // Each row gives the points field, the value credited and the text that must follow
            // ",321" in the insert statement.
            QTest::addRow("%s inteiro", qPrintable(p)) << p << "25" << 25.0 << ", 25,";
            // The comma is not a decimal separator. Parsing stops there, so 2,5 credits 2.
            QTest::addRow("%s virgula encerra o numero", qPrintable(p)) << p << "2,5" << 2.0 << ", 2,";
            QTest::addRow("%s ponto decimal", qPrintable(p)) << p << "2.5" << 2.5 << ", 2.5,";
            // Text with no leading number credits 0 rather than refusing the line.
            QTest::addRow("%s texto vale zero", qPrintable(p)) << p << "abc" << 0.0 << ", 0,";
            // A leading blank is skipped and parsing stops at the first character that cannot
            // continue the number, so " 12pts" credits 12.
            QTest::addRow("%s numero seguido de texto", qPrintable(p)) << p << " 12pts" << 12.0 << ", 12,";
            // A negative number is written with no blank in front, unlike the non-negative rows.
            QTest::addRow("%s negativo sem branco", qPrintable(p)) << p << "-3" << -3.0 << ",-3,";
        }
    }

    void quantidadeDePontos()
    {
        QFETCH(QString, produto);
        QFETCH(QString, campo);
        QFETCH(double, pontos);
        QFETCH(QString, literal);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555"), 1));
        PainelTeste painel;
        EstadoExecucao estado;
        // Points are the third field; 555 is customer 321's card.
        rodar({QStringLiteral("555#1#") + campo + QStringLiteral("#2024-05-20#20#")}, estado, painel);
        const QList<Credito> c = creditos();
        QCOMPARE(c.size(), 1);
        QCOMPARE(c[0].pontos, pontos);
        // The literal follows the customer code directly, so this checks how the number itself is
        // written into the SQL.
        QVERIFY2(Global().UltimoSql.contains(QStringLiteral(",321") + literal), qPrintable(Global().UltimoSql));
    }

    // A number too large for any number is neither credited as 0 nor
    // written: the line is refused and the run goes on.
    void numerosQueEstouram_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("pontos");
        QTest::addColumn<QString>("motivo");
        QTest::addColumn<QString>("excesso");
        for (const QString& p : ProdutosTeste()) {
            // 1e999 overflows a double. The expected log text ends with the field as read, so the
            // negative row keeps its trailing "pts".
            QTest::addRow("%s pontos", qPrintable(p)) << p << "1e999" << "20" << "1e999";
            QTest::addRow("%s pontos negativos", qPrintable(p)) << p << "-1E400pts" << "20" << "-1E400pts";
            // Here the reason field overflows while the points are valid.
            QTest::addRow("%s motivo", qPrintable(p)) << p << "25" << "9e9999" << "9e9999";
        }
    }

    void numerosQueEstouram()
    {
        QFETCH(QString, produto);
        QFETCH(QString, pontos);
        QFETCH(QString, motivo);
        QFETCH(QString, excesso);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555"), 1));
        PainelTeste painel;
        EstadoExecucao estado;
        const QString ruim = QStringLiteral("555#1#") + pontos + QStringLiteral("#2024-05-20#") + motivo + u'#';
        // The bad line sits between two good ones, so the test shows the run continues past it and
        // credits the third line.
        rodar({QStringLiteral("555#1#10#2024-05-20#20#"), ruim, QStringLiteral("555#1#11#2024-05-21#20#")}, estado, painel);
        const QList<Credito> c = creditos();
        QCOMPARE(c.size(), 2);
        QCOMPARE(c[0].pontos, 10.0);
        QCOMPARE(c[1].pontos, 11.0);
        // The date is logged as 20/05/2024 although the line gave 2024-05-20, since this refusal
        // comes after the date check. Code 6 precedes the overflow text.
        QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("555\t1\t") + pontos + QStringLiteral("\t20/05/2024\t") + motivo
                                                + QStringLiteral("\tErro ao inserir pontos. Erro: 6 - Estouro de capacidade: ")
                                                + excesso});
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    void datas_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("gravada"); // empty: "Data inválida"
        for (const QString& p : ProdutosTeste()) {
            // Both yyyy-mm-dd and dd/mm/yyyy are accepted, and either is stored as yyyy-mm-dd.
            QTest::addRow("%s ano primeiro", qPrintable(p)) << p << "2024-05-20" << "2024-05-20";
            QTest::addRow("%s dia primeiro", qPrintable(p)) << p << "20/05/2024" << "2024-05-20";
            // 5/1/2024 is read day first: 5 January 2024.
            QTest::addRow("%s dia e mes de um digito", qPrintable(p)) << p << "5/1/2024" << "2024-01-05";
            QTest::addRow("%s 29 de fevereiro bissexto", qPrintable(p)) << p << "29/02/2024" << "2024-02-29";
            // Calendar validity is checked: 31 February, 29 February of a common year and month 13
            // are all refused.
            QTest::addRow("%s 31 de fevereiro", qPrintable(p)) << p << "31/02/2024" << "";
            QTest::addRow("%s 29 de fevereiro comum", qPrintable(p)) << p << "2023-02-29" << "";
            QTest::addRow("%s mes 13", qPrintable(p)) << p << "2024-13-01" << "";
            QTest::addRow("%s texto", qPrintable(p)) << p << "ontem" << "";
            // An empty date field is refused the same way.
            QTest::addRow("%s vazia", qPrintable(p)) << p << "" << "";
        }
    }

    void datas()
    {
        QFETCH(QString, produto);
        QFETCH(QString, campo);
        QFETCH(QString, gravada);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555"), 1));
        PainelTeste painel;
        EstadoExecucao estado;
        // An empty campo leaves an empty date field between the points and the reason.
        rodar({QStringLiteral("555#1#10#") + campo + QStringLiteral("#20#")}, estado, painel);
        const QList<Credito> c = creditos();
        if (gravada.isEmpty()) {
            QVERIFY(c.isEmpty());
            // A date that fails the check is logged as it was read, not rewritten.
            QCOMPARE(LinhasLog(log()), QStringList{QStringLiteral("555\t1\t10\t") + campo + QStringLiteral("\t20\tData inválida")});
        } else {
            QCOMPARE(c.size(), 1);
            QCOMPARE(c[0].data, gravada);
        }
    }

    // Occurrences after the date check show the date as dd/mm/yyyy; short
    // lines show their missing fields as empty columns; the run goes on.
    void logComLinhasCurtasEDataReescrita_data() { AdicionarProdutos(); }
    void logComLinhasCurtasEDataReescrita()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555"), 1));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("1#2#3#4"), QString(), QStringLiteral("sozinho"), QStringLiteral("\t999#\t#1#2024-05-20#3#"),
               QStringLiteral("555#1#10#2024-05-21#20"), QStringLiteral("777#8#5#31/02/2024#1#extra#mais")},
              estado, painel);
        // Compared byte for byte: a header naming the five fields and the occurrence, then CR LF
        // after every line. The accented letters of the texts are single bytes.
        const QByteArray esperado = QByteArray("num cartao\tnum controle\tpontos\tdata\tmotibo\tOcorrencia\r\n")
            + "1\t2\t3\t4\t\tQuantidade de Dados insufici\xeante\r\n"
            + "sozinho\t\t\t\t\tQuantidade de Dados insufici\xeante\r\n"
            + "999\t\t1\t20/05/2024\t3\tCliente n\xe3o encontrado\r\n"
            + "777\t8\t5\t31/02/2024\t1\tData inv\xe1lida\r\n";
        QCOMPARE(LerBytes(log()), esperado);
        QCOMPARE(creditos().size(), 1);
        QVERIFY(estado.GerouLog);
        QVERIFY(estado.GerouLogPontosAvulso);
        QVERIFY(!estado.GerouLogPontos);
        // The list of generated logs holds this log's full path followed by one blank.
        QCOMPARE(ListaLogsGerados(estado, m_db.pastaAplicacao()),
                 m_db.pastaAplicacao() + QStringLiteral("/LogCargaPontosAvulso.txt "));
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
        // Every line read, the blank one too, moved the bar.
        QCOMPARE(painel.maximos, QList<qint64>{6});
        QCOMPARE(painel.valores.mid(painel.valores.size() - 2), (QList<qint64>{6, 0}));
    }

    void mesmaLinhaDuasVezes_data() { AdicionarProdutos(); }
    void mesmaLinhaDuasVezes()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555"), 1));
        PainelTeste painel;
        EstadoExecucao estado;
        const QString linha = QStringLiteral("555#1#10#2024-05-20#20#");
        // The same line twice is credited twice; nothing checks for repeated lines.
        rodar({linha, linha}, estado, painel);
        QCOMPARE(creditos().size(), 2);
        QVERIFY(!estado.GerouLog);
    }

    void insercaoRecusada_data() { AdicionarProdutos(); }
    void insercaoRecusada()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555"), 1));
        // Dropping the credit table makes every insert fail.
        QVERIFY(m_db.executar(QStringLiteral("DROP TABLE RC_CLI_FIDELI_PONTOS_CREDITO")));
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("555#1#10#2024-05-20#20#"), QStringLiteral("555#1#11#2024-05-20#20#")}, estado, painel);
        const QStringList linhas = LinhasLog(log());
        // Both lines are logged; one failed insert does not stop the next.
        QCOMPARE(linhas.size(), 2);
        // The code -2147217900 is followed by the database's message. The message must not be
        // empty and must stay on one log line.
        const QString inicio = QStringLiteral("555\t1\t10\t20/05/2024\t20\tErro ao inserir pontos. Erro: -2147217900 - ");
        QVERIFY2(linhas[0].startsWith(inicio), qPrintable(linhas[0]));
        QVERIFY(linhas[0].size() > inicio.size());
        QVERIFY(!linhas[0].contains(u'\n'));
        // The insert helper asks nobody: the run goes on to the end.
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }

    // The credits of a group go to the server together; one the server
    // refuses (here a trigger refuses reason 99) is still the refusal of
    // its own line only: the others are credited, in the file's order,
    // and the log has that line once.
    void creditoRecusadoNoGrupo_data() { AdicionarProdutos(); }
    void creditoRecusadoNoGrupo()
    {
        QFETCH(QString, produto);
        QVERIFY(PrepararBancoTrabalho(m_db, produto));
        OperadorTeste op;
        QVERIFY(cliente(321));
        QVERIFY(cartao(321, QStringLiteral("555"), 1));
        if (m_db.ehPostgres()) {
            // On PostgreSQL the refusal needs a PL/pgSQL trigger function. Otherwise SQLite's
            // RAISE(ABORT) inside the trigger refuses the row.
            QVERIFY(m_db.executar(QStringLiteral("CREATE FUNCTION recusa_motivo() RETURNS trigger AS $$ BEGIN "
                                                 "IF NEW.CD_MT_PONTO = 99 THEN RAISE EXCEPTION 'motivo recusado'; END IF; "
                                                 "RETURN NEW; END $$ LANGUAGE plpgsql")));
            QVERIFY(m_db.executar(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON RC_CLI_FIDELI_PONTOS_CREDITO "
                                                 "FOR EACH ROW EXECUTE FUNCTION recusa_motivo()")));
        } else {
            QVERIFY(m_db.executar(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON RC_CLI_FIDELI_PONTOS_CREDITO "
                                                 "WHEN NEW.CD_MT_PONTO = 99 BEGIN SELECT RAISE(ABORT, 'motivo recusado'); END")));
        }
        PainelTeste painel;
        EstadoExecucao estado;
        rodar({QStringLiteral("555#1#10#2024-05-20#20#"), QStringLiteral("555#1#11#2024-05-20#20#"),
               QStringLiteral("555#1#12#2024-05-20#99#"), QStringLiteral("999#9#1#2024-05-20#20#"),
               QStringLiteral("555#1#13#2024-05-20#20#")},
              estado, painel);
        const QStringList linhas = LinhasLog(log());
        // The log keeps the file's order: the refused insert first, then the unknown customer.
        QCOMPARE(linhas.size(), 2);
        QVERIFY2(linhas[0].startsWith(QStringLiteral("555\t1\t12\t20/05/2024\t99\tErro ao inserir pontos. Erro: ")), qPrintable(linhas[0]));
        QVERIFY2(linhas[0].contains(QStringLiteral("motivo recusado")), qPrintable(linhas[0]));
        QCOMPARE(linhas[1], QStringLiteral("999\t9\t1\t20/05/2024\t20\tCliente não encontrado"));
        QList<double> pontos;
        for (const Credito& c : creditos())
            pontos << c.pontos;
        QCOMPARE(pontos, (QList<double>{10, 11, 13}));
        QVERIFY(op.dialogos.isEmpty());
        QCOMPARE(painel.infos.last(), QStringLiteral("Processo concluído."));
    }
};

// Builds a QCoreApplication and runs every private slot in turn, with no widgets.
QTEST_GUILESS_MAIN(TestCargaPontosAvulso)
#include "tst_cargapontosavulso.moc"
