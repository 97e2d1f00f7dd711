// The member messages part of kivo-bench: agreements and their members on
// the benchmark database, and message files shaped like a partner's.

#include "mensagens.h"
#include "bench/medicao.h"

#include "db/cp1252.h"
#include "db/estado.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

namespace {

constexpr int Convenios = 20;
constexpr qint64 PrimeiroCliente = 100; // the benchmark's first ordinary customer
constexpr qint64 PrimeiraEmpresa = 10;  // customer codes of the agreements' companies

QString cnpjDoConvenio(int convenio) { return QString::number(90000000000000LL + convenio); }

void executarOuSair(const QString& sql)
{
    QSqlQuery q(Global().Conexao.banco());
    if (!q.exec(sql)) {
        QTextStream(stderr) << "kivo-bench: " << sql.left(300) << "\n" << q.lastError().text() << Qt::endl;
        std::exit(1);
    }
}

} // namespace

// Every customer g of the benchmark is a member of agreement 1 + g % 20.
// Registrations as agreements store them: most with eight digits, one in
// ten without the leading zeros, one in ten with a letter.
void PrepararMensagens(const QString& produto, qint64 clientes)
{
    const bool pg = produto == u"POSTGRESQL";
    executarOuSair(QStringLiteral("BEGIN"));
    executarOuSair(QStringLiteral("DELETE FROM RC_CLI_CONV_RC_CLI"));
    executarOuSair(QStringLiteral("DELETE FROM RC_CLI_CONV"));
    executarOuSair(QStringLiteral("DELETE FROM RC_CLI WHERE CD_CLI >= %1 AND CD_CLI < %2").arg(PrimeiraEmpresa).arg(PrimeiraEmpresa + Convenios));
    for (int c = 1; c <= Convenios; ++c) {
        executarOuSair(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, CGC_CPF) VALUES (1, %1, 'EMPRESA %2', '%3')")
                           .arg(PrimeiraEmpresa + c - 1).arg(c).arg(cnpjDoConvenio(c)));
        executarOuSair(QStringLiteral("INSERT INTO RC_CLI_CONV (CD_EMP, CD_CONV, CD_CLI, DS_CONV) VALUES (1, %1, %2, 'CONVENIO %1')")
                           .arg(c).arg(PrimeiraEmpresa + c - 1));
    }
    const QString serie = pg ? QStringLiteral("generate_series(%1::bigint, %2) AS s(g)").arg(PrimeiroCliente).arg(PrimeiroCliente + clientes - 1)
                             : QStringLiteral("(WITH RECURSIVE s(g) AS (SELECT %1 UNION ALL SELECT g + 1 FROM s WHERE g < %2) SELECT g FROM s)")
                                   .arg(PrimeiroCliente).arg(PrimeiroCliente + clientes - 1);
    const QString oito = pg ? QStringLiteral("lpad(g::text, 8, '0')") : QStringLiteral("substr('00000000' || g, -8, 8)");
    const QString texto = pg ? QStringLiteral("g::text") : QStringLiteral("CAST(g AS TEXT)");
    executarOuSair(QStringLiteral("INSERT INTO RC_CLI_CONV_RC_CLI (CD_EMP, CD_CONV, CD_CLI, MATRICULA) SELECT 1, 1 + g % %1, g, "
                                  "CASE WHEN g % 10 = 0 THEN %2 WHEN g % 10 = 1 THEN 'M' || %2 ELSE %3 END FROM %4")
                       .arg(Convenios).arg(texto, oito, serie));
    executarOuSair(QStringLiteral("UPDATE RC_CLI SET OBS = 'texto anterior' WHERE CD_CLI >= %1").arg(PrimeiroCliente));
    executarOuSair(QStringLiteral("COMMIT"));
    executarOuSair(QStringLiteral("ANALYZE"));
}

// A partner's file holds one agreement after another: the CNPJ changes
// every thousand lines. One line in twenty is short, one has a CNPJ without
// agreement, one a registration the agreement does not have.
void GerarMensagens(const QString& arquivo, qint64 linhas, qint64 clientes)
{
    ArquivoGerado f(arquivo);
    const qint64 porConvenio = clientes / Convenios;
    for (qint64 i = 1; i <= linhas; ++i) {
        const int convenio = int(1 + (i / 1000) % Convenios);
        const qint64 cliente = PrimeiroCliente + Convenios * ((i * 104729) % porConvenio) + (convenio - 1);
        const QString matricula = cliente % 10 == 1 ? QStringLiteral("M") + QString::number(cliente) : QString::number(cliente);
        QString l = QStringLiteral("%1#%2#Mensagem %3: Atenção, renovação do cartão até 30/06").arg(cnpjDoConvenio(convenio), matricula).arg(i);
        switch (i % 20) {
        case 1: l = cnpjDoConvenio(convenio) + u'#' + matricula; break;
        case 2: l = QStringLiteral("11222333000181#%1#Sem convênio").arg(matricula); break;
        case 3: l = QStringLiteral("%1#99%2#Matrícula que não existe").arg(cnpjDoConvenio(convenio)).arg(i, 7, 10, QLatin1Char('0')); break;
        default: break;
        }
        f.linha(l);
    }
}
