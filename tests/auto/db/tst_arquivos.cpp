// Files written whole or not at all: the replacement of a file through a
// temporary one (and in place when the folder refuses new files), and the
// append of a log line that a full disk must not leave torn.
#include "apoio.h"

#include "db/arquivos.h"

#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

unsigned modo(const QString& caminho)
{
    struct stat st {};
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

ino_t inode(const QString& caminho)
{
    struct stat st {};
    ::stat(QFile::encodeName(caminho).constData(), &st);
    return st.st_ino;
}

// Files of the folder other than the target: a temporary file left behind.
QStringList sobras(const QString& pasta, const QString& alvo)
{
    QStringList r = QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    r.removeAll(alvo);
    return r;
}

// Runs the file operations of a block as an ordinary user: root writes
// through any permission, and the folders under test are closed to
// ordinary users only.
class ComoUsuarioComum {
public:
    explicit ComoUsuarioComum(const QStringList& caminhos)
    {
        if (::geteuid() != 0)
            return;
        for (const QString& c : caminhos)
            QVERIFY(::chown(QFile::encodeName(c).constData(), Usuario, Usuario) == 0);
        QVERIFY(::setegid(Usuario) == 0);
        QVERIFY(::seteuid(Usuario) == 0);
        m_trocou = true;
    }
    ~ComoUsuarioComum() { voltar(); }
    void voltar()
    {
        if (!m_trocou)
            return;
        m_trocou = false;
        (void)::seteuid(0);
        (void)::setegid(0);
    }

private:
    static constexpr uid_t Usuario = 65534;
    bool m_trocou = false;
};

// A file size limit for this process, as a full disk would impose: a write
// that crosses it is cut short.
class LimiteTamanho {
public:
    explicit LimiteTamanho(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_antes);
        m_sinal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = m_antes;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteTamanho()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_antes);
        std::signal(SIGXFSZ, m_sinal);
    }

private:
    rlimit m_antes {};
    void (*m_sinal)(int) = nullptr;
};

const QByteArray Antigo = "[Banco de Dados]\r\nNome=SQLITE\r\nPassword=antiga\r\nSecurity=0\r\n";
const QByteArray Novo = "[Banco de Dados]\r\nNome=SQLITE\r\nPassword=nova!\r\nSecurity=1\r\n";

} // namespace

class TstArquivos : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { DefinirFalhaGravacaoInjetada({}); }

    void substituirMantemPermissoes_data();
    void substituirMantemPermissoes();
    void substituirSegueOLink();
    void substituicaoInterrompida_data();
    void substituicaoInterrompida();
    void pastaSemEscrita_data();
    void pastaSemEscrita();

    void linhaInteiraOuNada_data();
    void linhaInteiraOuNada();
    void falhaAoFechar();
    void logsSoParaDonoEGrupo_data();
    void logsSoParaDonoEGrupo();
};

void TstArquivos::substituirMantemPermissoes_data()
{
    QTest::addColumn<unsigned>("permissao");
    QTest::newRow("so o dono") << 0600u;
    QTest::newRow("dono e grupo") << 0640u;
    QTest::newRow("todos leem") << 0644u;
}

void TstArquivos::substituirMantemPermissoes()
{
    QFETCH(unsigned, permissao);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KIVO2.INI"));
    QVERIFY(GravarBytes(ini, Antigo));
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), permissao) == 0);
    QString erro;
    QVERIFY2(SubstituirArquivo(ini, Novo, &erro), qPrintable(erro));
    QCOMPARE(LerBytes(ini), Novo);
    QCOMPARE(modo(ini), permissao);
    QCOMPARE(sobras(dir.path(), QStringLiteral("KIVO2.INI")), QStringList());
}

// A KIVO2.INI that links to a shared file: the shared file gets the new
// content and the link stays a link.
void TstArquivos::substituirSegueOLink()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("compartilhado/KIVO2.INI"));
    const QString link = dir.filePath(QStringLiteral("KIVO2.INI"));
    QVERIFY(GravarBytes(real, Antigo));
    QVERIFY(QFile::link(real, link));
    QVERIFY(SubstituirArquivo(link, Novo));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(LerBytes(real), Novo);
}

void TstArquivos::substituicaoInterrompida_data()
{
    QTest::addColumn<bool>("morte");
    QTest::newRow("falha antes de renomear") << false;
    QTest::newRow("processo morto antes de renomear") << true;
}

// Between the temporary file written whole and its rename, the old file is
// still the one readers see, byte for byte; a later rewrite goes through.
void TstArquivos::substituicaoInterrompida()
{
    QFETCH(bool, morte);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("KIVO2.INI"));
    QVERIFY(GravarBytes(ini, Antigo));
    if (morte) {
        const pid_t filho = ::fork();
        QVERIFY(filho >= 0);
        if (filho == 0) {
            DefinirFalhaGravacaoInjetada([](EtapaGravacao e, const QString&) {
                if (e == EtapaGravacao::Renomear)
                    ::raise(SIGKILL);
                return 0;
            });
            SubstituirArquivo(ini, Novo);
            ::_exit(0); // not reached when the kill lands where it should
        }
        int estado = 0;
        QCOMPARE(::waitpid(filho, &estado, 0), filho);
        QVERIFY(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
    } else {
        DefinirFalhaGravacaoInjetada([](EtapaGravacao e, const QString&) { return e == EtapaGravacao::Renomear ? EIO : 0; });
        QString erro;
        QVERIFY(!SubstituirArquivo(ini, Novo, &erro));
        QVERIFY(!erro.isEmpty());
        QCOMPARE(sobras(dir.path(), QStringLiteral("KIVO2.INI")), QStringList());
        DefinirFalhaGravacaoInjetada({});
    }
    QCOMPARE(LerBytes(ini), Antigo);
    QCOMPARE(LerIni(Ini::SecaoBanco, Ini::Password, ini), QStringLiteral("antiga"));

    QVERIFY(SubstituirArquivo(ini, Novo));
    QCOMPARE(LerBytes(ini), Novo);
}

void TstArquivos::pastaSemEscrita_data()
{
    QTest::addColumn<unsigned>("permissaoArquivo");
    QTest::addColumn<bool>("gravado");
    QTest::newRow("arquivo gravavel: no lugar") << 0644u << true;
    QTest::newRow("arquivo somente leitura: intacto") << 0444u << false;
}

// A folder closed to new files: the file is rewritten in place when it can
// be written, and is left exactly as it was when it cannot.
void TstArquivos::pastaSemEscrita()
{
    QFETCH(unsigned, permissaoArquivo);
    QFETCH(bool, gravado);
    QTemporaryDir dir;
    const QString pasta = dir.filePath(QStringLiteral("etc"));
    const QString ini = pasta + QStringLiteral("/KIVO2.INI");
    QVERIFY(GravarBytes(ini, Novo + "; comentário longo que a versão nova não tem\r\n"));
    const QByteArray antes = LerBytes(ini);
    const ino_t inodeAntes = inode(ini);
    QVERIFY(::chmod(QFile::encodeName(ini).constData(), permissaoArquivo) == 0);

    bool ok = false;
    QString erro;
    {
        ComoUsuarioComum usuario({dir.path(), pasta, ini});
        QVERIFY(::chmod(QFile::encodeName(pasta).constData(), 0555) == 0);
        ok = SubstituirArquivo(ini, Antigo, &erro);
        ::chmod(QFile::encodeName(pasta).constData(), 0755);
    }
    QCOMPARE(ok, gravado);
    QCOMPARE(LerBytes(ini), gravado ? Antigo : antes);
    QCOMPARE(inode(ini), inodeAntes);
    QCOMPARE(modo(ini), permissaoArquivo);
    QCOMPARE(sobras(pasta, QStringLiteral("KIVO2.INI")), QStringList());
    if (!gravado)
        QVERIFY2(erro.contains(pasta), qPrintable(erro));
}

void TstArquivos::linhaInteiraOuNada_data()
{
    QTest::addColumn<bool>("arquivoNovo");
    QTest::addColumn<int>("folga"); // bytes the disk still takes
    QTest::newRow("linha depois de outras, cortada no meio") << false << 20;
    QTest::newRow("linha depois de outras, nada cabe") << false << 0;
    QTest::newRow("arquivo novo, cortado no cabecalho") << true << 5;
}

// A full disk takes part of a line: the log keeps what it had, with no
// torn "...20\tCl" at its end, and the next line, once there is room,
// starts on a line of its own (after the header, for a file left empty).
void TstArquivos::linhaInteiraOuNada()
{
    QFETCH(bool, arquivoNovo);
    QFETCH(int, folga);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("LogCargaPontosAvulso.txt"));
    const QByteArray cabecalho = "num cartao\tnum controle\tpontos\tdata\tmotibo\tOcorrencia\r\n";
    const QByteArray primeira = "6392730000000001\t1\t10\t01/02/2024\t20\tCliente não encontrado\r\n";
    const QByteArray segunda = "6392730000000002\t2\t15\t01/02/2024\t20\tCliente não encontrado\r\n";
    if (!arquivoNovo)
        QVERIFY(AcrescentarInteiro(log, cabecalho, primeira, PermissaoLogs));
    const QByteArray antes = LerBytes(log);

    QString erro;
    bool ok = true;
    {
        LimiteTamanho limite(rlim_t(antes.size() + folga));
        ok = AcrescentarInteiro(log, cabecalho, segunda, PermissaoLogs, &erro);
    }
    QVERIFY(!ok);
    QVERIFY(!erro.isEmpty());
    QCOMPARE(LerBytes(log), antes);

    QVERIFY(AcrescentarInteiro(log, cabecalho, segunda, PermissaoLogs));
    QCOMPARE(LerBytes(log), (arquivoNovo ? cabecalho : antes) + segunda);
}

// A failure that shows only when the file is closed counts as a failure,
// and what the write put in the file is taken back out.
void TstArquivos::falhaAoFechar()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("Gestao.log"));
    QVERIFY(AcrescentarInteiro(log, {}, "primeira\r\n", PermissaoLogs));
    DefinirFalhaGravacaoInjetada([](EtapaGravacao e, const QString&) { return e == EtapaGravacao::Fechar ? EIO : 0; });
    QString erro;
    int numero = 0;
    QVERIFY(!AcrescentarInteiro(log, {}, "segunda\r\n", PermissaoLogs, &erro, &numero));
    QCOMPARE(numero, EIO);
    QVERIFY(!erro.isEmpty());
    QCOMPARE(LerBytes(log), QByteArray("primeira\r\n"));
}

void TstArquivos::logsSoParaDonoEGrupo_data()
{
    QTest::addColumn<unsigned>("mascara");
    QTest::newRow("umask 022") << 022u;
    QTest::newRow("umask 0") << 0u;
    QTest::newRow("umask 077") << 077u;
}

// Logs hold names and CPFs: never readable by other users, whatever the
// umask of the session that created them.
void TstArquivos::logsSoParaDonoEGrupo()
{
    QFETCH(unsigned, mascara);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("LogFidelidade.txt"));
    const mode_t antes = ::umask(mascara);
    const bool ok = AcrescentarInteiro(log, "Linha\r\n", "1\tx\r\n", PermissaoLogs);
    ::umask(antes);
    QVERIFY(ok);
    QCOMPARE(modo(log) & 0007u, 0u);
    QCOMPARE(modo(log) & 0700u, 0600u);
}

QTEST_GUILESS_MAIN(TstArquivos)
#include "tst_arquivos.moc"
