/*
 * Simulates a SQL Server session for tests: construction takes over the shared connection under
 * the SQL Server dialect, and executar records every statement in comandos before answering it
 * from rules added by responder, responderValor, responderValorUmaVez and recusar, tried in the
 * order added. A statement no rule matches succeeds with no rows, except SELECT @@TRANCOUNT, which
 * gets the tracked count. The destructor detaches it and restores the saved globals.
 */
#include "sqlserversimulado.h"

#include "db/erro.h"
#include "db/estado.h"

SqlServerSimulado::SqlServerSimulado()
{
    EstadoGlobal& g = Global();
    // Saved so the destructor can restore what the test had before.
    m_tipoAnterior = g.TipoBanco;
    m_formatoAnterior = g.FormatoData;
    g.TipoBanco = QStringLiteral("SQL SERVER");
    g.FormatoData = QStringLiteral("mm/dd/yyyy");
    g.Conexao.simular(this, Produto::SqlServer);
}

SqlServerSimulado::~SqlServerSimulado()
{
    EstadoGlobal& g = Global();
    // Detached before the globals are put back, so no statement reaches this object after it stops
    // standing in.
    g.Conexao.simular(nullptr);
    g.TipoBanco = m_tipoAnterior;
    g.FormatoData = m_formatoAnterior;
}

void SqlServerSimulado::responder(const QString& padrao, const QStringList& campos, const QList<QVariantList>& linhas)
{
    m_regras.append({QRegularExpression(padrao, QRegularExpression::CaseInsensitiveOption), campos, linhas, false, {}});
}

void SqlServerSimulado::responderValor(const QString& padrao, const QVariant& valor)
{
    responder(padrao, {QStringLiteral("VALOR")}, {{valor}});
}

void SqlServerSimulado::responderValorUmaVez(const QString& padrao, const QVariant& valor)
{
    responderValor(padrao, valor);
    // last() is the rule responderValor has just appended.
    m_regras.last().umaVez = true;
}

void SqlServerSimulado::recusar(const QString& padrao, const QString& descricao)
{
    m_regras.append({QRegularExpression(padrao, QRegularExpression::CaseInsensitiveOption), {}, {}, true, descricao});
}

bool SqlServerSimulado::executar(const QString& sql, Registros* saida)
{
    comandos << sql;
    for (Regra& r : m_regras) {
        if (r.usada || !r.padrao.match(sql).hasMatch())
            continue;
        // Only a one-time rule is used up, whether it refuses or answers; a permanent rule keeps
        // matching, so after responderValorUmaVez(p, 5) and responderValor(p, 6) the first match
        // gets 5 and every later one 6.
        r.usada = r.umaVez;
        if (r.recusa) {
            Err().definir(CodigoErro::ComandoRejeitado, QStringLiteral("SQL Server simulado"), r.descricao);
            return false;
        }
        if (saida)
            saida->definir(r.campos, r.linhas);
        return true;
    }
    // The session's own count of open transactions, as the server keeps it.
    if (sql == u"BEGIN TRANSACTION")
        ++m_transacoes;
    else if (sql == u"COMMIT TRANSACTION" || sql == u"ROLLBACK TRANSACTION")
        m_transacoes = 0;
    if (saida) {
        if (sql == u"SELECT @@TRANCOUNT")
            saida->definir({QString()}, {{m_transacoes}});
        else
            saida->definir({}, {});
    }
    return true;
}

QStringList ComandosSemTransacao(const QStringList& comandos)
{
    QStringList r;
    // The plain transaction commands must match exactly, while savepoints are matched by their
    // case-sensitive kivo_sp prefix.
    for (const QString& c : comandos)
        if (c != u"BEGIN TRANSACTION" && c != u"COMMIT TRANSACTION" && c != u"ROLLBACK TRANSACTION"
            && c != u"SELECT @@TRANCOUNT" && !c.startsWith(QStringLiteral("SAVE TRANSACTION kivo_sp")) && !c.startsWith(QStringLiteral("ROLLBACK TRANSACTION kivo_sp")))
            r << c;
    return r;
}
