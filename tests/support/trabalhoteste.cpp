/*
 * Helpers the job tests build on: a fresh database with its base rows, input files written and
 * logs read as Windows-1252 with CR LF lines, and RodarTrabalho, which writes an entry's files
 * into its folder and runs the job made for its kind over them.
 */
#include "trabalhoteste.h"

#include "bancoteste.h"

#include "db/cp1252.h"
#include "db/estado.h"

#include <QDir>
#include <QFile>
#include <QTest>

bool PrepararBancoTrabalho(BancoTeste& db, const QString& produto)
{
    if (!db.criar(produto)) {
        qWarning("%s", qPrintable(db.erro()));
        return false;
    }
    // The user code the jobs write their rows with.
    Global().CodigoUsuario = 7;
    return true;
}

QString PastaEntrada(const BancoTeste& db)
{
    // cleanPath collapses the "..", so an application folder /t/app gives /t/entrada.
    return QDir::cleanPath(db.pastaAplicacao() + QStringLiteral("/../entrada"));
}

QString CaminhoLog(const BancoTeste& db, const QString& nome)
{
    return db.pastaAplicacao() + u'/' + nome;
}

bool InserirCliente(BancoTeste& db, qint64 codigo, const QString& cartaoAntigo)
{
    return db.executar(QStringLiteral("INSERT INTO RC_CLI (CD_EMP, CD_CLI, RZ_CLI, NR_CARTAO_ANTIGO) VALUES (1, %1, 'CLIENTE %1', %2)")
                           .arg(codigo)
                           .arg(cartaoAntigo.isNull() ? QStringLiteral("NULL") : u'\'' + cartaoAntigo + u'\''));
}

bool InserirCartao(BancoTeste& db, qint64 cliente, const QString& numero, qint64 controle)
{
    return db.executar(QStringLiteral("INSERT INTO RC_CLI_FIDELI_CARTAO (CD_EMP, CD_CLI, NR_CARTAO, NR_CONTROLE_CARTAO) "
                                      "VALUES (1, %1, '%2', %3)")
                           .arg(cliente)
                           .arg(numero)
                           .arg(controle));
}

QString GravarEntrada(const QString& pasta, const QString& nome, const QStringList& linhas)
{
    QDir().mkpath(pasta);
    const QString caminho = pasta + u'/' + nome;
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    for (const QString& l : linhas)
        f.write(CodificarCp1252(l) + "\r\n");
    return caminho;
}

QString GravarBytes(const QString& pasta, const QString& nome, const QByteArray& bytes)
{
    QDir().mkpath(pasta);
    const QString caminho = pasta + u'/' + nome;
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(bytes);
    return caminho;
}

QByteArray LerBytes(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList LinhasLog(const QString& caminho)
{
    const QByteArray b = LerBytes(caminho);
    if (b.isEmpty())
        return {};
    QStringList l = DecodificarCp1252(b).split(QStringLiteral("\r\n"));
    // Text ending in CR LF splits with a trailing empty item: "H\r\nA\r\nB\r\n" gives H, A, B and
    // "", which drops "" here and the header H next, leaving A and B.
    if (l.size() && l.last().isEmpty())
        l.removeLast();
    if (l.size())
        l.removeFirst();
    return l;
}

void RodarTrabalho(const EntradaTrabalho& entrada, PainelImportacao& painel, EstadoExecucao& estado)
{
    // A copy, so entrada stays untouched; its folder and file list are replaced from the entry.
    OpcoesImportacao opcoes = entrada.opcoes;
    opcoes.pasta = entrada.pasta;
    opcoes.arquivos.clear();
    for (const ArquivoEntrada& a : entrada.arquivos) {
        GravarEntrada(entrada.pasta, a.nome, a.linhas);
        opcoes.arquivos << a.nome;
    }
    std::unique_ptr<TrabalhoImportacao> trabalho = CriarTrabalho(entrada.tipo);
    // QVERIFY fails the test and returns here when the kind has no job.
    QVERIFY(trabalho);
    trabalho->executar(opcoes, estado, painel);
}
