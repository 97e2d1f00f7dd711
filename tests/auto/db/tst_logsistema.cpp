// The query log switched by KIVO2.INI, the status-bar banner and the
// capitals of proper names.
#include "apoio.h"

#include "db/erro.h"
#include "db/sql.h"
#include "db/cp1252.h"

#include "db/arquivos.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The separator line written before every log entry. Its 100 dashes are also matched by the
// pattern in pastaCriadaPeloPrimeiroComando.
const QByteArray Tracos(100, '-');

// A configuration and an application folder of its own, without a
// database: GravaLogSistema only needs the switch and the folder.
class PastasLog {
public:
    // Saves KIVO_APP_DIR and the current ini path, then points both into a temporary folder. The
    // app folder is created, but the ini is not, so the "sem arquivo" row can run without one.
    PastasLog()
        : m_antesApp(qgetenv("KIVO_APP_DIR"))
        , m_antesIni(Global().ArquivoIni)
    {
        qputenv("KIVO_APP_DIR", app().toLocal8Bit());
        QDir().mkpath(app());
        Global().ArquivoIni = ini();
    }
    // Restores the environment, the ini path and the default clock, so a later test does not
    // inherit fixed instants. m_dir removes the files when it is destroyed.
    ~PastasLog()
    {
        qputenv("KIVO_APP_DIR", m_antesApp);
        Global().ArquivoIni = m_antesIni;
        DefinirRelogioLogSistema({});
    }
    QString app() const { return m_dir.filePath(QStringLiteral("app")); }
    QString ini() const { return m_dir.filePath(QStringLiteral("KIVO2.INI")); }
    // Not created here, because the tests check that logging a statement creates it.
    QString logs() const { return app() + QStringLiteral("/Logs"); }
    QStringList arquivos() const { return QDir(logs()).entryList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_dir;
    QByteArray m_antesApp;
    QString m_antesIni;
};

// A clock that gives the listed instants, one per entry.
void RelogioCom(QList<QDateTime> instantes)
{
    // Shared so every copy of the lambda drains the same list. Each call takes the first instant
    // until one is left, then keeps giving that one: {A, B} yields A, B, B, ...
    auto fila = std::make_shared<QList<QDateTime>>(std::move(instantes));
    DefinirRelogioLogSistema([fila] { return fila->size() > 1 ? fila->takeFirst() : fila->first(); });
}

// Expected bytes of one entry: dashes, CRLF, the instant, " - ", the SQL in CP1252, CRLF.
QByteArray Entrada(const char* instante, const QString& sql)
{
    return Tracos + "\r\n" + instante + " - " + CodificarCp1252(sql) + "\r\n";
}

} // namespace

class TstLogSistema : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function, including one stopped early by a failed check. It resets the
    // clock and any injected write failure that the test did not get to undo.
    void cleanup();

    void chave_data();
    void chave();
    void entradas();
    void meiaNoite();
    void chaveValeSemReiniciar();
    void falhaNoLogNaoImpedeOComando_data();
    void falhaNoLogNaoImpedeOComando();

    void semChaveNadaRegistrado_data() { AdicionarProdutos(); }
    void semChaveNadaRegistrado();
    void pastaCriadaPeloPrimeiroComando_data() { AdicionarProdutos(); }
    void pastaCriadaPeloPrimeiroComando();
    void falhaNoLogComOBanco_data() { AdicionarProdutos(); }
    void falhaNoLogComOBanco();
    void falhaAoGravarAEntrada_data();
    void falhaAoGravarAEntrada();
    void falhaAoGravarComOBanco_data() { AdicionarProdutos(); }
    void falhaAoGravarComOBanco();
    void logSoParaDonoEGrupo();
    // An installed program never keeps its logs beside itself, even when
    // root, who may write to /usr/bin, runs it; a build or a copied folder does.
    void pastaDeProgramasInstalados_data();
    void pastaDeProgramasInstalados();

    void nomeProprio_data();
    void nomeProprio();
    void banner_data();
    void banner();
    void textoBarraStatus();
    void versaoBanco_data();
    void versaoBanco();
};

void TstLogSistema::cleanup()
{
    DefinirRelogioLogSistema({});
    DefinirFalhaGravacaoInjetada({});
}

// --- the query log -----------------------------------------------------------

void TstLogSistema::chave_data()
{
    // The value must start with a non-zero number: "1", "2" and "1 sim" turn logging on, while
    // "0", empty and "sim" do not. Section and key match without regard to case. The key in
    // another section, or no file at all (a null array), leaves it off.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("registra");
    QTest::newRow("1") << QByteArray("[Outros Parametros]\r\nGerar Log Consulta=1\r\n") << true;
    QTest::newRow("2") << QByteArray("[Outros Parametros]\r\nGerar Log Consulta=2\r\n") << true;
    QTest::newRow("numero e texto") << QByteArray("[Outros Parametros]\r\nGerar Log Consulta=1 sim\r\n") << true;
    QTest::newRow("secao e chave sem caixa") << QByteArray("[OUTROS PARAMETROS]\r\ngerar log consulta=1\r\n") << true;
    QTest::newRow("0") << QByteArray("[Outros Parametros]\r\nGerar Log Consulta=0\r\n") << false;
    QTest::newRow("vazio") << QByteArray("[Outros Parametros]\r\nGerar Log Consulta=\r\n") << false;
    QTest::newRow("texto") << QByteArray("[Outros Parametros]\r\nGerar Log Consulta=sim\r\n") << false;
    QTest::newRow("em outra secao") << QByteArray("[Banco de Dados]\r\nGerar Log Consulta=1\r\n") << false;
    QTest::newRow("sem arquivo") << QByteArray() << false;
}

void TstLogSistema::chave()
{
    // The Logs folder and a counted entry must exist exactly when logging is on. Neither case may
    // show a message.
    QFETCH(QByteArray, ini);
    QFETCH(bool, registra);
    OperadorTeste op;
    PastasLog pastas;
    if (!ini.isNull())
        QVERIFY(GravarBytes(pastas.ini(), ini));
    GravaLogSistema(QStringLiteral("SELECT 1"));
    QCOMPARE(QFileInfo::exists(pastas.logs()), registra);
    QCOMPARE(EntradasLogConsulta(), registra ? 1 : 0);
    QVERIFY(op.mensagens.isEmpty());
}

// Two statements of one day: one file, two entries, each after its line of
// dashes, in the code page of the other logs.
void TstLogSistema::entradas()
{
    // Both instants fall on 2024-05-20, so both entries go to one file named with ddMMyyyy
    // (20052024). sql1's leading space is kept as written, and sql2's accents are written in
    // CP1252.
    OperadorTeste op;
    PastasLog pastas;
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), pastas.ini()));
    RelogioCom({QDateTime(QDate(2024, 5, 20), QTime(9, 5, 7)), QDateTime(QDate(2024, 5, 20), QTime(21, 0, 0))});
    const QString sql1 = QStringLiteral(" Select NM_CLI From RC_CLI Where CD_CLI = 1");
    const QString sql2 = QStringLiteral("UPDATE RC_CLI SET NM_CLI = 'JOÃO D''ÁVILA' Where CD_CLI = 1");
    GravaLogSistema(sql1);
    GravaLogSistema(sql2);

    QCOMPARE(pastas.arquivos(), QStringList{"Gestao-ImportaConveniado-20052024.log"});
    QCOMPARE(ArquivoLogSistema(QDate(2024, 5, 20)), pastas.logs() + QStringLiteral("/Gestao-ImportaConveniado-20052024.log"));
    QCOMPARE(LerBytes(ArquivoLogSistema(QDate(2024, 5, 20))),
             Entrada("2024-05-20 09:05:07", sql1) + Entrada("2024-05-20 21:00:00", sql2));
    QVERIFY(op.mensagens.isEmpty());
}

// A statement at 23:59:59 and the next at 00:00:01 go to two days' files;
// files are only ever appended to.
void TstLogSistema::meiaNoite()
{
    // The 20th's file already holds an entry. The first statement (23:59:59) is appended after it,
    // and the second (00:00:01 on the 21st) opens a new file.
    OperadorTeste op;
    PastasLog pastas;
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), pastas.ini()));
    const QByteArray anterior = Entrada("2024-05-20 08:00:00", QStringLiteral("SELECT 0"));
    QVERIFY(GravarBytes(ArquivoLogSistema(QDate(2024, 5, 20)), anterior));
    RelogioCom({QDateTime(QDate(2024, 5, 20), QTime(23, 59, 59)), QDateTime(QDate(2024, 5, 21), QTime(0, 0, 1))});
    GravaLogSistema(QStringLiteral("SELECT 1"));
    GravaLogSistema(QStringLiteral("SELECT 2"));

    QCOMPARE(pastas.arquivos(), (QStringList{"Gestao-ImportaConveniado-20052024.log", "Gestao-ImportaConveniado-21052024.log"}));
    QCOMPARE(LerBytes(ArquivoLogSistema(QDate(2024, 5, 20))), anterior + Entrada("2024-05-20 23:59:59", QStringLiteral("SELECT 1")));
    QCOMPARE(LerBytes(ArquivoLogSistema(QDate(2024, 5, 21))), Entrada("2024-05-21 00:00:01", QStringLiteral("SELECT 2")));
}

// The switch is not read before every statement, but an edit made by hand
// (here by another program, keeping the file's size and modification time,
// as an edit within the same clock tick does) still takes effect without a
// restart; one this process writes takes effect at once.
void TstLogSistema::chaveValeSemReiniciar()
{
    // The switch starts off. The size and modification time are recorded so the hand edit can be
    // made invisible to any check based on those two alone.
    OperadorTeste op;
    PastasLog pastas;
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("0"), pastas.ini()));
    const QDateTime modificado = QFileInfo(pastas.ini()).lastModified();
    const qint64 tamanho = QFileInfo(pastas.ini()).size();
    // Overwrites the one byte after "Gerar Log Consulta=" in place. Swapping '0' for '1' keeps the
    // size, and the time is set back, so both compare equal afterwards.
    auto trocarPorFora = [&](char valor) {
        QByteArray conteudo = LerBytes(pastas.ini());
        const qsizetype i = conteudo.indexOf("Gerar Log Consulta=");
        QVERIFY(i >= 0);
        conteudo[i + qsizetype(qstrlen("Gerar Log Consulta="))] = valor;
        QFile f(pastas.ini());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(conteudo), qint64(conteudo.size()));
        QVERIFY(f.flush());
        QVERIFY(f.setFileTime(modificado, QFileDevice::FileModificationTime));
        f.close();
        QCOMPARE(QFileInfo(pastas.ini()).lastModified(), modificado);
        QCOMPARE(QFileInfo(pastas.ini()).size(), tamanho);
    };

    GravaLogSistema(QStringLiteral("SELECT 1"));
    QCOMPARE(EntradasLogConsulta(), 0);
    trocarPorFora('1');
    int enviados = 0;
    // The comma operator logs a fresh "SELECT n" on each retry, then checks whether any entry was
    // written. It allows up to 5 seconds for the edit to be noticed.
    QTRY_VERIFY_WITH_TIMEOUT((GravaLogSistema(QStringLiteral("SELECT %1").arg(++enviados)), EntradasLogConsulta() > 0), 5000);
    trocarPorFora('0');
    const auto naoRegistra = [] {
        const int antes = EntradasLogConsulta();
        GravaLogSistema(QStringLiteral("SELECT 0"));
        return EntradasLogConsulta() == antes;
    };
    QTRY_VERIFY_WITH_TIMEOUT(naoRegistra(), 5000);
    // And it stays off once noticed.
    QTest::qWait(600);
    QVERIFY(naoRegistra());
    const int desligado = EntradasLogConsulta();

    // An ini write made through this process must act on the very next statement, on and then off,
    // with no waiting.
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), pastas.ini()));
    GravaLogSistema(QStringLiteral("SELECT 9"));
    QCOMPARE(EntradasLogConsulta(), desligado + 1);
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("0"), pastas.ini()));
    GravaLogSistema(QStringLiteral("SELECT 10"));
    QCOMPARE(EntradasLogConsulta(), desligado + 1);
}

void TstLogSistema::falhaNoLogNaoImpedeOComando_data()
{
    // Two obstacles: a file named Logs where the folder should be, and a folder with the name of
    // 2024-05-20's log file. The trailing slash selects the folder case.
    QTest::addColumn<QString>("obstaculo");
    QTest::newRow("pasta Logs nao pode ser criada") << "Logs";
    QTest::newRow("arquivo do dia nao pode ser aberto") << "Logs/Gestao-ImportaConveniado-20052024.log/";
}

// Every failure of the log is shown for its statement, and the switch stays
// on: the next statement shows it again.
void TstLogSistema::falhaNoLogNaoImpedeOComando()
{
    // The clock is fixed to 2024-05-20, so the day's file name matches the folder obstacle. Two
    // statements must give two messages in the given form. Err must stay unset, so a log failure
    // never becomes the statement's error.
    QFETCH(QString, obstaculo);
    OperadorTeste op;
    PastasLog pastas;
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), pastas.ini()));
    const QString caminho = pastas.app() + u'/' + obstaculo;
    if (obstaculo.endsWith(u'/'))
        QVERIFY(QDir().mkpath(caminho)); // a folder where the file should be
    else
        QVERIFY(GravarBytes(caminho, "não é uma pasta")); // a file where the folder should be
    RelogioCom({QDateTime(QDate(2024, 5, 20), QTime(10, 0))});

    GravaLogSistema(QStringLiteral("SELECT 1"));
    GravaLogSistema(QStringLiteral("SELECT 2"));
    QCOMPARE(op.mensagens.size(), 2);
    static const QRegularExpression texto(QStringLiteral("^Erro ao registrar o log do Sistema\\.\\r\\nErro : -?\\d+-.+$"),
                                          QRegularExpression::DotMatchesEverythingOption);
    for (const auto& m : op.mensagens) {
        QCOMPARE(m.tipo, TipoMensagem::Inconsistencia);
        QVERIFY2(texto.match(m.texto).hasMatch(), qPrintable(m.texto));
    }
    QVERIFY(!Err().existe());
}

// The test database's ini has no key. An insert and a select must run without creating a Logs
// folder.
void TstLogSistema::semChaveNadaRegistrado()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QCOMPARE(LerIni(Ini::SecaoOutros, Ini::GerarLogConsulta, banco.arquivoIni()), QString());
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LOG (CD INT)")));
    QVERIFY(Inserir(QStringLiteral("T_LOG"), {"CD"}, {"1"}));
    Registros rs;
    QVERIFY(Selecionar(rs, QStringLiteral("T_LOG"), QStringLiteral("CD"), QString(), QString()));
    QVERIFY(!QFileInfo::exists(banco.pastaAplicacao() + QStringLiteral("/Logs")));
}

// Turns logging on through the test database's ini and checks there is no Logs folder yet. The
// first insert creates it, and the update is appended to the same file. Both entries must match
// the format exactly.
void TstLogSistema::pastaCriadaPeloPrimeiroComando()
{
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LOG (CD INT)")));
    QVERIFY(LigarLogConsulta(QStringLiteral("1")));
    const QString logs = banco.pastaAplicacao() + QStringLiteral("/Logs");
    QVERIFY(!QFileInfo::exists(logs));

    QVERIFY(Inserir(QStringLiteral("T_LOG"), {"CD"}, {"1"}));
    QVERIFY(QFileInfo(logs).isDir());
    QVERIFY(Alterar(QStringLiteral("T_LOG"), {"CD"}, {"2"}, QString()));
    const QStringList arquivos = QDir(logs).entryList(QDir::Files);
    QCOMPARE(arquivos.size(), 1);
    const QByteArray log = LerBytes(logs + u'/' + arquivos.first());
    static const QRegularExpression formato(
        QStringLiteral("^-{100}\\r\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - Insert Into T_LOG\\(CD\\) Values \\(1\\)\\r\\n"
                       "-{100}\\r\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d - UPDATE T_LOG SET CD = 2\\r\\n$"));
    QVERIFY2(formato.match(QString::fromLatin1(log)).hasMatch(), log.constData());
    // The real clock is in use, since cleanup reset it, so the file name is today's.
    QCOMPARE(arquivos.first(), QFileInfo(ArquivoLogSistema(QDate::currentDate())).fileName());
}

// The statement runs even when its log entry could not be written.
void TstLogSistema::falhaNoLogComOBanco()
{
    // A file named Logs blocks the folder. Both statements must still change the table (CD ends as
    // 2), and each shows its own message without a dialog.
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LOG (CD INT)")));
    QVERIFY(LigarLogConsulta(QStringLiteral("1")));
    QVERIFY(GravarBytes(banco.pastaAplicacao() + QStringLiteral("/Logs"), "arquivo"));

    QVERIFY(Inserir(QStringLiteral("T_LOG"), {"CD"}, {"1"}));
    QVERIFY(Alterar(QStringLiteral("T_LOG"), {"CD"}, {"2"}, QString()));
    QCOMPARE(banco.valor(QStringLiteral("SELECT CD FROM T_LOG")).toInt(), 2);
    QCOMPARE(op.mensagens.size(), 2);
    QVERIFY(op.mensagens[0].texto.startsWith(QStringLiteral("Erro ao registrar o log do Sistema.")));
    QVERIFY(op.dialogos.isEmpty());
}

void TstLogSistema::falhaAoGravarAEntrada_data()
{
    // etapa is an EtapaGravacao value, or -1 to hit a real file size limit instead. numero is the
    // number the message must show after "Erro : ".
    QTest::addColumn<int>("etapa"); // -1: a real file size limit
    QTest::addColumn<int>("numero");
    QTest::newRow("disco cheio") << int(EtapaGravacao::Acrescentar) << 61;
    QTest::newRow("falha que so aparece ao fechar") << int(EtapaGravacao::Fechar) << 75;
    QTest::newRow("limite de tamanho de arquivo") << -1 << 75;
}

// The log stopped silently after 112 of 803 statements: a write that fails,
// even one reported only at the close, now shows the box for its statement
// and leaves no half entry; the next statement is logged again.
void TstLogSistema::falhaAoGravarAEntrada()
{
    // Writes one good entry first and keeps the file's bytes. The second statement's write then
    // fails, either by injection or through a real limit. It must show exactly one message and
    // leave the file byte for byte as before, with no partial entry. The third statement must log
    // normally with no new message.
    QFETCH(int, etapa);
    QFETCH(int, numero);
    OperadorTeste op;
    PastasLog pastas;
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), pastas.ini()));
    RelogioCom({QDateTime(QDate(2024, 5, 20), QTime(10, 0))});
    GravaLogSistema(QStringLiteral("SELECT 1"));
    const QString log = ArquivoLogSistema(QDate(2024, 5, 20));
    const QByteArray antes = LerBytes(log);
    QCOMPARE(antes, Entrada("2024-05-20 10:00:00", QStringLiteral("SELECT 1")));

    if (etapa >= 0) {
        const auto e = EtapaGravacao(etapa);
        DefinirFalhaGravacaoInjetada([e](EtapaGravacao atual, const QString&) {
            // Fails only at the chosen stage: ENOSPC when appending, EIO when closing. Every other
            // stage returns 0, meaning no failure.
            return atual == e ? (e == EtapaGravacao::Acrescentar ? ENOSPC : EIO) : 0;
        });
        GravaLogSistema(QStringLiteral("SELECT 2"));
        DefinirFalhaGravacaoInjetada({});
    } else {
        rlimit limite {};
        ::getrlimit(RLIMIT_FSIZE, &limite);
        const rlimit antesLimite = limite;
        // With SIGXFSZ ignored, writing past the limit fails with an error instead of ending the
        // process.
        const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
        // Only 30 bytes past the current size, fewer than the 100 dashes alone, so the new entry
        // cannot fit.
        limite.rlim_cur = rlim_t(antes.size() + 30);
        ::setrlimit(RLIMIT_FSIZE, &limite);
        GravaLogSistema(QStringLiteral("SELECT 2"));
        ::setrlimit(RLIMIT_FSIZE, &antesLimite);
        std::signal(SIGXFSZ, sinal);
    }
    QCOMPARE(op.mensagens.size(), 1);
    QCOMPARE(op.mensagens[0].tipo, TipoMensagem::Inconsistencia);
    const QString inicio = QStringLiteral("Erro ao registrar o log do Sistema.\r\nErro : %1-").arg(numero);
    QVERIFY2(op.mensagens[0].texto.startsWith(inicio), qPrintable(op.mensagens[0].texto));
    QCOMPARE(LerBytes(log), antes);

    GravaLogSistema(QStringLiteral("SELECT 3"));
    QCOMPARE(op.mensagens.size(), 1);
    QCOMPARE(LerBytes(log), antes + Entrada("2024-05-20 10:00:00", QStringLiteral("SELECT 3")));
}

// Through the helpers: the statement runs, the box is shown once for it.
void TstLogSistema::falhaAoGravarComOBanco()
{
    // A failure at close time, during a helper's insert. The row is still stored, one message is
    // shown, and no entry is counted for it.
    QFETCH(QString, produto);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    QVERIFY(banco.executar(QStringLiteral("CREATE TABLE T_LOG (CD INT)")));
    QVERIFY(LigarLogConsulta(QStringLiteral("1")));
    DefinirFalhaGravacaoInjetada([](EtapaGravacao e, const QString&) { return e == EtapaGravacao::Fechar ? EIO : 0; });
    QVERIFY(Inserir(QStringLiteral("T_LOG"), {"CD"}, {"1"}));
    DefinirFalhaGravacaoInjetada({});
    QCOMPARE(banco.valor(QStringLiteral("SELECT CD FROM T_LOG")).toInt(), 1);
    QCOMPARE(op.mensagens.size(), 1);
    QVERIFY(op.mensagens[0].texto.startsWith(QStringLiteral("Erro ao registrar o log do Sistema.\r\nErro : 75-")));
    QVERIFY(op.dialogos.isEmpty());
    QCOMPARE(EntradasLogConsulta(), 0);
}

// The query log holds names and CPFs from the statements.
void TstLogSistema::logSoParaDonoEGrupo()
{
    OperadorTeste op;
    PastasLog pastas;
    QVERIFY(GravarIni(Ini::SecaoOutros, Ini::GerarLogConsulta, QStringLiteral("1"), pastas.ini()));
    // A mask of 0 keeps the process's own mask from removing bits, so the mode seen is the one the
    // log code asks for. It must be exactly 0640: owner read-write, group read, nothing for
    // others.
    const mode_t mascara = ::umask(0);
    GravaLogSistema(QStringLiteral("SELECT NM_CLI FROM RC_CLI WHERE NR_CPF = '12345678909'"));
    ::umask(mascara);
    const QStringList arquivos = pastas.arquivos();
    QCOMPARE(arquivos.size(), 1);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(pastas.logs() + u'/' + arquivos.first()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777u, 0640u);
    QVERIFY(op.mensagens.isEmpty());
}

// --- names and banner ----------------------------------------------------------

void TstLogSistema::nomeProprio_data()
{
    // Each word is capitalised, with the rest of the word lower-cased ("mAcDONALD" becomes
    // "Macdonald"). The particles de, da, do, das, dos, a, e and para stay lower-case, even in
    // first place. They are matched only as whole words, so "DEODORO" is capitalised. Inner spaces
    // are kept and the ends trimmed.
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("particulas") << "MARIA DAS DORES DE SOUZA E SILVA" << "Maria das Dores de Souza e Silva";
    QTest::newRow("particula primeiro") << "DE SOUZA" << "de Souza";
    QTest::newRow("dois brancos") << "JOAO  PEDRO" << "Joao  Pedro";
    QTest::newRow("brancos nas pontas") << "  ANA  " << "Ana";
    QTest::newRow("todas as particulas") << "X DE DA DO DAS DOS A E PARA Y" << "X de da do das dos a e para Y";
    QTest::newRow("so particula") << "A" << "a";
    QTest::newRow("acentos") << "JOSÉ ÁLVARES ÉDIPO" << "José Álvares Édipo";
    QTest::newRow("minusculas") << "caixa01" << "Caixa01";
    QTest::newRow("misturado") << "mAcDONALD" << "Macdonald";
    QTest::newRow("particula dentro da palavra") << "DEODORO DAVI" << "Deodoro Davi";
    QTest::newRow("vazio") << "" << "";
}

void TstLogSistema::nomeProprio()
{
    QFETCH(QString, texto);
    QFETCH(QString, esperado);
    QCOMPARE(NomeProprio(texto), esperado);
}

void TstLogSistema::banner_data()
{
    // Version parts come out as 02.00.0007 for 2, 0, 7, while 12, 345, 67890 are printed in full.
    // Each field is followed by a fixed run of spaces, not padded to a width: "Caixa01" and "Caixa
    // 2" both get six. Ambiente is left empty.
    QTest::addColumn<QString>("estacao");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("versaoBanco");
    QTest::addColumn<int>("maior");
    QTest::addColumn<int>("menor");
    QTest::addColumn<int>("revisao");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("caixa01") << "CAIXA01" << "ANA MARIA" << "15" << 2 << 0 << 7
                             << "Estação: Caixa01      | Usuário....: Ana Maria      | Ambiente:  | Versão BD: 15           "
                                "| Versão sistema: 02.00.0007";
    QTest::newRow("sem versao do banco") << "caixa 2" << "JOAO DA SILVA" << "" << 12 << 345 << 67890
                                         << "Estação: Caixa 2      | Usuário....: Joao da Silva      | Ambiente:  | Versão BD:            "
                                            "| Versão sistema: 12.345.67890";
}

void TstLogSistema::banner()
{
    QFETCH(QString, estacao);
    QFETCH(QString, usuario);
    QFETCH(QString, versaoBanco);
    QFETCH(int, maior);
    QFETCH(int, menor);
    QFETCH(int, revisao);
    QFETCH(QString, esperado);
    QCOMPARE(MontarBanner(NomeProprio(estacao), NomeProprio(usuario), QString(), versaoBanco, maior, menor, revisao), esperado);
}

// The banner of this program: this computer, the session's user, the
// version of the build.
void TstLogSistema::textoBarraStatus()
{
    // The globals are restored before any comparison, so a failed check cannot leave them changed
    // for later tests.
    const QString nome = Global().NomeUsuario, versao = Global().VersaoBanco;
    Global().NomeUsuario = QStringLiteral("ANA MARIA");
    Global().VersaoBanco = QStringLiteral("15");
    const QString banner = TextoBarraStatus();
    // Passing true returns only the station part, which is then used to build the expected full
    // banner.
    const QString estacao = TextoBarraStatus(true);
    Global().NomeUsuario = nome;
    Global().VersaoBanco = versao;
    QCOMPARE(estacao, NomeProprio(NomeComputador()));
    QCOMPARE(banner, QStringLiteral("Estação: ") + estacao
                         + QStringLiteral("      | Usuário....: Ana Maria      | Ambiente:  | Versão BD: 15           "
                                          "| Versão sistema: 02.00.0007"));
}

void TstLogSistema::versaoBanco_data()
{
    // MAX over 14, 15 and 9 gives "15". An empty table and a missing table both give "", with no
    // dialog or message.
    QTest::addColumn<QString>("produto");
    QTest::addColumn<QStringList>("comandos");
    QTest::addColumn<QString>("esperado");
    for (const QString& p : ProdutosTeste()) {
        QTest::newRow(qPrintable(p + QStringLiteral(":versoes"))) << p
            << QStringList{"CREATE TABLE DSYNC_CH_VERSION (VERSION INT)", "INSERT INTO DSYNC_CH_VERSION VALUES (14)",
                           "INSERT INTO DSYNC_CH_VERSION VALUES (15)", "INSERT INTO DSYNC_CH_VERSION VALUES (9)"}
            << "15";
        QTest::newRow(qPrintable(p + QStringLiteral(":tabela vazia"))) << p
            << QStringList{"CREATE TABLE DSYNC_CH_VERSION (VERSION INT)"} << "";
        QTest::newRow(qPrintable(p + QStringLiteral(":sem tabela"))) << p << QStringList{} << "";
    }
}

void TstLogSistema::versaoBanco()
{
    QFETCH(QString, produto);
    QFETCH(QStringList, comandos);
    QFETCH(QString, esperado);
    OperadorTeste op;
    BancoTeste banco;
    CRIAR_BANCO(banco, produto);
    for (const QString& c : comandos)
        QVERIFY(banco.executar(c));
    // Preset so the test proves the value is overwritten even when the result is empty.
    Global().VersaoBanco = QStringLiteral("anterior");
    LerVersaoBanco();
    QCOMPARE(Global().VersaoBanco, esperado);
    QCOMPARE(Global().UltimoSql, QStringLiteral("Select MAX(VERSION) AS VERSAO From DSYNC_CH_VERSION"));
    QVERIFY(op.dialogos.isEmpty());
    QVERIFY(op.mensagens.isEmpty());
}

void TstLogSistema::pastaDeProgramasInstalados_data()
{
    // /usr/bin, /usr/local/bin and /bin count as installed, with or without a trailing slash. A
    // build folder, /opt and /usrx/bin do not, so a shared prefix alone is not enough.
    QTest::addColumn<QString>("pasta");
    QTest::addColumn<bool>("instalados");
    QTest::newRow("usr bin") << "/usr/bin" << true;
    QTest::newRow("usr local bin") << "/usr/local/bin" << true;
    QTest::newRow("bin") << "/bin" << true;
    QTest::newRow("usr bin com barra") << "/usr/bin/" << true;
    QTest::newRow("build") << "/home/joao/importa-conveniado/build" << false;
    QTest::newRow("opt") << "/opt/importa-conveniado" << false;
    QTest::newRow("usrx") << "/usrx/bin" << false;
}

void TstLogSistema::pastaDeProgramasInstalados()
{
    QFETCH(QString, pasta);
    QFETCH(bool, instalados);
    QCOMPARE(PastaDeProgramasInstalados(pasta), instalados);
}

QTEST_GUILESS_MAIN(TstLogSistema)
#include "tst_logsistema.moc"
