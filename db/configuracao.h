#pragma once
// KIVO2.INI and the opening of the connection.

#include "db/dialeto.h"

#include <QString>

class ConexaoBanco;

// The configuration values that make a connection string.
struct ParametrosConexao {
    QString tipoBanco;    // "Nome"
    QString servidor;     // plain
    QString arquivoDados; // plain
    QString usuario;      // plain
    QString senha;        // plain
    long long conexao = 0;
    long long autenticaWindows = 0;
};

// The OLE DB style connection string for the parameters, and the date
// format of the product. Returns false for a product the system does not
// know. For "SQLITE" the data source is the database file, taken relative
// to `pastaIni` when it is not absolute.
bool MontarStringConexao(const ParametrosConexao& p, const QString& pastaIni,
                         QString* stringConexao, QString* formatoData);

// Reads the configuration (rewriting a plain file in scrambled form), builds
// the connection string into the shared state and opens `conexao` when it is
// closed. An empty file name means KIVO2.INI in DiretorioWindows().
bool Conectar(ConexaoBanco& conexao, const QString& nomeArquivo = {});

// Section and key names of the configuration file.
namespace Ini {
inline const QString SecaoBanco = QStringLiteral("Banco de Dados");
inline const QString SecaoOutros = QStringLiteral("Outros Parametros");
inline const QString Nome = QStringLiteral("Nome");
inline const QString Servidor = QStringLiteral("Servidor");
inline const QString ArquivoDados = QStringLiteral("Arquivo Dados");
inline const QString UserName = QStringLiteral("User Name");
inline const QString Password = QStringLiteral("Password");
inline const QString Conexao = QStringLiteral("Conexao");
inline const QString AutenticaWindows = QStringLiteral("Autentica Windows");
inline const QString Security = QStringLiteral("Security");
inline const QString GerarLogConsulta = QStringLiteral("Gerar Log Consulta");
// The ODBC driver that stands in for the native SQL Server / Oracle provider.
inline const QString DriverOdbc = QStringLiteral("Driver ODBC");
// Different from 0: the server confirms a commit before it reaches the disk
// (PostgreSQL's synchronous_commit off). Off by default.
inline const QString CommitAssincrono = QStringLiteral("Commit Assincrono");
// Lines an import gathers in one transaction; 1 commits every line.
inline const QString LinhasPorTransacao = QStringLiteral("Linhas Por Transacao");
// The share of an agreement's active members, in percent, above which the
// member import dismisses only on confirmation; 100 turns the guard off.
inline const QString LimiteDesativacao = QStringLiteral("Limite Desativacao");
}
