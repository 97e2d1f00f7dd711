// The demonstration database: made in a temporary folder by the library and
// by the program, it opens through the application's own configuration
// path, its users log in, and its data is what the import jobs expect.
#include "app/criar-demo/demo.h"
#include "support/operadorteste.h"

#include "db/configuracao.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/logsistema.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "services/login.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The Luhn test over the whole number, written independently of the
// application's check-digit routine.
bool passaLuhn(const QString& numero)
{
    int soma = 0;
    bool dobra = false;
    for (qsizetype i = numero.size() - 1; i >= 0; --i) {
        int d = numero[i].digitValue();
        if (d < 0)
            return false;
        if (dobra) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        soma += d;
        dobra = !dobra;
    }
    return soma % 10 == 0;
}

QList<QVariantList> linhas(const QString& sql)
{
    QList<QVariantList> r;
    QSqlQuery q(Global().Conexao.banco());
    if (!q.exec(sql)) {
        qWarning("%s", qPrintable(sql));
        return r;
    }
    while (q.next()) {
        QVariantList l;
        for (int i = 0; i < 8; ++i)
            l << q.value(i);
        r << l;
    }
    return r;
}

QString programa()
{
    const QString bin = qEnvironmentVariable("KIVO_BIN_DIR");
    return (bin.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../../..") : bin)
        + QStringLiteral("/kivo-criar-demo");
}

} // namespace

class TstDemo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void configuracaoSimples();
    void estadoDoChamadorIntacto();
    void login_data();
    void login();
    void filial504TemGrupo();
    void cidades();
    void cartoesPassamLuhn();
    void documentosValidos();
    void versaoDoBanco();
    void programaRecusaSobrescrever();
    void configuracaoQueNaoSeGrava();

private:
    void conectarDemo();
    QTemporaryDir m_dir;
    OperadorTeste* m_op = nullptr;
};

void TstDemo::initTestCase()
{
    m_op = new OperadorTeste;
    QVERIFY(m_dir.isValid());
    // KIVO_APP_DIR is set and its folder made before anything is created, so the application
    // folder used during creation lies inside the temporary directory rather than on the real
    // machine.
    qputenv("KIVO_APP_DIR", m_dir.filePath(QStringLiteral("app")).toLocal8Bit());
    QDir().mkpath(m_dir.filePath(QStringLiteral("app")));
    QString erro;
    ResultadoDemo r;
    // The shared demo lives in m_dir/demo and is built once here; every data check below reopens
    // that same database through conectarDemo.
    QVERIFY2(CriarBancoDemo(m_dir.filePath(QStringLiteral("demo")), &erro, false, &r), qPrintable(erro));
    QVERIFY(QFile::exists(r.arquivoBanco));
    // The library names the file gestao-demo.db inside the requested folder and reports it as an
    // absolute path, so the comparison also fails if a relative path comes back.
    QCOMPARE(r.arquivoBanco, QDir(m_dir.filePath(QStringLiteral("demo"))).absoluteFilePath(QStringLiteral("gestao-demo.db")));
    qInfo("banco de demonstração criado em %lld ms", r.milissegundos);
}

void TstDemo::cleanupTestCase()
{
    // Closed before m_op is deleted; m_dir, with every folder made under it, is removed when the
    // test object is destroyed.
    Global().Conexao.fechar();
    delete m_op;
}

void TstDemo::conectarDemo()
{
    // Closing first makes Conectar open the folder named by KIVO_DIR afresh, whatever an earlier
    // slot left open; the demo folder holds the KIVO2.INI that configuracaoSimples reads.
    Global().Conexao.fechar();
    qputenv("KIVO_DIR", m_dir.filePath(QStringLiteral("demo")).toLocal8Bit());
    QVERIFY(Conectar(Global().Conexao));
    QVERIFY(Global().Conexao.estaAberta());
}

void TstDemo::configuracaoSimples()
{
    // Written plain, as an administrator would, for the application to
    // scramble at its first connection.
    const QString ini = m_dir.filePath(QStringLiteral("demo/KIVO2.INI"));
    // Security "0" is what marks the plain, unscrambled form described above.
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Nome, ini), QStringLiteral("SQLITE"));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::ArquivoDados, ini), QStringLiteral("gestao-demo.db"));
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Security, ini), QStringLiteral("0"));
}

void TstDemo::estadoDoChamadorIntacto()
{
    // A test that makes a demo for itself keeps its own configuration.
    qputenv("KIVO_DIR", QByteArrayLiteral("/pasta/do/chamador"));
    // These values are set before the call so the comparisons after it show that CriarBancoDemo
    // restored the caller's environment and global settings.
    Global().TipoBanco = QStringLiteral("POSTGRESQL");
    Global().FormatoData = QStringLiteral("yyyy-mm-dd");
    QString erro;
    QVERIFY2(CriarBancoDemo(m_dir.filePath(QStringLiteral("outra")), &erro), qPrintable(erro));
    QCOMPARE(qgetenv("KIVO_DIR"), QByteArrayLiteral("/pasta/do/chamador"));
    QCOMPARE(Global().TipoBanco, QStringLiteral("POSTGRESQL"));
    // Creating the demo leaves no connection open behind it.
    QVERIFY(!Global().Conexao.estaAberta());
    QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("outra/gestao-demo.db"))));
    // And a second call on the same folder refuses to replace it.
    QVERIFY(!CriarBancoDemo(m_dir.filePath(QStringLiteral("outra")), &erro));
    QVERIFY2(erro.contains(QStringLiteral("--substituir")), qPrintable(erro));
}

void TstDemo::login_data()
{
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<int>("esperado");
    QTest::addColumn<QString>("nome");
    // QTest data columns hold the enum as an int, so expected and actual results are both compared
    // as ints.
    const int aceito = int(ResultadoLogin::Aceito);
    QTest::newRow("administrador") << QStringLiteral("1") << QStringLiteral("ADMIN") << aceito << QStringLiteral("ADMINISTRADOR DO SISTEMA");
    // "001" must log in as user 1 and "admin" must match "ADMIN", so the code is read as a number
    // and the password case is not significant.
    QTest::newRow("administrador minusculas") << QStringLiteral("001") << QStringLiteral("admin") << aceito << QStringLiteral("ADMINISTRADOR DO SISTEMA");
    QTest::newRow("operador") << QStringLiteral("7") << QStringLiteral("1234") << aceito << QStringLiteral("JOAO DA SILVA");
    QTest::newRow("usuario com apostrofo") << QStringLiteral("23") << QStringLiteral("1234") << aceito << QStringLiteral("ANA D'AVILA");
    // A valid user with another user's password gives SenhaInvalida, while an unknown code gives
    // NaoAutorizado; the name column is empty because it is only read for accepted rows.
    QTest::newRow("senha do outro") << QStringLiteral("7") << QStringLiteral("ADMIN") << int(ResultadoLogin::SenhaInvalida) << QString();
    QTest::newRow("usuario inexistente") << QStringLiteral("999") << QStringLiteral("1234") << int(ResultadoLogin::NaoAutorizado) << QString();
}

void TstDemo::login()
{
    QFETCH(QString, codigo);
    QFETCH(QString, senha);
    QFETCH(int, esperado);
    QFETCH(QString, nome);
    conectarDemo();
    // Cleared before each row so a name or confirmation left by an earlier row cannot make this
    // row pass.
    Global().LoginConfirmado = false;
    Global().NomeUsuario.clear();
    QCOMPARE(int(ConferirUsuario(codigo, senha)), esperado);
    if (esperado == int(ResultadoLogin::Aceito)) {
        // The code is compared as a number: for the row "001", toInt gives 1, which must equal
        // CodigoUsuario.
        QCOMPARE(Global().CodigoUsuario, qint32(codigo.toInt()));
        QCOMPARE(Global().NomeUsuario, nome);
    }
}

void TstDemo::filial504TemGrupo()
{
    conectarDemo();
    QCOMPARE(ConferirUsuario(QStringLiteral("7"), QStringLiteral("1234")), ResultadoLogin::Aceito);
    // ConcluirLogin runs only after ConferirUsuario has accepted the user; it is the step that
    // sets CodigoFilial.
    QVERIFY(ConcluirLogin());
    QCOMPARE(Global().CodigoFilial, qint16(504));
}

void TstDemo::cidades()
{
    conectarDemo();
    // An empty filter counts every row of GLB_CID.
    const QVariant n = SelecionaValor(QStringLiteral("GLB_CID"), QStringLiteral("COUNT(*)"), QString()).valor();
    QVERIFY2(ValorNumerico(n) > 5000, qPrintable(n.toString()));
    // Exactly as the partial loyalty load looks it up.
    const QVariant floripa = SelecionaValor(QStringLiteral("GLB_CID"), QStringLiteral("CD_CID"),
                                            QStringLiteral("DS_CID = ") + TextoSql(QStringLiteral("FLORIANÓPOLIS"))
                                                + QStringLiteral(" AND UF = 'SC'")).valor();
    QVERIFY(ValorNumerico(floripa) > 0);
    // The apostrophe in the name exercises TextoSql's quoting inside the WHERE clause, and the
    // accented letter exercises the stored spelling.
    const QVariant apostrofo = SelecionaValor(QStringLiteral("GLB_CID"), QStringLiteral("CD_CID"),
                                              QStringLiteral("DS_CID = ") + TextoSql(QStringLiteral("DIAS D'ÁVILA"))
                                                  + QStringLiteral(" AND UF = 'BA'")).valor();
    QVERIFY(ValorNumerico(apostrofo) > 0);
    // One row per municipality and state.
    QCOMPARE(linhas(QStringLiteral("SELECT DS_CID, UF FROM GLB_CID GROUP BY DS_CID, UF HAVING COUNT(*) > 1")).size(), 0);
}

void TstDemo::cartoesPassamLuhn()
{
    conectarDemo();
    const auto cartoes = linhas(QStringLiteral("SELECT NR_CARTAO, NR_CONTROLE_CARTAO, CD_CLI FROM RC_CLI_FIDELI_CARTAO"));
    QVERIFY(cartoes.size() >= 5);
    QSet<qint64> controles;
    for (const auto& c : cartoes) {
        const QString nr = c[0].toString();
        // The first 16 characters feed CalculaDigitoCartao, whose result must equal the 19th; the
        // 10 characters from position 6 must equal NR_CONTROLE_CARTAO.
        QCOMPARE(nr.size(), 19);
        QVERIFY2(nr.startsWith(QStringLiteral("639273")), qPrintable(nr));
        QVERIFY2(passaLuhn(nr), qPrintable(nr));
        QCOMPARE(QString::number(CalculaDigitoCartao(nr.left(16))), nr.right(1));
        QCOMPARE(nr.mid(6, 10).toLongLong(), c[1].toLongLong());
        controles.insert(c[1].toLongLong());
        // Every card belongs to a customer of the database.
        QCOMPARE(linhas(QStringLiteral("SELECT CD_CLI FROM RC_CLI WHERE CD_CLI = %1").arg(c[2].toLongLong())).size(), 1);
    }
    // Because the set drops repeats, matching the row count means no two cards share a control
    // number.
    QCOMPARE(controles.size(), cartoes.size());
}

void TstDemo::documentosValidos()
{
    conectarDemo();
    // The agreements' companies hold valid CNPJs, found the way the member
    // import finds them (the CGC_CPF ends with the digits).
    const auto empresas = linhas(QStringLiteral(
        "SELECT RC_CLI.CGC_CPF, RC_CLI_CONV.CD_CONV, RC_CLI_CONV.FLAG_PRODUZIR_CARTAO FROM RC_CLI_CONV "
        "INNER JOIN RC_CLI_CONV_VINC_RC_CLI ON RC_CLI_CONV.CD_EMP = RC_CLI_CONV_VINC_RC_CLI.CD_EMP AND RC_CLI_CONV.CD_CONV = RC_CLI_CONV_VINC_RC_CLI.CD_CONV "
        "INNER JOIN RC_CLI ON RC_CLI_CONV_VINC_RC_CLI.CD_EMP = RC_CLI.CD_EMP AND RC_CLI_CONV_VINC_RC_CLI.CD_CLI = RC_CLI.CD_CLI "
        "ORDER BY RC_CLI_CONV.CD_CONV"));
    // The ORDER BY keeps the two rows in a fixed order, one for each agreement's company.
    QCOMPARE(empresas.size(), 2);
    QSet<int> producao;
    for (const auto& e : empresas) {
        const QString c = e[0].toString();
        QCOMPARE(c.size(), 14);
        // The 14 digits are reformatted as 8/4-2 before checking, e.g. "12345678000195" becomes
        // "12345678/0001-95"; ValidaCnpj answers with the text "True" rather than a bool.
        QCOMPARE(ValidaCnpj(c.left(8) + u'/' + c.mid(8, 4) + u'-' + c.right(2)), QStringLiteral("True"));
        producao.insert(e[2].toInt());
    }
    // One agreement has the card flag at 0 and the other at 1, so both values are present.
    QCOMPARE(producao, (QSet<int>{0, 1}));
    // Every member's and customer's CPF passes its check.
    for (const auto& c : linhas(QStringLiteral("SELECT CGC_CPF, CD_CLI FROM RC_CLI WHERE PESSOA = 0"))) {
        const QString cpf = c[0].toString();
        QCOMPARE(cpf.size(), 11);
        // The 11 digits are split as 9-2, e.g. "12345678909" becomes "123456789-09", before
        // ValidaCgcCpf checks them.
        QVERIFY2(ValidaCgcCpf(cpf.left(9) + u'-' + cpf.right(2), true), qPrintable(cpf));
    }
    // Members active and dismissed, with their registration numbers.
    QVERIFY(linhas(QStringLiteral("SELECT CD_CLI FROM RC_CLI_CONV_RC_CLI WHERE STS_CRED = 0 AND MATRICULA IS NOT NULL")).size() >= 3);
    QVERIFY(linhas(QStringLiteral("SELECT CD_CLI FROM RC_CLI_CONV_RC_CLI WHERE STS_CRED = 1")).size() >= 1);
}

void TstDemo::versaoDoBanco()
{
    conectarDemo();
    // LerVersaoBanco reads the version from the open database into Global().VersaoBanco.
    LerVersaoBanco();
    QCOMPARE(Global().VersaoBanco, QStringLiteral("15"));
}

void TstDemo::programaRecusaSobrescrever()
{
    const QString pasta = m_dir.filePath(QStringLiteral("programa"));
    QProcess p;
    p.start(programa(), {QStringLiteral("--pasta"), pasta});
    // On a timeout the failure message shows the program path that was tried.
    QVERIFY2(p.waitForFinished(60000), qPrintable(programa()));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QFile::exists(pasta + QStringLiteral("/gestao-demo.db")));

    // A mark left in the database shows whether it was replaced.
    Global().Conexao.fechar();
    // KIVO_DIR now points at the folder the program made, so Conectar opens that database rather
    // than the shared demo.
    qputenv("KIVO_DIR", pasta.toLocal8Bit());
    QVERIFY(Conectar(Global().Conexao));
    // The version 99 written here is read back by LerVersaoBanco; it survives only if the next run
    // leaves the file untouched.
    QVERIFY(Global().Conexao.executar(QStringLiteral("INSERT INTO DSYNC_CH_VERSION (VERSION) VALUES (99)")));
    Global().Conexao.fechar();

    p.start(programa(), {QStringLiteral("--pasta"), pasta});
    QVERIFY(p.waitForFinished(60000));
    // Exit code 1 means the run was refused because the database already exists, and stderr must
    // say why.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("--substituir")), "sem a explicação");
    QVERIFY(Conectar(Global().Conexao));
    LerVersaoBanco();
    // Still 99, so the refused run did not replace the file.
    QCOMPARE(Global().VersaoBanco, QStringLiteral("99"));
    Global().Conexao.fechar();

    // With --substituir the run succeeds and the version returns to the demo's 15, showing the
    // marked file was replaced.
    p.start(programa(), {QStringLiteral("--pasta"), pasta, QStringLiteral("--substituir")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(Conectar(Global().Conexao));
    LerVersaoBanco();
    QCOMPARE(Global().VersaoBanco, QStringLiteral("15"));
    Global().Conexao.fechar();

    // An unrecognised option ends the program with exit code 2.
    p.start(programa(), {QStringLiteral("--nada")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 2);
}

// A KIVO2.INI that cannot be written is named as such, before any
// connection is tried and without asking the operator anything.
void TstDemo::configuracaoQueNaoSeGrava()
{
    const QString pasta = m_dir.filePath(QStringLiteral("ini-bloqueado"));
    // A folder named KIVO2.INI occupies the path, so the configuration file cannot be written
    // there.
    QVERIFY(QDir().mkpath(pasta + QStringLiteral("/KIVO2.INI")));
    // This local OperadorTeste collects any messages or dialogs shown during the call; both lists
    // must stay empty.
    OperadorTeste op;
    QString erro;
    QVERIFY(!CriarBancoDemo(pasta, &erro));
    QVERIFY2(erro.contains(QStringLiteral("Não foi possível gravar o arquivo de configuração"))
                 && erro.contains(pasta + QStringLiteral("/KIVO2.INI")),
             qPrintable(erro));
    QVERIFY(op.mensagens.isEmpty());
    QVERIFY(op.dialogos.isEmpty());
    // The failure happens before any database file is created.
    QVERIFY(!QFile::exists(pasta + QStringLiteral("/gestao-demo.db")));
}

// Runs the slots under a QCoreApplication without a GUI; QTest calls initTestCase first, then the
// slots in declaration order, then cleanupTestCase.
QTEST_GUILESS_MAIN(TstDemo)
#include "tst_demo.moc"
