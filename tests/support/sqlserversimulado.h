#pragma once
// A job run under the SQL Server dialect with no server: the shared
// connection hands every statement to this script instead, which records
// it and answers from the rules a test gives (the first rule whose pattern
// matches the statement answers it; a statement no rule matches returns no
// rows and runs). The recorded statements feed the golden files and the
// T-SQL parser.

#include "db/conexao.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QVariant>

class SqlServerSimulado : public ExecutorSql {
public:
    // Installs itself on the shared connection with TipoBanco "SQL SERVER"
    // and its date format; the destructor puts the real connection back.
    SqlServerSimulado();
    ~SqlServerSimulado() override;

    // Rows for the statements that match `padrao` (a regular expression,
    // searched anywhere in the statement, case-insensitive).
    void responder(const QString& padrao, const QStringList& campos, const QList<QVariantList>& linhas);
    // One value (a one-column, one-row answer).
    void responderValor(const QString& padrao, const QVariant& valor);
    // The same for the first statement that matches only; the rules after
    // it answer the next ones (a key read again after a row was added).
    void responderValorUmaVez(const QString& padrao, const QVariant& valor);
    // Statements that match fail as the server would refuse them.
    void recusar(const QString& padrao, const QString& descricao = QStringLiteral("recusado pelo roteiro"));

    bool executar(const QString& sql, Registros* saida) override;

    // Every statement in the order it was sent, BEGIN/COMMIT/ROLLBACK
    // TRANSACTION included.
    QStringList comandos;

private:
    struct Regra {
        QRegularExpression padrao;
        QStringList campos;
        QList<QVariantList> linhas;
        bool recusa = false;
        QString descricao;
        bool umaVez = false;
        bool usada = false;
    };
    QList<Regra> m_regras;
    QString m_tipoAnterior;
    QString m_formatoAnterior;
    int m_transacoes = 0;
};

// The recorded statements without the transaction control the connection
// sends itself (begin, commit, roll back, the savepoints of nested units,
// the count of open transactions before a commit),
// which is not T-SQL text the job wrote.
QStringList ComandosSemTransacao(const QStringList& comandos);
