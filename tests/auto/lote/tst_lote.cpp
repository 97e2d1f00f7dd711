// importa-conveniado-lote as the people who schedule imports use it: the
// built program run on a test database, its exit status, its summary and
// its messages.

#include "../jobs/apoiotrabalhos.h"

#include "db/codificador.h"
#include "db/configuracao.h"
#include "db/ini.h"
#include "db/estado.h"
#include "db/sql.h"
#include "jobs/campos.h"
#include "jobs/diario.h"
#include "jobs/importacao.h"
#include "app/lote/lote.h"
#include "support/bancoteste.h"
#include "support/operadorteste.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one run of the built program. A `codigo` of -1 means it never started or never ended
// in time; -2 means it ended on a signal (a crash or a kill). Neither can match an exit status a
// test expects.
struct Resultado {
    int codigo = -1;
    QString saida;
    QString erro;
};

// The program is looked up in the folder that KIVO_BIN_DIR names, so the tests run the built
// binary and not a copy on PATH.
QString programa()
{
    return qEnvironmentVariable("KIVO_BIN_DIR") + QStringLiteral("/importa-conveniado-lote");
}

// Runs the program without a controlling terminal, so a missing password
// can never wait for someone to type it.
Resultado executar(const QStringList& argumentos, const QMap<QString, QString>& ambiente = {},
                   const QStringList& semVariaveis = {})
{
    // Each call starts a fresh process; nothing is shared between calls but the database and the
    // files the test wrote.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The caller's own KIVO_SENHA is dropped first, so a test that passes no password really runs
    // without one. A test that wants one puts it back through `ambiente`.
    env.remove(QStringLiteral("KIVO_SENHA"));
    for (auto it = ambiente.begin(); it != ambiente.end(); ++it)
        env.insert(it.key(), it.value());
    // Names in `semVariaveis` are removed after `ambiente` is applied, so a name that appears in
    // both ends up unset.
    for (const QString& v : semVariaveis)
        env.remove(v);
    p.setProcessEnvironment(env);
    // setsid puts the child in a new session with no controlling terminal, so a prompt for a
    // missing password has nothing to read from and must fail.
    p.setChildProcessModifier([] { ::setsid(); });
    p.start(programa(), argumentos);
    Resultado r;
    // Up to 30 s to start and 300 s to finish. On either timeout the child is killed and reaped,
    // `codigo` stays -1, and `erro` carries Qt's reason instead of the program's output.
    if (!p.waitForStarted(30000) || !p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        r.erro = QStringLiteral("o programa não terminou: ") + p.errorString();
        return r;
    }
    // A run that dies on a signal reports -2 whatever exit code Qt holds. This keeps a crash from
    // passing as status 0.
    r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Both streams are read only after exit; QProcess buffers them in the meantime. Both are
    // decoded as UTF-8, as the messages hold accented text.
    r.saida = QString::fromUtf8(p.readAllStandardOutput());
    r.erro = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Password of user 7 as `preparar` stores it. Runs with this map log in as that user.
const QMap<QString, QString> Senha1234{{QStringLiteral("KIVO_SENHA"), QStringLiteral("1234")}};

} // namespace

// Runs the program as a child process for each case, except `terminal`, which calls ExecutarLote
// in this process. Each case then checks its exit status, its stdout summary, its stderr messages
// and the rows it left.
class TestLote : public QObject {
    Q_OBJECT

private:
    // One test database per case. `cleanup` destroys it after every test function and every data
    // row, so no case sees another's rows.
    BancoTeste m_db;

    // Input files go to a folder beside the application folder, not inside it. The logs are
    // written in the application folder, so the tests can tell an input path from a log path.
    QString pastaEntrada() const { return QDir::cleanPath(m_db.pastaAplicacao() + QStringLiteral("/../entrada")); }

    // Users 7 (password 1234) and 8 (empty password), branch 504 in a
    // group, customer 321 with card 555 / control 1, and a sale of branch 12.
    bool preparar(const QString& produto, bool filialComGrupo = true)
    {
        // On a creation failure the database's own error is printed as a warning, so the failed
        // QVERIFY in the caller has a reason next to it.
        if (!m_db.criar(produto)) {
            qWarning("%s", qPrintable(m_db.erro()));
            return false;
        }
        // User 7's password is stored encoded by Codifica. Any single quote in the result is
        // doubled so it stays inside the SQL literal.
        return m_db.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (7, 'JOAO DA SILVA', '%1')")
                                 .arg(Codifica(QStringLiteral("1234")).replace(u'\'', QStringLiteral("''"))))
            && m_db.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (8, 'SEM SENHA', '')"))
            && (!filialComGrupo || m_db.executar(QStringLiteral("INSERT INTO PRC_GRP_ECON_PRC_FILIAL (CD_EMP, CD_FILIAL, CD_GRP_ECON) VALUES (1, 504, 1)")))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI) VALUES (1, 321, 'MARIA')"))
            && m_db.executar(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) VALUES (1, 321, '555', 1)"))
            && m_db.executar(QStringLiteral("INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, DT_VD, NR_ECF, CD_CLI, ST_VD) VALUES (1, 12, 1, '2008-11-05', 47, 1, 0)"))
            && m_db.executar(QStringLiteral("INSERT INTO PDV_VD_IT (CD_EMP, CD_FILIAL, CD_VD, CD_IT, CD_PROD, TOT_IT) VALUES (1, 12, 1, 1, 10, 12.34)"));
    }

    // Number of point-credit rows; most cases measure an import by this count.
    int creditos() { return m_db.contar(QStringLiteral("RC_CLI_FIDELI_PONTOS_CREDITO")); }

private slots:
    // Runs after each data row too, so even a case that returns early leaves no database behind.
    void cleanup() { m_db.destruir(); }

    // --help must exit 0 and mention each option, the password variable, the less obvious kinds
    // and the exit-status section in stdout.
    void ajuda()
    {
        const Resultado r = executar({QStringLiteral("--help")});
        QCOMPARE(r.codigo, 0);
        for (const char* t : {"--usuario", "--tipo", "KIVO_SENHA", "pontos-avulso", "fidelidade-parcial", "--cartao-fidelidade",
                              "--corrigir-vinculo", "--desativar", "--cartao-terceiros", "--validar-cartao", "Situação de saída"})
            QVERIFY2(r.saida.contains(QString::fromUtf8(t)), t);
    }

    // Mistakes on the command line stop before anything is read or written.
    void argumentosInvalidos_data()
    {
        // Each row pairs a command line with a fragment that the refusal on stderr must contain.
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensagem");
        // An existing file, so the only thing wrong in each row is the argument under test.
        const QString arquivo = QStringLiteral(KIVO_DIR_FONTES "/CMakeLists.txt");
        QTest::newRow("sem tipo") << QStringList{"--usuario", "7", arquivo} << "--tipo";
        QTest::newRow("tipo desconhecido") << QStringList{"--usuario", "7", "--tipo", "pontinhos", arquivo} << "pontinhos";
        QTest::newRow("sem usuario") << QStringList{"--tipo", "pontos", arquivo} << "--usuario";
        // "--tipo" with no value and nothing else: the missing value is reported before the
        // missing user or file.
        QTest::newRow("valor faltando") << QStringList{"--tipo"} << "Falta o valor da opção --tipo";
        // A password given as an argument is refused; the message points to KIVO_SENHA instead.
        QTest::newRow("senha nunca como argumento") << QStringList{"--usuario", "7", "--senha", "1234", "--tipo", "pontos", arquivo}
                                                    << "KIVO_SENHA";
        QTest::newRow("arquivo inexistente") << QStringList{"--usuario", "7", "--tipo", "pontos", "/nao/existe.txt"}
                                             << "Arquivo não encontrado: /nao/existe.txt";
        // A folder is refused by path with its own message, not with "not found".
        QTest::newRow("pasta no lugar do arquivo") << QStringList{"--usuario", "7", "--tipo", "pontos", KIVO_DIR_FONTES "/db"}
                                                   << KIVO_DIR_FONTES "/db é uma pasta, não um arquivo.";
        // --desativar together with --cartao-terceiros is a refused combination; the message names
        // --desativar.
        QTest::newRow("desativar com cartao de terceiros")
            << QStringList{"--usuario", "7", "--tipo", "conveniados", "--desativar", "--cartao-terceiros", arquivo} << "--desativar";
    }

    // The password is always given, so a refusal cannot come from the login.
    void argumentosInvalidos()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensagem);
        const Resultado r = executar(argumentos, Senha1234);
        // Every row must exit with the configuration status and print nothing on stdout, which
        // shows no summary was started.
        QCOMPARE(r.codigo, SaidaLote::Configuracao);
        QVERIFY2(r.erro.contains(mensagem), qPrintable(r.erro));
        QVERIFY(r.saida.isEmpty());
    }

    // KIVO_DIR points to an empty temporary folder, so the program finds no configuration.
    void configuracaoAusente()
    {
        QTemporaryDir vazia;
        // No input file is named, yet the refusal reported is the database-type one.
        const Resultado r = executar({"--usuario", "7", "--tipo", "pontos-avulso"},
                                     {{QStringLiteral("KIVO_DIR"), vazia.path()}, {QStringLiteral("KIVO_SENHA"), QStringLiteral("1234")}});
        QCOMPARE(r.codigo, SaidaLote::Configuracao);
        // The message keeps the bracketed title and the text of the window's message box.
        QVERIFY2(r.erro.contains(QStringLiteral("[Inconsistência de Dados] Tipo de Banco de Dados não compatível!")), qPrintable(r.erro));
    }

    // One row per login outcome and product. Code 0 means the import ran; code 3 means the login
    // refused it.
    void login_data()
    {
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("usuario");
        // An invalid QVariant leaves KIVO_SENHA unset, since `executar` removes the inherited one.
        // An empty string sets it to empty, which differs for users 7 and 8.
        QTest::addColumn<QVariant>("senha"); // invalid: KIVO_SENHA unset
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensagem");
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s senha certa", qPrintable(p)) << p << "7" << QVariant("1234") << 0 << "";
            // "007" logs in as user 7: the code is read as a number, and the credit is written
            // with CD_USU 7.
            QTest::addRow("%s codigo com zeros", qPrintable(p)) << p << "007" << QVariant("1234") << 0 << "";
            QTest::addRow("%s senha errada", qPrintable(p)) << p << "7" << QVariant("4321") << 3 << "Senha inválida!";
            QTest::addRow("%s usuario desconhecido", qPrintable(p)) << p << "99" << QVariant("1234") << 3 << " Usuário não Autorizado!";
            // A code that is not a number is refused with the window's message, not a parse error.
            QTest::addRow("%s codigo nao numerico", qPrintable(p)) << p << "JOAO" << QVariant("1234") << 3
                                                                 << "Código do Usuário deve ser informado.";
            // User 8 has an empty stored password, so an empty KIVO_SENHA is accepted for that
            // user alone; row 534 shows it is not accepted for user 7.
            QTest::addRow("%s senha vazia e a senha vazia", qPrintable(p)) << p << "8" << QVariant("") << 0 << "";
            QTest::addRow("%s senha vazia nao serve a outro", qPrintable(p)) << p << "7" << QVariant("") << 3 << "Senha inválida!";
            // No password and no terminal: the run fails at once and the message names KIVO_SENHA.
            // It cannot wait for typing, because `executar` detached the terminal.
            QTest::addRow("%s sem senha e sem terminal", qPrintable(p)) << p << "7" << QVariant() << 3 << "KIVO_SENHA";
        }
    }

    void login()
    {
        QFETCH(QString, produto);
        QFETCH(QString, usuario);
        QFETCH(QVariant, senha);
        QFETCH(int, codigo);
        QFETCH(QString, mensagem);
        QVERIFY(preparar(produto));
        // One valid points line for card 555, so a successful login leaves exactly one credit.
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {QStringLiteral("555#1#10#2024-05-20#20#")});
        QMap<QString, QString> env;
        // The password is set only when the row gives one.
        if (senha.isValid())
            env.insert(QStringLiteral("KIVO_SENHA"), senha.toString());
        const Resultado r = executar({"--usuario", usuario, "--tipo", "pontos-avulso", arquivo}, env);
        // The expected message is empty on success; an empty fragment is contained in any stderr.
        QCOMPARE(r.codigo, codigo);
        QVERIFY2(r.erro.contains(mensagem), qPrintable(r.erro));
        // A refused login writes nothing: 0 credits, against 1 when the run went ahead.
        QCOMPARE(creditos(), codigo == 0 ? 1 : 0);
        // The credit records the user who logged in. For "007" that is 7, since toInt drops the
        // zeros.
        if (codigo == 0)
            QCOMPARE(m_db.valor(QStringLiteral("SELECT CD_USU FROM RC_CLI_FIDELI_PONTOS_CREDITO")).toInt(), usuario.toInt());
    }

    // AdicionarProdutos adds the rows for each database product.
    void filialSemGrupo_data() { AdicionarProdutos(); }
    void filialSemGrupo()
    {
        QFETCH(QString, produto);
        // Branch without a group: the login shows a notice but does not stop the run.
        QVERIFY(preparar(produto, false));
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {QStringLiteral("555#1#10#2024-05-20#20#")});
        const Resultado r = executar({"--usuario", "7", "--tipo", "pontos-avulso", arquivo}, Senha1234);
        // Status 0, with the notice on stderr and the one line credited.
        QCOMPARE(r.codigo, 0);
        // The login's information box, as the window shows it.
        QVERIFY2(r.erro.contains(QStringLiteral("[Informação] Filial sem vinculação à grupo econômico.")), qPrintable(r.erro));
        QCOMPARE(creditos(), 1);
    }

    // A clean run: three lines, no occurrence, and therefore no log file.
    void semOcorrencias_data() { AdicionarProdutos(); }
    void semOcorrencias()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        // The blank middle line is counted as read (3 lines read) but credits nothing. The two
        // other lines make the 2 credits.
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("avulso.txt"),
                                              {QStringLiteral("555#1#10#2024-05-20#20#"), QString(), QStringLiteral("#1#5#20/05/2024#3")});
        const Resultado r = executar({"--usuario", "7", "--tipo", "pontos-avulso", arquivo}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Sucesso);
        // The summary lines end in "\n" in the pattern, so a count such as "1 de 10" or "30"
        // cannot match by prefix.
        QVERIFY2(r.saida.contains(QStringLiteral("Arquivos processados: 1 de 1\n")), qPrintable(r.saida));
        QVERIFY(r.saida.contains(QStringLiteral("Linhas lidas: 3\n")));
        QVERIFY(r.saida.contains(QStringLiteral("Ocorrências gravadas: 0\n")));
        QVERIFY(r.saida.contains(QStringLiteral("Nenhum log de ocorrências gravado.")));
        QVERIFY(r.saida.contains(QStringLiteral("Situação: concluída")));
        // Progress numbers files from 0: the first of one file is "Arquivo 0 de 1".
        QVERIFY(r.erro.contains(QStringLiteral("Arquivo 0 de 1 Arq:avulso.txt")));
        QVERIFY(r.erro.contains(QStringLiteral("Processo concluído.")));
        QCOMPARE(creditos(), 2);
        // With no occurrences the log file is not created at all; an empty log file would not
        // pass.
        QVERIFY(!QFile::exists(m_db.pastaAplicacao() + QStringLiteral("/LogCargaPontosAvulso.txt")));
    }

    // Two files, each from its own folder, in the order given; the summary
    // counts every line and names the log with its full path.
    void comOcorrencias_data() { AdicionarProdutos(); }
    // Files are read in the order given on the command line, not by name or folder; b.txt is
    // processed first.
    void comOcorrencias()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        // File a has one good line, one for unknown card 999 and a blank line.
        const QString a = GravarEntrada(pastaEntrada() + QStringLiteral("/um"), QStringLiteral("a.txt"),
                                        {QStringLiteral("555#1#10#2024-05-20#20#"), QStringLiteral("999#9#1#2024-05-20#1#"), QString()});
        // File b has a line with only three fields and one good line. Lines read: 3 + 2 = 5.
        // Occurrences: 2. Credits: 2.
        const QString b = GravarEntrada(pastaEntrada() + QStringLiteral("/dois"), QStringLiteral("b.txt"),
                                        {QStringLiteral("1#2#3"), QStringLiteral("555#1#7#2024-05-21#20#")});
        const Resultado r = executar({"--usuario", "7", "--tipo", "pontos-avulso", b, a}, Senha1234);
        // Any occurrence turns the exit status into Ocorrencias, even though the good lines were
        // written.
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        const QString log = m_db.pastaAplicacao() + QStringLiteral("/LogCargaPontosAvulso.txt");
        QVERIFY2(r.saida.contains(QStringLiteral("Arquivos processados: 2 de 2\n")), qPrintable(r.saida));
        QVERIFY(r.saida.contains(QStringLiteral("Linhas lidas: 5\n")));
        QVERIFY(r.saida.contains(QStringLiteral("Ocorrências gravadas: 2\n")));
        // The log is named by its full path in the application folder, not relative to an input
        // folder.
        QVERIFY(r.saida.contains(QStringLiteral("Log: ") + log + u'\n'));
        // Log rows are tab-separated fields followed by the reason. The short line keeps its three
        // fields and two empty ones. The date "2024-05-20" is logged as "20/05/2024".
        QCOMPARE(LinhasLog(log), (QStringList{QStringLiteral("1\t2\t3\t\t\tQuantidade de Dados insuficiênte"),
                                              QStringLiteral("999\t9\t1\t20/05/2024\t1\tCliente não encontrado")}));
        // b.txt's progress line must come before a.txt's, proving the command-line order.
        const qsizetype primeiro = r.erro.indexOf(QStringLiteral("Arquivo 0 de 2 Arq:b.txt"));
        QVERIFY2(primeiro >= 0 && r.erro.indexOf(QStringLiteral("Arquivo 1 de 2 Arq:a.txt")) > primeiro, qPrintable(r.erro));
        QCOMPARE(creditos(), 2);
    }

    // The member import: a conflicting registration number is no
    // occurrence, yet the run exits 1 and lists the grid after the summary;
    // a user without the right to dismiss absent members is told on stderr
    // and nobody is dismissed.
    void conveniadosGradeERecusa_data() { AdicionarProdutos(); }
    // Member 500 holds registration 123 as FULANO DE TAL. The file offers 123 first as OUTRO NOME
    // (a conflict), then as FULANO DE TAL (a match). Member 501 is absent from the file.
    void conveniadosGradeERecusa()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES "
                                             "(1, 100, 'EMPRESA', '83451276000113', 5), (1, 500, 'FULANO DE TAL', '1', 5), "
                                             "(1, 501, 'AUSENTE', '2', 5)")));
        // Agreement 10 of company 100 (FLAG_PRODUZIR_CARTAO 0), linked through
        // RC_CLI_CONV_VINC_RC_CLI.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 0)")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA, STS_CRED) VALUES "
                                             "(1, 10, 500, '123', 0), (1, 10, 501, '9', 0)")));
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("conv.txt"),
                                              {QStringLiteral("83451276000113#OUTRO NOME#123#0#100,00#1#1"),
                                               QStringLiteral("83451276000113#FULANO DE TAL#123#0#100,00#1#1")});
        // User 7 asks for --desativar but lacks the right to dismiss.
        const Resultado r = executar({"--usuario", "7", "--tipo", "conveniados", "--desativar", arquivo}, Senha1234);
        // Exit 1 with zero occurrences: the grid alone makes the run count as having something to
        // look at.
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        QVERIFY2(r.saida.contains(QStringLiteral("Ocorrências gravadas: 0\n")), qPrintable(r.saida));
        // The registration is shown padded to eight digits ("123" as "00000123"). The attempted
        // row leaves the code column blank, since no customer was chosen for it.
        const QString grade = QStringLiteral("  Dados inconsistentes:\n"
                                             "    Situação                 Matricula  Código  Nome\n"
                                             "    Existente no sistema     00000123   500     FULANO DE TAL\n"
                                             "    Tentativa de importação  00000123           OUTRO NOME\n");
        QVERIFY2(r.saida.contains(grade), qPrintable(r.saida));
        // The grid is printed after the summary's occurrence count.
        QVERIFY(r.saida.indexOf(grade) > r.saida.indexOf(QStringLiteral("Ocorrências gravadas")));
        // The refusal to dismiss is reported on stderr, and no member or dismissal record changes.
        QVERIFY2(r.erro.contains(QStringLiteral("Usuário não habilitado a efetuar este procedimento.")), qPrintable(r.erro));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")), 0);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 0);
    }

    // The guard on mass dismissal: a file that lists seven of the ten
    // active members of agreement 10 would dismiss 30% of them, above the
    // default limit of 20%. Nobody can be asked: nobody is dismissed, the
    // rest of the file is written, and the summary says how to confirm.
    void guardaDesativacao_data()
    {
        // One row keeps the default limit, the other writes 100, which turns the guard off.
        QTest::addColumn<QString>("produto");
        // An empty value means no key is written to the INI, so the program's default applies.
        QTest::addColumn<QString>("limite"); // empty: no key
        for (const QString& p : ProdutosTeste()) {
            QTest::addRow("%s padrao", qPrintable(p)) << p << QString();
            QTest::addRow("%s desligada", qPrintable(p)) << p << QStringLiteral("100");
        }
    }
    void guardaDesativacao()
    {
        QFETCH(QString, produto);
        QFETCH(QString, limite);
        QVERIFY(preparar(produto));
        // Writes the limit to the "others" section of the test database's INI file before the run.
        if (!limite.isEmpty())
            QVERIFY(GravarIni(Ini::SecaoOutros, Ini::LimiteDesativacao, limite, m_db.arquivoIni()));
        // User 1 (ADMIN) may dismiss; its encoded password goes in through TextoSql.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (1, 'ADMIN', %1)")
                                  .arg(TextoSql(Codifica(QStringLiteral("ADMIN"))))));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES (1, 100, 'EMPRESA', '83451276000113', 5)")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, DS_CONV, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 'METALURGICA', 0)")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)")));
        QStringList linhas;
        // Members 501 to 510 are all active at 100. The file lists 501 to 507 at 450, so 3 of 10
        // (30%) would be dismissed.
        for (int c = 501; c <= 510; ++c) {
            QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, STS_CRED) VALUES (1, %1, 'MEMBRO %1', '1', 0)").arg(c)));
            QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA, VLR_CRED, STS_CRED) "
                                                 "VALUES (1, 10, %1, '%1', 100, 0)").arg(c)));
            if (c <= 507)
                linhas << QStringLiteral("83451276000113#MEMBRO %1#%1#0#450,00#1#1").arg(c);
        }
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("conv.txt"), linhas);
        const QMap<QString, QString> senha{{QStringLiteral("KIVO_SENHA"), QStringLiteral("ADMIN")}};
        const QStringList base{"--usuario", "1", "--tipo", "conveniados", "--desativar"};
        // Counts dismissed links (STS_CRED = 1); called after each run.
        const auto demitidos = [&] { return m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1")); };

        Resultado r = executar(base + QStringList{arquivo}, senha);
        // The rest of the file is written either way.
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("VLR_CRED = 450")), 7);
        QCOMPARE(m_db.valor(QStringLiteral("SELECT SITUACAO FROM KIVO_IMPORTACAO")).toString(), Diario::Concluido);
        // Limit 100: the three are dismissed at once and the summary says the limit is off.
        if (!limite.isEmpty()) {
            QVERIFY2(r.codigo == SaidaLote::Sucesso, qPrintable(r.saida + r.erro));
            QVERIFY2(r.saida.contains(QStringLiteral("  Desativados 3 de 10 conveniados ativos do convênio 10 - METALURGICA (30%);"
                                                     " limite desligado (100%).\n")),
                     qPrintable(r.saida));
            QCOMPARE(demitidos(), 3);
            return;
        }
        // Default limit: exit Ocorrencias, with a summary that explains the refusal and names the
        // options needed to confirm.
        QVERIFY2(r.codigo == SaidaLote::Ocorrencias, qPrintable(r.saida + r.erro));
        QVERIFY2(r.saida.contains(QStringLiteral(
                     "  Desativação não feita (sem confirmação): o arquivo conv.txt não lista 3 de 10 conveniados ativos do"
                     " convênio 10 - METALURGICA (30%), acima do limite de 20%.\n"
                     "    Ninguém foi desativado; o resto do arquivo está gravado. Para desativá-los, importe o arquivo de novo"
                     " com --repetir --desativar --confirmar-desativacao.\n")),
                 qPrintable(r.saida));
        QVERIFY2(r.saida.contains(QStringLiteral("Situação: concluída")), qPrintable(r.saida));
        QCOMPARE(demitidos(), 0);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 0);
        // Nothing is left to resume: the file was imported whole.
        QCOMPARE(m_db.contar(QStringLiteral("KIVO_IMPORTACAO_PRESENCA")), 0);
        // --retomar cannot be used to dismiss: the file is complete in the journal, so it is
        // refused as already imported.
        r = executar(base + QStringList{"--retomar", arquivo}, senha);
        QVERIFY2(r.codigo == SaidaLote::Falha, qPrintable(r.saida + r.erro));
        QVERIFY2(r.erro.contains(QStringLiteral("Arquivo já importado")), qPrintable(r.erro));
        QCOMPARE(demitidos(), 0);

        // The option alone asks for --desativar.
        r = executar({"--usuario", "1", "--tipo", "conveniados", "--confirmar-desativacao", arquivo}, senha);
        QCOMPARE(r.codigo, SaidaLote::Configuracao);
        QVERIFY2(r.erro.contains(QStringLiteral("--confirmar-desativacao só vale com --desativar.")), qPrintable(r.erro));

        // `base` already has --desativar. --repetir allows the complete file again, and the
        // confirmation lets the guard pass.
        r = executar(base + QStringList{"--repetir", "--confirmar-desativacao", arquivo}, senha);
        QVERIFY2(r.codigo == SaidaLote::Sucesso, qPrintable(r.saida + r.erro));
        QVERIFY2(r.saida.contains(QStringLiteral("  Desativados 3 de 10 conveniados ativos do convênio 10 - METALURGICA (30%),"
                                                 " acima do limite de 20%, com confirmação.\n")),
                 qPrintable(r.saida));
        QCOMPARE(demitidos(), 3);
        // The dismissed are exactly 508 to 510, the members the file omits; each gets a row in
        // WEB_CONV_DEMITE_RC_CLI.
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("STS_CRED = 1 AND CD_CLI >= 508")), 3);
        QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE_RC_CLI")), 3);
    }

    void falhaInterrompe_data() { AdicionarProdutos(); }
    void falhaInterrompe()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        // A second sale of branch 12 (ECF 48, 2008-11-06) with ST_VD NULL; the file's first line
        // reaches it.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO PDV_VD (CD_EMP, CD_FILIAL, CD_VD, DT_VD, NR_ECF, CD_CLI, ST_VD) VALUES (1, 12, 2, '2008-11-06', 48, 1, NULL)")));
        // Line one hits the NULL sale; line two would match sale 1 if it were reached.
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("pontos.txt"),
                                              {QStringLiteral("12#0#555#6/11#0#48"), QStringLiteral("12#0#555#5/11#0#47")});
        const Resultado r = executar({"--usuario", "7", "--tipo", "pontos", arquivo}, Senha1234);
        // A database failure stops the run with Falha. The stderr shows the database message and a
        // "94 - " prefix, and lacks the completion text.
        QCOMPARE(r.codigo, SaidaLote::Falha);
        QVERIFY2(r.erro.contains(QStringLiteral("Campo no banco de dados se encontra nulo.")), qPrintable(r.erro));
        QVERIFY(r.erro.contains(QStringLiteral("94 - ")));
        QVERIFY(!r.erro.contains(QStringLiteral("Processo concluído.")));
        QVERIFY(r.saida.contains(QStringLiteral("Situação: interrompida por falha")));
        // Only one line was read before the stop.
        QVERIFY(r.saida.contains(QStringLiteral("Linhas lidas: 1\n")));
        // The line after the failure was not reached.
        QCOMPARE(m_db.contar(QStringLiteral("PDV_VD_IT_FIDELI_CARTAO")), 0);
    }

    void pontosDeVendas_data() { AdicionarProdutos(); }
    // ECF 47 matches sale 1; ECF 46 matches no sale and becomes the occurrence.
    void pontosDeVendas()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("pontos.txt"),
                                              {QStringLiteral("12#0#555#5/11#0#47"), QStringLiteral("12#0#555#5/11#0#46")});
        const Resultado r = executar({"--usuario", "7", "--tipo", "pontos", arquivo}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        QVERIFY(r.saida.contains(QStringLiteral("Log: ") + m_db.pastaAplicacao() + QStringLiteral("/LogPontos.txt\n")));
        // The matched sale now belongs to customer 321, the owner of card 555; one item row
        // records the card.
        QCOMPARE(m_db.valor(QStringLiteral("SELECT CD_CLI FROM PDV_VD WHERE CD_VD = 1")).toInt(), 321);
        QCOMPARE(m_db.contar(QStringLiteral("PDV_VD_IT_FIDELI_CARTAO")), 1);
    }

    // The journal of import runs: a file already imported is refused, the
    // same content twice on one command line too, and --repetir loads it
    // again on purpose.
    void arquivoJaImportado_data() { AdicionarProdutos(); }
    // The journal goes by what a file holds: a copy under another name is the same file to it.
    void arquivoJaImportado()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        const QString a = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {QStringLiteral("555#1#10#2024-05-20#20#")});
        const QString copia = GravarEntrada(pastaEntrada(), QStringLiteral("copia de a.txt"), {QStringLiteral("555#1#10#2024-05-20#20#")});
        const QStringList base{"--usuario", "7", "--tipo", "pontos-avulso"};

        // In one run a.txt is imported and its copy refused. The status is Falha, yet a's credit
        // stays committed.
        Resultado r = executar(base + QStringList{a, copia}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Falha);
        QCOMPARE(creditos(), 1);
        QVERIFY2(r.erro.contains(QStringLiteral("Arquivo já importado")), qPrintable(r.erro));
        // The summary names the refused copy by path and gives both possible reasons.
        QVERIFY2(r.saida.contains(QStringLiteral("Não importado (já importado ou interrompido): ") + copia), qPrintable(r.saida));
        // What a second import would do, for this kind.
        const QString efeito = QStringLiteral("importar de novo lança outra vez os créditos de pontos das suas linhas");
        QVERIFY2(r.erro.contains(efeito), qPrintable(r.erro));

        // Running a.txt alone later is also refused, and the message offers --repetir.
        r = executar(base + QStringList{a}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Falha);
        QVERIFY2(r.erro.contains(QStringLiteral("--repetir")), qPrintable(r.erro));
        QVERIFY2(r.erro.contains(efeito), qPrintable(r.erro));
        QCOMPARE(creditos(), 1);

        // --repetir imports again on purpose: a second credit, and a second journal entry marked
        // CONCLUIDO.
        r = executar(base + QStringList{QStringLiteral("--repetir"), a}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Sucesso);
        QCOMPARE(creditos(), 2);
        QCOMPARE(m_db.contar(QStringLiteral("KIVO_IMPORTACAO"), QStringLiteral("SITUACAO = 'CONCLUIDO'")), 2);
    }

    // Killed at any instant, then resumed: exactly the rows of a run that
    // was never interrupted. Every line credits a different amount, so a
    // line credited twice or skipped shows.
    void interrompidaERetomada_data()
    {
        QTest::addColumn<QString>("produto");
        // Each run is killed once the credits reach the number given (0: as
        // soon as it has started, before it logged in).
        QTest::addColumn<QList<int>>("mortes");
        for (const QString& p : ProdutosTeste()) {
            QTest::newRow(qPrintable(p + QStringLiteral(" tres mortes"))) << p << QList<int>{150, 900, 2100};
            QTest::newRow(qPrintable(p + QStringLiteral(" logo no inicio"))) << p << QList<int>{0, 1};
        }
    }
    // Each run is started with --retomar, and each is killed by SIGKILL at the credit count its
    // row names.
    void interrompidaERetomada()
    {
        QFETCH(QString, produto);
        QFETCH(QList<int>, mortes);
        QVERIFY(preparar(produto));
        // Line i credits i points, so the 3000 amounts are all distinct and sum to 3000·3001/2 =
        // 4501500; a doubled or skipped line changes both checks.
        constexpr int Linhas = 3000;
        QStringList linhas;
        for (int i = 1; i <= Linhas; ++i)
            linhas << QStringLiteral("555#1#%1#2024-05-20#20#").arg(i);
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("grande.txt"), linhas);
        const QStringList base{"--usuario", "7", "--tipo", "pontos-avulso"};
        int mortas = 0;
        // Row {150, 900, 2100}: three runs, each killed once the table reaches that count, each
        // resuming the last. Row {0, 1}: the first is killed at once, the second after its first
        // credit.
        for (const int limite : mortes) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KIVO_SENHA"), QStringLiteral("1234"));
            p.setProcessEnvironment(env);
            p.setChildProcessModifier([] { ::setsid(); });
            p.start(programa(), base + QStringList{QStringLiteral("--retomar"), arquivo});
            QVERIFY(p.waitForStarted(30000));
            // A limit of 0 skips the wait and kills at once. A run that ends by itself first is
            // not counted as killed.
            while (limite > 0 && p.state() == QProcess::Running && creditos() < limite)
                QThread::msleep(2);
            // Only a run still running is killed and counted. SIGKILL leaves no chance to clean
            // up, like a power cut.
            if (p.state() == QProcess::Running) {
                ::kill(pid_t(p.processId()), SIGKILL);
                ++mortas;
            }
            p.waitForFinished(60000);
        }
        // At least one run must have been killed, or the case shows nothing about resuming.
        QVERIFY2(mortas > 0, "nenhuma execução chegou a ser interrompida");
        // The server finishes what a killed client had sent (a COMMIT on its
        // way) only when it notices the client is gone.
        if (m_db.ehPostgres()) {
            for (int i = 0; i < 500; ++i) {
                if (m_db.valor(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                              "AND pid <> pg_backend_pid()"))
                        .toInt()
                    == 0)
                    break;
                QThread::msleep(20);
            }
        }
        // The killed runs must have left the file unfinished.
        const int antes = creditos();
        QVERIFY(antes < Linhas);
        Resultado r;
        // A run killed before it opened its journal entry leaves no row; only when a row exists is
        // the interrupted file there to refuse.
        if (m_db.contar(QStringLiteral("KIVO_IMPORTACAO")) > 0) {
            // Without a decision the interrupted file is not touched.
            r = executar(base + QStringList{arquivo}, Senha1234);
            QCOMPARE(r.codigo, SaidaLote::Falha);
            QVERIFY2(r.erro.contains(QStringLiteral("--retomar")), qPrintable(r.erro));
            QCOMPARE(creditos(), antes);
        }

        // The resume finishes the file: 3000 credits in all, with 3000 distinct amounts and the
        // expected sum.
        r = executar(base + QStringList{QStringLiteral("--retomar"), arquivo}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Sucesso);
        QCOMPARE(creditos(), Linhas);
        QCOMPARE(m_db.valor(QStringLiteral("SELECT COUNT(DISTINCT QTDE_PONTOS) FROM RC_CLI_FIDELI_PONTOS_CREDITO")).toInt(), Linhas);
        QCOMPARE(m_db.valor(QStringLiteral("SELECT SUM(QTDE_PONTOS) FROM RC_CLI_FIDELI_PONTOS_CREDITO")).toDouble(),
                 double(Linhas) * (Linhas + 1) / 2);
        // And now it is done: a third run refuses it.
        r = executar(base + QStringList{QStringLiteral("--retomar"), arquivo}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Falha);
        QCOMPARE(creditos(), Linhas);
    }

    // Killed at any instant, then resumed: the member import with
    // "Desativar" and the messages end with exactly the rows and the log of
    // a run that was never interrupted. Members: the listed ones (names
    // with accents, "ç", apostrophes, hyphens, and new ones) stay active,
    // the ones the file does not list are dismissed in one batch, the short
    // lines' occurrences name the CNPJ read before them. Messages: each
    // member's notes end with all its messages, in file order.
    void interrompidaERetomadaConveniadosEMensagens_data()
    {
        // The same case for two kinds: members with dismissal, and notes messages.
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        // Each run is killed once the journal's last committed line reaches
        // the number given (0: as soon as it has started).
        QTest::addColumn<QList<int>>("mortes");
        for (const QString& p : ProdutosTeste())
            for (const char* tipo : {"conveniados", "mensagens"}) {
                // {0, 150, 620} kills at the start and at two points mid-file. {400, 900} also
                // kills once the last line is committed, before the run has ended.
                QTest::addRow("%s %s tres mortes", qPrintable(p), tipo) << p << QString::fromLatin1(tipo) << QList<int>{0, 150, 620};
                QTest::addRow("%s %s no fim", qPrintable(p), tipo) << p << QString::fromLatin1(tipo) << QList<int>{400, 900};
            }
    }
    void interrompidaERetomadaConveniadosEMensagens()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);
        QFETCH(QList<int>, mortes);
        QVERIFY(preparar(produto));
        const bool conveniados = tipo == u"conveniados";
        // 900 lines across 150 existing members. In the member kind, lines above 150 bring new
        // members.
        constexpr int Linhas = 900;
        constexpr int Membros = 150;
        const QString cnpj = QStringLiteral("83451276000113");
        // The administrator may dismiss; agreement 10 of company 100.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO GLB_USU (CD_USU, NM_USU, SENHA) VALUES (1, 'ADMIN', %1)")
                                  .arg(TextoSql(Codifica(QStringLiteral("ADMIN"))))));
        // Company 100 with this CNPJ owns agreement 10, which all lines name.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES (1, 100, 'EMPRESA', '%1', 5)").arg(cnpj)));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 0)")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)")));
        // Names with an accented E, an apostrophe, a hyphen and "Ç" test the text through the
        // journal and the resume.
        const auto nome = [](int i) { return QStringLiteral("JOSÉ D'ÁVILA-CONCEIÇÃO %1").arg(i); };
        // Members 1000.. with registrations 1..; 5000.. are in no line.
        QStringList valores;
        QStringList vinculos;
        for (int i = 1; i <= Membros; ++i) {
            // Existing names are stored after RetiraCaracteresEspeciais, quoted by TextoSql. Every
            // OBS starts as 'antes', which the messages kind replaces.
            valores << QStringLiteral("(1, %1, %2, '1', 'antes')").arg(1000 + i).arg(TextoSql(RetiraCaracteresEspeciais(nome(i))));
            // Member 1000+i has registration i, which is the number the file's lines carry.
            vinculos << QStringLiteral("(1, 10, %1, '%2', 0)").arg(1000 + i).arg(i);
        }
        // Members 5000 to 5002 (registrations 9000 to 9002) are in no line: the three to dismiss.
        for (int i = 0; i < 3; ++i) {
            valores << QStringLiteral("(1, %1, 'AUSENTE', '1', 'antes')").arg(5000 + i);
            vinculos << QStringLiteral("(1, 10, %1, '%2', 0)").arg(5000 + i).arg(9000 + i);
        }
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, OBS) VALUES ") + valores.join(u',')));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA, STS_CRED) VALUES ")
                              + vinculos.join(u',')));

        // Every 97th line is short: its occurrence names the CNPJ before it,
        // and the member whose number it has is listed all the same.
        QStringList linhas;
        QStringList log;
        QMap<int, QStringList> mensagens;
        int novos = 0;
        for (int i = 1; i <= Linhas; ++i) {
            if (i % 97 == 0) {
                linhas << (conveniados ? QStringLiteral("%1#%2#%3").arg(cnpj, nome(i)).arg(i) : QStringLiteral("#curta"));
                // Expected log row: CNPJ, line number, seven spaces in the member kind only, the
                // reason, and the input file's name.
                log << cnpj + u'\t' + QString::number(i) + u'\t'
                        + (conveniados ? QStringLiteral("       ") : QString())
                        + QStringLiteral("Quantidade de dados insuficiênte para importação.\tentrada.txt");
                continue;
            }
            const int membro = (i - 1) % (conveniados ? Linhas : Membros) + 1;
            if (conveniados) {
                // The listed members, then new ones.
                novos += membro > Membros ? 1 : 0;
                linhas << QStringLiteral("%1#%2#%3#0#100,00#1#1").arg(cnpj, nome(membro)).arg(membro);
            } else {
                const QString texto = QStringLiteral("Mensagem %1").arg(i);
                linhas << QStringLiteral("%1#%2#%3").arg(cnpj).arg(membro).arg(texto);
                // Each member's texts are kept in file order; the notes must end as them joined by
                // CRLF.
                mensagens[1000 + membro] << texto;
            }
        }
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("entrada.txt"), linhas);
        // --retomar is in every run from the first, so each run either starts the file or resumes
        // it.
        const QStringList base = conveniados
            ? QStringList{"--usuario", "1", "--tipo", "conveniados", "--desativar", "--retomar", arquivo}
            : QStringList{"--usuario", "1", "--tipo", "mensagens", "--retomar", arquivo};
        const QMap<QString, QString> senha{{QStringLiteral("KIVO_SENHA"), QStringLiteral("ADMIN")}};
        // The journal's last committed line; 0 before any entry exists.
        const auto ultimaLinha = [&] {
            return m_db.contar(QStringLiteral("KIVO_IMPORTACAO")) == 0
                ? 0
                : m_db.valor(QStringLiteral("SELECT MAX(ULTIMA_LINHA) FROM KIVO_IMPORTACAO")).toInt();
        };
        int mortas = 0;
        for (const int limite : mortes) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KIVO_SENHA"), QStringLiteral("ADMIN"));
            p.setProcessEnvironment(env);
            p.setChildProcessModifier([] { ::setsid(); });
            p.start(programa(), base);
            QVERIFY(p.waitForStarted(30000));
            // Waits until the committed line reaches the limit or the run ends. A limit of 0 kills
            // at once.
            while (limite > 0 && p.state() == QProcess::Running && ultimaLinha() < limite)
                QThread::msleep(2);
            if (p.state() == QProcess::Running) {
                ::kill(pid_t(p.processId()), SIGKILL);
                ++mortas;
            }
            p.waitForFinished(60000);
        }
        QVERIFY2(mortas > 0, "nenhuma execução chegou a ser interrompida");
        // The same wait for dead sessions as in the points case, before the journal is read.
        if (m_db.ehPostgres()) {
            for (int i = 0; i < 500; ++i) {
                if (m_db.valor(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                              "AND pid <> pg_backend_pid()"))
                        .toInt()
                    == 0)
                    break;
                QThread::msleep(20);
            }
        }
        // A run killed after its last line but before its end is resumed
        // with no line left to read; one killed after its end is done.
        if (m_db.valor(QStringLiteral("SELECT SITUACAO FROM KIVO_IMPORTACAO")).toString() != Diario::Concluido) {
            const Resultado r = executar(base, senha);
            QVERIFY2(r.codigo == SaidaLote::Ocorrencias || r.codigo == SaidaLote::Sucesso, qPrintable(r.saida + r.erro));
        }
        QCOMPARE(m_db.valor(QStringLiteral("SELECT SITUACAO FROM KIVO_IMPORTACAO")).toString(), Diario::Concluido);

        if (conveniados) {
            // Two customers from `preparar` (100 and 321), plus 150 members, 3 absent ones, and
            // the new ones: 2 + 150 + 3 + 742 = 897.
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), 2 + Membros + 3 + novos);
            QCOMPARE(m_db.contar(QStringLiteral("RC_CLI_CONV_RC_CLI"), QStringLiteral("CD_CONV = 10")), Membros + 3 + novos);
            // Only the three absent members are dismissed, in the customer table and in the link
            // table. Member 97, named only by a short line, stays active.
            QCOMPARE(m_db.linhas(QStringLiteral("SELECT CD_CLI FROM RC_CLI WHERE STS_CRED = 1 ORDER BY CD_CLI")),
                     (QList<QVariantList>{{5000}, {5001}, {5002}}));
            QCOMPARE(m_db.linhas(QStringLiteral("SELECT CD_CLI FROM RC_CLI_CONV_RC_CLI WHERE STS_CRED = 1 ORDER BY CD_CLI")),
                     (QList<QVariantList>{{5000}, {5001}, {5002}}));
            // All three are dismissed in one batch, under a single WEB_CONV_DEMITE row, despite
            // the kills.
            QCOMPARE(m_db.contar(QStringLiteral("WEB_CONV_DEMITE")), 1);
            QCOMPARE(m_db.linhas(QStringLiteral("SELECT CD_CLI FROM WEB_CONV_DEMITE_RC_CLI ORDER BY CD_CLI")),
                     (QList<QVariantList>{{5000}, {5001}, {5002}}));
        } else {
            // Each member's OBS holds only its messages, with 'antes' gone, even where a kill
            // split them across runs.
            for (auto it = mensagens.cbegin(); it != mensagens.cend(); ++it)
                QCOMPARE(m_db.valor(QStringLiteral("SELECT OBS FROM RC_CLI WHERE CD_CLI = %1").arg(it.key())).toString(),
                         it.value().join(QStringLiteral("\r\n")));
        }
        // A line logged just before a kill is logged again by the resume,
        // right after (the log is not undone with the line): such doubles
        // are left out, what is compared is what each line logged.
        QStringList lidas = LinhasLog(m_db.pastaAplicacao() + (conveniados ? QStringLiteral("/LogConvenio.txt") : QStringLiteral("/LogMensagem.txt")));
        // std::unique drops only adjacent equal rows, which is where a re-logged line lands. Two
        // distinct short lines never repeat a row, because each carries its own number.
        lidas.erase(std::unique(lidas.begin(), lidas.end()), lidas.end());
        QCOMPARE(lidas, log);
        // The journal's working tables are empty once the file is complete.
        for (const char* t : {"KIVO_IMPORTACAO_CONTEXTO", "KIVO_IMPORTACAO_PRESENCA", "KIVO_IMPORTACAO_MENSAGEM"})
            QCOMPARE(m_db.contar(QString::fromLatin1(t)), 0);
    }

    // The messages kind: the notes written, the log named in the summary,
    // the exit status of a run that logged.
    void mensagens_data() { AdicionarProdutos(); }
    void mensagens()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        // Company 50 (CNPJ 555) owns agreement 7, where customer 321 has registration 123.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, 50, 'EMPRESA', '555')")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 7, 50)")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 7, 321, '123')")));
        // Two messages for 123, then one for registration 9, which has no member and becomes the
        // one occurrence.
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("mensagens.txt"),
                                              {QStringLiteral("555#123#Bom dia"), QStringLiteral("555#123#Ligar"), QStringLiteral("555#9#x")});
        const Resultado r = executar({"--usuario", "7", "--tipo", "mensagens", arquivo}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        QVERIFY2(r.saida.contains(QStringLiteral("Log: ") + m_db.pastaAplicacao() + QStringLiteral("/LogMensagem.txt\n")), qPrintable(r.saida));
        QVERIFY2(r.saida.contains(QStringLiteral("Ocorrências gravadas: 1\n")), qPrintable(r.saida));
        // Notes are written in file order and joined by CRLF.
        QCOMPARE(m_db.valor(QStringLiteral("SELECT OBS FROM RC_CLI WHERE CD_CLI = 321")).toString(), QStringLiteral("Bom dia\r\nLigar"));
    }

    // Both loyalty layouts from the command line: "--validar-cartao" is the
    // box that keeps the load from creating customers, and a line too short
    // for the layout stops the run with the failure status.
    void cargasFidelidade_data()
    {
        // Columns: kind, whether --validar-cartao is given, whether a short line is inserted, the
        // expected exit status, and the expected number of customers afterwards.
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<bool>("validar");
        QTest::addColumn<bool>("curta");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<int>("clientes");
        for (const QString& p : ProdutosTeste()) {
            // Customers are counted with 321 included. 2 means PEDRO was created; 1 means
            // validation kept him out.
            QTest::addRow("%s completa", qPrintable(p)) << p << "fidelidade" << false << false << int(SaidaLote::Sucesso) << 2;
            QTest::addRow("%s completa validando", qPrintable(p)) << p << "fidelidade" << true << false << int(SaidaLote::Ocorrencias) << 1;
            QTest::addRow("%s parcial validando", qPrintable(p)) << p << "fidelidade-parcial" << true << false << int(SaidaLote::Ocorrencias) << 1;
            // The short line stops the run with Falha after MARIA and PEDRO; DEPOIS is never
            // reached, so it stays 2.
            QTest::addRow("%s parcial curta", qPrintable(p)) << p << "fidelidade-parcial" << false << true << int(SaidaLote::Falha) << 2;
        }
    }

    void cargasFidelidade()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);
        QFETCH(bool, validar);
        QFETCH(bool, curta);
        QFETCH(int, codigo);
        QFETCH(int, clientes);
        QVERIFY(preparar(produto));
        // The city the full layout names, so the address resolves.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO GLB_CID (CD_CID, DS_CID, UF) VALUES (8327, 'FLORIANÓPOLIS', 'SC')")));
        // A card of 19 digits: a shorter one makes no card of the scheme.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) "
                                             "VALUES (1, 321, '6392730000000005551', 555)")));
        const bool completa = tipo == u"fidelidade";
        const QString resto = completa ? QStringLiteral("#A#RUA A#CENTRO#FLORIANÓPOLIS#SC#88010-001#48#32251234#48##x@y.com#F#20/05/1980")
                                       : QStringLiteral("#A");
        // MARIA SOUZA's card is 321's, so that line renames customer 321. PEDRO's card is unknown.
        QStringList linhas{QStringLiteral("6392730000000005551#MARIA SOUZA#") + resto, QStringLiteral("0627814000000012340#PEDRO#") + resto};
        // Curta: MARIA, PEDRO, CURTA, DEPOIS. Otherwise DEPOIS is appended and removed again,
        // leaving MARIA and PEDRO.
        if (curta)
            linhas << QStringLiteral("0627814000000012350#CURTA#");
        linhas << QStringLiteral("0627814000000012360#DEPOIS#") + resto;
        if (!curta)
            linhas.removeLast();
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("fidelidade.txt"), linhas);
        QStringList argumentos{QStringLiteral("--usuario"), QStringLiteral("7"), QStringLiteral("--tipo"), tipo};
        if (validar)
            argumentos << QStringLiteral("--validar-cartao");
        const Resultado r = executar(argumentos << arquivo, Senha1234);
        QCOMPARE(r.codigo, codigo);
        // 321 is renamed in every row, including the failing one, since its line comes before the
        // stop.
        QCOMPARE(m_db.valor(QStringLiteral("SELECT RZ_CLI FROM RC_CLI WHERE CD_CLI = 321")).toString(), QStringLiteral("MARIA SOUZA"));
        QCOMPARE(m_db.contar(QStringLiteral("RC_CLI")), clientes);
        const QString log = m_db.pastaAplicacao() + QStringLiteral("/LogFidelidade.txt");
        // With validation the unknown card is logged with its line number padded to five digits
        // ("00002"). Without it, no log is created.
        if (validar)
            QCOMPARE(LinhasLog(log), QStringList{QStringLiteral("00002\t0627814000000012340\tCartão fidelidade não encontrado no gestão\tfidelidade.txt")});
        else
            QVERIFY(!QFile::exists(log));
        QVERIFY2(r.saida.contains(curta ? QStringLiteral("Situação: interrompida por falha") : QStringLiteral("Situação: concluída")),
                 qPrintable(r.saida));
    }

    // Every kind the runner offers, whichever jobs this build has: a job
    // that exists runs the head of its example file to the end on a fresh
    // database; one that does not exist yet is refused with its notice.
    void cadaTipo_data()
    {
        // `valor` carries the TipoImportacao as an int so it fits a data column.
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("valor");
        QTest::addColumn<QString>("exemplo");
        const QList<std::tuple<const char*, TipoImportacao, const char*>> tipos{
            {"conveniados", TipoImportacao::Conveniados, "conveniados.txt"},
            {"fidelidade", TipoImportacao::Fidelidade, "fidelidade.txt"},
            {"fidelidade-parcial", TipoImportacao::FidelidadeParcial, "fidelidade-parcial.txt"},
            {"pontos", TipoImportacao::Pontos, "pontos.txt"},
            {"pontos-avulso", TipoImportacao::PontosAvulso, "pontos-avulso.txt"},
            {"mensagens", TipoImportacao::Mensagens, "mensagens.txt"}};
        for (const QString& p : ProdutosTeste())
            for (const auto& [nome, tipo, exemplo] : tipos)
                QTest::addRow("%s %s", qPrintable(p), nome) << p << QString::fromLatin1(nome) << int(tipo) << QString::fromLatin1(exemplo);
    }

    void cadaTipo()
    {
        QFETCH(QString, produto);
        QFETCH(QString, tipo);
        QFETCH(int, valor);
        QFETCH(QString, exemplo);
        // The notice a kind without a job prints; checked in both branches.
        const QString indisponivel = TextoTrabalhoIndisponivel(TipoImportacao(valor));

        // A kind with no job in this build is refused with Falha before any file or database is
        // used, so no file is given.
        if (!CriarTrabalho(TipoImportacao(valor))) {
            const Resultado r = executar({"--usuario", "7", "--tipo", tipo}, Senha1234);
            QCOMPARE(r.codigo, SaidaLote::Falha);
            QVERIFY2(r.erro.contains(indisponivel), qPrintable(r.erro));
            return;
        }

        // Only a kind that has a job gets a database.
        QVERIFY(preparar(produto));
        // The head of the example, bytes as the partner sends them; the
        // lines that stop a run on purpose are at the end of those files.
        const QString pastaExemplos = qEnvironmentVariable("KIVO_EXAMPLES_DIR", QStringLiteral(KIVO_DIR_FONTES "/examples"));
        const QByteArray bytes = LerBytes(pastaExemplos + u'/' + exemplo);
        QVERIFY2(!bytes.isEmpty(), qPrintable(pastaExemplos + u'/' + exemplo));
        // The first five lines are kept and ended with '\n'. The summary must then report exactly
        // 5 lines read, so the example needs at least that many.
        const QList<QByteArray> linhas = bytes.split('\n');
        const QByteArray cabeca = linhas.mid(0, 5).join('\n') + '\n';
        // The bytes are written untouched, keeping the example's encoding and line ends.
        const QString arquivo = GravarBytes(pastaEntrada(), exemplo, cabeca);

        const Resultado r = executar({"--usuario", "7", "--tipo", tipo, arquivo}, Senha1234);
        const QString tudo = r.saida + r.erro;
        // Either clean or with occurrences; the run must not stop with a failure or a refusal.
        QVERIFY2(r.codigo == SaidaLote::Sucesso || r.codigo == SaidaLote::Ocorrencias, qPrintable(tudo));
        QVERIFY2(!tudo.contains(indisponivel) && !tudo.contains(QStringLiteral("indisponível")), qPrintable(tudo));
        QVERIFY2(r.saida.contains(QStringLiteral("Arquivos processados: 1 de 1\n")), qPrintable(r.saida));
        QVERIFY2(r.saida.contains(QStringLiteral("Linhas lidas: 5\n")), qPrintable(r.saida));
        QVERIFY2(r.saida.contains(QStringLiteral("Situação: concluída\n")), qPrintable(r.saida));

        // The occurrence count is captured to decide which of the three endings applies.
        static const QRegularExpression reOcorrencias(QStringLiteral("Ocorrências gravadas: (\\d+)\n"));
        const QRegularExpressionMatch ocorrencias = reOcorrencias.match(r.saida);
        QVERIFY2(ocorrencias.hasMatch(), qPrintable(r.saida));
        QStringList logs;
        // Every "  Log: " line in the summary is a path that must exist in the application folder.
        static const QRegularExpression reLog(QStringLiteral("^  Log: (.+)$"), QRegularExpression::MultilineOption);
        for (auto it = reLog.globalMatch(r.saida); it.hasNext();)
            logs << it.next().captured(1);
        for (const QString& log : logs) {
            QVERIFY2(QFileInfo(log).isFile(), qPrintable(log));
            // absolutePath of the log, the folder it sits in, must equal the application folder
            // itself.
            QCOMPARE(QFileInfo(log).absolutePath(), QFileInfo(m_db.pastaAplicacao()).absoluteFilePath());
        }
        if (r.codigo == SaidaLote::Sucesso) {
            QCOMPARE(ocorrencias.captured(1).toInt(), 0);
            QVERIFY2(r.saida.contains(QStringLiteral("Nenhum log de ocorrências gravado.")), qPrintable(r.saida));
        } else if (ocorrencias.captured(1).toInt() > 0) {
            QVERIFY2(!logs.isEmpty(), qPrintable(r.saida));
        } else {
            // Exit 1 without occurrences only for the inconsistency grid.
            QVERIFY2(r.saida.contains(QStringLiteral("Dados inconsistentes")), qPrintable(r.saida));
        }
    }

    // A run the journal refuses leaves the log of the run before it as it
    // was: the operator may not have read it yet.
    void recusadaNaoTocaOLog_data() { AdicionarProdutos(); }
    // The refused second run must not reopen, empty or append to the log file.
    void recusadaNaoTocaOLog()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"),
                                              {QStringLiteral("555#1#10#2024-05-20#20#"), QStringLiteral("999#9#1#2024-05-20#1#")});
        const QStringList argumentos{"--usuario", "7", "--tipo", "pontos-avulso", arquivo};
        Resultado r = executar(argumentos, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        const QString log = m_db.pastaAplicacao() + QStringLiteral("/LogCargaPontosAvulso.txt");
        // The first run's log is saved byte for byte; it holds the occurrence for card 999.
        const QByteArray antes = LerBytes(log);
        QVERIFY(!antes.isEmpty());
        r = executar(argumentos, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Falha);
        QVERIFY2(r.erro.contains(QStringLiteral("Arquivo já importado")), qPrintable(r.erro));
        QCOMPARE(LerBytes(log), antes);
    }

    // An empty file is no import: reported as empty, never journaled, so a
    // second empty file is not "already imported".
    void arquivoVazio_data() { AdicionarProdutos(); }
    void arquivoVazio()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        // Two different empty files in a row: had the first been journaled, the second would count
        // as already imported.
        for (const QString& nome : {QStringLiteral("vazio.txt"), QStringLiteral("outro vazio.txt")}) {
            const QString arquivo = GravarBytes(pastaEntrada(), nome, QByteArray());
            const Resultado r = executar({"--usuario", "7", "--tipo", "pontos-avulso", arquivo}, Senha1234);
            QCOMPARE(r.codigo, SaidaLote::Sucesso);
            QVERIFY2(r.saida.contains(QStringLiteral("Arquivo vazio, nada a importar: ") + arquivo), qPrintable(r.saida));
            QVERIFY(r.saida.contains(QStringLiteral("Situação: concluída")));
        }
        // Neither empty file leaves a journal entry.
        QCOMPARE(m_db.contar(QStringLiteral("KIVO_IMPORTACAO")), 0);
    }

    // A device or a FIFO is named for what it is, before anything is read
    // (reading /dev/zero would never end, a FIFO would wait for a writer).
    void arquivoNaoComum_data()
    {
        // An empty path stands for "make a FIFO here".
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("tipo");
        QTest::newRow("dev zero") << "/dev/zero" << "dispositivo de caracteres";
        QTest::newRow("fifo") << "" << "FIFO";
    }
    void arquivoNaoComum()
    {
        QFETCH(QString, caminho);
        QFETCH(QString, tipo);
        QTemporaryDir pasta;
        // The FIFO is made in a temporary folder with mode 0600; the folder goes away at the end
        // of the case.
        if (caminho.isEmpty()) {
            caminho = pasta.filePath(QStringLiteral("fila.txt"));
            QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
        }
        const Resultado r = executar({"--usuario", "7", "--tipo", "pontos-avulso", caminho}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Configuracao);
        // Refused with Configuracao before any read, naming the path and the kind of file.
        QVERIFY2(r.erro.contains(QStringLiteral("%1 não é um arquivo comum (%2).").arg(caminho, tipo)), qPrintable(r.erro));
    }

    // What the runner prints that came from a file or the database has its
    // control characters escaped: a name in the inconsistency grid, the
    // statement of a failure. And a failure speaks of the command line,
    // not of the window's buttons.
    void saidaSegura_data() { AdicionarProdutos(); }
    void saidaSegura()
    {
        QFETCH(QString, produto);
        QVERIFY(preparar(produto));
        // Customer 500's name holds ESC, "]0;X" and BEL. SQLite's CHAR is rewritten to CHR for
        // PostgreSQL.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF, CD_CID) VALUES "
                                             "(1, 100, 'EMPRESA', '83451276000113', 5), (1, 500, 'FULANO' || CHAR(27) || ']0;X' || CHAR(7), '1', 5)")
                                  .replace(QStringLiteral("CHAR("), m_db.ehPostgres() ? QStringLiteral("CHR(") : QStringLiteral("CHAR("))));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, FLAG_PRODUZIR_CARTAO) VALUES (1, 10, 100, 0)")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_VINC_RC_CLI (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 10, 100)")));
        // Registration 123 belongs to member 500, so the file's OUTRO NOME conflicts with it and
        // the grid prints the stored name.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA, STS_CRED) VALUES (1, 10, 500, '123', 0)")));
        // The notes of member 321 cannot be written: the message's own line
        // break and tab reach the statement the failure shows.
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, 50, 'EMPRESA', '555')")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI) VALUES (1, 7, 50)")));
        QVERIFY(m_db.executar(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) VALUES (1, 7, 321, '9')")));
        // A trigger on each database rejects any update of OBS, so the message's UPDATE fails and
        // its statement is printed.
        if (m_db.ehPostgres()) {
            QVERIFY(m_db.executar(QStringLiteral("CREATE FUNCTION recusa_obs() RETURNS trigger AS $$ BEGIN "
                                                 "RAISE EXCEPTION 'notas bloqueadas'; END $$ LANGUAGE plpgsql")));
            QVERIFY(m_db.executar(QStringLiteral("CREATE TRIGGER recusa_obs BEFORE UPDATE OF OBS ON RC_CLI FOR EACH ROW "
                                                 "EXECUTE FUNCTION recusa_obs()")));
        } else {
            QVERIFY(m_db.executar(QStringLiteral("CREATE TRIGGER recusa_obs BEFORE UPDATE OF OBS ON RC_CLI "
                                                 "BEGIN SELECT RAISE(ABORT, 'notas bloqueadas'); END")));
        }

        const QString conv = GravarEntrada(pastaEntrada(), QStringLiteral("conv.txt"),
                                           {QStringLiteral("83451276000113#OUTRO NOME#123#0#100,00#1#1")});
        // The conflict makes exit 1, and the grid row shows ESC and BEL as \x1b and \x07.
        Resultado r = executar({"--usuario", "7", "--tipo", "conveniados", conv}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        QVERIFY2(r.saida.contains(QStringLiteral("Existente no sistema     00000123   500     FULANO\\x1b]0;X\\x07\n")), qPrintable(r.saida));

        // The message text holds a tab; the failing statement must show it as \x09.
        const QString mensagens = GravarEntrada(pastaEntrada(), QStringLiteral("mensagens.txt"), {QStringLiteral("555#9#Bom\tdia")});
        r = executar({"--usuario", "7", "--tipo", "mensagens", mensagens}, Senha1234);
        // The rejected note update counts as an occurrence here, not a stop.
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        QVERIFY2(r.erro.contains(QStringLiteral("  SQL: UPDATE RC_CLI SET OBS = 'Bom\\x09dia'")), qPrintable(r.erro));
        const QString tudo = r.saida + r.erro;
        // No raw ESC, tab or carriage return anywhere in stdout or stderr.
        QVERIFY2(!tudo.contains(QChar(27)) && !tudo.contains(u'\t') && !tudo.contains(u'\r'), qPrintable(tudo));
        // The fragment "lique" (as in "clique") must not appear: the failure gives no window
        // button instructions.
        QVERIFY2(!tudo.contains(QStringLiteral("lique")), qPrintable(tudo));
    }

    // The password leaves the runner's environment once read: a look at the
    // running process finds it no more.
    void senhaSaiDoAmbiente()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("a.txt"), {QStringLiteral("555#1#10#2024-05-20#20#")});
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIVO_SENHA"), QStringLiteral("1234"));
        env.insert(QStringLiteral("KIVO_TESTE_PONTO"), QStringLiteral("antes:1:parar"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KIVO_LOTE_TESTE), {"--usuario", "7", "--tipo", "pontos-avulso", arquivo});
        QVERIFY(p.waitForStarted(30000));
        // /proc/<pid>/stat has the state after the parenthesised name; ") T " means stopped. It is
        // polled up to 3000 × 5 ms = 15 s.
        const QString stat = QStringLiteral("/proc/%1/stat").arg(p.processId());
        bool parado = false;
        for (int i = 0; i < 3000 && !parado && p.state() == QProcess::Running; ++i) {
            QFile f(stat);
            parado = f.open(QIODevice::ReadOnly) && f.readAll().contains(") T ");
            if (!parado)
                QThread::msleep(5);
        }
        QVERIFY(parado);
        // The environment is read while the process is stopped, then the process is killed.
        QFile environ(QStringLiteral("/proc/%1/environ").arg(p.processId()));
        QVERIFY(environ.open(QIODevice::ReadOnly));
        const QByteArray ambiente = environ.readAll();
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(30000);
        // KIVO_DIR is still there, which shows the block was read; neither the password's name nor
        // its value is.
        QVERIFY(ambiente.contains("KIVO_DIR="));
        QVERIFY(!ambiente.contains("KIVO_SENHA"));
        QVERIFY(!ambiente.contains("=1234"));
    }

    // Without a terminal the progress is a handful of lines, never one per
    // input line.
    void progressoSemTerminal()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        QStringList linhas;
        // 3000 lines for unknown card 999: every one an occurrence, none written.
        for (int i = 0; i < 3000; ++i)
            linhas << QStringLiteral("999#9#1#2024-05-20#1#");
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("grande.txt"), linhas);
        const Resultado r = executar({"--usuario", "7", "--tipo", "pontos-avulso", arquivo}, Senha1234);
        QCOMPARE(r.codigo, SaidaLote::Ocorrencias);
        // Fewer than 20 stderr lines for 3000 input lines. Without a terminal there is no
        // carriage-return bar.
        QVERIFY2(r.erro.count(u'\n') < 20, qPrintable(r.erro));
        QVERIFY(!r.erro.contains(u'\r'));
        QVERIFY(r.saida.contains(QStringLiteral("Ocorrências gravadas: 3000\n")));
    }

    // On a terminal: the password asked without echo, and a bar with the
    // lines done, the rate and the time left.
    void terminal()
    {
        QVERIFY(preparar(QStringLiteral("SQLITE")));
        // An OperadorTeste for this scope; the run must leave it as the current operator.
        OperadorTeste op;
        QStringList linhas;
        for (int i = 0; i < 200; ++i)
            linhas << QStringLiteral("555#1#1#2024-05-20#1#");
        const QString arquivo = GravarEntrada(pastaEntrada(), QStringLiteral("t.txt"), linhas);
        // The caller's KIVO_SENHA is saved and unset so that `lerSenha` is asked. qgetenv gives a
        // null array when the variable was not set.
        const QByteArray senhaAntes = qgetenv("KIVO_SENHA");
        qunsetenv("KIVO_SENHA");
        QString saida;
        QString erro;
        QTextStream out(&saida);
        QTextStream err(&erro);
        AmbienteLote amb;
        amb.saida = &out;
        amb.erro = &err;
        // `terminal` true makes the run draw the bar and ask for the password through `lerSenha`.
        amb.terminal = true;
        QStringList perguntas;
        // Records each prompt and answers 1234, user 7's password.
        amb.lerSenha = [&](const QString& pergunta) -> std::optional<QString> {
            perguntas << pergunta;
            return QStringLiteral("1234");
        };
        const int codigo = ExecutarLote({QStringLiteral("importa-conveniado-lote"), QStringLiteral("--usuario"), QStringLiteral("7"),
                                         QStringLiteral("--tipo"), QStringLiteral("pontos-avulso"), arquivo},
                                        amb);
        // Restored before the checks, so a failing QCOMPARE cannot leave the variable unset for
        // later cases.
        if (!senhaAntes.isNull())
            qputenv("KIVO_SENHA", senhaAntes);
        QCOMPARE(codigo, SaidaLote::Sucesso);
        // The password was asked exactly once, for user 7.
        QCOMPARE(perguntas, QStringList{QStringLiteral("Senha do usuário 7: ")});
        // "\r[" marks a bar redrawn in place; the count, the rate and the final 200/200 must
        // appear in it.
        QVERIFY2(erro.contains(QStringLiteral("\r[")), qPrintable(erro));
        QVERIFY(erro.contains(QStringLiteral("200/200 linhas")));
        QVERIFY(erro.contains(QStringLiteral("linhas/s")));
        QCOMPARE(creditos(), 200);
        // The operator of the caller is back in place.
        QCOMPARE(&Operador(), static_cast<InterfaceOperador*>(&op));
    }
};

// Runs the cases with a QCoreApplication, no GUI.
QTEST_GUILESS_MAIN(TestLote)
#include "tst_lote.moc"
