// importa-conveniado-lote as the tests run it: the same program, with an
// observer of the run frame that acts at the exact instant the environment
// names, so an interruption lands where the test wants it, never by timing.
//
//   KIVO_TESTE_PONTO="antes:7:matar"  kill -9 itself before line 7 runs
//   "log:7:matar"    once the occurrences of line 7 (of the group that ends
//                    at or after it) are in the log, before the commit
//   "confirmada:7:matar"  once that is committed
//   "...:queda"      the database goes away there instead: the server ends
//                    the session (PostgreSQL) or the connection is closed
//                    (SQLite), as when the server stops
//   "...:parar"      the process stops itself (SIGSTOP) for the test to
//                    look at it
//   KIVO_TESTE_BARREIRA=<file>  waits for <file> to exist before it starts,
//                    so that two runners begin together
//   KIVO_TESTE_BARREIRA_DECISAO=<file>  the same once the journal has
//                    answered for every file and before any entry is
//                    opened, so that two runners decide before either opens
//
// Only this program reads these variables.

#include "app/lote/lote.h"

#include "db/estado.h"
#include "jobs/execucao.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace {

PontoExecucao g_ponto = PontoExecucao::AntesDaLinha;
qint64 g_linha = -1;
QString g_acao;

QString g_barreiraDecisao;

// Leaves <barreira>.<pid> for the test to see this process there, then
// waits for <barreira>.
void esperarBarreira(const QString& barreira)
{
    QFile(barreira + u'.' + QString::number(::getpid())).open(QIODevice::WriteOnly);
    while (!QFile::exists(barreira))
        QThread::msleep(5);
}

void observar(PontoExecucao ponto, qint64 linha)
{
    if (ponto == PontoExecucao::Decididos) {
        if (!g_barreiraDecisao.isEmpty())
            esperarBarreira(g_barreiraDecisao);
        return;
    }
    if (g_linha < 0 || ponto != g_ponto || linha < g_linha)
        return;
    g_linha = -1;
    if (g_acao == u"matar") {
        ::raise(SIGKILL);
    } else if (g_acao == u"parar") {
        ::raise(SIGSTOP);
    } else if (g_acao == u"queda") {
        ConexaoBanco& conexao = Global().Conexao;
        if (conexao.produto() == Produto::PostgreSql)
            conexao.executar(QStringLiteral("SELECT pg_terminate_backend(pg_backend_pid())"));
        else
            conexao.fechar();
    }
}

void lerPonto()
{
    g_barreiraDecisao = qEnvironmentVariable("KIVO_TESTE_BARREIRA_DECISAO");
    if (!g_barreiraDecisao.isEmpty())
        DefinirObservadorExecucao(observar);
    const QStringList partes = qEnvironmentVariable("KIVO_TESTE_PONTO").split(u':');
    if (partes.size() != 3)
        return;
    if (partes[0] == u"antes")
        g_ponto = PontoExecucao::AntesDaLinha;
    else if (partes[0] == u"log")
        g_ponto = PontoExecucao::LogGravado;
    else if (partes[0] == u"confirmada")
        g_ponto = PontoExecucao::Confirmada;
    else
        return;
    g_linha = partes[1].toLongLong();
    g_acao = partes[2];
    DefinirObservadorExecucao(observar);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    lerPonto();
    const QString barreira = qEnvironmentVariable("KIVO_TESTE_BARREIRA");
    if (!barreira.isEmpty())
        esperarBarreira(barreira);
    QTextStream saida(stdout);
    QTextStream erro(stderr);
    AmbienteLote ambiente;
    ambiente.saida = &saida;
    ambiente.erro = &erro;
    ambiente.terminal = false;
    const int codigo = ExecutarLote(app.arguments(), ambiente);
    saida.flush();
    erro.flush();
    return codigo;
}
