/*
 * Takes a table's key lock inside the open transaction, then reads the next code under it; the
 * customer reservation is the same lock on RC_CLI.
 */
#include "db/chaves.h"

#include "db/estado.h"
#include "db/sql.h"

bool ReservarChave(const QString& tabela)
{
    ConexaoBanco& conexao = Global().Conexao;
    // What the error dialog's "S&ql" shows when the lock is what failed.
    const QString travar = conexao.dialeto().travarChave(tabela);
    if (!travar.isEmpty())
        Global().UltimoSql = travar;
    // Err() is cleared first, so a failure it holds afterwards is the lock's own.
    Err().limpar();
    return conexao.travarChave(tabela);
}

QString ProximaChave(const QString& tabela, const QString& coluna, const QString& condicao, bool* ok)
{
    if (!ReservarChave(tabela)) {
        if (ok)
            *ok = false;
        return {};
    }
    return ProximoCodigo(tabela, coluna, condicao, ok);
}

bool ReservarClientesNovos()
{
    return ReservarChave(QStringLiteral("RC_CLI"));
}
