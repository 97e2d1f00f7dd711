#pragma once
// The demonstration database: a folder holding KIVO2.INI and an SQLite
// database with the schema and a small, fixed set of data (users, an
// economic group for branch 504, every municipality, two agreements with
// their members, loyalty customers and cards, sales of branches 12 and 504)
// that the example files of examples/ load against.

#include <QString>

namespace Demo {
// Users and passwords (stored scrambled, as the management system does).
inline constexpr int UsuarioAdministrador = 1; // "ADMINISTRADOR DO SISTEMA"
inline constexpr int UsuarioOperador = 7;      // "JOAO DA SILVA"
inline constexpr int UsuarioSupervisor = 42;   // "JOANA PEREIRA", holds procedure 252
inline const QString SenhaAdministrador = QStringLiteral("ADMIN");
// Every other user's password.
inline const QString SenhaOperador = QStringLiteral("1234");

inline const QString ArquivoBanco = QStringLiteral("gestao-demo.db");
inline const QString ArquivoIni = QStringLiteral("KIVO2.INI");
}

struct ResultadoDemo {
    QString arquivoBanco; // full path
    QString arquivoIni;   // full path
    QString pastaEsquema; // where the schema and the cities were read
    int cidades = 0;
    qint64 milissegundos = 0;
};

// Creates `pasta` when needed, writes pasta/KIVO2.INI (SQLite, the database
// file beside it, values plain with Security=0: the application scrambles
// them at its first connection) and creates pasta/gestao-demo.db through the
// application's own Conectar and schema loader. An existing database is
// replaced only with `substituir`. Returns false with the reason in *erro.
// Nothing of the caller's state is kept changed: KIVO_DIR and the shared
// configuration values are as they were, and the shared connection is not
// touched. To use the database, point KIVO_DIR at `pasta`.
bool CriarBancoDemo(const QString& pasta, QString* erro, bool substituir = false, ResultadoDemo* resultado = nullptr);

// Where the schema files are looked for: $KIVO_SCHEMA_DIR, else the share
// folder of an installation (<bin>/../share/importa-conveniado/schema, so
// /usr/share/importa-conveniado/schema for the package), else the sources.
QString PastaEsquemaDemo();
