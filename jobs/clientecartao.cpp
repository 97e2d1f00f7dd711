/*
 * Resolves a card number to a customer code by querying two tables in turn and returning the first
 * nonzero code.
 */
#include "jobs/clientecartao.h"

#include "db/registros.h"
#include "db/sql.h"

qint64 ClientePorCartao(const QString& digitosCartao)
{
    if (digitosCartao.isEmpty())
        return 0;
    // Quoted once and reused in both conditions.
    const QString literal = TextoSql(digitosCartao);
    const qint64 cliente = qint64(ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI"), QStringLiteral("CD_CLI"),
                                                               QStringLiteral("NR_CARTAO_ANTIGO = ") + literal)));
    // A zero here falls through to the second table.
    if (cliente != 0)
        return cliente;
    return qint64(ValorNumerico(SelecionaValor(QStringLiteral("RC_CLI_FIDELI_CARTAO"), QStringLiteral("CD_CLI"),
                                               QStringLiteral("NR_CARTAO = ") + literal)));
}
