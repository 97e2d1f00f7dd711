/*
 * Picks a product's schema file and runs it one statement at a time. Lines are gathered until one
 * ends with ";", the ";" is cut off, and the text goes to the connection. Lines starting with
 * "--", "GO" lines and blank lines before a statement's first line are skipped. The first
 * statement that fails stops the run and its text is handed back.
 */
#include "db/esquema.h"

#include "db/conexao.h"
#include "db/erro.h"

#include <QFile>

// Any product but PostgreSQL and SQL Server gets the SQLite file, Oracle and an unknown "Nome"
// included.
QString ArquivoEsquema(const QString& pasta, const QString& tipoBanco)
{
    switch (ProdutoDoTipo(tipoBanco)) {
    case Produto::PostgreSql: return pasta + QStringLiteral("/postgresql.sql");
    case Produto::SqlServer: return pasta + QStringLiteral("/sqlserver.sql");
    default: return pasta + QStringLiteral("/sqlite.sql");
    }
}

bool CarregarEsquema(ConexaoBanco& conexao, const QString& arquivo, QString* comandoFalho)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Err().definir(CodigoErro::FalhaArquivo, QStringLiteral("CarregarEsquema"),
                      QStringLiteral("Não foi possível ler %1: %2").arg(arquivo, f.errorString()));
        return false;
    }
    QString atual;
    const QStringList linhas = QString::fromUtf8(f.readAll()).split(u'\n');
    for (const QString& linha : linhas) {
        const QString t = linha.trimmed();
        // A blank line inside a statement is kept, and "--" counts only at the start of the
        // trimmed line.
        if (t.startsWith(QStringLiteral("--")) || (t.isEmpty() && atual.isEmpty()))
            continue;
        if (t.compare(QStringLiteral("GO"), Qt::CaseInsensitive) == 0)
            continue;
        atual += linha + u'\n';
        if (t.endsWith(u';')) {
            QString comando = atual.trimmed();
            // The text was trimmed first, so its last character is the ";" that ended the line.
            comando.chop(1);
            atual.clear();
            if (!conexao.executar(comando)) {
                if (comandoFalho)
                    *comandoFalho = comando;
                return false;
            }
        }
    }
    // A last statement without a closing ";" still runs.
    if (!atual.trimmed().isEmpty() && !conexao.executar(atual.trimmed())) {
        if (comandoFalho)
            *comandoFalho = atual.trimmed();
        return false;
    }
    return true;
}
