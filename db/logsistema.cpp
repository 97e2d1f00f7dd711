#include "db/logsistema.h"

#include "db/arquivos.h"
#include "db/estado.h"
#include "db/configuracao.h"
#include "db/ini.h"
#include "db/operador.h"
#include "db/sql.h"
#include "db/cp1252.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <chrono>
#include <sys/stat.h>

namespace {

// The switch takes effect without restarting. Looking at the file before
// every statement cost a noticeable share of a long import, so it is looked
// at no more often than every quarter of a second (an edit shows within a
// second), and read again only when it changed. The change time is part of
// the test: every write moves it (to the nanosecond), even one that keeps
// the size and puts the modification time back (time and size alone missed
// a 0 turned into 1 within the same clock tick). A file this process writes
// is read again at once.
constexpr std::chrono::milliseconds IntervaloChave{250};

struct MarcaArquivo {
    bool existe = false;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t tamanho = 0;
    timespec modificado {};
    timespec alterado {};

    bool operator==(const MarcaArquivo& o) const
    {
        return existe == o.existe && dispositivo == o.dispositivo && inode == o.inode && tamanho == o.tamanho
            && modificado.tv_sec == o.modificado.tv_sec && modificado.tv_nsec == o.modificado.tv_nsec
            && alterado.tv_sec == o.alterado.tv_sec && alterado.tv_nsec == o.alterado.tv_nsec;
    }
};

MarcaArquivo marcaDe(const QString& arquivo)
{
    MarcaArquivo m;
    struct stat st {};
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0)
        return m;
    m.existe = true;
    m.dispositivo = st.st_dev;
    m.inode = st.st_ino;
    m.tamanho = st.st_size;
    m.modificado = st.st_mtim;
    m.alterado = st.st_ctim;
    return m;
}

bool logLigado()
{
    static QString arquivoLido;
    static MarcaArquivo marcaLida;
    static bool ligado = false;
    static unsigned long long geracaoLida = 0;
    static std::chrono::steady_clock::time_point proximaOlhada;
    const QString& ini = Global().ArquivoIni;
    if (ini.isEmpty())
        return false;
    const auto agora = std::chrono::steady_clock::now();
    const unsigned long long geracao = GeracaoIni();
    const bool mesmoArquivo = ini == arquivoLido && geracao == geracaoLida;
    if (mesmoArquivo && agora < proximaOlhada)
        return ligado;
    proximaOlhada = agora + IntervaloChave;
    const MarcaArquivo marca = marcaDe(ini);
    if (!mesmoArquivo || !(marca == marcaLida)) {
        arquivoLido = ini;
        geracaoLida = geracao;
        marcaLida = marca;
        ligado = ValorNumericoInicial(LerIni(Ini::SecaoOutros, Ini::GerarLogConsulta, ini)) != 0;
    }
    return ligado;
}

std::function<QDateTime()> g_relogio;
std::function<QString()> g_nomeComputador;

bool pastaGravavel(const QString& pasta)
{
    if (pasta.isEmpty())
        return false;
    const QFileInfo info(pasta);
    return info.isDir() && info.isWritable();
}

} // namespace

void DefinirRelogioLogSistema(std::function<QDateTime()> relogio)
{
    g_relogio = std::move(relogio);
}

QDateTime AgoraLogSistema()
{
    return g_relogio ? g_relogio() : QDateTime::currentDateTime();
}

bool PastaDeProgramasInstalados(const QString& pasta)
{
    const QString p = QDir::cleanPath(pasta);
    return p == u"/bin" || p == u"/sbin" || p.startsWith(QStringLiteral("/usr/"));
}

QString PastaAplicacao()
{
    const QString env = qEnvironmentVariable("KIVO_APP_DIR");
    if (!env.isEmpty()) {
        QDir().mkpath(env);
        return QDir(env).absolutePath();
    }
    const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!PastaDeProgramasInstalados(exe) && pastaGravavel(exe))
        return exe;
    QString dados = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dados.isEmpty())
        dados = QDir::homePath() + QStringLiteral("/.local/share");
    const QString pasta = dados + QStringLiteral("/importa-conveniado");
    QDir().mkpath(pasta);
    return pasta;
}

bool CriaPastaLogs()
{
    const QString pasta = PastaAplicacao() + QStringLiteral("/Logs");
    return QFileInfo(pasta).isDir() || QDir().mkpath(pasta);
}

QString ArquivoLogSistema(const QDate& dia)
{
    return PastaAplicacao() + QStringLiteral("/Logs/Gestao-") + TituloLogSistema() + u'-'
        + dia.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".log");
}

void GravaLogSistema(const QString& sql)
{
    if (!logLigado())
        return;
    const QDateTime agora = AgoraLogSistema();
    QString falha;
    int numero = 0;
    if (!CriaPastaLogs()) {
        numero = 76;
        falha = QStringLiteral("Caminho não encontrado");
    } else {
        // The entry goes out in one write and is checked at the close too
        // (some file systems report a lost write only there); a failure is
        // reported for this statement and leaves no half entry behind.
        const QString entrada = QString(100, u'-') + QStringLiteral("\r\n")
            + agora.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" - ") + sql + QStringLiteral("\r\n");
        int e = 0;
        if (!AcrescentarInteiro(ArquivoLogSistema(agora.date()), {}, CodificarCp1252(entrada), PermissaoLogs, &falha, &e))
            numero = e == ENOSPC ? 61 : (e == EACCES || e == EPERM || e == EROFS) ? 70 : 75;
    }
    if (numero != 0)
        MsgInconsistencia(QStringLiteral("Erro ao registrar o log do Sistema.") + QStringLiteral("\r\n") + QStringLiteral("Erro : ")
                          + QString::number(numero) + u'-' + falha);
}

void DefinirNomeComputador(std::function<QString()> nome)
{
    g_nomeComputador = std::move(nome);
}

QString NomeComputador()
{
    return (g_nomeComputador ? g_nomeComputador() : QSysInfo::machineHostName()).left(255);
}

QString NomeProprio(const QString& texto)
{
    static const QStringList particulas = {QStringLiteral("de"), QStringLiteral("da"), QStringLiteral("do"),
                                           QStringLiteral("das"), QStringLiteral("dos"), QStringLiteral("a"),
                                           QStringLiteral("e"), QStringLiteral("para")};
    const QString t = texto.toLower() + u' ';
    QString r;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u' ')
            continue;
        QString palavra = t.mid(inicio, i - inicio);
        if (!particulas.contains(palavra) && !palavra.isEmpty())
            palavra = palavra.left(1).toUpper() + palavra.mid(1);
        r += u' ' + palavra;
        inicio = i + 1;
    }
    return r.trimmed();
}

QString MontarBanner(const QString& estacao, const QString& usuario, const QString& ambiente,
                     const QString& versaoBanco, int maior, int menor, int revisao)
{
    return QStringLiteral("Estação: ") + estacao + QStringLiteral("      | Usuário....: ") + usuario
        + QStringLiteral("      | Ambiente: ") + ambiente + QStringLiteral(" | Versão BD: ") + versaoBanco
        + QStringLiteral("           | Versão sistema: ") + QStringLiteral("%1.%2.%3")
              .arg(maior, 2, 10, QLatin1Char('0'))
              .arg(menor, 2, 10, QLatin1Char('0'))
              .arg(revisao, 4, 10, QLatin1Char('0'));
}

QString TextoBarraStatus(bool somenteEstacao)
{
    const QString estacao = NomeProprio(NomeComputador());
    if (somenteEstacao)
        return estacao;
    const EstadoGlobal& g = Global();
    const VersaoAplicacao v = Versao();
    return MontarBanner(estacao, NomeProprio(g.NomeUsuario), g.Ambiente, g.VersaoBanco, v.maior, v.menor, v.revisao);
}

void LerVersaoBanco()
{
    // A database without the table (or that cannot say) shows no version.
    const QVariant v = SelecionaValor(QStringLiteral("DSYNC_CH_VERSION"), QStringLiteral("MAX(VERSION) AS VERSAO"), QString())
                           .valorOuVazio();
    Global().VersaoBanco = EhNulo(v) ? QString() : v.toString();
}
