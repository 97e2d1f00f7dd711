/*
 * Reads the database section of the configuration file, rewrites plain values scrambled, builds
 * the connection string and opens the connection. Conectar rereads the file and tries again each
 * time opening fails and the operator chooses to retry. Before building the string it fills the
 * shared state with the plain values, whether or not the connection was already open. The
 * rewrite's outcome is kept per file in two process-wide tables, so later calls do not ask again
 * or warn twice.
 */
#include "db/configuracao.h"

#include "db/arquivos.h"
#include "db/codificador.h"
#include "db/conexao.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/operador.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHash>
#include <QSet>

namespace {

// What became of the rewrite of a plain file, remembered per file for the
// whole start: the window calls Conectar three times, and the operator hears
// of a problem once. A file kept plain is remembered with the content that
// was judged, so an edited file is judged again.
enum class Reescrita { Gravada, MantidaSimples, Cancelada };
// File path to the exact bytes judged when its values could not be scrambled; the file is judged
// again once its bytes differ.
QHash<QString, QByteArray> g_mantidasSimples;
// Files whose failed rewrite the operator cancelled; nothing removes them, so each later call
// gives up at once.
QSet<QString> g_canceladas;

// The four values in the order the rewrite stores them.
struct ValorIni {
    // A key of the database section; its plain value follows.
    QString chave;
    QString valor;
};

// Rewrites the plain values scrambled, with Security=1, in one replacement
// of the file. Before that, every value is read back from what would be
// written: one the scrambler cannot carry (a code shifted past 255 is
// dropped) would otherwise become another password for every later start.
Reescrita reescreverCodificado(const QString& ini, const QList<ValorIni>& valores)
{
    // A cancelled file is never retried, so Conectar fails again without a second prompt.
    if (g_canceladas.contains(ini))
        return Reescrita::Cancelada;
    QFile atual(ini);
    // A missing or unreadable file is judged as empty content.
    const QByteArray antes = atual.open(QIODevice::ReadOnly) ? atual.readAll() : QByteArray();
    if (const auto mantida = g_mantidasSimples.constFind(ini); mantida != g_mantidasSimples.constEnd() && mantida.value() == antes)
        return Reescrita::MantidaSimples;
    // The whole rewrite is built in memory; the file on disk changes only through
    // SubstituirArquivo below.
    QByteArray depois = antes;
    for (const ValorIni& v : valores)
        depois = AlterarIni(depois, Ini::SecaoBanco, v.chave, Codifica(v.valor));
    // Set after the four values, so a file with Security=1 always has its values in scrambled
    // form.
    depois = AlterarIni(depois, Ini::SecaoBanco, Ini::Security, QStringLiteral("1"));
    QStringList perdidas;
    // Each value is read back through the same parser and decoder a later start uses, and must
    // equal the plain text exactly.
    for (const ValorIni& v : valores)
        if (Decodifica(LerIniDoConteudo(Ini::SecaoBanco, v.chave, depois)) != v.valor)
            perdidas << u'"' + v.chave + u'"';
    if (!perdidas.isEmpty()) {
        MsgAdvertencia(QStringLiteral("O arquivo de configuração %1 foi mantido em texto puro: o valor de %2 não pode ser "
                                      "gravado embaralhado sem se alterar.")
                           .arg(QDir::toNativeSeparators(ini), perdidas.join(QStringLiteral(", "))));
        // Remembering the judged content keeps the warning to one per version of the file.
        g_mantidasSimples.insert(ini, antes);
        return Reescrita::MantidaSimples;
    }

    // Tried again until the replacement succeeds or the operator gives up.
    for (;;) {
        QDir().mkpath(QFileInfo(ini).absolutePath());
        QString erro;
        if (SubstituirArquivo(ini, depois, &erro))
            return Reescrita::Gravada;
        // The settings are still usable as read; the file stays plain.
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Conectar"),
                      QStringLiteral("Não foi possível gravar o arquivo de configuração %1 (%2). Ele continua em texto puro.")
                          .arg(QDir::toNativeSeparators(ini), erro));
        // A false answer cancels, and the file stays in g_canceladas for the rest of the process.
        if (!TratarFalha(true, true, false)) {
            g_canceladas.insert(ini);
            return Reescrita::Cancelada;
        }
    }
}

} // namespace

bool MontarStringConexao(const ParametrosConexao& p, const QString& pastaIni,
                         QString* stringConexao, QString* formatoData)
{
    // Unknown product names fall through to false, with both outputs untouched.
    switch (ProdutoDoTipo(p.tipoBanco)) {
    case Produto::SqlServer:
        *formatoData = QStringLiteral("mm/dd/yyyy");
        // A nonzero Conexao selects an ODBC data source named by arquivoDados; with Autentica
        // Windows equal to 1 no user or password goes into the string.
        if (p.conexao != 0 && p.autenticaWindows == 1)
            *stringConexao = QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;Data Source=") + p.arquivoDados;
        else if (p.conexao != 0)
            *stringConexao = QStringLiteral("Provider=MSDASQL.1;Password=") + p.senha
                + QStringLiteral(";Persist Security Info=True;User ID=") + p.usuario
                + QStringLiteral(";Data Source=") + p.arquivoDados;
        else
            *stringConexao = QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Initial Catalog=") + p.arquivoDados
                + QStringLiteral(";User ID=") + p.usuario + QStringLiteral(";PWD=") + p.senha
                + QStringLiteral(";Data Source=") + p.servidor;
        return true;
    case Produto::Oracle:
        *formatoData = QStringLiteral("dd/mm/yyyy");
        // Oracle has no integrated-login form; both branches carry user and password.
        if (p.conexao != 0)
            *stringConexao = QStringLiteral("Provider=MSDASQL.1;Password=") + p.senha
                + QStringLiteral(";Persist Security Info=True;User ID=") + p.usuario
                + QStringLiteral(";Data Source=") + p.arquivoDados;
        else
            *stringConexao = QStringLiteral("Provider=OraOLEDB.Oracle.1;Persist Security Info=False;Data Source=") + p.arquivoDados
                + QStringLiteral(";User ID=") + p.usuario + QStringLiteral(";Password=") + p.senha
                + QStringLiteral(";PLSQLRSet=1;");
        return true;
    case Produto::PostgreSql:
        *formatoData = QStringLiteral("yyyy-mm-dd");
        *stringConexao = QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=") + p.usuario
            + QStringLiteral(";Data Source=") + p.arquivoDados;
        return true;
    case Produto::Sqlite: {
        *formatoData = QStringLiteral("yyyy-mm-dd");
        QString arquivo = p.arquivoDados;
        // A relative file such as "dados/kivo.db" becomes absolute against the configuration
        // file's folder; an empty name stays empty.
        if (!arquivo.isEmpty() && QDir::isRelativePath(arquivo))
            arquivo = QDir(pastaIni).absoluteFilePath(arquivo);
        *stringConexao = QStringLiteral("Provider=SQLite;Data Source=") + arquivo;
        return true;
    }
    case Produto::Desconhecido:
        break;
    }
    return false;
}

bool Conectar(ConexaoBanco& conexao, const QString& nomeArquivo)
{
    EstadoGlobal& g = Global();
    // An empty name means KIVO2.INI; either way the name is joined to DiretorioWindows().
    g.ArquivoIni = DiretorioWindows() + u'/' + (nomeArquivo.isEmpty() ? QStringLiteral("KIVO2.INI") : nomeArquivo);
    const QString& ini = g.ArquivoIni;

    // Everything is read again on each pass, so values the operator corrected before retrying are
    // used.
    for (;;) {
        g.TipoBanco = LerIni(Ini::SecaoBanco, Ini::Nome, ini);
        const QString servidor = LerIni(Ini::SecaoBanco, Ini::Servidor, ini);
        const QString arquivoDados = LerIni(Ini::SecaoBanco, Ini::ArquivoDados, ini);
        const QString usuario = LerIni(Ini::SecaoBanco, Ini::UserName, ini);
        const QString senha = LerIni(Ini::SecaoBanco, Ini::Password, ini);
        ParametrosConexao p;
        p.tipoBanco = g.TipoBanco;
        p.conexao = ValorNumericoInicial(LerIni(Ini::SecaoBanco, Ini::Conexao, ini));
        p.autenticaWindows = ValorNumericoInicial(LerIni(Ini::SecaoBanco, Ini::AutenticaWindows, ini));
        const long long security = ValorNumericoInicial(LerIni(Ini::SecaoBanco, Ini::Security, ini));

        // Any nonzero Security means all four values are stored scrambled.
        if (security != 0) {
            p.senha = Decodifica(senha);
            p.usuario = Decodifica(usuario);
            p.arquivoDados = Decodifica(arquivoDados);
            p.servidor = Decodifica(servidor);
        } else {
            p.senha = senha;
            p.usuario = usuario;
            p.arquivoDados = arquivoDados;
            p.servidor = servidor;
            // The operator who cancelled the failed rewrite gave up this
            // start's connection.
            if (reescreverCodificado(ini, {{Ini::UserName, usuario}, {Ini::Password, senha},
                                           {Ini::ArquivoDados, arquivoDados}, {Ini::Servidor, servidor}})
                == Reescrita::Cancelada)
                return false;
        }
        // The shared state always holds the decoded values.
        g.SenhaBanco = p.senha;
        g.UsuarioBanco = p.usuario;
        g.ArquivoDados = p.arquivoDados;
        g.Servidor = p.servidor;

        ProcessarEventos();

        QString stringConexao, formato;
        // The folder passed is the one that holds the configuration file, which resolves a
        // relative SQLite file.
        if (!MontarStringConexao(p, QFileInfo(ini).absolutePath(), &stringConexao, &formato)) {
            MsgInconsistencia(QStringLiteral("Tipo de Banco de Dados não compatível!"));
            return false;
        }
        g.StringConexao = stringConexao;
        g.FormatoData = formato;

        // A connection already open only gets the shared state refreshed; the driver, commit and
        // batch settings below take effect only before an opening.
        if (conexao.estaAberta())
            return true;
        conexao.definirDriverOdbc(LerIni(Ini::SecaoOutros, Ini::DriverOdbc, ini));
        const QString assincrono = LerIni(Ini::SecaoOutros, Ini::CommitAssincrono, ini).trimmed();
        // Any text but empty or exactly "0" turns it on, for example "1" or "sim".
        conexao.definirCommitAssincrono(!assincrono.isEmpty() && assincrono != u"0");
        // Anything but a whole number from 1 up keeps the default.
        bool numero = false;
        const int linhas = LerIni(Ini::SecaoOutros, Ini::LinhasPorTransacao, ini).trimmed().toInt(&numero);
        // "200" is kept up to LinhasPorTransacaoMaximo; "0", "-3" or "abc" take the product's
        // default, which on SQLite differs from the others.
        conexao.definirLinhasPorTransacao(numero && linhas >= 1 ? std::min(linhas, LinhasPorTransacaoMaximo)
                                                                : Dialeto(ProdutoDoTipo(g.TipoBanco)).linhasPorTransacaoPadrao());
        if (conexao.abrir(stringConexao, ProdutoDoTipo(g.TipoBanco)))
            return true;
        // TratarFalha answering true starts the loop again from reading the file.
        if (!TratarFalha(true, true, false))
            return false;
    }
}
