#include "db/configuracao.h"

#include "db/codificador.h"
#include "db/conexao.h"
#include "db/erro.h"
#include "db/estado.h"
#include "db/ini.h"
#include "db/operador.h"


#include <QDir>
#include <QFileInfo>

bool MontarStringConexao(const ParametrosConexao& p, const QString& pastaIni,
                         QString* stringConexao, QString* formatoData)
{
    switch (ProdutoDoTipo(p.tipoBanco)) {
    case Produto::SqlServer:
        *formatoData = QStringLiteral("mm/dd/yyyy");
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
    g.ArquivoIni = DiretorioWindows() + u'/' + (nomeArquivo.isEmpty() ? QStringLiteral("KIVO2.INI") : nomeArquivo);
    const QString& ini = g.ArquivoIni;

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
            const bool gravou = GravarIni(Ini::SecaoBanco, Ini::UserName, Codifica(usuario), ini)
                && GravarIni(Ini::SecaoBanco, Ini::Password, Codifica(senha), ini)
                && GravarIni(Ini::SecaoBanco, Ini::ArquivoDados, Codifica(arquivoDados), ini)
                && GravarIni(Ini::SecaoBanco, Ini::Servidor, Codifica(servidor), ini)
                && GravarIni(Ini::SecaoBanco, Ini::Security, QStringLiteral("1"), ini);
            if (!gravou) {
                // The settings are still usable; the administrator is told
                // once that they could not be stored scrambled.
                Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("Conectar"),
                              QStringLiteral("Não foi possível gravar o arquivo de configuração %1.").arg(ini));
                if (TratarFalha(true, true, false))
                    continue;
            }
        }
        g.SenhaBanco = p.senha;
        g.UsuarioBanco = p.usuario;
        g.ArquivoDados = p.arquivoDados;
        g.Servidor = p.servidor;

        ProcessarEventos();

        QString stringConexao, formato;
        if (!MontarStringConexao(p, QFileInfo(ini).absolutePath(), &stringConexao, &formato)) {
            MsgInconsistencia(QStringLiteral("Tipo de Banco de Dados não compatível!"));
            return false;
        }
        g.StringConexao = stringConexao;
        g.FormatoData = formato;

        if (conexao.estaAberta())
            return true;
        conexao.definirDriverOdbc(LerIni(Ini::SecaoOutros, Ini::DriverOdbc, ini));
        const QString assincrono = LerIni(Ini::SecaoOutros, Ini::CommitAssincrono, ini).trimmed();
        conexao.definirCommitAssincrono(!assincrono.isEmpty() && assincrono != u"0");
        if (conexao.abrir(stringConexao, ProdutoDoTipo(g.TipoBanco)))
            return true;
        if (!TratarFalha(true, true, false))
            return false;
    }
}
